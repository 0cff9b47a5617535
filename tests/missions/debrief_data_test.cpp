// What the debrief shows and does, without its screen: the first page, the
// objective part, the enemy's ground rows, REFLY's state and DONE's exit;
// and the player's gunnery counted through the program's wiring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "core/text/command_line.h"
#include "core/world/world_events.h"
#include "flight/weapons/weapon_services.h"
#include "missions/campaign/debrief.h"
#include "missions/session/results.h"
#include "missions/triggers/triggers.h"
#include "multi/net/net_core.h"

namespace {

// Checks the debrief's data functions, which read global mission state. The fixture saves the game
// type and clears the statistics and kill tables on both sides of a case, so no tally leaks into
// the next. The first cases set the globals by hand and compare the texts, rows and exits that
// come back. The last two install the program's slots first and let the hooks fill the statistics.
class DebriefData : public ::testing::Test {
 protected:
  void SetUp() override {
    kept = GameType;
    ResetMissionStatistics();
    ResetKillTables();
  }
  void TearDown() override {
    GameType = kept;
    ResetMissionStatistics();
    ResetKillTables();
    MissionHasObjectives = 0;
    MissionSucceeded = 0;
  }
  // Copies the lines into strings, so the cases compare text and not pointers; the returned count
  // says how many entries of the array were filled.
  static std::vector<std::string> Objectives() {
    const char* lines[ObjectiveLineCount];
    const int32_t n = DebriefObjectiveTexts(lines, ObjectiveLineCount);
    return std::vector<std::string>(lines, lines + n);
  }
  int32_t kept = 0;
};

TEST_F(DebriefData, TheSummaryPageSaysHowTheObjectivesWent) {
  MissionHasObjectives = 0;
  EXPECT_EQ(DebriefFirstPage(), DebriefPageStatistics);
  EXPECT_EQ(Objectives(), std::vector<std::string>{"This mission did not have any objectives."});
  MissionHasObjectives = 1;
  EXPECT_EQ(DebriefFirstPage(), DebriefPageSummary);
  MissionSucceeded = 1;
  EXPECT_EQ(Objectives(), std::vector<std::string>{"All objectives met."});
  MissionSucceeded = 0;
  // Kind 9 is added twice but gives one line: three lines come back, in the order the kinds were
  // first added.
  for (int kind : {9, 3, 9, 28}) AddObjectiveFailureText(kind);
  EXPECT_EQ(Objectives(), (std::vector<std::string>{"You failed to destroy your target.",
                                                    "Failed to reach required altitude.",
                                                    "Did not get close enough to target."}));
  // Unlike the kinds above, these equal lines are all kept: 3 lines plus 20 more would be 23, and
  // the list stops at 16.
  for (int i = 0; i < 20; ++i) AddObjectiveLine(7, "You didn't shoot down Red1.", false);
  EXPECT_EQ(Objectives().size(), 16u) << "at most 16 lines";
  // For a joiner the host line replaces all 16 stored lines, whatever the mission's outcome.
  MissionStatistics.networkGame = 1;
  MissionStatistics.isHost = 0;
  EXPECT_EQ(Objectives(), std::vector<std::string>{"Your host has the mission summary."});
}

TEST_F(DebriefData, TheGroundRowsAreTheEnemysUnits) {
  TallyKill(0x3006, 1.0f);   // Allied armour
  TallyKill(0x3007, 0.5f);   // Allied armour
  TallyKill(0x3000, 1.0f);   // Axis armour
  TallyKill(0x301F, 0.05f);  // Axis flak
  struct Case {
    int32_t gameType, side;
    const char* armor;
    const char* flak;
  };
  // In game type 1 a side sees only its enemy's losses: side 2 gets the two Allied kills, 1.0 +
  // 0.5 = 1.5 credit. In game type 0 both sides are summed: 3 kills, 2.5 credit. The flak kill's
  // 0.05 credit prints as 0, though the kill still counts.
  const Case cases[] = {{1, 2, "2 1.5", "0 0"}, {1, 1, "1 1", "1 0"}, {0, 2, "3 2.5", "1 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.gameType) + " " + std::to_string(c.side));
    GameType = c.gameType;
    MissionStatistics.playerSide = c.side;
    DebriefGroundRow rows[4];
    BuildGroundStatisticsRows(rows);
    EXPECT_STREQ(rows[0].label, "Armor");
    EXPECT_STREQ(rows[3].label, "Other");
    EXPECT_EQ(std::string(rows[0].count) + " " + rows[0].credit, c.armor);
    EXPECT_EQ(std::string(rows[2].count) + " " + rows[2].credit, c.flak);
  }
}

TEST_F(DebriefData, ReflyAndDoneFollowTheGameType) {
  struct Case {
    int32_t gameType;
    const char* previous;
    bool network;
    int32_t refly;
    DebriefExitKind exit;
    int32_t destination;
  };
  // REFLY is 1 when no previous mission is kept and 2 when one is; the network game and types 4
  // and 8 give 0 even with a path.
  const Case cases[] = {
      {0, "C:\\game\\data\\missions\\previous.mis", false, 2, DebriefExitDestination, 15},
      {1, "", false, 1, DebriefExitDestination, 12},
      {2, "x.mis", true, 0, DebriefExitDestination, 13},
      {3, "x.mis", false, 2, DebriefExitDestination, 16},
      {4, "x.mis", false, 0, DebriefExitDestination, 14},
      {5, "x.mis", false, 2, DebriefExitRootClose, 0},
      {8, "x.mis", false, 0, DebriefExitQuit, 0},
      {7, "x.mis", false, 2, DebriefExitNothing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gameType);
    GameType = c.gameType;
    EXPECT_EQ(ReflyButtonState(c.previous, c.network), c.refly);
    // Starts at -1 so that the rows expecting 0 prove the function writes the destination even
    // when the exit leads to none.
    int32_t destination = -1;
    EXPECT_EQ(DebriefDoneExit(c.gameType, &destination), c.exit);
    EXPECT_EQ(destination, c.destination);
    EXPECT_EQ(DebriefAsksToSave(c.gameType), c.gameType == 2 ? 1 : 0);
  }
  char name[64];
  ASSERT_EQ(ReflyMissionName("C:\\game\\data\\missions\\previous.mis", name, sizeof name), 1);
  EXPECT_STREQ(name, "previous.mis");
  EXPECT_EQ(ReflyMissionName("", name, sizeof name), 0);
}

// The program's start-up hands the player's hit tests to the results.
TEST_F(DebriefData, ThePlayersGunneryIsCountedThroughTheProgramsWiring) {
  // Emptied first, so a hook found afterwards can only come from the program's wiring.
  WeaponHooks = {};
  InstallProgramSlots();
  ASSERT_NE(WeaponHooks.countGunnery, nullptr);
  // Each call counts one test and a nonzero argument also a hit: 4 tests, 2 hits.
  for (int hit : {1, 0, 0, 1}) WeaponHooks.countGunnery(hit);
  EXPECT_EQ(MissionStatistics.playerHitTests, 4);
  EXPECT_EQ(MissionStatistics.playerHits, 2);
}

// The flight's end asks the network, through the program's wiring, whether
// this machine hosts: a joiner's debrief leaves the summary to the host.
TEST_F(DebriefData, AJoinersDebriefLeavesTheSummaryToTheHost) {
  InstallProgramSlots();
  ASSERT_NE(FlightSessionSlots.recordFlightResults, nullptr);
  GameType = 4;
  MissionHasObjectives = 1;
  MissionSucceeded = 1;
  NetworkGame = 1;
  struct Case {
    int32_t hosting;
    const char* line;
  };
  for (const Case& c : {Case{0, "Your host has the mission summary."}, Case{1, "All objectives met."}}) {
    SCOPED_TRACE(c.hosting);
    // Must be set before the results are recorded, since that step carries the hosting state into
    // what the debrief reads.
    NetSession.hosting = c.hosting;
    FlightSessionSlots.recordFlightResults(nullptr);
    EXPECT_EQ(Objectives(), std::vector<std::string>{c.line});
  }
  // TearDown does not put these two back, so the case does.
  NetSession.hosting = 0;
  NetworkGame = 0;
}

}  // namespace
