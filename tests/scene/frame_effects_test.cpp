// The particle effects inside the frame: flak smoke on the band draw or
// queued among the 3D cloud puffs, and a long flight of firing and
// explosions drawn through the frame on the recording back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "scene/effects/blackout.h"
#include "scene/effects/particles.h"
#include "scene/views/views.h"
#include "scene/world/day_colours.h"
#include "scene/frame/scene_frame.h"
#include "scene/world/clouds.h"
#include "scene/world/terrain_rays.h"
#include "tests/gx/gx_null_context.h"

namespace {

int FlatGround(GXVec4* hit, uint32_t* colour, const float* pos, const float*, uint32_t) {
  *hit = GXVec4{pos[0], 0.0f, pos[2], 1.0f};
  *colour = 0x406020;
  return 1;
}
int Sees(float, float, float, float, float) { return 1; }
float Flat(float, float, float normal[3]) {
  normal[0] = normal[2] = 0, normal[1] = 1;
  return 0;
}

class FrameEffects : public ::testing::Test {
 protected:
  NullContext gx;
  void SetUp() override {
    ASSERT_EQ(gx.started, 1);
    gx->caps[0] = gx->caps[1] = 1;
    SetSettingsDefaults();
    Settings.EffectDetail = 3;
    Settings.Clouds3D = 0;
    SeedRandom(11);
    GameTime = 100.0f;
    FrameStep = 1.0f / 30.0f;
    InitParticleEffects();
    ImpactRayHit = FlatGround;
    ImpactLineOfSight = Sees;
    CraterGroundHeight = Flat;
    CraterInView = nullptr;
    DrawCraterDecal = nullptr;
    CratersInitialised = 0;
    InstallFrameEffects();
    GXBeginScene(0, 0, 799, 599);
    GXSelectMatrixStack(GXStackProjection);
    GXResetMatrixStack();
    GXPerspective(0.8f, 4.0f / 3.0f, 2, 15000);
    GXSelectMatrixStack(GXStackView);
    GXResetMatrixStack();
    // Above the ground looking a little down, along +z.
    GXSetCamera(0, 600, -2000, 0, -0.2f, 0);
    GXSelectMatrixStack(GXStackModel);
    GXResetMatrixStack();
    SetupFrustum(&SceneBounds);
  }
  void TearDown() override {
    GXEndScene();
    SceneEffectHooks = SceneEffectServices{};
    ImpactRayHit = TerrainRayHit;
    ImpactLineOfSight = TerrainLineOfSight;
    CraterGroundHeight = nullptr;
    CraterInView = nullptr;
    DrawCraterDecal = nullptr;
    FreeParticleEffects();
  }
  static int Entries(int32_t kind) {
    int n = 0;
    for (int i = 0; i < DrawList.count; ++i) n += DrawList.entries[i].kind == kind;
    return n;
  }
};

TEST_F(FrameEffects, FlakSmokeMovesBetweenTheTwoPathsWithoutLoss) {
  int puffs = 0;
  for (int i = 0; i < 6; ++i) puffs += FlakBurstParticles(100.0f * float(i), 500, 1500);
  ASSERT_EQ(FlakSmokeLists[0]->count, puffs);
  // With 3D clouds every puff is an entry of its own, drawn by the list.
  Settings.Clouds3D = 1;
  DrawSceneObjects();
  EXPECT_EQ(Entries(DrawFlakSmoke), puffs);
  EXPECT_EQ(SmokeSpriteCount, puffs);
  // Bands reach the particle draw too: one entry per layer in use.
  EXPECT_EQ(Entries(ParticleBandEntry), 3);
  const int64_t spritesBefore = ParticleSpritesDrawn;
  // Without them the band draw takes them, none lost on the way.
  Settings.Clouds3D = 0;
  GameTime += FrameStep;
  DrawSceneObjects();
  EXPECT_EQ(Entries(DrawFlakSmoke), 0);
  EXPECT_EQ(FlakSmokeLists[0]->count, puffs);
  EXPECT_GE(ParticleSpritesDrawn - spritesBefore, puffs);
}

TEST_F(FrameEffects, FrameValuesReachTheParticles) {
  Settings.EffectDetail = 0;
  ParticleMainPass = 0;
  DrawSceneObjects();
  EXPECT_FLOAT_EQ(SmokeEmitInterval, 1.0f / 12.0f);
  EXPECT_FLOAT_EQ(ParticleSmokeDuration, 15.0f);
  EXPECT_EQ(ParticleMainPass, 1);  // the main view
  EXPECT_FLOAT_EQ(ParticleFarPlane, 15000.0f);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(ParticleEye[a], SceneEye[a], 1e-3f);
  EXPECT_NEAR(ParticleEye[1], 600.0f, 0.01f);
  gx->caps[1] = 0;
  DrawSceneObjects();
  EXPECT_EQ(ParticleBlendCapable, 0);
}

// A sprite's texture follows the frame's choice of rich or plain textures,
// also when the choice changes between frames.
TEST_F(FrameEffects, SpriteTexturesFollowTheTextureChoice) {
  const std::vector<uint8_t> bmp = GXNullMakeBMP(8, 8, std::vector<uint8_t>(64, 1), {0, 0xFFFFFFFF});
  for (const char* name : {"nas515.bmp", "flakb04.bmp", "hitpf2.bmp"}) GXNullState().files[name] = bmp;
  struct Case {
    int blendCapable, detail, set;
    const char* name;
  };
  const Case cases[] = {{1, 3, SmokeSet, "nas515"}, {1, 1, SmokeSet, "flakb04"}, {0, 3, SmokeSet, "flakb04"},
                        {1, 3, SmokeSet, "nas515"}, {1, 3, HitTexture, "hitpf2"}, {0, 0, HitTexture, "hitpf2"}};
  for (const Case& c : cases) {
    ParticleBlendCapable = c.blendCapable;
    Settings.EffectDetail = c.detail;
    PushParticleTexture(c.set, 15);
    ASSERT_NE(GXCurrent->currentTexture, &GXCurrent->nullTexture) << c.name;
    EXPECT_STREQ(GXCurrent->currentTexture->name, c.name) << c.blendCapable << " " << c.detail;
    GXPopTexture();
  }
}

// The corners as the matrix stack gives them: the sprite's matrix pushed on
// the model stack, each corner through the model-view-projection product.
int StackCorners(const ParticleSprite& s, GXVertex out[4], int inRange) {
  static const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  GXPushMatrix();
  GXTranslate(s.position[0], s.position[1], s.position[2]);
  if (s.layout == SpriteFlat) {
    GXRotateX(1.5707964f);
  } else {
    GXLoadViewRotationInverseNoRoll();
  }
  const bool standing = s.layout == SpriteStanding;
  GXScale(s.size, standing && s.height > 0 ? s.height : s.size, s.size);
  if (s.spin != 0) GXRotateZ(s.spin * 0.017453292f);
  GXUpdateModelViewProjection();
  int all = 1;
  for (int i = 0; i < 4 && all; ++i) {
    GXVec4 in{corners[i][0], standing ? corners[i][1] + 1.0f : corners[i][1], 0, 1}, p{};
    all = inRange ? GXProjectPointInRange(&p, &in) : GXProjectPoint(&p, &in);
    out[i] = GXVertex{p.x, p.y, p.z, p.w, s.colour, 0, 0, 0};
  }
  GXPopMatrix();
  return all;
}

TEST_F(FrameEffects, SpriteCornersAreWhereTheMatrixStackPutsThem) {
  // A model matrix of its own under the sprites: they must go through it.
  GXPushMatrix();
  GXTranslate(30, -20, 100);
  GXRotateY(0.3f);
  struct Case {
    const char* name;
    ParticleSprite s;
    int inRange, projects;
  };
  const Case cases[] = {
      {"facing", {{0, 600, 0}, 40, 0, 0x80FFFFFFu, SmokeSet, 3}, 1, 1},
      {"facing, spun", {{-300, 500, 800}, 25, 37, 0x80FFFFFFu, SmokeSet, 3}, 1, 1},
      {"spun back", {{-300, 500, 800}, 25, -211.5f, 0x80FFFFFFu, SmokeSet, 3}, 1, 1},
      {"spun many turns", {{100, 650, 300}, 25, 98765.4f, 0x80FFFFFFu, SmokeSet, 3}, 1, 1},
      {"a quarter turn", {{100, 650, 300}, 25, 90, 0x80FFFFFFu, SmokeSet, 3}, 1, 1},
      {"three quarters", {{100, 650, 300}, 25, 250, 0x80FFFFFFu, SmokeSet, 3}, 1, 1},
      {"flat, spun", {{200, 0, 400}, 60, -120, 0x80FFFFFFu, RingTexture, 0, SpriteFlat}, 1, 1},
      {"standing, high", {{50, 0, 300}, 10, 0, 0x80FFFFFFu, PuffTexture, 0, SpriteStanding, 30}, 1, 1},
      {"behind the camera", {{0, 600, -2600}, 40, 0, 0x80FFFFFFu, SmokeSet, 3}, 1, 0},
      {"beyond the far plane", {{0, 600, 20000}, 40, 0, 0x80FFFFFFu, SmokeSet, 3}, 1, 0},
      {"beyond it, not in range", {{0, 600, 20000}, 40, 0, 0x80FFFFFFu, SmokeSet, 3}, 0, 1},
  };
  for (const Case& c : cases) {
    GXVertex got[4], want[4];
    const int projects = ProjectParticleSprite(c.s, got, c.inRange);
    EXPECT_EQ(projects, c.projects) << c.name;
    EXPECT_EQ(StackCorners(c.s, want, c.inRange), c.projects) << c.name;
    if (!projects) continue;
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(got[i].x, want[i].x, 1e-3f) << c.name << " corner " << i;
      EXPECT_NEAR(got[i].y, want[i].y, 1e-3f) << c.name << " corner " << i;
      EXPECT_NEAR(got[i].z, want[i].z, 1e-6f) << c.name << " corner " << i;
      EXPECT_NEAR(got[i].w, want[i].w, 1e-6f * want[i].w) << c.name << " corner " << i;
      EXPECT_EQ(got[i].colour, c.s.colour) << c.name;
    }
    // Apart: a sprite of some size covers some screen.
    EXPECT_GT(std::fabs(got[0].x - got[1].x) + std::fabs(got[0].y - got[1].y), 0.5f) << c.name;
  }
  GXPopMatrix();
}

