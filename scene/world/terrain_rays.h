// Ray and sight tests against the terrain tiles: where a short segment
// behind a moving point meets the ground and the ground's colour there, and
// whether the ground hides a point from the camera.
#pragma once

#include <cstdint>

#include "gx/GXMath.h"
#include "scene/world/terrain.h"

struct GXTexture;

// A triangle as the ray test passes it between its steps.
struct TerrainTriangle {
  const K7DVertex* a;
  const K7DVertex* b;
  const K7DVertex* c;
  const GXVec4* face;
  GXTexture* texture;
  int32_t tileX, tileZ;
};

constexpr int TerrainRayCacheSize = 200;

struct TerrainRayCacheEntry {
  TerrainTriangle triangle;
  int32_t valid;
};
extern TerrainRayCacheEntry TerrainRayCache[TerrainRayCacheSize];
void TerrainClearRayCache();

// The segment from pos back along vel over ten frame steps against the
// ground; hit point (world axes, w 1) and the texel colour there. key picks
// the cache slot (key mod 200). 1 on a hit.
int TerrainRayHit(GXVec4* hitOut, uint32_t* colourOut, const float* pos, const float* vel, uint32_t key);
// The world segment start..end against every near triangle of the tile
// holding (x, z); fills the cache entry on a hit.
int TerrainRayTile(GXVec4* hitOut, uint32_t* colourOut, TerrainRayCacheEntry* entry, float x, float z,
                   const GXVec4* start, const GXVec4* end);
// A tile-local segment against one triangle.
int TerrainRayTriangle(GXVec4* hitOut, uint32_t* colourOut, const GXVec4* start, const GXVec4* end,
                       const TerrainTriangle* triangle);

// 1 when the ground does not hide (x, y, z) from the frame camera; 0 when
// it does or the point lies farther than maxDistance across the ground.
int TerrainLineOfSight(float x, float y, float z, float stepsPerUnit, float maxDistance);
