#include "ai/pilot/wingman_orders.h"

#include <algorithm>
#include <deque>
#include <tuple>
#include <vector>

#include "tests/ai/pilot_fixture.h"

using namespace pilot_test;

namespace {

// speaker id, kind, sub-message
using Call = std::tuple<uint32_t, int, int>;
std::vector<Call> calls;
void RecordSay(SimEntity* speaker, int kind, int argCount, const int32_t* args) {
  calls.emplace_back(speaker ? speaker->id : 0u, kind, argCount > 0 ? args[0] : -1);
}
int waypointSteps = 0;
int NextWaypoint(SimEntity* a) {
  ++waypointSteps;
  auto* air = AsAircraftEntity(a);
  return ++air->currentWaypoint == 4 ? 3 : 0;  // the land waypoint is the fourth
}

class WingmanOrdersTest : public PilotTest {
 protected:
  void SetUp() override {
    PilotTest::SetUp();
    calls.clear();
    waypointSteps = 0;
    WingmanOrderHooks = {};
    WingmanOrderHooks.radioSay = RecordSay;
    WingmanOrderHooks.goToNextWaypoint = NextWaypoint;
    player_ = Plane(SubtypeP51, 0, 0);
    PlayerEntity = player_;
    for (int i = 0; i < 3; ++i) wing_[i] = Plane(SubtypeP51, 60.0f * (i + 1), -100.0f * (i + 1));
    members_ = {player_, wing_[0], wing_[1], wing_[2]};
    flight_ = Spawn<GroupEntity>("Flight");
    flight_->members = members_.data();
    flight_->memberCount = 4;
    for (SimEntity* m : members_) m->owningGroup = flight_;
  }
  void TearDown() override {
    flight_->members = nullptr;
    flight_->memberCount = 0;
    PlayerEntity = nullptr;
    WingmanOrderHooks = {};
    PilotTest::TearDown();
  }
  uint32_t Id(AircraftEntity* a) const { return a->id; }

  AircraftEntity* player_;
  AircraftEntity* wing_[3];
  std::vector<SimEntity*> members_;
  GroupEntity* flight_;
};

TEST_F(WingmanOrdersTest, WithNoAbleWingmanOnlyThePlayerCalls) {
  for (AircraftEntity* w : wing_) w->totalDamage = 81;
  OrderWingmenBreakHigh(Brain(player_));
  OrderWingmenFollowPlayerWaypoint(Brain(player_));
  const std::vector<Call> want = {{Id(player_), 13, 8}, {Id(player_), 13, 1}};
  EXPECT_EQ(calls, want);
  // The player with no target: engage sends the call alone.
  calls.clear();
  for (AircraftEntity* w : wing_) w->totalDamage = 0;
  OrderWingmenEngagePlayerTarget(Brain(player_));
  EXPECT_EQ(calls, (std::vector<Call>{{Id(player_), 13, 4}}));
}

TEST_F(WingmanOrdersTest, BreakOrdersByMemberState) {
  // Every member returning: one reply no each, no manoeuvre.
  for (AircraftEntity* w : wing_) Brain(w)->state = PilotReturnToBase;
  OrderWingmenBreakLeft(Brain(player_));
  std::vector<Call> want = {{Id(player_), 13, 6}, {Id(wing_[0]), 22, 3}, {Id(wing_[1]), 22, 3}, {Id(wing_[2]), 22, 3}};
  EXPECT_EQ(calls, want);
  for (AircraftEntity* w : wing_) EXPECT_NE(Brain(w)->controlMode, ControlCanned);

  // The first member that can break does, and the order ends there.
  const struct {
    void (*order)(PilotBrain*);
    int subMessage, row;
  } rows[] = {{OrderWingmenBreakHigh, 8, 2}, {OrderWingmenBreakLow, 9, 9}, {OrderWingmenBreakLeft, 6, 4},
              {OrderWingmenBreakRight, 7, 3}};
  for (const auto& r : rows) {
    calls.clear();
    Brain(wing_[1])->state = PilotTurnFight;
    Brain(wing_[1])->controlMode = ControlSteady;
    r.order(Brain(player_));
    want = {{Id(player_), 13, r.subMessage}, {Id(wing_[0]), 22, 3}, {Id(wing_[1]), 21, 2}};
    EXPECT_EQ(calls, want) << r.subMessage;
    EXPECT_EQ(Brain(wing_[1])->controlMode, ControlCanned);
    EXPECT_EQ(Brain(wing_[1])->maneuverRow, r.row);
  }
}

TEST_F(WingmanOrdersTest, EngagingMemberInStateElevenTakesTheTacticOfTheBreak) {
  AircraftEntity* enemy = Plane(SubtypeBF109, 0, 3000, 2);
  PilotBrain* p = Brain(player_);
  ScanTargets(p, TargetAxisCutoff, 1);
  p->targetIds[0] = static_cast<int32_t>(enemy->id);
  for (AircraftEntity* w : wing_) Brain(w)->state = PilotReturnToBase;
  Brain(wing_[2])->state = PilotEngage;
  OrderWingmenBreakRight(p);
  const std::vector<Call> want = {
      {Id(player_), 13, 7}, {Id(wing_[0]), 22, 3}, {Id(wing_[1]), 22, 3}, {Id(wing_[2]), 21, 2}};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(Brain(wing_[2])->tactic, 11);
  EXPECT_EQ(Brain(wing_[2])->controlMode, ControlCorrecting);
  EXPECT_GT(Brain(wing_[2])->steerPoint[2], 1000.0f);  // planned toward the target
}

TEST_F(WingmanOrdersTest, BugOutAndFollowWaypoint) {
  PilotBrain* p = Brain(player_);
  p->targetIds[0] = 999;  // the player is fighting: its own channel says no
  Brain(wing_[1])->targetIds[0] = 998;
  wing_[2]->totalDamage = 90;
  OrderWingmenBugOut(p);
  std::vector<Call> want = {{Id(player_), 13, 5}, {Id(player_), 22, 2}, {Id(wing_[0]), 21, 4}, {Id(wing_[1]), 22, 2}};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(wing_[0]->currentWaypoint, 4);  // advanced to the land waypoint
  EXPECT_EQ(wing_[1]->currentWaypoint, 0);

  // Without a target the player's own waypoints move too, silently.
  calls.clear();
  p->targetIds[0] = -1;
  OrderWingmenBugOut(p);
  EXPECT_EQ(player_->currentWaypoint, 4);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), Call{Id(player_), 21, 4}), 0);

  calls.clear();
  player_->currentWaypoint = 2;
  wing_[0]->currentWaypoint = 7;
  OrderWingmenFollowPlayerWaypoint(p);
  want = {{Id(player_), 13, 1}, {Id(wing_[0]), 21, 4}, {Id(wing_[1]), 22, 2}};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(wing_[0]->currentWaypoint, 2);
}

