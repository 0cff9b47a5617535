// The in-flight menu over the sample dogfight, drawn headless through the
// OpenGL back end by the program's own wiring: the menu key read by the
// input update of a flight frame opens the menu in the screen mode, whose
// frames draw the editor's tiled map of the game folder's tiles with the
// aircraft and waypoint icons, the menu bar and the player's data window.
// Compared with a reviewed reference picture of our own,
// tests/data/gui/in_flight_menu.png (VARNHOLD_WRITE_REFERENCES=<folder>
// writes the frame as <folder>/../gui/in_flight_menu.ppm).
#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "core/input/input_queue.h"
#include "core/input/input_update.h"
#include "core/input/key_commands.h"
#include "core/input/keyboard.h"
#include "core/input/key_map.h"
#include "editor/map_views.h"
#include "gui/inflight/in_flight_menu.h"
#include "gui/toolkit/gui_driver.h"
#include "gx/GXContext.h"
#include "gx/opengl/GXOpenGL.h"
#include "scene/views.h"
#include "tests/gx_opengl/gl_fixture.h"
#include "tests/missions/flight_fixture.h"
#include "tests/support/game_folder.h"

namespace {

using namespace flight_test;
constexpr int Width = 800, Height = 600;

class InFlightMenuPicture : public FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    InstallProgramSlots();
    saved_ = TheInputServices;
    TheInputServices.currentMode = [] { return TheModeStack.Top(); };
    SetDefaultKeyBindings();
    NetworkGame = 0;
    ASSERT_GT(MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "*.sqi").c_str()), 0);
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    GXResetDeviceTable();
    GXRegisterOpenGL();
    GXResetDeviceTable();
    ASSERT_EQ(GXInit(&gx_, gxtest::Allocate, gxtest::Free, gametest::LoadGameFile, gxtest::FreeFile,
                     gxtest::Reserved, nullptr, GXApiOpenGL, 0, Width, Height, 16, 16, nullptr),
              1);
    GUIInit();
  }
  void TearDown() override {
    if (GUIIsOpen) GUIClose();
    GUIShutdown();
    TheModeStack.Clear();
    FlightFrameSlots = {};
    if (GXCurrent == &gx_) GXShutdown(&gx_);
    GXCurrent = nullptr;
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    TheInputServices = saved_;
    FlightFrameTest::TearDown();
  }
  // One pass of the main loop: the input update, then the top mode.
  static void Pass() {
    UpdateInput();
    TheModeStack.RunTop();
  }
  static void Key(int scan) {
    GUIPushInputEvent({GUIInputKey, scan | KeyEventDown, 0});
    GUIPushInputEvent({GUIInputKey, scan | KeyEventUp, 0});
  }

  GXC gx_{};
  InputServices saved_{};
};

TEST_F(InFlightMenuPicture, TheMenuOverTheFlightMatchesItsReferencePicture) {
  Begin("dogfight.mis");
  ResetRenderState();
  ResetViews(Width, Height);
  ActivateView(0);
  InitCamera();
  InitParticleEffects();
  SelectCloudTextures();
  TheModeStack.Clear();
  TheModeStack.Push(ModeIdFlight, FlightModeHandler, 0);
  Pass();
  ASSERT_NE(PlayerEntity, nullptr);
  // The menu key, read by the flight's input update.
  Key(KeyBindings[CmdInFlightMenu].keys[0].key);
  Pass();
  ASSERT_TRUE(GUIIsOpen);
  ASSERT_EQ(TheModeStack.Top(), ModeIdShellUi);
  Pass();
  Pass();
  ASSERT_NE(dynamic_cast<TiledMapView*>(InFlightMenuData.mapView), nullptr) << "the editor's tiled map";
  ASSERT_GT(FlightMapIconTable.count, 1);
  ASSERT_NE(InFlightMenuData.dataWindow, nullptr);
  gltest::ExpectMatchesReference("../gui/in_flight_menu", gltest::ReadFrame(&gx_, 0), Width, Height, 8, 300);
  // Escape returns to the flight.
  Key(1);
  Pass();
  EXPECT_FALSE(GUIIsOpen);
  EXPECT_EQ(TheModeStack.Top(), ModeIdFlight);
}

}  // namespace
