// The shell's display: its start and the display-mode table, bitmap and
// cursor loading (with damaged files), panorama scrolling and composing,
// hotspot items, the software cursor with its save-unders, lost surfaces
// and the release of the kept panoramas.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/base/error_exit.h"
#include "core/input/keyboard.h"
#include "tests/gui/gui_fixture.h"

namespace {

using namespace guitest;

// These tests drive the shell's display code through its global state and read the pixels back.
// Tests that need pictures write BMP files and mount them before ShellInitDirectDraw, then load
// them into slots of ShellSurfaces or into local pointers. They set scroll, mouse and redraw
// fields in ShellState by hand, call one shell function, and check that state or the back buffer.
// Driver modes have to be set before the display starts, since the start reads them.
class Shell : public FrontEnd {
 protected:
  // KeyState is global and the scrolling test leaves a key held in it, so without this the next
  // test would start with that key down.
  void TearDown() override {
    std::memset(KeyState, 0, sizeof KeyState);
    FrontEnd::TearDown();
  }
  // A panorama whose columns tell their x: red = x & 0xF8, green = (x >> 8) << 5.
  static uint32_t Column(int x, int) { return uint32_t(x & 0xF8) | uint32_t(((x >> 8) & 7) << 13); }
  // Columns in the same block of eight share a colour, so an offset shows only where it crosses a
  // block's edge. Colours repeat after 2048 columns, more than the widest panorama here.
  static uint16_t ColumnPixel(int x) { return uint16_t(Rgb565(Column(x, 0))); }
};

TEST_F(Shell, ADisplayWithoutTheShellsModeEndsTheProgramWithItsText) {
  dd::DriverConfig lacking;
  // One mode has the right depth and the other the right size, so matching only half of 800x600x16
  // is not enough.
  lacking.modes = {{640, 480, 16}, {800, 600, 32}};
  dd::SetDrivers({lacking});
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test program.
  EXPECT_EXIT(ShellInitDirectDraw(), ::testing::ExitedWithCode(255),
              ::testing::HasSubstr("DirectDraw: Unable to set display to 800x600x16"));
}

TEST_F(Shell, TheModeTableStartsAfreshAndKeepsTheShellsModeBeyondFortyEntries) {
  dd::DriverConfig many;
  // The widths run from 320 to 320 + 8 * 43 = 664, so none of these can pass for the shell's mode,
  // and they alone overfill a table of 40.
  for (int i = 0; i < 44; ++i) many.modes.push_back({320 + 8 * i, 200, 16});
  many.modes.push_back({800, 600, 16});  // the 45th mode
  dd::SetDrivers({many});
  for (int start = 0; start < 3; ++start) {
    ShellInitDirectDraw();
    EXPECT_EQ(FrontEndDisplay.modes.count, 40);
    ASSERT_GE(FrontEndDisplay.selectedMode, 0);
    const ShellDisplayMode& m = FrontEndDisplay.modes.entries[FrontEndDisplay.selectedMode];
    EXPECT_EQ(m.width, 800);
    EXPECT_EQ(m.bitsPerPixel, 16);
    EXPECT_TRUE(FrontEndDisplay.initialised);
    ShellShutdown();
    EXPECT_FALSE(FrontEndDisplay.initialised);
  }
}

TEST_F(Shell, BitmapsArriveTopDownInTheDisplaysFormatAndDamagedFilesLeaveAPlaceholder) {
  // Colours carry red in the low byte, so 0x0000FF reads back as 0xF800. Red on top and blue at
  // the bottom would swap if the rows came in upside down.
  File("pan.bmp", Bmp(1001, 3, [](int x, int y) { return y == 0 ? 0x0000FFu : y == 2 ? 0xFF0000u : Column(x, y); }));
  File("grey.bmp", Bmp(8, 8, [](int, int) { return 0x80u; }, 8));
  std::vector<uint8_t> lying = Bmp(16, 16, [](int, int) { return 0xFFFFFFu; });
  Put32(lying, 10, 1u << 30);  // pixel offset far outside the file
  File("lying.bmp", lying);
  Mount();
  ShellInitDirectDraw();
  dd::Surface* slot = nullptr;
  EXPECT_EQ(ShellLoadBitmapSurface("pan.bmp", &slot), 1001);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->Desc().height, 3);
  EXPECT_EQ(dd::ReadPixel(slot, 5, 0), 0xF800u);  // red on the top row
  EXPECT_EQ(dd::ReadPixel(slot, 5, 2), 0x001Fu);  // blue at the bottom
  EXPECT_EQ(dd::ReadPixel(slot, 1000, 1), ColumnPixel(1000));
  EXPECT_TRUE(slot->HasColourKey());
  // The result 0 reports the failure, yet the slot still gets a surface. As grey.bmp is itself 8
  // wide, its black pixel, not its width, tells the placeholder from a loaded picture.
  for (const char* name : {"grey.bmp", "lying.bmp", "missing.bmp"}) {
    EXPECT_EQ(ShellLoadBitmapSurface(name, &slot), 0) << name;
    ASSERT_NE(slot, nullptr) << name;
    EXPECT_EQ(slot->Desc().width, 8) << name;
    EXPECT_EQ(dd::ReadPixel(slot, 0, 0), 0u) << name;
  }
  ShellReleaseSurface(&slot);
  EXPECT_EQ(slot, nullptr);
}

