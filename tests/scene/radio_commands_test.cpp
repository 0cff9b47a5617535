// The wingman orders and the position requests, with the radio layer's
// calls recorded.
#include "scene/commands/radio_commands.h"

#include <string>
#include <vector>

#include "core/world/world_events.h"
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

// The recording lambdas capture nothing, so the records sit at namespace scope. They outlive each
// test, which is why SetUp clears them.
std::vector<Call> Said, Broadcast;
// The single-player orders handed to the computer pilots: who gives them,
// and the order number (-1 for the attack on the selected target).
std::vector<std::pair<SimEntity*, int>> FlightOrders;

class RadioCommands : public ViewWorld {
 protected:
  GroupEntity flight;
  SimEntity* members[4] = {};
  GroupEntity enemies;
  SimEntity* enemySlot[1] = {};
  // Copied while the fixture is constructed, before SetUp replaces hooks, so TearDown can put the
  // former table back.
  const RadioCommandServices savedHooks = RadioCommandHooks;

  void SetUp() override {
    ViewWorld::SetUp();
    Pools::SimNoFree = CreateMemoryPool(0);
    Pools::SimLiteUsage = CreateMemoryPool(0);
    CreateWorldEventQueues();
    Said.clear();
    Broadcast.clear();
    FlightOrders.clear();
    // The arguments are copied into a vector, so a record does not depend on the caller's array
    // after the call. The unnamed third parameter is not recorded.
    RadioCommandHooks.radioSay = [](int kind, int channel, int, int count, const int32_t* args) {
      Said.push_back({kind, channel, count, std::vector<int32_t>(args, args + count)});
      return 1;
    };
    // This fixed 3 is the channel expected in the broadcast records.
    RadioCommandHooks.flightVoiceChannel = [](SimEntity*) { return 3; };
    RadioCommandHooks.orderFlight = [](SimEntity* p, int number) {
      FlightOrders.push_back({p, number});
      return 1;
    };
    RadioCommandHooks.orderFlightToAttackTarget = [](SimEntity* p) {
      FlightOrders.push_back({p, -1});
      return 1;
    };
    InstallRadioCommands();
    members[0] = player;
    flight.members = members;
    flight.memberCount = 1;
    player->owningGroup = &flight;
  }
  void TearDown() override {
    RadioCommandHooks = savedHooks;
    // The groups are members of this fixture, not of the world, so the aircraft let go of them
    // before the base class tears down.
    player->owningGroup = nullptr;
    if (enemySlot[0]) enemySlot[0]->owningGroup = nullptr;
    DestroyWorldEventQueues();
    ViewWorld::TearDown();
  }
  // An enemy flight of one at `distance` north of the player, `height` up.
  AircraftEntity* EnemyFlight(float distance, float height) {
    // The player is brought to the same height, leaving a separation of exactly `distance` along
    // one axis.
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
    // 3 - 1 = 2 and 3 - 2 = 1, so the aircraft is on the opposite side in both cases.
    e->side = 3 - c.side;
    Said.clear();
    RadioRequestTargetCoordinates();
    const int32_t grid = MapGridSquare(e, nullptr);
    // Stops the test on a wrong count, since the lines below index three entries.
    ASSERT_EQ(Said.size(), 3u);
    EXPECT_EQ(Said[0], (Call{RadioKindTargetRequest, 1, 1, {1}}));
    // Due north is the last of the 72 bearing sectors (sector n is straight ahead).
    EXPECT_EQ(Said[1], (Call{RadioKindGcCoordinates, GroundControlChannel, 5, {1, grid, 72, c.height, c.distance}}));
    EXPECT_EQ(Said[2], (Call{RadioKindReplyOk, 1, 1, {2}}));
    // The aircraft is unhooked and removed so the next case finds only its own enemy, and the slot
    // is nulled so TearDown does not touch a removed entity.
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
    FlightOrders.clear();
    Broadcast.clear();
    GiveWingmanOrder(number);
    EXPECT_EQ(FlightOrders, (std::vector<std::pair<SimEntity*, int>>{{player, number}})) << number;
    EXPECT_TRUE(Broadcast.empty());
    NetworkGame = 1;
    FlightOrders.clear();
    GiveWingmanOrder(number);
    EXPECT_TRUE(FlightOrders.empty());
    EXPECT_EQ(Broadcast, (std::vector<Call>{{RadioKindManeuverCommand, 3, 1, {number}}}));
  }
  // A number that is no order goes nowhere, alone or in a network game.
  Broadcast.clear();
  FlightOrders.clear();
  // The numbers cover both ends, 0 and 10, and the gap at 2 and 3 between valid orders.
  for (int network : {0, 1}) {
    NetworkGame = network;
    for (int32_t number : {0, 2, 3, 10}) GiveWingmanOrder(number);
  }
  EXPECT_TRUE(FlightOrders.empty());
  EXPECT_TRUE(Broadcast.empty());
  // The single-player attack order goes to the flight of the player.
  NetworkGame = 0;
  OrderPlayerWingmenAttackTarget();
  EXPECT_EQ(FlightOrders, (std::vector<std::pair<SimEntity*, int>>{{player, -1}}));
}

TEST_F(RadioCommands, NetworkAttackOrderNeedsAnEnemyTarget) {
  NetworkGame = 1;
  RadioCommandHooks.radioBroadcast = [](int kind, int channel, int count, const int32_t* args) {
    Broadcast.push_back({kind, channel, count, std::vector<int32_t>(args, args + count)});
    return 1;
  };
  // The stubs return distinct values so the argument order shows: call sign 4 and 11, category 7,
  // clock 12. The class form ends with the broad category 1 and carries no clock position.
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
  // The parachute is on the enemy side, so its side cannot be what holds the order back.
  LockedTarget = Make<SimEntity>(&chute, 1500, 2000, 1500, 2);
  Settings.MildLanguage = 1;
  // SetUp's call ran before MildLanguage was changed here.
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
  // Posting only queues the message; the hook fills `heard` during this dispatch.
  DispatchWorldEvents();
  EXPECT_EQ(heard, (std::vector<Call>{{RadioKindManeuverCommand, 2, 1, {8}}}));
  // TearDown restores only RadioCommandHooks, so this table is reset here.
  WorldEventHooks = {};
}

}  // namespace
