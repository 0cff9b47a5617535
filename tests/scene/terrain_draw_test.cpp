// The terrain pass: the tile range and the forest border of a view box, the
// detail distance, the tree and deer placement of a tile and the limits of
// the settings that size it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "core/text/settings.h"
#include "core/world/entity.h"
#include "scene/world/terrain.h"
#include "scene/world/terrain_draw.h"

namespace {

// Tiles without files are flat at height 0: the tests need no ground data.
void Quiet(const char*) {}

class TerrainDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsDefaults();
    SetTerrainMessageHandler(Quiet);
    TerrainResetTiles();
    saved = TerrainPlanting;
  }
  void TearDown() override {
    TerrainPlanting = saved;
    TerrainResetTiles();
    SetTerrainMessageHandler(nullptr);
  }
  TerrainPlantServices saved{};
};

int AlwaysGreen(const float*) { return 1; }

TEST_F(TerrainDraw, TileRangeAndForestBorderOfABox) {
  // Note the +1 before truncation: -4004 < v < 0 gives index 0.
  const TerrainTileRange r = TerrainRangeOfBox(-10000, 10000, 20000, 30000);
  EXPECT_EQ(r.x0, -1);
  EXPECT_EQ(r.x1, 3);
  const TerrainTileRange near0 = TerrainRangeOfBox(-4003, -1, -4005, 4004);
  EXPECT_EQ(near0.x0, 0);
  EXPECT_EQ(near0.x1, 0);
  EXPECT_EQ(near0.z0, 0);  // trunc(-0.00025): toward zero
  EXPECT_EQ(near0.z1, 2);

  // Forest squares over the rows of the range: columns -3..0 only.
  std::set<int> columns;
  for (int i = r.x0 - 2; i <= r.x1 + 2; ++i)
    for (int j = r.z0 - 2; j <= r.z1 + 2; ++j)
      if (IsForestSquare(i, j)) columns.insert(i);
  EXPECT_EQ(columns, (std::set<int>{-3, -2, -1, 0}));
  const TerrainTileRange c = ClampTileRange(r);
  EXPECT_EQ(c.x0, 1);
  EXPECT_EQ(c.x1, 3);

  // The border's edges: index 58 (row 37) lies beyond the last column
  // (row), index 0 covers the first column (row), which is drawn twice.
  struct Case {
    int i, j, forest;
  } cases[] = {{0, 5, 1}, {1, 5, 0}, {57, 5, 0}, {58, 5, 1}, {5, 0, 1}, {5, 1, 0}, {5, 36, 0}, {5, 37, 1}};
  for (const Case& k : cases) EXPECT_EQ(IsForestSquare(k.i, k.j), k.forest) << k.i << "," << k.j;
  const TerrainTileRange big = ClampTileRange(TerrainRangeOfBox(-1e6f, 1e6f, -1e6f, 1e6f));
  EXPECT_EQ(big.x1, TerrainColumns);
  EXPECT_EQ(big.z1, TerrainRows);
  float centre[3];
  TerrainTileCentre(1, 1, centre);
  EXPECT_FLOAT_EQ(centre[0], 2002);
  EXPECT_FLOAT_EQ(centre[2], 2002);
}

TEST_F(TerrainDraw, DetailDistanceAndResidency) {
  float d = 0;
  // The target window stretches by 1.8: 7200 counts as 12960, far and treeless.
  const float n = TerrainTileDistance(7200, 0, 1, 800, &d);
  EXPECT_FLOAT_EQ(n, 12960);
  EXPECT_FLOAT_EQ(d, 12960);
  EXPECT_GE(n, NearTileLimit);
  EXPECT_GE(d, PlantingDistance);
  // The main view: a fifth of the camera height added, 1.1 on a 640 screen.
  EXPECT_FLOAT_EQ(TerrainTileDistance(7200, -1000, 0, 800, &d), 7400);
  EXPECT_FLOAT_EQ(d, 7200);
  EXPECT_FLOAT_EQ(TerrainTileDistance(7200, 1000, 0, 640, &d), 7400 * 1.1f);
  EXPECT_FLOAT_EQ(d, 7200 * 1.1f);
  struct Case {
    float d;
    int cls;
  } cases[] = {{0, 9}, {6599, 9}, {6600, 8}, {9899, 8}, {9900, 7}, {50000, 7}};
  for (const Case& c : cases) EXPECT_EQ(TerrainResidencyClass(c.d), c.cls) << c.d;
}

TEST_F(TerrainDraw, GeneratorSteps) {
  TerrainTreeSeed = 0;
  EXPECT_EQ(TerrainTreeStep(), 1013904223);
  EXPECT_EQ(TerrainTreeSeed, 1013904223u);
  EXPECT_EQ(uint32_t(TerrainTreeStep()), 1013904223u * 1664525u + 1013904223u);
}

