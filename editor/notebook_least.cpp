#include "editor/notebook_least.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "editor/editor_screen.h"
#include "editor/editor_tables.h"
#include "editor/map_icons.h"
#include "editor/map_views.h"
#include "editor/notebook_fill.h"
#include "editor/notebook_window.h"
#include "editor/trigger_pages.h"
#include "editor/notebook_tables.h"
#include "core/world/entity_types.h"
#include "core/text/command_line.h"
#include "missions/triggers/triggers.h"
#include "gui/controls/dialogs.h"
#include "missions/campaign/campaign.h"
#include "gui/dialogs/mission_file_dialog.h"
#include "missions/factory/mission_objects.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_writer.h"
#include "missions/files/mission_records.h"
#include "missions/session/session.h"
#include "missions/waypoints/waypoints.h"

// A field changed and not yet applied (a text still being typed) is
// applied before the notebook shows another page or selection (its text
// would go with its control).
static void NotebookKeepTypedText(GUIWindow* notebook);

// A tab of the shown kind pressed (0..4): the page it stands for shown.
static void NotebookTabClicked(GUIWindow* notebook, int32_t tab);

// The shown page made again from the selection (NBMSG_REFRESH); with the
// selection gone the notebook shows nothing and the map marks nothing.
static void NotebookRefresh(GUIWindow* notebook);

NotebookStateRecord NotebookState = {0, 0, nullptr, 0, 0};
PickFromMapRecord PickFromMapState = {};

