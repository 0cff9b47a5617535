// The mission editor screen, which is also the briefing map of single
// missions, campaigns and network games: a menu bar across the top, the
// large map on the left, the property notebook on the right with the small
// map, the zoom and scroll buttons and the FLY button. A "create" command
// arms the placement tool; the next left click on the map creates the
// object there. Right-dragging an icon moves its object.
//
// Editor mode is GameType 3; a network game is MissionNetworkGame(); any
// other case is briefing mode, where nothing can be created or moved.
#pragma once

#include <cstdint>

#include "gui/toolkit/gui_window.h"

class GUIMenu;
class GUIHotspotSelector;
class GroupEntity;

// Menu ids (the menu holding an item, then the item).
enum : int32_t {
  MenuFile = 8192, ItemNewMission = 8448, ItemLoadMission = 8449, ItemSaveMission = 8450,
  MenuCreate = 8448, MenuCreateFlight = 8449, MenuFlightAllied = 8464, MenuFlightAxis = 8480,
  MenuCreateDivision = 8450, MenuDivisionAllied = 8496, MenuDivisionAxis = 8512,
  MenuCreateArmor = 8452, MenuArmorAllied = 8576, MenuArmorAxis = 8560,
  MenuCreateArtillery = 8608, MenuArtilleryAllied = 8640, MenuArtilleryAxis = 8624,
  MenuCreateFlak = 8453, MenuFlakAllied = 8465, MenuFlakAxis = 8466,
  MenuCreateOther = 8451, MenuOtherAllied = 8544, MenuOtherAxis = 8528,
  MenuCreateStructures = 8454,
  MenuStructuresAlliedIndustrial = 8481, MenuStructuresAlliedRail = 8482, MenuStructuresAlliedUrban = 8483,
  MenuStructuresAlliedRural = 8484, MenuStructuresAxisMilitary = 8485, MenuStructuresAxisIndustrial = 8486,
  MenuStructuresAxisRail = 8487, MenuStructuresAxisUrban = 8488, MenuStructuresAxisRural = 8489,
  MenuStructuresAlliedMilitary = 8490,
  MenuWaySet = 8656, ItemWaySetForFlight = 8657,
  MenuObject = 9216, ItemDelete = 9217, ItemDuplicate = 9218, ItemHidden = 9219,
  MenuAdd = 9248, ItemAddPlane = 9251, ItemAddWaypoint = 9252,
  MenuView = 9472, ItemViewFlights = 9473, ItemViewDivisions = 9474, ItemViewWaypoints = 9475,
  ItemViewAirBases = 9476, ItemViewBriefing = 9477, ItemViewBridges = 9479, ItemViewAutoCenter = 9480,
  MenuWorld = 10240, ItemWeather = 10241, ItemTime = 10242,
  MenuTrigger = 9728, ItemTriggerCreate = 9729, MenuTriggerDelete = 9856, MenuTriggerEdit = 9792,
  MenuExit = 9984, ItemPreviousScreen = 8197, ItemToWindows = 8451,
  MenuFly = 1000, ItemFly = 9999,
};

// Messages between the screen, its map and its notebook.
enum : uint32_t {
  NBMSG_SELECTOBJECT = 0x2000,
  NBMSG_TRIGGERCREATE = 0x2601,
  NBMSG_TRIGGEREDIT = 0x2640,
  NBMSG_TRIGGERDELETE = 0x2680,
  NBMSG_TABDESELECT = 0x3001,
  NBMSG_REFRESH = 0x5000,
  EDMSG_WAYPOINTCHANGED = 0x5100,
  EDMSG_GROUPCHANGED = 0x5101,
  EDMSG_UNITCHANGED = 0x5102,
  EDMSG_WAYPOINTADDED = 0x5150,
};

// Control ids.
enum : int32_t { EditorZoomId = 262, EditorScrollId = 257, EditorFlyId = 6 };

// What a left click on the map creates.
enum : int32_t { ToolDivision = 1, ToolFlight = 3, ToolWaySet = 5, ToolGroundObject = 6 };
struct PlacementToolRecord {
  int32_t active;
  int32_t kind;
  int32_t typeCode;  // category plus subtype
  int32_t side;      // 1 Allied, 2 Axis
  int32_t reserved0;
  int32_t reserved1;
};
extern PlacementToolRecord EditorPlacementTool;

// The view filter: flights, way points, divisions, air bases, bridges.
extern int32_t EditorViewFilter[5];
// A left click on empty map centres the view on it (kept across screens).
extern int32_t MapAutoCenter;
extern char MissionsFolder[256];

