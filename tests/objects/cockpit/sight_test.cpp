// The sight's swim against the load and the padlock arrow: its place round
// the screen, its size and when it shows.
#include <gtest/gtest.h>

#include <cmath>

#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "flight/model/flight_records.h"
#include "objects/cockpit/cockpit.h"
#include "objects/cockpit/sight.h"
#include "tests/objects/model_fixture.h"

namespace {

TEST(SightLag, ClampsByFamily) {
  struct Case {
    int32_t family;
    float gL, gN;
    float x, y;
  } cases[] = {
      // A P-51 at 6 g sinks 5 x 0.0032258064 below its rest 0.01 lower; the
      // clamp 0.04 holds from about 13.4 g on.
      {CockpitP51, 0, 6, 0, -5 * 0.0032258064f - 0.01f},
      {CockpitP51, 0, 14, 0, -0.05f},
      {CockpitP51, 0, -20, 0, 0.03f},
      {CockpitP51, 0, 1, 0, -0.01f},
      {CockpitP51, 0.5f, 1, -0.03125f, -0.01f},
      {CockpitP47, 0.5f, 3, -0.04166665f, -2 * 0.0033333334f},
      {CockpitP47, 2, -5, -0.064f, 0.02f},
      // The Spitfire swings the other way.
      {CockpitSPITFIRE, 0.5f, 6, 0.04166665f, -0.0238095f},
      {CockpitSPITFIRE, -3, 20, -0.064f, -0.04f},
      // No lag in the others.
      {CockpitP38, 1, 6, 0, 0}, {CockpitME262, 1, 6, 0, 0}, {CockpitBF109, 1, 6, 0, 0}, {CockpitFW190, 1, 6, 0, 0},
  };
  for (const Case& c : cases) {
    float x, y;
    SightLag(c.family, c.gL, c.gN, &x, &y);
    EXPECT_NEAR(x, c.x, 1e-6) << c.family << " " << c.gL << " " << c.gN;
    EXPECT_NEAR(y, c.y, 1e-6) << c.family << " " << c.gL << " " << c.gN;
  }
}

TEST(TargetArrow, PlaceRoundTheScreenAndSize) {
  // d is the player minus the target in the player's frame: a target above
  // gives d.y < 0.
  struct Case {
    Vector3 d;
    float x, y;
  } cases[] = {
      {{0, -1, 0}, 0, 0.35f},        // above: the upper side, centred
      {{-1, 0, 0}, -0.49f, 0.0f},    // to one side: the left edge (the scene looks back)
      {{1, 0, 0}, 0.49f, 0.0f},      // the other side
      {{0, 1, 0}, 0, -0.35f},        // below
      {{-1, -1, 0}, -0.49f, 0.35f},  // the corner between
  };
  for (const Case& c : cases) {
    float x, y, f;
    TargetArrowPlace(c.d, &x, &y, &f);
    EXPECT_NEAR(x, c.x, 0.002f) << c.d.x << " " << c.d.y;
    EXPECT_NEAR(y, c.y, 0.002f) << c.d.x << " " << c.d.y;
  }
  // Off the nose: the target ahead lies along -d.
  EXPECT_NEAR(TargetArrowOffNose({0, 0, -100}), 0, 1e-3);
  EXPECT_NEAR(TargetArrowOffNose({0, 0, 100}), kPi, 1e-3);
  EXPECT_NEAR(TargetArrowOffNose({100, 0, 0}), kHalfPi, 1e-3);
  EXPECT_NEAR(TargetArrowOffNose({0, 0, 0}), 0, 1e-6);
  // Straight behind gives the smallest arrow.
  EXPECT_NEAR(TargetArrowScale(TargetArrowOffNose({0, 0, 100})), 0.7f, 1e-3);
  EXPECT_NEAR(TargetArrowScale(0.5f), (kPi - 0.5f) * 0.37037036f + 0.7f, 1e-6);
}

struct Log {
  int mode = 6;
  float headPitch = 0, headYaw = 0;
  int padlock = 0;
  SimEntity* target = nullptr;
  int gunsight = 0, gunstaxis = 0;
  double lift = 0, shift = 0;
} L;

class Overlay : public ::testing::Test {
 protected:
  objtest::SceneContext gx;
  EntityType type{0x1000, SubtypeP51};
  AircraftEntity* a = new AircraftEntity;
  AircraftEntity* t = new AircraftEntity;
  objtest::TestModel arrow, sight;
  SettingsBlock saved = Settings;

