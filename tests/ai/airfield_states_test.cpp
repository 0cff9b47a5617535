// The pilot on its airfield: gear and flap levers with their jams, taxi
// and line-up, the take-off roll and climb-out, the landing circuit, the
// refused lander and the bail-out timeline.
#include <cmath>

#include "ai/pilot/gear_flaps.h"
#include "ai/pilot/waypoint_actions.h"
#include "tests/ai/airfield_fixture.h"

namespace {

using airfield_test::AirfieldTest;

// The values fit 0.75 * ((left / 100)^2 + (right / 100)^2), with a result below 0.25 cut to 0.
// Damage of 40 on both legs gives 0.24 and so 0, while 41 gives 0.25215. The result is not capped
// at 1: 100 on both legs gives 1.5.
TEST(LeverJamChance, GrowsWithTheSquareOfTheDamageAndIsNothingBelowAQuarter) {
  struct Case {
    float left, right, chance;
  } cases[] = {{0, 0, 0}, {40, 40, 0}, {41, 41, 0.25215f}, {60, 60, 0.54f}, {100, 0, 0.75f}, {100, 100, 1.5f}};
  for (const Case& c : cases) EXPECT_NEAR(LeverJamChance(c.left, c.right), c.chance, 1e-5f) << c.left << " " << c.right;
}

TEST_F(AirfieldTest, GearOnTwoLegsAt60JamsAboutHalfTheTimeAndWholeGearNever) {
  AircraftEntity* a = Plane(SubtypeP51, 0, 0, 1);
  int jams = 0;
  constexpr int Tries = 2000;
  for (int i = 0; i < Tries; ++i) {
    // Damage and lever are set again for each try, so that every toggle starts from the same
    // values and one jam does not change the odds of the next.
    a->componentDamage[DamageLeftGear] = a->componentDamage[DamageRightGear] = 60.0f;
    a->gearLever = 1;
    jams += ToggleGear(a) == 0;
  }
  // 0.54 is the chance for 60 on both legs. Over 2000 tries the standard deviation is about 0.011,
  // so a margin of 0.04 leaves more than three of them for bad luck.
  EXPECT_NEAR(static_cast<float>(jams) / Tries, 0.54f, 0.04f);
  a->componentDamage[DamageLeftGear] = a->componentDamage[DamageRightGear] = 0;
  a->lostPartMask = 0;
  for (int i = 0; i < 200; ++i) ASSERT_EQ(ToggleGear(a), 1);
  // Jammed while up: the damage word says so.
  a->gearLever = 0;
  // Damage of 200 on both legs gives a chance of 6, far above 1, so this toggle jams without
  // depending on luck.
  a->componentDamage[DamageLeftGear] = a->componentDamage[DamageRightGear] = 200.0f;
  EXPECT_EQ(ToggleGear(a), 0);
  EXPECT_TRUE(a->lostPartMask & GearJammedBit);
  EXPECT_EQ(a->gearLever, 0);
}

// Each call goes down at most one step of 7, 20 and 40, except that from 0 at a speed of 20 the
// flaps go straight to 20. From 7 or 20 the next step is taken at 70 but refused at 80, and 40 is
// the last.
TEST_F(AirfieldTest, FlapsStepDownBySpeedAndComeUpInOne) {
  AircraftEntity* a = Plane(SubtypeP51, 0, 0, 1);
  struct Case {
    uint8_t from;
    float speed;
    uint8_t to;
  } cases[] = {{0, 20, 20}, {0, 50, 7}, {7, 70, 20}, {7, 80, 7}, {20, 70, 40}, {20, 80, 20}, {40, 20, 40}};
  for (const Case& c : cases) {
    a->flapSetting = c.from;
    SetVelocity(a, 0, 0, c.speed);
    LowerFlapsStep(a);
    EXPECT_EQ(a->flapSetting, c.to) << int(c.from) << " at " << c.speed;
  }
  RaiseFlaps(a);
  EXPECT_EQ(a->flapSetting, 0);
}

// The P38 rows fit 10 for each unit of speed above 30: 35 gives 50 and 45 gives 150. The P51 has a
// step instead, from 0 at 44 to the full 150 at 45.
TEST_F(AirfieldTest, RotationPitchByTypeAndSpeedOnTheTakeOffRoll) {
  struct Case {
    int32_t type;
    float speed, pitch;
  } cases[] = {{SubtypeP38, 30, 0},   {SubtypeP38, 35, 50},   {SubtypeP38, 45, 150}, {SubtypeP51, 44, 0},
               {SubtypeP51, 45, 150}, {SubtypeME262, 45, 90}, {SubtypeME262, 52, 135}};
  for (const Case& c : cases) {
    AircraftEntity* a = Plane(c.type, AirbaseTable[florennes_].x - 100, AirbaseTable[florennes_].z, 1, 0, 0);
    a->yaw = AirbaseTable[florennes_].runwayHeading;
    SetVelocity(a, c.speed, 0, 0);
    a->motionModel = MotionOnWheels;
    PilotBrain* b = Brain(a);
    b->state = PilotTakeOff;
    b->airbaseIndex = florennes_;
    TakeOffState(b);
    EXPECT_EQ(b->wantedPitch, c.pitch) << c.type << " at " << c.speed;
    EXPECT_EQ(b->targetSpeed, 150.0f) << "nobody ahead: full speed";
    a->position[1] = -5000;  // out of the way of the next case
  }
}

TEST_F(AirfieldTest, AClimbOutPointWithin250SwitchesToPatrolInTheSameFrame) {
  float point[3];
  AirbasePoint(point, florennes_, -3500, 155, 23);  // an even slot's climb-out point
  // Starts 240 short of the point in x and level with it in z, just inside the switching distance.
  AircraftEntity* a = Plane(SubtypeP51, point[0] - 240, point[2], 1, 150);
  a->motionModel = MotionAirborne;
  PilotBrain* b = Brain(a);
  b->state = PilotTakeOff;
  b->airbaseIndex = florennes_;
  b->parkingSlot = 0;
  // One call must both notice the arrival and set the patrol state with its speed of 220; no
  // second frame is run before the checks.
  TakeOffState(b);
  EXPECT_EQ(b->state, PilotPatrol);
  EXPECT_EQ(b->targetSpeed, 220.0f);
  b->state = PilotTakeOff;
  a->position[0] -= 100;
  TakeOffState(b);
  EXPECT_EQ(b->state, PilotTakeOff) << "340 away it keeps climbing";
}

TEST_F(AirfieldTest, ReachingTheRunwaySpotLinesUpWithTakeOffFlapsAndHoldsForTheRelease) {
  float spot[3];
  // The spot is computed for the same slot, type and airbase that the brain gets below, so the
  // aircraft stands 3 from its own place.
  RunwaySpot(spot, 2, SubtypeP51, florennes_);
  AircraftEntity* a = Plane(SubtypeP51, spot[0] + 3, spot[2], 1, 0, 2);
  a->flapSetting = 40;
  PilotBrain* b = Brain(a);
  b->state = PilotOnGround;
  b->airbaseIndex = florennes_;
  b->parkingSlot = 2;
  b->legIndex = 2;
  TaxiState(b);
  EXPECT_EQ(b->legIndex, 3);
  EXPECT_EQ(Traffic.linedUp[florennes_], 1);
  // Raising goes to 0 in one move, and at a speed of 2 the single step down from there skips 7 and
  // reaches 20.
  EXPECT_EQ(a->flapSetting, 20) << "up from 40, then one step down";
  // Now on leg 3, the pilot keeps its state and its brakes on for as long as releaseWave does not
  // cover its slot; a value of 1 is enough for slot 2.
  TaxiState(b);
  EXPECT_EQ(b->state, PilotOnGround) << "held until the wave goes";
  EXPECT_EQ(a->flightState->leftBrakeOn, 1);
  Traffic.releaseWave[florennes_] = 1;
  TaxiState(b);
  EXPECT_EQ(b->state, PilotTakeOff);
}

TEST_F(AirfieldTest, TwoAircraftTaxiingNoseToTailKeepTheirDistanceAndTheRearOneCreeps) {
  // Both taxi east towards taxi point 1; the front one 40 ahead.
  float point[3];
  AirbasePoint(point, florennes_, 290, 0, 20);
  // The front aircraft is 300 from the point and the rear one 340, so the gap is 40 and the front
  // one lies in the rear one's direction of travel.
  AircraftEntity* front = Plane(SubtypeP51, point[0] + 300, point[2], 1, 0, 0);
  AircraftEntity* rear = Plane(SubtypeP51, point[0] + 340, point[2], 1, 0, 0);
  rear->yaw = front->yaw = -1.5708f;  // towards -x, where the point lies
  PilotBrain* b = Brain(rear);
  b->state = PilotOnGround;
  b->airbaseIndex = florennes_;
  b->legIndex = 1;
  // The same gap of 40 gives two answers because the limit depends on the rear aircraft's own
  // speed. Rolling at 3 it must stop, since 40 is under 45; at 1 it counts as stopped and may
  // creep, since 40 is over 25. The two limits keep it from switching between brake and throttle
  // at one distance.
  SetVelocity(rear, -3, 0, 0);
  TaxiState(b);
  EXPECT_EQ(b->targetSpeed, 0.0f) << "stops behind the other within 45";
  EXPECT_EQ(rear->flightState->leftBrakeOn, 1);
  SetVelocity(rear, -1, 0, 0);
  TaxiState(b);
  EXPECT_EQ(b->targetSpeed, 1.0f) << "creeps once stopped, nobody within 25";
  EXPECT_EQ(rear->flightState->leftBrakeOn, 0);
  // A gap of 20 is under the smaller limit too, so even creeping ends.
  front->position[0] = rear->position[0] - 20;
  TaxiState(b);
  EXPECT_EQ(b->targetSpeed, 0.0f) << "not with the other 20 ahead";
}

TEST_F(AirfieldTest, LandersFlyTheCircuitByTheirPlaceInTheQueue) {
  // Replaces the waypoint tracking: each aircraft is told that its waypoint is a landing 1000
  // away, and the other outputs stay unwritten.
  WaypointActionHooks.trackWaypoint = [](AircraftEntity*, int32_t*, int32_t*, float*, float* distance) {
    *distance = 1000.0f;
    return static_cast<int32_t>(WaypointLand);
  };
  const AirbaseRecord& r = AirbaseTable[florennes_];
  PilotBrain* brains[3];
  for (int i = 0; i < 3; ++i) {
    AircraftEntity* a = Plane(SubtypeP51, r.x + 2000, r.z + 3000 + 100 * i, 1, 600);
    a->motionModel = MotionAirborne;
    brains[i] = Brain(a);
    brains[i]->state = PilotReturnToBase;
    // Two calls are needed, because the first only asks for the landing and the steer point comes
    // with the second.
    ReturnToBaseState(brains[i]);  // the request
    ReturnToBaseState(brains[i]);  // the circuit
    EXPECT_EQ(brains[i]->landingCleared, 1);
  }
  // The place in the queue sets the first leg: 5 for the first aircraft and 7 for the third. The
  // later one is sent farther out, 7000 instead of 4000 in x, and higher, 710 instead of 610 above
  // the ground.
  EXPECT_EQ(brains[0]->legIndex, 5);
  EXPECT_EQ(brains[2]->legIndex, 7);
  // Leg 5 is row 5 (x mirrored at this field, z not); leg 7 is row 3 one
  // circuit (200) higher.
  EXPECT_FLOAT_EQ(brains[0]->steerPoint[0] - r.x, -4000.0f);
  EXPECT_FLOAT_EQ(brains[0]->steerPoint[2] - r.z, 1550.0f);
  EXPECT_FLOAT_EQ(brains[0]->steerPoint[1], 610.0f + world_test::GroundHeight);
  EXPECT_FLOAT_EQ(brains[2]->steerPoint[0] - r.x, -7000.0f);
  EXPECT_FLOAT_EQ(brains[2]->steerPoint[1], 510.0f + 200.0f + world_test::GroundHeight);
  EXPECT_EQ(brains[0]->targetSpeed, 165.0f);
  // The hook table is global, so the test empties it again itself.
  WaypointActionHooks = {};
}

TEST_F(AirfieldTest, ARefusedAxisPilotHeadsHomeInFreePatrol) {
  WaypointActionHooks.trackWaypoint = [](AircraftEntity*, int32_t*, int32_t*, float*, float* distance) {
    *distance = 10.0f;
    return static_cast<int32_t>(WaypointLand);
  };
  // Marks the last place in the landing queue as taken, so the first request is already refused
  // and one call is enough to leave the return to base.
  Traffic.landingLast[enna_] = LandingQueueLast;
  AircraftEntity* a = Plane(SubtypeBF109, AirbaseTable[enna_].x, AirbaseTable[enna_].z + 3000, 2, 600);
  PilotBrain* b = Brain(a);
  b->state = PilotReturnToBase;
  ReturnToBaseState(b);
  EXPECT_EQ(b->state, PilotFreePatrol);
  EXPECT_FLOAT_EQ(b->steerPoint[0], 436000.0f);
  EXPECT_FLOAT_EQ(b->steerPoint[1], 3048.0f);
  EXPECT_FLOAT_EQ(b->steerPoint[2], 70000.0f);
  WaypointActionHooks = {};
}

// Rolling alone is not enough, and being off the heading blocks the take-off even at speed; only
// fast rolling without that flag hands over to the take-off state. An aircraft that is already
// airborne needs none of the flags.
TEST_F(AirfieldTest, TheAutopilotTakesThePlayerOffOnlyRollingFastAlongTheRunway) {
  WorldEventHooks.playerAutopilot = [] { return 1; };
  AircraftEntity* p = Plane(SubtypeP51, AirbaseTable[florennes_].x, AirbaseTable[florennes_].z, 1, 0, 0);
  p->flags |= EntityFlagPlayer;
  PlayerEntity = p;
  p->motionModel = MotionOnWheels;
  PilotBrain* b = Brain(p);
  struct Case {
    uint32_t flags;
    int32_t state;
  } cases[] = {{TowerRolling, PilotOnGround},
               {TowerRolling | TowerRollingFast | TowerOffHeading, PilotOnGround},
               {TowerRolling | TowerRollingFast, PilotTakeOff}};
  for (const Case& c : cases) {
    // Set again for each case, since a case that takes off would leave the next one in the wrong
    // state.
    b->state = PilotOnGround;
    TowerSituationFlags = c.flags;
    AutopilotTakeoffCheck();
    EXPECT_EQ(b->state, c.state) << c.flags;
  }
  b->state = PilotOnGround;
  p->motionModel = MotionAirborne;  // already off the ground
  TowerSituationFlags = 0;
  AutopilotTakeoffCheck();
  EXPECT_EQ(b->state, PilotTakeOff);
  // The global must not keep pointing at an entity that belongs to this test.
  PlayerEntity = nullptr;
  WorldEventHooks.playerAutopilot = nullptr;
}

// Spots lie 29 apart in x and rows 30 apart in z. Index 8 returns to the first x, -200, with z
// down from 150 to 120, so a row holds eight.
TEST(LandedParking, TheNinthAircraftStartsTheSecondRow) {
  float spot[3];
  LandedParkingSpot(0, spot);
  EXPECT_EQ(spot[0], -200.0f);
  EXPECT_EQ(spot[2], 150.0f);
  LandedParkingSpot(1, spot);
  EXPECT_EQ(spot[0], -229.0f);
  LandedParkingSpot(8, spot);
  EXPECT_EQ(spot[0], -200.0f);
  EXPECT_EQ(spot[2], 120.0f);
}

// A time of -1 means that the event has not happened, which also lets the hooks keep only the
// first call.
struct BailOutLog {
  float canopy = -1, pilot = -1;
  int parachutes = 0;
};
// Global because the hook lambdas capture nothing and could not reach a local log.
BailOutLog Log;

TEST_F(AirfieldTest, AFighterLosesItsCanopyAfterTwoSecondsAndItsPilotAfterFourAndAV1NoParachute) {
  PilotSystemHooks.throwCanopy = [](SimEntity*, int32_t part, float) {
    EXPECT_EQ(part, CanopyPartCode);
    if (Log.canopy < 0) Log.canopy = GameTime;
  };
  PilotSystemHooks.spawnParachute = [](const float*, const float*, float, float, float, float lifetime, uint32_t) {
    EXPECT_EQ(lifetime, 50.0f);
    if (Log.pilot < 0) Log.pilot = GameTime;
    // Counted on each call, unlike the time, so a second parachute would show up in the check.
    ++Log.parachutes;
  };
  for (int32_t type : {SubtypeP51, SubtypeV1}) {
    Log = {};
    // With the clock back at 0 the logged times are seconds since the bail-out.
    GameTime = 0;
    AircraftEntity* a = Plane(type, 0, 0, 1);
    PilotBrain* b = Brain(a);
    b->BailOut();
    // The loop runs on after the pilot has left, to show that the later calls release nothing
    // more.
    for (int i = 0; i < 200; ++i) {
      GameTime += FrameTime;
      BailingOutState(b);
    }
    if (type == SubtypeV1) {
      EXPECT_EQ(Log.parachutes, 0);
      continue;
    }
    EXPECT_NEAR(Log.canopy, 2.0f, 0.11f) << "within two frames";
    EXPECT_NEAR(Log.pilot, 4.0f, 0.11f);
    EXPECT_EQ(Log.parachutes, 1);
    EXPECT_EQ(a->pilotAboard, 0);
    EXPECT_EQ(a->canopyState, 2);
    EXPECT_EQ(b->pilotStatus, PilotBailedOut);
  }
  PilotSystemHooks = {};
}

}  // namespace
