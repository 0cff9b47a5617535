// The player registry: players and planes, assigning, the automatic choice
// and removal, with aircraft of two flights.
#include "multi/game/player_roster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/memory_pools.h"
#include "core/world/entity.h"
#include "core/world/entity_types.h"

namespace {

EntityType AircraftType{};

class RosterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    AircraftType.category = CategoryAircraft;
    // Two Allied flights of four (the second's lead inactive) and one Axis.
    for (int f = 0; f < 3; ++f) {
      flights[f].members = members[f];
      flights[f].memberCount = 4;
      for (int m = 0; m < 4; ++m) {
        AircraftEntity& a = planes[4 * f + m];
        a.type = &AircraftType;
        a.side = f == 2 ? 2 : 1;
        a.owningGroup = &flights[f];
        std::snprintf(a.callSign, sizeof a.callSign, "Red %d-%d", f, m);
        members[f][m] = &a;
      }
    }
    planes[4].inactive = 1;
    MpRosterResetPlayers();
    MpRosterResetPlanes();
    for (AircraftEntity& a : planes) MpRosterAddPlane(&a);
  }
  void TearDown() override {
    MpRosterFreeAll();
    ShutdownMemoryPools();
  }
  std::string Player(int n, int32_t* plane = nullptr) {
    char callsign[31];
    int32_t side, slot, state;
    if (!MpRosterGetPlayer(n, callsign, &side, &slot, &state)) return "-";
    if (plane) *plane = slot;
    return callsign;
  }

  AircraftEntity planes[12];
  GroupEntity flights[3];
  SimEntity* members[3][4];
};

