#include "missions/mission_session.h"

#include <cstdio>
#include <cstring>

#include "core/world/entity_registry.h"
#include "core/text/file_helpers.h"
#include "core/resources/resource_manager.h"
#include "core/base/timer.h"

CinemaStateRecord CinemaState = {};
int32_t MissionLoaded = 0;
char CurrentMissionFile[260] = {};
MissionCallCounts MissionCalls = {};

void RegisterMissionDataPaths() { ++MissionCalls.registerPaths; }

void SetUpSession() {
  ++MissionCalls.setUpSession;
  CreateEntityRegistry();
  MissionClock = MissionClockTime{0.0f, 0, 12, 0};
  TimeFactor = 1.0f;
}

void ResetMissionTables() { ++MissionCalls.resetTables; }

int ReadMissionFile(const char* path, int32_t, int32_t) {
  ++MissionCalls.reads;
  if (!path || !path[0]) return 0;
  std::snprintf(CurrentMissionFile, sizeof CurrentMissionFile, "%s", path);
  char folder[FILE_PATH_MAX], name[FILE_PATH_MAX];
  if (FileExists(path) || ResolveDataPath(path, folder, name) != 0) return 1;
  std::fprintf(stderr, "Cannot find the mission file \"%s\".\n", path);
  return 0;
}
