// The airborne sub-step on the structured test types: the envelope test and
// its hand-over, the atmosphere, the flap detent buffet, the stall warning,
// the trim moment and the guards of a standing start.
#include <cmath>
#include <string>
#include <vector>

#include "flight/model/airborne.h"
#include "tests/flight/model/flight_fixture.h"

namespace {

using flight_test::FlightTest;

int BallisticSteps = 0;
int CountBallistic(SimEntity*, float) {
  ++BallisticSteps;
  return 0;
}

struct Printed {
  std::string text;
  int32_t x, y;
  uint32_t colour;
};
std::vector<Printed> Prints;
SimEntity* MainSubject = nullptr;

class AirborneTest : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    FlightModelHooks = {};
    FlightModelHooks.motionBallistic = CountBallistic;
    FlightModelHooks.printAt = [](const char* text, int32_t x, int32_t y, uint32_t colour) {
      Prints.push_back({text, x, y, colour});
    };
    BallisticSteps = 0;
    Prints.clear();
    MainSubject = nullptr;
    EntityHooks = {};
    EntityHooks.mainViewSubject = [] { return MainSubject; };
    FrameStep = 0;  // no chance events
    TimeFactor = 1;
    Settings.Width = 640;
    a = Make("P51", EntityFlagPlayer);
    ASSERT_NE(a->aeroModel, nullptr);
    a->controller = &pilot;
    Level(0);
  }
  // Level flight north at 50 units/s (the test tables' axial force is
  // large: each case starts again from here).
  void Level(float alpha) {
    a->speed = 50;
    a->velocity[0] = a->velocity[1] = 0;
    a->velocity[2] = 50;
    a->position[1] = 1000;
    a->yaw = a->pitch = a->roll = 0;
    FlightState* f = a->flightState;
    f->alpha = alpha;
    f->beta = 0;
    f->rollRate = f->pitchRate = f->yawRate = 0;
    a->buffet->active[1] = 0;
  }
  void TearDown() override {
    FlightModelHooks = {};
    EntityHooks = {};
    FlightTest::TearDown();
  }
  AircraftEntity* a = nullptr;
  PilotController pilot;
};

TEST(AtmosphereTest, DensityTemperatureAndMach) {
  // Sea level: 519 R (59 F) and 0.002377 slug/ft^3, the standard day's.
  EXPECT_FLOAT_EQ(ComputeAtmosphere(0, 0), 519.0f);
  EXPECT_FLOAT_EQ(AirDensity, 0.002377f);
  EXPECT_EQ(DynamicPressure, 0.0f);
  // Sound at sea level: sqrt(2402.82 x 519) = 1116.7 ft/s (the standard
  // atmosphere's 1116.4).
  ComputeAtmosphere(1116.72f, 0);
  EXPECT_NEAR(MachNumber, 1.0f, 1e-4f);
  // From 35000 ft the temperature stays at 390 R: sound at
  // sqrt(2402.82 x 390) = 968.04 ft/s (the standard stratosphere's 968.1),
  // so 500 ft/s is Mach 500 / 968.04 = 0.51651.
  EXPECT_EQ(ComputeAtmosphere(500, 35000), 390.0f);
  EXPECT_NEAR(MachNumber, 0.51651f, 1e-5f);
  // Just below: sigma = 1 - 7.03e-6 x 34999 = 0.753957; T = 519 x sigma =
  // 391.304 R; density 0.002377 x 0.753957^4.14 = 0.00073832 slug/ft^3
  // (the standard atmosphere's 0.000737 at 35000 ft); q = 0.5 x 500^2
  // x 0.00073832 = 92.290 lb/ft^2.
  EXPECT_NEAR(ComputeAtmosphere(500, 34999), 391.304f, 1e-3f);
  EXPECT_NEAR(AirDensity, 0.00073832f, 1e-8f);
  EXPECT_NEAR(DynamicPressure, 92.290f, 2e-3f);
  EXPECT_NEAR(MachNumber, 0.51565f, 1e-5f);  // 500 / sqrt(2402.82 x 391.304) = 500 / 969.656
  // Far above any flight the air is empty, not undefined.
  ComputeAtmosphere(500, 200000);
  EXPECT_EQ(AirDensity, 0.0f);
  EXPECT_TRUE(std::isfinite(MachNumber));
}

