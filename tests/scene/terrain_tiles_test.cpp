#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/world/entity.h"
#include "core/resources/resource_manager.h"
#include "core/text/settings.h"
#include "tests/scene/terrain_fixture.h"

namespace terraintest {
namespace {

TEST(TerrainGrid, TileOfAPointTruncatesTowardZero) {
  struct Case {
    float x, z;
    int on, i, j;
  } cases[] = {
      {-1, 5000, 1, 1, 2},          // column 1 by truncation toward zero
      {0, 0, 1, 1, 1},
      {4004, 4003.9f, 1, 2, 1},
      {58 * 4004.0f - 1, 37 * 4004.0f - 1, 1, 58, 37},
      {58 * 4004.0f, 10, 0, 0, 0},  // column 59
      {10, 37 * 4004.0f, 0, 0, 0},  // row 38
      {-4004, 10, 0, 0, 0},
      {NAN, 10, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int i = -1, j = -1;
    EXPECT_EQ(TerrainTileOf(c.x, c.z, &i, &j), c.on) << c.x << ", " << c.z;
    if (c.on) {
      EXPECT_EQ(i, c.i);
      EXPECT_EQ(j, c.j);
    }
  }
}

TEST_F(TerrainTest, APointLeftOfTheMapStandsOnColumnOne) {
  // A quad reaching past the tile's west edge, at local x up to 2102.
  arkpress::K7TTile tile;
  tile.names = {"grass"};
  arkpress::K7TBlock quad;
  for (float lz : {-2102.0f, 2102.0f})
    for (float lx : {-2102.0f, 2102.0f}) quad.vertices.push_back({lx, 7, lz, 0, 1, 0, 0, 0});
  AddFace(quad, 0, 1, 3);
  AddFace(quad, 0, 3, 2);
  quad.indexFlag = 1;
  tile.blocks = {quad, quad};
  PutTile(1, 2, tile);
  Mount();
  float pos[3] = {-1, 0, 5000}, n[3] = {9, 9, 9};
  EXPECT_FLOAT_EQ(TerrainGetHeight(pos, n, 0), 7.0f);
  EXPECT_TRUE(TerrainTileAt(1, 2)->loaded);

  // Off the map: 0, the normal up, no tile read.
  int reads = TerrainTileReads();
  float off[3] = {58 * 4004.0f, 100, 10};
  EXPECT_EQ(TerrainGetHeight(off, n, 0), 0.0f);
  EXPECT_EQ(n[0], 0.0f);
  EXPECT_EQ(n[1], 1.0f);
  EXPECT_EQ(n[2], 0.0f);
  EXPECT_EQ(TerrainTileReads(), reads);
}

TEST_F(TerrainTest, HeightsAndNormalsFollowThePlanesOfTheTiles) {
  const Plane planes[] = {{50, 0.01f, -0.004f}, {20, -0.002f, 0.003f}, {-60, 0.01f, 0}};
  // Tiles (1..2, 1..2) on the first plane, (3, 1) on the second; (3, 2) on
  // the third, which lies below sea level in its west part.
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) PutTile(i, j, PlaneTile(i, j, planes[0]));
  PutTile(3, 1, PlaneTile(3, 1, planes[1], 7));
  PutTile(3, 2, PlaneTile(3, 2, planes[2]));
  Mount();
  struct Area {
    int i, j;
    const Plane* plane;
  } areas[] = {{1, 1, &planes[0]}, {2, 1, &planes[0]}, {1, 2, &planes[0]}, {2, 2, &planes[0]},
               {3, 1, &planes[1]}, {3, 2, &planes[2]}};
  int clamped = 0;
  for (const Area& a : areas)
    for (int u = 0; u <= 20; ++u)
      for (int v = 0; v <= 20; ++v) {
        float x = float(a.i - 1) * 4004.0f + 0.5f + 4003.0f * float(u) / 20.0f;
        float z = float(a.j - 1) * 4004.0f + 0.5f + 4003.0f * float(v) / 20.0f;
        float pos[3] = {x, 1000, z}, n[3];
        float expected = a.plane->At(x, z);
        clamped += expected < 0;
        ASSERT_NEAR(TerrainGetHeight(pos, n, 0), std::fmax(expected, 0.0f), 1e-4f) << x << ", " << z;
        // The face records hold GX's fast unit normal: its direction is
        // exact, its length within a few 1e-4 of 1.
        float want[3], len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        a.plane->Normal(want);
        ASSERT_NEAR(len, 1.0f, 1e-3f);
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(n[k] / len, want[k], 1e-5f) << "normal at " << x << ", " << z;
      }
  EXPECT_GT(clamped, 0);  // heights under sea level came back as 0
}

TEST_F(TerrainTest, CacheSlotsAreIndependentAndForeignEntriesAreReplaced) {
  Plane plane{30, 0.004f, 0.002f};
  PutTile(5, 5, PlaneTile(5, 5, plane));
  PutTile(5, 6, PlaneTile(5, 6, plane));
  Mount();
  // The same ground under two heights: two slots, one answer.
  float low[3] = {17500, 10, 18500}, high[3] = {17500, 9000, 18500};
  ASSERT_NE(TerrainCacheSlot(low), TerrainCacheSlot(high));
  float h = TerrainGetHeight(low, nullptr, 0);
  EXPECT_NEAR(h, plane.At(17500, 18500), 1e-4f);
  EXPECT_EQ(TerrainGetHeight(high, nullptr, 0), h);
  EXPECT_EQ(TerrainGetHeight(low, nullptr, 0), h);  // now from the cache

  // The slot depends on x and y only: a point of the next row finds the
  // first tile's entry there, searches its own tile and takes the slot.
  float next[3] = {17500, 10, 18500 + 4004};
  ASSERT_EQ(TerrainCacheSlot(next), TerrainCacheSlot(low));
  const TerrainTriangleCacheEntry& entry = TerrainTriangleCache[TerrainCacheSlot(low)];
  ASSERT_TRUE(entry.valid);
  EXPECT_EQ(entry.tileZ, 5);
  EXPECT_NEAR(TerrainGetHeight(next, nullptr, 0), plane.At(17500, 18500 + 4004), 1e-4f);
  EXPECT_EQ(entry.tileZ, 6);

  // Extreme and NaN positions still pick a slot inside the cache.
  float far[3] = {1e30f, 1e30f, 0}, nan[3] = {NAN, NAN, 0};
  for (const float* p : {far, nan}) {
    int slot = TerrainCacheSlot(p);
    EXPECT_GE(slot, 0);
    EXPECT_LT(slot, TerrainTriangleCacheSize);
  }
}

TEST_F(TerrainTest, TilesLoadOnFirstTouchAndAgainAfterAReset) {
  PutTile(8, 9, PlaneTile(8, 9, Plane{12, 0, 0}));
  Mount();
  int reads = TerrainTileReads();
  EXPECT_FALSE(TerrainTileAt(8, 9)->loaded);
  float pos[3] = {7 * 4004.0f + 100, 0, 8 * 4004.0f + 100};
  EXPECT_NEAR(TerrainGetHeight(pos, nullptr, 0), 12, 1e-5f);
  EXPECT_EQ(TerrainTileReads(), reads + 1);
  TerrainGetHeight(pos, nullptr, 0);
  EXPECT_EQ(TerrainTileReads(), reads + 1);
  TerrainTileAt(8, 9)->treeClumpsPlanted = 3;
  TerrainTileAt(8, 9)->deerSpawned = 2;

  // The file changes between missions: the next mission reads it again.
  TerrainResetTiles();
  EXPECT_FALSE(TerrainTileAt(8, 9)->loaded);
  EXPECT_EQ(TerrainTileAt(8, 9)->treeClumpsPlanted, 0);
  EXPECT_EQ(TerrainTileAt(8, 9)->deerSpawned, 0);
  UnmountAllResources();
  PutTile(8, 9, PlaneTile(8, 9, Plane{25, 0, 0}));
  Mount();
  EXPECT_NEAR(TerrainGetHeight(pos, nullptr, 0), 25, 1e-5f);
  EXPECT_EQ(TerrainTileReads(), reads + 2);
}

TEST_F(TerrainTest, MissionSetUpPreloadsSevenTilesAroundThePlayer) {
  PutTile(20, 17, PlaneTile(20, 17, Plane{5, 0, 0}));
  Mount();
  int32_t level = Settings.TerrainPreloadLevel;
  Settings.TerrainPreloadLevel = 64;  // what LoadSettings sets
  SimEntity player;
  PlayerEntity = &player;
  struct Case {
    int pi, pj;
    int first[2], last[2];
  } cases[] = {{20, 17, {13, 10}, {27, 24}}, {1, 1, {1, 1}, {8, 8}}, {58, 37, {51, 30}, {58, 37}}};
  for (const Case& c : cases) {
    player.position[0] = float(c.pi - 1) * 4004.0f + 10;
    player.position[2] = float(c.pj - 1) * 4004.0f + 10;
    int reads = TerrainTileReads();
    TerrainInitMission();
    int loaded = 0;
    for (int i = 1; i <= TerrainColumns; ++i)
      for (int j = 1; j <= TerrainRows; ++j) {
        bool inside = i >= c.first[0] && i <= c.last[0] && j >= c.first[1] && j <= c.last[1];
        EXPECT_EQ(TerrainTileAt(i, j)->loaded != 0, inside) << i << ", " << j;
        loaded += TerrainTileAt(i, j)->loaded;
      }
    EXPECT_EQ(TerrainTileReads() - reads, loaded);
  }
  // The preloaded tile answers without a further read; missing ones are flat.
  player.position[0] = 19 * 4004.0f;
  player.position[2] = 16 * 4004.0f;
  TerrainInitMission();
  int reads = TerrainTileReads();
  float on[3] = {19 * 4004.0f + 50, 0, 16 * 4004.0f + 50}, missing[3] = {18 * 4004.0f + 50, 0, 16 * 4004.0f + 50};
  EXPECT_NEAR(TerrainGetHeight(on, nullptr, 0), 5, 1e-5f);
  EXPECT_EQ(TerrainGetHeight(missing, nullptr, 0), 0.0f);
  EXPECT_EQ(TerrainTileReads(), reads);
  // A missing tile is mentioned once in the run, not once per tile.
  ASSERT_EQ(TerrainMessages().size(), 1u);
  EXPECT_NE(TerrainMessages()[0].find("missing"), std::string::npos);

  // Without a player nothing is preloaded.
  PlayerEntity = nullptr;
  TerrainInitMission();
  EXPECT_FALSE(TerrainTileAt(20, 17)->loaded);
  Settings.TerrainPreloadLevel = level;
}

TEST_F(TerrainTest, PreloadRadiusFollowsTheDetailLevel) {
  int32_t level = Settings.TerrainPreloadLevel;
  SimEntity player;
  player.position[0] = 29 * 4004.0f + 1;
  player.position[2] = 18 * 4004.0f + 1;
  PlayerEntity = &player;
  for (auto [detail, radius] : {std::pair{32, 4}, std::pair{33, 7}, std::pair{64, 7}, std::pair{65, 9}}) {
    Settings.TerrainPreloadLevel = detail;
    TerrainInitMission();
    EXPECT_TRUE(TerrainTileAt(30 + radius, 19 - radius)->loaded) << detail;
    EXPECT_FALSE(TerrainTileAt(30 + radius + 1, 19)->loaded) << detail;
  }
  Settings.TerrainPreloadLevel = level;
}

TEST_F(TerrainTest, TheSecondCountByteDecidesTheMeshes) {
  Plane plane{40, 0, 0};
  // Three names and one near mesh; and a tile with no near mesh at all.
  arkpress::K7TTile three = PlaneTile(2, 3, plane);
  three.names = {"grass", "field1", "water"};
  three.blocks[0].record = 2;
  arkpress::K7TTile bare = PlaneTile(2, 4, plane);
  bare.blocks.erase(bare.blocks.begin());
  PutTile(2, 3, three);
  PutTile(2, 4, bare);
  Mount();
  float a[3] = {4004 + 1000, 0, 2 * 4004 + 1000}, b[3] = {4004 + 1000, 0, 3 * 4004 + 1000};
  EXPECT_NEAR(TerrainGetHeight(a, nullptr, 0), 40, 1e-5f);
  const TerrainTile* t = TerrainTileAt(2, 3);
  EXPECT_EQ(t->nameCount, 3);
  EXPECT_STREQ(t->names[2], "water");
  ASSERT_NE(t->nearMeshes, nullptr);
  EXPECT_EQ(t->nearMeshes->textureIndex, 2);
  EXPECT_EQ(t->nearMeshes->next, nullptr);
  EXPECT_EQ(t->farMesh.faceCount, 2);

  EXPECT_EQ(TerrainGetHeight(b, nullptr, 0), 0.0f);
  t = TerrainTileAt(2, 4);
  EXPECT_EQ(t->nearMeshes, nullptr);
  EXPECT_EQ(t->farMesh.faceCount, 2);  // the far mesh is still there to draw
  EXPECT_FALSE(t->flat);
  EXPECT_TRUE(TerrainMessages().empty());
}

// Byte offsets of a small tile: one name, one near mesh of 4 vertices and
// 2 faces with byte indices, a far mesh of 4 vertices and 2 faces.
std::vector<uint8_t> SmallTile() {
  arkpress::K7TTile tile;
  tile.names = {"grass"};
  tile.blocks.push_back(PlaneMesh(1, 1, Plane{9, 0, 0}, 1, 0));
  tile.blocks.push_back(PlaneMesh(1, 1, Plane{9, 0, 0}, 1, 0));
  return arkpress::writeK7T(tile);
}
constexpr size_t NearHeader = 1 + 32 + 1;           // vertex count of the near mesh
constexpr size_t NearIndexFlag = NearHeader + 5 + 4 * 32;
constexpr size_t NearIndices = NearIndexFlag + 1;
constexpr size_t FarHeader = NearIndices + 6;

TEST_F(TerrainTest, DamagedTilesAreFlatGroundAndReportedOnce) {
  std::vector<uint8_t> good = SmallTile();
  ASSERT_EQ(good.size(), FarHeader + 5 + 4 * 32 + 1 + 6);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  auto edit = [&](size_t at, std::vector<uint8_t> with) {
    std::vector<uint8_t> b = good;
    std::copy(with.begin(), with.end(), b.begin() + long(at));
    return b;
  };
  auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
  std::vector<uint8_t> wide = good;  // the far mesh's indices as int16, one of them negative
  wide[FarHeader + 5 + 4 * 32] = 0;
  wide.resize(FarHeader + 5 + 4 * 32 + 1);
  for (uint16_t v : {0, 1, 0x8000, 0, 3, 2}) {
    wide.push_back(uint8_t(v));
    wide.push_back(uint8_t(v >> 8));
  }
  Case cases[] = {
      {"empty", {}, "names"},
      {"names cut", cut(20), "names"},
      {"no mesh count", cut(33), "mesh count"},
      {"header cut", cut(NearHeader + 3), "header"},
      {"vertices cut", cut(NearHeader + 5 + 100), "vertices"},
      {"no index width", cut(NearIndexFlag), "index width"},
      {"triangles cut", cut(NearIndices + 4), "triangles"},
      {"far mesh cut", cut(good.size() - 1), "triangles"},
      {"texture index", edit(NearHeader + 4, {1}), "texture index"},
      {"vertex index", edit(NearIndices + 2, {4}), "vertex index"},
      {"negative index", wide, "vertex index"},
      {"too many vertices", edit(NearHeader, {0x00, 0x80}), "at most"},
      {"too many triangles", edit(NearHeader + 2, {0xFF, 0xFF}), "at most"},
  };
  MemoryPool* pool = CreateMemoryPool(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerrainTile tile{};
    tile.loaded = 5;
    char why[128] = "";
    EXPECT_EQ(TerrainParseTile(c.bytes.data(), c.bytes.size(), &tile, pool, why, sizeof why), 0);
    EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << why;
    EXPECT_EQ(tile.loaded, 5);  // untouched
    EXPECT_EQ(tile.names, nullptr);
  }
  TerrainTile tile{};
  char why[128] = "";
  EXPECT_EQ(TerrainParseTile(good.data(), good.size(), &tile, pool, why, sizeof why), 1);
  FreePool(pool);

  // Through the game's path: the damaged tile is flat, loaded, reported once.
  PutFile(TileName(1, 1), cases[9].bytes);
  Mount();
  float pos[3] = {2002, 0, 2002}, n[3] = {0, 0, 0};
  for (int mission = 0; mission < 2; ++mission) {
    EXPECT_EQ(TerrainGetHeight(pos, n, 0), 0.0f);
    EXPECT_EQ(n[1], 1.0f);
    EXPECT_TRUE(TerrainTileAt(1, 1)->loaded);
    EXPECT_TRUE(TerrainTileAt(1, 1)->flat);
    TerrainResetTiles();
  }
  ASSERT_EQ(TerrainMessages().size(), 1u);
  EXPECT_NE(TerrainMessages()[0].find("x001_y001.k7t is damaged (vertex index"), std::string::npos)
      << TerrainMessages()[0];
}

TEST_F(TerrainTest, NamesAreCutAndTerminatedAt31Characters) {
  std::vector<uint8_t> bytes = SmallTile();
  std::memset(bytes.data() + 1, 'n', 32);
  TerrainTile tile{};
  MemoryPool* pool = CreateMemoryPool(0);
  char why[128] = "";
  ASSERT_EQ(TerrainParseTile(bytes.data(), bytes.size(), &tile, pool, why, sizeof why), 1) << why;
  EXPECT_EQ(std::string(tile.names[0]), std::string(31, 'n'));
  FreePool(pool);
}

TEST_F(TerrainTest, ATileThatLooksLikeAPictureIsReadAsItStands) {
  // 255 names, the first beginning like a JPEG file: FF D8 FF E0 .. "JFIF".
  arkpress::K7TTile tile = PlaneTile(4, 4, Plane{33, 0, 0});
  tile.names.assign(255, "grass");
  tile.names[0] = std::string("\xD8\xFF\xE0\x01\x10JFIF", 9);
  std::vector<uint8_t> bytes = arkpress::writeK7T(tile);
  ASSERT_EQ(bytes[0], 0xFF);
  PutTile(4, 4, tile);
  Mount();
  int32_t size = 0;
  void* converted = LoadResource(TileName(4, 4).c_str(), &size, nullptr, 1);
  EXPECT_TRUE(!converted || size != int32_t(bytes.size()) || std::memcmp(converted, bytes.data(), bytes.size()) != 0)
      << "the converter should not take these bytes as they stand";
  if (converted) FreeBlock(converted);
  float pos[3] = {3 * 4004 + 2002, 0, 3 * 4004 + 2002};
  EXPECT_NEAR(TerrainGetHeight(pos, nullptr, 0), 33, 1e-5f);
  EXPECT_FALSE(TerrainTileAt(4, 4)->flat);
}

}  // namespace
}  // namespace terraintest
