// The in-flight menu and the exit confirmation over a headless flight of a
// sample mission, through the program's own wiring: the commands' keys open
// them as the spine installs the commands, the flight frame runs the
// confirmation over the paused flight, and the answers resume the flight or
// end it through the mission-end mode; the menu runs in the screen mode
// above the flight and pops it when it goes.
#include <algorithm>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "core/input/input_queue.h"
#include "core/input/input_update.h"
#include "core/input/key_commands.h"
#include "core/input/keyboard.h"
#include "core/input/key_map.h"
#include "gui/gui_system.h"
#include "gui/inflight/in_flight_menu.h"
#include "missions/triggers/trigger_actions.h"
#include "platform/input/key_codes.h"
#include "scene/commands/flight_commands.h"
#include "tests/gui/overlay_nowhere.h"
#include "tests/missions/flight_fixture.h"

using namespace flight_test;

namespace {

class InFlightScreens : public FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    SetDefaultKeyBindings();
    // The overlay drawn nowhere: the GX calls of the screen are not what is
    // looked at here.
    guitest::DrawOverlayNowhere();
    GUIInit();
    Begin("dogfight.mis");
    InstallFlightSessionServices();
    TheModeStack.Clear();
    TheModeStack.Push(ModeIdFlight, FlightModeHandler, 0);
  }
  void TearDown() override {
    if (GUIIsOpen) GUIClose();
    GUIShutdown();
    GUIResetGXOps();
    TheModeStack.Clear();
    FlightFrameTest::TearDown();
  }
  static void Command(int id) {
    const Keystroke k = KeyBindings[id].keys[0];
    ASSERT_NE(k.key, 0);
    HandleFlightCommand(k.key, k.shift, k.ctrl, k.alt);
    HandleFlightCommand(0, 0, 0, 0);
  }
  static void GuiKey(int scan) {
    GUIPushInputEvent({GUIInputKey, scan | 0x4000, 0});
    GUIPushInputEvent({GUIInputKey, scan | 0x8000, 0});
  }
  std::vector<std::string> steps_;
};

TEST_F(InFlightScreens, TheQuitCommandAsksOverThePausedFlightAndNoResumesIt) {
  Command(CmdQuitFlight);
  ASSERT_TRUE(GUIIsOpen);
  EXPECT_TRUE(GUIInFlight);
  EXPECT_FLOAT_EQ(TimeFactor, 0.0f);
  EXPECT_EQ(TheModeStack.Top(), ModeIdFlight) << "no mode of its own";
  Recorded = &steps_;
  FlightFrame();
  EXPECT_NE(std::find(steps_.begin(), steps_.end(), "GUIFrameOverSim"), steps_.end());
  GuiKey(1);  // NO
  FlightFrame();
  Recorded = nullptr;
  EXPECT_FALSE(GUIIsOpen);
  EXPECT_FLOAT_EQ(TimeFactor, 1.0f);
  EXPECT_EQ(TheModeStack.Top(), ModeIdFlight);
  EXPECT_EQ(InFlightMenuOpen, 0);
  Command(CmdQuitFlight);
  EXPECT_TRUE(GUIIsOpen) << "asked again after the answer";
}

TEST_F(InFlightScreens, YesToTheQuitCommandEndsTheFlightOnce) {
  Command(CmdQuitFlight);
  FlightFrame();
  GuiKey(28);  // YES
  FlightFrame();
  EXPECT_FALSE(GUIIsOpen);
  EXPECT_EQ(TheModeStack.Top(), ModeIdMissionEnd);
  EXPECT_EQ(TheModeStack.depth, 2) << "one mission end above the flight";
}

TEST_F(InFlightScreens, TheMenuRunsInTheScreenModeAndQuitToMuseumEndsTheFlight) {
  Command(CmdInFlightMenu);
  ASSERT_TRUE(GUIIsOpen);
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellUi);
  TheModeStack.RunTop();
  ASSERT_NE(InFlightMenuData.mapView, nullptr);
  GuiKey(1);  // return to sim
  TheModeStack.RunTop();
  EXPECT_FALSE(GUIIsOpen);
  EXPECT_EQ(TheModeStack.Top(), ModeIdFlight);

  Command(CmdInFlightMenu);
  TheModeStack.RunTop();
  GUISendMessage(GUIGetRootWindow(), GUIMSG_MENUCOMMAND, 768, 770);
  GuiKey(28);  // YES
  TheModeStack.RunTop();
  EXPECT_FALSE(GUIIsOpen);
  EXPECT_EQ(TheModeStack.Top(), ModeIdMissionEnd);
}

