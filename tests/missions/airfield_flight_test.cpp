// A flight of four that starts parked at the sample airfield, flown headless
// through the flight frame on the real flight model with the program's own
// wiring: the tower sends the members to the runway, they take off in one
// wave, patrol their route in formation, come back, land and park.
#include <cmath>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "ai/airfield/airbases.h"
#include "ai/airfield/traffic.h"
#include "ai/pilot/formation.h"
#include "ai/pilot/pilot_brain.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "flight/ground/ballistic.h"
#include "flight/ground/slide.h"
#include "flight/ground/wheels.h"
#include "flight/model/airborne.h"
#include "scene/views.h"
#include "scene/world/terrain.h"
#include "tests/missions/flight_fixture.h"

using namespace mission_test;

namespace {

constexpr float Step = 0.05f;  // the fixture's fixed frame step
// The sample airfield's runway strip (data/airbases.dat: 1500 x 50 m along x).
constexpr float StripHalfLength = 750.0f, StripHalfWidth = 25.0f;

// What one member did.
struct Record {
  std::set<int> states;
  bool offRunway = false;      // left the runway's strip on its take-off roll
  bool wrecked = false;        // a ballistic or sliding motion model
  float maxDamage = 0;
};

std::string SampleMission() { return (SourceData() / "missions" / "airfield.mis").string(); }

class AirfieldFlightTest : public flight_test::FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    // The sample terrain: the airfield's ground and its runway.
    ASSERT_GT(MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "world.sqi").c_str()), 0);
    InstallTerrainServices();
    InstallWorldEventServices();
    InstallComputerPilots();
    savedType_ = GameType;
    GameType = 1;  // a single mission: a flight on the ground starts parked
  }
  void TearDown() override {
    GameType = savedType_;
    PilotHooks = {};
    AutopilotOn = 0;
    FlightFrameSlots = {};
    TerrainResetTiles();
    FlightFrameTest::TearDown();
  }

  void Start(const std::string& path) {
    BeginAt(path, 7);
    // The fixture empties the frame's slots before the start; the
    // program's own wiring fills them again.
    InstallAirfieldServices();
    FlightFrameSlots.measure = flight_test::FixedStep;
    AutopilotOn = 1;  // the player's aircraft is flown by its pilot
    flight_ = nullptr;
    for (SimEntity* e = FirstLocalGroup(); e; e = NextLocalGroup())
      if (auto* g = dynamic_cast<GroupEntity*>(e); g && g->memberCount == 4) flight_ = g;
    ASSERT_NE(flight_, nullptr);
    for (int i = 0; i < 4; ++i) members_[i] = static_cast<AircraftEntity*>(flight_->members[i]);
    records_.clear();
  }

  // Flies until `done` holds or `seconds` pass; the seconds flown.
  template <typename Done>
  float Fly(float seconds, Done done) {
    const int frames = static_cast<int>(seconds / Step);
    for (int i = 0; i < frames; ++i) {
      for (int k = 0; k < 3; ++k) ViewRecords[0].position[k] = members_[0]->position[k];
      FlightFrame();
      for (AircraftEntity* a : members_) {
        Record& r = records_[a->id];
        PilotBrain* b = PilotBrainOf(a);
        r.states.insert(b->state);
        if (a->motionModel == MotionBallistic || a->motionModel == MotionGroundSlide) r.wrecked = true;
        r.maxDamage = std::max(r.maxDamage, a->totalDamage);
        const AirbaseRecord& base = AirbaseTable[0];
        if (b->state == PilotTakeOff && a->motionModel == MotionOnWheels &&
            (std::fabs(a->position[2] - base.z) > StripHalfWidth ||
             std::fabs(a->position[0] - base.x) > StripHalfLength))
          r.offRunway = true;
      }
      for (int m = 0; m < 4; ++m)
        for (int k = m + 1; k < 4; ++k) {
          const AircraftEntity *a = members_[m], *b = members_[k];
          if (a->motionModel != MotionOnWheels || b->motionModel != MotionOnWheels) continue;
          const float d = std::hypot(a->position[0] - b->position[0], a->position[2] - b->position[2]);
          closestOnGround_ = std::min(closestOnGround_, d);
        }
      if (done()) return (i + 1) * Step;
    }
    return seconds;
  }

  // How far wingman i is from its formation slot on the leader.
  float SlotError(int i) const {
    const auto* lead = static_cast<const AircraftEntity*>(flight_->members[0]);
    const auto* a = static_cast<const AircraftEntity*>(flight_->members[i]);
    float off[3];
    FormationSlotOffset(0, i, std::atan2(lead->velocity[0], lead->velocity[2]), ContactRadius(a), off);
    const float dx = a->position[0] - lead->position[0] - off[0], dy = a->position[1] - lead->position[1] - off[1],
                dz = a->position[2] - lead->position[2] - off[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }

  bool All(int state) const {
    for (AircraftEntity* a : members_)
      if (PilotBrainOf(a)->state != state) return false;
    return true;
  }

  // The sample mission with every member of the four-ship flown by the
  // computer, and the player alone in the air far to the west (the flight's
  // own pilots are seen at work, not the player's aircraft on autopilot).
  std::string ComputerFlownSample() {
    std::string text = Slurp(SampleMission());
    for (size_t at; (at = text.find("\t.IsPlayer\n")) != std::string::npos;) text.replace(at, 11, "\t.PlaneAI  0\n");
    const std::string player =
        ".Aggregate\n.Type Flight\n.TagIdentifier 20\n.PositionX 40000\n.PositionY 2500\n.PositionZ 66000\n"
        ".Yaw 0\n.Speed 90\n.Side = Allied\n.Info\n.SquadName Baddog \n.EndSquadName \n.FlightName Red \n"
        ".EndFlightName \n.Spread\tV Formation \n.EndSpreadType\n.EndInfo\n.Entity\n\t.TypeName P51\n"
        "\t.TagIdentifier 21\n\t.IsPlayer\n\t.Callsign  Baddog1\n\t.FuelPercent 100.0\n\t.PositionX 40000\n"
        "\t.PositionY 2500\n\t.PositionZ 66000\n\t.Yaw 0\n\t.Speed 90\n\t.Side = Allied\n"
        "\t.WeaponLoadOut  P51_FIGHTER\n.EndEntity\n.EndAggregate\n";
    text.insert(text.find(".WayPoint"), player);
    return File("airfield_computer", text);
  }

  float closestOnGround_ = 1e9f;  // nearest two members came on their wheels
  GroupEntity* flight_ = nullptr;
  AircraftEntity* members_[4] = {};
  std::map<uint32_t, Record> records_;
  int32_t savedType_ = 0;
};




