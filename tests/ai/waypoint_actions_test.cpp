// Waypoint actions to pilot states, the target classes of the vehicles,
// the class scan and the ground-target score and pick.
#include <cmath>
#include <cstring>
#include <deque>

#include "ai/pilot/waypoint_actions.h"
#include "core/world/armament.h"
#include "tests/ai/pilot_fixture.h"

namespace {

using pilot_test::PilotTest;

// What the fake route reports.
struct Route {
  // Tests fill this with positional braces, so the order of the fields matters: {c.action, 77, 6,
  // 3.7f, 0} sets action, target, class, radius and the counter. Fields left out take the defaults
  // given here.
  int32_t action = WaypointTransit, target = -1, targetClass = 0;
  float radius = -1;
  int advanced = 0;
};
// Global because the hook lambdas capture nothing and need a place both they and the tests can
// reach.
Route TheRoute;

class WaypointActionTest : public PilotTest {
 protected:
  void SetUp() override {
    PilotTest::SetUp();
    TheRoute = {};
    WaypointActionHooks.trackWaypoint = [](AircraftEntity*, int32_t* target, int32_t* cls, float* radius,
                                           float* distance) {
      *target = TheRoute.target;
      *cls = TheRoute.targetClass;
      *radius = TheRoute.radius;
      *distance = 1234.0f;
      // The action comes back as the return value and the rest through the pointers. The fixed
      // distance of 1234 lets a test see that it is passed on.
      return TheRoute.action;
    };
    WaypointActionHooks.nextWaypointOrDefault = [](AircraftEntity*) {
      // Counts the request and moves no route, so a test can tell whether the waypoint was
      // skipped.
      ++TheRoute.advanced;
      return 0;
    };
  }
  void TearDown() override {
    // The armaments belong to the fixture, not to the aircraft, so they are detached before the
    // base class tears the world down.
    for (AircraftEntity* a : armed_) a->armament = nullptr;
    WaypointActionHooks = {};
    PilotTest::TearDown();
  }
  // Guns with that many rounds, and stations of that store type.
  void Arm(AircraftEntity* a, float rounds, int32_t storeType) {
    guns_.emplace_back();
    guns_.back().ammunition = rounds;
    stores_.emplace_back();
    stores_.back().storeType = storeType;
    // Store type 0 stands for an aircraft with nothing to drop, so its count is 0 too.
    stores_.back().count = storeType ? 2 : 0;
    armaments_.emplace_back();
    armaments_.back().guns = &guns_.back();
    armaments_.back().stores = &stores_.back();
    a->armament = &armaments_.back();
    armed_.push_back(a);
  }
  // A vehicle of a named type (the test data has one vehicle type).
  VehicleEntity* Vehicle(const char* name, float x, float z, int side) {
    VehicleEntity* v = Spawn<VehicleEntity>("KINGTIGER", x, z, side);
    // The vehicle record is shorter than the whole type: copy its part.
    types_.emplace_back();
    std::memcpy(&types_.back(), v->type, EntityTypeRecordSize(v->type->category));
    std::snprintf(types_.back().name, sizeof types_.back().name, "%s", name);
    // The vehicle gets a type record of its own, so the new name does not reach other vehicles
    // spawned from the same type.
    v->type = &types_.back();
    v->position[1] = world_test::GroundHeight;
    return v;
  }

