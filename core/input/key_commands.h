#pragma once
// Command tests for the in-flight handlers (does this key event fire a
// command, is a command held), joystick buttons as commands, and the
// registration points through which the input code reaches its neighbours
// until they exist: the in-flight command handlers and the world state the
// dispatch asks about.

enum : int {
    ModeShell = 1,
    ModeFlight = 3,
    ModeMissionStart = 4,
    ModeGuiScreen = 8,
};

// What the input dispatch needs of the rest of the game. Every member may be
// null: a null query answers 0 (or "none"), a null action does nothing.
struct InputServices {
    // In-flight command handlers: one call runs the misc, view, flight and
    // screen handlers with a key event (key 0 for a release).
    void (*handleCommandKey)(int key, int shift, int ctrl, int alt);
    void (*handleHeldFlightCommands)();
    void (*drawPlayerAmmoTexts)();
    void (*printAt)(const char* text, int x, int y);
    int (*fontHeight)();
    int (*currentMode)();
    int (*playerPresent)();
    int (*playerPilotActive)();
    int (*playerEntityId)();
    int (*playerSide)();
    int (*targetIsAircraft)();
    const char* (*targetName)();
    int (*cockpitView)();
    int (*editModeOn)();
    void (*editModeKey)(int key, int shift, int ctrl, int alt);
    int (*cinemaRunning)();
    int (*cinemaSkippable)();
    float (*cinemaSeconds)();  // game time since the cinema began
    void (*leaveCinema)();
    // Posts a world event; destination -1 all peers and the local queue,
    // otherwise a player slot.
    void (*postWorldEvent)(int code, const void* payload, int length, int destination);
};
extern InputServices TheInputServices;

struct JoystickStateRecord {
    int x, y, throttle, rudder; // -256..256
    int hat;                    // key code 200, 205, 208, 203 or 0
    int buttons;                // bit n-1 for button n; bit 9 the joystick-shift button
};

enum : int { JoystickShiftBit = 1 << 9 };

// 1 when the key event fires the command; a held key fires once until all
// keys of the command were released.
int MatchCommandKey(int id, int key, int shift, int ctrl, int alt);
int IsCommandHeld(int id);
void FireCommand(int id);
void FireHeldCommand(int id);
int FindJoystickButtonCommand(int button);

void UpdateJoystickButtons(const JoystickStateRecord& state);
// 1 while button 1..8 is down; the joystick-shift button as 10.
int JoystickButtonState(int button);
// The phase of a button: 0 up, 1 pressed this poll, 2 held.
int JoystickButtonPhase(int button);
// A new session's button history: buttons 1 to 8 up, so a button held
// through the start counts as pressed at the first poll; the joystick-shift
// button as held, so it shifts without counting as a press.
void ResetJoystickButtonHistory();
JoystickStateRecord& GetJoystickState();
void CopyJoystickState(JoystickStateRecord* destination);