TEST(FlowAngleTest, WrapAndFlowFromBehind) {
  struct Case {
    float alpha, beta, wrappedAlpha, wrappedBeta;
  } cases[] = {
      {182, 0, -178, 0},    {-181, 10, 179, 10},  {10, 91, -170, 89},
      {-10, -91, 170, -89}, {0, 90, 0, 90},               {190, 271, -170, -89}, {179, 95, -1, 85},
  };
  for (const Case& c : cases) {
    float alpha = c.alpha, beta = c.beta;
    WrapFlowAngles(&alpha, &beta);
    EXPECT_FLOAT_EQ(alpha, c.wrappedAlpha) << c.alpha << " " << c.beta;
    EXPECT_FLOAT_EQ(beta, c.wrappedBeta) << c.alpha << " " << c.beta;
  }
}

TEST(GSoundTest, LoadFactorThresholds) {
  struct Case {
    float nz;
    int level, sound;
  } cases[] = {
      {8.91f, 1, RIVET_POP}, {8.9f, 3, HIGH_G_CREAK}, {8.9f, 2, HEARTBEAT}, {8.5f, 3, HIGH_G_CREAK},
      {8.5f, 2, HEARTBEAT}, {6.9f, 5, HIGH_G_BREATH}, {5.7f, 5, 0},            {-9, 5, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GSoundFor(c.nz, c.level), c.sound) << c.nz << " " << c.level;
}

TEST_F(AirborneTest, StatesOutsideTheEnvelopeTumbleForOneSubStep) {
  struct Case {
    float alpha, beta, p, q, r;
    bool outside;
  } cases[] = {
      {0, 82, 0, 0, 0, false},   {0, 82.01f, 0, 0, 0, true}, {0, -82.01f, 0, 0, 0, true},
      {31, 0, 0, 0, 1.3f, true}, {29, 29, 0, 0, 1.3f, false}, {0, 31, 0, 0, -1.3f, true},
      {0, 0, 0, 10.01f, 0, true}, {0, 0, -10.01f, 0, 0, true}, {0, 0, 10, 10, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alpha << " " << c.beta << " " << c.p << " " << c.q << " " << c.r);
    EXPECT_EQ(OutsideFlightEnvelope(c.alpha, c.beta, c.p, c.q, c.r), c.outside);
    FlightState* f = a->flightState;
    f->alpha = c.alpha;
    f->beta = c.beta;
    f->rollRate = c.p;
    f->pitchRate = c.q;
    f->yawRate = c.r;
    const float x = a->position[0], z = a->position[2];
    const int before = BallisticSteps;
    a->motionModel = MotionAirborne;
    MotionAirborne(a, 0.02f);
    EXPECT_EQ(BallisticSteps - before, c.outside ? 1 : 0);
    EXPECT_EQ(a->motionModel, MotionAirborne);  // the slot is left alone
    // A handed-over step leaves the airborne state as it was.
    if (c.outside) {
      EXPECT_EQ(a->position[0], x);
      EXPECT_EQ(a->position[2], z);
    }
  }
  // Without a ballistic model the step does nothing.
  FlightModelHooks.motionBallistic = nullptr;
  a->flightState->beta = 85;
  const float y = a->position[1];
  MotionAirborne(a, 0.02f);
  EXPECT_EQ(a->position[1], y);
}

TEST_F(AirborneTest, StandingStartIsTreatedAsCreeping) {
  a->speed = 0;
  a->velocity[2] = 0;
  MotionAirborne(a, 0.02f);
  // The test tables' axial force points forward: the speed grows from 0.1.
  EXPECT_GT(a->speed, 0.1f);
  EXPECT_FALSE(a->onWheels);
  for (float v : {a->position[0], a->position[1], a->position[2], a->flightState->alpha, a->flightState->beta,
                  a->flightState->pitchRate, a->loadFactor})
    EXPECT_TRUE(std::isfinite(v));
}

TEST_F(AirborneTest, FlapsOffTheirDetentBuffet) {
  struct Case {
    uint8_t setting;
    float angle;
    bool buffet;
  } cases[] = {
      {20, 18.5f, false}, {20, 21.5f, false}, {20, 18.4f, true}, {20, 21.6f, true}, {7, 5.5f, false},
      {7, 5.4f, true},    {40, 38.5f, false}, {40, 38.4f, true}, {0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.setting) << " " << c.angle);
    Level(2);
    a->flapSetting = c.setting;
    a->flapAngle = c.angle;
    MotionAirborne(a, 0.01f);
    EXPECT_EQ(a->buffet->active[1] != 0, c.buffet);
    // Detent buffet at 7 degrees is half as strong.
    if (c.buffet && c.setting == 7) {
      EXPECT_LT(a->buffet->amplitude[1], 0.0015f * 0.5f + 1e-6f);
    }
  }
}

