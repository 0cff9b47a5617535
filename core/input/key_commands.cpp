/*
 * Decides whether a key event fires a command or a command is held, and passes joystick buttons
 * off as the keystrokes bound to the same command. Each KeyBinding carries two latches: pressLatch
 * lets a held key fire once, joyLatch does the same for a button. UpdateJoystickButtons has to run
 * before the button lookups of a pass, as they read the phases it stores.
 */
#include "core/input/key_commands.h"

#include "core/input/key_map.h"
#include "core/input/keyboard.h"
#include "platform/input/key_codes.h"

InputServices TheInputServices = {};

int ChatEntryActive();  // core/input_update.cpp

namespace {

JoystickStateRecord gJoystickState;
int gButtonPhase[11];  // 1..8 the buttons, 10 the joystick-shift button

int Ask(int (*query)()) { return query ? query() : 0; }

bool ShiftHeld() { return KeyDown(KeyCode::LeftShift) || KeyDown(KeyCode::RightShift); }
bool CtrlHeld() { return KeyDown(KeyCode::LeftCtrl) || KeyDown(KeyCode::RightCtrl); }
bool AltHeld() { return KeyDown(KeyCode::LeftAlt) || KeyDown(KeyCode::RightAlt); }

// The modifiers must match exactly: with Shift held, a binding of plain F7 does not count as down.
bool KeystrokeDown(const Keystroke& k) {
    return k.key && KeyDown(k.key) && k.shift == ShiftHeld() && k.ctrl == CtrlHeld() &&
           k.alt == AltHeld();
}

bool AnyKeystrokeDown(const KeyBinding& b) {
    for (int i = 0; i < b.count && i < KeystrokesPerBinding; ++i)
        if (KeystrokeDown(b.keys[i])) return true;
    return false;
}

bool CommandsBlocked() {
    return ChatEntryActive() || Ask(TheInputServices.editModeOn) || Ask(TheInputServices.cinemaRunning);
}

void SendToHandlers(int key, int shift, int ctrl, int alt) {
    if (TheInputServices.handleCommandKey) TheInputServices.handleCommandKey(key, shift, ctrl, alt);
}

}  // namespace

int MatchCommandKey(int id, int key, int shift, int ctrl, int alt) {
    if (id < 0 || id >= KeyBindingCount) return 0;
    KeyBinding& b = KeyBindings[id];
    if (!b.pressLatch) {
        if (key == 0) return 0;  // a release never fires a command
        for (int i = 0; i < b.count && i < KeystrokesPerBinding; ++i) {
            const Keystroke& k = b.keys[i];
            if (k.key == key && k.shift == (shift != 0) && k.ctrl == (ctrl != 0) && k.alt == (alt != 0)) {
                b.pressLatch = 1;
                return 1;
            }
        }
        return 0;
    }
    if (key != 0) return 0;
    // The latch opens on a release, and only when none of the command's keystrokes is still down,
    // so changing over between two bound keys does not fire twice.
    if (!AnyKeystrokeDown(b)) b.pressLatch = 0;
    return 0;
}

int IsCommandHeld(int id) {
    if (id < 0 || id >= KeyBindingCount) return 0;
    KeyBinding& b = KeyBindings[id];
    if (AnyKeystrokeDown(b)) return 1;
    if (b.joyLatch) return 1;
    b.pressLatch = 0;
    return 0;
}

// Sends the first keystroke as a press and then as a release, so a handler using MatchCommandKey
// can set its latch and free it again. A blocked call leaves joyLatch clear, so a button still
// held fires once the block ends.
void FireCommand(int id) {
    if (id <= 0 || id >= KeyBindingCount) return;
    KeyBinding& b = KeyBindings[id];
    if (b.joyLatch || CommandsBlocked()) return;
    const Keystroke& k = b.keys[0];
    SendToHandlers(k.key, k.shift, k.ctrl, k.alt);
    b.joyLatch = 1;
    SendToHandlers(0, k.shift, k.ctrl, k.alt);
}

void FireHeldCommand(int id) {
    if (id <= 0 || id >= KeyBindingCount) return;
    KeyBinding& b = KeyBindings[id];
    b.joyLatch = 1;
    const Keystroke& k = b.keys[0];
    unsigned char saved[256];
    // The key state is lent out: the handler sees the command's keystroke as held, and the real
    // state is put back afterwards so that no later test sees the borrowed keys.
    for (int i = 0; i < 256; ++i) saved[i] = KeyState[i];
    if (k.key > 0 && k.key < 256) KeyState[k.key] = 0x80;
    if (k.shift) KeyState[KeyCode::LeftShift] = 0x80;
    if (k.ctrl) KeyState[KeyCode::LeftCtrl] = 0x80;
    if (k.alt) KeyState[KeyCode::LeftAlt] = 0x80;
    if (!CommandsBlocked() && TheInputServices.handleHeldFlightCommands)
        TheInputServices.handleHeldFlightCommands();
    for (int i = 0; i < 256; ++i) KeyState[i] = saved[i];
}

int FindJoystickButtonCommand(int button) {
    // Commands with no button carry joyButton 0, so looking up 0 would match one of them.
    if (button <= 0) return 0;
    int shiftHeld = JoystickButtonState(10) ? 1 : 0;
    for (int id = 0; id < KeyBindingCount; ++id)
        if (KeyBindings[id].joyButton == button && KeyBindings[id].joyShift == shiftHeld) return id;
    return 0;
}

void UpdateJoystickButtons(const JoystickStateRecord& state) {
    for (int button = 1; button <= 10; ++button) {
        if (button == 9) continue;
        bool down = (state.buttons & (1 << (button - 1))) != 0;
        // Buttons 1 and 2 stay in phase 1 while held; the others go to 2 on the second poll.
        if (button <= 2)
            gButtonPhase[button] = down ? 1 : 0;
        else
            gButtonPhase[button] = !down ? 0 : (gButtonPhase[button] ? 2 : 1);
    }
}

int JoystickButtonState(int button) {
    if (button < 1 || button > 10 || button == 9) return 0;
    return gButtonPhase[button] ? 1 : 0;
}

int JoystickButtonPhase(int button) {
    if (button < 1 || button > 10 || button == 9) return 0;
    return gButtonPhase[button];
}

void ResetJoystickButtonHistory() {
    for (int button = 1; button <= 8; ++button) gButtonPhase[button] = 0;
    gButtonPhase[10] = 2;
}

JoystickStateRecord& GetJoystickState() { return gJoystickState; }

void CopyJoystickState(JoystickStateRecord* destination) {
    if (destination) *destination = gJoystickState;
}
