// Terrain test tiles: tiles of analytic planes built with the arkpress tile
// writer, written into a folder of the test's own and mounted, so the
// terrain reads them through the resource manager as the game does.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "arkpress/K7.h"
#include "core/world/entity_registry.h"
#include "core/resources/shape_cache.h"
#include "scene/world/terrain.h"
#include "scene/world/terrain_rays.h"
#include "tests/core/resources/resource_fixture.h"

namespace terraintest {

// The ground plane y = h + sx * x + sz * z over world x, z.
struct Plane {
  float h = 0, sx = 0, sz = 0;
  float At(float x, float z) const { return h + sx * x + sz * z; }
  // Unit normal in world axes.
  void Normal(float n[3]) const {
    float len = std::sqrt(sx * sx + 1 + sz * sz);
    n[0] = -sx / len;
    n[1] = 1 / len;
    n[2] = -sz / len;
  }
};

inline float Centre(int index) { return float(index - 1) * 4004.0f + 2002.0f; }

inline float EdgeValue(const arkpress::K7TVertex& a, const arkpress::K7TVertex& b, float x, float z) {
  return (a[2] - z) * (b[0] - a[0]) - (a[0] - x) * (b[2] - a[2]);
}

// Adds a triangle wound so that the terrain's point-in-triangle test holds inside.
inline void AddFace(arkpress::K7TBlock& block, uint16_t a, uint16_t b, uint16_t c) {
  const auto &A = block.vertices[a], &B = block.vertices[b], &C = block.vertices[c];
  float x = (A[0] + B[0] + C[0]) / 3, z = (A[2] + B[2] + C[2]) / 3;
  if (EdgeValue(A, B, x, z) < 0 || EdgeValue(B, C, x, z) < 0 || EdgeValue(C, A, x, z) < 0) std::swap(b, c);
  block.faces.push_back({a, b, c});
}

// A mesh of cells x cells squares covering the whole tile (i, j) on the plane,
// texture coordinates u = world x / 1000, v = world z / 1000.
inline arkpress::K7TBlock PlaneMesh(int i, int j, const Plane& p, int cells, uint8_t texture) {
  arkpress::K7TBlock block;
  block.record = texture;
  float n[3];
  p.Normal(n);
  float x0 = float(i - 1) * 4004.0f, z0 = float(j - 1) * 4004.0f, step = 4004.0f / float(cells);
  for (int gz = 0; gz <= cells; ++gz)
    for (int gx = 0; gx <= cells; ++gx) {
      float x = x0 + float(gx) * step, z = z0 + float(gz) * step;
      block.vertices.push_back(
          {Centre(i) - x, p.At(x, z), Centre(j) - z, -n[0], n[1], -n[2], x / 1000.0f, z / 1000.0f});
    }
  for (int gz = 0; gz < cells; ++gz)
    for (int gx = 0; gx < cells; ++gx) {
      uint16_t a = uint16_t(gz * (cells + 1) + gx), b = uint16_t(a + 1), c = uint16_t(a + cells + 1),
               d = uint16_t(c + 1);
      AddFace(block, a, b, d);
      AddFace(block, a, d, c);
    }
  block.indexFlag = block.vertices.size() <= 256 ? 1 : 0;
  return block;
}

// A tile of one near mesh on the plane and a two-triangle far mesh.
inline arkpress::K7TTile PlaneTile(int i, int j, const Plane& p, int cells = 4) {
  arkpress::K7TTile tile;
  tile.names = {"grass"};
  tile.blocks.push_back(PlaneMesh(i, j, p, cells, 0));
  tile.blocks.push_back(PlaneMesh(i, j, p, 1, 0));
  return tile;
}

inline std::string TileName(int i, int j) {
  char name[32];
  std::snprintf(name, sizeof name, "x%03d_y%03d.k7t", i, j);
  return name;
}

inline std::vector<std::string>& TerrainMessages() {
  static std::vector<std::string> messages;
  return messages;
}
inline void CollectTerrain(const char* text) { TerrainMessages().push_back(text); }

class TerrainTest : public restest::ResourceTest {
 protected:
  void SetUp() override {
    ResourceTest::SetUp();
    TerrainMessages().clear();
    SetTerrainMessageHandler(CollectTerrain);
    PlayerEntity = nullptr;
    TerrainResetTiles();
    TerrainForgetReports();
  }
  void TearDown() override {
    TerrainResetTiles();
    PlayerEntity = nullptr;
    SetTerrainMessageHandler(nullptr);
    ResetShapeCache();
    ResourceTest::TearDown();
  }
  void PutTile(int i, int j, const arkpress::K7TTile& tile) { PutFile(TileName(i, j), arkpress::writeK7T(tile)); }
  void PutFile(const std::string& name, const std::vector<uint8_t>& data) { restest::WriteFile(root_ / name, data); }
  void Mount() { ASSERT_GT(MountResources(Pattern("*.*").c_str()), 0); }
};

}  // namespace terraintest
