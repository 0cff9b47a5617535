// Feeds received network frames to the event dispatcher of a small world
// (see world_event_world.h) with no handlers installed.
#include "tests/fuzz/world_event_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return world_event_fuzz::FeedWorldEventFrames(data, size, nullptr);
}
