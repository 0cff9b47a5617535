// What the editor screen does with clicks, drags and keys on the map and
// with the notes of its icons and notebook: creating the armed object at a
// click within the placement limits, selecting, right-dragging, the view
// filter, duplicating.
#include <cstdio>
#include <cstring>

#include "core/input/mouse.h"
#include "core/text/command_line.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "ai/brains/brains.h"
#include "ai/brains/group_members.h"
#include "editor/editor_screen.h"
#include "editor/map_icons.h"
#include "editor/notebook_fill.h"
#include "editor/map_views.h"
#include "editor/notebook_least.h"
#include "gui/controls/dialogs.h"
#include "gui/controls/list_items.h"
#include "gui/controls/menus.h"
#include "gui/toolkit/gui_driver.h"
#include "missions/factory/mission_objects.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_tables.h"
#include "missions/files/mission_writer.h"
#include "missions/waypoints/waypoints.h"
#include "scene/world/terrain.h"

namespace {

// Value of the "None" row built by GroupChoices. It has to differ from 0, which stands for "Select
// From Map", and from the entity ids that the remaining rows carry.
constexpr int32_t NoneListValue = 1000000;
// Distance from the corner of the carried picture, where the mouse stands during a drag, to the
// point that counts as the object's place. EditorDragMove and EditorDrop must use the same offset,
// or the object would jump on release.
constexpr int32_t CursorHalf = 16;

// Clears the armed flag alone; kind, type code and side stay readable until the record is next
// written.
void Disarm() { EditorPlacementTool.active = 0; }

void LimitBox(const char* title, const char* text) {
  GUIMessageBox(title, "OK", nullptr, nullptr, text);
}

float Ground(const float p[3]) { return TerrainGetHeight(p, nullptr, 0); }

void NotebookSelect(void* object, int32_t kind) {
  if (GUIIsLive(EditorNotebook))
    GUISendMessage(EditorNotebook, NBMSG_SELECTOBJECT, reinterpret_cast<uintptr_t>(object), uintptr_t(kind));
}

// Hands out the counter itself, so that one lookup serves both the limit test and the later
// increment. Side 2 is the axis; any other value falls to the allied counter.
int32_t* SideFlightCount(int32_t side) {
  return side == 2 ? &EditorGroupCounts.axisFlights : &EditorGroupCounts.alliedFlights;
}
int32_t* SideDivisionCount(int32_t side) {
  return side == 2 ? &EditorGroupCounts.axisDivisions : &EditorGroupCounts.alliedDivisions;
}

// Keeps three things in step: the window's hidden state, the show or hide message to the icon, and
// the table's filtered flag, which EditorSelect reads for waypoints. A dead window leaves the flag
// as it was.
void ShowIcon(GUIWindow* w, int32_t* filtered, bool show) {
  if (!GUIIsLive(w)) return;
  w->SetState(GUISTATE_HIDDEN, show ? 0 : 1);
  GUISendMessage(w, show ? MAPICON_SHOW : MAPICON_HIDE, 0, 0);
  *filtered = show ? 0 : 1;
}

// Checks both limits before anything is created, then lets EditorPlaceNewGroup build the group and
// fill the icon entry. A refusal also disarms the tool, so the next click doesn't bring the same
// message again.
void PlaceGroupOrDivision(GUIWindow* root, int32_t x, int32_t y) {
  const bool division = EditorPlacementTool.kind == ToolDivision;
  const int32_t side = EditorPlacementTool.side;
  // Flights, divisions and airbases share this icon table. EditorPlaceNewGroup writes at
  // FlightIconCount without a test of its own, so the check has to come first.
  if (FlightIconCount >= FlightIconCapacity) {
    Disarm();
    LimitBox("Mission Error", "Too Many Flights and Divisions");
    return;
  }
  int32_t* count = division ? SideDivisionCount(side) : SideFlightCount(side);
  // Divisions are limited by how many names their side has, flights by one fixed number that is
  // the same for both sides.
  const int32_t limit = division ? DivisionNameCount(side) : SideFlightLimit;
  if (*count >= limit) {
    const char* text = division ? (side == 2 ? "Exceeded Maximimum Axis Divisions" : "Exceeded Maximimum Allied Divisions")
                                : (side == 2 ? "Exceeded Maximimum Axis Flights" : "Exceeded Maximimum Allied Flights");
    LimitBox("Placement Error", text);
    Disarm();
    return;
  }
  ++*count;
  const int index = EditorPlaceNewGroup(EditorLargeMap, gdi::Point{x, y});
  // The nonzero last argument tells EditorSelect that the pointer is the group itself; with 0 it
  // would look for an icon window at that address.
  if (index >= 0) GUISendMessage(root, EDMSG_SELECT, reinterpret_cast<uintptr_t>(FlightIconTable[index].group), 2);
}

// Makes a new way set with its first point at the click, gives that point a height and an icon,
// and selects it. Room is needed both in the icon table and among the way sets.
void PlaceWaySet(GUIWindow* root, int32_t x, int32_t y) {
  if (WaypointIconCount >= WaypointIconCapacity) {
    Disarm();
    LimitBox("Mission Error", "Too Many Waypoints ");
    return;
  }
  if (WaySetCount >= WaySetLimit) {
    Disarm();
    LimitBox("Mission Error", "Too Many Way Sets");
    return;
  }
  float p[3] = {0, 0, 0};
  MapPointToWorld(gdi::Point{x, y}, p);
  const int set = CreateWaypointSet(p);
  // Disarmed before the result is tested, so a click that finds no free way set ends the placement
  // as well.
  Disarm();
  FlightWaypoint* point = set >= 0 ? FlightPoint(set, 0) : nullptr;
  if (!point) return;  // no free way set: nothing placed
  // The entry just past the last one is filled before MapAddWaySetIcon is called; this function
  // doesn't raise WaypointIconCount itself.
  WaypointIconTable[WaypointIconCount].point = point;
  WaypointIconTable[WaypointIconCount].filtered = 0;
  // The height is a share of 10000: a factor of 0.2 gives 2000. The terrain height is then added
  // for low points, those whose height times EditorFeetPerMetre is under 4990; higher points keep
  // the plain value.
  point->y = EditorAltitudeFactor * 10000.0f;
  const float at[3] = {point->x, point->y, point->z};
  if (point->y * EditorFeetPerMetre < 4990.0f) point->y += Ground(at);
  gdi::Point mp{x, y};
  // The icon's place is worked out from the stored point instead of being taken from the click, so
  // icon and waypoint agree.
  WorldToMapPoint(at, &mp);
  MapAddWaySetIcon(EditorLargeMap, mp);
  GUISendMessage(root, EDMSG_SELECT, reinterpret_cast<uintptr_t>(point), 3);
}

// Builds the object from a member template made of its type name and side. The tool is disarmed
// whether or not MapPlaceObject succeeds, but after its code and side have been read.
void PlaceGroundObject(GUIWindow* root, int32_t x, int32_t y) {
  if (ObjectIconCount >= ObjectIconCapacity) {
    Disarm();
    LimitBox("Mission Error", "Too Many Flights and Divisions");
    return;
  }
  const int32_t code = EditorPlacementTool.typeCode;
  // Clearing the low twelve bits leaves the category: code 0x3006 is looked up in category 0x3000.
  // If no type is found, TypeNameForCode supplies the name, and an empty name is used when that
  // fails too.
  const EntityType* type = GetTypeByCode(code & ~0xFFF, code);
  const char* name = type ? TypeCodeName(type) : TypeNameForCode(code);
  const MemberTemplate from = MakeMemberTemplate(name ? name : "", EditorPlacementTool.side);
  const int index = MapPlaceObject(EditorLargeMap, gdi::Point{x, y}, from);
  Disarm();
  if (index >= 0 && ObjectIconTable[index].object)
    GUISendMessage(root, EDMSG_SELECT, reinterpret_cast<uintptr_t>(ObjectIconTable[index].object), 4);
  if (EditorMode()) {
    EditorSetMenuItem(MenuAdd, ItemAddPlane, 0);
    EditorSetMenuItem(MenuAdd, ItemAddWaypoint, 0);
  }
}

}  // namespace