  void SetUp() override {
    L = Log{};
    a->type = t->type = &type;
    a->loadFactor = 1;
    PlayerEntity = a;
    L.target = t;
    CockpitHooks = {};
    CockpitHooks.mainView = [](float* fov, float*, float*, float*) {
      if (fov) *fov = 60;
      return L.mode;
    };
    CockpitHooks.headPan = [](float* p, float* y) { *p = L.headPitch, *y = L.headYaw; };
    SightHooks = {};
    SightHooks.padlock = [] { return L.padlock; };
    SightHooks.lockedTarget = [] { return L.target; };
    auto reticle = [](int* counter) {
      ++*counter;
      const GXMatrixStack& m = GXCurrent->matrixStacks[GXStackModel];
      L.shift = m.matrices[m.depth][3][0];
      L.lift = m.matrices[m.depth][3][1];
    };
    static void (*mark)(int*) = nullptr;
    mark = reticle;
    SightHooks.drawGunsightNode = [](SimEntity*, ModelNode*) { mark(&L.gunsight); };
    SightHooks.drawGunstaxisNode = [](SimEntity*, ModelNode*) { mark(&L.gunstaxis); };
    CockpitModels = {};
    arrow.Node(0, -1, {3});
    CockpitModels.padlockArrow = arrow.Build();
    sight.Node(473, -1, {2});
    CockpitModels.sight = sight.Build();
    Settings.DirectionIndicator = 1;
    GXCurrent->screenWidth = 800, GXCurrent->screenHeight = 600;
  }
  void TearDown() override {
    PlayerEntity = nullptr;
    CockpitHooks = {};
    SightHooks = {};
    CockpitModels = {};
    Settings = saved;
    delete a;
    delete t;
  }
  static int Count(int slot) {
    int n = 0;
    for (const GXNullCall& c : GXNullState().calls) n += c.slot == slot;
    return n;
  }
  // The target at an angle off the player's nose (the player looks along +z).
  void TargetOffNose(float angle) {
    t->position[0] = 1000 * std::sin(angle), t->position[1] = 0, t->position[2] = 1000 * std::cos(angle);
  }
};

TEST_F(Overlay, ArrowOnlyWhileLookingAheadOrInPadlock) {
  TargetOffNose(kPi);
  struct Case {
    int mode, indicator, locked;
    float headYaw;
    int padlock;
    int scene, drawn;
  } cases[] = {
      {6, 1, 1, 0, 0, 1, 1},    {11, 1, 1, 0, 0, 1, 1},   {1, 1, 1, 0, 0, 0, 0},  {6, 0, 1, 0, 0, 0, 0},
      {6, 1, 0, 0, 0, 0, 0},    {6, 1, 1, 0.2f, 0, 0, 0}, {6, 1, 1, 0.2f, 1, 1, 1},
      {6, 1, 1, -0.2f, 0, 0, 0},  // folded: a turn the other way counts the same
      {6, 1, 1, 0.1f, 0, 1, 1},
  };
  for (const Case& c : cases) {
    L.mode = c.mode, L.headYaw = c.headYaw, L.padlock = c.padlock;
    L.target = c.locked ? t : nullptr;
    Settings.DirectionIndicator = c.indicator;
    GXNullState().calls.clear();
    DrawTargetArrow();
    EXPECT_EQ(Count(GXNullBeginScene), c.scene) << c.mode << " " << c.headYaw << " " << c.padlock;
    EXPECT_EQ(Count(GXNullEndScene), c.scene);
    EXPECT_EQ(TargetArrowDrawn, c.drawn);
  }
}

TEST_F(Overlay, NoArrowNearTheNose) {
  for (auto [angle, drawn] : {std::pair{0.4f, 0}, {0.0f, 0}, {0.5f, 1}, {2.0f, 1}}) {
    TargetOffNose(angle);
    GXNullState().calls.clear();
    DrawTargetArrow();
    EXPECT_EQ(Count(GXNullBeginScene), 1) << angle;  // the scene is still begun and ended
    EXPECT_EQ(TargetArrowDrawn, drawn) << angle;
  }
}

TEST_F(Overlay, SightSwimsInTheP51AndStaysInTheP38) {
  a->loadFactor = 14;
  a->lateralG = 0;
  GXNullState().calls.clear();
  DrawSight(CockpitP51);
  EXPECT_EQ(Count(GXNullBeginScene), 1);
  EXPECT_EQ(L.gunsight, 1);
  EXPECT_NEAR(L.lift, -0.05, 1e-6);
  DrawSight(CockpitP38);
  EXPECT_EQ(L.gunstaxis, 1);
  EXPECT_NEAR(L.lift, 0, 1e-9);
  EXPECT_NEAR(L.shift, 0, 1e-9);
  // Nothing without a player.
  PlayerEntity = nullptr;
  GXNullState().calls.clear();
  DrawSight(CockpitP51);
  EXPECT_EQ(Count(GXNullBeginScene), 0);
}

}  // namespace
