// The ground unit brain: gun laying at its traverse rate, the trigger
// tolerance, the ranges at which targets may be fought, the choice of a
// near target, heavy flak skipping long frames, the end of a damaged
// vehicle's thinking, the scatter under fire and the words the vehicle
// mover reads.
#include <cmath>

#include "ai/ground/ground_brain.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "core/world/armament.h"
#include "core/world/vehicle_motion.h"
#include "tests/ai/pilot_fixture.h"

namespace {

class GroundBrainTest : public pilot_test::PilotTest {
 protected:
  void SetUp() override {
    PilotTest::SetUp();
    for (int& t : IntervalTickFlags) t = 0;
    for (int& t : BlinkToggles) t = 1;
  }
  void TearDown() override {
    for (int& t : IntervalTickFlags) t = 0;
    PilotTest::TearDown();
  }

  // A vehicle of the type with a ground brain and one gun (id 0) that
  // traverses freely and lifts 0..0.6 rad.
  VehicleEntity* Unit(const char* type, float x, float z, int side) {
    VehicleEntity* v = Spawn<VehicleEntity>(type, x, z, side);
    v->position[1] = world_test::GroundHeight;
    v->AttachBrain(1);
    InitVehicleMotion(v);
    auto* arm = static_cast<Armament*>(AllocBlock(Pools::SimNoFree, sizeof(Armament), POOL_ZERO_INIT));
    auto* gun = static_cast<GunNode*>(AllocBlock(Pools::SimNoFree, sizeof(GunNode), POOL_ZERO_INIT));
    new (arm) Armament{};
    new (gun) GunNode{};
    gun->gunId = 0;
    gun->ammunition = 100;
    gun->yawMax = 9, gun->yawMin = -9, gun->pitchMax = 0.6f, gun->pitchMin = 0;
    arm->owner = v;
    arm->guns = gun;
    v->armament = arm;
    return v;
  }
  static GroundBrain* BrainOf(VehicleEntity* v) { return dynamic_cast<GroundBrain*>(v->controller); }
  static GunNode* Gun(VehicleEntity* v) { return v->armament->FindGun(0); }
  static TargetNode* Listed(GroundBrain* b, SimEntity* e, TargetNode** list) {
    TargetNode* n = NewTargetNode(e, *list);
    *list = n;
    return n;
  }
};

TEST_F(GroundBrainTest, TheGunTraversesAtItsRateAndFiresWithinHalfARadian) {
  VehicleEntity* tank = Unit("KINGTIGER", 0, 0, 2);
  // An enemy 1 rad to the right of the gun, level with it.
  VehicleEntity* enemy = Unit("SHERMANM4", 500 * std::sin(1.0f), 500 * std::cos(1.0f), 1);
  GroundBrain* b = BrainOf(tank);
  TargetNode* n = Listed(b, enemy, &b->enemyVehicles);
  ASSERT_TRUE(BearingToTarget(b, n));
  b->target = static_cast<int32_t>(enemy->id);
  FrameStep = 0.5f;
  b->AimGun(n, Gun(tank));
  EXPECT_NEAR(Gun(tank)->mountYaw, 0.6f, 0.002f) << "1.2 rad/s for half a second";
  EXPECT_EQ(Gun(tank)->trigger, 1) << "0.4 rad left is within the tolerance";

  // 1.2 rad off: 0.6 left after the frame, the trigger is let go.
  Gun(tank)->mountYaw = -0.2f;
  b->AimGun(n, Gun(tank));
  EXPECT_NEAR(Gun(tank)->mountYaw, 0.4f, 0.002f);
  EXPECT_EQ(Gun(tank)->trigger, 0);
}

TEST_F(GroundBrainTest, ClampingKeepsTheMountInItsLimitsAndReportsBigCorrections) {
  GunNode g{};
  g.yawMax = 0.5f, g.yawMin = -0.5f, g.pitchMax = 0.6f, g.pitchMin = 0;
  g.mountYaw = 0.7f, g.mountPitch = 0.3f;
  EXPECT_EQ(GroundBrain::ClampGun(&g), 0) << "0.2 rad is a small correction";
  EXPECT_FLOAT_EQ(g.mountYaw, 0.5f);
  g.mountYaw = 1.2f;
  EXPECT_EQ(GroundBrain::ClampGun(&g), 1);
  g.mountPitch = -0.2f;
  GroundBrain::ClampGun(&g);
  EXPECT_FLOAT_EQ(g.mountPitch, 0.0f);
}

TEST_F(GroundBrainTest, TanksAreFoughtOutTo2640MetresAndAircraftAboveWithin1100) {
  VehicleEntity* tank = Unit("KINGTIGER", 0, 0, 2);
  VehicleEntity* enemy = Unit("SHERMANM4", 0, 2600, 1);
  GroundBrain* b = BrainOf(tank);
  TargetNode* n = Listed(b, enemy, &b->enemyVehicles);
  EXPECT_TRUE(b->Engageable(n)) << "2600 m";
  enemy->position[2] = 2700;
  EXPECT_FALSE(b->Engageable(n)) << "2700 m";
  enemy->position[2] = 1000;
  enemy->damage = 60;
  EXPECT_FALSE(b->Engageable(n)) << "a wreck";

  AircraftEntity* plane = Plane(SubtypeP51, 0, 800, 1, 500);
  TargetNode* air = Listed(b, plane, &b->enemyAircraft);
  air->object = plane;
  EXPECT_TRUE(b->Engageable(air));
  plane->position[2] = 1200;
  EXPECT_FALSE(b->Engageable(air)) << "beyond 1100 m";
  plane->position[2] = 800;
  plane->position[1] = world_test::GroundHeight - 10;
  EXPECT_FALSE(b->Engageable(air)) << "below the gun";
}

TEST_F(GroundBrainTest, ANearTargetIsTakenBeforeAnEarlierFarOne) {
  VehicleEntity* tank = Unit("KINGTIGER", 0, 0, 2);
  VehicleEntity* near = Unit("SHERMANM4", 0, 500, 1);
  VehicleEntity* far = Unit("SHERMANM4", 0, 1500, 1);
  GroundBrain* b = BrainOf(tank);
  Listed(b, near, &b->enemyVehicles);
  Listed(b, far, &b->enemyVehicles);  // first in the list
  b->Select(b->enemyVehicles);
  EXPECT_EQ(b->target, static_cast<int32_t>(near->id));
  EXPECT_EQ(b->state, GroundEngage);
  EXPECT_TRUE(b->auxFlags & GroundEngaging);
  near->position[2] = 5000;  // out of range: the far one is still fought
  b->Select(b->enemyVehicles);
  EXPECT_EQ(b->target, static_cast<int32_t>(far->id));
}

TEST_F(GroundBrainTest, HeavyFlakSkipsLongFramesAndLightFlakDoesNot) {
  VehicleEntity* heavy = Unit("AXISFLAKGUN", 0, 0, 2);
  VehicleEntity* light = Unit("M16", 100, 0, 1);
  for (VehicleEntity* v : {heavy, light}) {
    GroundBrain* b = BrainOf(v);
    b->state = GroundMove;
    b->destination[0] = v->position[0];
    b->destination[2] = 500;
  }
  FrameStep = 0.12f;
  heavy->Think();
  light->Think();
  EXPECT_EQ(BrainOf(heavy)->throttle, 0) << "heavy flak does not think in a 0.12 s frame";
  EXPECT_EQ(BrainOf(light)->throttle, 255);
  EXPECT_EQ(BrainOf(light)->controls[0], 255) << "the mover's speed word";
  FrameStep = 0.05f;
  heavy->Think();
  EXPECT_EQ(BrainOf(heavy)->throttle, 255);
}

TEST_F(GroundBrainTest, AVehicleAtDamage60IsOutOfActionForGood) {
  VehicleEntity* tank = Unit("KINGTIGER", 0, 0, 2);
  VehicleEntity* enemy = Unit("SHERMANM4", 0, 100, 1);
  GroundBrain* b = BrainOf(tank);
  b->state = GroundHold;
  tank->damage = 60;
  tank->Think();
  EXPECT_EQ(b->state, GroundOutOfAction);
  tank->damage = 0;  // repaired in the record
  IntervalTickFlags[kTickOneSecond] = 1;
  tank->Think();
  tank->owningGroup = tank;  // any group: hits would count
  b->ReactToHit(enemy);
  EXPECT_EQ(b->state, GroundOutOfAction);
  EXPECT_EQ(b->target, -1);
  EXPECT_EQ(b->throttle, 0);
}

TEST_F(GroundBrainTest, TwoHitsWithinEightSecondsScatterTheVehicleOnce) {
  VehicleEntity* tank = Unit("KINGTIGER", 0, 0, 2);
  VehicleEntity* shooter = Unit("SHERMANM4", 0, 400, 1);
  GroupEntity* division = Spawn<GroupEntity>("Division", 0, 0, 2);
  tank->owningGroup = division;
  GroundBrain* b = BrainOf(tank);
  b->state = GroundHold;
  b->ReactToHit(shooter);
  EXPECT_EQ(b->formation, 1);
  EXPECT_TRUE(b->auxFlags & GroundUnderFire);
  EXPECT_EQ(b->target, static_cast<int32_t>(shooter->id)) << "a vehicle shooter is taken on";
  EXPECT_EQ(b->state, GroundEngage);
  const float d = std::hypot(b->destination[0], b->destination[2]);
  EXPECT_GE(d, 45.0f);
  EXPECT_LE(d, 90.0f);
  const float first[2] = {b->destination[0], b->destination[2]};
  tank->Think();  // the scatter is now the previous formation
  b->ReactToHit(shooter);
  EXPECT_FLOAT_EQ(b->destination[0], first[0]);
  EXPECT_FLOAT_EQ(b->destination[2], first[1]);
  // A shooter outside a group's vehicle does nothing.
  VehicleEntity* loner = Unit("KINGTIGER", 200, 0, 2);
  BrainOf(loner)->ReactToHit(shooter);
  EXPECT_EQ(BrainOf(loner)->formation, 0);
}

TEST_F(GroundBrainTest, AVehicleWithoutAPathDrivesStraightOnAndOneWithAPointSteersForIt) {
  VehicleEntity* tank = Unit("KINGTIGER", 0, 0, 2);
  GroundBrain* b = BrainOf(tank);
  b->state = GroundPath;
  tank->Think();
  EXPECT_EQ(b->throttle, 255);
  EXPECT_EQ(b->steer, 0);
  // A point 90 degrees to the left, near: slow, and stop within 20 m.
  b->destination[0] = -50;
  b->destination[2] = 0.001f;
  b->DriveAlongPath(true);
  EXPECT_EQ(b->throttle, 100);
  EXPECT_EQ(b->steer, -157);
  b->destination[0] = -10;
  b->DriveAlongPath(true);
  EXPECT_EQ(b->throttle, 0);
}

}  // namespace
