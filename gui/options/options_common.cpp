// The options menu and what the option screens share: the header plate,
// captions, selectors with their position words, the standard buttons, the
// dialog with its chained procedure, and the conversions between settings
// and selector positions.
#include <cstdio>
#include <new>

#include "core/input/force_feedback.h"
#include "gui/controls/hotspot_button.h"
#include "gui/controls/label_panel.h"
#include "gui/controls/slider.h"
#include "gui/options/options.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"

// Runs the options menu and supplies the parts from which option screens are built. The menu
// remembers the window it was opened over, and each entry's command opens a screen over that same
// window. A screen sets OptionsScreenIndex before it asks for its header, as the index picks the
// picture. Dialogs keep their earlier window procedure in user slot 0, where OptionsChain finds it
// for messages they don't handle. The conversions at the end translate between stored settings and
// selector positions, which count from 1, or slider values from 0 to 100.
uint8_t OptionsScreenIndex = 0;
// Indexed by OptionsScreenIndex, so the order must follow the screen numbers; the menu takes entry
// 0 directly.
const char* const OptionsHeaders[6] = {"HdrOptions.bmp", "Hdr3DSet.bmp", "Hdr3DOpt.bmp",
                                       "HdrSnd.bmp",     "HdrGame.bmp",  "HdrCntrl.bmp"};

namespace {

constexpr int32_t kKeyEscape = 1, kKeyEnter = 28;
constexpr int32_t kHeaderId = 700, kMenuDialogId = 50;

// The menu's windows and the window it was opened over.
struct MenuState {
  // Its user slot 1 decides how BACK leaves the menu.
  GUIWindow* under = nullptr;
  GUIWindow* background = nullptr;
  GUIWindow* header = nullptr;
};
MenuState gMenu;

struct MenuEntry {
  int32_t id;
  const char* text;
};
// The ids are the command values that OptionsMenuProc switches on, so a new entry needs a case
// there and a higher loop bound in OptionsMenuOpen.
constexpr MenuEntry kEntries[5] = {
    {110, "3D Setup"}, {111, "3D Options"}, {112, "Sound"}, {113, "Gameplay"}, {114, "Controllers"}};

void DestroyWindow(GUIWindow* w) {
  if (GUIIsLive(w)) w->Destroy(1);
}

// One word label in the selector's parent at a rectangle in parent client
// coordinates. A rectangle narrower than the word is widened about its
// centre, so the word is shown whole where it was placed.
void Word(GUIWindow* selector, gdi::Rect r, const char* text) {
  if (!text) return;
  const int32_t width = GUIGetTextWidth(2, text);
  if (r.Width() < width) {
    // The result is one unit wider than the word on either side: a rectangle from 100 to 120 and a
    // word 50 wide give centre 110, left 84 and right 136.
    const int32_t centre = (r.left + r.right) / 2;
    r.left = centre - width / 2 - 1;
    r.right = r.left + width + 2;
  }
  // The label's id records whether the selector was enabled when the word was made: 1 for enabled,
  // 0 for disabled.
  const int32_t id = (selector->state & GUISTATE_DISABLED) ? 0 : 1;
  GUIWindow* label = GUICreateLabel(selector->parent, &r, text, id, GUISTYLE_ONELINE, 1);
  if (!label) return;
  label->SetState(GUISTATE_DISABLED, 0);
  if (GUIInFlight) label->userSlots[5] = reinterpret_cast<uintptr_t>(&GUIGXFontSmall);
  GUISetWindowFont(label, 2);
}

// Zone n (1-based) of the selector, and the selector's offset in its parent.
bool Zone(GUIWindow* selector, int n, gdi::Rect* zone, gdi::Point* offset) {
  // A null control or one of another type fails the cast, so its words are simply left out.
  auto* s = dynamic_cast<GUIHotspotSelector*>(selector);
  if (!s || n < 1 || size_t(n) > s->zones.size() || !GUIIsLive(selector->parent)) return false;
  *zone = s->zones[size_t(n) - 1];
  gdi::Rect in{};
  // Callers add this offset to the zone's edges to get parent coordinates, which the labels need
  // as children of the parent.
  GUIGetWindowRectInParent(selector, &in);
  *offset = {in.left, in.top};
  return true;
}

// The horizontal span of a word above or below a zone.
void Span(const gdi::Rect& zone, const gdi::Point& o, const char* word, int32_t* x0, int32_t* x1) {
  // The span is only half the word's width, so Word widens it about its centre: a word 40 wide
  // gets a span of 20, which becomes 42.
  const int32_t w = GUIGetTextWidth(2, word);
  *x0 = o.x + (zone.right - zone.left - w / 4);
  *x1 = *x0 + w / 2;
}

void WordAbove(GUIWindow* selector, int n, const char* word) {
  gdi::Rect z{};
  gdi::Point o{};
  if (!word || !Zone(selector, n, &z, &o)) return;
  const int32_t h = GUIGetFontHeight(2);
  int32_t x0 = 0, x1 = 0;
  Span(z, o, word, &x0, &x1);
  // The box ends where the zone begins: with offset 100, zone top 30 and font height 12 it runs
  // from 118 to 130.
  Word(selector, {x0, o.y + z.top - h, x1, o.y + z.top}, word);
}

void WordBelow(GUIWindow* selector, int n, const char* word) {
  gdi::Rect z{};
  gdi::Point o{};
  if (!word || !Zone(selector, n, &z, &o)) return;
  const int32_t h = GUIGetFontHeight(2);
  int32_t x0 = 0, x1 = 0;
  Span(z, o, word, &x0, &x1);
  Word(selector, {x0, o.y + z.bottom, x1, o.y + z.bottom + h}, word);
}

}  // namespace

