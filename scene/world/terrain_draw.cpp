/*
 * Draws the ground of a view and plants its trees and deer. TerrainDrawTiles turns the view box
 * into a tile range, draws forest squares round the map, then culls, loads and draws the map tiles
 * with near or far meshes by distance. Tiles close enough also get their objects: positions are
 * planned from a seed made of the tile's indices and handed to the spawners in TerrainPlanting.
 * Counters on the tile keep the planting from repeating with every draw. Both planners use the one
 * TerrainTreeSeed, so each must set it before its first step.
 */
#include "scene/world/terrain_draw.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/resources/shape_cache.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "flight/ground/callback_object.h"
#include "gx/GX.h"
#include "objects/types/figures.h"
#include "scene/world/frame_camera.h"
#include "scene/world/terrain.h"
#include "scene/world/terrain_rays.h"
#include "scene/world/day_colours.h"

// The deer of tile (i, j): count positions (x, 0, z).
static void PlanDeer(int i, int j, int count, float (*out)[3]);

WorldDrawServices WorldDrawHooks = {};
uint32_t TerrainTreeSeed = 0;

namespace {

constexpr float kPi = 3.14159265358979f;

int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// Offset of a placement step inside a square of `size` (negative steps
// give negative remainders, as a signed division does).
float Offset(int32_t s, int size) { return float(s % size); }

// The terrain material; its emissive follows the ground brightness.
GXMaterial TerrainMaterial = {{0.28f, 0.28f, 0.35f, 1.0f}, {0.75f, 0.75f, 0.9f, 1.0f},
                              {0.12f, 0.12f, 0.09f, 1.0f}, {0, 0, 0, 0}, 10.0f};

int TextureFormat() { return Settings.MegsOfTextureMem < 4 ? 18 : 6; }

int MainViewMode() { return WorldDrawHooks.mainViewMode ? WorldDrawHooks.mainViewMode() : 0; }

// A tree clump stands until its lifetime runs out.
void TreeClumpUpdate(CallbackObject* clump, float dt) {
  clump->lifetime -= dt;
  // Removal comes last, so nothing touches the clump afterwards.
  if (clump->lifetime <= 0) RemoveCallbackObject(clump);
}

void SpawnDeerObject(float x, float y, float z, float lifetime) { SpawnDeer(x, y, z, lifetime, 0); }

}  // namespace

// PlantTileObjects reaches the spawners only through this table and accepts null entries.
TerrainPlantServices TerrainPlanting = {IsGreenGround, SpawnTreeClump, SpawnDeerObject};

int TerrainCulturalDetail() { return Clamp(Settings.CulturalDetail, 0, MaxCulturalDetail); }
// The upper limit also protects the fixed position array in PlantTileObjects.
int TerrainDeerPerTile() { return Clamp(Settings.NumDeer, 0, MaxDeerPerTile); }

TerrainTileRange TerrainRangeOfBox(float minX, float maxX, float minZ, float maxZ) {
  // Truncation goes toward zero: 5000 gives 2, -3000 gives 0, and index 0 takes in everything
  // between -8008 and 0. The result is not held to the map; ClampTileRange does that.
  auto index = [](float v) { return int(std::trunc(v / TerrainTileSize + 1.0f)); };
  return {index(minX), index(maxX), index(minZ), index(maxZ)};
}

// Column 58 and row 37 already count as forest, because DrawForestTile sets a square one tile
// further on than the map tile of the same indices.
int IsForestSquare(int i, int j) { return i < 1 || i >= TerrainColumns || j < 1 || j >= TerrainRows; }

// A range wholly off the map comes out empty: columns 60..62 become 60..58, and a loop over them
// does not run.
TerrainTileRange ClampTileRange(TerrainTileRange r) {
  if (r.x0 < 1) r.x0 = 1;
  if (r.x1 > TerrainColumns) r.x1 = TerrainColumns;
  if (r.z0 < 1) r.z0 = 1;
  if (r.z1 > TerrainRows) r.z1 = TerrainRows;
  return r;
}

