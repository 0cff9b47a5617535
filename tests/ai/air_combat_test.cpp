#include "ai/pilot/air_combat.h"

#include <cmath>
#include <set>
#include <vector>

#include "tests/ai/pilot_fixture.h"

using namespace pilot_test;

namespace {

class AirCombatTest : public PilotTest {
 protected:
  void TearDown() override {
    for (GroupEntity* g : flights_) {
      g->members = nullptr;
      g->memberCount = 0;
    }
    PilotTest::TearDown();
  }
  // Puts the aircraft into one flight, in that order.
  void Flight(std::vector<SimEntity*> members) {
    members_.push_back(std::move(members));
    GroupEntity* g = Spawn<GroupEntity>("Flight");
    g->members = members_.back().data();
    g->memberCount = static_cast<int32_t>(members_.back().size());
    for (SimEntity* m : members_.back()) m->owningGroup = g;
    flights_.push_back(g);
  }
  // The brain fights `enemy` with a node whose aiming values are set by
  // hand and marked as computed this frame, so the routines use them as
  // they stand. Random chances stay off (no frame step).
  TargetNode* Fix(PilotBrain* brain, SimEntity* enemy, float x, float y, float z, float course, float climb = 0,
                  float closing = 0) {
    FrameStep = 0;
    ScanTargets(brain, TargetAxisCutoff, 1);
    TargetNode* n = FindTargetNode(brain->enemyAircraft, static_cast<int32_t>(enemy->id));
    if (!n) return nullptr;
    n->aim[0] = x;
    n->aim[1] = y;
    n->aim[2] = z;
    n->distance = std::sqrt(x * x + y * y + z * z);
    n->bearing = std::atan2(x, z);
    n->elevation = std::asin(y / n->distance);
    n->targetCourse = course;
    n->targetClimb = climb;
    n->closingSpeed = closing;
    n->flags |= TargetAimedThisFrame;
    brain->targetIds[0] = n->objectId;
    return n;
  }

 private:
  std::deque<std::vector<SimEntity*>> members_;
  std::vector<GroupEntity*> flights_;
};

TEST_F(AirCombatTest, TacticRowsAndComplements) {
  struct Row {
    int tactic;
    float angle, height, speed;
    std::set<int> complement;
  };
  const Row rows[] = {
      {6, 0.03491f, 0, 250, {9}},   {7, -0.2618f, -50, 350, {9}},       {8, 0.2618f, -50, 350, {9}},
      {9, 0.03491f, 100, 200, {6, 12, 13}}, {10, -0.2618f, -50, 300, {11}}, {11, 0.2618f, -50, 300, {10}},
      {12, 0.03491f, 300, 300, {13}}, {13, 0.03491f, -200, 350, {12}},
  };
  for (const Row& r : rows) {
    const EngageTactic* t = EngageTacticRow(r.tactic);
    ASSERT_NE(t, nullptr) << r.tactic;
    EXPECT_FLOAT_EQ(t->angle, r.angle) << r.tactic;
    EXPECT_FLOAT_EQ(t->heightOffset, r.height) << r.tactic;
    EXPECT_FLOAT_EQ(t->speed, r.speed) << r.tactic;
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) seen.insert(ComplementTactic(r.tactic));
    seen.erase(0);  // the rare draw past n chooses nothing
    EXPECT_EQ(seen, r.complement) << r.tactic;
  }
  EXPECT_EQ(EngageTacticRow(5), nullptr);
  EXPECT_EQ(EngageTacticRow(14), nullptr);
  EXPECT_EQ(ComplementTactic(0), 0);
}

TEST_F(AirCombatTest, LoneFighterFliesOnlyHighLowOrStraightApproaches) {
  AircraftEntity* own = Plane(SubtypeP51, 0, 0);
  Flight({own});
  std::set<int> seen;
  for (int i = 0; i < 300; ++i) seen.insert(ChooseEngageTactic(Brain(own), SubtypeBF109));
  seen.erase(0);
  EXPECT_EQ(seen, (std::set<int>{6, 12, 13}));

  // In a bigger flight against a fighter the whole table is drawn.
  AircraftEntity* mate = Plane(SubtypeP51, 100, 0);
  AircraftEntity* third = Plane(SubtypeP51, 200, 0);
  AircraftEntity* fourth = Plane(SubtypeP51, 300, 0);
  Flight({own, mate, third, fourth});
  seen.clear();
  for (int i = 0; i < 500; ++i) {
    // Against a jet every style is the turn fight, so no side tactic becomes 12.
    seen.insert(ChooseEngageTactic(Brain(own), SubtypeME262));
  }
  seen.erase(0);
  EXPECT_EQ(seen, (std::set<int>{6, 7, 8, 10, 11, 12, 13}));
}