TEST_F(WingmanOrdersTest, EngagePlayerTargetAsksFromTheLastMember) {
  AircraftEntity* enemy = Plane(SubtypeBF109, 0, 4000, 2);
  PilotBrain* p = Brain(player_);
  ScanTargets(p, TargetAxisCutoff, 1);
  p->targetIds[0] = static_cast<int32_t>(enemy->id);
  // The last member has not seen it; the middle one has.
  ScanTargets(Brain(wing_[1]), TargetAxisCutoff, 1);
  OrderWingmenEngagePlayerTarget(p);
  const std::vector<Call> want = {{Id(player_), 13, 4}, {Id(wing_[2]), 22, 4}, {Id(wing_[1]), 21, 2}};
  EXPECT_EQ(calls, want);
  PilotBrain* w = Brain(wing_[1]);
  EXPECT_EQ(w->state, PilotEngage);
  EXPECT_EQ(w->tactic, 12);
  EXPECT_EQ(w->targetIds[0], static_cast<int32_t>(enemy->id));
  EXPECT_NEAR(w->steerPoint[1], enemy->position[1] + 300.0f, 60.0f);
}


// The in-flight keys give the orders by number to the flight of the
// player's aircraft; each number is the sub-message of the player's call.
TEST_F(WingmanOrdersTest, OrdersByNumberGoToThePilotBrainOfThePlayer) {
  for (AircraftEntity* w : wing_) w->totalDamage = 81;  // the player's call alone
  for (int number : {1, 4, 5, 6, 7, 8, 9}) {
    calls.clear();
    EXPECT_EQ(OrderFlightOf(player_, number), 1) << number;
    EXPECT_EQ(calls, (std::vector<Call>{{Id(player_), 13, number}})) << number;
  }
  calls.clear();
  for (int number : {0, 2, 3, 10}) EXPECT_EQ(OrderFlightOf(player_, number), 0) << number;
  EXPECT_TRUE(calls.empty());
  // The attack order names the selected target (a friend here: no one goes).
  WingmanOrderHooks.selectedTarget = [] { return static_cast<SimEntity*>(PlayerEntity); };
  EXPECT_EQ(OrderFlightOfToAttackTarget(player_), 1);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], (Call{Id(player_), 16, 0}));
  // An aircraft no pilot brain flies gives no order.
  calls.clear();
  auto* saved = player_->controller;
  player_->controller = nullptr;
  EXPECT_EQ(OrderFlightOf(player_, 5), 0);
  EXPECT_EQ(OrderFlightOfToAttackTarget(player_), 0);
  EXPECT_EQ(OrderFlightOf(nullptr, 5), 0);
  player_->controller = saved;
  EXPECT_TRUE(calls.empty());
}

SimEntity* selected = nullptr;
SimEntity* Selected() { return selected; }

TEST_F(WingmanOrdersTest, AttackTargetOrders) {
  PilotBrain* p = Brain(player_);
  WingmanOrderHooks.selectedTarget = Selected;
  WingmanOrderHooks.pickRandomWingman = [](SimEntity*) -> SimEntity* { return nullptr; };
  // A friendly target: one reply no from the first able member.
  selected = wing_[2];
  OrderWingmenAttackTarget(p);
  std::vector<Call> want = {{Id(player_), 16, 0}, {Id(wing_[0]), 22, 1}};
  EXPECT_EQ(calls, want);

  // An enemy only the second wingman has listed: the first says it cannot
  // see it, the second engages it.
  calls.clear();
  AircraftEntity* enemy = Plane(SubtypeBF109, 0, 5000, 2);
  selected = enemy;
  ScanTargets(Brain(wing_[1]), TargetAxisCutoff, 1);
  Brain(wing_[1])->state = PilotPatrol;
  OrderWingmenAttackTarget(p);
  want = {{Id(player_), 16, 0}, {Id(wing_[0]), 22, 9}, {Id(wing_[1]), 21, 2}};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(Brain(wing_[1])->state, PilotEngage);
  EXPECT_EQ(Brain(wing_[1])->targetIds[0], static_cast<int32_t>(enemy->id));
  EXPECT_EQ(Brain(wing_[1])->tactic, 0);

  // Nothing selected: no call at all from the player.
  calls.clear();
  selected = nullptr;
  OrderWingmenAttackTarget(p);
  EXPECT_TRUE(calls.empty());
  selected = nullptr;
}

}  // namespace
