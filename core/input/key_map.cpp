// Key-map file "vrnkeys.txt", a text file edited by hand:
//   header comment lines ("//" ends a line's words), then one line per
//   command in table order:
//     <Name> TAB [JOY_SHIFT] TAB [JOYn] TAB <keystroke> [|| <keystroke> ...] ;
//   keystroke = [SHIFT] [CTRL] [ALT] <key name>, at most four per command.
// Words run across lines; a word that names no command is skipped.
#include "core/input/key_map.h"

#include <cstdio>
#include <cstring>

#include "core/text/file_helpers.h"
#include "core/resources/resource_manager.h"
#include "core/text/settings.h"
#include "core/text/text_reader.h"
#include "core/text/tokenizer.h"
#include "core/base/strings.h"
#include "platform/input/key_codes.h"
#include "platform/win/files.h"

// Command id of a command name (any case), 0 when none.
static int FindCommandByName(const char* name);

// Indexed by command id and shared by the input code: the tests in key_commands.cpp read
// keystrokes and buttons from here and keep their latches in the same entries. Replacing an entry
// therefore also clears its latches.
KeyBinding KeyBindings[KeyBindingCount];

namespace {

#define STARS "// ***************************************************************"
// Adjacent string literals join at compile time, so a heading becomes one constant text of rule,
// title and rule, each on its own line.
#define SECTION(text) "\n" STARS "\n" text "\n" STARS "\n"

}  // namespace