TEST_F(AirCombatTest, SecondOfAPairTakesTheComplement) {
  AircraftEntity* lead = Plane(SubtypeP51, 0, 0);
  AircraftEntity* wing = Plane(SubtypeP51, 50, 0);
  Flight({lead, wing});
  const struct {
    int lead;
    std::set<int> wing;
  } cases[] = {{10, {11}}, {11, {10}}, {12, {13}}, {13, {12}}, {6, {9}}, {7, {9}}, {8, {9}}, {9, {6, 12, 13}}};
  for (const auto& c : cases) {
    Brain(lead)->tactic = c.lead;
    std::set<int> seen;
    for (int i = 0; i < 100; ++i) seen.insert(ChooseEngageTactic(Brain(wing), SubtypeBF109));
    seen.erase(0);
    EXPECT_EQ(seen, c.wing) << c.lead;
  }
  // A lead with damage of 80 or more lends nothing: the wing draws afresh
  // from the flight's table (7 and 8 are never a complement).
  Brain(lead)->tactic = 12;
  lead->totalDamage = 85;
  std::set<int> seen;
  for (int i = 0; i < 100; ++i) seen.insert(ChooseEngageTactic(Brain(wing), SubtypeME262));
  EXPECT_TRUE(seen.count(7) && seen.count(8));
}

TEST_F(AirCombatTest, FlightMateAvoidanceRows) {
  const struct {
    float x, y, z;
    int row;  // -1: no row
  } cases[] = {
      {-40, 0, 0, 14},   // left, same height: roll away
      {-20, 35, 0, 16},  // left and more above: push
      {-20, -35, 0, 15}, // left and more below: pull
      {40, 0, 0, 13},    // right, same height
      {20, 35, 0, 16},   // right and more above
      {0, -20, 40, 15},  // ahead and below
      {0, 20, 40, -1},   // ahead and above: nothing
      {-60, 0, 0, -1},   // beyond the radius
  };
  for (const auto& c : cases) {
    AircraftEntity* own = Plane(SubtypeP51, 0, 0);
    AircraftEntity* mate = Plane(SubtypeP51, c.x, c.z, 1, 1000.0f + c.y);
    Flight({own, mate});
    PilotBrain* b = Brain(own);
    AvoidFlightMates(b, 50);
    if (c.row < 0) {
      EXPECT_NE(b->controlMode, ControlCanned) << c.x << " " << c.y << " " << c.z;
    } else {
      EXPECT_EQ(b->controlMode, ControlCanned) << c.x << " " << c.y << " " << c.z;
      EXPECT_EQ(b->maneuverRow, c.row) << c.x << " " << c.y << " " << c.z;
    }
    own->position[0] = mate->position[0] = 50000;  // out of the next case's way
  }
}

TEST_F(AirCombatTest, HeavyBomberLeavesEngageForTheTurnFightAndAnEmptySkyEndsIt) {
  InstallAirCombat();
  AircraftEntity* bomber = Plane(SubtypeB17, 0, 0);
  Plane(SubtypeBF109, 0, 2000, 2);
  PilotBrain* b = Brain(bomber);
  b->state = PilotEngage;
  PilotHooks.state[PilotEngage](b);
  EXPECT_EQ(b->state, PilotTurnFight);

  AircraftEntity* alone = Plane(SubtypeBF109, 0, 30000, 2);
  PilotBrain* a = Brain(alone);
  a->state = PilotEngage;
  a->step = 3;
  EngageState(a);
  EXPECT_EQ(a->state, PilotPatrol);
  EXPECT_EQ(a->step, 0);
}

