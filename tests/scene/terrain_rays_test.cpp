#include <gtest/gtest.h>

#include <cmath>

#include "core/base/timer.h"
#include "scene/world/frame_camera.h"
#include "tests/gx/gx_null_context.h"
#include "tests/scene/terrain_fixture.h"

namespace terraintest {
namespace {

class TerrainRays : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    savedStep = FrameStep;
    FrameStep = 0.1f;
    savedCamera = FrameCamera;
  }
  void TearDown() override {
    FrameStep = savedStep;
    FrameCamera = savedCamera;
    TerrainTest::TearDown();
  }
  // Flat ground at `height` on tile (1, 1), read afresh.
  void FlatGround(float height) {
    UnmountAllResources();
    TerrainResetTiles();
    PutTile(1, 1, PlaneTile(1, 1, Plane{height, 0, 0}));
    Mount();
  }
  float savedStep = 0;
  FrameCameraRecord savedCamera{};
};

// 4 x 4 texels, each its own colour; texel (x, y) is palette entry 4 y + x.
std::vector<uint8_t> Checker() {
  std::vector<uint8_t> pixels(16);
  std::vector<uint32_t> palette(256, 0);
  for (int k = 0; k < 16; ++k) {
    pixels[size_t(k)] = uint8_t(k);
    palette[size_t(k)] = 0xFF000000u | uint32_t(k * 16) << 16 | uint32_t(255 - k * 16);
  }
  return GXNullMakeBMP(4, 4, pixels, palette);
}

TEST_F(TerrainRays, AMeshNeverDrawnIsHitAndSampled) {
  Plane plane{20, 0.002f, 0};
  PutTile(2, 2, PlaneTile(2, 2, plane));
  Mount();
  NullContext gx;
  ASSERT_TRUE(gx.started);
  GXNullState().files["grass.bmp"] = Checker();
  const TerrainTile* tile = TerrainTouchTile(2, 2);
  ASSERT_EQ(tile->nearMeshes->texture, nullptr);  // nothing drew it

  float pos[3] = {5100, 60, 5300}, vel[3] = {0, 100, 0};  // ten steps back reach 40 under the ground
  GXVec4 hit{};
  uint32_t colour = 0;
  ASSERT_EQ(TerrainRayHit(&hit, &colour, pos, vel, 0), 1);
  EXPECT_NEAR(hit.x, 5100, 1e-2f);
  EXPECT_NEAR(hit.y, plane.At(5100, 5300), 1e-3f);
  EXPECT_NEAR(hit.z, 5300, 1e-2f);
  EXPECT_EQ(hit.w, 1.0f);
  EXPECT_NE(tile->nearMeshes->texture, nullptr);
  // u = x / 1000, v = z / 1000 on the 4 x 4 texture: texel (lrint(20.4) & 3,
  // lrint(21.2) & 3) = (0, 1), as GX gives it (its palette carries the gamma).
  GXTexture* texture = tile->nearMeshes->texture;
  EXPECT_EQ(colour, GXGetTexelAt(texture, 0, 1));
  EXPECT_NE(colour, GXGetTexelAt(texture, 1, 1));
  EXPECT_NE(colour, GXGetTexelAt(texture, 0, 0));
  EXPECT_NE(colour, 0u);

  // Segments that do not reach the ground, or have no length, miss.
  float still[3] = {0, 0, 0}, up[3] = {0, -1, 0};
  EXPECT_EQ(TerrainRayHit(&hit, &colour, pos, still, 1), 0);
  EXPECT_EQ(TerrainRayHit(&hit, &colour, pos, up, 2), 0);
  float off[3] = {-9000, 10, -9000};
  EXPECT_EQ(TerrainRayHit(&hit, &colour, off, vel, 3), 0);
}

TEST_F(TerrainRays, WithoutGXTheGroundIsStillHitWithColourZero) {
  PutTile(2, 2, PlaneTile(2, 2, Plane{20, 0, 0}));
  Mount();
  ASSERT_EQ(GXCurrent, nullptr);
  float pos[3] = {5100, 25, 5300}, vel[3] = {0, 10, 0};
  GXVec4 hit{};
  uint32_t colour = 1;
  ASSERT_EQ(TerrainRayHit(&hit, &colour, pos, vel, 0), 1);
  EXPECT_NEAR(hit.y, 20, 1e-3f);
  EXPECT_EQ(colour, 0u);
}

