// The wheel model: rest, hard landings, friction, the tail lever, the V1.
#include <cmath>

#include "core/input/key_commands.h"
#include "flight/ground/wheels.h"
#include "tests/flight/ground/ground_fixture.h"

namespace {

using ground_test::GroundTest;

class Wheels : public GroundTest {};

TEST_F(Wheels, AnAircraftAtRestStaysAtRestAtItsGroundPitch) {
  for (const char* type : {"P51", "P38", "BF109"}) {
    SCOPED_TRACE(type);
    AircraftEntity* a = Make(type);
    StandOnWheels(a);
    a->flags |= EntityFlagPlayer;  // the player's stick: throttle closed, engines idling
    // The stick record is shared by the whole program, so it is cleared before the throttle is set
    // here and again after the loop; otherwise the closed throttle would carry over into later
    // tests.
    GetJoystickState() = {};
    GetJoystickState().throttle = 256;
    const float y = a->position[1];
    RunFrames(a, 200);  // 10 s
    EXPECT_EQ(a->motionModel, MotionOnWheels);
    EXPECT_NEAR(a->speed, 0, 1e-3f);
    EXPECT_NEAR(a->velocity[0], 0, 1e-3f);
    EXPECT_NEAR(a->velocity[2], 0, 1e-3f);
    EXPECT_NEAR(a->pitch, AircraftShapeRowOf(a->Subtype())[ShapeGroundPitch], 0.01f);
    EXPECT_NEAR(a->roll, 0, 1e-3f);
    EXPECT_NEAR(a->position[1], y, 0.02f);
    for (int leg = 0; leg < 3; ++leg) EXPECT_EQ(GearDamage(a, leg), 0);
    UnregisterEntity(a, 1, 1);
  }
  GetJoystickState() = {};
}

TEST_F(Wheels, ATouchdownAtSevenDamagesEachLegInContactByAboutOneAndAHalf) {
  // The band for 7 units/s is 1.5 plus or minus 5 percent. The case at exactly 6.25 pins the limit
  // itself as harmless: damage starts only beyond it.
  struct Case {
    float vy, low, high;
  } cases[] = {{-7, 1.425f, 1.575f}, {-6, 0, 0}, {-6.25f, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vy);
    AircraftEntity* a = Make("P51");
    StandOnWheels(a);
    // With entry 2 cleared, the third leg must stay undamaged at every sink speed, so damage
    // depends on contact and not on the fall alone.
    WheelContactKinds[2] = 0;  // the tail wheel is still in the air
    a->velocity[1] = c.vy;
    ground_test::DamageCalls.clear();
    MotionOnWheels(a, 0.02f);
    for (int leg = 0; leg < 2; ++leg) {
      EXPECT_GE(GearDamage(a, leg), c.low);
      EXPECT_LE(GearDamage(a, leg), c.high);
    }
    EXPECT_EQ(GearDamage(a, 2), 0);
    UnregisterEntity(a, 1, 1);
  }
}

TEST_F(Wheels, FrictionOfBrakesAirfieldsAndSideslip) {
  // The last case mixes two blends. Off the airfield 5.5 is half of 11 units/s, so rolling
  // friction lies midway between 0.15 and 0.21, at 0.18. A sideslip of 30 degrees then goes a
  // quarter of the way (sine squared) to the sideways 0.75, giving 0.3225.
  struct Case {
    bool brakes, airfield;
    float speed, beta, friction;
  } cases[] = {
      {true, true, 0.5f, 0, 1.5f},     // both brakes below 1 unit/s
      {true, false, 1.0f, 0, 0.75f},   //
      {false, true, 20, 0, 0.07f},     // rolling on the airfield
      {false, false, 20, 0, 0.21f},    // and off it
      {false, false, 0, 0, 0.15f},     // lowered below 11 units/s
      {false, true, 20, 1.5707963f, 0.75f},  // sliding sideways
      {false, false, 5.5f, 0.5235988f, 0.18f + 0.25f * (0.75f - 0.18f)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(WheelFriction(c.brakes, c.airfield, c.speed, c.beta), c.friction, 1e-5f)
        << c.brakes << c.airfield << " " << c.speed << " " << c.beta;
}

// The fade is linear from full at 27 to nothing at 72: at 49.5 the factor is 22.5 / 45 = 0.5.
// Unclamped, 90 would give 0.8 x -0.4 = -0.32.
TEST_F(Wheels, TheMainWheelLeverFadesWithTheTailFlow) {
  EXPECT_FLOAT_EQ(MainWheelLever(0.8f, 27, true), 0.8f);
  EXPECT_NEAR(MainWheelLever(0.8f, 49.5f, true), 0.4f, 1e-5f);
  EXPECT_NEAR(MainWheelLever(0.8f, 72, true), 0, 1e-5f);
  EXPECT_EQ(MainWheelLever(0.8f, 90, true), 0);     // no negative lever for a tail wheel
  EXPECT_EQ(MainWheelLever(-0.8f, 90, false), 0);   // nor a positive one for a nose wheel
  EXPECT_NEAR(MainWheelLever(-0.8f, 49.5f, false), -0.4f, 1e-5f);
}

TEST_F(Wheels, AV1OnItsWheelsExplodesAndIsRemoved) {
  AircraftEntity* v1 = Make("V1");
  StandOnWheels(v1);
  // The result is dropped on purpose: this takes out events posted during set-up, so the counts
  // below belong to the one wheel step.
  Events();
  MotionOnWheels(v1, 0.02f);
  std::vector<ground_test::Posted> all = Events();
  auto blasts = OfCode(all, EventExplosion);
  auto removals = OfCode(all, EventEntityRemoved);
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(blasts[0].Word(0)), v1->id);
  EXPECT_EQ(blasts[0].Word(1), SubtypeV1);
  EXPECT_FLOAT_EQ(blasts[0].Float(2), 1870.0f);
  ASSERT_EQ(removals.size(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(removals[0].Word(0)), v1->id);
}

}  // namespace
