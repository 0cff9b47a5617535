// The figures of the frame set-up, the objects pass, the shadows, the
// tracer batches and the gun blasts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/base/timer.h"
#include "core/resources/shape_cache.h"
#include "core/resources/model_part_names.h"
#include "core/text/settings.h"
#include "flight/model/flight_records.h"
#include "core/world/entity.h"
#include "gx/GXContext.h"
#include "gx/GXTexture.h"
#include "core/world/vehicle_motion.h"
#include "objects/aircraft/gun_flashes.h"
#include "scene/frame/scene_frame.h"
#include "scene/views/views.h"
#include "tests/gx/gx_null_context.h"
#include "tests/objects/model_fixture.h"
#include "tests/scene/test_entity_types.h"

namespace {

TEST(SceneFrame, FarPlaneAndFog) {
  struct Case {
    float y;
    int visibility, detail, width;
    float far;
  } cases[] = {
      {0, 2, 4, 800, 0.87f * (-100 + 17900)},       {1700, 2, 4, 800, 0.87f * (-100 + 17900)},
      {1800, 2, 4, 800, 0.87f * (100 - 100 + 17900)}, {12200, 2, 4, 800, 0.87f * (10500 - 100 + 17900)},
      {20000, 2, 4, 800, 0.87f * (10500 - 100 + 17900)}, {0, 0, 0, 640, 0.63f * (1700 + 16900)},
      {0, 4, 0, 640, 0.63f * (-1900 + 16900)},      {5000, 3, 2, 1024, 0.75f * (3300 - 600 + 17900)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(SceneFarPlane(c.y, c.visibility, c.detail, c.width), c.far, 0.01f) << c.y << " " << c.visibility;
  // Visibility 4 is the shortest far plane and the densest fog.
  for (int v = 0; v < 4; ++v) {
    EXPECT_LT(SceneFarPlane(3000, 4, 2, 800), SceneFarPlane(3000, v, 2, 800));
    EXPECT_GT(SceneFogDensity(3000, 4, 2), SceneFogDensity(3000, v, 2));
  }
  EXPECT_NEAR(SceneFogDensity(0, 4, 0), 1.1f * 0.00014f * 3.8f, 1e-9f);
  EXPECT_NEAR(SceneFogDensity(9000, 0, 3), (1.1f - 9000 * 0.000022222222f) * 0.000117f * 0.88f, 1e-9f);
}

// A chain of levels with thresholds, then the damaged model.
struct Chain {
  Shape shapes[6] = {};
  explicit Chain(std::vector<float> thresholds) {
    const int n = int(thresholds.size());
    for (int i = 0; i <= n; ++i) {
      shapes[i].threshold = i < n ? thresholds[size_t(i)] : 0;
      shapes[i].listLength = int16_t(n);
      shapes[i].next = i < n ? &shapes[i + 1] : nullptr;
    }
  }
};

EntityType TankType = TypeOf(0x3000, 0x3001);
EntityType FighterType = TypeOf(0x1000, 0x1000);
EntityType HouseType = TypeOf(0x2000, 0x2001);

TEST(SceneFrame, LevelOfDetailBySize) {
  SetSettingsDefaults();
  ViewSubject = LockedTarget = TargetWindowSubject = nullptr;
  Chain c({20, 8, 3});
  SimEntity e;
  e.type = &FighterType;
  e.model = &c.shapes[0];
  struct Case {
    int pass;
    float size;
    int level;  // -1 none
  } cases[] = {
      {0, 25, 0}, {0, 20.5f, 0}, {0, 20, 1}, {0, 8.5f, 1}, {0, 8, 2}, {0, 3.5f, 2},
      {0, 3.3f, -1},  // 3.3 x 0.88 is below the last threshold
      {0, 1.9f, -1}, {1, 3, 3}, {1, 2.9f, -1}, {3, 50, 3}, {2, 25, 0},
  };
  for (const Case& k : cases) {
    Shape* s = ChooseLodForSize(&e, k.pass, k.size);
    EXPECT_EQ(s, k.level < 0 ? nullptr : &c.shapes[k.level]) << k.pass << " " << k.size;
  }
  // The subject keeps its size for the last level.
  ViewSubject = &e;
  EXPECT_EQ(ChooseLodForSize(&e, 0, 3.3f), &c.shapes[2]);
  ViewSubject = nullptr;
  // A vehicle shrinks by 0.8 before the last level.
  e.type = &TankType;
  EXPECT_EQ(ChooseLodForSize(&e, 0, 3.6f), nullptr);
  EXPECT_EQ(ChooseLodForSize(&e, 0, 3.9f), &c.shapes[2]);
}

TEST(SceneFrame, WrecksAndStructuresAndTheSuperLevel) {
  SetSettingsDefaults();
  ViewSubject = LockedTarget = TargetWindowSubject = nullptr;
  Chain c({1, 0.5f, 0.1f});
  AircraftEntity wreck;
  wreck.type = &FighterType;
  wreck.model = &c.shapes[0];
  wreck.totalDamage = 151;
  EXPECT_EQ(ChooseLodForSize(&wreck, 0, 3.9f), nullptr);
  EXPECT_EQ(ChooseLodForSize(&wreck, 0, 4.1f), &c.shapes[0]);
  wreck.speed = 10;  // still flying: drawn
  EXPECT_NE(ChooseLodForSize(&wreck, 0, 3.9f), nullptr);

  StructureEntity house;
  house.type = &HouseType;
  house.model = &c.shapes[0];
  EXPECT_EQ(ChooseLodForSize(&house, 0, 0.19f), nullptr);
  EXPECT_EQ(ChooseLodForSize(&house, 0, 0.25f), &c.shapes[2]);
  EXPECT_EQ(ChooseLodForSize(&house, 1, 0.3f), &c.shapes[3]);
  EXPECT_EQ(ChooseLodForSize(&house, 1, 0.29f), nullptr);

  Chain five({30, 20, 10, 5, 2.5f});
  SimEntity plane;
  plane.type = &FighterType;
  plane.model = &five.shapes[0];
  Settings.ObjectDetail = 4;
  EXPECT_EQ(ChooseLodForSize(&plane, 0, 40), &five.shapes[0]);
  Settings.ObjectDetail = 3;
  EXPECT_EQ(ChooseLodForSize(&plane, 0, 40), &five.shapes[1]);  // not the subject
  ViewSubject = &plane;
  EXPECT_EQ(ChooseLodForSize(&plane, 0, 40), &five.shapes[0]);
  Settings.ObjectDetail = 1;
  EXPECT_EQ(ChooseLodForSize(&plane, 0, 40), &five.shapes[1]);
  ViewSubject = nullptr;
}

TEST(SceneFrame, DistanceCulling) {
  EntityType soldier = TypeOf(0x3000, 0x301D), troops = TypeOf(0x3000, 0x3025), smoke = TypeOf(0x4000, 0x4001), bomb = TypeOf(0x5000, 0x5001);
  struct Case {
    EntityType* type;
    float distance;
    int kept;
  } cases[] = {
      {&HouseType, 10999, 1}, {&HouseType, 11001, 0}, {&soldier, 1199, 1}, {&soldier, 1201, 0},
      {&troops, 1201, 0},     {&TankType, 3999, 1},   {&TankType, 4001, 0}, {&smoke, 4499, 1},
      {&bomb, 4501, 0},       {&FighterType, 5999, 1}, {&FighterType, 6001, 0},
  };
  for (const Case& c : cases) {
    SimEntity e;
    e.type = c.type;
    EXPECT_EQ(KeptAtDistance(&e, c.distance * c.distance), c.kept) << std::hex << c.type->subtype << " " << c.distance;
  }
}

TEST(SceneFrame, DrawListOrder) {
  DrawList.count = 0;
  int payload[4];
  ASSERT_EQ(AddDrawListEntry(DrawObjectTranslucent, 10, 0, &payload[0]), 1);
  ASSERT_EQ(AddDrawListEntry(DrawObjectTranslucent, 50, 0, &payload[1]), 1);
  ASSERT_EQ(AddDrawListEntry(CloudLayerEntry, 5, 1, &payload[2]), 1);
  SortDrawList();
  // One more cloud layer away comes first, then far before near.
  EXPECT_EQ(DrawList.order[0]->payload, &payload[2]);
  EXPECT_EQ(DrawList.order[1]->payload, &payload[1]);
  EXPECT_EQ(DrawList.order[2]->payload, &payload[0]);

  // A full list of random keys comes out ordered; one entry more is refused.
  DrawList.count = 0;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> depth(0, 5000);
  for (int i = 0; i < DrawListCapacity; ++i)
    ASSERT_EQ(AddDrawListEntry(ParticleBandEntry, depth(rng), int32_t(rng() % 3), nullptr), 1);
  EXPECT_EQ(AddDrawListEntry(ParticleBandEntry, 1, 0, nullptr), 0);
  EXPECT_EQ(DrawList.count, DrawListCapacity);
  SortDrawList();
  for (int i = 1; i < DrawList.count; ++i) {
    const DrawListEntry *a = DrawList.order[i - 1], *b = DrawList.order[i];
    ASSERT_TRUE(a->layer > b->layer || (a->layer == b->layer && a->depth >= b->depth)) << i;
  }
  DrawList.count = 0;
}

TEST(SceneFrame, ApproximateDepth) {
  for (float d : {0.5f, 1.0f, 37.0f, 1200.0f, 11000.0f}) EXPECT_NEAR(ApproximateSqrt(d * d), d, d * 0.04f) << d;
  EXPECT_EQ(ApproximateSqrt(0), 0.0f);
}

int EffectsRuns = 0;
void CountEffects(SimEntity*) { ++EffectsRuns; }

TEST(SceneFrame, EffectsClockCatchesUpInOneCall) {
  SetEffectsDetail(Settings.EffectDetail = 5);
  EXPECT_FLOAT_EQ(EffectsStep, 1 / 30.0f);
  SetEffectsDetail(0);
  EXPECT_FLOAT_EQ(EffectsStep, 1 / 12.0f);
  EXPECT_FLOAT_EQ(MaxSmokeDuration, 15);
  SimEntity e;
  e.damageEffects = CountEffects;
  EffectsRuns = 0;
  const float now = 100.0f;
  e.effectsClock = now - 20.0f;
  const int steps = RunEffectsClock(&e, now);
  EXPECT_EQ(EffectsRuns, 1);
  EXPECT_LE(steps, int(8.0f / EffectsStep) + 2);  // from now - 8, not from 20 s back
  EXPECT_GT(e.effectsClock, now);
  EXPECT_LE(e.effectsClock, now + EffectsStep + 1e-4f);
  // Already up to date: nothing runs.
  e.effectsClock = now;
  EXPECT_EQ(RunEffectsClock(&e, now), 0);
  EXPECT_EQ(EffectsRuns, 1);
}

TEST(SceneFrame, ShadowFadeAndScales) {
  EXPECT_FLOAT_EQ(ShadowFade(0), 0.4f);
  EXPECT_NEAR(ShadowFade(499.5f), 0.4f - 499 * 0.000571428f, 1e-6f);
  EXPECT_LT(ShadowFade(799), 0.001f);
  EXPECT_GT(ShadowFade(799), 0.0f);
  EXPECT_EQ(ShadowFade(800), 0.0f);
  struct Case {
    float roll;
    int second, p38;
    float bank, flip;
  } cases[] = {
      {0, 0, 0, 1, 0},      {45, 0, 0, 0.5f, 0},   {90, 0, 0, 0, kPi},      {135, 0, 0, 0.5f, kPi},
      {200, 0, 0, 0.7777778f, 0}, {0, 1, 0, 0, kPi},     {45, 1, 0, 0.5f, kPi},   {90, 1, 0, 1, kPi},
      {85, 1, 1, 0.5f, kPi}, {95, 1, 1, 0.5f, kPi},
  };
  for (const Case& c : cases) {
    float bank, pitch, flip;
    ShadowScales(c.roll, 30, c.second, c.p38, &bank, &pitch, &flip, 1);
    EXPECT_NEAR(bank, c.bank, 1e-5f) << c.roll << " " << c.second;
    EXPECT_FLOAT_EQ(flip, c.flip) << c.roll << " " << c.second;
    EXPECT_NEAR(pitch, 1 - 30 / 90.0f, 1e-6f);
  }
}

TEST(SceneFrame, GunBlastPhases) {
  GunFlashFields f{};
  f.active = 1;
  f.alpha = 1;
  float fade = -1;
  // Paused: nothing moves.
  EXPECT_EQ(StepGunBlast(&f, 0, &fade), 0);
  EXPECT_EQ(f.blastSize, 0.0f);
  EXPECT_EQ(f.active, 1);
  ASSERT_EQ(StepGunBlast(&f, 0.05f, &fade), 1);
  EXPECT_EQ(fade, 0.0f);
  EXPECT_FLOAT_EQ(f.blastSize, 0.5f);
  ASSERT_EQ(StepGunBlast(&f, 0.05f, &fade), 1);  // 0.1 s: phase A, the fade starts
  EXPECT_FLOAT_EQ(fade, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(f.alpha, 2.0f / 3.0f);
  ASSERT_EQ(StepGunBlast(&f, 0.05f, &fade), 1);
  ASSERT_EQ(StepGunBlast(&f, 0.04f, &fade), 1);
  EXPECT_FLOAT_EQ(f.blastSize, 2.0f);
  EXPECT_EQ(StepGunBlast(&f, 0.02f, &fade), 0);  // 0.21 s: phase B ends it
  EXPECT_EQ(f.active, 0);
  EXPECT_EQ(f.blastSize, 0.0f);
  EXPECT_EQ(f.alpha, 1.0f);
  // The blast grows to 2.5 at most.
  GunFlashFields g{};
  g.active = 1;
  for (int i = 0; i < 19; ++i) StepGunBlast(&g, 0.01f, &fade);
  EXPECT_FLOAT_EQ(g.blastSize, 2.5f);
}

std::vector<int> DrawCalls;
std::vector<GXVertex> FirstVertices;
void CountDraw(const GXVertex* v, int n, const int16_t*, int, const float*, int) {
  DrawCalls.push_back(n / 8);
  FirstVertices.push_back(v[0]);
}

class Tracers : public ::testing::Test {
 protected:
  NullContext gx;
  void SetUp() override {
    ASSERT_EQ(gx.started, 1);
    GXBeginScene(0, 0, 799, 599);
    GXSelectMatrixStack(GXStackProjection);
    GXPerspective(0.8f, 4.0f / 3.0f, 2, 5000);
    GXSelectMatrixStack(GXStackView);
    GXResetMatrixStack();
    GXSetCamera(0, 0, 0, 0, 0, 0);
    GXSelectMatrixStack(GXStackModel);
    GXResetMatrixStack();
    TracerBatchDraw = CountDraw;
    DrawCalls.clear();
    FirstVertices.clear();
  }
  void TearDown() override { TracerBatchDraw = GXDrawLitMesh; }
};

TEST_F(Tracers, FortyTracersTakeThreeDrawCalls) {
  std::vector<TracerInstance> list;
  for (int i = 0; i < 40; ++i) list.push_back(TracerInstance{{float(i % 5) - 2, 0, 300.0f + i}, 0, 0, 0, uint32_t(i), 500});
  const float camera[3] = {0, 0, 0};
  EXPECT_EQ(DrawTracerList(list.data(), 40, 1, 120, camera), 40);
  EXPECT_EQ(DrawCalls, (std::vector<int>{19, 19, 2}));
  // None of them is near: the translucent pass draws none.
  DrawCalls.clear();
  EXPECT_EQ(DrawTracerList(list.data(), 40, 0, 120, camera), 0);
  EXPECT_TRUE(DrawCalls.empty());
}

TEST_F(Tracers, NearLimitLengthAndTextureHalf) {
  const float camera[3] = {0, 0, 0};
  TracerInstance at120{{0, 0, 120}, 0, 0, 0, 2, 500}, at119{{0, 0, 119.9f}, 0, 0, 0, 3, 500};
  EXPECT_EQ(DrawTracerList(&at120, 1, 1, 120, camera), 1);
  EXPECT_EQ(DrawTracerList(&at120, 1, 0, 120, camera), 0);
  EXPECT_EQ(DrawTracerList(&at119, 1, 1, 120, camera), 0);
  EXPECT_EQ(DrawTracerList(&at119, 1, 0, 120, camera), 1);
  // Beyond 1200 units none is drawn.
  TracerInstance far{{0, 0, 1200}, 0, 0, 0, 0, 5000};
  EXPECT_EQ(DrawTracerList(&far, 1, 1, 120, camera), 0);
  // Even ids take the first half of the texture, odd ones the second.
  ASSERT_EQ(FirstVertices.size(), 2u);
  EXPECT_LT(FirstVertices[0].u, 0.5f);
  EXPECT_GE(FirstVertices[1].u, 0.5f);

  float length, width;
  TracerSize(2, 600 * 600, 1000, &length, &width);
  const float a = 600 * 600 * 6.9444445e-7f * 16;
  EXPECT_FLOAT_EQ(length, a + 8 * 5);
  EXPECT_FLOAT_EQ(width, a + 2);
  TracerSize(2, 600 * 600, 10, &length, &width);  // a fresh shell
  EXPECT_FLOAT_EQ(length, 10);
}

std::vector<GXVertex> Batch;
void KeepBatch(const GXVertex* v, int n, const int16_t*, int, const float*, int) { Batch.assign(v, v + n); }

// The streak of a tracer flying across the view, level with the eye, lies
// in a plane whose normal points at the eye: seen broadside, not edge-on,
// whatever the shell's roll.
TEST_F(Tracers, TheStreakTurnsToFaceTheEye) {
  TracerBatchDraw = KeepBatch;
  const float camera[3] = {0, 0, 0};
  for (float roll : {0.0f, 0.7f, 1.5707964f}) {
    SCOPED_TRACE(roll);
    Batch.clear();
    // Heading a quarter turn: the shell flies along x, 300 units ahead.
    TracerInstance t{{0, 0, 300}, 1.5707964f, 0, roll, 0, 500};
    ASSERT_EQ(DrawTracerList(&t, 1, 1, 120, camera), 1);
    ASSERT_EQ(Batch.size(), 8u);
    const GXVertex &a = Batch[0], &b = Batch[1], &c = Batch[2];
    const float e1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, e2[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
    float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    ASSERT_GT(nl, 0);
    // From the streak towards the eye.
    float toEye[3] = {camera[0] - a.x, camera[1] - a.y, camera[2] - a.z};
    const float el = std::sqrt(toEye[0] * toEye[0] + toEye[1] * toEye[1] + toEye[2] * toEye[2]);
    const float cosine = (n[0] * toEye[0] + n[1] * toEye[1] + n[2] * toEye[2]) / (nl * el);
    EXPECT_GT(std::fabs(cosine), 0.99f);
  }
}

int BlendAtDraw = -1;
std::string TextureAtDraw;
void KeepBlend(const GXVertex*, int, const int16_t*, int, const float*, int) {
  BlendAtDraw = GXGetState(6);
  TextureAtDraw = GXCurrent->currentTexture ? GXCurrent->currentTexture->name : "";
}

// The blended texture where the device has alpha textures (capability
// word 5), the colour-keyed one elsewhere; near tracers blend only with it.
TEST_F(Tracers, TheTextureFollowsTheAlphaCapability) {
  TracerBatchDraw = KeepBlend;
  const float camera[3] = {0, 0, 0};
  TracerInstance near{{0, 0, 60}, 0, 0, 0, 1, 500};
  GXNullState().acceptAnyFile = true;
  GXNullState().textureSize = 8;
  for (const char* name : {"tracer128", "tracer128a", "tracer1bit"})
    GXNullState().files[std::string(name) + ".bmp"] =
        GXNullMakeBMP(8, 8, std::vector<uint8_t>(64, 1), {0, 0x00808080u});
  for (int alpha : {1, 0}) {
    SCOPED_TRACE(alpha);
    gx->caps[5] = alpha;
    BlendAtDraw = -1;
    TextureAtDraw.clear();
    ASSERT_EQ(DrawTracerPass(&near, 1, 0, 120, camera), 1);
    EXPECT_EQ(BlendAtDraw, alpha ? 2 : 1);
    EXPECT_EQ(TextureAtDraw, alpha ? "tracer128" : "tracer1bit");
  }
}

struct SmokeSpawn {
  float at[3];
  float size;
  int owner;
};
std::vector<SmokeSpawn> TankSmoke;

// A tank's blast faces the eye (seen from the side it is not a line) and,
// once it fades, the gun leaves a puff of 3 to 6 units at its muzzle.
TEST_F(Tracers, TankGunBlastFacesTheEyeAndLeavesSmoke) {
  GXNullState().acceptAnyFile = true;
  GXNullState().textureSize = 8;
  for (const char* name : {"Tankblast", "Tankblasta", "FrontBlast", "FrontBlasta"})
    GXNullState().files[std::string(name) + ".bmp"] =
        GXNullMakeBMP(8, 8, std::vector<uint8_t>(64, 1), {0, 0x00808080u});
  TankSmoke.clear();
  AircraftEffectHooks.spawnGunSmoke = [](float, const float p[3], const float*, float, float size, float, int,
                                         uint32_t, int owner) { TankSmoke.push_back({{p[0], p[1], p[2]}, size, owner}); };
  VehicleEntity tank;
  VehicleMotionState motion{};
  tank.motionState = &motion;
  GunFlashFields* f = VehicleGunFlash(&tank);
  ASSERT_NE(f, nullptr);
  *f = GunFlashFields{};
  f->active = 1;
  f->alpha = 1;
  f->timerA = f->timerB = 0.08f;  // the next step passes 0.1 s: the fade starts
  FrameStep = 0.05f;
  // The muzzle frame 100 ahead and 50 to the left: the blast quad lies in
  // its x-z plane, edge-on to the eye unless turned.
  GXPushMatrix();
  GXTranslate(-50, 0, 100);
  GXNullState().calls.clear();
  DrawTankGunBlast(&tank);
  GXPopMatrix();
  std::vector<const GXNullCall*> draws;
  for (const GXNullCall& c : GXNullState().calls)
    if (c.slot == GXNullDrawTriangles) draws.push_back(&c);
  ASSERT_GE(draws.size(), 1u);
  float top = 1e9f, bottom = -1e9f;
  for (const GXVertex& v : draws[0]->vertices) top = std::min(top, v.y), bottom = std::max(bottom, v.y);
  EXPECT_GT(bottom - top, 5.0f);
  ASSERT_EQ(TankSmoke.size(), 1u);
  EXPECT_GE(TankSmoke[0].size, 3.0f);
  EXPECT_LE(TankSmoke[0].size, 6.0f);
  EXPECT_EQ(TankSmoke[0].owner, 0);
  EXPECT_FLOAT_EQ(TankSmoke[0].at[0], -50.0f);  // (0, 2, 5) of the muzzle frame
  EXPECT_FLOAT_EQ(TankSmoke[0].at[1], 2.0f);
  EXPECT_FLOAT_EQ(TankSmoke[0].at[2], 105.0f);
  AircraftEffectHooks = {};
  FrameStep = 0;
}

// The shadow walk takes the shadow choice (a broken wing casts none) and
// the twin-boom type adds its rectangle under the booms.
TEST_F(Tracers, ShadowsLeaveOutBrokenWingsAndTheTwinBoomAddsItsRectangle) {
  objtest::TestModel model;
  // Groups draw no meshes of their own: each carries a plain part.
  const int root = model.Node(196, -1, {1});
  model.Node(0x7F, model.Node(ClassifyPartName("WingLft_Grp"), root), {2});
  model.Node(0x7F, model.Node(ClassifyPartName("FuseCtr_Grp"), root), {3});
  Shape* shadow = model.Build();
  gx->caps[1] = 1;
  EntityType type{};
  type.category = 0x1000;
  type.subtype = 0x1001;
  AircraftEntity a;
  a.type = &type;
  a.position[0] = 0, a.position[1] = 0, a.position[2] = 300;
  for (float wing : {0.0f, 96.0f}) {
    SCOPED_TRACE(wing);
    a.componentDamage[DamageLeftWingRoot] = wing;
    SceneShadow = ShadowState{};
    SceneShadow.point[0] = 0, SceneShadow.point[1] = -100, SceneShadow.point[2] = 300;
    SceneShadow.ground = -100;
    SceneShadow.height = 100;
    SceneShadow.normal[1] = 1;
    SceneShadow.bankScale = SceneShadow.pitchScale = 1;
    SceneShadow.first = 1;
    GXNullState().calls.clear();
    DrawModelShadow(&a, shadow, 4);
    std::vector<int> triangles;
    for (const GXNullCall& c : GXNullState().calls)
      if (c.slot == GXNullDrawTriangles) triangles.push_back(int(c.indices.size() / 3));
    std::sort(triangles.begin(), triangles.end());
    // The root, the wing (unless broken), the centre fuselage and the
    // two triangles of the boom rectangle.
    EXPECT_EQ(triangles, wing > 95 ? (std::vector<int>{1, 2, 3}) : (std::vector<int>{1, 2, 2, 3}));
  }
  a.type = nullptr;
}

// The twin-boom type's shadow follows its own rules: no pilot once he has
// left, no flaps while they are up, no outer gear doors until the legs are
// fully folded, and its fins (it has two, kept by the booms) cast however
// the single-fin rule would judge them.
TEST_F(Tracers, TwinBoomShadowTakesItsOwnChoice) {
  objtest::TestModel model;
  const int root = model.Node(196, -1, {1});
  const char* parts[] = {"Pilot_Grp", "FlapLft_Grp", "GearMainDoorLft", "Vstab_Grp", "Cockpit"};
  for (int i = 0; i < 5; ++i) model.Node(0x7F, model.Node(ClassifyPartName(parts[i]), root), {4 + i});
  Shape* shadow = model.Build();
  gx->caps[1] = 1;
  EntityType type{};
  type.category = 0x1000;
  type.subtype = 0x1001;
  AircraftEntity a;
  a.type = &type;
  a.position[0] = 0, a.position[1] = 0, a.position[2] = 300;
  a.pilotAboard = 0;
  a.flapAngle = 0;
  for (float& r : a.gearRetraction) r = 0;
  a.componentDamage[DamageFin] = 100;
  SceneShadow = ShadowState{};
  SceneShadow.point[0] = 0, SceneShadow.point[1] = -100, SceneShadow.point[2] = 300;
  SceneShadow.ground = -100;
  SceneShadow.height = 100;
  SceneShadow.normal[1] = 1;
  SceneShadow.bankScale = SceneShadow.pitchScale = 1;
  SceneShadow.first = 1;
  GXNullState().calls.clear();
  DrawModelShadow(&a, shadow, 4);
  std::vector<int> triangles;
  for (const GXNullCall& c : GXNullState().calls)
    if (c.slot == GXNullDrawTriangles) triangles.push_back(int(c.indices.size() / 3));
  std::sort(triangles.begin(), triangles.end());
  // The root, the boom rectangle, the fin and the cockpit.
  EXPECT_EQ(triangles, (std::vector<int>{1, 2, 7, 8}));
  // With the pilot aboard, the flaps down and the legs folded all cast.
  a.pilotAboard = 1;
  a.flapAngle = 20;
  for (float& r : a.gearRetraction) r = 100;
  GXNullState().calls.clear();
  DrawModelShadow(&a, shadow, 4);
  triangles.clear();
  for (const GXNullCall& c : GXNullState().calls)
    if (c.slot == GXNullDrawTriangles) triangles.push_back(int(c.indices.size() / 3));
  std::sort(triangles.begin(), triangles.end());
  EXPECT_EQ(triangles, (std::vector<int>{1, 2, 4, 5, 6, 7, 8}));
  a.type = nullptr;
}

std::vector<std::pair<int, GXVertex>> CaseDraws;
void KeepCases(const GXVertex* v, int n, const int16_t*, int, const float*, int) { CaseDraws.push_back({n, v[0]}); }

// Spent cases are drawn in batches of 19 copies of the case mesh, each at
// its own place, and only within 340 units.
TEST_F(Tracers, BulletCasesInBatchesWithinTheirDistance) {
  objtest::TestModel model;
  model.Node(0x19, -1, {2});  // BulletCase: two triangles, six vertices
  Shape* shape = model.Build();
  TracerBatchDraw = KeepCases;
  CaseDraws.clear();
  std::vector<TracerInstance> cases;
  for (int i = 0; i < 40; ++i) cases.push_back(TracerInstance{{float(i % 5) - 2, 0, 100.0f + i}, 0, 0, 0, 0, 0});
  cases.push_back(TracerInstance{{0, 0, 341}, 0, 0, 0, 0, 0});  // too far
  const float camera[3] = {0, 0, 0};
  EXPECT_EQ(DrawBulletCaseList(cases.data(), int(cases.size()), shape->root->meshes, camera), 40);
  ASSERT_EQ(CaseDraws.size(), 3u);
  EXPECT_EQ(CaseDraws[0].first, 19 * 6);
  EXPECT_EQ(CaseDraws[1].first, 19 * 6);
  EXPECT_EQ(CaseDraws[2].first, 2 * 6);
  // The first case's first vertex, moved to its place.
  EXPECT_NEAR(CaseDraws[0].second.z, 100.0f, 0.01f);
  EXPECT_NEAR(CaseDraws[0].second.x, -2.0f - 0.5f, 0.01f);
}

}  // namespace

