/*
 * Runs the museum's kiosks: a contents page, a document viewer, test flights and videos, together
 * with the start of the fly-now flight. MuseumOpenKiosk stores the kiosk number, and that number
 * picks the table row from which the page, its button bar and its contents list are built. A click
 * on an item reaches TocPageProc, which loads the document and opens the viewer over the contents
 * page. Next and Previous in the viewer close it and send the contents page the same command a
 * click would. The windows share MuseumState, so the kiosk, item and page must be set there before
 * the window that reads them is built.
 */
#include "gui/rooms/museum_kiosk.h"

#include <algorithm>
#include <cstring>

#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "core/text/file_helpers.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "gui/controls/dialogs.h"
#include "gui/controls/hotspot_button.h"
#include "gui/controls/label_panel.h"
#include "gui/rooms/shell_navigation.h"
#include "gui/shell/shell_display.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/toolkit/gui_fonts.h"
#include "missions/mission_reader.h"
#include "missions/session/session.h"
#include "missions/triggers/triggers.h"

// Indexed by kiosk number, so the rows must keep the order of the kiosk constants. A null test
// flight or video means the kiosk has none.
const KioskTableRow KioskTable[KioskCount] = {
    {"KioskP38.bmp", "P38.toc", "AirHeader.bmp", "TOC_p38.bmp", "tf_P38.tst", "p38.wve"},
    {"Kioskp51.bmp", "P51.toc", "AirHeader.bmp", "TOC_p51.bmp", "tf_P51.tst", "p51.wve"},
    {"Kioskp47.bmp", "P47.toc", "AirHeader.bmp", "TOC_p47.bmp", "tf_P47.tst", "p47.wve"},
    {"KioskSpitfire.bmp", "SPITFIRE.toc", "AirHeader.bmp", "TOC_spit.bmp", "tf_Spit.tst", "spitfire.wve"},
    {"KioskBf109.bmp", "ME109.toc", "AirHeader.bmp", "TOC_me109.bmp", "tf_Me109.tst", "BF109.wve"},
    {"KioskFw190.bmp", "FW190.toc", "AirHeader.bmp", "TOC_fw190.bmp", "tf_Fw190.tst", "FW190.wve"},
    {"KioskMe262.bmp", "ME262.toc", "AirHeader.bmp", "TOC_me262.bmp", "tf_Me262.tst", "ME262.wve"},
    {"KioskP38.bmp", "AirForces.toc", "AF_Header.bmp", "TOC_AF.bmp", nullptr, nullptr},
    {"Kioskp51.bmp", "Historical.toc", "HO_Header.bmp", "TOC_HO.bmp", nullptr, "ardennes.wve"},
    {"Kioskp47.bmp", "GroundForces.toc", "GF_Header.bmp", "TOC_GF.bmp", nullptr, nullptr},
    {"Kioskp47.bmp", "Welcome.toc", "WelHeader.bmp", "TOC_Wel.bmp", nullptr, "vrnintro.wve"},
    {"Kioskp47.bmp", "Aces.toc", "AceHeader.bmp", "TOC_Ace.bmp", nullptr, nullptr},
};
// Indexed by the item number on the aces kiosk, so the first seven items of Aces.toc must keep
// this order.
const char* const AcesPilotVideos[7] = {"PilotP38.wve",      "PilotP51.wve",   "PilotP47.wve",  "PilotSpitfire.wve",
                                        "PilotBf109.wve",    "PilotFw190.wve", "PilotMe262.wve"};

MuseumStateRecord MuseumState = {0, nullptr, nullptr, nullptr, {}, {}, -1, 0, {}, 1};
MuseumSlotsRecord MuseumSlots;

