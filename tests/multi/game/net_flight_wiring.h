// The start-up's wiring a networked flight of the namespace tests needs, as
// the program's start and the main loop's start install it: the program's
// slots, the motion policies, a network game with full-rate motion, and the
// memory pools with the world's pool. Shared by the two- and three-machine
// flights.
#pragma once

#include <string>

#include "app/application.h"
#include "core/base/memory_pools.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "multi/game/net_motion.h"

// Empty when all is in place, otherwise what is missing.
inline std::string InstallNetworkFlightWiring() {
  InstallProgramSlots();
  NetMotionInstallPolicies();
  NetworkGame = 1;
  Settings.HiFiDR = 1;
  if (!InitMemoryPools()) return "no pools";
  Pools::SimNoFree = CreateMemoryPool(0);
  return "";
}
