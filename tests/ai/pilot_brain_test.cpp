/*
 * Checks how a pilot brain's Think picks what to run: a state routine, a canned manoeuvre with its
 * guns, a bail-out, or nothing once its time is up. SetUp replaces the pilot hooks with recorders
 * that append to one shared list, and the tests read that list along with the brain's fields and
 * the mission kill counters. Calls has to be cleared before a step whose calls are to be counted
 * alone. Terrain look-ahead is tested directly, by its return value and by the number of ground
 * probes.
 */
#include "ai/pilot/pilot_brain.h"

#include <string>
#include <vector>

#include "core/world/event_helpers.h"
#include "core/world/world_events.h"
#include "tests/ai/pilot_fixture.h"

using namespace pilot_test;

namespace {

std::vector<std::string> Calls;

class PilotBrainTest : public PilotTest {
 protected:
  // The base SetUp wipes PilotHooks, so the recorders must go in after it. They have no captures
  // and can reach Calls only because it lives at namespace scope. The base TearDown wipes the
  // hooks again, so no override is needed for that here.
  void SetUp() override {
    PilotTest::SetUp();
    Calls.clear();
    PilotHooks.statusLine = [](const char* text, float) { Calls.push_back(std::string("status ") + text); };
    PilotHooks.bailOutCall = [](SimEntity*) { Calls.push_back("bail"); };
    PilotHooks.gunners = [](PilotBrain*) { Calls.push_back("gunners"); };
    PilotHooks.fighterGuns = [](PilotBrain*) { Calls.push_back("fighter guns"); };
    PilotHooks.shortRangeFighterGuns = [](PilotBrain*) { Calls.push_back("short guns"); };
    // The recorded number is the brain's state at the moment of the call, not the index of the
    // slot that was called.
    for (auto& slot : PilotHooks.state) slot = [](PilotBrain* b) { Calls.push_back("state " + std::to_string(b->state)); };
  }
  static int Count(const std::string& call) {
    int n = 0;
    for (const std::string& c : Calls) n += c == call;
    return n;
  }
};

TEST_F(PilotBrainTest, ResetGivesAFreshPatrollingPilot) {
  AircraftEntity* a = Plane(SubtypeP51, 0, 0);
  PilotBrain* b = Brain(a);
  // Fields are dirtied first, so that the checks after Reset can't pass on values left from
  // construction.
  b->skill = 75;
  b->state = PilotTurnFight;
  b->pilotStatus = PilotDead;
  b->controlMode = ControlCanned;
  b->targetIds[3] = 9;
  b->targetSlotValues[2] = 4;
  b->activityTimer = 0;
  b->wantedPitch = 100;
  b->Reset();
  EXPECT_EQ(b->skill, 50);
  EXPECT_EQ(b->state, PilotPatrol);
  EXPECT_EQ(b->step, 0);
  EXPECT_EQ(b->pilotStatus, PilotFlying);
  EXPECT_TRUE(b->IsActive());
  EXPECT_EQ(b->controlMode, ControlSteady);
  EXPECT_FLOAT_EQ(b->activityTimer, 999.0f);
  EXPECT_EQ(b->wantedPitch, 0.0f);
  EXPECT_EQ(b->flakAttackerId, -1);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(b->targetIds[i], -1);
    EXPECT_EQ(b->targetSlotValues[i], 0u);
  }
}

TEST_F(PilotBrainTest, APilotKilledAboardIsAnnouncedOnlyForThePlayer) {
  AircraftEntity* ai = Plane(SubtypeP51, 0, 0);
  AircraftEntity* player = Plane(SubtypeP51, 500, 0);
  PlayerEntity = player;
  for (AircraftEntity* a : {ai, player}) {
    a->totalDamage = 151;
    Brain(a)->Think();
    EXPECT_EQ(Brain(a)->pilotStatus, PilotDead);
    EXPECT_EQ(Brain(a)->state, PilotPatrol);  // the state machine goes on
  }
  EXPECT_EQ(Count("status Your Pilot Has Died"), 1);
  // Both brains, the dead player's included, still reach the patrol routine, which is state 4.
  EXPECT_EQ(Count("state 4"), 2);
}