TEST_F(AirCombatTest, EngageChoosesATacticAndPlansTheApproach) {
  AircraftEntity* own = Plane(SubtypeP51, 0, 0);
  AircraftEntity* enemy = Plane(SubtypeBF109, 0, 8000, 2);
  Flight({own});
  PilotBrain* b = Brain(own);
  b->state = PilotEngage;
  b->targetIds[0] = static_cast<int32_t>(enemy->id);
  EngageState(b);
  const std::set<int> lone = {6, 12, 13};
  ASSERT_EQ(lone.count(b->tactic), 1u) << b->tactic;
  EXPECT_EQ(b->state, PilotEngage);
  const EngageTactic* t = EngageTacticRow(b->tactic);
  EXPECT_NEAR(b->steerPoint[1], enemy->position[1] + t->heightOffset, 1.0f);
  EXPECT_GE(b->targetSpeed, t->speed);
  // Inside the combat range the fight state takes over and the tactic is cleared.
  enemy->position[2] = 2000;
  EngageState(b);
  EXPECT_TRUE(b->state == PilotTurnFight || b->state == PilotEnergyFight) << b->state;
  EXPECT_EQ(b->tactic, 0);
}

TEST_F(AirCombatTest, CombatRangeByAspect) {
  TargetNode n{};
  n.targetCourse = 3.14159265f;
  EXPECT_NEAR(CombatRange(&n), 4250.0f, 0.01f);
  n.targetCourse = 0;
  EXPECT_NEAR(CombatRange(&n), 2750.0f, 0.01f);

  // A target flying away 3000 m off is beyond it: back to engage.
  AircraftEntity* own = Plane(SubtypeBF109, 0, 0);
  AircraftEntity* enemy = Plane(SubtypeP51, 0, 3000, 2);
  PilotBrain* b = Brain(own);
  b->state = PilotTurnFight;
  b->tactic = 7;
  Fix(b, enemy, 0, 0, 3000, 0);
  TurnFight(b);
  EXPECT_EQ(b->state, PilotEngage);
  EXPECT_EQ(b->tactic, 0);
  // Flying straight at the shooter from there it is within range.
  b->state = PilotTurnFight;
  Fix(b, enemy, 0, 0, 3000, 3.14159265f);
  TurnFight(b);
  EXPECT_EQ(b->state, PilotTurnFight);
}

TEST_F(AirCombatTest, TurnFightSqueezesACrossingTargetInsideTheRing) {
  AircraftEntity* own = Plane(SubtypeBF109, 0, 0);
  AircraftEntity* enemy = Plane(SubtypeP51, 10, 170, 2, 1100.0f);
  PilotBrain* b = Brain(own);
  b->state = PilotTurnFight;
  TargetNode* n = Fix(b, enemy, 10, 100, 170, 1.5708f);
  ASSERT_NE(n, nullptr);
  ASSERT_GT(n->elevation, 0.34907f);
  TurnFight(b);
  EXPECT_EQ(b->step, 4);
  EXPECT_FLOAT_EQ(n->aim[0], 5.0f);
  EXPECT_FLOAT_EQ(n->aim[1], 50.0f);
  EXPECT_FLOAT_EQ(n->aim[2], 255.0f);
  EXPECT_EQ(b->controlMode, ControlCorrecting);
  EXPECT_NEAR(b->steerPoint[2], own->position[2] + 255.0f, 1.0f);

  // Outside the ring (z^2 + (457 - r)^2 > 457^2) the aim is stretched.
  n = Fix(b, enemy, 10, 200, 500, 1.5708f);
  TurnFight(b);
  EXPECT_EQ(b->step, 5);
}

TEST_F(AirCombatTest, EnergyFightExtendsFromAFarChaserAndPursuesANearOneBelowItsHeight) {
  AircraftEntity* own = Plane(SubtypeP51, 0, 0);
  AircraftEntity* enemy = Plane(SubtypeFW190, 0, -2500, 2);
  PilotBrain* b = Brain(own);
  b->state = PilotEnergyFight;
  Fix(b, enemy, 0, 0, -2500, 0);
  EnergyFight(b);
  EXPECT_NEAR(b->steerPoint[0], own->position[0], 0.1f);
  EXPECT_NEAR(b->steerPoint[1], own->position[1] + 1900.0f, 0.1f);
  EXPECT_NEAR(b->steerPoint[2], own->position[2] - 500.0f, 0.1f);
  EXPECT_FLOAT_EQ(b->targetSpeed, 400.0f);

  // At 1000 m closing at -30: 1000 + 90 > 750, so it turns on the chaser's
  // lead point, which lies above: the point stays at the own height.
  enemy->position[2] = -1000;
  enemy->position[1] = own->position[1] + 200;
  Fix(b, enemy, 0, 200, -1000, 0, 0, -30);
  EnergyFight(b);
  EXPECT_FLOAT_EQ(b->targetSpeed, 400.0f);
  EXPECT_FLOAT_EQ(b->steerPoint[1], own->position[1]);
  EXPECT_LT(b->steerPoint[2], own->position[2]);
}

