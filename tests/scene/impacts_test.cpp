// Surface classes, what an impact leaves on each ground, and the explosion
// ring, fireball and flash lights.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <set>
#include <vector>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/world/entity.h"
#include "scene/effects/particles.h"
#include "scene/world/clouds.h"
#include "tests/gx/gx_null_context.h"

namespace {

uint32_t GroundColour = 0x406020;
int GroundHit = 1;
int RayHit(GXVec4* hit, uint32_t* colour, const float* pos, const float*, uint32_t) {
  if (!GroundHit) return 0;
  *hit = GXVec4{pos[0], 0.0f, pos[2], 1.0f};
  *colour = GroundColour;
  return 1;
}
int Sees(float, float, float, float, float) { return 1; }
std::vector<std::pair<int, GXLight>> Lights;
int SetLight(int slot, const GXLight* l) {
  Lights.emplace_back(slot, *l);
  return 1;
}
int Sprites = 0;
std::vector<ParticleSprite> Drawn;

class Impacts : public ::testing::Test {
 protected:
  void SetUp() override {
    SeedRandom(3);
    GameTime = 50.0f;
    FrameStep = 1.0f / 30.0f;
    ParticleMainPass = 1;
    ParticleBlendCapable = 1;
    ResetCloudLayers(0, 0, 0);
    InitParticleEffects();
    ImpactRayHit = RayHit;
    ImpactLineOfSight = Sees;
    ParticleSetLight = SetLight;
    DrawParticleSprite = [](const ParticleSprite& s) {
      ++Sprites;
      Drawn.push_back(s);
    };
    Drawn.clear();
    GroundColour = 0x406020;
    GroundHit = 1;
    Lights.clear();
    Sprites = 0;
    ParticleCameraJitter = 0;
    ParticleEye[0] = ParticleEye[1] = ParticleEye[2] = 0;
    ParticleFarPlane = 1e9f;
  }
  void TearDown() override { FreeParticleEffects(); }
};

TEST(SurfaceClasses, ByTheGammaThresholds) {
  // Without a display the gamma table is the identity: 64, 69 and 192.
  const struct {
    uint32_t colour;
    int surface;
  } cases[] = {
      {0xC1C1C1, 1}, {0xC0C1C1, 3},  // snow needs all three above 192
      {0x44A0A0, 2}, {0x45A0A0, 3},  // water: red below 69
      {0x2040A0, 3}, {0x2041A0, 2},  // green above 64
      {0x20C0A0, 3}, {0x204180, 2},  // green below 192
      {0x204140, 3},                 // blue above 64
      {0xFF00FF00, 3},               // the colour of no hit
  };
  for (const auto& c : cases) EXPECT_EQ(SurfaceClass(c.colour), c.surface) << std::hex << c.colour;
}

TEST_F(Impacts, PlainImpactOnLandMakesAPuffAndFourSmokePuffs) {
  const float pos[3] = {10, 30, 10}, vel[3] = {0, -300, 0};
  EXPECT_EQ(SpawnImpactEffect(pos, vel, 24.0f, 0), 3);
  EXPECT_EQ(ImpactPuffLists[0]->count, 1);
  EXPECT_EQ(SmokePuffLists[0]->count, 4);
  EXPECT_EQ(ExplosionLists[0]->count, 0);
  EXPECT_EQ(DebrisChipLists[0]->count, 0);
  // Back-dated to the moment the path met the ground: 30 units at 300/s.
  EXPECT_NEAR(ImpactPuffLists[0]->head->birth, 49.9f, 1e-4f);
  EXPECT_FLOAT_EQ(ImpactPuffLists[0]->head->position[1], 0.0f);
}

TEST_F(Impacts, WaterSplashesAndKeepsOnlyTheExplosion) {
  GroundColour = 0x2080A0;
  const float pos[3] = {0, 5, 0}, vel[3] = {0, -10, 0};
  EXPECT_EQ(SpawnImpactEffect(pos, vel, 300.0f, ImpactExplosion | ImpactDebris), 2);
  EXPECT_EQ(SurfaceDustLists[0]->count, 1);
  EXPECT_EQ(SurfaceDustLists[0]->head->variant, 3.0f);  // a splash
  EXPECT_EQ(ExplosionLists[0]->count, 1);
  EXPECT_EQ(ImpactPuffLists[0]->count + SmokePuffLists[0]->count + DebrisChipLists[0]->count, 0);
}

TEST_F(Impacts, NoHitIsClassThreeAtThePointAndNotBackDated) {
  GroundHit = 0;
  const float pos[3] = {5, 70, 5}, vel[3] = {0, -300, 0};
  EXPECT_EQ(SpawnImpactEffect(pos, vel, 12.0f, 0), 3);
  EXPECT_FLOAT_EQ(ImpactPuffLists[0]->head->birth, 50.0f);
  EXPECT_FLOAT_EQ(ImpactPuffLists[0]->head->position[1], 70.0f);
}

// A round's dust: one puff where its path met the ground, back-dated, in
// the ray cache slot the shooter's key picks; nothing when it missed.
TEST_F(Impacts, GroundHitDustLiesWhereTheRoundsPathMetTheGround) {
  static uint32_t keyAsked = 0;
  ImpactRayHit = [](GXVec4* hit, uint32_t* colour, const float* pos, const float* vel, uint32_t key) {
    keyAsked = key;
    return RayHit(hit, colour, pos, vel, key);
  };
  const float pos[3] = {4, 7, 9}, vel[3] = {0, -700, 0};
  EXPECT_EQ(SpawnGroundHitDust(pos, vel, 0x0100002A), 3);
  EXPECT_EQ(keyAsked, 0x0100002Au);
  ASSERT_EQ(SurfaceDustLists[0]->count, 1);
  const Particle* dust = SurfaceDustLists[0]->head;
  EXPECT_FLOAT_EQ(dust->position[0], 4.0f);
  EXPECT_FLOAT_EQ(dust->position[1], 0.0f);
  EXPECT_NEAR(dust->birth, 50.0f - 7.0f / 700.0f, 1e-4f);
  GroundHit = 0;
  EXPECT_EQ(SpawnGroundHitDust(pos, vel, 1), 0);
  EXPECT_EQ(SurfaceDustLists[0]->count, 1);
}

TEST_F(Impacts, WithoutBlendingDustPuffsAndSparksAreNotMade) {
  ParticleBlendCapable = 0;
  const float pos[3] = {0, 10, 0}, vel[3] = {0, -100, 0};
  SpawnImpactEffect(pos, vel, 24.0f, 0);
  SpawnHitDebris(pos, vel);
  SpawnGroundDustUnder(pos);
  EXPECT_EQ(ImpactPuffLists[0]->count + SurfaceDustLists[0]->count + SparkLists[0]->count, 0);
}

TEST_F(Impacts, DustAndPuffLivesBySurface) {
  const float p[3] = {0, 0, 0};
  SpawnSurfaceDust(GameTime, p, SurfaceDustLists[0], 0x303030, 1);  // other ground: 0.33 s
  EXPECT_NEAR(1.0f / SurfaceDustLists[0]->head->inverseLife, 0.33f, 1e-3f);
  SpawnSurfaceDust(GameTime, p, SurfaceDustLists[0], 0xF0F0F0, 1);  // snow: 2..2.15 s
  const float snow = 1.0f / SurfaceDustLists[0]->head->inverseLife;
  EXPECT_GE(snow, 2.0f);
  EXPECT_LE(snow, 2.15f);
  GameTime += 0.4f;
  DrawSurfaceDustList(SurfaceDustLists[0]);
  EXPECT_EQ(SurfaceDustLists[0]->count, 1);  // the ground dust is gone
  GameTime += 2.0f;
  DrawSurfaceDustList(SurfaceDustLists[0]);
  EXPECT_EQ(SurfaceDustLists[0]->count, 0);
  EXPECT_EQ(LiveParticleCount, 0);
}

TEST_F(Impacts, SparksFlyAndGoAfterHalfASecond) {
  const float p[3] = {0, 100, 0};
  SpawnSpark(GameTime, p, SparkLists[0], 0xFFFFFFFF);
  const float speed = std::sqrt(SparkLists[0]->head->velocity[0] * SparkLists[0]->head->velocity[0] +
                                SparkLists[0]->head->velocity[1] * SparkLists[0]->head->velocity[1] +
                                SparkLists[0]->head->velocity[2] * SparkLists[0]->head->velocity[2]);
  EXPECT_GE(speed, 30.0f - 1e-3f);
  EXPECT_LE(speed, 40.0f + 1e-3f);
  GameTime += 0.49f;
  DrawSparkList(SparkLists[0]);
  EXPECT_EQ(SparkLists[0]->count, 1);
  GameTime += 0.02f;
  DrawSparkList(SparkLists[0]);
  EXPECT_EQ(SparkLists[0]->count, 0);
}

TEST_F(Impacts, SmallHitsMostlyLeaveNoDebris) {
  const float p[3] = {0, 10, 0};
  for (int i = 0; i < 2000; ++i) SpawnSmallHitDebris(p);
  int debris = DebrisChipLists[0]->count;
  for (int s = 0; s < ParticleSlots; ++s) debris += DebrisPuffTable.lists[0][s]->count;
  // w = u^2 above 0.75 for about 13 % of hits, one piece each.
  EXPECT_GT(debris, 180);
  EXPECT_LT(debris, 350);
}

TEST_F(Impacts, ExplosionRingLivesSizeOverThreeHundred) {
  const float pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
  SpawnImpactEffect(pos, vel, 300.0f, ImpactExplosion);
  Particle* e = ExplosionLists[0]->head;
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(1.0f / e->inverseLife, 1.0f);
  EXPECT_EQ(e->colour, 1u);  // seen from the camera
  GameTime += 0.5f;
  DrawShockRingList(ExplosionLists[0], 0);  // a seen ring is not drawn here
  EXPECT_EQ(Sprites, 0);
  DrawShockRingList(ExplosionLists[0], 1);
  EXPECT_EQ(Sprites, 1);
  GameTime += 0.49f;
  EXPECT_NEAR((GameTime - e->birth) * e->size, 297.0f, 0.1f);  // radius nears 300
  GameTime += 0.02f;
  DrawShockRingList(ExplosionLists[0], 1);
  EXPECT_EQ(ExplosionLists[0]->count, 0);
}

TEST_F(Impacts, TheFrontPassingTheEyeJitters) {
  const float pos[3] = {100, 0, 0}, vel[3] = {0, 0, 0};
  SpawnImpactEffect(pos, vel, 300.0f, ImpactExplosion);
  GameTime += 0.2f;  // radius 60: the eye (100 away) is outside
  DrawShockRingList(ExplosionLists[0], 1);
  EXPECT_EQ(ParticleCameraJitter, 0);
  GameTime += 0.15f;  // radius 105
  DrawShockRingList(ExplosionLists[0], 1);
  EXPECT_EQ(ParticleCameraJitter, 1);
}

TEST_F(Impacts, FireballShowsForItsFirstNinetyMilliseconds) {
  const float pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
  SpawnImpactEffect(pos, vel, 300.0f, ImpactExplosion);
  GameTime += 0.05f;
  DrawFireballList(ExplosionLists[0]);
  EXPECT_EQ(Sprites, 1);
  GameTime += 0.05f;
  DrawFireballList(ExplosionLists[0]);
  EXPECT_EQ(Sprites, 1);
  EXPECT_EQ(ExplosionLists[0]->count, 1);  // the ring still holds it
  ParticleBlendCapable = 0;
  GameTime -= 0.08f;
  DrawFireballList(ExplosionLists[0]);
  EXPECT_EQ(Sprites, 1);
}

TEST_F(Impacts, AtMostFourFlashLightsAndTheBurningPlayersFire) {
  const float vel[3] = {0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    const float pos[3] = {i * 1000.0f, 0, 0};
    SpawnImpactEffect(pos, vel, 300.0f, ImpactExplosion);
  }
  SimEntity player;
  player.stateWord = 1;
  EXPECT_EQ(SetupFlashLights(&player), 4);
  ASSERT_EQ(Lights.size(), 5u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Lights[i].first, 6 + i);
    EXPECT_FLOAT_EQ(Lights[i].second.position[1], 100.0f);
    EXPECT_FLOAT_EQ(Lights[i].second.intensity, 1.5f);
  }
  EXPECT_EQ(Lights[4].first, 5);
  // Past 44 % of the ring's life the light is out.
  Lights.clear();
  GameTime += 0.45f;
  player.stateWord = 0;
  EXPECT_EQ(SetupFlashLights(&player), 0);
  EXPECT_TRUE(Lights.empty());
}

