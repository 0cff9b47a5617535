/*
 * Exercises the joystick code on SDL virtual devices, from finding them to reading scaled axes,
 * buttons and the hat. InitJoysticks hands out roles by device order, polls refresh the stored
 * positions, and the read functions turn those into game values. Reads are paced by the clock, so
 * a test must move gNow on before it expects new input. Devices have to be attached before
 * InitJoysticks.
 */
#include "core/input/joystick.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/input/force_feedback.h"
#include "core/input/key_commands.h"
#include "core/input/keyboard.h"
#include "core/text/settings.h"
#include "platform/input/key_codes.h"

namespace {

uint32_t gNow = 1000;
uint32_t FakeClock() { return gNow; }
int Cockpit() { return 1; }

// Returns the device index, or a negative number on failure. Clearing the descriptor first leaves
// its unused fields and callbacks at zero.
int AttachVirtual(SDL_JoystickType type, int axes, int buttons, int hats) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = static_cast<Uint16>(type);
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    return SDL_JoystickAttachVirtualEx(&desc);
}

class Joystick : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        SetJoystickClock(FakeClock);
        gNow = 1000;
        Settings.StickSensitivity = 100;
        Settings.StickDeadZone = 0;
    }
    void TearDown() override {
        ShutdownJoysticks();
        TheInputServices = InputServices{};
        SetJoystickClock(nullptr);
        SDL_Quit();
    }
};

TEST_F(Joystick, ResponseCurveDeadZoneAndGainLimits) {
    // Both settings work on the distance from the centre 0.5. A raw 61 is 0.11 off centre and,
    // once past the dead zone of 0.1, counts in full: 0.11 x 1.04 + 0.5 = 0.6144. The dead zone is
    // not subtracted, so the output jumps at its edge. In the fifth row, 0.5 x 0.1 + 0.5 = 0.55
    // gives 282 - 256 = 26.
    const struct { int sensitivity, dead, raw, expected; } cases[] = {
        {100, 20, 58, 0},     // inside the dead zone of 0.1
        {100, 20, 61, 59},    // -256 + trunc(512 x 0.6144 + 0.5)
        {100, 0, 50, 0},      // centre
        {100, 0, 100, 256},   // gain 1.04 is limited at the end
        {0, 0, 100, -256 + static_cast<int>(512 * (0.5 * 0.1 + 0.5) + 0.5)},   // gain 0.1
        {2000, 0, 55, 256},   // gain 10: 0.05 x 10 + 0.5 = 1
        {100, 200, 99, 0},    // dead zone limited to 0.5
    };
    for (const auto& c : cases) {
        Settings.StickSensitivity = c.sensitivity;
        Settings.StickDeadZone = c.dead;
        EXPECT_EQ(AxisResponse(c.raw, 0, 100, -256, 256), c.expected)
            << c.sensitivity << " " << c.dead << " " << c.raw;
    }
    EXPECT_EQ(AxisResponse(5, 7, 7, -256, 256), 0);  // an empty range does not divide by zero
}

TEST_F(Joystick, RolesGoToTheFirstDeviceThatQualifies) {
    int pedals = AttachVirtual(SDL_JOYSTICK_TYPE_THROTTLE, 2, 0, 0);  // Z and R only
    int stick = AttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 4, 1);
    ASSERT_GE(pedals, 0);
    ASSERT_GE(stick, 0);
    // The result is a mask with one bit per device, so two devices give 3, not 2.
    EXPECT_EQ(InitJoysticks(), 3u);
    EXPECT_EQ(Joysticks.stick, 1);
    EXPECT_EQ(Joysticks.throttle, 0);
    EXPECT_EQ(Joysticks.rudder, 0);
    EXPECT_EQ(Joysticks.hat, 1);
    EXPECT_EQ(Joysticks.roleMask, RoleStickX | RoleStickY | RoleThrottle | RoleRudder | RoleHat);

    SDL_Joystick* js = SDL_JoystickOpen(pedals);
    SDL_JoystickSetVirtualAxis(js, 1, 32767);  // the rudder hard over
    gNow += 100;
    PollJoysticks();
    // The 7s would show an output that was never written. The stick has not moved, so x must come
    // back as 0.
    int x = 7, y = 7, throttle = 7, rudder = 7;
    ASSERT_EQ(ReadJoystickAxes(&x, &y, &throttle, &rudder), 1);
    EXPECT_EQ(rudder, 256);
    EXPECT_EQ(x, 0);
    SDL_JoystickClose(js);
}

