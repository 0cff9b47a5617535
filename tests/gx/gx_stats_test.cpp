#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/gx/gx_null_context.h"

namespace {

TEST(GXStatRings, SlotsFollowTheStatisticsClock) {
  NullContext c;
  GXStatRing ring;
  GXStatRingInit(&ring);
  c->statsClock = 300;  // slot 300 & 255 = 44
  ring.slots[45] = 99;
  GXStatRingAdd(&ring, 5);
  GXStatRingAdd(&ring, 7);
  EXPECT_EQ(12, GXStatRingGet(&ring, 44));
  EXPECT_EQ(12, GXStatRingGet(&ring, 300));
  EXPECT_EQ(0, GXStatRingGet(&ring, 45));  // the next slot starts empty
  GXStatRingDisable(&ring);
  EXPECT_EQ(0, ring.mask);
  GXStatRingAdd(&ring, 100);
  EXPECT_EQ(12, GXStatRingGet(&ring, 44));
  GXStatRingEnable(&ring);
  EXPECT_EQ(-1, ring.mask);
  GXStatRingClear(&ring, 44 + 256);
  EXPECT_EQ(0, GXStatRingGet(&ring, 44));
}

TEST(GXStatistics, WithTheOverlayOffTheNextSecondIsStillCleared) {
  NullContext c;
  c->statsClock = 250;
  for (GXStatRing& r : c->statRings) std::fill(std::begin(r.slots), std::end(r.slots), 3);
  GXNullState().calls.clear();
  GXDrawStatistics();
  EXPECT_TRUE(GXNullState().calls.empty());
  for (const GXStatRing& r : c->statRings) {
    EXPECT_EQ(3, GXStatRingGet(&r, 250));
    for (int k = 251; k <= 260; ++k) EXPECT_EQ(0, GXStatRingGet(&r, k)) << k;
    EXPECT_EQ(3, GXStatRingGet(&r, 261));
  }
}

struct Rect {
  float x0, y0, x1, y1;
  uint32_t colour;
};

// Every filled rectangle the overlay drew (untextured quads).
std::vector<Rect> Rects() {
  std::vector<Rect> out;
  for (const GXNullCall& c : GXNullState().calls) {
    if (c.slot != GXNullDrawTriangles || c.vertices.size() != 4) continue;
    const GXVertex* v = c.vertices.data();
    out.push_back({std::min(v[0].x, v[2].x), std::min(v[0].y, v[2].y), std::max(v[0].x, v[2].x),
                   std::max(v[0].y, v[2].y), v[0].colour});
  }
  return out;
}

TEST(GXStatistics, GraphOfAFullSecondAndNothingCounted) {
  NullContext c;
  c->textureResidency = 1;
  c->statsFlags = GXStatsOverlay;
  c->statsGraph = GXRingTriangles;
  int now = int(GXMilliseconds() / 100);
  c->statsClock = now;  // the clock of the frame's last scene
  int second = now - now % 10 - 50;  // a whole second well inside the 12 shown
  for (int k = 0; k < 10; ++k) c->statRings[GXRingTriangles].slots[(second + k) & 255] = 4096000;
  GXStatRing before[GXStatRingCount];
  std::memcpy(before, c->statRings, sizeof before);
  GXNullState().calls.clear();
  GXDrawStatistics();
  int clock = c->statsClock;
  ASSERT_GE(clock, now);
  ASSERT_LT(clock, now + 5);
  // 40,960,000 in one second: 40000K, a fully red bar of ten 5-pixel slots.
  std::vector<Rect> bars;
  for (const Rect& r : Rects())
    if (r.x1 - r.x0 == 50.0f) bars.push_back(r);
  ASSERT_EQ(1u, bars.size());
  EXPECT_EQ(0xBFFF0000u, bars[0].colour);
  EXPECT_EQ(float(2 + 5 * (second - (clock - 119))), bars[0].x0);
  EXPECT_EQ(float(600 - 30), bars[0].y1);  // on the baseline
  // Its number in opaque red; no other second has a bar or a number.
  int numberQuads = 0;
  for (const GXNullCall& call : GXNullState().calls)
    if (call.slot == GXNullDrawTriangles)
      for (const GXVertex& v : call.vertices)
        if (v.colour == 0xFFFF0000u) ++numberQuads;
  EXPECT_EQ(6 * 4, numberQuads);  // "40000K"
  // The ten thin slot bars of that second, 4000K each, reach the top.
  int slotBars = 0;
  for (const Rect& r : Rects())
    if (r.x1 - r.x0 == 5.0f && r.colour == 0xBFFF0000u) ++slotBars;
  EXPECT_EQ(10, slotBars);
  // The overlay's own drawing counted nothing, and the rings are enabled again.
  for (int i = 0; i < GXStatRingCount; ++i) {
    for (int k = 0; k < 256; ++k) {
      int d = (k - (now & 255) + 256) & 255;
      if (d >= 1 && d <= 10) continue;  // cleared for the next second
      EXPECT_EQ(before[i].slots[k], c->statRings[i].slots[k]) << i << " " << k;
    }
    EXPECT_EQ(1, c->statRings[i].enabled);
  }
  EXPECT_EQ(GXNullEndScene, GXNullState().calls.back().slot);
}

TEST(GXStatistics, TextureViewShowsEachResidentTexture) {
  NullContext c;
  c->textureResidency = 1;
  GXNullState().files["t.bmp"] = {1};
  GXNullState().textureSize = 64;
  GXTexture* t = GXLoadTexture("t", GXFormatRGB565, 0);
  GXPushTexture(t);
  GXUpdateTextureResidency(0);
  GXPopTexture();
  ASSERT_EQ(1, t->resident);
  c->statsFlags = GXStatsOverlay;
  GXNullState().calls.clear();
  GXDrawStatistics();
  // The thumbnail binds the texture without uploading it again (the system
  // font's texture is uploaded for the overlay's text).
  int binds = 0;
  for (const GXNullCall& call : GXNullState().calls) {
    if (call.slot == GXNullLoadVideoTexture) {
      EXPECT_NE(t, call.object);
    }
    if (call.slot == GXNullSetTexture && call.object == t) ++binds;
  }
  EXPECT_GE(binds, 1);
  // In name order the font ("k7font") comes first at x 10, then t at x 48:
  // its frame rectangle 38 wide from (46, 18), its size bar 64 / 8 long in
  // green.
  ASSERT_EQ(2, GXCurrent->residentList->count);
  bool frame = false, bar = false;
  for (const Rect& r : Rects()) {
    if (r.x0 == 46 && r.y0 == 18 && r.x1 == 84 && r.y1 == 56 && (r.colour >> 24) == 0x66) frame = true;
    if (r.x0 == 48 && r.y0 == 19 && r.x1 == 56 && r.y1 == 22 && r.colour == 0xFF00FF00u) bar = true;
  }
  EXPECT_TRUE(frame);
  EXPECT_TRUE(bar);
}

// With the Glide back end and graph 1 the overlay shows the boards' texture
// memory map instead of the thumbnails; with any other graph the thumbnails.
TEST(GXStatistics, GlideShowsItsTextureMemoryMapForGraphOne) {
  NullContext c;
  static int maps;
  maps = 0;
  GXDrawTextureMemoryMap = [] { ++maps; };
  c->textureResidency = 1;
  c->statsFlags = GXStatsOverlay;
  c->api = GXApiGlide;
  c->statsGraph = 1;
  GXDrawStatistics();
  EXPECT_EQ(1, maps);
  c->statsGraph = 0;
  GXDrawStatistics();
  EXPECT_EQ(1, maps);
  c->api = GXApiOpenGL;
  c->statsGraph = 1;
  GXDrawStatistics();
  EXPECT_EQ(1, maps);
  GXDrawTextureMemoryMap = nullptr;
}

}  // namespace
