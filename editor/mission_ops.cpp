/*
 * Holds the mission-wide operations of the editor: emptying the world, packing the waypoint sets,
 * hiding icons, storing the briefing and listing the triggers that can be edited. Emptying the
 * world frees the triggers before it rebuilds the menu rows, since those rows point straight at
 * triggers. Packing changes the slot table, the set number in each point and the set number in
 * each aircraft together, because all three must agree. Trigger menus and the lookup by number
 * share one numbering, the position in the full trigger list.
 */
#include "editor/mission_ops.h"

#include <cstring>

#include "ai/airfield/airbases.h"
#include "core/base/timer.h"
#include "core/input/input_update.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "editor/editor_screen.h"
#include "editor/map_icons.h"
#include "editor/map_views.h"
#include "editor/notebook_least.h"
#include "editor/notebook_tables.h"
#include "gui/controls/menus.h"
#include "missions/factory/mission_objects.h"
#include "missions/files/mission_records.h"
#include "missions/session/results.h"
#include "missions/session/session.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/triggers/triggers.h"
#include "missions/waypoints/waypoints.h"
#include "scene/effects/particles.h"
#include "scene/views/views.h"
#include "scene/world/terrain.h"

// The rows hold plain trigger pointers, so they must be rebuilt whenever the trigger list changes.
TriggerMenuRecord TriggerMenus = {};

void ClearMissionWorld() {
  // Nothing stays selected: the objects the notebook showed are gone.
  NotebookState = {0, 0, nullptr, 0, 0};
  FreeMissionWaypoints();
  if (Triggers) {
    FreeAllTriggers(Triggers);
    Triggers->pendingDrops = 0;
    Triggers->unmetObjectives = 0;
  }
  FreeWaypointIconLinks();
  FreeVehicleWaypoints();
  ResetWaypointLetters();
  ResetMissionStatistics();
  ResetCameraSweeps();
  MissionResultsMode = 0;
  TerrainClearCaches();
  // A mission read while a flight runs starts with no smoke or debris of
  // the last one.
  const bool flightOnTop = EditorSlots.topModeIsFlight && EditorSlots.topModeIsFlight();
  if (flightOnTop) {
    FreeParticleEffects();
    InitParticleEffects();
  }
  // The icon tables point at entities, so they are emptied before the entities are purged.
  MapClearMissionIcons();
  PickFromMapState.active = 0;  // no field waits for an object any more
  if (EntityRegistryLive()) PurgeEntities();
  ClearMissionNames();
  EditorGroupCounts = {0, 0, 0, 0};
  // The purge may have removed what these two pointers refer to, so both are cleared after it.
  PlayerEntity = nullptr;
  ViewSubject = nullptr;
  TriggerCinema.skipCount = 0;
  TriggerCinema.fading = 0;
  MissionHeader.forceUnlimitedGuns = 0;
  LabelsOn = 0;
  ChatEntry.recipient = ChatToAll;
  MissionHasPlayer = 0;
  MissionHeader.cinemaIntro[0] = '\0';
  // Has to follow the freeing of the triggers above, or the rows would keep pointing at them.
  EditorRefreshTriggerLists();
  if (!flightOnTop && GUIIsLive(EditorLargeMap)) EditorLargeMap->Invalidate(nullptr);
  MissionSettings.startHour = 12;
  MissionSettings.startMinute = 0;
  // The clock is set to the same 12:00 as the start time above; only its day count is carried
  // over.
  MissionClock = {0.0f, 0, 12, MissionClock.days};
  GameTime = 0;
  RealTime = 0;
  WaySetCount = 0;
  ResetDivisionLosses();
  ClearAirbaseParking();
  MissionHeader.visibility = 1;
}

// ClearMissionWorld does not write these values itself, so a follow-up mission stays pending until
// this is called.
void ForgetMissionFollowUps() {
  LoadNextMissionPending = 0;
  NextMissionPath[0] = 0;
  CinemaRunning = 0;
}