  // Deques, because adding at the end leaves the earlier elements where they are. The aircraft and
  // vehicles hold pointers into them, which a growing vector would break.
  std::deque<GunNode> guns_;
  std::deque<StoreNode> stores_;
  std::deque<Armament> armaments_;
  std::deque<EntityType> types_;
  std::vector<AircraftEntity*> armed_;
};

TEST_F(WaypointActionTest, ActionsTurnIntoStatesByWhatTheAircraftCarries) {
  struct Case {
    int32_t action;
    float rounds;
    int32_t store;
    int32_t subtype;
    int32_t state;
    int advanced;
  } cases[] = {
      {WaypointLand, 100, 0, SubtypeP51, PilotReturnToBase, 0},
      {WaypointStrike, 100, 0, SubtypeP51, PilotPatrol, 1},         // nothing to drop: the next point
      {WaypointStrike, 100, 0x5001, SubtypeP51, PilotStrike, 0},    // bombs
      {WaypointStrike, 0, 0, SubtypeV1, PilotStrike, 0},            // the V1 is the bomb
      {WaypointArmedRecon, 100, 0, SubtypeP51, PilotGroundAttack, 0},  // guns are enough
      {WaypointArmedRecon, 0, 0, SubtypeP51, PilotPatrol, 1},
      {WaypointTransit, 100, 0, SubtypeP51, PilotPatrol, 0},
  };
  for (const Case& c : cases) {
    // The whole route is replaced for each case, which also puts the advance counter back to 0.
    TheRoute = {c.action, 77, 6, 3.7f, 0};
    AircraftEntity* a = Plane(c.subtype, 0, 0, 1);
    Arm(a, c.rounds, c.store);
    PilotBrain* b = Brain(a);
    EXPECT_FLOAT_EQ(FollowWaypointAction(b), 1234.0f);
    EXPECT_EQ(b->state, c.state) << "action " << c.action;
    EXPECT_EQ(TheRoute.advanced, c.advanced) << "action " << c.action;
    // The target, class and radius are checked just for the two attacking states. The radius is
    // stored as a whole number, so 3.7 becomes 3.
    if (c.state == PilotStrike || c.state == PilotGroundAttack) {
      EXPECT_EQ(b->targetIds[11], 77);
      EXPECT_EQ(b->groundTargetClass, 6);
      EXPECT_EQ(b->groundSearchRadius, 3) << "the radius truncated";
    }
  }
  // Back on a transit point a strike ends.
  TheRoute = {WaypointTransit};
  AircraftEntity* a = Plane(SubtypeP51, 0, 0, 1);
  Brain(a)->state = PilotGroundAttack;
  FollowWaypointAction(Brain(a));
  EXPECT_EQ(Brain(a)->state, PilotPatrol);
}

TEST_F(WaypointActionTest, VehicleTypesBelongToTheirClassAndSoldiersByTheirSide) {
  struct Case {
    const char* name;
    int side, cls;
  } cases[] = {{"SHERMANM4", 1, 1}, {"M16", 1, 2}, {"M40", 1, 3}, {"JEEP", 1, 4}, {"KINGTIGER", 2, 5},
               {"FLAKTOWER", 2, 6}, {"WESPE", 2, 7}, {"KUBEL", 2, 8}, {"HUMANRUN", 1, 4}, {"HUMANGROUP", 2, 8}};
  for (const Case& c : cases) {
    VehicleEntity* v = Vehicle(c.name, 0, 0, c.side);
    // Trying each class from 1 up proves that a vehicle belongs to its own class and to no other.
    for (int k = 1; k < TargetClassCount; ++k) EXPECT_EQ(IsTargetClass(k, v), k == c.cls) << c.name << " " << k;
  }
  EXPECT_FALSE(IsTargetClass(5, Vehicle("RUNWAY", 0, 0, 2)));
  // The side does not make up for the type: this vehicle is on side 1 but is still not in class 1.
  EXPECT_FALSE(IsTargetClass(1, Vehicle("PZKB1", 0, 0, 1)));
}

TEST_F(WaypointActionTest, TheScoreFallsWithDistanceAndBearingAndSpreadsTheFlight) {
  AircraftEntity* a = Plane(SubtypeP51, 0, 0, 1, 0);
  // At the height of the vehicles the distance is purely horizontal, as the worked scores need.
  a->position[1] = world_test::GroundHeight;
  PilotBrain* b = Brain(a);
  // Due east (bearing pi/2, no bearing term): 500 away gives the distance
  // term 65 - 830 x 0.0037593986 = 61.88.
  VehicleEntity* east = Vehicle("KINGTIGER", 500, 0, 2);
  VehicleEntity* far = Vehicle("KINGTIGER", 8000, 0, 2);
  VehicleEntity* ahead = Vehicle("KINGTIGER", 0, 500, 2);
  TargetNode nodes[3] = {};
  nodes[0].objectId = static_cast<int32_t>(east->id);
  nodes[1].objectId = static_cast<int32_t>(far->id);
  nodes[2].objectId = static_cast<int32_t>(ahead->id);
  EXPECT_EQ(ScoreGroundTarget(b, &nodes[0], -1), 61);
  // The distance term has run out at 8000, and the score stops at 1 instead of going to zero or
  // below.
  EXPECT_EQ(ScoreGroundTarget(b, &nodes[1], -1), 1) << "nothing at 8000, but at least 1";
  // Dead ahead adds (0.7854 x 6.6) squared = 26.87 to 61.88, which makes 88.75 and is cut to 88.
  EXPECT_EQ(ScoreGroundTarget(b, &nodes[2], -1), static_cast<int>(0.7854f * 6.6f * 0.7854f * 6.6f + 61.88f));
  EXPECT_EQ(ScoreGroundTarget(b, &nodes[0], nodes[0].objectId), 81) << "the current target keeps 20 more";
  // A flight-mate already attacking that vehicle makes it 50 less worth.
  auto* flight = Spawn<GroupEntity>("Flight", 0, 0, 1);
  AircraftEntity* mate = Plane(SubtypeP51, 100, 0, 1);
  SimEntity* members[2] = {a, mate};
  flight->members = members;
  flight->memberCount = 2;
  a->owningGroup = mate->owningGroup = flight;
  // The mate is given an attacking state, a step and the same vehicle id in slot 11, so that it
  // counts as busy with that target.
  Brain(mate)->state = PilotGroundAttack;
  Brain(mate)->step = 1;
  Brain(mate)->targetIds[11] = nodes[2].objectId;
  EXPECT_EQ(ScoreGroundTarget(b, &nodes[2], -1), static_cast<int>(0.7854f * 6.6f * 0.7854f * 6.6f + 61.88f) - 50);
  // The pick: the best, unless the current one is within 10 of it.
  nodes[0].next = &nodes[1];
  nodes[1].next = &nodes[2];
  GroundTargetChoice choice;
  // The scores are now 61, 1 and 88 - 50 = 38, so the first node wins. Without the mate the
  // vehicle ahead would have won with 88.
  EXPECT_EQ(PickGroundTarget(b, nodes, &choice, -1), 61);
  EXPECT_EQ(choice.node, &nodes[0]) << "the mate's vehicle is left to the mate";
  GroundTargetChoice none;
  // An empty list gives -1, which no real target can score because the lowest score is 1.
  EXPECT_EQ(PickGroundTarget(b, nullptr, &none, -1), -1);
  EXPECT_EQ(none.node, nullptr);
  // The members array lives on the stack, so the group and both aircraft are unlinked before it
  // goes out of scope.
  a->owningGroup = mate->owningGroup = nullptr;
  flight->members = nullptr;
  flight->memberCount = 0;
}

TEST_F(WaypointActionTest, TheScanKeepsMatchingVehiclesInRangeAndDropsTheRest) {
  AircraftEntity* a = Plane(SubtypeP51, 0, 0, 1, 0);
  PilotBrain* b = Brain(a);
  VehicleEntity* tank = Vehicle("KINGTIGER", 3000, 0, 2);
  VehicleEntity* jeep = Vehicle("JEEP", 0, 3000, 1);
  VehicleEntity* truck = Vehicle("OPEL", 0, -3000, 2);
  // Class 0 sets no limit on the type, so the tank and the truck are both listed.
  ScanGroundTargetsOfClass(b, 0, 0);
  EXPECT_NE(FindTargetNode(b->enemyVehicles, static_cast<int32_t>(tank->id)), nullptr);
  EXPECT_NE(FindTargetNode(b->enemyVehicles, static_cast<int32_t>(truck->id)), nullptr);
  EXPECT_NE(FindTargetNode(b->friendVehicles, static_cast<int32_t>(jeep->id)), nullptr);
  // Only Axis armour: the truck goes; the jeep drives out of range and goes.
  jeep->position[2] = 12000.0f;
  // The truck is still in range and an enemy. It leaves because an entry already listed is checked
  // against the class again.
  ScanGroundTargetsOfClass(b, 5, 0);
  EXPECT_NE(FindTargetNode(b->enemyVehicles, static_cast<int32_t>(tank->id)), nullptr);
  EXPECT_EQ(FindTargetNode(b->enemyVehicles, static_cast<int32_t>(truck->id)), nullptr);
  EXPECT_EQ(FindTargetNode(b->friendVehicles, static_cast<int32_t>(jeep->id)), nullptr);
  // A wrecked tank is no target; the range check then rescans.
  b->targetIds[11] = static_cast<int32_t>(tank->id);
  // The range check takes no class argument. It works from the target id and class stored in the
  // brain, so both are set first.
  b->groundTargetClass = 5;
  tank->damage = 90;
  CheckGroundTargetRange(b);
  EXPECT_EQ(FindTargetNode(b->enemyVehicles, static_cast<int32_t>(tank->id)), nullptr);
  // The scans filled these lists, and they are emptied through the address of each head so that
  // the brain keeps no old nodes.
  ClearTargetList(&b->enemyVehicles);
  ClearTargetList(&b->friendVehicles);
}

}  // namespace