void TerrainTileCentre(int i, int j, float c[3]) {
  // Column 1 has its centre at 2002, column 58 at 230230.
  c[0] = float(i) * TerrainTileSize - TerrainTileHalfSize;
  c[1] = 0;
  c[2] = float(j) * TerrainTileSize - TerrainTileHalfSize;
}

// The result adds a fifth of the camera height, while `stretched` gets the ground distance without
// it; both take the same factors. A distance of 5000 at height 1000 in the target window at width
// 640 returns 5200 * 1.8 * 1.1 = 10296 and stretches to 9900. A larger value makes tiles change to
// the far mesh sooner.
float TerrainTileDistance(float d, float cameraHeight, int targetWindow, int width, float* stretched) {
  float n = d + 0.2f * std::fabs(cameraHeight);
  if (targetWindow) d *= 1.8f, n *= 1.8f;
  if (width == 640) d *= 1.1f, n *= 1.1f;
  if (stretched) *stretched = d;
  return n;
}

int TerrainResidencyClass(float d) { return d < 6600.0f ? 9 : d < 9900.0f ? 8 : 7; }

int32_t TerrainTreeStep() {
  // The unsigned product wraps at 32 bits, which the sequence relies on. The signed result is
  // often negative, hence the negative offsets.
  TerrainTreeSeed = TerrainTreeSeed * 1664525u + 1013904223u;
  return int32_t(TerrainTreeSeed);
}

// Fills one plan per clump and returns their number, clumps without trees included. `out` needs
// room for 3 * detail + 8 plans, for example 11 plans of up to 8 trees at detail 1.
int PlanTreeClumps(int i, int j, int detail, GroundTestFn green, TreeClumpPlan* out) {
  detail = Clamp(detail, 0, MaxCulturalDetail);
  if (detail == 0) return 0;
  float c[3];
  TerrainTileCentre(i, j, c);
  // Seeding from the indices gives a tile the same layout each time it is planned. Tiles with
  // equal products, such as (2, 3) and (3, 2), start from the same sequence.
  TerrainTreeSeed = uint32_t(i * j);
  const int clumps = 3 * detail + 8, trees = detail + 7;
  for (int k = 0; k < clumps; ++k) {
    TreeClumpPlan& p = out[k];
    const int32_t s1 = TerrainTreeStep(), s2 = TerrainTreeStep();
    // Centre minus half size is the tile's low edge. The offset runs from -4003 to 4003, so a
    // clump can also stand before that edge, over the neighbouring tile.
    p.position[0] = Offset(s1, 4004) + c[0] - TerrainTileHalfSize;
    p.position[1] = 0;
    p.position[2] = Offset(s2, 4004) + c[2] - TerrainTileHalfSize;
    p.treeCount = 0;
    const float ground = TerrainGetHeight(p.position, nullptr, 0);
    for (int t = 0; t < trees; ++t) {
      // A tree gets six tries to find green ground and is then left out, so treeCount may stay
      // below `trees`, down to 0. Without a green test no tree is placed.
      for (int attempt = 0; attempt < 6; ++attempt) {
        const int32_t sx = TerrainTreeStep(), sz = TerrainTreeStep();
        // Each tree lies between 749 below and 249 above the clump's position on either axis. The
        // clump's ground height only serves as a first y for the height query, which then replaces
        // it.
        float q[3] = {p.position[0] + Offset(sx, 500) - 250.0f, ground, p.position[2] + Offset(sz, 500) - 250.0f};
        q[1] = TerrainGetHeight(q, nullptr, 0);
        if (green && green(q)) {
          std::memcpy(p.trees[p.treeCount++], q, sizeof q);
          break;
        }
      }
    }
  }
  return clumps;
}

