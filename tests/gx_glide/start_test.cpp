// Glide back end: loading the board library, devices by board memory,
// start-up on a board and the fallbacks without library or board.
#include <string>
#include <vector>

#include "glide_fixture.h"

using namespace glidetest;

namespace {

std::vector<std::string> reports;
void Collect(const char* line) { reports.push_back(line); }

struct GlideStart : ::testing::Test {
  GXC ctx{};
  void SetUp() override {
    reports.clear();
    GXResetReportCount();
    GXSetReportHook(Collect);
  }
  void TearDown() override {
    GXSetReportHook(nullptr);
    GXGlideExit();
  }
  std::vector<GXDeviceInfo> Devices() {
    std::vector<GXDeviceInfo> table(GXMaxDevices);
    int count = 0;
    EXPECT_EQ(GXEnumDevices(table.data(), &count, GXMaxDevices), 1);
    table.resize(size_t(count));
    return table;
  }
};

TEST_F(GlideStart, ModesFollowTheBoardMemory) {
  struct Case {
    const char* boards;
    int modes;
  };
  // type 0/1: the frame buffer; type 2: always 2 MB; type 3: doubled with
  // scan-line interleave.
  const Case cases[] = {{"0:2:1:2", 1}, {"0:4:1:2", 2}, {"1:8:1:2", 3}, {"2:8:1:2", 1},
                        {"3:2:2:4:1", 2}, {"3:2:2:4", 1}, {"3:4:2:4:1", 3}};
  for (const Case& c : cases) {
    Boards(c.boards);
    std::vector<GXDeviceInfo> d = Devices();
    ASSERT_EQ(d.size(), 1u) << c.boards;
    EXPECT_EQ(d[0].api, GXApiGlide);
    EXPECT_STREQ(d[0].name, "3Dfx Glide 2x");
    ASSERT_EQ(d[0].modeCount, c.modes) << c.boards;
    const int widths[3] = {640, 800, 1024};
    for (int m = 0; m < c.modes; ++m) {
      EXPECT_EQ(d[0].modes[m].width, widths[m]);
      EXPECT_EQ(d[0].modes[m].depth, 16);
    }
  }
}

TEST_F(GlideStart, EveryBoardIsADevice) {
  Boards("0:2:1:2,0:4:2:2");
  std::vector<GXDeviceInfo> d = Devices();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].index, 0);
  EXPECT_EQ(d[0].modeCount, 1);
  EXPECT_EQ(d[1].index, 1);
  EXPECT_EQ(d[1].modeCount, 2);
}

TEST_F(GlideStart, WithoutLibraryOrBoardThereIsNoDeviceAndInitFails) {
  for (const char* library : {"/nonexistent/libvhglide2.so", VHGLIDE_LIBRARY_PATH}) {
    Boards(std::string(library) == VHGLIDE_LIBRARY_PATH ? "0" : "0:4:1:2", library);
    EXPECT_TRUE(Devices().empty()) << library;
    EXPECT_EQ(GXGlide.glideReady, 0);
    reports.clear();
    EXPECT_EQ(StartGlide(&ctx, 640, 480, 1), 0);
    // A secondary board is tried as the primary first, then GX gives up.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], "GX: Unable to initialize non-primary Glide device, attempting primary...");
    EXPECT_EQ(reports[1], "GX: Unable to initialize...");
    EXPECT_EQ(GXCurrent, nullptr);
  }
  // The program goes on: other back ends still start.
  GXNullReset();
  GXNullRegister(GXApiOpenGL);
  GXResetDeviceTable();
  EXPECT_EQ(GXNullInitContext(&ctx, GXApiOpenGL), 1);
  GXShutdown(&ctx);
}

TEST_F(GlideStart, ALibraryWithoutTheBoardCallsIsRefused) {
  Boards("0:4:1:2", "libm.so.6");
  EXPECT_EQ(GXGlide.libraryLoaded, 0);
  EXPECT_TRUE(Devices().empty());
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0], "GX: Glide: the board library has no grGlideInit");
}

TEST_F(GlideStart, AWindowTheBoardRefusesIsTriedThreeTimes) {
  // 1 MB holds the probe's two 512x384 buffers but not 640x480 with three.
  Boards("0:1:1:2");
  Trace trace;
  trace.Start();
  EXPECT_EQ(StartGlide(&ctx), 0);
  EXPECT_EQ(trace.Calls("grSstWinOpen"),
            (std::vector<std::string>{"grSstWinOpen(null, 3, 0, 0, 0, 2, 0)", "grSstWinOpen(null, 7, 1, 0, 0, 2, 1)",
                                      "grSstWinOpen(null, 7, 1, 0, 0, 2, 1)", "grSstWinOpen(null, 7, 0, 0, 0, 2, 1)"}));
  EXPECT_EQ(GXGetGlideState(), nullptr);
}