namespace {

constexpr int32_t NextPageId = 8, NextItemId = 9, AddPlaneId = 10, AddWaypointId = 11;
constexpr int32_t KeyPreviousPoint = 26, KeyNextPoint = 27;  // "[" and "]"

void Select(void* object, int32_t kind) {
  if (object != NotebookState.selected) NotebookObjectChanged = 1;
  NotebookState.selected = object;
  NotebookState.selectionKind = object ? kind : 0;
  NotebookState.itemIndex = 0;
  NotebookState.currentKind = NotebookNothing;
  NotebookState.page = 0;
  NotebookState.tab = 0;
  if (!object) return;
  if (kind == 3) {
    auto* p = static_cast<FlightWaypoint*>(object);
    NotebookState.currentKind = NotebookWaypoint;
    NotebookState.waySet = p->set;
    return;
  }
  auto* e = static_cast<SimEntity*>(object);
  if (e->Subtype() == GroupFlight)
    NotebookState.currentKind = e->side == 2 ? NotebookAxisFlight : NotebookAlliedFlight;
  else if (e->Subtype() == GroupDivision)
    NotebookState.currentKind = e->side == 2 ? NotebookAxisDivision : NotebookAlliedDivision;
  else
    NotebookState.currentKind = NotebookUnit;
}

void AddWaypoint(GUIWindow* notebook) {
  if (NotebookState.currentKind != NotebookWaypoint) return;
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
  s.page = st.page;
  s.tab = st.tab;
  s.trigger = st.trigger;
  if (st.currentKind == 3) {
    s.point = static_cast<FlightWaypoint*>(st.selected);
    for (int i = 0; s.point && i < FlightPointsPerSet; ++i)
      if (FlightPoint(st.waySet, i) == s.point) s.itemIndex = i;
  } else {
    s.object = static_cast<SimEntity*>(st.selected);
  }
  return s;
}

// The filled slot of a way set `step` (1 or -1) from `slot`, going round
// the set's slots: -1 when the set has no other point.
int StepInSet(int set, int slot, int step) {
  for (int n = 1; n < FlightPointsPerSet; ++n) {
    const int at = ((slot + step * n) % FlightPointsPerSet + FlightPointsPerSet) % FlightPointsPerSet;
    if (FlightPoint(set, at)) return at;
  }
  return -1;
}

// The next page of the shown kind (command 8): a flight's flight and plane
// pages and a waypoint's first two pages alternate, a trigger goes round its
// Info, Check and Action pages, the one-page kinds stay.
void NextPage(GUIWindow* notebook) {
  NotebookStateRecord& st = NotebookState;
  if (st.currentKind == NotebookTrigger ? !st.trigger : !st.selected) return;
  switch (st.currentKind) {
    case NotebookAlliedFlight: case NotebookAxisFlight:
      st.page = (st.page + 1) % 2;
      st.tab = st.page == 0 ? 0 : st.itemIndex + 1;
      break;
    case NotebookWaypoint:
      st.page = (st.page + 1) % 2;
      st.tab = st.page;
      break;
    case NotebookTrigger:
      st.page = (st.page + 1) % 3;
      st.tab = st.page == 0 ? 0 : st.page == 1 ? 1 : 3;
      break;
    default:
      st.page = 0;
      break;
  }
  NotebookShowPage(notebook, SelectionOf(st));
}

// The next item (command 9): the flight's next plane on its plane page,
// the next point of the way set for a waypoint, the page kept.
void NextItem(GUIWindow* notebook) {
  NotebookStateRecord& st = NotebookState;
  if (!st.selected) return;
  if (IsFlightKind(st.currentKind) && st.page == 1) {
    auto* g = static_cast<GroupEntity*>(st.selected);
    for (int n = 1; g->members && n <= g->memberCount; ++n) {
      const int at = (st.itemIndex + n) % g->memberCount;
      if (!g->members[at]) continue;
      st.itemIndex = at;
      st.tab = at + 1;
      break;
    }
  } else if (st.currentKind == NotebookWaypoint) {
    const NotebookSelection s = SelectionOf(st);
    const int next = StepInSet(st.waySet, s.itemIndex, 1);
    if (next >= 0 && FlightPoint(st.waySet, next) != st.selected) {
      st.selected = FlightPoint(st.waySet, next);
      NotebookObjectChanged = 1;
      // The map marks the point the notebook now shows.
      MapClearWaypointMarks();
      for (int i = 0; i < WaypointIconCount; ++i)
        if (WaypointIconTable[i].point == st.selected) MapMarkWaypointIcon(i);
      if (GUIIsLive(EditorLargeMap)) EditorLargeMap->Invalidate(nullptr);
    }
  }
  NotebookShowPage(notebook, SelectionOf(st));
}

// "[" and "]": from a flight to the first point of its way set, along the
// points of a way set either way; the point becomes the screen's
// selection, marked on the map.
void StepSelection(GUIWindow* notebook, int32_t key) {
  const NotebookStateRecord& st = NotebookState;
  FlightWaypoint* to = nullptr;
  if (IsFlightKind(st.currentKind) && st.selected && key == KeyNextPoint) {
    const auto* g = static_cast<const GroupEntity*>(st.selected);
    const SimEntity* first = g->members && g->memberCount > 0 ? g->members[0] : nullptr;
    const int32_t set = first && first->Category() == CategoryAircraft
                            ? static_cast<const AircraftEntity*>(first)->waypointSet
                            : DefaultWaypointSet;
    to = set >= 0 && set < WaypointSetCount ? FlightPoint(set, 0) : nullptr;
    // A way set the view filter hides stays out of reach.
    for (int i = 0; to && i < WaypointIconCount; ++i)
      if (WaypointIconTable[i].point == to &&
          (WaypointIconTable[i].filtered || !GUIIsLive(WaypointIconTable[i].window) ||
           (WaypointIconTable[i].window->state & GUISTATE_HIDDEN)))
        to = nullptr;
  } else if (st.currentKind == NotebookWaypoint && st.selected) {
    const NotebookSelection s = SelectionOf(st);
    const int at = StepInSet(st.waySet, s.itemIndex, key == KeyNextPoint ? 1 : -1);
    to = at >= 0 ? FlightPoint(st.waySet, at) : nullptr;
  }
  if (to && GUIIsLive(notebook->parent))
    GUISendMessage(notebook->parent, EDMSG_SELECT, reinterpret_cast<uintptr_t>(to), 3);
}

// The editor's "object" menu for the selection: what can be deleted,
// duplicated, hidden or added to.
void SelectionMenus() {
  if (!EditorMode()) return;
  const NotebookStateRecord& st = NotebookState;
  auto set = [](int32_t menu, int32_t item, bool on) { EditorSetMenuItem(menu, item, on ? 1 : 0); };
  auto hidden = [](bool on, bool checked) { EditorSetMenuItem(MenuObject, ItemHidden, on ? (checked ? 3 : 1) : 0); };
  if (!st.selected) {
    set(MenuAdd, ItemAddPlane, false);
    set(MenuAdd, ItemAddWaypoint, false);
    hidden(true, false);
    return;
  }
  if (st.selectionKind == 3) {
    const auto* p = static_cast<const FlightWaypoint*>(st.selected);
    set(MenuAdd, ItemAddPlane, false);
    set(MenuAdd, ItemAddWaypoint, true);
    set(MenuObject, ItemDelete, true);
    set(MenuObject, ItemDuplicate, false);
    set(MenuObject, MenuAdd, true);
    hidden(true, p->iconHidden);
    return;
  }
  const auto* e = static_cast<const SimEntity*>(st.selected);
  const bool group = e->Category() == CategoryGroup;
  if (group && e->Subtype() == GroupFlight) {
    const int planes = static_cast<const GroupEntity*>(e)->memberCount;
    set(MenuObject, MenuAdd, planes <= 3);
    set(MenuAdd, ItemAddPlane, planes <= 3);
    set(MenuAdd, ItemAddWaypoint, false);
    set(MenuObject, ItemDelete, true);
    set(MenuObject, ItemDuplicate, true);
    hidden(true, e->iconHidden);
  } else if (group && e->Subtype() == GroupDivision) {
    set(MenuAdd, ItemAddPlane, false);
    set(MenuAdd, ItemAddWaypoint, false);
    set(MenuObject, ItemDelete, true);
    set(MenuObject, ItemDuplicate, true);
    set(MenuObject, MenuAdd, true);
    hidden(true, e->iconHidden);
  } else if (group) {  // an airbase
    for (int32_t item : {int32_t(ItemDelete), int32_t(ItemDuplicate), int32_t(MenuAdd)}) set(MenuObject, item, false);
    set(MenuAdd, ItemAddPlane, false);
    set(MenuAdd, ItemAddWaypoint, false);
    hidden(false, false);
  } else {
    const bool fixed = (e->flags & EntityFlagKeep) != 0;
    set(MenuObject, ItemDelete, !fixed);
    set(MenuObject, ItemDuplicate, false);
    set(MenuObject, MenuAdd, false);
    hidden(!fixed, e->iconHidden);
  }
}

// The page a trigger menu command left the selection on.
void TakeTriggerSelection(const NotebookSelection& s) {
  NotebookState.currentKind = s.kind;
  NotebookState.trigger = s.trigger;
  NotebookState.page = s.page;
  NotebookState.tab = s.tab;
  NotebookState.itemIndex = 0;
}

bool IsFlight(const SimEntity* e) { return e && e->Category() == CategoryGroup && e->Subtype() == GroupFlight; }
bool IsDivision(const SimEntity* e) { return e && e->Category() == CategoryGroup && e->Subtype() == GroupDivision; }

// A flight that has a player's plane is flying from the mission's start:
// an "Awaken Object" action cannot hold it back (the flight would never
// wait for it), so the pick does not offer it.
bool InTheAirFromStart(const GroupEntity* flight) {
  for (int i = 0; flight->members && i < flight->memberCount; ++i)
    if (const SimEntity* m = flight->members[i]; m && (m->flags & (EntityFlagPlayer | EntityFlagPlayerToo))) return true;
  return false;
}

// Whether the field of the running pick takes the object.
bool PickAccepts(int32_t field, const SimEntity* e, int32_t selectionKind) {
  if (selectionKind != 2 && selectionKind != 4) return false;
  const bool group = e->Category() == CategoryGroup;
  switch (field) {
    case 97: case 98: case 114:
      return IsFlight(e);
    case 102:
      return group;
    case 104:
      return !IsFlight(e) && !IsDivision(e);
    case 39: case 49: case 50: {
      // The Target page of a point: what its target type wants.
      const auto* p = NotebookState.currentKind == NotebookWaypoint ? static_cast<const FlightWaypoint*>(NotebookState.selected)
                                                                    : nullptr;
      if (!p) return false;
      const bool structure = e->Category() == CategoryStructure;
      if (field == 49) return group && e->Subtype() == GroupAirbase;
      if (field == 50) return structure;
      if (structure) return false;
      if (group) {
        if (e->Subtype() == GroupFlight) return p->type == 1;
        if (e->Subtype() == GroupDivision) return p->type == 2;
        return true;
      }
      return p->type == 4;
    }
    case 118: {
      const Trigger* t = NotebookState.trigger;
      const TriggerAction* a = t ? t->actions[PickFromMapState.tab == 4 ? 1 : 0] : nullptr;
      const int32_t kind = a ? a->kind : 0;
      if (IsDivision(e)) return false;
      if (IsFlight(e)) return kind == 21 && !InTheAirFromStart(static_cast<const GroupEntity*>(e));
      if (group && e->Subtype() == GroupAirbase) return kind != 10;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

int32_t NotebookPickResult(GUIWindow* notebook, void* object, int32_t selectionKind) {
  PickFromMapRecord& pick = PickFromMapState;
  if (!pick.active) return 0;
  // Another page shown meanwhile (the next-page command): back to the page
  // that waits for the object, whether this one is taken or not.
  if (NotebookState.currentKind != pick.kind || NotebookState.page != pick.page || NotebookState.tab != pick.tab) {
    NotebookState.currentKind = pick.kind;
    NotebookState.page = pick.page;
    NotebookState.tab = pick.tab;
    NotebookShowPage(notebook, SelectionOf(NotebookState));
  }
  auto* e = static_cast<SimEntity*>(object);
  if (!e || !PickAccepts(pick.field, e, selectionKind)) return 0;
  const int32_t field = pick.field;
  pick.active = 0;
  char name[64] = {};
  if (IsFlight(e))
    FlightDisplayName(static_cast<GroupEntity*>(e), name, sizeof name);
  else if (e->Category() == CategoryGroup)
    GetAggregateDisplayName(name, sizeof name, e);
  else if (const char* type = GetEntityDisplayName(e))
    CopyField(name, sizeof name, type);
  // The object becomes the field's choice, as if chosen in its list.
  if (!NotebookChooseValue(field, int32_t(e->id), name)) return 0;
  NotebookSelection s = SelectionOf(NotebookState);
  NotebookApplyShownPage(notebook, s);
  TakeTriggerSelection(s);
  NotebookShowPage(notebook, SelectionOf(NotebookState));
  // The target fields of a point answer as an object name, both flights of
  // a check as the first.
  if (field == 39 || field == 49) return 104;
  return field == 98 ? 97 : field;
}

void NotebookKeepTypedText(GUIWindow* notebook) {
  // A click elsewhere takes the keyboard from a text field without telling
  // it, so what it shows is compared with what the page was filled with.
  static int applying = 0;
  if (applying || !NotebookPageChanged()) return;
  ++applying;
  NotebookSelection s = SelectionOf(NotebookState);
  NotebookApplyShownPage(notebook, s);
  --applying;
}

void NotebookTabClicked(GUIWindow* notebook, int32_t tab) {
  NotebookStateRecord& st = NotebookState;
  if (tab == st.tab || tab < 0 || tab > 4) return;
  NotebookKeepTypedText(notebook);
  PickFromMapState.active = 0;
  switch (st.currentKind) {
    case NotebookAlliedFlight: case NotebookAxisFlight: {
      if (!st.selected) return;
      // The network games give a player only the first and third planes.
      if ((GameType == GameMultiplayer || GameType == GameNetworkCommand) && (tab == 2 || tab == 4)) return;
      auto* g = static_cast<GroupEntity*>(st.selected);
      if (tab > 0 && (tab > g->memberCount || !g->members[tab - 1])) return;
      st.page = tab == 0 ? 0 : 1;
      st.itemIndex = tab == 0 ? 0 : tab - 1;
      break;
    }
    case NotebookWaypoint:
      if (!st.selected || tab > 2) return;
      st.page = tab;
      break;
    case NotebookTrigger:
      if (!st.trigger) return;
      st.page = tab == 0 ? 0 : tab <= 2 ? 1 : 2;
      break;
    default:
      return;  // one page only
  }
  st.tab = tab;
  NotebookShowPage(notebook, SelectionOf(st));
}

int32_t NotebookProc(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (!GUIIsLive(w)) return 0;
  switch (msg) {
    case GUIMSG_DESTROY:
      // The shown page's windows go with the notebook.
      NotebookForgetShownPage();
      return w->HandleMessage(msg, a, b);
    case NBMSG_SELECTOBJECT:
      if (PickFromMapState.active) {
        NotebookPickResult(w, reinterpret_cast<void*>(a), int32_t(b));
        return 1;
      }
      NotebookKeepTypedText(w);
      Select(reinterpret_cast<void*>(a), int32_t(b));
      SelectionMenus();
      NotebookShowPage(w, SelectionOf(NotebookState));
      if (GUIIsLive(EditorLargeMap)) EditorLargeMap->Invalidate(nullptr);
      return 1;
    case NBMSG_TRIGGERCREATE:
    case NBMSG_TRIGGEREDIT:
    case NBMSG_TRIGGERDELETE: {
      NotebookKeepTypedText(w);
      NotebookSelection s = SelectionOf(NotebookState);
      if (TriggerMenuCommand(s, int32_t(msg), int32_t(a))) {
        PickFromMapState.active = 0;
        NotebookState.selected = nullptr;
        NotebookState.selectionKind = 0;
        TakeTriggerSelection(s);
        NotebookShowPage(w, SelectionOf(NotebookState));
      }
      if (GUIIsLive(EditorLargeMap)) EditorLargeMap->Invalidate(nullptr);
      return 1;
    }
    case GUIMSG_COMMAND:
      if (a >= uintptr_t(NotebookTabId) && a < uintptr_t(NotebookTabId + 5)) {
        NotebookTabClicked(w, int32_t(a) - NotebookTabId);
        return 1;
      }
      if (a == EditorFlyId) {
        if (GUIWindow* root = GUIGetRootWindow()) GUISendMessage(root, GUIMSG_MENUCOMMAND, MenuFly, ItemFly);
        return 1;
      }
      if (a == AddPlaneId && IsFlightKind(NotebookState.currentKind)) {
        auto* flight = static_cast<GroupEntity*>(NotebookState.selected);
        if (AddPlaneToFlight(flight)) {
          Select(flight, 2);
          SelectionMenus();
          NotebookShowPage(w, SelectionOf(NotebookState));
        }
        return 1;
      }
      if (a == AddWaypointId) {
        AddWaypoint(w);
        return 1;
      }
      if (a == NextPageId) {
        NextPage(w);
        return 1;
      }
      if (a == NextItemId) {
        NextItem(w);
        return 1;
      }
      // The map's scroll and zoom selectors stand on the notebook; the
      // editor screen moves the map.
      if (a >= uintptr_t(EditorScrollId) && a <= uintptr_t(EditorZoomId))
        return GUIIsLive(w->parent) ? GUISendMessage(w->parent, msg, a, b) : 0;
      return 0;
    case GUIMSG_BUTTONDOWN:
      if (a >= uintptr_t(EditorScrollId) && a <= uintptr_t(EditorScrollId + 3))
        return GUIIsLive(w->parent) ? GUISendMessage(w->parent, msg, a, b) : 0;
      return w->HandleMessage(msg, a, b);
    case GUIMSG_VIEWCHANGED:
      // The small map moved its frame: the large map follows.
      return GUIIsLive(w->parent) ? GUISendMessage(w->parent, msg, a, b) : 0;
    case GUIMSG_KEYUP:
      if (a != uintptr_t(KeyPreviousPoint) && a != uintptr_t(KeyNextPoint)) return 0;
      if (NotebookTextFieldFocused()) return 0;  // a bracket typed into a note
      StepSelection(w, int32_t(a));
      return 1;
    case GUIMSG_SELCHANGE:
    case GUIMSG_EDITDONE: {
      NotebookSelection s = SelectionOf(NotebookState);
      NotebookApplyShownPage(w, s);
      return 1;
    }
    case NBMSG_REFRESH:
      NotebookRefresh(w);
      return 1;
    case GUIMSG_SETSKIN:
      w->SetSkinByName(reinterpret_cast<const char*>(a), 0);
      w->Invalidate(nullptr);
      return 1;
    default:
      return w->HandleMessage(msg, a, b);
  }
}

void NotebookRefresh(GUIWindow* notebook) {
  if (!GUIIsLive(notebook)) return;
  NotebookStateRecord& st = NotebookState;
  // A world change took the selection away (a new mission, a load): the
  // page shows nothing, so nothing of the old objects can be edited.
  if (!st.selected && !(st.currentKind == NotebookTrigger && st.trigger)) {
    Select(nullptr, 0);
    st.trigger = nullptr;
    PickFromMapState.active = 0;
    SelectionMenus();
    MapClearIconMarks();
    MapClearWaypointMarks();
  }
  NotebookShowPage(notebook, SelectionOf(st));
  if (GUIIsLive(EditorLargeMap)) EditorLargeMap->Invalidate(nullptr);
}

GUIWindow* NotebookCreate(GUIWindow* parent, const gdi::Rect& rect) {
  NotebookState = {0, 0, nullptr, 0, 0};
  NotebookForgetShownPage();
  return GUICreateWindow(parent, rect, NotebookProc, -1, 0, nullptr, 1);
}

void EditorApplyNotebook(GUIWindow* notebook, NotebookStateRecord* state) {
  if (!state) return;
  NotebookSelection s = SelectionOf(*state);
  NotebookApplyShownPage(notebook, s);
}

namespace {

enum : int { ClampedTime = 1, ClampedVisibility = 2, ClampedPosition = 4 };

// A coordinate kept inside the world: true when it had to move.
bool ClampInto(float& v, float limit) {
  if (v >= 0 && v <= limit) return false;
  v = v > limit ? limit : 0;  // also a value that is no number
  return true;
}

bool ClampPosition(float* p) {
  const bool x = ClampInto(p[0], WorldLimitX);
  const bool z = ClampInto(p[2], WorldLimitZ);
  return x || z;
}

}  // namespace

// What a mission file may hold that the mission cannot: an hour beyond
// 23, a visibility beyond the dialog's five, objects and points outside
// the world. Each is set to the nearest allowed value; the flags of what
// moved.
int EditorClampMissionValues() {
  int clamped = 0;
  int32_t& hour = MissionSettings.startHour;
  int32_t& minute = MissionSettings.startMinute;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) {
    hour = std::clamp(hour, 0, 23);
    minute = std::clamp(minute, 0, 59);
    clamped |= ClampedTime;
  }
  if (MissionHeader.visibility < 0 || MissionHeader.visibility > 4) {
    MissionHeader.visibility = std::clamp(MissionHeader.visibility, 0, 4);
    clamped |= ClampedVisibility;
  }
  for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
    if (e->flags & EntityFlagKeep) continue;  // the fixed world stands where it stands
    const float before[3] = {e->position[0], e->position[1], e->position[2]};
    if (!ClampPosition(e->position)) continue;
    clamped |= ClampedPosition;
    // A group's members move with it.
    if (e->Category() == CategoryGroup)
      if (auto* g = static_cast<GroupEntity*>(e); g->members)
        for (int i = 0; i < g->memberCount; ++i)
          if (SimEntity* m = g->members[i]) {
            m->position[0] += e->position[0] - before[0];
            m->position[2] += e->position[2] - before[2];
          }
  }
  for (int set = 0; set < WaypointSetCount; ++set)
    for (int slot = 0; slot < FlightPointsPerSet; ++slot)
      if (FlightWaypoint* w = FlightPoint(set, slot)) {
        float at[3] = {w->x, w->y, w->z};
        if (!ClampPosition(at)) continue;
        w->x = at[0];
        w->z = at[2];
        clamped |= ClampedPosition;
      }
  return clamped;
}

void EditorReportClampedValues(int clamped, const char* title) {
  if (!clamped) return;
  char text[256];
  std::snprintf(text, sizeof text, "Values outside their range were set to the nearest allowed:%s%s%s",
                (clamped & ClampedTime) ? " start time" : "", (clamped & ClampedVisibility) ? " visibility" : "",
                (clamped & ClampedPosition) ? " positions" : "");
  GUIMessageBox(title, "OK", nullptr, nullptr, text);
}

int EditorLoadMission(GUIWindow* root, const char* path) {
  ClearMissionWorld();
  // The mission read now starts with no next mission and no cinema of the
  // one before it (the reader sets the cinema flag again for its own).
  ForgetMissionFollowUps();
  ResetMissionTables();
  // The file chosen is read as it stands: a path names a file on disk, never
  // a member of an archive of the same name.
  if (!path || !ReadMissionFile(path)) {
    if (GUIIsLive(EditorNotebook)) GUISendMessage(EditorNotebook, NBMSG_REFRESH, 0, 0);
    return 0;
  }
  const int clamped = EditorClampMissionValues();
  MissionLoaded = 1;
  MissionHasPlayer = 1;
  EditorGroupCounts = {0, 0, 0, 0};
  // The briefings of single missions and campaigns leave out what the
  // mission hides from the players; a network game shows every point.
  const bool network = MissionNetworkGame() != 0;
  const bool briefing = !EditorMode() && !network;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) {
    auto* g = static_cast<GroupEntity*>(e);
    const int32_t sub = g->Subtype();
    if ((sub != GroupFlight && sub != GroupDivision) || FlightIconCount >= FlightIconCapacity) continue;
    if (briefing && g->iconHidden) continue;
    if (sub == GroupFlight) ++(g->side == 2 ? EditorGroupCounts.axisFlights : EditorGroupCounts.alliedFlights);
    if (sub == GroupDivision) ++(g->side == 2 ? EditorGroupCounts.axisDivisions : EditorGroupCounts.alliedDivisions);
    FlightIconTable[FlightIconCount].group = g;
    gdi::Point p{};
    WorldToMapPoint(g->position, &p);
    MapAddGroupIcon(EditorLargeMap, p);
  }
  // The mission's own vehicles and structures outside any group; the fixed
  // world's stand on the map already.
  for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
    const int32_t category = e->Category();
    if ((category != CategoryVehicle && category != CategoryStructure) || e->owningGroup) continue;
    if (category == CategoryStructure && (e->flags & EntityFlagKeep)) continue;
    if (!EditorMode() && e->iconHidden) continue;
    if (ObjectIconCount >= ObjectIconCapacity) break;
    ObjectIconTable[ObjectIconCount].object = e;
    ObjectIconTable[ObjectIconCount].filtered = 0;
    gdi::Point p{};
    WorldToMapPoint(e->position, &p);
    MapAddObjectIcon(EditorLargeMap, p);
  }
  // A mission that names no player gives the player the first free plane
  // of the first fighter flight on the map. Only one flight is offered a
  // plane: a plane marked in every fighter flight would leave the others
  // flagged as flown by the player, so that nobody flies them. In a network
  // game the players' roster hands out the planes.
  if (!PlayerEntity && !network) {
    MissionHasPlayer = 0;
    for (int i = 0; i < FlightIconCount && !MissionHasPlayer; ++i)
      if (auto* g = static_cast<GroupEntity*>(FlightIconTable[i].group); g && SetPlayerPlane(g, -1))
        MissionHasPlayer = 1;
  }
  // The way sets' points, each set's first with the set's icon, the rest
  // lettered after it.
  for (int set = 0; set < WaypointSetCount; ++set)
    for (int slot = 0; slot < FlightPointsPerSet; ++slot) {
      FlightWaypoint* w = FlightPoint(set, slot);
      if (!w) break;
      if (network) w->iconHidden = 0;
      if ((briefing && w->iconHidden) || WaypointIconCount >= WaypointIconCapacity) continue;
      WaypointIconTable[WaypointIconCount].point = w;
      WaypointIconTable[WaypointIconCount].filtered = 0;
      const float at[3] = {w->x, w->y, w->z};
      gdi::Point p{};
      WorldToMapPoint(at, &p);
      if (slot == 0)
        MapAddWaySetIcon(EditorLargeMap, p);
      else
        MapAddWaypointLetterIcon(EditorLargeMap, p);
    }
  // The map as the mission was saved: its zoom level and view centre.
  if (MissionHeader.zoomPresent && GUIIsLive(EditorLargeMap)) ApplyMapZoomInfo(MissionHeader.zoomCenterX,
                                                                                MissionHeader.zoomCenterY,
                                                                                MissionHeader.zoomLevel);
  // The player's flight selected, outside a network game (whose players
  // choose their planes first).
  SimEntity* playerFlight = !network && PlayerEntity ? PlayerEntity->owningGroup : nullptr;
  if (GUIIsLive(root))
    GUISendMessage(root, EDMSG_SELECT, reinterpret_cast<uintptr_t>(playerFlight), playerFlight ? 2 : 0);
  // The notebook's lists are filled again for the new mission's objects,
  // and the file chooser offers no name of the mission before.
  NotebookObjectChanged = 1;
  if (!EditorMode()) EditorSetMenuItem(MenuView, ItemViewBriefing, MissionSummary[0] ? 1 : 0);
  RememberedMissionFileName[0] = 0;
  // A campaign's player flies under the callsign of the campaign's status.
  if (GameType == GameCampaign && CampaignStatus.callsign[0])
    if (auto* player = dynamic_cast<AircraftEntity*>(PlayerEntity))
      std::snprintf(player->callSign, sizeof player->callSign, "%.*s", int(sizeof player->callSign - 1),
                    CampaignStatus.callsign);
  if (GUIIsLive(EditorNotebook)) GUISendMessage(EditorNotebook, NBMSG_REFRESH, 0, 0);
  // The designer learns what the file held that the mission cannot keep.
  if (EditorMode()) EditorReportClampedValues(clamped, "Mission Loaded");
  return 1;
}

