// The application spine: the window procedure and activation in process,
// whole runs of the built program in a folder of its own.
#include "app/application.h"

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "audio/audio_system.h"
#include "core/text/command_line.h"
#include "core/base/error_exit.h"
#include "core/input/input_update.h"
#include "core/input/keyboard.h"
#include "core/base/memory_pools.h"
#include "editor/editor_tables.h"
#include "editor/map_icons.h"
#include "missions/mission_reader.h"
#include "objects/cockpit/cockpit.h"
#include "scene/views.h"
#include "gui/gui_system.h"
#include "core/input/input_queue.h"
#include "gx/GXContext.h"
#include "gx/null/GXNullBackEnd.h"
#include "multi/net_session.h"
#include "platform/win/window.h"
#include "tests/support/program_run.h"

#ifndef VARNHOLD_PROGRAM
#error "VARNHOLD_PROGRAM must name the built program"
#endif

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// ---- in process --------------------------------------------------------------

class SpineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(WinRegisterClass("VRNClass", MainWindowProc), 1);
    MainWindow = WinCreateWindow("VRNClass", "Varnhold");
    ASSERT_NE(MainWindow, nullptr) << SDL_GetError();
    WinFlushMessages();
    AppActive = 1;
    QuitSeen = 0;
    ExitCode = 0;
    FatalBoxShown = 0;
    AudioWasPaused = 0;
  }
  void TearDown() override {
    if (GXCurrent) GXShutdown(GXCurrent);
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    GXResetDeviceTable();
    ReleaseKeyboardDevice();
    AudioClose();
    GUIScreenOpen = 0;
    MainWindow = nullptr;
    WinShutdownVideo();
  }
  int SlotCalls(int slot) {
    int n = 0;
    for (int s : GXNullSlotsCalled()) n += s == slot;
    return n;
  }
  GXC context{};
};

TEST_F(SpineTest, SwitchingAwayAndBackSuspendsAndRestoresEverything) {
  GXNullReset();
  ASSERT_EQ(GXNullRegister(GXApiOpenGL), 1);
  ASSERT_EQ(GXNullInitContext(&context), 1);
  ASSERT_EQ(CreateKeyboardDevice(), 1);
  ASSERT_EQ(AudioOpen(nullptr), 1);
  GUIOpenTestScreen();
  GUICallCounts before = GUICalls;
  delete GUIDirtyRegion;  // what the screen's opening made dirty is forgotten
  GUIDirtyRegion = nullptr;

  ActivateApp(0);
  EXPECT_EQ(AppActive, 0);
  EXPECT_EQ(SlotCalls(GXNullSuspend), 1);
  EXPECT_EQ(SlotCalls(GXNullRestore), 0);
  EXPECT_EQ(InputAppActive, 0);
  EXPECT_EQ(PollKeyboard(), 0);  // unacquired: nothing is read
  EXPECT_EQ(AudioIsPaused(), 1);
  ActivateApp(0);  // no change: nothing more happens
  EXPECT_EQ(SlotCalls(GXNullSuspend), 1);

  ActivateApp(1);
  EXPECT_EQ(AppActive, 1);
  EXPECT_EQ(SlotCalls(GXNullRestore), 1);
  EXPECT_EQ(InputAppActive, 1);
  EXPECT_EQ(PollKeyboard(), 1);  // acquired again and read
  EXPECT_EQ(AudioIsPaused(), 0);
  EXPECT_EQ(GUICalls.shellRestore, before.shellRestore + 1);
  EXPECT_EQ(GUICalls.restoreSurface, before.restoreSurface + 1);
  // The whole open screen is painted again.
  ASSERT_NE(GUIDirtyRegion, nullptr);
  EXPECT_TRUE(GUIDirtyRegion->EqualsRect(GUIGetRootWindow()->rect));
  GUIClose();
}

TEST_F(SpineTest, SoundThePlayerPausedStaysPausedAcrossTheSwitch) {
  ASSERT_EQ(AudioOpen(nullptr), 1);
  AudioPause();
  ActivateApp(0);
  EXPECT_EQ(AudioWasPaused, 1);
  ActivateApp(1);
  EXPECT_EQ(AudioIsPaused(), 1);
}

TEST_F(SpineTest, FocusEventsReachActivateThroughThePump) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  int32_t active = -1;
  EXPECT_EQ(PumpMessages(&active), 1);
  EXPECT_EQ(active, 0);
  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  EXPECT_EQ(PumpMessages(&active), 1);
  EXPECT_EQ(active, 1);
}

