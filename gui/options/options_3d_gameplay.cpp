// The 3D options screen (scene detail, text size, clouds, gamma) and the
// gameplay screen (realism and difficulty).
#include <utility>

#include "core/text/settings.h"
#include "gui/controls/label_panel.h"
#include "gui/options/options.h"
#include "gui/options/options_screens.h"
#include "gui/toolkit/gui_driver.h"
#include "objects/cockpit/cockpit.h"
#include "scene/text/text_layer.h"

namespace {

constexpr int32_t kKeyEscape = 1, kKeyEnter = 28;

// ---- shared row helpers ----

}  // namespace

// The selector comes before its words because the words are made on top of it. A null return means
// the selector could not be made, and the opening functions then give up on their screen.
GUIWindow* OptionsBuildRow(GUIWindow* dialog, const OptionsSelectorRow& row) {
  if (row.caption) OptionsCreateLabel(dialog, row.captionRect, row.caption, -1, 0);
  GUIWindow* s = OptionsCreateSelector(dialog, row.rect, row.id, row.skin);
  if (s) OptionsSelectorWords(s, row.words, row.wordCount);
  return s;
}

// Makes the words of one selector again. The dialog's user slot 8 names the control concerned; an
// id that matches no row changes nothing, so the function can be called for every text drawing
// message.
void OptionsRefreshWords(GUIWindow* dialog, const OptionsSelectorRow* rows, int32_t count) {
  const int32_t id = int32_t(dialog->userSlots[8]);
  for (int32_t i = 0; i < count; ++i)
    if (rows[i].id == id) OptionsSelectorWords(GUIFindWindow(dialog, id), rows[i].words, rows[i].wordCount);
}

// The three rectangles have the same type and come in the order cancel, ok, default, so a swapped
// pair still compiles and only shows on the screen.
void OptionsStandardButtons(GUIWindow* dialog, const gdi::Rect& cancel, const gdi::Rect& ok, const gdi::Rect& def) {
  OptionsCreateButton(dialog, ok, OptionsOkId, "OK", "ButBlk.bmp", kKeyEnter);
  OptionsCreateButton(dialog, cancel, OptionsCancelId, "CANCEL", "ButRed.bmp", kKeyEscape);
  OptionsCreateButton(dialog, def, OptionsDefaultId, "DEFAULT", "ButGrn.bmp", 0);
}

// Saving has to come first: loading first would overwrite the new choices with the old file's
// values.
void OptionsSaveAndReload() {
  SaveSettings();
  LoadSettings();
}

