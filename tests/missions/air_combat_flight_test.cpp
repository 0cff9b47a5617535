// Air combat flown headless through the flight frame on the real flight
// model, the real guns, shells and damage model, with a fixed seed and a
// fixed 0.05 s step: the computer pilots patrol, engage, fight and fire,
// bombers' gunners answer, and the kills reach the results.
#include <algorithm>
#include <map>
#include <vector>
#include <set>
#include <sstream>
#include <string>

#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/wingman_orders.h"
#include "core/world/entity_registry.h"
#include "core/world/armament.h"
#include "core/world/entity_services.h"
#include "flight/ground/ballistic.h"
#include "flight/ground/slide.h"
#include "flight/ground/wheels.h"
#include "flight/weapons/guns.h"
#include "flight/weapons/weapon_services.h"
#include "missions/campaign/install.h"
#include "missions/session/results.h"
#include "scene/views.h"
#include "scene/world/terrain.h"
#include "tests/missions/flight_fixture.h"

using namespace mission_test;
using flight_test::FlightFrameTest;

namespace {

constexpr float Step = 0.05f;  // the fixture's fixed frame step

// What one aircraft did during a flight.
struct Career {
  std::string type;
  int side = 0;
  std::set<int> states;
  float roundsFired = 0;  // ammunition used
  bool shotDown = false;
  float firstFireTime = -1;
};

class AirCombatFlightTest : public flight_test::FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    // Hits reach their targets through the world events.
    InstallWorldEventServices();
    WingmanOrderHooks = {};
    InstallComputerPilots();
    MissionKills = {};
  }
  void TearDown() override {
    PilotHooks = {};
    WingmanOrderHooks = {};
    AutopilotOn = 0;
    FlightFrameSlots = {};
    FlightFrameTest::TearDown();
  }

  void Start(const std::string& path, int16_t seed = 7) {
    BeginAt(path, seed);
    // The player's aircraft is flown by its pilot brain: the autopilot is
    // switched on after the mission start, which switches it off.
    AutopilotOn = 1;
    careers_.clear();
    for (SimEntity* e = FirstLocalAircraft(); e; e = NextLocalAircraft()) {
      Career& c = careers_[e->id];
      c.type = e->type ? e->type->name : "?";
      c.side = e->side;
      ammo_[e->id] = Ammunition(e);
    }
  }

  // A mission of the given flights at two in the afternoon.
  void StartFlights(const char* stem, const std::string& flights, int16_t seed = 7) {
    Start(File(stem, Mission(".TimeNDate\n.Hour 14\n.Minute 0\n" + flights)), seed);
  }

  static float Ammunition(SimEntity* e) {
    float sum = 0;
    Armament* arm = e->GetArmament();
    for (GunNode* g = arm ? arm->guns : nullptr; g; g = g->next) sum += g->ammunition;
    return sum;
  }

  // Flies until `done` holds or `seconds` pass; the seconds flown.
  template <typename Done>
  float Fly(float seconds, Done done) {
    const int frames = static_cast<int>(seconds / Step);
    for (int i = 0; i < frames; ++i) {
      // The camera rides with the first aircraft still flying, so its
      // group stays active.
      for (SimEntity* e = FirstLocalAircraft(); e; e = NextLocalAircraft()) {
        for (int k = 0; k < 3; ++k) ViewRecords[0].position[k] = e->position[k];
        break;
      }
      FlightFrame();
      for (SimEntity* e = FirstLocalAircraft(); e; e = NextLocalAircraft()) {
        Career& c = careers_[e->id];
        if (PilotBrain* b = PilotBrainOf(e)) c.states.insert(b->state);
        const float now = Ammunition(e);
        if (now < ammo_[e->id]) {
          c.roundsFired += ammo_[e->id] - now;
          if (c.firstFireTime < 0) c.firstFireTime = GameTime;
        }
        ammo_[e->id] = now;
        if (static_cast<AircraftEntity*>(e)->killCounted) c.shotDown = true;
      }
      if (done()) return (i + 1) * Step;
    }
    return seconds;
  }

  int ShotDown(int side) const {
    int n = 0;
    for (const auto& [id, c] : careers_) n += c.side == side && c.shotDown;
    return n;
  }

  std::map<uint32_t, Career> careers_;
  std::map<uint32_t, float> ammo_;
};