// Row order is the order of the written file. Comment rows are copied into it as they stand, and
// their lines are blank or start with // so that the reader passes over them. A command row gives
// the name, the id and default keystrokes in the syntax SetBindingFromText reads. The row with a
// null text ends the table and must stay last, since every walk stops there. No command may share
// its name with a key, because ReadKeystrokes tests for command names first.
const KeyCommandRow KeyCommandTable[] = {
    {KeyRowComment, SECTION("// System Control Keys"), 0, nullptr},
    {KeyRowCommand, "ScreenCapture", CmdScreenCapture, "CTRL PRINT_SCREEN"},
    {KeyRowComment, SECTION("// Flight Control Keys (For people without joysticks)"), 0, nullptr},
    {KeyRowCommand, "ZeroThrottle", CmdZeroThrottle, "1"},
    {KeyRowCommand, "QuarterThrottle", CmdQuarterThrottle, "2"},
    {KeyRowCommand, "HalfThrottle", CmdHalfThrottle, "3"},
    {KeyRowCommand, "ThreeQuarterThrottle", CmdThreeQuarterThrottle, "4"},
    {KeyRowCommand, "FullThrottle", CmdFullThrottle, "5"},
    {KeyRowCommand, "MethanolToggle", CmdMethanolToggle, "6"},
    {KeyRowCommand, "DecreaseThrottle", CmdDecreaseThrottle, "7"},
    {KeyRowCommand, "IncreaseThrottle", CmdIncreaseThrottle, "8"},
    {KeyRowComment, "\n", 0, nullptr},
    {KeyRowCommand, "RudderLeft", CmdRudderLeft, "<"},
    {KeyRowCommand, "RudderRight", CmdRudderRight, ">"},
    {KeyRowCommand, "RollLeft", CmdRollLeft, "LEFT_ARROW"},
    {KeyRowCommand, "RollRight", CmdRollRight, "RIGHT_ARROW"},
    {KeyRowCommand, "PullUp", CmdPullUp, "DOWN_ARROW"},
    {KeyRowCommand, "PushDown", CmdPushDown, "UP_ARROW"},
    {KeyRowComment, SECTION("// World/View Settings"), 0, nullptr},
    {KeyRowCommand, "TimeCompressionFast", CmdTimeCompressionFast, "c"},
    {KeyRowCommand, "TimeCompressionSlow", CmdTimeCompressionSlow, "SHIFT c"},
    {KeyRowCommand, "StopTime", CmdStopTime, "0"},
    {KeyRowCommand, "ZoomIn", CmdZoomIn, "+ || NUMPAD+"},
    {KeyRowCommand, "ZoomOut", CmdZoomOut, "- || NUMPAD-"},
    {KeyRowComment, "\n", 0, nullptr},
    {KeyRowCommand, "YawHeadLeft", CmdYawHeadLeft, "SHIFT LEFT_ARROW"},
    {KeyRowCommand, "YawHeadRight", CmdYawHeadRight, "SHIFT RIGHT_ARROW"},
    {KeyRowCommand, "YawHeadUp", CmdYawHeadUp, "SHIFT UP_ARROW"},
    {KeyRowCommand, "YawHeadDown", CmdYawHeadDown, "SHIFT DOWN_ARROW"},
    {KeyRowComment, "\n// Virtual Seat Offset Controls\n", 0, nullptr},
    {KeyRowCommand, "ResetSeat", CmdResetSeat, "SHIFT ALT UP_ARROW"},
    {KeyRowCommand, "ShiftSeatForward", CmdShiftSeatForward, "ALT LEFT_ARROW"},
    {KeyRowCommand, "ShiftSeatBack", CmdShiftSeatBack, "ALT RIGHT_ARROW"},
    {KeyRowCommand, "ShiftSeatUp", CmdShiftSeatUp, "ALT UP_ARROW"},
    {KeyRowCommand, "ShiftSeatDown", CmdShiftSeatDown, "ALT DOWN_ARROW"},
    {KeyRowCommand, "ShiftSeatLeft", CmdShiftSeatLeft, "ALT <"},
    {KeyRowCommand, "ShiftSeatRight", CmdShiftSeatRight, "ALT >"},
    {KeyRowComment, "\n// Views\n", 0, nullptr},
    {KeyRowCommand, "SnapViewHatSel", CmdSnapViewHatSel, "NUMPAD*"},
    {KeyRowCommand, "VirtualView", CmdVirtualView, "F1"},
    {KeyRowCommand, "BackView", CmdBackView, "F2"},
    {KeyRowCommand, "LeftView", CmdLeftView, "F3"},
    {KeyRowCommand, "RightView", CmdRightView, "F4"},
    {KeyRowCommand, "ChaseView", CmdChaseView, "F5"},
    {KeyRowCommand, "PlayerToWingman", CmdPlayerToWingman, "F6"},
    {KeyRowCommand, "PlayerToTarget", CmdPlayerToTarget, "F7"},
    {KeyRowCommand, "ClosestOfType", CmdClosestOfType, "ALT ENTER"},
    {KeyRowCommand, "TargetToPlayer", CmdTargetToPlayer, "SHIFT F7"},
    {KeyRowCommand, "WeaponView", CmdWeaponView, "F8"},
    {KeyRowCommand, "DropViewRep", CmdDropViewRep, "F9"},
    {KeyRowCommand, "DropView", CmdDropView, "SHIFT F9"},
    {KeyRowCommand, "DropViewPerm", CmdDropViewPerm, "ALT F9"},
    {KeyRowCommand, "TrackView", CmdTrackView, "F10"},
    {KeyRowComment, "\n// Picture-In-Picture\n", 0, nullptr},
    {KeyRowCommand, "SwapViews", CmdSwapViews, "F11"},
    {KeyRowCommand, "Second3DWindow", CmdSecond3DWindow, "F12"},
    {KeyRowCommand, "ShiftSecondWindow", CmdShiftSecondWindow, "SHIFT F12"},
    {KeyRowComment, SECTION("// Toggled Settings"), 0, nullptr},
    {KeyRowCommand, "AutoPilotToggle", CmdAutoPilotToggle, "a"},
    {KeyRowCommand, "AirTargetPosition", CmdAirTargetPosition, "SHIFT a"},
    {KeyRowCommand, "AirInformation", CmdAirInformation, "ALT a"},
    {KeyRowCommand, "Brakes", CmdBrakes, "b"},
    {KeyRowCommand, "BailOut", CmdBailOut, "SHIFT ALT b"},
    {KeyRowCommand, "BugOut", CmdBugOut, "ALT 5"},
    {KeyRowCommand, "LooseFormation", CmdLooseFormation, "ALT 4"},
    {KeyRowCommand, "Difficulty", CmdDifficulty, "SHIFT d"},
    {KeyRowCommand, "WingAttackSpecific", CmdWingAttackSpecific, "ALT 1"},
    {KeyRowCommand, "FlapExtend", CmdFlapExtend, "f"},
    {KeyRowCommand, "JetisonFuel", CmdJetisonFuel, "SHIFT f"},
    {KeyRowCommand, "JetisonAll", CmdJetisonAll, "ALT f"},
    {KeyRowCommand, "GearToggle", CmdGearToggle, "g"},
    {KeyRowCommand, "EngineToggle", CmdEngineToggle, "e"},
    {KeyRowCommand, "GroundTargetPosition", CmdGroundTargetPosition, "SHIFT g"},
    {KeyRowCommand, "GroundInformation", CmdGroundInformation, "ALT g"},
    {KeyRowCommand, "LockHead", CmdLockHead, "l"},
    {KeyRowCommand, "NextAirEntityExtra", CmdNextAirEntityExtra, "m"},
    {KeyRowCommand, "NextGroundEntityExtra", CmdNextGroundEntityExtra, "SHIFT m"},
    {KeyRowCommand, "NextCulturalEntityExtra", CmdNextCulturalEntityExtra, "ALT m"},
    {KeyRowCommand, "NextAirEntity", CmdNextAirEntity, "n"},
    {KeyRowCommand, "NextGroundEntity", CmdNextGroundEntity, "SHIFT n"},
    {KeyRowCommand, "NextBridge", CmdNextBridge, "CTRL n"},
    {KeyRowCommand, "NextCulturalEntity", CmdNextCulturalEntity, "ALT n"},
    {KeyRowCommand, "TightFormation", CmdTightFormation, "ALT 2"},
    {KeyRowCommand, "QuitFlight", CmdQuitFlight, "SHIFT q"},
    {KeyRowCommand, "RevivePlane", CmdRevivePlane, "ALT r"},
    {KeyRowCommand, "StabilityToggle", CmdStabilityToggle, "s"},
    {KeyRowCommand, "LabelToggle", CmdLabelToggle, "t"},
    {KeyRowCommand, "TextOnOffToggle", CmdTextOnOffToggle, "SHIFT t"},
    {KeyRowCommand, "FlapRetract", CmdFlapRetract, "v"},
    {KeyRowCommand, "WingAttackGeneric", CmdWingAttackGeneric, "ALT 3"},
    {KeyRowCommand, "ReplyYes", CmdReplyYes, "ALT 6"},
    {KeyRowCommand, "ReplyNo", CmdReplyNo, "ALT 7"},
    {KeyRowCommand, "BreakHigh", CmdBreakHigh, "ALT 8"},
    {KeyRowCommand, "BreakLow", CmdBreakLow, "ALT 9"},
    {KeyRowComment, SECTION("// Waypoint Management"), 0, nullptr},
    {KeyRowCommand, "NextWaypoint", CmdNextWaypoint, "w"},
    {KeyRowCommand, "PreviousWaypoint", CmdPreviousWaypoint, "q"},
    {KeyRowCommand, "WaypointInfo", CmdWaypointInfo, "ALT w"},
    {KeyRowComment, "\n// Pop-Up Instruments\n", 0, nullptr},
    {KeyRowCommand, "PopUpInstruments", CmdPopUpInstruments, "y"},
    {KeyRowCommand, "PopUpInstruments2", CmdPopUpInstruments2, "u"},
    {KeyRowCommand, "PopUpInstruments3", CmdPopUpInstruments3, "i"},
    {KeyRowCommand, "NoPopUps", CmdNoPopUps, "SHIFT u"},
    {KeyRowCommand, "AllPopUps", CmdAllPopUps, "SHIFT y"},
    {KeyRowCommand, "SavePopUps", CmdSavePopUps, "SHIFT i"},
    {KeyRowComment, "\n// Targetting\n", 0, nullptr},
    {KeyRowCommand, "AirTarget", CmdAirTarget, "h"},
    {KeyRowCommand, "GroundTarget", CmdGroundTarget, "j"},
    {KeyRowCommand, "StructralTarget", CmdStructralTarget, "k"},
    {KeyRowCommand, "FriendlyAirTarget", CmdFriendlyAirTarget, "SHIFT h"},
    {KeyRowCommand, "FriendlyGroundTarget", CmdFriendlyGroundTarget, "SHIFT j"},
    {KeyRowCommand, "FriendlyStructralTarget", CmdFriendlyStructralTarget, "SHIFT k"},
    {KeyRowCommand, "DeselectTarget", CmdDeselectTarget, ";"},
    {KeyRowCommand, "CentralTarget", CmdCentralTarget, "'"},
    {KeyRowCommand, "NextVisibleTarget", CmdNextVisibleTarget, "ENTER"},
    {KeyRowCommand, "PrevVisibleTarget", CmdPrevVisibleTarget, "SHIFT ENTER"},
    {KeyRowComment, "\n", 0, nullptr},
    {KeyRowCommand, "PlayerEnterText", CmdPlayerEnterText, "TILDE"},
    {KeyRowCommand, "ToggleStickyKeys", CmdToggleStickyKeys, "NUMPAD/"},
    {KeyRowCommand, "SwitchGuns", CmdSwitchGuns, "["},
    {KeyRowCommand, "SwitchWeapons", CmdSwitchWeapons, "]"},
    {KeyRowCommand, "FireMainGun", CmdFireMainGun, "TAB"},
    {KeyRowCommand, "FireSecondaryWeapon", CmdFireSecondaryWeapon, "SPACE"},
    {KeyRowCommand, "CockpitToggle", CmdCockpitToggle, "BACKSPACE"},
    {KeyRowCommand, "InFlightMenu", CmdInFlightMenu, "ESC"},
    {KeyRowCommand, "RecallMessages", CmdRecallMessages, "ALT l"},
    {KeyRowComment, SECTION("// Debug Keys"), 0, nullptr},
    {KeyRowCommand, "Debug_Plane", CmdDebugPlane, "ALT p"},
    {KeyRowCommand, "QuitToWindows", CmdQuitToWindows, "SHIFT ALT q"},
    {KeyRowCommand, "Debug_FontTest", CmdDebugFontTest, "CTRL f"},
    {KeyRowCommand, nullptr, 0, nullptr},
};

