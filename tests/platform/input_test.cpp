#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/input/force_device.h"
#include "platform/input/input_devices.h"
#include "platform/input/joystick_devices.h"
#include "platform/input/key_codes.h"

namespace {

class InputDevices : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_EQ(InputSystemStart(), 1);
    }
    void TearDown() override {
        InputKeyboardRelease();
        InputMouseRelease();
        JoystickCloseAll();
        InputSystemStop();
        SDL_Quit();
    }
    static void PushKey(SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = sc;
        SDL_PushEvent(&e);
    }
};

TEST_F(InputDevices, KeyboardBufferOverflowIsReportedOnceAndFocusLossUnacquires) {
    ASSERT_EQ(InputKeyboardCreate(4), 1);
    unsigned char state[256];
    EXPECT_EQ(InputKeyboardGetState(state), InputNotAcquired);
    ASSERT_EQ(InputKeyboardAcquire(), 1);
    for (int i = 0; i < 3; ++i) {
        PushKey(SDL_SCANCODE_Q, true);
        PushKey(SDL_SCANCODE_Q, false);
    }
    PushKey(SDL_SCANCODE_W, true);
    InputDeviceEvent events[8];
    int count = 0;
    EXPECT_EQ(InputKeyboardGetData(events, 8, &count), InputBufferOverflow);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(events[0].code, KeyCode::Q);
    EXPECT_EQ(events[0].value, 0x80);
    EXPECT_EQ(events[1].value, 0);
    EXPECT_EQ(InputKeyboardGetData(events, 8, &count), InputOk);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(InputKeyboardGetState(state), InputOk);
    EXPECT_EQ(state[KeyCode::W], 0x80);  // the state follows even when the buffer is full

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    EXPECT_EQ(InputKeyboardGetState(state), InputNotAcquired);
}

TEST_F(InputDevices, MouseMotionWheelAndButtons) {
    ASSERT_EQ(InputMouseCreate(16), 1);
    ASSERT_EQ(InputMouseAcquire(), 1);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = 3;
    e.motion.yrel = -2;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 1;
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_X1;
    SDL_PushEvent(&e);
    InputDeviceEvent events[8];
    int count = 0;
    ASSERT_EQ(InputMouseGetData(events, 8, &count), InputOk);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(events[0].code, InputMouseX);
    EXPECT_EQ(events[0].value, 3);
    EXPECT_EQ(events[1].code, InputMouseY);
    EXPECT_EQ(events[1].value, -2);
    EXPECT_EQ(events[2].code, InputMouseZ);
    EXPECT_EQ(events[2].value, -120);
    EXPECT_EQ(events[3].code, InputMouseButton0 + 3);
    unsigned char buttons[4];
    ASSERT_EQ(InputMouseGetState(buttons), InputOk);
    EXPECT_EQ(buttons[3], 0x80);
}

TEST_F(InputDevices, JoystickAxesHatAndThrottleTypeLayout) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    desc.naxes = 4;
    desc.nbuttons = 6;
    desc.nhats = 1;
    int stick = SDL_JoystickAttachVirtualEx(&desc);
    desc.type = SDL_JOYSTICK_TYPE_THROTTLE;
    desc.naxes = 2;
    desc.nbuttons = 0;
    desc.nhats = 0;
    int pedals = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(stick, 0);
    ASSERT_GE(pedals, 0);
    EXPECT_EQ(JoystickDeviceCount(), 2);

    JoystickCaps caps;
    ASSERT_EQ(JoystickGetCaps(pedals, &caps), 1);
    EXPECT_EQ(caps.xMin, caps.xMax);
    EXPECT_EQ(caps.hasZ, 1);
    EXPECT_EQ(caps.hasR, 1);
    EXPECT_EQ(caps.hasPov, 0);

    SDL_Joystick* js = SDL_JoystickOpen(stick);
    SDL_JoystickSetVirtualAxis(js, 0, -32768);
    SDL_JoystickSetVirtualAxis(js, 3, 32767);
    SDL_JoystickSetVirtualButton(js, 5, 1);
    SDL_JoystickSetVirtualHat(js, 0, SDL_HAT_LEFTDOWN);
    JoystickPos pos;
    ASSERT_EQ(JoystickGetPosEx(stick, &pos), 1);
    EXPECT_EQ(pos.x, 0u);
    EXPECT_EQ(pos.r, 65535u);
    EXPECT_EQ(pos.buttons, 1u << 5);
    EXPECT_EQ(pos.pov, 22500u);
    ASSERT_EQ(JoystickGetPos(stick, &pos), 1);  // the simple read has no R, hat or button 6
    EXPECT_EQ(pos.r, 0u);
    EXPECT_EQ(pos.buttons, 0u);
    EXPECT_EQ(pos.pov, static_cast<unsigned>(JoystickPovCentered));
    SDL_JoystickClose(js);
    EXPECT_EQ(JoystickGetCaps(7, &caps), 0);
}

TEST_F(InputDevices, JoystickWithoutForceFeedbackGivesADeviceThatReportsNone) {
    EXPECT_EQ(OpenForceDevice(), nullptr);  // no joystick at all
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.naxes = 2;
    ASSERT_GE(SDL_JoystickAttachVirtualEx(&desc), 0);
    ForceDevice* device = OpenForceDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->HasForceFeedback(), 0);
    EXPECT_EQ(device->CreateEffect(ForceEffectDesc{}), -1);
    EXPECT_EQ(device->SetGain(5000), 0);
    EXPECT_EQ(device->StartEffect(0, 1), 0);
    delete device;
}

}  // namespace
