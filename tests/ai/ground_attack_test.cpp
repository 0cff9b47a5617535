// The strike and ground-attack states and their runs: the run chosen by
// height and weapons, the release at the best miss distance, the level
// bombers' train, the rocket pairs' cadence, the strafing lines, the dive
// that stays too high, the reaction to flak and the end of a strike.
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "ai/pilot/ground_attack.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "core/world/armament.h"
#include "tests/ai/pilot_fixture.h"

namespace {

constexpr int32_t BomberBayKind = 88, RocketKind = 10, Single500LbKind = 86;

class GroundAttackTest : public pilot_test::PilotTest {
 protected:
  void SetUp() override {
    PilotTest::SetUp();
    WaypointActionHooks = {};
    status_.clear();
    PilotHooks.statusLine = [](const char* text, float) { status_.push_back(text); };
  }
  void TearDown() override {
    WaypointActionHooks = {};
    PilotTest::TearDown();
  }

  // n stations of one store each.
  Armament* Stores(AircraftEntity* a, int32_t kind, int32_t storeType, int n) {
    arms_.emplace_back();
    Armament* arm = &arms_.back();
    arm->owner = a;
    for (int i = 0; i < n; ++i) {
      stations_.emplace_back();
      StoreNode* s = &stations_.back();
      s->kind = kind;
      s->storeType = storeType;
      s->count = 1;
      s->next = arm->stores;
      arm->stores = s;
    }
    a->SetArmament(arm);
    return arm;
  }
  static int Left(const Armament* arm) {
    int n = 0;
    for (StoreNode* s = arm->stores; s; s = s->next) n += s->count;
    return n;
  }
  // Places `a` level at `height` over the target's ground, flying +z at
  // `speed`, so that a bomb released now falls `miss` beyond the target.
  static void BombRunAt(AircraftEntity* a, const SimEntity* target, float height, float speed, float miss) {
    const float t = 0.10204081f * std::sqrt(19.6f * height);
    a->position[0] = target->position[0];
    a->position[1] = target->position[1] + height;
    a->position[2] = target->position[2] - t * speed + miss;
    SetVelocity(a, 0, 0, speed);
    a->yaw = 0;
  }
  GroupEntity* FlightOf(std::initializer_list<AircraftEntity*> members) {
    GroupEntity* g = Spawn<GroupEntity>("Flight");
    members_.emplace_back(members.begin(), members.end());
    g->members = members_.back().data();
    g->memberCount = g->memberCapacity = static_cast<int32_t>(members.size());
    for (AircraftEntity* a : members) a->owningGroup = g;
    return g;
  }
  StructureEntity* Bridge(float x, float z) {
    StructureEntity* s = Spawn<StructureEntity>("STONEBRIDGE", x, z, 2);
    s->position[1] = world_test::GroundHeight;
    return s;
  }