// Sprites drawn one after another follow every change of the matrices in
// between: the model top, the camera and the projection.
TEST_F(FrameEffects, SpriteCornersFollowTheMatricesBetweenSprites) {
  const ParticleSprite facing{{-100, 550, 400}, 30, 25, 0x80FFFFFFu, SmokeSet, 3};
  const ParticleSprite flat{{150, 0, 600}, 50, 10, 0x80FFFFFFu, RingTexture, 0, SpriteFlat};
  const std::function<void()> changes[] = {
      [] {},
      [] { GXTranslate(40, 0, -60); },
      [] { GXRotateY(0.4f); },
      [] {
        GXSelectMatrixStack(GXStackView);
        GXSetCamera(200, 800, -1500, 0.3f, -0.3f, 0.2f);
        GXSelectMatrixStack(GXStackModel);
      },
      [] {
        GXSelectMatrixStack(GXStackProjection);
        GXResetMatrixStack();
        GXPerspective(1.1f, 4.0f / 3.0f, 2, 15000);
        GXSelectMatrixStack(GXStackModel);
      },
      [] { GXResetMatrixStack(); },
  };
  int step = 0;
  for (const auto& change : changes) {
    change();
    for (const ParticleSprite& s : {facing, flat}) {
      GXVertex got[4], want[4];
      ASSERT_EQ(StackCorners(s, want, 1), 1) << step;
      ASSERT_EQ(ProjectParticleSprite(s, got, 1), 1) << step;
      for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-3f) << "change " << step << " layout " << s.layout << " corner " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-3f) << "change " << step << " layout " << s.layout << " corner " << i;
        EXPECT_NEAR(got[i].z, want[i].z, 1e-6f) << "change " << step << " layout " << s.layout << " corner " << i;
      }
    }
    ++step;
  }
}