// Called by MissionEditorProc on a left click while the tool is armed. The tool's kind alone picks
// the path, and an unknown kind does nothing.
void EditorPlaceAt(GUIWindow* root, int32_t x, int32_t y) {
  switch (EditorPlacementTool.kind) {
    case ToolDivision:
    case ToolFlight:
      PlaceGroupOrDivision(root, x, y);
      break;
    case ToolWaySet:
      PlaceWaySet(root, x, y);
      break;
    case ToolGroundObject:
      PlaceGroundObject(root, x, y);
      break;
    default:
      break;
  }
}

// Turns a pointer into a selection. With b zero, a is an icon window; otherwise it is the group,
// waypoint or object behind the icon. The three tables are searched in turn, and the first match
// is marked and sent to the notebook as kind 2 (group), 3 (waypoint) or 4 (ground object). The
// result is the entry's index, and 0 also when nothing was selected.
int32_t EditorSelect(GUIWindow*, uintptr_t a, uintptr_t b) {
  if (a == 0) {
    NotebookSelect(nullptr, 0);
    return 0;
  }
  MapClearWaypointMarks();
  MapClearIconMarks();
  const bool byWindow = b == 0;
  // The whole table is walked, not just the used part. Since a is nonzero here, an entry with null
  // pointers can't match.
  for (int i = 0; i < FlightIconCapacity; ++i) {
    FlightIconEntry& e = FlightIconTable[i];
    if (!(byWindow ? a == reinterpret_cast<uintptr_t>(e.window) && e.window : a == reinterpret_cast<uintptr_t>(e.group)))
      continue;
    MapMarkIcon(e.window, &e.skin);
    NotebookSelect(e.group, 2);
    return i;
  }
  for (int i = 0; i < WaypointIconCount; ++i) {
    WaypointIconEntry& e = WaypointIconTable[i];
    // A waypoint icon hidden by the view filter can't be selected, though its entry stays in the
    // table.
    if (e.filtered) continue;
    if (!(byWindow ? a == reinterpret_cast<uintptr_t>(e.window) && e.window : a == reinterpret_cast<uintptr_t>(e.point)))
      continue;
    MapMarkWaypointIcon(i);
    MapSelectWaySetOfIcon(i);
    NotebookSelect(e.point, 3);
    return i;
  }
  for (int i = 0; i < ObjectIconCapacity; ++i) {
    ObjectIconEntry& e = ObjectIconTable[i];
    if (!(byWindow ? a == reinterpret_cast<uintptr_t>(e.window) && e.window : a == reinterpret_cast<uintptr_t>(e.object)))
      continue;
    MapMarkIcon(e.window, &e.skin);
    NotebookSelect(e.object, 4);
    return i;
  }
  return 0;
}

