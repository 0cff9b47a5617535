/*
 * Checks the keyboard, mouse, joystick and force device calls against SDL events pushed by the
 * tests and virtual joysticks they attach, so no real device has to be present. A shared fixture
 * brings SDL and the input system up before a test and down after it. Keyboard and mouse tests
 * create a device with a buffer size, acquire it, push events and read them back, with no event
 * loop of their own.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/input/force_device.h"
#include "platform/input/input_devices.h"
#include "platform/input/joystick_devices.h"
#include "platform/input/key_codes.h"
#include "platform/opengl/gl_layer.h"

namespace {

// Each test gets a fresh SDL, so virtual joysticks attached in one are gone in the next.
class InputDevices : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_EQ(InputSystemStart(), 1);
    }
    // Devices go first, then the input system, and SDL last because the others rest on it. This
    // also runs when SetUp failed.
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
    // Six Q events and the W press make seven for a buffer of four, so the last three do not fit.
    for (int i = 0; i < 3; ++i) {
        PushKey(SDL_SCANCODE_Q, true);
        PushKey(SDL_SCANCODE_Q, false);
    }
    PushKey(SDL_SCANCODE_W, true);
    InputDeviceEvent events[8];
    int count = 0;
    // The overflow comes together with the events that did fit, oldest first: Q down, Q up, Q
    // down, Q up.
    EXPECT_EQ(InputKeyboardGetData(events, 8, &count), InputBufferOverflow);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(events[0].code, KeyCode::Q);
    EXPECT_EQ(events[0].value, 0x80);
    EXPECT_EQ(events[1].value, 0);
    // The first read emptied the buffer and cleared the overflow, so it is not reported again.
    EXPECT_EQ(InputKeyboardGetData(events, 8, &count), InputOk);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(InputKeyboardGetState(state), InputOk);
    EXPECT_EQ(state[KeyCode::W], 0x80);  // the state follows even when the buffer is full

    // This event alone is enough to lose the keyboard: the next state read refuses.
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
    // Flipped means SDL has the sign reversed, so a y of 1 is read as -120 and not 120.
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_X1;
    SDL_PushEvent(&e);
    InputDeviceEvent events[8];
    int count = 0;
    ASSERT_EQ(InputMouseGetData(events, 8, &count), InputOk);
    // Three SDL events make four entries, because a motion is split into X and Y.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(events[0].code, InputMouseX);
    EXPECT_EQ(events[0].value, 3);
    EXPECT_EQ(events[1].code, InputMouseY);
    EXPECT_EQ(events[1].value, -2);
    EXPECT_EQ(events[2].code, InputMouseZ);
    EXPECT_EQ(events[2].value, -120);
    // SDL counts buttons from 1 and X1 is 4, so counted from 0 it is button 3.
    EXPECT_EQ(events[3].code, InputMouseButton0 + 3);
    unsigned char buttons[4];
    ASSERT_EQ(InputMouseGetState(buttons), InputOk);
    EXPECT_EQ(buttons[3], 0x80);
}

// A picture stretched over a larger window: the pointer's movements arrive
// in the picture's pixels, so their sum is always the pointer's place in
// the picture (no drift from rounding), however the movement is cut up. A
// window without a picture size of its own passes them on as they are.
TEST_F(InputDevices, MouseMotionIsCountedInThePicturesPixels) {
    ASSERT_EQ(InputMouseCreate(256), 1);
    ASSERT_EQ(InputMouseAcquire(), 1);
    SDL_Window* window = SDL_CreateWindow("stretched", 0, 0, 1000, 750, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    struct Case {
        int pictureWidth, pictureHeight;
        std::vector<int> xs, ys;  // the pointer's places, one move each
    };
    const std::vector<Case> cases = {
        {800, 600, {1, 2, 3, 7, 100, 99, 998, 999, 0}, {1, 4, 5, 749, 748, 3, 0, 700, 1}},
        {640, 480, {5, 6, 7, 8, 9, 10, 11, 500, 999}, {749, 2, 1, 0, 13, 14, 15, 16, 17}},
        {0, 0, {3, 9, 1}, {2, 2, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pictureWidth);
        GLSetPictureSize(window, c.pictureWidth, c.pictureHeight);
        // A picture size of 0 falls back to the window's 1000 by 750, which makes the scale below
        // 1.
        const int pw = c.pictureWidth ? c.pictureWidth : 1000, ph = c.pictureHeight ? c.pictureHeight : 750;
        int x = 0, y = 0, sumX = 0, sumY = 0;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = SDL_GetWindowID(window);
            e.motion.x = c.xs[i];
            e.motion.y = c.ys[i];
            e.motion.xrel = c.xs[i] - x;
            e.motion.yrel = c.ys[i] - y;
            x = c.xs[i];
            y = c.ys[i];
            SDL_PushEvent(&e);
            InputDeviceEvent events[4];
            int count = 0;
            ASSERT_EQ(InputMouseGetData(events, 4, &count), InputOk);
            // A small move may give no event at all: in the 800 wide picture, x = 1 is still pixel
            // 0.
            for (int k = 0; k < count; ++k) (events[k].code == InputMouseX ? sumX : sumY) += events[k].value;
            // The division rounds down. In the 640 wide picture x = 11 must give 7, while scaling
            // each step of 1 from 5 to 11 alone and dropping the fraction would stay at 3.
            EXPECT_EQ(sumX, x * pw / 1000) << "after the move to " << x << "," << y;
            EXPECT_EQ(sumY, y * ph / 750) << "after the move to " << x << "," << y;
        }
    }
    GLSetPictureSize(window, 0, 0);
    SDL_DestroyWindow(window);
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
    // The same descriptor serves for the second device; a throttle's two axes are expected as Z
    // and R, with no range in X.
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
    // SDL's -32768 to 32767 is moved up to 0 to 65535, so the lowest axis value reads 0.
    SDL_JoystickSetVirtualAxis(js, 0, -32768);
    SDL_JoystickSetVirtualAxis(js, 3, 32767);
    SDL_JoystickSetVirtualButton(js, 5, 1);
    // Left-down is 225 degrees clockwise from up, read back in hundredths of a degree: 22500.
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
    // The caller owns the device. Without force feedback its calls fail by return value, -1 from
    // CreateEffect and 0 from the others.
    ForceDevice* device = OpenForceDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->HasForceFeedback(), 0);
    EXPECT_EQ(device->CreateEffect(ForceEffectDesc{}), -1);
    EXPECT_EQ(device->SetGain(5000), 0);
    EXPECT_EQ(device->StartEffect(0, 1), 0);
    delete device;
}

}  // namespace
