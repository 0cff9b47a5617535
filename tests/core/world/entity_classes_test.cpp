/*
 * Checks the rules that the entity classes apply to themselves: flight sub-steps, ground height
 * caching, damage limits, constructor defaults, ownership on destruction, and controller set-up. A
 * shared fixture builds the memory pools and clears the hook table around each of its tests, since
 * entities from NewEntity need a pool. Functions placed in motionModel, in EntityHooks or in small
 * subclasses record their calls in file-level or static variables, and the tests then compare
 * those records with what was expected. The last test needs neither pools nor hooks and runs
 * without the fixture.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/world/entity.h"
#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/world/vehicle_motion.h"

namespace {

std::vector<float> Steps;
int RecordStep(SimEntity*, float dt) {
  Steps.push_back(dt);
  return 1;
}

int TerrainCalls = 0;
// Height is half of x, so two positions give two heights and a stale answer shows: x = 10 gives 5,
// x = 40 gives 20. The normal may be null, because callers can ask for the height alone.
float CountingTerrain(const float* pos, float* normal, uint32_t) {
  ++TerrainCalls;
  if (normal) {
    normal[0] = 0;
    normal[1] = 1;
    normal[2] = 0;
  }
  return pos[0] * 0.5f;
}

class EntityClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    // The entity pool is made after InitMemoryPools and before any NewEntity call. The hooks,
    // recorded steps and terrain counter are cleared as well, so no test starts with what an
    // earlier one left.
    Pools::SimEntity = CreateFixedMemoryPool(EntityBlockSize, 300, 0);
    EntityHooks = {};
    Steps.clear();
    TerrainCalls = 0;
  }
  void TearDown() override {
    EntityHooks = {};
    ShutdownMemoryPools();
  }
};

TEST_F(EntityClassesTest, AircraftSubSteps) {
  struct Case {
    float dt;
    int steps;
    // The steps are equal and add up to the whole dt: 0.2 split in 7 gives 0.0285714, and 0.05
    // split in 2 gives 0.025. A zero or negative dt must not call the motion model at all.
    float step;
  } cases[] = {{0.2f, 7, 0.0285714f}, {0.05f, 2, 0.025f}, {0.0333f, 1, 0.0333f}, {0.0f, 0, 0}, {-0.1f, 0, 0}};
  AircraftEntity* a = NewEntity<AircraftEntity>();
  ASSERT_NE(a, nullptr);
  a->motionModel = RecordStep;
  for (const Case& c : cases) {
    Steps.clear();
    // Set again for each case, so the zero checked below can only come from Update. It must clear
    // the flag even when dt is 0 or negative and no step runs.
    a->groundCacheValid = 1;
    a->Update(c.dt);
    ASSERT_EQ(static_cast<int>(Steps.size()), c.steps) << c.dt;
    for (float s : Steps) EXPECT_NEAR(s, c.step, 1e-6) << c.dt;
    EXPECT_EQ(a->groundCacheValid, 0) << c.dt;
  }
  a->motionModel = nullptr;  // replicas have no motion model
  a->Update(0.2f);
  DestroyEntity(a, 1);
}

TEST_F(EntityClassesTest, AircraftGroundHeightIsCached) {
  EntityHooks.terrainGetHeight = CountingTerrain;
  AircraftEntity a;
  a.position[0] = 10;
  float n[3] = {};
  EXPECT_FLOAT_EQ(a.GroundHeight(n), 5.0f);
  a.position[0] = 40;
  // At x = 40 a fresh query would give 20. Getting 5 with one terrain call shows that the cached
  // height is used although the aircraft has moved.
  EXPECT_FLOAT_EQ(a.GroundHeight(n), 5.0f);  // from the cache
  EXPECT_EQ(TerrainCalls, 1);
  EXPECT_FLOAT_EQ(n[1], 1.0f);
  // Update drops the cache, so the next request reaches the terrain hook again and returns 40 *
  // 0.5 = 20.
  a.Update(0.05f);
  EXPECT_FLOAT_EQ(a.GroundHeight(nullptr), 20.0f);
  EXPECT_EQ(TerrainCalls, 2);
  // The base class asks every time.
  SimEntity e;
  e.position[0] = 2;
  EXPECT_FLOAT_EQ(e.GroundHeight(nullptr), 1.0f);
  EXPECT_FLOAT_EQ(e.GroundHeight(nullptr), 1.0f);
  EXPECT_EQ(TerrainCalls, 4);
}

TEST_F(EntityClassesTest, DestroyedAndAlive) {
  StructureEntity s;
  struct Case {
    float damage;
    // Both limits are inclusive: 80.0 already counts as heavy and 100.0 as destroyed. Between
    // them, as at 99.9, the structure is heavily damaged but still alive.
    int destroyed, alive, heavy;
  } cases[] = {{79.9f, 0, 1, 0}, {80.0f, 0, 1, 1}, {99.9f, 0, 1, 1}, {100.0f, 1, 0, 1}};
  for (const Case& c : cases) {
    s.damage = c.damage;
    EXPECT_EQ(s.IsDestroyed(), c.destroyed) << c.damage;
    EXPECT_EQ(s.IsAlive(), c.alive) << c.damage;
    EXPECT_EQ(s.StateWord(), c.heavy) << c.damage;
  }

  AircraftEntity a;
  a.totalDamage = 149.9f;
  EXPECT_EQ(a.IsDestroyed(), 0);
  a.totalDamage = 150.0f;
  EXPECT_EQ(a.IsDestroyed(), 1);
  EXPECT_EQ(a.IsAlive(), 0);
  struct TestPilot : Brain {
    int status = 3;
    int PilotStatus() const override { return status; }
  } pilot;
  a.controller = &pilot;
  // The damage is still 150 from above, yet status 3 must give "not destroyed". Once a controller
  // is attached, the pilot's status decides and the damage limit no longer does.
  for (int status : {3, 0, 2}) {
    pilot.status = status;
    EXPECT_EQ(a.IsDestroyed(), status != 3) << status;
  }

  // IsAlive goes through slot 6.
  struct Wreck : AircraftEntity {
    int IsDestroyed() override { return 1; }
  } wreck;
  SimEntity* base = &wreck;
  EXPECT_EQ(base->IsAlive(), 0);
}

TEST_F(EntityClassesTest, KillCountIsGeometricAndCapped) {
  // The fixed seed makes the counts repeatable. With 55% zeros and a 45% chance of going on each
  // time, about 0.45^4 = 4% of the aircraft exceed 3, some 160 of 4000, so the lower bound on the
  // maximum is easily met.
  SeedRandom(7);
  const int n = 4000;
  int zeros = 0, max = 0;
  for (int i = 0; i < n; ++i) {
    AircraftEntity a;
    if (a.killCount == 0) ++zeros;
    if (a.killCount > max) max = a.killCount;
  }
  EXPECT_LE(max, 20);
  EXPECT_GT(max, 3);
  EXPECT_NEAR(static_cast<double>(zeros) / n, 0.55, 0.03);
}

TEST_F(EntityClassesTest, ConstructorDefaults) {
  // Must be set before the entity is made, because the constructor copies the global clock. The
  // default damageEffects callback copies it again later, which is why the field reads 20 after
  // the call below.
  EffectsClock = 12.5f;
  AircraftEntity* a = NewEntity<AircraftEntity>();
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->effectsClock, 12.5f);
  EXPECT_FLOAT_EQ(a->hitMarker, -1.0f);
  EXPECT_EQ(a->missionTag, -1);
  EXPECT_EQ(a->damageEffects, static_cast<DamageEffectsFn>(SyncEffectsClock));
  EXPECT_STREQ(a->callSign, "none");
  EXPECT_EQ(a->canopyState, 1);
  EXPECT_EQ(a->lastAttacker, -1);
  EXPECT_FLOAT_EQ(a->engines[3].rpm, 3000.0f);
  EXPECT_FLOAT_EQ(a->condition[2], 100.0f);
  EffectsClock = 20.0f;
  a->damageEffects(a);
  EXPECT_FLOAT_EQ(a->effectsClock, 20.0f);
  EffectsClock = 0;
  DestroyEntity(a, 1);

  HumanEntity h;
  EXPECT_EQ(h.frameCounter, 1);
  EXPECT_EQ(h.frameCount, 4);
  EXPECT_EQ(h.nationCode, -1);
  EXPECT_FLOAT_EQ(h.joltScale, 0.02f);
  MarkerEntity m;
  EXPECT_EQ(m.iconHidden, 1);
  StructureEntity s;
  EXPECT_STREQ(s.cityName, "No City\n");
  EXPECT_FLOAT_EQ(s.scale, 1.0f);
}

// Owned records are freed by slot 0 (the sanitizers see any leak).
TEST_F(EntityClassesTest, DestroyFreesOwnedRecords) {
  Pools::SimNoFree = CreateMemoryPool(0);
  AircraftEntity* a = NewEntity<AircraftEntity>();
  ASSERT_NE(a, nullptr);
  a->attitude = static_cast<AttitudeRecord*>(AllocBlock(Pools::SimNoFree, 64, 0));
  a->aeroModel = static_cast<AeroModel*>(AllocBlock(Pools::SimNoFree, 64, 0));
  // Zeroed memory leaves the second record's next null, which ends the chain. Two linked records
  // check that the whole list is released and not just its head.
  auto* effect = static_cast<TimedEffect*>(AllocBlock(Pools::SimNoFree, sizeof(TimedEffect), POOL_ZERO_INIT));
  effect->next = static_cast<TimedEffect*>(AllocBlock(Pools::SimNoFree, sizeof(TimedEffect), POOL_ZERO_INIT));
  a->timedEffects = effect;
  // Static because the hook is a plain function pointer: a lambda converts to one only if it
  // captures nothing, so it cannot count in an ordinary local.
  static int stopped = 0;
  EntityHooks.stopEntitySounds = [](SimEntity*) { ++stopped; };
  a->soundsAttached = 1;
  DestroyEntity(a, 1);
  EXPECT_EQ(stopped, 1);
}

TEST_F(EntityClassesTest, GroupUpdatesMembersInOrder) {
  static std::vector<SimEntity*> order;
  order.clear();
  struct Member : SimEntity {
    void Update(float) override { order.push_back(this); }
  } m1, m2, m3;
  SimEntity* members[] = {&m1, &m2, &m3};
  GroupEntity g;
  g.members = members;
  g.memberCount = 3;
  g.Update(0.1f);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], &m1);
  EXPECT_EQ(order[2], &m3);
}

// Its own attach hook does not store the entity: the base's must still run.
struct CountingBrain : VehicleController {
  int thinks = 0;
  SimEntity* told = nullptr;
  void Think() override { ++thinks; }
  void Attach(SimEntity* e) override { told = e; }
};
// One shared brain with static storage serves every test that uses MakeBrain. Its counters and
// state carry over, so each test assigns a fresh CountingBrain before relying on them.
CountingBrain MadeBrain;
int MadeKind = -1;
Brain* MakeBrain(int kind) {
  MadeKind = kind;
  return &MadeBrain;
}

TEST_F(EntityClassesTest, ControllersAttachAndThink) {
  EntityHooks.createBrain = MakeBrain;
  MadeBrain = CountingBrain{};
  AircraftEntity a;
  a.AttachBrain(2);
  EXPECT_EQ(MadeKind, 2);
  EXPECT_EQ(a.controller, &MadeBrain);
  EXPECT_EQ(MadeBrain.told, &a);
  EXPECT_EQ(MadeBrain.controlled, &a);
  a.Think();
  EXPECT_EQ(MadeBrain.thinks, 1);

  // Only a division thinks through its controller.
  EntityType flight{}, division{};
  // Both types are in category 0x6000 and differ only in subtype. The count staying at 1 for
  // 0x6000 and rising to 2 for 0x6002 shows that the subtype makes the difference.
  flight.category = division.category = 0x6000;
  flight.subtype = 0x6000;
  division.subtype = 0x6002;
  GroupEntity g;
  g.controller = &MadeBrain;
  g.type = &flight;
  g.Think();
  EXPECT_EQ(MadeBrain.thinks, 1);
  g.type = &division;
  g.Think();
  EXPECT_EQ(MadeBrain.thinks, 2);
  g.AttachController();
  EXPECT_EQ(MadeBrain.controlled, &g);
}

TEST_F(EntityClassesTest, SoldierAndTroopSetUp) {
  Pools::SimNoFree = CreateMemoryPool(0);
  EntityHooks.createBrain = MakeBrain;
  EntityType soldierType{}, troopType{};
  soldierType.category = troopType.category = 0x3000;
  soldierType.subtype = 0x301D;
  troopType.subtype = 0x3025;
  SeedRandom(11);
  for (int i = 0; i < 50; ++i) {
    // Without this reset, the state and speed set-up of the previous round could satisfy the
    // checks of this one. The fifty rounds exist because the frame counters are drawn at random
    // and only their range can be checked.
    MadeBrain = CountingBrain{};
    VehicleEntity* soldier = NewEntity<VehicleEntity>();
    soldier->type = &soldierType;
    InitRunningSoldier(soldier);
    EXPECT_EQ(soldier->motion, static_cast<VehicleMotionFn>(VehicleMove));
    EXPECT_EQ(soldier->soldierState, 5);
    EXPECT_GE(soldier->frameCounter, 1);
    EXPECT_LE(soldier->frameCounter, 3);
    EXPECT_EQ(soldier->frameCount, 10);
    EXPECT_FLOAT_EQ(soldier->velocity[2], 6.0f);
    EXPECT_EQ(MadeKind, 1);
    EXPECT_EQ(MadeBrain.state, 1);  // set up before the soldier gets his speed
    ASSERT_NE(soldier->motionState, nullptr);
    DestroyEntity(soldier, 1);

    VehicleEntity* troops = NewEntity<VehicleEntity>();
    troops->type = &troopType;
    InitTroopGroup(troops);
    EXPECT_EQ(troops->motion, static_cast<VehicleMotionFn>(TroopGroupMove));
    EXPECT_LE(troops->frameCounter, 9);
    ASSERT_NE(troops->troopMembers, nullptr);
    DestroyEntity(troops, 1);
  }
}

TEST(EntityClassFunctionsTest, MobileVehicles) {
  struct Case {
    int32_t subtype;
    // The mobile subtypes do not form one range. The rows sit on both sides of the changes: 0x3014
    // is fixed and 0x3015 mobile, 0x301E mobile and 0x301F fixed, and 0x3025 is mobile between two
    // fixed neighbours. An aircraft code gives 0 too.
    int mobile;
  } cases[] = {{0x3000, 1}, {0x3003, 0}, {0x3009, 0}, {0x3011, 0}, {0x3014, 0}, {0x3015, 1},
               {0x301E, 1}, {0x301F, 0}, {0x3024, 0}, {0x3025, 1}, {0x3026, 0}, {0x1000, 0}};
  for (const Case& c : cases) {
    EntityType t{};
    t.category = c.subtype & 0xF000;
    t.subtype = c.subtype;
    VehicleEntity v;
    v.type = &t;
    EXPECT_EQ(IsMobileVehicle(&v), c.mobile) << std::hex << c.subtype;
  }
  EXPECT_EQ(IsMobileVehicle(nullptr), 0);
  EXPECT_EQ(AlwaysTrue(), 1);
}

}  // namespace