// Starts carrying an icon, in the mission editor only. The selection comes first because
// EditorDragMove moves NotebookState.selected, not the object behind the icon. EditorDragState
// keeps what the drop needs: the map's rectangle, the icon, the start position and the height
// above ground.
void EditorStartDrag(GUIWindow* root, GUIWindow* icon) {
  // Bridges and airbases of the fixed world stop here, because MapAddFixedWorldIcons switches
  // dragging off for their icons.
  if (!GUIIsLive(icon) || !GUISendMessage(icon, MAPICON_ISDRAGGABLE, 0, 0)) return;
  if (!EditorMode() || !GUIIsLive(EditorLargeMap)) return;
  GUISendMessage(root, EDMSG_SELECT, reinterpret_cast<uintptr_t>(icon), 0);
  // The mouse carries the icon while it is dragged.
  GUISetCursorBitmap(icon->skin);
  EditorDragState = {};
  EditorDragState.mapRect = EditorLargeMap->rect;
  EditorDragState.icon = icon;
  EditorDragState.dragging = 1;
  // Kind 0 stands for a ground object, 1 for a flight or division, 2 for a waypoint. No start
  // position is kept for kind 0, because EditorDragMove leaves such an object where it is until
  // the drop.
  EditorDragState.kind = 0;
  if (int k = FindWaypointIcon(icon); k >= 0) {
    EditorDragState.kind = 2;
    const FlightWaypoint* p = WaypointIconTable[k].point;
    EditorDragState.start[0] = p ? p->x : 0;
    EditorDragState.start[1] = p ? p->y : 0;
    EditorDragState.start[2] = p ? p->z : 0;
    EditorDragState.entry = k;
  } else if (int g = FindFlightIcon(icon); g >= 0) {
    const GroupEntity* group = FlightIconTable[g].group;
    if (group && group->reservedAirbase != -1) {
      // A flight parked at an airbase stays where it is.
      GUISetCursor(0);
      EditorDragState.dragging = 0;
      EditorDragState.kind = 0;
      return;
    }
    EditorDragState.kind = 1;
    for (int i = 0; i < 3; ++i) EditorDragState.start[i] = group ? group->position[i] : 0;
    EditorDragState.entry = g;
  } else {
    EditorDragState.entry = FindObjectIcon(icon);
  }
  // The mouse jumps to the icon's corner, so the carried picture begins right over the icon and
  // the CursorHalf offset holds from the first move.
  SetMousePosition(icon->rect.left, icon->rect.top, 0);
  // Taken before the object moves, so that the drop can pass on the same height above ground for a
  // place with other terrain.
  EditorDragState.heightAboveGround = MapIconObjectHeight(icon);
  // The cursor shows the picture now, so the icon itself is hidden. The capture keeps mouse
  // messages coming to root outside the map too; EditorDrop releases it and shows the icon again.
  icon->SetState(GUISTATE_HIDDEN, 1);
  root->SetCapture();
}