namespace {

// The clamp keeps a kiosk number outside the table from reading past it: -1 gives the first row
// and a number too high the last.
const KioskTableRow& Row() { return KioskTable[std::clamp(MuseumState.kiosk, 0, KioskCount - 1)]; }

// A plain skinned window (GUISkinProc, id -1, style 0, font 1).
GUIWindow* Plain(GUIWindow* parent, const gdi::Rect& r, const char* skin) {
  GUIWindow* w = GUICreateWindow(parent, r, GUISkinProc, -1, 0, nullptr, 1);
  if (w && skin) GUISendMessage(w, GUIMSG_SETSKIN, reinterpret_cast<uintptr_t>(skin), 0);
  return w;
}

// Installs the procedure over the window's, keeping the old one in slot 0.
void Over(GUIWindow* w, GUIWindowProc proc) {
  // Null is accepted, so the result of Plain can be passed in unchecked.
  if (!w) return;
  const GUIWindowProc old = GUISetWindowProc(w, proc);
  GUISetUserSlot(w, 0, reinterpret_cast<uintptr_t>(old));
}

// Hands a message to the procedure that Over replaced. Slot 0 holds just one procedure, so Over
// may be used once per window: after a second use the first procedure would find itself in the
// slot and call itself without end.
int32_t Previous(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  auto old = reinterpret_cast<GUIWindowProc>(w->userSlots[0]);
  return old ? old(w, msg, a, b) : w->HandleMessage(msg, a, b);
}

// Copies the resource into a string, so the text outlives the handle. A null name, a failed load
// and an empty resource all give an empty string.
std::string LoadText(const char* name) {
  ResourceHandle h;
  if (!name || !h.Open(nullptr, name, 0) || !h.data) return {};
  return std::string(static_cast<const char*>(h.data), size_t(std::max(0, h.size)));
}

// Works one way: with off false the button keeps its state and is not enabled. An id without a
// button is ignored.
void Disable(GUIWindow* bar, int32_t id, bool off) {
  if (!off || !bar) return;
  if (GUIWindow* b = GUIFindWindow(bar, id)) b->SetState(GUISTATE_DISABLED, 1);
}

// The mission start shared by a kiosk's test flight and the fly-now flight,
// as the game of that type. A mission that cannot be read starts nothing:
// the player is told, the session set up for it is taken down again and the
// game type and the clock are given back, so the kiosk or the room stays as
// it was and a later flight starts from a clean slate. Returns whether the
// flight starts.
bool StartMuseumFlight(const char* mission, bool fromKiosk, int32_t gameType) {
  const ShellRoomSlotsRecord& s = ShellRoomSlots;
  // Both values are kept because the steps below change them before it is known whether the
  // mission can be read.
  const int32_t previousGameType = GameType;
  const float previousTimeFactor = TimeFactor;
  GameType = gameType;
  if (s.forgetEditorMenu) s.forgetEditorMenu();
  if (fromKiosk) GUISetCursor(2);
  if (s.musicStop) s.musicStop();
  MountResources("*.sqs");
  MountResourceFolder("*.sqg");
  RegisterMissionDataPaths();
  // A kiosk's test flights are .tst files in their own folder. The fly-now mission is a .mis file
  // and does not need it.
  if (fromKiosk) MountResourceFolder("DATA\\missions\\*.tst");
  PlayerEntity = nullptr;
  SetUpSession();
  ResetMissionTables();
  // The triggers and entities of a mission loaded earlier are released before the new one is read,
  // so the two do not mix.
  if (MissionLoaded) {
    FreeAllTriggers(Triggers);
    PurgeEntities();
  }
  if (s.clearMissionWorld) s.clearMissionWorld();
  if (!ReadMissionFile(mission)) {
    TearDownSession();
    GameType = previousGameType;
    TimeFactor = previousTimeFactor;  // the session's set-up started the clock
    if (fromKiosk) GUISetCursor(0);
    ShellRefuseMission(mission);
    return false;
  }
  // Set only after a successful read. The next start relies on it to decide whether there are
  // triggers and entities to release.
  MissionLoaded = 1;
  if (s.pushMissionStart) s.pushMissionStart();
  TimeFactor = 1.0f;
  if (fromKiosk) GUIRequestClose();
  return true;
}

// Drops the document and its viewer but keeps the contents list and the current item, so the
// contents page below goes on working and Next and Previous can still count from that item.
void CloseDocument() {
  MuseumState.document = {};
  MuseumState.currentPage = 1;
  if (GUIIsLive(MuseumState.viewer)) MuseumState.viewer->Destroy(1);
  MuseumState.viewer = nullptr;
}

// Builds the viewer anew instead of repainting it, because the picture and the page turner depend
// on the page. The page number is set first, as DocViewerOpen reads it. The old viewer goes with
// its children, among them the window whose click led here, so callers return without touching
// their window again.
void ShowPage(int32_t page) {
  MuseumState.currentPage = page;
  if (GUIIsLive(MuseumState.viewer)) MuseumState.viewer->Destroy(1);
  MuseumState.viewer = nullptr;
  DocViewerOpen();
}

// Draws a contents heading. Style bit 0x10000, which TocBuild passes, gives one vertically centred
// line; without it the text wraps.
int32_t TocSectionLabelProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_PAINT) {
    if (!GUIAppActive() || !w->text) return 1;
    gdi::DC* dc = w->BeginPaint(0);
    if (!dc) return 1;
    dc->bkMode = gdi::TRANSPARENT;
    dc->textColor = w->colors.text;
    w->DrawText(dc, w->rect,
                (w->style & 0x10000) ? gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE : gdi::DT_WORDBREAK);
    w->EndPaint(dc);
    return 1;
  }
  if (msg == GUIMSG_TEXTCHANGED || msg == GUIMSG_FONTCHANGED || msg == GUIMSG_COLORSCHANGED) w->Invalidate(nullptr);
  return w->HandleMessage(msg, a, b);
}

