// The in-flight menu in the program's own window on an X server of our own
// (Xvfb): the sample dogfight flies in the window through the program's
// display start (OpenGL on the window), xdotool presses the menu key and
// the keyboard device takes it in the flight's input update, the menu's
// frames draw into the window, a right click of the real pointer on a
// waypoint's icon shows its data, and Escape flies on. The window's picture is
// read back from the X server and compared with a reviewed reference
// picture of our own, tests/data/gui/xvfb_in_flight_menu.png
// (VARNHOLD_WRITE_REFERENCES=<folder> writes it as
// <folder>/xvfb_in_flight_menu.ppm). Every wait is on
// the program's state, with a generous deadline.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/display.h"
#include "app/mode_stack.h"
#include "core/input/input_update.h"
#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/input/keyboard.h"
#include "core/input/mouse.h"
#include "core/text/settings.h"
#include "editor/map_views.h"
#include "gui/inflight/in_flight_menu.h"
#include "gui/toolkit/gui_driver.h"
#include "gx/GXContext.h"
#include "gx/opengl/GXOpenGL.h"
#include "platform/win/window.h"
#include "tests/gui/x_session.h"
#include "tests/gui/gui_fixture.h"
#include "tests/missions/flight_fixture.h"
#include "tests/support/game_folder.h"
// Last: the X headers.
#include "tests/gui/x_capture.h"

namespace {

using namespace flight_test;
constexpr const char* kTitle = "Varnhold flight under X";

class InFlightMenuUnderX : public FlightFrameTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(guitest::UseXServer(x_, "800x600x24")) << "Xvfb did not start";
    FlightFrameTest::SetUp();
    InstallProgramSlots();
    saved_ = TheInputServices;
    TheInputServices.currentMode = [] { return TheModeStack.Top(); };
    NetworkGame = 0;
    ASSERT_GT(MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "*.sqi").c_str()), 0);
    // The program's window over the whole (800 x 600) screen, and its 3D
    // display on it as the settings choose: OpenGL.
    ASSERT_EQ(WinRegisterClass("VRNClass", MainWindowProc), 1);
    MainWindow = WinCreateWindow("VRNClass", kTitle);
    ASSERT_NE(MainWindow, nullptr);
    WinShowWindow(MainWindow, 1);
    SetSettingsDefaults();
    Settings.API = GXApiOpenGL;
    Settings.Device = 0;
    Settings.Width = 800;
    Settings.Height = 600;
    Settings.ColorDepth = 16;
    Settings.ZBufferDepth = 16;
    SetDefaultKeyBindings();
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    GXRegisterOpenGL();
    GXResetDeviceTable();
    ASSERT_EQ(CreateKeyboardDevice(), 1);
    ASSERT_EQ(CreateMouseDevice(), 1);
    ASSERT_EQ(StartDisplay(), 1);
    GUIInit();
    Begin("dogfight.mis");
    TheModeStack.Clear();
    TheModeStack.Push(ModeIdFlight, FlightModeHandler, 0);
    ASSERT_EQ(Xdo({"windowfocus", "--sync", "%1"}), 0);
  }
  void TearDown() override {
    if (GUIIsOpen) GUIClose();
    GUIShutdown();
    TheModeStack.Clear();
    FlightFrameSlots = {};
    StopDisplay();
    ReleaseKeyboardDevice();
    ReleaseMouseDevice();
    WinShutdownVideo();
    MainWindow = nullptr;
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    GXResetDeviceTable();
    TheInputServices = saved_;
    FlightFrameTest::TearDown();
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  // One pass of the program's main loop.
  static void LoopPass() {
    PumpMessages(nullptr);
    UpdateInput();
    TheModeStack.RunTop();
  }
  static bool PassUntil(const std::function<bool()>& done) { return guitest::PassUntil(done, LoopPass); }
  static int Xdo(const std::vector<std::string>& commands) { return guitest::Xdo(kTitle, commands); }

  guitest::XServer x_;
  InputServices saved_{};
};

TEST_F(InFlightMenuUnderX, TheMenuKeyOpensTheMenuOverTheFlightInTheWindow) {
  LoopPass();
  ASSERT_NE(PlayerEntity, nullptr);
  ASSERT_EQ(Xdo({"key", "--window", "%1", "Escape"}), 0);
  ASSERT_TRUE(PassUntil([] { return GUIIsOpen && TheModeStack.Top() == ModeIdShellUi; }));
  ASSERT_NE(dynamic_cast<TiledMapView*>(InFlightMenuData.mapView), nullptr);
  ASSERT_NE(InFlightMenuData.dataWindow, nullptr);
  LoopPass();
  LoopPass();
  // What the X server shows in the window.
  int w = 0, h = 0;
  const std::vector<uint8_t> shown = guitest::CaptureXWindow(WinNativeWindow(MainWindow), &w, &h);
  if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES")) {
    std::ofstream f(std::string(out) + "/xvfb_in_flight_menu.ppm", std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    f.write(reinterpret_cast<const char*>(shown.data()), std::streamsize(shown.size()));
  }
  ASSERT_NO_FATAL_FAILURE(guitest::ExpectLikeReference(shown, w, h, "gui/xvfb_in_flight_menu.png", 8, 300));
  // The real pointer: into the window, then a right click on the first
  // waypoint's icon shows its data and leaves the map where it is.
  ASSERT_TRUE(guitest::EnterWindow(kTitle, LoopPass));
  int waypoint = -1;
  for (int i = 0; i < FlightMapIconTable.count && waypoint < 0; ++i)
    if (!FlightMapIconTable.icons[i].isAircraft && FlightMapIconTable.icons[i].waypointIndex == 0) waypoint = i;
  ASSERT_GE(waypoint, 0);
  const gdi::Rect icon = FlightMapIconTable.icons[waypoint].icon->rect;
  const gdi::Rect before = InFlightMenuData.mapView->viewRect;
  const int x = (icon.left + icon.right) / 2, y = (icon.top + icon.bottom) / 2;
  std::vector<std::string> click = guitest::MoveTo(x, y);
  click.insert(click.end(), {"click", "3"});
  ASSERT_EQ(Xdo(click), 0);
  ASSERT_TRUE(PassUntil([=] { return InFlightMenuData.selectedIcon == waypoint; }));
  EXPECT_EQ(InFlightMenuData.mapView->viewRect.left, before.left);
  EXPECT_EQ(InFlightMenuData.mapView->viewRect.top, before.top);
  ASSERT_NE(InFlightMenuData.dataWindow, nullptr);
  ASSERT_FALSE(InFlightMenuData.dataWindow->children.empty());
  EXPECT_STREQ(InFlightMenuData.dataWindow->children[0]->text, "WAYPOINT A");
  // Escape again: back to the flight, which runs on.
  ASSERT_EQ(Xdo({"key", "--window", "%1", "Escape"}), 0);
  ASSERT_TRUE(PassUntil([] { return !GUIIsOpen; }));
  EXPECT_EQ(TheModeStack.Top(), ModeIdFlight);
}

}  // namespace