TEST_F(AirfieldFlightTest, TheParkedFourShipIsSentOutTakesOffInOneWaveAndReachesPatrol) {
  Start(ComputerFlownSample());
  for (AircraftEntity* a : members_) {
    EXPECT_EQ(PilotBrainOf(a)->state, 0) << "parked";
    EXPECT_EQ(a->motionModel, MotionOnWheels);
  }
  EXPECT_EQ(Traffic.takeoffCount[0], 4);
  const float flown = Fly(600.0f, [this] {
    for (AircraftEntity* a : members_)
      if (PilotBrainOf(a)->state != PilotPatrol || a->motionModel != MotionAirborne) return false;
    return true;
  });
  EXPECT_LT(flown, 600.0f) << "every member reaches its patrol";
  for (AircraftEntity* a : members_) {
    SCOPED_TRACE(a->callSign);
    const Record& r = records_[a->id];
    EXPECT_TRUE(r.states.count(PilotOnGround)) << "dispatched to the runway";
    EXPECT_TRUE(r.states.count(PilotTakeOff)) << "released for take-off";
    EXPECT_FALSE(r.wrecked) << "no collision on the ground";
    EXPECT_EQ(r.maxDamage, 0.0f);
    EXPECT_FALSE(r.offRunway) << "the take-off roll stays on the runway";
    EXPECT_EQ(a->gearLever, 0) << "gear up in the climb";
  }
  EXPECT_GT(closestOnGround_, ContactRadius(members_[0])) << "nobody runs into another on the ground";
}