GUIWindow* TocSectionLabelCreate(GUIWindow* page, const gdi::Rect& r, const char* text, int32_t id, uint32_t style) {
  // Transparent like every label, so the kiosk's page shows behind it.
  GUIWindow* w = GUICreateWindow(page, r, TocSectionLabelProc, id, style | GUISTYLE_TRANSPARENT, nullptr, 4);
  if (!w) return nullptr;
  w->SetText(text);
  GUIColors c;
  c.text = 0;
  c.hoverText = 0xFFFFFF;
  c.disabledText = 0x808080;
  w->SetColors(c);
  return w;
}

// Declared ahead because the small and the large picture each install the other's procedure.
int32_t DocImageProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b);

int32_t DocBigImageProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_LBUTTONDOWN) {
    // The parent is read before Destroy, since the window may not be used afterwards.
    GUIWindow* viewer = w->parent;
    w->Destroy(1);
    // The index is in range because a picture is made only after DocViewerOpen has checked the
    // current page. The small picture returns to the rectangle it had there.
    const DocPageRecord& p = MuseumState.document.pages[size_t(MuseumState.currentPage - 1)];
    if (GUIWindow* small = Plain(viewer, {281, 131, 513, 307}, p.image.c_str())) Over(small, DocImageProc);
    return 1;
  }
  return Previous(w, msg, a, b);
}

int32_t DocImageProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_LBUTTONDOWN) {
    // The name is copied out of the skin while the window still exists; it is needed after
    // Destroy.
    const std::string big = DocBigImageName(w->skin ? w->skin->name : "");
    // A picture without a large twin stays as it is.
    if (big.empty()) return 1;
    GUIWindow* viewer = w->parent;
    w->Destroy(1);
    // Fills the space between the header, which ends at y 100, and the button bar, which starts at
    // y 558.
    if (GUIWindow* large = Plain(viewer, {0, 100, 800, 558}, big.c_str())) Over(large, DocBigImageProc);
    return 1;
  }
  return Previous(w, msg, a, b);
}

// The document's five fonts, made for one paint.
struct DocFonts {
  // The index is the DocFont value: normal, bold, italic, bold italic, caption. DocRenderPage
  // picks the font of a run by it.
  gdi::Font* f[5] = {};
  DocFonts() {
    f[0] = gdi::CreateFont(16, 400, false, "Abadi MT Condensed");
    f[1] = gdi::CreateFont(16, 700, false, "Abadi MT Condensed");
    f[2] = gdi::CreateFont(16, 400, true, "Abadi MT Condensed Italic");
    f[3] = gdi::CreateFont(16, 700, true, "Abadi MT Condensed Italic");
    f[4] = gdi::CreateFont(13, 400, false, "Abadi MT Condensed");
  }
  ~DocFonts() {
    for (gdi::Font* x : f) gdi::DeleteFont(x);
  }
  bool All() const { return std::all_of(std::begin(f), std::end(f), [](gdi::Font* x) { return x != nullptr; }); }
};

}  // namespace

DocMeasure DocFontMeasure(gdi::Font* const* fonts);

// The two functions keep the pointer to the font array, not the fonts, so the array must live as
// long as the measure is used.
DocMeasure DocFontMeasure(gdi::Font* const* fonts) {
  DocMeasure m;
  m.width = [fonts](int32_t font, const std::string& text) {
    return gdi::GetTextExtent(fonts[font], text.c_str(), int32_t(text.size())).cx;
  };
  m.advance = [fonts](int32_t font) {
    gdi::TextMetrics t{};
    gdi::GetTextMetrics(fonts[font], &t);
    return t.height + t.externalLeading;
  };
  return m;
}

