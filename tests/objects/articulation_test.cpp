// Gear, doors, wheels, droop, the wing-flap gag and the bomb bay: the angles
// the articulation helpers turn by, read back from the model matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/world/entity.h"
#include "flight/model/flight_records.h"
#include "core/text/settings.h"
#include "core/base/timer.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/articulation.h"
#include "objects/render/render_services.h"
#include "tests/objects/model_fixture.h"

namespace {

struct Articulation : ::testing::Test {
  objtest::SceneContext gx;
  AircraftEntity* aircraft = new AircraftEntity;
  void SetUp() override {
    ResetModelStates();
    ObjectHooks = {};
    GameTime = 0;
    FrameStep = 0;
    aircraft->id = 0x01000001;
    for (float& r : aircraft->gearRetraction) r = 0;  // legs extended
  }
  void TearDown() override {
    ResetModelStates();
    ObjectHooks = {};
    delete aircraft;
  }
  AircraftModelState& State() { return *ModelStateOf(aircraft); }
  // The rotation about x of the model matrix's top, radians.
  static double Top(int r, int c) { return GXCurrent->currentMatrix[r][c]; }
  static double AngleX() { return std::atan2(Top(1, 2), Top(1, 1)); }
  static double AngleZ() { return std::atan2(Top(0, 1), Top(0, 0)); }
};

TEST_F(Articulation, DoorAngles) {
  // The fighters' main doors: open (70) when the leg is down or up, shut
  // between 25 and 91.67 per cent, ramping in between.
  struct Case {
    float c, want;
  } cases[] = {{0, 70}, {100, 70}, {25, 0}, {50, 0}, {91.6667f, 0}, {12.5f, 35}, {95.8333f, 35}};
  for (auto k : cases) EXPECT_NEAR(MovingGearDoorAngle(k.c), k.want, 0.01f) << k.c;
  // AnimateGearDoor's curve: min(1, (100 - r) x scale / 100) x sweep.
  EXPECT_FLOAT_EQ(GearDoorAngle(0, 1, 70, 0), 70);
  EXPECT_FLOAT_EQ(GearDoorAngle(100, 1, 70, 0), 0);
  EXPECT_FLOAT_EQ(GearDoorAngle(100, 1, 70, 1), 70);
  EXPECT_FLOAT_EQ(GearDoorAngle(50, 1, 70, 0), 35);
  EXPECT_FLOAT_EQ(GearDoorAngle(50, 4, 70, 0), 70);
}

TEST_F(Articulation, LegDroopGrowsFromFortyToHundred) {
  EXPECT_FLOAT_EQ(GearDroop(40), 0);
  EXPECT_FLOAT_EQ(GearDroop(70), 0.5f);
  EXPECT_FLOAT_EQ(GearDroop(100), 1);
  EXPECT_FLOAT_EQ(GearDroop(130), 1);
  // Leg 2 at damage 70 droops half way: -5 degrees about z, 12.5 about x.
  aircraft->componentDamage[DamageLeftGear + 2] = 70;
  GXPushIdentity();
  AnimateGearLeg(aircraft, 2, 2, 90);
  GXMatrix got;
  std::memcpy(got, GXCurrent->currentMatrix, sizeof got);
  GXPopMatrix();
  GXPushIdentity();
  GXRotateZ(-5 * DegToRad);
  GXRotateX(12.5f * DegToRad);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[r][c], Top(r, c), 1e-6);
  GXPopMatrix();
  // Legs 3 and 4 never droop.
  aircraft->componentDamage[DamageLeftGear + 2] = 100;
  GXPushIdentity();
  AnimateGearLeg(aircraft, 3, 2, 90);
  EXPECT_NEAR(AngleX(), 0, 1e-9);
  GXPopMatrix();
}

TEST_F(Articulation, TailWheelSlidesInsteadOfTurning) {
  aircraft->gearRetraction[2] = 50;
  GXPushIdentity();
  AnimateGearLeg(aircraft, 4, 2, 1.0f);
  EXPECT_NEAR(AngleX(), 0, 1e-9);
  EXPECT_NEAR(Top(3, 1), ObjectScale * 50 * 0.6060606, 1e-4);
  EXPECT_NEAR(Top(3, 2), ObjectScale * 50 * 0.24242425, 1e-4);
  GXPopMatrix();
}

TEST_F(Articulation, WheelWrapsAt360AndAdvancesOncePerFrame) {
  EXPECT_FLOAT_EQ(WrapWheelAngle(359.9f), 359.9f);
  EXPECT_FLOAT_EQ(WrapWheelAngle(360.2f), 0);
  EXPECT_FLOAT_EQ(WrapWheelAngle(-725.0f), -5);
  // In the air with the leg down: rate x dt x 90 x 2.4 / 90 per frame.
  FrameStep = 0.5f;
  GameTime = 1.0f;
  GXPushIdentity();
  for (int pass = 0; pass < 3; ++pass) SpinGearWheel(aircraft, 1, 10.0f, 1.0f, 0);
  GXPopMatrix();
  EXPECT_FLOAT_EQ(State().wheelAngle[0], 12.0f);  // once, not three times
  GameTime = 1.5f;
  State().wheelAngle[0] = 355.0f;
  GXPushIdentity();
  SpinGearWheel(aircraft, 1, 10.0f, 1.0f, 0);
  GXPopMatrix();
  EXPECT_FLOAT_EQ(State().wheelAngle[0], 7.0f);  // 367 starts again from 0
}

