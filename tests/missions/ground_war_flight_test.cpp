// The ground war flown headless through the program's own flight frame,
// on the real flight model, weapons and damage, with a fixed seed and a
// fixed 0.05 s step: a bomber flight strikes a bridge under escort, and
// two divisions with their flak fight a battle that aircraft fly over.
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "ai/ground/ground_brain.h"
#include "ai/pilot/ground_attack.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/wingman_orders.h"
#include "core/world/armament.h"
#include "core/world/bridges.h"
#include "core/world/entity_registry.h"
#include "flight/weapons/ordnance.h"
#include "missions/files/mission_writer.h"
#include "missions/session/results.h"
#include "scene/views.h"
#include "tests/missions/flight_fixture.h"

using namespace mission_test;

namespace {

constexpr float Step = 0.05f;

class GroundWarFlightTest : public flight_test::FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    InstallWorldEventServices();
    WingmanOrderHooks = {};
    InstallComputerPilots();
    MissionKills = {};
    ResetKillTables();
  }
  void TearDown() override {
    PilotHooks = {};
    GroundBrainHooks = {};
    WingmanOrderHooks = {};
    AutopilotOn = 0;
    FlightFrameSlots = {};
    GameType = savedGameType_;
    FlightFrameTest::TearDown();
  }
  int32_t savedGameType_ = 0;

  // The sample mission as a single mission (a quick mission would put
  // every division on the Axis side) with the player's aircraft on its
  // autopilot.
  void Start(const char* mission) {
    savedGameType_ = GameType;
    GameType = 1;
    // The burst phases from their start too, so the battle does not depend
    // on the cases flown before it.
    const int32_t toggles[kBlinkToggleCount] = {0, 1, 0};
    const float timers[kBlinkToggleCount] = {0.0f, 1.05f, 1.7f};
    for (int i = 0; i < kBlinkToggleCount; ++i) {
      BlinkToggles[i] = toggles[i];
      BlinkTimers[i] = timers[i];
    }
    Begin(mission);
    AutopilotOn = 1;
  }

  // Flies `seconds` or until `done`; calls `watch` after every frame.
  template <typename Watch, typename Done>
  void Fly(float seconds, Watch watch, Done done) {
    const int frames = static_cast<int>(seconds / Step);
    for (int i = 0; i < frames; ++i) {
      // The camera rides with the player, so every group stays active.
      if (PlayerEntity)
        for (int k = 0; k < 3; ++k) ViewRecords[0].position[k] = PlayerEntity->position[k];
      FlightFrame();
      watch();
      if (done()) return;
    }
  }

  static float GunAmmo(SimEntity* e) {
    float sum = 0;
    Armament* arm = e->GetArmament();
    for (GunNode* g = arm ? arm->guns : nullptr; g; g = g->next) sum += g->ammunition;
    return sum;
  }
};

