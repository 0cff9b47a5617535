/*
 * Drives the whole input pass with synthetic SDL events and a hand-moved clock, and checks what
 * comes out at the far end. A test pushes key, mouse or joystick input and calls UpdateInput,
 * which hands it to commands, chat entry or the shell depending on the mode and chat state. The
 * service and network tables point at small recorders here, whose global lists and counters SetUp
 * clears before each test.
 */
#include "core/input/input_update.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/input/joystick.h"
#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/input/keyboard.h"
#include "core/input/mouse.h"
#include "core/input/input_queue.h"
#include "core/base/net_interface.h"
#include "platform/input/key_codes.h"

namespace {

uint32_t gNow = 1000;
uint32_t FakeClock() { return gNow; }
int FlightMode() { return ModeFlight; }
int Yes() { return 1; }
std::vector<int> gHandled;  // keys the command handlers saw (down events)
int gHeldCalls = 0;
int gHeldSawGun = 0;
// Calls with key 0 carry no key press and are left out, so the list holds real keys in the order
// they came.
void Handle(int key, int, int, int) {
    if (key) gHandled.push_back(key);
}
void Held() {
    ++gHeldCalls;
    gHeldSawGun += IsCommandHeld(CmdFireMainGun);
}
// One player sits in slot 2, so the first present player is not slot 0. That separates counting
// present players from using the slot number directly.
int Players(NetPlayerList* out) {
    std::strcpy(out->names[2], "Otto");
    out->presentMask = 1u << 2;
    return 1;
}
struct Posted {
    int destination;
    std::string text;
};
std::vector<Posted> gPosted;
void Post(int code, const void* payload, int length, int destination) {
    ASSERT_EQ(code, ChatEventCode);
    ASSERT_EQ(length, ChatEventLength);
    // The text starts 4 bytes into the payload and must end in a zero, as it is read as a C
    // string.
    gPosted.push_back({destination, std::string(static_cast<const char*>(payload) + 4)});
}

class InputUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        SetKeyboardClock(FakeClock);
        SetJoystickClock(FakeClock);
        ASSERT_EQ(CreateKeyboardDevice(), 1);
        ASSERT_EQ(CreateMouseDevice(), 1);
        SetDefaultKeyBindings();
        // The table is emptied before the recorders go in, so a service that a test does not set
        // stays at its default and nothing carries over from an earlier test.
        TheInputServices = InputServices{};
        TheInputServices.currentMode = FlightMode;
        TheInputServices.playerPresent = Yes;
        TheInputServices.handleCommandKey = Handle;
        TheInputServices.handleHeldFlightCommands = Held;
        TheInputServices.postWorldEvent = Post;
        TheNetInterface = NetInterface{};
        TheNetInterface.getPlayers = Players;
        gHandled.clear();
        gPosted.clear();
        gHeldCalls = gHeldSawGun = 0;
        ChatEntry = ChatEntryState{0, 0, ChatToAll, 0, {0}, 0};
    }
    void TearDown() override {
        ShutdownJoysticks();
        ReleaseMouseDevice();
        ReleaseKeyboardDevice();
        TheInputServices = InputServices{};
        TheNetInterface = NetInterface{};
        SetKeyboardClock(nullptr);
        SetJoystickClock(nullptr);
        SDL_Quit();
    }
    // Queues the press and the release together and then runs one pass, so a key is down and up
    // again within a single update. A handler that looked at key state after the pass would miss
    // it; the events themselves must be used.
    void Press(SDL_Scancode sc) {
        for (int down = 1; down >= 0; --down) {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.keysym.scancode = sc;
            SDL_PushEvent(&e);
        }
        gNow += 10;
        UpdateInput();
    }
};

TEST_F(InputUpdate, KeyEventsReachTheCommandHandlers) {
    Press(SDL_SCANCODE_G);
    EXPECT_EQ(gHandled, std::vector<int>{KeyCode::G});
    EXPECT_GE(gHeldCalls, 1);
}

TEST_F(InputUpdate, ChatTextStopsAt99AndKeysWithoutCharactersAddNothing) {
    BeginChatEntry();
    Press(SDL_SCANCODE_F2);  // all players
    ASSERT_EQ(ChatEntry.recipientChosen, 1);
    Press(SDL_SCANCODE_UP);  // no character
    Press(SDL_SCANCODE_F12);
    EXPECT_EQ(ChatEntry.length, 0);
    // 120 presses against a limit of 99: the last 21 are dropped. Backspace then leaves 98, which
    // is the length that gets sent.
    for (int i = 0; i < 120; ++i) Press(SDL_SCANCODE_X);
    EXPECT_EQ(ChatEntry.length, ChatMaxLength);
    EXPECT_EQ(std::strlen(ChatEntry.text), static_cast<size_t>(ChatMaxLength));
    Press(SDL_SCANCODE_BACKSPACE);
    EXPECT_EQ(ChatEntry.length, ChatMaxLength - 1);
    Press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(ChatEntry.active, 0);
    ASSERT_EQ(gPosted.size(), 1u);
    // Destination -1 stands for all players; a chosen player gives the slot number instead, as the
    // next test shows.
    EXPECT_EQ(gPosted[0].destination, -1);
    EXPECT_EQ(gPosted[0].text, std::string(ChatMaxLength - 1, 'x'));
    EXPECT_TRUE(gHandled.empty());  // chat keys are not commands
}

