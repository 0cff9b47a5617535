// Whole runs on the ground plane with scripted controls: a take-off roll
// to flight, and a landing to a stop on the wheels.
#include <algorithm>
#include <cmath>

#include "core/input/key_commands.h"
#include "tests/flight/ground/ground_fixture.h"

namespace {

using ground_test::GroundTest;

class Scenario : public GroundTest {
 protected:
  void SetUp() override {
    GroundTest::SetUp();
    GetJoystickState() = {};
    AssistedControlsOn = 0;
  }
  void TearDown() override {
    GetJoystickState() = {};
    GroundTest::TearDown();
  }
};

TEST_F(Scenario, TakeOffRollThenLandingToAStop) {
  AircraftEntity* a = Make("P51");
  a->flags |= EntityFlagPlayer;
  StandOnWheels(a);
  GroundHooks.insideAnyAirfield = [](const float*) { return 1; };  // the runway
  JoystickStateRecord& stick = GetJoystickState();
  // Full power, the stick back once the tail flies.
  stick.throttle = -256;
  float t = 0, liftOff = -1;
  for (; t < 90 && a->position[1] < 30; t += FrameStep) {
    stick.y = a->speed > 45 ? 120 : 0;
    RunFrames(a, 1);
    if (liftOff < 0 && a->motionModel == MotionAirborne) liftOff = t;
  }
  ASSERT_GT(liftOff, 5);
  ASSERT_GE(a->position[1], 30);
  EXPECT_EQ(a->motionModel, MotionAirborne);
  EXPECT_GT(a->speed, 45);
  // Idle, a gentle glide back down holding the sink near 1.5 units/s, the
  // brakes on the wheels.
  stick.throttle = 256;
  float touchdown = -1, minVy = 0;
  int wheelsFrames = 0;
  for (float end = t + 240; t < end; t += FrameStep) {
    const bool wheels = a->motionModel == MotionOnWheels;
    if (wheels && touchdown < 0) touchdown = t;
    stick.y = wheels ? 0 : static_cast<int>(std::clamp((-1.5f - a->velocity[1]) * 40 + 40, 0.0f, 200.0f));
    a->flightState->leftBrakeOn = a->flightState->rightBrakeOn = wheels && a->speed < 30;
    if (!wheels) minVy = std::min(minVy, a->velocity[1]);
    RunFrames(a, 1);
    wheelsFrames = a->motionModel == MotionOnWheels ? wheelsFrames + 1 : 0;
    if (wheelsFrames > 20 && a->speed < 0.01f) break;
  }
  EXPECT_GT(touchdown, 0);
  EXPECT_EQ(a->motionModel, MotionOnWheels);
  EXPECT_LT(a->speed, 0.01f);
  EXPECT_GT(minVy, -6.25f);  // a touchdown the gear takes without damage
  for (int leg = 0; leg < 3; ++leg) EXPECT_EQ(GearDamage(a, leg), 0) << leg;
  EXPECT_EQ(a->totalDamage, 0);
  EXPECT_NEAR(a->roll, 0, 0.02f);
  EXPECT_NEAR(a->position[1], AircraftShapeRowOf(a->Subtype())[ShapeGearHeight] * ObjectScale * std::cos(a->pitch), 0.5f);
}

}  // namespace