// Moves the selected waypoint or group along with the mouse. With the map's corner at (0, 38), a
// mouse at (100, 138) gives the map point (116, 116), which is then turned into world x and z.
// Heights don't change here.
void EditorDragMove(int32_t x, int32_t y) {
  const gdi::Rect& m = EditorDragState.mapRect;
  const gdi::Point p{x - m.left + CursorHalf, y - m.top + CursorHalf};
  float w[3] = {0, 0, 0};
  MapPointToWorld(p, w);
  if (EditorDragState.kind == 2) {
    if (auto* point = static_cast<FlightWaypoint*>(NotebookState.selected)) {
      point->x = w[0];
      point->z = w[2];
    }
  } else if (EditorDragState.kind == 1) {
    if (auto* g = static_cast<GroupEntity*>(NotebookState.selected)) {
      // The members keep their places in the group, so the drop (or the
      // way back) moves them with it.
      const float dx = w[0] - g->position[0], dz = w[2] - g->position[2];
      // The step is measured from the group's old position, so the members must move before that
      // position is overwritten.
      for (int i = 0; i < g->memberCount && g->members; ++i)
        if (SimEntity* e = g->members[i]) {
          e->position[0] += dx;
          e->position[2] += dz;
        }
      g->position[0] = w[0];
      g->position[2] = w[2];
    }
  }
  // Redraws the map, so that the route drawn for the selection follows the moved point.
  if (GUIIsLive(EditorLargeMap)) EditorLargeMap->Invalidate(nullptr);
}

// Ends the drag. Inside the map the object takes the new place; outside it, a group or waypoint
// returns to its start. Both ways show the icon, clear the dragging flag, select the icon again,
// and finally reset the cursor and release the mouse.
void EditorDrop(GUIWindow* root, int32_t x, int32_t y) {
  GUIWindow* icon = EditorDragState.icon;
  const gdi::Rect& m = EditorDragState.mapRect;
  const int32_t cx = x + CursorHalf, cy = y + CursorHalf;
  SetMousePosition(cx, cy, 0);
  const float h = EditorDragState.heightAboveGround;
  // The right and bottom edges don't belong to the map. With a right edge of 574, a mouse at x 557
  // gives 573 and lands inside, while 558 gives 574 and counts as outside.
  if (cx >= m.left && cx < m.right && cy >= m.top && cy < m.bottom) {
    MapMoveIconObject(icon, gdi::Point{cx - m.left, cy - m.top}, h);
    if (GUIIsLive(icon)) icon->SetState(GUISTATE_HIDDEN, 0);
    EditorDragState.dragging = 0;
    if (GUIIsLive(EditorLargeMap)) EditorLargeMap->Invalidate(nullptr);
    GUISendMessage(root, EDMSG_SELECT, reinterpret_cast<uintptr_t>(icon), 0);
    EditorApplyNotebook(EditorNotebook, &NotebookState);
  } else {
    if (GUIIsLive(icon)) icon->SetState(GUISTATE_HIDDEN, 0);
    // A ground object hasn't moved during the drag, so showing its icon again is enough.
    if (EditorDragState.kind == 1 || EditorDragState.kind == 2) {
      gdi::Point back{};
      WorldToMapPoint(EditorDragState.start, &back);
      MapMoveIconObject(icon, back, h);
      // Back exactly where it was, also when the map point rounds.
      if (EditorDragState.kind == 1 && EditorDragState.entry >= 0) {
        if (GroupEntity* g = FlightIconTable[EditorDragState.entry].group) {
          // Members shift by what separates the group from its start, so the group's own position
          // must be set last. With the group at x 1020 and a start of 1000, a member at 1050 goes
          // to 1030.
          for (int i = 0; i < g->memberCount; ++i)
            if (SimEntity* e = g->members[i])
              for (int k = 0; k < 3; ++k) e->position[k] += EditorDragState.start[k] - g->position[k];
          for (int k = 0; k < 3; ++k) g->position[k] = EditorDragState.start[k];
        }
      } else if (EditorDragState.kind == 2 && EditorDragState.entry >= 0) {
        if (FlightWaypoint* p = WaypointIconTable[EditorDragState.entry].point) {
          p->x = EditorDragState.start[0];
          p->y = EditorDragState.start[1];
          p->z = EditorDragState.start[2];
        }
      }
    }
    EditorDragState.dragging = 0;
    if (GUIIsLive(EditorLargeMap)) EditorLargeMap->Invalidate(nullptr);
    GUISendMessage(root, EDMSG_SELECT, reinterpret_cast<uintptr_t>(icon), 0);
  }
  GUISetCursor(0);
  root->ReleaseCapture();
}