void PlanDeer(int i, int j, int count, float (*out)[3]) {
  float c[3];
  TerrainTileCentre(i, j, c);
  // The same seed as for the trees, so the first deer gets the x and z of the tile's first clump;
  // later ones differ, as the trees use up steps in between.
  TerrainTreeSeed = uint32_t(i * j);
  for (int k = 0; k < count; ++k) {
    const int32_t s1 = TerrainTreeStep(), s2 = TerrainTreeStep();
    out[k][0] = Offset(s1, 4004) + c[0] - TerrainTileHalfSize;
    out[k][1] = 0;
    out[k][2] = Offset(s2, 4004) + c[2] - TerrainTileHalfSize;
  }
}

void PlantTileObjects(TerrainTile* tile, int i, int j) {
  const int detail = TerrainCulturalDetail();
  const int clumps = 3 * detail + 8;
  // Detail 0 must be tested separately, because the clump formula still gives 8 there.
  if (detail != 0 && tile->treeClumpsPlanted < clumps) {
    TreeClumpPlan plans[MaxTreeClumps];
    const int n = PlanTreeClumps(i, j, detail, TerrainPlanting.greenGround, plans);
    for (int k = 0; k < n; ++k) {
      SimEntity* e = TerrainPlanting.spawnClump ? TerrainPlanting.spawnClump(plans[k].position, detail + 7) : nullptr;
      auto* clump = dynamic_cast<CallbackObject*>(e);
      // Also covers a failed spawn, since the cast of a null pointer is null; that clump is
      // skipped and the others go on.
      if (!clump || !clump->extra) continue;
      // Fits the block: it was requested for detail + 7 trees, the most a plan can hold.
      std::memcpy(clump->extra, plans[k].trees, sizeof(float) * 3 * size_t(plans[k].treeCount));
      clump->extraCount = plans[k].treeCount;
    }
    // Set even if some spawns failed, so a full pool is not tried again with every draw.
    tile->treeClumpsPlanted = clumps;
  }
  const int deer = TerrainDeerPerTile();
  if (deer != 0 && tile->deerSpawned < deer) {
    float at[MaxDeerPerTile][3];
    PlanDeer(i, j, deer, at);
    for (int k = 0; k < deer; ++k)
      if (TerrainPlanting.spawnDeer) TerrainPlanting.spawnDeer(at[k][0], at[k][1], at[k][2], 9000.0f);
    tile->deerSpawned = deer;
  }
}

// Writes the ground height into the caller's position, even when no clump comes of it. The trees
// are left to the caller: `extra` has room for `count` of them, and extraCount stays 0 until they
// are copied in.
SimEntity* SpawnTreeClump(float position[3], int count) {
  position[1] = TerrainGetHeight(position, nullptr, 0);
  EntityType* type = GetEntityType("LARGEPINE");
  if (!type || count < 0) return nullptr;
  CallbackObject* clump = NewCallbackObject();
  if (!clump) return nullptr;
  clump->type = type;
  // Twelve bytes per tree, three floats. A count of 0 leaves the pointer null.
  clump->extra = count > 0 ? AllocBlock(Pools::SimHeavyUsage, size_t(count) * 12, 0) : nullptr;
  clump->extraCount = 0;
  BindEntityModel(clump, 0);
  clump->update = TreeClumpUpdate;
  clump->flags = 0;
  clump->id = 0;
  std::memcpy(clump->position, position, sizeof(float) * 3);
  clump->velocity[0] = clump->velocity[1] = clump->velocity[2] = 0;
  clump->yaw = clump->pitch = clump->roll = 0;
  clump->lifetime = 9000.0f;
  if (!RegisterEntity(clump, 1, -1)) {
    // An entity that could not be registered is destroyed here, as the caller receives only null.
    DestroyEntity(clump, 1);
    return nullptr;
  }
  clump->flags |= 0x200;
  return clump;
}

