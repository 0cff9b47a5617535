// A test plane standing in for the terrain tiles: y = height + slopeX * x +
// slopeZ * z, clamped at 0. Tests of code that stands on the ground install
// it in the core's terrain slots in place of the real tiles.
#pragma once

#include <cstdint>

// Ground height (0 or more) under the position's x and z; fills the unit
// ground normal when `normal` is not null.
float TestTerrainGetHeight(const float* position, float* normal, uint32_t entityId);

// Sets the plane (flat at 0 at start).
void SetTestTerrain(float height, float slopeX, float slopeZ);
// How many mission set-up calls the slot received.
int TestTerrainMissionInits();

// Fills the core's terrain slots with the plane.
void InstallTestTerrain();
