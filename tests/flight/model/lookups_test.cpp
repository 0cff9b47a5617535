// The test types' tables hold t x 100 + i at entry i of table t, so each
// expected value below names the tables and the weight it comes from.
#include <cmath>

#include "flight/model/lookups.h"
#include "tests/flight/model/flight_fixture.h"

namespace {

using flight_test::FlightTest;

constexpr float MphToUnits = 0.44843048f;

class LookupTest : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    a = Make("P51");
    ASSERT_NE(a->aeroModel, nullptr);
    f = a->flightState;
    f->alpha = 0;
  }
  AircraftEntity* a = nullptr;
  FlightState* f = nullptr;
};

TEST(AxisStepTest, SignedFractionPicksTheNeighbour) {
  struct Case {
    float x;
    int lo, hi, k, neighbour;
    float weight;
  } cases[] = {
      {2.4f, -1, 8, 2, 3, 0.4f},   {-2.4f, -1, 8, -1, -2, 1.4f}, {0.0f, -1, 8, 0, 1, 0.0f},
      {-0.5f, -1, 1, 0, -1, 0.5f}, {10.0f, -1, 8, 8, 9, 2.0f},   {0.0f, 1, 4, 1, 0, 1.0f},
      {NAN, -1, 8, 0, 1, 0.0f},
  };
  for (const Case& c : cases) {
    AxisStep s = StepOnAxis(c.x, c.lo, c.hi);
    EXPECT_EQ(s.k, c.k) << c.x;
    EXPECT_EQ(s.neighbour, c.neighbour) << c.x;
    EXPECT_NEAR(s.weight, c.weight, 1e-6f) << c.x;
  }
}

TEST_F(LookupTest, FlapTablesByFlapAngle) {
  EXPECT_EQ(LookupFlapDrag(a, 0), 2.0f);  // the first table exactly
  EXPECT_EQ(LookupFlapLift(a, 0), 2.0f);
  EXPECT_NEAR(LookupFlapLift(a, 40), 202 + 100 * 0.3952096f, 1e-3f);  // tables 2 and 3
  EXPECT_NEAR(LookupFlapDrag(a, 16.7f), 102.0f, 1e-2f);
  f->alpha = 50;  // extrapolated from the 40 and 45 degree entries with weight 2
  EXPECT_NEAR(LookupFlapDrag(a, 0), 12.0f, 1e-3f);
  EXPECT_NEAR(LookupFlapLift(a, 40), 212 + 100 * 0.3952096f, 1e-3f);
}

TEST_F(LookupTest, LiftByElevatorSideslipAndDamage) {
  struct Case {
    float alpha, beta, elevator, ias, left, right, tailLeft, tailRight, rollRate, expected;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 202},
      {0, 57.3f, 0, 0, 0, 0, 0, 0, 0, 0},            // sideslip takes all lift
      {0, -57.3f, 0, 0, 0, 0, 0, 0, 0, 404.0f},      // or doubles it
      {0, 0, 12, 0, 0, 0, 0, 0, 0, 302},
      {0, 0, -6, 0, 0, 0, 0, 0, 0, 152},
      {0, 0, 12, 0, 50, 50, 0, 0, 0, 227},           // wing factor 0.5: a quarter
      {0, 0, 12, 0, 100, 100, 0, 0, 0, 202},         // no elevator effect left
      {0, 0, 24, 0, 0, 0, 40, 35, 0, 227},           // tailplane factor 0.5, cubed
      {20, 0, 12, 0, 0, 0, 0, 0, 2, 256},            // halved in a rolling stall
      {20, 0, 12, 0, 0, 0, 0, 0, 0.5f, 306},
      {0, 0, 12, 450 * MphToUnits, 0, 0, 0, 0, 0, 252},  // speed factor 0.5
      {0, 0, 12, 750 * MphToUnits, 0, 0, 0, 0, 0, 152},  // reversed beyond the second speed
      {50, 0, 0, 0, 0, 0, 0, 0, 0, -10 * 0.58682409f},
      {-15, 0, 0, 0, 0, 0, 0, 0, 0, 10 * 0.066987298f},
      {45, 0, 0, 0, 0, 0, 0, 0, 0, 211},
  };
  for (const Case& c : cases) {
    f->alpha = c.alpha;
    f->beta = c.beta;
    f->rollRate = c.rollRate;
    f->indicatedAirspeed = c.ias;
    a->elevator = c.elevator;
    a->componentDamage[DamageLeftWing] = c.left;
    a->componentDamage[DamageRightWing] = c.right;
    a->componentDamage[DamageLeftTailplane] = c.tailLeft;
    a->componentDamage[DamageRightTailplane] = c.tailRight;
    EXPECT_NEAR(LookupLiftWithElevator(a), c.expected, 2e-2f)
        << c.alpha << " " << c.beta << " " << c.elevator << " " << c.left;
  }
}