int IsGreenGround(const float point[3]) {
  // The colour of the ground straight under the point: a short vertical
  // segment through it, so the answer does not depend on how the player
  // happens to be moving (a level flight would skim the ground and miss).
  const GXVec4 from{point[0], point[1] + 50.0f, point[2], 1.0f}, to{point[0], point[1] - 50.0f, point[2], 1.0f};
  // A fresh entry for each call, so no earlier ray result can answer for this point.
  TerrainRayCacheEntry entry{};
  GXVec4 hit;
  uint32_t colour = 0;
  // The segment reaches 50 up and down, so the point must already lie near the ground;
  // PlanTreeClumps sets its height first. No hit counts as not green.
  if (!TerrainRayTile(&hit, &colour, &entry, point[0], point[2], &from, &to)) return 0;
  int r = int(colour >> 16 & 255), g = int(colour >> 8 & 255), b = int(colour & 255);
  if (GXCurrent) {
    // Each channel through the red table, as the device shows the ground.
    r = GXCurrent->gammaRed[r], g = GXCurrent->gammaRed[g], b = GXCurrent->gammaRed[b];
  }
  // Green must be strictly the strongest channel: (90, 90, 40) does not count.
  return g > r && g > b;
}

void DrawNearTile(int i, int j, float distance, const float c[3], int clip) {
  TerrainTile* tile = TerrainTileAt(i, j);
  if (!tile || !GXCurrent) return;
  GXPushMatrix();
  GXTranslate(c[0], c[1], c[2]);
  // Undoes the half turn in which tile vertices are stored.
  GXRotateY(kPi);
  // Raises the distance for the residency class only: 5000 becomes 7000 and falls in class 8
  // instead of 9, or 8000 in the 3D cockpit.
  distance *= MainViewMode() == ViewModeCockpit3D ? 1.6f : 1.4f;
  const int minFilter = GXGetState(GXStateMinFilter), magFilter = GXGetState(GXStateMagFilter);
  GXSetState(GXStateMinFilter, GXCurrent->preferredMinFilter);
  GXSetState(GXStateMagFilter, GXCurrent->preferredMagFilter);
  int previous = -1, pushed = 0;
  for (TerrainTileMesh* m = tile->nearMeshes; m; m = m->next) {
    // Neighbouring meshes with the same texture share one push. At most one texture is pushed at a
    // time, and the last is popped after the loop.
    if (m->textureIndex != previous) {
      if (pushed) GXPopTexture(), pushed = 0;
      GXSetState(GXStateResidencyLevel, TerrainResidencyClass(distance));
      GXPushTexture(TerrainMeshTexture(tile, m));
      pushed = 1;
      previous = m->textureIndex;
    }
    GXDrawMesh(m->vertices, m->vertexCount, m->indices, m->faceCount * 3, reinterpret_cast<const float*>(m->planes),
               clip);
  }
  if (pushed) GXPopTexture();
  GXSetState(GXStateMinFilter, minFilter);
  GXSetState(GXStateMagFilter, magFilter);
  GXPopMatrix();
}

void DrawFarTile(int i, int j, const float c[3], int clip) {
  TerrainTile* tile = TerrainTileAt(i, j);
  if (!tile || !GXCurrent || !tile->farMesh.vertices) return;
  GXPushMatrix();
  GXTranslate(c[0], c[1], c[2]);
  GXRotateY(kPi);
  TerrainTileMesh& m = tile->farMesh;
  // Loaded on the first far draw and kept on the mesh; if the load gives null, the next draw tries
  // again.
  if (!m.texture) {
    char name[16];
    std::snprintf(name, sizeof name, "x%.3d_y%.3d", i, j);
    m.texture = GXLoadTexture(name, 6, 3);
  }
  GXPushTexture(m.texture);
  GXSetState(GXStateAddressV, 3);
  GXSetState(GXStateAddressU, 3);
  GXDrawMesh(m.vertices, m.vertexCount, m.indices, m.faceCount * 3, reinterpret_cast<const float*>(m.planes), clip);
  // Set to 1 rather than to the values found before, so code that follows gets 1 on both axes.
  GXSetState(GXStateAddressV, 1);
  GXSetState(GXStateAddressU, 1);
  GXPopTexture();
  GXPopMatrix();
}

