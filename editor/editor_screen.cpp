/*
 * Runs the screen that serves both as mission editor and as briefing, with the game type deciding
 * which menus and controls remain. MissionEditorProc receives the window's messages: opening
 * builds the session, menus, notebook and maps in a fixed order, and later clicks, drags and notes
 * go to the map functions. Menu commands pass through MenuCommand, which handles files, flying and
 * leaving, and then EditorMenuDispatch, which arms the placement tool or forwards to the notebook.
 * The window pointers are shared globals that are cleared on destruction, so code elsewhere tests
 * them before use.
 */
#include "editor/editor_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "editor/editor_tables.h"
#include "editor/map_icons.h"
#include "editor/map_views.h"
#include "editor/notebook_least.h"
#include "editor/notebook_window.h"
#include "editor/weather_time.h"
#include "gui/controls/dialogs.h"
#include "gui/controls/hotspot_button.h"
#include "gui/controls/menus.h"
#include "gui/toolkit/gui_cdib.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/dialogs/mission_file_dialog.h"
#include "missions/factory/mission_objects.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_writer.h"
#include "missions/session/session.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/triggers/triggers.h"
#include "gui/network/net_screen_state.h"
#include "gui/network/net_screens.h"

// The briefing timer of a network game: the network events drained with
// the host's or the joiner's handler, then the world events dispatched.
static void EditorNetworkTick(GUIWindow* root);

// Active, kind, type code and side come first; Arm fills them from a menu choice, and the next
// click on the map uses them. The last two values are the same whether the tool is armed or not.
PlacementToolRecord EditorPlacementTool = {0, 0, 0, 0, 0, -1};
// Flights, waypoints, divisions, air bases and bridges, in that order. MapApplyViewFilter
// overwrites them from the menu's check marks.
int32_t EditorViewFilter[5] = {1, 1, 1, 1, 0};
int32_t MapAutoCenter = 1;
// Start folder of the file chooser, with its closing backslash. It stays empty if the missions
// folder can't be resolved.
char MissionsFolder[256] = {};
GUIMenu* EditorMenuBar = nullptr;

void EditorForgetMenuBar() { EditorMenuBar = nullptr; }

namespace {
constexpr int32_t ScreenHeight = 600, MenuBarHeight = 38;
}  // namespace
GUIWindow* EditorNotebook = nullptr;
GUIHotspotSelector* EditorZoomSelector = nullptr;
GUIHotspotSelector* EditorScrollSelector = nullptr;
GUIWindow* EditorFlyButton = nullptr;
GUIWindow* EditorChatWindow = nullptr;
EditorDragStateRecord EditorDragState = {};
// Callbacks into the rest of the program. A slot may be empty, so each call tests it first.
EditorSlotsRecord EditorSlots;

