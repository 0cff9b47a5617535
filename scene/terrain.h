// Terrain services: ground height and normal under a point, and the tile
// state around a mission.
//
// For now the ground is a test plane, y = height + slopeX * x + slopeZ * z,
// clamped at 0, that tests and tools can set; the terrain renderer replaces
// it with the real tiles.
#pragma once

#include <cstdint>

// Ground height (0 or more) under the position's x and z; fills the unit
// ground normal when `normal` is not null.
float TerrainGetHeight(const float* position, float* normal, uint32_t entityId);
// Prepares the terrain for a new mission.
void TerrainInitMission();
// Marks every terrain tile unloaded.
void TerrainResetTiles();

// Sets the test plane (flat at 0 at start).
void SetTestTerrain(float height, float slopeX, float slopeZ);
// Counters of the mission set-up and tile reset calls, for tests.
int TerrainMissionInits();
int TerrainTileResets();

// Fills the core's terrain slots with the functions above.
void InstallTerrainServices();