namespace {

// Lays the page out again at every paint. A page number out of range, or one font that cannot be
// made, leaves the page without text.
void DocRenderPage(gdi::DC* dc) {
  const int32_t page = MuseumState.currentPage;
  if (page < 1 || size_t(page) > MuseumState.document.pages.size()) return;
  DocFonts fonts;
  if (!fonts.All()) return;
  dc->bkMode = gdi::TRANSPARENT;
  dc->textColor = 0;
  for (const DocTextRun& r : DocLayoutPage(MuseumState.document, page - 1, DocFontMeasure(fonts.f))) {
    dc->font = fonts.f[r.font];
    gdi::TextOut(dc, r.x, r.y, r.text.c_str(), int32_t(r.text.size()));
  }
  // The context must let go of the font before the end of this method, where DocFonts deletes all
  // five.
  dc->font = nullptr;
}

// Draws the skin first and the page's text over it. It calls GUISkinProc directly and not through
// Previous, because slot 0 of the viewer holds this very procedure once DocViewerProc is installed
// over it.
int32_t DocViewerPaintProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg != GUIMSG_PAINT) return GUISkinProc(w, msg, a, b);
  GUISkinProc(w, msg, a, b);
  if (!GUIAppActive()) return 1;
  if (gdi::DC* dc = w->BeginPaint(0)) {
    DocRenderPage(dc);
    w->EndPaint(dc);
  }
  return 1;
}

}  // namespace

// Turns the first "s." of a picture's name into "b.": "wing_s.bmp" becomes "wing_b.bmp". The match
// is case-sensitive, and a name without it gives an empty string, which DocImageProc takes as
// having no large picture.
std::string DocBigImageName(const std::string& name) {
  std::string out = name;
  const size_t at = out.find("s.");
  if (at == std::string::npos) return {};
  out[at] = 'b';
  return out;
}

int32_t MuseumOpenKiosk(int32_t kiosk) {
  // Must come before the screen opens, because MuseumKioskProc picks its background from the row
  // of this kiosk.
  MuseumState.kiosk = kiosk;
  ShellOpenGUIScreen(MuseumKioskProc);
  return 1;
}

int32_t MuseumKioskProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg != GUIMSG_OPEN) return root->HandleMessage(msg, a, b);
  root->SetSkinByName(Row().background, 0);
  KioskBuildPage(root);
  return 0;
}

void KioskBuildPage(GUIWindow* root) {
  MuseumStateRecord& m = MuseumState;
  m.root = root;
  m.viewer = nullptr;
  GUIWindow* page = Plain(root, {0, 0, 800, 600}, Row().contentsPage);
  m.contentsPage = page;
  if (!page) return;
  Over(page, TocPageProc);
  Plain(page, {0, 0, 800, 100}, Row().header);
  GUIWindow* bar = Plain(page, {0, 558, 800, 600}, "ButBar01.BMP");
  Over(bar, KioskBarProc);
  const int32_t k = m.kiosk;
  static const char* const kBack[] = {"Back"};
  static const char* const kBackVideo[] = {"Back", nullptr, "Video"};
  static const char* const kAll[] = {"Back", "Test Flight", "Video"};
  // These three kiosks offer neither a flight nor a video, so their bar has the Back button alone.
  if (k == KioskAirForces || k == KioskGroundForces || k == KioskAces) {
    KioskButtonBarBuild(bar, 1, kBack);
  } else {
    // The null text in the middle makes no button but keeps its place, so Video has id 2 in both
    // lists and KioskBarProc needs one case for it.
    KioskButtonBarBuild(bar, 3, k == KioskHistorical || k == KioskWelcome ? kBackVideo : kAll);
    Disable(bar, 1, !Row().testFlight);
    Disable(bar, 2, !Row().video);
  }
  TocBuild(page);
}

// Lays the buttons out from right to left, with the index as the id, so the first text stands at
// the right end. A null text takes up 50 pixels and makes no button.
void KioskButtonBarBuild(GUIWindow* bar, int32_t count, const char* const* texts) {
  if (!bar || count < 1) return;
  std::vector<int32_t> w(static_cast<size_t>(count), 0);
  int32_t sum = 0;
  for (int32_t i = 0; i < count; ++i) sum += w[size_t(i)] = std::max(50, texts[i] ? GUIButtonWidth(texts[i]) : 50);
  const int32_t width = bar->rect.right - bar->rect.left;
  // Spreads the space left between margins of 50 at both ends. With a bar 800 wide and buttons of
  // 60, 120 and 70 the gap is (800 - 250 - 100) / 2 = 225, and the buttons start at 690, 345 and
  // 50.
  const int32_t gap = count > 1 ? (width - sum - 100) / (count - 1) : 0;
  // Must be set before the buttons are made, because KioskButtonProc reads it from the parent when
  // a button is created.
  bar->userSlots[3] = 2;
  int32_t right = width - 50;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t left = right - w[size_t(i)];
    if (texts[i]) {
      GUIWindow* b = GUICreateButton({left, 0, right, 42}, texts[i], bar, i, KioskButtonProc, 0x2);
      if (b && i == 0) b->accelKey = 1;
    }
    right = left - gap;
  }
}