TEST_F(SpineTest, WindowCloseBecomesTheQuitMessage) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  // Close -> default procedure destroys the window -> quit posted -> seen in
  // the same pump.
  EXPECT_EQ(PumpMessages(nullptr), 0);
  EXPECT_EQ(QuitSeen, 1);
  EXPECT_EQ(ExitCode, 0);
  EXPECT_EQ(WinMainWindow(), nullptr);
  // The program's handle went with the window: a later ErrorExit finds none.
  EXPECT_EQ(MainWindow, nullptr);
  // Only the first quit's code is kept.
  WinPostQuitMessage(3);
  EXPECT_EQ(PumpMessages(nullptr), 0);
  EXPECT_EQ(ExitCode, 0);
}

TEST_F(SpineTest, ProcedureAnswers) {
  EXPECT_EQ(MainWindowProc(MainWindow, WinMsgEraseBackground, 0, 0), 1);
  EXPECT_EQ(MainWindowProc(MainWindow, WinMsgSetCursor, 0, 0), 0);
  // A notice for a socket the network does not know does nothing.
  EXPECT_EQ(MainWindowProc(MainWindow, WinMsgSocketNotice, 5, 6), 0);
  // While the fatal box is up every message goes to the default procedure.
  FatalBoxShown = 1;
  EXPECT_EQ(MainWindowProc(MainWindow, WinMsgSocketNotice, 5, 6), 0);
  MainWindowProc(MainWindow, WinMsgActivateApp, 0, 0);
  EXPECT_EQ(AppActive, 1);
}

TEST_F(SpineTest, RestartReloadsTheNamedMissionAndClearsTheFlightFlags) {
  RestartRequest = 1;
  std::snprintf(RestartMissionPath, sizeof RestartMissionPath, "%s", "restart.mis");
  CinemaState = {1, 1};
  AutopilotOn = 1;
  FlightIconCount = 3;
  int loads = CockpitModelLoads;
  RestartMission();
  EXPECT_EQ(RestartRequest, 0);
  EXPECT_STREQ(CurrentMissionFile, "restart.mis");
  EXPECT_EQ(CockpitModelLoads, loads + 1);
  EXPECT_EQ(CinemaState.cinema, 0);
  EXPECT_EQ(CinemaState.cinemaFade, 0);
  EXPECT_EQ(AutopilotOn, 0);
  EXPECT_EQ(FlightIconCount, 0);  // the world was cleared first
}

void PrintStep(const char* step) { std::fprintf(stderr, "step %s\n", step); }

TEST(SpineDeathTest, ErrorExitClosesTheSubsystemsWithoutSavingAndExitsMinusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto fail = [] {
    InitMemoryPools();
    SetApplicationTraceHook(PrintStep);
    SetErrorExitHook(ErrorExitShutdown);
    ScreenSaverSwitchedOff = 1;
    GUIOpenTestScreen();
    ErrorExit("Cannot go on (%d)\n", 7);
  };
  EXPECT_EXIT(fail(), ::testing::ExitedWithCode(255),
              ::testing::AllOf(HasSubstr("step ErrorExit\nstep ImageConverterShutdown\nstep AudioClose\n"
                                         "step ReleaseKeyboardDevice\nstep ReleaseMouseDevice\nstep GUIClose\n"
                                         "step GUIShutdown\nstep UnmountAllResources\nstep ShutdownMemoryPools\n"
                                         "step DeleteTemporaryMissions\nstep ScreenSaverOn\n"),
                               HasSubstr("Fatal Error: Cannot go on (7)"), Not(HasSubstr("SaveSettings")),
                               Not(HasSubstr("SaveKeyMap"))));
}

// ---- whole runs of the program --------------------------------------------


class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("vh_spine_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir / "start");
    fs::copy_file(VARNHOLD_PROGRAM, dir / "varnhold");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  RunResult Start(const std::string& environment, const std::string& arguments) {
    return RunCommand("cd '" + (dir / "start").string() + "' && env VARNHOLD_TRACE=1 " + environment +
                      " timeout 60 '" + (dir / "varnhold").string() + "' " + arguments);
  }
  static std::vector<std::string> Steps(const std::string& output) {
    std::vector<std::string> steps;
    std::string prefix = "varnhold: ";
    size_t at = 0;
    while ((at = output.find(prefix, at)) != std::string::npos) {
      size_t end = output.find('\n', at);
      steps.push_back(output.substr(at + prefix.size(), end - at - prefix.size()));
      at = end;
    }
    return steps;
  }
  std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir;
};

