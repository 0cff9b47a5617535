/*
 * Checks the decisions a computer pilot makes around a fight: how badly an aircraft is hurt, which
 * way of fighting to choose, where to steer for an intercept, whether an enemy sits behind, where
 * the flight mates are, when to start the fight or break away, and how far to stretch the aim. The
 * helpers read a brain and a target node and write their results back into them. Some tests fill
 * the node by hand to fix its geometry; others let ScanTargets, LeadTarget or FlightMateWithin
 * build it from placed aircraft. Random choices are checked by seeding twice, once to see the draw
 * and once for the decision.
 */
#include "ai/pilot/combat_helpers.h"

#include <cmath>
#include <set>

#include "tests/ai/pilot_fixture.h"

using namespace pilot_test;

namespace {

class CombatHelpersTest : public PilotTest {};

TEST_F(CombatHelpersTest, DamageAssessment) {
  // Each row sets up to two damages on a fresh aircraft. The limits are strict: an engine at
  // exactly 30 is still airworthy. The second component serves the wing rows: 70 and 0 differ by
  // 70 and doom the aircraft, 70 and 10 differ by only 60. In the row with 76 and 70 the
  // difference is 6, so the limit of 75 for a single wing must be what dooms it.
  struct Case {
    const char* what;
    int component;  // -1: engine 0's damage
    float value;
    int component2;
    float value2;
    int expected;
  } cases[] = {
      {"intact", DamageLeftWing, 0, DamageRightWing, 0, FlightAirworthy},
      {"wings 70 and 0 differ by more than 65", DamageLeftWing, 70, DamageRightWing, 0, FlightDoomed},
      {"wings 70 and 10", DamageLeftWing, 70, DamageRightWing, 10, FlightAirworthy},
      {"a wing beyond 75", DamageRightWing, 76, DamageLeftWing, 70, FlightDoomed},
      {"engine at exactly 30", -1, 30, DamageLeftWing, 0, FlightAirworthy},
      {"engine beyond 30", -1, 30.5f, DamageLeftWing, 0, FlightDisabled},
      {"elevator beyond 30", DamageRightElevator, 31, DamageLeftWing, 0, FlightDisabled},
      {"elevator beyond 75", DamageLeftElevator, 76, DamageLeftWing, 0, FlightDoomed},
      {"fin beyond 95", DamageFin, 96, DamageLeftWing, 0, FlightDoomed},
      {"tailplane beyond 75", DamageLeftTailplane, 76, DamageLeftWing, 0, FlightDisabled},
      {"aileron beyond 75", DamageRightAileron, 80, DamageLeftWing, 0, FlightDisabled},
      {"front fuselage at 120", DamageFrontFuselage, 120, DamageLeftWing, 0, FlightAirworthy},
      {"front fuselage beyond 120", DamageFrontFuselage, 121, DamageLeftWing, 0, FlightDoomed},
  };
  for (const Case& c : cases) {
    AircraftEntity a;
    a.engineCount = 1;
    a.engines[0] = {};
    if (c.component < 0)
      a.engines[0].damage = c.value;
    else
      a.componentDamage[c.component] = c.value;
    a.componentDamage[c.component2] = c.value2;
    EXPECT_EQ(AssessFlightDamage(&a), c.expected) << c.what;
  }
  AircraftEntity leak;
  // The count of 2 brings engines[1] into the assessment; its accumulator of 31 is past the same
  // limit of 30 that holds for engine damage.
  leak.engineCount = 2;
  leak.engines[1].accumulators[0] = 31;  // the second engine's fire or leak damage
  EXPECT_EQ(AssessFlightDamage(&leak), FlightDisabled);
}

// Runs `check` for 80 states of the run-time generator; check sets the state
// with Seed to see the draw, then again for the decision under test.
template <typename F>
void ForSeeds(F check) {
  for (int16_t seed = 1; seed <= 80; ++seed) check(seed);
}
// The product wraps modulo 2^32, which spreads the small neighbouring seeds over the whole 32-bit
// range.
void Seed(int16_t seed) { RuntimeSrand(static_cast<uint32_t>(seed) * 2654435761u); }

TEST_F(CombatHelpersTest, CombatStyleByTypesSkillAndDraw) {
  AircraftEntity* p47 = Plane(SubtypeP47, 0, 0);
  PilotBrain* brain = Brain(p47);
  std::set<int> draws;
  ForSeeds([&](int16_t seed) {
    Seed(seed);
    // Must use the same range as the helper's own draw, or the value seen here would not be the
    // one it decides on. The energy fight gets 3 draws in 10 at first, 6 in 10 at skill 80, and 8
    // in 10 against the P51.
    const int r = RandomOneToN(10);
    draws.insert(r);
    Seed(seed);
    EXPECT_EQ(ChooseCombatState(brain, SubtypeFW190), r > 7 ? PilotEnergyFight : PilotTurnFight) << r;
    brain->skill = 80;
    Seed(seed);
    EXPECT_EQ(ChooseCombatState(brain, SubtypeFW190), r > 4 ? PilotEnergyFight : PilotTurnFight) << r;
    Seed(seed);
    EXPECT_EQ(ChooseCombatState(brain, SubtypeP51), r > 2 ? PilotEnergyFight : PilotTurnFight) << r;
    // Puts the skill back for the next seed, whose first check expects the threshold of 7 again.
    brain->skill = 50;
  });
  // With each value from 1 to 10 drawn, both sides of the three thresholds have been tried.
  EXPECT_EQ(draws.size(), 10u);  // every draw was seen

  EXPECT_EQ(ChooseCombatState(brain, SubtypeME262), PilotTurnFight);
  EXPECT_EQ(ChooseCombatState(brain, SubtypeB17), PilotEnergyFight);
  EXPECT_EQ(ChooseCombatState(brain, SubtypeC47), PilotEnergyFight);
  EXPECT_EQ(ChooseCombatState(brain, SubtypeV1), PilotEnergyFight);
  // The brain still flies a P47, so the hook's answer and the target's type bring on the rocket
  // attack, not the own type. The hook stays set to the end of the test, yet against the fighters
  // below the choice remains turn or energy fight.
  PilotHooks.hasRocket262 = [](SimEntity*) { return 1; };
  EXPECT_EQ(ChooseCombatState(brain, SubtypeB17), PilotRocketAttack);
  EXPECT_EQ(ChooseCombatState(brain, SubtypeHE111), PilotRocketAttack);

  AircraftEntity* spit = Plane(SubtypeSPITFIRE, 0, 100);
  ForSeeds([&](int16_t seed) {
    Seed(seed);
    // This pairing draws from 20 instead of 10, and 1 or 2 gives the energy fight: one chance in
    // ten.
    const int r = RandomOneToN(20);
    Seed(seed);
    EXPECT_EQ(ChooseCombatState(Brain(spit), SubtypeBF109), r <= 2 ? PilotEnergyFight : PilotTurnFight);
  });
  AircraftEntity* b17 = Plane(SubtypeB17, 0, 200);
  EXPECT_EQ(ChooseCombatState(Brain(b17), SubtypeP51), PilotEnergyFight);
}

TEST_F(CombatHelpersTest, InterceptPointIsPlannedAtMostSevenSecondsAhead) {
  AircraftEntity* own = Plane(SubtypeP51, 0, 0, 1, 1000.0f, 100.0f);
  AircraftEntity* target = Plane(SubtypeBF109, 0, 2000, 2, 1200.0f, 0.0f);
  SetVelocity(target, 0, 2, 0);
  PilotBrain* brain = Brain(own);
  TargetNode node{};
  node.distance = 2000;  // 20 s away at 100 m/s
  node.targetCourse = 1.5707964f;
  node.closingSpeed = 0;
  // The last three arguments are the turn angle, the height offset and the base speed. The flight
  // time of 20 s is cut to 7, so the target's climb of 2 per second adds 14: the point lies at
  // 1200 + 14 + 100 = 1314.
  SetInterceptPoint(brain, own, target, &node, 0, 100.0f, 250.0f);
  EXPECT_FLOAT_EQ(brain->targetSpeed, 350.0f);  // the +100 bonus
  EXPECT_NEAR(brain->steerPoint[2], 2000.0f, 1e-3f);
  EXPECT_NEAR(brain->steerPoint[1], target->position[1] + 7 * 2 + 100.0f, 1e-3f);
  node.closingSpeed = 50;  // the target pulls away fast enough: no bonus
  SetInterceptPoint(brain, own, target, &node, 0, 0.0f, 250.0f);
  EXPECT_FLOAT_EQ(brain->targetSpeed, 250.0f);

  // Turned by the angle about the own aircraft; a point under the ground is
  // lifted to 50 above it.
  node.distance = 500;
  // A quarter turn about the own aircraft at the origin takes the point from (0, 2000) to (2000,
  // 0). The offset of -5000 puts its height far below the ground, which brings in the lower limit.
  SetInterceptPoint(brain, own, target, &node, 1.5707964f, -5000.0f, 250.0f);
  EXPECT_NEAR(brain->steerPoint[0], 2000.0f, 1e-2f);
  EXPECT_NEAR(brain->steerPoint[2], 0.0f, 1e-2f);
  EXPECT_FLOAT_EQ(brain->steerPoint[1], world_test::GroundHeight + 50.0f);
}

TEST_F(CombatHelpersTest, SixThreatIsAnEnemyCloseBehindFlyingTheOwnWay) {
  AircraftEntity* own = Plane(SubtypeP51, 0, 0, 1, 1000.0f, 150.0f);
  AircraftEntity* enemy = Plane(SubtypeBF109, 0, -900, 2, 1000.0f, 160.0f);
  PilotBrain* brain = Brain(own);
  ScanTargets(brain, 3800, 0);
  // Measures the node that ScanTargets listed; the check for a threat relies on these values.
  ASSERT_EQ(LeadTarget(brain, brain->enemyAircraft), 1);
  int32_t id = -1;
  EXPECT_TRUE(CheckSixThreat(brain, &id));
  EXPECT_EQ(id, static_cast<int32_t>(enemy->id));
  // Target speed less own speed, 160 - 150: behind the aircraft a positive value means that the
  // enemy gains, while for a target ahead it means that it pulls away.
  EXPECT_NEAR(brain->enemyAircraft->closingSpeed, 10.0f, 1e-3f);

  // A changed velocity counts at once, without another LeadTarget. The changed position further
  // down is measured again before the check.
  SetVelocity(enemy, 0, 0, -160);  // head-on
  id = -1;
  EXPECT_FALSE(CheckSixThreat(brain, &id));
  EXPECT_EQ(id, -1);
  SetVelocity(enemy, 0, 0, 0);  // standing still: no threat, and no arithmetic on a zero speed
  EXPECT_FALSE(CheckSixThreat(brain, &id));
  SetVelocity(enemy, 0, 0, 160);
  enemy->position[2] = -1100;  // beyond 1000
  LeadTarget(brain, brain->enemyAircraft);
  EXPECT_FALSE(CheckSixThreat(brain, &id));
}

TEST_F(CombatHelpersTest, FlightMatesAreListedWithTheirLead) {
  AircraftEntity* own = Plane(SubtypeP51, 0, 0);
  AircraftEntity* near = Plane(SubtypeP51, 40, 0);
  AircraftEntity* hurt = Plane(SubtypeP51, 0, 300);
  hurt->totalDamage = 85;
  GroupEntity* flight = Spawn<GroupEntity>("Flight");
  SimEntity* members[3] = {own, near, hurt};
  flight->members = members;
  flight->memberCount = 3;
  for (SimEntity* m : members) m->owningGroup = flight;
  PilotBrain* brain = Brain(own);
  // No scan has run, so this call itself lists the mates. The one at 300 gets a node too, although
  // only the one at 40 is within reach.
  EXPECT_TRUE(FlightMateWithin(brain, 50));
  TargetNode* n = FindTargetNode(brain->friendAircraft, static_cast<int32_t>(near->id));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->flags, TargetSeen | TargetLeadDone);
  n = FindTargetNode(brain->friendAircraft, static_cast<int32_t>(hurt->id));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->flags & TargetCrippledMate, TargetCrippledMate);
  EXPECT_FALSE(FlightMateWithin(brain, 30));
  // With the old distance of 40 the answer would still be true.
  near->position[0] = 20000;  // listed already: kept and measured again
  EXPECT_FALSE(FlightMateWithin(brain, 50));
  // The array is local to this test, so the flight must drop it before the fixture's teardown
  // runs.
  flight->members = nullptr;
  flight->memberCount = 0;
}

