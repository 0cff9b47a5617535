// The test plane standing in for the terrain tiles.
#include <cmath>

#include "core/world/entity_services.h"
#include "scene/test_terrain.h"

namespace {
float PlaneHeight = 0;
float PlaneSlopeX = 0;
float PlaneSlopeZ = 0;
int MissionInits = 0;
void CountMissionInit() { ++MissionInits; }
void ResetNoTiles() {}  // the plane has no tiles to reset
}  // namespace

float TestTerrainGetHeight(const float* position, float* normal, uint32_t) {
  float h = PlaneHeight + PlaneSlopeX * position[0] + PlaneSlopeZ * position[2];
  if (normal) {
    // The normal of y = a x + b z + c, pointing up.
    float nx = -PlaneSlopeX, ny = 1.0f, nz = -PlaneSlopeZ;
    float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    normal[0] = nx / len;
    normal[1] = ny / len;
    normal[2] = nz / len;
  }
  return h > 0 ? h : 0;
}


void SetTestTerrain(float height, float slopeX, float slopeZ) {
  PlaneHeight = height;
  PlaneSlopeX = slopeX;
  PlaneSlopeZ = slopeZ;
}

int TestTerrainMissionInits() { return MissionInits; }

void InstallTestTerrain() {
  EntityHooks.terrainGetHeight = TestTerrainGetHeight;
  EntityHooks.terrainInitMission = CountMissionInit;
  EntityHooks.terrainResetTiles = ResetNoTiles;
}