// A button whose look depends on user slot 3 of its parent: 1 gives the blue skin with text at the
// left, 2 the bar skin with centred text. A click counts on release, and only if the pointer is
// still over the button.
int32_t KioskButtonProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  switch (msg) {
    case GUIMSG_CREATED: {
      const uintptr_t kind = w->parent ? w->parent->userSlots[3] : 0;
      if (kind == 1 || kind == 2) w->SetSkinByName(kind == 1 ? "TOCBlueButton.BMP" : "BarButton.BMP", 0);
      if (w->skin) {
        GUISetWindowFont(w, 2);
        GUIColors c;
        c.text = 0;
        c.hoverText = 0xFFFFFF;
        c.disabledText = 0x808080;
        c.background = kind == 2 ? 0x1E87B9 : 0xFFFFFF;
        c.pressedBackground = 0;
        w->SetColors(c);
      }
      return 1;
    }
    case GUIMSG_PAINT: {
      if (!GUIAppActive()) return 1;
      gdi::DC* dc = w->BeginPaint(0);
      if (!dc) return 1;
      const bool disabled = w->state & GUISTATE_DISABLED;
      if (w->skin) w->skin->DrawPanelFrame(dc, w->rect, disabled ? 3 : (w->state & GUISTATE_HOVER) ? 2 : 1, 0);
      dc->bkMode = gdi::TRANSPARENT;
      // Disabled text takes the background colour set at creation, not disabledText.
      dc->textColor = disabled ? w->colors.background : w->colors.text;
      const uint32_t align = w->parent && w->parent->userSlots[3] == 1 ? gdi::DT_LEFT : gdi::DT_CENTER;
      if (w->text) w->DrawText(dc, w->rect, align | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
      w->EndPaint(dc);
      return 1;
    }
    case GUIMSG_LBUTTONDOWN:
      if (w->state & GUISTATE_DISABLED) return 1;
      if (GUIPlayEffect) GUIPlayEffect(3);
      // The capture keeps mouse messages coming here after the pointer has left the button. While
      // it lasts, the hover state means that a release would count as a click.
      w->SetCapture();
      w->SetState(GUISTATE_HOVER, 1);
      w->Invalidate(nullptr);
      return 1;
    case GUIMSG_MOUSEMOVE:
      if (GUICaptureWindow == w) {
        // The casts bring back negative coordinates, which occur when the captured pointer is left
        // of or above the button.
        const int32_t x = int32_t(uint32_t(a)), y = int32_t(uint32_t(b));  // in the button
        const bool inside = x >= 0 && x < w->rect.right - w->rect.left && y >= 0 && y < w->rect.bottom - w->rect.top;
        if (bool(w->state & GUISTATE_HOVER) != inside) {
          w->SetState(GUISTATE_HOVER, inside);
          w->Invalidate(nullptr);
        }
      }
      return 1;
    case GUIMSG_LBUTTONUP:
      if (GUICaptureWindow == w) {
        // The capture and the hover state are cleared before the command is sent, since the
        // command may destroy this button, as Contents does with the viewer. Nothing may use the
        // window after that.
        w->ReleaseCapture();
        if (w->state & GUISTATE_HOVER) {
          w->SetState(GUISTATE_HOVER, 0);
          w->Invalidate(nullptr);
          if (GUIWindow::IsAlive(w->parent)) GUISendMessage(w->parent, GUIMSG_COMMAND, uintptr_t(w->id), 0);
        }
      }
      return 1;
    case GUIMSG_ACCELERATOR:
      if (w->state & GUISTATE_DISABLED) return 1;
      if (GUIWindow::IsAlive(w->parent)) GUISendMessage(w->parent, GUIMSG_COMMAND, uintptr_t(w->id), 0);
      return 1;
    case GUIMSG_TEXTCHANGED:
    case GUIMSG_FONTCHANGED:
    case GUIMSG_COLORSCHANGED:
      w->Invalidate(nullptr);
      break;
    default:
      break;
  }
  return w->HandleMessage(msg, a, b);
}

