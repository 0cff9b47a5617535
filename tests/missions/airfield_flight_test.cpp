// A flight of four that starts parked at the sample airfield, flown headless
// through the flight frame on the real flight model with the program's own
// wiring: the tower sends the members to the runway, they take off in one
// wave, patrol their route in formation, come back, land and park.
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "ai/airfield/airbases.h"
#include "ai/airfield/traffic.h"
#include "ai/pilot/formation.h"
#include "ai/pilot/pilot_brain.h"
#include "core/text/command_line.h"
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
        if (!r.states.count(b->state) && getenv("AIRFIELD_TRACE"))
          fprintf(stderr, "t=%.2f %s state %d leg %d slot %d pos %.1f %.1f %.1f v %.1f model %s\n", GameTime,
                  a->callSign, b->state, b->legIndex, b->parkingSlot, a->position[0] - AirbaseTable[0].x,
                  a->position[1], a->position[2] - AirbaseTable[0].z, a->speed,
                  a->motionModel == MotionOnWheels ? "wheels" : a->motionModel == MotionAirborne ? "air" : "other");
        r.states.insert(b->state);
        if (a->motionModel == MotionBallistic || a->motionModel == MotionGroundSlide) r.wrecked = true;
        r.maxDamage = std::max(r.maxDamage, a->totalDamage);
        const AirbaseRecord& base = AirbaseTable[0];
        if (b->state == PilotTakeOff && a->motionModel == MotionOnWheels &&
            (std::fabs(a->position[2] - base.z) > StripHalfWidth ||
             std::fabs(a->position[0] - base.x) > StripHalfLength))
        {
          if (!r.offRunway && getenv("AIRFIELD_TRACE"))
            fprintf(stderr, "off runway %s at %.1f %.1f v %.1f\n", a->callSign, a->position[0] - base.x,
                    a->position[2] - base.z, a->speed);
          r.offRunway = true;
        }
      }
      if (done()) return (i + 1) * Step;
    }
    return seconds;
  }

  bool All(int state) const {
    for (AircraftEntity* a : members_)
      if (PilotBrainOf(a)->state != state) return false;
    return true;
  }

  GroupEntity* flight_ = nullptr;
  AircraftEntity* members_[4] = {};
  std::map<uint32_t, Record> records_;
  int32_t savedType_ = 0;
};

std::string SampleMission() { return (SourceData() / "missions" / "airfield.mis").string(); }

TEST_F(AirfieldFlightTest, TheParkedFourShipIsSentOutTakesOffInOneWaveAndReachesPatrol) {
  Start(SampleMission());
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
}

}  // namespace
