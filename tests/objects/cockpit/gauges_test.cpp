// The gauge needles on the recording back end: each needle's turn is read
// back from the GX model matrix after the family's animation ran on a node
// of that id, with the player aircraft set up in the state under test.
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/resources/shape_cache.h"
#include "core/world/entity_registry.h"
#include "core/world/armament.h"
#include "flight/model/flight_records.h"
#include "objects/cockpit/cockpit.h"
#include "objects/cockpit/gauges.h"
#include "tests/objects/model_fixture.h"

namespace {

constexpr float Pi = 3.14159265f;

using AnimateFn = int (*)(SimEntity*, ModelNode*);

class Gauges : public ::testing::Test {
 protected:
  objtest::SceneContext gx;
  AircraftEntity* a = new AircraftEntity;
  FlightState fs{};

  void SetUp() override {
    a->flightState = &fs;
    a->loadFactor = 1;
    PlayerEntity = a;
    TimeFactor = 1;
    MissionClock = {};
    CockpitHooks = {};
    ResetGaugeSmoothing();
  }
  void TearDown() override {
    PlayerEntity = nullptr;
    a->armament = nullptr;
    a->flightState = nullptr;  // not from the pool
    delete a;
    TimeFactor = 1;
  }

  // Runs the animation for a node of that id on an identity model matrix;
  // returns its result.
  int Run(AnimateFn fn, int32_t id, SimEntity* aircraft = nullptr) {
    ModelNode node{};
    node.partId = id;
    GXSelectMatrixStack(GXStackModel);
    GXResetMatrixStack();
    return fn(aircraft, &node);
  }
  double M(int r, int c) { return GXCurrent->currentMatrix[r][c]; }
  // The z turn the matrix holds, compared through its cosine and sine so
  // that turns past pi compare too. Positive is GXRotateZ(+angle).
  void ExpectTurn(float expected, const char* what) {
    double ref[2][2];
    GXResetMatrixStack();
    GXRotateZ(expected);
    ref[0][0] = M(0, 0), ref[0][1] = M(0, 1);
    SCOPED_TRACE(what);
    EXPECT_NEAR(saved[0][0], ref[0][0], 1e-4);
    EXPECT_NEAR(saved[0][1], ref[0][1], 1e-4);
  }
  void Save() {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) saved[r][c] = M(r, c);
  }
  double saved[4][4];
};

float Mph(float mph) { return mph / (3.275f * 0.6818f); }

TEST_F(Gauges, NeedleFiguresOfTheRules) {
  // Airspeed: the table stops at 699.5 mph.
  EXPECT_NEAR(AirspeedNeedleAngle(0), 0, 1e-6);
  EXPECT_NEAR(AirspeedNeedleAngle(Mph(800)), 6.1475f, 1e-4);
  EXPECT_NEAR(AirspeedNeedleAngle(Mph(125)), 1.475f, 1e-4);
  EXPECT_NEAR(AirspeedNeedleAngle(-50), 0, 1e-6);
  // Vertical speed: clamped at 5999.5 ft/min before the table, sign kept.
  EXPECT_NEAR(VsiFeetAngle(-7000 / 196.8f), -3.039825f, 1e-4);
  EXPECT_NEAR(VsiFeetAngle(750 / 196.8f), 0.6f, 1e-4);
  // Bf 109 km/h: 0 below 100, fixed from 750 on.
  EXPECT_EQ(SpeedNeedleKmhAngle(90 / 3.6f), 0);
  EXPECT_NEAR(SpeedNeedleKmhAngle(750 / 3.6f), 2 * Pi * 650 / 720, 1e-4);
  EXPECT_NEAR(SpeedNeedleKmhAngle(900 / 3.6f), 2 * Pi * 650 / 720, 1e-4);
  EXPECT_NEAR(SpeedNeedleKmhAngle(460 / 3.6f), Pi, 1e-4);
  // Spitfire rpm: nothing up to 1600.
  for (float rpm : {0.0f, 1000.0f, 1600.0f}) EXPECT_EQ(SpitfireRpmAngle(rpm), 0) << rpm;
  EXPECT_NEAR(SpitfireRpmAngle(2500), 900.0f / 4500 * 3.5f * Pi, 1e-4);
  EXPECT_NEAR(SpitfireRpmAngle(9000), 3.5f * Pi, 1e-4);
}

