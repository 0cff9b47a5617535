// The particle pool and lists, the drag and distance shortcuts, the smoke
// emitters and drawers, and a long flight that keeps the pool bounded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/world/entity.h"
#include "core/world/entity_types.h"
#include "scene/effects/particles.h"
#include "scene/world/clouds.h"
#include "objects/aircraft/gun_flashes.h"
#include "tests/gx/gx_null_context.h"

namespace {

EntityType AircraftType = [] { EntityType t{}; t.category = CategoryAircraft; return t; }();
EntityType VehicleType = [] { EntityType t{}; t.category = 0x2000; return t; }();

class FlatEntity : public SimEntity {
 public:
  float GroundHeight(float*) override { return 0.0f; }
};

std::vector<ParticleSprite> Sprites;
void Record(const ParticleSprite& s) { Sprites.push_back(s); }

class Particles : public ::testing::Test {
 protected:
  FlatEntity entity;
  void SetUp() override {
    SeedRandom(7);
    GameTime = 100.0f;
    FrameStep = 1.0f / 30.0f;
    ParticleMainPass = 1;
    ParticleBlendCapable = 1;
    SmokeEmitInterval = 1.0f / 30.0f;
    ParticleSmokeDuration = 180.0f;
    ResetCloudLayers(0, 0, 0);
    InitParticleEffects();
    Sprites.clear();
    DrawParticleSprite = Record;
    entity.type = &VehicleType;
    entity.id = 42;
    entity.position[1] = 500.0f;
    entity.velocity[0] = 100.0f;
    entity.effectsClock = GameTime - 0.1f;
  }
  void TearDown() override { FreeParticleEffects(); }
  int TrailCount() const { return SmokeTrailTable.lists[0][42]->count; }
};

TEST(ParticleMaths, DragPowerFollowsPowAndIsExactAtTheEnds) {
  // The bit-pattern blend is linear in a piecewise-linear logarithm whose
  // error is at most 0.0861 in log2: within 6.5 % for a step up to a second,
  // and within 0.0861 w in log2 for longer spans (an age at spawn).
  float worstShort = 0, worstLog = 0;
  for (float drag = 0.05f; drag <= 1.0f; drag += 0.05f) {
    EXPECT_EQ(DragPower(drag, 0.0f), 1.0f);
    EXPECT_EQ(DragPower(drag, 1.0f), drag);
    for (float w = 0.0f; w <= 16.0f; w += 0.01f) {
      const double exact = std::pow(static_cast<double>(drag), w);
      if (exact < 1e-30) continue;
      const double got = DragPower(drag, w);
      if (w <= 1.0f) worstShort = std::fmax(worstShort, std::fabs(got - exact) / exact);
      worstLog = std::fmax(worstLog, std::fabs(std::log2(got / exact)) / std::fmax(1.0f, w));
    }
  }
  EXPECT_LT(worstShort, 0.065f);
  EXPECT_LT(worstLog, 0.0862f);
  EXPECT_GT(worstShort, 0.0f);
}

TEST(ParticleMaths, DistanceEstimateFollowsSqrt) {
  float worst = 0;
  for (float s = 1e-4f; s < 1e12f; s *= 1.37f) worst = std::fmax(worst, std::fabs(EstimateDistance(s) - std::sqrt(s)) / std::sqrt(s));
  EXPECT_LT(worst, 0.002f);
  EXPECT_EQ(EstimateDistance(0.0f), 0.0f);
}

TEST(ParticleMaths, RoundingAndClamping) {
  EXPECT_EQ(NearestInt(2.5f), 2);
  EXPECT_EQ(NearestInt(3.5f), 4);
  EXPECT_EQ(ClampInt(-3, 0, 255), 0);
  EXPECT_EQ(ClampInt(300, 0, 255), 255);
  EXPECT_EQ(PackAlpha(2.0f), 255u);
  EXPECT_EQ(PackAlpha(0.5f), 128u);
}

TEST_F(Particles, FreeListReuseKeepsTheLiveCountExact) {
  ParticleList list{};
  std::vector<Particle*> taken;
  for (int i = 0; i < 1000; ++i) {
    taken.push_back(TakeParticle());
    ParticleListAdd(&list, taken.back());
  }
  EXPECT_EQ(LiveParticleCount, 1000);
  const int pooled = PooledParticles;
  for (int i = 0; i < 1000; i += 2) ReleaseParticle(&list, taken[i]);
  EXPECT_EQ(LiveParticleCount, 500);
  EXPECT_EQ(list.count, 500);
  EXPECT_EQ(FreeParticleList.count, 500);
  for (int i = 0; i < 500; ++i) ParticleListAdd(&list, TakeParticle());
  EXPECT_EQ(LiveParticleCount, 1000);
  EXPECT_EQ(PooledParticles, pooled);  // every one came from the free list
  EXPECT_EQ(FreeParticleList.count, 0);
  // The list links stay whole both ways.
  int forward = 0, backward = 0;
  for (Particle* p = list.head; p; p = p->next) ++forward;
  for (Particle* p = list.tail; p; p = p->previous) ++backward;
  EXPECT_EQ(forward, 1000);
  EXPECT_EQ(backward, 1000);
  FreeParticleEffects();
  InitParticleEffects();
  EXPECT_EQ(LiveParticleCount, 0);
  EXPECT_EQ(SmokePuffLists[3]->count, 0);
}

TEST_F(Particles, TheBoundDropsAndCountsSpawns) {
  ParticleList list{};
  for (int i = 0; i < MaxLiveParticles; ++i) ParticleListAdd(&list, TakeParticle());
  EXPECT_EQ(TakeParticle(), nullptr);
  const float p[3] = {0, 0, 0}, v[3] = {0, 0, 0};
  SpawnSmokePuff(p, v);
  EXPECT_EQ(DroppedParticles, 2);
  EXPECT_EQ(LiveParticleCount, MaxLiveParticles);
  ReleaseParticle(&list, list.head);
  EXPECT_NE(TakeParticle(), nullptr);
}

TEST_F(Particles, TailListsAddAtTheTail) {
  ParticleList list{};
  list.insertAtTail = 1;
  Particle* a = TakeParticle();
  Particle* b = TakeParticle();
  ParticleListAdd(&list, a);
  ParticleListAdd(&list, b);
  EXPECT_EQ(list.head, a);
  EXPECT_EQ(list.tail, b);
  ParticleListRemove(&list, a);
  EXPECT_EQ(list.head, b);
  EXPECT_EQ(b->previous, nullptr);
}

TEST_F(Particles, SmokeTrailEmitsOnlyInsideItsBand) {
  const float point[3] = {0, 500, 0};
  // Value on either edge, or a paused simulation, emits nothing.
  EmitSmokeTrail(&entity, point, 20.0f, 0, 20.0f, 80.0f);
  EmitSmokeTrail(&entity, point, 80.0f, 0, 20.0f, 80.0f);
  FrameStep = 0;
  EmitSmokeTrail(&entity, point, 50.0f, 0, 20.0f, 80.0f);
  EXPECT_EQ(TrailCount(), 0);
  FrameStep = 1.0f / 30.0f;
  // The emission loop paces particles from the effects clock (0.1 s).
  EmitSmokeTrail(&entity, point, 50.0f, 0, 20.0f, 80.0f);
  EXPECT_GE(TrailCount(), 3);
  EXPECT_LE(TrailCount(), 4);
  EXPECT_EQ(SmokeTrailTable.bandCount[0], TrailCount());
  // An aircraft smokes from half the lower edge.
  const int before = TrailCount();
  entity.type = &AircraftType;
  EmitSmokeTrail(&entity, point, 15.0f, 0, 20.0f, 80.0f);
  EXPECT_GT(TrailCount(), before);
}

TEST_F(Particles, SmokeStopsAfterItsDurationAndARepairResetsIt) {
  const float point[3] = {0, 500, 0};
  ParticleSmokeDuration = 15.0f;
  EmitSmokeTrail(&entity, point, 50.0f, 0, 20.0f, 80.0f);
  EXPECT_EQ(SmokeStartTime(&entity), 100.0f);
  const int first = TrailCount();
  GameTime += 20.0f;
  entity.effectsClock = GameTime - 0.1f;
  EmitSmokeTrail(&entity, point, 50.0f, 0, 20.0f, 80.0f);
  EXPECT_EQ(TrailCount(), first);
  ResetSmokeStart(&entity);
  EmitSmokeTrail(&entity, point, 50.0f, 0, 20.0f, 80.0f);
  EXPECT_GT(TrailCount(), first);
}

TEST_F(Particles, OldTrailParticlesAreNotMadeButPathSmokeIs) {
  const float p[3] = {0, 0, 0}, v[3] = {10, 0, 0};
  SpawnParticle(GameTime - 16.5f, p, v, 1, 0.5f, 0.5f, 1, &SmokeTrailTable, 0, 5, 0);
  EXPECT_EQ(SmokeTrailTable.lists[0][5]->count, 0);
  SpawnPathSmokeParticle(GameTime - 16.5f, p, v, 0.5f, 0.5f, 1, &PathSmokeTable, 0, 5, 0);
  EXPECT_EQ(PathSmokeTable.lists[0][5]->count, 1);
}

TEST_F(Particles, TrailSlotHidesItsReferenceAndReleasesWhenFaded) {
  const float p[3] = {0, 0, 0}, v[3] = {0, 0, 0}, view[3] = {0, 0, 1};
  for (int i = 0; i < 3; ++i) {
    const float at[3] = {p[0] + 50.0f * i, p[1], p[2]};  // across the line of sight
    SpawnParticle(GameTime, at, v, 0, 0.5f, 0.5f, 1.0f, &SmokeTrailTable, 0, 9, 0x000102);
  }
  GameTime += 1.0f;
  DrawSmokeTrailSlot(&SmokeTrailTable, 0, 9, view);
  // The reference particle (edge factor 0) is not drawn.
  EXPECT_EQ(Sprites.size(), 2u);
  EXPECT_EQ(Sprites[0].colour & 0xFFFFFF, 0x000102u);
  // Past their life every particle goes, and the band count with them.
  GameTime += 20.0f;
  DrawSmokeTrailSlot(&SmokeTrailTable, 0, 9, view);
  EXPECT_EQ(SmokeTrailTable.lists[0][9]->count, 0);
  EXPECT_EQ(SmokeTrailTable.bandCount[0], 0);
  EXPECT_EQ(LiveParticleCount, 0);
}

TEST_F(Particles, SmokePuffsFadeOutAndGoGreyWithoutBlending) {
  const float p[3] = {0, 100, 0}, v[3] = {0, 0, 0};
  SpawnSmokeParticle(GameTime, p, v, SmokePuffLists[0], 0xFFFFFFFF, 0);
  const float life = 1.0f / SmokePuffLists[0]->head->inverseLife;
  ParticleBlendCapable = 0;
  GameTime += 0.5f * life;
  DrawSmokePuffList(SmokePuffLists[0]);
  ASSERT_EQ(Sprites.size(), 1u);
  EXPECT_EQ(Sprites[0].colour, 0xFFFFFFFFu);  // alpha 2 x fade = 1: full grey
  // A fade of 0.0125 or less releases the puff before its age reaches 1.
  GameTime += 0.49f * life;
  DrawSmokePuffList(SmokePuffLists[0]);
  EXPECT_EQ(SmokePuffLists[0]->count, 0);
  EXPECT_EQ(Sprites.size(), 1u);
}

TEST_F(Particles, TrailPuffsDriftSidewaysAndKeepAlphaWithExponentZero) {
  const float p[3] = {0, 100, 0};
  SpawnTrailParticle(GameTime, p, 10.0f, 0.0f, TrailPuffLists[0]);
  ParticleMainPass = 0;  // the drift applies in every pass
  GameTime += 20.0f;
  DrawTrailPuffList(TrailPuffLists[0], 0, 5, 0, 0);
  ASSERT_EQ(Sprites.size(), 1u);
  EXPECT_EQ(Sprites[0].colour >> 24, 255u);
  EXPECT_FLOAT_EQ(Sprites[0].position[0], 5.0f * FrameStep);
  EXPECT_FLOAT_EQ(Sprites[0].position[1], 100.0f);
  GameTime += 20.0f;
  DrawTrailPuffList(TrailPuffLists[0], 0, 5, 0, 0);
  EXPECT_EQ(TrailPuffLists[0]->count, 0);
}

TEST_F(Particles, DebrisPuffsStepFixedAndHoldInTheSecondView) {
  const float origin[3] = {1000, 200, 0}, offset[3] = {0, 0, 0}, v[3] = {0, 50, 0};
  const int cluster = NewDebrisCluster(origin, 0.5f);
  SpawnDebrisPuff(GameTime, cluster, offset, v, 0.5f, 0.0f, 1, 1.0f, 2.5f);
  Particle* puff = DebrisPuffTable.lists[0][cluster]->head;
  ASSERT_NE(puff, nullptr);
  // A puff updated ahead of the clock is drawn where it is.
  puff->lastUpdate = GameTime + 1.0f;
  DrawBandParticles(0);
  ASSERT_EQ(Sprites.size(), 1u);
  EXPECT_FLOAT_EQ(Sprites[0].position[1], 200.0f);
  EXPECT_EQ(Sprites[0].textureIndex, 25);
  // In the second view it keeps its place.
  puff->lastUpdate = GameTime - 0.3f;
  ParticleMainPass = 0;
  DrawBandParticles(0);
  EXPECT_FLOAT_EQ(Sprites[1].position[1], 200.0f);
  // In the main view it catches up in 0.03 s steps and leaves trail puffs.
  ParticleMainPass = 1;
  DrawBandParticles(0);
  EXPECT_GT(Sprites.back().position[1], 200.0f);
  EXPECT_GE(TrailPuffLists[0]->count, 10);
  // Past its life it goes and the table's band count with it.
  GameTime += 5.0f;
  DrawBandParticles(0);
  EXPECT_EQ(DebrisPuffTable.bandCount[0], 0);
}

TEST_F(Particles, BandsFollowTheCloudLayersWithinRange) {
  EXPECT_EQ(ParticleBandAt(30000.0f), 0);
  // Six layers make a seventh band above them, which the lists fold into the
  // highest.
  for (int s = 0; s < CloudLayerSlots; ++s) {
    CloudLayer l = Clouds3DLayer;
    l.base = 1000.0f * float(s + 1);
    SetCloudLayer(s, &l);
  }
  EXPECT_EQ(ParticleBandAt(2500.0f), 2);
  EXPECT_EQ(CloudBandAt(90000.0f), 6);
  EXPECT_EQ(ParticleBandAt(90000.0f), 5);
  EXPECT_EQ(ParticleBandAt(-50.0f), 0);
  // A flak burst files its puffs under the band of its height.
  EXPECT_GE(FlakBurstParticles(0, 3500.0f, 0), 1);
  EXPECT_GE(FlakSmokeLists[3]->count, 1);
  ResetCloudLayers(0, 0, 0);
}

// Ten minutes at 30 frames a second: two guns firing, a burning and a
// smoking object and debris clusters every second, every band drawn every
// frame. The pool reaches a steady size and stays there.
TEST_F(Particles, TenMinuteFlightStaysBounded) {
  DrawParticleSprite = [](const ParticleSprite&) {};
  const float step = 1.0f / 30.0f;
  FrameStep = step;
  int peak = 0, pooledAtHalf = 0;
  const int frames = 10 * 60 * 30;
  for (int frame = 0; frame < frames; ++frame) {
    const float pos[3] = {frame * 3.0f, 800.0f, 0}, vel[3] = {90, 0, 0};
    SpawnGunSmoke(GameTime, pos, vel, 0.5f, 4.0f, 2.0f, 0, 0x404040, 0);
    SpawnGunSmoke(GameTime, pos, vel, 0.5f, 4.0f, 2.0f, 0, 0x404040, 1);
    EmitBurnSmoke(&entity, pos, 200.0f);
    EmitSmokeTrail(&entity, pos, 60.0f, 0, 20.0f, 80.0f);
    EmitSmokeAlongPath(&entity, pos, 400.0f);
    ResetSmokeStart(&entity);  // keeps smoking the whole flight
    entity.effectsClock = GameTime + step;
    if (frame % 30 == 0) {
      const int c = NewDebrisCluster(pos, 0.3f);
      for (int i = 0; i < 8; ++i) {
        const float off[3] = {0, 0, 0}, v[3] = {i * 10.0f, 60, 0};
        SpawnDebrisPuff(GameTime, c, off, v, 0.5f, -20.0f, 1, 1.0f, 2.5f);
      }
    }
    GameTime += step;
    for (int band = 0; band < ParticleBands; ++band) {
      DrawBandParticles(band);
      DrawBandParticleEffects(band);
    }
    peak = std::max(peak, LiveParticleCount);
    if (frame == frames / 2) pooledAtHalf = PooledParticles;
  }
  EXPECT_GT(peak, 1000);
  EXPECT_LE(peak, MaxLiveParticles);
  EXPECT_EQ(DroppedParticles, 0);
  // No growth in the second five minutes beyond the random spread of the
  // lifetimes (the live peak may creep by a few records): the free list
  // feeds every spawn.
  EXPECT_LE(PooledParticles, pooledAtHalf + pooledAtHalf / 100);
}

// Gun smoke hangs where it was fired (no wind), turns, shows at twice its
// fade, in the lit grey of its material rather than the emitter's colour,
// and the player's own puffs stay out of the forward view while still
// ageing.
TEST_F(Particles, GunSmokeHangsSpinsAndKeepsThePlayersOwnOutOfTheForwardView) {
  const float pos[3] = {0, 800, 0}, still[3] = {0, 0, 0};
  SpawnGunSmoke(GameTime, pos, still, 0.5f, 4.0f, 2.0f, 0, 0x010101, 0);
  SpawnGunSmoke(GameTime, pos, still, 0.5f, 4.0f, 2.0f, 0, 0x010101, 1);  // the player's
  Particle* first = GunSmokeLists[0]->head;
  ASSERT_NE(first, nullptr);
  if (first->lift != 0) first = first->next;  // the other one's
  ASSERT_NE(first, nullptr);
  const float spin = first->spin;
  const float f = 0.3f;
  GameTime += f / first->inverseLife;
  HideOwnGunSmoke = 1;
  DrawGunSmokeList(GunSmokeLists[0]);
  HideOwnGunSmoke = 0;
  ASSERT_EQ(Sprites.size(), 1u);
  EXPECT_EQ(GunSmokeLists[0]->count, 2);
  for (Particle* p = GunSmokeLists[0]->head; p; p = p->next) {
    EXPECT_FLOAT_EQ(p->position[0], 0.0f);  // no wind
    EXPECT_FLOAT_EQ(p->position[2], 0.0f);
  }
  EXPECT_NE(first->spin, spin);
  const ParticleSprite& s = Sprites[0];
  const float fade = std::pow(1.0f - f, 2.0f);
  EXPECT_NEAR(float(s.colour >> 24), std::fmin(255.0f, 2.0f * fade * 255.0f), 1.5f);
  const uint32_t r = (s.colour >> 16) & 255, g = (s.colour >> 8) & 255, b = s.colour & 255;
  EXPECT_EQ(r, g);
  EXPECT_EQ(g, b);
  EXPECT_GT(r, 0x40u);  // lit grey, not the near-black of the emitter
  // Every puff shows outside the forward view.
  Sprites.clear();
  DrawGunSmokeList(GunSmokeLists[0]);
  EXPECT_EQ(Sprites.size(), 2u);
}

// Trails thin where they run along the camera's line of sight: the band
// draw measures against where the camera of the pass looks.
TEST_F(Particles, TrailsThinAlongWhereTheCameraLooks) {
  NullContext gx;
  ASSERT_EQ(gx.started, 1);
  GXSelectMatrixStack(GXStackView);
  GXResetMatrixStack();
  GXSetCamera(0, 800, 0, 0, 0, 1.5707964f);  // a quarter turn from north
  GXSelectMatrixStack(GXStackModel);
  float view[3];
  ParticleViewDirection(view);
  ASSERT_GT(std::fabs(view[0]), 0.99f);
  ParticleMainPass = 0;  // drawn where they are
  for (int along = 1; along >= 0; --along) {
    SCOPED_TRACE(along);
    InitParticleEffects();
    Sprites.clear();
    const float still[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      const float at[3] = {along ? view[0] * 20.0f * float(i) : 0.0f, 800.0f, along ? 0.0f : 20.0f * float(i)};
      SpawnParticle(GameTime, at, still, 0.0f, 0.5f, 0.1f, 1.0f, &SmokeTrailTable, 0, 7, 0x808080);
    }
    // None of them bright: the edge factor is 1 - (d . view)^4.
    for (Particle* p = SmokeTrailTable.lists[0][7]->head; p; p = p->next) p->variant = 0;
    GameTime += 1.0f;
    DrawBandParticleEffects(0);
    // The first particle is the invisible reference; along the line of
    // sight the others vanish, across it they show.
    EXPECT_EQ(Sprites.size(), along ? 0u : 3u);
  }
}

}  // namespace
