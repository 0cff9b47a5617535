// Runs the built varnhold in a folder of its own: the first run writes the
// settings file with its defaults, the second reads it back unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <signal.h>
#include <sys/wait.h>

#include "tests/support/game_install.h"
#include "tests/support/flight_shown.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_path.h"

#ifndef VARNHOLD_PROGRAM
#error "VARNHOLD_PROGRAM must name the built program"
#endif

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The golden file is written for a machine without 3D devices (".API 0"). The
// default back end is the first the machine offers, so where OpenGL can make
// a context the first run writes ".API 2": take the API line as the program
// chose it (one of those two) and compare everything else.
std::string WithApiOf(const std::string& golden, const std::string& written) {
  const std::string key = ".API                     ";
  size_t at = written.find(key), want = golden.find(key);
  if (at == std::string::npos || want == std::string::npos) return golden;
  char api = written[at + key.size()];
  EXPECT_TRUE(api == '0' || api == '2') << "unexpected default API " << api;
  std::string result = golden;
  result[want + key.size()] = api;
  return result;
}

// A folder of the test's own with a copy of the program.
fs::path ProgramFolder(const char* tag) {
  fs::path dir = fs::temp_directory_path() /
                 ("vh_program_" + std::string(tag) + "_" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  fs::copy_file(VARNHOLD_PROGRAM, dir / "varnhold");
  return dir;
}

TEST(Program, FirstRunWritesDefaultsAndLaterRunsKeepThem) {
  fs::path dir = ProgramFolder("defaults");
  fs::path exe = dir / "varnhold";
  const char* data = std::getenv("VARNHOLD_TEST_DATA");
  std::string golden = Slurp((data ? fs::path(data) : fs::path(__FILE__).parent_path().parent_path() / "data") / "settings" / "vrn.ini.golden");
  ASSERT_FALSE(golden.empty());

  // The program runs until its window is closed; the run limit closes it.
  // This folder has no menus (no ui.sqi): each run says so and ends with
  // code 1, and still writes its settings.
  std::string run = "cd / && VARNHOLD_EXIT_AFTER_FRAMES=3 '" + exe.string() + "'";
  auto code = [](int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; };
  ASSERT_EQ(code(std::system(run.c_str())), 1);
  ASSERT_TRUE(fs::exists(dir / "vrn.ini"));  // in the program folder, not the current one
  golden = WithApiOf(golden, Slurp(dir / "vrn.ini"));
  EXPECT_EQ(Slurp(dir / "vrn.ini"), golden);

  ASSERT_EQ(code(std::system(run.c_str())), 1);
  EXPECT_EQ(Slurp(dir / "vrn.ini"), golden);

  // A hand edit survives the next run in canonical form; the gauge-test
  // mode uses its own file.
  std::ofstream(dir / "vrn.ini", std::ios::app) << ".fontsize 2\n";
  ASSERT_EQ(code(std::system(run.c_str())), 1);
  std::string edited = Slurp(dir / "vrn.ini");
  EXPECT_NE(edited.find(".FontSize                2\n"), std::string::npos);
  EXPECT_EQ(edited.size(), golden.size());

  // (This folder holds no gauge mission: that run ends with code 1.)
  int gauge = std::system((run + " -G").c_str());
  ASSERT_TRUE(WIFEXITED(gauge));
  ASSERT_EQ(WEXITSTATUS(gauge), 1);
  EXPECT_EQ(Slurp(dir / "vrngg.ini"), golden);
  EXPECT_EQ(Slurp(dir / "vrn.ini"), edited);

  std::error_code ec;
  fs::remove_all(dir, ec);
}

// SIGTERM, SIGINT and SIGHUP close the game during a flight as a player's
// quit would: the shut-down runs, both files are written and the exit code
// is 0. One case per signal, each in a game folder of its own; the signal
// goes once the program says its main loop runs.
class Signal : public ::testing::TestWithParam<int> {};

TEST_P(Signal, DuringAFlightRunsTheNormalShutDown) {
  fs::path root = UniqueTempPath("vh_program_signal");
  MakeGameInstall(root, VARNHOLD_GAME_DIR, VARNHOLD_PROGRAM);
  BackgroundRun run("cd '" + (root / "bin").string() + "' && VARNHOLD_TRACE=1 exec ./varnhold -Mfreeflight",
                    (root / "output.txt").string());
  ASSERT_TRUE(run.WaitForOutput("varnhold: EnterFlightMode", std::chrono::seconds(600))) << run.Output();
  run.Signal(GetParam());
  EXPECT_EQ(run.Wait(std::chrono::seconds(600)), 0) << run.Output();
  EXPECT_NE(run.Output().find("varnhold: End"), std::string::npos) << run.Output();
  EXPECT_TRUE(fs::exists(root / "bin" / "vrn.ini"));
  EXPECT_TRUE(fs::exists(root / "bin" / "vrnkeys.txt"));
  std::error_code ec;
  fs::remove_all(root, ec);
}

INSTANTIATE_TEST_SUITE_P(Program, Signal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "TERM" : info.param == SIGINT ? "INT" : "HUP");
                         });

