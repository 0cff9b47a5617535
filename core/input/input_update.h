#pragma once
// The per-pass input dispatch and the multiplayer chat entry.

enum : int {
    ChatMaxLength = 99,
    ChatEventCode = 0x2000e,
    ChatEventLength = 132,
    ChatToAll = -1,
    ChatToFriendly = -2,
    ChatToEnemy = -3,
    ChatToTarget = -4,
};

struct ChatEntryState {
    int active;
    int recipientChosen;
    int recipient;  // ChatTo* or a player slot 0..7
    int sending;
    char text[ChatMaxLength + 1];
    int length;
};
extern ChatEntryState ChatEntry;

// Mouse buttons held (bit 1 left, bit 2 right), read by the camera, and the
// per-pass mouse word.
extern int MouseHeldButtons;
extern int MousePassButtons;

// Counts skipped cinemas.
extern int CinemaSkipCount;

int ChatEntryActive();
// Starts the chat entry (the PlayerEnterText command).
void BeginChatEntry();
// One key of the chat entry (scan code of a down event, 0 for up).
void ChatEntryKey(int key, int shift);

// Once per main-loop pass except in the mission-start mode.
void UpdateInput();

// Application deactivation (0) unacquires the keyboard, mouse and
// force-feedback devices; activation (1) reacquires them and resets the
// keyboard state.
void SetInputDevicesActive(int active);
