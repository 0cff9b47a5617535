/*
 * Builds the quick mission screen, eight flight rows and seven options, either as a screen of its
 * own (variant 0) or as the body of the network lobby (variant 1). ShowQuickMissionScreen makes
 * the windows and records them in gScreen, which the other functions work from. In variant 0 the
 * panel procedures here keep dependent lists in step, and FLY copies the selections into
 * QuickMissionChoices, builds the mission and hands its file name to the shell. In variant 1 the
 * procedures come from QuickLobbyProcs, which must be filled before the screen is shown.
 */
#include "gui/missions/quick_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/random.h"
#include "gui/controls/drop_list.h"
#include "gui/controls/label_panel.h"
#include "gui/controls/text_edit.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "missions/quick/quick_mission.h"
#include "gui/missions/mission_screens.h"

// The root procedure of the quick mission screen.
static int32_t QuickMissionRootProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b);

// An empty entry is tolerated: the chat falls back to a plain read-only text view, and a panel
// without a procedure keeps the one it was created with.
QuickLobbyProcsRecord QuickLobbyProcs;

namespace {

// A row number k runs through both sides: k / 4 is the side and k % 4 the flight. Row 5 is side 1,
// flight 1, with its top at 210.
constexpr int kRows = QuickSides * QuickFlightsPerSide;
constexpr int32_t kTops[kRows] = {56, 82, 110, 138, 182, 210, 238, 266};
constexpr int32_t kBottoms[kRows] = {78, 106, 134, 162, 206, 234, 262, 290};
constexpr int32_t kColumnLeft[4] = {90, 145, 240, 320};
constexpr int32_t kColumnRight[4] = {143, 238, 318, 448};
constexpr int kOptions = 7;
const char* const kOptionLabels[kOptions] = {"ALTITUDE", "WEATHER", "TIME OF DAY", "SITUATION",
                                             "SEPARATION", "TARGET", "DEFENSE"};
constexpr int32_t kOptionTops[kOptions] = {26, 54, 82, 110, 138, 166, 194};
// These values index kOptionLabels, kOptionTops, gScreen.options and the optionLists table in
// ShowQuickMissionScreen, so all of them must keep the same order.
enum { kAltitude, kWeather, kTimeOfDay, kSituation, kSeparation, kTarget, kDefense };

// The pointers do not own their windows and can outlast them, which is why later uses go through
// Live or a helper that calls it.
struct ScreenState {
  GUIWindow* main = nullptr;
  GUIWindow* flightsPanel = nullptr;
  GUIWindow* optionsPanel = nullptr;
  // Indexed by side, flight and column; the columns are planes, skill, type and load-out.
  GUIWindow* lists[QuickSides][QuickFlightsPerSide][4] = {};
  GUIWindow* options[kOptions] = {};
  GUIWindow* fly = nullptr;
  GUIWindow* cancel = nullptr;
  GUIWindow* header = nullptr;
  GUIWindow* footer = nullptr;
  GUIWindow* chat = nullptr;
  int variant = 0;
  // The local player's flight: 0, 0 in variant 0, worked out from the lobby record in variant 1.
  int currentSide = 0, currentFlight = 0;
};
ScreenState gScreen;

GUIWindow* Live(GUIWindow* w) { return GUIIsLive(w) ? w : nullptr; }

// A dead or null list gives -1, which callers treat like a list with nothing selected.
int32_t SelectedIndex(GUIWindow* list) { return Live(list) ? GUISendMessage(list, GUIMSG_GETSEL, 0, 0) : -1; }

// The selected item of a list (false when nothing is selected).
bool SelectedItem(GUIWindow* list, GUIListItem* item) {
  // When this fails the caller's item is left untouched.
  const int32_t sel = SelectedIndex(list);
  if (sel < 0) return false;
  *item = GUIListItem{};
  GUISendMessage(list, GUIMSG_GETITEM, uintptr_t(uint32_t(sel)), reinterpret_cast<uintptr_t>(item));
  return true;
}

std::string SelectedText(GUIWindow* list) {
  GUIListItem item{};
  return SelectedItem(list, &item) ? std::string(item.text) : std::string();
}

// A negative index is ignored, so a lookup that returns one leaves the current row selected.
void Select(GUIWindow* list, int index) {
  if (Live(list) && index >= 0) GUISendMessage(list, GUIMSG_SETSEL, uintptr_t(uint32_t(index)), 0);
}

void Enable(GUIWindow* w, bool on) {
  // The flag means disabled, so the value is the reverse of `on`.
  if (Live(w)) w->SetState(GUISTATE_DISABLED, on ? 0 : 1);
}

// A window made by the last creation on a parent.
GUIWindow* LastChild(GUIWindow* parent) { return parent && !parent->children.empty() ? parent->children.back() : nullptr; }

void ChatLine(const char* text) {
  if (!Live(gScreen.chat)) return;
  if (QuickLobbyProcs.chatLine) {
    QuickLobbyProcs.chatLine(gScreen.chat, text);
  } else {
    // The text view is only ever set as a whole, so the old text is taken, a line break added
    // unless it is empty, and the new line put at the end.
    std::string all = gScreen.chat->text ? gScreen.chat->text : "";
    if (!all.empty()) all += "\n";
    all += text;
    gScreen.chat->SetText(all.c_str());
  }
  GUIControlSound(QuickLobbyLineEffect);
}

// The replaced procedure goes into slot 0, where MissionScreenPassOn looks by default. A null
// procedure leaves the window as it is.
void InstallProc(GUIWindow* w, GUIWindowProc proc) {
  if (w && proc) MissionScreenChainProc(w, proc);
}

// Compared with the text of the selected item, so these names must match the target list's wording
// exactly, including case.
bool TargetTakesDefense(const std::string& target) {
  return target == "Airbase" || target == "Bridge" || target == "City";
}

}  // namespace

