/*
 * Reads SDL joysticks on demand and reshapes them into at most four fixed axes, a button mask and
 * a hat angle. Both position calls go through Read, which takes its handle from Open; the
 * capability call shares Open and AxisRole, so the axes it reports are those an extended read
 * fills in. Handles stay in gOpen between calls until they are closed. JoystickSystemStart has to
 * come first: without the subsystem, Open gives null and the reads return 0.
 */
#include "platform/input/joystick_devices.h"

#include <SDL.h>

namespace {

constexpr int kMaxOpen = 16;
SDL_Joystick* gOpen[kMaxOpen];

enum Axis { AxisX, AxisY, AxisZ, AxisR, AxisNone };

// A kept handle is reused only while its device is attached; a stale one is closed and the index
// opened afresh. A failed open stores null, so the next call tries again.
SDL_Joystick* Open(int id) {
    if (id < 0 || id >= kMaxOpen || !SDL_WasInit(SDL_INIT_JOYSTICK)) return nullptr;
    if (id >= SDL_NumJoysticks()) return nullptr;
    if (gOpen[id] && SDL_JoystickGetAttached(gOpen[id])) return gOpen[id];
    if (gOpen[id]) SDL_JoystickClose(gOpen[id]);
    gOpen[id] = SDL_JoystickOpen(id);
    return gOpen[id];
}

// Which game axis SDL axis `index` of the device stands for.
Axis AxisRole(SDL_Joystick* js, int index) {
    if (SDL_JoystickGetType(js) == SDL_JOYSTICK_TYPE_THROTTLE) {
        static const Axis order[] = {AxisZ, AxisR};
        return index < 2 ? order[index] : AxisNone;
    }
    static const Axis order[] = {AxisX, AxisY, AxisZ, AxisR};
    return index < 4 ? order[index] : AxisNone;
}

unsigned HatToPov(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return JoystickPovCentered;
    }
}

int Read(int id, JoystickPos* pos, bool extended) {
    SDL_Joystick* js = Open(id);
    if (!js || !pos) return 0;
    // Refreshes the state without relying on the event loop. The update can also discover an
    // unplugged device, hence the second attached check after it.
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(js)) return 0;
    *pos = JoystickPos{0, 0, 0, 0, 0, JoystickPovCentered};
    // Same order as the Axis values, so a role indexes it directly; AxisNone would run past the
    // end and is skipped first.
    unsigned* slots[] = {&pos->x, &pos->y, &pos->z, &pos->r};
    int axes = SDL_JoystickNumAxes(js);
    for (int i = 0; i < axes; ++i) {
        Axis role = AxisRole(js, i);
        if (role == AxisNone || (!extended && role == AxisR)) continue;
        *slots[role] = static_cast<unsigned>(SDL_JoystickGetAxis(js, i) + 32768);
    }
    int buttons = SDL_JoystickNumButtons(js);
    int limit = extended ? 32 : 4;
    for (int i = 0; i < buttons && i < limit; ++i)
        if (SDL_JoystickGetButton(js, i)) pos->buttons |= 1u << i;
    if (extended && SDL_JoystickNumHats(js) > 0) pos->pov = HatToPov(SDL_JoystickGetHat(js, 0));
    return 1;
}

int gStarts = 0;
bool gHapticStarted = false;

}  // namespace

int JoystickSystemStart() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 0;
    // Only the first start tries haptics, and a failure there does not fail the start.
    if (gStarts++ == 0) gHapticStarted = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    return 1;
}

void JoystickSystemStop() {
    if (gStarts == 0) return;
    if (--gStarts == 0) {
        // Handles must be closed while the subsystem still runs.
        JoystickCloseAll();
        if (gHapticStarted) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
        gHapticStarted = false;
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

int JoystickDeviceCount() {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
    int n = SDL_NumJoysticks();
    return n < 0 ? 0 : n;
}

int JoystickGetCaps(int id, JoystickCaps* caps) {
    SDL_Joystick* js = Open(id);
    if (!js || !caps) return 0;
    *caps = JoystickCaps{};
    int axes = SDL_JoystickNumAxes(js);
    unsigned* maxima[] = {&caps->xMax, &caps->yMax, &caps->zMax, &caps->rMax};
    for (int i = 0; i < axes; ++i) {
        Axis role = AxisRole(js, i);
        if (role == AxisNone) continue;
        *maxima[role] = 65535;
        ++caps->numAxes;
        if (role == AxisZ) caps->hasZ = 1;
        if (role == AxisR) caps->hasR = 1;
    }
    caps->numButtons = SDL_JoystickNumButtons(js);
    caps->hasPov = SDL_JoystickNumHats(js) > 0;
    return 1;
}

int JoystickGetPos(int id, JoystickPos* pos) { return Read(id, pos, false); }
int JoystickGetPosEx(int id, JoystickPos* pos) { return Read(id, pos, true); }

void JoystickCloseAll() {
    for (SDL_Joystick*& js : gOpen) {
        // Once the subsystem is down the pointers are only forgotten, not handed to SDL.
        if (js && SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_JoystickClose(js);
        js = nullptr;
    }
}
