#pragma once
// Up to 16 joysticks: presence, the stick, throttle, rudder and hat roles,
// the response curve with dead zone, and the hat as snap-view keys.

#include <cstdint>

#include "platform/input/joystick_devices.h"

enum : int {
    MaxJoysticks = 16,
    JoystickPollIntervalMs = 40,
    JoystickNotInitialised = 4,
    JoystickNoDevice = 3,
    JoystickReadFailed = 2,
    JoystickPolled = 5,
    RoleStickX = 1,
    RoleStickY = 2,
    RoleThrottle = 4,
    RoleRudder = 8,
    RoleHat = 16,
};

struct JoystickDeviceState {
    JoystickCaps caps;
    JoystickPos pos;
    uint32_t lastRead;  // ms; 0 never read
};

struct JoystickSystem {
    int deviceCount;
    unsigned presentMask;
    JoystickDeviceState devices[MaxJoysticks];
    int stick, throttle, rudder, hat;  // device ids, -1 none
    int roleMask;
    int initialised;
    unsigned buttons;  // last button bits of the stick device
};
extern JoystickSystem Joysticks;

// Enumerates the devices and picks the roles; returns the present mask.
// Also opens the force-feedback stick (core/force_feedback.h).
unsigned InitJoysticks();
void ShutdownJoysticks();
void PollJoysticks();
int PollJoystick(int id);
int AxisResponse(int raw, int minimum, int maximum, int outMinimum, int outMaximum);
int ReadJoystickAxes(int* x, int* y, int* throttle, int* rudder);
int ReadJoystickHat();
void ReadJoystickButtons();

// The clock joystick reads are paced by; null restores the system clock.
using JoystickClock = uint32_t (*)();
void SetJoystickClock(JoystickClock clock);