TEST_F(Articulation, GearLegMotionAndItsSounds) {
  aircraft->gearRetraction[0] = 100;
  aircraft->gearLever = 1;
  FrameStep = 1.0f;
  MoveGearLeg(aircraft, 1, 13, 12);
  EXPECT_FLOAT_EQ(aircraft->gearRetraction[0], 100 - 13 * 0.87f);
  for (int i = 0; i < 20; ++i) MoveGearLeg(aircraft, 1, 13, 12);
  EXPECT_EQ(aircraft->gearRetraction[0], 0);  // locked down
  aircraft->gearLever = 0;
  for (int i = 0; i < 20; ++i) MoveGearLeg(aircraft, 1, 13, 12);
  EXPECT_EQ(aircraft->gearRetraction[0], 100);
}

TEST_F(Articulation, FlapCycleIsKeptPerAircraft) {
  AircraftEntity other;
  other.id = 0x01000002;
  GameTime = 10.0f;
  GXPushIdentity();
  FlapWing(aircraft, 0, 10.0f);  // starts its cycle at 10
  GameTime = 11.0f;
  FlapWing(&other, 0, 10.0f);    // starts its own at 11
  GXPopMatrix();
  EXPECT_FLOAT_EQ(State().flapStart, 10.0f);
  EXPECT_FLOAT_EQ(ModelStateOf(&other)->flapStart, 11.0f);
  // Row 44 ends a cycle, which starts again at the clock.
  GameTime = 15.0f;
  GXPushIdentity();
  FlapWing(aircraft, 1, 10.0f);
  EXPECT_NEAR(AngleZ(), 0, 1e-6);  // row 44 is (0, 0, 0)
  GXPopMatrix();
  EXPECT_FLOAT_EQ(State().flapStart, 15.0f);
  EXPECT_FLOAT_EQ(FlapTable[3][0], 8);
  EXPECT_FLOAT_EQ(FlapTable[40][2], 0.5f);
}

TEST_F(Articulation, PilotHeadStaysWithinNinetyDegreesOfTheNose) {
  float yaw, pitch;
  PilotHeadAngles(-1, 0, -1, &yaw, &pitch);  // behind on the left
  EXPECT_FLOAT_EQ(yaw, 1.5f * 3.14159274f);
  PilotHeadAngles(1, 0, -0.1f, &yaw, &pitch);  // behind on the right
  EXPECT_FLOAT_EQ(yaw, 0.5f * 3.14159274f);
  PilotHeadAngles(0, 10, 1, &yaw, &pitch);  // far above: pitch limited
  EXPECT_NEAR(pitch, 1.7f * 3.14159274f, 1e-5);
}

TEST_F(Articulation, BombBayDoorsMoveThirtyFivePerCentASecond) {
  OpenBombBayDoors(aircraft);
  GameTime = 1.0f;
  UpdateBombBayDoors(aircraft);
  EXPECT_FLOAT_EQ(State().bombBayClosed, 65);
  GameTime = 3.0f;
  UpdateBombBayDoors(aircraft);
  EXPECT_FLOAT_EQ(State().bombBayClosed, 0);
  CloseBombBayDoors(aircraft);
  GameTime = 4.0f;
  UpdateBombBayDoors(aircraft);
  EXPECT_FLOAT_EQ(State().bombBayClosed, 35);
}

TEST_F(Articulation, NodePositionsAndTheBakedRootOffset) {
  objtest::TestModel m;
  int root = m.Node(196, -1, {1});
  int arm = m.Node(7, root);
  m.At(arm).offsetX = 2;
  int hand = m.Node(8, arm);
  m.At(hand).offsetY = 3;
  Shape* s = m.Build();
  float p[3];
  ASSERT_EQ(ModelGetNodePosition(s, 8, p), 1);
  EXPECT_FLOAT_EQ(p[0], 2);
  EXPECT_FLOAT_EQ(p[1], 3);
  EXPECT_FLOAT_EQ(p[2], 10);
  EXPECT_EQ(ModelGetNodePosition(s, 99, p), 0);
  EXPECT_EQ(FindModelNode(s, 7), &s->nodes[arm]);
  const float z = s->root->meshes->vertices[0].z;
  ModelBakeRootOffset(s);
  EXPECT_FLOAT_EQ(s->root->meshes->vertices[0].z, z + 10);
  EXPECT_EQ(s->root->offsetZ, 0);
}

}  // namespace
