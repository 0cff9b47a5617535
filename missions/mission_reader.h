// The mission reader as the application spine calls it. Least form until
// the mission file reader arrives: it only checks that the file is there
// and remembers its name, and the cinema state is two flags.
#pragma once

#include <cstdint>

#include "missions/session/session.h"

struct CinemaStateRecord {
  int32_t cinema;      // a cinema runs
  int32_t cinemaFade;  // the cinema fade runs
};
extern CinemaStateRecord CinemaState;

// Reads a mission file into the world: 1, or 0 (with a message on stderr)
// when the file cannot be found.
int ReadMissionFile(const char* path, int32_t mode, int32_t slot);
