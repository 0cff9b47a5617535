#include <cstring>

#include "editor/editor_screen.h"
#include "editor/map_icons.h"
#include "editor/map_views.h"
#include "editor/notebook_least.h"
#include "missions/factory/mission_objects.h"
#include "missions/files/mission_records.h"
#include "missions/session/session.h"
#include "missions/waypoints/waypoints.h"

namespace {

// The route the large map draws for the notebook's selection: a flight's
// position and its way set (hidden points only in the editor), or the
// points of the selected waypoint's set.
int SelectedRoute(float points[][3], int capacity, gdi::COLORREF* colour) {
  const int32_t kind = NotebookState.currentKind;
  int n = 0;
  auto add = [&](float x, float y, float z) {
    if (n >= capacity) return;
    points[n][0] = x;
    points[n][1] = y;
    points[n][2] = z;
    ++n;
  };
  if (IsFlightKind(kind)) {
    auto* g = static_cast<GroupEntity*>(NotebookState.selected);
    auto* lead = g && g->memberCount > 0 ? dynamic_cast<AircraftEntity*>(g->members[0]) : nullptr;
    if (!lead || lead->waypointSet < 0 || lead->waypointSet >= WaypointSetCount) return 0;
    add(g->position[0], g->position[1], g->position[2]);
    for (int i = 0; i < FlightPointsPerSet; ++i) {
      const FlightWaypoint* p = FlightPoint(lead->waypointSet, i);
      if (!p) break;
      if (p->iconHidden && !EditorMode()) continue;
      add(p->x, p->y, p->z);
    }
    *colour = kind == NotebookAlliedFlight ? 0xFF0000 : 0x0000FF;
    return n >= 2 ? n : 0;
  }
  if (kind == NotebookWaypoint) {
    for (int i = 0; i < FlightPointsPerSet; ++i) {
      const FlightWaypoint* p = FlightPoint(NotebookState.waySet, i);
      if (!p) break;
      add(p->x, p->y, p->z);
    }
    *colour = 0;
    return n;
  }
  return 0;
}

}  // namespace

void InstallMissionEditor() {
  // The mission reader holds the names of the flights and divisions it
  // reads; every new session starts with all names free.
  MissionFileHooks.reserveFlightName = [](GroupEntity* g, int32_t squadron, int32_t flight) {
    ReserveFlightName(g, squadron, flight);
  };
  MissionFileHooks.reserveDivisionName = [](GroupEntity* g, int32_t index) { ReserveDivisionName(g, index); };
  MissionFileHooks.refreshTriggerLists = EditorRefreshTriggerLists;
  // The mission world cleared: its triggers are gone from the lists.
  SessionSteps.refreshEditorTriggerLists = EditorRefreshTriggerLists;
  SessionSteps.clearFlightNameReservations = ClearMissionNames;
  // A new session forgets the icon rows of objects of the last one.
  SessionSteps.clearEditorMissionState = MapForgetDeadIcons;
  MapViewServices.placementArmed = [] { return int(EditorPlacementTool.active); };
  MapViewServices.autoCenter = [] { return int(MapAutoCenter); };
  MapViewServices.selectedRoute = SelectedRoute;
  MapViewServices.clearSelection = [] {
    if (GUIWindow* root = GUIGetRootWindow()) GUISendMessage(root, EDMSG_SELECT, 0, 0);
  };
  MapIconServices.noteSelection = [](void* object, int32_t kind) {
    if (GUIIsLive(EditorNotebook))
      GUISendMessage(EditorNotebook, NBMSG_SELECTOBJECT, reinterpret_cast<uintptr_t>(object), uintptr_t(kind));
  };
}
