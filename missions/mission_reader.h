// The mission reader as the application spine calls it: the mission file
// reader and the cinema state.
#pragma once

#include <cstdint>

#include "missions/files/mission_reader.h"
#include "missions/session/session.h"

struct CinemaStateRecord {
  int32_t cinema;      // a cinema runs
  int32_t cinemaFade;  // the cinema fade runs
};
extern CinemaStateRecord CinemaState;