// Written at the top of each saved key map. Every line that holds words starts with //, so none of
// them is read back as a command or key when the file is loaded.
const char KeyMapHeader[] =
    "// VRN Command Mappings\n"
    "// To restore defaults, simply remove this file.\n"
    "//\n"
    "// Format is: (JoyMod) (JoyButton) <(KeyMods) (ActualKey)> || <(KeyMods) (ActualKey)> ... ;\n"
    "// Note that you can have up to FOUR different keystrokes per command. Remember to leave\n"
    "// a space between the last key and the semicolon, or the semicolon will be read in as part of\n"
    "// the key.\n"
    "// JoyMod = JOY_SHIFT\n"
    "// JoyButton = JOY1, JOY2, JOY3, ... JOY8\n"
    "// KeyMods = SHIFT, CONTROL, ALT (if more than 1 used, they must appear in that order)\n"
    "//\n"
    "\n";

namespace {

// One key with its spelling in the key map. FindKeyByName goes from name to code and KeyName from
// code to name, so one row serves both loading and saving.
struct KeyNameRow {
    const char* name;
    // A second spelling accepted on reading, or null. Saving uses the first one: a file with COMMA
    // is written back with <.
    const char* second;
    int code;
};

// Letters, digits and function keys first, then the named keys.
const KeyNameRow kKeyNames[] = {
    {"a", nullptr, KeyCode::A}, {"b", nullptr, KeyCode::B}, {"c", nullptr, KeyCode::C},
    {"d", nullptr, KeyCode::D}, {"e", nullptr, KeyCode::E}, {"f", nullptr, KeyCode::F},
    {"g", nullptr, KeyCode::G}, {"h", nullptr, KeyCode::H}, {"i", nullptr, KeyCode::I},
    {"j", nullptr, KeyCode::J}, {"k", nullptr, KeyCode::K}, {"l", nullptr, KeyCode::L},
    {"m", nullptr, KeyCode::M}, {"n", nullptr, KeyCode::N}, {"o", nullptr, KeyCode::O},
    {"p", nullptr, KeyCode::P}, {"q", nullptr, KeyCode::Q}, {"r", nullptr, KeyCode::R},
    {"s", nullptr, KeyCode::S}, {"t", nullptr, KeyCode::T}, {"u", nullptr, KeyCode::U},
    {"v", nullptr, KeyCode::V}, {"w", nullptr, KeyCode::W}, {"x", nullptr, KeyCode::X},
    {"y", nullptr, KeyCode::Y}, {"z", nullptr, KeyCode::Z},
    {"0", nullptr, KeyCode::Digit0}, {"1", nullptr, KeyCode::Digit1}, {"2", nullptr, KeyCode::Digit2},
    {"3", nullptr, KeyCode::Digit3}, {"4", nullptr, KeyCode::Digit4}, {"5", nullptr, KeyCode::Digit5},
    {"6", nullptr, KeyCode::Digit6}, {"7", nullptr, KeyCode::Digit7}, {"8", nullptr, KeyCode::Digit8},
    {"9", nullptr, KeyCode::Digit9},
    {"F1", nullptr, KeyCode::F1}, {"F2", nullptr, KeyCode::F2}, {"F3", nullptr, KeyCode::F3},
    {"F4", nullptr, KeyCode::F4}, {"F5", nullptr, KeyCode::F5}, {"F6", nullptr, KeyCode::F6},
    {"F7", nullptr, KeyCode::F7}, {"F8", nullptr, KeyCode::F8}, {"F9", nullptr, KeyCode::F9},
    {"F10", nullptr, KeyCode::F10}, {"F11", nullptr, KeyCode::F11}, {"F12", nullptr, KeyCode::F12},
    {"LEFT_ARROW", nullptr, KeyCode::Left}, {"UP_ARROW", nullptr, KeyCode::Up},
    {"DOWN_ARROW", nullptr, KeyCode::Down}, {"RIGHT_ARROW", nullptr, KeyCode::Right},
    {"NUM_LOCK", nullptr, KeyCode::NumLock},
    {"NUMPAD0", nullptr, KeyCode::Numpad0}, {"NUMPAD1", nullptr, KeyCode::Numpad1},
    {"NUMPAD2", nullptr, KeyCode::Numpad2}, {"NUMPAD3", nullptr, KeyCode::Numpad3},
    {"NUMPAD4", nullptr, KeyCode::Numpad4}, {"NUMPAD5", nullptr, KeyCode::Numpad5},
    {"NUMPAD6", nullptr, KeyCode::Numpad6}, {"NUMPAD7", nullptr, KeyCode::Numpad7},
    {"NUMPAD8", nullptr, KeyCode::Numpad8}, {"NUMPAD9", nullptr, KeyCode::Numpad9},
    {"NUMPAD-", nullptr, KeyCode::NumpadMinus}, {"NUMPAD+", nullptr, KeyCode::NumpadPlus},
    {"NUMPAD/", nullptr, KeyCode::NumpadDivide}, {"NUMPAD*", nullptr, KeyCode::NumpadMultiply},
    {"NUMPAD.", nullptr, KeyCode::NumpadPeriod}, {"NUMPAD_ENTER", nullptr, KeyCode::NumpadEnter},
    {"BACKSPACE", nullptr, KeyCode::Backspace}, {"ENTER", nullptr, KeyCode::Enter},
    {"SCROLL_LOCK", nullptr, KeyCode::ScrollLock}, {"PRINT_SCREEN", nullptr, KeyCode::PrintScreen},
    {"ESC", nullptr, KeyCode::Escape}, {"TAB", nullptr, KeyCode::Tab},
    {"SPACE", nullptr, KeyCode::Space}, {"'", nullptr, KeyCode::Apostrophe},
    {"[", nullptr, KeyCode::LeftBracket}, {"]", nullptr, KeyCode::RightBracket},
    {"\\", nullptr, KeyCode::Backslash}, {"TILDE", "ACCENT", KeyCode::Grave},
    {"/", "?", KeyCode::Slash}, {"<", "COMMA", KeyCode::Comma}, {">", "PERIOD", KeyCode::Period},
    {"+", "=", KeyCode::Equals}, {"-", "_", KeyCode::Minus}, {";", ":", KeyCode::Semicolon},
};

// The position gives the button number less one: JOY1 at index 0 is button 1.
const char* const kJoystickButtonNames[JoystickButtonNames] = {
    "JOY1", "JOY2", "JOY3", "JOY4", "JOY5", "JOY6", "JOY7", "JOY8", "JOY9", "JOY10"};

// Fixed bindings of the unnamed command ids.
const struct {
    // Ids with no row in KeyCommandTable are neither written by KeyMapText nor found by name on
    // loading, so these keystrokes hold whatever the file says.
    int id;
    const char* keys;
} kFixedBindings[] = {
    {116, "CTRL 5"}, {117, "CTRL l"}, {118, "CTRL e"}, {119, "CTRL m"}, {120, "CTRL TAB"},
    {121, "CTRL v"}, {123, "CTRL ["}, {124, "ALT ["}, {125, "CTRL ]"}, {126, "ALT ]"},
    {127, "CTRL d"}, {128, "CTRL t"}, {130, "ALT o"}, {132, "CTRL c"}, {133, "CTRL x"},
    {134, "CTRL z"}, {135, "CTRL NUMPAD8"}, {136, "CTRL NUMPAD2"}, {137, "CTRL NUMPAD4"},
    {138, "CTRL NUMPAD6"}, {139, "ALT NUMPAD8"}, {140, "ALT NUMPAD2"}, {141, "ALT NUMPAD4"},
    {142, "ALT NUMPAD6"}, {143, "CTRL ALT b"},
};

// Joystick-button presets: the commands of buttons 1 to 8 (no shifted ones).
const int kPresets[8][8] = {
    {CmdFireMainGun, CmdFireSecondaryWeapon, CmdVirtualView, CmdLockHead, CmdCockpitToggle,
     CmdLabelToggle, CmdTrackView, CmdDropView},
    {CmdFireMainGun, CmdFireSecondaryWeapon, CmdVirtualView, CmdLockHead, CmdCockpitToggle,
     CmdLabelToggle, CmdTrackView, CmdDropView},
    {CmdVirtualView, CmdLockHead, CmdCockpitToggle, CmdLabelToggle, CmdTrackView, CmdDropView,
     CmdFireSecondaryWeapon, CmdFireMainGun},
    {CmdVirtualView, CmdLockHead, CmdCockpitToggle, CmdLabelToggle, CmdTrackView, CmdDropView,
     CmdFireSecondaryWeapon, CmdFireMainGun},
    {CmdFireMainGun, CmdLockHead, 0, 0, 0, 0, 0, 0},
    {CmdFireMainGun, CmdLockHead, 0, 0, 0, 0, 0, 0},
    {CmdFireMainGun, CmdFireSecondaryWeapon, CmdLockHead, CmdVirtualView, CmdTrackView,
     CmdCockpitToggle, 0, 0},
    {CmdFireMainGun, CmdVirtualView, CmdFireSecondaryWeapon, CmdLockHead, 0, 0, 0, 0},
};

// Saving writes CTRL, while the file header names the modifier CONTROL, so both are accepted.
bool IsCtrlWord(const char* w) { return EqualNoCase(w, "CTRL") || EqualNoCase(w, "CONTROL"); }

// Counts from 1 so that 0 can mean that the word is no button name, which LoadKeyMapFrom relies on
// to tell a button from the first keystroke.
int JoystickButtonByName(const char* name) {
    for (int i = 0; i < JoystickButtonNames; ++i)
        if (EqualNoCase(name, kJoystickButtonNames[i])) return i + 1;
    return 0;
}

// Drops the joystick button and the latches along with the keystrokes.
void ClearBinding(int id) { KeyBindings[id] = KeyBinding{}; }

// Sets a binding from constant keystroke text ("SHIFT ALT b || F1").
void SetBindingFromText(int id, const char* text) {
    // The binding starts empty, so the keystrokes in text replace the former ones and never add to
    // them.
    ClearBinding(id);
    Tokenizer tok;
    tok.SetLine(text);
    KeyBinding& b = KeyBindings[id];
    Keystroke ks{};
    char word[Tokenizer::DefaultTokenSize];
    for (;;) {
        // The word is used before r is tested, so a last word that arrives together with a
        // negative result still counts.
        int32_t r = tok.NextToken(word, sizeof word);
        if (!word[0]) break;
        if (EqualNoCase(word, "||")) {
            // Modifiers belong to one keystroke: in "SHIFT a || b" the separator clears shift, so
            // b is bound plain.
            ks = Keystroke{};
        } else if (EqualNoCase(word, "SHIFT")) {
            ks.shift = 1;
        } else if (IsCtrlWord(word)) {
            ks.ctrl = 1;
        } else if (EqualNoCase(word, "ALT")) {
            ks.alt = 1;
        } else if (b.count < KeystrokesPerBinding) {
            // The key name completes the keystroke. "SHIFT ALT q" sets shift and alt first, then
            // stores them with the code of q as one entry; an entry beyond KeystrokesPerBinding is
            // dropped.
            ks.key = FindKeyByName(word);
            b.keys[b.count++] = ks;
        }
        if (r < 0) break;
    }
}

void AppendText(std::string& out, const char* s) { out += s; }

}  // namespace