TEST_F(AirCombatTest, SlowEnergyFighterDivesForSpeedButNotIntoTheGround) {
  const struct {
    float height;  // above the ground
    float expectedDrop;
  } cases[] = {{1000, 353.55f}, {300, 0}};
  for (const auto& c : cases) {
    AircraftEntity* own = Plane(SubtypeP51, 0, 0, 1, c.height, 60.0f);
    AircraftEntity* enemy = Plane(SubtypeFW190, 500, 0, 2, c.height);  // abeam, level
    PilotBrain* b = Brain(own);
    b->state = PilotEnergyFight;
    Fix(b, enemy, 500, 0, 1, 0);
    EnergyFight(b);
    EXPECT_FLOAT_EQ(b->targetSpeed, 500.0f);
    if (c.expectedDrop > 0)
      EXPECT_NEAR(b->steerPoint[1], own->position[1] - c.expectedDrop, 0.1f);
    else
      EXPECT_NEAR(b->steerPoint[1], world_test::GroundHeight + 150.0f, 0.1f);
    EXPECT_NEAR(b->steerPoint[2], own->position[2] + 500.0f, 0.1f);
    own->position[0] = enemy->position[0] = 60000;
  }
}

int rocketPairs = 0;
std::vector<float> releaseTimes;
float clockNow = 0;
int HasJetRockets(SimEntity*) { return rocketPairs < 12; }
void ArmPair(SimEntity*) { ++rocketPairs; }
void Release(SimEntity*) { releaseTimes.push_back(clockNow); }

TEST_F(AirCombatTest, JetFiresRocketPairsHalfASecondApartInsideTheWindow) {
  rocketPairs = 0;
  releaseTimes.clear();
  clockNow = 0;
  PilotHooks.hasRocket262 = HasJetRockets;
  PilotHooks.armRocketPair = ArmPair;
  PilotHooks.releaseStores = Release;
  AircraftEntity* jet = Plane(SubtypeME262, 0, 0);
  AircraftEntity* bomber = Plane(SubtypeB17, 0, 1000, 2, 960.0f);
  PilotBrain* b = Brain(jet);
  b->state = PilotRocketAttack;
  const float below = -0.035f;  // 2 degrees under the nose
  for (int frame = 0; frame < 30; ++frame, clockNow += 0.05f) {
    Fix(b, bomber, 0, 1000 * std::sin(below), 1000 * std::cos(below), 0);
    FrameStep = 0.05f;
    RocketAttack(b);
  }
  ASSERT_EQ(releaseTimes.size(), 3u);
  EXPECT_EQ(rocketPairs, 3);
  for (size_t i = 1; i < releaseTimes.size(); ++i) {
    EXPECT_GE(releaseTimes[i] - releaseTimes[i - 1], 0.499f);
    EXPECT_LE(releaseTimes[i] - releaseTimes[i - 1], 0.551f);
  }
  // Level with the nose, or beyond 1500 m, nothing is fired.
  const struct {
    float y, z;
  } outside[] = {{0, 1000}, {-60, 1700}};
  for (int k = 0; k < 2; ++k) {
    releaseTimes.clear();
    b->timer = 0;
    Fix(b, bomber, 0, outside[k].y, outside[k].z, 0);
    RocketAttack(b);
    EXPECT_TRUE(releaseTimes.empty()) << k;
  }
  // Out of jet rockets the jet fights the bomber with its guns.
  rocketPairs = 12;
  Fix(b, bomber, 0, 300, 1000, 0);
  RocketAttack(b);
  EXPECT_EQ(b->state, PilotEnergyFight);
}

}  // namespace
