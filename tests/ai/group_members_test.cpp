// The members of a division: the budget by crowding and distance, the
// vehicles per area, the grid of an area, the push apart, vehicle types
// that cannot be made, and the template of each division index.
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "ai/brains/brains.h"
#include "ai/brains/group_members.h"
#include "core/world/armament.h"
#include "core/base/random.h"
#include "tests/ai/world_fixture.h"

namespace {

class GroupMembersTest : public world_test::WorldTest {
 protected:
  GroupEntity* Division(int side, int index, float x = 0, float z = 0) {
    GroupEntity* g = Spawn<GroupEntity>("Division", x, z, side);
    info_.emplace_back();
    DivisionInfo& info = info_.back();
    info = DivisionInfo{};
    info.nameIndex = index;
    info.stance = 2;
    g->groupInfo = reinterpret_cast<int32_t*>(&info);
    slots_.emplace_back(19, nullptr);
    g->members = slots_.back().data();
    g->memberCapacity = 19;
    g->controller = CreateGroupBrain();
    g->AttachController();
    return g;
  }
  std::deque<DivisionInfo> info_;
  std::deque<std::vector<SimEntity*>> slots_;
};

TEST_F(GroupMembersTest, TheBudgetFallsWithCrowdingAndDistance) {
  GroupEntity* d = Division(2, 7);
  EXPECT_EQ(GroupMemberBudget(d), 19) << "no player";
  AircraftEntity* player = Spawn<AircraftEntity>("P51", 0, 0, 1);
  PlayerEntity = player;
  for (int i = 1; i < 27; ++i) Spawn<GroupEntity>("Flight");
  EXPECT_EQ(GroupMemberBudget(d), 18) << "27 groups near the player";
  for (int i = 27; i < 80; ++i) Spawn<GroupEntity>("Flight");
  player->position[0] = 100000;
  EXPECT_EQ(GroupMemberBudget(d), 10) << "80 groups 100 km away: 19 - 1 - 6 - 6, raised to 10";
  PlayerEntity = nullptr;
}

TEST_F(GroupMembersTest, ASoldierStandsForTheInfantryShareOfItsDivision) {
  VehicleEntity* soldier = Spawn<VehicleEntity>("KINGTIGER", 0, 0, 2);  // any member will do
  struct Case {
    const char* what;
    GroupEntity* group;
    int crowd;
  };
  const Case cases[] = {
      {"no group", nullptr, 1},
      {"Allied airborne (A1): 19 x 0.2", Division(1, 0), 3},
      {"Axis Volksgrenadier (X6): 19 x 0.25", Division(2, 15), 4},
      {"an index without a template", Division(2, 40), 1},
      {"a flight", Spawn<GroupEntity>("Flight"), 1},
  };
  for (const Case& c : cases) {
    soldier->owningGroup = c.group;
    EXPECT_EQ(SoldierCrowdSize(soldier), c.crowd) << c.what;
  }
  // Far from the player the budget and so the crowd shrink: 10 x 0.25.
  GroupEntity* far = Division(2, 15, 120000, 0);
  PlayerEntity = Spawn<AircraftEntity>("P51", 0, 0, 1);
  soldier->owningGroup = far;
  EXPECT_EQ(SoldierCrowdSize(soldier), static_cast<int>(GroupMemberBudget(far) * 0.25f));
  EXPECT_LT(SoldierCrowdSize(soldier), 4);
  PlayerEntity = nullptr;
  soldier->owningGroup = nullptr;
}

TEST_F(GroupMembersTest, TheBudgetLeavesTheWalkOverTheGroupsWhereItWas) {
  // The flight start fills one division after the other while it walks the
  // groups: every one of them is visited.
  for (int i = 0; i < 4; ++i) Division(2, 7, 1000.0f * i);
  PlayerEntity = Spawn<AircraftEntity>("P51", 0, 0, 1);
  int visited = 0;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) {
    ++visited;
    EXPECT_EQ(GroupMemberBudget(static_cast<GroupEntity*>(e)), 19);
  }
  EXPECT_EQ(visited, 4);
  PlayerEntity = nullptr;
}

TEST_F(GroupMembersTest, AnAreaGridAddsColumnsOrRowsUntilEveryVehicleHasACell) {
  struct Case {
    float width, depth;
    int n, columns, rows;
  } cases[] = {
      {2640, 780, 5, 5, 1},   // c = int(sqrt(3.38 x 5)) = 4, m = 1 < c: a fifth column
      {1800, 720, 3, 3, 1},   // c = 2, m = 1: a third column
      {1020, 720, 5, 2, 3},   // c = 2, m = 2 = c: a third row
      {1000, 1000, 1, 1, 1},
  };
  for (const Case& c : cases) {
    const AreaGrid g = DivisionAreaGrid(c.width, c.depth, c.n);
    EXPECT_EQ(g.columns, c.columns) << c.width << " x " << c.depth << " for " << c.n;
    EXPECT_EQ(g.rows, c.rows) << c.width << " x " << c.depth << " for " << c.n;
    EXPECT_FLOAT_EQ(g.columnSpacing, c.width / c.columns);
    EXPECT_FLOAT_EQ(g.rowSpacing, c.depth / c.rows);
  }
}