// One aircraft of a flight of its own: side, type, position, heading.
std::string Flight(int tag, const char* side, const char* squad, const char* type, const char* loadout, int count,
                   float x, float y, float z, float yaw, float speed, bool player) {
  char head[1024];
  std::snprintf(head, sizeof head,
                ".Aggregate\n.Type Flight\n.TagIdentifier %d\n.PositionX %.2f\n.PositionY %.2f\n.PositionZ %.2f\n"
                ".Yaw %.5f\n.Speed %.4f\n.Side = %s\n.Info\n.SquadName %s \n.EndSquadName \n.FlightName Red \n"
                ".EndFlightName \n.Spread\tV Formation \n.EndSpreadType\n.EndInfo\n",
                tag, x, y, z, yaw, speed, side, squad);
  std::string text = head;
  for (int i = 0; i < count; ++i) {
    char entity[1024];
    std::snprintf(entity, sizeof entity,
                  ".Entity\n\t.TypeName %s\n\t.TagIdentifier %d\n%s\t.Callsign  %s%d\n\t.FuelPercent 100.0\n"
                  "\t.Skill\tVeteran\n\t.PositionX %.2f\n\t.PositionY %.2f\n\t.PositionZ %.2f\n\t.Yaw %.5f\n"
                  "\t.Speed %.3f\n\t.Side = %s\n\t.WeaponLoadOut  %s\n.EndEntity\n",
                  type, tag + 1 + i, player && i == 0 ? "\t.IsPlayer\n" : "\t.PlaneAI  0\n", squad, i + 1,
                  x + 60.0f * i, y - 15.0f * i, z - 60.0f * i, yaw, speed, side, loadout);
    text += entity;
  }
  return text + ".EndAggregate\n";
}

TEST_F(AirCombatFlightTest, OneAgainstOneEngagesFightsFiresAndEndsWithAKill) {
  // How a duel goes depends on the draw: with a few seeds one of them is
  // shot down before the other has fired, or falls into the ground. This
  // seed gives a duel in which both fire and the loser is shot down.
  StartFlights("duel",
               Flight(1, "Allied", "Baddog", "P51", "P51_FIGHTER", 1, 86086, 3000, 64000, 0, 110, true) +
                   Flight(10, "Axis", "Erster", "BF109", "ME109_FIGHTER", 1, 86086, 3100, 70000, 180, 120, false),
               3);
  ASSERT_EQ(careers_.size(), 2u);
  const float flown = Fly(600.0f, [this] { return ShotDown(1) + ShotDown(2) > 0; });

  for (const auto& [id, c] : careers_) {
    SCOPED_TRACE(c.type);
    EXPECT_TRUE(c.states.count(PilotEngage)) << "both turn from the patrol to engage the enemy they see";
    EXPECT_TRUE(c.states.count(PilotTurnFight) || c.states.count(PilotEnergyFight)) << "then fight";
    EXPECT_GT(c.roundsFired, 0.0f) << "and fire";
  }
  ASSERT_LT(flown, 600.0f) << "one of them is shot down within ten minutes";
  ASSERT_EQ(ShotDown(1) + ShotDown(2), 1);
  const bool playerWon = ShotDown(2) == 1;
  // Shot down by the other's rounds, not by flying into the ground.
  for (SimEntity* e = FirstLocalAircraft(); e; e = NextLocalAircraft()) {
    auto* a = static_cast<AircraftEntity*>(e);
    if (!a->killCounted) continue;
    EXPECT_GT(a->position[1], 100.0f);
    EXPECT_NE(a->lastAttacker, -1);
  }

  // The kill reaches the statistics that the results file is written from:
  // the player's side's kill or loss, and the kill table by type.
  const std::string results = OutPath("results");
  ASSERT_EQ(WriteResultsFile(results.c_str()), 1);
  const std::string text = Slurp(results);
  EXPECT_NE(text.find(playerWon ? "Fighters: 1\n" : "Fighters: 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find(playerWon ? "FighterLosses: 0\n" : "FighterLosses: 1\n"), std::string::npos) << text;
  EXPECT_EQ(AircraftTypeKills[(playerWon ? SubtypeBF109 : SubtypeP51) - 0x1000].count, 1);
}

// The kiosk's hit percentage is the share of the player's rounds that hit an
// aircraft: each round fired is counted once, where its flight ends, not once
// for every aircraft it was tested against in every frame of its flight.
TEST_F(AirCombatFlightTest, ThePlayersHitShareCountsEachRoundFiredOnce) {
  InstallCampaignServices();
  MissionStatistics = {};
  // The duel of the test above, whose player hits.
  StartFlights("gunnery",
               Flight(1, "Allied", "Baddog", "P51", "P51_FIGHTER", 1, 86086, 3000, 64000, 0, 110, true) +
                   Flight(10, "Axis", "Erster", "BF109", "ME109_FIGHTER", 1, 86086, 3100, 70000, 180, 120, false),
               3);
  const uint32_t player = PlayerEntity->id;
  // The player's rounds, each seen in flight once (by its place and its
  // time of firing); a round ends at the earliest in the frame after it
  // was fired, unless it hits at point-blank range.
  std::set<std::pair<const void*, float>> rounds;
  auto seeRounds = [&] {
    for (SimEntity* e = FirstLocalShell(); e; e = NextLocalShell())
      if (auto* s = dynamic_cast<ShellEntity*>(e); s && s->ownerId == player) rounds.insert({s, s->birthTime});
  };
  Fly(600.0f, [&] {
    seeRounds();
    return ShotDown(1) + ShotDown(2) > 0;
  });
  // The last rounds end their flight (a player's round lives 1.9 s).
  Fly(3.0f, [&] {
    seeRounds();
    return false;
  });
  WeaponHooks.countGunnery = nullptr;
  const int fired = int(rounds.size());
  ASSERT_GT(fired, 20);
  EXPECT_NEAR(MissionStatistics.playerHitTests, fired, 2);
  EXPECT_GT(MissionStatistics.playerHits, 0) << "the duel's player hits the Bf 109";
  EXPECT_LE(MissionStatistics.playerHits, MissionStatistics.playerHitTests);

  // The kill board's line of it: 100 x hits / rounds, no longer 000.
  const std::string board = OutPath("board");
  FILE* f = std::fopen(board.c_str(), "w");
  ASSERT_NE(f, nullptr);
  const struct tm utc = {};
  ASSERT_EQ(WriteKillBoard(f, utc, 0), 1);
  std::fclose(f);
  std::istringstream lines(Slurp(board));
  std::string line;
  for (int i = 0; i < 6 && std::getline(lines, line);) ++i;
  char expected[16];
  std::snprintf(expected, sizeof expected, "%.3u,",
                unsigned(100 * MissionStatistics.playerHits / MissionStatistics.playerHitTests));
  EXPECT_EQ(line, expected);
  EXPECT_NE(line, "000,");
}

// Seeded duels low over the hills, ten minutes each whatever happens: an
// aircraft may come down shot up, but none reaches the ground undamaged.
// The duels fly over the game's own ground: its terrain tiles are mounted
// and read afresh for each seed.
class LowDogfight : public AirCombatFlightTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    AirCombatFlightTest::SetUp();
    ASSERT_GT(MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "world.sqi").c_str()), 0);
    TerrainResetTiles();
  }
  void TearDown() override {
    TerrainResetTiles();  // the tiles' pool goes before the pools stop
    AirCombatFlightTest::TearDown();
  }
};