TEST_F(Gauges, NeedlesTurnTheModelMatrix) {
  a->speed = 0;  // no vibration
  struct Case {
    const char* what;
    AnimateFn fn;
    int32_t id;
    void (*set)(AircraftEntity*, FlightState*);
    float turn;  // GXRotateZ argument
  };
  const Case cases[] = {
      {"P-51 airspeed 800 mph", P51AnimateCockpitNode, 413, [](AircraftEntity*, FlightState* f) { f->indicatedAirspeed = Mph(800); }, -6.1475f},
      {"P-51 vsi -7000 ft/min", P51AnimateCockpitNode, 480, [](AircraftEntity* a, FlightState*) { a->velocity[1] = -7000 / 196.8f; }, 3.039825f},
      {"Bf 109 km/h below 100", BF109AnimateCockpitNode, 413, [](AircraftEntity*, FlightState* f) { f->indicatedAirspeed = 20; }, 0},
      {"Bf 109 km/h at 800", BF109AnimateCockpitNode, 413, [](AircraftEntity*, FlightState* f) { f->indicatedAirspeed = 800 / 3.6f; }, -2 * Pi * 650 / 720},
      {"Spitfire rpm 1500", SPITFIREAnimateCockpitNode, 471, [](AircraftEntity* a, FlightState*) { a->engines[0].rpm = 1500; }, 0},
      {"Spitfire airspeed 270 mph", SPITFIREAnimateCockpitNode, 413, [](AircraftEntity*, FlightState* f) { f->indicatedAirspeed = Mph(270); }, -1.7f * Pi},
      {"P-38 linear vsi", P38AnimateCockpitNode, 480, [](AircraftEntity* a, FlightState*) { a->velocity[1] = 295 / 3.275f; }, -Pi / 2},
      {"Me 262 vsi table A clamps at -25", ME262AnimateCockpitNode, 480, [](AircraftEntity* a, FlightState*) { a->velocity[1] = -60; }, 1.805f},
      {"Fw 190 rpm table", FW190AnimateCockpitNode, 471, [](AircraftEntity* a, FlightState*) { a->engines[0].rpm = 1750; }, -1.275f},
      {"P-51 tach adds its offset", P51AnimateCockpitNode, 471, [](AircraftEntity* a, FlightState*) { a->engines[0].rpm = 2250; }, -(0.875f * Pi + 0.12217f)},
      {"Bf 109 rpm starts at 0", BF109AnimateCockpitNode, 471, [](AircraftEntity* a, FlightState*) { a->engines[0].rpm = 300; }, 0},
      {"P-51 fuel tanks 1 and 2", P51AnimateCockpitNode, 452, [](AircraftEntity* a, FlightState*) { a->fuelTank[0] = a->fuelTank[1] = 46; }, -51.5f * 0.017453292f},
      {"P-51 bank needle clamps", P51AnimateCockpitNode, 477, [](AircraftEntity* a, FlightState*) { a->roll = 1.0f; }, -0.5236f * 0.6f},
      {"P-51 bank needle inverted", P51AnimateCockpitNode, 477, [](AircraftEntity* a, FlightState*) { a->roll = 3.0f; }, -0.14f * 0.6f},
      {"Bf 109 turn needle limits", BF109AnimateCockpitNode, 477, [](AircraftEntity* a, FlightState*) { a->rates[0] = 2.0f; }, -0.4f},
      {"Spitfire turn needle doubles", SPITFIREAnimateCockpitNode, 477, [](AircraftEntity* a, FlightState*) { a->rates[0] = -1.0f; }, -(2 * Pi - 0.4f) * 2},
      {"Me 262 altimeter in metres", ME262AnimateCockpitNode, 415, [](AircraftEntity* a, FlightState*) { a->position[1] = 250; }, -Pi / 2},
      {"Fw 190 altimeter hand offset", FW190AnimateCockpitNode, 415, [](AircraftEntity* a, FlightState*) { a->position[1] = 250; }, -(Pi / 2 + 0.05f)},
      {"P-51 altimeter in feet", P51AnimateCockpitNode, 416, [](AircraftEntity* a, FlightState*) { a->position[1] = 2500 / 3.275f; }, -Pi / 2},
      {"Fw 190 angle of attack", FW190AnimateCockpitNode, 454, [](AircraftEntity*, FlightState* f) { f->alpha = -10; }, -20 * 0.017453292f},
      {"Bf 109 oil pressure plus", BF109AnimateCockpitNode, 459, [](AircraftEntity* a, FlightState*) { a->engines[0].oilPressure = 100; }, 150 * 0.017453292f},
  };
  for (const Case& c : cases) {
    AircraftEntity fresh;
    FlightState f{};
    fresh.flightState = &f;
    fresh.loadFactor = 1;
    c.set(&fresh, &f);
    PlayerEntity = &fresh;
    EXPECT_EQ(Run(c.fn, c.id), 1) << c.what;
    Save();
    ExpectTurn(c.turn, c.what);
    fresh.flightState = nullptr;
  }
  PlayerEntity = a;
}