TEST_F(InFlightScreens, ExitToWindowsFromTheMenuQuitsTheProgram) {
  Command(CmdInFlightMenu);
  TheModeStack.RunTop();
  GUISendMessage(GUIGetRootWindow(), GUIMSG_MENUCOMMAND, 768, 771);
  GuiKey(28);
  TheModeStack.RunTop();
  EXPECT_EQ(TheModeStack.Top(), ModeIdQuit);
}

// Flights without a player aircraft: a cinema of the transport alone and a
// mission that placed nobody for the player. The keys go through the
// program's own input pass and command wiring.
const char* const TransportOnly =
    ".Mission 0.1\n"
    ".Entity\n .TypeName C47\n .TagIdentifier 42\n .PositionX 86086 .PositionY 800 .PositionZ 62600\n"
    " .Speed 70 .Side = Allied\n.EndEntity\n";
const char* const CinemaTrigger =
    ".Trigger .Check .TIME 0 .EndCheck\n"
    " .Action .STARTCINEMA .CamType CHASEVIEW .TagIdentifier 42 EXIT .Yaw 0.5 .Pitch 0.25 .Dist 120 .EndAction\n"
    ".EndTrigger\n";

class NoPlayerFlight : public FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    SetDefaultKeyBindings();
    guitest::DrawOverlayNowhere();
    GUIInit();
    InstallProgramSlots();
    SetEntityDataOpener(OpenFlightTable);
    MissionFileHooks.initFlightModel = WorldEventHooks.initFlightModel;
    MissionFileHooks.motionAirborne = MotionAirborne;
    InstallFlightSessionServices();
    // As the program's start-up sets it.
    TheInputServices.currentMode = [] { return TheModeStack.Top(); };
  }
  void TearDown() override {
    if (GUIIsOpen) GUIClose();
    GUIShutdown();
    GUIResetGXOps();
    TheModeStack.Clear();
    TriggerCinema = CinemaStateOfTriggers{};
    CinemaRunning = 0;
    ResetFlightCommands();
    FlightFrameSlots = {};
    FlightFrameTest::TearDown();
  }
  // A keystroke pressed and let go, then one input pass.
  static void Key(int scan, int mods) {
    GUIPushInputEvent({GUIInputKey, scan | KeyEventDown | mods, 0});
    GUIPushInputEvent({GUIInputKey, scan | mods, 0});
    UpdateInput();
  }
};

TEST_F(NoPlayerFlight, TheMenuAndQuitKeysWorkWithoutAPlayerAircraft) {
  struct Case {
    const char* what;
    bool cinema;
  } const flights[] = {{"no aircraft for the player", false}, {"a cinema with no player", true}};
  for (const Case& f : flights) {
    SCOPED_TRACE(f.what);
    const std::string text = std::string(TransportOnly) + (f.cinema ? CinemaTrigger : "") + ".EndMission\n";
    const std::string path = File("noplayer", text);
    auto start = [&] {
      if (GUIIsOpen) GUIClose();
      ResetFlightCommands();
      TriggerCinema = CinemaStateOfTriggers{};
      BeginAt(path, 7);
      TheModeStack.Clear();
      TheModeStack.Push(ModeIdFlight, FlightModeHandler, 0);
      FlightFrame();
      ASSERT_EQ(PlayerEntity, nullptr);
      ASSERT_EQ(TriggerCinema.running, f.cinema ? 1 : 0);
    };

    start();
    Key(KeyCode::Escape, 0);
    EXPECT_TRUE(GUIIsOpen) << "Escape opens the in-flight menu";
    EXPECT_EQ(TheModeStack.Top(), ModeIdShellUi);
    EXPECT_EQ(InFlightMenuOpen, 1);
    TheModeStack.RunTop();
    GUIPushInputEvent({GUIInputKey, 1 | 0x4000, 0});  // return to sim
    GUIPushInputEvent({GUIInputKey, 1 | 0x8000, 0});
    TheModeStack.RunTop();
    EXPECT_EQ(TheModeStack.Top(), ModeIdFlight);

    start();
    Key(KeyCode::Q, ModLeftShift);
    EXPECT_EQ(FlightCommands.exitDialogOpen, 1) << "Shift+Q asks whether to end the flight";
    EXPECT_TRUE(GUIIsOpen);

    start();
    Key(KeyCode::Q, ModLeftShift | ModLeftAlt);
    EXPECT_EQ(FlightCommands.quitProgram, 1) << "Shift+Alt+Q quits";
    EXPECT_EQ(TheModeStack.Top(), ModeIdMissionEnd);

  }
}

}  // namespace
