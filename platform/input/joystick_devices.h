#pragma once
// Joysticks in the shape of the classic multimedia joystick calls, over
// SDL_Joystick. Device ids are SDL device indices.
//
// Positions are unsigned 0..65535 (SDL's -32768..32767 plus 32768); an axis
// the device does not have has the empty range 0..0. SDL axes are taken in
// order as X, Y, Z (throttle), R (rudder); a device SDL reports as a
// throttle-type device (throttle quadrants, rudder pedals) has no X or Y,
// and its axes are Z and R. The point-of-view hat reads in hundredths of a
// degree clockwise from straight up, JoystickPovCentered when centred.

enum : unsigned { JoystickPovCentered = 0xFFFF };

struct JoystickCaps {
    unsigned xMin, xMax, yMin, yMax, zMin, zMax, rMin, rMax;
    int numAxes;
    int numButtons;
    int hasZ, hasR, hasPov;
};

struct JoystickPos {
    unsigned x, y, z, r;
    unsigned buttons; // bit n-1 for button n
    unsigned pov;
};

// Starts SDL's joystick subsystem (and its haptic one, which force feedback
// needs; without it there is simply no force feedback). Counted: every
// successful start needs a stop. Nothing else starts them for this layer.
int JoystickSystemStart();
void JoystickSystemStop();

int JoystickDeviceCount();
// 1 with the capabilities, 0 when the device cannot be opened.
int JoystickGetCaps(int id, JoystickCaps* caps);
// Simple read: x, y, z and buttons 1 to 4 (r 0, pov centred).
int JoystickGetPos(int id, JoystickPos* pos);
// Extended read: every axis, every button up to 32 and the hat.
int JoystickGetPosEx(int id, JoystickPos* pos);
// Closes every joystick the layer opened.
void JoystickCloseAll();
