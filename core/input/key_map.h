#pragma once
// Named player commands, their key and joystick-button bindings, the
// defaults, the joystick-button presets and the key-map file "vrnkeys.txt".

#include <cstdio>
#include <string>

enum : int {
    KeyBindingCount = 144,
    KeystrokesPerBinding = 4,
    JoystickButtonNames = 10,
};

// Command ids the in-flight handlers test. Named commands appear in the
// key-map file; the others have fixed bindings.
enum PlayerCommandId : int {
    CmdTrackView = 1, CmdChaseView = 2, CmdVirtualView = 3, CmdLeftView = 4, CmdRightView = 5,
    CmdBackView = 7, CmdSnapViewHatSel = 8, CmdNextAirEntity = 9, CmdNextGroundEntity = 10,
    CmdNextCulturalEntity = 11, CmdNextBridge = 12, CmdNextAirEntityExtra = 13,
    CmdNextGroundEntityExtra = 14, CmdNextCulturalEntityExtra = 15, CmdLockHead = 16,
    CmdYawHeadLeft = 17, CmdYawHeadRight = 18, CmdYawHeadUp = 19, CmdYawHeadDown = 20,
    CmdPopUpInstruments = 21, CmdPopUpInstruments2 = 22, CmdPopUpInstruments3 = 23,
    CmdAllPopUps = 24, CmdNoPopUps = 25, CmdSavePopUps = 26, CmdSecond3DWindow = 27,
    CmdShiftSecondWindow = 28, CmdCockpitToggle = 29, CmdAutoPilotToggle = 30, CmdGearToggle = 31,
    CmdFlapRetract = 32, CmdFlapExtend = 33, CmdStabilityToggle = 34, CmdMethanolToggle = 35,
    CmdWeaponView = 36, CmdDropView = 37, CmdDropViewRep = 38, CmdDropViewPerm = 39,
    CmdLabelToggle = 40, CmdRevivePlane = 41, CmdDifficulty = 42, CmdJetisonFuel = 43,
    CmdJetisonAll = 44, CmdSwitchGuns = 45, CmdSwitchWeapons = 46, CmdFireSecondaryWeapon = 47,
    CmdFireMainGun = 48, CmdPlayerEnterText = 49, CmdQuitFlight = 50, CmdScreenCapture = 51,
    CmdZoomIn = 52, CmdZoomOut = 53, CmdBailOut = 54, CmdTextOnOffToggle = 55,
    CmdToggleStickyKeys = 56, CmdSwapViews = 57, CmdWaypointInfo = 58, CmdNextWaypoint = 59,
    CmdPreviousWaypoint = 60, CmdBrakes = 61, CmdEngineToggle = 62, CmdPlayerToWingman = 63,
    CmdPlayerToTarget = 64, CmdTargetToPlayer = 65, CmdInFlightMenu = 66, CmdRecallMessages = 67,
    CmdClosestOfType = 68, CmdAirInformation = 69, CmdGroundInformation = 70, CmdBugOut = 71,
    CmdTightFormation = 72, CmdLooseFormation = 73, CmdAirTargetPosition = 74,
    CmdGroundTargetPosition = 75, CmdWingAttackSpecific = 76, CmdWingAttackGeneric = 77,
    CmdReplyYes = 78, CmdReplyNo = 79, CmdBreakHigh = 80, CmdBreakLow = 81,
    CmdDeselectTarget = 82, CmdCentralTarget = 83, CmdNextVisibleTarget = 84,
    CmdPrevVisibleTarget = 85, CmdAirTarget = 86, CmdGroundTarget = 87, CmdStructralTarget = 88,
    CmdFriendlyAirTarget = 89, CmdFriendlyGroundTarget = 90, CmdFriendlyStructralTarget = 91,
    CmdIncreaseThrottle = 92, CmdDecreaseThrottle = 93, CmdZeroThrottle = 94,
    CmdQuarterThrottle = 95, CmdHalfThrottle = 96, CmdThreeQuarterThrottle = 97,
    CmdFullThrottle = 98, CmdRudderLeft = 99, CmdRudderRight = 100, CmdRollRight = 101,
    CmdRollLeft = 102, CmdPullUp = 103, CmdPushDown = 104, CmdResetSeat = 105,
    CmdShiftSeatForward = 106, CmdShiftSeatBack = 107, CmdShiftSeatUp = 108,
    CmdShiftSeatDown = 109, CmdShiftSeatLeft = 110, CmdShiftSeatRight = 111,
    CmdTimeCompressionFast = 112, CmdTimeCompressionSlow = 113, CmdStopTime = 114,
    CmdDebugPlane = 115, CmdDebugFontTest = 129, CmdQuitToWindows = 131,
};

struct Keystroke {
    int key;   // scan code, 0 none
    int shift; // 0/1
    int ctrl;
    int alt;
};

struct KeyBinding {
    Keystroke keys[KeystrokesPerBinding];
    int count;         // keystrokes in use, 0..4
    int joyButton;     // 0 none, 1..10
    int joyShift;      // 1: the button counts only with the joystick-shift button held
    int pressLatch;    // a key press fired the command; cleared when its keys are up
    int joyLatch;      // a joystick button keeps the command fired
};

extern KeyBinding KeyBindings[KeyBindingCount];

enum : int { KeyRowComment = 0, KeyRowCommand = 1 };

// One row of the key-map file, in file order; ends with a command row
// whose text is null.
struct KeyCommandRow {
    int kind;          // KeyRowComment or KeyRowCommand
    const char* text;  // command name, or the comment written unchanged
    int id;            // command id (command rows)
    const char* defaults; // default keystrokes, "||" between them
};
extern const KeyCommandRow KeyCommandTable[];

// Scan code of a key name (either name, any case), 0 when none.
int FindKeyByName(const char* name);
// First name of a key, null when the code has none.
const char* KeyName(int scanCode);

void SetKeyBinding(int id, int count, int shift0, int ctrl0, int alt0, int key0,
                   int shift1 = 0, int ctrl1 = 0, int alt1 = 0, int key1 = 0,
                   int shift2 = 0, int ctrl2 = 0, int alt2 = 0, int key2 = 0,
                   int shift3 = 0, int ctrl3 = 0, int alt3 = 0, int key3 = 0);
void SetJoystickButtonBinding(int id, int button);
// All defaults, then the joystick-button preset of the ButtonMapping setting.
void SetDefaultKeyBindings();
void ApplyJoystickButtonPreset(int row);

// Key map files larger than this are refused with a message (the defaults
// stay); the program's own key map is a few kilobytes.
constexpr long KeyMapMaxBytes = 1L << 20;

// The key map in the program folder. LoadKeyMap writes the defaults when the
// file is missing.
int LoadKeyMap();
int SaveKeyMap();
// The same on an explicit path (Windows-style or host).
int LoadKeyMapFrom(const char* path);
int SaveKeyMapTo(const char* path);

// The whole file as SaveKeyMap writes it.
std::string KeyMapText();
// Appends one command row's line.
void WriteKeyMapLine(std::string& out, const KeyCommandRow& row);

extern const char KeyMapHeader[];