  static inline std::vector<std::string> status_;
  std::deque<Armament> arms_;
  std::deque<StoreNode> stations_;
  std::deque<std::vector<SimEntity*>> members_;
};

TEST_F(GroundAttackTest, AFighterBomberGoesInLowBelow2100AndDivesFromThere) {
  StructureEntity* bridge = Bridge(0, 5000);
  for (float height : {2099.0f, 2100.0f}) {
    AircraftEntity* a = Plane(SubtypeP47, 0, 0, 1, 0);
    a->position[1] = height;
    Stores(a, Single500LbKind, 0x5001, 1);
    PilotBrain* b = Brain(a);
    b->state = PilotStrike;
    b->targetIds[11] = static_cast<int32_t>(bridge->id);
    StrikeState(b);
    EXPECT_EQ(b->attackMethod, height < 2100 ? AttackLowLevel : AttackDive) << height;
    EXPECT_FLOAT_EQ(b->bestMissDistance, 999.0f) << "reset after the first frame of a run";
    EXPECT_EQ(b->state, PilotStrike);
  }
}

TEST_F(GroundAttackTest, LowLevelBombsGoOnlyWhenTheMissStopsShrinkingBelow150) {
  StructureEntity* bridge = Bridge(0, 3000);
  AircraftEntity* a = Plane(SubtypeP47, 0, 0, 1, 0);
  Armament* arm = Stores(a, Single500LbKind, 0x5001, 2);
  PilotBrain* b = Brain(a);
  b->step = 1;

  // The best pass so far missed by 160: a miss of 170 neither improves on
  // it nor is close enough.
  b->bestMissDistance = 160;
  BombRunAt(a, bridge, 60, 100, 170);
  LowLevelBombingRun(b, bridge);
  EXPECT_EQ(Left(arm), 2);
  EXPECT_EQ(b->attackMethod, AttackLowLevel);
  EXPECT_FLOAT_EQ(b->bestMissDistance, 160);

  // 140 improves on it: remembered, nothing released yet; the same 140 in
  // the next frame no longer shrinks: every bomb goes.
  BombRunAt(a, bridge, 60, 100, 140);
  LowLevelBombingRun(b, bridge);
  EXPECT_EQ(Left(arm), 2);
  EXPECT_NEAR(b->bestMissDistance, 140, 0.5f);
  LowLevelBombingRun(b, bridge);
  EXPECT_EQ(Left(arm), 0);
  EXPECT_EQ(b->step, 3);
  EXPECT_EQ(b->attackMethod, AttackLevelOrNone);
  EXPECT_FLOAT_EQ(b->timer, 35);
}

TEST_F(GroundAttackTest, LevelBombersDropOneBombEveryHalfSecondAndFollowersStartAfterTheirLeader) {
  StructureEntity* bridge = Bridge(0, 3000);
  AircraftEntity* leader = Plane(SubtypeB17, 0, 0, 1, 0);
  AircraftEntity* wingman = Plane(SubtypeB17, 60, -60, 1, 0);
  FlightOf({leader, wingman});
  Armament* la = Stores(leader, BomberBayKind, 0x5002, 4);
  Armament* wa = Stores(wingman, BomberBayKind, 0x5002, 4);
  BombRunAt(leader, bridge, 1000, 120, 20);
  BombRunAt(wingman, bridge, 1000, 120, 2000);  // far off: only the leader's word counts

  std::vector<int> leaderDrops, wingmanDrops;
  for (int frame = 0; frame < 40; ++frame) {
    const int l = Left(la), w = Left(wa);
    LevelBombingRun(Brain(leader), bridge);
    LevelBombingRun(Brain(wingman), bridge);
    if (Left(la) < l) leaderDrops.push_back(frame);
    if (Left(wa) < w) wingmanDrops.push_back(frame);
  }
  ASSERT_EQ(leaderDrops.size(), 4u);
  EXPECT_EQ(leaderDrops[0], 0) << "the leader releases at once below 150";
  for (size_t i = 1; i < leaderDrops.size(); ++i) EXPECT_NEAR(leaderDrops[i] - leaderDrops[i - 1], 10, 1) << "0.5 s";
  ASSERT_FALSE(wingmanDrops.empty());
  EXPECT_EQ(wingmanDrops[0], 1) << "the frame after it saw its leader at step 2";
}

TEST_F(GroundAttackTest, RocketPairsFollowEvery0165Seconds) {
  VehicleEntity* tank = Spawn<VehicleEntity>("KINGTIGER", 0, 1000, 2);
  tank->position[1] = world_test::GroundHeight;
  AircraftEntity* a = Plane(SubtypeP47, 0, 0, 1, 100);
  Armament* arm = Stores(a, RocketKind, 0x5007, 8);
  // Rails in the order the launcher alternates between them.
  const int32_t rails[8] = {10, 22, 11, 23, 12, 24, 13, 25};
  int k = 0;
  for (StoreNode* s = arm->stores; s; s = s->next) s->kind = rails[k++];
  PilotBrain* b = Brain(a);
  b->step = 7;
  b->timer = 0;
  FrameStep = 0.0165f;
  std::vector<int> pairs;
  for (int frame = 0; frame < 200 && Left(arm) > 0; ++frame) {
    const int before = Left(arm);
    GroundRocketRun(b, tank);
    if (Left(arm) < before) pairs.push_back(frame);
  }
  ASSERT_GE(pairs.size(), 3u);
  // 0.33 s falling by twice the frame time: the next pair in the first
  // frame at or past 0.165 s.
  for (size_t i = 1; i < pairs.size(); ++i) {
    const float seconds = (pairs[i] - pairs[i - 1]) * FrameStep;
    EXPECT_GE(seconds, 0.165f - 0.001f);
    EXPECT_LE(seconds, 0.165f + FrameStep + 0.001f);
  }
  EXPECT_EQ(Left(arm), 0);
  EXPECT_EQ(b->step, 3) << "no rockets left: the pass ends";
  EXPECT_EQ(b->attackMethod, AttackLevelOrNone);
}

// A pair is held while a vehicle of the shooter's own side stands near the
// line of fire, out to where the rockets come down: in a shallow dive, with
// the nose just over the aim point, that is where the nose line meets the
// ground, far past the aim point; in a steep dive it is the aim point.
TEST_F(GroundAttackTest, RocketPairsAreHeldWhileTheirOwnSideStandsWhereTheyComeDown) {
  struct Case {
    const char* what;
    float height;       // over the target's ground, 1000 short of it
    float ownAlong;     // the own-side vehicle's distance along the line of fire
    bool fires;
  };
  const Case cases[] = {
      {"shallow dive, own vehicle just past the aim point", 100, 1100, false},
      {"shallow dive, own vehicle where the nose line meets the ground", 100, 1400, false},
      {"steep dive, own vehicle as far", 500, 1400, true},
      {"shallow dive, own vehicle beyond where the rockets come down", 100, 1900, true},
  };
  float x = 0;  // each case 20 km from the last
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    x += 20000.0f;
    VehicleEntity* tank = Spawn<VehicleEntity>("KINGTIGER", x, 1000, 2);
    tank->position[1] = world_test::GroundHeight;
    // A vehicle of the shooter's own side, 30 off the line of fire.
    VehicleEntity* own = Spawn<VehicleEntity>("KINGTIGER", x + 30, c.ownAlong, 1);
    own->position[1] = world_test::GroundHeight;
    AircraftEntity* a = Plane(SubtypeP47, x, 0, 1, c.height);
    // The nose just over the aim point, 25 above the tank.
    a->pitch = -std::atan2(c.height - 25.0f, 1000.0f) + 0.01f;
    Armament* arm = Stores(a, RocketKind, 0x5007, 2);
    PilotBrain* b = Brain(a);
    b->step = 7;
    b->timer = 0;
    GroundRocketRun(b, tank);
    EXPECT_EQ(Left(arm) < 2, c.fires);
  }
}