void CompactWaySets() {
  // The new number of every old set: packed in order, 48 for an empty one.
  int32_t moved[WaypointSetCount];
  int next = 0;
  // A set counts as filled when its point 0 exists. With sets 0 and 2 filled and set 1 empty, the
  // new numbers are 0, 48 and 1.
  for (int s = 0; s < WaypointSetCount; ++s) moved[s] = FlightPoint(s, 0) ? next++ : DefaultWaypointSet;
  // Aircraft first, while the old layout still says which sets were empty.
  for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
    if (e->Category() != CategoryAircraft) continue;
    auto* a = static_cast<AircraftEntity*>(e);
    // The range test guards the array index: an aircraft whose number lies outside the table, such
    // as one already on the default set, gets the default set.
    a->waypointSet = (a->waypointSet >= 0 && a->waypointSet < WaypointSetCount) ? moved[a->waypointSet]
                                                                                : DefaultWaypointSet;
  }
  // All pointers are copied out before the table is cleared, so that points can be stored under
  // new numbers while the vacated sets at the end stay empty.
  FlightWaypoint* points[WaypointSetCount][FlightPointsPerSet] = {};
  for (int s = 0; s < WaypointSetCount; ++s)
    for (int i = 0; i < FlightPointsPerSet; ++i) points[s][i] = FlightPoint(s, i);
  for (int s = 0; s < WaypointSetCount; ++s)
    for (int i = 0; i < FlightPointsPerSet; ++i) StoreFlightWaypoint(s, i, nullptr);
  for (int s = 0; s < WaypointSetCount; ++s) {
    if (moved[s] == DefaultWaypointSet) continue;
    for (int i = 0; i < FlightPointsPerSet; ++i) {
      if (!points[s][i]) continue;
      // The point's own set number must follow its slot, because DeleteWaypoint finds a point by
      // searching the set it names.
      points[s][i]->set = moved[s];
      StoreFlightWaypoint(moved[s], i, points[s][i]);
    }
  }
}

// Returns the new state, 1 for hidden and 0 for shown, or -1 with nothing changed when the kind
// has no icon flag or its pointer is null. Only the pointer that fits the kind is used.
int EditorToggleHidden(int32_t notebookKind, SimEntity* object, FlightWaypoint* point) {
  int32_t* flag = nullptr;
  switch (notebookKind) {
    case NotebookAlliedFlight: case NotebookAxisFlight: case NotebookAlliedDivision: case NotebookAxisDivision:
    case NotebookUnit:
      if (object) flag = &object->iconHidden;
      break;
    case NotebookWaypoint:
      if (point) flag = &point->iconHidden;
      break;
    default:
      break;
  }
  if (!flag) return -1;
  *flag = !*flag;
  return *flag;
}

// Null or empty text is stored as a single space, so the summary is not left empty.
void StoreBriefingText(const char* text) {
  CopyField(MissionSummary, MissionSummarySize, text && text[0] ? text : " ");
}

// A single condition or action of a kind the editor does not offer rules out the whole trigger.
// Null slots are ignored.
bool IsEditableTrigger(const Trigger* t) {
  if (!t || t->hidden) return false;
  for (const TriggerCondition* c : t->conditions)
    if (c && !IsOfferedCheck(c->kind)) return false;
  for (const TriggerAction* a : t->actions)
    if (a && !IsOfferedAction(a->kind)) return false;
  return true;
}

void EditorRefreshTriggerLists() {
  TriggerMenus.count = 0;
  if (!Triggers) return;
  int32_t number = 0;
  for (TriggerNode* n = Triggers->triggers; n; n = n->next) {
    // Every trigger is counted, even one that gets no row. If the second of three is hidden, the
    // rows carry the numbers 1 and 3.
    ++number;
    if (!IsEditableTrigger(n->trigger) || TriggerMenus.count >= TriggerMenuCapacity) continue;
    TriggerMenus.rows[TriggerMenus.count++] = {n->trigger, number, TriggerMenuId(TriggerEditMenuBase, number),
                                               TriggerMenuId(TriggerDeleteMenuBase, number)};
  }
  // The menus on the mission editor's screen, outside a flight.
  if (EditorMode() && GUIIsLive(EditorMenuBar) && !(EditorSlots.topModeIsFlight && EditorSlots.topModeIsFlight()))
    EditorShowTriggerMenus();
}

// Counts as EditorRefreshTriggerLists does, from 1 and including triggers without a row, so a
// row's number leads back to its trigger. A number past the end gives null.
Trigger* TriggerByDisplayNumber(int32_t number) {
  if (!Triggers || number < 1) return nullptr;
  int32_t at = 0;
  for (TriggerNode* n = Triggers->triggers; n; n = n->next)
    if (++at == number) return n->trigger;
  return nullptr;
}
