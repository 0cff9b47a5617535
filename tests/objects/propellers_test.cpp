// Propellers and gun flashes on the recording back end: which propeller
// version shows at which rpm in which pass, the engines' own angles, the
// gun-flash light slots and the muzzle flash of a firing gun.
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/armament.h"
#include "flight/model/flight_records.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/aircraft/propellers.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/articulation.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"
#include "tests/objects/model_fixture.h"

namespace {

struct Props : ::testing::Test {
  objtest::SceneContext gx;
  AircraftEntity* a = new AircraftEntity;
  static int Moving(SimEntity*, float) { return 1; }
  void SetUp() override {
    ResetModelStates();
    ObjectHooks = {};
    AircraftEffectHooks = {};
    GameTime = 0;
    FrameStep = 0;
    Settings.EffectDetail = 3;
    a->id = 0x01000042;
    a->engineCount = 2;
    a->motionModel = Moving;
    GXCurrent->caps[0] = GXCurrent->caps[1] = GXCurrent->caps[4] = 1;
  }
  void TearDown() override {
    a->armament = nullptr;
    delete a;
    ResetModelStates();
  }
  // The choices of engine 0 in passes 0, 1 and 2 (blurred blades), and
  // whether the disc draws.
  struct Seen {
    int solid, damaged, blurred;
    float alpha;
    bool disc;
  };
  Seen Look(float rpm) {
    a->engines[0].rpm = rpm;
    Seen s{};
    void* post = nullptr;
    s.solid = PropChooseSolid(&post, a, 0);
    s.damaged = PropChooseDamaged(&post, a, 0);
    s.blurred = PropChooseBlurred(&post, a, 0);
    s.alpha = s.blurred == ChoiceShow ? GXCurrent->materialTop->diffuse[3] : -1;
    if (post) reinterpret_cast<PostDrawFn>(post)(a, nullptr, 2);
    GXPushMatrix();
    GXTranslate(0, 0, 10);
    objtest::SceneContext::Draws();
    EXPECT_EQ(PropDrawEffectDisc(a, &disc->At(0), 0, 4, 1), ChoiceSkip);
    s.disc = !objtest::SceneContext::Draws().empty();
    GXPopMatrix();
    return s;
  }
  objtest::TestModel* disc = nullptr;
};

TEST_F(Props, VersionsByRpm) {
  objtest::TestModel model;
  model.Node(0xB5, -1, {4});
  model.Build();
  disc = &model;
  struct Case {
    float rpm;
    int solid, blurred;
    float alpha;
    bool disc;
  };
  const Case cases[] = {{0, 3, 1, -1, false},     {99, 3, 1, -1, false},   {100, 1, 3, 1.0f, false},
                        {180, 1, 3, 1.0f, false}, {500, 1, 3, 0.2f, false}, {501, 1, 3, 80.0f / 401, false},
                        {510, 1, 3, 80.0f / 410, true},
                        {1750, 1, 3, 80.0f / 1650, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rpm);
    Seen s = Look(c.rpm);
    EXPECT_EQ(s.solid, c.solid);
    EXPECT_EQ(s.damaged, ChoiceSkip);
    EXPECT_EQ(s.blurred, c.blurred);
    if (c.alpha >= 0) EXPECT_FLOAT_EQ(s.alpha, c.alpha);
    EXPECT_EQ(s.disc, c.disc);
  }
  // Faint blades need the blend capability.
  GXCurrent->caps[4] = 0;
  EXPECT_EQ(Look(1750).blurred, ChoiceSkip);
  // Without effect detail or the capability no disc at any rpm.
  Settings.EffectDetail = 1;
  EXPECT_FALSE(Look(1750).disc);
  Settings.EffectDetail = 3;
  GXCurrent->caps[0] = 0;
  EXPECT_FALSE(Look(1750).disc);
  GXCurrent->caps[0] = 1;
  // A destroyed engine shows only the damaged propeller.
  a->engines[0].accumulators[0] = 100;
  Seen s = Look(1750);
  EXPECT_EQ(s.solid, ChoiceSkip);
  EXPECT_EQ(s.damaged, ChoiceShow);
  EXPECT_EQ(s.blurred, ChoiceSkip);
  EXPECT_FALSE(s.disc);
}

// Each engine turns by its own rpm, once per frame however often it is
// posed, by the frame's step; a paused frame turns the node but keeps the
// angle.
TEST_F(Props, EnginesKeepTheirOwnAngles) {
  a->engines[0].rpm = 1000;
  a->engines[1].rpm = 2000;
  FrameStep = 1.0f / 60.0f;
  for (int frame = 1; frame <= 60; ++frame) {
    GameTime = float(frame) * FrameStep;
    for (int pose = 0; pose < 3; ++pose) {
      PropAnimateBlades(a, nullptr, 0, 1);
      PropAnimateBlades(a, nullptr, 1, 1);
      PropAnimateEffect(a, nullptr, 0, 1);
      PropAnimateEffect(a, nullptr, 1, 1);
    }
  }
  // One second: 0.07 rpm per 1/30 s, the airspeed term 20 without a flight
  // state.
  EXPECT_NEAR(PropBladeAngle(a, 0), 70.0f * 30.0f, 0.5f);
  EXPECT_NEAR(PropBladeAngle(a, 1), 140.0f * 30.0f, 1.0f);
  EXPECT_NEAR(PropDiscAngle(a, 0), PropDiscRate(1000) * 30.0f, 0.05f);
  EXPECT_NEAR(PropDiscAngle(a, 1), 0.0f, 1e-4f);  // 2000 rpm stands still
  EXPECT_FLOAT_EQ(PropDiscRate(1800), 0.35f * 8);
  EXPECT_FLOAT_EQ(PropDiscRate(2200), -0.35f * 8);
  const float held = PropBladeAngle(a, 0);
  FrameStep = 0;
  GameTime += 1;
  GXPushIdentity();
  PropAnimateBlades(a, nullptr, 0, 1);
  EXPECT_NEAR(std::atan2(GXCurrent->currentMatrix[0][1], GXCurrent->currentMatrix[0][0]),
              std::remainder(held * DegToRad, 2 * 3.14159265), 1e-3);
  GXPopMatrix();
  EXPECT_EQ(PropBladeAngle(a, 0), held);
  // Without a motion model the blades neither turn nor advance.
  a->motionModel = nullptr;
  FrameStep = 0.1f;
  GameTime += 1;
  PropAnimateBlades(a, nullptr, 0, 1);
  EXPECT_EQ(PropBladeAngle(a, 0), held);
}

// Groups A, B and C light slots 4, 6 and 5 while their guns fire; slots of
// groups that do not fire keep what they held, and all three come back
// after the model.
TEST_F(Props, GunFlashLightSlots) {
  GunNode gun{};
  Armament arm{a, 0, &gun};
  a->armament = &arm;
  const int groupA[] = {1, 3}, groupB[] = {0}, groupC[] = {2, 33};
  GunFlashGroup A{groupA, 2, {0, 0, 1, 1}, 0}, B{groupB, 1, {0, 0, 1, 1}, 0}, C{groupC, 2, {0, 0, 1, 1}, 0};
  GXLight mark{};
  mark.type = GXLightTypePoint;
  mark.intensity = 0.25f;
  for (int s : {4, 5, 6}) GXSetLight(s, &mark);
  GameTime = 0.0f;
  arm.firingBits = 1u << 1 | 1u << 3 | 1u << 1;  // group A only (33 folds onto 1, in group C)
  objtest::TestModel model;
  model.Node(PartModelRoot, -1);
  Shape* shape = model.Build();
  const int depth = GXCurrent->lightStackDepth;
  SetGunFlashLights(a, shape, 1.5f, 0.2f, A, B, C);
  EXPECT_FLOAT_EQ(GXCurrent->lights[4].light.intensity, GunFlicker(1, 0) + GunFlicker(3, 0));
  EXPECT_FLOAT_EQ(GXCurrent->lights[6].light.intensity, 0.25f);
  EXPECT_FLOAT_EQ(GXCurrent->lights[5].light.intensity, GunFlicker(33, 0));
  EXPECT_FLOAT_EQ(GunFlashScale, 1.5f);
  RestoreGunFlashLights();
  EXPECT_EQ(GXCurrent->lightStackDepth, depth);
  for (int s : {4, 5, 6}) EXPECT_FLOAT_EQ(GXCurrent->lights[s].light.intensity, 0.25f) << s;
  arm.firingBits = 1u << 0;
  SetGunFlashLights(a, shape, 1.0f, 0.2f, A, B, C);
  EXPECT_FLOAT_EQ(GXCurrent->lights[6].light.intensity, GunFlicker(0, 0));
  EXPECT_FLOAT_EQ(GXCurrent->lights[4].light.intensity, 0.25f);
  RestoreGunFlashLights();
}

float SmokeSpawned = 0;
void CountSmoke(float, const float*, const float*, float, float, float, int, uint32_t, int) { ++SmokeSpawned; }

TEST_F(Props, MuzzleFlashOnlyWhileTheGunFires) {
  GunNode gun{};
  Armament arm{a, 0, &gun};
  a->armament = &arm;
  AircraftEffectHooks.spawnGunSmoke = CountSmoke;
  FrameStep = 0.02f;
  GXPushMatrix();
  GXTranslate(0, 0, 10);
  objtest::SceneContext::Draws();
  DrawMuzzleFlash(a, 2, 1.0f);
  EXPECT_TRUE(objtest::SceneContext::Draws().empty());
  arm.firingBits = 1u << 2;
  SmokeSpawned = 0;
  for (int i = 0; i < 50; ++i) DrawMuzzleFlash(a, 34, 1.0f);  // 34 & 31 = 2
  // The front sprite faces the eye each time (the side one lies edge-on
  // to an eye straight behind the muzzle).
  EXPECT_GE(objtest::SceneContext::Draws().size(), 50u);
  EXPECT_GT(SmokeSpawned, 20);
  EXPECT_LT(SmokeSpawned, 50);
  GXPopMatrix();
  // The flicker steps from 1.4 down to 0.5 per 0.1 s, shifted by the gun.
  EXPECT_FLOAT_EQ(GunFlicker(0, 0.0f), 1.4f);
  EXPECT_FLOAT_EQ(GunFlicker(0, 0.09f), 0.5f);
  EXPECT_FLOAT_EQ(GunFlicker(3, 0.0f), 1.1f);
  // The jet plume grows as the sun goes down.
  EXPECT_FLOAT_EQ(JetPlumeLength(1.0f, 0.0f), 1.7f);
  EXPECT_FLOAT_EQ(JetPlumeLength(1.0f, 1.0f), 1.2f);
}

TEST_F(Props, JetExhaustNeedsARunningEngine) {
  GXPushMatrix();
  GXTranslate(0, 0, 10);
  a->engines[0].rpm = 0;
  objtest::SceneContext::Draws();
  DrawJetExhaust(a, 0, 1, 0);
  EXPECT_TRUE(objtest::SceneContext::Draws().empty());
  a->engines[0].rpm = 5000;
  DrawJetExhaust(a, 0, 1, 0);
  EXPECT_EQ(objtest::SceneContext::Draws().size(), 2u);  // plume and glow
  a->engines[0].running = 0;
  EXPECT_EQ(DrawJetExhaustIfRunning(a, 0), ChoiceSkip);
  EXPECT_TRUE(objtest::SceneContext::Draws().empty());
  GXPopMatrix();
}

}  // namespace