TEST_F(LookupTest, PitchingMomentOnTheThreeDegreeGrid) {
  f->alpha = 30;  // from the 24 and 27 degree entries with weight 2
  EXPECT_NEAR(LookupPitchMomentWithElevator(a), 212.0f, 1e-3f);
  EXPECT_NEAR(ComputeCMZeroElevator(a), 212.0f, 1e-3f);
  f->alpha = 6;
  a->elevator = 12;  // only the tail and speed factors scale it
  a->componentDamage[DamageLeftWing] = 100;
  EXPECT_NEAR(LookupPitchMomentWithElevator(a), 304.0f, 1e-3f);
  EXPECT_NEAR(ComputeCMZeroElevator(a), 204.0f, 1e-3f);
  f->rollRate = 3;
  f->alpha = 21;  // no halving in the moment lookup
  EXPECT_NEAR(LookupPitchMomentWithElevator(a), 309.0f, 1e-3f);
  TailAlpha = 30;
  for (float alpha : {50.0f, -30.0f}) {
    f->alpha = alpha;
    EXPECT_NEAR(LookupPitchMomentWithElevator(a), -0.5f, 1e-5f);
    EXPECT_NEAR(ComputeCMZeroElevator(a), -0.5f, 1e-5f);
  }
}

TEST_F(LookupTest, RollAndYawFromSideslipAndAilerons) {
  struct Case {
    float alpha, beta, rollFromBeta, rollFromAileron;
  } cases[] = {
      {0, 10, 202, 402},  {0, -10, -202, 202}, {0, 0, 2, 302},   {0, -25, -502, 52},
      {95, 10, 0, 421},   {-95, 10, 0, 383},   {0, 70, 0, 1002}, {0, 65, 1302, 952},
      {10, 5, 104, 354},
  };
  for (const Case& c : cases) {
    f->alpha = c.alpha;
    f->beta = c.beta;
    EXPECT_NEAR(LookupRollFromSideslip(a), c.rollFromBeta, 1e-2f) << c.alpha << " " << c.beta;
    EXPECT_NEAR(LookupRollFromAileron(a), c.rollFromAileron, 1e-2f) << c.alpha << " " << c.beta;
    EXPECT_NEAR(LookupYawFromAileron(a), c.rollFromAileron, 1e-2f) << c.alpha << " " << c.beta;
  }
}

TEST_F(LookupTest, TailLookupsUseTheTailFlowAndSlipstream) {
  TailAlpha = 0;
  TailBeta = 10;
  SlipstreamRatio = 2;
  // The rudder tables' 402 at 10 degrees, times cos(10 x 0.017452 rad) =
  // 0.98481, times the slipstream 2: 402 x 0.98481 x 2 = 791.787.
  EXPECT_NEAR(LookupRollFromRudder(a), 791.787f, 1e-2f);
  EXPECT_NEAR(LookupYawFromSideslip(a), 404.0f, 1e-2f);  // 202 x 2
  EXPECT_NEAR(LookupYawFromRudder(a), 791.787f, 1e-2f);
  TailBeta = -10;
  EXPECT_NEAR(LookupYawFromSideslip(a), -202 * 2.0f, 1e-2f);
  SlipstreamRatio = 1;
  TailBeta = 60;
  float at60 = LookupYawFromSideslip(a);
  EXPECT_NEAR(at60, 1202.0f, 1e-2f);
  TailBeta = 80;
  EXPECT_EQ(LookupYawFromSideslip(a), at60);
  // Rudder table clamped at 45 degrees, the cosine taken at 60.
  TailBeta = 60;
  // 60 x 0.017452 = 1.04712 rad, 6.8e-5 short of pi / 3: cos = 0.500067,
  // 752 x 0.500067 = 376.050 (an exact third of pi would give 376.000).
  EXPECT_NEAR(LookupYawFromRudder(a), 376.050f, 1e-2f);
  // A negative roll from the rudder is cut to 0.
  TailBeta = 10;
  TailAlpha = 120;
  EXPECT_EQ(LookupRollFromRudder(a), 0.0f);
  // The tail alpha's cosine is taken at the clamped 90 degrees: 90 x
  // 0.017452 = 1.57068 rad, 1.16e-4 short of pi / 2, so its cosine is
  // 1.1633e-4, not 0: 426 x 0.98481 x 1.1633e-4 = 0.048802.
  EXPECT_NEAR(LookupYawFromRudder(a), 0.048802f, 1e-5f);
}

