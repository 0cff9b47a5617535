// The computer pilot flying the real airborne flight model of the sample
// P51 over the sample terrain of the generated game folder: the brain only
// sets the control wants, the flight model moves the aircraft.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ai/brains/brains.h"
#include "ai/pilot/pilot_brain.h"
#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_data.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"
#include "flight/model/airborne.h"
#include "flight/model/flight_model.h"
#include "scene/world/terrain.h"

namespace {

constexpr float Frame = 1.0f / 30.0f;
constexpr float MphPerUnit = 1.0f / 0.447f;

// The patrol of these tests: fly to the current point at the wanted speed;
// within 600 of it the next point of the round becomes current.
float Round[4][3];
int RoundSize = 1, RoundAt = 0;
void FlyRound(PilotBrain* brain) {
  SimEntity* a = brain->controlled;
  const float* p = Round[RoundAt];
  if (RoundSize > 1 && std::hypot(p[0] - a->position[0], p[2] - a->position[2]) < 600.0f)
    RoundAt = (RoundAt + 1) % RoundSize;
  for (int k = 0; k < 3; ++k) brain->steerPoint[k] = Round[RoundAt][k];
  brain->SteerToPoint();
  brain->HoldTargetSpeed();
}

class ClosedLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    Pools::SimEntity = CreateFixedMemoryPool(EntityBlockSize, 64, 0);
    Pools::SimNoFree = CreateMemoryPool(0);
    Pools::SimLiteUsage = CreateMemoryPool(0);
    Pools::SimHeavyUsage = CreateMemoryPool(0);
    std::string root = "C:" + std::string(VARNHOLD_GAME_DIR) + "\\*.sqi";
    for (char& c : root)
      if (c == '/') c = '\\';
    ASSERT_EQ(MountResources(root.c_str()), 1);
    SetEntityDataOpener(nullptr);
    ResetEntityTypes();
    ASSERT_EQ(CreateEntityRegistry(), 1);
    EntityHooks = {};
    WorldEventHooks = {};
    FlightModelHooks = {};
    InstallBrainServices();
    TerrainResetTiles();
    EntityHooks.terrainGetHeight = TerrainGetHeight;
    PilotHooks = {};
    PilotHooks.state[PilotPatrol] = FlyRound;
    Settings.UnlimitedFuel = 1;
    ResetAirborneValues();
    ObjectScale = 1.65f;
    PlayerEntity = nullptr;
    FrameTime = FrameStep = Frame;
    TimeFactor = 1;
    SeedRandom(3);
  }
  void TearDown() override {
    PilotHooks = {};
    EntityHooks = {};
    DestroyEntityRegistry();
    TerrainResetTiles();
    ResetEntityTypes();
    UnmountAllResources();
    FrameTime = FrameStep = 0;
    ShutdownMemoryPools();
  }

  // A P51 flying north at `speed` (units/s), its engine running: level, or
  // pitched and banked as given (radians), the velocity along the nose.
  AircraftEntity* Launch(float x, float y, float z, float speed, float pitch = 0, float roll = 0) {
    auto* a = NewEntity<AircraftEntity>();
    a->type = GetEntityType("P51");
    EXPECT_NE(a->type, nullptr);
    a->fuelFactor = 1.0f;
    a->position[0] = x;
    a->position[1] = y;
    a->position[2] = z;
    a->pitch = pitch;
    a->roll = roll;
    a->speed = speed;
    a->velocity[1] = speed * std::sin(pitch);
    a->velocity[2] = speed * std::cos(pitch);
    EXPECT_EQ(RegisterEntity(a, 1, -1), 1);
    InitFlightModel(a);
    EXPECT_NE(a->aeroModel, nullptr);
    a->motionModel = MotionAirborne;
    a->flightState->indicatedAirspeed = speed;
    for (int i = 0; i < a->engineCount; ++i) a->engines[i].running = 1;
    a->AttachBrain(0);
    return a;
  }
  // One frame: the brain thinks, the flight model flies.
  static void Fly(AircraftEntity* a) {
    a->controller->Think();
    a->Update(Frame);
  }
  static float Ground(const AircraftEntity* a) { return EntityTerrainHeight(a->position, nullptr, a->id); }
};