// Sprites wholly on the screen wait in runs of one texture and render state
// and reach the device as one draw a run, in the order they came; a sprite
// across the screen's edge is clipped and drawn at once, after the run
// before it; a run is drawn under the state its sprites came with.
TEST_F(FrameEffects, SpritesReachTheDeviceInRunsInTheirOrder) {
  auto sprite = [](float x, int index) {
    return ParticleSprite{{x, 600, 0}, 20, 0, 0x80FFFFFFu, SmokeSet, index};
  };
  auto draws = [] {
    std::vector<GXNullCall> out;
    for (const GXNullCall& c : GXNullState().calls)
      if (c.slot == GXNullDrawTriangles) out.push_back(c);
    return out;
  };
  GXSetState(GXStateBlendMode, 2);
  GXNullState().calls.clear();
  const float xs[6] = {-300, -200, -100, 0, 100, 200};
  const int textures[6] = {3, 3, 3, 4, 3, 3};
  for (int i = 0; i < 6; ++i) DrawParticleSprite(sprite(xs[i], textures[i]));
  EXPECT_TRUE(draws().size() == 2u) << "the first run and the lone sprite are drawn, the last run waits";
  // The state changes before the flush: the run keeps the one it came with.
  GXSetState(GXStateBlendMode, 0);
  FlushParticleSprites();
  auto d = draws();
  ASSERT_EQ(d.size(), 3u);
  const size_t sizes[3] = {12, 4, 8};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(d[size_t(k)].vertices.size(), sizes[k]) << k;
    EXPECT_EQ(d[size_t(k)].indices.size(), sizes[k] / 4 * 6) << k;
    EXPECT_EQ((d[size_t(k)].state[1] >> 4) & 15, 2) << k;
  }
  // Left to right as they came: each sprite's first corner further right.
  float last = -1e9f;
  for (const GXNullCall& c : d)
    for (size_t v = 0; v < c.vertices.size(); v += 4) {
      EXPECT_GT(c.vertices[v].x, last);
      last = c.vertices[v].x;
    }
  EXPECT_EQ((GXCurrent->state[1] >> 4) & 15, 0);  // the caller's state again

  // A sprite across the left edge between two on the screen.
  float across = 0;
  for (float x = -900; x > -1600 && across == 0; x -= 5) {
    GXVertex v[4];
    if (ProjectParticleSprite(sprite(x, 3), v, 1) && v[0].x < 0 && v[1].x > 0) across = x;
  }
  ASSERT_NE(across, 0.0f);
  GXNullState().calls.clear();
  DrawParticleSprite(sprite(0, 3));
  DrawParticleSprite(sprite(across, 3));
  DrawParticleSprite(sprite(100, 3));
  FlushParticleSprites();
  d = draws();
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].vertices.size(), 4u);
  EXPECT_EQ(d[2].vertices.size(), 4u);
  float left = 1e9f;
  for (const GXVertex& v : d[1].vertices) left = std::min(left, v.x);
  EXPECT_NEAR(left, 0.0f, 0.05f) << "clipped at the viewport's left edge";
  EXPECT_LT(d[0].vertices[0].x, d[2].vertices[0].x);
}

