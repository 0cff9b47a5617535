// Display modes, the screen pixel layout and the display start-up on the
// recording null back end.
#include "app/display.h"

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>

#include "core/base/memory_pools.h"
#include "core/text/settings.h"
#include "gx/GXContext.h"
#include "gx/null/GXNullBackEnd.h"
#include "scene/views.h"

namespace {

// Entries 0 to 2 each differ from 800x600x16 in exactly one value: the depth, the height, then the
// width. A search that skipped one of the three would stop at one of them instead of at index 3.
// Entry 4 repeats entry 3, so index 3 also shows that the earlier duplicate is returned.
TEST(DisplayModes, FindMatchesAllThreeValuesAndTheFirstWins) {
  DisplayModeTable.count = 0;
  AddDisplayMode(800, 600, 32);
  AddDisplayMode(800, 480, 16);
  AddDisplayMode(640, 600, 16);
  AddDisplayMode(800, 600, 16);
  AddDisplayMode(800, 600, 16);
  EXPECT_EQ(FindDisplayMode(800, 600, 16), 3);
  EXPECT_EQ(FindDisplayMode(800, 600, 32), 0);
  EXPECT_EQ(FindDisplayMode(1024, 768, 16), -1);
}

// The result is an index into the table, or -1 when neither size is listed; 1024x768 alone is not
// accepted. 800x600 wins even though it is added last, so preference decides and not table order.
TEST(DisplayModes, ShellModeFallsBackTo640x480) {
  DisplayModeTable.count = 0;
  AddDisplayMode(1024, 768, 16);
  EXPECT_EQ(ChooseShellDisplayMode(), -1);
  AddDisplayMode(640, 480, 16);
  EXPECT_EQ(ChooseShellDisplayMode(), 1);
  AddDisplayMode(800, 600, 16);
  EXPECT_EQ(ChooseShellDisplayMode(), 2);
}

TEST(DisplayModes, TableStopsAtForty) {
  DisplayModeTable.count = 0;
  int goOn = 1, added = 0;
  // The step expression also counts the call that returned 0. An `added` of 40 therefore means the
  // 40th call stored its mode and already answered 0, telling an enumeration to stop; a 0 first
  // given by the 41st call would make it 41.
  for (int i = 0; i < 50 && goOn; ++i, ++added) goOn = AddDisplayMode(static_cast<uint16_t>(100 + i), 100, 16);
  EXPECT_EQ(added, 40);
  EXPECT_EQ(DisplayModeTable.count, 40);
  EXPECT_EQ(AddDisplayMode(1, 1, 16), 0);
  EXPECT_EQ(DisplayModeTable.count, 40);
}

TEST(ScreenPixelFormat, ChannelLayoutFromTheMasks) {
  struct Case {
    const char* name;
    SurfacePixelDescription masks;
    ScreenPixelFormatRecord want;  // blue, green, red in each group
  };
  // The masks are listed red, green, blue but the expected values blue, green, red. For green
  // 0x07E0 the lowest set bit is 5, the shift; moved down by 5 it leaves 63, the maximum; its six
  // bits are two short of eight, so 2 are dropped.
  const Case cases[] = {
      {"565", {0xF800, 0x07E0, 0x001F}, {31, 63, 31, 3, 2, 3, 0, 5, 11}},
      {"555", {0x7C00, 0x03E0, 0x001F}, {31, 31, 31, 3, 3, 3, 0, 5, 10}},
      {"BGR 565", {0x001F, 0x07E0, 0xF800}, {31, 63, 31, 3, 2, 3, 11, 5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenPixelFormatRecord got{};
    ASSERT_TRUE(ReadSurfacePixelFormat(&c.masks, &got));
    EXPECT_EQ(got.maximumBlue, c.want.maximumBlue);
    EXPECT_EQ(got.maximumGreen, c.want.maximumGreen);
    EXPECT_EQ(got.maximumRed, c.want.maximumRed);
    EXPECT_EQ(got.droppedBlue, c.want.droppedBlue);
    EXPECT_EQ(got.droppedGreen, c.want.droppedGreen);
    EXPECT_EQ(got.droppedRed, c.want.droppedRed);
    EXPECT_EQ(got.shiftBlue, c.want.shiftBlue);
    EXPECT_EQ(got.shiftGreen, c.want.shiftGreen);
    EXPECT_EQ(got.shiftRed, c.want.shiftRed);
  }
}

// One zero mask is enough for refusal, even with red and blue valid. The record starts with
// distinct non-zero values, so a partial write to its first or last field would show.
TEST(ScreenPixelFormat, ZeroMaskOrNoDescriptionIsRefusedAndLeavesTheRecord) {
  ScreenPixelFormatRecord record{1, 2, 3, 4, 5, 6, 7, 8, 9};
  const SurfacePixelDescription palettised{0, 0, 0};
  const SurfacePixelDescription noGreen{0xF800, 0, 0x001F};
  EXPECT_FALSE(ReadSurfacePixelFormat(&palettised, &record));
  EXPECT_FALSE(ReadSurfacePixelFormat(&noGreen, &record));
  EXPECT_FALSE(ReadSurfacePixelFormat(nullptr, &record));
  EXPECT_EQ(record.maximumBlue, 1);
  EXPECT_EQ(record.shiftRed, 9);
}

// StartDisplay on the null back end standing in for OpenGL.
class StartDisplayTest : public ::testing::Test {
 protected:
  // The back ends, device table and settings are global, so each test clears what an earlier one
  // registered or changed.
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    GXNullReset();
    GXResetDeviceTable();
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    SetSettingsDefaults();
    InstallDisplayDeviceLister();
  }
  // The display stops while the pools still exist, because stopping it also gives up
  // `Pools::K7GX`. This runs after failed starts and after a test's own `StopDisplay`, so stopping
  // twice must be harmless.
  void TearDown() override {
    StopDisplay();
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    GXResetDeviceTable();
    SetSettings3DDeviceLister(nullptr);
    ShutdownMemoryPools();
  }
  void OfferOpenGLDevice() {
    GXDeviceInfo device{};
    device.api = GXApiOpenGL;
    device.index = 0;
    std::snprintf(device.name, sizeof device.name, "null");
    GXNullState().devices.push_back(device);
    ASSERT_EQ(GXNullRegister(GXApiOpenGL), 1);
  }
  // Counts start attempts, failed ones included, which is how the tests below tell a retry from a
  // single try.
  int Starts() {
    auto calls = GXNullSlotsCalled();
    return static_cast<int>(std::count(calls.begin(), calls.end(), GXNullStart));
  }
};

TEST_F(StartDisplayTest, StartsWithTheSettingsAndSetsUpTheViews) {
  OfferOpenGLDevice();
  Settings.API = GXApiOpenGL;
  Settings.Device = 0;
  Settings.Width = 1024;
  Settings.Height = 768;
  Settings.ColorDepth = 16;
  ASSERT_EQ(StartDisplay(), 1);
  ASSERT_EQ(GXCurrent, ProgramGXContext());
  EXPECT_EQ(GXCurrent->screenWidth, 1024);
  EXPECT_EQ(GXCurrent->screenHeight, 768);
  EXPECT_EQ(Starts(), 1);
  EXPECT_EQ(DisplayOptions.width, 1024);
  EXPECT_EQ(ViewRecords[0].viewport[2], 1024);
  EXPECT_EQ(ViewRecords[0].inUse, 1);
  EXPECT_NE(Pools::K7GX, nullptr);
  StopDisplay();
  EXPECT_EQ(GXCurrent, nullptr);
  EXPECT_EQ(Pools::K7GX, nullptr);
}

TEST_F(StartDisplayTest, NoDriverIdentifierIsAskedFor) {
  GXDeviceInfo device{};
  device.api = GXApiOpenGL;
  for (int i = 0; i < 16; ++i) device.deviceId[i] = static_cast<uint8_t>(i + 1);
  GXNullState().devices.push_back(device);
  ASSERT_EQ(GXNullRegister(GXApiOpenGL), 1);
  // The 0xAA fill makes zeros proof that the start wrote the identifier, and the device's own
  // bytes 1 to 16 would show if they were passed on.
  std::memset(GXNullState().startDeviceId, 0xAA, sizeof GXNullState().startDeviceId);
  Settings.API = GXApiOpenGL;
  Settings.Device = 0;
  ASSERT_EQ(StartDisplay(), 1);
  for (uint8_t b : GXNullState().startDeviceId) EXPECT_EQ(b, 0);
}

TEST_F(StartDisplayTest, FailedStartRetriesAt640x480WithANewDeviceChoice) {
  OfferOpenGLDevice();
  // Only the first attempt fails, so the second, at the fallback mode, succeeds.
  GXNullState().startFailures = 1;
  Settings.API = GXApiOpenGL;
  Settings.Device = 0;
  Settings.Width = 1024;
  Settings.Height = 768;
  Settings.ColorDepth = 32;
  Settings.ZBufferDepth = 24;
  ASSERT_EQ(StartDisplay(), 1);
  EXPECT_EQ(Starts(), 2);
  EXPECT_EQ(GXCurrent->screenWidth, 640);
  EXPECT_EQ(GXCurrent->screenHeight, 480);
  // The fallback stays in the settings; the device was chosen again.
  EXPECT_EQ(Settings.Width, 640);
  EXPECT_EQ(Settings.Height, 480);
  EXPECT_EQ(Settings.ColorDepth, 16);
  EXPECT_EQ(Settings.ZBufferDepth, 16);
  EXPECT_EQ(Settings.API, GXApiOpenGL);
}

TEST_F(StartDisplayTest, At640x480AlreadyThereIsNoRetry) {
  OfferOpenGLDevice();
  // More failures than a start could use up: a wrongly made retry would fail too, and the count of
  // 1 is what exposes it.
  GXNullState().startFailures = 5;
  Settings.API = GXApiOpenGL;
  Settings.Width = 640;
  Settings.Height = 480;
  Settings.ColorDepth = 16;
  EXPECT_EQ(StartDisplay(), 0);
  EXPECT_EQ(Starts(), 1);
  EXPECT_EQ(GXCurrent, nullptr);
}

// No back end is registered here. The fallback still overwrites the 800x600 request, and the new
// device choice finds nothing, leaving the API at -1.
TEST_F(StartDisplayTest, WithoutAnyDeviceTheStartFailsAndTheChoiceIsLeftOpen) {
  Settings.API = GXApiOpenGL;
  Settings.Width = 800;
  Settings.Height = 600;
  EXPECT_EQ(StartDisplay(), 0);
  EXPECT_EQ(GXCurrent, nullptr);
  EXPECT_EQ(Settings.Width, 640);
  EXPECT_EQ(Settings.API, -1);
}

}  // namespace