TEST_F(CombatHelpersTest, EngageChecksEnterTheFightAndBreakAwayFromFriends) {
  AircraftEntity* own = Plane(SubtypeP47, 0, 0);
  AircraftEntity* enemy = Plane(SubtypeFW190, 0, 2500, 2);
  PilotBrain* brain = Brain(own);
  brain->state = PilotEngage;
  brain->step = 3;
  brain->tactic = 9;
  // Keeps the steer point far away, so that reaching it cannot reset the tactic while the distance
  // limit is tested.
  brain->steerPoint[2] = 5000;
  TargetNode node{};
  node.objectId = static_cast<int32_t>(enemy->id);
  node.distance = 2800;  // 3500 - 750 x cos 0 x cos 0 = 2750: still too far
  EngageChecks(brain, &node);
  EXPECT_EQ(brain->state, PilotEngage);
  EXPECT_EQ(brain->tactic, 9);
  node.distance = 2700;
  EngageChecks(brain, &node);
  EXPECT_TRUE(brain->state == PilotTurnFight || brain->state == PilotEnergyFight);
  EXPECT_EQ(brain->step, 0);
  EXPECT_EQ(brain->tactic, 0);

  brain->state = PilotEngage;
  brain->tactic = 9;
  // 10 x 10 + 10 x 10 = 200 is below 250, so the point counts as reached and the tactic ends. The
  // distance of 5000 keeps the fight from starting, and with no friend listed the controls stay
  // steady.
  brain->steerPoint[0] = 10;  // within sqrt(250) horizontally
  brain->steerPoint[2] = 10;
  node.distance = 5000;
  EngageChecks(brain, &node);
  EXPECT_EQ(brain->state, PilotEngage);
  EXPECT_EQ(brain->tactic, 0);
  EXPECT_EQ(brain->controlMode, ControlSteady);

  AircraftEntity* mate = Plane(SubtypeP47, 0, 100);
  // The break looks at the brain's list of friends, so the new mate must be scanned in first.
  ScanTargets(brain, 3800, 1);
  ASSERT_NE(FindTargetNode(brain->friendAircraft, static_cast<int32_t>(mate->id)), nullptr);
  EngageChecks(brain, &node);
  EXPECT_EQ(brain->controlMode, ControlCanned);
  const std::set<int> breaks = {2, 3, 4, 5, 6, 7};
  // Any of the six rows will do, so the test does not depend on which one is chosen.
  EXPECT_EQ(breaks.count(brain->maneuverRow), 1u);
}