// ---- the menu ----------------------------------------------------------------------

int32_t OptionsMenuOpen(GUIWindow* window) {
  OptionsScreenIndex = OptionsMenuScreen;
  gMenu = {};
  gMenu.under = window;
  gMenu.background = GUICreateWindow(window, {0, 0, 800, 600}, GUISkinProc, -1, 0, "OptionBkgrnd.bmp", 1);
  if (!gMenu.background) return 1;
  gMenu.header = new (std::nothrow)
      GUIWindow(gMenu.background, {0, 0, 800, 40}, kHeaderId, GUISTYLE_HBAR, nullptr, OptionsHeaders[0], 1, nullptr);
  GUIWindow* dialog =
      GUICreateWindow(gMenu.background, {20, 60, 410, 565}, GUISkinProc, kMenuDialogId,
                      GUISTYLE_FRAME | GUISTYLE_TRANSPARENT, "OptionDialog.bmp", 1);
  if (!dialog) return 1;
  dialog->userSlots[0] = reinterpret_cast<uintptr_t>(GUISetWindowProc(dialog, OptionsMenuProc));
  // BACK carries OptionsOkId, so pressing Escape arrives at the OptionsOkId case of
  // OptionsMenuProc.
  OptionsCreateButton(dialog, {290, 400, 340, 460}, OptionsOkId, "BACK", "ButRed.bmp", kKeyEscape);
  for (int i = 0; i < 5; ++i) {
    const int32_t top = 100 + 30 * i;
    GUIWindow* entry = new (std::nothrow) GUIWindow(dialog, {100, top, 250, top + 30}, kEntries[i].id, 0x1202,
                                                    kEntries[i].text, nullptr, 2, nullptr);
    // An entry that can't be allocated is skipped and the others keep their places, since top
    // depends on i alone.
    if (!entry) continue;
    entry->SetColors({0xFFFFFF, 0xC8FFC8, 0x808080, 0, 0});
  }
  return 1;
}

int32_t OptionsMenuProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_COMMAND) {
    switch (int32_t(a)) {
      case OptionsOkId:  // BACK
        // The menu's own windows are destroyed when the window beneath is absent, dead or has a
        // nonzero slot 1; otherwise a close is requested instead. The null and live tests must
        // stay ahead of the slot access.
        if (!gMenu.under || !GUIIsLive(gMenu.under) || gMenu.under->userSlots[1]) {
          DestroyWindow(gMenu.header);
          DestroyWindow(gMenu.background);
          gMenu = {};
        } else {
          GUIRequestClose();
        }
        break;
      case 110: ThreeDSetupOpen(gMenu.under); break;
      case 111: ThreeDOptionsOpen(gMenu.under); break;
      case 112: SoundOptionsOpen(gMenu.under); break;
      case 113: GameplayOptionsOpen(gMenu.under); break;
      case 114: ControllersOpen(gMenu.under); break;
      default: break;
    }
    return 0;
  }
  // The dialog swallows presses so nothing behind it reacts.
  if (msg == GUIMSG_LBUTTONDOWN || msg == GUIMSG_RBUTTONDOWN) return 0;
  return OptionsChain(dialog, msg, a, b);
}

// ---- shared parts ------------------------------------------------------------------

GUIWindow* OptionsCreateHeader(GUIWindow* parent) {
  // The remainder keeps the index inside the six pictures. The result is null if the allocation
  // fails.
  return new (std::nothrow) GUIWindow(parent, {0, 0, 800, 40}, kHeaderId, GUISTYLE_HBAR, nullptr,
                                      OptionsHeaders[OptionsScreenIndex % 6], 1, nullptr);
}

// Returns success rather than the window, so a caller can stop building when it gets 0.
int32_t OptionsCreateLabel(GUIWindow* parent, const gdi::Rect& rect, const char* text, int32_t id, uint32_t style) {
  gdi::Rect r = rect;
  GUIWindow* label = GUICreateLabel(parent, &r, text, id, style | GUISTYLE_ONELINE, 1);
  if (!label) return 0;
  if (GUIInFlight) label->userSlots[5] = reinterpret_cast<uintptr_t>(&GUIGXFontSpartan);
  GUISetWindowFont(label, 0);
  return 1;
}

