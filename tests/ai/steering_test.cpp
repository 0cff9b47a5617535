#include <cmath>

#include "ai/pilot/pilot_brain.h"
#include "tests/ai/pilot_fixture.h"

using namespace pilot_test;

namespace {

class SteeringTest : public PilotTest {
 protected:
  void SetUp() override {
    PilotTest::SetUp();
    a = Plane(SubtypeP51, 0, 0);
    b = Brain(a);
  }
  // A steering point 5 km out at `angle` right of the velocity, level.
  void PointAt(float angle) {
    b->steerPoint[0] = 5000.0f * std::sin(angle);
    b->steerPoint[1] = a->position[1];
    b->steerPoint[2] = 5000.0f * std::cos(angle);
  }
  AircraftEntity* a = nullptr;
  PilotBrain* b = nullptr;
};

TEST_F(SteeringTest, RudderFollowsTheHeadingErrorPushedPastTheDeadBand) {
  PointAt(0);
  b->SteerToPoint();
  EXPECT_EQ(b->wantedRudder, 0.0f);  // zero is not pushed away
  EXPECT_EQ(b->controlMode, ControlSteady);
  PointAt(0.01f);
  b->SteerToPoint();
  EXPECT_NEAR(b->wantedRudder, 18.8198f, 1e-3f);  // 0.01 x 381.98312 = 3.8198, pushed out by 15
  EXPECT_GT(b->wantedRoll, 0.0f);  // banks right toward it
  PointAt(-0.5f);
  b->SteerToPoint();
  // The error is clamped to 0.12217 rad (7 degrees): -0.12217 x 381.98312
  // = -46.6669, pushed out by 15.
  EXPECT_NEAR(b->wantedRudder, -61.6669f, 1e-3f);
  EXPECT_EQ(b->controlMode, ControlCorrecting);
  EXPECT_LT(b->wantedRoll, 0.0f);
}

TEST_F(SteeringTest, SteerToPointClimbsTowardAHigherPoint) {
  PointAt(0);
  b->steerPoint[1] += 300;
  b->SteerToPoint();
  EXPECT_GT(b->wantedPitch, 14.0f);
  b->steerPoint[1] -= 600;
  b->SteerToPoint();
  EXPECT_LT(b->wantedPitch, -14.0f);
}

TEST_F(SteeringTest, BankLimitNearTheGroundStopsACannedRoll) {
  // A roll past the limit drops the manoeuvre into the pull-up, which,
  // with the path ahead clear, hands back at once (mode 2, target speed 150).
  struct Case {
    float height, rollToGo;
    bool dropped;
  } cases[] = {
      {100, 1.2f, false},  // limit 1.228
      {100, 1.25f, true},
      {300, 3.0f, false},  // 3.68 above the full bank: no limit
  };
  for (const Case& c : cases) {
    a->position[1] = world_test::GroundHeight + c.height;
    SetVelocity(a, 0, 0, 60);  // slow: the look-ahead horizon stays short and clear
    b->state = PilotTurnFight;
    b->StartCannedManeuver(3);
    b->rollToGo = c.rollToGo;
    b->RunCannedManeuver();
    EXPECT_EQ(b->controlMode, c.dropped ? ControlCorrecting : ControlCanned) << c.height << " " << c.rollToGo;
    EXPECT_FLOAT_EQ(b->targetSpeed, c.dropped ? 150.0f : 260.0f);
  }
}

TEST_F(SteeringTest, AngleOfAttackUnloadHasHysteresis) {
  PointAt(0.3f);
  for (bool pursue : {false, true}) {
    b->controlMode = ControlSteady;
    b->wantedPitch = 200;
    a->flightState->alpha = 16.3f;
    if (pursue)
      b->PursueToPoint(4.0f);
    else
      b->SteerToPoint();
    EXPECT_EQ(b->controlMode, ControlUnload);
    EXPECT_EQ(b->wantedRoll, 0.0f);
    EXPECT_LT(b->wantedPitch, 200.0f);  // a pull is let off
    a->flightState->alpha = 14.0f;      // still above 13.5
    b->Think();
    EXPECT_EQ(b->controlMode, ControlUnload);
    a->flightState->alpha = 13.4f;
    b->Think();
    EXPECT_EQ(b->controlMode, ControlCorrecting);
  }
  a->flightState->alpha = 16.1f;
  b->controlMode = ControlSteady;
  b->SteerToPoint();
  EXPECT_NE(b->controlMode, ControlUnload);
}

TEST_F(SteeringTest, TerrainPullUpHoldsUntilThePathIsClear) {
  a->position[1] = world_test::GroundHeight + 300;
  SetVelocity(a, 0, -60, 140);  // heading for the ground within the horizon
  a->roll = 0.5f;
  PointAt(0);
  b->SteerToPoint();
  EXPECT_EQ(b->controlMode, ControlTerrainPullUp);
  for (int i = 0; i < 20; ++i) b->Think();
  EXPECT_EQ(b->controlMode, ControlTerrainPullUp);
  EXPECT_GT(b->wantedPitch, 150.0f);  // pulling toward full
  EXPECT_LT(b->wantedRoll, 0.0f);     // rolling wings level
  EXPECT_FLOAT_EQ(b->targetSpeed, 150.0f);
  SetVelocity(a, 0, 10, 150);
  b->Think();
  EXPECT_EQ(b->controlMode, ControlCorrecting);
  // Take-off and landing do not look ahead.
  SetVelocity(a, 0, -60, 140);
  b->controlMode = ControlSteady;
  b->state = PilotReturnToBase;
  b->SteerToPoint();
  EXPECT_NE(b->controlMode, ControlTerrainPullUp);
}

TEST_F(SteeringTest, ChainedRowsAndDecayingRows) {
  b->StartCannedManeuver(0);
  for (int i = 0; i < 100 && b->maneuverRow == 0; ++i) {
    b->RunCannedManeuver();
    EXPECT_EQ(b->controlMode, ControlCanned);
  }
  EXPECT_EQ(b->maneuverRow, 1);  // row 0 goes on into row 1 without leaving mode 4
  EXPECT_EQ(b->controlMode, ControlCanned);
  EXPECT_FLOAT_EQ(b->rollToGo, -2.54f);
  EXPECT_EQ(b->chainFlag, 0);

  b->wantedRoll = 200;
  b->wantedPitch = -100;
  b->StartCannedManeuver(8);
  int frames = 0;
  while (b->controlMode == ControlCanned && frames < 1000) {
    b->RunCannedManeuver();
    ++frames;
  }
  // 2.5 s at 0.05 s: fifty steps of 0.05 in floats leave a hair (1.3e-6 s)
  // of the 2.5, so a 51st frame ends it.
  EXPECT_EQ(frames, 51);
  EXPECT_EQ(b->controlMode, ControlCorrecting);
  // Every frame but the last halves the wants per second: 50 frames of
  // 0.05 s are 2.5 s, 200 x 0.5^2.5 = 200 x 0.176777 = 35.355.
  EXPECT_NEAR(b->wantedRoll, 35.355f, 0.01f);
  EXPECT_FLOAT_EQ(b->targetSpeed, 375.0f);
}

TEST_F(SteeringTest, CannedRollIsFlownByTheBodyRate) {
  b->StartCannedManeuver(5);  // roll 0.28, pull 0.44
  b->RunCannedManeuver();
  EXPECT_GT(b->wantedRoll, 0.0f);
  EXPECT_GT(b->wantedPitch, 0.0f);
  a->flightState->rollRate = 0.56f;  // both angles flown in half a second
  a->flightState->pitchRate = 0.88f;
  for (int i = 0; i < 8; ++i) b->RunCannedManeuver();
  EXPECT_EQ(b->controlMode, ControlCanned);
  for (int i = 0; i < 2; ++i) b->RunCannedManeuver();
  EXPECT_EQ(b->controlMode, ControlCorrecting);
  EXPECT_NEAR(b->rollToGo, 0.0f, 1e-4f);
}

TEST_F(SteeringTest, HeadingTurnEndsWithinFiveDegrees) {
  a->yaw = 0.5f;
  b->StartCannedManeuver(HeadingTurnRow);
  b->timeLeft = 0.5f + 0.08f;  // the wanted heading
  b->RunCannedManeuver();
  EXPECT_EQ(b->controlMode, ControlSteady);
  b->StartCannedManeuver(HeadingTurnRow);
  b->timeLeft = 1.5f;
  b->RunCannedManeuver();
  EXPECT_EQ(b->controlMode, ControlCanned);
  EXPECT_GT(b->wantedRoll, 0.0f);  // toward a 30 degree right bank
  EXPECT_NEAR(b->rollToGo, 0.5236f, 1e-4f);
  EXPECT_FLOAT_EQ(b->targetSpeed, 230.0f);
}

TEST_F(SteeringTest, ThrottleFollowsTheTargetSpeed) {
  b->state = PilotOnGround;
  SetVelocity(a, 0, 0, 10);
  b->targetSpeed = 0;  // stopping on the ground brakes five times as hard
  b->HoldTargetSpeed();
  // Rate 2 x (10 - 0) m/s, five times: 100 a second, 5 in a frame of 0.05 s.
  EXPECT_NEAR(b->wantedThrottle, 5.0f, 1e-4f);
  b->wantedThrottle = 0;
  b->targetSpeed = 10;  // 10 mph = 4.47 m/s
  b->HoldTargetSpeed();
  EXPECT_NEAR(b->wantedThrottle, 0.553f, 1e-4f);  // 2 x (10 - 4.47) = 11.06 a second, x 0.05

  b->state = PilotPatrol;
  b->wantedThrottle = 0;
  b->targetSpeed = 400;  // 178.8 m/s wanted at 10 m/s: full power side
  a->engineCount = 1;
  a->engines[0].running = 0;
  a->flapSetting = 20;
  SetVelocity(a, 0, 0, 70);
  b->HoldTargetSpeed();
  EXPECT_LT(b->wantedThrottle, 0.0f);
  EXPECT_EQ(a->engines[0].running, 1);
  EXPECT_FLOAT_EQ(b->wantedFlap, 20.0f);
  EXPECT_EQ(a->flapSetting, 0);  // flaps up at speed
  for (int i = 0; i < 200; ++i) b->HoldTargetSpeed();
  EXPECT_FLOAT_EQ(b->wantedThrottle, -255.0f);
}

TEST_F(SteeringTest, PursuitBanksThePointOverheadWithinTheLoadLimit) {
  PointAt(1.2f);  // well to the right
  b->state = PilotTurnFight;
  for (int i = 0; i < 40; ++i) b->PursueToPoint(4.0f);
  EXPECT_GT(b->wantedRoll, 200.0f);
  EXPECT_EQ(b->controlMode, ControlCorrecting);
  a->loadFactor = 6.0f;  // past the limit: the pull eases off
  const float before = b->wantedPitch;
  b->PursueToPoint(4.0f);
  EXPECT_LT(b->wantedPitch, before + 1e-3f);
  PointAt(0.0f);
  a->loadFactor = 1.0f;
  b->state = PilotPatrol;
  b->PursueToPoint(3.0f);
  EXPECT_EQ(b->controlMode, ControlSteady);
}

TEST_F(SteeringTest, RocketPairsKeepFiringThroughARecovery) {
  static int pairs;
  pairs = 0;
  PilotHooks.armRocketPair = [](SimEntity*) { ++pairs; };
  PilotHooks.hasRockets = [](SimEntity*) { return pairs < 2 ? 1 : 0; };
  b->step = 7;
  b->timer = 0.01f;
  b->controlMode = ControlUnload;
  b->Recover();
  EXPECT_EQ(pairs, 1);
  EXPECT_FLOAT_EQ(b->timer, 0.33f);
  EXPECT_EQ(b->step, 7);
  b->timer = 0;
  b->controlMode = ControlUnload;
  b->Recover();
  EXPECT_EQ(pairs, 2);
  EXPECT_EQ(b->step, 3);  // none left
}

TEST_F(SteeringTest, LeadSteeringPointDoublesTheBearingError) {
  PointAt(0.2f);
  b->LeadSteeringPoint();
  EXPECT_NEAR(std::atan2(b->steerPoint[0], b->steerPoint[2]), 0.4f, 1e-4f);
  EXPECT_NEAR(std::hypot(b->steerPoint[0], b->steerPoint[2]), 5000.0f, 0.1f);
}

}  // namespace
