// The screen driver: a frame is presented only when something is dirty or
// the cursor moved, a busy cursor or any bitmap shows as the cursor at once
// (kept alive while it is the cursor), modal loops run until their window
// has gone, and closing an in-flight screen pops its mode, resumes
// the sound and ends the flight when asked.
#include <gtest/gtest.h>

#include "tests/gui/gui_fixture.h"

namespace {

using namespace guitest;

class GuiDriver : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    File("guimouse.bmp", Bmp(16, 16, [](int x, int y) { return x > y ? 0xFFFFFFu : 0x0000FFu; }));
    File("busymouse.bmp", Bmp(16, 16, [](int, int) { return 0x00FF00u; }));
    File("icon.bmp", Bmp(32, 32, [](int, int) { return 0xFF0000u; }));
    Mount();
    StartDisplay();
  }
};

TEST_F(GuiDriver, AFrameIsPresentedOnlyWhenSomethingChangedOrTheCursorMoved) {
  GUIOpen(nullptr, 0);
  GUIFrame();  // the new screen
  const int shown = ShellPresenter().presented;
  GUIFrame();
  GUIFrame();
  EXPECT_EQ(ShellPresenter().presented, shown);
  MouseX = 300;
  MouseY = 200;
  PushMouse(9, 300, 200);
  GUIFrame();
  EXPECT_EQ(ShellPresenter().presented, shown + 1);
  // The cursor lies on the back buffer, over the copied screen.
  EXPECT_EQ(dd::ReadPixel(FrontEndDisplay.primary, 300, 205), Rgb565(0x0000FF));
  EXPECT_EQ(dd::ReadPixel(FrontEndDisplay.primary, 305, 200), 0u);  // white: transparent
  GUIInvalidateRect(GUIGetRootWindow(), nullptr);
  GUIFrame();
  EXPECT_EQ(ShellPresenter().presented, shown + 2);
}

TEST_F(GuiDriver, TheBusyCursorShowsOnTheScreenAtOnce) {
  GUIOpen(nullptr, 0);
  MouseX = 50;
  MouseY = 60;
  EXPECT_FALSE(GUIIsBusyCursor());
  GUISetCursor(2);
  EXPECT_TRUE(GUIIsBusyCursor());
  EXPECT_EQ(dd::ReadPixel(FrontEndDisplay.primary, 55, 65), Rgb565(0x00FF00));
  GUISetCursor(1);
  EXPECT_FALSE(GUIIsBusyCursor());
}

TEST_F(GuiDriver, AnyBitmapCanBeTheCursorUntilTheArrowIsSetBack) {
  GUIOpen(nullptr, 0);
  GUICdib* icon = GUIAcquireSkin("icon.bmp", 3);
  ASSERT_NE(icon, nullptr);
  MouseX = 100;
  MouseY = 120;
  GUISetCursorBitmap(icon);
  EXPECT_EQ(GUICurrentCursor(), icon);
  EXPECT_EQ(dd::ReadPixel(FrontEndDisplay.primary, 125, 145), Rgb565(0xFF0000));  // shown at once, all 32 x 32
  // Its owner lets it go (an icon re-skinned while dragged): the cursor
  // keeps it alive until another cursor is set.
  GUIReleaseSkin(icon);
  MouseX = 300;
  MouseY = 200;
  PushMouse(9, 300, 200);
  GUIFrame();
  EXPECT_EQ(dd::ReadPixel(FrontEndDisplay.primary, 300, 205), Rgb565(0xFF0000));  // follows the mouse
  GUISetCursorBitmap(nullptr);
  EXPECT_EQ(GUICurrentCursor(), GUIArrowCursor);
  GUIFrame();
  EXPECT_EQ(dd::ReadPixel(FrontEndDisplay.primary, 300, 205), Rgb565(0x0000FF));
  EXPECT_EQ(dd::ReadPixel(FrontEndDisplay.primary, 325, 225), 0u);  // the big cursor's trail is gone
}

TEST_F(GuiDriver, ClosingTheScreenLetsABitmapCursorGo) {
  GUIOpen(nullptr, 0);
  GUICdib* icon = GUIAcquireSkin("icon.bmp", 3);
  ASSERT_NE(icon, nullptr);
  GUISetCursorBitmap(icon);
  GUIReleaseSkin(icon);
  GUIClose();  // the cursor's reference goes with the screen (the leak check sees the rest)
  EXPECT_EQ(GUICurrentCursor(), nullptr);
  EXPECT_EQ(GUISkinCacheSize(), 0u);
}

int32_t GoneOnSecondTimer(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) {
  if (msg == GUIMSG_TIMER && ++w->userSlots[2] == 2) {
    w->Destroy(1);
    return 1;
  }
  return w->HandleMessage(msg, a, b);
}

uint32_t Tick = 0;

TEST_F(GuiDriver, AModalLoopRunsFramesUntilItsWindowHasGone) {
  GUIClock = [] { return Tick += 10; };
  GUIOpen(nullptr, 0);
  GUIWindow* box = new GUIWindow(GUIGetRootWindow(), {300, 200, 500, 300}, 5, GUISTYLE_MODAL, nullptr, nullptr, 1,
                                 GoneOnSecondTimer);
  GUISetTimer(box, 5);
  int polls = 0;
  static int* counter = &polls;
  GUIDriverServices.pollInput = [] { ++*counter; };
  EXPECT_EQ(GUIRunModal(box), 1);
  EXPECT_GE(polls, 2);
  EXPECT_TRUE(GUIModalStack.empty());
  EXPECT_EQ(GUIRunModal(box), 0);  // gone already
  GUICenterWindow(GUIGetRootWindow(), nullptr);
}

int Pops = 0, Resumes = 0, Quits = 0;

TEST_F(GuiDriver, ClosingAnInFlightScreenPopsItsModeResumesTheSoundAndEndsTheFlightWhenAsked) {
  GUIGXOps.beginOverlay = [](int, int, float) {};
  GUIGXOps.endOverlay = [](int) {};
  GUIDriverServices.topModeIsScreen = [] { return 1; };
  GUIDriverServices.popMode = [] { ++Pops; };
  GUIDriverServices.audioResume = [] { ++Resumes; };
  GUIDriverServices.quitCurrentFlight = [] { ++Quits; };
  for (bool paused : {false, true}) {
    static bool flightPaused;
    flightPaused = paused;
    GUIDriverServices.resumeAudioOnClose = [] { return flightPaused ? 0 : 1; };
    Pops = Resumes = Quits = 0;
    GUIOpen(nullptr, 1);
    GUIQuitFlightOnClose = true;
    GUIClose();
    EXPECT_EQ(Pops, 1);
    EXPECT_EQ(Resumes, paused ? 0 : 1);
    EXPECT_EQ(Quits, 1);
    EXPECT_FALSE(GUIQuitFlightOnClose);
    EXPECT_FALSE(GUIInFlight);
  }
  // Not over the screen mode: nothing is popped and the flight goes on.
  GUIDriverServices.topModeIsScreen = [] { return 0; };
  Pops = Quits = 0;
  GUIOpen(nullptr, 1);
  GUIQuitFlightOnClose = true;
  GUIClose();
  EXPECT_EQ(Pops, 0);
  EXPECT_EQ(Quits, 0);
}

}  // namespace