TEST_F(PilotBrainTest, DoomedAircraftCrashOrBailOutByCrewAndPlace) {
  FrameStep = 1000;  // every chance comes up
  struct Case {
    const char* what;
    int32_t type;
    bool onRunway;
    bool pilotDead;
    int expectedState;
  } cases[] = {
      {"rolling on the runway", SubtypeP51, true, false, PilotPatrol},
      {"fighter, pilot alive", SubtypeP51, false, false, PilotBailedOutState},
      {"fighter, pilot dead", SubtypeP51, false, true, PilotDestroyed},
      {"bomber, pilot dead: the crew jumps", SubtypeB17, false, true, PilotBailedOutState},
  };
  for (const Case& c : cases) {
    Calls.clear();
    AircraftEntity* a = Plane(c.type, 0, 0, 1, c.onRunway ? 0.0f : 1000.0f);
    a->onWheels = c.onRunway;
    // This wing damage is what dooms the aircraft; the runway case carries it too and yet stays on
    // patrol with no kill counted.
    a->componentDamage[DamageLeftWing] = 90;
    if (c.pilotDead) Brain(a)->pilotStatus = PilotDead;
    Brain(a)->Think();
    EXPECT_EQ(Brain(a)->state, c.expectedState) << c.what;
    EXPECT_EQ(a->killCounted, c.onRunway ? 0 : 1) << c.what;
    EXPECT_EQ(Count("bail"), c.expectedState == PilotBailedOutState ? 1 : 0) << c.what;
    if (c.expectedState == PilotBailedOutState) {
      // In the bomber case this replaces the PilotDead set above, so the status follows the crew's
      // jump.
      EXPECT_EQ(Brain(a)->pilotStatus, PilotBailedOut);
      EXPECT_FLOAT_EQ(Brain(a)->activityTimer, 4.0f);
    }
    // The next case spawns at the same x and z, so this aircraft has to leave the world first.
    UnregisterEntity(a, 1, 1);
  }
}

TEST_F(PilotBrainTest, ADisabledAircraftIsCountedOnceAndStopsWhenItsTimeRunsOut) {
  AircraftEntity* player = Plane(SubtypeP51, 0, 0, 1);
  PlayerEntity = player;
  AircraftEntity* enemy = Plane(SubtypeBF109, 0, 500, 2);
  SetVelocity(enemy, 0, 0, -100);  // heading south: no fast-kill credit
  enemy->lastAttacker = static_cast<int32_t>(player->id);
  enemy->engineCount = 1;
  enemy->engines[0].damage = 50;  // disabled
  Brain(enemy)->Think();
  EXPECT_EQ(Brain(enemy)->state, PilotDestroyed);
  EXPECT_EQ(MissionKills.kills[0], 1);
  EXPECT_FLOAT_EQ(MissionKills.killCredit[0], 1.0f);
  EXPECT_FLOAT_EQ(MissionKills.fastKillTotal, 0.0f);
  EXPECT_FLOAT_EQ(MissionKills.fighterCredit[0], 1.0f);
  Brain(enemy)->BailOut();  // counted already
  EXPECT_EQ(MissionKills.kills[0], 1);
  // BailOut set the timer to 4, so this leaves -1 and the brain no longer runs its state routine.
  Brain(enemy)->activityTimer -= 5;  // the bail-out's four seconds are over
  Calls.clear();
  Brain(enemy)->Think();
  EXPECT_TRUE(Calls.empty());

  AircraftEntity* fast = Plane(SubtypeFW190, 0, 900, 2);
  SetVelocity(fast, 0, 0, 100);  // heading north
  fast->lastAttacker = fast->previousAttacker = static_cast<int32_t>(player->id);
  // The flag is not what earns the fast kill: the last aircraft below goes without it and still
  // adds a full 1.0.
  fast->flags |= EntityFlagPlayerToo;
  Brain(fast)->BailOut();
  EXPECT_FLOAT_EQ(MissionKills.fastKillTotal, 1.0f);
  EXPECT_FLOAT_EQ(MissionKills.fighterCredit[1], 1.0f);

  // Same side as the player, so it counts as a loss and not as a kill; a B17 goes under index 1,
  // where the BF109 went under index 0.
  AircraftEntity* friendly = Plane(SubtypeB17, 0, 1200, 1);
  Brain(friendly)->BailOut();
  EXPECT_EQ(MissionKills.losses[1], 1);
  EXPECT_EQ(MissionKills.kills[1], 0);

  // The pilots' kills reach the UFO gate of the world events: a fast kill
  // that takes the total to 7 rolls it (seed 0 draws a pass).
  static int ufos;
  ufos = 0;
  WorldEventHooks.spawnUfo = [](SimEntity*, int) { ++ufos; };
  UfoAllowed = 1;
  PlayerUsedRevive = 0;
  // One fast kill adds 1.0, so 6.5 becomes 7.5 and passes 7 on this very kill.
  MissionKills.fastKillTotal = 6.5f;
  AircraftEntity* last = Plane(SubtypeFW190, 0, 1500, 2);
  SetVelocity(last, 0, 0, 100);
  last->lastAttacker = last->previousAttacker = static_cast<int32_t>(player->id);
  // Seeded right before BailOut, because a random draw in between would shift the one the gate
  // gets.
  RuntimeSrand(0);
  Brain(last)->BailOut();
  WorldEventHooks.spawnUfo = nullptr;
  EXPECT_FLOAT_EQ(MissionKills.fastKillTotal, 7.5f);
  EXPECT_EQ(ufos, 1);
}

