// The simulation session's set-up and tear-down and the mission tables.
#include "missions/session/session.h"

#include <vector>

#include <cstdio>

#include "ai/airfield/airbases.h"
#include "ai/brains/brains.h"
#include "core/world/bridges.h"
#include "core/text/command_line.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/input/key_commands.h"
#include "core/input/keyboard.h"
#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "core/resources/shape_cache.h"
#include "core/base/timer.h"
#include "core/world/world_events.h"
#include "flight/damage/flak.h"
#include "flight/ground/collision_tables.h"
#include "missions/session/results.h"
#include "missions/waypoints/waypoints.h"
#include "scene/effects/blackout.h"
#include "scene/effects/particles.h"
#include "scene/views.h"

// The start values match ResetMissionClock: noon, with no revives allowed or used.
MissionSettingsRecord MissionSettings = {12, 0, 0.0f, 0, 0, 0};
int32_t MissionLoaded = 0;
char CurrentMissionFile[260] = {};
char MissionSummary[8192] = {};

namespace {

constexpr int ShapeBlocksPerChunk = 100;
constexpr int32_t NetworkReviveAllowance = 9999;
// Set to 1 only when SetUpSession has run to its end, and back to 0 as soon as a set-up or
// tear-down begins.
int Live = 0;

// Only the shape pool hands out blocks of one size, that of a Shape; the other four are general
// pools.
void CreatePools() {
  Pools::SimNoFree = CreateMemoryPool(0);
  Pools::SimShapeData = CreateFixedMemoryPool(sizeof(Shape), ShapeBlocksPerChunk, 0);
  Pools::SimShapeOther = CreateMemoryPool(0);
  Pools::SimLiteUsage = CreateMemoryPool(0);
  Pools::SimHeavyUsage = CreateMemoryPool(0);
}

// The steps return nothing, so success is read from the pointers. This works for a second session
// because FreePools sets them back to null.
int PoolsMade() {
  return Pools::SimNoFree && Pools::SimShapeData && Pools::SimShapeOther && Pools::SimLiteUsage &&
         Pools::SimHeavyUsage;
}

void FreePools() {
  FreePool(Pools::SimNoFree);
  FreePool(Pools::SimShapeOther);
  FreePool(Pools::SimShapeData);
  FreePool(Pools::SimLiteUsage);
  FreePool(Pools::SimHeavyUsage);
  Pools::SimNoFree = Pools::SimShapeOther = Pools::SimShapeData = nullptr;
  Pools::SimLiteUsage = Pools::SimHeavyUsage = nullptr;
}

void ClearFlightCaches() {
  AutopilotOn = 0;
  // The shapes of the last session lived in its pools.
  ResetShapeCache();
}

void SetIdBase() {
  // The player number fills the top byte of the entity ids: player 3 gets the base 0x03000000.
  // That keeps ids made on different machines apart. Without a network slot the base is 0.
  uint32_t base = 0;
  if (SessionSteps.localPlayerNumber) base = static_cast<uint32_t>(SessionSteps.localPlayerNumber() & 0xFF) << 24;
  SetEntityIdBase(base);
}

// The scene's state of the last mission: its craters, and the blackout or
// redout it may have ended in. The sun glare keeps no state between frames.
void ClearSceneMissionState() {
  ClearCraters();
  ResetBlackout();
}

void ClearRevives() { MissionSettings.revivesUsed = 0; }
void MakeRegistry() { CreateEntityRegistry(); }
void MakeQueues() { CreateWorldEventQueues(); }

// Sets the stored start time and the running clock together, so that both say 12:00:00; changing
// one start value means changing the other.
void ResetMissionClock() {
  TimeFactor = 1.0f;
  MissionSettings.startHour = 12;
  MissionSettings.startMinute = 0;
  MissionSettings.startSecond = 0.0f;
  MissionClock = MissionClockTime{0.0f, 0, 12, 0};
}

void Bridges() { LoadBridges(); }
void Buildings() { LoadBuildings(); }
void Airbases() { LoadAirbases(); }

// An empty slot is skipped, which lets a program without editor, sound or radio run the same
// sequence.
void Run(void (*step)()) {
  if (step) step();
}

int Failed(const char* what) {
  std::fprintf(stderr, "The simulation session cannot be set up: %s.\n", what);
  return 0;
}

}  // namespace

// Holds the steps this code can supply itself; the remaining slots stay null through the value
// initialisation and are skipped by Run.
SessionStepsRecord DefaultSessionSteps() {
  SessionStepsRecord s{};
  s.clearFlightCaches = ClearFlightCaches;
  s.createPools = CreatePools;
  s.setEntityIdBase = SetIdBase;
  s.clearRevives = ClearRevives;
  s.createEntityRegistry = MakeRegistry;
  s.clearMissionState = ClearMissionState;
  s.createWorldEventQueues = MakeQueues;
  s.resetTypeLoader = ResetEntityTypes;
  s.resetMissionClock = ResetMissionClock;
  s.resetKeyboardState = ResetKeyboardState;
  s.loadBridges = Bridges;
  s.loadBuildings = Buildings;
  s.loadAirbases = Airbases;
  s.createDefaultWaypoint = CreateDefaultWaypoint;
  s.destroyWorldEventQueues = DestroyWorldEventQueues;
  s.resetKeyboardStateAtEnd = ResetKeyboardState;
  s.destroyEntityRegistry = DestroyEntityRegistry;
  s.freePools = FreePools;
  s.resetJoystickHistory = ResetJoystickButtonHistory;
  s.scaleCollisionTables = ScaleCollisionTables;
  s.resetFlakZones = ResetFlakZones;
  s.clearSceneMissionState = ClearSceneMissionState;
  // The network's local player, the armament sync list, the edit mode, the
  // trigger list, the mission sound, the editor's tables and the radio are
  // filled by their owners when the program starts.
  return s;
}