int FindCommandByName(const char* name) {
    if (!name || !*name) return 0;
    // Comment rows are skipped, as their text is prose and not a name. Since 0 stands for no
    // command, a row with id 0 could not be told from a miss.
    for (const KeyCommandRow* row = KeyCommandTable; row->text || row->kind != KeyRowCommand; ++row)
        if (row->kind == KeyRowCommand && EqualNoCase(row->text, name)) return row->id;
    return 0;
}

// Case does not matter, so A and a are the same key and a shifted letter needs the word SHIFT. The
// result 0 means that no key has this name; ReadKeystrokes binds nothing then.
int FindKeyByName(const char* name) {
    if (!name || !*name) return 0;
    for (const KeyNameRow& row : kKeyNames)
        if (EqualNoCase(row.name, name) || (row.second && EqualNoCase(row.second, name))) return row.code;
    return 0;
}

// Gives the first spelling, which FindKeyByName turns back into the same code, so a saved key
// reads back unchanged. Codes missing from the table give null, and WriteKeyMapLine has to handle
// that.
const char* KeyName(int scanCode) {
    for (const KeyNameRow& row : kKeyNames)
        if (row.code == scanCode) return row.name;
    return nullptr;
}

// Replaces the entry as a whole, so the joystick button is lost and has to be set afterwards with
// SetJoystickButtonBinding. count is held to 0..KeystrokesPerBinding, and given keystrokes past it
// are ignored: with count 1 only key0 and its modifiers are stored.
void SetKeyBinding(int id, int count, int shift0, int ctrl0, int alt0, int key0, int shift1,
                   int ctrl1, int alt1, int key1, int shift2, int ctrl2, int alt2, int key2,
                   int shift3, int ctrl3, int alt3, int key3) {
    if (id < 0 || id >= KeyBindingCount) return;
    if (count < 0) count = 0;
    if (count > KeystrokesPerBinding) count = KeystrokesPerBinding;
    const Keystroke given[4] = {{key0, shift0, ctrl0, alt0}, {key1, shift1, ctrl1, alt1},
                                {key2, shift2, ctrl2, alt2}, {key3, shift3, ctrl3, alt3}};
    KeyBinding& b = KeyBindings[id];
    b = KeyBinding{};
    b.count = count;
    for (int i = 0; i < count; ++i) b.keys[i] = given[i];
}

