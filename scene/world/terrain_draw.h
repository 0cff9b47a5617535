// The terrain pass of a frame: the tiles the view can see, near ones in full
// detail with their own textures and far ones as one low-detail mesh, the
// forest border that hides the end of the map, and the tree clumps and deer
// placed on the tiles near the camera the first time they come close.
//
// Tree and deer placement repeats from mission to mission: it is drawn from
// a generator seeded with the product of the tile's column and row.
#pragma once

#include <cstdint>

#include "gx/GXMath.h"

class SimEntity;
class CallbackObject;
struct TerrainTile;

// What the terrain and sky drawing need of the views and the frame set-up
// above them, filled by the scene at start-up. An empty slot gives the
// neutral answer (view mode 0, an empty box, no fog restored).
struct WorldDrawServices {
  int (*mainViewMode)();
  // The bounding box of this frame's view frustum.
  void (*viewBox)(float min[3], float max[3]);
  // Puts the scene's own fog back after a drawer turned it off.
  void (*restoreFog)();
  // Receives the lit ground colour of each frame.
  void (*setGroundLight)(uint32_t colour);
};
extern WorldDrawServices WorldDrawHooks;

constexpr int ViewModeCockpit3D = 6;
constexpr int MaxCulturalDetail = 4;
constexpr int MaxDeerPerTile = 16;
constexpr float NearTileLimit = 12800.0f;
constexpr float PlantingDistance = 8000.0f;

// The settings the terrain pass sizes its loops by, held to their ranges.
int TerrainCulturalDetail();  // 0..4
int TerrainDeerPerTile();     // 0..16

// Tile range of a frustum box (before clamping to the map): the index of
// coordinate v is trunc(v / 4004 + 1).
struct TerrainTileRange {
  int x0, x1, z0, z1;
};
TerrainTileRange TerrainRangeOfBox(float minX, float maxX, float minZ, float maxZ);
// 1 when the border square of index (i, j) is drawn: outside the columns
// 1..57 or rows 1..36 of the map.
int IsForestSquare(int i, int j);
// The ranges clamped to the map.
TerrainTileRange ClampTileRange(TerrainTileRange r);
// The centre of tile (i, j) (y 0).
void TerrainTileCentre(int i, int j, float c[3]);
// The detail distance of a tile: horizontal distance D plus a fifth of the
// camera height, both stretched in the target window (x 1.8) and on a
// 640-wide screen (x 1.1). Writes the stretched D too when asked.
float TerrainTileDistance(float horizontal, float cameraHeight, int targetWindow, int screenWidth,
                          float* stretchedHorizontal);
// Texture residency class of a near mesh at a (view-scaled) distance.
int TerrainResidencyClass(float scaledDistance);

// The placement generator: s := s x 1664525 + 1013904223 (mod 2^32), read
// as a signed value.
extern uint32_t TerrainTreeSeed;
int32_t TerrainTreeStep();

constexpr int MaxTreeClumps = 3 * MaxCulturalDetail + 8;
constexpr int MaxTreesPerClump = MaxCulturalDetail + 7;
struct TreeClumpPlan {
  float position[3];  // y 0: the clump takes its ground height when made
  int32_t treeCount;
  float trees[MaxTreesPerClump][3];
};
using GroundTestFn = int (*)(const float point[3]);
// The clumps of tile (i, j) at a tree density: 3 d + 8 clumps of up to
// d + 7 trees, a tree kept where `green` holds for one of six tries.
// Returns the clump count (0 for density 0).
int PlanTreeClumps(int i, int j, int detail, GroundTestFn green, TreeClumpPlan* out);

// What the pass creates, replaceable by tests.
struct TerrainPlantServices {
  GroundTestFn greenGround;                                   // IsGreenGround
  SimEntity* (*spawnClump)(float position[3], int count);     // SpawnTreeClump
  void (*spawnDeer)(float x, float y, float z, float lifetime);  // the deer object type
};
extern TerrainPlantServices TerrainPlanting;
// Plants the trees and releases the deer of a tile when it has not had its
// share yet.
void PlantTileObjects(TerrainTile* tile, int i, int j);

SimEntity* SpawnTreeClump(float position[3], int count);
int IsGreenGround(const float point[3]);

void TerrainDrawTiles();
void DrawNearTile(int i, int j, float distance, const float centre[3], int clip);
void DrawFarTile(int i, int j, const float centre[3], int clip);
void DrawForestTile(int i, int j);

// The ground light: the colour the scene lights give a level, upward-facing
// surface under the player (the camera without one). Lags the time-of-day
// values by one frame, as the probe material is refreshed after the sample.
extern uint32_t GroundLightSample;
void TerrainClassUnderCamera();
// Puts the probe material back to its loaded values (tests, a new run).
void ResetGroundProbe();