// Stores the position and redraws even if it is unchanged; 0 means the control is dead or not a
// GUITextButton.
int32_t OptionsSetSelector(GUIWindow* control, int32_t position) {
  auto* c = dynamic_cast<GUITextButton*>(control);
  if (!c || !GUIIsLive(c)) return 0;
  c->value = position;
  c->Invalidate(nullptr);
  return 1;
}

// Unlike OptionsSetSelector, this doesn't redraw, and it returns 1 only if the value changed.
int32_t GUISelectorSetValue(GUIWindow* control, int32_t value) {
  auto* c = dynamic_cast<GUITextButton*>(control);
  if (!c || c->value == value) return 0;
  c->value = value;
  return 1;
}

// Gives 0, which is not a valid position, for a dead control or one of the wrong type. OptionsIsOn
// takes that 0 as on, because only 2 means off.
int32_t OptionsPosition(const GUIWindow* control) {
  const auto* c = dynamic_cast<const GUITextButton*>(control);
  return c && GUIIsLive(c) ? c->value : 0;
}

void OptionsSelectorWords5(GUIWindow* selector, const char* low, const char* high) {
  gdi::Rect z{};
  gdi::Point o{};
  // The box is 20 wide and 5 clear of the zone: offset 200 and zone left 60 give 235 to 255. A
  // longer word spreads both ways from 245, so it can reach over the zone.
  if (Zone(selector, 1, &z, &o)) Word(selector, {o.x + z.left - 25, o.y + z.top, o.x + z.left - 5, o.y + z.bottom}, low);
  if (Zone(selector, 5, &z, &o))
    Word(selector, {o.x + z.right + 5, o.y + z.top, o.x + z.right + 25, o.y + z.bottom}, high);
}

void OptionsSelectorWords3(GUIWindow* selector, const char* word1, const char* word2, const char* word3) {
  WordAbove(selector, 1, word1);
  gdi::Rect z{};
  gdi::Point o{};
  if (word2 && Zone(selector, 2, &z, &o)) {
    // The box starts 20 to the right of the zone but is half the word's width, so Word moves its
    // left edge back: a word 40 wide ends up starting 9 from the zone.
    const int32_t x0 = o.x + z.right + 20;
    Word(selector, {x0, o.y + z.top, x0 + GUIGetTextWidth(2, word2) / 2, o.y + z.bottom}, word2);
  }
  WordBelow(selector, 3, word3);
}

void OptionsSelectorWords2(GUIWindow* selector, const char* word1, const char* word2) {
  WordAbove(selector, 1, word1);
  WordBelow(selector, 2, word2);
}

// words needs three entries for a count of 3 and two otherwise. A count of 5 uses only the low and
// high words, and any count other than 5 or 3 is laid out as two positions.
void OptionsSelectorWords(GUIWindow* selector, const char* const* words, int32_t count) {
  if (!GUIIsLive(selector)) return;
  if (count == 5)
    OptionsSelectorWords5(selector, words[0], words[1]);
  else if (count == 3)
    OptionsSelectorWords3(selector, words[0], words[1], words[2]);
  else
    OptionsSelectorWords2(selector, words[0], words[1]);
}

GUIWindow* OptionsCreateButton(GUIWindow* parent, const gdi::Rect& rect, int32_t id, const char* text,
                               const char* skin, int32_t accelKey) {
  GUIWindow* b = new (std::nothrow) GUIMaskButton(parent, rect, id, 0x4002, text, skin, 2, nullptr);
  if (b) {
    b->accelKey = accelKey;
    b->accelMods = 0;
  }
  return b;
}

// Zone casts to GUIHotspotSelector, so a control of another class would get no words.
GUIWindow* OptionsCreateSelector(GUIWindow* parent, const gdi::Rect& rect, int32_t id, const char* skin) {
  return new (std::nothrow) GUIHotspotSelector(parent, rect, id, 0x8002, nullptr, skin, 1, nullptr);
}

GUIWindow* OptionsCreateSlider(GUIWindow* parent, const gdi::Rect& rect, int32_t id) {
  auto* s = new (std::nothrow) GUISlider(parent, rect, id, GUISTYLE_TRANSPARENT, nullptr, "SliderV.bmp", 1, nullptr);
  // Matches the gamma and gain conversions below, which work in 0 to 100.
  if (s) s->range = 100;
  return s;
}