// Rings lie on the ground; dust and impact puffs stand on it with their
// lower edge at the impact; a small splash adds a ripple lying on the water.
TEST_F(Impacts, RingsLieFlatAndDustStandsOnTheGround) {
  const float pos[3] = {0, 0, 0}, vel[3] = {0, 0, 0};
  SpawnImpactEffect(pos, vel, 300.0f, ImpactExplosion);
  GameTime += 0.2f;
  DrawShockRingList(ExplosionLists[0], 1);
  ASSERT_EQ(Drawn.size(), 1u);
  EXPECT_EQ(Drawn[0].layout, SpriteFlat);
  EXPECT_FLOAT_EQ(Drawn[0].position[1], 4.0f);

  Drawn.clear();
  const float p[3] = {0, 0, 0};
  SpawnSurfaceDust(GameTime, p, SurfaceDustLists[0], 0xF0F0F0, 1);  // snow dust, kind 1
  SpawnSurfaceDust(GameTime, p, SurfaceDustLists[0], 0x2080A0, 2);  // a small splash, kind 3
  SpawnImpactPuff(GameTime, p, ImpactPuffLists[0], 0x406020, 2);
  GameTime += 0.5f;
  DrawSurfaceDustList(SurfaceDustLists[0]);
  DrawImpactPuffList(ImpactPuffLists[0]);
  int standing = 0, ripples = 0;
  for (const ParticleSprite& s : Drawn) {
    if (s.layout == SpriteStanding) {
      ++standing;
      EXPECT_FLOAT_EQ(s.position[1], 0.0f);  // the lower edge on the ground
      EXPECT_GT(s.height, 0.0f);
    }
    if (s.layout == SpriteFlat && s.textureSet == RippleTexture) {
      ++ripples;
      EXPECT_FLOAT_EQ(s.position[1], 0.5f);
    }
  }
  EXPECT_EQ(standing, 4);  // with the explosion's own impact puff
  EXPECT_EQ(ripples, 1);
}

