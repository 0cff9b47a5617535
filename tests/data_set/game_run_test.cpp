// Runs the built program on the generated game folder with each 3D back end
// and each sample mission: it must open its display, fly a few hundred
// frames, shut down through the normal chain and leave nothing behind (under
// the sanitizers a leak or a bad access makes the exit code non-zero).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "tests/support/temp_path.h"
#include "tests/support/flight_shown.h"
#include "tests/support/program_run.h"

namespace {

namespace fs = std::filesystem;

RunResult Start(const fs::path& bin, const std::string& arguments, int frames = 20) {
  return RunCommand("cd '" + bin.string() + "' && VARNHOLD_EXIT_AFTER_FRAMES=" + std::to_string(frames) +
                    " VARNHOLD_FRAME_CAP=0 VARNHOLD_FIXED_STEP=0.05 VARNHOLD_TRACE=1 timeout 900 ./varnhold " + arguments);
}

// A game folder of its own: the archives of the built one, and a bin/ folder
// with the program, the board library and the loose files, so each run can
// choose its device in its own vrn.ini.
class GameRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root = UniqueTempPath("vh_game");
    fs::create_directories(root / "bin");
    for (const auto& entry : fs::directory_iterator(VARNHOLD_GAME_DIR))
      if (entry.path().extension() == ".sqi") fs::create_symlink(entry.path(), root / entry.path().filename());
    fs::copy_file(VARNHOLD_PROGRAM, root / "bin" / "varnhold");
    fs::copy_file(VARNHOLD_GLIDE_LIBRARY, root / "bin" / fs::path(VARNHOLD_GLIDE_LIBRARY).filename());
    fs::copy_file(fs::path(VARNHOLD_GAME_DIR) / "bin" / "forcefeedback.ifr", root / "bin" / "forcefeedback.ifr");
    fs::create_directories(root / "data");
    fs::create_directory_symlink(fs::path(VARNHOLD_GAME_DIR) / "data" / "missions", root / "data" / "missions");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
};

// One case per back end and mission, each in its game folder, so the
// twelve runs go side by side.
class BackEndRun : public GameRun, public ::testing::WithParamInterface<std::tuple<char, const char*>> {};

TEST_P(BackEndRun, OpensItsDisplayFliesAndShutsDownCleanly) {
  const auto [api, mission] = GetParam();
  // The first run writes the defaults; then the back end of the case.
  RunResult first = Start(root / "bin", "");
  ASSERT_EQ(first.status, 0) << first.output;
  std::ifstream in(root / "bin" / "vrn.ini");
  std::string ini((std::istreambuf_iterator<char>(in)), {});
  const std::string key = ".API                     ";
  size_t at = ini.find(key);
  ASSERT_NE(at, std::string::npos);
  ini[at + key.size()] = api;
  std::ofstream(root / "bin" / "vrn.ini", std::ios::binary) << ini;
  RunResult run = Start(root / "bin", std::string("-M") + mission, 300);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("No 3D device"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("failed"), std::string::npos) << run.output;  // every texture and font found
  EXPECT_EQ(run.output.find("Cannot find the mission file"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("EnterFlightMode"), std::string::npos) << run.output;
  // The 300 frames fly 15 s at the fixed step: what the first ten showed
  // (no sound banks in this folder: its sound is not checked).
  EXPECT_EQ(flighttest::LastFlightNotShown(run.output, flighttest::Sound::NotChecked), "") << run.output;
}

INSTANTIATE_TEST_SUITE_P(GameRun, BackEndRun,
                         ::testing::Combine(::testing::Values('0', '1', '2'),
                                            ::testing::Values("freeflight", "dogfight", "groundattack", "escort")),
                         [](const ::testing::TestParamInfo<std::tuple<char, const char*>>& info) {
                           return std::string("Api") + std::get<0>(info.param) + "_" + std::get<1>(info.param);
                         });

}  // namespace