const std::vector<std::string> kStartUp = {
    "ScreenSaverOff", "ParseCommandLine", "InitTimer",      "ImageConverterStartup", "MountResources",
    "LoadSettings",   "LoadKeyMap",       "GUIInit",        "InitJoysticks",         "CreateKeyboardDevice",
    "CreateMouseDevice", "AudioOpen"};
const std::vector<std::string> kCloseDown = {
    "ImageConverterShutdown", "AudioClose",          "ReleaseKeyboardDevice", "ReleaseMouseDevice",
    "GUIShutdown",            "UnmountAllResources", "ShutdownMemoryPools",   "DeleteTemporaryMissions",
    "ScreenSaverOn",          "End"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Without the menus (no ui.sqi), a start without a mission says so and ends
// by itself (no run limit here) through the whole chain, with code 1; each
// archive missing from the folder is named once.
TEST_F(ProgramRun, WithoutAMissionTheProgramSaysSoAndEndsByItself) {
  RunResult run = Start("", "");
  ASSERT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(Steps(run.output), Join({kStartUp, {"MainLoop", "SaveSettings", "SaveKeyMap"}, kCloseDown}));
  EXPECT_THAT(run.output, HasSubstr("There are no menus yet: start a mission with -M<mission name>"));
  for (const char* archive : {"tables.sqi", "ui.sqi", "models.sqi"}) {
    const std::string said = std::string("Archive not found: ") + archive + " (";
    const size_t first = run.output.find(said);
    EXPECT_NE(first, std::string::npos) << archive << "\n" << run.output;
    EXPECT_EQ(run.output.find(said, first + 1), std::string::npos) << archive << " named once";
  }
  EXPECT_TRUE(fs::exists(dir / "vrn.ini"));
  EXPECT_TRUE(fs::exists(dir / "vrnkeys.txt"));
}

// A mission that cannot be read opens no empty flight: the reader's message,
// one line saying there is no flight, the normal shut-down and exit code 1.
TEST_F(ProgramRun, ACommandLineMissionThatCannotBeReadEndsWithCodeOne) {
  RunResult run = Start("", "-Mtraining");
  ASSERT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(Steps(run.output),
            Join({kStartUp, {"CommandLineMission", "MainLoop", "SaveSettings", "SaveKeyMap"}, kCloseDown}));
  EXPECT_THAT(run.output, HasSubstr("Cannot find the mission file \"training.mis\"."));
  EXPECT_THAT(run.output, HasSubstr("No flight: the mission \"training.mis\" could not be read."));
}

// Each command-line word the program takes nothing from is named once on the
// error stream and the run goes on; the values of its options are no such
// words.
TEST_F(ProgramRun, UnknownArgumentsAreNamedOnceEachAndTheRunGoesOn) {
  RunResult run = Start("", "--bogus stray -M training stray -Q -N Otto");
  ASSERT_EQ(run.status, 1) << run.output;
  EXPECT_THAT(run.output, HasSubstr("No flight: the mission \"training.mis\" could not be read."));
  for (const char* word : {"--bogus", "stray", "-Q"}) {
    const std::string said = std::string("Unknown command-line argument \"") + word + "\": ignored.";
    const size_t first = run.output.find(said);
    EXPECT_NE(first, std::string::npos) << word << "\n" << run.output;
    EXPECT_EQ(run.output.find(said, first + 1), std::string::npos) << word << " named once";
  }
  for (const char* value : {"training", "Otto"})
    EXPECT_THAT(run.output, Not(HasSubstr(std::string("argument \"") + value + "\"")));
}

TEST_F(ProgramRun, GaugeTestWritesTheFrameRateLog) {
  // This folder has no gauge mission: no flight is drawn, every figure is 0,
  // and the run ends as any mission that cannot be read does.
  RunResult run = Start("VARNHOLD_EXIT_AFTER_FRAMES=5", "-G");
  ASSERT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(Slurp(dir / "fps.txt"), "0.00 Varnhold v1.00M\n0.00 Min\n0.00 Max\n");
  EXPECT_TRUE(fs::exists(dir / "vrngg.ini"));
  std::vector<std::string> steps = Steps(run.output);
  auto log = std::find(steps.begin(), steps.end(), "WriteFrameRateLog");
  ASSERT_NE(log, steps.end());
  EXPECT_EQ(*(log - 1), "SaveKeyMap");
}

}  // namespace