// Brings an icon in line after its object was edited. The message picks the table: waypoint and
// group notes have their own, and any other message is looked up among the ground objects. An
// object without an icon is ignored.
void EditorNotebookChanged(GUIWindow* root, uint32_t msg, uintptr_t object) {
  auto place = [&](GUIWindow* w, const float* p) {
    gdi::Point pt{};
    // The icon moves if its window is live and WorldToMapPoint succeeds; the redraw is requested
    // either way.
    if (GUIIsLive(w) && WorldToMapPoint(p, &pt))
      GUISendMessage(w, GUIMSG_SETDATA, uintptr_t(uint32_t(pt.x)), uintptr_t(uint32_t(pt.y)));
    root->Invalidate(nullptr);
  };
  if (msg == EDMSG_WAYPOINTCHANGED) {
    for (int i = 0; i < WaypointIconCount; ++i)
      if (reinterpret_cast<uintptr_t>(WaypointIconTable[i].point) == object) {
        const FlightWaypoint* w = WaypointIconTable[i].point;
        const float p[3] = {w->x, w->y, w->z};
        place(WaypointIconTable[i].window, p);
        return;
      }
  } else if (msg == EDMSG_GROUPCHANGED) {
    for (int i = 0; i < FlightIconCount; ++i)
      if (reinterpret_cast<uintptr_t>(FlightIconTable[i].group) == object) {
        FlightIconEntry& e = FlightIconTable[i];
        // A new aircraft type or division name may call for another picture;
        // a marked icon (odd index) stays marked.
        const int32_t skin = GroupIconSkin(e.group) - (e.skin & 1 ? 0 : 1);
        // GroupIconSkin yields the marked, odd picture. If it returns 7, a marked icon gets 7 and
        // an unmarked one 6. The window is touched just when that differs from the present
        // picture.
        if (skin != e.skin && GUIIsLive(e.window)) MapSetIconSkin(e.window, &e.skin, skin);
        place(e.window, e.group->position);
        return;
      }
  } else {
    for (int i = 0; i < ObjectIconCount; ++i)
      if (reinterpret_cast<uintptr_t>(ObjectIconTable[i].object) == object) {
        place(ObjectIconTable[i].window, ObjectIconTable[i].object->position);
        return;
      }
  }
}

// Gives an existing waypoint its table entry and letter icon. A null waypoint or a full table is
// ignored, and the point then stays without an icon.
void EditorWaypointAdded(uintptr_t waypoint) {
  auto* w = reinterpret_cast<FlightWaypoint*>(waypoint);
  if (!w || WaypointIconCount >= WaypointIconCapacity) return;
  WaypointIconTable[WaypointIconCount].point = w;
  WaypointIconTable[WaypointIconCount].filtered = 0;
  float p[3] = {w->x, w->y, w->z};
  // The point is pulled inside the world before its icon is placed, and x and z are written back
  // so that both agree. Its height isn't written back.
  MapKeepInWorld(p, 0);
  w->x = p[0];
  w->z = p[2];
  gdi::Point mp{};
  WorldToMapPoint(p, &mp);
  MapAddWaypointLetterIcon(EditorLargeMap, mp);
}

// Copies the check marks of the view menu into EditorViewFilter and shows or hides the icons to
// match. The menu is the source, so a change to a mark takes effect at the next call.
void MapApplyViewFilter() {
  // This order fixes the meaning of the EditorViewFilter indices: 0 flights, 1 waypoints, 2
  // divisions, 3 air bases, 4 bridges. It isn't the order of the entries in the menu.
  const int32_t items[5] = {ItemViewFlights, ItemViewWaypoints, ItemViewDivisions, ItemViewAirBases, ItemViewBridges};
  for (int i = 0; i < 5; ++i) EditorViewFilter[i] = EditorMenuItemChecked(MenuView, items[i]);
  // In a network game the flights obey their own iconHidden flag, which MapShowSideFlights and
  // MapLockOtherSideFlights set by side; the menu mark can't reveal them.
  const bool network = MissionNetworkGame() != 0;
  for (int i = 0; i < FlightIconCount; ++i) {
    FlightIconEntry& e = FlightIconTable[i];
    if (!e.group) continue;
    const int32_t sub = e.group->Subtype();
    if (sub == GroupFlight)
      ShowIcon(e.window, &e.filtered, network ? !e.group->iconHidden : EditorViewFilter[0] != 0);
    else if (sub == GroupDivision)
      ShowIcon(e.window, &e.filtered, EditorViewFilter[2] != 0);
    else if (sub == GroupAirbase)
      ShowIcon(e.window, &e.filtered, EditorViewFilter[3] != 0);
  }
  for (int i = 0; i < ObjectIconCount; ++i) {
    ObjectIconEntry& e = ObjectIconTable[i];
    // Other ground objects have no entry in the view menu, so the filter leaves their icons alone.
    if (IsBridge(e.object)) ShowIcon(e.window, &e.filtered, EditorViewFilter[4] != 0);
  }
  bool hidWaypoint = false;
  for (int i = 0; i < WaypointIconCount; ++i) {
    ShowIcon(WaypointIconTable[i].window, &WaypointIconTable[i].filtered, EditorViewFilter[1] != 0);
    hidWaypoint = hidWaypoint || !EditorViewFilter[1];
  }
  // In these game types the selection is dropped once waypoint icons are hidden, so that none of
  // them stays selected out of sight.
  if (hidWaypoint && (GameType == GameMultiplayer || GameType == GameNetworkCommand))
    if (GUIWindow* root = GUIGetRootWindow()) GUISendMessage(root, EDMSG_SELECT, 0, 0);
  if (GUIIsLive(EditorLargeMap)) EditorLargeMap->Invalidate(nullptr);
}