TEST_F(GlideStart, OpensTheBoardAndInstallsItsFormats) {
  Boards("0:4:2:2");
  Trace trace;
  trace.Start();
  ASSERT_EQ(StartGlide(&ctx), 1);
  const std::vector<std::string> calls = trace.Calls();
  // The window: a probe at code 3, then 640x480 at 70 Hz with two colour
  // buffers and one auxiliary buffer, w-buffer on, both buffers cleared.
  const std::vector<std::string> opening = {
      "grSstSelect(0)",
      "grSstWinOpen(null, 3, 0, 0, 0, 2, 0)",
      "grSstWinClose()",
      "grSstWinOpen(null, 7, 1, 0, 0, 2, 1)",
      "grConstantColorValue(0)",
      "grDepthBufferMode(2)",
      "grDepthMask(1)",
      "grRenderBuffer(0)",
      "grBufferClear(0, 0, 65535)",
      "grRenderBuffer(1)",
      "grBufferClear(0, 0, 65535)",
      "grBufferSwap(0)",
      "grBufferClear(0, 0, 65535)",
  };
  ASSERT_GE(calls.size(), opening.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + long(opening.size())), opening);
  EXPECT_EQ(ctx.textureUnits, 2);
  EXPECT_EQ(ctx.textureResidency, 1);
  EXPECT_EQ(ctx.texelOffset, 0.0f);
  ASSERT_EQ(ctx.deviceFormatCount, 5);
  const int ids[5] = {6, 68, 67, 37, 18};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ctx.deviceFormats[i].id, ids[i]);
  EXPECT_EQ(ctx.deviceFormats[0].alphaLoss, 31);
  EXPECT_EQ(ctx.deviceFormats[2].alphaMask, 0xFF00u);
  EXPECT_EQ(ctx.deviceFormats[2].redMask, 0x00E0u);
  EXPECT_EQ(ctx.deviceFormats[4].bytesPerPixel, 1);
  EXPECT_EQ(ctx.caps[capKeyRGB], 1);
  EXPECT_EQ(ctx.caps[capKeyAlpha2], 0);
  EXPECT_EQ(ctx.preferredMinFilter, 4);
  // Both units' memory is under the allocator.
  EXPECT_EQ(GXTMU[0].highAddress, 2u << 20);
  EXPECT_EQ(GXTMU[1].highAddress, 2u << 20);
  trace.Start();
  GXShutdown(&ctx);
  EXPECT_EQ(trace.Calls("grSstWinClose"), std::vector<std::string>{"grSstWinClose()"});
  EXPECT_EQ(GXTMU[0].highAddress, 0u);
}

TEST_F(GlideStart, RefusesSizesWithoutAResolutionAndBuffersTooLarge) {
  Boards("0:8:1:2");
  EXPECT_EQ(StartGlide(&ctx, 1280, 1024), 0);
  // 1024x768 needs 4.5 MB for three buffers; a 4 MB board cannot open it.
  Boards("0:4:1:2");
  EXPECT_EQ(StartGlide(&ctx, 1024, 768), 0);
  Boards("0:8:1:2");
  ASSERT_EQ(StartGlide(&ctx, 1024, 768), 1);
  GXShutdown(&ctx);
}

TEST_F(GlideStart, UnitCountAndBoardChoice) {
  // A second unit counts except on type 2; a board number past the last
  // board means the first.
  Boards("2:4:2:2,0:4:2:2");
  ASSERT_EQ(StartGlide(&ctx, 640, 480, 0), 1);
  EXPECT_EQ(ctx.textureUnits, 1);
  EXPECT_EQ(GXTMU[1].highAddress, 0u);
  GXShutdown(&ctx);
  ASSERT_EQ(StartGlide(&ctx, 640, 480, 1), 1);
  EXPECT_EQ(ctx.textureUnits, 2);
  GXShutdown(&ctx);
  Trace trace;
  trace.Start();
  ASSERT_EQ(StartGlide(&ctx, 640, 480, 5), 1);
  EXPECT_EQ(ctx.secondaryDevice, 0);
  EXPECT_EQ(trace.Calls("grSstSelect"), std::vector<std::string>{"grSstSelect(0)"});
  GXShutdown(&ctx);
}

TEST_F(GlideStart, SuspendClosesAndRestoreReopensWithClears) {
  Boards("0:4:1:2");
  ASSERT_EQ(StartGlide(&ctx), 1);
  GXBeginScene(0, 0, 639, 479);
  Trace trace;
  trace.Start();
  EXPECT_EQ(ctx.suspend(), 1);
  EXPECT_EQ(trace.Calls(), std::vector<std::string>{"grSstWinClose()"});
  trace.Start();
  EXPECT_EQ(ctx.restore(), 1);
  const std::vector<std::string> clips = trace.Calls("grClipWindow");
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0], "grClipWindow(0, 0, 640, 480)");
  EXPECT_EQ(clips[1], "grClipWindow(0, 0, 639, 479)");
  // Both buffers cleared, then back to the back buffer.
  const std::vector<std::string> buffers = trace.Calls("grRenderBuffer");
  ASSERT_GE(buffers.size(), 3u);
  EXPECT_EQ(buffers.back(), "grRenderBuffer(1)");
  EXPECT_GE(trace.Calls("grBufferClear").size(), 5u);
  GXEndScene();
  GXShutdown(&ctx);
}

}  // namespace
