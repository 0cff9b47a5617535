/*
 * Finds the joysticks, gives them the stick, throttle, rudder and hat roles, and turns raw
 * readings into game values. InitJoysticks has to run first; until then the reads give 0 and
 * PollJoystick reports JoystickNotInitialised. PollJoystick refreshes a device's stored position,
 * and the Read functions work from that stored copy in Joysticks, so a read that was skipped
 * leaves the earlier values in use.
 */
#include "core/input/joystick.h"

#include <cmath>
#include <cstring>

#include "core/input/force_feedback.h"
#include "core/input/key_commands.h"
#include "core/input/keyboard.h"
#include "core/text/settings.h"
#include "platform/input/joystick_devices.h"
#include "platform/input/key_codes.h"
#include "platform/win/clock.h"

JoystickSystem Joysticks = {0, 0, {}, -1, -1, -1, -1, 0, 0, 0};

namespace {

JoystickClock gClock = nullptr;
// Whether InitJoysticks started the joystick layer (ShutdownJoysticks stops it).
bool gSystemStarted = false;
uint32_t Now() { return gClock ? gClock() : MillisecondTicks(); }

bool Present(int id) { return id >= 0 && id < MaxJoysticks && (Joysticks.presentMask & (1u << id)); }

}  // namespace

void SetJoystickClock(JoystickClock clock) { gClock = clock; }

unsigned InitJoysticks() {
    // The joystick layer is started here, by the step that needs it: at
    // start-up nothing else has started it yet (the keyboard comes later).
    if (!gSystemStarted) gSystemStarted = JoystickSystemStart() != 0;
    StartForceFeedback();
    Joysticks = JoystickSystem{0, 0, {}, -1, -1, -1, -1, 0, 0, 0};
    int count = JoystickDeviceCount();
    Joysticks.deviceCount = count > MaxJoysticks ? MaxJoysticks : count;
    for (int id = 0; id < Joysticks.deviceCount; ++id) {
        JoystickDeviceState& d = Joysticks.devices[id];
        // A device counts as present only when it can be both read and described; the roles below
        // rest on these caps.
        if (JoystickGetPosEx(id, &d.pos) && JoystickGetCaps(id, &d.caps)) {
            Joysticks.presentMask |= 1u << id;
            d.lastRead = 0;
        }
    }
    for (int id = 0; id < Joysticks.deviceCount; ++id) {
        if (!Present(id)) continue;
        const JoystickCaps& c = Joysticks.devices[id].caps;
        // The lowest id with the axis takes each role, and one device may hold several.
        if (Joysticks.stick < 0 && c.xMin != c.xMax) Joysticks.stick = id, Joysticks.roleMask |= RoleStickX | RoleStickY;
        if (Joysticks.throttle < 0 && c.hasZ) Joysticks.throttle = id, Joysticks.roleMask |= RoleThrottle;
        if (Joysticks.rudder < 0 && c.hasR) Joysticks.rudder = id, Joysticks.roleMask |= RoleRudder;
        if (Joysticks.hat < 0 && c.hasPov) Joysticks.hat = id, Joysticks.roleMask |= RoleHat;
    }
    Joysticks.initialised = 1;
    return Joysticks.presentMask;
}

void ShutdownJoysticks() {
    StopForceFeedback();
    JoystickCloseAll();
    Joysticks = JoystickSystem{0, 0, {}, -1, -1, -1, -1, 0, 0, 0};
    // The layer is stopped after the devices are closed, and only when InitJoysticks was the one
    // to start it.
    if (gSystemStarted) JoystickSystemStop();
    gSystemStarted = false;
}

int PollJoystick(int id) {
    if (!Joysticks.initialised) return JoystickNotInitialised;
    if (!Present(id)) return JoystickNoDevice;
    JoystickDeviceState& d = Joysticks.devices[id];
    uint32_t now = Now();
    // The unsigned difference stays right when the clock wraps: with lastRead 0xFFFFFFF0 and now
    // 10 it is 26 ms, below 40, so the stored position is kept. Such a skipped read also returns
    // JoystickPolled.
    if (!InputAppActive || (d.lastRead != 0 && now - d.lastRead < JoystickPollIntervalMs)) return JoystickPolled;
    // The simple read has no R axis and no hat: devices with either need the
    // extended read too, or their rudder and hat would never move.
    bool extended = d.caps.numAxes > 3 || d.caps.numButtons >= 4 || d.caps.hasR || d.caps.hasPov;
    int ok = extended ? JoystickGetPosEx(id, &d.pos) : JoystickGetPos(id, &d.pos);
    if (!ok) return JoystickReadFailed;
    // 0 means never read, so a reading taken at clock 0 is stamped 1.
    d.lastRead = now ? now : 1;
    return JoystickPolled;
}

