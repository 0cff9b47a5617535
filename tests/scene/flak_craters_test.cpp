// Flak-burst puffs and the crater pool.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/world/world_events.h"
#include "scene/effects/particles.h"

namespace {

// Water east of x = 100; land elsewhere.
int WaterEast(GXVec4* hit, uint32_t* colour, const float* pos, const float*, uint32_t) {
  *hit = GXVec4{pos[0], 0, pos[2], 1};
  *colour = pos[0] > 100.0f ? 0x2080A0u : 0x406020u;
  return 1;
}
// Global because the draw hooks are plain function pointers, and a lambda that captures a local
// cannot become one.
int Drawn = 0;

// Each test starts from the same seed, time and empty counter, with a shore at x = 100 that
// AddCrater can run into. Decals and sprites add to the same counter, so a test that reads it
// should draw only one kind.
class FlakCraters : public ::testing::Test {
 protected:
  void SetUp() override {
    SeedRandom(11);
    GameTime = 10.0f;
    FrameStep = 1.0f / 30.0f;
    ParticleMainPass = 1;
    ParticleBlendCapable = 1;
    FlakInCloudPass = 0;
    InitParticleEffects();
    ImpactRayHit = WaterEast;
    CraterGroundHeight = nullptr;
    CraterInView = nullptr;
    Drawn = 0;
    DrawCraterDecal = [](const Crater&) { ++Drawn; };
    DrawParticleSprite = [](const ParticleSprite&) { ++Drawn; };
  }
  void TearDown() override { FreeParticleEffects(); }
};

TEST_F(FlakCraters, ABurstMakesOneToFivePuffs) {
  std::set<int> seen;
  int total = 0;
  for (int i = 0; i < 400; ++i) {
    const int n = FlakBurstParticles(0, 1000, 0);
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 5);
    seen.insert(n);
    total += n;
  }
  // GameTime stands still during the loop, so no puff expires and the list must hold exactly the
  // sum of the returned counts.
  EXPECT_EQ(FlakSmokeLists[0]->count, total);
  EXPECT_EQ(seen.size(), 5u);
}

TEST_F(FlakCraters, EveryBurstPlaysTheFlakExplosionOnceAtItsPoint) {
  struct Played {
    int effect;
    float at[3];
  };
  // Static so that the captureless lambda can reach it. It outlives the test, hence the clear
  // before use when tests are repeated in one process.
  static std::vector<Played> played;
  played.clear();
  WorldEventHooks.playEffectAt = [](int effect, const float* p, int, int) {
    played.push_back({effect, {p[0], p[1], p[2]}});
  };
  FlakBurstParticles(10, 1000, -20);
  FlakBurstParticles(0, 500, 0);
  // Taken out before the first ASSERT, which returns early on failure; SetUp does not reset this
  // hook, so it would stay installed for later tests.
  WorldEventHooks.playEffectAt = nullptr;
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].effect, 127);  // EXPLOSION_FLAK
  EXPECT_EQ(played[0].at[0], 10.0f);
  EXPECT_EQ(played[0].at[1], 1000.0f);
  EXPECT_EQ(played[0].at[2], -20.0f);
  EXPECT_EQ(played[1].at[1], 500.0f);
}

TEST_F(FlakCraters, FlakPuffsLiveTwentySecondsAndLeaveTheBandDrawWithCloudsOn) {
  FlakBurstParticles(0, 1000, 0);
  const int n = FlakSmokeLists[0]->count;
  FlakInCloudPass = 1;
  DrawBandParticles(0);
  // The puffs are skipped, not removed: the next draw, with the flag off, still finds all n of
  // them.
  EXPECT_EQ(Drawn, 0);
  FlakInCloudPass = 0;
  DrawBandParticles(0);
  EXPECT_EQ(Drawn, n);
  GameTime += 19.0f;
  DrawBandParticles(0);
  EXPECT_EQ(FlakSmokeLists[0]->count, n);
  // Expired puffs leave the list during the draw, so the count is read after one. The ages tested
  // are 19 and 20.1 seconds, either side of the limit.
  GameTime += 1.1f;
  DrawBandParticles(0);
  EXPECT_EQ(FlakSmokeLists[0]->count, 0);
}