TEST_P(LowDogfight, NoUndamagedAircraftMeetsTheGround) {
  const int seed = GetParam();
  // The ground they fly over is the tiles', not the flat ground at 0 that
  // stands in for a missing tile: the airfield where they meet, the hills
  // north of it.
  const int readsBefore = TerrainTileReads();
  const float field[3] = {86086, 0, 64000};
  float hills = 0;
  for (float z = 69500; z <= 72500; z += 250) {
    const float at[3] = {86086, 0, z};
    hills = std::max(hills, EntityTerrainHeight(at, nullptr, 0));
  }
  EXPECT_GT(TerrainTileReads(), readsBefore);
  EXPECT_NEAR(EntityTerrainHeight(field, nullptr, 0), 40.0f, 1.0f);
  EXPECT_GT(hills, 100.0f);
  // The start height, the gap and the headings vary with the seed.
  const float height = 500.0f + 100.0f * float(seed % 5);
  const float gap = 2500.0f + 500.0f * float(seed % 3);
  StartFlights("lowduel", Flight(1, "Allied", "Baddog", "P51", "P51_FIGHTER", 1, 86086, height, 64000, 0, 130, true) +
                              Flight(10, "Axis", "Erster", "BF109", "ME109_FIGHTER", 1, 86086 + 200.0f * float(seed % 4),
                                     height + 50, 64000 + gap, 3.14159f, 130, false));
  ASSERT_EQ(careers_.size(), 2u);
  std::map<uint32_t, float> damageBefore;
  std::vector<std::string> impacts;
  int fights = 0;
  Fly(600.0f, [&] {
    for (SimEntity* e = FirstLocalAircraft(); e; e = NextLocalAircraft()) {
      auto* a = static_cast<AircraftEntity*>(e);
      if (PilotBrain* b = PilotBrainOf(e); b && (b->state == PilotTurnFight || b->state == PilotEnergyFight)) ++fights;
      const float above = a->position[1] - EntityTerrainHeight(a->position, nullptr, a->id);
      auto before = damageBefore.find(a->id);
      if (above < 3.0f && before != damageBefore.end() && before->second == 0.0f && !a->killCounted)
        impacts.push_back(careers_[a->id].type + " at " + std::to_string(GameTime) + " s");
      damageBefore[a->id] = above < 3.0f ? -1.0f : a->totalDamage;  // counted once
    }
    return false;
  });
  EXPECT_GT(fights, 0) << "they fought";
  EXPECT_GE(GameTime, 599.0f) << "ten minutes were flown";
  EXPECT_TRUE(impacts.empty()) << "undamaged ground impacts: " << ::testing::PrintToString(impacts);
}