TEST_F(TerrainRays, KeysSevenAndTwoHundredSevenShareASlot) {
  PutTile(2, 2, PlaneTile(2, 2, Plane{20, 0, 0}));
  Mount();
  float a[3] = {4500, 25, 4500}, b[3] = {7500, 25, 7500}, vel[3] = {0, 10, 0};
  GXVec4 hit{};
  uint32_t colour = 0;
  ASSERT_EQ(TerrainRayHit(&hit, &colour, a, vel, 7), 1);
  ASSERT_TRUE(TerrainRayCache[7].valid);
  const K7DVertex* first = TerrainRayCache[7].triangle.a;
  // Key 207: the slot's triangle does not lie under b, so the tile is
  // searched and the slot takes b's triangle.
  ASSERT_EQ(TerrainRayHit(&hit, &colour, b, vel, 207), 1);
  EXPECT_NEAR(hit.x, 7500, 1e-2f);
  EXPECT_NE(TerrainRayCache[7].triangle.a, first);
  EXPECT_FALSE(TerrainRayCache[8].valid);
  // The slot now answers for b at once, and a is found again by search.
  ASSERT_EQ(TerrainRayHit(&hit, &colour, a, vel, 7), 1);
  EXPECT_NEAR(hit.x, 4500, 1e-2f);
  EXPECT_EQ(TerrainRayCache[7].triangle.a, first);
  // Clearing the caches forgets the slot.
  TerrainClearCaches();
  EXPECT_FALSE(TerrainRayCache[7].valid);
}

TEST_F(TerrainRays, SightLineRisesTowardsTheCameraInEveryDirection) {
  struct Case {
    float camera[3], point[3];
    float ground;
    int visible;
  } cases[] = {
      // Camera along +x: the line rises 0.5 per unit of x; the first sample
      // (x = 100) has the line at 50.
      {{1000, 500, 1000}, {0, 0, 1000}, 40, 1},
      {{1000, 500, 1000}, {0, 0, 1000}, 100, 0},
      // Camera towards -x and -z: the line rises as well (a level line at
      // the point's height would be hidden by ground at 30).
      {{0, 500, 0}, {1000, 0, 900}, 30, 1},
      {{0, 500, 0}, {1000, 0, 900}, 400, 0},
      // Along z only (first sample 30 above the point), and towards -z (20).
      {{1000, 600, 3000}, {1000, 0, 1000}, 25, 1},
      {{1000, 600, 3000}, {1000, 0, 1000}, 50, 0},
      {{1000, 600, 100}, {1000, 0, 3100}, 15, 1},
      {{1000, 600, 100}, {1000, 0, 3100}, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ground);
    FlatGround(c.ground);
    FrameCamera.position[0] = c.camera[0];
    FrameCamera.position[1] = c.camera[1];
    FrameCamera.position[2] = c.camera[2];
    EXPECT_EQ(TerrainLineOfSight(c.point[0], c.point[1], c.point[2], 0.01f, 4000), c.visible)
        << c.camera[0] << "," << c.camera[2] << " to " << c.point[0] << "," << c.point[2];
  }
}

TEST_F(TerrainRays, SightDistanceLimitAndPointsUnderTheCamera) {
  FlatGround(0);
  FrameCamera.position[0] = 1000;
  FrameCamera.position[1] = 50000;
  FrameCamera.position[2] = 1000;
  int reads = TerrainTileReads();
  // 600000 away in the sun-glare call: hidden, without a sample.
  EXPECT_EQ(TerrainLineOfSight(601000, 90000, 1000, 0.0001f, 500000), 0);
  EXPECT_EQ(TerrainTileReads(), reads);
  EXPECT_EQ(TerrainLineOfSight(601000, 90000, 1000, 0.0001f, 700000), 1);
  // Exactly at the limit still counts; straight under the camera is visible.
  EXPECT_EQ(TerrainLineOfSight(1000, 0, 4000, 0.01f, 3000), 1);
  EXPECT_EQ(TerrainLineOfSight(1000, -100, 1000, 0.01f, 3000), 1);
}

}  // namespace
}  // namespace terraintest
