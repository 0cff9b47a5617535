// The headless flight of the edit mode tests: a sample mission in a live
// session with the program's start-up slots, the recording GX back end,
// the GUI started, and helpers that drive the
// program's own input path (UpdateInput and the flight frame).
#pragma once

#include <cmath>

#include "app/application.h"
#include "app/mode_stack.h"
#include "core/input/input_queue.h"
#include "core/input/input_update.h"
#include "core/input/key_commands.h"
#include "core/input/keyboard.h"
#include "core/resources/resource_manager.h"
#include "core/world/armament.h"
#include "gui/toolkit/gui_driver.h"
#include "gx/GXContext.h"
#include "gx/GXState.h"
#include "gx/null/GXNullBackEnd.h"
#include "gui/editmode/edit_mode.h"
#include "missions/session/session.h"
#include "platform/input/key_codes.h"
#include "scene/commands/flight_commands.h"
#include "scene/views.h"
#include "tests/missions/flight_fixture.h"
#include "tests/support/gx_device_fixture.h"

namespace editmode_test {

using namespace flight_test;
constexpr int Width = 640, Height = 480;

// A test calls Start first, then EnterByKeys. Key and Mouse queue events and run one frame, while
// Hold only changes the key state that later frames see.
class EditModeFlight : public FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    InstallProgramSlots();
    savedServices_ = TheInputServices;
    TheInputServices.currentMode = [] { return static_cast<int>(ModeIdFlight); };
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    GXResetDeviceTable();
    GXNullReset();
    GXNullRegister(GXApiOpenGL);
    GXResetDeviceTable();
    gx_ = GXC{};
    static const uint8_t kNoDevice[16] = {};
    if (gxtest::Files().find("k7font.bmp") == gxtest::Files().end()) gxtest::Files()["k7font.bmp"] = GXNullFontBMP();
    ASSERT_EQ(GXInit(&gx_, gxtest::Allocate, gxtest::Free, gxtest::LoadFile, gxtest::FreeFile, gxtest::Reserved,
                     nullptr, GXApiOpenGL, 0, Width, Height, 16, 16, kNoDevice),
              1);
    // The clock is static and outlives each test, so every test sets it back to the same start.
    Now = 10000;
    EditModeHooks.clock = [] { return Now; };
    EditModeState = {};
    NetworkGame = 0;
    GUIInit();
  }
  void TearDown() override {
    if (GUIIsOpen) GUIClose();
    GUIShutdown();
    // A fatal assertion between Hold(true) and Hold(false) leaves the test early, so the modifiers
    // are released here for the next one.
    for (int k : {KeyCode::LeftCtrl, KeyCode::LeftAlt, KeyCode::LeftShift}) KeyState[k] = 0;
    EditModeState = {};
    EditModeHooks.clock = nullptr;
    NetworkGame = 0;
    FlightFrameSlots = {};
    if (GXCurrent == &gx_) GXShutdown(&gx_);
    // gx_ dies with the fixture, so the global pointer must not keep its address.
    GXCurrent = nullptr;
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    TheInputServices = savedServices_;
    FlightFrameTest::TearDown();
  }
  void Start(const char* mission) {
    Begin(mission);
    ResetRenderState();
    ResetViews(Width, Height);
    ActivateView(0);
    InitCamera();
    InitParticleEffects();
    SelectCloudTextures();
    // The first picture sets up the matrices that OnScreen projects through.
    Frame();
  }
  static void Frame() {
    // Each frame takes 50 ms, which counts in click timing: press at T, release at T+50, a further
    // 100 ms, and the next press lands at T+200, inside the 250 ms of a double click.
    Now += 50;
    UpdateInput();
    FlightFrame();
  }
  // Press and release reach the same frame. The mods travel in the event only; KeyState needs Hold
  // as well.
  static void Key(int scan, int mods = 0) {
    GUIPushInputEvent({GUIInputKey, scan | mods | KeyEventDown, 0});
    GUIPushInputEvent({GUIInputKey, scan | mods | KeyEventUp, 0});
    Frame();
  }
  static void Hold(int key, bool down) { KeyState[key] = down ? 0x80 : 0; }
  static void Mouse(int code, int x, int y) {
    // x fills the high 16 bits and y the low 16: (635, 475) packs to 0x027B01DB. A negative y
    // would overwrite x.
    GUIPushInputEvent({GUIInputMouse, code, int((uint32_t(x) << 16) | uint32_t(y))});
    Frame();
  }
  // Where an entity stands in the picture's pixels (where the mouse
  // reports it), through the matrices of the last picture.
  static bool OnScreen(const SimEntity* e, int* x, int* y) {
    float px = 0, py = 0;
    if (!EditProjectPoint(e->position, &px, &py)) return false;
    *x = int(std::lround(px));
    *y = int(std::lround(py));
    // The top 40 rows count as off screen. The pixel is written even when this returns false, but
    // not when the projection fails.
    return *x >= 0 && *x < Width && *y >= 40 && *y < Height;
  }
  void EnterByKeys() {
    Hold(KeyCode::LeftCtrl, true);
    Hold(KeyCode::LeftAlt, true);
    Key(KeyCode::Y, ModLeftCtrl | ModLeftAlt);
    Hold(KeyCode::LeftCtrl, false);
    Hold(KeyCode::LeftAlt, false);
  }
  // Places an entity 150 m in front of the camera, on the camera's line.
  static void InFront(SimEntity* e, float lateral) {
    const ViewRecord& v = ViewRecords[0];
    const float s = std::sin(v.heading), c = std::cos(v.heading);
    // With heading 0 and lateral 25 the entity lands at x + 25, z + 150; a positive pitch lowers
    // it.
    e->position[0] = v.position[0] + 150.0f * s + lateral * c;
    e->position[2] = v.position[2] + 150.0f * c - lateral * s;
    e->position[1] = v.position[1] + 150.0f * std::sin(-v.pitch);
  }
  static SimEntity* OtherAircraft() {
    // NextAircraft takes no argument, so the walk's position is shared and walks must not be
    // nested.
    for (SimEntity* e = FirstAircraft(); e; e = NextAircraft())
      if (e != PlayerEntity) return e;
    return nullptr;
  }

  GXC gx_{};
  InputServices savedServices_{};
  // Static so that the captureless clock lambda can read it.
  static inline uint32_t Now = 10000;
};

}  // namespace editmode_test
