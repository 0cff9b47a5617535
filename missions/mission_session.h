// The mission services the application spine calls. Least form until the
// mission subsystem arrives: the session set-up makes the entity registry,
// the mission reader only checks that the file is there and remembers its
// name, and the cinema state is two flags.
#pragma once

#include <cstdint>

#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"

struct CinemaStateRecord {
  int32_t cinema;      // a cinema runs
  int32_t cinemaFade;  // the cinema fade runs
};
extern CinemaStateRecord CinemaState;

// 1 once a mission was read into the world.
extern int32_t MissionLoaded;

// Registers the mission data patterns with the resource manager.
void RegisterMissionDataPaths();
// Before a mission: the entity registry, mission clock 12:00, time factor 1.
void SetUpSession();
void ResetMissionTables();

// Counters of the calls above, for tests.
struct MissionCallCounts {
  int32_t registerPaths, setUpSession, resetTables, reads;
};
extern MissionCallCounts MissionCalls;
