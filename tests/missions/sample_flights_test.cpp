// Every mission the game folder carries (the single missions, the front
// end's missions written from their templates, the test flights, the network
// mission and the campaigns' missions) flown headless for its first minutes
// with a fixed seed: every aircraft has a pilot, and every computer-flown
// aircraft gets going, reaching its first waypoint or leaving it for a task
// (a fight, a strike, a landing), instead of sitting at its start or
// flying on without a pilot.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/wingman_orders.h"
#include "core/world/entity_registry.h"
#include "missions/session/results.h"
#include "scene/views.h"
#include "tests/missions/flight_fixture.h"

using namespace mission_test;

namespace {

namespace fs = std::filesystem;

constexpr float Step = 0.05f;       // the fixture's fixed frame step
constexpr float FirstMinutes = 240;  // the time each aircraft has to get going

std::vector<fs::path> GameFolderMissions() {
  std::vector<fs::path> found;
  for (const char* folder : {"missions", "campaigns"})
    for (const auto& entry : fs::directory_iterator(fs::path(VARNHOLD_GAME_DIR) / "data" / folder)) {
      const std::string ext = entry.path().extension().string();
      // The stress mission is the benchmarks' crowd, not a mission to play.
      if (entry.path().stem() == "stress") continue;
      if (ext == ".mis" || ext == ".tst" || ext == ".mpm") found.push_back(entry.path());
    }
  std::sort(found.begin(), found.end());
  return found;
}

class SampleFlight : public flight_test::FlightFrameTest, public ::testing::WithParamInterface<fs::path> {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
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
};

// States in which a pilot has left its route for a task of its own.
bool OnATask(int32_t state) {
  switch (state) {
    case PilotReturnToBase:
    case PilotTurnFight:
    case PilotEnergyFight:
    case PilotEngage:
    case PilotStrike:
    case PilotGroundAttack:
    case PilotDestroyed:
    case PilotBailedOutState:
    case PilotRocketAttack:
    case PilotFreePatrol:
      return true;
    default:
      return false;
  }
}

TEST_P(SampleFlight, EveryAircraftHasAPilotAndGetsGoing) {
  BeginAt(GetParam().string(), 7);
  for (const std::string& m : Messages) ADD_FAILURE() << "the reader says: " << m;
  // The player's aircraft is flown by its own pilot too, so the flights
  // it leads are not held up by a player who does nothing.
  AutopilotOn = 1;
  ASSERT_NE(PlayerEntity, nullptr);

  struct Watched {
    std::string name;
    float start[3];
    bool going = false;
  };
  std::map<uint32_t, Watched> watched;
  for (SimEntity* e = FirstLocalAircraft(); e; e = NextLocalAircraft()) {
    auto* a = static_cast<AircraftEntity*>(e);
    SCOPED_TRACE(a->callSign);
    EXPECT_NE(PilotBrainOf(a), nullptr) << "every aircraft has a pilot";
    if (e == PlayerEntity) continue;
    EXPECT_GE(a->waypointSet, 0) << "every computer-flown aircraft has a route";
    watched[e->id] = {std::string(e->type ? e->type->name : "?") + " " + a->callSign,
                      {e->position[0], e->position[1], e->position[2]}};
  }

  auto update = [&] {
    bool all = true;
    for (auto& [id, w] : watched) {
      if (w.going) continue;
      auto* a = static_cast<AircraftEntity*>(FindEntity(id));
      PilotBrain* b = PilotBrainOf(a);
      if (!a || !b || a->killCounted) {  // gone down: it did not sit still
        w.going = true;
        continue;
      }
      const float moved = std::hypot(a->position[0] - w.start[0], a->position[2] - w.start[2]);
      w.going = moved > 300.0f && (a->currentWaypoint != 0 || OnATask(b->state) ||
                                   (a->waypointSet >= 0 && IsWaypointReached(a, 0)));
      all = all && w.going;
    }
    return all;
  };
  const int frames = static_cast<int>(FirstMinutes / Step);
  for (int i = 0; i < frames && !update(); ++i) {
    if (PlayerEntity)
      for (int k = 0; k < 3; ++k) ViewRecords[0].position[k] = PlayerEntity->position[k];
    FlightFrame();
  }
  for (const auto& [id, w] : watched) EXPECT_TRUE(w.going) << w.name << " never left its first waypoint";
}

INSTANTIATE_TEST_SUITE_P(GameFolder, SampleFlight, ::testing::ValuesIn(GameFolderMissions()),
                         [](const ::testing::TestParamInfo<fs::path>& info) {
                           std::string name = info.param.filename().string();
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