namespace {

// ---- 3D options ----

enum : int32_t { kObject = 301, kTerrain = 302, kEffect = 303, kCultural = 304, kClouds = 306, k3DClouds = 307,
                 // The ids tie each control to its table row, so they must stay distinct. The
                 // gamma slider has no row and is handled separately throughout.
                 kFontSize = 308, kGamma = 333 };

constexpr const char* kLowHigh[3] = {"LOW", "HIGH", nullptr};
constexpr const char* kOnOff[3] = {"ON", "OFF", nullptr};

// The row order is a contract: g3D.selectors and the positions in Set3DFromSettings use the same
// indexes. The last two numbers of a row are its zone count and its default position. A five-zone
// knob has words only for its two ends.
const OptionsSelectorRow k3DRows[] = {
    {kObject, "object", {190, 120, 350, 140}, "rot5pos.bmp", {220, 160, 320, 260}, {"LOW", "HIGH"}, 5, 3},
    {kTerrain, "terrain", {390, 120, 550, 140}, "rot5pos.bmp", {420, 160, 520, 260}, {"LOW", "HIGH"}, 5, 3},
    {kEffect, "effect", {190, 280, 350, 300}, "rot5pos.bmp", {220, 320, 320, 420}, {"LOW", "HIGH"}, 5, 4},
    {kCultural, "cultural", {390, 280, 550, 300}, "rot5pos.bmp", {420, 320, 520, 420}, {"LOW", "HIGH"}, 5, 1},
    {kFontSize, "font size", {50, 70, 145, 90}, "tog3pos.bmp", {60, 110, 135, 170}, {"SMALL", "MEDIUM", "LARGE"}, 3, 2},
    {kClouds, "cloud layer", {35, 210, 145, 230}, "tog2pos.bmp", {60, 250, 135, 310}, {"ON", "OFF"}, 2, 1},
    {k3DClouds, "3d clouds", {40, 350, 145, 370}, "tog2pos.bmp", {60, 390, 135, 450}, {"ON", "OFF"}, 2, 2},
};
// In flight the effect knob stands in the middle and the cultural one is left out.
const OptionsSelectorRow k3DEffectInFlight = {
    kEffect, "effect", {290, 280, 450, 300}, "rot5pos.bmp", {320, 320, 420, 420}, {"LOW", "HIGH"}, 5, 4};

// State of the one 3D options screen, shared by its opening function, its procedure and the OK and
// DEFAULT handlers. In flight the cultural selector and the slider are not made and stay null.
struct ThreeDScreen {
  GUIWindow* header = nullptr;
  GUIWindow* dialog = nullptr;
  GUIWindow* selectors[7] = {};
  GUIWindow* slider = nullptr;
  bool inFlight = false;
} g3D;

// Looks up a selector by its row's id, so callers need not know the row order. In flight the
// cultural id gives null, because that entry was never filled.
GUIWindow* Find3D(int32_t id) {
  for (int i = 0; i < 7; ++i)
    if (k3DRows[i].id == id) return g3D.selectors[i];
  return nullptr;
}

// Moves the controls to match the settings and stops with 0 at the first one that fails. A detail
// of 3 goes to position 4, and ThreeDOk takes 1 off again. A detail of 7 is shown at position 5,
// so OK stores it as 4.
int32_t Set3DFromSettings() {
  const int32_t positions[7] = {OptionsDetailPosition(Settings.ObjectDetail),  OptionsDetailPosition(Settings.TerrainDetail),
                                OptionsDetailPosition(Settings.EffectDetail),  OptionsDetailPosition(Settings.CulturalDetail),
                                OptionsFontSizePosition(Settings.FontSize),    OptionsOnOffPosition(Settings.CloudLayers),
                                OptionsOnOffPosition(Settings.Clouds3D)};
  for (int i = 0; i < 7; ++i) {
    if (g3D.inFlight && k3DRows[i].id == kCultural) continue;
    if (!OptionsSetSelector(g3D.selectors[i], positions[i])) return 0;
  }
  if (!g3D.inFlight && !OptionsSetSelector(g3D.slider, OptionsGammaSlider(Settings.Gamma))) return 0;
  return 1;
}

void ThreeDOk() {
  const bool inFlight = g3D.inFlight;
  if (GUIWindow* object = Find3D(kObject)) {
    const int32_t detail = OptionsPosition(object) - 1;
    // The running game needs its cockpit models again at the new detail, so the setting is written
    // before LoadCockpitModels is called.
    if (inFlight) {
      Settings.ObjectDetail = detail;
      LoadCockpitModels();
    }
    GUIWindow* terrain = Find3D(kTerrain);
    GUIWindow* effect = Find3D(kEffect);
    GUIWindow* cultural = Find3D(kCultural);
    GUIWindow* font = Find3D(kFontSize);
    GUIWindow* clouds = Find3D(kClouds);
    GUIWindow* clouds3D = Find3D(k3DClouds);
    // The cultural selector is required only outside flight, where it exists; demanding it in
    // flight would keep the choices from ever being saved.
    if (terrain && effect && (inFlight || cultural) && font && clouds && clouds3D) {
      Settings.EffectDetail = OptionsPosition(effect) - 1;
      if (!inFlight) Settings.CulturalDetail = OptionsPosition(cultural) - 1;
      Settings.Clouds3D = OptionsIsOn(OptionsPosition(clouds3D));
      Settings.ObjectDetail = detail;
      Settings.FontSize = OptionsPosition(font) - 1;
      Settings.TerrainDetail = OptionsPosition(terrain) - 1;
      Settings.CloudLayers = OptionsIsOn(OptionsPosition(clouds));
      // In flight there is no slider, so the gamma setting keeps its value.
      if (g3D.slider && GUIIsLive(g3D.slider)) Settings.Gamma = OptionsGammaForSlider(OptionsPosition(g3D.slider));
      OptionsSaveAndReload();
      // Runs after the reload, so the text layer gets the font size as it now stands in the
      // settings, without waiting for a restart of the game.
      if (inFlight && GameTextLayer) TextLayerSetFontSize(GameTextLayer, Settings.FontSize);
    }
  }
  OptionsCloseScreen(&g3D.header, &g3D.dialog);
}

// Moves the controls only; the settings change when the player presses OK. The effect default is
// read from k3DRows even in flight, so the 4 there and the 4 in k3DEffectInFlight must stay equal.
void ThreeDDefaults() {
  for (int i = 0; i < 7; ++i) {
    if (g3D.inFlight && k3DRows[i].id == kCultural) continue;
    if (!OptionsSetSelector(g3D.selectors[i], k3DRows[i].defaultPosition)) return;
  }
  if (OptionsSetSelector(g3D.slider, 90)) g3D.slider->Invalidate(nullptr);
}

// ---- gameplay ----

enum : int32_t { kBlackOut = 501, kShadows = 502, kLensFlare = 503, kFuel = 504, kAmmo = 505, kRevive = 506,
                 kGunnery = 507, kDurability = 508, kFlak = 509, kCollisions = 510, kTargetWindow = 511,
                 kFlightModel = 512, kWhiteOut = 513 };

// Places a row on a grid of three columns, with 100 units between rows; column must be 0 to 2. Gun
// difficulty, at column 1 and row 2, gets dy = 200, its caption at {310, 230, 490, 250} and its
// switch at {360, 265, 435, 325}.
constexpr OptionsSelectorRow Column(int32_t column, int32_t row, int32_t id, const char* caption, const char* skin,
                                    const char* w1, const char* w2, const char* w3, int32_t count, int32_t def) {
  const int32_t cx[3] = {70, 310, 550}, sx[3] = {120, 360, 600};
  const int32_t dy = 100 * row;
  return {id, caption, {cx[column], 30 + dy, cx[column] + 180, 50 + dy}, skin, {sx[column], 65 + dy, sx[column] + 75, 125 + dy},
          {w1, w2, w3}, count, def};
}

// In the DEFAULT order of the screen.
const OptionsSelectorRow kGameRows[13] = {
    Column(0, 0, kBlackOut, "blackout/redout", "tog2pos.bmp", "ON", "OFF", nullptr, 2, 1),
    Column(0, 1, kWhiteOut, "whiteout", "tog2pos.bmp", "ON", "OFF", nullptr, 2, 1),
    Column(0, 2, kShadows, "shadows", "tog2pos.bmp", "ON", "OFF", nullptr, 2, 1),
    Column(0, 3, kLensFlare, "lens flare", "tog2pos.bmp", "ON", "OFF", nullptr, 2, 1),
    Column(2, 3, kFuel, "unlimited fuel", "tog2pos.bmp", "ON", "OFF", nullptr, 2, 2),
    Column(1, 0, kAmmo, "ammo", "tog3pos.bmp", "NORMAL", "TRIPLE", "UNLIMITED", 3, 1),
    Column(1, 1, kRevive, "revive", "tog2pos.bmp", "ON", "OFF", nullptr, 2, 2),
    Column(1, 2, kGunnery, "gun difficulty", "tog3pos.bmp", "EASY", "MODERATE", "HARD", 3, 2),
    Column(2, 2, kDurability, "durability", "tog3pos.bmp", "NORMAL", "TOUGH", "INVINCIBLE", 3, 1),
    Column(2, 0, kFlak, "flak", "tog3pos.bmp", "EASY", "MODERATE", "DISABLED", 3, 2),
    Column(2, 1, kCollisions, "mid-air collisions", "tog3pos.bmp", "NONE", "ENEMY", "FULL", 3, 1),
    Column(0, 4, kTargetWindow, "target window", "tog2pos.bmp", "ON", "OFF", nullptr, 2, 1),
    {kFlightModel, nullptr, {}, "rot5pos.bmp", {350, 370, 450, 470}, {"EASY", "HARD"}, 5, 3},
};

// State of the one gameplay screen. Selector i belongs to kGameRows[i], and the same index is used
// for its position when settings are read and written.
struct GameplayScreen {
  GUIWindow* header = nullptr;
  GUIWindow* dialog = nullptr;
  GUIWindow* selectors[13] = {};
} gGame;

// Fills p, which needs room for 13 values, in the order of kGameRows. A new row needs its entry
// here and in GameplayOk at the same index, or settings would land on the wrong switches.
int32_t GameplayPositions(int32_t* p) {
  const SettingsBlock& s = Settings;
  const int32_t values[13] = {OptionsOnOffPosition(s.BlackOut),  OptionsOnOffPosition(s.WhiteOut),
                              OptionsOnOffPosition(s.Shadows),   OptionsOnOffPosition(s.LensFlare),
                              OptionsOnOffPosition(s.UnlimitedFuel), OptionsThreeWayPosition(s.UnlimitedGuns),
                              OptionsOnOffPosition(s.PlayerRevive), OptionsGunneryPosition(s.GunneryDifficulty),
                              OptionsThreeWayPosition(s.Invulnerable), OptionsThreeWayPosition(s.Flak),
                              OptionsCollisionPosition(s.MidAirCollision, s.EnemyCollisionOnly),
                              OptionsOnOffPosition(s.AutoLockCamera), OptionsFlightModelPosition(s.FlightModelLevel)};
  for (int i = 0; i < 13; ++i) p[i] = values[i];
  return 1;
}

void GameplayOk() {
  // Every selector must be present and live before any position is read, so an incomplete screen
  // leaves all the settings as they were.
  bool all = true;
  for (GUIWindow* s : gGame.selectors) all = all && s && GUIIsLive(s);
  if (all) {
    int32_t p[13];
    for (int i = 0; i < 13; ++i) p[i] = OptionsPosition(gGame.selectors[i]);
    SettingsBlock& s = Settings;
    s.BlackOut = OptionsIsOn(p[0]);
    s.WhiteOut = OptionsIsOn(p[1]);
    s.Shadows = OptionsIsOn(p[2]);
    s.LensFlare = OptionsIsOn(p[3]);
    s.UnlimitedFuel = OptionsIsOn(p[4]);
    // Three-way switches count from 1 and their settings from 0: UNLIMITED is position 3 and is
    // stored as 2, which GameplayPositions turns back into 3.
    s.UnlimitedGuns = p[5] - 1;
    s.PlayerRevive = OptionsIsOn(p[6]);
    s.GunneryDifficulty = OptionsGunneryForPosition(p[7]);
    s.Invulnerable = p[8] - 1;
    s.Flak = p[9] - 1;
    // One switch stands for two settings, so both are written together from its position.
    OptionsCollisionForPosition(p[10], &s.MidAirCollision, &s.EnemyCollisionOnly);
    s.AutoLockCamera = OptionsIsOn(p[11]);
    // Unlike the three-way settings, the level is stored as the position itself, 1 to 5, with
    // nothing taken off.
    s.FlightModelLevel = p[12];
    OptionsSaveAndReload();
  }
  OptionsCloseScreen(&gGame.header, &gGame.dialog);
}

}  // namespace

