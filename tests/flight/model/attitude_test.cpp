/*
 * Checks how turns about the body axes are accumulated in an aircraft's attitude quaternion and
 * read back as yaw, pitch and roll. Tests set the Euler angles, call ResetAttitudeQuaternion to
 * build q from them, then call RotateAttitude, which turns q in one or more steps, rewrites the
 * angles and returns the step count. The reset has to follow any direct change of the angles,
 * because the next rotation derives them from q again.
 */
#include <cmath>

#include "core/base/vector_math.h"
#include "flight/model/attitude.h"
#include "tests/flight/model/flight_fixture.h"

namespace {

using flight_test::FlightTest;

float Norm(const float q[4]) { return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]); }

// Difference of two angles folded into [-pi, pi].
float AngleDiff(float a, float b) { return std::remainder(a - b, 2.0f * kPi); }

class AttitudeTest : public FlightTest {
 protected:
  void SetUp() override {
    FlightTest::SetUp();
    a = Make("P51");
    // A fatal check here skips the test body, which would otherwise read q through a null record.
    ASSERT_NE(a->attitude, nullptr);
  }
  AircraftEntity* a = nullptr;
};

TEST_F(AttitudeTest, ZeroRotationChangesNothing) {
  a->yaw = 1.0f;
  a->pitch = 0.3f;
  a->roll = -0.7f;
  ResetAttitudeQuaternion(a);
  float before[4];
  for (int i = 0; i < 4; ++i) before[i] = a->attitude->q[i];
  EXPECT_EQ(RotateAttitude(a, 0, 0, 0), 1);
  // Exact equality is meant: a zero turn still counts as one step, yet must not disturb q even by
  // rounding.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(a->attitude->q[i], before[i]);
  EXPECT_NEAR(a->yaw, 1.0f, 1e-5f);
  EXPECT_NEAR(a->pitch, 0.3f, 1e-5f);
  EXPECT_NEAR(a->roll, -0.7f, 1e-5f);
}

// The magnitudes of the three turns count together: 0.1, -0.2 and 0.15 make 0.45 and need two
// steps, though 0.3 alone takes one. At 86 degrees of pitch even 0.001 is split in ten. The count
// stops at 500 with 0.2 per step, so a demand of 500 rad turns only 100.
TEST_F(AttitudeTest, StepCountsSplitLargeAndNearVerticalTurns) {
  struct Case {
    float pitchAttitude;
    float roll, pitch, yaw;
    int steps;
    float stored;  // roll increment stored after the turn
  } cases[] = {
      {0, 0.3f, 0, 0, 1, 0.3f},
      {0, 0.5f, 0, 0, 2, 0.25f},
      {0, 0.1f, -0.2f, 0.15f, 2, 0.05f},
      {86 * 0.0174533f, 0.001f, 0, 0, 10, 0.0001f},
      {0, 500, 0, 0, 500, 0.2f},
      {0, -500, 0, 0, 500, -0.2f},
  };
  for (const Case& c : cases) {
    a->yaw = a->roll = 0;
    a->pitch = c.pitchAttitude;
    ResetAttitudeQuaternion(a);
    EXPECT_EQ(RotateAttitude(a, c.roll, c.pitch, c.yaw), c.steps) << c.roll;
    EXPECT_NEAR(a->attitude->increments[0], c.stored, 1e-7f) << c.roll;
  }
  // A roll of 0.5 in two steps ends 0.5 rad over (the series error is tiny).
  a->yaw = a->pitch = a->roll = 0;
  ResetAttitudeQuaternion(a);
  RotateAttitude(a, 0.5f, 0, 0);
  EXPECT_NEAR(a->roll, 0.5f, 1e-4f);
  EXPECT_NEAR(a->pitch, 0.0f, 1e-6f);
  RotateAttitude(a, 0, 0.2f, 0);
  EXPECT_NEAR(a->attitude->increments[1], 0.2f, 1e-7f);
}

TEST_F(AttitudeTest, EulerAnglesSurviveTheRoundTrip) {
  // Yaw and roll may come back a full turn away, 5.5 as -0.783 for instance, hence AngleDiff for
  // those two. Pitch stays within a quarter turn either way and is compared directly.
  const float angles[][3] = {{0, 0, 0},       {1.0f, 0.5f, -0.3f}, {3.0f, -1.2f, 2.5f}, {5.5f, 1.5f, 0.1f},
                             {-2.0f, 0.0f, 3.1f}, {0.2f, -1.55f, -1.0f}};
  for (const auto& g : angles) {
    a->yaw = g[0];
    a->pitch = g[1];
    a->roll = g[2];
    ResetAttitudeQuaternion(a);
    EXPECT_NEAR(Norm(a->attitude->q), 1.0f, 1e-6f);
    EXPECT_EQ(a->attitude->increments[0], 0.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a->attitude->q[i], a->attitude->previous[i]);
    RotateAttitude(a, 0, 0, 0);  // re-derives the angles from q
    EXPECT_NEAR(AngleDiff(a->yaw, g[0]), 0.0f, 2e-4f) << g[0] << " " << g[1] << " " << g[2];
    EXPECT_NEAR(a->pitch, g[1], 2e-4f) << g[0] << " " << g[1] << " " << g[2];
    EXPECT_NEAR(AngleDiff(a->roll, g[2]), 0.0f, 2e-4f) << g[0] << " " << g[1] << " " << g[2];
  }
}

TEST_F(AttitudeTest, TenSecondLoopThroughTheVerticalKeepsUnitLength) {
  ResetAttitudeQuaternion(a);
  const float dt = 1.0f / 30.03003f;
  float highest = 0;
  float worst = 0;
  // 301 steps of 1 / 30.03 s at 1.4 rad/s pitch through about 14 rad, a little over two full
  // loops, so the vertical is met several times.
  for (int i = 0; i < 301; ++i) {
    RotateAttitude(a, 0.02f * dt, 1.4f * dt, 0.01f * dt);
    highest = std::fmax(highest, std::fabs(a->pitch));
    worst = std::fmax(worst, std::fabs(Norm(a->attitude->q) - 1.0f));
    // Needed inside the loop because fmax ignores a NaN argument, so neither highest nor worst
    // would reveal one.
    ASSERT_TRUE(std::isfinite(a->yaw) && std::isfinite(a->pitch) && std::isfinite(a->roll));
  }
  EXPECT_GT(highest, 1.48353f);  // it went through the vertical
  EXPECT_LT(worst, 1e-3f);
}

TEST_F(AttitudeTest, NoRecordNoTurn) {
  // Built directly instead of through Make, this entity has no attitude record. Both functions
  // must then return without touching the angles, and a step count of 0 reports that nothing was
  // turned.
  AircraftEntity bare;
  EXPECT_EQ(RotateAttitude(&bare, 1, 1, 1), 0);
  EXPECT_EQ(bare.yaw, 0.0f);
  ResetAttitudeQuaternion(&bare);
  EXPECT_EQ(RotateAttitude(nullptr, 1, 1, 1), 0);
}

}  // namespace
