// The edit mode's menu bar and popup menus, and the commands behind them:
// save, leave and restart; create flights and objects from the object
// palette; delete and add planes; change an aircraft's load-out; create and
// extend vehicle path sets; labels and help.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/input/mouse.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_models.h"
#include "core/world/entity_types.h"
#include "flight/model/attitude.h"
#include "gui/controls/menus.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/editmode/edit_mode.h"
#include "gui/editmode/edit_palette.h"
#include "missions/factory/mission_objects.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "missions/files/mission_writer.h"
#include "missions/session/spawning.h"
#include "missions/waypoints/waypoints.h"
#include "objects/types/figures.h"
#include "scene/text/text_layer.h"
#include "scene/views/views.h"
#include "scene/world/terrain.h"

static AircraftEntity* AddPlaneToSelectedFlight();

static int DeleteEditSelection();

static int ChangePickedLoadout(int32_t item);

// The load-out number of (type, item 0x701..0x707), -1 without a row.
static int32_t EditLoadoutNumber(int32_t typeCode, int32_t item);

namespace {

enum : int32_t {
  kMenuFile = 256, kSave = 258, kMenuCreate = 512, kMenuObject = 768, kDelete = 0x20001, kAddMenu = 0x20002,
  kAddPlane = 9251, kMenuExit = 1024, kReturn = 1025, kRestart = 1026, kMenuHelp = 1280, kShowHelp = 1281,
  kVehiclePopup = 1536, kCreateWayset = 1539, kAddWaypoint = 1540, kToggleLabels = 1541, kSelectWayset = 16,
  kLoadoutPopup = 1792, kLoadoutFirst = 0x701,
};
constexpr uint32_t kTopStyle = 0x1000000, kHoverLook = 0x200;

// The tables of the bar: they must outlive the menus built from them.
struct BarTables {
  // The array sizes must cover the counts that CreateEditMenuBar passes on. create has six places
  // and is filled up to EditPaletteCategoryCount, so a seventh category needs a larger array.
  GUIMenuItem file[1], create[6], object[2], add[1], exit[2], help[1], bar[5];
  std::vector<std::vector<GUIMenuItem>> groups;        // the palette groups' items
  std::vector<std::vector<GUIMenuItem>> categories;    // each Create entry's allied/axis groups
};
BarTables gBar;
// The popup's tables, built anew for each popup.
GUIMenuItem gPopup[3], gWaysets[10], gLoadouts[7];
char gWaysetNames[10][8];

GUIMenuItem Plain(const char* text, int32_t id) { return {text, id, 0, nullptr, 0, nullptr, nullptr}; }
GUIMenuItem Cascade(const char* text, int32_t id, GUIMenuItem* sub, int32_t count, uint32_t style = 0) {
  return {text, id, style, sub, count, nullptr, nullptr};
}

void Message(const char* text) {
  if (GameTextLayer) TextLayerAddMessage(GameTextLayer, text, EditMessageColour);
}

bool IsAircraft(const SimEntity* e) { return e && e->Category() == CategoryAircraft; }
bool IsVehicle(const SimEntity* e) { return e && e->Category() == CategoryVehicle; }

// Where new objects go without a selection: 200 m in front of the camera.
void InFrontOfCamera(float out[3]) {
  // The heading is in radians and 0 looks along +z: heading 0 adds 200 to z, heading 1.5708 adds
  // about 200 to x. The height is the camera's own; PlaceEditEntity replaces it with the terrain
  // height, CreateEditFlight keeps it.
  const ViewRecord& v = ViewRecords[0];
  out[0] = v.position[0] + 200.0f * std::sin(v.heading);
  out[1] = v.position[1];
  out[2] = v.position[2] + 200.0f * std::cos(v.heading);
}

// Makes the entity both the selection and the camera's subject. With null the selection is cleared
// but ViewSubject stays as it was.
void Select(SimEntity* e) {
  EditModeState.selection = e;
  if (e) ViewSubject = e;
}

// Side 2 becomes German and any other value American. Text and nation number are written together,
// since the number is looked up from the same name.
void SetNation(GroupEntity* g, int32_t side) {
  const char* nation = side == 2 ? "German" : "American";
  std::snprintf(GroupNationText(g), MissionNationSize, "%s", nation);
  g->nation = NationByName(nation);
}

}  // namespace