// Gives icons to the bridges and airbases that belong to the world itself. They can be selected
// but not dragged. Whatever no longer fits in its table gets no icon.
void MapAddFixedWorldIcons() {
  if (!EntityRegistryLive()) return;
  // NextStructure takes no argument, so the place in the walk is kept elsewhere. Don't start
  // another walk over the structures inside this loop.
  for (SimEntity* e = FirstStructure(); e; e = NextStructure()) {
    if (!IsBridge(e) || !(e->flags & EntityFlagKeep) || ObjectIconCount >= ObjectIconCapacity) continue;
    ObjectIconTable[ObjectIconCount].object = e;
    gdi::Point p{};
    WorldToMapPoint(e->position, &p);
    MapAddObjectIcon(EditorLargeMap, p);
    // MapAddObjectIcon has raised the count by now, so the new entry is the one at count minus
    // one.
    if (GUIWindow* w = ObjectIconTable[ObjectIconCount - 1].window) GUISendMessage(w, MAPICON_SETDRAGGABLE, 0, 0);
  }
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) {
    if (e->Subtype() != GroupAirbase || FlightIconCount >= FlightIconCapacity) continue;
    FlightIconTable[FlightIconCount].group = static_cast<GroupEntity*>(e);
    gdi::Point p{};
    WorldToMapPoint(e->position, &p);
    MapAddGroupIcon(EditorLargeMap, p);
    if (GUIWindow* w = FlightIconTable[FlightIconCount - 1].window) GUISendMessage(w, MAPICON_SETDRAGGABLE, 0, 0);
  }
}

// Shows the flights of one side and hides the others. It writes iconHidden both ways, so a flight
// hidden earlier becomes visible again if it is on the given side.
void MapShowSideFlights(int32_t side) {
  for (int i = 0; i < FlightIconCount; ++i) {
    FlightIconEntry& e = FlightIconTable[i];
    if (!e.group || e.group->Subtype() != GroupFlight) continue;
    const bool own = e.group->side == side;
    e.group->iconHidden = own ? 0 : 1;
    ShowIcon(e.window, &e.filtered, own);
  }
}

// Stricter than MapShowSideFlights: it sets iconHidden but doesn't clear it, so flights already
// hidden stay hidden. Flights of the given side with groupFlag set are hidden as well.
void MapLockOtherSideFlights(int32_t side) {
  for (int i = 0; i < FlightIconCount; ++i) {
    FlightIconEntry& e = FlightIconTable[i];
    if (!e.group || e.group->Subtype() != GroupFlight) continue;
    if (e.group->side != side || e.group->groupFlag) e.group->iconHidden = 1;
    ShowIcon(e.window, &e.filtered, !e.group->iconHidden);
  }
  // Value 0 both disables the "flights" entry and takes its check mark away.
  EditorSetMenuItem(MenuView, ItemViewFlights, 0);
}

namespace {

// A copy of the selected vehicle or structure one step east and north (back
// inside the world's edge), on the ground, with its own entry and icon, as
// a placed object; it becomes the selection. The fixed world's bridges and
// airbases are not mission objects and are not copied.
void DuplicateSingleObject() {
  auto* source = static_cast<SimEntity*>(NotebookState.selected);
  // Selection kind 4 is what EditorSelect sends for ground objects; anything else isn't copied by
  // this function.
  if (!source || NotebookState.selectionKind != 4 || (source->flags & EntityFlagKeep)) return;
  if (ObjectIconCount >= ObjectIconCapacity) {
    LimitBox("Mission Error", "Too Many Flights and Divisions");
    return;
  }
  SimEntity* copy = CopySingleObject(source);
  if (!copy) return;
  float p[3] = {source->position[0], source->position[1], source->position[2]};
  MapKeepInWorld(p, 0);
  gdi::Point mp{};
  WorldToMapPoint(p, &mp);
  const int entry = MapAddNewObject(EditorLargeMap, copy, p[0], p[2], mp);
  if (entry < 0) return;
  if (GUIWindow* root = GUIGetRootWindow()) GUISendMessage(root, EDMSG_SELECT, reinterpret_cast<uintptr_t>(copy), 4);
}

}  // namespace