void PollJoysticks() {
    const int roles[] = {Joysticks.stick, Joysticks.throttle, Joysticks.rudder, Joysticks.hat};
    for (int i = 0; i < 4; ++i) {
        bool seen = false;
        // A device with several roles is polled once: roles 0, 0, 1, 0 give polls of 0 and 1.
        for (int j = 0; j < i; ++j) seen |= roles[j] == roles[i];
        if (roles[i] >= 0 && !seen) PollJoystick(roles[i]);
    }
}

// Maps raw to the output range around its centre. With a sensitivity of 96 the gain is 1, so raw
// 75 in 0..100 gives t = 0.75 and, for -256..256, -256 + 384 = 128. A dead zone of 10 holds
// offsets below 0.05 at the centre; those beyond it are not rescaled, so the output steps from 0
// to about 26 at the edge.
int AxisResponse(int raw, int minimum, int maximum, int outMinimum, int outMaximum) {
    if (maximum == minimum) return outMinimum + (outMaximum - outMinimum) / 2;  // an empty range is centred
    double t = static_cast<double>(raw - minimum) / static_cast<double>(maximum - minimum);
    double c = t - 0.5;
    double gain = Settings.StickSensitivity * 0.01 + 0.04;
    gain = gain < 0.1 ? 0.1 : (gain > 10.0 ? 10.0 : gain);
    double dead = Settings.StickDeadZone * 0.005;
    dead = dead < 0.0 ? 0.0 : (dead > 0.5 ? 0.5 : dead);
    if (std::fabs(c) < dead) c = 0.0;
    double v = c * gain + 0.5;
    v = v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
    return outMinimum + static_cast<int>((outMaximum - outMinimum) * v + 0.5);
}

// A missing stick or throttle leaves the caller's value untouched, while a missing rudder writes
// 0.
int ReadJoystickAxes(int* x, int* y, int* throttle, int* rudder) {
    if (!Joysticks.initialised) return 0;
    if (Joysticks.stick >= 0) {
        const JoystickDeviceState& d = Joysticks.devices[Joysticks.stick];
        *x = AxisResponse(static_cast<int>(d.pos.x), static_cast<int>(d.caps.xMin), static_cast<int>(d.caps.xMax), -256, 256);
        *y = AxisResponse(static_cast<int>(d.pos.y), static_cast<int>(d.caps.yMin), static_cast<int>(d.caps.yMax), -256, 256);
    }
    if (Joysticks.throttle >= 0) {
        const JoystickDeviceState& d = Joysticks.devices[Joysticks.throttle];
        *throttle = AxisResponse(static_cast<int>(d.pos.z), static_cast<int>(d.caps.zMin), static_cast<int>(d.caps.zMax), -256, 256);
    }
    if (Joysticks.rudder >= 0) {
        const JoystickDeviceState& d = Joysticks.devices[Joysticks.rudder];
        *rudder = AxisResponse(static_cast<int>(d.pos.r), static_cast<int>(d.caps.rMin), static_cast<int>(d.caps.rMax), -256, 256);
    } else {
        *rudder = 0;
    }
    return 1;
}

int ReadJoystickHat() {
    if (!Joysticks.initialised || Joysticks.hat < 0) return 0;
    PollJoystick(Joysticks.hat);
    unsigned pov = Joysticks.devices[Joysticks.hat].pos.pov;
    bool cockpit = TheInputServices.cockpitView && TheInputServices.cockpitView();
    if (cockpit && Settings.SnapViewHat) {
        // Angles are in hundredths of a degree, so 4500 is up and to the right. The keys are
        // written into KeyState after UpdateInput has called PollKeyboard, so the key tests later
        // in the pass see them as held.
        struct { unsigned pov; int key; } const snaps[] = {
            {0, KeyCode::Numpad8}, {4500, KeyCode::Numpad9}, {9000, KeyCode::Numpad6},
            {13500, KeyCode::Numpad3}, {18000, KeyCode::Numpad2}, {22500, KeyCode::Numpad1},
            {27000, KeyCode::Numpad4}, {31500, KeyCode::Numpad7}};
        for (const auto& s : snaps)
            if (s.pov == pov) KeyState[s.key] = 0x80;
        if (pov == 0) KeyState[KeyCode::Numpad5] = 0x80;
    }
    // Only the four straight directions give a key code; a diagonal or any other value gives 0.
    switch (pov) {
    case 0: return KeyCode::Up;
    case 9000: return KeyCode::Right;
    case 18000: return KeyCode::Down;
    case 27000: return KeyCode::Left;
    default: return 0;
    }
}

void ReadJoystickButtons() {
    unsigned bits = 0;
    if (Joysticks.stick >= 0) {
        PollJoystick(Joysticks.stick);
        bits = Joysticks.devices[Joysticks.stick].pos.buttons;
    }
    Joysticks.buttons = bits;
}