TEST_F(FlakCraters, PoolSizesFollowTheEffectDetail) {
  const int sizes[][2] = {{0, 0}, {1, 40}, {2, 70}, {3, 100}, {4, 130}};
  for (const auto& s : sizes) EXPECT_EQ(CraterPoolSizeFor(s[0]), s[1]);
  CraterPoolSize = 70;
  EXPECT_EQ(CraterPoolSizeFor(9), 70);  // another value keeps the size
  CratersInitialised = 0;
  AgeCraters(0);
  const float p[3] = {0, 0, 0}, d[3] = {0, -1, 0};
  // With detail 0 the pool has no records, so even a spot on dry land gives size 0 and no live
  // crater.
  EXPECT_EQ(AddCrater(p, d, 3.0f), 0.0f);
  EXPECT_EQ(LiveCraters, 0);
}

TEST_F(FlakCraters, CratersShrinkOffTheWaterByWholeUnits) {
  AgeCraters(4);
  const float d[3] = {0, -1, 0};
  const float onWater[3] = {150, 0, 0};
  EXPECT_EQ(AddCrater(onWater, d, 3.0f), 0.0f);
  // 92 from the shore: 2.5 reaches 105 (water), 1.5 still 99.5 at worst.
  const float nearShore[3] = {92, 0, 0};
  const float size = AddCrater(nearShore, d, 2.5f);
  // Whole units come off the requested 2.5, so only 1.5 and 0.5 can remain; either is accepted.
  EXPECT_TRUE(size == 1.5f || size == 0.5f) << size;
  // A square that cannot fit at any size leaves no crater.
  const float atShore[3] = {99.8f, 0, 0};
  // Only 0.2 from the water, even the last size of 0.5 does not fit. The live count of 1 below is
  // the crater near the shore.
  EXPECT_EQ(AddCrater(atShore, d, 2.5f), 0.0f);
  EXPECT_EQ(LiveCraters, 1);
}

TEST_F(FlakCraters, CratersFadeByTimeNotFrames) {
  AgeCraters(1);  // 40 records
  const float d[3] = {0, -1, 0};
  for (int i = 0; i < 20; ++i) {
    const float p[3] = {-1000.0f - 50 * i, 0, 0};
    // The fade rate expected below rests on 20 of the 40 records being in use, so a crater that
    // fails to appear must stop the test.
    ASSERT_GT(AddCrater(p, d, 2.0f), 0.0f);
  }
  // Half full: 0.3 a second. The same second in 30 or 60 frames.
  FrameStep = 1.0f / 60.0f;
  for (int i = 0; i < 60; ++i) AgeCraters(1);
  EXPECT_NEAR(Craters[0].fade, 0.7f, 1e-3f);
  FrameStep = 1.0f / 30.0f;
  for (int i = 0; i < 30; ++i) AgeCraters(1);
  EXPECT_NEAR(Craters[0].fade, 0.4f, 1e-3f);
  // Two more seconds at 0.3 take off 0.6, more than the 0.4 left, so every crater runs out.
  for (int i = 0; i < 60; ++i) AgeCraters(1);
  EXPECT_EQ(LiveCraters, 0);
}

TEST_F(FlakCraters, AFullPoolReplacesOutOfViewThenTheMostFaded) {
  AgeCraters(1);
  const float d[3] = {0, -1, 0};
  for (int i = 0; i < 40; ++i) {
    const float p[3] = {-1000.0f - 50 * i, 0, 0};
    AddCrater(p, d, 2.0f);
    // Record 7 gets fade 0.5 and the others 0.96 to 1, which makes it the single most faded.
    // AgeCraters is not called again, so these values hold.
    Craters[i].fade = 1.0f - 0.01f * (i == 7 ? 50 : i % 5);
  }
  // Only record 12, at x = -1600, is out of view. Its fade is 0.98, so its being replaced before
  // record 7 shows that view counts ahead of fade.
  CraterInView = [](const Crater& c) { return c.position[0] != -1000.0f - 50 * 12 ? 1 : 0; };
  const float p[3] = {-500, 0, 0};
  AddCrater(p, d, 2.0f);
  EXPECT_EQ(Craters[12].position[0], -500.0f);
  CraterInView = [](const Crater&) { return 1; };
  const float q[3] = {-600, 0, 0};
  AddCrater(q, d, 2.0f);
  EXPECT_EQ(Craters[7].position[0], -600.0f);
  // Both additions reused a record, so the count stays at the pool size.
  EXPECT_EQ(LiveCraters, 40);
}

}  // namespace
