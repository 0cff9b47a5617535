// `varnhold -M <mission>` on the generated game folder, for every sample
// mission: the program reads the mission without a message, sets up the
// session, tears it down and ends cleanly (under the sanitizers a leak or a
// bad access makes the exit status non-zero).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/temp_path.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;


class MissionStart : public ::testing::Test {
 protected:
  void SetUp() override {
    root = UniqueTempPath("vh_mission_start");
    fs::create_directories(root / "bin");
    for (const auto& entry : fs::directory_iterator(VARNHOLD_GAME_DIR))
      if (entry.path().extension() == ".sqi") fs::create_symlink(entry.path(), root / entry.path().filename());
    fs::create_directories(root / "data");
    fs::create_directory_symlink(fs::path(VARNHOLD_GAME_DIR) / "data" / "missions", root / "data" / "missions");
    fs::copy_file(VARNHOLD_PROGRAM, root / "bin" / "varnhold");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  RunResult Start(const std::string& arguments) {
    return RunCommand("cd '" + (root / "bin").string() +
                      "' && VARNHOLD_EXIT_AFTER_FRAMES=5 VARNHOLD_TRACE=1 timeout 120 ./varnhold " + arguments);
  }
  fs::path root;
};

TEST_F(MissionStart, EverySampleMissionIsReadAndItsSessionEndsCleanly) {
  for (const char* name : {"freeflight", "dogfight", "groundattack", "escort"}) {
    SCOPED_TRACE(name);
    RunResult run = Start(std::string("-M") + name);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("CommandLineMission"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Cannot find the mission file"), std::string::npos) << run.output;
    // The reader's messages name the file and line.
    EXPECT_EQ(run.output.find(std::string(name) + ".mis:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("End"), std::string::npos) << run.output;
  }
}

TEST_F(MissionStart, AMissingMissionIsReportedAndTheProgramStillEndsCleanly) {
  RunResult run = Start("-Mnowhere");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Cannot find the mission file \"nowhere.mis\"."), std::string::npos) << run.output;
}

}  // namespace