TEST_F(GroupMembersTest, AVehicleTooCloseToAnEarlierOneIsPushed18MetresOnce) {
  GroupEntity* d = Division(2, 7);
  VehicleEntity* first = Spawn<VehicleEntity>("KINGTIGER", 100, 100, 2);
  d->members[0] = first;
  float p[3] = {105, 0, 100};
  RuntimeSrand(3);
  EXPECT_EQ(KeepVehicleApart(d, p, 1), 1);
  EXPECT_NEAR(std::hypot(p[0] - 105, p[2] - 100), 18.0f, 0.001f);
  float q[3] = {130, 0, 100};
  EXPECT_EQ(KeepVehicleApart(d, q, 1), 0) << "30 m off is far enough";
  EXPECT_FLOAT_EQ(q[0], 130);
}

TEST_F(GroupMembersTest, TypesThatCannotBeMadeAreSkippedAndTheHalfTrackIsKnownByItsShownName) {
  GroupEntity* d = Division(1, 2);
  VehicleEntity* halfTrack = NewDivisionMember(d, "HMS");
  ASSERT_NE(halfTrack, nullptr);
  EXPECT_EQ(std::string(halfTrack->type->name), "M16");
  EXPECT_EQ(halfTrack->owningGroup, d);
  EXPECT_EQ(NewDivisionMember(d, "NOSUCHVEHICLE"), nullptr);
  EXPECT_EQ(NewDivisionMember(d, ""), nullptr);

  // The test world knows only a few of the templates' types: a division
  // gets those, every slot filled, no empty member in between.
  const int made = SpawnDivisionVehicles(d);
  EXPECT_EQ(made, d->memberCount);
  for (int i = 0; i < d->memberCount; ++i) {
    ASSERT_NE(d->members[i], nullptr) << i;
    EXPECT_EQ(d->members[i]->side, 1);
    // Each is driven by a ground brain of the division and carries its
    // type's guns.
    GroundBrain* brain = GroundBrainOf(d->members[i]);
    ASSERT_NE(brain, nullptr);
    EXPECT_TRUE(brain->IsGroupMember());
    Armament* arm = d->members[i]->GetArmament();
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->owner, d->members[i]);
    EXPECT_NE(arm->FindGun(0), nullptr);
    EXPECT_EQ(std::string(d->members[i]->type->name), "M16") << "the only type of A1 the test world has";
  }
  // Area 4 (x0.15 of 19): at most 2 vehicles, so at most 2 half-tracks.
  EXPECT_LE(made, 2);
}

TEST_F(GroupMembersTest, AreasGetTheirShareOfTheBudget) {
  // X2 (Axis 2..4): armour x0.3 of PANZER/PANTHER, none in the test world;
  // X3's armour has no test type either. X5's armour may be a KINGTIGER
  // (0.3): its count is int(0.3 x 19) = 5 draws.
  GroupEntity* d = Division(2, 12);
  RuntimeSrand(11);
  int tigers = 0;
  for (int round = 0; round < 20; ++round) {
    d->memberCount = 0;
    SpawnDivisionVehicles(d);
    int here = 0;
    for (int i = 0; i < d->memberCount; ++i) here += std::string(d->members[i]->type->name) == "KINGTIGER";
    EXPECT_LE(here, 5);
    tigers += here;
  }
  EXPECT_GT(tigers, 0);
  // A name index without a template gives nothing.
  GroupEntity* none = Division(2, 35);
  EXPECT_EQ(SpawnDivisionVehicles(none), 0);
  EXPECT_EQ(none->memberCount, 0);
}

TEST_F(GroupMembersTest, ANewFlightGetsItsAircraftInALineBackFromItsPosition) {
  GroupEntity* flight = Spawn<GroupEntity>("Flight", 1000, 2000, 2);
  flight->position[1] = 500;
  slots_.emplace_back(4, nullptr);
  flight->members = slots_.back().data();
  flight->memberCapacity = 4;
  EXPECT_EQ(SpawnGroupMembers(flight, GetEntityType("BF109"), 3, false), 3);
  for (int i = 0; i < 3; ++i) {
    auto* a = dynamic_cast<AircraftEntity*>(flight->members[i]);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(FindEntity(a->id), a) << "registered";
    EXPECT_EQ(a->owningGroup, flight);
    EXPECT_EQ(a->side, 2);
    EXPECT_FLOAT_EQ(a->position[0], 1000 - 50.0f * i);
    EXPECT_FLOAT_EQ(a->position[2], 2000 - 50.0f * i);
    EXPECT_FLOAT_EQ(a->position[1], 500);
    EXPECT_EQ(a->waypointSet, 48) << "the default waypoint";
    EXPECT_NE(a->controller, nullptr);
  }
  // More than the member array holds: it stops at its capacity.
  EXPECT_EQ(SpawnGroupMembers(flight, GetEntityType("BF109"), 6, false), 4);

  // Ground vehicles placed as a flight join its group brain.
  GroupEntity* column = Division(1, 40);  // no template: placed by hand
  column->type = GetEntityType("Flight");
  EXPECT_EQ(SpawnGroupMembers(column, GetEntityType("SHERMANM4"), 2, true), 2);
  auto* brain = dynamic_cast<GroupBrain*>(column->controller);
  ASSERT_NE(brain, nullptr);
  EXPECT_EQ(brain->memberCount, 2);
  EXPECT_TRUE(GroundBrainOf(column->members[0])->IsGroupMember());
}

}  // namespace