// In an installation short of archives each missing one is named once, at
// start, with what is lost; the archives there are not named.
TEST(Program, EachMissingArchiveIsNamedOnceAtStart) {
  fs::path root = UniqueTempPath("vh_program_archives");
  MakeGameInstall(root, VARNHOLD_GAME_DIR, VARNHOLD_PROGRAM);
  fs::remove(root / "tables.sqi");
  fs::remove(root / "models.sqi");
  const std::string run = "cd '" + (root / "bin").string() +
                          "' && VARNHOLD_EXIT_AFTER_FRAMES=3 timeout 120 ./varnhold 2> err.txt";
  const int status = std::system(run.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the menus are there";
  const std::string err = Slurp(root / "bin" / "err.txt");
  auto count = [&err](const std::string& part) {
    size_t n = 0;
    for (size_t at = err.find(part); at != std::string::npos; at = err.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Archive not found: tables.sqi (no flight can start without the game's tables)."), 1u) << err;
  EXPECT_EQ(count("Archive not found: models.sqi (aircraft, vehicles and buildings have no models)."), 1u) << err;
  EXPECT_EQ(count("Archive not found:"), 2u) << err;
  std::error_code ec;
  fs::remove_all(root, ec);
}

// Without the models' archive a flight still flies, and the archive's own
// message is the only word of it: the models it would hold are not named one
// by one.
TEST(Program, WithoutTheModelsArchiveOnlyTheArchiveIsNamed) {
  fs::path root = UniqueTempPath("vh_program_models");
  MakeGameInstall(root, VARNHOLD_GAME_DIR, VARNHOLD_PROGRAM);
  fs::remove(root / "models.sqi");
  const std::string run = "cd '" + (root / "bin").string() +
                          "' && VARNHOLD_TRACE=1 VARNHOLD_FIXED_STEP=0.05 VARNHOLD_EXIT_AFTER_FLIGHT_SECONDS=10 "
                          "timeout 600 ./varnhold -Mfreeflight 2> err.txt";
  const int status = std::system(run.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  const std::string err = Slurp(root / "bin" / "err.txt");
  EXPECT_EQ(WEXITSTATUS(status), 0) << err;
  EXPECT_NE(err.find("varnhold: EnterFlightMode"), std::string::npos) << "the flight starts\n" << err;
  // Its ten seconds showed the cockpit and the mission's aircraft (no sound
  // banks in this installation: its sound is not checked).
  EXPECT_EQ(flighttest::LastFlightNotShown(err, flighttest::Sound::NotChecked), "") << err;
  auto count = [&err](const std::string& part) {
    size_t n = 0;
    for (size_t at = err.find(part); at != std::string::npos; at = err.find(part, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("Archive not found: models.sqi (aircraft, vehicles and buildings have no models)."), 1u) << err;
  EXPECT_EQ(count("Model not found"), 0u) << err;
  EXPECT_EQ(count("Model list not found"), 0u) << err;
  std::error_code ec;
  fs::remove_all(root, ec);
}

// A display that cannot be opened is said on the error stream and the game
// runs headless with a time limit instead of forever.
TEST(Program, AnUnopenableDisplayRunsHeadlessForAFewSeconds) {
  fs::path dir = ProgramFolder("display");
  std::string run = "cd '" + dir.string() +
                    "' && env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:97 XDG_RUNTIME_DIR=/nonexistent "
                    "timeout -s KILL 60 ./varnhold 2> err.txt";
  int status = std::system(run.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "this folder has no menus";
  std::string err = Slurp(dir / "err.txt");
  EXPECT_NE(err.find("varnhold: no display could be opened (DISPLAY=:97): running headless for 3 seconds"),
            std::string::npos)
      << err;
  EXPECT_TRUE(fs::exists(dir / "vrn.ini"));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