// Handles the kiosk's own bar by button id: 0 goes back, 1 starts the test flight and 2 plays the
// video. Everything else goes to the procedure below.
int32_t KioskBarProc(GUIWindow* bar, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_COMMAND) {
    switch (int32_t(a)) {
      case 0:
        MuseumState.contents.clear();
        MuseumState.itemFiles.clear();
        GUIRequestClose();
        return 1;
      case 1:
        if (!Row().testFlight) return 1;
        // The shell lets go of its pictures only for a flight that starts.
        if (!StartMuseumFlight(Row().testFlight, true, GameTestFlight)) return 1;
        ShellLeave();
        ShellNavigation.museumReturn = true;
        return 1;
      case 2:
        KioskPlayVideo(Row().video);
        return 1;
      default:
        break;
    }
  }
  return Previous(bar, msg, a, b);
}

// Fills the contents page from the kiosk's contents file. The old lists are cleared first, so a
// file that is missing or empty leaves no items and lastItem at -1.
int32_t TocBuild(GUIWindow* page) {
  MuseumStateRecord& m = MuseumState;
  m.contents.clear();
  m.itemFiles.clear();
  m.lastItem = -1;
  const std::string text = LoadText(Row().contents);
  if (text.empty()) return 0;
  m.contents = ParseToc(text.data(), text.size());
  page->userSlots[3] = 1;
  const int32_t k = m.kiosk;
  // On kiosks 7 to 9 the list starts 50 pixels higher.
  const int32_t top = k >= 7 && k <= 9 ? 125 : 175;
  int32_t y = top, headingX = 50, itemX = 75;
  const int32_t headingHeight = std::max(1, GUIGetFontHeight(4));
  const int32_t itemHeight = GUIButtonHeight();
  int32_t headings = 0;
  for (const TocEntry& e : m.contents) {
    if (e.section) {
      // On the ground forces kiosk a heading after the first opens the right-hand column at y 125.
      // The layout is thus made for two headings.
      if (k == KioskGroundForces && headings++ > 0) {
        headingX = 350;
        itemX = 375;
        y = 125;
      }
      TocSectionLabelCreate(page, {headingX, y, headingX + 300, y + headingHeight}, e.text.c_str(), e.id, 0x10000);
      y += headingHeight;
    } else {
      // Added for every item, even one without a file or whose window fails, so the index stays
      // equal to the item number from ParseToc. That number is also the window's id and comes back
      // as the command in TocPageProc.
      m.itemFiles.push_back(e.file);
      if (GUIWindow* item = GUICreateWindow(page, {itemX, y, itemX + 300, y + itemHeight}, nullptr, e.id, 0x1202,
                                            nullptr, 2))
        item->SetText(e.text.c_str());
      y += itemHeight;
    }
  }
  m.lastItem = int32_t(m.itemFiles.size()) - 1;
  return 1;
}

// Opens an item by its number, whether the command comes from a click in the list or from Next and
// Previous in the viewer.
int32_t TocPageProc(GUIWindow* page, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg != GUIMSG_COMMAND) return Previous(page, msg, a, b);
  const int32_t item = int32_t(a);
  const char* file =
      item >= 0 && size_t(item) < MuseumState.itemFiles.size() ? MuseumState.itemFiles[size_t(item)].c_str() : nullptr;
  const int32_t kind = DocLoad(file && file[0] ? file : nullptr);
  // An item without a file changes nothing here. When Next or Previous leads to one, the viewer is
  // already closed and the contents page stays in view.
  if (kind == -1) return 0;
  // Must be set before the viewer opens, because DocViewerOpen uses it to decide which buttons to
  // disable.
  MuseumState.currentItem = item;
  if (kind == 1) {
    DocViewerOpen();
  } else if (kind == 2) {
    if (ShellRoomSlots.optionsMenuOpen) ShellRoomSlots.optionsMenuOpen(page);
    GUISetUserSlot(page, 1, 1);
  } else if (kind == 3) {
    GUIWindow* credits = GUICreateWindow(page, {0, 0, 800, 600}, GUISkinProc, -1, 0, "CreditPage1.bmp", 1);
    if (credits) {
      // Slot 5 counts the credits page on show, from 1; CreditsPageProc reads and advances it.
      credits->userSlots[5] = 1;
      Over(credits, CreditsPageProc);
    }
  }
  return 0;
}

// Returns -1 for no file, 1 for a document, 2 for the options and 3 for the credits. The two
// special words must match in exact case. A document that cannot be read still gives 1, with no
// pages, so the viewer opens empty.
int32_t DocLoad(const char* file) {
  if (!file) return -1;
  if (std::strcmp(file, "options") == 0) return 2;
  if (std::strcmp(file, "credits") == 0) return 3;
  const std::string text = LoadText(file);
  MuseumState.document = ParseDocument(text.data(), text.size());
  MuseumState.currentPage = 1;
  return 1;
}