TEST_F(GroundAttackTest, StrafingMembersComeInOnLinesAHundredApart) {
  VehicleEntity* tank = Spawn<VehicleEntity>("KINGTIGER", 0, 3000, 2);
  tank->position[1] = world_test::GroundHeight;
  std::vector<AircraftEntity*> flight;
  for (int i = 0; i < 3; ++i) flight.push_back(Plane(SubtypeP51, 0, 0, 1, 300));
  FlightOf({flight[0], flight[1], flight[2]});
  const float w = std::atan2(100.0f, 3000.0f - 0.0f);
  for (int i = 0; i < 3; ++i) {
    PilotBrain* b = Brain(flight[i]);
    b->step = 1;
    b->timer = 45;
    StrafingRun(b, tank);
    const float* s = b->steerPoint;
    const float line = std::atan2(s[0] - flight[i]->position[0], s[2] - flight[i]->position[2]);
    EXPECT_NEAR(line, (i - 1) * w, 0.002f) << "member " << i;
    EXPECT_EQ(b->attackMethod, AttackStrafe);
  }
}

TEST_F(GroundAttackTest, ADiveAbove2700NeverMeasuresAndBreaksOffForALowLevelPass) {
  StructureEntity* bridge = Bridge(0, 1000);
  AircraftEntity* a = Plane(SubtypeP47, 0, 0, 1, 0);
  a->position[1] = 3000;
  Armament* arm = Stores(a, Single500LbKind, 0x5001, 1);
  PilotBrain* b = Brain(a);
  b->step = 1;
  b->timer = 15;
  b->bestMissDistance = 999;
  int frames = 0;
  while (b->step != 3 && frames < 400) {
    DiveBombingRun(b, bridge);
    ++frames;
  }
  EXPECT_NEAR(frames * FrameStep, 15.0f, 0.1f);
  EXPECT_FLOAT_EQ(b->bestMissDistance, 999) << "never measured up there";
  EXPECT_EQ(Left(arm), 1);
  EXPECT_EQ(b->attackMethod, AttackLowLevel) << "the next pass is a low one";
}