TEST_F(Gauges, ClockHandsAtOneMinuteToTwo) {
  MissionClock.hours = 13;
  MissionClock.minutes = 59;
  MissionClock.seconds = 30.7f;
  Run(P51AnimateCockpitNode, 432);
  Save();
  ExpectTurn(-Pi / 6, "hour hand at 1, the minutes do not move it");
  Run(P51AnimateCockpitNode, 433);
  Save();
  ExpectTurn(-2 * Pi * 59 / 60, "minute hand");
  Run(P51AnimateCockpitNode, 434);
  Save();
  ExpectTurn(-Pi, "second hand on whole seconds");
}

TEST_F(Gauges, HorizonRollsAndShiftsWithClampedPitch) {
  a->speed = 0;
  a->roll = 0.3f;
  Run(P51AnimateCockpitNode, 425);
  Save();
  ExpectTurn(0.3f, "roll turns plus");
  a->roll = 0;
  a->pitch = 0.6f;  // 0.01 model units, inside the clamp
  Run(P51AnimateCockpitNode, 425);
  EXPECT_NEAR(M(3, 1), -0.01, 1e-5);
  a->pitch = 2 * Pi - 3.0f;  // nose far down: the shift stops at the clamp
  Run(P51AnimateCockpitNode, 425);
  EXPECT_NEAR(M(3, 1), 0.02461, 1e-5);
}

TEST_F(Gauges, UnknownIdsLeaveTheMatrixAlone) {
  struct Case {
    AnimateFn fn;
    int32_t id;
    int handled;
  };
  // The P-51 has no ammunition bars; the Bf 109's 440 and the Fw 190's
  // reticle are needles that do not move.
  for (Case c : {Case{P51AnimateCockpitNode, 417, 0}, Case{P51AnimateCockpitNode, 999, 0},
                 Case{ME262AnimateCockpitNode, 471, 0}, Case{BF109AnimateCockpitNode, 440, 1},
                 Case{FW190AnimateCockpitNode, 473, 1}}) {
    EXPECT_EQ(Run(c.fn, c.id), c.handled) << c.id;
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(M(r, k), r == k ? 1.0 : 0.0) << c.id;
  }
  EXPECT_EQ(AnimateCockpitNode(0, nullptr, nullptr), 0);
  EXPECT_EQ(AnimateCockpitNode(8, a, nullptr), 0);
}

TEST_F(Gauges, VibrationOnlyWhileMovingAndNotPaused) {
  fs.indicatedAirspeed = Mph(200);
  a->speed = 150;
  auto angleOf = [&] {
    Run(P51AnimateCockpitNode, 413);
    return std::atan2(M(0, 1), M(0, 0));
  };
  TimeFactor = 0;
  const double paused = angleOf();
  EXPECT_EQ(angleOf(), paused);
  TimeFactor = 1;
  a->speed = 0.4f;
  EXPECT_EQ(angleOf(), paused);
  a->speed = 150;
  SeedRandom(7);
  int moved = 0;
  for (int i = 0; i < 5; ++i) moved += std::fabs(angleOf() - paused) > 1e-5;
  EXPECT_GT(moved, 0);
  // The jitter stays within half of j = 2 x 150 x 0.005 degrees.
  for (int i = 0; i < 20; ++i) EXPECT_LE(std::fabs(angleOf() - paused), 0.75 * 0.017453292 + 1e-6);
}

