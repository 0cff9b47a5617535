/*
 * Checks that the test terrain is a sloping plane with a unit normal, first directly and then
 * through EntityHooks. The hooks and the plane are shared state, so the test empties both before
 * it ends.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/world/entity.h"
#include "scene/test_terrain.h"

namespace {

TEST(TestTerrainTest, PlaneHeightNormalAndInstall) {
  SetTestTerrain(5.0f, 0.1f, -0.2f);
  float p[3] = {10.0f, 99.0f, 5.0f};
  float n[3];
  // 5 + 0.1 * 10 - 0.2 * 5 = 5; the 99 in p[1] has no effect.
  EXPECT_FLOAT_EQ(TestTerrainGetHeight(p, n, 0), 5.0f + 1.0f - 1.0f);
  float len = std::sqrt(0.01f + 1.0f + 0.04f);
  EXPECT_NEAR(n[0], -0.1f / len, 1e-6);
  EXPECT_NEAR(n[1], 1.0f / len, 1e-6);
  EXPECT_NEAR(n[2], 0.2f / len, 1e-6);
  float below[3] = {-100.0f, 0.0f, 0.0f};
  EXPECT_FLOAT_EQ(TestTerrainGetHeight(below, nullptr, 0), 0.0f);  // never under 0

  EntityHooks = {};
  EXPECT_FLOAT_EQ(EntityTerrainHeight(p, nullptr, 0), 0.0f);  // no terrain: flat at 0
  InstallTestTerrain();
  EXPECT_FLOAT_EQ(EntityTerrainHeight(p, nullptr, 0), 5.0f);
  int inits = TestTerrainMissionInits();
  EntityHooks.terrainInitMission();
  EXPECT_EQ(TestTerrainMissionInits(), inits + 1);
  EntityHooks = {};
  SetTestTerrain(0, 0, 0);
}

}  // namespace