TEST_F(GroundAttackTest, AnAlliedFighterUnderFlakTurnsOnTheGun) {
  AircraftEntity* a = Plane(SubtypeP51, 0, 0, 1, 300);
  // The gun 1000 away, 10 degrees right of the nose.
  VehicleEntity* gun = Spawn<VehicleEntity>("AXISFLAKGUN", 1000 * std::sin(0.1745f), 1000 * std::cos(0.1745f), 2);
  PilotBrain* b = Brain(a);
  b->state = PilotGroundAttack;
  b->groundTargetClass = 5;
  b->flakAttackerId = static_cast<int32_t>(gun->id);
  FrameStep = 4.0f;  // every per-frame draw succeeds
  GroundAttackState(b);
  EXPECT_EQ(b->targetIds[11], static_cast<int32_t>(gun->id));
  EXPECT_EQ(b->groundTargetClass, 6) << "Axis AA";
  EXPECT_NE(FindTargetNode(b->enemyVehicles, static_cast<int32_t>(gun->id)), nullptr);
  EXPECT_EQ(b->flakAttackerId, -1) << "cleared at the end of the frame";
}

TEST_F(GroundAttackTest, AHeavyBomberHuntingVehiclesStepsOnWhileEnemiesAreAbout) {
  static int advanced;
  advanced = 0;
  WaypointActionHooks.nextWaypointOrDefault = [](AircraftEntity*) {
    ++advanced;
    return int32_t{0};
  };
  AircraftEntity* bomber = Plane(SubtypeB17, 0, 0, 1, 2000);
  Plane(SubtypeBF109, 0, 1500, 2, 2000);
  PilotBrain* b = Brain(bomber);
  b->state = PilotGroundAttack;
  ScanTargets(b, 3800, 1);
  ASSERT_NE(b->enemyAircraft, nullptr);
  for (int i = 0; i < 5; ++i) GroundAttackState(b);
  EXPECT_EQ(advanced, 5);
  EXPECT_EQ(b->state, PilotGroundAttack);
}

TEST_F(GroundAttackTest, AStrikeEndsWithItsTargetAndHoldsOnAnUnknownOne) {
  AircraftEntity* a = Plane(SubtypeP47, 0, 0, 1, 1000);
  Stores(a, Single500LbKind, 0x5001, 1);
  PilotBrain* b = Brain(a);
  b->state = PilotStrike;
  b->targetIds[11] = 4242;
  StrikeState(b);
  EXPECT_EQ(b->state, PilotStrike);
  ASSERT_FALSE(status_.empty());
  EXPECT_EQ(status_.back(), "Invalid Strike Target");

  StructureEntity* bridge = Bridge(0, 3000);
  b->targetIds[11] = static_cast<int32_t>(bridge->id);
  bridge->damage = 100;
  StrikeState(b);
  EXPECT_EQ(b->state, PilotStrike) << "100 is not yet past the limit";
  bridge->damage = 100.5f;
  StrikeState(b);
  EXPECT_EQ(b->state, PilotPatrol);
  EXPECT_EQ(b->attackMethod, AttackLevelOrNone);
}

TEST_F(GroundAttackTest, WaypointActionsSendArmedPilotsToAttackAndSkipForTheUnarmed) {
  static int32_t action;
  static int advanced;
  advanced = 0;
  WaypointActionHooks.trackWaypoint = [](AircraftEntity*, int32_t* target, int32_t* cls, float* radius, float*) {
    *target = 77;
    *cls = 5;
    *radius = 2.5f;
    return action;
  };
  WaypointActionHooks.nextWaypointOrDefault = [](AircraftEntity*) {
    ++advanced;
    return int32_t{0};
  };
  AircraftEntity* a = Plane(SubtypeP51, 0, 0, 1, 1000);
  PilotBrain* b = Brain(a);
  action = 4;  // strike without stores: on to the next point
  FollowWaypointAction(b);
  EXPECT_EQ(b->state, PilotPatrol);
  EXPECT_EQ(advanced, 1);
  Stores(a, Single500LbKind, 0x5001, 1);
  FollowWaypointAction(b);
  EXPECT_EQ(b->state, PilotStrike);
  EXPECT_EQ(b->targetIds[11], 77);
  EXPECT_EQ(b->groundSearchRadius, 2);
  action = 0;  // a transit point ends the attack
  FollowWaypointAction(b);
  EXPECT_EQ(b->state, PilotPatrol);
}

}  // namespace