TEST_F(TerrainDraw, TreesRepeatByTheProductOfColumnAndRow) {
  TreeClumpPlan a[MaxTreeClumps], b[MaxTreeClumps];
  ASSERT_EQ(PlanTreeClumps(2, 6, 2, AlwaysGreen, a), 14);
  ASSERT_EQ(PlanTreeClumps(3, 4, 2, AlwaysGreen, b), 14);
  float ca[3], cb[3];
  TerrainTileCentre(2, 6, ca);
  TerrainTileCentre(3, 4, cb);
  bool negative = false;
  for (int k = 0; k < 14; ++k) {
    EXPECT_FLOAT_EQ(a[k].position[0] - ca[0], b[k].position[0] - cb[0]) << k;
    EXPECT_FLOAT_EQ(a[k].position[2] - ca[2], b[k].position[2] - cb[2]) << k;
    ASSERT_EQ(a[k].treeCount, 9);
    for (int t = 0; t < 9; ++t) {
      EXPECT_FLOAT_EQ(a[k].trees[t][0] - a[k].position[0], b[k].trees[t][0] - b[k].position[0]);
      // Trees stand -750..250 from their clump (signed remainder of 500
      // less 250), clumps -4004..4004 from the tile's
      // corner.
      for (int axis : {0, 2}) {
        const float off = a[k].trees[t][axis] - a[k].position[axis];
        EXPECT_GT(off, -750);
        EXPECT_LE(off, 250);
      }
    }
    const float off = a[k].position[0] - ca[0];
    EXPECT_GT(off, -6006);
    EXPECT_LT(off, 2002);
    negative |= off + 2002 < 0;
  }
  // Signed remainders: some clumps lie before the tile's corner.
  EXPECT_TRUE(negative);
  // Another product, another pattern.
  TreeClumpPlan c[MaxTreeClumps];
  PlanTreeClumps(2, 5, 2, AlwaysGreen, c);
  EXPECT_NE(c[0].position[0] - ca[0], a[0].position[0] - ca[0]);
}

// Each tree has six tries; a ground that is green on every seventh test
// keeps every second tree.
int SeventhGreen(const float*) {
  static int calls = 0;
  return ++calls % 7 == 0;
}

TEST_F(TerrainDraw, TreeDroppedAfterSixTries) {
  TreeClumpPlan p[MaxTreeClumps];
  EXPECT_EQ(PlanTreeClumps(5, 5, 0, AlwaysGreen, p), 0);
  ASSERT_EQ(PlanTreeClumps(5, 5, 1, [](const float*) { return 0; }, p), 11);
  for (int k = 0; k < 11; ++k) EXPECT_EQ(p[k].treeCount, 0);
  ASSERT_EQ(PlanTreeClumps(5, 5, 2, SeventhGreen, p), 14);
  EXPECT_EQ(p[0].treeCount, 4);  // trees 2, 4, 6 and 8 of 9
}

struct Spawned {
  std::vector<std::pair<int, std::vector<float>>> clumps;  // count asked, position
  std::vector<std::vector<float>> deer;
};
Spawned* Log = nullptr;
SimEntity* LogClump(float p[3], int count) {
  Log->clumps.push_back({count, {p[0], p[1], p[2]}});
  return nullptr;  // no entity block: the tile counts as planted all the same
}
void LogDeer(float x, float y, float z, float lifetime) {
  EXPECT_FLOAT_EQ(lifetime, 9000);
  Log->deer.push_back({x, y, z});
}

TEST_F(TerrainDraw, PlantingOncePerTileAndTheSettingsLimits) {
  Spawned log;
  Log = &log;
  TerrainPlanting = {AlwaysGreen, LogClump, LogDeer};
  TerrainTile* tile = TerrainTileAt(4, 7);
  ASSERT_NE(tile, nullptr);

  Settings.CulturalDetail = 2;
  Settings.NumDeer = 4;
  PlantTileObjects(tile, 4, 7);
  ASSERT_EQ(log.clumps.size(), 14u);
  for (const auto& c : log.clumps) EXPECT_EQ(c.first, 9);
  EXPECT_EQ(tile->treeClumpsPlanted, 14);
  ASSERT_EQ(log.deer.size(), 4u);
  EXPECT_EQ(tile->deerSpawned, 4);
  // The deer take the same first steps as the clumps.
  EXPECT_FLOAT_EQ(log.deer[0][0], log.clumps[0].second[0]);
  EXPECT_FLOAT_EQ(log.deer[0][2], log.clumps[0].second[2]);

  // Not again while the settings stay.
  PlantTileObjects(tile, 4, 7);
  EXPECT_EQ(log.clumps.size(), 14u);
  EXPECT_EQ(log.deer.size(), 4u);

  // More density plants the whole set again; settings beyond their ranges
  // are held there (4 and 16).
  Settings.CulturalDetail = 1000000;
  Settings.NumDeer = 1 << 30;
  PlantTileObjects(tile, 4, 7);
  EXPECT_EQ(log.clumps.size(), 14u + 20u);
  EXPECT_EQ(log.clumps.back().first, 11);
  EXPECT_EQ(log.deer.size(), 4u + 16u);
  EXPECT_EQ(TerrainCulturalDetail(), MaxCulturalDetail);
  EXPECT_EQ(TerrainDeerPerTile(), MaxDeerPerTile);

  // Negative values mean none.
  Settings.CulturalDetail = -5;
  Settings.NumDeer = -5;
  EXPECT_EQ(TerrainCulturalDetail(), 0);
  EXPECT_EQ(TerrainDeerPerTile(), 0);
  TerrainTile* other = TerrainTileAt(5, 7);
  PlantTileObjects(other, 5, 7);
  EXPECT_EQ(log.clumps.size(), 34u);
  EXPECT_EQ(log.deer.size(), 20u);
  EXPECT_EQ(other->treeClumpsPlanted, 0);
  Log = nullptr;
}

}  // namespace