// Fills gBar from the inside out, because a submenu's items must stand at their final address
// before the Cascade entry that points to them is made. No earlier bar may be live, since
// refilling gBar would pull the tables from under it; EditModeWindowProc tests this first.
void CreateEditMenuBar(GUIWindow* window) {
  BarTables& t = gBar;
  t.file[0] = Plain("Save", kSave);
  t.groups.clear();
  t.categories.clear();
  t.groups.reserve(EditPaletteGroupCount);
  t.categories.reserve(EditPaletteCategoryCount);
  for (int c = 0; c < EditPaletteCategoryCount; ++c) {
    const EditPaletteCategory& category = EditPaletteCategories[c];
    std::vector<GUIMenuItem> sides;
    for (int g = 0; g < category.groupCount; ++g) {
      const EditPaletteGroup& group = *category.groups[g];
      std::vector<GUIMenuItem> items;
      for (int i = 0; i < group.count; ++i) items.push_back(Plain(EditPaletteItemName(group.codes[i]), group.codes[i]));
      t.groups.push_back(items);
      // The pointer comes from groups.back(), the stored copy, because the local items vector is
      // gone after this pass of the loop.
      sides.push_back(Cascade(group.name, group.id, t.groups.back().data(), int32_t(t.groups.back().size())));
    }
    t.categories.push_back(sides);
    t.create[c] = Cascade(category.name, category.id, t.categories.back().data(), int32_t(t.categories.back().size()));
  }
  t.add[0] = Plain("plane", kAddPlane);
  t.object[0] = Plain("Delete ", kDelete);
  t.object[1] = Cascade("Add ", kAddMenu, t.add, 1);
  t.exit[0] = Plain("Return to Sim", kReturn);
  t.exit[1] = Plain("Restart Mission", kRestart);
  t.help[0] = Plain("Show Help", kShowHelp);
  t.bar[0] = Cascade(" File ", kMenuFile, t.file, 1, kTopStyle);
  t.bar[1] = Cascade(" Create ", kMenuCreate, t.create, EditPaletteCategoryCount, kTopStyle);
  t.bar[2] = Cascade(" Object ", kMenuObject, t.object, 2, kTopStyle);
  t.bar[3] = Cascade(" Exit ", kMenuExit, t.exit, 2, kTopStyle);
  t.bar[4] = Cascade(" Help ", kMenuHelp, t.help, 1, kTopStyle);
  EditModeState.menuBar =
      new GUIMenu(window, {0, 0, 800, 40}, t.bar, 5, 0x20000, 0x1000020, nullptr, "HdrInFlight.bmp", 1, nullptr);
}

// Writes the labels for an aircraft type code into out and returns their number, 0 for a code
// without a list. Lists can be shared and cut short: 0x1000 takes six of kUsFighter and so has no
// "1000 lb". Order and count must agree with the rows in EditLoadoutNumber.
int LoadoutLabels(int32_t code, const char* out[7]) {
  static const char* const kUsFighter[] = {"Clean", "Fuel", "HVAR", "Fuel, HVAR", "500 lb", "500 lb, HVAR ", "1000 lb"};
  static const char* const kP47[] = {"Clean", "Fuel", "HVAR", "Fuel, HVAR", "500 lb", "500 lb, HVAR ", "1000lbs"};
  static const char* const kGerman[] = {"Clean", "Fuel", "Gun Pods", "Fuel, Gun Pods", "500 kg", "250 kg"};
  static const char* const kMe262[] = {"Clean", "R4M", "250 kg"};
  static const char* const kBomber[] = {"Empty", "Bombs", "Pathfinder"};
  static const char* const kSpitfire[] = {"Clean", "Fuel", "250 lb", "250 lb, Fuel", "250 lb, 500 lb"};
  const char* const* labels = nullptr;
  int n = 0;
  switch (code) {
    case 0x1000: labels = kUsFighter, n = 6; break;
    case 0x1001: labels = kUsFighter, n = 7; break;
    case 0x1002: labels = kP47, n = 7; break;
    case 0x1003: case 0x1005: labels = kGerman, n = 6; break;
    case 0x1004: labels = kMe262, n = 3; break;
    case 0x1006: case 0x1008: case 0x1009: case 0x100A: case 0x100B: labels = kBomber, n = 3; break;
    case 0x1007: labels = kBomber, n = 2; break;
    case 0x100C: labels = kSpitfire, n = 5; break;
    default: return 0;
  }
  for (int i = 0; i < n; ++i) out[i] = labels[i];
  return n;
}