GUIWindow* CreateChoiceList(GUIWindow* parent, int32_t left, int32_t top, int32_t right, int32_t bottom,
                            const ChoiceListDescriptor& d, int row) {
  GUIWindow* list = GUICreateDropList(parent, {left, top, right, bottom}, ChoiceListId(d, row), 0);
  if (!list) return nullptr;
  // At most 15 items are added; a descriptor with 20 would show its first 15.
  for (int i = 0; i < d.count && i < 15; ++i) {
    GUIListItem item{};
    GUIListSetText(&item, d.items[i]);
    item.data1 = i;
    GUISendMessage(list, GUIMSG_ADDITEM, reinterpret_cast<uintptr_t>(&item), 0);
  }
  GUISendMessage(list, GUIMSG_SETSEL, 0, 0);
  return list;
}

void FillLoadoutList(GUIWindow* list, const char* aircraft) {
  if (!Live(list)) return;
  MissionScreenEmptyList(list);
  const LoadOutRow* rows[LoadOutRowCount];
  const int n = QuickLoadOutRows(aircraft, rows, LoadOutRowCount);
  for (int i = 0; i < n; ++i) {
    GUIListItem item{};
    GUIListSetText(&item, rows[i]->label);
    // The load-out's own number travels with the row, since a row's position differs from aircraft
    // to aircraft. ReadQuickMissionScreen stores this number.
    item.data1 = rows[i]->number;
    GUISendMessage(list, GUIMSG_ADDITEM, reinterpret_cast<uintptr_t>(&item), 0);
  }
  GUISendMessage(list, GUIMSG_SETSEL, 0, 0);
}

// Returns null for an index out of range as well as for a list that is gone, so callers need one
// test.
GUIWindow* QuickFlightList(int side, int flight, int column) {
  if (side < 0 || side >= QuickSides || flight < 0 || flight >= QuickFlightsPerSide || column < 0 || column > 3)
    return nullptr;
  return Live(gScreen.lists[side][flight][column]);
}

GUIWindow* QuickOptionList(int option) { return option >= 0 && option < kOptions ? Live(gScreen.options[option]) : nullptr; }