// The bombers reach the bridge within two minutes and drop on it in one
// level pass; the bridge goes down and the results record the objective.
TEST_F(GroundWarFlightTest, TheBomberFlightDropsTheBridgeAndTheResultsRecordIt) {
  Start("bridgestrike.mis");
  const int32_t bridgeId = FindBridgeByName("Liege_1", 0);
  auto* bridge = dynamic_cast<StructureEntity*>(FindEntity(static_cast<uint32_t>(bridgeId)));
  ASSERT_NE(bridge, nullptr);
  std::set<int> strikeStates;
  std::map<uint32_t, float> impacts;  // bomb -> its last horizontal distance from the bridge
  std::set<uint32_t> falling;
  Fly(
      120.0f,
      [&] {
        for (SimEntity* e = FirstLocalAircraft(); e; e = NextLocalAircraft())
          if (PilotBrain* b = PilotBrainOf(e)) strikeStates.insert(b->state);
        std::set<uint32_t> now;
        for (SimEntity* s = FirstStore(); s; s = NextStore()) {
          if (s->Subtype() < 0x5000 || s->Subtype() > 0x5005) continue;
          now.insert(s->id);
          impacts[s->id] = std::hypot(s->position[0] - bridge->position[0], s->position[2] - bridge->position[2]);
        }
        falling = now;
      },
      [&] { return bridge->damage >= 100 && falling.empty(); });

  EXPECT_TRUE(strikeStates.count(PilotStrike)) << "the waypoint sends the bombers to strike";
  ASSERT_FALSE(impacts.empty()) << "bombs were released";
  // The first bomb of the pass comes down within 150 m of the bridge.
  EXPECT_LT(impacts.begin()->second, 150.0f);
  float nearest = 1e9f;
  for (const auto& [id, d] : impacts) nearest = std::fmin(nearest, d);
  EXPECT_LT(nearest, 60.0f);
  EXPECT_GE(bridge->damage, 100.0f) << "the bridge is destroyed";

  // The results, then the mission in results mode, as the mission end
  // writes them: the objective is written fired.
  const std::string results = OutPath("results");
  ASSERT_EQ(WriteResultsFile(results.c_str()), 1);
  MissionResultsMode = 1;
  const int written = WriteMissionFile(results.c_str());
  MissionResultsMode = 0;
  ASSERT_EQ(written, 1);
  const std::string text = Slurp(results);
  EXPECT_NE(text.find(".Trigger\n\t.TRIGGEROFF\n\t.TRIGGERAWAKE\n\t.MISSIONOBJECTIVE\n\t.Name Bridge destroyed"),
            std::string::npos)
      << text;
}

// What the units of a side did during the battle.
struct SideRecord {
  int engaged = 0;      // units that took a target
  float fired = 0;      // rounds
  int destroyed = 0;    // units of the side put out of action
};

TEST_F(GroundWarFlightTest, TheDivisionsEngageFireAndScoreKills) {
  Start("groundbattle.mis");
  std::map<uint32_t, float> ammo;
  std::set<uint32_t> engaged;
  SideRecord sides[3];
  for (SimEntity* v = FirstVehicle(); v; v = NextVehicle()) ammo[v->id] = GunAmmo(v);
  // Both divisions are filled at the start, the second as well as the first.
  int divisions = 0;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup())
    if (e->Subtype() == 0x6002) {
      ++divisions;
      EXPECT_GE(static_cast<GroupEntity*>(e)->memberCount, 10) << "side " << e->side;
    }
  EXPECT_EQ(divisions, 2);
  ASSERT_GT(ammo.size(), 20u);
  Fly(
      900.0f,
      [&] {
        for (SimEntity* v = FirstVehicle(); v; v = NextVehicle()) {
          auto* brain = dynamic_cast<GroundBrain*>(static_cast<VehicleEntity*>(v)->controller);
          if (brain && brain->state == GroundEngage && engaged.insert(v->id).second) ++sides[v->side].engaged;
          const float now = GunAmmo(v);
          if (now < ammo[v->id]) sides[v->side].fired += ammo[v->id] - now;
          ammo[v->id] = now;
        }
      },
      [&] {
        int out[3] = {0, 0, 0};
        for (SimEntity* v = FirstVehicle(); v; v = NextVehicle()) out[v->side] += static_cast<VehicleEntity*>(v)->damage >= 60;
        return out[1] > 0 && out[2] > 0;
      });
  for (SimEntity* v = FirstVehicle(); v; v = NextVehicle())
    sides[v->side].destroyed += static_cast<VehicleEntity*>(v)->damage >= 60;
  for (int side : {1, 2}) {
    SCOPED_TRACE(side == 1 ? "Allied" : "Axis");
    EXPECT_GT(sides[side].engaged, 0);
    EXPECT_GT(sides[side].fired, 0.0f);
    EXPECT_GT(sides[side].destroyed, 0) << "each side loses a vehicle to the other";
  }
  // The kills reach the tables the results are written from.
  int tallied = 0;
  for (auto& side : GroundKills)
    for (auto& c : side) tallied += c.count;
  EXPECT_GT(tallied, 0);
}

