// The terrain pass through GX: near tiles share one texture push across
// meshes of the same texture, far tiles draw their one mesh with the
// tile's own picture, tiles outside the view are skipped.
#include <gtest/gtest.h>

#include "core/text/settings.h"
#include "scene/world/frame_camera.h"
#include "scene/world/terrain_draw.h"
#include "tests/gx/gx_null_context.h"
#include "tests/scene/terrain_fixture.h"

namespace {

using namespace terraintest;

class TerrainPass : public TerrainTest {
 protected:
  void SetUp() override {
    TerrainTest::SetUp();
    SetSettingsDefaults();
    Settings.NumDeer = 0;  // nothing to plant: the pass alone
    // Tile (22, 17): three near meshes, the first two of one texture, and
    // its far mesh.
    arkpress::K7TTile t;
    t.names = {"grass", "field1"};
    const Plane flat{40, 0, 0};
    for (uint8_t texture : {0, 0, 1}) t.blocks.push_back(PlaneMesh(22, 17, flat, 2, texture));
    t.blocks.push_back(PlaneMesh(22, 17, flat, 1, 0));
    PutTile(22, 17, t);
    Mount();
    WorldDrawHooks.viewBox = [](float lo[3], float hi[3]) {
      lo[0] = 84200, lo[1] = 0, lo[2] = 64200;  // tile (22, 17) alone
      hi[0] = 87900, hi[1] = 500, hi[2] = 67900;
    };
  }
  void TearDown() override {
    WorldDrawHooks = {};
    TerrainTest::TearDown();
  }
  // A camera at (x, 300, z) looking at the tile's centre from the west.
  void Camera(float x, float z) {
    GXBeginScene(0, 0, 800, 600);
    GXSelectMatrixStack(GXStackProjection);
    GXPerspective(1.0f, 4.0f / 3.0f, 2, 40000);
    GXSelectMatrixStack(GXStackView);
    GXResetMatrixStack();
    GXSetCamera(x, 300, z, 0, 0.1f, -1.5708f);
    GXSelectMatrixStack(GXStackModel);
    GXResetMatrixStack();
    FrameCamera.position[0] = x, FrameCamera.position[1] = 300, FrameCamera.position[2] = z;
    GXNullState().calls.clear();
  }
  int Draws() {
    int n = 0;
    for (const GXNullCall& c : GXNullState().calls) n += c.slot == GXNullDrawTriangles;
    return n;
  }
};

TEST_F(TerrainPass, NearTileSharesPushesFarTileUsesItsPicture) {
  NullContext gx;
  ASSERT_EQ(gx.started, 1);
  // The textures the pass loads, from the null device's files.
  const auto bmp = GXNullMakeBMP(8, 8, std::vector<uint8_t>(64, 1), {0, 0x00408020});
  for (const char* n : {"grass.bmp", "field1.bmp", "x022_y017.bmp"}) GXNullState().files[n] = bmp;
  const int textures = gx->textureStackDepth;

  // Near: 2000 west of the centre. Every mesh drawn; the second reuses the
  // first's texture (it never loads one of its own).
  Camera(84086, 66066);
  TerrainDrawTiles();
  TerrainTile* tile = TerrainTileAt(22, 17);
  ASSERT_TRUE(tile->loaded);
  TerrainTileMesh* m0 = tile->nearMeshes;
  ASSERT_NE(m0, nullptr);
  TerrainTileMesh* m1 = m0->next;
  ASSERT_NE(m1, nullptr);
  TerrainTileMesh* m2 = m1->next;
  ASSERT_NE(m2, nullptr);
  EXPECT_GE(Draws(), 3);
  EXPECT_NE(m0->texture, nullptr);
  EXPECT_EQ(m1->texture, nullptr);
  EXPECT_NE(m2->texture, nullptr);
  EXPECT_EQ(tile->farMesh.texture, nullptr);
  EXPECT_EQ(gx->textureStackDepth, textures);
  EXPECT_EQ(gx->materialTop, &gx->materialStack[0]);

  // Far: 14000 west, past 12800: the far mesh with the tile's picture.
  Camera(72086, 66066);
  TerrainDrawTiles();
  ASSERT_NE(tile->farMesh.texture, nullptr);
  EXPECT_STREQ(tile->farMesh.texture->name, "x022_y017");
  EXPECT_GE(Draws(), 1);
  EXPECT_EQ(gx->textureStackDepth, textures);

  // Looking away: the tile's box is out of view, so it is not even read.
  TerrainResetTiles();
  Camera(82000, 66066);
  GXSelectMatrixStack(GXStackView);
  GXResetMatrixStack();
  GXSetCamera(82000, 300, 66066, 0, 0.1f, 1.5708f);
  GXSelectMatrixStack(GXStackModel);
  GXNullState().calls.clear();
  TerrainDrawTiles();
  EXPECT_EQ(Draws(), 0);
  EXPECT_FALSE(TerrainTileAt(22, 17)->loaded);
}

}  // namespace