namespace {

// The code does double duty: it is the id of the menu entry and the type code that
// EditorMenuDispatch hands to the placement tool.
struct TypeItem {
  const char* name;
  int32_t code;
};

const TypeItem AlliedFlights[] = {{"HH-MkII", 0x1000}, {"P-47D", 0x1002}, {"P-38J", 0x1001}, {"B-26C", 0x100b},
                                  {"B-17E", 0x100a},   {"B-24D", 0x1006}, {"Spitfire IX", 0x100c}, {"C-47A", 0x100e}};
const TypeItem AxisFlights[] = {{"MC-202", 0x1003}, {"Me 262A", 0x1004}, {"Fw 190A", 0x1005}, {"He 111H", 0x1008},
                                {"Ju 88A", 0x1009}, {"Ar 234B", 0x1007}, {"V1", 0x100f}};
const TypeItem AlliedArmor[] = {{"M3 Half Track", 0x300c}, {"M4 Sherman", 0x3006}, {"M5 Stuart", 0x3008},
                                {"M18 Hellcat", 0x300e}};
const TypeItem AxisArmor[] = {{"JgPz IV", 0x301a}, {"PzKpfw IV", 0x3002}, {"Panther", 0x3004},
                              {"Tiger", 0x3000},   {"StuG III", 0x3010},  {"SdKfz 251", 0x300d}};
const TypeItem AlliedArtillery[] = {{"105 mm M2", 0x3011}, {"155 mm M1", 0x3012}, {"155 mm M12", 0x3017}};
const TypeItem AxisArtillery[] = {{"105 mm le FH 18", 0x3013}, {"Wespe", 0x3016}, {"150 mm s FH 18", 0x3014},
                                  {"Wurfrahmen 40", 0x3021}};
const TypeItem AlliedFlak[] = {{"HMS", 0x300b}, {"90mm M1", 0x3009}};
const TypeItem AxisFlak[] = {{"Wirbelwind", 0x3020}, {"88 mm Flak 36", 0x301f}, {"Flak Tower", 0x3024}};
// Troops have the same code in the allied and axis lists; the side comes from the menu they were
// chosen in, not from the code.
const TypeItem AlliedOther[] = {{"GMC Truck", 0x300a}, {"Wrecker", 0x3018}, {"Small Truck", 0x301c},
                                {"Jeep", 0x3001},      {"Troops", 0x3025}};
// The string with the escape is split in two on purpose: the letters b and e are hex digits, so
// written in one piece they would be read as part of the \xfc escape.
const TypeItem AxisOther[] = {{"Kettenkrad", 0x3022}, {"BMW R75", 0x3015}, {"Opel Truck", 0x301b},
                              {"K\xfc" "belwagen", 0x3019}, {"Wagon", 0x3023}, {"Troops", 0x3025}};
// This list and the four after it serve both sides. BuildMenuTables hangs each under an allied and
// an axis menu.
const TypeItem Military[] = {{"Ammo Dump", 0x203b},       {"Barracks 1", 0x2034},      {"Barracks 2", 0x2006},
                             {"Barracks 3", 0x2050},      {"Barracks 4", 0x2055},      {"Control Tower 1", 0x2040},
                             {"Control Tower 2", 0x201c}, {"Fuel Dump", 0x2039},       {"Hangar 1", 0x2033},
                             {"Hangar 2", 0x2045},        {"Hangar 3", 0x200d},        {"Hangar 4", 0x203a},
                             {"Headquarters 1", 0x2036},  {"Headquarters 2", 0x2053},  {"Radio Tower 1", 0x2037},
                             {"Bridge", 0x2052},          {"Tent 1", 0x204f},          {"Tent 2", 0x2054}};
const TypeItem Industrial[] = {{"Chem. Plant 1", 0x2013},  {"Chem. Plant 2", 0x2014},  {"Chem. Plant 3", 0x2015},
                               {"Chem. Plant 4", 0x2016},  {"Com. Bldg. 1", 0x201d},   {"Com. Bldg. 2", 0x201e},
                               {"Com. Bldg. 3", 0x201f},   {"Com. Bldg. 4", 0x2020},   {"Com. Bldg. 5", 0x2021},
                               {"Factory 1", 0x2022},      {"Factory 2", 0x2023},      {"Factory 3", 0x2024},
                               {"Fuel Complex 1", 0x2038}, {"Fuel Complex 2", 0x2056}, {"Fuel Complex 3", 0x2057},
                               {"Warehouse", 0x2031}};
const TypeItem Rail[] = {{"Engine 1", 0x2041},      {"Engine 2", 0x203f},      {"Flak Car", 0x203c},
                         {"Flat Car 1", 0x204a},    {"Flat Car 2", 0x204b},    {"Freight Car 1", 0x2042},
                         {"Freight Car 2", 0x2043}, {"Freight Car 3", 0x2044}, {"Rail Bldg. 1", 0x2046},
                         {"Rail Bldg. 2", 0x2047},  {"Rail Bldg. 3", 0x2048},  {"Rail Bldg. 4", 0x2049},
                         {"Rail Yard", 0x204e},     {"Tracks 1", 0x204c},      {"Tracks 2", 0x204d},
                         {"Train Station", 0x2051}};
const TypeItem Urban[] = {{"Apartments 1", 0x2008}, {"Apartments 2", 0x2009}, {"Apartments 3", 0x200a},
                          {"Apartments 4", 0x200b}, {"Apartments 5", 0x200c}, {"Cathedral", 0x2010},
                          {"City Bldg. 1", 0x2017}, {"City Bldg. 2", 0x2018}, {"City Bldg. 3", 0x2019},
                          {"City Bldg. 4", 0x201a}, {"City Bldg. 5", 0x201b}, {"City Block 1", 0x2007},
                          {"City Block 2", 0x2012}, {"City Block 3", 0x203d}, {"City Block 4", 0x203e}};
const TypeItem Rural[] = {{"Barn 1", 0x200e},       {"Barn 2", 0x200f},       {"Chateau", 0x2005},
                          {"Church 1", 0x2032},     {"Church 2", 0x2025},     {"Church 3", 0x2011},
                          {"Farm House 1", 0x2026}, {"Farm House 2", 0x2027}, {"House 1", 0x2028},
                          {"House 2", 0x2029},      {"House 3", 0x202a},      {"House 4", 0x202b},
                          {"Silo", 0x2035},         {"Windmill", 0x2030}};

// The menu tables, filled at each opening (building a menu writes into them).
struct MenuTables {
  // The menu items point into these vectors, so a list mustn't be changed once its address has
  // been handed out. One build takes 38 of the 64 lists, and there is no check against running
  // past the end.
  std::vector<GUIMenuItem> lists[64];
  int used = 0;
  // Turns a type list into menu items in the next free list. The text pointers still refer to the
  // constant tables.
  GUIMenuItem* From(const TypeItem* items, int n) {
    std::vector<GUIMenuItem>& v = lists[used++];
    v.clear();
    for (int i = 0; i < n; ++i) v.push_back({items[i].name, items[i].code, 0, nullptr, 0, nullptr, nullptr});
    return v.data();
  }
  // Copies the items into the next free list. Nested calls work, because the inner tables are
  // complete before the outer one is stored.
  GUIMenuItem* Of(std::initializer_list<GUIMenuItem> items) {
    std::vector<GUIMenuItem>& v = lists[used++];
    v.assign(items);
    return v.data();
  }
};
MenuTables Tables;
GUIMenuItem BarItems[7];

// Takes the entry count from the array type, so a type list can grow without a number to update
// here.
template <size_t N>
GUIMenuItem Cascade(const char* text, int32_t id, const TypeItem (&items)[N]) {
  return {text, id, 0, Tables.From(items, int(N)), int(N), nullptr, nullptr};
}
GUIMenuItem Cascade(const char* text, int32_t id, GUIMenuItem* items, int n) {
  return {text, id, 0, items, n, nullptr, nullptr};
}
GUIMenuItem Item(const char* text, int32_t id, uint32_t style = 0) { return {text, id, style, nullptr, 0, nullptr, nullptr}; }

// Builds the tables from the inside out, since a cascade needs the address of its finished
// sub-menu. The counts written by hand, such as 10 for the structures and 9 for "create", must
// match the lists above them.
void BuildMenuTables() {
  Tables.used = 0;
  GUIMenuItem* file = Tables.Of({Item("new mission", ItemNewMission), Item("load mission", ItemLoadMission),
                                 Item("save mission", ItemSaveMission)});
  GUIMenuItem* flight = Tables.Of({Cascade("allied", MenuFlightAllied, AlliedFlights), Cascade("axis", MenuFlightAxis, AxisFlights)});
  GUIMenuItem* division = Tables.Of({Item("allied", MenuDivisionAllied), Item("axis", MenuDivisionAxis)});
  GUIMenuItem* armor = Tables.Of({Cascade("allied", MenuArmorAllied, AlliedArmor), Cascade("axis", MenuArmorAxis, AxisArmor)});
  GUIMenuItem* artillery =
      Tables.Of({Cascade("allied", MenuArtilleryAllied, AlliedArtillery), Cascade("axis", MenuArtilleryAxis, AxisArtillery)});
  GUIMenuItem* flak = Tables.Of({Cascade("allied", MenuFlakAllied, AlliedFlak), Cascade("axis", MenuFlakAxis, AxisFlak)});
  GUIMenuItem* other = Tables.Of({Cascade("allied", MenuOtherAllied, AlliedOther), Cascade("axis", MenuOtherAxis, AxisOther)});
  GUIMenuItem* structures = Tables.Of({Cascade("allied military", MenuStructuresAlliedMilitary, Military),
                                       Cascade("allied industrial", MenuStructuresAlliedIndustrial, Industrial),
                                       Cascade("allied rail", MenuStructuresAlliedRail, Rail),
                                       Cascade("allied urban", MenuStructuresAlliedUrban, Urban),
                                       Cascade("allied rural", MenuStructuresAlliedRural, Rural),
                                       Cascade("axis military", MenuStructuresAxisMilitary, Military),
                                       Cascade("axis industrial", MenuStructuresAxisIndustrial, Industrial),
                                       Cascade("axis rail", MenuStructuresAxisRail, Rail),
                                       Cascade("axis urban", MenuStructuresAxisUrban, Urban),
                                       Cascade("axis rural", MenuStructuresAxisRural, Rural)});
  GUIMenuItem* wayset = Tables.Of({Item("for flight", ItemWaySetForFlight)});
  GUIMenuItem* create = Tables.Of({Cascade("flight", MenuCreateFlight, flight, 2), Cascade("division", MenuCreateDivision, division, 2),
                                   Cascade("armor", MenuCreateArmor, armor, 2), Cascade("artillery", MenuCreateArtillery, artillery, 2),
                                   Cascade("flak", MenuCreateFlak, flak, 2), Cascade("other vehicles", MenuCreateOther, other, 2),
                                   Cascade("structures", MenuCreateStructures, structures, 10), Item("", 8655),
                                   Cascade("wayset", MenuWaySet, wayset, 1)});
  GUIMenuItem* add = Tables.Of({Item("plane", ItemAddPlane), Item("waypoint", ItemAddWaypoint)});
  GUIMenuItem* object = Tables.Of({Item("delete", ItemDelete), Item("duplicate", ItemDuplicate), Cascade("add", MenuAdd, add, 2),
                                   Item("hidden", ItemHidden, GUISTYLE_CHECKITEM)});
  // Open and EditorTrimBriefingMenu remove entries by position. "Autocenter" is at index 7, where
  // Open takes it out unless the game is multiplayer or network command.
  GUIMenuItem* view = Tables.Of({Item("flights", ItemViewFlights, GUISTYLE_CHECKITEM), Item("divisions", ItemViewDivisions, GUISTYLE_CHECKITEM),
                                 Item("way points", ItemViewWaypoints, GUISTYLE_CHECKITEM),
                                 Item("air bases", ItemViewAirBases, GUISTYLE_CHECKITEM), Item("bridges", ItemViewBridges, GUISTYLE_CHECKITEM),
                                 Item("", 9478), Item("briefing", ItemViewBriefing), Item("autocenter", ItemViewAutoCenter, GUISTYLE_CHECKITEM)});
  GUIMenuItem* world = Tables.Of({Item("weather", ItemWeather), Item("time", ItemTime)});
  // "Delete" and "edit" start with a single placeholder row, which EditorShowTriggerMenus replaces
  // with the real triggers.
  GUIMenuItem* trigger = Tables.Of({Item("create", ItemTriggerCreate), Cascade("delete", MenuTriggerDelete, Tables.Of({Item("", 9857)}), 1),
                                    Cascade("edit", MenuTriggerEdit, Tables.Of({Item("", 9793)}), 1)});
  GUIMenuItem* exits = Tables.Of({Item("previous screen", ItemPreviousScreen), Item("to windows", ItemToWindows)});
  // The order on the bar matters: trimming removes index 5, the triggers, and the first three,
  // which are file, create and object.
  BarItems[0] = Cascade("file", MenuFile, file, 3);
  BarItems[1] = Cascade("create", MenuCreate, create, 9);
  BarItems[2] = Cascade("object", MenuObject, object, 4);
  BarItems[3] = Cascade("view", MenuView, view, 8);
  BarItems[4] = Cascade("world", MenuWorld, world, 2);
  BarItems[5] = Cascade("trigger", MenuTrigger, trigger, 3);
  BarItems[6] = Cascade("exit", MenuExit, exits, 2);
}

// RemoveItem only detaches the entry, so the window it returns is destroyed here. A null menu or a
// missing entry is ignored.
void RemoveBarItem(GUIMenu* menu, int index) {
  if (GUIWindow* w = menu ? menu->RemoveItem(index) : nullptr) w->Destroy(1);
}

// True for a joiner in a network game. If no isHost hook is installed, the player counts as a
// joiner too.
int NetworkClient() { return MissionNetworkGame() && !(MissionFileHooks.isHost && MissionFileHooks.isHost()); }

// Finds a menu by id, the bar itself included. The result is null when the bar is gone or the menu
// was trimmed away, and callers must expect that.
GUIMenu* FindMenu(int32_t id) {
  if (!GUIIsLive(EditorMenuBar)) return nullptr;
  if (EditorMenuBar->id == id) return EditorMenuBar;
  return EditorMenuBar->FindSubMenu(id);
}

// The file chooser (load or save) starting in the missions folder: 1 and
// the path when a file was chosen.
int ChooseMissionFile(GUIWindow* root, int load, char* path, size_t size) {
  MissionFileRequest request;
  request.flags = load ? 13u : 14u;  // load or save, with the filter and the start folder
  std::snprintf(request.filters, sizeof request.filters, "%s", "MissionFiles,*.MIS");
  std::snprintf(request.initialFolder, sizeof request.initialFolder, "%s", MissionsFolder);
  RunMissionFileDialog(root, &request);
  // An accepted dialog with an empty path counts as cancelled, and the caller's buffer is left
  // untouched.
  if (!request.accepted || !request.path[0]) return 0;
  std::snprintf(path, size, "%s", request.path);
  return 1;
}

// Save through the chooser until a write succeeds or the chooser is
// cancelled. A failure is reported once per attempt and the chooser opens
// again from this loop, never from inside the handler again.
// The writer would put visibility 1 in place of one it cannot keep: the
// saved mission holds the nearest allowed values instead, and the designer
// is told which moved.
int WriteEditedMission(const char* path) {
  EditorReportClampedValues(EditorClampMissionValues(), "Save Mission");
  return WriteMissionFile(path);
}

void SaveWithChooser(GUIWindow* root) {
  char path[260];
  while (ChooseMissionFile(root, 0, path, sizeof path)) {
    if (WriteEditedMission(path)) return;
    GUIMessageBox("Save Failed", "OK", nullptr, nullptr, "Drive may be inaccessible or read-only.");
    // The screen may have been closed while the message box stood open, and the chooser needs a
    // live parent.
    if (!GUIIsLive(root)) return;
  }
}

// The first button of a message box answers 1. Unlike SaveWithChooser, this asks for a file just
// once.
void AskSaveMission(GUIWindow* root) {
  if (GUIMessageBox("WARNING", "Yes", "No", nullptr, "Save Mission?") != 1) return;
  char path[260];
  if (ChooseMissionFile(root, 0, path, sizeof path)) WriteEditedMission(path);
}

// Drops the notebook's pointer to the selected object, so that it doesn't outlive the session the
// object belonged to.
void ForgetSelection() {
  NotebookState.selectionKind = NotebookState.itemIndex = 0;
  NotebookState.selected = nullptr;
}

void FreeIconLetters() {
  FreeWaypointIconLinks();
  ResetWaypointLetters();
}

// Prepares the screen for a fresh mission. State left by an earlier opening is reset first, then
// come the session, the windows and the icons. Children need their parents and the menu functions
// need the finished bar, so the order of the steps counts.
void Open(GUIWindow* root) {
  // 1, 2.
  RememberedMissionFileName[0] = 0;
  EditorViewFilter[0] = EditorViewFilter[1] = EditorViewFilter[2] = EditorViewFilter[3] = 1;
  EditorViewFilter[4] = 0;
  EditorDragState = {};
  MissionSummary[0] = 0;
  MissionHasPlayer = 0;
  PlayerEntity = nullptr;
  // 3 - 6.
  SetUpSession();
  ResetMissionTables();
  EditorPlacementTool = {0, 0, 0, 0, 0, -1};
  char folder[260] = {}, name[260] = {};
  MissionsFolder[0] = 0;
  if (ResolveDataPath("missions", folder, name)) std::snprintf(MissionsFolder, sizeof MissionsFolder, "%s%s", folder, "missions\\");
  // A newly placed flight gets this many aircraft, because EditorPlaceNewGroup spawns the
  // template's member count.
  AlliedFlightTemplate.memberCount = AxisFlightTemplate.memberCount = 1;
  ClearMapIconTables();
  ClearMissionNames();
  FreeIconLetters();
  // 7.
  EditorNotebook = NotebookCreate(root, gdi::Rect{574, 38, 800, 600});
  if (EditorNotebook) GUISendMessage(EditorNotebook, GUIMSG_SETSKIN, reinterpret_cast<uintptr_t>("missionpane.BMP"), 0);
  // Must run before the menu bar is created, which reads BarItems.
  BuildMenuTables();
  EditorMenuBar = new GUIMenu(root, gdi::Rect{0, 0, 800, 38}, BarItems, 7, 0, GUISTYLE_MENUBAR, nullptr, "hdrMISN.bmp", 0, nullptr);
  // 8, 9.
  if (MissionNetworkGame()) {
    // The higher index goes first, since removing the front entries would shift it. From file,
    // create, object, view, world, trigger and exit, index 5 takes out trigger and three removals
    // at 0 leave view, world and exit.
    RemoveBarItem(EditorMenuBar, 5);
    for (int i = 0; i < 3; ++i) RemoveBarItem(EditorMenuBar, 0);
  } else {
    EditorTrimBriefingMenu(EditorMenuBar, GameType);
  }
  if (!EditorMode() && !MissionSummary[0]) EditorSetMenuItem(MenuView, ItemViewBriefing, 0);
  // 10.
  const gdi::Rect mapRect = MissionNetworkGame() ? gdi::Rect{0, 38, 574, 470} : gdi::Rect{0, 38, 574, 600};
  EditorLargeMap = LargeMapViewCreate(root, mapRect, 0, 8, "LargeMap.BMP");
  if (EditorNotebook) {
    EditorSmallMap = SmallMapViewCreate(EditorNotebook, gdi::Rect{32, 17, 193, 120}, 0, 0, "SmallMap.bmp");
    if (EditorSmallMap) EditorSmallMap->MoveBy(0, 10, 1);
    EditorZoomSelector = new GUIHotspotSelector(EditorNotebook, gdi::Rect{28, 136, 86, 214}, EditorZoomId, 0x200002, nullptr,
                                                "MapZoom.bmp", 1, nullptr);
    EditorScrollSelector = new GUIHotspotSelector(EditorNotebook, gdi::Rect{88, 136, 161, 214}, EditorScrollId, 0x200002,
                                                  nullptr, "MapScroll.bmp", 1, nullptr);
    // A joiner can only report that he is ready, so his button reads differently from the one that
    // starts the mission.
    EditorFlyButton = new GUIMaskButton(EditorNotebook, gdi::Rect{162, 138, 208, 216}, EditorFlyId, 0x4002,
                                        NetworkClient() ? "READY" : "FLY", "FlyMission.bmp", 2, nullptr);
  }
  MapViewsSync(EditorLargeMap);
  // 11.
  if (EditorMode()) {
    EditorSetMenuItem(MenuAdd, ItemAddPlane, 0);
    EditorSetMenuItem(MenuAdd, ItemAddWaypoint, 0);
  }
  // 12, 13.
  EditorRefreshTriggerLists();
  WaySetCount = 0;
  // The icons must exist before the filter runs, and the bridge mark must be toggled before it
  // too, because MapApplyViewFilter reads the marks from the menu.
  MapAddFixedWorldIcons();
  EditorToggleMenuCheck(MenuView, ItemViewBridges);
  MapApplyViewFilter();
  // 14, 15.
  GUISendMessage(root, EDMSG_SELECT, 0, 0);
  EditorGroupCounts = {0, 0, 0, 0};
  ClearMissionWorld();
  // 16.
  if (MissionNetworkGame()) {
    // The timer drives EditorNetworkTick through GUIMSG_TIMER until ExitBriefingToFrontEnd sets it
    // to 0. The controls stay disabled until EditorEnableControls is called with a nonzero value.
    GUISetTimer(root, 250);
    EditorEnableControls(0);
  }
  // 17, 18, 19.
  if (GameType != GameMultiplayer && GameType != GameNetworkCommand)
    if (GUIMenu* view = FindMenu(MenuView)) RemoveBarItem(view, 7);
  MapClearWaypointMarks();
  MapClearIconMarks();
  // Posted, not sent, so that it is handled after the opening has finished; in the editor it leads
  // to AfterOpenAdjust.
  GUIPostMessage(root, GUIMSG_FIT, 0, 0, 1);
}

// Moves a sub-menu and its items up by dy pixels, without invalidating.
void LiftMenu(GUIMenu* m, int32_t dy) {
  // The rectangles are changed directly. Sub-menus hanging from the items don't move along;
  // KeepSubMenusOnScreen visits them separately.
  m->rect.top -= dy;
  m->rect.bottom -= dy;
  for (GUIWindow* item : m->items) {
    if (!GUIIsLive(item)) continue;
    item->rect.top -= dy;
    item->rect.bottom -= dy;
  }
}

// Every sub-menu below `menu` that reaches past the screen's foot moves up
// until its last item stands on the screen (never above the menu bar).
void KeepSubMenusOnScreen(GUIMenu* menu) {
  for (GUIWindow* w : menu->items) {
    auto* cascade = dynamic_cast<GUICascadeItem*>(w);
    if (!cascade || !GUIIsLive(cascade->subMenu)) continue;
    GUIMenu* sub = cascade->subMenu;
    // The lift is the smaller of the overhang at the foot and the room below the bar. A menu from
    // 300 to 640 gives min(40, 262) and moves up 40. One from 100 to 700 gives min(100, 62), so it
    // stops at 38 with its foot still at 638.
    const int32_t over = std::min(sub->rect.bottom - ScreenHeight, sub->rect.top - MenuBarHeight);
    if (over > 0) LiftMenu(sub, over);
    KeepSubMenusOnScreen(sub);
  }
}

// The sub-menus "axis military", "axis rail", "axis urban" and "axis rural"
// and their items move up by 20 pixels; then no sub-menu runs off the
// screen (the longest structure lists would, where their cascades stand).
void AfterOpenAdjust() {
  for (int32_t id :
       {MenuStructuresAxisMilitary, MenuStructuresAxisRail, MenuStructuresAxisUrban, MenuStructuresAxisRural})
    if (GUIMenu* m = FindMenu(id)) LiftMenu(m, 20);
  if (GUIIsLive(EditorMenuBar)) KeepSubMenusOnScreen(EditorMenuBar);
}

// Leaves for the previous screen. A network game takes its own way out, with its own teardown.
// Otherwise the offer to save must come before TearDownSession, while the mission still exists.
void LeaveScreen(GUIWindow* root) {
  if (MissionNetworkGame()) {
    ExitBriefingToFrontEnd();
    if (EditorSlots.briefingCancel) EditorSlots.briefingCancel();
    return;
  }
  if (EditorMode() && MissionHasPlayer) AskSaveMission(root);
  if (GameType != GameSingleMission && GameType != GameCampaign) GUIRequestClose();
  GUISetCursor(2);
  TearDownSession();
  ForgetSelection();
  FreeIconLetters();
  ForgetMissionFollowUps();
  if (EditorSlots.returnToShell) EditorSlots.returnToShell();
  if (GameType == GameSingleMission || GameType == GameCampaign) {
    GUIClose();
    // The number tells the front end where to go: 12 after a single mission, 13 after a campaign;
    // ExitBriefingToFrontEnd uses 14.
    if (EditorSlots.openWarRoom) EditorSlots.openWarRoom(GameType == GameSingleMission ? 12 : 13);
  }
}

// Handles the commands that fly, load, save, reset or leave, and passes the rest to
// EditorMenuDispatch. A result of 1 means the command was recognised, even if the user cancelled
// it.
int32_t MenuCommand(GUIWindow* root, int32_t menu, int32_t item) {
  if (menu == MenuFly && item == ItemFly) {
    // Without a player aircraft there is nothing to fly, so the command ends without effect.
    if (!MissionHasPlayer) return 1;
    if (EditorMode()) AskSaveMission(root);
    FreeIconLetters();
    // In a network game the button just reports readiness; the mission isn't started from here and
    // the screen stays open.
    if (MissionNetworkGame()) {
      if (EditorSlots.briefingReady) EditorSlots.briefingReady();
      return 1;
    }
    if (EditorSlots.startMission) EditorSlots.startMission();
    TimeFactor = 1.0f;
    GUIRequestClose();
    return 1;
  }
  if (menu == MenuFile && item == ItemLoadMission) {
    char path[260];
    // The file chosen is read as it is, folder and all.
    if (ChooseMissionFile(root, 1, path, sizeof path)) EditorMode() ? EditorLoadChosenMission(root, path) : EditorLoadMission(root, path);
    if (GUIIsLive(root)) root->Invalidate(nullptr);
    return 1;
  }
  if (menu == MenuFile && item == ItemSaveMission) {
    // The same condition as for flying, but here the user is told why.
    if (!MissionHasPlayer) {
      GUIMessageBox("ERROR", "Ok", nullptr, nullptr, "Create a player aircraft before saving!");
      return 1;
    }
    SaveWithChooser(root);
    return 1;
  }
  if (menu == MenuFile && item == ItemNewMission) {
    if (GUIMessageBox("New Mission", "Yes", "No", nullptr, "Reset Mission?") == 1) {
      ClearMissionWorld();
      NotebookState.selectionKind = NotebookState.itemIndex = 0;
      if (GUIIsLive(EditorNotebook)) GUISendMessage(EditorNotebook, NBMSG_REFRESH, 0, 0);
    }
    return 1;
  }
  if (menu == MenuExit && item == ItemPreviousScreen) {
    LeaveScreen(root);
    return 1;
  }
  if (menu == MenuExit && item == ItemToWindows) {
    if (GUIMessageBox("WARNING", "Yes", "No", nullptr, "Exit To Windows?") == 1) {
      if (EditorMode() && MissionHasPlayer) AskSaveMission(root);
      if (EditorSlots.quitProgram) EditorSlots.quitProgram();
    }
    return 1;
  }
  return EditorMenuDispatch(root, menu, item);
}

// The next click on the map places this kind of object. Side 1 is allied and 2 is axis; a way set
// has side 0.
void Arm(int32_t kind, int32_t code, int32_t side) { EditorPlacementTool = {1, kind, code, side, 0, -1}; }

}  // namespace

