/*
 * Checks the math helpers against hand-worked numbers: float constants, angle wrapping, row-vector
 * rotations, frame changes, bearings, the per-frame chance and quaternions. Matrices grow from an
 * identity and are then applied to a point, while the frame, gun mount and quaternion functions
 * write through an output pointer. The chance tests depend on two globals, FrameStep and the
 * generator state, so they set the step and the seed before the calls they check.
 */
#include "core/base/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/base/random.h"
#include "core/base/timer.h"

namespace {

void ExpectVectorNear(const Vector3& v, float x, float y, float z, float tolerance = 1e-5f) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

TEST(VectorMathTest, SharedConstantsHaveTheirExactSinglePrecisionValues) {
  struct Case {
    const char* name;
    float value;
    float expected;
  };
  // The short family hangs together: 3.1415901 doubled is 6.2831802 and halved is 1.5707951. It
  // lies about 2.6e-6 per half turn below the full-precision values, so the two must not be mixed.
  const Case cases[] = {
      {"two pi", kTwoPi, 6.2831855f},
      {"half pi", kHalfPi, 1.5707964f},
      {"short pi", kShortPi, 3.1415901f},
      {"short two pi", kShortTwoPi, 6.2831802f},
      {"short half pi", kShortHalfPi, 1.5707951f},
      {"short minus half pi", kShortMinusHalfPi, -1.5707951f},
      {"two pi - 2.8", kTwoPiLess2_8, 3.4831855f},
      {"two pi - 0.95", kTwoPiLess0_95, 5.3331857f},
      {"metres per foot", kMetresPerFoot, 0.30534351f},
      {"miles per metre", kMilesPerMetre, 0.00062026514f},
      {"mph per metre per second", kMphPerMetrePerSecond, 2.2328951f},
      {"one", kOne, 1.0f},
      {"2^-23", kFloatEpsilon, 1.1920929e-07f},
      {"1 / 26400", kOneOver26400, 3.7878788e-05f},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_EQ(kFloatEpsilon, std::ldexp(1.0f, -23));
  EXPECT_NE(kShortPi, kPi);
}

TEST(VectorMathTest, WrapAngle) {
  struct Case {
    float angle;
    float expected;
  };
  // One turn is 6.2831855, so -0.5 becomes 5.7831855, 7 becomes 0.7168145 and -7 needs two turns
  // added. The ends differ: 2 pi goes to 0 but -2 pi goes to 2 pi, so a caller must allow for a
  // result equal to a full turn.
  const Case cases[] = {
      {-0.5f, 5.7831855f}, {7.0f, 0.7168145f}, {0.0f, 0.0f},      {1.0f, 1.0f},
      {-kTwoPi, kTwoPi},   {kTwoPi, 0.0f},     {-7.0f, 5.5663710f}, {20.0f, 20.0f - 3.0f * kTwoPi},
  };
  for (const Case& c : cases) EXPECT_NEAR(WrapAngle(c.angle), c.expected, 2e-6f) << c.angle;
}

TEST(VectorMathTest, RotationBuildersMultiplyFromTheLeft) {
  const float a = 0.6f;
  const float c = std::cos(a);
  const float s = std::sin(a);
  Matrix4 m = IdentityMatrix();
  RotateMatrixX(a, &m);
  const float rx[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
  m = IdentityMatrix();
  RotateMatrixX(a, &m);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m.m[i][j], rx[i][j]) << "Rx " << i << j;
  m = IdentityMatrix();
  RotateMatrixY(a, &m);
  // Row i is where axis i ends up, since points are row vectors. The z row (s, 0, c) says that a
  // positive turn about Y swings forward towards +x, the same sense as yaw in the frame tests.
  const float ry[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m.m[i][j], ry[i][j]) << "Ry " << i << j;
  m = IdentityMatrix();
  RotateMatrixZ(a, &m);
  const float rz[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(m.m[i][j], rz[i][j]) << "Rz " << i << j;

  // The rotation built last acts first on a row vector.
  const float quarter = kHalfPi;
  m = IdentityMatrix();
  RotateMatrixX(quarter, &m);
  RotateMatrixY(quarter, &m);
  Vector3 v = {1, 0, 0};
  TransformPoint(&v, m);  // Y: (0, 0, -1), then X: (0, 1, 0)
  ExpectVectorNear(v, 0, 1, 0);

  m = IdentityMatrix();
  // The zero in the middle is the Z angle, as the matching sequence below has quarter turns about
  // Y and X alone. The arguments therefore do not follow the order in which the turns are
  // multiplied in.
  RotateMatrixYXZ(&m, quarter, 0.0f, quarter);  // Y, then X, then Z on the matrix
  Matrix4 manual = IdentityMatrix();
  RotateMatrixY(quarter, &manual);
  RotateMatrixX(quarter, &manual);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(m.m[i][j], manual.m[i][j]);
  v = {1, 0, 0};
  TransformPoint(&v, m);  // X first (leaves x alone), then Y
  ExpectVectorNear(v, 0, 0, -1);
}

TEST(VectorMathTest, TransformPointAddsTheTranslationRow) {
  Matrix4 m = IdentityMatrix();
  RotateMatrixY(kHalfPi, &m);
  m.m[3][0] = 10.0f;
  m.m[3][1] = 20.0f;
  m.m[3][2] = 30.0f;
  Vector3 p = {0, 1, 2};
  TransformPoint(&p, m);  // (0, 1, 2) x Ry(90) = (2, 1, 0)
  // The translation is added after the turn: (2, 1, 0) + (10, 20, 30). If it were turned as well,
  // the answer would be (32, 21, -10).
  ExpectVectorNear(p, 12.0f, 21.0f, 30.0f);
}

TEST(VectorMathTest, IntoAndOutOfFrameAreInverse) {
  const Attitude attitudes[] = {{0, 0, 0}, {0.7f, -0.3f, 1.2f}, {-2.5f, 1.1f, -0.4f}, {3.0f, 0.0f, 2.9f}};
  const Vector3 vectors[] = {{1, 0, 0}, {0, 0, 1}, {3.5f, -2.0f, 7.25f}};
  for (const Attitude& a : attitudes) {
    for (const Vector3& v : vectors) {
      Vector3 local;
      Vector3 back;
      RotateIntoFrame(a, v, &local);
      RotateOutOfFrame(a, local, &back);
      ExpectVectorNear(back, v.x, v.y, v.z, 1e-4f);
    }
  }
  // Facing east (yaw +90 degrees), the world's east is straight ahead.
  Vector3 local;
  // A round trip still passes if both functions turn the wrong way, so these fixed cases settle
  // the sign of yaw.
  RotateIntoFrame({kHalfPi, 0, 0}, {1, 0, 0}, &local);
  ExpectVectorNear(local, 0, 0, 1);
  Vector3 world;
  RotateOutOfFrame({kHalfPi, 0, 0}, {0, 0, 1}, &world);
  ExpectVectorNear(world, 1, 0, 0);
}

TEST(VectorMathTest, GunMountToWorld) {
  struct Case {
    const char* name;
    GunMountAim gun;
    Attitude owner;
    float yaw, pitch;
    Vector3 offset;
  };
  // A gun is its offset, then yaw and pitch; an owner is yaw, pitch and roll. The angles simply
  // add in the first three rows, as in 1.0 + 0.3 = 1.3, because gun and owner turn about the same
  // axis or the owner is level.
  const Case cases[] = {
      {"gun yaw adds to owner yaw", {{0, 0, 0}, 0.3f, 0.0f}, {1.0f, 0, 0}, 1.3f, 0.0f, {0, 0, 0}},
      {"gun pitch on a level owner", {{0, 0, 0}, 0.0f, 0.2f}, {1.0f, 0, 0}, 1.0f, 0.2f, {0, 0, 0}},
      {"gun pitch adds to owner pitch", {{0, 0, 0}, 0.0f, 0.2f}, {0, 0.1f, 0}, 0.0f, 0.3f, {0, 0, 0}},
      {"forward offset turns with the owner", {{0, 0, 1}, 0, 0}, {kHalfPi, 0, 0}, kHalfPi, 0.0f, {1, 0, 0}},
      {"positive roll lowers a right-side offset", {{1, 0, 0}, 0, 0}, {0, 0, kHalfPi}, 0.0f, 0.0f, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float angles[3] = {9, 9, 9};
    Vector3 offset;
    GunMountToWorld(angles, &offset, c.gun, c.owner);
    EXPECT_NEAR(angles[0], c.yaw, 1e-5f);
    EXPECT_NEAR(angles[1], c.pitch, 1e-5f);
    EXPECT_EQ(angles[2], 0.0f);
    ExpectVectorNear(offset, c.offset.x, c.offset.y, c.offset.z);
  }
  // The offset goes out of the owner's frame like any other vector.
  {
    const Attitude owner = {0.8f, -0.35f, 1.9f};
    const GunMountAim gun = {{1.5f, -0.25f, 4.0f}, 0.1f, 0.05f};
    float angles[3];
    Vector3 offset;
    Vector3 expected;
    GunMountToWorld(angles, &offset, gun, owner);
    RotateOutOfFrame(owner, gun.offset, &expected);
    ExpectVectorNear(offset, expected.x, expected.y, expected.z);
  }
  // Aimed back over the top: the direction points behind, so the yaw turns
  // round and the pitch stays within a quarter turn.
  float angles[3];
  Vector3 offset;
  GunMountToWorld(angles, &offset, {{0, 0, 0}, 0.0f, 1.0f}, {0, 1.0f, 0});
  // Pitches of 1.0 and 1.0 make 2.0, past pi / 2. The same direction is heading pi with pitch pi -
  // 2.0, about 1.1416. Plus and minus pi are one heading and rounding may pick either, hence the
  // absolute value.
  EXPECT_NEAR(std::fabs(angles[0]), kPi, 1e-5f);
  EXPECT_NEAR(angles[1], kPi - 2.0f, 1e-5f);
}

TEST(VectorMathTest, ComputeBearing) {
  float yaw = 9;
  float pitch = 9;
  float dist = 9;
  // Distance is measured on the ground: 10 up and 3.7 ahead gives 3.7, not the slant 10.66, and
  // that ground distance is also the base of the pitch.
  ComputeBearing({0, 0, 0}, {0, 10, 3.7f}, &yaw, &pitch, &dist);
  EXPECT_FLOAT_EQ(yaw, 0.0f);
  EXPECT_FLOAT_EQ(dist, 3.7f);
  EXPECT_FLOAT_EQ(pitch, std::atan2(10.0f, 3.7f));

  ComputeBearing({1, 5, 1}, {4, 5, 5}, &yaw, &pitch, &dist);
  EXPECT_FLOAT_EQ(yaw, std::atan2(3.0f, 4.0f));
  EXPECT_FLOAT_EQ(dist, 5.0f);
  EXPECT_FLOAT_EQ(pitch, 0.0f);

  ComputeBearing({0, 0, 0}, {-2, -1, 0}, &yaw, &pitch, &dist);
  EXPECT_FLOAT_EQ(yaw, -kHalfPi);
  EXPECT_FLOAT_EQ(dist, 2.0f);

  pitch = 9;
  dist = 9;
  ComputeBearing({0, 0, 0}, {1, 2, 1}, &yaw, nullptr, nullptr);
  EXPECT_FLOAT_EQ(yaw, kPi / 4.0f);
  EXPECT_EQ(pitch, 9.0f);
  EXPECT_EQ(dist, 9.0f);
}

// A run-time generator state whose next draw is `value`.
uint32_t StateGiving(int32_t value) {
  // Tries seeds upward from 0 and never ends if the generator cannot give the value, so ask for 0
  // to 32767. The search has already used up the winning draw, so callers must seed again with the
  // result.
  for (uint32_t s = 0;; ++s) {
    RuntimeSrand(s);
    if (RuntimeRand() == value) return s;
  }
}

class ChanceThisFrameTest : public ::testing::Test {
 protected:
  void TearDown() override { FrameStep = 0.0f; }
};

TEST_F(ChanceThisFrameTest, TrueWhenTheDrawFallsUnderStepOverPeriod) {
  // At 1/30 s and a mean period of 8 s: r / step x 8 < 32767 for r <= 136,
  // that is 137 of 32768 draws, about one frame in 240.
  FrameStep = 1.0f / 30.0f;
  RuntimeSrand(2024);
  int hits = 0;
  const int frames = 240000;
  for (int i = 0; i < frames; ++i) {
    // Looks at the next draw and puts the state back, so ChanceThisFrame takes the very same
    // number and each frame can be checked exactly.
    uint32_t saved = RuntimeRandState;
    int32_t r = RuntimeRand();
    RuntimeRandState = saved;
    bool chance = ChanceThisFrame(8.0f);
    // 136 x 30 x 8 = 32640 is under 32767, while 137 x 30 x 8 = 32880 is not.
    ASSERT_EQ(chance, r <= 136) << "draw " << r;
    hits += chance;
  }
  EXPECT_GT(hits, 850);
  EXPECT_LT(hits, 1150);
}

TEST_F(ChanceThisFrameTest, ZeroStepIsNoChanceButStillDraws) {
  FrameStep = 0.0f;
  RuntimeSrand(StateGiving(0));  // the draw that is most likely to hit
  EXPECT_FALSE(ChanceThisFrame(8.0f));
  // The draw was taken, so the sequence goes on as if unpaused.
  RuntimeSrand(StateGiving(0));
  RuntimeRand();
  uint32_t expected = RuntimeRandState;
  RuntimeSrand(StateGiving(0));
  ChanceThisFrame(8.0f);
  EXPECT_EQ(RuntimeRandState, expected);
}

TEST_F(ChanceThisFrameTest, HugePeriodsAndTinyStepsDoNotOverflow) {
  FrameStep = 0.00125f;  // shortest frame at quarter speed
  // 32767 / 0.00125 x 1e9 is about 2.6e16, far outside 32 bits; an integer that wrapped could land
  // under the limit and count as a hit. A draw of 0 stays 0 and hits whatever the period.
  RuntimeSrand(StateGiving(32767));
  EXPECT_FALSE(ChanceThisFrame(1e9f));
  RuntimeSrand(StateGiving(0));
  EXPECT_TRUE(ChanceThisFrame(1e9f));
}

Quaternion AboutAxis(int axis, float angle) {
  Quaternion q = {std::cos(angle / 2), 0, 0, 0};
  float s = std::sin(angle / 2);
  if (axis == 1) q.q1 = s;
  if (axis == 2) q.q2 = s;
  if (axis == 3) q.q3 = s;
  return q;
}

void ExpectQuaternionNear(const Quaternion& q, const Quaternion& e) {
  EXPECT_NEAR(q.q0, e.q0, 1e-5f);
  EXPECT_NEAR(q.q1, e.q1, 1e-5f);
  EXPECT_NEAR(q.q2, e.q2, 1e-5f);
  EXPECT_NEAR(q.q3, e.q3, 1e-5f);
}

// The output runs opposite to the axes: out[0] is the turn about axis 3, out[1] about axis 2 and
// out[2] about axis 1.
TEST(QuaternionTest, ToEulerPicksEachAxis) {
  float out[3];
  QuaternionToEuler(out, {1, 0, 0, 0});
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[1], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 0.0f);
  QuaternionToEuler(out, AboutAxis(3, 0.5f));
  EXPECT_NEAR(out[0], 0.5f, 1e-6f);
  EXPECT_NEAR(out[1], 0.0f, 1e-6f);
  EXPECT_NEAR(out[2], 0.0f, 1e-6f);
  QuaternionToEuler(out, AboutAxis(2, 0.5f));
  EXPECT_NEAR(out[0], 0.0f, 1e-6f);
  EXPECT_NEAR(out[1], 0.5f, 1e-6f);
  EXPECT_NEAR(out[2], 0.0f, 1e-6f);
  QuaternionToEuler(out, AboutAxis(1, 0.5f));
  EXPECT_NEAR(out[0], 0.0f, 1e-6f);
  EXPECT_NEAR(out[1], 0.0f, 1e-6f);
  EXPECT_NEAR(out[2], 0.5f, 1e-6f);
  // A slightly denormalised quaternion must not give NaN.
  QuaternionToEuler(out, {0.75f, 0, -0.75f, 0});
  // The squared length of this input is 1.125, and the usual middle-angle term, 2 x q0 x q2, comes
  // to -1.125. That is outside the range of asin, so it has to be held at -1, which gives -pi / 2.
  EXPECT_FLOAT_EQ(out[1], -kHalfPi);
}

TEST(QuaternionTest, SlerpEndsMidpointAndOppositeHemisphere) {
  const Quaternion a = {1, 0, 0, 0};
  Quaternion b = AboutAxis(1, kHalfPi);
  Quaternion out;
  QuaternionSlerp(&out, a, &b, 0.0f);
  ExpectQuaternionNear(out, a);
  QuaternionSlerp(&out, a, &b, 1.0f);
  ExpectQuaternionNear(out, b);
  QuaternionSlerp(&out, a, &b, 0.5f);
  ExpectQuaternionNear(out, AboutAxis(1, kHalfPi / 2));

  // -b is the same rotation: b is negated in place and the path is short.
  Quaternion negB = {-b.q0, -b.q1, -b.q2, -b.q3};
  // The dot product with a is -0.707, so without the flip the blend would go the long way round.
  // The caller's quaternion keeps its new sign after the call.
  QuaternionSlerp(&out, a, &negB, 1.0f);
  ExpectQuaternionNear(negB, b);
  ExpectQuaternionNear(out, b);

  // Nearly equal quaternions blend linearly.
  Quaternion c = {0.9999999f, 0.0001f, 0, 0};
  QuaternionSlerp(&out, a, &c, 0.25f);
  ExpectQuaternionNear(out, {0.75f + 0.25f * c.q0, 0.25f * c.q1, 0, 0});
}

TEST(QuaternionTest, AngleIgnoresTheSignAndNearlyEqualGivesZero) {
  const Quaternion a = {1, 0, 0, 0};
  Quaternion b = AboutAxis(2, kHalfPi);
  EXPECT_NEAR(QuaternionAngle(a, b), kHalfPi / 2, 1e-6f);
  EXPECT_NEAR(QuaternionAngle(a, {-b.q0, -b.q1, -b.q2, -b.q3}), kHalfPi / 2, 1e-6f);
  EXPECT_EQ(QuaternionAngle(b, b), 0.0f);
  // The true angle is about 0.0014, yet the result must be exactly 0: differences this small are
  // cut off, so callers cannot measure them.
  EXPECT_EQ(QuaternionAngle(a, {0.999999f, 0.001f, 0, 0}), 0.0f);
}

}  // namespace