// Adds the item's position in the popup to the first number of the type's row. For type 0x1002 and
// item 0x703, k is 2 and the result 22 + 2 = 24. An item beyond the row gives -1: 0x1007 has two
// entries, so 0x703 fails there.
int32_t EditLoadoutNumber(int32_t code, int32_t item) {
  struct Row {
    int32_t code, items, first;
  };
  // Searched in this order, the first match wins.
  static const Row kRows[] = {{0x1003, 6, 0},  {0x1002, 7, 22}, {0x1000, 6, 29}, {0x1004, 3, 12}, {0x1001, 7, 15},
                              {0x1005, 6, 6},  {0x100A, 3, 50}, {0x1006, 3, 53}, {0x100B, 3, 56}, {0x100C, 5, 35},
                              {0x1007, 2, 40}, {0x1009, 3, 44}, {0x1008, 3, 47}};
  const int32_t k = item - kLoadoutFirst;
  for (const Row& r : kRows)
    if (r.code == code && k >= 0 && k < r.items) return r.first + k;
  return -1;
}

// Counts from set 0 up to the first set without a point 0, so a set behind an empty one is not
// counted. The limit of ten is also the size of gWaysets.
int VehiclePathSetsInUse() {
  int n = 0;
  while (n < 10 && VehiclePoint(n, 0)) ++n;
  return n;
}

// The menu may have closed by itself since it was opened, so the kept pointer is tested with
// GUIIsLive before Destroy is called on it.
void CloseEditPopup() {
  if (EditModeState.popupMenu && GUIIsLive(EditModeState.popupMenu)) EditModeState.popupMenu->Destroy(1);
  EditModeState.popupMenu = nullptr;
}

// Chooses the popup by the kind of pickedEntity and returns 0 without opening one for other kinds.
// The tables are shared and rewritten here, so the previous popup has to be closed first, as
// EditModeWindowProc does with CloseEditPopup.
int OpenEditPopup(int x, int y) {
  SimEntity* e = EditModeState.pickedEntity;
  GUIWindow* root = GUIGetRootWindow();
  if (!e || !root) return 0;
  int32_t id = 0, count = 0;
  if (IsAircraft(e)) {
    const char* labels[7] = {};
    const int n = LoadoutLabels(e->Subtype(), labels);
    for (int i = 0; i < 7; ++i) gLoadouts[i] = Plain(i < n ? labels[i] : "PLACEHOLDER", kLoadoutFirst + i);
    gPopup[0] = Cascade("Load Out", kLoadoutPopup, gLoadouts, n ? n : 7, kTopStyle);
    id = kLoadoutPopup, count = 1;
  } else if (IsVehicle(e)) {
    const int sets = VehiclePathSetsInUse();
    for (int i = 0; i < 10; ++i) {
      std::snprintf(gWaysetNames[i], sizeof gWaysetNames[i], "Set %d", i + 1);
      // Ids run from 17 for set 0 to 26 for set 9, while the text counts from 1.
      // HandleEditMenuCommand turns the id back into the set index.
      gWaysets[i] = Plain(gWaysetNames[i], kSelectWayset + 1 + i);
    }
    gPopup[0] = Cascade("Select Wayset", kSelectWayset, gWaysets, sets);
    gPopup[1] = Plain("Create Wayset", kCreateWayset);
    gPopup[2] = Plain("Add Waypoint", kAddWaypoint);
    id = kVehiclePopup, count = 3;
  } else if (dynamic_cast<MarkerEntity*>(e)) {
    gPopup[0] = Plain("Toggle Labels", kToggleLabels);
    gPopup[1] = Plain("Add Waypoint", kAddWaypoint);
    id = kVehiclePopup, count = 2;
  } else {
    return 0;
  }
  auto* menu = new GUIMenu(root, {x, y, x + 10, y + 10}, gPopup, count, id, kHoverLook, nullptr, nullptr, 1, nullptr);
  menu->Open();
  EditModeState.popupMenu = menu;
  return 1;
}

