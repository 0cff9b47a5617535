// The input scripts of unattended flights reach the game's devices: keys at
// their frame or time, joystick axes and buttons through the scripted stick.
#include "tests/support/input_script.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/input/joystick.h"
#include "core/input/key_map.h"
#include "core/input/keyboard.h"
#include "core/text/settings.h"
#include "platform/input/key_codes.h"

namespace {

uint32_t gNow = 1000;
uint32_t FakeClock() { return gNow; }

class InputScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    ASSERT_EQ(CreateKeyboardDevice(), 1);
    SetDefaultKeyBindings();
  }
  void TearDown() override {
    // Joysticks and keyboard are let go before SDL_Quit, because they rest on SDL subsystems that
    // it shuts down.
    ShutdownJoysticks();
    ReleaseKeyboardDevice();
    SDL_Quit();
  }
};

TEST_F(InputScriptTest, KeysGoDownAndUpAtTheirFrameOrTime) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(script.Load("// take-off\n"
                          "2 key g down   # gear\n"
                          "4 key g up\n"
                          "0.05s key F2 down\n",
                          &error))
      << error;
  EXPECT_FALSE(script.NeedsJoystick());
  // Frames 20 ms apart: F2 is due from frame 3 (0.06 s).
  const bool gear[] = {false, false, true, true, false, false};
  // A bare number is a frame and a number with "s" is a time. 0.05 s falls between frame 2 (0.04
  // s) and frame 3 (0.06 s), so the key goes down on the first frame at or past its time and stays
  // down, as no line releases it.
  const bool back[] = {false, false, false, true, true, true};
  for (int frame = 0; frame < 6; ++frame) {
    // The script goes first and the poll second, so that the poll sees the events of the same
    // frame; the other way round each key would show a frame late.
    script.Apply(frame, frame * 0.02);
    PollKeyboard();
    EXPECT_EQ(KeyDown(KeyCode::G), gear[frame]) << "frame " << frame;
    EXPECT_EQ(KeyDown(KeyCode::F2), back[frame]) << "frame " << frame;
  }
  EXPECT_TRUE(script.Done());
}

TEST_F(InputScriptTest, TheScriptedStickFliesAndFires) {
  InputScript script;
  std::string error;
  ASSERT_TRUE(script.Load("1 axis X -1\n1 axis Y 1\n1 button 1 down\n3 button 1 up\n", &error)) << error;
  ASSERT_TRUE(script.NeedsJoystick());
  // The stick must be attached before InitJoysticks looks for devices, or the game finds none.
  ASSERT_EQ(script.AttachJoystick(), 1) << SDL_GetError();
  SetJoystickClock(FakeClock);
  const SettingsBlock saved = Settings;
  Settings.StickSensitivity = 96;  // gain 1: full deflection reads +-256
  Settings.StickDeadZone = 0;
  ASSERT_NE(InitJoysticks(), 0u);  // the game finds the stick as any other
  for (int frame = 0; frame < 4; ++frame) {
    gNow += 50;  // past the joystick's 40 ms poll spacing
    script.Apply(frame, 0);
    PollJoysticks();
    int x = 0, y = 0, throttle = 0, rudder = 0;
    ASSERT_EQ(ReadJoystickAxes(&x, &y, &throttle, &rudder), 1);
    if (frame == 0) EXPECT_EQ(x, 0);
    if (frame >= 1) {
      EXPECT_EQ(x, -256) << "frame " << frame;
      EXPECT_EQ(y, 256) << "frame " << frame;
    }
    // The script counts buttons from 1 and the mask from bit 0, so button 1 is mask 1. It is down
    // in frames 1 and 2 and already up in frame 3, the frame of its release line.
    const unsigned buttons = Joysticks.devices[Joysticks.stick].pos.buttons;
    EXPECT_EQ((buttons & 1u) != 0, frame == 1 || frame == 2) << "frame " << frame;
  }
  // The game closes its joysticks before the script takes the virtual one away.
  ShutdownJoysticks();
  Settings = saved;
  SetJoystickClock(nullptr);
  script.DetachJoystick();
}

TEST(InputScript, MalformedLinesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } const cases[] = {
      {"x key g down", "line 1: \"x\" is not a frame number"},
      {"\n1 key NOSUCHKEY down", "line 2: \"NOSUCHKEY\" names no key"},
      {"1 key g pressed", "line 1: \"pressed\" is neither down nor up"},
      {"1 button 33 down", "line 1: button \"33\" is not 1..32"},
      {"1 axis W 0", "line 1: axis \"W\" is not X, Y, Z or R"},
      {"1 axis X 1.5", "line 1: axis position \"1.5\" is not -1..1"},
      {"-1s key g down", "line 1: \"-1s\" is not a frame number"},
      {"1 key g down extra", "line 1: \"extra\" after the event"},
      {"1 wiggle g down", "line 1: \"wiggle\" is not key, button or axis"},
  };
  for (const Case& c : cases) {
    InputScript script;
    std::string error;
    EXPECT_FALSE(script.Load(c.text, &error)) << c.text;
    // Searching from position 0 with rfind makes this a prefix test, so the message may go on
    // after the quoted text.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    EXPECT_TRUE(script.Events().empty());
  }
}

}  // namespace
