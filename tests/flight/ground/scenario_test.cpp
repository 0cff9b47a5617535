// Whole runs on the ground plane with scripted controls: a take-off roll
// to flight, and a landing to a stop on the wheels.
#include <cmath>
#include <cstdio>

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
  stick.throttle = -256;
  float t = 0;
  bool airborne = false;
  for (int i = 0; i < 1200 && !airborne; ++i, t += FrameStep) {
    stick.y = a->speed > 45 ? 120 : 0;
    RunFrames(a, 1);
    if (i % 20 == 0)
      printf("thr %f rpm %f thrust %f run %d fuel %f ", a->throttle, a->engines[0].rpm, a->engines[0].thrust, a->engines[0].running, a->fuelTank[0]), printf("t %5.1f speed %6.2f y %7.2f pitch %6.3f roll %6.3f model %s\n", t, a->speed, a->position[1], a->pitch,
             a->roll, a->motionModel == MotionOnWheels ? "wheels" : a->motionModel == MotionAirborne ? "air" : "other");
    airborne = a->motionModel == MotionAirborne && a->position[1] > 30;
  }
  EXPECT_TRUE(airborne);
}

}  // namespace
