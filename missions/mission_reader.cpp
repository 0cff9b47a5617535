#include "missions/mission_reader.h"

#include <cstdio>

#include "core/text/file_helpers.h"
#include "core/resources/resource_manager.h"

CinemaStateRecord CinemaState = {};

int ReadMissionFile(const char* path, int32_t, int32_t) {
  if (!path || !path[0]) return 0;
  ClearMissionState();
  std::snprintf(CurrentMissionFile, sizeof CurrentMissionFile, "%s", path);
  char folder[FILE_PATH_MAX], name[FILE_PATH_MAX];
  if (FileExists(path) || ResolveDataPath(path, folder, name) != 0) return 1;
  std::fprintf(stderr, "Cannot find the mission file \"%s\".\n", path);
  return 0;
}