// For the other game types this same screen is the briefing, where dragging and duplicating are
// switched off by this test.
int EditorMode() { return GameType == GameMissionEditor; }

void EditorNetworkTick(GUIWindow* root) {
  // The host and the joiners handle the same events differently, so the handler is chosen anew on
  // each tick.
  NetDrainEvents(root, MpScreenState.hosting ? HostScreenOnNetEvent : JoinScreenOnNetEvent);
  // A handler may have closed the screen (the host left, the network start).
  if (GUIIsLive(root) && EditorLargeMap) RunWorldEvents();
}

// Returns null if the menu or the entry isn't there, which is normal after the bar has been
// trimmed. The functions below rely on this and then do nothing.
GUIWindow* EditorMenuItem(int32_t menu, int32_t item) {
  GUIMenu* m = FindMenu(menu);
  if (!m) return nullptr;
  for (GUIWindow* w : m->items)
    if (GUIIsLive(w) && w->id == item) return w;
  return nullptr;
}

// Bit 0 enables the entry and bit 1 checks it: 3 is enabled and checked, 1 enabled and unchecked,
// 0 disabled and unchecked. The mark is written just for entries with the check style.
void EditorSetMenuItem(int32_t menu, int32_t item, int32_t value) {
  GUIWindow* w = EditorMenuItem(menu, item);
  if (!w) return;
  w->SetState(GUISTATE_DISABLED, (value & 1) ? 0 : 1);
  if (w->style & GUISTYLE_CHECKITEM)
    if (auto* b = dynamic_cast<GUITextButton*>(w)) {
      b->value = (value & 2) ? 1 : 0;
      w->Invalidate(nullptr);
    }
}

