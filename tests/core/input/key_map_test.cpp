/*
 * Checks the key map in both directions: the shared KeyBindings table written out as text, and
 * text read back into that table. LoadText puts a small case into a temporary file and has
 * LoadKeyMapFrom read it, after which a test looks up the bindings of the commands it named.
 * Loading starts from the defaults, so a command whose line cannot be read shows its default
 * binding afterwards. The table and Settings.ButtonMapping are globals that outlive a test.
 */
#include "core/input/key_map.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/text/settings.h"
#include "platform/input/key_codes.h"
#include "tests/support/temp_path.h"

namespace {

// Binary mode keeps the line ends as they are stored, so a comparison with KeyMapText is byte for
// byte. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The test data folder: the environment's, else the one beside this file.
std::string TestDataPath(const char* name) {
    if (const char* data = std::getenv("VARNHOLD_TEST_DATA")) return std::string(data) + "/" + name;
    std::string here = __FILE__;
    // For tests/core/input/key_map_test.cpp the cut at the last "/core/" leaves "tests", so the
    // result is tests/data/ and the name.
    return here.substr(0, here.rfind("/core/")) + "/data/" + name;
}

std::string TempPath(const char* name) { return UniqueTempPath(name).string(); }

// A failed ASSERT leaves only this helper, so the calling test still goes on to its own checks.
void LoadText(const std::string& text) {
    std::string path = TempPath("vrnkeys_case.txt");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it.
    std::ofstream(path, std::ios::binary) << text;
    ASSERT_EQ(LoadKeyMapFrom(path.c_str()), 1);
}

TEST(KeyMap, DefaultFileMatchesGolden) {
    // The preset number decides the default joystick buttons, so it has to be set before the
    // defaults are built.
    Settings.ButtonMapping = 0;
    SetDefaultKeyBindings();
    std::string golden = ReadFile(TestDataPath("input/vrnkeys.txt.golden"));
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(KeyMapText(), golden);
    // Each of the six sections is framed by two rulers of "//", a blank and
    // 63 asterisks; no other line holds an asterisk run.
    std::istringstream lines(KeyMapText());
    const std::string ruler = "// " + std::string(63, '*');
    int rulers = 0, others = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line == ruler) ++rulers;
        else if (line.find("**") != std::string::npos) ++others;
    }
    EXPECT_EQ(rulers, 12);
    EXPECT_EQ(others, 0);
}

TEST(KeyMap, MissingFileIsWrittenWithDefaultsAndReadsBack) {
    std::string path = TempPath("vrnkeys_missing.txt");
    // A leftover file would be read instead of being created, and the load would then not return
    // 0.
    std::remove(path.c_str());
    EXPECT_EQ(LoadKeyMapFrom(path.c_str()), 0);
    std::string written = ReadFile(path);
    EXPECT_EQ(written, KeyMapText());
    // Change a binding, save, reload: the change survives.
    SetKeyBinding(CmdGearToggle, 2, 1, 0, 0, KeyCode::G, 0, 1, 1, KeyCode::F5);
    ASSERT_EQ(SaveKeyMapTo(path.c_str()), 1);
    // Puts the defaults back in memory, so the checks below can pass only with values that came
    // from the file.
    SetDefaultKeyBindings();
    ASSERT_EQ(LoadKeyMapFrom(path.c_str()), 1);
    const KeyBinding& b = KeyBindings[CmdGearToggle];
    ASSERT_EQ(b.count, 2);
    EXPECT_EQ(b.keys[0].key, KeyCode::G);
    EXPECT_EQ(b.keys[0].shift, 1);
    EXPECT_EQ(b.keys[1].key, KeyCode::F5);
    EXPECT_EQ(b.keys[1].ctrl, 1);
    EXPECT_EQ(b.keys[1].alt, 1);
}