TEST_F(ClosedLoopTest, FliesToAPointTenKilometresAwayHoldingItsSpeed) {
  AircraftEntity* a = Launch(86086, 1500, 56066, 120);
  PilotBrain* b = PilotBrainOf(a);
  // 10 km away, 60 degrees off to the right.
  Round[0][0] = a->position[0] + 10000 * std::sin(1.047f);
  Round[0][1] = 1500;
  Round[0][2] = a->position[2] + 10000 * std::cos(1.047f);
  RoundSize = 1;
  RoundAt = 0;
  b->targetSpeed = 280;
  float nearest = 1e9f, worstSpeed = 0;
  for (int frame = 0; frame < 30 * 150; ++frame) {
    Fly(a);
    ASSERT_TRUE(std::isfinite(a->position[1]));
    const float d = std::hypot(Round[0][0] - a->position[0], Round[0][2] - a->position[2]);
    nearest = std::min(nearest, d);
    if (frame > 30 * 60 && d > 1500)  // settled, and not yet circling the point
      worstSpeed = std::max(worstSpeed, std::fabs(a->flightState->indicatedAirspeed * MphPerUnit - b->targetSpeed));
    if (nearest < 300) break;
  }
  EXPECT_LT(nearest, 300.0f);
  EXPECT_LT(worstSpeed, 5.0f);
  EXPECT_NEAR(a->position[1], 1500.0f, 150.0f);
}

// Follows the control mode through a flight: every entry into and exit
// from the recovery `mode` with the value of `measure` at that frame.
struct ModeWatch {
  int mode;
  int entries = 0, exits = 0;
  float lowestAtEntry = 1e9f, highestAtExit = -1e9f;
  int last = ControlSteady;
  void See(int now, float measure) {
    if (now == mode && last != mode) {
      ++entries;
      lowestAtEntry = std::min(lowestAtEntry, measure);
    }
    if (now != mode && last == mode) {
      ++exits;
      highestAtExit = std::max(highestAtExit, measure);
    }
    last = now;
  }
};

TEST_F(ClosedLoopTest, AngleOfAttackUnloadTriggersAndRecoversWithItsHysteresis) {
  AircraftEntity* a = Launch(86086, 1500, 56066, 75);
  PilotBrain* b = PilotBrainOf(a);
  // A point steeply above and close: the steering pulls as hard as it may.
  Round[0][0] = a->position[0];
  Round[0][1] = 3500;
  Round[0][2] = a->position[2] + 1500;
  RoundSize = 1;
  RoundAt = 0;
  b->targetSpeed = 150;
  b->state = PilotTurnFight;  // the dogfight steering keeps climbing at low speed
  PilotHooks.state[PilotTurnFight] = FlyRound;
  ModeWatch unload{ControlUnload};
  for (int frame = 0; frame < 30 * 40; ++frame) {
    // Hold the pull each frame the steering owns the stick, as a hard
    // turn does.
    Fly(a);
    if (b->controlMode != ControlUnload && b->controlMode != ControlTerrainPullUp) b->wantedPitch = 250;
    unload.See(b->controlMode, a->flightState->alpha);
    ASSERT_TRUE(std::isfinite(a->flightState->alpha));
  }
  ASSERT_GT(unload.entries, 0);
  EXPECT_GT(unload.exits, 0);
  // The unload starts only past 16.2 degrees and ends only below 13.5.
  EXPECT_GT(unload.lowestAtEntry, 16.2f);
  EXPECT_LE(unload.highestAtExit, 13.5f);
}

TEST_F(ClosedLoopTest, TerrainPullUpTriggersAndRecovers) {
  AircraftEntity* a = Launch(86086, 700, 56066, 150);
  PilotBrain* b = PilotBrainOf(a);
  a->velocity[1] = -45;  // diving
  a->velocity[2] = std::sqrt(150.0f * 150.0f - 45.0f * 45.0f);
  a->pitch = -0.3f;
  // A point on the ground ahead keeps the steering diving.
  Round[0][0] = a->position[0];
  Round[0][1] = 0;
  Round[0][2] = a->position[2] + 2500;
  RoundSize = 1;
  RoundAt = 0;
  b->targetSpeed = 330;
  ModeWatch pullUp{ControlTerrainPullUp};
  float lowest = 1e9f;
  for (int frame = 0; frame < 30 * 60; ++frame) {
    Fly(a);
    pullUp.See(b->controlMode, b->TerrainLookAhead());
    lowest = std::min(lowest, a->position[1] - Ground(a));
  }
  ASSERT_GT(pullUp.entries, 0);
  EXPECT_GT(pullUp.exits, 0);
  EXPECT_EQ(pullUp.highestAtExit, 0.0f);  // it lets go only with the path clear
  EXPECT_GT(lowest, 20.0f);
}