void EditorToggleMenuCheck(int32_t menu, int32_t item) {
  auto* b = dynamic_cast<GUITextButton*>(EditorMenuItem(menu, item));
  if (!b) return;
  b->value = b->value ? 0 : 1;
  b->Invalidate(nullptr);
}

// An entry that doesn't exist counts as unchecked, so MapApplyViewFilter would hide that group of
// icons.
int EditorMenuItemChecked(int32_t menu, int32_t item) {
  auto* b = dynamic_cast<GUITextButton*>(EditorMenuItem(menu, item));
  return b && b->value ? 1 : 0;
}

// Briefings of single missions and campaigns lose the trigger, file, create and object menus, in
// the same order of removal as in Open. The mission editor keeps its whole bar.
void EditorTrimBriefingMenu(GUIMenu* bar, int32_t gameType) {
  if (gameType != GameSingleMission && gameType != GameCampaign) return;
  RemoveBarItem(bar, 5);
  for (int i = 0; i < 3; ++i) RemoveBarItem(bar, 0);
}

// For the create menus, the menu id gives the kind and side, and the item is the type code itself:
// item 0x3006 under allied armor arms a ground object of that type for side 1. An unknown menu
// returns 0.
int32_t EditorMenuDispatch(GUIWindow* root, int32_t menu, int32_t item) {
  switch (menu) {
    case MenuFlightAllied: Arm(ToolFlight, item, 1); return 1;
    case MenuFlightAxis: Arm(ToolFlight, item, 2); return 1;
    // The side of a division can arrive as the menu id, handled after the switch, or as an item of
    // MenuCreateDivision, handled in the next case.
    case MenuDivisionAllied: case MenuDivisionAxis: break;
    case MenuCreateDivision:
      if (item == MenuDivisionAllied || item == MenuDivisionAxis) Arm(ToolDivision, 0, item == MenuDivisionAllied ? 1 : 2);
      return 1;
    case MenuArmorAllied: case MenuArtilleryAllied: case MenuOtherAllied: case MenuFlakAllied:
    case MenuStructuresAlliedMilitary: case MenuStructuresAlliedIndustrial: case MenuStructuresAlliedRail:
    case MenuStructuresAlliedUrban: case MenuStructuresAlliedRural:
      Arm(ToolGroundObject, item, 1);
      return 1;
    case MenuArmorAxis: case MenuArtilleryAxis: case MenuOtherAxis: case MenuFlakAxis:
    case MenuStructuresAxisMilitary: case MenuStructuresAxisIndustrial: case MenuStructuresAxisRail:
    case MenuStructuresAxisUrban: case MenuStructuresAxisRural:
      Arm(ToolGroundObject, item, 2);
      return 1;
    case MenuWaySet:
      if (item == ItemWaySetForFlight) Arm(ToolWaySet, 0, 0);
      return 1;
    case MenuObject:
      if (item == ItemDelete) EditorDeleteSelected(root);
      if (item == ItemDuplicate) EditorDuplicateSelected();
      if (item == ItemHidden) EditorToggleHidden(root);
      return 1;
    // The notebook does the adding: command 10 for a plane, 11 for a waypoint.
    case MenuAdd:
      if (GUIIsLive(EditorNotebook))
        GUISendMessage(EditorNotebook, GUIMSG_COMMAND, item == ItemAddPlane ? 10 : 11, 0);
      return 1;
    case MenuView:
      if (item == ItemViewBriefing) {
        ShowMissionBriefing();
      } else if (item == ItemViewAutoCenter) {
        // The variable holds the state here, and the menu mark is set from it. For the other view
        // entries it is the reverse: the filter reads the marks.
        MapAutoCenter = !MapAutoCenter;
        EditorSetMenuItem(MenuView, ItemViewAutoCenter, MapAutoCenter ? 3 : 1);
      } else {
        MapApplyViewFilter();
      }
      return 1;
    case MenuTrigger:
      if (GUIIsLive(EditorNotebook)) GUISendMessage(EditorNotebook, NBMSG_TRIGGERCREATE, uintptr_t(item), 0);
      return 1;
    case MenuTriggerEdit:
      if (GUIIsLive(EditorNotebook)) GUISendMessage(EditorNotebook, NBMSG_TRIGGEREDIT, uintptr_t(item), 0);
      return 1;
    case MenuTriggerDelete:
      // The notebook is tested after the answer, since it could have gone while the question stood
      // open.
      if (GUIMessageBox("Deletion Warning", "Yes", "No", nullptr, "Are you sure you want to delete trigger?") == 1 &&
          GUIIsLive(EditorNotebook))
        GUISendMessage(EditorNotebook, NBMSG_TRIGGERDELETE, uintptr_t(item), 0);
      return 1;
    case MenuWorld: {
      // The last argument picks the page, 1 for weather and 0 for time. The mission's values
      // change just when the dialog was accepted.
      WeatherTimeResult result{};
      if (item == ItemWeather) {
        WeatherTimeDialog(&result, root, 1);
        if (result.accepted) MissionHeader.visibility = result.visibility;
      } else if (item == ItemTime) {
        WeatherTimeDialog(&result, root, 0);
        if (result.accepted) {
          MissionSettings.startHour = result.hour;
          MissionSettings.startMinute = result.minutes;
        }
      }
      return 1;
    }
    default:
      return 0;
  }
  // The division commands.
  Arm(ToolDivision, 0, menu == MenuDivisionAllied ? 1 : 2);
  return 1;
}

