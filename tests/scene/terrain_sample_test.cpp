// The terrain on the sample block the game folder holds (5 x 5 tiles from
// column 20, row 15, around an airfield at (86086, 66066), 40 high, hills
// north of z 69000, a lake at (81086, 60566)), read as the game reads it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/base/timer.h"
#include "scene/world/frame_camera.h"
#include "tests/scene/terrain_fixture.h"

namespace terraintest {
namespace {

const std::filesystem::path kGame = VARNHOLD_GAME_FOLDER;

class SampleTerrain : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    ASSERT_EQ(MountResources((restest::WinPath(kGame) + "\\*.sqi").c_str()), 1);
  }
  float Height(float x, float z, float* n = nullptr) {
    float pos[3] = {x, 500, z};
    return TerrainGetHeight(pos, n, 0);
  }
};

TEST_F(SampleTerrain, TheBlockIsWholeAndMeetsAtTileBorders) {
  float highest = 0, lowest = 1e9f;
  for (int i = 20; i <= 24; ++i)
    for (int j = 15; j <= 19; ++j) {
      float x0 = float(i - 1) * 4004, z0 = float(j - 1) * 4004;
      for (int s = 1; s < 20; ++s) {
        float t = 4004.0f * float(s) / 20.0f;
        float n[3];
        float h = Height(x0 + t, z0 + t, n);
        highest = std::fmax(highest, h);
        lowest = std::fmin(lowest, h);
        ASSERT_GT(n[1], 0.5f) << x0 + t << ", " << z0 + t;  // world normals point up
        // Across the east and north borders the ground goes on without a step.
        if (i < 24) {
          EXPECT_NEAR(Height(x0 + 4003.99f, z0 + t), Height(x0 + 4004.01f, z0 + t), 0.05f);
        }
        if (j < 19) {
          EXPECT_NEAR(Height(x0 + t, z0 + 4003.99f), Height(x0 + t, z0 + 4004.01f), 0.05f);
        }
      }
      EXPECT_FALSE(TerrainTileAt(i, j)->flat) << i << ", " << j;
    }
  EXPECT_GT(highest, 150.0f);  // the hills
  EXPECT_EQ(lowest, 0.0f);     // the lake and the shore
  EXPECT_TRUE(TerrainMessages().empty());
  // Beyond the block the map goes on: coarse tiles, every one there.
  EXPECT_GT(Height(10000, 10000), 0.0f);
  EXPECT_GT(Height(150000, 10000), 0.0f);
  EXPECT_FALSE(TerrainTileAt(3, 3)->flat);
  EXPECT_TRUE(TerrainMessages().empty());
}

TEST_F(SampleTerrain, TheRunwayIsFlatAndRoundsStrikeIt) {
  float centre = Height(86086, 66066);
  EXPECT_NEAR(centre, 40.3f, 0.01f);
  // The strip lies along x, as every runway does.
  for (float dx : {-580.0f, -300.0f, 300.0f, 580.0f}) EXPECT_NEAR(Height(86086 + dx, 66066 + 20), centre, 0.01f);
  EXPECT_EQ(Height(81086, 60566), 0.0f);  // the lake

  float saved = FrameStep;
  FrameStep = 0.05f;
  // A round that went 2 into the strip this frame; ten steps back it was above.
  float pos[3] = {86000, centre - 2, 66070}, vel[3] = {50, -300, 0};
  GXVec4 hit{};
  uint32_t colour = 0;
  ASSERT_EQ(TerrainRayHit(&hit, &colour, pos, vel, 0), 1);
  EXPECT_NEAR(hit.y, centre, 0.01f);
  const TerrainTile* field = TerrainTileAt(22, 17);
  EXPECT_STREQ(field->names[field->nearMeshes->textureIndex], "runway");  // the strip comes first
  FrameStep = saved;
}

TEST_F(SampleTerrain, TheHillsHideWhatLiesBehindThem) {
  FrameCameraRecord saved = FrameCamera;
  FrameCamera.position[0] = 86086;
  FrameCamera.position[1] = 45;
  FrameCamera.position[2] = 66066;
  // Down the runway: seen; far beyond the hills to the north: hidden.
  EXPECT_EQ(TerrainLineOfSight(86086, 41, 66566, 0.01f, 4000), 1);
  EXPECT_EQ(TerrainLineOfSight(86086, 50, 77000, 0.01f, 12000), 0);
  FrameCamera = saved;
}

}  // namespace
}  // namespace terraintest
