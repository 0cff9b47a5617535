// Feeds received network frames to the event dispatcher of a small world
// (see world_event_world.h) with every handler the program installs
// (damage, stores, parachutes, troops, reloads, the flight model, the
// brains, the triggers: the spine's own start-up).
#include "app/application.h"
#include "tests/fuzz/world_event_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return world_event_fuzz::FeedWorldEventFrames(data, size, InstallProgramSlots);
}