int ShowQuickMissionScreen(GUIWindow* parent, int variant, const QuickLobbyRecord* lobby) {
  // Variant 0 must come without a lobby record and variant 1 with one. Variant 2 with a record
  // passes the first test and is refused by the second.
  if ((variant == 0) != (lobby == nullptr) || (variant != 0 && variant != 1) || !parent) return 0;
  gScreen = ScreenState{};
  gScreen.variant = variant;
  const bool lobbyHost = lobby && lobby->isHost;
  if (!MissionScreenHeader(parent)) return 0;
  // The shell's call reports only success, so the new window is picked up as the parent's last
  // child. This has to happen before anything else is created on that parent.
  gScreen.header = LastChild(parent);
  if (!MissionScreenFooter(parent)) return 0;
  gScreen.footer = LastChild(parent);
  if (variant == 1) {
    gdi::Rect r = gScreen.footer ? gScreen.footer->rect : gdi::Rect{0, 560, 800, 600};
    // The chat sits inside the footer: from the default 0, 560, 800, 600 it becomes 110, 570, 690,
    // 590.
    r = {r.left + 110, r.top + 10, r.right - 110, r.bottom - 10};
    GUIWindow* root = GUIGetRootWindow() ? GUIGetRootWindow() : parent;
    gScreen.chat = QuickLobbyProcs.createChat
                       ? QuickLobbyProcs.createChat(root, r)
                       : GUICreateTextEdit(root, r, "TextMultiLin.bmp", -1, GUIEDIT_READONLY);
    if (!gScreen.chat) return 0;
    GUISetTimer(gScreen.chat, 250);
    if (lobbyHost) {
      ChatLine("HOST INFO: Configure flight.");
      ChatLine("HOST INFO: Press Fly when all players are Ready.");
    } else {
      ChatLine("JOIN INFO: Configure flight and Press Ready.");
    }
  }
  GUIWindow* main = GUICreateWindow(parent, {0, 40, 800, 460}, GUISkinProc, QuickMainPanelId, GUISTYLE_TRANSPARENT,
                                    "DialogA.bmp", 1);
  if (!main) return 0;
  gScreen.main = main;
  if (variant == 0) {
    InstallProc(main, QuickMissionPanelProc);
  } else {
    InstallProc(main, lobbyHost ? QuickLobbyProcs.hostPanel : QuickLobbyProcs.joinerPanel);
    GUISetTimer(main, 250);
  }
  // Slot 0 already holds the replaced procedure, so the variant goes into slot 1.
  GUISetUserSlot(main, 1, uintptr_t(variant));
  const char* flyText = variant == 1 && !lobbyHost ? "READY" : "FLY";
  // FLY has an accelerator in variant 0 only; in the lobby 0 means none.
  gScreen.fly = MissionScreenButton(main, {590, 310, 630, 360}, QuickFlyId, 0x4002, flyText, "ButBlk.bmp",
                                    variant == 0 ? 0x1C : 0);
  gScreen.cancel = MissionScreenButton(main, {670, 310, 710, 360}, QuickCancelId, 0x4002, "CANCEL", "ButRed.bmp", 0x01);
  if (!gScreen.fly || !gScreen.cancel) return 0;
  GUIWindow* flights = GUICreateWindow(main, {40, 50, 520, 380}, GUISkinProc, -1, GUISTYLE_TRANSPARENT, "DialogB.bmp", 1);
  GUIWindow* options = GUICreateWindow(main, {540, 50, 760, 300}, GUISkinProc, -1, GUISTYLE_TRANSPARENT, "DialogB.bmp", 1);
  if (!flights || !options) return 0;
  gScreen.flightsPanel = flights;
  gScreen.optionsPanel = options;
  if (variant == 0) {
    InstallProc(flights, QuickFlightsPanelProc);
    InstallProc(options, QuickOptionsPanelProc);
  } else {
    InstallProc(flights, lobbyHost ? QuickLobbyProcs.hostFlights : QuickLobbyProcs.joinerFlights);
    InstallProc(options, QuickLobbyProcs.options);
  }

  struct Label {
    const char* text;
    int32_t l, t, r, b;
  };
  static const Label Heads[] = {{"FRIEND", 15, 56, 60, 78},   {"ENEMY", 15, 182, 60, 206},  {"FLIGHT", 40, 26, 88, 48},
                                {"PLANES", 90, 26, 143, 48},  {"SKILL", 145, 26, 238, 48},  {"TYPE", 240, 26, 318, 48},
                                {"LOADOUT", 320, 26, 448, 48}};
  for (const Label& l : Heads)
    if (!MissionScreenLabel(flights, l.l, l.t, l.r, l.b, l.text, -1, 0)) return 0;
  static const char* const Numbers[4] = {"1", "2", "3", "4"};
  for (int k = 0; k < kRows; ++k)
    if (!MissionScreenLabel(flights, 55, kTops[k], 88, kBottoms[k], Numbers[k % 4], -1, 0)) return 0;

  for (int k = 0; k < kRows; ++k) {
    const int side = k / 4, flight = k % 4;
    const ChoiceListDescriptor* columns[4] = {&QuickPlanesList, &QuickSkillList, &QuickTypeList, &QuickLoadOutList};
    // Row 0 is the local player's flight in variant 0, and it offers the fighters' list. In the
    // lobby every row does, since players can take any of them.
    if (variant == 1 || k == 0) columns[2] = &QuickFighterTypeList;
    for (int c = 0; c < 4; ++c) {
      // Rows are numbered from 1 in the ids because the option lists below use row 0.
      GUIWindow* list = CreateChoiceList(flights, kColumnLeft[c], kTops[k], kColumnRight[c], kBottoms[k], *columns[c], k + 1);
      if (!list) return 0;
      gScreen.lists[side][flight][c] = list;
    }
  }
  if (variant == 0) {
    // Row 1 gives one plane, so both sides start with a first flight.
    Select(gScreen.lists[0][0][0], 1);
    Select(gScreen.lists[1][0][0], 1);
  }

  const ChoiceListDescriptor* optionLists[kOptions] = {
      &QuickAltitudeList, &QuickWeatherList, &QuickTimeOfDayList, &QuickSituationList, &QuickSeparationList,
      variant == 1 ? &QuickNetworkTargetList : &QuickTargetList, &QuickDefenseList};
  for (int o = 0; o < kOptions; ++o) {
    const int32_t top = kOptionTops[o], bottom = top + 24;
    if (!MissionScreenLabel(options, 10, top, 90, bottom, kOptionLabels[o], -1, 0)) return 0;
    gScreen.options[o] = CreateChoiceList(options, 90, top, 190, bottom, *optionLists[o], 0);
    if (!gScreen.options[o]) return 0;
  }
  // Stays disabled until QuickOptionsPanelProc sees a target that takes a defense.
  Enable(gScreen.options[kDefense], false);
  Select(gScreen.options[kAltitude], ChoiceIndex(QuickAltitudeList, "5000"));
  Select(gScreen.options[kSeparation], ChoiceIndex(QuickSeparationList, "2"));
  Select(gScreen.options[kWeather], ChoiceIndex(QuickWeatherList, "Good"));

  if (variant == 0) {
    // The last type of the long list is never drawn; on the fighters'
    // list an index past its end is ignored and "Fw190" stays.
    for (int k = 0; k < kRows; ++k) {
      const int index = int(RuntimeRand() % 13);
      GUIWindow* type = gScreen.lists[k / 4][k % 4][2];
      if (index < GUISendMessage(type, GUIMSG_GETCOUNT, 0, 0)) Select(type, index);
    }
  } else {
    static const char* const Friends[4] = {"Spitfire", "Me262", "P47", "P38"};
    static const char* const Enemies[4] = {"Fw190", "P51", "Bf109", "P47"};
    for (int f = 0; f < 4; ++f) {
      Select(gScreen.lists[0][f][2], ChoiceIndex(QuickFighterTypeList, Friends[f]));
      Select(gScreen.lists[1][f][2], ChoiceIndex(QuickFighterTypeList, Enemies[f]));
    }
  }
  // The load-out lists were created with a general list, so they are refilled once the types are
  // settled. Doing this earlier would leave load-outs of the wrong aircraft.
  for (int k = 0; k < kRows; ++k) {
    GUIWindow* const* row = gScreen.lists[k / 4][k % 4];
    FillLoadoutList(row[3], SelectedText(row[2]).c_str());
  }
  if (variant == 0) return 1;

  // Each player gives the next flight of his side one plane.
  int next[QuickSides] = {0, 0};
  // The cap keeps the loops below from reading more than QuickLobbyMaxPlayers sides. The record is
  // not null here, because the first check demands one for variant 1.
  const int players = std::min<int>(lobby->players, QuickLobbyMaxPlayers);
  for (int p = 0; p < players; ++p) {
    const int side = lobby->sides[p] != 0 ? 1 : 0;
    // With sides 0, 1, 0 the friends' flights 0 and 1 and the enemy's flight 0 get a plane. A
    // player beyond the side's last flight gets none.
    if (next[side] < QuickFlightsPerSide) Select(gScreen.lists[side][next[side]++][0], 1);
  }
  // Brought into the range of the players: with 3 players a local number of 5 becomes 2, and with
  // no players it is 0.
  const int local = std::clamp<int>(lobby->localPlayer, 0, std::max(0, players - 1));
  gScreen.currentSide = players > 0 && lobby->sides[local] != 0 ? 1 : 0;
  gScreen.currentFlight = 0;
  // Counts the earlier players on the same side, which matches the order in which the planes were
  // given out above. With sides 0, 1, 0 and local player 2 the result is flight 1.
  for (int p = 0; p < local; ++p)
    if ((lobby->sides[p] != 0) == (gScreen.currentSide == 1)) ++gScreen.currentFlight;
  // A player can change the lists of his own flight only; the options are left to the host.
  for (int s = 0; s < QuickSides; ++s)
    for (int f = 0; f < QuickFlightsPerSide; ++f)
      if (s != gScreen.currentSide || f != gScreen.currentFlight)
        for (GUIWindow* list : gScreen.lists[s][f]) Enable(list, false);
  if (!lobbyHost)
    for (GUIWindow* o : gScreen.options) Enable(o, false);
  return 1;
}

