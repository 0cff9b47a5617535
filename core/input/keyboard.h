#pragma once
// The keyboard device: the 256-byte key state, the modifier word, the
// game's own key repeat and the key events it hands to the GUI input queue.
//
// Key event word (the code of a GUI key event): bits 0-7 the scan code,
// bits 8-13 the modifier word, 0x4000 key down (also repeats), 0x8000 up.

#include <cstdint>

enum : int {
    ModLeftShift = 0x100,
    ModRightShift = 0x200,
    ModLeftCtrl = 0x400,
    ModRightCtrl = 0x800,
    ModLeftAlt = 0x1000,
    ModRightAlt = 0x2000,
    ModShift = ModLeftShift | ModRightShift,
    ModCtrl = ModLeftCtrl | ModRightCtrl,
    ModAlt = ModLeftAlt | ModRightAlt,
    KeyEventDown = 0x4000,
    KeyEventUp = 0x8000,
    KeyboardBufferSize = 64,
    KeyRepeatDelayMs = 250,
    KeyRepeatIntervalMs = 50,
};

extern unsigned char KeyState[256];       // bit 7 set while down
extern uint32_t KeyRepeatDeadline[256];   // ms, 0 while up
extern int KeyModifiers;
// Mirrors the application's active flag; nothing is read while it is 0.
extern int InputAppActive;

// The millisecond clock of the key repeat; null restores the system clock.
using KeyboardClock = uint32_t (*)();
void SetKeyboardClock(KeyboardClock clock);

int CreateKeyboardDevice();
void ReleaseKeyboardDevice();
// 1 when the device was read this call.
int PollKeyboard();
void ResetKeyboardState();
// Unacquire on deactivation; the next poll acquires again.
void UnacquireKeyboardDevice();

// Typed character of a key (US layout), 0 for keys without one.
int KeyToCharacter(int scanCode, int modifiers);

// 1 while the key is down in the key state.
inline int KeyDown(int scanCode) {
    return scanCode > 0 && scanCode < 256 && (KeyState[scanCode] & 0x80) != 0;
}