// Rebuilds the "delete" and "edit" sub-menus from TriggerMenus, one entry per trigger in each.
// Call it again after the list changes, because each entry holds a copy of the ids.
void EditorShowTriggerMenus() {
  struct Cascade {
    int32_t menu;
    bool edit;
  };
  for (const Cascade c : {Cascade{MenuTriggerDelete, false}, Cascade{MenuTriggerEdit, true}}) {
    GUIMenu* m = FindMenu(c.menu);
    if (!m) continue;
    m->DeleteAllItems();
    for (int i = 0; i < TriggerMenus.count; ++i) {
      const TriggerMenuRow& row = TriggerMenus.rows[i];
      // Each trigger has separate ids for editing and deleting. The small rectangle is just a
      // start, as the entry is fitted to its text below.
      GUIWindow* item = GUICreateWindow(m, gdi::Rect{0, 0, 60, 10}, nullptr, c.edit ? row.editId : row.deleteId,
                                        0x1200 | GUISTYLE_LEFT | GUISTYLE_HOVER, nullptr, m->font);
      if (!item) continue;
      item->SetText(row.trigger->name);
      item->SetColors(GUIColors{0xA9A9A9, 0xFFFFFF, 0x565656, 0x1E3A36, 0x226257});
      GUISendMessage(item, GUIMSG_FIT, 0, 0);  // its size from its text, before the menu measures it
      m->AddItem(item, -1);
    }
    GUISendMessage(m, GUIMSG_FIT, 0, 0);  // the new items laid out
    // The cascade entry in the trigger menu has the same id as its sub-menu, so c.menu finds it.
    // With no triggers it is disabled.
    EditorSetMenuItem(MenuTrigger, c.menu, TriggerMenus.count ? 1 : 0);
  }
}