GUIWindow* ThreeDOptionsOpen(GUIWindow* parent) {
  // Set before the header is created, because this index chooses the header's bitmap.
  OptionsScreenIndex = Options3DScreen;
  g3D = {};
  // Must follow the reset above, which clears it. The value is kept while the screen is open, so
  // the handlers work with the same layout that was built here.
  g3D.inFlight = GUIInFlight;
  g3D.header = OptionsCreateHeader(parent);
  g3D.dialog = OptionsCreateDialog(parent, 52, ThreeDOptionsProc);
  GUIWindow* d = g3D.dialog;
  if (!d) return nullptr;
  OptionsStandardButtons(d, {615, 450, 675, 510}, {690, 450, 750, 510}, {540, 450, 600, 510});
  OptionsCreateLabel(d, {290, 70, 450, 90}, "detail", -1, 0);
  if (!g3D.inFlight) OptionsCreateLabel(d, {150, 90, 350, 91}, "_____________________________________________", -1, 0);
  bool complete = true;
  for (int i = 0; i < 7; ++i) {
    // In flight the centred effect row takes the place of the usual one but keeps its id and
    // index, so lookups and positions work unchanged.
    const OptionsSelectorRow& row = g3D.inFlight && k3DRows[i].id == kEffect ? k3DEffectInFlight : k3DRows[i];
    if (g3D.inFlight && row.id == kCultural) continue;
    g3D.selectors[i] = OptionsBuildRow(d, row);
    complete = complete && g3D.selectors[i];
  }
  if (!g3D.inFlight) {
    OptionsCreateLabel(d, {525, 70, 765, 90}, "gamma level", -1, 0);
    g3D.slider = OptionsCreateSlider(d, {620, 110, 700, 350}, kGamma);
    for (auto [text, r] : {std::pair<const char*, gdi::Rect>{"HIGH", {670, 120, 720, 140}}, {"LOW", {670, 320, 720, 340}}}) {
      if (GUIWindow* l = GUICreateLabel(d, &r, text, -1, 0, 1)) GUISetWindowFont(l, 2);
    }
    complete = complete && g3D.slider;
  }
  // The completeness test comes first, so positions are not set on a screen with a selector
  // missing.
  if (!complete || !Set3DFromSettings()) return nullptr;
  return d;
}

