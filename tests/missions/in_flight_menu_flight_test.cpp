// The in-flight menu and the exit confirmation over a headless flight of a
// sample mission, through the program's own wiring: the commands' keys open
// them as the spine installs the commands, the flight frame runs the
// confirmation over the paused flight, and the answers resume the flight or
// end it through the mission-end mode; the menu runs in the screen mode
// above the flight and pops it when it goes.
#include <algorithm>
#include <string>
#include <vector>

#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "core/input/input_queue.h"
#include "core/input/key_map.h"
#include "gui/gui_system.h"
#include "gui/inflight/in_flight_menu.h"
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

}  // namespace