TEST_F(Shell, ABigCursorIsCutToItsSixteenPixelsAndTheHeaderOffsetIsHonoured) {
  // 32 x 32: red where x < 16, the rest blue; pixels after a gap of 64 bytes.
  std::vector<uint8_t> big = Bmp(32, 32, [](int x, int) { return x < 16 ? 0x0000FFu : 0xFF0000u; });
  big.insert(big.begin() + 54, 64, 0xAB);
  // Bytes 10 to 13 of a BMP hold the offset of its pixels: 54 bytes of headers plus the gap make
  // 118. A loader that assumed 54 would read the filler as pixels.
  Put32(big, 10, 54 + 64);
  File("arrow2.bmp", big);
  Mount();
  ShellInitDirectDraw();
  ShellLoadCursor("arrow2.bmp");
  ASSERT_NE(ShellSurfaces.cursor, nullptr);
  EXPECT_EQ(ShellSurfaces.cursor->Desc().width, 16);
  // Red at x = 15 shows a cut, not a shrink: halving the picture would bring a blue column there.
  for (int y : {0, 15})
    for (int x : {0, 15}) EXPECT_EQ(dd::ReadPixel(ShellSurfaces.cursor, x, y), 0xF800u) << x << "," << y;
  ASSERT_NE(ShellState.saveUnders[0].surface, nullptr);
  EXPECT_EQ(ShellState.saveUnders[0].surface->Desc().width, 17);
}

TEST_F(Shell, ScrollingStopsAtTheFirstStepOfFourOrLessAndExactlyAtTheRightEnd) {
  File("pan.bmp", Bmp(1003, 600, Column));
  Mount();
  ShellInitDirectDraw();
  const uint16_t width = ShellLoadBitmapSurface("pan.bmp", &ShellSurfaces.currentPanorama);
  ShellState.scroll = 14;
  ShellState.mouseX = 5;
  std::vector<int> seen;
  for (int i = 0; i < 5; ++i) {
    ShellScrollPanorama(width);
    seen.push_back(ShellState.scroll);
  }
  // Near the left edge each call takes 4 off: 14, 10, 6, 2. From 2 the scroll stays put and does
  // not snap to 0.
  EXPECT_EQ(seen, (std::vector<int>{10, 6, 2, 2, 2}));
  // With the mouse in mid-screen, the held key alone moves the scroll.
  ShellState.mouseX = 400;
  KeyState[0xCD] = 0x80;
  for (int i = 0; i < 100; ++i) ShellScrollPanorama(width);
  // The right end is 1003 - 800 = 203. Steps of four from 2 would reach 202 and then 206, so the
  // last one has to be cut short.
  EXPECT_EQ(ShellState.scroll, 203);
  // Without a work surface the back buffer shows the panorama from the scroll.
  ShellState.redrawCount = 1;
  ShellScrollPanorama(width);
  EXPECT_EQ(BackPixel(0, 10), ColumnPixel(203));
  EXPECT_EQ(BackPixel(799, 10), ColumnPixel(1002));
  EXPECT_EQ(ShellState.redrawCount, 0);
}

