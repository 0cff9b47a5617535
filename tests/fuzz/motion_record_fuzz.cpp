// Feeds motion update records (76 bytes each) to a copy of another
// machine's aircraft, as the flight frame's network step does: each is
// received from the entity's owner and applied, and the copy is advanced a
// frame. Any values in the records must leave the copy's state usable.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/base/timer.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "multi/game/net_motion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static EntityType type{};
  type.category = CategoryAircraft;
  SetEntityIdBase(0);
  NetMotionInstallPolicies();
  GameTime = 1.0f;
  FrameStep = 0.02f;
  AircraftEntity copy;
  copy.type = &type;
  copy.id = 0x03000001;
  NetMotionState state{};
  NetMotionStateInit(&state, &copy);
  for (size_t at = 0; at + MotionUpdateRecordSize <= size; at += MotionUpdateRecordSize) {
    uint8_t record[MotionUpdateRecordSize];
    std::memcpy(record, data + at, sizeof record);
    std::memcpy(record, &copy.id, 4);
    NetMotionReceive(&state, record, MotionUpdateRecordSize, 3);
    NetMotionApplyPending(&state, CategoryAircraft);
    NetMotionUpdate(&state, &copy);
    GameTime += FrameStep;
  }
  // The extrapolation on its own, with a step taken from the input.
  if (size >= sizeof(MotionSample) + 4) {
    MotionSample s;
    std::memcpy(&s, data, sizeof s);
    float dt;
    std::memcpy(&dt, data + sizeof s, 4);
    NetMotionExtrapolate(&s, dt);
  }
  return 0;
}
