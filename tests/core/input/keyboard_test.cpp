/*
 * Drives the keyboard layer with made-up SDL events and a fake clock, and reads the results from
 * the GUI input queue. Key puts an event into SDL's queue, PollKeyboard turns waiting events and
 * due repeats into queue entries, and Drain empties that queue into a list of codes. A code joins
 * the key number, the modifier bits and a down or up flag. The command tests hand keys straight to
 * MatchCommandKey and use polling for the state of held keys.
 */
#include "core/input/keyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/input/input_queue.h"
#include "platform/input/key_codes.h"

namespace {

// The time in milliseconds that the keyboard layer sees. Tests move it by hand, so repeat times
// are exact and no test has to wait.
uint32_t gNow = 1000;
uint32_t FakeClock() { return gNow; }

// SDL_PushEvent copies the event, so the local may go out of scope. The keyboard layer sees
// nothing of it before the next PollKeyboard.
void Key(SDL_Scancode sc, bool down, int repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    e.key.repeat = static_cast<Uint8>(repeat);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

std::vector<int> Drain() {
    std::vector<int> codes;
    GUIInputEvent e;
    while (GUIPopInputEvent(&e)) codes.push_back(e.code);
    return codes;
}

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without SDL or
        // the device.
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        SetKeyboardClock(FakeClock);
        gNow = 1000;
        ASSERT_EQ(CreateKeyboardDevice(), 1);
        // Drops entries left by an earlier test, since the tests compare the complete content of
        // the queue.
        GUIFlushInputEvents();
    }
    void TearDown() override {
        ReleaseKeyboardDevice();
        SetKeyboardClock(nullptr);
        SDL_Quit();
    }
};

TEST_F(Keyboard, ScancodeTableCoversEveryKeyName) {
    // The two numberings differ: SDL counts A as 4, while the key code is 30.
    const struct { SDL_Scancode sc; int code; } cases[] = {
        {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_F11, 87},
        {SDL_SCANCODE_F12, 88}, {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_PRINTSCREEN, 183},
        {SDL_SCANCODE_UP, 200}, {SDL_SCANCODE_LEFT, 203}, {SDL_SCANCODE_RIGHT, 205},
        {SDL_SCANCODE_DOWN, 208}, {SDL_SCANCODE_KP_ENTER, 156}, {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_KP_PERIOD, 83},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyCodeFromSdlScancode(c.sc), c.code) << c.sc;
    // Every key the key map can name has an SDL key behind it.
    int named = 0;
    for (int code = 1; code < 256; ++code) {
        if (!KeyName(code)) continue;
        ++named;
        // 0 is SDL_SCANCODE_UNKNOWN, which would mean a key that can be named in the key map but
        // never pressed.
        EXPECT_NE(SdlScancodeFromKeyCode(code), 0) << KeyName(code);
    }
    // The fixed count also catches a KeyName that returns null throughout, for which the loop
    // would check nothing.
    EXPECT_EQ(named, 87);
}

TEST_F(Keyboard, EventsCarryModifiersAndSdlRepeatsAreIgnored) {
    Key(SDL_SCANCODE_LSHIFT, true);
    Key(SDL_SCANCODE_A, true);
    Key(SDL_SCANCODE_A, true, 1);  // SDL's own repeat
    Key(SDL_SCANCODE_A, false);
    Key(SDL_SCANCODE_LSHIFT, false);
    ASSERT_EQ(PollKeyboard(), 1);
    // The Shift events change only the modifier state and are not queued. Both A events carry the
    // Shift bit because Shift is let go after A.
    EXPECT_EQ(Drain(), (std::vector<int>{30 | ModLeftShift | KeyEventDown, 30 | ModLeftShift | KeyEventUp}));
    EXPECT_EQ(KeyModifiers, 0);
}

TEST_F(Keyboard, HeldKeyRepeatsAfter250ThenEvery50Ms) {
    Key(SDL_SCANCODE_B, true);
    std::vector<uint32_t> downs;
    // Steps of 10 ms land exactly on 250, 300 and the later repeat times.
    for (uint32_t t = 1000; t <= 2000; t += 10) {
        gNow = t;
        PollKeyboard();
        for (int code : Drain())
            if (code & KeyEventDown) downs.push_back(t - 1000);
    }
    ASSERT_GE(downs.size(), 3u);
    EXPECT_EQ(downs[0], 0u);
    EXPECT_EQ(downs[1], 250u);
    EXPECT_EQ(downs[2], 300u);
    EXPECT_EQ(downs[3], 350u);
    // One press at 0, the first repeat at 250, and 750 / 50 = 15 more up to 1000 make 17.
    EXPECT_EQ(downs.size(), 1u + 1u + (1000u - 250u) / 50u);
    Key(SDL_SCANCODE_B, false);
    PollKeyboard();
    EXPECT_EQ(Drain(), std::vector<int>{48 | KeyEventUp});
    // The release clears the deadline, so no further repeat is due for this key.
    EXPECT_EQ(KeyRepeatDeadline[48], 0u);
}

TEST_F(Keyboard, DeviceBufferHolds64EventsAndTakesNoMoreThanTheQueueRoom) {
    // 40 presses and releases make 80 events. 64 are kept and the other 16 are lost, or they would
    // turn up in the last count of this test.
    for (int i = 0; i < 40; ++i) {
        Key(SDL_SCANCODE_C, true);
        Key(SDL_SCANCODE_C, false);
    }
    PollKeyboard();
    EXPECT_EQ(Drain().size(), 64u);
    // A nearly full GUI queue limits what one poll takes.
    for (int i = 0; i < GUIInputQueueSize - 3; ++i) GUIPushInputEvent({GUIInputKey, 0, 0});
    // Five events meet three free places: the first poll moves three, and two wait in the device
    // buffer for the poll after the flush.
    for (int i = 0; i < 5; ++i) Key(SDL_SCANCODE_D, i % 2 == 0);
    PollKeyboard();
    EXPECT_EQ(GUIInputEventRoom(), 0);
    GUIFlushInputEvents();
    PollKeyboard();
    EXPECT_EQ(Drain().size(), 2u);
}