TEST_F(Joystick, ReadsArePacedTo40Ms) {
    int id = AttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, 8, 1);
    ASSERT_GE(id, 0);
    ASSERT_EQ(InitJoysticks(), 1u);
    SDL_Joystick* js = SDL_JoystickOpen(id);
    ASSERT_EQ(PollJoystick(0), JoystickPolled);
    SDL_JoystickSetVirtualButton(js, 2, 1);
    gNow += 20;
    PollJoystick(0);
    // The first poll was at 1000, so 1020 is too soon and keeps the old position, while 1040 is
    // exactly 40 ms on and reads again. Button index 2 then shows as bit value 4.
    EXPECT_EQ(Joysticks.devices[0].pos.buttons, 0u);  // too soon: not read again
    gNow += 20;
    PollJoystick(0);
    EXPECT_EQ(Joysticks.devices[0].pos.buttons, 4u);
    EXPECT_EQ(PollJoystick(5), JoystickNoDevice);
    SDL_JoystickClose(js);
}

TEST_F(Joystick, HatAt45DegreesPressesNumpad9InTheCockpit) {
    int id = AttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, 8, 1);
    ASSERT_GE(id, 0);
    InitJoysticks();
    TheInputServices.cockpitView = Cockpit;
    Settings.SnapViewHat = 1;
    SDL_Joystick* js = SDL_JoystickOpen(id);
    SDL_JoystickSetVirtualHat(js, 0, SDL_HAT_RIGHTUP);
    // Cleared first, so that a press left over from earlier cannot make the check pass.
    KeyState[KeyCode::Numpad9] = 0;
    gNow += 100;
    // In the cockpit with snap views on, a diagonal is delivered by setting the numpad key's
    // state, and the return value stays 0. The plain left direction below comes back as a key code
    // instead.
    EXPECT_EQ(ReadJoystickHat(), 0);
    EXPECT_TRUE(KeyState[KeyCode::Numpad9] & 0x80);
    SDL_JoystickSetVirtualHat(js, 0, SDL_HAT_LEFT);
    gNow += 100;
    EXPECT_EQ(ReadJoystickHat(), KeyCode::Left);
    // The fixture does not reset this setting, so the test puts it back itself.
    Settings.SnapViewHat = 0;
    SDL_JoystickClose(js);
}

// The program's own order: nothing has started SDL when the joysticks are
// looked for, and the keyboard comes after them.
TEST(JoystickStartUp, InitJoysticksFindsTheStickBeforeAnythingStartedSdl) {
    // This test runs without the fixture, since that would start SDL in SetUp and hide the case
    // under test.
    SDL_Quit();
    ASSERT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
    SetForceDeviceOpener(nullptr);
    ASSERT_GE(AttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 4, 8, 1), 0);
    EXPECT_EQ(InitJoysticks(), 1u);
    EXPECT_EQ(Joysticks.deviceCount, 1);
    EXPECT_EQ(Joysticks.stick, 0);
    // The force-feedback stick opened on it (a virtual stick has no motors).
    ASSERT_NE(TheForceStick, nullptr);
    // A device object exists, but usable stays 0 without motors, so a non-null device does not
    // mean that effects can play.
    EXPECT_NE(TheForceStick->GetDevice(), nullptr);
    EXPECT_EQ(TheForceStick->usable, 0);
    ASSERT_EQ(CreateKeyboardDevice(), 1);
    ReleaseKeyboardDevice();
    // Creating and releasing the keyboard must not take down the joystick subsystem that was
    // started before it.
    EXPECT_EQ(Joysticks.deviceCount, 1);
    // Shutting down stops what the start started.
    ShutdownJoysticks();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
    SDL_Quit();
}

TEST(JoystickUninitialised, CallsReportNotInitialised) {
    // With nothing started the calls must return at once: the poll gives its own status code and
    // the two reads give 0.
    EXPECT_EQ(PollJoystick(0), JoystickNotInitialised);
    int v = 0;
    EXPECT_EQ(ReadJoystickAxes(&v, &v, &v, &v), 0);
    EXPECT_EQ(ReadJoystickHat(), 0);
}

}  // namespace
