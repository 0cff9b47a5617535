// The ground height query and its triangle cache.
#include <cmath>
#include <cstring>

#include "scene/world/terrain.h"

// Finds the ground height and normal under a point from the near meshes of its tile. A query loads
// the tile on first use, mirrors the point into tile axes, tries the triangle remembered in its
// cache slot and only then walks the faces. Entries point into tile data, so they must be
// invalidated when that data is freed.
TerrainTriangleCacheEntry TerrainTriangleCache[TerrainTriangleCacheSize];

namespace {

// Tile axes run against the world's in x and z, so only those components change sign.
void WorldNormal(const GXVec4* plane, float* out) {
  out[0] = -plane->x;
  out[1] = plane->y;
  out[2] = -plane->z;
}

}  // namespace

// Tests in plan, ignoring y. Edges count as inside, so points on a shared edge are not lost; the
// opposite winding rejects interior points.
bool TerrainPointInTriangle(float x, float z, const K7DVertex* A, const K7DVertex* B, const K7DVertex* C) {
  return (A->z - z) * (B->x - A->x) - (A->x - x) * (B->z - A->z) >= 0 &&
         (B->z - z) * (C->x - B->x) - (B->x - x) * (C->z - B->z) >= 0 &&
         (C->z - z) * (A->x - C->x) - (C->x - x) * (A->z - C->z) >= 0;
}

float TerrainTriangleHeight(float x, float z, const K7DVertex* A, const K7DVertex* B, const K7DVertex* C) {
  float d = (C->z - A->z) * (B->x - A->x) - (C->x - A->x) * (B->z - A->z);
  // A triangle seen edge-on from above has no plan area to divide by.
  if (d == 0.0f) return A->y;
  float h = A->y + (((C->z - A->z) * (B->y - A->y) - (B->z - A->z) * (C->y - A->y)) * (x - A->x) +
                    ((B->x - A->x) * (C->y - A->y) - (C->x - A->x) * (B->y - A->y)) * (z - A->z)) /
                       d;
  return h < 0.0f ? 0.0f : h;
}

int TerrainCacheSlot(const float* pos) {
  // A fast square root of x^2 + y^2 from the float's bit pattern; any slot
  // only costs a search when wrong, so out-of-range values take slot 0.
  float v = pos[0] * pos[0] + pos[1] * pos[1];
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  // Halving the bits halves the exponent: x 60, y 80 gives 10000, a root of about 103 and slot 10
  // before the modulo.
  bits = (bits >> 1) + (0x3F800000u >> 1);
  float s;
  std::memcpy(&s, &bits, 4);
  float scaled = 0.1f * s;
  // Written negated so that NaN fails too; the upper bound keeps lrintf within 32 bits.
  if (!(scaled >= 0.0f && scaled < 2.0e9f)) return 0;
  return int(std::lrintf(scaled) % TerrainTriangleCacheSize);
}

float TerrainGetHeight(const float* pos, float* normalOut, uint32_t) {
  if (normalOut) {
    normalOut[0] = 0.0f;
    normalOut[1] = 1.0f;
    normalOut[2] = 0.0f;
  }
  int i, j;
  if (!TerrainTileOf(pos[0], pos[2], &i, &j)) return 0.0f;
  TerrainTile* tile = TerrainTouchTile(i, j);
  // In column 1, world x 1000 becomes 2002 - 1000 = 1002.
  float lx = float(i - 1) * TerrainTileSize + TerrainTileHalfSize - pos[0];
  float lz = float(j - 1) * TerrainTileSize + TerrainTileHalfSize - pos[2];
  TerrainTriangleCacheEntry& entry = TerrainTriangleCache[TerrainCacheSlot(pos)];
  // Local coordinates repeat from tile to tile, so the triangle test alone could accept another
  // tile's ground.
  if (entry.valid && entry.tileX == i && entry.tileZ == j && TerrainPointInTriangle(lx, lz, entry.a, entry.b, entry.c)) {
    if (normalOut) WorldNormal(entry.plane, normalOut);
    return TerrainTriangleHeight(lx, lz, entry.a, entry.b, entry.c);
  }
  for (const TerrainTileMesh* m = tile->nearMeshes; m; m = m->next)
    for (int f = 0; f < m->faceCount; ++f) {
      const K7DVertex* a = &m->vertices[m->indices[3 * f]];
      const K7DVertex* b = &m->vertices[m->indices[3 * f + 1]];
      const K7DVertex* c = &m->vertices[m->indices[3 * f + 2]];
      if (!TerrainPointInTriangle(lx, lz, a, b, c)) continue;
      entry = TerrainTriangleCacheEntry{a, b, c, &m->planes[f], i, j, 1};
      if (normalOut) WorldNormal(&m->planes[f], normalOut);
      return TerrainTriangleHeight(lx, lz, a, b, c);
    }
  return 0.0f;
}