// Starts at 40, just below the header plate.
GUIWindow* OptionsCreateDialog(GUIWindow* parent, int32_t id, GUIWindowProc proc) {
  GUIWindow* dialog = GUICreateWindow(parent, {0, 40, 800, 600}, GUISkinProc, id, GUISTYLE_FRAME, "OptionDialog.bmp", 1);
  if (dialog) dialog->userSlots[0] = reinterpret_cast<uintptr_t>(GUISetWindowProc(dialog, proc));
  return dialog;
}

// Takes the addresses of the caller's pointers, both of which must be valid, and clears them so
// that no stale window is left behind. A window that is already dead is passed over.
void OptionsCloseScreen(GUIWindow** header, GUIWindow** dialog) {
  DestroyWindow(*header);
  DestroyWindow(*dialog);
  *header = *dialog = nullptr;
}

int32_t OptionsChain(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b) {
  // The live test comes first because slot 0 is read from the dialog itself. Without an earlier
  // procedure the window's own handler gets the message.
  if (!GUIIsLive(dialog)) return 0;
  auto previous = reinterpret_cast<GUIWindowProc>(dialog->userSlots[0]);
  if (previous) return previous(dialog, msg, a, b);
  return dialog->HandleMessage(msg, a, b);
}

int32_t OptionsForceFeedbackPresent() { return TheForceStick && TheForceStick->usable ? 1 : 0; }

// ---- conversions -------------------------------------------------------------------

int32_t OptionsIsOn(int32_t position) { return position != 2 ? 1 : 0; }

// The index counts from 0, while OptionsPositionForVolume returns positions from 1: volume 75 is
// position 3 and index 2. Any index outside 0 to 3 gives 127, which maps back to position 5.
int32_t OptionsVolumeForPosition(int32_t index) {
  static const int32_t volumes[4] = {0, 50, 75, 100};
  return index >= 0 && index < 4 ? volumes[index] : 127;
}

// Volumes between the steps go up to the next one, so 60 gives position 3. A negative volume
// becomes a huge unsigned number and gives 5.
int32_t OptionsPositionForVolume(int32_t volume) {
  const uint32_t v = uint32_t(volume);
  if (v == 0) return 1;
  if (v <= 50) return 2;
  if (v <= 75) return 3;
  if (v <= 100) return 4;
  return 5;
}

int32_t OptionsOnOffPosition(int32_t value) { return value ? 1 : 2; }

// Values 0 to 3 give positions 1 to 4; anything larger, or negative and so huge as unsigned, gives
// 5.
int32_t OptionsDetailPosition(int32_t value) { return int32_t(uint32_t(value) < 4 ? uint32_t(value) : 4u) + 1; }

int32_t OptionsFontSizePosition(int32_t value) { return value == 0 ? 1 : value == 2 ? 3 : 2; }

// The slider runs backwards: gamma 2.0 is 0, 1.5 is 50 and 1.0 is 100. Clamping first keeps the
// result in that range.
int32_t OptionsGammaSlider(float gamma) {
  const float g = gamma < 1.0f ? 1.0f : gamma > 2.0f ? 2.0f : gamma;
  return int32_t((2.0f - g) * 100.0f);
}

// Does no clamping, so the slider must already lie within 0 to 100 to give a gamma from 1.0 to
// 2.0.
float OptionsGammaForSlider(int32_t slider) { return 2.0f - float(slider) * 0.01f; }

int32_t OptionsThreeWayPosition(int32_t value) { return uint32_t(value) < 3 ? value + 1 : 3; }

// The comparisons are strict, so the values from OptionsGunneryForPosition come back to their own
// positions: 1.0 to 1, 0.25 to 2 and 0.0 to 3.
int32_t OptionsGunneryPosition(float difficulty) {
  if (difficulty > 0.25f) return 1;
  if (difficulty > 0.0f) return 2;
  return 3;
}

float OptionsGunneryForPosition(int32_t position) { return position == 1 ? 1.0f : position == 2 ? 0.25f : 0.0f; }

int32_t OptionsFlightModelPosition(int32_t level) { return level < 1 ? 1 : level > 5 ? 5 : level; }

// With midAir off, enemyOnly has no effect on the position.
int32_t OptionsCollisionPosition(int32_t midAir, int32_t enemyOnly) {
  if (!midAir) return 1;
  return enemyOnly == 1 ? 2 : 3;
}

// Position 1 also sets enemyOnly to 1, so an earlier 0 there is not kept when collisions are
// turned off.
void OptionsCollisionForPosition(int32_t position, int32_t* midAir, int32_t* enemyOnly) {
  *midAir = position == 1 ? 0 : 1;
  *enemyOnly = position == 3 ? 0 : 1;
}

// Runs backwards like the gamma slider: gain 30 gives 70. Gains of 100 or more give 0, and so do
// negative ones, through the unsigned comparison.
int32_t OptionsGainSlider(int32_t gain) { return 100 - int32_t(uint32_t(gain) < 100u ? uint32_t(gain) : 100u); }