// Copies the selected unit, flight or division; other kinds are ignored. The limits are those of
// PlaceGroupOrDivision, but a full icon table ends the call without a message.
void EditorDuplicateSelected() {
  const int32_t kind = NotebookState.currentKind;
  if (kind == NotebookUnit) {
    DuplicateSingleObject();
    return;
  }
  if (FlightIconCount >= FlightIconCapacity) return;
  auto* source = static_cast<GroupEntity*>(NotebookState.selected);
  const bool flight = IsFlightKind(kind);
  if (!source || !(flight || kind == NotebookAlliedDivision || kind == NotebookAxisDivision)) return;
  const int32_t side = source->side;
  int32_t* count = flight ? SideFlightCount(side) : SideDivisionCount(side);
  const int32_t limit = flight ? SideFlightLimit : DivisionNameCount(side);
  if (*count >= limit) {
    const char* text = flight ? (side == 2 ? "Exceeded Maximimum Axis Flights" : "Exceeded Maximimum Allied Flights")
                              : (side == 2 ? "Exceeded Maximimum Axis Divisions" : "Exceeded Maximimum Allied Divisions");
    LimitBox("Placement Error", text);
    return;
  }
  // From here until RegisterEntity succeeds, a failure destroys the copy and leaves the counters
  // and the icon table unchanged.
  auto* copy = NewEntity<GroupEntity>();
  if (!copy) return;
  copy->type = source->type;
  if (!CopyGroup(copy, source)) {
    DestroyEntity(copy, 1);
    return;
  }
  const float before[3] = {copy->position[0], copy->position[1], copy->position[2]};
  // The copy keeps the height above ground, not the absolute height. A source at 1500 over terrain
  // at 300 is 1200 up, so a copy over terrain at 450 ends at 1650.
  const float heightAbove = source->position[1] - Ground(source->position);
  MapKeepInWorld(copy->position, 0);
  copy->position[1] = Ground(copy->position) + heightAbove;
  // The members follow the group's whole shift, the height included, so the formation keeps its
  // shape.
  for (int i = 0; i < copy->memberCount; ++i)
    if (SimEntity* e = copy->members[i])
      for (int k = 0; k < 3; ++k) e->position[k] += copy->position[k] - before[k];
  if (!RegisterEntity(copy, 1, -1)) {
    DestroyEntity(copy, 1);
    return;
  }
  ++*count;
  FlightIconTable[FlightIconCount].group = copy;
  FlightIconTable[FlightIconCount].filtered = 0;
  gdi::Point p{};
  WorldToMapPoint(copy->position, &p);
  MapAddGroupIcon(EditorLargeMap, p);
  if (GUIIsLive(EditorNotebook)) GUISendMessage(EditorNotebook, NBMSG_REFRESH, 0, 0);
  EditorApplyNotebook(EditorNotebook, &NotebookState);
}

// Builds a flight or division from the armed tool and returns its index in FlightIconTable, or -1.
// The caller must have checked that the table has room. Type, position and side come first, then
// records and registration, then the name, the members and the icon.
int EditorPlaceNewGroup(GUIWindow* map, const gdi::Point& point) {
  float w[3] = {0, 0, 0};
  MapPointToWorld(point, w);
  auto* g = NewEntity<GroupEntity>();
  if (!g) return -1;
  g->flags = 0;
  const int32_t side = EditorPlacementTool.side;
  const bool division = EditorPlacementTool.kind == ToolDivision;
  MemberTemplate* members = nullptr;
  if (division) {
    g->type = GetTypeByCode(CategoryGroup, GroupDivision);
    BindEntityModel(g, 0);
    g->position[0] = w[0];
    g->position[2] = w[2];
    // The shared GroupTemplate pointer is set to the side's own template.
    GroupTemplate = side == 2 ? &AxisDivisionTemplate : &AlliedDivisionTemplate;
  } else {
    g->type = GetTypeByCode(CategoryGroup, GroupFlight);
    BindEntityModel(g, 0);
    g->position[0] = w[0];
    g->position[2] = w[2];
    // Ground reads x and z, so both are set before this line. The flight starts above the terrain
    // by 5000 times EditorAltitudeFactor.
    g->position[1] = Ground(g->position) + EditorAltitudeFactor * 5000.0f;
    GroupTemplate = side == 2 ? &AxisFlightTemplate : &AlliedFlightTemplate;
    // The sides start facing opposite ways: 1.572 is about a quarter turn in radians and 4.72
    // about three quarters. The velocity has the matching sign.
    g->yaw = side == 2 ? 4.72f : 1.572f;
    g->velocity[2] = side == 2 ? -100.0f : 100.0f;
    g->pitch = g->roll = 0;
    members = side == 2 ? &AxisFlightMembers : &AlliedFlightMembers;
    // The name is written into the side's shared member template. If the code has no name, the
    // template keeps the type it held before.
    if (const char* name = TypeNameForCode(EditorPlacementTool.typeCode))
      CopyField(members->typeName, sizeof members->typeName, name);
  }
  g->side = side;
  CopyField(GroupNationText(g), MissionNationSize, side == 2 ? "German" : "American");
  g->nation = NationByName(GroupNationText(g));
  // The steps run from left to right and stop at the first failure, so a group without a type or
  // records isn't registered.
  if (!g->type || !NewGroupRecords(g) || !RegisterEntity(g, 1, -1)) {
    DestroyEntity(g, 1);
    EditorPlacementTool.active = 0;
    return -1;
  }
  if (division) {
    if (auto* info = reinterpret_cast<DivisionInfo*>(g->groupInfo)) InitDivisionInfo(info);
    ReserveDivisionName(g, -1);
  } else {
    // Minus one means no name yet, and FlightDisplayName shows such a flight as empty text.
    // ReserveFlightName is then called without a wish for a certain name.
    if (auto* info = reinterpret_cast<FlightInfo*>(g->groupInfo)) info->squadronIndex = info->flightIndex = -1;
    ReserveFlightName(g, -1, -1);
    SpawnFlightMembers(g, *members, GroupTemplate->memberCount);
  }
  // The entry must be filled before MapAddGroupIcon, which raises FlightIconCount; the return
  // value below relies on that.
  FlightIconTable[FlightIconCount].group = g;
  FlightIconTable[FlightIconCount].filtered = 0;
  EditorPlacementTool.active = 0;
  // The first flight placed while there is no player also supplies the player's plane.
  // MissionHasPlayer is what lets MenuCommand save or fly the mission.
  if (!PlayerEntity && !division && SetPlayerPlane(g, -1)) MissionHasPlayer = 1;
  MapAddGroupIcon(map, point);
  return FlightIconCount - 1;
}