TEST_F(Shell, ComposingOnTheWorkSurfaceEqualsAFullCopyForEveryStep) {
  File("pan.bmp", Bmp(2000, 600, Column));
  Mount();
  ShellInitDirectDraw();
  ShellLoadBitmapSurface("pan.bmp", &ShellSurfaces.currentPanorama);
  dd::SurfaceDesc d{};
  d.flags = dd::DescCaps | dd::DescWidth | dd::DescHeight;
  d.caps = dd::CapsVideoMemory;
  d.width = 800;
  d.height = 600;
  ASSERT_EQ(FrontEndDisplay.display->CreateSurface(d, &ShellSurfaces.work), dd::ResultOk);
  ShellState.useWorkSurface = true;
  // -1 matches no real scroll, so the first pass, at scroll 0, cannot be taken for already
  // composed.
  ShellState.composedScroll = -1;
  // Small steps both ways, long jumps, the right end at 2000 - 800 = 1200, and a single pixel back
  // from it.
  for (int scroll : {0, 4, 12, 8, 300, 296, 1200, 1199, 0}) {
    ShellState.scroll = int16_t(scroll);
    ShellComposePanorama(ShellSurfaces.currentPanorama);
    for (int x : {0, 1, 7, 399, 400, 792, 799}) EXPECT_EQ(BackPixel(x, 300), ColumnPixel(scroll + x)) << scroll << " " << x;
    EXPECT_EQ(ShellState.composedScroll, scroll);
  }
}

TEST_F(Shell, HotspotsAreTestedByTheirDrawRectangleAndDrawnTenPixelsToTheRight) {
  File("item.bmp", Bmp(40, 20, [](int, int) { return 0x00FF00u; }));
  File("itemm.bmp", Bmp(40, 20, [](int, int) { return 0x0000FFu; }));
  Mount();
  ShellInitDirectDraw();
  dd::Surface *high = nullptr, *normal = nullptr;
  ShellLoadBitmapSurface("item.bmp", &high);
  ShellLoadBitmapSurface("itemm.bmp", &normal);
  const ShellHotspotRect draw{900, 100, 40, 20}, hit{900, 100, 40, 20};
  // At scroll 101 the item is tested (the mouse at 799 is over panorama x 900).
  ShellState.scroll = 101;
  // 900 - 101 = 799 puts the item's left edge under the mouse, but drawing adds ten and lands at
  // 809, off the screen.
  ShellState.mouseX = 799;
  ShellState.mouseY = 105;
  ShellState.mouseFlags = 1;
  dd::FillSurface(FrontEndDisplay.back, nullptr, 0);
  EXPECT_EQ(ShellPanoramaHotspot(draw, hit, high, normal), 1);
  EXPECT_EQ(BackPixel(799, 105), 0u);  // but nothing drawn yet
  EXPECT_EQ(Effects, std::vector<int32_t>{3});
  // At scroll 111 one column shows, at screen x 799.
  ShellState.scroll = 111;
  ShellState.mouseFlags = 0;
  ShellState.mouseX = 0;
  EXPECT_EQ(ShellPanoramaHotspot(draw, hit, high, normal), 0);
  EXPECT_EQ(BackPixel(799, 105), Rgb565(0x0000FF));
  EXPECT_EQ(BackPixel(798, 105), 0u);
  // Right edge of the hit rectangle: no hit; the left edge hits; a right
  // click answers 2.
  ShellState.scroll = 500;
  ShellState.mouseFlags = 2;
  // On screen the hit rectangle covers 400 to 439, so 440 is already outside.
  ShellState.mouseX = 900 + 40 - 500;
  EXPECT_EQ(ShellPanoramaHotspot(draw, hit, high, normal), 0);
  ShellState.mouseX = 900 - 500;
  EXPECT_EQ(ShellPanoramaHotspot(draw, hit, high, normal), 2);
  EXPECT_EQ(BackPixel(410, 105), Rgb565(0x00FF00));  // highlighted look at draw.x - scroll + 10
  // The buttons answer the left button only, with the same edges.
  const ShellHotspotRect back{48, 10, 32, 32};
  // The button spans 48 to 79, so 80 misses.
  ShellState.mouseX = 80;
  ShellState.mouseY = 20;
  ShellState.mouseFlags = 1;
  EXPECT_FALSE(ShellClickInRect(back));
  ShellState.mouseX = 48;
  EXPECT_TRUE(ShellClickInRect(back));
  ShellState.mouseFlags = 2;
  EXPECT_FALSE(ShellClickInRect(back));
  ShellReleaseSurface(&high);
  ShellReleaseSurface(&normal);
}