void DrawForestTile(int i, int j) {
  Shape* edge = TerrainEdgeModel();
  if (!GXCurrent || !edge || !edge->nodes || !edge->nodes[0].meshes) return;
  const TerrainMesh* m = edge->nodes[0].meshes;
  GXPushMatrix();
  // One tile beyond the centre of map tile (i, j): column 58 gives x = 234234, half a tile past
  // the map's edge at 232232.
  GXTranslate(float(i) * TerrainTileSize + TerrainTileHalfSize, 0, float(j) * TerrainTileSize + TerrainTileHalfSize);
  GXRotateY(kPi);
  const int minFilter = GXGetState(GXStateMinFilter), magFilter = GXGetState(GXStateMagFilter);
  GXSetState(GXStateMinFilter, GXCurrent->preferredMinFilter);
  GXSetState(GXStateMagFilter, GXCurrent->preferredMagFilter);
  GXSetState(GXStateResidencyLevel, 9);
  GXPushTextureByName("forest", TextureFormat(), 515);
  // Always drawn with clip 1, because no box test is made for these squares.
  GXDrawMesh(reinterpret_cast<const K7DVertex*>(m->vertices), m->vertexCount, m->indices, m->faceCount * 3,
             reinterpret_cast<const float*>(m->planes), 1);
  GXPopTexture();
  GXSetState(GXStateMinFilter, minFilter);
  GXSetState(GXStateMagFilter, magFilter);
  GXPopMatrix();
}

void TerrainDrawTiles() {
  if (!GXCurrent) return;
  const float* eye = FrameCamera.position;
  const float e = 0.3f * TerrainGlowLevel;
  TerrainMaterial.emissive[0] = TerrainMaterial.emissive[1] = TerrainMaterial.emissive[2] = e;
  if (GXCurrent->materialTop) *GXCurrent->materialTop = TerrainMaterial;

  // Without a view box hook both corners stay 0, and the range shrinks to tile (1, 1).
  float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  if (WorldDrawHooks.viewBox) WorldDrawHooks.viewBox(lo, hi);
  const TerrainTileRange whole = TerrainRangeOfBox(lo[0], hi[0], lo[2], hi[2]);
  // Uses the range before clamping, widened by two squares on each side, since the forest lies
  // mostly beyond the map's indices.
  for (int i = whole.x0 - 2; i <= whole.x1 + 2; ++i)
    for (int j = whole.z0 - 2; j <= whole.z1 + 2; ++j)
      if (IsForestSquare(i, j)) DrawForestTile(i, j);

  const TerrainTileRange r = ClampTileRange(whole);
  const int targetWindow = IsDrawingTargetWindow();
  for (int i = r.x0; i <= r.x1; ++i)
    for (int j = r.z0; j <= r.z1; ++j) {
      float c[3];
      TerrainTileCentre(i, j, c);
      // Ten units wider than the tile on each side, and 1100 high.
      const GXVec3 boxLo{c[0] - 2012.0f, 0, c[2] - 2012.0f}, boxHi{c[0] + 2012.0f, 1100.0f, c[2] + 2012.0f};
      int clip = 0;
      // Tested before TerrainTouchTile, so a tile out of view is not read from its file.
      if (!GXBoxInView(&clip, &boxLo, &boxHi)) continue;
      TerrainTile* tile = TerrainTouchTile(i, j);
      if (!tile) continue;
      const float dx = eye[0] - c[0], dz = eye[2] - c[2];
      float d = 0;
      const float n = TerrainTileDistance(std::sqrt(dx * dx + dz * dz), eye[1], targetWindow, Settings.Width, &d);
      if (n < NearTileLimit)
        DrawNearTile(i, j, n, c, clip);
      else
        DrawFarTile(i, j, c, clip);
      // Takes the distance without the camera height, so flying high over a tile does not put off
      // its planting, though it may already be drawn with the far mesh.
      if (d < PlantingDistance) PlantTileObjects(tile, i, j);
    }
}