// What the layouts do on screen: seen level from the side, a flat sprite
// is a thin band, a facing one a square, and a standing one rises from
// its position instead of sinking half below it.
TEST(ParticleSprites, LayoutsOnScreen) {
  NullContext gx;
  ASSERT_EQ(gx.started, 1);
  GXBeginScene(0, 0, 799, 599);
  GXSelectMatrixStack(GXStackProjection);
  GXPerspective(0.8f, 4.0f / 3.0f, 2, 5000);
  GXSelectMatrixStack(GXStackView);
  GXResetMatrixStack();
  GXSetCamera(0, 0, 0, 0, 0, 0);
  GXSelectMatrixStack(GXStackModel);
  GXResetMatrixStack();
  auto extent = [](const ParticleSprite& s, float* top, float* bottom, float* width) {
    GXVertex v[4];
    EXPECT_EQ(ProjectParticleSprite(s, v, 1), 1);
    *top = std::min({v[0].y, v[1].y, v[2].y, v[3].y});
    *bottom = std::max({v[0].y, v[1].y, v[2].y, v[3].y});
    *width = std::max({v[0].x, v[1].x, v[2].x, v[3].x}) - std::min({v[0].x, v[1].x, v[2].x, v[3].x});
  };
  float top, bottom, width;
  ParticleSprite facing{{0, 0, 200}, 10, 0, 0, SmokeSet, 0};
  extent(facing, &top, &bottom, &width);
  const float square = bottom - top;
  EXPECT_NEAR(square, width, 1.0f);
  ParticleSprite flat = facing;
  flat.layout = SpriteFlat;
  extent(flat, &top, &bottom, &width);
  EXPECT_LT(bottom - top, 0.05f * square);
  ParticleSprite centre = facing;
  centre.size = 0;
  extent(centre, &top, &bottom, &width);
  const float ground = bottom;  // the position on screen
  ParticleSprite standing = facing;
  standing.layout = SpriteStanding;
  standing.height = 5;
  extent(standing, &top, &bottom, &width);
  EXPECT_NEAR(bottom, ground, 0.5f);  // nothing below the position
  EXPECT_LT(top, ground - 0.4f * square);
}