TEST_F(Shell, TheCursorStaysOnScreenAndItsSaveUnderErasesItTwoFramesLater) {
  File("arrow2.bmp", Bmp(16, 16, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; }));
  Mount();
  ShellInitDirectDraw();
  dd::FillSurface(FrontEndDisplay.back, nullptr, 0x1234);
  // Both buffers get the same background, because the flips below bring each of them to the back.
  dd::FillSurface(FrontEndDisplay.primary, nullptr, 0x1234);
  ShellState.mouseX = 799;
  ShellState.mouseY = 599;
  ShellDrawCursor();
  // The save-under is 17 wide, so the cursor is held at 800 - 17 = 783, and at 600 - 16 = 584
  // downwards.
  EXPECT_EQ(ShellState.saveUnders[0].x, 783);
  EXPECT_EQ(ShellState.saveUnders[0].y, 584);
  EXPECT_EQ(BackPixel(784, 584), 0xFFFFu);  // a white cursor pixel
  EXPECT_EQ(BackPixel(783, 584), 0x1234u);  // black: transparent
  EXPECT_EQ(ShellState.saveIndex, 1);
  ShellFlip();
  ShellState.mouseX = 100;
  ShellState.mouseY = 100;
  ShellDrawCursor();  // into the other buffer
  ShellFlip();
  // Save-unders alternate with the buffers, so this third draw first puts back what the first one
  // covered.
  ShellDrawCursor();  // back in the first buffer: the old cursor goes
  EXPECT_EQ(BackPixel(784, 584), 0x1234u);
  EXPECT_EQ(BackPixel(101, 100), 0xFFFFu);
}

TEST_F(Shell, AfterTheDisplayWasLostEverythingIsClearedResetAndRepainted) {
  File("arrow2.bmp", Bmp(16, 16, [](int, int) { return 0xFFFFFFu; }));
  Mount();
  ShellInitDirectDraw();
  ShellLoadCursor("arrow2.bmp");
  ShellState.mouseX = 10;
  ShellState.mouseY = 10;
  // Drawing fills a save-under, which gives the valid checks at the end something to detect.
  ShellDrawCursor();
  // A colour other than black, so the 0 read later proves the clearing.
  dd::FillSurface(FrontEndDisplay.back, nullptr, 0x4321);
  FrontEndDisplay.display->LoseSurfaces();
  ASSERT_EQ(FrontEndDisplay.primary->IsLost(), dd::ResultSurfaceLost);
  EXPECT_EQ(ShellRestoreSurfaces(), 1);
  EXPECT_EQ(FrontEndDisplay.primary->IsLost(), dd::ResultOk);
  EXPECT_EQ(ShellSurfaces.cursor->IsLost(), dd::ResultOk);
  EXPECT_EQ(dd::ReadPixel(ShellSurfaces.cursor, 3, 3), 0xFFFFu);  // loaded again
  EXPECT_EQ(BackPixel(400, 400), 0u);
  EXPECT_EQ(ShellState.mouseX, 400);
  EXPECT_EQ(ShellState.mouseY, 300);
  // One repaint for each of the two flipped buffers.
  EXPECT_EQ(ShellState.redrawCount, 2);
  EXPECT_EQ(ShellState.composedScroll, -1);
  // The saved pixels belong to the lost picture; putting them back would stamp old background onto
  // the new one.
  EXPECT_FALSE(ShellState.saveUnders[0].valid);
  EXPECT_FALSE(ShellState.saveUnders[1].valid);
}

TEST_F(Shell, LoadingIntoTheCurrentSlotNeverReleasesAKeptPanorama) {
  File("warpan.bmp", Bmp(900, 10, Column));
  File("p51pan.bmp", Bmp(1000, 10, Column));
  Mount();
  ShellInitDirectDraw();
  ShellLoadBitmapSurface("warpan.bmp", &ShellSurfaces.warPanorama);
  // Two slots now share one surface, so the next load must replace the pointer without releasing
  // what warPanorama still holds.
  ShellSurfaces.currentPanorama = ShellSurfaces.warPanorama;
  ShellLoadBitmapSurface("p51pan.bmp", &ShellSurfaces.currentPanorama);
  ASSERT_NE(ShellSurfaces.warPanorama, ShellSurfaces.currentPanorama);
  EXPECT_EQ(ShellSurfaces.warPanorama->Desc().width, 900);  // still alive
  ShellReleaseSurfaces();
  EXPECT_EQ(ShellSurfaces.warPanorama, nullptr);
  EXPECT_EQ(ShellSurfaces.currentPanorama, nullptr);
}

}  // namespace