int32_t ThreeDOptionsProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_COMMAND) {
    if (a == OptionsOkId) ThreeDOk();
    else if (a == OptionsCancelId) OptionsCloseScreen(&g3D.header, &g3D.dialog);
    else if (a == OptionsDefaultId) ThreeDDefaults();
    // Commands end here and are not passed to the chain: OK and CANCEL have just closed the
    // dialog, which must not be used again.
    return 0;
  }
  if (msg == GUIMSG_DRAWTEXT) {
    const int32_t id = int32_t(dialog->userSlots[8]);
    // The cultural selector does not exist in flight, so there is nothing to put its words on.
    if (!(g3D.inFlight && id == kCultural)) {
      const OptionsSelectorRow rows[2] = {k3DEffectInFlight, {}};
      if (g3D.inFlight && id == kEffect)
        OptionsRefreshWords(dialog, rows, 1);
      else
        OptionsRefreshWords(dialog, k3DRows, 7);
    }
  }
  return OptionsChain(dialog, msg, a, b);
}

GUIWindow* GameplayOptionsOpen(GUIWindow* parent) {
  OptionsScreenIndex = OptionsGameplayScreen;
  gGame = {};
  gGame.header = OptionsCreateHeader(parent);
  gGame.dialog = OptionsCreateDialog(parent, 54, GameplayOptionsProc);
  GUIWindow* d = gGame.dialog;
  if (!d) return nullptr;
  OptionsStandardButtons(d, OptionsCancelRect, OptionsOkRect, OptionsDefaultRect);
  // The flight model row has no caption of its own; its two-line title is made here as two labels.
  OptionsCreateLabel(d, {310, 330, 490, 350}, "flight model", -1, 0);
  OptionsCreateLabel(d, {310, 350, 490, 370}, "level", -1, 0);
  bool complete = true;
  for (int i = 0; i < 13; ++i) {
    gGame.selectors[i] = OptionsBuildRow(d, kGameRows[i]);
    complete = complete && gGame.selectors[i];
  }
  // Checked before any position is set, so the loop below works only on selectors that were made.
  if (!complete) return nullptr;
  int32_t p[13];
  GameplayPositions(p);
  for (int i = 0; i < 13; ++i)
    if (!OptionsSetSelector(gGame.selectors[i], p[i])) return nullptr;
  return d;
}

// Works on the screen last opened and moves its switches only; the settings follow on OK. It stops
// with 0 at the first switch that cannot be set, leaving the earlier ones at their defaults.
int32_t GameplayOptionsDefaults() {
  for (int i = 0; i < 13; ++i)
    if (!OptionsSetSelector(gGame.selectors[i], kGameRows[i].defaultPosition)) return 0;
  return 1;
}

int32_t GameplayOptionsProc(GUIWindow* dialog, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_COMMAND) {
    if (a == OptionsOkId) GameplayOk();
    else if (a == OptionsCancelId) OptionsCloseScreen(&gGame.header, &gGame.dialog);
    else if (a == OptionsDefaultId) GameplayOptionsDefaults();
    return 0;
  }
  // The words are made again first, and the message then still goes down the chain for the
  // dialog's usual handling.
  if (msg == GUIMSG_DRAWTEXT) OptionsRefreshWords(dialog, kGameRows, 13);
  return OptionsChain(dialog, msg, a, b);
}
