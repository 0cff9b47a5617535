/*
 * Checks ground vehicle motion step by step on an analytic plane, without registry or network.
 * MakeVehicle binds a vehicle to a shared type and a test controller; VehicleMove then takes speed
 * and turn from that controller, or from the stick when the player drives, and derives heading,
 * velocity, position and ground attitude. Troop groups go through Update, which runs the motion
 * function set on the vehicle. InitVehicleMotion resets the vehicle's controls and picks the
 * controller state, so tests set commands and states after it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/world/entity.h"
#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/input/key_commands.h"
#include "core/world/player_input.h"
#include "core/world/vehicle_motion.h"
#include "core/world/armament.h"

namespace {

// Test ground: the plane y = PlaneHeight + PlaneSlopeX * x.
float PlaneHeight = 0;
// Globals rather than fixture members, because Plane is installed as a plain function and has no
// access to the fixture. SetUp resets both.
float PlaneSlopeX = 0;
// The normal is (-slope, 1, 0) scaled to unit length; for a slope of 0.1 that is about (-0.0995,
// 0.995, 0). It is skipped when the caller passes null and wants only the height.
float Plane(const float* p, float* n, uint32_t) {
  if (n) {
    float len = std::sqrt(PlaneSlopeX * PlaneSlopeX + 1.0f);
    n[0] = -PlaneSlopeX / len;
    n[1] = 1.0f / len;
    n[2] = 0;
  }
  return PlaneHeight + PlaneSlopeX * p[0];
}

// Counts the calls and leaves the angles alone, so a test sees the mount angles exactly as the
// stick set them.
struct TestGroundBrain : VehicleController {
  int clamps = 0;
  void ClampGunAngles(GunNode*) override { ++clamps; }
};

class VehicleMotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    Pools::SimNoFree = CreateMemoryPool(0);
    // Troop members are taken from this pool as well, one fixed block for a whole group.
    Pools::SimEntity = CreateFixedMemoryPool(EntityBlockSize, 300, 0);
    EntityHooks = {};
    EntityHooks.terrainGetHeight = Plane;
    PlaneHeight = 0;
    PlaneSlopeX = 0;
    type = EntityType{};
    type.category = CategoryVehicle;
    type.subtype = 0x3000;
    // The first value is gasScaleFactor and the last bumpyFactor; the expected speeds and the jolt
    // limit below are worked out from them.
    type.vehicle = {0.5f, 0.6f, 2.5f, 0.01f, 68000.0f, 120000.0f, 2.0f};
    // A fixed seed makes the jolt draws repeatable.
    SeedRandom(3);
  }
  void TearDown() override {
    EntityHooks = {};
    // The player test installs input services globally, so they are removed here for the tests
    // that follow.
    TheInputServices = {};
    ShutdownMemoryPools();
  }

  // A bound, set-up vehicle driven by the AI brain at (100, 0, 200).
  VehicleEntity* MakeVehicle(int32_t speed, int32_t turn) {
    VehicleEntity* v = NewEntity<VehicleEntity>();
    v->type = &type;
    v->controller = &brain;
    v->position[0] = 100;
    v->position[2] = 200;
    EXPECT_EQ(InitVehicleMotion(v), 1);
    // There is one brain for all vehicles of a test, so a second MakeVehicle also changes the
    // commands of the first vehicle.
    brain.controls[0] = speed;
    brain.controls[1] = turn;
    return v;
  }

  EntityType type;
  TestGroundBrain brain;
};

TEST_F(VehicleMotionTest, MovesAlongHeadingOnFlatGround) {
  VehicleEntity* v = MakeVehicle(40, 10);
  VehicleMove(v, 0.1f);
  // turn rate 10 x 0.01; v = 40 x 0.5 x 0.66 = 13.2 along heading 0.01.
  EXPECT_FLOAT_EQ(v->rates[0], 0.1f);
  EXPECT_FLOAT_EQ(v->velocity[0], 0.0f);  // 13.2 sin 0.01 = 0.132 is below 2
  // The turn is applied before the velocity is computed: 0.1 per second over 0.1 s gives heading
  // 0.01, and that heading is already used in this step.
  EXPECT_NEAR(v->velocity[2], 13.2f * std::cos(0.01f), 1e-5);
  EXPECT_FLOAT_EQ(v->position[0], 100.0f);
  EXPECT_NEAR(v->position[2], 200.0f + 0.1f * 13.2f * std::cos(0.01f), 1e-4);
  EXPECT_FLOAT_EQ(v->position[1], 0.0f);
  EXPECT_NEAR(v->yaw, 0.01f, 1e-7);
  EXPECT_NEAR(v->pitch, 0.0f, 1e-6);
  EXPECT_NEAR(v->roll, 0.0f, 1e-5);
  EXPECT_FLOAT_EQ(v->motionState->lastPosition[2], v->position[2]);
  DestroyEntity(v, 1);
}

TEST_F(VehicleMotionTest, TakesPitchAndRollFromTheSlope) {
  PlaneHeight = 5;
  PlaneSlopeX = 0.1f;
  const float slope = std::atan(0.1f);
  VehicleEntity* v = MakeVehicle(40, 0);
  v->yaw = 1.5707964f;  // east, up the slope
  VehicleMove(v, 0.1f);
  // At the old x of 100 the plane is at 5 + 0.1 * 100 = 15. At the new x it would be 15.132, which
  // only the next step picks up.
  EXPECT_FLOAT_EQ(v->position[1], 15.0f);  // height under the old position
  EXPECT_NEAR(v->position[0], 101.32f, 1e-4);
  EXPECT_NEAR(v->pitch, slope, 1e-5);
  EXPECT_NEAR(v->roll, 0.0f, 1e-5);

  v->yaw = 0;  // north, across the slope
  VehicleMove(v, 0.1f);
  EXPECT_NEAR(v->pitch, 0.0f, 1e-5);
  // The ground rises towards +x, to the right of a vehicle facing +z, and that gives a negative
  // roll.
  EXPECT_NEAR(v->roll, -slope, 1e-4);

  v->yaw = 0.5f;
  v->position[1] = 0;
  SnapVehicleToGround(v);
  // Unlike a move, snapping takes the height under the current position.
  EXPECT_NEAR(v->position[1], 5.0f + 0.1f * v->position[0], 1e-4);
  float n[3];
  Plane(v->position, n, 0);
  // Only the part of the slope along the heading tilts the nose: sin 0.5 * 0.1 is about 0.048, so
  // the pitch is about 0.048.
  EXPECT_NEAR(v->pitch, -std::atan2(std::sin(0.5f) * n[0], n[1]), 1e-6);
  DestroyEntity(v, 1);
}

// Two separate reasons not to move: damage of 60 or more, and a speed command of zero or below. In
// both cases velocity and yaw stay as they were, even with a turn commanded.
TEST_F(VehicleMotionTest, DamageAndStandingStill) {
  struct Case {
    float damage;
    int32_t speed;
    bool moves;
  } cases[] = {{59.9f, 40, true}, {60.0f, 40, false}, {100.0f, 40, false}, {0.0f, 0, false}, {0.0f, -5, false}};
  for (const Case& c : cases) {
    VehicleEntity* v = MakeVehicle(c.speed, 10);
    v->damage = c.damage;
    v->velocity[0] = 3;
    v->velocity[2] = 4;
    // A marker no move would produce. A vehicle that merely stands still has it overwritten with
    // its position; one at 60 damage or more keeps it.
    v->motionState->lastPosition[0] = -1;
    VehicleMove(v, 0.1f);
    EXPECT_EQ(v->position[2] != 200.0f, c.moves) << c.damage << " " << c.speed;
    if (!c.moves) {
      EXPECT_FLOAT_EQ(v->velocity[0], 3.0f);
      EXPECT_FLOAT_EQ(v->yaw, 0.0f);
    }
    // An immobile vehicle keeps even its last position.
    EXPECT_EQ(v->motionState->lastPosition[0] == -1, c.damage >= 60) << c.damage;
    DestroyEntity(v, 1);
  }
}

// The limit is on the magnitude of each component by itself and 2.0 is not below it: 1.99 and
// -1.99 are dropped, while 2.0 and -2.0 move the vehicle by 2 in a step of one second.
TEST_F(VehicleMotionTest, SlowComponentsAreZeroed) {
  VehicleEntity* v = MakeVehicle(0, 0);
  float in[3] = {1.99f, 0.0f, 2.0f};
  v->velocity[0] = in[0];
  v->velocity[2] = in[2];
  VehicleStep(v, 1.0f);
  EXPECT_FLOAT_EQ(v->position[0], 100.0f);
  EXPECT_FLOAT_EQ(v->position[2], 202.0f);
  v->velocity[0] = -1.99f;
  v->velocity[2] = -2.0f;
  VehicleStep(v, 1.0f);
  EXPECT_FLOAT_EQ(v->velocity[0], 0.0f);
  EXPECT_FLOAT_EQ(v->position[2], 200.0f);
  DestroyEntity(v, 1);
}

TEST_F(VehicleMotionTest, ZeroStepCountsAsATenth) {
  VehicleEntity* a = MakeVehicle(40, 10);
  VehicleEntity* b = MakeVehicle(40, 10);
  VehicleMove(a, 0.0f);
  VehicleMove(b, 0.1f);
  EXPECT_FLOAT_EQ(a->position[2], b->position[2]);
  EXPECT_FLOAT_EQ(a->yaw, b->yaw);
  DestroyEntity(a, 1);
  DestroyEntity(b, 1);
}

TEST_F(VehicleMotionTest, JoltOnlyAboveFifty) {
  VehicleEntity* v = MakeVehicle(50, 0);
  // Preset values show that at a speed of exactly 50 no new jolt is drawn, yet the stored one is
  // still added to the attitude.
  v->motionState->joltRoll = 0.003f;
  v->motionState->joltPitch = -0.004f;
  VehicleMove(v, 0.1f);
  EXPECT_FLOAT_EQ(v->motionState->joltRoll, 0.003f);  // kept from the last draw
  EXPECT_NEAR(v->roll, 0.003f, 1e-5);
  EXPECT_NEAR(v->pitch, -0.004f, 1e-6);

  brain.controls[0] = 51;
  // Works out to 0.02; the checks allow 1e-7 more for rounding.
  const float bound = 0.5f * 2.0f * 1.0f * 0.02f;  // 0.5 x bumpyFactor x k x jolt scale
  bool changed = false;
  for (int i = 0; i < 200; ++i) {
    VehicleMove(v, 0.1f);
    EXPECT_LE(std::fabs(v->motionState->joltRoll), bound + 1e-7);
    EXPECT_LE(std::fabs(v->motionState->joltPitch), bound + 1e-7);
    // An exact comparison is enough here, since a jolt that is not redrawn keeps its bits.
    changed |= v->motionState->joltRoll != 0.003f;
    EXPECT_NEAR(v->roll, v->motionState->slopeRoll + v->motionState->joltRoll, 1e-7);
  }
  EXPECT_TRUE(changed);
  DestroyEntity(v, 1);
}

// The player's stick, as the input layer read it this frame, drives the
// vehicle through the world's own wiring.
TEST_F(VehicleMotionTest, PlayerDrivesAndFiresGunZero) {
  InstallPlayerInputServices();
  JoystickStateRecord& stick = GetJoystickState();
  // The stick record is shared by the whole process, so it is copied here and put back at the end.
  const JoystickStateRecord before = stick;
  stick.x = 5, stick.y = 100, stick.throttle = -30, stick.rudder = -200, stick.buttons = 1;
  // Changing the buttons field alone is not enough; the button state has to be updated from the
  // record after each change.
  UpdateJoystickButtons(stick);
  static int fired = 0;
  // The static is initialised only once, so it is cleared for a repeated run in the same process.
  fired = 0;
  EntityHooks.fireGuns = [](SimEntity*) { ++fired; };
  GunNode gun{};
  gun.gunId = 0;
  gun.ammunition = 10;
  Armament armament{};
  armament.guns = &gun;

  VehicleEntity* v = MakeVehicle(0, 0);
  v->SetArmament(&armament);
  EXPECT_EQ(v->GetArmament(), &armament);
  brain.playerDriven = 1;
  // Set after MakeVehicle, because InitVehicleMotion chooses a state itself. The stick is read in
  // state 1 but not in state 0.
  brain.state = 1;
  VehicleMove(v, 0.1f);
  // The throttle axis is negated, so -30 becomes a forward command of 30. The brain's own speed
  // command is 0, so the motion checked below can only come from the stick.
  EXPECT_EQ(v->controls[0], 30);
  EXPECT_EQ(v->controls[1], 5);
  EXPECT_EQ(v->controls[2], -200);
  EXPECT_EQ(v->controls[3], 100);
  EXPECT_EQ(v->controls[4], 1);
  // Elevation follows the stick's y and traverse the rudder, at the same ratio: 100 gives 0.05 and
  // -200 gives -0.1.
  EXPECT_FLOAT_EQ(gun.mountPitch, 0.05f);
  EXPECT_FLOAT_EQ(gun.mountYaw, -0.1f);
  EXPECT_EQ(gun.trigger, 1);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(brain.clamps, 1);
  EXPECT_GT(v->position[2], 200.0f);

  brain.state = 0;  // not moving: the stick is not read
  VehicleMove(v, 0.1f);
  EXPECT_EQ(v->controls[0], 0);
  EXPECT_EQ(v->controls[1], 0);
  EXPECT_EQ(fired, 1);

  // Button 1 let go: the gun no longer fires.
  brain.state = 1;
  stick.buttons = 0;
  UpdateJoystickButtons(stick);
  VehicleMove(v, 0.1f);
  EXPECT_EQ(v->controls[4], 0);
  EXPECT_EQ(fired, 1);
  stick = before;
  UpdateJoystickButtons(stick);
  DestroyEntity(v, 1);
}

// The starting state depends on the velocity at the time of the call: 4 for a vehicle already
// moving, 1 for one at rest. A remote vehicle's state is left as it is, here 7.
TEST_F(VehicleMotionTest, InitSetsControllerState) {
  VehicleEntity* v = NewEntity<VehicleEntity>();
  v->type = &type;
  v->controller = &brain;
  v->controls[0] = 9;
  v->velocity[0] = 1;
  ASSERT_EQ(InitVehicleMotion(v), 1);
  EXPECT_EQ(brain.state, 4);
  EXPECT_EQ(v->controls[0], 0);
  EXPECT_FLOAT_EQ(v->motionParams->gasScaleFactor, 0.5f);
  EXPECT_FLOAT_EQ(v->motionParams->bumpyFactor, 2.0f);
  EXPECT_FLOAT_EQ(v->motionState->one, 1.0f);
  v->velocity[0] = 0;
  ASSERT_EQ(InitVehicleMotion(v), 1);
  EXPECT_EQ(brain.state, 1);
  brain.state = 7;
  v->flags |= EntityFlagRemote;
  ASSERT_EQ(InitVehicleMotion(v), 1);
  EXPECT_EQ(brain.state, 7);
  DestroyEntity(v, 1);
}

// The speed command sets the members' state: 0 gives state 0, 3 gives 4 and 6 gives 5. The scan
// ends at the first member in state 9.
TEST_F(VehicleMotionTest, TroopGroupMembers) {
  PlaneHeight = 1;
  PlaneSlopeX = 0.01f;
  type.subtype = 0x3025;
  VehicleEntity* v = MakeVehicle(3, 0);
  v->motion = TroopGroupMove;
  v->troopMembers = static_cast<TroopMember*>(AllocFixedBlock(Pools::SimEntity, POOL_ZERO_INIT));
  TroopMember* m = v->troopMembers;
  // The height of -50 is far below the ground, so a member the scan never reached can be
  // recognised by it.
  for (int i = 0; i < TroopMemberCount; ++i) m[i] = {static_cast<float>(i), -50.0f, 0.0f, 0, 0};
  m[2].state = 6;  // dying
  m[5].state = 9;  // gone: members 5..7 are not looked at
  // Fast enough that every component of the velocity counts.
  type.vehicle.gasScaleFactor = 5.0f;
  InitVehicleMotion(v);
  brain.controls[0] = 3;  // walking
  v->Update(0.1f);
  EXPECT_EQ(m[0].state, 4);
  EXPECT_EQ(m[1].state, 4);
  EXPECT_EQ(m[2].state, 4);  // a walking command raises even the dying
  EXPECT_EQ(m[5].state, 9);
  EXPECT_EQ(m[6].state, 0);
  EXPECT_FLOAT_EQ(m[6].y, -50.0f);
  // Each member stands on the ground at its own x, raised by 0.2: for member 1 at x = 101 that is
  // 1 + 1.01 + 0.2 = 2.21. The group takes its height from member 0.
  EXPECT_NEAR(m[1].y, 1.0f + 0.01f * (v->position[0] + 1.0f) + 0.2f, 1e-5);
  EXPECT_FLOAT_EQ(v->position[1], m[0].y);

  m[3].state = 7;
  float before = m[3].zOffset;
  brain.controls[0] = 0;
  v->controls[0] = 0;
  // With the group stopped the dying member keeps its state.
  v->Update(0.1f);
  EXPECT_EQ(m[3].state, 7);
  EXPECT_EQ(m[0].state, 0);
  EXPECT_FLOAT_EQ(m[3].zOffset, before);

  brain.controls[0] = 6;
  v->Update(0.1f);
  EXPECT_EQ(m[0].state, 5);
  // A fallen soldier stays where he fell while the group moves on.
  m[4].state = 6;
  brain.controls[0] = 6;
  float z0 = v->position[2], offset0 = m[4].zOffset;
  v->Update(0.1f);
  EXPECT_EQ(m[4].state, 5);
  // Offsets are relative to the group, so staying in place means losing the distance the group
  // covered: 6 * 5 * 0.66 = 19.8, or 1.98 in this step. That happens although the same update
  // already raises him to state 5.
  EXPECT_NEAR(m[4].zOffset, offset0 - (v->position[2] - z0), 1e-4);
  DestroyEntity(v, 1);
}

}  // namespace
