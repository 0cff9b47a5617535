// Ray and sight tests against the terrain.
//
// Every near mesh takes part in the ray test: a mesh not yet drawn gets its
// texture here, so what a round strikes does not depend on what was drawn.
// Without a GX context there is no texture to sample and the colour is 0.
#include <cmath>

#include "core/base/timer.h"
#include "gx/GXContext.h"
#include "gx/GXTexture.h"
#include "scene/world/frame_camera.h"
#include "scene/world/terrain_rays.h"

TerrainRayCacheEntry TerrainRayCache[TerrainRayCacheSize];

namespace {

GXVec3 Position(const K7DVertex* v) { return GXVec3{v->x, v->y, v->z}; }

float TileCentre(int index) { return float(index - 1) * TerrainTileSize + TerrainTileHalfSize; }

// World to tile-local (and back: the same mirror).
GXVec4 Mirror(const GXVec4& p, int i, int j) { return GXVec4{TileCentre(i) - p.x, p.y, TileCentre(j) - p.z, p.w}; }

}  // namespace

void TerrainClearRayCache() {
  for (TerrainRayCacheEntry& e : TerrainRayCache) e.valid = 0;
}

int TerrainRayTriangle(GXVec4* hitOut, uint32_t* colourOut, const GXVec4* start, const GXVec4* end,
                       const TerrainTriangle* t) {
  GXVec3 p0{start->x, start->y, start->z}, p1{end->x, end->y, end->z};
  GXVec3 a = Position(t->a), b = Position(t->b), c = Position(t->c);
  float wb = 0.0f, wc = 0.0f;
  if (!GXIntersectSegmentTriangle(&wb, &wc, &p0, &p1, &a, &b, &c, t->face)) return 0;
  GXVec3 normal{t->face->x, t->face->y, t->face->z};
  GXVec4 hit;
  if (!GXIntersectSegmentPlane(&hit, &normal, &a, &p0, &p1)) return 0;
  float u = t->a->u + (t->b->u - t->a->u) * wb + (t->c->u - t->a->u) * wc;
  float v = t->a->v + (t->b->v - t->a->v) * wb + (t->c->v - t->a->v) * wc;
  *colourOut = t->texture && GXCurrent ? GXGetTexel(t->texture, u, v) : 0;
  hit.x = TileCentre(t->tileX) - hit.x;
  hit.z = TileCentre(t->tileZ) - hit.z;
  *hitOut = hit;
  return 1;
}

int TerrainRayTile(GXVec4* hitOut, uint32_t* colourOut, TerrainRayCacheEntry* entry, float x, float z,
                   const GXVec4* start, const GXVec4* end) {
  int i, j;
  if (!TerrainTileOf(x, z, &i, &j)) return 0;
  TerrainTile* tile = TerrainTouchTile(i, j);
  GXVec4 from = Mirror(*start, i, j), to = Mirror(*end, i, j);
  for (TerrainTileMesh* m = tile->nearMeshes; m; m = m->next) {
    GXTexture* texture = TerrainMeshTexture(tile, m);
    for (int f = 0; f < m->faceCount; ++f) {
      TerrainTriangle t{&m->vertices[m->indices[3 * f]], &m->vertices[m->indices[3 * f + 1]],
                        &m->vertices[m->indices[3 * f + 2]], &m->planes[f], texture, i, j};
      if (!TerrainRayTriangle(hitOut, colourOut, &from, &to, &t)) continue;
      entry->triangle = t;
      entry->valid = 1;
      return 1;
    }
  }
  return 0;
}

int TerrainRayHit(GXVec4* hitOut, uint32_t* colourOut, const float* pos, const float* vel, uint32_t key) {
  TerrainRayCacheEntry& entry = TerrainRayCache[key % TerrainRayCacheSize];
  float back = 10.0f * FrameStep;
  GXVec4 L{pos[0], pos[1], pos[2], 1.0f};
  GXVec4 M{pos[0] - back * vel[0], pos[1] - back * vel[1], pos[2] - back * vel[2], 1.0f};
  if (entry.valid) {
    const TerrainTriangle& t = entry.triangle;
    GXVec4 from = Mirror(L, t.tileX, t.tileZ), to = Mirror(M, t.tileX, t.tileZ);
    if (TerrainRayTriangle(hitOut, colourOut, &from, &to, &t)) return 1;
  }
  if (TerrainRayTile(hitOut, colourOut, &entry, L.x, L.z, &L, &M)) return 1;
  return TerrainRayTile(hitOut, colourOut, &entry, M.x, M.z, &L, &M);
}

int TerrainLineOfSight(float x, float y, float z, float stepsPerUnit, float maxDistance) {
  float dx = FrameCamera.position[0] - x, dy = FrameCamera.position[1] - y, dz = FrameCamera.position[2] - z;
  float d = std::sqrt(dx * dx + dz * dz);
  if (d > maxDistance) return 0;
  float n = d * stepsPerUnit;
  if (!(n > 0.0f)) return 1;  // straight above or below the camera
  float stepX = dx / n, stepZ = dz / n;
  // The sight line climbs along the axis the camera lies farther along; the
  // two are proportional along the line, so one slope is exact.
  float sx = 0.0f, sz = 0.0f;
  if (std::fabs(dx) > std::fabs(dz))
    sx = dy / dx;
  else if (std::fabs(dz) > 0.1f)
    sz = dy / dz;
  float p[3] = {x, y, z};
  for (float left = n - 1.0f;; left -= 1.0f) {
    p[0] += stepX;
    p[2] += stepZ;
    p[1] = y + (p[0] - x) * sx + (p[2] - z) * sz;
    if (TerrainGetHeight(p, nullptr, 0) > p[1] + 0.5f) return 0;
    if (left - 1.0f <= 0.0f) return 1;
  }
}