TEST(KeyMap, JoystickShiftButtonAndKey) {
    // JOY_SHIFT and JOY2 fill the joystick fields and do not count as keystrokes, so SPACE is the
    // only one.
    LoadText("FireMainGun\tJOY_SHIFT\tJOY2\tSPACE ;\n");
    const KeyBinding& b = KeyBindings[CmdFireMainGun];
    EXPECT_EQ(b.joyShift, 1);
    EXPECT_EQ(b.joyButton, 2);
    ASSERT_EQ(b.count, 1);
    EXPECT_EQ(b.keys[0].key, KeyCode::Space);
    EXPECT_EQ(b.keys[0].shift + b.keys[0].ctrl + b.keys[0].alt, 0);
}

TEST(KeyMap, FiveKeystrokesKeepFourAndSkipTheRestOfTheLine) {
    // The keystroke e is the fifth and has no slot. It is dropped together with its ";", and
    // reading resumes with ZoomOut on the next line.
    LoadText("ZoomIn a || b || c || d || e ;\nZoomOut f ;\n");
    const KeyBinding& b = KeyBindings[CmdZoomIn];
    ASSERT_EQ(b.count, 4);
    EXPECT_EQ(b.keys[3].key, KeyCode::D);
    ASSERT_EQ(KeyBindings[CmdZoomOut].count, 1);
    EXPECT_EQ(KeyBindings[CmdZoomOut].keys[0].key, KeyCode::F);
}

TEST(KeyMap, NamesInAnyCaseSecondNamesAndBothCtrlWords) {
    // "accent" is a second name of the Grave key, and "control" means the same as "ctrl".
    LoadText("ruddERleft COMMA ;\nRUDDERRIGHT period ;\nnextbridge control n ;\n"
             "StopTime shift ctrl alt accent ;\n");
    EXPECT_EQ(KeyBindings[CmdRudderLeft].keys[0].key, KeyCode::Comma);
    EXPECT_EQ(KeyBindings[CmdRudderRight].keys[0].key, KeyCode::Period);
    EXPECT_EQ(KeyBindings[CmdNextBridge].keys[0].ctrl, 1);
    EXPECT_EQ(KeyBindings[CmdNextBridge].keys[0].key, KeyCode::N);
    const Keystroke& k = KeyBindings[CmdStopTime].keys[0];
    EXPECT_EQ(k.key, KeyCode::Grave);
    EXPECT_EQ(k.shift + k.ctrl + k.alt, 3);
}

// The ";" key is written "; ;": in second place, after a separator, too.
TEST(KeyMap, TheSemicolonKeyAfterASeparatorSurvivesTheRoundTrip) {
    // In "e || ; ;" the first ";" is followed by another one and so is the key. In "f || ;" the
    // only ";" ends the line, so it closes the command and leaves one keystroke.
    LoadText("YawHeadDown e || ; ;\nYawHeadUp f || ;\n");
    const KeyBinding& down = KeyBindings[CmdYawHeadDown];
    ASSERT_EQ(down.count, 2);
    EXPECT_EQ(down.keys[0].key, KeyCode::E);
    EXPECT_EQ(down.keys[1].key, KeyCode::Semicolon);
    ASSERT_EQ(KeyBindings[CmdYawHeadUp].count, 1) << "a \";\" that ends its line ends the command";
    std::string first = KeyMapText();
    std::string path = TempPath("vrnkeys_semicolon.txt");
    ASSERT_EQ(SaveKeyMapTo(path.c_str()), 1);
    ASSERT_EQ(LoadKeyMapFrom(path.c_str()), 1);
    EXPECT_EQ(KeyMapText(), first);
}

TEST(KeyMap, BadLinesKeepTheDefaultAndDoNotSwallowTheNextCommand) {
    // "SPACE;" names no key and the ";" is missing: FireMainGun keeps its
    // default, and the next line still binds its own command.
    std::string junk(5000, 'x');
    // Besides the missing ";" the text holds a word of 5000 characters, an unknown command, and a
    // command with no key at the end of the file.
    LoadText("FireMainGun\t\t\tSPACE;\nFireSecondaryWeapon\t\t\tF3 ;\n" + junk +
             "\nNoSuchCommand a ;\nGearToggle\n");
    EXPECT_EQ(KeyBindings[CmdFireMainGun].keys[0].key, KeyCode::Tab);
    EXPECT_EQ(KeyBindings[CmdFireMainGun].joyButton, 1);
    ASSERT_EQ(KeyBindings[CmdFireSecondaryWeapon].count, 1);
    EXPECT_EQ(KeyBindings[CmdFireSecondaryWeapon].keys[0].key, KeyCode::F3);
    EXPECT_EQ(KeyBindings[CmdGearToggle].keys[0].key, KeyCode::G);
}

