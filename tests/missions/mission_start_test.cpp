// `varnhold -M <mission>` on the generated game folder, for every sample
// mission: the program reads the mission without a message, sets up the
// session, tears it down and ends cleanly (under the sanitizers a leak or a
// bad access makes the exit status non-zero).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

#include "tests/support/temp_path.h"
#include "tests/support/game_install.h"
#include "tests/support/flight_shown.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;


class MissionStart : public ::testing::Test {
 protected:
  void SetUp() override {
    root = UniqueTempPath("vh_mission_start");
    MakeGameInstall(root, VARNHOLD_GAME_DIR, VARNHOLD_PROGRAM);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // The run limit closes the window; `timeout` only guards against a program
  // that would never stop (wide: the machine may be loaded many times over).
  RunResult Start(const std::string& arguments, const std::string& limit = "VARNHOLD_EXIT_AFTER_FRAMES=5") {
    return RunCommand("cd '" + (root / "bin").string() + "' && " + limit + " VARNHOLD_TRACE=1 timeout 900 ./varnhold " +
                      arguments);
  }
  fs::path root;
};

// One case per sample mission, so they run side by side.
class SampleMission : public MissionStart, public ::testing::WithParamInterface<const char*> {};

TEST_P(SampleMission, IsReadAndItsSessionEndsCleanly) {
  const char* name = GetParam();
  RunResult run = Start(std::string("-M") + name);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("CommandLineMission"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Cannot find the mission file"), std::string::npos) << run.output;
  // The reader's messages name the file and line.
  EXPECT_EQ(run.output.find(std::string(name) + ".mis:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("End"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(MissionStart, SampleMission,
                         ::testing::Values("freeflight", "dogfight", "groundattack", "escort", "patrol", "airfield",
                                           "bridgestrike", "groundbattle"));

// No run limit: a mission that cannot be read (missing, empty, or damaged
// past reading) ends the program by itself, with exit code 1, and no flight
// starts.
TEST_F(MissionStart, AMissingOrEmptyMissionIsReportedAndTheProgramEndsWithCodeOne) {
  std::ofstream(root / "data" / "missions" / "empty.mis").flush();
  // Bytes in which no word is a record of a mission.
  std::ofstream(root / "data" / "missions" / "noise.mis", std::ios::binary) << "\x8f\x03\xd1 ;\x7f z\x01\n\xee q w\n";
  struct Case {
    const char* argument;
    const char* said;
  } cases[] = {
      {"-Mnowhere", "Cannot find the mission file \"nowhere.mis\"."},
      {"-Mempty", "The mission file \"empty.mis\" is empty."},
      {"-Mnoise", "The mission file \"noise.mis\" is damaged and cannot be read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    RunResult run = Start(c.argument, "");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("could not be read."), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("EnterFlightMode"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("End"), std::string::npos) << run.output;
  }
}

// The patrol mission ends itself a minute in (a TIME check firing ENDSIM):
// the mission end writes the results, then the mission in results mode, and
// the program quits by itself long before its run limit.
TEST_F(MissionStart, AMissionEndedByItsTriggerWritesItsResults) {
  // The results go beside the missions: a folder of this test, not the
  // generated game folder.
  // No run limit: the mission's own trigger ends it, however slowly the
  // machine draws its frames; the fixed step gives the flight a frame for
  // each step of its minute.
  RunResult run = Start("-Mpatrol", "VARNHOLD_FIXED_STEP=0.05");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("LeaveFlightMode"), std::string::npos) << run.output;
  // What the minute showed (no sound banks here: its sound is not checked).
  EXPECT_EQ(flighttest::LastFlightNotShown(run.output, flighttest::Sound::NotChecked), "") << run.output;
  std::ifstream in(root / "data" / "missions" / "results.txt");
  ASSERT_TRUE(in) << run.output;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GT(lines.size(), 28u);
  const char* const keys[27] = {
      "Fighters", "FightersByPlayer", "Bombers", "BombersByPlayer", "Other", "OtherByPlayer", "FighterLosses",
      "BomberLosses", "OtherLosses", "Revives", "Hotseats", "AlliedArmor", "AlliedArmorByPlayer",
      "AlliedArtillery", "AlliedArtilleryByPlayer", "AlliedFlak", "AlliedFlakByPlayer", "AlliedOther",
      "AlliedOtherByPlayer", "AxisArmor", "AxisArmorByPlayer", "AxisArtillery", "AxisArtilleryByPlayer",
      "AxisFlak", "AxisFlakByPlayer", "AxisOther", "AxisOtherByPlayer"};
  for (int i = 0; i < 27; ++i) {
    // The armour credits are whole vehicles; the other credits fractions.
    bool credit = std::string(keys[i]).find("ByPlayer") != std::string::npos &&
                  std::string(keys[i]).find("ArmorByPlayer") == std::string::npos;
    EXPECT_EQ(lines[i], std::string(keys[i]) + (credit ? ": 0.000000" : ": 0"));
  }
  EXPECT_EQ(lines[27], ".Mission\t\t0.1");
  std::string rest;
  for (size_t i = 27; i < lines.size(); ++i) rest += lines[i] + "\n";
  // The fired trigger is written disarmed, with the results-mode lines.
  EXPECT_NE(rest.find(".Trigger\n\t.TRIGGEROFF\n\t.TRIGGERAWAKE\n\t.Name Patrol over .EndString\n"), std::string::npos)
      << rest;
  EXPECT_NE(rest.find("\t.Damage "), std::string::npos);
}

// Results that cannot be written are named by their path on this machine,
// with the reason.
TEST_F(MissionStart, ResultsThatCannotBeWrittenAreNamedWithTheReason) {
  fs::create_directory(root / "data" / "missions" / "results.txt");
  RunResult run = Start("-Mpatrol", "");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string said = "Cannot write the mission results " + (root / "data" / "missions" / "results.txt").string() +
                           ": Is a directory.";
  EXPECT_NE(run.output.find(said), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("C:\\"), std::string::npos) << run.output;
}

}  // namespace