TEST_F(Gauges, AmmunitionBarsReadTheirGunOrNone) {
  GunNode g2{}, g6{}, g1{};
  g2.gunId = 2, g2.ammunition = 150;
  g6.gunId = 6, g6.ammunition = 60;
  g1.gunId = 1, g1.ammunition = 300;
  Armament arm{a, 0, nullptr};
  a->armament = &arm;
  auto bar = [&](AnimateFn fn, int32_t id, SimEntity* who) {
    EXPECT_EQ(Run(fn, id, who), 1);
    return M(1, 1);
  };
  // No gun 2 and no gun 6: the Fw 190 bar 418 shows 0.03.
  EXPECT_NEAR(bar(FW190AnimateCockpitNode, 418, a), 0.03, 1e-6);
  // Gun 6 stands in for a missing gun 2; gun 2 comes first when present.
  arm.guns = &g6;
  EXPECT_NEAR(bar(FW190AnimateCockpitNode, 418, a), 0.23, 1e-6);
  g2.next = &g6;
  arm.guns = &g2;
  EXPECT_NEAR(bar(FW190AnimateCockpitNode, 418, a), 0.53, 1e-6);
  // The counters without a second gun read a missing gun as empty instead
  // of reading through it.
  EXPECT_NEAR(bar(FW190AnimateCockpitNode, 417, a), 0.03, 1e-6);
  EXPECT_NEAR(bar(BF109AnimateCockpitNode, 419, a), 0.05, 1e-6);
  EXPECT_NEAR(bar(BF109AnimateCockpitNode, 420, a), 0.05 + 0.91 * 0.5, 1e-6);
  // No aircraft passed (an inset): the player's guns count.
  g6.next = &g1;
  EXPECT_NEAR(bar(BF109AnimateCockpitNode, 417, nullptr), 0.96, 1e-6);
  PlayerEntity = nullptr;
  EXPECT_NEAR(bar(BF109AnimateCockpitNode, 417, nullptr), 0.05, 1e-6);
}

TEST_F(Gauges, SmoothedNeedlesStartAfreshForANewMission) {
  SetShapeMessageHandler([](const char*) {});
  a->engines[0].running = 1;
  a->speed = 0;
  auto fuelPressure = [&] {
    Run(P51AnimateCockpitNode, 450);
    return std::atan2(M(0, 1), M(0, 0));
  };
  const double first = fuelPressure();
  double v = first;
  for (int i = 0; i < 30; ++i) v = fuelPressure();
  EXPECT_GT(std::fabs(v), std::fabs(first) * 10);  // the needle has risen
  // Each smoothed needle keeps its own value: the suction needle starts at
  // its first step although the fuel pressure has risen.
  Run(P51AnimateCockpitNode, 469);
  Save();
  ExpectTurn(-0.7f / 121 * 300 * 0.017453292f, "suction's first step");
  LoadCockpitModels();
  EXPECT_NEAR(fuelPressure(), first, 1e-7);
  SetShapeMessageHandler(nullptr);
}

TEST_F(Gauges, DirectionTapeSlidesTheTextureWithHeading) {
  objtest::TestModel m;
  m.Node(439, -1, {2});
  Shape* s = m.Build();
  a->yaw = Pi / 2;
  EXPECT_EQ(P51AnimateCockpitNode(nullptr, s->root), 1);
  const ModelVertex* v = s->root->meshes->vertices;
  const float offsets[4] = {0.0675f, -0.0675f, -0.0675f, 0.0675f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i].textureU, 0.75f + offsets[i], 1e-5) << i;
  EXPECT_EQ(v[4].textureU, 0.0f);  // only the first four vertices
}

}  // namespace
