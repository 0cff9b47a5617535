/*
 * Turns keyboard device reads into a table of held keys, a modifier mask and queued key events.
 * PollKeyboard does the main work: it takes a snapshot of the key state, drains the buffered
 * presses and releases in order, then makes repeats from the deadlines those presses set.
 * CreateKeyboardDevice has to succeed first, because a poll without a device returns 0 and changes
 * nothing. Translating a scan code to a character is a separate table lookup that uses none of
 * this state.
 */
#include "core/input/keyboard.h"

#include <algorithm>
#include <cstring>

#include "core/input/input_queue.h"
#include "core/input/key_map.h"
#include "platform/input/input_devices.h"
#include "platform/input/key_codes.h"
#include "platform/win/clock.h"

// Indexed by scan code; bit 0x80 is set while the key is held.
unsigned char KeyState[256];
// Clock time in milliseconds at which a held key fires again; 0 means no repeat is pending.
uint32_t KeyRepeatDeadline[256];
// Follows the buffered events in order, so a queued key carries the modifiers held at that point
// in the sequence, not those held at the end of the poll.
int KeyModifiers = 0;
int InputAppActive = 1;

namespace {

bool gDeviceCreated = false;
// Kept apart from gDeviceCreated: if the device cannot be created after the system started, a
// retry skips the start and a release still stops the system.
bool gSystemStarted = false;
KeyboardClock gClock = nullptr;

uint32_t Now() { return gClock ? gClock() : MillisecondTicks(); }

int ModifierBit(int code) {
    switch (code) {
    case KeyCode::LeftCtrl: return ModLeftCtrl;
    case KeyCode::RightCtrl: return ModRightCtrl;
    case KeyCode::LeftAlt: return ModLeftAlt;
    case KeyCode::RightAlt: return ModRightAlt;
    case KeyCode::LeftShift: return ModLeftShift;
    case KeyCode::RightShift: return ModRightShift;
    default: return 0;
    }
}

void PushKeyEvent(int code, int flag) {
    // Packs the scan code into the low byte and the modifiers into bits 8 to 13, with the down or
    // up flag added.
    GUIPushInputEvent({GUIInputKey, (code & 0xFF) | (KeyModifiers & 0x3F00) | flag, 0});
}

struct CharRow {
    unsigned char code;
    char plain;
    char shifted;
};

// The shifted column follows the US layout. Keypad digits repeat the same character, so Shift does
// not alter them.
const CharRow kCharacters[] = {
    {KeyCode::A, 'a', 'A'}, {KeyCode::B, 'b', 'B'}, {KeyCode::C, 'c', 'C'}, {KeyCode::D, 'd', 'D'},
    {KeyCode::E, 'e', 'E'}, {KeyCode::F, 'f', 'F'}, {KeyCode::G, 'g', 'G'}, {KeyCode::H, 'h', 'H'},
    {KeyCode::I, 'i', 'I'}, {KeyCode::J, 'j', 'J'}, {KeyCode::K, 'k', 'K'}, {KeyCode::L, 'l', 'L'},
    {KeyCode::M, 'm', 'M'}, {KeyCode::N, 'n', 'N'}, {KeyCode::O, 'o', 'O'}, {KeyCode::P, 'p', 'P'},
    {KeyCode::Q, 'q', 'Q'}, {KeyCode::R, 'r', 'R'}, {KeyCode::S, 's', 'S'}, {KeyCode::T, 't', 'T'},
    {KeyCode::U, 'u', 'U'}, {KeyCode::V, 'v', 'V'}, {KeyCode::W, 'w', 'W'}, {KeyCode::X, 'x', 'X'},
    {KeyCode::Y, 'y', 'Y'}, {KeyCode::Z, 'z', 'Z'},
    {KeyCode::Digit1, '1', '!'}, {KeyCode::Digit2, '2', '@'}, {KeyCode::Digit3, '3', '#'},
    {KeyCode::Digit4, '4', '$'}, {KeyCode::Digit5, '5', '%'}, {KeyCode::Digit6, '6', '^'},
    {KeyCode::Digit7, '7', '&'}, {KeyCode::Digit8, '8', '*'}, {KeyCode::Digit9, '9', '('},
    {KeyCode::Digit0, '0', ')'},
    {KeyCode::Minus, '-', '_'}, {KeyCode::Equals, '=', '+'}, {KeyCode::LeftBracket, '[', '{'},
    {KeyCode::RightBracket, ']', '}'}, {KeyCode::Semicolon, ';', ':'},
    {KeyCode::Apostrophe, '\'', '"'}, {KeyCode::Comma, ',', '<'}, {KeyCode::Period, '.', '>'},
    {KeyCode::Slash, '/', '?'}, {KeyCode::Backslash, '\\', '|'}, {KeyCode::Grave, '`', '~'},
    {KeyCode::Numpad0, '0', '0'}, {KeyCode::Numpad1, '1', '1'}, {KeyCode::Numpad2, '2', '2'},
    {KeyCode::Numpad3, '3', '3'}, {KeyCode::Numpad4, '4', '4'}, {KeyCode::Numpad5, '5', '5'},
    {KeyCode::Numpad6, '6', '6'}, {KeyCode::Numpad7, '7', '7'}, {KeyCode::Numpad8, '8', '8'},
    {KeyCode::Numpad9, '9', '9'},
    {KeyCode::Space, ' ', ' '}, {KeyCode::Enter, '\r', '\r'}, {KeyCode::NumpadEnter, '\r', '\r'},
};

}  // namespace