INSTANTIATE_TEST_SUITE_P(AirCombatFlight, LowDogfight, ::testing::Range(1, 21));

TEST_F(AirCombatFlightTest, AFighterAttackingABomberFormationDrawsFireFromItsGunners) {
  // Three B-17s in a V heading east; a P-51 coming up from the south. With
  // some seeds the gunners hit the fighter before it has opened fire; this
  // one gives an attack in which both sides fire.
  StartFlights("bombers",
               Flight(1, "Axis", "Erster", "B17", "B17_BOMBER", 3, 86086, 3000, 70000, 90, 80, false) +
                   Flight(10, "Allied", "Baddog", "P51", "P51_FIGHTER", 1, 86086, 3200, 65000, 0, 110, true),
               3);
  ASSERT_EQ(careers_.size(), 4u);
  std::set<int32_t> gunnersOnTarget;
  const uint32_t fighter = PlayerEntity->id;
  Fly(300.0f, [&] {
    for (SimEntity* e = FirstLocalAircraft(); e; e = NextLocalAircraft()) {
      PilotBrain* b = PilotBrainOf(e);
      if (e->id == fighter || !b) continue;
      for (int slot = 1; slot < 12; ++slot)
        if (b->targetIds[slot] == static_cast<int32_t>(fighter)) gunnersOnTarget.insert(slot);
    }
    auto* p51 = static_cast<AircraftEntity*>(FindEntity(fighter));
    return !p51 || p51->lastAttacker != -1;
  });

  int bombersFiring = 0;
  for (const auto& [id, c] : careers_) {
    SCOPED_TRACE(c.type);
    if (id == fighter) {
      EXPECT_TRUE(c.states.count(PilotEngage));
      EXPECT_GT(c.roundsFired, 0.0f) << "the fighter attacks";
      continue;
    }
    EXPECT_FALSE(c.states.count(PilotEngage)) << "a bomber keeps its route and lets its gunners fight";
    bombersFiring += c.roundsFired > 0;
  }
  EXPECT_GE(bombersFiring, 2) << "the formation answers";
  EXPECT_GE(gunnersOnTarget.size(), 2u) << "from more than one station";
  // Their rounds reach the fighter.
  auto* p51 = static_cast<AircraftEntity*>(FindEntity(fighter));
  ASSERT_NE(p51, nullptr);
  EXPECT_GT(p51->totalDamage, 0.0f);
  EXPECT_NE(p51->lastAttacker, -1);
}

// Two against two: which side scores depends on the seed; with this one
// each side loses an aircraft (the pilots' stores and their targets' contact
// radius, which the program gives them, take part in the fight, and so do
// the parts that fall away from the damaged aircraft).
TEST_F(AirCombatFlightTest, TheSampleDogfightEndsWithKillsOnBothSidesInTheResults) {
  Start((SourceData() / "missions" / "dogfight.mis").string(), 13);
  ASSERT_EQ(careers_.size(), 4u);
  ASSERT_NE(PlayerEntity, nullptr);
  const float flown = Fly(600.0f, [this] {
    return (ShotDown(1) > 0 && ShotDown(2) > 0) || ShotDown(1) == 2 || ShotDown(2) == 2;
  });
  EXPECT_LT(flown, 600.0f);
  const std::string results = OutPath("results");
  ASSERT_EQ(WriteResultsFile(results.c_str()), 1);
  int kills = -1, losses = -1;
  std::istringstream lines(Slurp(results));
  for (std::string line; std::getline(lines, line);) {
    std::sscanf(line.c_str(), "Fighters: %d", &kills);
    std::sscanf(line.c_str(), "FighterLosses: %d", &losses);
  }
  EXPECT_GE(kills, 1) << "the Bf 109s lost at least one";
  EXPECT_GE(losses, 1) << "and so did the P-51s";
  EXPECT_EQ(kills, ShotDown(2));
  EXPECT_EQ(losses, ShotDown(1));
}