TEST_F(CombatHelpersTest, AimStretching) {
  AircraftEntity* own = Plane(SubtypeP51, 0, 0);
  PilotBrain* brain = Brain(own);
  TargetNode node{};
  node.aim[0] = 10;
  node.aim[1] = 4;
  node.distance = 250;
  node.targetCourse = 1.5707964f;  // c = 2.5
  node.targetClimb = 0.5236f;      // b = 1.5 (clamped from 2)
  node.elevation = 0.01f;
  node.bearing = 0.01f;            // nearly dead ahead: d = 500 / 250 = 2
  StretchAimVector(brain, &node);
  EXPECT_EQ(brain->step, 5);
  // Sideways 10 x 2.5 x 2 x 1.1 = 55, upwards 4 x 1.5 x 2.5 x 2 x 1.5 = 45. The last factors, 1.1
  // and 1.5, apply only nearly dead ahead and are gone at the bearing of 0.2 below.
  EXPECT_NEAR(node.aim[0], 10 * 2.5f * 2 * 1.1f, 1e-3f);
  EXPECT_NEAR(node.aim[1], 4 * 1.5f * 2.5f * 2 * 1.5f, 1e-3f);

  // The stretch multiplies the aim in place, so it is set afresh before each call.
  node.aim[0] = 10;
  node.aim[1] = 4;
  node.bearing = 0.2f;  // off the nose: d = 1000 / 250 = 4, cut to 3.25 (2.5 lateral only)
  StretchAimVector(brain, &node);
  EXPECT_NEAR(node.aim[0], 10 * 2.5f * 3.25f, 1e-3f);
  EXPECT_NEAR(node.aim[1], 4 * 1.5f * 2.5f * 3.25f, 1e-3f);
  node.aim[0] = 10;
  node.aim[1] = 4;
  // Works on the sideways part alone, with the distance factor cut from 4 to 2.5: 10 x 2.5 x 2.5 =
  // 62.5.
  StretchAimLateral(brain, &node);
  EXPECT_NEAR(node.aim[0], 10 * 2.5f * 2.5f, 1e-3f);
  EXPECT_FLOAT_EQ(node.aim[1], 4.0f);
}

}  // namespace