// Builds a flight of one aircraft type for side 1 (allied) or 2 (axis) and returns its first
// member, now selected. The group is made and registered first, then its members are spawned into
// it and placed. A failure between creating and registering the group destroys it again.
AircraftEntity* CreateEditFlight(int32_t code, int32_t side) {
  float at[3];
  if (SimEntity* s = EditModeState.selection) {
    for (int i = 0; i < 3; ++i) at[i] = s->position[i];
  } else {
    InFrontOfCamera(at);  // nothing selected: the flight goes where the designer looks
  }
  const char* typeName = TypeNameForCode(code);
  if (!typeName || !IsAircraftType(code)) return nullptr;
  auto* g = NewEntity<GroupEntity>();
  if (!g) return nullptr;
  g->type = GetEntityType("Flight");
  g->flags = 0;
  g->id = 0;
  GroupNationText(g)[0] = 0;
  BindEntityModel(g, 0);
  if (!g->type || !NewGroupRecords(g)) {
    DestroyEntity(g, 1);
    return nullptr;
  }
  g->position[0] = at[0] + 15.0f;
  g->position[1] = at[1];
  g->position[2] = at[2];
  GroupTemplateRecord& flightTemplate = side == 1 ? AlliedFlightTemplate : AxisFlightTemplate;
  GroupTemplate = &flightTemplate;
  g->velocity[2] = side == 1 ? 100.0f : -100.0f;
  // In radians: 1.572 is about a quarter turn and 4.72 about three quarters, so the two sides
  // start with opposite headings.
  g->yaw = side == 1 ? 1.572f : 4.72f;
  g->pitch = g->roll = 0;
  g->side = side;
  SetNation(g, side);
  if (!RegisterEntity(g, 1, -1)) {
    DestroyEntity(g, 1);
    return nullptr;
  }
  ReserveFlightName(g, -1, -1);
  MemberTemplate& members = side == 1 ? AlliedFlightMembers : AxisFlightMembers;
  members = MakeMemberTemplate(typeName, side);
  const int count = flightTemplate.memberCount > 0 ? flightTemplate.memberCount : 1;
  SpawnFlightMembers(g, members, count);
  PlaceFlightAtStart(g);
  // In a mission without a player the new flight supplies one; the flag is raised once
  // SetPlayerPlane reports success.
  if (!PlayerEntity && SetPlayerPlane(g, -1)) MissionHasPlayer = 1;
  auto* first = g->memberCount > 0 ? dynamic_cast<AircraftEntity*>(g->members[0]) : nullptr;
  if (first) Select(first);
  return first;
}