void EnableQuickMissionControls(int enable) {
  // The flight was counted without an upper limit, so it is held to the last row before it is used
  // as an index.
  const int s = gScreen.currentSide, f = std::clamp(gScreen.currentFlight, 0, QuickFlightsPerSide - 1);
  for (GUIWindow* list : gScreen.lists[s][f]) Enable(list, enable != 0);
  Enable(gScreen.fly, enable != 0);
  Enable(gScreen.cancel, enable != 0);
  for (GUIWindow* o : gScreen.options) Enable(o, false);
}

int QuickMissionChoice(int side, int flight) {
  GUIWindow* planes = QuickFlightList(side, flight, 0);
  // Takes the leading number of the item's text; a text without one gives 0, like a missing list.
  return planes ? std::atoi(SelectedText(planes).c_str()) : 0;
}

void CloseQuickMissionScreen() {
  // Header, footer and chat are not children of the main window, so they are destroyed one by one.
  // Live skips those that have already gone.
  for (GUIWindow* w : {gScreen.main, gScreen.header, gScreen.footer, gScreen.chat})
    if (Live(w)) w->Destroy(1);
  gScreen = ScreenState{};
}

void ReadQuickMissionScreen() {
  QuickMissionChoicesRecord& c = QuickMissionChoices;
  for (int s = 0; s < QuickSides; ++s)
    for (int f = 0; f < QuickFlightsPerSide; ++f) {
      QuickFlightChoice& q = c.flights[s][f];
      q.planes = QuickMissionChoice(s, f);
      const int32_t skill = QuickSkillForIndex(SelectedIndex(QuickFlightList(s, f, 1)));
      // With no valid skill selected the first skill is taken.
      q.skill = skill < 0 ? QuickSkillForIndex(0) : skill;
      const std::string type = SelectedText(QuickFlightList(s, f, 2));
      // An empty selection keeps the type stored before; altitude and separation below do the
      // same, while the other option texts are overwritten even when empty.
      if (!type.empty()) CopyField(q.typeName, sizeof q.typeName, type.c_str());
      GUIListItem item{};
      q.loadOut = SelectedItem(QuickFlightList(s, f, 3), &item) ? item.data1 : LoadOutNone;
    }
  auto text = [](int option) { return SelectedText(QuickOptionList(option)); };
  if (!text(kAltitude).empty()) c.altitude = float(std::atof(text(kAltitude).c_str()));
  if (!text(kSeparation).empty()) c.separation = float(std::atof(text(kSeparation).c_str()));
  CopyField(c.weather, sizeof c.weather, text(kWeather).c_str());
  CopyField(c.timeOfDay, sizeof c.timeOfDay, text(kTimeOfDay).c_str());
  CopyField(c.situation, sizeof c.situation, text(kSituation).c_str());
  CopyField(c.target, sizeof c.target, text(kTarget).c_str());
  CopyField(c.defense, sizeof c.defense, text(kDefense).c_str());
  c.localSide = gScreen.currentSide;
  c.localFlight = gScreen.currentFlight;
}