// Writes the squadron name and the flight name with a space between, from the tables of the
// group's side. A null group, missing info or an index outside its table gives empty text. Pass
// flights only, since groupInfo is read as FlightInfo.
void FlightDisplayName(const GroupEntity* g, char* out, int size) {
  const auto* info = g ? reinterpret_cast<const FlightInfo*>(g->groupInfo) : nullptr;
  if (!info || info->squadronIndex < 0 || info->squadronIndex >= SquadronNameCount || info->flightIndex < 0 ||
      info->flightIndex >= FlightNameCount) {
    std::snprintf(out, size_t(size), "%s", "");
    return;
  }
  const bool axis = g->side == 2;
  std::snprintf(out, size_t(size), "%s %s", (axis ? AxisSquadronNames : AlliedSquadronNames)[info->squadronIndex],
                (axis ? AxisFlightNames : AlliedFlightNames)[info->flightIndex]);
}

namespace {

// Fills a list window with the rows of GroupChoices and returns how many were added. With append
// zero the list is emptied first, and three flights then give five rows, the two fixed ones
// included.
int FillGroupList(GUIWindow* list, int append, int32_t subtype) {
  if (!GUIIsLive(list)) return 0;
  if (!append)
    while (GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0) != 0) GUISendMessage(list, GUIMSG_DELETEITEM, 0, 0);
  NotebookChoiceList choices;
  GroupChoices(subtype, &choices, append);
  for (int i = 0; i < choices.count; ++i) {
    GUIListItem item{};
    GUIListSetText(&item, choices.choices[i].text);
    item.data1 = choices.choices[i].value;
    GUISendMessage(list, GUIMSG_ADDITEM, reinterpret_cast<uintptr_t>(&item), 0);
  }
  return choices.count;
}

}  // namespace

// Collects the groups of one subtype that have an entry in the icon table. The two fixed rows are
// left out when appending, since the list should have them already.
void GroupChoices(int32_t subtype, NotebookChoiceList* list, int append) {
  if (!append) {
    list->Add("None", NoneListValue);
    list->Add("Select From Map", 0);
  }
  for (int i = 0; i < FlightIconCount; ++i) {
    const GroupEntity* g = FlightIconTable[i].group;
    if (!g || g->Subtype() != subtype) continue;
    char name[64] = {};
    if (subtype == GroupDivision) {
      // For a division, the first word of groupInfo is the index of its name. Without info, or
      // with an index out of range, the row has empty text but still carries the id.
      const int32_t n = g->groupInfo ? g->groupInfo[0] : -1;
      const char* const* names = g->side == 2 ? AxisDivisionNames : AlliedDivisionNames;
      std::snprintf(name, sizeof name, "%s", n >= 0 && n < DivisionNameCount(g->side) ? names[n] : "");
    } else {
      FlightDisplayName(g, name, sizeof name);
    }
    list->Add(name, static_cast<int32_t>(g->id));
  }
}

int FillDivisionList(GUIWindow* list, int append) { return FillGroupList(list, append, GroupDivision); }
int FillFlightList(GUIWindow* list, int append) { return FillGroupList(list, append, GroupFlight); }
