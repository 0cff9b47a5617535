// The editor's "delete" command: the selected flight, division, waypoint
// or single object is removed from the mission after the designer
// confirms, with its icon; the player's plane moves to another fighter
// flight when its flight goes; a way set's only point that a flight flies
// and the fixed world are refused.
#include "editor/mission_ops.h"

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "editor/editor_screen.h"
#include "editor/map_icons.h"
#include "editor/map_views.h"
#include "editor/notebook_least.h"
#include "editor/notebook_window.h"
#include "gui/controls/dialogs.h"
#include "missions/factory/mission_objects.h"
#include "missions/files/mission_records.h"
#include "missions/waypoints/waypoints.h"

namespace {

// The dialog must return exactly 1, the Yes button, to count as consent. Any other result leaves
// the mission as it was.
bool Confirmed(const char* text) { return GUIMessageBox("Deletion Warning", "Yes", "No", nullptr, text) == 1; }

// Closes the entry's window and fills its slot with the last entry, so the table stays packed but
// changes its order. With 5 entries and k = 1, entry 4 moves to slot 1, slot 4 is cleared and the
// count becomes 4. The caller must pass a valid k, and an index found earlier may name another
// entry afterwards.
template <typename Entry>
void RemoveEntry(Entry* table, int32_t* count, int k) {
  if (GUIIsLive(table[k].window)) table[k].window->Destroy(1);
  table[k] = table[*count - 1];
  table[*count - 1] = {};
  --*count;
}

// Reports the new selection to the root window. The kinds used here are 2 for a group, 3 for a
// waypoint, 4 for a single object, and 0 with a null object for no selection.
void Select(GUIWindow* root, void* object, int32_t kind) {
  if (GUIIsLive(root)) GUISendMessage(root, EDMSG_SELECT, reinterpret_cast<uintptr_t>(object), uintptr_t(kind));
}

// After a deletion: the last visible group of the mission, else the first
// visible waypoint, else nothing.
void SelectNext(GUIWindow* root) {
  for (int i = FlightIconCount - 1; i >= 0; --i) {
    // Groups flagged EntityFlagKeep are passed over, as are entries whose icons are filtered out
    // of the map.
    GroupEntity* g = FlightIconTable[i].group;
    if (g && !(g->flags & EntityFlagKeep) && !FlightIconTable[i].filtered) return Select(root, g, 2);
  }
  for (int i = 0; i < WaypointIconCount; ++i)
    if (WaypointIconTable[i].point && !WaypointIconTable[i].filtered) return Select(root, WaypointIconTable[i].point, 3);
  Select(root, nullptr, 0);
}

// Divisions are looked up here as well as flights, since both keep their icons in FlightIconTable.
// A group without an icon gives -1, which callers must test before RemoveEntry.
int FlightEntry(const GroupEntity* g) {
  for (int i = 0; i < FlightIconCount; ++i)
    if (FlightIconTable[i].group == g) return i;
  return -1;
}

bool DeleteFlight(GUIWindow* root, GroupEntity* flight) {
  if (!Confirmed("Are you sure you want to delete the flight?")) return false;
  // This check runs before anything is changed, so a refusal leaves the flight whole.
  for (int i = 0; i < flight->memberCount; ++i) {
    SimEntity* m = flight->members ? flight->members[i] : nullptr;
    if (m && (m->flags & EntityFlagPlayerToo) && m != PlayerEntity) return false;  // another player's plane
  }
  bool hadPlayer = false;
  // Members go from the end, and the count is read again on each pass: the loop relies on
  // UnregisterEntity taking the member out of the flight. A null last slot also ends it.
  while (flight->members && flight->memberCount > 0) {
    SimEntity* m = flight->members[flight->memberCount - 1];
    if (!m) break;
    // The flag has to be read before the member is unregistered on the next line.
    hadPlayer |= (m->flags & EntityFlagPlayer) != 0;
    UnregisterEntity(m, 1, 0);
  }
  ReleaseFlightName(flight);
  int32_t& count = flight->side == 2 ? EditorGroupCounts.axisFlights : EditorGroupCounts.alliedFlights;
  if (count > 0) --count;
  // The index is looked up while the flight still exists; its icon entry goes only after the
  // flight is unregistered.
  const int k = FlightEntry(flight);
  UnregisterEntity(flight, 1, 0);
  if (k >= 0) RemoveEntry(FlightIconTable, &FlightIconCount, k);
  // The deleted flight has already left the icon table, so this search cannot hand the player back
  // to it. The first flight that SetPlayerPlane accepts becomes the selection; if none does, the
  // mission is marked as having no player.
  if (hadPlayer) {
    for (int i = 0; i < FlightIconCount; ++i) {
      GroupEntity* g = FlightIconTable[i].group;
      if (!g || g->Subtype() != GroupFlight) continue;
      if (SetPlayerPlane(g, -1)) {
        MissionHasPlayer = 1;
        EditorSetMenuItem(MenuAdd, ItemAddPlane, 1);
        Select(root, g, 2);
        return true;
      }
    }
    PlayerEntity = nullptr;
    MissionHasPlayer = 0;
  }
  SelectNext(root);
  return true;
}

bool DeleteDivision(GUIWindow* root, GroupEntity* division) {
  if (!Confirmed("Are you sure you want to delete the division?")) return false;
  // Side 2 is counted as axis and every other side as allied. The test on the next line keeps the
  // count from going below zero.
  int32_t& count = division->side == 2 ? EditorGroupCounts.axisDivisions : EditorGroupCounts.alliedDivisions;
  if (count > 0) --count;
  ReleaseDivisionName(division);
  while (division->members && division->memberCount > 0 && division->members[division->memberCount - 1])
    UnregisterEntity(division->members[division->memberCount - 1], 1, 0);
  const int k = FlightEntry(division);
  UnregisterEntity(division, 1, 0);
  if (k >= 0) RemoveEntry(FlightIconTable, &FlightIconCount, k);
  SelectNext(root);
  return true;
}

// Kept objects are refused before the question is asked. After a deletion the selection prefers
// another single object, searched from the end of the table, and falls back to groups and
// waypoints only when none is visible.
bool DeleteObject(GUIWindow* root, SimEntity* object) {
  if (object->flags & EntityFlagKeep) {
    GUIMessageBox("Deletion Error", "OK", nullptr, nullptr, "You cannot delete this item!");
    return false;
  }
  if (!Confirmed("Are you sure you want to delete this item?")) return false;
  int k = -1;
  for (int i = 0; i < ObjectIconCount; ++i)
    if (ObjectIconTable[i].object == object) k = i;
  UnregisterEntity(object, 1, 0);
  if (k >= 0) RemoveEntry(ObjectIconTable, &ObjectIconCount, k);
  for (int i = ObjectIconCount - 1; i >= 0; --i) {
    SimEntity* o = ObjectIconTable[i].object;
    if (o && !(o->flags & EntityFlagKeep) && !ObjectIconTable[i].filtered) {
      Select(root, o, 4);
      return true;
    }
  }
  SelectNext(root);
  return true;
}

// The first member speaks for the whole flight: only its waypoint set is compared. Flights that
// are empty, or whose first member is missing or no aircraft, do not count as users of the set.
bool FlownByAFlight(int set) {
  for (SimEntity* g = FirstGroup(); g; g = NextGroup()) {
    auto* flight = static_cast<GroupEntity*>(g);
    if (g->Subtype() != GroupFlight || !flight->members || flight->memberCount < 1) continue;
    auto* first = dynamic_cast<AircraftEntity*>(flight->members[0]);
    if (first && first->waypointSet == set) return true;
  }
  return false;
}

// Removes one point and closes the gap in its set. The refusals come before the first change, so a
// false result means that nothing was touched.
bool DeleteWaypoint(GUIWindow* root, FlightWaypoint* point) {
  if (!Confirmed("Are you sure you want to delete the way point?")) return false;
  const int set = point->set;
  int j = -1;
  for (int i = 0; i < FlightPointsPerSet; ++i)
    if (FlightPoint(set, i) == point) j = i;
  if (j < 0) return false;
  // True only when the set would be left empty. Deleting point 0 of a longer set is allowed even
  // if a flight uses it, because point 1 then takes its place.
  const bool alone = j == 0 && !FlightPoint(set, 1);
  if (alone && FlownByAFlight(set)) {
    GUIMessageBox("Deletion Warning", "OK", nullptr, nullptr, "Way point being used by flight...cannot be deleted!");
    return false;
  }
  for (int i = 0; i < WaypointIconCount; ++i)
    if (WaypointIconTable[i].point == point) {
      MapDeleteWaypointEntry(i);
      break;
    }
  point->RemoveMarker();
  // Later points slide down one slot and take the matching number. With points 0 to 3 and j = 1,
  // point 2 becomes 1, point 3 becomes 2, and the null behind them ends up in slot 3.
  for (int i = j; i + 1 < FlightPointsPerSet; ++i) {
    FlightWaypoint* next = FlightPoint(set, i + 1);
    StoreFlightWaypoint(set, i, next);
    if (next) next->pointNumber = i;
  }
  // The loop never writes null to the last slot, so without this a full set would hold its last
  // point twice.
  StoreFlightWaypoint(set, FlightPointsPerSet - 1, nullptr);
  // Needed when the set has just been emptied: the sets above it move down, and their aircraft are
  // renumbered with them.
  CompactWaySets();
  // The set keeps its number unless it was emptied (the editor's sets are
  // packed): its new first point is selected.
  Select(root, alone ? nullptr : FlightPoint(set, 0), alone ? 0 : 3);
  return true;
}

}  // namespace

// The notebook's current kind decides which type the untyped selection is cast to, so the two must
// always be set together. The map is redrawn only if something was really deleted.
void EditorDeleteSelected(GUIWindow* root) {
  void* selected = NotebookState.selected;
  if (!selected) return;
  bool done = false;
  switch (NotebookState.currentKind) {
    case NotebookAlliedFlight: case NotebookAxisFlight:
      done = DeleteFlight(root, static_cast<GroupEntity*>(static_cast<SimEntity*>(selected)));
      break;
    case NotebookWaypoint:
      done = DeleteWaypoint(root, static_cast<FlightWaypoint*>(selected));
      break;
    case NotebookAlliedDivision: case NotebookAxisDivision:
      done = DeleteDivision(root, static_cast<GroupEntity*>(static_cast<SimEntity*>(selected)));
      break;
    case NotebookUnit:
      done = DeleteObject(root, static_cast<SimEntity*>(selected));
      break;
    default:
      break;
  }
  if (done && GUIIsLive(EditorLargeMap)) EditorLargeMap->Invalidate(nullptr);
}