// Keeps the keystrokes and binds the button unshifted. The button is not taken away from another
// command that has it: FindJoystickButtonCommand then picks the lower id.
void SetJoystickButtonBinding(int id, int button) {
    if (id < 0 || id >= KeyBindingCount) return;
    KeyBindings[id].joyButton = button;
    KeyBindings[id].joyShift = 0;
}

void ApplyJoystickButtonPreset(int row) {
    // All buttons are cleared first, so only those of the preset remain, and none for a row out of
    // range.
    for (KeyBinding& b : KeyBindings) {
        b.joyButton = 0;
        b.joyShift = 0;
    }
    if (row < 0 || row > 7) return;  // a preset number outside the table binds nothing
    // Button n is column n - 1, so row 6 gives button 3 to CmdLockHead. A 0 in the table leaves
    // the button without a command.
    for (int button = 1; button <= 8; ++button)
        if (int id = kPresets[row][button - 1]) SetJoystickButtonBinding(id, button);
}

// The order matters: SetBindingFromText empties an entry before filling it, button included, so
// the preset has to come last. LoadKeyMapFrom starts from this state, which is why commands the
// file omits still have their keys.
void SetDefaultKeyBindings() {
    for (int id = 0; id < KeyBindingCount; ++id) ClearBinding(id);
    for (const KeyCommandRow* row = KeyCommandTable; row->text; ++row)
        if (row->kind == KeyRowCommand) SetBindingFromText(row->id, row->defaults);
    for (const auto& fixed : kFixedBindings) SetBindingFromText(fixed.id, fixed.keys);
    ApplyJoystickButtonPreset(Settings.ButtonMapping);
}