// Holds or frees the whole screen, the notebook page included. A disabled map also stops
// placement, because MissionEditorProc tests its state before EditorPlaceAt.
void EditorEnableControls(int enable) {
  // The chat window is the one the network briefing handed over while it
  // stands on the screen.
  for (GUIWindow* w : {static_cast<GUIWindow*>(EditorMenuBar), static_cast<GUIWindow*>(EditorLargeMap),
                       EditorFlyButton, EditorChatWindow})
    if (GUIIsLive(w)) w->SetState(GUISTATE_DISABLED, enable ? 0 : 1);
  NotebookEnablePage(enable);
}

// The way out of a network briefing. Event queues and session go first, then the timer is stopped
// so that no further tick runs on them, and the front end opens after this screen is closed.
void ExitBriefingToFrontEnd() {
  DestroyWorldEventQueues();
  TearDownSession();
  ForgetSelection();
  FreeIconLetters();
  if (GUIWindow* root = GUIGetRootWindow(); GUIIsLive(root)) GUISetTimer(root, 0);
  GUIClose();
  if (EditorSlots.openWarRoom) EditorSlots.openWarRoom(14);
}

// The window procedure of the screen. Messages it doesn't handle itself go to the window's own
// HandleMessage, and a dead window gets 0.
int32_t MissionEditorProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(w)) return 0;
  switch (msg) {
    case GUIMSG_OPEN:
      Open(w);
      return 1;
    case GUIMSG_TIMER:
      if (MissionNetworkGame()) EditorNetworkTick(w);
      return 1;
    case GUIMSG_COMMAND:
      if ((a == EditorScrollId || a == EditorZoomId) && GUIIsLive(EditorLargeMap)) {
        auto* selector = reinterpret_cast<GUITextButton*>(b);
        // The selector arrives as a plain pointer in b, so it is checked before its zone is read.
        if (!GUIWindow::IsAlive(selector)) return 1;
        const int32_t zone = selector->value;
        if (a == EditorScrollId) {
          // Zones 1 to 4 shift the view by 10 to the left, right, up and down; index 0 is a
          // filler. Both edges move by the same amount, so the view keeps its size.
          static const int32_t dx[5] = {0, -10, 10, 0, 0}, dy[5] = {0, 0, 0, -10, 10};
          if (zone >= 1 && zone <= 4) {
            EditorLargeMap->viewRect.left += dx[zone];
            EditorLargeMap->viewRect.right += dx[zone];
            EditorLargeMap->viewRect.top += dy[zone];
            EditorLargeMap->viewRect.bottom += dy[zone];
            EditorLargeMap->UpdateView();
          }
        } else if (zone == 1 || zone == 2) {
          // Zone 1 zooms one step in the positive direction, zone 2 one step back.
          EditorLargeMap->SetZoom(zone == 1 ? 1 : -1, 1);
        }
        MapViewsSync(EditorLargeMap);
        return 1;
      }
      return w->HandleMessage(msg, a, b);
    case GUIMSG_VIEWCHANGED:
      // While just one of the two maps exists, as during Open, there is nothing to bring in line.
      if (EditorLargeMap && EditorSmallMap) MapViewsSync(reinterpret_cast<GUIWindow*>(a));
      return 1;
    case GUIMSG_PAINT: {
      if (!w->skin) return 0;
      gdi::DC* dc = w->BeginPaint(0);
      if (!dc) return 0;
      w->skin->BlitToDC(dc, w->rect.left, w->rect.top, w->rect.right, w->rect.bottom, nullptr, 0);
      w->EndPaint(dc);
      return 0;
    }
    case GUIMSG_FIT:
      if (EditorMode()) AfterOpenAdjust();
      return 1;
    case GUIMSG_MOUSEMOVE:
      if (EditorDragState.dragging) EditorDragMove(int32_t(a), int32_t(b));
      return 0;
    case GUIMSG_LBUTTONDOWN:
      // A click on the map reaches the screen itself; a held (disabled)
      // map places nothing.
      if (EditorPlacementTool.active && !(GUIIsLive(EditorLargeMap) && (EditorLargeMap->state & GUISTATE_DISABLED)))
        EditorPlaceAt(w, int32_t(a), int32_t(b));
      return 0;
    case GUIMSG_RBUTTONUP:
      // A drag ends when the right button is released.
      if (EditorDragState.dragging) EditorDrop(w, int32_t(a), int32_t(b));
      return 0;
    case GUIMSG_KEYDOWN:
      if (b & 0xC00) {
        // Sends the notebook the same command 11 as the "waypoint" entry of the add menu, but
        // while the waypoint page is current.
        if (a == 17 && NotebookState.currentKind == NotebookWaypoint && GUIIsLive(EditorNotebook))
          GUISendMessage(EditorNotebook, GUIMSG_COMMAND, 11, 0);
        // The briefings show the mission as it is to be flown: no copies.
        if (a == 32 && EditorMode()) EditorDuplicateSelected();
        return 1;
      }
      return 0;
    case GUIMSG_SETSKIN:
      w->SetSkinByName(reinterpret_cast<const char*>(a), 0);
      w->Invalidate(nullptr);
      return 1;
    case EDMSG_SELECT:
      return EditorSelect(w, a, b);
    case EDMSG_WAYPOINTCHANGED:
    case EDMSG_GROUPCHANGED:
    case EDMSG_UNITCHANGED:
      EditorNotebookChanged(w, msg, a);
      return 0;
    case EDMSG_WAYPOINTADDED:
      EditorWaypointAdded(a);
      return 0;
    case EDMSG_DRAGSTART:
      EditorStartDrag(w, reinterpret_cast<GUIWindow*>(a));
      return 0;
    case GUIMSG_MENUCOMMAND:
      return MenuCommand(w, int32_t(a), int32_t(b));
    case GUIMSG_DESTROY:
      // The shared pointers are cleared before the default handling destroys the window, so code
      // that runs during or after it finds null instead of a dead window.
      EditorLargeMap = nullptr;
      EditorSmallMap = nullptr;
      EditorMenuBar = nullptr;
      EditorNotebook = nullptr;
      EditorZoomSelector = EditorScrollSelector = nullptr;
      EditorFlyButton = nullptr;
      return w->HandleMessage(msg, a, b);
    default:
      return w->HandleMessage(msg, a, b);
  }
}