namespace {

// The reader's last message of a load, for the designer's message box.
char LastReaderMessage[512];
void NoteReaderMessage(const char* text) {
  CopyField(LastReaderMessage, sizeof LastReaderMessage, text ? text : "");
  std::fprintf(stderr, "%s\n", LastReaderMessage);
}
void QuietReaderMessage(const char*) {}

}  // namespace

int EditorLoadChosenMission(GUIWindow* root, const char* path) {
  // The open mission is written aside first: a file that cannot be read
  // must not cost the designer the mission on the screen.
  std::error_code ec;
  const std::filesystem::path keep = std::filesystem::temp_directory_path(ec) /
                                     ("varnhold_open_" + std::to_string(getpid()) + ".mis");
  const int savedResults = MissionResultsMode;
  MissionResultsMode = 0;
  const bool kept = !ec && WriteMissionFile(keep.string().c_str());
  MissionResultsMode = savedResults;
  const int32_t hadPlayer = MissionHasPlayer;
  LastReaderMessage[0] = 0;
  SetMissionMessageHandler(NoteReaderMessage);
  const int loaded = EditorLoadMission(root, path);
  SetMissionMessageHandler(nullptr);
  if (!loaded) {
    char text[640];
    std::snprintf(text, sizeof text, "The mission was not loaded. %s",
                  LastReaderMessage[0] ? LastReaderMessage : "The file could not be read.");
    if (kept) {
      SetMissionMessageHandler(QuietReaderMessage);
      EditorLoadMission(root, keep.string().c_str());
      SetMissionMessageHandler(nullptr);
      MissionHasPlayer = hadPlayer;
    }
    GUIMessageBox("Load Failed", "OK", nullptr, nullptr, text);
  }
  if (kept) std::filesystem::remove(keep, ec);
  return loaded;
}

void EditorToggleHidden(GUIWindow*) {
  const NotebookSelection s = SelectionOf(NotebookState);
  EditorToggleHidden(s.kind, s.object, s.point);
}