// Writes one line in the form ReadKeystrokes expects. The tabs around the joystick fields are
// written even when the fields are empty, so ZoomIn with its defaults and no button gives the
// name, three tabs and "+ || NUMPAD+ ;".
void WriteKeyMapLine(std::string& out, const KeyCommandRow& row) {
    const KeyBinding& b = KeyBindings[row.id];
    out += row.text;
    out += '\t';
    if (b.joyShift) out += "JOY_SHIFT";
    out += '\t';
    if (b.joyButton >= 1 && b.joyButton <= JoystickButtonNames) out += kJoystickButtonNames[b.joyButton - 1];
    out += '\t';
    // The count is limited again because it bounds the index into keys, and KeyBindings can be
    // written from other files.
    int count = b.count < 0 ? 0 : (b.count > KeystrokesPerBinding ? KeystrokesPerBinding : b.count);
    for (int i = 0; i < count; ++i) {
        const Keystroke& k = b.keys[i];
        if (i > 0) out += "|| ";
        // This order is needed: ReadKeystrokes tests for SHIFT, CTRL and ALT one after the other
        // and does not go back.
        if (k.shift) out += "SHIFT ";
        if (k.ctrl) out += "CTRL ";
        if (k.alt) out += "ALT ";
        // A code without a name is written as a word that names no key; it
        // reads back as no keystroke.
        const char* name = KeyName(k.key);
        out += name ? name : "NONE";
        // The space keeps the following || or ; a word of its own; joined to the key it would name
        // no key.
        out += ' ';
    }
    out += ";\n";
}