// Places palette objects other than flights. The palette group decides the side; a group without
// one, or an unknown code, returns null. The place is taken from ViewSubject, not from the
// selection as in CreateEditFlight. An entity that cannot be registered is destroyed again.
SimEntity* PlaceEditEntity(int32_t code, int32_t paletteGroup) {
  const char* name = TypeNameForCode(code);
  const int32_t side = EditPaletteSideOf(paletteGroup);
  if (!name || !side) return nullptr;
  SimEntity* e = CreateMissionEntity(MakeMemberTemplate(name, side));
  if (!e) return nullptr;
  if (code != 0x3025) e->velocity[0] = e->velocity[1] = e->velocity[2] = 0;
  e->yaw = e->pitch = e->roll = 0;
  e->side = side;
  float at[3];
  if (ViewSubject) {
    for (int i = 0; i < 3; ++i) at[i] = ViewSubject->position[i];
  } else {
    InFrontOfCamera(at);
  }
  e->position[0] = at[0] + 15.0f;
  e->position[2] = at[2];
  // The height comes last because it is looked up at the x and z just set.
  e->position[1] = TerrainGetHeight(e->position, nullptr, 0);
  if (code == 0x3025) InitTroopGroupMembers(e, 8);
  if (!RegisterEntity(e, 1, -1)) {
    DestroyEntity(e, 1);
    return nullptr;
  }
  Select(e);
  // The cursor goes to the new object.
  float px = 0, py = 0;
  if (EditProjectPoint(e->position, &px, &py) && px >= 0 && py >= 0 && px < float(GUIRendererWidth) &&
      py < float(GUIRendererHeight))
    SetMousePosition(int(std::lround(px)), int(std::lround(py)), 0);
  EditModeState.multiSelection[0] = nullptr;
  return e;
}

// Takes the selected plane out of its flight and unregisters it. The player's plane and entities
// flagged as remote are refused with 0. When the plane is the flight's sole member, the flight
// goes too and its name is released, so no empty flight stays behind.
int RemoveSelectedFromFlight() {
  SimEntity* e = EditModeState.selection;
  if (!e || e == PlayerEntity || (e->flags & EntityFlagRemote)) return 0;
  auto* g = dynamic_cast<GroupEntity*>(e->owningGroup);
  if (g && g->memberCount == 1 && g->members[0] == e) {
    UnregisterEntity(e, 1, 0);
    g->members[0] = nullptr;
    g->memberCount = 0;
    ReleaseFlightName(g);
    UnregisterEntity(g, 1, 0);
    return 1;
  }
  if (g) {
    int slot = -1;
    for (int i = 0; i < g->memberCount; ++i)
      if (g->members[i] == e) slot = i;
    if (slot >= 0) {
      // Closes the gap, because the members must stand in the first memberCount places: removing B
      // from A, B, C leaves A, C, null and a count of 2.
      for (int i = slot; i + 1 < g->memberCount; ++i) g->members[i] = g->members[i + 1];
      g->members[--g->memberCount] = nullptr;
    }
  }
  UnregisterEntity(e, 1, 0);
  return 1;
}

int DeleteEditSelection() {
  SimEntity* e = EditModeState.selection;
  if (!e) return 0;
  int deleted = 0;
  if (IsAircraft(e)) {
    deleted = RemoveSelectedFromFlight();
  } else if (IsVehicle(e) || e->Category() == CategoryStructure) {
    UnregisterEntity(e, 1, 0);
    deleted = 1;
  }
  if (deleted) {
    // The deleted entity may also stand in the multiple selection. The pointers are just compared;
    // e is not followed after it has been unregistered.
    for (SimEntity*& s : EditModeState.multiSelection)
      if (s == e) s = nullptr;
    EditModeState.selection = PlayerEntity;
    ViewSubject = PlayerEntity;
  }
  return deleted;
}

// AddPlaneToFlight makes the plane; the rest brings its other fields in line. The speed is the
// length of the velocity, so (0, 0, -100) gives 100, and nation and side are the flight's.
AircraftEntity* AddPlaneToSelectedFlight() {
  SimEntity* e = EditModeState.selection;
  if (!IsAircraft(e)) return nullptr;
  auto* g = dynamic_cast<GroupEntity*>(e->owningGroup);
  if (!g) return nullptr;
  AircraftEntity* a = AddPlaneToFlight(g);
  if (!a) return nullptr;
  Select(a);
  a->speed = std::sqrt(a->velocity[0] * a->velocity[0] + a->velocity[1] * a->velocity[1] + a->velocity[2] * a->velocity[2]);
  a->nationCode = g->nation;
  a->side = g->side;
  ResetAttitudeQuaternion(a);
  return a;
}

