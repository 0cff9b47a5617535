// The crippled aircraft: the descent high up, the forced-landing point
// ahead (and beside it over rough ground), the nose-up recovery, the dead
// pilot's frozen controls and the stop on the wheels.
#include <cmath>

#include "ai/pilot/ground_attack.h"
#include "ai/pilot/pilot_brain.h"
#include "core/world/world_events.h"
#include "tests/ai/pilot_fixture.h"

namespace {

// Flat at the fixture's height, rough (a tilted normal) beyond z = 1000.
float RoughBeyond1000(const float* p, float* normal, uint32_t) {
  if (normal) {
    const bool rough = p[2] > 1000.0f;
    normal[0] = rough ? 0.3f : 0.0f;
    normal[1] = rough ? 0.954f : 1.0f;
    normal[2] = 0;
  }
  return world_test::GroundHeight;
}

class CrippledTest : public pilot_test::PilotTest {
 protected:
  AircraftEntity* Crippled(int32_t type, float height, float speed) {
    AircraftEntity* a = Plane(type, 0, 0, 1, height, speed);
    Brain(a)->state = PilotDestroyed;
    return a;
  }
  static float Along(const AircraftEntity* a, const float* p) {
    return std::hypot(p[0] - a->position[0], p[2] - a->position[2]);
  }
  static float Bearing(const AircraftEntity* a, const float* p) {
    return std::atan2(p[0] - a->position[0], p[2] - a->position[2]);
  }
};

TEST_F(CrippledTest, HighUpAFighterGlidesTo300AboveTheGroundAndABomberUnderFireSinks) {
  AircraftEntity* fighter = Crippled(SubtypeP51, 3000, 120);
  FlyDestroyed(Brain(fighter));
  const float* s = Brain(fighter)->steerPoint;
  EXPECT_NEAR(Along(fighter, s), 2000, 1);
  EXPECT_NEAR(s[1], world_test::GroundHeight + 300, 0.01f);
  EXPECT_FLOAT_EQ(Brain(fighter)->targetSpeed, 100);

  AircraftEntity* bomber = Crippled(SubtypeB17, 3000, 120);
  Plane(SubtypeBF109, 0, -600, 2, 3000);  // an enemy close behind
  ScanTargets(Brain(bomber), 1600, 1);
  ASSERT_NE(Brain(bomber)->enemyAircraft, nullptr);
  FlyDestroyed(Brain(bomber));
  EXPECT_NEAR(Brain(bomber)->steerPoint[1], bomber->position[1] - 500, 0.01f);
  EXPECT_FLOAT_EQ(Brain(bomber)->targetSpeed, 67);
}

TEST_F(CrippledTest, GlidingInItAimsFor1830AheadAnd113AboveTheGround) {
  FrameStep = 8.0f;  // every draw succeeds
  AircraftEntity* a = Crippled(SubtypeP51, 800, 70);
  FlyDestroyed(Brain(a));
  const float* s = Brain(a)->steerPoint;
  EXPECT_NEAR(Along(a, s), 1830.4f, 0.5f);
  EXPECT_NEAR(Bearing(a, s), 0.0f, 0.001f);
  EXPECT_NEAR(s[1] - world_test::GroundHeight, 113.0f, 0.1f);

  // Rough ground there: 1830 along 20 degrees to the left when the right
  // wing is the more damaged one.
  EntityHooks.terrainGetHeight = RoughBeyond1000;
  a->componentDamage[DamageRightWing] = 40;
  FlyDestroyed(Brain(a));
  EXPECT_NEAR(Along(a, s), 1830.4f, 0.5f);
  EXPECT_NEAR(Bearing(a, s), -0.34907f, 0.001f);
  EXPECT_NEAR(s[1] - world_test::GroundHeight, 2 * (56.52f - 10), 0.1f);
}

TEST_F(CrippledTest, ANoseFarUpTurnsItTowardThePointOnTheLowWingSide) {
  AircraftEntity* a = Crippled(SubtypeP51, 2000, 80);
  a->pitch = 0.8727f;  // 50 degrees
  a->roll = 0.3f;      // rolled right
  FlyDestroyed(Brain(a));
  const float* s = Brain(a)->steerPoint;
  EXPECT_NEAR(Along(a, s), 500, 0.5f);
  EXPECT_NEAR(Bearing(a, s), 1.57f, 0.001f);
  EXPECT_NEAR(s[1], a->position[1] - 2, 0.01f);
}

TEST_F(CrippledTest, ADeadPilotKeepsTheLastDeflections) {
  AircraftEntity* a = Crippled(SubtypeP51, 3000, 120);
  PilotBrain* b = Brain(a);
  b->pilotStatus = PilotDead;
  b->wantedRoll = 120;
  b->wantedPitch = -80;
  b->steerPoint[0] = 7;
  FlyDestroyed(b);
  EXPECT_FLOAT_EQ(b->wantedRoll, 120);
  EXPECT_FLOAT_EQ(b->wantedPitch, -80);
  EXPECT_FLOAT_EQ(b->steerPoint[0], 7);
}

TEST_F(CrippledTest, OnItsWheelsItStopsTheEnginesAndBrakesUnlessThePlayerFlies) {
  for (bool player : {false, true}) {
    AircraftEntity* a = Crippled(SubtypeP51, 0, 30);
    a->onWheels = 1;
    for (AircraftEngine& e : a->engines) e.running = 1;
    if (player) a->flags |= EntityFlagPlayer;  // no autopilot slot: the player flies
    Brain(a)->wantedRudder = 50;
    FlyDestroyed(Brain(a));
    EXPECT_EQ(a->engines[0].running, player ? 1 : 0);
    EXPECT_EQ(a->flightState->leftBrakeOn, player ? 0 : 1);
    EXPECT_EQ(a->flightState->rightBrakeOn, player ? 0 : 1);
    EXPECT_FLOAT_EQ(Brain(a)->wantedRudder, player ? 50 : 0);
  }
}

}  // namespace