// Runs through all rows, so the text holds every named command with its present binding, changed
// or not, and can restore the whole named set.
std::string KeyMapText() {
    std::string out = KeyMapHeader;
    for (const KeyCommandRow* row = KeyCommandTable; row->text; ++row) {
        if (row->kind == KeyRowComment)
            AppendText(out, row->text);
        else
            WriteKeyMapLine(out, *row);
    }
    return out;
}

int SaveKeyMapTo(const char* path) {
    std::string text = KeyMapText();
    return WinWriteFileAtomic(path, text.data(), text.size());
}

namespace {

// Reads the keystrokes of command `id` whose first word is in `word`.
// Returns with `word` holding a command name that ended the command early
// (a missing ";"), or empty.
void ReadKeystrokes(TextReader& reader, char* word, size_t size, int id, int joyShift, int joyButton) {
    // Collected apart from KeyBindings, which changes only in the last step, so an early return
    // leaves the default intact.
    KeyBinding read{};
    read.joyShift = joyShift;
    read.joyButton = joyButton;
    bool pendingName = false;
    // A lone ";" that ends the line closes a command without keystrokes
    // (the ";" key itself is written "; ;").
    if (EqualNoCase(word, ";") && !reader.linePending) word[0] = 0;
    for (;;) {
        if (!word[0]) break;
        Keystroke ks{};
        // Each modifier is tested once and in this order. "ALT SHIFT a ;" takes ALT, then finds
        // that SHIFT names no key, treats a as a separator and binds nothing.
        if (EqualNoCase(word, "SHIFT")) { ks.shift = 1; if (reader.NextToken(word, size) < 0) break; }
        if (IsCtrlWord(word)) { ks.ctrl = 1; if (reader.NextToken(word, size) < 0) break; }
        if (EqualNoCase(word, "ALT")) { ks.alt = 1; if (reader.NextToken(word, size) < 0) break; }
        // A command name where a key belongs means that the closing ; was left out. The name stays
        // in word, and LoadKeyMapFrom goes on with it as the next command.
        if (FindCommandByName(word)) { pendingName = true; break; }
        ks.key = FindKeyByName(word);
        if (ks.key) read.keys[read.count++] = ks;  // a word that names no key binds nothing
        // The record is full here, so reading stops before keys can overflow. Dropping the pending
        // line also drops its closing ; and the next token comes from the following line.
        if (read.count == KeystrokesPerBinding) {
            // Skip the rest of the line, if any of it is left.
            if (reader.linePending) reader.tokenizer.position = -1, reader.linePending = 0;
            break;
        }
        // Directly after a keystroke a ; closes the command. For "; ;" the first one was already
        // taken as the key above, and this one is the end.
        if (reader.NextToken(word, size) < 0 || EqualNoCase(word, ";")) break;
        if (FindCommandByName(word)) { pendingName = true; break; }
        // Any other word is the separator; the next one starts a keystroke.
        // A ";" there ends the command only when it ends the line: "; ;"
        // after a separator is the ";" key, as it is in first place.
        if (reader.NextToken(word, size) < 0) break;
        if (EqualNoCase(word, ";") && !reader.linePending) break;
    }
    // An empty word tells LoadKeyMapFrom to fetch the next one itself.
    if (!pendingName) word[0] = 0;
    // A line that yields neither a key nor a button keeps the default.
    if (read.count == 0 && read.joyButton == 0) return;
    // The whole entry is replaced: a line that gives keys but no JOY word also removes the button
    // the preset had set.
    KeyBindings[id] = read;
}

}  // namespace

