// The test world of the pilot tests: the world fixture plus the target-node
// pool, flight states for the aircraft, aircraft of any type (the test data
// has only two aircraft types, so others are copies with another subtype),
// a contact radius per type and a fixed frame step.
#pragma once

#include <cmath>
#include <deque>

#include "ai/pilot/combat_helpers.h"
#include "ai/pilot/pilot_brain.h"
#include "core/world/world_events.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "flight/model/flight_records.h"
#include "tests/ai/world_fixture.h"

namespace pilot_test {

inline const float* ShapeRow(int32_t) {
  static const float row[16] = {5.0f};
  return row;
}

class PilotTest : public world_test::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Pools::SimHeavyUsage = CreateMemoryPool(0);
    PilotHooks = {};
    MissionKills = {};
    PilotHooks.shapeRow = ShapeRow;
    FrameTime = FrameStep = 0.05f;
    SeedRandom(7);
  }
  void TearDown() override {
    PilotHooks = {};
    FrameTime = FrameStep = 0;
    WorldTest::TearDown();
  }

  // A registered aircraft of that subtype with a pilot brain, flying level
  // along +z at `speed`, `height` above the ground of the world fixture.
  AircraftEntity* Plane(int32_t subtype, float x, float z, int side = 1, float height = 1000.0f,
                        float speed = 150.0f) {
    AircraftEntity* a = Spawn<AircraftEntity>("P51", x, z, side);
    types_.push_back(*a->type);
    types_.back().subtype = subtype;
    a->type = &types_.back();
    a->flightState = static_cast<FlightState*>(AllocBlock(Pools::SimHeavyUsage, sizeof(FlightState), 0));
    *a->flightState = FlightState{};
    a->position[1] = world_test::GroundHeight + height;
    SetVelocity(a, 0, 0, speed);
    a->AttachBrain(0);
    return a;
  }
  static void SetVelocity(AircraftEntity* a, float vx, float vy, float vz) {
    a->velocity[0] = vx;
    a->velocity[1] = vy;
    a->velocity[2] = vz;
    a->speed = std::sqrt(vx * vx + vy * vy + vz * vz);
    a->flightState->indicatedAirspeed = a->speed;
  }
  static PilotBrain* Brain(AircraftEntity* a) { return PilotBrainOf(a); }

 private:
  std::deque<EntityType> types_;
};

}  // namespace pilot_test