// The world side of the wingman orders as the program installs it.
TEST_F(AirCombatFlightTest, TheWingmanOrdersReachTheWorld) {
  Start((SourceData() / "missions" / "dogfight.mis").string());
  auto* player = static_cast<AircraftEntity*>(PlayerEntity);
  ASSERT_NE(player, nullptr);
  SimEntity* wingman = nullptr;
  for (SimEntity* e = FirstLocalAircraft(); e; e = NextLocalAircraft())
    if (e != player && e->side == player->side) wingman = e;
  ASSERT_NE(wingman, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(WingmanOrderHooks.pickRandomWingman(player), wingman);

  struct Case {
    int32_t subtype, targetClass;
  };
  const Case classes[] = {{0x3006, 1}, {0x3009, 2}, {0x3011, 3}, {0x3001, 4},  // Allied armour, AA, artillery, misc
                          {0x3000, 5}, {0x301F, 6}, {0x3013, 7}, {0x3015, 8},  // and the Axis's
                          {0x3003, 0}, {0x1000, 0}};
  for (const Case& c : classes) EXPECT_EQ(WingmanOrderHooks.targetClassOf(c.subtype), c.targetClass) << c.subtype;

  // Bug out: the player's own route goes on to its landing point.
  player->currentWaypoint = 0;
  OrderWingmenBugOut(PilotBrainOf(player));
  EXPECT_EQ(player->currentWaypoint, 1);
  // The player's selected target is the target window's.
  static SimEntity* shown = nullptr;
  shown = wingman;
  EntityHooks.targetWindowSubject = [] { return shown; };
  EXPECT_EQ(WingmanOrderHooks.selectedTarget(), wingman);
  EntityHooks.targetWindowSubject = nullptr;
  EXPECT_EQ(WingmanOrderHooks.selectedTarget(), nullptr);
}

// Crippled fighters (an engine hit, one wing more or less damaged) give up
// at 600 to 1050 above the ground: over a batch of seeds each goes down
// under control and comes to rest on the ground, none tumbling out of the
// sky, and meets the ground in a glide, not a dive.
TEST_F(AirCombatFlightTest, CrippledFightersComeDownUnderControlAndStopOnTheGround) {
  for (int seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const float height = 600.0f + 150.0f * float(seed % 4);
    StartFlights("crippled",
                 Flight(1, "Allied", "Baddog", "P51", "P51_FIGHTER", 1, 40000, 2500, 66000, 0, 110, true) +
                     Flight(10, "Allied", "Erster", "P51", "P51_FIGHTER", 1, 86086 + 300.0f * float(seed % 5), height,
                            60000 + 400.0f * float(seed % 3), 0.7f * float(seed % 9), 75, false),
                 static_cast<int16_t>(seed));
    AircraftEntity* crippled = nullptr;
    for (SimEntity* e = FirstLocalAircraft(); e; e = NextLocalAircraft())
      if (e != PlayerEntity) crippled = static_cast<AircraftEntity*>(e);
    ASSERT_NE(crippled, nullptr);
    const uint32_t id = crippled->id;
    crippled->engines[0].damage = 40;
    crippled->componentDamage[DamageLeftWing] = 20.0f * float(seed % 3);
    float contactSink = -1;  // the sink rate when it first meets the ground
    bool tumbled = false, stopped = false;
    std::set<int> states;
    for (int i = 0; i < static_cast<int>(400.0f / Step) && !stopped && !tumbled; ++i) {
      for (int k = 0; k < 3; ++k) ViewRecords[0].position[k] = crippled->position[k];
      FlightFrame();
      ASSERT_EQ(FindEntity(id), crippled) << "the aircraft is still there";
      states.insert(PilotBrainOf(crippled)->state);
      const bool onGround = crippled->motionModel == MotionOnWheels || crippled->motionModel == MotionGroundSlide;
      if (onGround && contactSink < 0) contactSink = -crippled->velocity[1];
      tumbled = crippled->motionModel == MotionBallistic;
      stopped = onGround && crippled->speed < 1.0f;
    }
    EXPECT_EQ(states, std::set<int>{PilotDestroyed}) << "it gives up at once and keeps to it";
    EXPECT_FALSE(tumbled);
    EXPECT_TRUE(stopped) << "it comes to rest on the ground";
    EXPECT_GE(contactSink, 0.0f);
    EXPECT_LT(contactSink, 12.0f) << "it meets the ground in a glide";
  }
}

}  // namespace