TEST(KeyMap, AFileFarLargerThanAKeyMapIsRefusedAndTheDefaultsKept) {
    // A real binding first, so reading the file would change something;
    // padding of comment lines takes it past the limit.
    std::string path = TempPath("vrnkeys_huge.txt");
    {
        // The inner block closes the stream, so the whole file is on disk before it is loaded.
        std::ofstream out(path, std::ios::binary);
        out << "GearToggle\t\t\tF3 ;\n";
        const std::string comment = "// " + std::string(1021, '-') + "\n";
        // A comment line has 3 + 1021 + 1 = 1025 bytes. The loop ends once these lines alone
        // exceed KeyMapMaxBytes, so the file is over the limit whatever the first line adds.
        for (long written = 0; written <= KeyMapMaxBytes; written += long(comment.size())) out << comment;
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoadKeyMapFrom(path.c_str()), 0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(KeyBindings[CmdGearToggle].keys[0].key, KeyCode::G);
    EXPECT_NE(said.find("The key map " + path + " is "), std::string::npos) << said;
    EXPECT_NE(said.find("larger than a key map can be: the default keys are used."), std::string::npos) << said;
    // At the limit it is still read.
    std::filesystem::resize_file(path, std::uintmax_t(KeyMapMaxBytes));
    // The cut removes padding from the end only, so the F3 binding in the first line is still
    // there.
    EXPECT_EQ(LoadKeyMapFrom(path.c_str()), 1);
    EXPECT_EQ(KeyBindings[CmdGearToggle].keys[0].key, KeyCode::F3);
    std::remove(path.c_str());
}

TEST(KeyMap, PresetsBindButtonsAndUnnamedIdsKeepFixedBindings) {
    Settings.ButtonMapping = 2;
    SetDefaultKeyBindings();
    EXPECT_EQ(KeyBindings[CmdVirtualView].joyButton, 1);
    EXPECT_EQ(KeyBindings[CmdFireMainGun].joyButton, 8);
    // A preset also clears: the button that preset 2 gave to CmdVirtualView is 0 after preset 4.
    ApplyJoystickButtonPreset(4);
    EXPECT_EQ(KeyBindings[CmdLockHead].joyButton, 2);
    EXPECT_EQ(KeyBindings[CmdVirtualView].joyButton, 0);
    Settings.ButtonMapping = 0;
    SetDefaultKeyBindings();
    const KeyBinding& fixed = KeyBindings[143];
    ASSERT_EQ(fixed.count, 1);
    EXPECT_EQ(fixed.keys[0].key, KeyCode::B);
    EXPECT_EQ(fixed.keys[0].ctrl + fixed.keys[0].alt, 2);
    EXPECT_EQ(KeyBindings[6].count, 0);
    EXPECT_EQ(KeyBindings[122].count, 0);
}

TEST(KeyMap, KeyWithoutNameIsWrittenAsAWordThatReadsBackAsNothing) {
    SetDefaultKeyBindings();
    // After the count come three modifier flags and a key for each keystroke, here Home and then
    // B.
    SetKeyBinding(CmdBrakes, 2, 0, 0, 0, KeyCode::Home, 0, 0, 0, KeyCode::B);
    std::string line;
    // Home has no name in the key map, so NONE holds its place and b stays the second keystroke.
    WriteKeyMapLine(line, KeyCommandRow{KeyRowCommand, "Brakes", CmdBrakes, nullptr});
    EXPECT_EQ(line, "Brakes\t\t\tNONE || b ;\n");
}

}  // namespace