SessionStepsRecord SessionSteps = DefaultSessionSteps();

void RegisterMissionDataPaths() {
  static const char* const Patterns[] = {
      "DATA\\missions\\*.mis", "DATA\\campaigns\\*.mis", "DATA\\missions\\*.mpm", "UI\\*.TTF",
      "DATA\\marking*.bmp",    "<CD2>\\*.elb",           "DATA\\*.elb",
  };
  for (const char* pattern : Patterns) MountResourceFolder(pattern);
}

// The order matters: the pools come first because later steps allocate from them, then the
// registry and the event queues, and only then the map's objects and the default waypoint. Returns
// 1, or 0 at the first essential part that is absent.
int SetUpSession() {
  const SessionStepsRecord& s = SessionSteps;
  Live = 0;
  Run(s.resetJoystickHistory);
  Run(s.scaleCollisionTables);
  Run(s.resetFlakZones);
  Run(s.clearFlightCaches);
  Run(s.createPools);
  // Tests the result and not the step, so an empty createPools slot also ends here instead of
  // failing later at the first allocation.
  if (!PoolsMade()) return Failed("the session's memory pools cannot be created");
  Run(s.setEntityIdBase);
  Run(s.clearRevives);
  Run(s.createEntityRegistry);
  if (!EntityRegistryLive()) return Failed("the entity registry cannot be created");
  Run(s.clearMissionState);
  Run(s.createWorldEventQueues);
  if (!GetWorldEventQueue(0)) return Failed("the world event queue cannot be created");
  Run(s.resetTypeLoader);
  Run(s.armamentSyncCreate);
  Run(s.resetEditSelection);
  Run(s.createTriggerList);
  Run(s.clearEditMultiSelection);
  Run(s.soundMissionStart);
  Run(s.clearFlightNameReservations);
  Run(s.resetMissionClock);
  Run(s.resetKeyboardState);
  Run(s.loadBridges);
  Run(s.loadBuildings);
  Run(s.loadAirbases);
  Run(s.createDefaultWaypoint);
  // Last, so that SessionLive does not report a half-built session.
  Live = 1;
  return 1;
}

// The queues, the registry and the other owners are taken down while the pools still exist;
// freePools must stay behind them.
void TearDownSession() {
  const SessionStepsRecord& s = SessionSteps;
  Live = 0;
  Run(s.destroyWorldEventQueues);
  Run(s.resetKeyboardStateAtEnd);
  Run(s.destroyEntityRegistry);
  Run(s.armamentSyncFree);
  Run(s.destroyTriggerList);
  Run(s.radioShutdown);
  Run(s.freePools);
  // Nothing may point into the freed pools: the waypoints and the loaded
  // entity types went with SimNoFree, the cached shapes with SimShapeData.
  ForgetAllWaypoints();
  ResetEntityTypes();
  ResetShapeCache();
}

int SessionLive() { return Live; }

// Restores the settings that belong to one mission. The count of revives used is not among them;
// the clearRevives step of SetUpSession sets that to 0.
void ResetMissionTables() {
  // A network game gets an allowance of 9999, in effect no limit; otherwise it starts at 0.
  MissionSettings.reviveAllowance = NetworkGame ? NetworkReviveAllowance : 0;
  EmptyWaypointTables();
  MissionSettings.cinemaDay = 0;
  ClearMissionState();
}

// Shared by the set-up, ResetMissionTables and FreeMissionWaypoints. It works without a live
// session's editor, since an empty editor slot is skipped. MissionSummary is left as it is.
void ClearMissionState() {
  MissionLoaded = 0;
  CurrentMissionFile[0] = 0;
  Run(SessionSteps.clearEditorMissionState);
  Run(SessionSteps.clearSceneMissionState);
}

void FreeMissionWaypoints() {
  // Runs before the waypoints are freed, while the editor's lists can still look at them.
  Run(SessionSteps.refreshEditorTriggerLists);
  FreeFlightWaypoints();
  // Only the pointer is dropped; the entity itself is not deleted here.
  PlayerEntity = nullptr;
  ClearMissionState();
  MissionSummary[0] = 0;
}

MissionFlightSlotsRecord MissionFlightSlots = {};

void InstallSessionServices() {
  InstallBrainServices();
  // The world's event code reaches the division count through this hook, so until it is installed
  // CountDivisionLoss is not called from there.
  WorldEventHooks.countDivisionLoss = CountDivisionLoss;
  InstallWaypointServices();
}