TEST_F(FrameEffects, FlakQueueStopsAtTheFramesSprites) {
  Settings.Clouds3D = 1;
  ResetCloudLayers(2, 1, 600);
  for (int i = 0; i < 1100; ++i) {
    const float at[3] = {float(i % 40) * 20.0f - 400.0f, 900, 1500.0f + float(i / 40) * 10.0f};
    SpawnFlakSmokeParticle(GameTime, at, FlakSmokeLists[0]);
  }
  DrawList.count = 0;
  BeginParticleFrame();
  QueueFlakSmoke();
  EXPECT_EQ(SmokeSpriteCount, MaxSmokeSprites);
  EXPECT_EQ(Entries(DrawFlakSmoke), MaxSmokeSprites);
  EXPECT_EQ(FlakSmokeLists[0]->count, 1100);
}

int AtCentre(float xy[2]) {
  xy[0] = GXCurrent->viewport[4] / 2, xy[1] = GXCurrent->viewport[5] / 2;
  return 1;
}

TEST_F(FrameEffects, GlareOnlyFromTheCockpitWithoutAnOverlay) {
  AircraftEntity player;
  SimEntity* saved = PlayerEntity;
  PlayerEntity = &player;
  const GlareServices savedHooks = GlareHooks;
  GlareHooks.sunScreenPoint = AtCentre;
  GXEndScene();  // the overlays come after the 3D picture, in a scene of their own
  Settings.WhiteOut = 1;
  SunUp = 1;
  struct Case {
    int mode, blackout, sunUp;
    bool drawn;
  } cases[] = {{2, 0, 1, true}, {11, 0, 1, true}, {1, 0, 1, false}, {7, 0, 1, false}, {2, 1, 1, false},
               {2, 0, 0, false}};
  for (const Case& c : cases) {
    ViewRecords[0].mode = c.mode;
    ResetBlackout();
    Blackout.blackout = c.blackout;
    SunUp = c.sunUp;
    GXNullState().calls.clear();
    DrawSunGlare();
    GXFlushDeferred();
    uint32_t alpha = 0;
    for (const GXNullCall& call : GXNullState().calls)
      if (call.slot == GXNullDrawTriangles && !call.vertices.empty()) alpha = call.vertices[0].colour >> 24;
    // The sun at the centre: full white.
    EXPECT_EQ(alpha, c.drawn ? 255u : 0u) << c.mode << " " << c.blackout << " " << c.sunUp;
  }
  ResetBlackout();
  GlareHooks = savedHooks;
  PlayerEntity = saved;
  GXBeginScene(0, 0, 799, 599);
}