std::vector<std::vector<K7DVertex>> Chips;
void RecordChip(const K7DVertex* v, int n, const int16_t*, int) { Chips.emplace_back(v, v + n); }

// Chips are triangles, each with one corner triangle of the texture, and
// take the sizes their burst gives.
TEST_F(Impacts, ChipsAreTexturedTrianglesOfTheBurstsSizes) {
  NullContext gx;
  ASSERT_EQ(gx.started, 1);
  Chips.clear();
  auto* const drawChip = DrawChipMesh;
  DrawChipMesh = RecordChip;
  const float pos[3] = {0, 50, 0}, vel[3] = {0, 0, 0};
  SpawnDebrisBurst(pos, vel, 5, 10, 3.0f, 3.0f, 40, 0);
  ASSERT_GT(DebrisChipLists[0]->count, 0);
  for (Particle* p = DebrisChipLists[0]->head; p; p = p->next) EXPECT_FLOAT_EQ(p->variant, 3.0f);
  ParticleMainPass = 0;  // draw without ageing
  DrawDebrisChips(DebrisChipLists[0]);
  DrawChipMesh = drawChip;
  ASSERT_EQ(int(Chips.size()), DebrisChipLists[0]->count);
  std::set<std::pair<float, float>> corners;
  for (const auto& chip : Chips) {
    ASSERT_EQ(chip.size(), 3u);
    EXPECT_FLOAT_EQ(chip[1].u, 0.5f);  // every shape meets at the centre
    EXPECT_FLOAT_EQ(chip[1].v, 0.5f);
    corners.insert({chip[0].u, chip[2].v});
  }
  EXPECT_GE(corners.size(), 2u);  // more than one of the four shapes
}

}  // namespace