TEST_F(InputUpdate, ChatRecipientIsAPresentSlotAndEndsWithoutANetwork) {
    BeginChatEntry();
    Press(SDL_SCANCODE_F6);  // second present slot: there is none
    EXPECT_EQ(ChatEntry.recipientChosen, 0);
    // F5 picks the first present player and F6 the second, so with slot 2 alone occupied F5 gives
    // recipient 2 and F6 chooses nobody.
    Press(SDL_SCANCODE_F5);
    EXPECT_EQ(ChatEntry.recipient, 2);
    Press(SDL_SCANCODE_H);
    Press(SDL_SCANCODE_RETURN);
    ASSERT_EQ(gPosted.size(), 1u);
    EXPECT_EQ(gPosted[0].destination, 2);
    EXPECT_EQ(gPosted[0].text, "h");
    TheNetInterface = NetInterface{};
    BeginChatEntry();
    // The network went away before the recipient key, so the key closes the entry instead of
    // choosing anyone.
    Press(SDL_SCANCODE_F2);
    EXPECT_EQ(ChatEntry.active, 0);
}

TEST_F(InputUpdate, HeldGunButtonKeepsFiringAndAViewButtonFiresOncePerPress) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    desc.naxes = 4;
    desc.nbuttons = 10;
    int id = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(id, 0);
    ASSERT_EQ(InitJoysticks(), 1u);
    SDL_Joystick* js = SDL_JoystickOpen(id);
    SDL_JoystickSetVirtualButton(js, 0, 1);  // FireMainGun
    SDL_JoystickSetVirtualButton(js, 2, 1);  // VirtualView in the default preset
    for (int pass = 0; pass < 5; ++pass) {
        // Steps of 50 ms lie past the joystick's 40 ms poll spacing, so each pass reads the stick
        // afresh.
        gNow += 50;
        UpdateInput();
    }
    EXPECT_EQ(gHeldSawGun, 10);  // FireHeldCommand and the per-pass handler, every pass
    EXPECT_EQ(gHandled, std::vector<int>{KeyCode::F1});
    // The release needs an update of its own. Without one the code would never see the button up,
    // and the second press would look like the same hold.
    SDL_JoystickSetVirtualButton(js, 2, 0);
    gNow += 50;
    UpdateInput();
    SDL_JoystickSetVirtualButton(js, 2, 1);
    gNow += 50;
    UpdateInput();
    EXPECT_EQ(gHandled, (std::vector<int>{KeyCode::F1, KeyCode::F1}));
    SDL_JoystickClose(js);
}

TEST_F(InputUpdate, MouseStaysOnScreenAndButtonsSetTheHeldWord) {
    GUISetDisplayRect(640, 480);
    SetMousePosition(600, 100, 0);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = 5000;
    SDL_PushEvent(&e);
    gNow += 10;
    UpdateInput();
    // 600 + 5000 is held at 639, the last column of a 640 wide screen. The overshoot is forgotten,
    // so the next move of -39 starts from 639 and lands on 600.
    EXPECT_EQ(Mouse.x, 639);
    e.motion.xrel = -39;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);
    UpdateInput();
    EXPECT_EQ(Mouse.x, 600);
    EXPECT_EQ(Mouse.moveX, -39);
    // SDL numbers the right button 3, while the held word uses its own bits and shows 2 for it.
    EXPECT_EQ(MouseHeldButtons, 2);
}

}  // namespace

namespace {

int ShellMode() { return ModeShell; }

// The shell reads the frame's last key: a tap (press and release in one
// frame) leaves the key, the next frame without keys leaves nothing.
TEST_F(InputUpdate, AShortTapInTheShellLeavesItsKeyForTheFrame) {
    TheInputServices.currentMode = ShellMode;
    Press(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(ShellLastKey, KeyCode::Escape);
    EXPECT_TRUE(gHandled.empty()) << "the shell's keys are not flight commands";
    // The second pass has no key events and must clear the value, or the shell would act on the
    // same tap again in each later frame.
    gNow += 10;
    UpdateInput();
    EXPECT_EQ(ShellLastKey, 0);
}

}  // namespace