void SetKeyboardClock(KeyboardClock clock) { gClock = clock; }

int CreateKeyboardDevice() {
    if (gDeviceCreated) return 1;
    if (!gSystemStarted) {
        if (!InputSystemStart()) return 0;
        gSystemStarted = true;
    }
    if (!InputKeyboardCreate(KeyboardBufferSize)) return 0;
    gDeviceCreated = true;
    // The result can be ignored, since PollKeyboard acquires again when a read reports
    // InputNotAcquired.
    InputKeyboardAcquire();
    ResetKeyboardState();
    return 1;
}

void ReleaseKeyboardDevice() {
    if (gDeviceCreated) {
        InputKeyboardUnacquire();
        InputKeyboardRelease();
        gDeviceCreated = false;
    }
    if (gSystemStarted) {
        InputSystemStop();
        gSystemStarted = false;
    }
}

void UnacquireKeyboardDevice() {
    if (gDeviceCreated) InputKeyboardUnacquire();
}

void ResetKeyboardState() {
    std::memset(KeyState, 0, sizeof KeyState);
    std::memset(KeyRepeatDeadline, 0, sizeof KeyRepeatDeadline);
    KeyModifiers = 0;
    // Every key counts as up now, so no command waits for a release any
    // more: a key let go while a screen had the keyboard (Shift+Q under the
    // exit box) would otherwise hold its command back in the next flight.
    for (KeyBinding& b : KeyBindings) b.pressLatch = 0;
    if (gDeviceCreated) GUIFlushInputEvents();
}

int PollKeyboard() {
    if (!gDeviceCreated || !InputAppActive) return 0;
    InputPumpEvents();
    int r = InputKeyboardGetState(KeyState);
    if (r == InputNotAcquired) {
        if (!InputKeyboardAcquire()) return 0;
        r = InputKeyboardGetState(KeyState);
    }
    if (r < 0) return 0;

    uint32_t now = Now();
    InputDeviceEvent events[KeyboardBufferSize];
    int count = 0;
    // Asks for no more events than the GUI queue has room for at this moment.
    int room = std::min(GUIInputEventRoom(), static_cast<int>(KeyboardBufferSize));
    r = InputKeyboardGetData(events, room, &count);
    if (r == InputNotAcquired && InputKeyboardAcquire()) r = InputKeyboardGetData(events, room, &count);
    if (r < 0) count = 0;  // an overflow is accepted: the events read still count

    for (int i = 0; i < count; ++i) {
        int code = events[i].code & 0xFF;
        bool down = (events[i].value & 0x80) != 0;
        // Modifier keys only change the mask; they queue no event and never repeat.
        if (int bit = ModifierBit(code)) {
            KeyModifiers = down ? (KeyModifiers | bit) : (KeyModifiers & ~bit);
            continue;
        }
        if (down) {
            KeyRepeatDeadline[code] = now + KeyRepeatDelayMs;
            PushKeyEvent(code, KeyEventDown);
        } else {
            KeyRepeatDeadline[code] = 0;
            PushKeyEvent(code, KeyEventUp);
        }
    }

    // The game's own repeat: held keys fire again once their deadline passed.
    for (int code = 0; code < 256; ++code) {
        uint32_t deadline = KeyRepeatDeadline[code];
        // The signed difference survives the clock wrapping: with now 5 and deadline 0xFFFFFFFB it
        // is 10, so the repeat is due, though now is the smaller number.
        if (deadline == 0 || static_cast<int32_t>(now - deadline) < 0) continue;
        if (KeyState[code] & 0x80) {
            PushKeyEvent(code, KeyEventDown);
            // Counted from now, not from the old deadline, so a late poll gives one repeat instead
            // of a burst.
            KeyRepeatDeadline[code] = now + KeyRepeatIntervalMs;
        } else {
            KeyRepeatDeadline[code] = 0;  // released while the device missed the up event
        }
    }
    return 1;
}

int KeyToCharacter(int scanCode, int modifiers) {
    bool shifted = (modifiers & ModShift) != 0;
    for (const CharRow& row : kCharacters)
        if (row.code == scanCode) return shifted ? row.shifted : row.plain;
    // Keys without a row, such as the modifiers, give 0.
    return 0;
}