TEST_F(AirborneTest, StallWarningShowsByAngleOfAttack) {
  struct Case {
    float alpha;
    bool shake;
    const char* text;
    uint32_t colour;
  } cases[] = {
      {15.5f, true, nullptr, 0}, {15.6f, true, "STALL", 0xFFF5DA40u}, {17.6f, true, "STALL", 0xFFFF0000u},
      {22, false, nullptr, 0},   {13, false, nullptr, 0},
  };
  MainSubject = a;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    Prints.clear();
    Level(c.alpha);
    MotionAirborne(a, 0.01f);
    EXPECT_EQ(a->buffet->active[1] != 0, c.shake);
    if (!c.text) {
      EXPECT_TRUE(Prints.empty());
      continue;
    }
    ASSERT_EQ(Prints.size(), 1u);
    EXPECT_EQ(Prints[0].text, c.text);
    EXPECT_EQ(Prints[0].colour, c.colour);
    EXPECT_EQ(Prints[0].x, 640 / 2 - 15);
    EXPECT_EQ(Prints[0].y, 20);
  }
  // Not in view, or with the pilot out: the shake but no text.
  Prints.clear();
  MainSubject = nullptr;
  Level(17.6f);
  MotionAirborne(a, 0.01f);
  MainSubject = a;
  pilot.pilotStatus = 2;
  Level(17.6f);
  MotionAirborne(a, 0.01f);
  EXPECT_TRUE(Prints.empty());
}

TEST_F(AirborneTest, CompressibilityShakesFromMachSevenTenths) {
  // 1000 units up is 3275 ft: sigma = 1 - 7.03e-6 x 3275 = 0.976977,
  // T = 519 x sigma = 507.051 R, sound sqrt(2402.82 x 507.051) =
  // 1103.790 ft/s = 337.035 units/s.
  const float sound = 337.035f;
  for (float mach : {0.69f, 0.71f}) {
    Level(2);
    a->speed = a->velocity[2] = mach * sound;
    MotionAirborne(a, 0.01f);
    EXPECT_NEAR(MachNumber, mach, 1e-4f);
    EXPECT_EQ(a->buffet->active[1] != 0, mach >= 0.7f) << mach;
  }
  // 0.0005 and 0.01 a tenth of a Mach above 0.65: 0.0005 + 0.01 x 0.06.
  EXPECT_NEAR(a->buffet->amplitude[1], 0.0011f, 1e-5f);
}

TEST_F(AirborneTest, TrimMomentFollowsTheRequiredLift) {
  // Lift falling 0.1 per 5 degrees from 0 at -10 degrees; moments 1, 2, 3 ...
  static const float cz[12] = {0, -0.1f, -0.2f, -0.3f, -0.4f, -0.5f, -0.6f, -0.7f, -0.8f, -0.9f, -1.0f, -1.1f};
  static const float cm[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  a->aeroModel->cz[2] = cz;
  a->aeroModel->cm[2] = cm;
  a->velocity[0] = a->velocity[1] = 0;
  a->velocity[2] = 100;
  DynamicPressure = 50;
  const float qS = 50 * a->aeroModel->wingArea;
  auto trim = [&](float requiredLift) { return ComputeTrimMoment(a, requiredLift * qS / 32.17f, 0); };
  // Required lift -0.25: trim at 2.5 degrees, 5/6 of the way from entry 2 to 3.
  EXPECT_NEAR(trim(0.25f), -(3 + 5.0f / 6.0f) + 0.01f, 1e-4f);
  // Trim angles of 27 degrees and above read the last entry.
  EXPECT_NEAR(trim(0.75f), -12 + 0.01f, 1e-5f);
  EXPECT_NEAR(trim(0.74f), -12 + 0.01f, 1e-3f);  // 27 degrees
  EXPECT_NEAR(trim(0.7f), -11 + 0.01f - 1.0f / 3.0f, 1e-4f);  // 25 degrees
  EXPECT_NEAR(trim(-0.1f), -2 + 0.01f, 1e-5f);  // found at once
  EXPECT_NEAR(trim(5.0f), -8 + 0.01f, 1e-5f);   // never enough lift
}

}  // namespace
