// The simulation session: everything one mission creates lives in it.
//
// SetUpSession makes the five per-session pools (SimNoFree, SimShapeData,
// SimShapeOther, SimLiteUsage, SimHeavyUsage), the entity registry, the
// world event queues, the trigger list and the armament sync list, loads
// the bridge, building and airbase tables into the new registry and
// creates the default waypoint. TearDownSession destroys the registry and
// the lists and frees the pools at once (no per-object destructors run);
// it can be called any number of times, also after a set-up that failed.
//
// The steps that belong to other subsystems go through SessionSteps, one
// slot per step, so that each owner fills its own; an empty slot skips the
// step.
#pragma once

#include <cstdint>

#include "missions/session/mission_settings.h"

// 1 once a mission was read into the world (the editor's mission-loaded flag).
extern int32_t MissionLoaded;
// The current mission file name (the last one read).
extern char CurrentMissionFile[260];
// The mission's summary text (8191 characters).
extern char MissionSummary[8192];

// The steps, in the order SetUpSession runs them (set-up 1..21), then the
// tear-down's. Slots left null are skipped.
struct SessionStepsRecord {
  // Set-up.
  void (*resetJoystickHistory)();        // 1: button history word := 0xFFFFFF00
  void (*scaleCollisionTables)();        // 2
  void (*resetFlakZones)();              // 3
  void (*clearFlightCaches)();           // 4: autopilot off, case/tracer references, shape list head
  void (*createPools)();                 // 5
  void (*setEntityIdBase)();             // 6: local player number << 24, or 0
  void (*clearRevives)();                // 7
  void (*createEntityRegistry)();        // 8
  void (*clearMissionState)();           // 9
  void (*createWorldEventQueues)();      // 10
  void (*resetTypeLoader)();             // 11
  void (*armamentSyncCreate)();          // 12
  void (*resetEditSelection)();          // 13
  void (*createTriggerList)();           // 14
  void (*clearEditMultiSelection)();     // 15
  void (*soundMissionStart)();           // 16
  void (*clearFlightNameReservations)(); // 17
  void (*resetMissionClock)();           // 18: time factor 1.0, start 12:00:00
  void (*resetKeyboardState)();          // 19
  void (*loadBridges)();                 // 20
  void (*loadBuildings)();
  void (*loadAirbases)();
  void (*createDefaultWaypoint)();       // 21
  // Tear-down.
  void (*destroyWorldEventQueues)();     // before all else: they live in SimNoFree
  void (*resetKeyboardStateAtEnd)();
  void (*destroyEntityRegistry)();
  void (*armamentSyncFree)();
  void (*destroyTriggerList)();
  void (*radioShutdown)();
  void (*freePools)();                   // SimNoFree, SimShapeOther, SimShapeData, SimLiteUsage, SimHeavyUsage
  // What ClearMissionState clears of the editor and the scene.
  void (*clearEditorMissionState)();
  void (*clearSceneMissionState)();      // crater count, blackout, red-out, sun glare
  // What FreeMissionWaypoints tells the editor.
  void (*refreshEditorTriggerLists)();
  // The network's local-player operation: the local player number (its
  // top byte of new object ids); null outside a network session.
  int (*localPlayerNumber)();
};
// Filled with this program's steps; tests and later subsystems replace slots.
extern SessionStepsRecord SessionSteps;
// The steps as this program has them (what SessionSteps starts with).
SessionStepsRecord DefaultSessionSteps();

// Registers the mission data folders with the resource manager.
void RegisterMissionDataPaths();
// 1 when the session is live; 0 (with a message) when a step it depends on
// failed (pools, registry, event queues): it stops there and the caller
// tears down as always.
int SetUpSession();
void TearDownSession();
// 1 between a successful SetUpSession and TearDownSession.
int SessionLive();
// Before a mission is read: revive allowance (9999 in a network game, else
// 0), both waypoint tables emptied (the points are not freed; the default
// stays), cinema day 0, then ClearMissionState.
void ResetMissionTables();
// Clears the per-mission state the mission reader and the editor share.
void ClearMissionState();
// When the mission world is cleared: every flight point freed with its
// marker (the default stays), the player forgotten, the mission state and
// the summary cleared.
void FreeMissionWaypoints();
// Installs the services of the AI and the waypoints into the entity code
// and the world event dispatcher (once, at start-up). The higher mission
// rooms (the triggers) are installed by the spine.
void InstallSessionServices();

// What the flight frame calls of the mission code; filled by the trigger
// room at start-up. An empty slot does nothing.
struct MissionFlightSlotsRecord {
  void (*frame)(float step);  // once per flight frame, with the frame's step
  void (*missionEnd)();       // at the mission end, before the flight is left
};
extern MissionFlightSlotsRecord MissionFlightSlots;
