// The mission services the application spine calls. Least form until the
// mission subsystem arrives: the session set-up makes the entity registry,
// the mission reader only checks that the file is there and remembers its
// name, and the cinema state is two flags.
#pragma once

#include <cstdint>

struct CinemaStateRecord {
  int32_t cinema;      // a cinema runs
  int32_t cinemaFade;  // the cinema fade runs
};
extern CinemaStateRecord CinemaState;

// 1 once a mission was read into the world.
extern int32_t MissionLoaded;
// The current mission file name (the last one read).
extern char CurrentMissionFile[260];

// Registers the mission data patterns with the resource manager.
void RegisterMissionDataPaths();
// Before a mission: the entity registry, mission clock 12:00, time factor 1.
void SetUpSession();
void ResetMissionTables();
// Reads a mission file into the world: 1, or 0 (with a message on stderr)
// when the file cannot be found.
int ReadMissionFile(const char* path, int32_t mode, int32_t slot);

// Counters of the calls above, for tests.
struct MissionCallCounts {
  int32_t registerPaths, setUpSession, resetTables, reads;
};
extern MissionCallCounts MissionCalls;