// The P-47s hunt the German armour with rockets over the German lines,
// and the flak there answers.
TEST_F(GroundWarFlightTest, TheFlakFiresOnTheAircraftThatPass) {
  Start("groundbattle.mis");
  std::map<uint32_t, float> ammo;
  for (SimEntity* v = FirstVehicle(); v; v = NextVehicle())
    if (IsAntiAircraftUnit(v)) ammo[v->id] = GunAmmo(v);
  ASSERT_FALSE(ammo.empty()) << "the divisions have their flak";
  float flakFired = 0;
  std::set<uint32_t> shotAt;  // aircraft a flak unit named as its attacker
  std::set<int> pilotStates;
  int rockets = 0;
  std::set<uint32_t> seenRockets;
  Fly(
      150.0f,
      [&] {
        for (auto& [id, before] : ammo) {
          SimEntity* v = FindEntity(id);
          if (!v) continue;
          const float now = GunAmmo(v);
          flakFired += before - now;
          before = now;
        }
        for (SimEntity* a = FirstLocalAircraft(); a; a = NextLocalAircraft()) {
          PilotBrain* b = PilotBrainOf(a);
          if (!b) continue;
          pilotStates.insert(b->state);
          if (b->flakAttackerId != -1) shotAt.insert(a->id);
        }
        for (SimEntity* s = FirstStore(); s; s = NextStore())
          if (s->Subtype() == 0x5007 && seenRockets.insert(s->id).second) ++rockets;
      },
      [&] { return flakFired > 0 && !shotAt.empty() && rockets > 0; });
  EXPECT_TRUE(pilotStates.count(PilotGroundAttack)) << "the armed reconnaissance waypoint sends them hunting";
  EXPECT_GT(rockets, 0) << "and they fire their rockets";
  EXPECT_GT(flakFired, 0.0f) << "the flak guns fire";
  EXPECT_FALSE(shotAt.empty()) << "at the aircraft flying over them";
}

// The P-47s' rocket passes over a battle in contact, over a batch of seeds:
// every pair is aimed at the German armour, and none is let go while the
// American division stands in its path, so no rocket comes down within the
// blast's reach of an American vehicle (on a soft vehicle its blast reaches
// 0.44 x 280 x 0.35 = 43 m).
TEST_F(GroundWarFlightTest, TheRocketPassesSpareTheirOwnSide) {
  constexpr float BlastReach = 45.0f;
  int fired = 0;
  for (int seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ResetKillTables();
    Start("groundbattle.mis");
    SeedRandom(static_cast<int16_t>(seed));
    RuntimeSrand(seed);
    std::map<uint32_t, std::array<float, 3>> before;  // the rockets in flight and where
    Fly(
        180.0f,
        [&] {
          std::map<uint32_t, std::array<float, 3>> now;
          for (SimEntity* s = FirstStore(); s; s = NextStore()) {
            if (s->Subtype() != 0x5007) continue;
            now[s->id] = {s->position[0], s->position[1], s->position[2]};
            if (before.count(s->id)) continue;
            ++fired;
            const PilotBrain* b = PilotBrainOf(FindEntity(static_cast<StoreEntity*>(s)->launcherId));
            const SimEntity* target = b ? FindEntity(static_cast<uint32_t>(b->targetIds[11])) : nullptr;
            ASSERT_NE(target, nullptr) << "a rocket fired without a ground target";
            EXPECT_EQ(target->side, 2) << "aimed at the German side";
          }
          for (const auto& [id, p] : before) {
            if (now.count(id)) continue;  // still flying: `before` holds its last place
            for (SimEntity* v = FirstVehicle(); v; v = NextVehicle())
              if (v->side == 1 && v->IsAlive())
                EXPECT_GE(std::hypot(v->position[0] - p[0], v->position[2] - p[2]), BlastReach)
                    << "a rocket came down by an American " << v->type->name;
          }
          before = std::move(now);
        },
        [] { return false; });
    for (const ClassTally& c : GroundKills[0]) EXPECT_EQ(c.credit, 0.0f) << "no American vehicle lost to the player";
  }
  EXPECT_GT(fired, 0) << "the passes fire their rockets";
}

}  // namespace