// Builds the viewer for the current document, item and page. It is a child of the root and covers
// the whole contents page, which stays alive beneath it.
int32_t DocViewerOpen() {
  MuseumStateRecord& m = MuseumState;
  GUIWindow* v = GUICreateWindow(m.root, {0, 0, 800, 600}, DocViewerPaintProc, -1, 0, nullptr, 1);
  if (!v) return 0;
  m.viewer = v;
  GUISendMessage(v, GUIMSG_SETSKIN, reinterpret_cast<uintptr_t>("InfoBack.bmp"), 0);
  Over(v, DocViewerProc);
  Plain(v, {0, 0, 800, 100}, Row().header);
  GUIWindow* bar = Plain(v, {0, 558, 800, 600}, "ButBar01.BMP");
  Over(bar, DocViewerBarProc);
  const bool aces = m.kiosk == KioskAces;
  static const char* const kTexts[] = {"Contents", "Next", "Previous", "Video"};
  KioskButtonBarBuild(bar, aces ? 4 : 3, kTexts);
  // The first item has nothing before it. On the welcome kiosk, Previous is also disabled on the
  // second item.
  Disable(bar, 2, m.currentItem == 0 || (m.kiosk == KioskWelcome && m.currentItem == 1));
  Disable(bar, 1, m.currentItem >= m.lastItem);
  if (aces) Disable(bar, 3, m.currentItem < 0 || m.currentItem >= 7);
  const int32_t pages = int32_t(m.document.pages.size());
  if (m.currentPage >= 1 && m.currentPage <= pages) {
    const DocPageRecord& p = m.document.pages[size_t(m.currentPage - 1)];
    if (p.hasImage) {
      if (p.imageOnly) {
        // A picture shown alone is already large and gets no click procedure; only the small one
        // can be enlarged.
        Plain(v, {42, 124, 758, 534}, p.image.c_str());
      } else if (GUIWindow* picture = Plain(v, {281, 131, 513, 307}, p.image.c_str())) {
        Over(picture, DocImageProc);
      }
    }
  }
  if (pages > 1) {
    // With three pages, page 1 shows the first skin, page 2 the static one and page 3 the last. A
    // document of one page has no turner.
    const char* skin = m.currentPage <= 1 ? "TurnerFirst.BMP" : m.currentPage >= pages ? "TurnerLast.BMP"
                                                                                      : "TurnerStatic.BMP";
    if (GUIWindow* turner = Plain(v, {766, 534, 790, 558}, skin)) Over(turner, PageTurnerProc);
  }
  return 1;
}

// Command 1 turns to the next page and 2 to the previous one. At either end of the document the
// command is passed on instead.
int32_t DocViewerProc(GUIWindow* viewer, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_COMMAND) {
    const int32_t pages = int32_t(MuseumState.document.pages.size());
    if (a == 1 && MuseumState.currentPage < pages) {
      ShowPage(MuseumState.currentPage + 1);
      return 1;
    }
    if (a == 2 && MuseumState.currentPage > 1) {
      ShowPage(MuseumState.currentPage - 1);
      return 1;
    }
  }
  return Previous(viewer, msg, a, b);
}

int32_t DocViewerBarProc(GUIWindow* bar, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_COMMAND) {
    MuseumStateRecord& m = MuseumState;
    // The item and the contents page are read before CloseDocument, which destroys the viewer and
    // this bar with it.
    const int32_t item = m.currentItem;
    GUIWindow* page = m.contentsPage;
    switch (int32_t(a)) {
      case 0:
        CloseDocument();
        return 1;
      case 1:
        if (item < m.lastItem) {
          CloseDocument();
          // Sends the neighbouring item as if it had been clicked, so loading and opening take the
          // same path through TocPageProc.
          GUISendMessage(page, GUIMSG_COMMAND, uintptr_t(item + 1), 0);
        }
        return 1;
      case 2:
        if (item > 0) {
          CloseDocument();
          GUISendMessage(page, GUIMSG_COMMAND, uintptr_t(item - 1), 0);
        }
        return 1;
      case 3:
        KioskPlayVideo(item >= 0 && item < 7 ? AcesPilotVideos[item] : nullptr);
        return 1;
      default:
        break;
    }
  }
  return Previous(bar, msg, a, b);
}