// Starts from the defaults and lets each usable command in the file replace one entry. Returns 1
// after a file was read and 0 when the defaults stand; when the file cannot be opened, a new one
// is written from them.
int LoadKeyMapFrom(const char* path) {
    SetDefaultKeyBindings();
    // The full key map is a few kilobytes: a file far larger is no key map
    // and would hold up the start reading it.
    if (FILE* f = path ? WinOpenFile(path, "rb") : nullptr) {
        // A failed seek gives -1, which passes the size test and leaves the verdict to the reader
        // below.
        const long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
        std::fclose(f);
        if (size > KeyMapMaxBytes) {
            char shown[1024];
            std::fprintf(stderr, "The key map %s is %ld bytes, larger than a key map can be: the default keys are used.\n",
                         PathForMessage(path, shown, sizeof shown), size);
            // The oversized file is left on disk as it is; only a file that cannot be opened is
            // written anew.
            return 0;
        }
    }
    TextReader reader;
    if (!reader.Open(path, 1)) {
        SaveKeyMapTo(path);
        return 0;
    }
    // The key map is also a resource item (nothing happens before the
    // resource manager is mounted).
    MountResourceFolder(path);
    char word[Tokenizer::DefaultTokenSize];
    word[0] = 0;
    for (;;) {
        // word carries a command name over from the last round when its ; was missing; a new word
        // is read only when it is empty.
        if (!word[0] && reader.NextToken(word, sizeof word) < 0) break;
        int id = FindCommandByName(word);
        word[0] = 0;
        if (!id) continue;
        if (reader.NextToken(word, sizeof word) < 0) break;
        int joyShift = 0, joyButton = 0;
        // The optional fields are recognised by their words and not by the tabs: in "BackView JOY2
        // F2 ;" JOY2 is taken as the button and F2 goes on to ReadKeystrokes as the first key.
        if (EqualNoCase(word, "JOY_SHIFT")) {
            joyShift = 1;
            if (reader.NextToken(word, sizeof word) < 0) break;
        }
        if (int button = JoystickButtonByName(word)) {
            joyButton = button;
            if (reader.NextToken(word, sizeof word) < 0) {
                // The file ends right after the button; the call still stores the button.
                ReadKeystrokes(reader, word, sizeof word, id, joyShift, joyButton);
                break;
            }
        }
        if (FindCommandByName(word)) {
            // No keystrokes before the next command: keep the default.
            continue;
        }
        ReadKeystrokes(reader, word, sizeof word, id, joyShift, joyButton);
    }
    reader.Close();
    return 1;
}

int LoadKeyMap() {
    char folder[FILE_PATH_MAX];
    if (!GetProgramFolder(folder, sizeof folder)) {
        // Without a folder the defaults still have to be set, or no command would have a key.
        SetDefaultKeyBindings();
        return 0;
    }
    // The name is joined on without a separator, so the folder has to end in one. SaveKeyMap
    // builds the same path, and the two must agree or saved keys would not be found at the next
    // load.
    std::string path = std::string(folder) + "vrnkeys.txt";
    return LoadKeyMapFrom(path.c_str());
}

int SaveKeyMap() {
    char folder[FILE_PATH_MAX];
    if (!GetProgramFolder(folder, sizeof folder)) return 0;
    std::string path = std::string(folder) + "vrnkeys.txt";
    return SaveKeyMapTo(path.c_str());
}
