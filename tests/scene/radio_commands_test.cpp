// The wingman orders, the position requests and the waypoint line, with
// the radio layer's calls recorded.
#include "scene/commands/radio_commands.h"

#include <string>
#include <vector>

#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/wingman_orders.h"
#include "core/world/world_events.h"
#include "missions/waypoints/waypoints.h"
#include "tests/scene/view_commands_fixture.h"

namespace {

using namespace view_test;

struct Call {
  int kind, channel, count;
  std::vector<int32_t> args;
  bool operator==(const Call&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Call& c) {
  o << "{" << c.kind << " ch " << c.channel << ":";
  for (int32_t a : c.args) o << " " << a;
  return o << "}";
}

std::vector<Call> Said, Broadcast, AiSaid;
std::vector<std::pair<std::string, float>> Lines;
std::vector<std::string> Logged;

EntityType BF109Type = TypeOf(0x1000, 0x1003);

class RadioCommands : public ViewWorld {
 protected:
  PilotBrain brain;
  GroupEntity flight;
  SimEntity* members[4] = {};
  GroupEntity enemies;
  SimEntity* enemySlot[1] = {};
  const RadioCommandServices savedHooks = RadioCommandHooks;

  void SetUp() override {
    ViewWorld::SetUp();
    Pools::SimNoFree = CreateMemoryPool(0);
    Pools::SimLiteUsage = CreateMemoryPool(0);
    CreateWorldEventQueues();
    Said.clear();
    Broadcast.clear();
    AiSaid.clear();
    Lines.clear();
    Logged.clear();
    RadioCommandHooks.radioSay = [](int kind, int channel, int, int count, const int32_t* args) {
      Said.push_back({kind, channel, count, std::vector<int32_t>(args, args + count)});
      return 1;
    };
    RadioCommandHooks.flightVoiceChannel = [](SimEntity*) { return 3; };
    RadioCommandHooks.statusLine = [](const char* t, float s) { Lines.push_back({t, s}); };
    RadioCommandHooks.addMessage = [](const char* t, uint32_t) { Logged.push_back(t); };
    WingmanOrderHooks = {};
    WingmanOrderHooks.radioSay = [](SimEntity*, int kind, int count, const int32_t* args) {
      AiSaid.push_back({kind, 0, count, std::vector<int32_t>(args, args + count)});
    };
    InstallRadioCommands();
    brain.controlled = player;
    player->controller = &brain;
    members[0] = player;
    flight.members = members;
    flight.memberCount = 1;
    player->owningGroup = &flight;
  }
  void TearDown() override {
    RadioCommandHooks = savedHooks;
    WingmanOrderHooks = {};
    player->controller = nullptr;
    player->owningGroup = nullptr;
    if (enemySlot[0]) enemySlot[0]->owningGroup = nullptr;
    ForgetAllWaypoints();
    DestroyWorldEventQueues();
    ViewWorld::TearDown();
  }
  // An enemy flight of one at `distance` north of the player, `height` up.
  AircraftEntity* EnemyFlight(float distance, float height) {
    player->position[1] = height;
    AircraftEntity* e = Aircraft(player->position[0], height, player->position[2] + distance, 2);
    enemySlot[0] = e;
    enemies.members = enemySlot;
    enemies.memberCount = 1;
    e->owningGroup = &enemies;
    return e;
  }
};

TEST_F(RadioCommands, AirTargetPositionFiguresByNation) {
  struct Case {
    int side;
    int32_t height, distance;
  } cases[] = {{1, 9, 9}, {2, 6, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    player->side = c.side;
    AircraftEntity* e = EnemyFlight(16093, 3000);
    e->side = 3 - c.side;
    Said.clear();
    RadioRequestTargetCoordinates();
    const int32_t grid = MapGridSquare(e, nullptr);
    ASSERT_EQ(Said.size(), 3u);
    EXPECT_EQ(Said[0], (Call{RadioKindTargetRequest, 1, 1, {1}}));
    EXPECT_EQ(Said[1], (Call{RadioKindGcCoordinates, GroundControlChannel, 5, {1, grid, 1, c.height, c.distance}}));
    EXPECT_EQ(Said[2], (Call{RadioKindReplyOk, 1, 1, {2}}));
    e->owningGroup = nullptr;
    enemySlot[0] = nullptr;
    UnregisterEntity(e, 1, 1);
  }
}

TEST_F(RadioCommands, NoEnemyWithinReachGetsGroundControlsNo) {
  EnemyFlight(100500, 3000);
  RadioRequestTargetCoordinates();
  EXPECT_EQ(Said, (std::vector<Call>{{RadioKindTargetRequest, 1, 1, {1}},
                                     {RadioKindGcNo, GroundControlChannel, 1, {1}},
                                     {RadioKindReplyOk, 1, 1, {3}}}));
  // The ground request without any ground target says the same.
  Said.clear();
  RadioRequestGroundTargetCoordinates();
  EXPECT_EQ(Said, (std::vector<Call>{{RadioKindTargetRequest, 1, 1, {3}},
                                     {RadioKindGcNo, GroundControlChannel, 1, {0}},
                                     {RadioKindReplyOk, 1, 1, {3}}}));
}

TEST_F(RadioCommands, OrdersGoToTheFlightOrOverTheRadio) {
  RadioCommandHooks.radioBroadcast = [](int kind, int channel, int count, const int32_t* args) {
    Broadcast.push_back({kind, channel, count, std::vector<int32_t>(args, args + count)});
    return 1;
  };
  for (int32_t number : {5, 4, 1, 6, 7, 8, 9}) {
    NetworkGame = 0;
    AiSaid.clear();
    Broadcast.clear();
    GiveWingmanOrder(number);
    ASSERT_FALSE(AiSaid.empty()) << number;
    EXPECT_EQ(AiSaid[0], (Call{RadioManeuverCommand, 0, 1, {number}}));
    EXPECT_TRUE(Broadcast.empty());
    NetworkGame = 1;
    AiSaid.clear();
    GiveWingmanOrder(number);
    EXPECT_TRUE(AiSaid.empty());
    EXPECT_EQ(Broadcast, (std::vector<Call>{{RadioKindManeuverCommand, 3, 1, {number}}}));
  }
  // The single-player attack order names the player's lock.
  NetworkGame = 0;
  AiSaid.clear();
  LockedTarget = Aircraft(1500, 2000, 1500, 2);
  OrderPlayerWingmenAttackTarget();
  ASSERT_FALSE(AiSaid.empty());
  EXPECT_EQ(AiSaid[0].kind, RadioWingAttack);
}

TEST_F(RadioCommands, NetworkAttackOrderNeedsAnEnemyTarget) {
  NetworkGame = 1;
  RadioCommandHooks.radioBroadcast = [](int kind, int channel, int count, const int32_t* args) {
    Broadcast.push_back({kind, channel, count, std::vector<int32_t>(args, args + count)});
    return 1;
  };
  RadioCommandHooks.flightCallsignCodes = [](SimEntity*, int32_t* a, int32_t* b, int) { *a = 4, *b = 11; };
  RadioCommandHooks.radioEntityCategory = [](SimEntity*) { return 7; };
  RadioCommandHooks.radioEntityBroadCategory = [](SimEntity*) { return 1; };
  RadioCommandHooks.clockPositionCode = [](SimEntity*, SimEntity*) { return 12; };
  LockedTarget = Aircraft(1500, 2000, 1500, 1);  // a friend
  OrderWingmenAttack(0);
  EXPECT_EQ(Said, (std::vector<Call>{{RadioKindReplyNo, 1, 1, {9}}}));
  EXPECT_TRUE(Broadcast.empty());
  LockedTarget = Aircraft(1500, 2000, 1500, 2);
  OrderWingmenAttack(0);
  OrderWingmenAttack(1);
  EXPECT_EQ(Broadcast, (std::vector<Call>{{RadioKindWingAttack, 3, 4, {4, 11, 7, 12}},
                                          {RadioKindWingAttackClass, 3, 3, {4, 11, 1}}}));
  // A parachute is spared under MildLanguage.
  static EntityType chute = TypeOf(0x4000, 0x4014);
  LockedTarget = Make<SimEntity>(&chute, 1500, 2000, 1500, 2);
  Settings.MildLanguage = 1;
  InstallRadioCommands();
  Broadcast.clear();
  OrderWingmenAttack(0);
  EXPECT_TRUE(Broadcast.empty());
}

TEST_F(RadioCommands, BroadcastReachesTheRadioThroughTheEventQueue) {
  static std::vector<Call> heard;
  heard.clear();
  WorldEventHooks.radioSayFromEvent = [](int32_t kind, int32_t channel, uint32_t, int32_t count, const int32_t* args) {
    heard.push_back({kind, channel, count, std::vector<int32_t>(args, args + count)});
  };
  const int32_t args[1] = {8};
  EXPECT_EQ(RadioBroadcast(RadioKindManeuverCommand, 10, 1, args), 10);  // no such channel: nothing posted
  EXPECT_EQ(RadioBroadcast(RadioKindManeuverCommand, 2, 1, args), 1);
  DispatchWorldEvents();
  EXPECT_EQ(heard, (std::vector<Call>{{RadioKindManeuverCommand, 2, 1, {8}}}));
  WorldEventHooks = {};
}

TEST_F(RadioCommands, WaypointLineInTheUnitsOfTheAircraft) {
  FlightWaypoint w;
  w.x = player->position[0] + 3000;
  w.z = player->position[2];
  w.altitude = 1000;
  w.targetSpeed = 300;
  w.action = ActionStrike;
  char line[192];
  FormatWaypointLine(player, 1, w, line, sizeof line);
  EXPECT_STREQ(line, "WP B: 1.9 Miles, Bearing  90, Alt 3275 ft, Speed 300 mph, Action Strike\n");
  AircraftEntity* bf = Make<AircraftEntity>(&BF109Type, player->position[0], 0, player->position[2], 2);
  w.action = 17;  // unknown: read as transit
  FormatWaypointLine(bf, 0, w, line, sizeof line);
  EXPECT_STREQ(line, "WP A: 3.0 Km, Bearing  90, Alt 1000 m, Speed 484 Km/h, Action Transit\n");
}

TEST_F(RadioCommands, WaypointCommandsOnThePlayersSet) {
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
  EXPECT_EQ(Lines[0].first.substr(0, 5), "WP H:");
}

}  // namespace
