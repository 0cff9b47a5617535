// The missions the front end starts, flown by the program itself on the
// generated game folder (`varnhold -M <mission>`): each is read without a
// message from the reader, its session is set up and torn down, and the
// program ends cleanly. The museum's test flights (".tst") are flown under
// a ".mis" name of the test's own, since the command line names missions.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/gui/x_server.h"
#include "tests/support/flight_shown.h"
#include "tests/support/game_install.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_path.h"

namespace {

namespace fs = std::filesystem;

class FrontMission : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    root = UniqueTempPath("vh_front_mission");
    MakeGameInstall(root, VARNHOLD_GAME_DIR, VARNHOLD_PROGRAM);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
};

TEST_P(FrontMission, IsReadAndItsSessionEndsCleanly) {
  std::string file = GetParam();
  std::string name = file.substr(0, file.find('.'));
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".tst") == 0) {
    name += "_flight";
    fs::copy_file(fs::path(VARNHOLD_GAME_DIR) / "data" / "missions" / file, root / "data" / "missions" / (name + ".mis"));
  }
  // The run limit closes the window; `timeout` only guards against a program
  // that would never stop.
  const RunResult run = RunCommand("cd '" + (root / "bin").string() +
                                   "' && VARNHOLD_EXIT_AFTER_FRAMES=5 VARNHOLD_TRACE=1 timeout 900 ./varnhold -M" + name);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("CommandLineMission"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Cannot find the mission file"), std::string::npos) << run.output;
  // The reader's messages name the file and line.
  EXPECT_EQ(run.output.find(name + ".mis:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("End"), std::string::npos) << run.output;
}

// `varnhold -G` flies the game folder's gauge mission in a real window (an X
// server of the test's own) until the mission ends itself, and the frame-rate
// log holds the figures of those frames.
TEST_F(FrontMission, TheGaugeTestFliesItsMissionAndLogsItsFrameRates) {
  guitest::XServer x;
  ASSERT_TRUE(x.Start("800x600x24"));
  const RunResult run = RunCommand("cd '" + (root / "bin").string() + "' && DISPLAY=" + x.Name() +
                                   " SDL_VIDEODRIVER=x11 VARNHOLD_FIXED_STEP=0.05 VARNHOLD_TRACE=1 timeout 900 ./varnhold -G");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Cannot find the mission file"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("varnhold: EnterFlightMode\n"), std::string::npos) << run.output;
  // The mission's own end after a minute, then the log; the minute showed
  // the mission (frames, the player's aircraft, the others'; the
  // installation carries no sound banks, so its sound is not checked).
  EXPECT_NE(run.output.find("varnhold: FlightTime 60\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("varnhold: LeaveFlightMode\n"), std::string::npos) << run.output;
  EXPECT_EQ(flighttest::LastFlightNotShown(run.output, flighttest::Sound::NotChecked), "") << run.output;
  std::ifstream in(root / "bin" / "fps.txt");
  std::stringstream text;
  text << in.rdbuf();
  float average = 0, lowest = 0, highest = 0;
  char version[16] = {};
  ASSERT_EQ(std::sscanf(text.str().c_str(), "%f Varnhold v%15s\n%f Min\n%f Max\n", &average, version, &lowest, &highest),
            4)
      << text.str();
  EXPECT_STREQ(version, "1.00M");
  EXPECT_GT(lowest, 0.0f) << text.str();
  EXPECT_LE(lowest, average) << text.str();
  EXPECT_LE(average, highest) << text.str();
}

INSTANTIATE_TEST_SUITE_P(FrontEnd, FrontMission,
                         ::testing::Values("Fly_Now.mis", "sa_intercept.mis", "sx_defence.mis", "ta_gunnery.mis",
                                           "tx_gunnery.mis", "custom_duel.mis", "tf_P38.tst", "tf_P47.tst",
                                           "tf_P51.tst", "tf_Spit.tst", "tf_Me109.tst", "tf_Fw190.tst",
                                           "tf_Me262.tst"));

}  // namespace