TEST_F(PilotBrainTest, ACannedManeuverRunsTheGunsAndNothingElse) {
  struct Case {
    int32_t type;
    const char* guns;
  } cases[] = {{SubtypeB17, "gunners"}, {SubtypeP47, "short guns"}, {SubtypeFW190, "fighter guns"}, {SubtypeAR234, ""}};
  for (const Case& c : cases) {
    Calls.clear();
    AircraftEntity* a = Plane(c.type, 0, 0);
    PilotBrain* b = Brain(a);
    b->StartCannedManeuver(2);
    b->Think();
    // A single entry proves that the state routine did not run beside the guns.
    EXPECT_EQ(Calls.size(), *c.guns ? 1u : 0u) << c.guns;
    if (*c.guns) EXPECT_EQ(Count(c.guns), 1);
    EXPECT_EQ(b->controlMode, ControlCanned);
    EXPECT_FLOAT_EQ(b->steerPoint[2], a->position[2]);  // the manoeuvre ran
    UnregisterEntity(a, 1, 1);
  }
}

TEST_F(PilotBrainTest, TheStateRoutineRunsByState) {
  AircraftEntity* a = Plane(SubtypeP51, 0, 0);
  PilotBrain* b = Brain(a);
  for (int s : {1, 4, 7, 17, 5, 0}) {
    b->state = s;
    Calls.clear();
    b->Think();
    // Stops the test here if nothing was recorded, since the next line reads the first entry.
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_EQ(Calls[0], "state " + std::to_string(s));
  }
  b->state = 40;  // no such state: nothing runs
  Calls.clear();
  b->Think();
  EXPECT_TRUE(Calls.empty());
}

namespace {
int TerrainProbes = 0;
// Flat ground at height 0 makes the aircraft's y its clearance, and the counter shows whether the
// look-ahead asked for terrain at all.
float CountedGround(const float*, float*, uint32_t) {
  ++TerrainProbes;
  return 0.0f;
}
}  // namespace

TEST_F(PilotBrainTest, TerrainLookAheadOverFlatGround) {
  EntityHooks.terrainGetHeight = CountedGround;
  AircraftEntity* a = Plane(SubtypeP47, 0, 0);
  PilotBrain* b = Brain(a);
  // The horizon's speed steps are in mph: 200 m/s (447 mph) looks 13
  // seconds ahead, 80 m/s (179 mph) 7, 60 m/s (134 mph) 6.
  struct Case {
    // A result is the second that came too low plus one, and a horizon of N tests seconds up to N
    // - 1. In the first row the sixth second is at 1000 - 6 x 150 = 100 and passes, the seventh at
    // -50 does not, giving 8. The third row shows that 40 is already too low.
    float y, speed, sink;
    float expected;
  } cases[] = {
      {1000, 200, 150, 8},   // the seventh second reaches -50
      {1000, 200, 100, 11},  // the tenth second reaches 0, within the 13
      {1000, 200, 80, 13},   // the twelfth second reaches 40, the last of the 13
      {1000, 200, 0, 0},
      {1000, 80, 79, 0},     // six seconds (horizon 7) reach only 526
      {500, 80, 79, 7},      // the sixth second reaches 26 (at 6 s it would not be seen)
      {500, 60, 59, 0},      // five seconds (horizon 6) reach only 205
  };
  for (const Case& c : cases) {
    a->position[1] = c.y;
    // The forward part is chosen so that the total speed stays c.speed, as the horizon depends on
    // it: 200 with a sink of 150 leaves about 132.3 forward.
    SetVelocity(a, 0, -c.sink, std::sqrt(c.speed * c.speed - c.sink * c.sink));
    EXPECT_FLOAT_EQ(b->TerrainLookAhead(), c.expected) << c.speed << " " << c.sink;
  }
  // The cases above have probed the ground, so the count restarts; high up and climbing, the
  // look-ahead must answer 0 without a single probe.
  TerrainProbes = 0;
  a->position[1] = 1800;
  SetVelocity(a, 0, 20, 199);
  EXPECT_FLOAT_EQ(b->TerrainLookAhead(), 0.0f);
  EXPECT_EQ(TerrainProbes, 0);
}

}  // namespace