TEST_F(ClosedLoopTest, TenMinutesOfPatrolOverTheHillsNeverMeetTheGround) {
  AircraftEntity* a = Launch(80000, 350, 58000, 120);
  PilotBrain* b = PilotBrainOf(a);
  const float points[4][2] = {{80000, 60000}, {92000, 60000}, {92000, 73000}, {80000, 73000}};
  for (int i = 0; i < 4; ++i) {
    Round[i][0] = points[i][0];
    Round[i][1] = 300;
    Round[i][2] = points[i][1];
  }
  RoundSize = 4;
  RoundAt = 0;
  b->targetSpeed = 260;
  float lowest = 1e9f;
  int legs = 0, lastAt = RoundAt;
  for (int frame = 0; frame < 30 * 600; ++frame) {
    Fly(a);
    ASSERT_TRUE(std::isfinite(a->position[1]));
    lowest = std::min(lowest, a->position[1] - Ground(a));
    ASSERT_GT(a->position[1] - Ground(a), 0.0f) << "frame " << frame;
    if (RoundAt != lastAt) {
      ++legs;
      lastAt = RoundAt;
    }
  }
  EXPECT_GT(lowest, 20.0f);
  EXPECT_GE(legs, 4);  // it went round at least once
}

// Starts the computer pilot cannot be trusted with: the look-ahead must see
// far enough at fighting speeds (it counts in mph), a canned manoeuvre must
// not pull the nose into the ground, and the pull-up must roll an inverted
// aircraft upright before it pulls. From each start the undamaged aircraft
// never reaches the ground.
struct DangerousStart {
  const char* what;
  float height, speed, pitch, roll;
  int cannedRow;  // -1: none, the pilot flies its patrol
};

class DangerousStartTest : public ClosedLoopTest, public ::testing::WithParamInterface<DangerousStart> {};

TEST_P(DangerousStartTest, TheUndamagedPilotNeverMeetsTheGround) {
  const DangerousStart& c = GetParam();
  float probe[3] = {86086, 0, 56066};
  const float ground = EntityTerrainHeight(probe, nullptr, 0);
  AircraftEntity* a = Launch(86086, ground + c.height, 56066, c.speed, c.pitch, c.roll);
  PilotBrain* b = PilotBrainOf(a);
  // The patrol point lies far ahead, level with the start.
  Round[0][0] = a->position[0];
  Round[0][1] = a->position[1];
  Round[0][2] = a->position[2] + 20000;
  RoundSize = 1;
  RoundAt = 0;
  b->targetSpeed = 330;
  if (c.cannedRow >= 0) b->StartCannedManeuver(c.cannedRow);
  float lowest = 1e9f;
  for (int frame = 0; frame < 30 * 60; ++frame) {
    Fly(a);
    ASSERT_TRUE(std::isfinite(a->position[1]));
    ASSERT_EQ(a->totalDamage, 0.0f);
    const float h = a->position[1] - Ground(a);
    lowest = std::min(lowest, h);
    ASSERT_GT(h, 0.0f) << c.what << ": frame " << frame << " speed " << a->speed << " roll " << a->roll
                       << " pitch " << a->pitch;
  }
  EXPECT_GT(lowest, 20.0f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    ClosedLoop, DangerousStartTest,
    ::testing::Values(DangerousStart{"BreakFromInverted", 475, 150, 0, 3.14159f, 10},
                      DangerousStart{"OtherBreakFromInverted", 475, 150, 0, 3.14159f, 11},
                      DangerousStart{"PullFromInverted", 475, 150, 0, 3.14159f, 12},
                      DangerousStart{"InvertedCruise", 400, 130, 0, 3.14159f, -1},
                      DangerousStart{"SteepDive", 900, 150, -1.2f, 0, -1},
                      DangerousStart{"SteepDiveBanked", 900, 160, -1.0f, 2.0f, -1},
                      DangerousStart{"InvertedDive", 1000, 140, -0.7f, 3.14159f, -1}),
    [](const ::testing::TestParamInfo<DangerousStart>& info) { return std::string(info.param.what); });

}  // namespace