// The four bands frame an opening from (k - 150, k - 150) to (W - k, H - k)
// (W, H the screen plus 150); the soft edge lies on the opening's border.
TEST_F(FrameEffects, VignetteFramesTheOpening) {
  GXEndScene();
  GXNullState().calls.clear();
  DrawScreenVignette(300, 0xFF000000u);
  GXFlushDeferred();
  std::vector<std::vector<GXVertex>> quads;
  for (const GXNullCall& call : GXNullState().calls)
    if (call.slot == GXNullDrawTriangles) quads.push_back(call.vertices);
  ASSERT_EQ(quads.size(), 5u);
  auto extent = [](const std::vector<GXVertex>& v, int axis, bool high) {
    float e = high ? -1e9f : 1e9f;
    for (const GXVertex& p : v) e = high ? std::max(e, axis ? p.y : p.x) : std::min(e, axis ? p.y : p.x);
    return e;
  };
  const float W = float(gx->screenWidth) + 150, H = float(gx->screenHeight) + 150;
  EXPECT_FLOAT_EQ(extent(quads[0], 1, true), 150);      // top band down to k - 150
  EXPECT_FLOAT_EQ(extent(quads[1], 0, true), 150);      // left band
  EXPECT_FLOAT_EQ(extent(quads[2], 0, false), W - 300); // right band
  EXPECT_FLOAT_EQ(extent(quads[3], 1, false), H - 300); // bottom band
  EXPECT_FLOAT_EQ(extent(quads[4], 0, false), gx->viewport[0] + 149);
  EXPECT_FLOAT_EQ(extent(quads[4], 0, true), W - 300);
  for (const auto& q : quads) EXPECT_EQ(q[0].colour >> 24, 255u);
  GXBeginScene(0, 0, 799, 599);
}

// Ten minutes at a fixed step of 0.1 s: two guns smoking every frame, an
// explosion with debris, a flak burst and a crater twice a second, every
// frame drawn through the whole objects pass and draw list.
TEST_F(FrameEffects, TenMinuteFlightThroughTheFrameStaysBounded) {
  const float step = 0.1f;
  FrameStep = step;
  Settings.Clouds3D = 1;
  const int frames = 10 * 60 * 10;
  int peak[2] = {0, 0}, mostLights = 0;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == frames / 4) Settings.Clouds3D = 0;
    const float gun[3] = {float(frame % 200) - 100.0f, 400, 800}, vel[3] = {0, 0, 90};
    SpawnGunSmoke(GameTime, gun, vel, 0.5f, 4.0f, 2.0f, ParticleBandAt(gun[1]), 0x404040, 0);
    SpawnGunSmoke(GameTime, gun, vel, 0.5f, 4.0f, 2.0f, ParticleBandAt(gun[1]), 0x404040, 1);
    if (frame % 5 == 0) {
      const float at[3] = {float(frame % 37) * 30.0f - 500.0f, 5, 1200}, down[3] = {0, -200, 0};
      // Now and then six at once: more than the four lights.
      for (int n = frame % 100 == 0 ? 6 : 1; n > 0; --n) SpawnImpactEffect(at, down, 300.0f, ImpactExplosion | ImpactDebris);
      FlakBurstParticles(at[0], 1200, 2000);
      AddCrater(at, down, 12.0f);
    }
    GameTime += step;
    int& p = peak[frame < frames / 2 ? 0 : 1];
    p = std::max(p, LiveParticleCount);  // the most live: before the draw releases
    mostLights = std::max(mostLights, SetupFlashLights(nullptr));
    DrawSceneObjects();
  }
  EXPECT_GT(peak[0], 300);
  EXPECT_LE(peak[0], MaxLiveParticles);
  EXPECT_EQ(DroppedParticles, 0);
  // A steady state: the second five minutes hold about as many as the
  // first, and the pool is never larger than the most ever live at once.
  EXPECT_LE(peak[1], peak[0] + peak[0] / 20);
  EXPECT_EQ(PooledParticles, std::max(peak[0], peak[1]));
  EXPECT_LE(LiveCraters, CraterPoolSize);
  EXPECT_EQ(mostLights, 4);
}

}  // namespace
