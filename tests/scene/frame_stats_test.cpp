// The frame statistics overlay: when it counts, how it averages and what it
// prints.
#include <gtest/gtest.h>

#include <cstring>

#include "core/text/settings.h"
#include "scene/text/frame_stats.h"
#include "tests/gx/gx_null_context.h"

namespace {

TEST(FrameStats, AveragesAndExtremes) {
  // A new frame weighs 1/31, or a half in the gauge test.
  EXPECT_DOUBLE_EQ(FrameRateAverage(30, 1.0 / 61, 0), (30 * 30 + 61) / 31.0);
  EXPECT_DOUBLE_EQ(FrameRateAverage(30, 1.0 / 60, 1), 45);
  EXPECT_DOUBLE_EQ(FrameRateAverage(30, 0, 0), 30);

  ResetFrameStats();
  FrameRateStats.overlay = 0;
  EXPECT_EQ(FrameRateStats.lowestFps, 0);
  EXPECT_EQ(FrameRateStats.highestFps, 0);
  // Off and outside the gauge test: nothing counted.
  DrawFrameStatsOverlay(0.02, 5, 0);
  EXPECT_EQ(FrameRateStats.frames, 0);
  // The first second of game time is not counted.
  DrawFrameStatsOverlay(0.02, 0.5, 1);
  EXPECT_EQ(FrameRateStats.frames, 0);
  EXPECT_EQ(FrameRateStats.averageFps, 0);
  // The first counted frame sets both extremes, above and below 0 alike.
  DrawFrameStatsOverlay(0.02, 2, 1);
  EXPECT_EQ(FrameRateStats.frames, 1);
  EXPECT_DOUBLE_EQ(FrameRateStats.averageFps, 25);
  EXPECT_DOUBLE_EQ(FrameRateStats.lowestFps, 25);
  EXPECT_DOUBLE_EQ(FrameRateStats.highestFps, 25);
  DrawFrameStatsOverlay(0.01, 2, 1);
  EXPECT_DOUBLE_EQ(FrameRateStats.averageFps, 62.5);
  EXPECT_DOUBLE_EQ(FrameRateStats.lowestFps, 25);
  EXPECT_DOUBLE_EQ(FrameRateStats.highestFps, 62.5);
  EXPECT_DOUBLE_EQ(FrameRateStats.realSeconds, 0.03);
  // Shown by the key: counted outside the gauge test too; twice hides it.
  ToggleFrameStats();
  DrawFrameStatsOverlay(0.01, 2, 0);
  EXPECT_EQ(FrameRateStats.frames, 3);
  ToggleFrameStats();
  DrawFrameStatsOverlay(0.01, 2, 0);
  EXPECT_EQ(FrameRateStats.frames, 3);
}

TEST(FrameStats, OverlayLines) {
  NullContext gx(GXApiDirect3D);
  ASSERT_EQ(gx.started, 1);
  for (int i = 0; i < 256; ++i) gx->gammaRed[i] = gx->gammaGreen[i] = gx->gammaBlue[i] = uint8_t(i);
  SetSettingsDefaults();
  ResetFrameStats();
  FrameRateStats.averageFps = 59.5;
  char lines[4][96];
  FrameStatsLines(lines, 1);
  EXPECT_STREQ(lines[0], "FPS: 59.50");
  EXPECT_STREQ(lines[1], "3D Device: D3D Primary Hardware");
  EXPECT_STREQ(lines[2], "Resolution: 800x600x16");
  EXPECT_STREQ(lines[3], "ZBuffer: speed");
  Settings.ZBufferDepth = 24;
  FrameStatsLines(lines, 0);
  EXPECT_STREQ(lines[0], "");
  EXPECT_STREQ(lines[3], "ZBuffer: accuracy");
  // Drawn: the four lines in green at the left margin, 24 apart.
  FrameRateStats.overlay = 1;
  GXNullState().calls.clear();
  DrawFrameStatsOverlay(0.02, 2, 0);
  int quads = 0;
  for (const GXNullCall& c : GXNullState().calls)
    if (c.slot == GXNullDrawTriangles)
      for (const GXVertex& v : c.vertices) {
        EXPECT_EQ(v.colour, 0xFF00CC00u);
        EXPECT_GE(v.x, 10 - 1);
        ++quads;
      }
  EXPECT_GT(quads, 0);
  FrameRateStats.overlay = 0;
}

}  // namespace
