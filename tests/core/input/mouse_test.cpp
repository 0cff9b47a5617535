/*
 * Sends made-up SDL mouse events through PollMouse and checks its two results: the entries in the
 * GUI input queue and the Mouse state. Both the polled movement and SetMousePosition are held
 * inside the display rectangle set by the fixture.
 */
#include "core/input/mouse.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/input/input_queue.h"

namespace {

class MouseDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        // The size sets the clamping range: x runs from 0 to 799 and y from 0 to 599.
        GUISetDisplayRect(800, 600);
        // Gives CreateMouseDevice something to flush, which the first check of the test relies on.
        GUIPushInputEvent({GUIInputKey, 1, 0});
        ASSERT_EQ(CreateMouseDevice(), 1);
    }
    void TearDown() override {
        ReleaseMouseDevice();
        SDL_Quit();
    }
    static void Button(Uint8 button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        SDL_PushEvent(&e);
    }
};

TEST_F(MouseDevice, EventsCarryTheirCodesAndTheClampedPosition) {
    EXPECT_EQ(GUIInputEventRoom(), GUIInputQueueSize);  // creation flushed the queue
    SetMousePosition(10, 20, 0);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = -50;
    e.motion.yrel = 5;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 2;
    SDL_PushEvent(&e);
    const Uint8 buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1};
    for (Uint8 b : buttons) {
        Button(b, true);
        Button(b, false);
    }
    ASSERT_EQ(PollMouse(), 1);
    std::vector<int> codes;
    GUIInputEvent ev;
    std::vector<int> data;
    while (GUIPopInputEvent(&ev)) {
        EXPECT_EQ(ev.kind, GUIInputMouse);
        codes.push_back(ev.code);
        data.push_back(ev.data);
    }
    // The motion gives two entries with code 9, x first and then y, and the wheel gives the third.
    // The buttons follow with a down and an up code each.
    EXPECT_EQ(codes, (std::vector<int>{9, 9, 9, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The data holds x in the high half and y in the low half. 10 - 50 is below 0, so x becomes 0,
    // and y is still 20 in this entry.
    EXPECT_EQ(data[0], (0 << 16) | 20);   // x clamped at the left edge
    EXPECT_EQ(data[1], (0 << 16) | 25);
    // Two wheel steps of 120 each, added to the z of 0 set above.
    EXPECT_EQ(Mouse.z, 240);
    // The movement is the raw -50, although the position itself moved by only 10.
    EXPECT_EQ(Mouse.moveX, -50);
    EXPECT_EQ(Mouse.moveY, 5);
    ASSERT_EQ(PollMouse(), 1);
    EXPECT_EQ(Mouse.moveX, 0);  // movement is per poll
    SetMousePosition(5000, 5000, 7);
    int x, y, z;
    GetMousePosition(&x, &y, &z);
    EXPECT_EQ(x, 799);
    EXPECT_EQ(y, 599);
    EXPECT_EQ(z, 7);
}

}  // namespace
