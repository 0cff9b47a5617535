#include "editor/notebook_least.h"

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "editor/editor_screen.h"
#include "editor/editor_tables.h"
#include "editor/map_icons.h"
#include "editor/map_views.h"
#include "editor/notebook_window.h"
#include "gui/controls/dialogs.h"
#include "missions/factory/mission_objects.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"
#include "missions/session/session.h"
#include "missions/waypoints/waypoints.h"

NotebookStateRecord NotebookState = {0, 0, nullptr, 0, 0};

namespace {

constexpr int32_t AddPlaneId = 10, AddWaypointId = 11;

void Select(void* object, int32_t kind) {
  NotebookState.selected = object;
  NotebookState.selectionKind = object ? kind : 0;
  NotebookState.itemIndex = 0;
  NotebookState.currentKind = 0;
  if (!object) return;
  if (kind == 3) {
    auto* p = static_cast<FlightWaypoint*>(object);
    NotebookState.currentKind = 3;
    NotebookState.waySet = p->set;
    return;
  }
  auto* e = static_cast<SimEntity*>(object);
  if (e->Subtype() == GroupFlight)
    NotebookState.currentKind = e->side == 2 ? 2 : 1;
  else if (e->Subtype() == GroupDivision)
    NotebookState.currentKind = e->side == 2 ? 5 : 4;
  else
    NotebookState.currentKind = 7;
}

void AddWaypoint(GUIWindow* notebook) {
  if (NotebookState.currentKind != 3) return;
  const int set = NotebookState.waySet;
  const int index = AppendWaypoint(set, 0);
  FlightWaypoint* p = index >= 0 ? FlightPoint(set, index) : nullptr;
  FlightWaypoint* before = index > 0 ? FlightPoint(set, index - 1) : nullptr;
  if (!p || !before) return;
  p->x = before->x;
  p->y = before->y;
  p->z = before->z;
  if (GUIWindow* root = GUIGetRootWindow()) GUISendMessage(root, EDMSG_WAYPOINTADDED, reinterpret_cast<uintptr_t>(p), 0);
  (void)notebook;
}

// What the notebook's pages work on, from the notebook's state.
NotebookSelection SelectionOf(const NotebookStateRecord& st) {
  NotebookSelection s;
  s.kind = st.currentKind;
  s.itemIndex = st.itemIndex;
  if (st.currentKind == 3) {
    s.point = static_cast<FlightWaypoint*>(st.selected);
    for (int i = 0; s.point && i < FlightPointsPerSet; ++i)
      if (FlightPoint(st.waySet, i) == s.point) s.itemIndex = i;
  } else {
    s.object = static_cast<SimEntity*>(st.selected);
  }
  return s;
}

}  // namespace

int32_t NotebookProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(w)) return 0;
  switch (msg) {
    case NBMSG_SELECTOBJECT:
      Select(reinterpret_cast<void*>(a), int32_t(b));
      NotebookShowPage(w, SelectionOf(NotebookState));
      if (GUIIsLive(EditorLargeMap)) EditorLargeMap->Invalidate(nullptr);
      return 1;
    case GUIMSG_COMMAND:
      if (a == EditorFlyId) {
        if (GUIWindow* root = GUIGetRootWindow()) GUISendMessage(root, GUIMSG_MENUCOMMAND, MenuFly, ItemFly);
        return 1;
      }
      if (a == AddPlaneId && (NotebookState.currentKind == 1 || NotebookState.currentKind == 2)) {
        auto* flight = static_cast<GroupEntity*>(NotebookState.selected);
        if (AddPlaneToFlight(flight)) Select(flight, 2);
        return 1;
      }
      if (a == AddWaypointId) {
        AddWaypoint(w);
        return 1;
      }
      return 0;
    case GUIMSG_SELCHANGE:
    case GUIMSG_EDITDONE: {
      NotebookSelection s = SelectionOf(NotebookState);
      NotebookApplyShownPage(w, s);
      return 1;
    }
    case GUIMSG_SETSKIN:
      w->SetSkinByName(reinterpret_cast<const char*>(a), 0);
      w->Invalidate(nullptr);
      return 1;
    default:
      return w->HandleMessage(msg, a, b);
  }
}

GUIWindow* NotebookCreate(GUIWindow* parent, const gdi::Rect& rect) {
  NotebookState = {0, 0, nullptr, 0, 0};
  return GUICreateWindow(parent, rect, NotebookProc, -1, 0, nullptr, 1);
}

void EditorApplyNotebook(GUIWindow* notebook, NotebookStateRecord* state) {
  if (!state) return;
  NotebookSelection s = SelectionOf(*state);
  NotebookApplyShownPage(notebook, s);
}

int EditorLoadMission(GUIWindow* root, const char* path) {
  ClearMissionWorld();
  ResetMissionTables();
  // The file chosen is read as it stands: a path names a file on disk, never
  // a member of an archive of the same name.
  if (!path || !ReadMissionFile(path)) return 0;
  MissionLoaded = 1;
  EditorGroupCounts = {0, 0, 0, 0};
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) {
    auto* g = static_cast<GroupEntity*>(e);
    const int32_t sub = g->Subtype();
    if ((sub != GroupFlight && sub != GroupDivision) || FlightIconCount >= FlightIconCapacity) continue;
    if (sub == GroupFlight) ++(g->side == 2 ? EditorGroupCounts.axisFlights : EditorGroupCounts.alliedFlights);
    if (sub == GroupDivision) ++(g->side == 2 ? EditorGroupCounts.axisDivisions : EditorGroupCounts.alliedDivisions);
    FlightIconTable[FlightIconCount].group = g;
    gdi::Point p{};
    WorldToMapPoint(g->position, &p);
    MapAddGroupIcon(EditorLargeMap, p);
    for (int i = 0; i < g->memberCount && sub == GroupFlight; ++i)
      if (g->members[i] && (g->members[i]->flags & EntityFlagPlayerToo)) MissionHasPlayer = 1;
  }
  if (GUIIsLive(root)) GUISendMessage(root, EDMSG_SELECT, 0, 0);
  return 1;
}

void EditorToggleHidden(GUIWindow*) {
  const NotebookSelection s = SelectionOf(NotebookState);
  EditorToggleHidden(s.kind, s.object, s.point);
}