// Messages other than commands go to the replaced procedure. Commands end here with 1, even those
// with an id that matches neither button.
int32_t QuickMissionPanelProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(panel)) return 0;
  if (msg != GUIMSG_COMMAND) return MissionScreenPassOn(panel, msg, a, b);
  if (int32_t(a) == QuickCancelId) {
    DeleteQuickMissionFile();
    GUIRequestClose();
  } else if (int32_t(a) == QuickFlyId) {
    GUISetCursor(2);
    ReadQuickMissionScreen();
    // On failure the cursor is put back and the screen stays open with its selections, so the
    // player can change them and try again.
    if (!BuildQuickMission(0)) {
      GUISetCursor(0);
      return 1;
    }
    GUIClose();
    if (MissionScreenShell.leaveToMission) MissionScreenShell.leaveToMission(QuickMissionFileName);
  }
  return 1;
}

int32_t QuickFlightsPanelProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(panel)) return 0;
  // For a selection change b holds the id of the list. An id ending in 2 is a type list, and the
  // load-out list of the same row has the next id. Refilling it drops the old load-out and selects
  // the first one for the new aircraft.
  if (msg == GUIMSG_SELCHANGE && int32_t(b) % 10 == 2) {
    if (GUIWindow* type = GUIFindWindow(panel, int32_t(b))) {
      GUIWindow* loadout = GUIFindWindow(panel, int32_t(b) + 1);
      FillLoadoutList(loadout, SelectedText(type).c_str());
    }
  }
  return MissionScreenPassOn(panel, msg, a, b);
}

int32_t QuickOptionsPanelProc(GUIWindow* panel, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(panel)) return 0;
  if (msg == GUIMSG_SELCHANGE && int32_t(b) == ChoiceListId(QuickTargetList, 0)) {
    GUIWindow* defense = gScreen.options[kDefense];
    if (TargetTakesDefense(SelectedText(gScreen.options[kTarget]))) {
      Enable(defense, true);
    } else {
      // Set back to the first row before it is disabled, because ReadQuickMissionScreen reads
      // disabled lists too and would otherwise store the defense chosen for the previous target.
      Select(defense, 0);
      Enable(defense, false);
    }
  }
  return MissionScreenPassOn(panel, msg, a, b);
}

int32_t QuickMissionRootProc(GUIWindow* root, uint32_t msg, uintptr_t a, uintptr_t b) {
  // The lambda fits the two extra arguments to the one-argument build function; 0 with a null
  // record is the pairing that variant 0 requires.
  return MissionScreenBuildOnOpen(root, msg, a, b, [](GUIWindow* w) { return ShowQuickMissionScreen(w, 0, nullptr); });
}

int OpenQuickMissionScreen() { return MissionScreenOpen(QuickMissionRootProc); }