int32_t PageTurnerProc(GUIWindow* turner, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_LBUTTONDOWN) {
    const int32_t x = int32_t(uint32_t(a)), y = int32_t(uint32_t(b));  // in the turner
    const int32_t w = std::max(1, turner->rect.right - turner->rect.left);
    const int32_t h = turner->rect.bottom - turner->rect.top;
    const int32_t pages = int32_t(MuseumState.document.pages.size());
    // Divides the turner along the diagonal from bottom left to top right; the lower right half
    // goes forward. In a 24 by 24 turner a click at x 6 has its limit at 24 - 6 = 18, so y 20
    // turns forward and y 10 back.
    if (y >= h - h * x / w) {
      if (MuseumState.currentPage < pages) ShowPage(MuseumState.currentPage + 1);
    } else if (MuseumState.currentPage > 1) {
      ShowPage(MuseumState.currentPage - 1);
    }
    return 1;
  }
  return Previous(turner, msg, a, b);
}

// Steps through the credits on a key or a mouse click. Key code 1 closes them at once, and keys
// with any of the 0x3F00 bits are passed on.
int32_t CreditsPageProc(GUIWindow* credits, uint32_t msg, uintptr_t a, uintptr_t b) {
  const bool key = msg == GUIMSG_KEYDOWN;
  if (key && (a & 0x3F00)) return Previous(credits, msg, a, b);
  if (key && (a & 0xFF) == 1) {
    credits->Destroy(1);
    return 1;
  }
  if (key || msg == GUIMSG_LBUTTONDOWN || msg == GUIMSG_RBUTTONDOWN) {
    static const char* const kNext[] = {nullptr, "CreditPage2.bmp", "CreditPage3.bmp"};
    const uintptr_t page = credits->userSlots[5];
    // The slot holds the page on show, so 1 leads to CreditPage2 and 2 to CreditPage3. At 3 there
    // is no next page and the window closes.
    if (page >= 3 || page < 1) {
      credits->Destroy(1);
      return 1;
    }
    credits->SetSkinByName(kNext[page], 0);
    credits->userSlots[5] = page + 1;
    credits->Invalidate(nullptr);
    return 1;
  }
  return Previous(credits, msg, a, b);
}

// Plays a movie and returns 1, or 0 when there is no file or the player declines one of the
// questions.
int32_t KioskPlayVideo(const char* file) {
  if (!file) return 0;
  char folder[FILE_PATH_MAX], name[FILE_PATH_MAX];
  // The movies come from the second disc, or from the folder the game was
  // installed with; only when neither has them is the player asked.
  for (;;) {
    if (ResolveDataPath("<CD2>\\movies\\*.wve", folder, name)) {
      MountResourceFolder("<CD2>\\movies\\*.wve");
      break;
    }
    if (ResolveDataPath("movies\\*.wve", folder, name)) {
      MountResourceFolder("movies\\*.wve");
      break;
    }
    // An OK searches both places again, so the question returns until the movies are found or the
    // player gives another answer.
    if (GUIMessageBox("cd required", "OK", "Cancel", nullptr, "Please insert CD 2") != 1) return 0;
  }
  bool restore = false;
  if (Settings.MoviesDisabled) {
    const int32_t r = GUIMessageBox("movies disabled", "Yes", "No", "Cancel",
                                    "You have disabled movies.\nDo you wish to make future movies playable?");
    if (r == 1) {
      // Yes turns movies on for good, so the change is saved.
      Settings.MoviesDisabled = 0;
      if (MuseumSlots.saveAndReloadSettings) {
        MuseumSlots.saveAndReloadSettings();
      } else {
        SaveSettings();
        LoadSettings();
      }
    } else if (r == 2) {
      // No allows just this movie: the setting is cleared in memory, not saved here, and set again
      // after playing. Cancel plays nothing.
      Settings.MoviesDisabled = 0;
      restore = true;
    } else {
      return 0;
    }
  }
  GUIFramesHeld = true;
  ShellPlayMovie(file);
  GUIFramesHeld = false;
  if (restore) Settings.MoviesDisabled = 1;
  // The whole screen is redrawn, since the movie has taken the place of what was shown.
  GUIInvalidateRect(GUIGetRootWindow(), nullptr);
  return 1;
}

// Differs from a kiosk's test flight in that the cursor is left alone and no close is requested;
// the caller learns from the result whether the flight starts.
bool FlyNowStart() { return StartMuseumFlight("Fly_Now.mis", false, GameFlyNow); }

int32_t MuseumBackgroundProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_OPEN) {
    root->SetSkinByName("MuseumBgkrnd.bmp", 0);
    return 0;
  }
  return root->HandleMessage(msg, a, b);
}