TEST_F(RosterTest, AddingACallsignTwiceChangesNothing) {
  MpRosterAddPlayer("Ace", 1);
  MpRosterAddPlayer("Ace", 2);
  EXPECT_EQ(MpRosterPlayerCount(), 1);
  int32_t side = 0, plane = 0, state = 0;
  ASSERT_EQ(MpRosterGetPlayer(0, nullptr, &side, &plane, &state), 1);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(plane, -1);
  EXPECT_EQ(state, RosterNotReady);
  // Entries outside the table are refused, not read.
  EXPECT_EQ(MpRosterGetPlayer(1, nullptr, &side, nullptr, nullptr), 0);
  EXPECT_EQ(MpRosterGetPlayer(-1, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(MpRosterSetPlayer(8, "Bob", 1, -1, 1), 0);
  MpRosterSetPlayerState("Ace", RosterReady);
  MpRosterGetPlayer(0, nullptr, nullptr, nullptr, &state);
  EXPECT_EQ(state, RosterReady);
}

TEST_F(RosterTest, AJoinersEmptyTableIsFilledFromTheHostsEntries) {
  // A joiner resets its table and takes the host's entries as they come,
  // the second possibly before the first.
  ASSERT_EQ(MpRosterSetPlayer(1, "Jill", 2, 8, RosterNotReady), 1);
  EXPECT_EQ(MpRosterPlayerCount(), 2);
  EXPECT_EQ(Player(0), "") << "the skipped entry stands empty";
  ASSERT_EQ(MpRosterSetPlayer(0, "Hank", 1, 0, RosterReady), 1);
  int32_t plane = -2;
  EXPECT_EQ(Player(0, &plane), "Hank");
  EXPECT_EQ(plane, 0);
  EXPECT_EQ(MpRosterPlayerCount(), 2);
  // The entries' planes then go to their players, callsign and flag.
  ASSERT_EQ(MpRosterAssignPlane("Jill", 8), 1);
  ASSERT_EQ(MpRosterAssignPlane("Hank", 0), 1);
  EXPECT_STREQ(planes[8].mpCallSign, "Jill");
  EXPECT_TRUE(planes[8].flags & EntityFlagPlayerToo);
  EXPECT_STREQ(planes[0].mpCallSign, "Hank");
  EXPECT_TRUE(planes[0].flags & EntityFlagPlayerToo);
  // A later assignment from the host moves the joiner.
  ASSERT_EQ(MpRosterAssignPlane("Jill", 10), 1);
  EXPECT_FALSE(planes[8].flags & EntityFlagPlayerToo);
  EXPECT_STREQ(planes[10].mpCallSign, "Jill");
  char holder[31];
  EXPECT_EQ(MpRosterPlaneHolderName(10, holder), 1);
  EXPECT_STREQ(holder, "Jill");
  // The table's eight places hold; the ninth is refused.
  EXPECT_EQ(MpRosterSetPlayer(7, "Gus", 1, -1, RosterNotReady), 1);
  EXPECT_EQ(MpRosterPlayerCount(), 8);
  EXPECT_EQ(MpRosterSetPlayer(8, "Hal", 1, -1, RosterNotReady), 0);
  EXPECT_EQ(MpRosterSetPlayer(-1, "Hal", 1, -1, RosterNotReady), 0);
  EXPECT_EQ(MpRosterPlayerCount(), 8);
}

TEST_F(RosterTest, ReassigningFreesTheOldPlane) {
  MpRosterAddPlayer("Ace", 1);
  ASSERT_EQ(MpRosterAssignPlane("Ace", 3), 1);
  EXPECT_STREQ(planes[3].mpCallSign, "Ace");
  EXPECT_TRUE(planes[3].flags & EntityFlagPlayerToo);
  ASSERT_EQ(MpRosterAssignPlane("Ace", 5), 1);
  EXPECT_STREQ(planes[3].mpCallSign, "Red 0-3") << "the mission callsign is back";
  EXPECT_FALSE(planes[3].flags & EntityFlagPlayerToo);
  EXPECT_EQ(MpRosterPlaneTaken(3), 0);
  EXPECT_EQ(MpRosterPlaneTaken(5), 1);
  char holder[31];
  EXPECT_EQ(MpRosterPlaneHolderName(5, holder), 1);
  EXPECT_STREQ(holder, "Ace");
  EXPECT_EQ(MpRosterPlaneHolderName(3, holder), 0);
  EXPECT_STREQ(holder, "");
  EXPECT_EQ(MpRosterAssignPlane("Nobody", 6), 0);
  EXPECT_EQ(MpRosterAssignPlane("Ace", 12), 0);
}

TEST_F(RosterTest, RemovingAPlayerMovesTheLaterOnesDownWithTheirPlanes) {
  for (const char* c : {"A", "B", "C"}) MpRosterAddPlayer(c, 1);
  MpRosterAssignPlane("A", 3);
  MpRosterAssignPlane("B", 5);
  MpRosterAssignPlane("C", 7);
  MpRosterRemovePlayer("A");
  MpRosterRemovePlayer("Z");  // unknown: nothing
  EXPECT_EQ(MpRosterPlayerCount(), 2);
  int32_t plane = -2;
  EXPECT_EQ(Player(0, &plane), "B");
  EXPECT_EQ(plane, 5);
  EXPECT_EQ(Player(1, &plane), "C");
  EXPECT_EQ(plane, 7);
  EXPECT_EQ(MpRosterPlaneTaken(3), 0);
  EXPECT_STREQ(planes[3].mpCallSign, "Red 0-3");
  char holder[31];
  MpRosterPlaneHolderName(5, holder);
  EXPECT_STREQ(holder, "B");
  // The slots point at the new indexes: moving B frees 5, not another.
  MpRosterAssignPlane("B", 0);
  EXPECT_EQ(MpRosterPlaneTaken(5), 0);
  EXPECT_EQ(MpRosterPlaneTaken(7), 1);
}

TEST_F(RosterTest, AutomaticChoiceTakesActiveElementLeadsOfTheOwnSide) {
  // Allied leads: 0 and 2 of flight 0, 6 of flight 1 (its lead 4 is
  // inactive); the Axis ones: 8 and 10.
  for (const char* c : {"A1", "A2", "A3", "A4", "X1"}) MpRosterAddPlayer(c, c[0] == 'X' ? 2 : 1);
  MpRosterAutoAssign();
  int32_t plane;
  const int expected[5] = {0, 2, 6, -1, 8};
  for (int i = 0; i < 5; ++i) {
    Player(i, &plane);
    EXPECT_EQ(plane, expected[i]) << "player " << i;
  }
}

TEST_F(RosterTest, The129thPlaneIsNotAddedAndAnAbsentOneHasNoSlot) {
  AircraftEntity more[120];
  for (AircraftEntity& a : more) {
    a.type = &AircraftType;
    MpRosterAddPlane(&a);
  }
  EXPECT_EQ(MpRosterPlaneCount(), RosterMaxPlanes);
  EXPECT_EQ(MpRosterFindPlane(&more[115]), 127);
  EXPECT_EQ(MpRosterFindPlane(&more[116]), -1) << "the 129th";
  EXPECT_EQ(MpRosterPlaneEntity(128), nullptr);
  MpRosterFreePlanes();
  EXPECT_EQ(MpRosterFindPlane(&planes[0]), -1);
  EXPECT_EQ(MpRosterPlaneCount(), 0);
}

}  // namespace