// Works on the entity that was right-clicked, which need not be the selection. Returns 0 when its
// type has no row for the item.
int ChangePickedLoadout(int32_t item) {
  SimEntity* e = EditModeState.pickedEntity;
  if (!IsAircraft(e)) return 0;
  const int32_t number = EditLoadoutNumber(e->Subtype(), item);
  if (number < 0) return 0;
  GiveMissionArmament(e, number);
  return 1;
}

// The picked entity supplies the place, 10 units off on each axis, while the set goes to the
// vehicles in the selection and the multiple selection. give skips null slots and other kinds of
// entity, as the dynamic_cast returns null for both.
void CreateWaysetForPicked() {
  SimEntity* e = EditModeState.pickedEntity;
  if (!e) return;
  const float at[3] = {e->position[0] + 10.0f, e->position[1] + 10.0f, e->position[2] + 10.0f};
  const int set = CreateVehiclePath(at);
  if (set < 0) Message("No more waysets");
  auto give = [set](SimEntity* s) {
    if (auto* v = dynamic_cast<VehicleEntity*>(s)) v->waypointSet = set;
  };
  give(EditModeState.selection);
  for (SimEntity* s : EditModeState.multiSelection) give(s);
}

// A marker extends the set its route point belongs to, a vehicle the set it follows, so the same
// menu item works from either.
void AddWaypointForPicked() {
  SimEntity* e = EditModeState.pickedEntity;
  int set = -1;
  if (auto* m = dynamic_cast<MarkerEntity*>(e); m && m->routePoint)
    set = m->routePoint->set;
  else if (auto* v = dynamic_cast<VehicleEntity*>(e))
    set = v->waypointSet;
  else
    return;
  AddVehicleWaypoint(set, nullptr, -1, -1);
}

void ToggleEditLabels() { EditModeState.labelsShown = !EditModeState.labelsShown; }

// Returns 1 when the pair of menu and item belongs to the edit mode, even if the command could do
// nothing, and 0 to let EditModeWindowProc pass the message on. For palette menus the menu id is
// the group and the item id the type code.
int HandleEditMenuCommand(int32_t menu, int32_t item) {
  if (menu == kMenuFile) {
    if (item == kSave) SaveTestMission();
    return 1;
  }
  // The flight groups are tested before EditPaletteSideOf, so their items make a whole flight
  // instead of a single entity.
  if (menu == EditPaletteAlliedFlights || menu == EditPaletteAxisFlights) {
    CreateEditFlight(item, menu == EditPaletteAlliedFlights ? 1 : 2);
    return 1;
  }
  if (EditPaletteSideOf(menu)) {
    PlaceEditEntity(item, menu);
    return 1;
  }
  if (menu == kMenuObject && item == kDelete) return DeleteEditSelection(), 1;
  if (menu == kAddMenu && item == kAddPlane) return AddPlaneToSelectedFlight(), 1;
  if (menu == kMenuExit && item == kReturn) return LeaveEditMode(), 1;
  if (menu == kMenuExit && item == kRestart) return LeaveEditModeAndRestart(), 1;
  if (menu == kMenuHelp && item == kShowHelp) {
    EditModeState.helpShown = !EditModeState.helpShown;
    return 1;
  }
  if (menu == kVehiclePopup && item == kCreateWayset) return CreateWaysetForPicked(), 1;
  if (menu == kVehiclePopup && item == kAddWaypoint) return AddWaypointForPicked(), 1;
  if (menu == kVehiclePopup && item == kToggleLabels) return ToggleEditLabels(), 1;
  if (menu == kSelectWayset && item >= 17 && item <= 26) {
    // Undoes the numbering of OpenEditPopup: 17 % 16 - 1 is 0, the first set, and 26 % 16 - 1 is
    // 9, the tenth.
    if (auto* v = dynamic_cast<VehicleEntity*>(EditModeState.pickedEntity)) v->waypointSet = item % 16 - 1;
    return 1;
  }
  if (menu == kLoadoutPopup && item >= kLoadoutFirst && item <= kLoadoutFirst + 6) return ChangePickedLoadout(item), 1;
  return 0;
}