TEST_F(LookupTest, RateDerivativesFromTheNineTables) {
  RateDerivatives d{};
  d.unused = 123;
  LookupRateDerivatives(a, &d);
  EXPECT_EQ(d.unused, 123.0f);
  EXPECT_FLOAT_EQ(d.cxq, 0.0f);
  EXPECT_FLOAT_EQ(d.cyp, -0.042f);
  EXPECT_FLOAT_EQ(d.cyr, 0.232f);
  EXPECT_FLOAT_EQ(d.czq, -5.57f);
  EXPECT_FLOAT_EQ(d.clr, 0.058f);
  EXPECT_FLOAT_EQ(d.clp, -0.375f);
  EXPECT_FLOAT_EQ(d.cmq, -9.0f);  // the type's own
  EXPECT_FLOAT_EQ(d.cnr, -0.128f);
  EXPECT_FLOAT_EQ(d.cnp, 0.012f);
  f->alpha = 70;  // clamped to 60, extrapolated from the last two entries
  LookupRateDerivatives(a, &d);
  EXPECT_NEAR(d.cxq, 3.59f + (4.18f - 3.59f) * 4, 1e-4f);
  f->alpha = 12.5f;
  LookupRateDerivatives(a, &d);
  EXPECT_NEAR(d.czq, -5.49f + (-5.38f + 5.49f) * 0.5f, 1e-5f);
}

TEST_F(LookupTest, DragCoefficientFromTheCxFamily) {
  EXPECT_NEAR(ComputeCX(a), 202.0f, 1e-3f);
  f->beta = 60;
  EXPECT_NEAR(ComputeCX(a), 101.0f, 1e-2f);
  f->beta = 0;
  a->elevator = 12;
  a->componentDamage[DamageLeftWing] = a->componentDamage[DamageRightWing] = 100;  // no wing factor
  EXPECT_NEAR(ComputeCX(a), 302.0f, 1e-3f);
  // Beyond the tables: 1.7 sin(alpha) cos(alpha) = 0.85 sin(2 alpha), so
  // -0.85 sin 100 deg = -0.85 x 0.984808 = -0.837087 at 50 degrees, and
  // 0.85 sin -40 deg = -0.85 x 0.642788 = -0.546370 at -20.
  f->alpha = 50;
  EXPECT_NEAR(ComputeCX(a), -0.837087f, 1e-5f);
  f->alpha = -20;
  EXPECT_NEAR(ComputeCX(a), -0.546370f, 1e-5f);
}

TEST_F(LookupTest, CurvesOfTheTypeAndTheFixedOnes) {
  struct Case {
    int id;
    float x, expected;
  } cases[] = {
      {1, 0.45f, 0.35f},   {2, 9000, 0.95f},    {6, 0.75f, 0.012f},  {6, 0.5f, -0.006f},
      {3, 150, 3.525f},    {3, -100, -1.74f},   {4, 1500, -0.2f},       {8, 70000, 0.01f},
      {5, 175, -0.255f},   {7, 12500, 0.725f},  {8, 60000, 0.01f},   {9, 13450, 240},
      {10, 0, 0.57f},      {11, 5000, 0.95f},   {12, 30000, 0.22f},  {13, 45000, 0.2f},
      {14, 2500, 1.135f},  {0, 100, 0},         {15, 100, 0},        {-3, 100, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(LookupCurve(a, c.x, c.id), c.expected, 1e-4f) << c.id << " " << c.x;
  AircraftEntity bare;
  EXPECT_EQ(LookupCurve(&bare, 1.0f, 1), 0.0f);  // no AeroModel, no own curves
  EXPECT_NEAR(LookupCurve(&bare, 150, 3), 3.525f, 1e-4f);
  EXPECT_FLOAT_EQ(InterpolateLinear(0, 10, 4, 30, 1), 15.0f);
}

TEST_F(LookupTest, AircraftWithoutAeroModelReadsNothing) {
  AircraftEntity* refused = Make("P47");
  ASSERT_EQ(refused->aeroModel, nullptr);
  EXPECT_EQ(LookupLiftWithElevator(refused), 0.0f);
  EXPECT_EQ(LookupFlapLift(refused, 20), 0.0f);
  EXPECT_EQ(LookupYawFromRudder(refused), 0.0f);
  RateDerivatives d{};
  LookupRateDerivatives(refused, &d);
  EXPECT_EQ(d.clp, 0.0f);
}

}  // namespace
