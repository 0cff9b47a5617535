// The waypoint commands of the in-flight keys: the line of the current
// point in the units of the aircraft, and stepping through the player's set.
#include "missions/waypoints/waypoint_commands.h"

#include <string>
#include <utility>
#include <vector>

#include "missions/waypoints/waypoints.h"
#include "scene/commands/radio_commands.h"
#include "tests/scene/view_commands_fixture.h"

namespace {

using namespace view_test;

// The hook lambdas below capture nothing, so what they record has to live at file level. Both
// vectors outlast a test, which is why SetUp empties them.
std::vector<std::pair<std::string, float>> Lines;
std::vector<std::string> Logged;

EntityType BF109Type = TypeOf(0x1000, 0x1003);

class WaypointCommands : public ViewWorld {
 protected:
  // Copied while the fixture is constructed, before SetUp replaces two of the hooks, so TearDown
  // can put the earlier ones back.
  const RadioCommandServices savedHooks = RadioCommandHooks;

  void SetUp() override {
    ViewWorld::SetUp();
    Pools::SimNoFree = CreateMemoryPool(0);
    Lines.clear();
    Logged.clear();
    RadioCommandHooks.statusLine = [](const char* t, float s) { Lines.push_back({t, s}); };
    RadioCommandHooks.addMessage = [](const char* t, uint32_t) { Logged.push_back(t); };
  }
  void TearDown() override {
    RadioCommandHooks = savedHooks;
    ForgetAllWaypoints();
    ViewWorld::TearDown();
  }
};

TEST_F(WaypointCommands, WaypointLineInTheUnitsOfTheAircraft) {
  FlightWaypoint w;
  // 3000 along x and nothing along z gives bearing 90. The distance is 3000 / 1609 = 1.86, printed
  // as 1.9 miles, and the altitude is 1000 x 3.275 = 3275 ft.
  w.x = player->position[0] + 3000;
  w.z = player->position[2];
  w.altitude = 1000;
  w.targetSpeed = 300;
  w.action = ActionStrike;
  char line[192];
  FormatWaypointLine(player, 1, w, line, sizeof line);
  EXPECT_STREQ(line, "WP B: 1.9 Miles, Bearing  90, Alt 3275 ft, Speed 300 mph, Action Strike\n");
  // Placed at the player's x and z, so the same point is again 3000 away. The speed of 300 is held
  // in mph and comes out as 484 Km/h for this type.
  AircraftEntity* bf = Make<AircraftEntity>(&BF109Type, player->position[0], 0, player->position[2], 2);
  w.action = 17;  // unknown: read as transit
  FormatWaypointLine(bf, 0, w, line, sizeof line);
  EXPECT_STREQ(line, "WP A: 3.0 Km, Bearing  90, Alt 1000 m, Speed 484 Km/h, Action Transit\n");
}

TEST_F(WaypointCommands, WaypointCommandsOnThePlayersSet) {
  CreateDefaultWaypoint();
  const float start[3] = {player->position[0], 1000, player->position[2] + 1609};
  const int set = CreateWaypointSet(start);
  ASSERT_GE(set, 0);
  ASSERT_EQ(AppendWaypoint(set, 0), 1);
  player->waypointSet = set;
  player->currentWaypoint = 0;
  ShowWaypointInfo();
  ASSERT_EQ(Lines.size(), 1u);
  EXPECT_EQ(Lines[0].first.rfind("WP A: 1.0 Miles, Bearing   0, Alt ", 0), 0u) << Lines[0].first;
  EXPECT_FLOAT_EQ(Lines[0].second, 5.0f);
  // The set has two points. The first call moves from 0 to 1 and the second finds nothing further;
  // the two calls back mirror that.
  NextWaypoint();
  NextWaypoint();
  PreviousWaypoint();
  PreviousWaypoint();
  std::vector<std::string> texts;
  for (size_t i = 1; i < Lines.size(); ++i) texts.push_back(Lines[i].first);
  EXPECT_EQ(texts, (std::vector<std::string>{"Advancing To Next Waypoint", "No Valid Next Waypoint",
                                             "Back To Previous Waypoint", "No Valid Previous Waypoint"}));
  // A point that is not there: the error in the log and the default point.
  player->currentWaypoint = 7;
  Lines.clear();
  ShowWaypointInfo();
  EXPECT_EQ(Logged, std::vector<std::string>{"Error!  Waypoint is not valid."});
  ASSERT_EQ(Lines.size(), 1u);
  // The letter follows the aircraft's index, 7 steps on from A, even though index 7 has no point.
  EXPECT_EQ(Lines[0].first.substr(0, 5), "WP H:");
}

}  // namespace