TEST_F(AirfieldFlightTest, TheWingmenCloseUpAndHoldTheirSlotsOnThePatrol) {
  Start(ComputerFlownSample());
  ASSERT_LT(Fly(600.0f, [this] { return All(PilotPatrol); }), 600.0f);
  // Strung out along the climb-out, the wingmen close up on their slots.
  auto closedUp = [this] { return SlotError(1) < 150.0f && SlotError(2) < 150.0f && SlotError(3) < 150.0f; };
  EXPECT_LT(Fly(240.0f, closedUp), 240.0f) << "the flight closes up within four minutes";
  // Then a minute of the route, turns included, in formation.
  float worst[4] = {};
  Fly(60.0f, [&] {
    for (int i = 1; i < 4; ++i) worst[i] = std::max(worst[i], SlotError(i));
    return false;
  });
  // Wingman 3 flies 7.14 contact radii out (66 m for a P51), twice as far
  // as wingman 2. On the outside of an 80-degree heading turn its arc is some
  // 90 m longer than the leader's, the formation stacks it 40 m lower, and
  // the leader speeds up to its turn speed of 230 mph. Entering the turn
  // closed up at the leader's own speed, it is asked only V + A K, K at its
  // floor of 0.25 mph a metre in the descending turn, and falls back about
  // 200 m by the turn's end: it is allowed 225 m, the inner slots 200 m.
  const float limit[4] = {0, 200.0f, 200.0f, 225.0f};
  for (int i = 1; i < 4; ++i) EXPECT_LT(worst[i], limit[i]) << "wingman " << i;
  EXPECT_TRUE(All(PilotPatrol));
}

// The landing over the weights the game flies them at: at realism level 0
// the load step adds nothing and a P-51 lands at its dry table weight; at
// level 5 it carries its fuel and stores on top.
struct LandingWeight {
  const char* name;
  int32_t level;
};

void PrintTo(const LandingWeight& w, std::ostream* os) { *os << w.name << " (realism level " << w.level << ")"; }

class AirfieldLandingTest : public AirfieldFlightTest, public testing::WithParamInterface<LandingWeight> {
 protected:
  void SetUp() override {
    savedLevel_ = Settings.FlightModelLevel;
    Settings.FlightModelLevel = GetParam().level;
    AirfieldFlightTest::SetUp();
  }
  void TearDown() override {
    AirfieldFlightTest::TearDown();
    Settings.FlightModelLevel = savedLevel_;
  }
  int32_t savedLevel_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Weights, AirfieldLandingTest,
                         testing::Values(LandingWeight{"dry", 0}, LandingWeight{"loaded", 5}),
                         [](const testing::TestParamInfo<LandingWeight>& p) { return std::string(p.param.name); });

TEST_P(AirfieldLandingTest, TheFlightComesBackLandsAndParks) {
  Start(ComputerFlownSample());
  const float flown = Fly(1800.0f, [this] {
    for (AircraftEntity* a : members_)
      if (PilotBrainOf(a)->state != PilotReturnToBase || PilotBrainOf(a)->legIndex > -2) return false;
    return true;
  });
  ASSERT_LT(flown, 1800.0f) << "every member is parked within half an hour";
  std::set<int> spots;
  for (AircraftEntity* a : members_) {
    SCOPED_TRACE(a->callSign);
    const Record& r = records_[a->id];
    EXPECT_TRUE(r.states.count(PilotTakeOff));
    EXPECT_TRUE(r.states.count(PilotPatrol));
    EXPECT_FALSE(r.wrecked) << "no collision, no crash";
    EXPECT_EQ(r.maxDamage, 0.0f) << "the gear takes the touchdown: no hard landing";
    EXPECT_EQ(a->motionModel, MotionOnWheels);
    EXPECT_EQ(a->gearLever, 1);
    EXPECT_EQ(a->flapSetting, 40);
    // Parked on a spot of the landed line: 200 + 29 n along, 150 across
    // (the field's spots are mirrored both ways).
    const float along = a->position[0] - AirbaseTable[0].x, across = a->position[2] - AirbaseTable[0].z;
    const int n = static_cast<int>(std::lround((along - 200.0f) / 29.0f));
    EXPECT_NEAR(along, 200.0f + 29.0f * n, 7.5f);
    EXPECT_NEAR(across, -150.0f, 7.5f);
    spots.insert(n);
    Fly(2.0f, [] { return false; });
    EXPECT_LT(a->speed, 1.0f) << "standing";
    for (int e = 0; e < a->engineCount; ++e) EXPECT_EQ(a->engines[e].running, 0) << "engines off";
  }
  EXPECT_EQ(spots, (std::set<int>{0, 1, 2, 3})) << "four spots, one each";
  // On the ground (taxi, take-off roll side by side, roll-out, parking) no
  // two ever come within one contact radius of each other.
  EXPECT_GT(closestOnGround_, ContactRadius(members_[0]));
  EXPECT_EQ(Traffic.landingCount[0], 4);
  for (int32_t id : Traffic.landingQueue[0]) EXPECT_EQ(id, -1) << "everybody left the landing queue";
}

}  // namespace
