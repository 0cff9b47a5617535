// The ground height query on a tile of 32 x 32 cells (2,048 triangles, as
// the sample tiles have): an entity that stays on one triangle is answered
// from the triangle cache, points scattered over the tile need the search.
// Prints ns per query of both and their ratio for each of five rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "arkpress/K7.h"
#include "core/base/memory_pools.h"
#include "scene/world/terrain.h"

namespace {

constexpr int Cells = 32, I = 10, J = 10;

// A gently sloped tile; faces wound so the point-in-triangle test holds inside.
std::vector<uint8_t> SlopedTile() {
  arkpress::K7TBlock mesh;
  float x0 = (I - 1) * 4004.0f, z0 = (J - 1) * 4004.0f, step = 4004.0f / Cells;
  for (int gz = 0; gz <= Cells; ++gz)
    for (int gx = 0; gx <= Cells; ++gx) {
      float x = x0 + gx * step, z = z0 + gz * step;
      mesh.vertices.push_back({x0 + 2002 - x, 30 + 0.01f * (x - x0) + 0.02f * (z - z0), z0 + 2002 - z, 0, 1, 0, 0, 0});
    }
  auto edge = [&](int a, int b, float x, float z) {
    const auto &A = mesh.vertices[size_t(a)], &B = mesh.vertices[size_t(b)];
    return (A[2] - z) * (B[0] - A[0]) - (A[0] - x) * (B[2] - A[2]);
  };
  auto face = [&](int a, int b, int c) {
    const auto &A = mesh.vertices[size_t(a)], &B = mesh.vertices[size_t(b)], &C = mesh.vertices[size_t(c)];
    float x = (A[0] + B[0] + C[0]) / 3, z = (A[2] + B[2] + C[2]) / 3;
    if (edge(a, b, x, z) < 0 || edge(b, c, x, z) < 0 || edge(c, a, x, z) < 0) std::swap(b, c);
    mesh.faces.push_back({uint16_t(a), uint16_t(b), uint16_t(c)});
  };
  for (int gz = 0; gz < Cells; ++gz)
    for (int gx = 0; gx < Cells; ++gx) {
      int a = gz * (Cells + 1) + gx, b = a + 1, c = a + Cells + 1, d = c + 1;
      face(a, b, d);
      face(a, d, c);
    }
  arkpress::K7TTile tile;
  tile.names = {"grass"};
  tile.blocks = {mesh, mesh};
  return arkpress::writeK7T(tile);
}

template <typename F>
double NanosecondsPerQuery(int queries, F query) {
  auto start = std::chrono::steady_clock::now();
  float sum = 0;
  for (int q = 0; q < queries; ++q) sum += query(q);
  auto end = std::chrono::steady_clock::now();
  if (sum < 0) std::printf("?");
  return std::chrono::duration<double, std::nano>(end - start).count() / queries;
}

}  // namespace

int main() {
  InitMemoryPools();
  MemoryPool* pool = CreateMemoryPool(0);
  std::vector<uint8_t> bytes = SlopedTile();
  TerrainTile* tile = TerrainTileAt(I, J);
  char why[128];
  if (!TerrainParseTile(bytes.data(), bytes.size(), tile, pool, why, sizeof why)) {
    std::fprintf(stderr, "tile: %s\n", why);
    return 1;
  }
  tile->loaded = 1;
  float x0 = (I - 1) * 4004.0f, z0 = (J - 1) * 4004.0f;
  // Scattered points: a fixed sequence over the tile, a new triangle each time.
  std::vector<float> xs(4096), zs(4096);
  uint32_t s = 12345;
  for (size_t k = 0; k < xs.size(); ++k) {
    s = s * 1664525u + 1013904223u;
    xs[k] = x0 + float(s >> 8) / float(1 << 24) * 4003.0f;
    s = s * 1664525u + 1013904223u;
    zs[k] = z0 + float(s >> 8) / float(1 << 24) * 4003.0f;
  }
  std::printf("terrain height query, %d triangles a tile (ns per query)\n", 2 * Cells * Cells);
  std::printf("round   cached   search   search/cached\n");
  std::vector<double> ratios;
  for (int round = 1; round <= 5; ++round) {
    double cached = NanosecondsPerQuery(2000000, [&](int q) {
      float pos[3] = {x0 + 1000.0f + float(q & 7) * 0.01f, 35.0f, z0 + 1000.0f};
      float n[3];
      return TerrainGetHeight(pos, n, 0);
    });
    // Each scattered point finds its slot holding some other triangle (or
    // nothing) and walks the tile: the cost of a miss.
    TerrainClearCaches();
    double search = NanosecondsPerQuery(20000, [&](int q) {
      float pos[3] = {xs[size_t(q) & 4095], 35.0f, zs[size_t(q) & 4095]};
      float n[3];
      return TerrainGetHeight(pos, n, 0);
    });
    ratios.push_back(search / cached);
    std::printf("%5d %8.1f %8.1f %12.1f\n", round, cached, search, search / cached);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("ratio search/cached: median %.1f, spread %.1f .. %.1f\n", ratios[2], ratios.front(), ratios.back());
  FreePool(pool);
  return 0;
}
