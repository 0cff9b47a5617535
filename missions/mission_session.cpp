/*
 * Counts the calls made to the mission services. Only the session set-up does more: it creates the
 * entity registry, then sets the mission clock and the time factor.
 */
#include "missions/mission_session.h"

#include <cstdio>
#include <cstring>

#include "core/world/entity_registry.h"
#include "core/text/file_helpers.h"
#include "core/resources/resource_manager.h"
#include "core/base/timer.h"

CinemaStateRecord CinemaState = {};
int32_t MissionLoaded = 0;
MissionCallCounts MissionCalls = {};

void RegisterMissionDataPaths() { ++MissionCalls.registerPaths; }

void SetUpSession() {
  ++MissionCalls.setUpSession;
  CreateEntityRegistry();
  MissionClock = MissionClockTime{0.0f, 0, 12, 0};
  TimeFactor = 1.0f;
}

void ResetMissionTables() { ++MissionCalls.resetTables; }