extern GUIMenu* EditorMenuBar;
// The shell leaves a room for a flight: the menu bar of the last editor
// screen is forgotten, so nothing reaches it once the screen is gone.
void EditorForgetMenuBar();
extern GUIWindow* EditorNotebook;
extern GUIHotspotSelector* EditorZoomSelector;
extern GUIHotspotSelector* EditorScrollSelector;
extern GUIWindow* EditorFlyButton;
// The network briefing's chat window while it stands on the screen: set by
// the briefing when it makes the window, cleared when the window goes.
extern GUIWindow* EditorChatWindow;

// A right-drag of an icon.
struct EditorDragStateRecord {
  GUIWindow* icon;
  float heightAboveGround;
  gdi::Rect mapRect;  // the large map's screen rectangle at the start
  int32_t dragging;
  int32_t kind;  // 0 single object, 1 flight or division, 2 waypoint
  float start[3];
  int32_t entry;
};
extern EditorDragStateRecord EditorDragState;

// New way sets start at EditorAltitudeFactor x 10000 and new flights at
// the ground plus EditorAltitudeFactor x 5000 (feet into metres).
constexpr float EditorAltitudeFactor = 0.3053435f;
constexpr float EditorFeetPerMetre = 3.275f;

// What the screen asks of the spine and of the screens beside it. Each
// does nothing while empty.
struct EditorSlotsRecord {
  // Pushes the mission start on the mode stack (time factor 1).
  void (*startMission)() = nullptr;
  // Pushes the quit mode.
  void (*quitProgram)() = nullptr;
  // Back to the shell: the mode stack popped and the shell reloaded.
  void (*returnToShell)() = nullptr;
  // The war room of a game type's activity (12 single missions, 13
  // campaigns, 14 multiplayer).
  void (*openWarRoom)(int32_t room) = nullptr;
  // 1 while the flight mode is on top of the mode stack.
  int (*topModeIsFlight)() = nullptr;
  // The network briefing's READY (the fly command of a network game) and
  // its cancel (leaving the screen), filled by the network briefing.
  void (*briefingReady)() = nullptr;
  void (*briefingCancel)() = nullptr;
};
extern EditorSlotsRecord EditorSlots;

// The network briefing's hold on the screen: while disabled, the menu bar,
// the large map, the FLY button, the notebook's page and the chat window
// take no input; enabled again when the plane roster is in.
void EditorEnableControls(int enable);
// The trigger menu's "delete" and "edit" cascades made anew from the
// editable triggers (TriggerMenus), each disabled while it has no item.
void EditorShowTriggerMenus();
// Leaves the network briefing for the front end: the world's event queues
// and the session go, the selection and the way-set letters are forgotten,
// the screen's timer stops, the screen closes and the multiplayer war room
// opens.
void ExitBriefingToFrontEnd();

int32_t MissionEditorProc(GUIWindow* window, uint32_t msg, uintptr_t a, uintptr_t b);
int32_t EditorMenuDispatch(GUIWindow* window, int32_t menu, int32_t item);
// value bit 0: enabled; bit 1: check mark (check items).
void EditorSetMenuItem(int32_t menu, int32_t item, int32_t value);
void EditorToggleMenuCheck(int32_t menu, int32_t item);
// 1 while the item of that menu has its check mark.
int EditorMenuItemChecked(int32_t menu, int32_t item);
GUIWindow* EditorMenuItem(int32_t menu, int32_t item);
void EditorTrimBriefingMenu(GUIMenu* bar, int32_t gameType);
// 1 in editor mode (GameType 3).
int EditorMode();

// Map operations of the screen.
int32_t EditorSelect(GUIWindow* root, uintptr_t a, uintptr_t b);
void EditorPlaceAt(GUIWindow* root, int32_t x, int32_t y);
void EditorStartDrag(GUIWindow* root, GUIWindow* icon);
void EditorDragMove(int32_t x, int32_t y);
void EditorDrop(GUIWindow* root, int32_t x, int32_t y);
void EditorNotebookChanged(GUIWindow* root, uint32_t msg, uintptr_t object);
void EditorWaypointAdded(uintptr_t waypoint);
void MapApplyViewFilter();
void MapAddFixedWorldIcons();
void MapShowSideFlights(int32_t side);
void MapLockOtherSideFlights(int32_t side);
void EditorDuplicateSelected();

// A new flight or division of the armed tool at the map point: its icon's
// index in the flight-and-division table.
int EditorPlaceNewGroup(GUIWindow* map, const gdi::Point& point);
// The notebook's target lists: "None" and "Select From Map" first (unless
// appending), then every division (or flight) of the icon table by name
// with its object id. The number added.
int FillDivisionList(GUIWindow* list, int append);
int FillFlightList(GUIWindow* list, int append);
// "<squadron> <flight>" of a flight (the squadron and flight names of its
// side).
void FlightDisplayName(const GroupEntity* flight, char* out, int size);

// Installs the editor's services into the mission code: the name tables
// for the mission reader and the session, the maps' and icons' slots.
void InstallMissionEditor();