TEST_F(Keyboard, MatchCommandKeyFiresOnceUntilAllKeysAreReleased) {
    SetDefaultKeyBindings();
    const int zoom = CmdZoomIn;  // "+" and NUMPAD+
    EXPECT_EQ(MatchCommandKey(zoom, KeyCode::Equals, 0, 0, 0), 1);
    // No key event was polled, so nothing counts as held, yet the command stays latched: a call
    // that carries its own key does not clear the latch.
    EXPECT_EQ(MatchCommandKey(zoom, KeyCode::Equals, 0, 0, 0), 0);   // latched
    Key(SDL_SCANCODE_KP_PLUS, true);
    PollKeyboard();
    EXPECT_EQ(MatchCommandKey(zoom, 0, 0, 0, 0), 0);                 // still held: latch kept
    // The latch belongs to the command and not to one key, so the second binding is blocked as
    // well.
    EXPECT_EQ(MatchCommandKey(zoom, KeyCode::NumpadPlus, 0, 0, 0), 0);
    Key(SDL_SCANCODE_KP_PLUS, false);
    PollKeyboard();
    EXPECT_EQ(MatchCommandKey(zoom, 0, 0, 0, 0), 0);                 // released: latch cleared
    EXPECT_EQ(MatchCommandKey(zoom, KeyCode::NumpadPlus, 0, 0, 0), 1);
    // Modifiers must match; a release never fires.
    EXPECT_EQ(MatchCommandKey(CmdTimeCompressionSlow, KeyCode::C, 0, 0, 0), 0);
    EXPECT_EQ(MatchCommandKey(CmdTimeCompressionSlow, KeyCode::C, ModRightShift, 0, 0), 1);
    EXPECT_EQ(MatchCommandKey(CmdNextBridge, 0, 0, ModLeftCtrl, 0), 0);
}

// A command whose key was let go while the flight did not see it (a screen
// had the keyboard) fires again once the keyboard state is reset, as it is
// when the front end comes back.
TEST_F(Keyboard, AResetKeyboardLetsALatchedCommandFireAgain) {
    SetDefaultKeyBindings();
    EXPECT_EQ(MatchCommandKey(CmdQuitFlight, KeyCode::Q, ModLeftShift, 0, 0), 1);
    EXPECT_EQ(MatchCommandKey(CmdQuitFlight, KeyCode::Q, ModLeftShift, 0, 0), 0);  // latched
    // The reset clears the latch without the call with key 0 that would otherwise do it.
    ResetKeyboardState();
    EXPECT_EQ(MatchCommandKey(CmdQuitFlight, KeyCode::Q, ModLeftShift, 0, 0), 1);
}

TEST_F(Keyboard, IsCommandHeldReadsTheKeyStateWithEitherModifier) {
    SetDefaultKeyBindings();
    Key(SDL_SCANCODE_RSHIFT, true);
    Key(SDL_SCANCODE_LEFT, true);
    PollKeyboard();
    EXPECT_EQ(IsCommandHeld(CmdYawHeadLeft), 1);
    // The arrow is down, but a binding without Shift does not hold while a Shift key is down.
    EXPECT_EQ(IsCommandHeld(CmdRollLeft), 0);  // needs the arrow without Shift
    Key(SDL_SCANCODE_RSHIFT, false);
    PollKeyboard();
    EXPECT_EQ(IsCommandHeld(CmdRollLeft), 1);
}

TEST_F(Keyboard, LostFocusIsReacquiredOnTheNextPollAndInactivityStopsReading) {
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    Key(SDL_SCANCODE_E, true);  // lost while unacquired
    // The poll meets the focus loss first and drops the E behind it, yet returns 1. The R pushed
    // afterwards arrives normally.
    EXPECT_EQ(PollKeyboard(), 1);
    EXPECT_TRUE(Drain().empty());
    Key(SDL_SCANCODE_R, true);
    PollKeyboard();
    EXPECT_EQ(Drain(), std::vector<int>{19 | KeyEventDown});
    InputAppActive = 0;
    EXPECT_EQ(PollKeyboard(), 0);
    // This is a global, so leaving it at 0 would stop later tests from reading keys.
    InputAppActive = 1;
}

TEST(KeyToCharacter, UsLayout) {
    // Shift changes letters, digits and signs but not the numpad digits. A key without a
    // character, such as F12 or Up, gives 0.
    const struct { int code, mods, ch; } cases[] = {
        {KeyCode::A, 0, 'a'}, {KeyCode::A, ModRightShift, 'A'}, {KeyCode::Digit2, ModLeftShift, '@'},
        {KeyCode::Digit0, ModLeftShift, ')'}, {KeyCode::Grave, ModLeftShift, '~'},
        {KeyCode::Backslash, ModLeftShift, '|'}, {KeyCode::Numpad7, ModLeftShift, '7'},
        {KeyCode::Space, 0, ' '}, {KeyCode::NumpadEnter, 0, 13}, {KeyCode::F12, 0, 0},
        {KeyCode::Up, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(KeyToCharacter(c.code, c.mods), c.ch) << c.code;
}

}  // namespace
