/*
 * Builds rotations as 4x4 row-vector matrices and uses them to move vectors and gun aims between
 * an object's frame and the world, next to bearings, a chance test and quaternion blending.
 * Rotations are stacked on an identity matrix, each multiplying on the left, so the last one
 * stacked acts first on the point. No state is kept here; only the chance test reads FrameStep.
 */
#include "core/base/vector_math.h"

#include <cmath>

#include "core/base/random.h"
#include "core/base/timer.h"

Matrix4 IdentityMatrix() {
  Matrix4 m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

namespace {

// rows a, b := c*a + s*b, -s*a + c*b (all four columns).
void RotateRows(float* a, float* b, float c, float s) {
  for (int k = 0; k < 4; ++k) {
    float ra = a[k];
    float rb = b[k];
    a[k] = c * ra + s * rb;
    b[k] = -s * ra + c * rb;
  }
}

// Compared with 1 - cos(angle), so it stands for an angle of about 0.0045 radians between two
// quaternions.
constexpr float kSlerpThreshold = 0.00001f;

float Dot(const Quaternion& a, const Quaternion& b) {
  return a.q0 * b.q0 + a.q1 * b.q1 + a.q2 * b.q2 + a.q3 * b.q3;
}

// Truncation to an integer that saturates instead of overflowing.
int32_t TruncateToInt(float value) {
  // Only NaN differs from itself; casting it to an integer would be undefined.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

// Rx rows: (1, 0, 0), (0, c, s), (0, -s, c).
void RotateMatrixX(float angle, Matrix4* matrix) {
  RotateRows(matrix->m[1], matrix->m[2], std::cos(angle), std::sin(angle));
}

// Ry rows: (c, 0, -s), (0, 1, 0), (s, 0, c).
void RotateMatrixY(float angle, Matrix4* matrix) {
  RotateRows(matrix->m[0], matrix->m[2], std::cos(angle), -std::sin(angle));
}

// Rz rows: (c, s, 0), (-s, c, 0), (0, 0, 1).
void RotateMatrixZ(float angle, Matrix4* matrix) {
  RotateRows(matrix->m[0], matrix->m[1], std::cos(angle), std::sin(angle));
}

void RotateMatrixYXZ(Matrix4* matrix, float xAngle, float zAngle, float yAngle) {
  RotateMatrixY(yAngle, matrix);
  RotateMatrixX(xAngle, matrix);
  RotateMatrixZ(zAngle, matrix);
}

void TransformPoint(Vector3* point, const Matrix4& matrix) {
  const auto& m = matrix.m;
  Vector3 p = *point;
  point->x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
  point->y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
  point->z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
}

float WrapAngle(float angle) {
  float r = std::fmod(angle, kTwoPi);
  // fmod keeps the sign of the angle, so one added turn is enough: -7 leaves -0.717, which becomes
  // 5.566.
  return angle >= 0.0f ? r : r + kTwoPi;
}

void RotateIntoFrame(const Attitude& attitude, const Vector3& vector, Vector3* out) {
  *out = vector;
  // Stacked roll, pitch, yaw, so the vector is turned back by yaw first, which undoes
  // RotateOutOfFrame in reverse order.
  Matrix4 m = IdentityMatrix();
  RotateMatrixZ(attitude.roll, &m);
  RotateMatrixX(attitude.pitch, &m);
  RotateMatrixY(-attitude.yaw, &m);
  TransformPoint(out, m);
}

void RotateOutOfFrame(const Attitude& attitude, const Vector3& vector, Vector3* out) {
  *out = vector;
  Matrix4 m = IdentityMatrix();
  RotateMatrixY(attitude.yaw, &m);
  RotateMatrixX(-attitude.pitch, &m);
  RotateMatrixZ(-attitude.roll, &m);
  TransformPoint(out, m);
}

void GunMountToWorld(float angles[3], Vector3* offset, const GunMountAim& gun, const Attitude& owner) {
  Vector3 dir = {0.0f, 0.0f, 1.0f};
  Vector3 off = gun.offset;

  Matrix4 m = IdentityMatrix();
  RotateMatrixYXZ(&m, -gun.pitch, 0.0f, gun.yaw);
  TransformPoint(&dir, m);

  m = IdentityMatrix();
  // The matrix has no translation, so the mount offset is only turned and stays relative to the
  // owner.
  RotateMatrixYXZ(&m, -owner.pitch, -owner.roll, owner.yaw);
  TransformPoint(&dir, m);
  TransformPoint(&off, m);

  *offset = off;
  float yaw = std::atan2(dir.x, dir.z);
  angles[0] = yaw;

  // Turning the direction back by its yaw brings it into the y-z plane, so z holds the horizontal
  // length; the folds below catch a z that rounding left slightly negative.
  m = IdentityMatrix();
  RotateMatrixYXZ(&m, 0.0f, 0.0f, -yaw);
  TransformPoint(&dir, m);
  float pitch = std::atan2(dir.y, dir.z);
  while (pitch > kHalfPi) pitch = kPi - pitch;
  while (pitch < -kHalfPi) pitch = -kPi - pitch;
  angles[1] = pitch;
  angles[2] = 0.0f;
}

void ComputeBearing(const Vector3& from, const Vector3& to, float* yaw, float* pitch, float* dist) {
  float dx = to.x - from.x;
  float dz = to.z - from.z;
  if (yaw != nullptr) *yaw = std::atan2(dx, dz);
  if (pitch != nullptr) {
    float d;
    if (dx == 0.0f)
      d = std::fabs(dz);
    else if (dz == 0.0f)
      d = std::fabs(dx);
    else
      d = std::sqrt(dx * dx + dz * dz);
    if (dist != nullptr) *dist = d;
    *pitch = std::atan2(to.y - from.y, d);
  }
}

bool ChanceThisFrame(float period) {
  // The draw is made even when paused, so the random sequence does not
  // depend on whether the game was paused.
  int32_t r = RuntimeRand();
  if (FrameStep == 0.0f) return false;
  // The test passes while r * period / FrameStep stays below 32767: with a step of 0.02 and a
  // period of 2, that is r from 0 to 327. A period of 0 passes whenever the step is not 0.
  int32_t a = TruncateToInt(static_cast<float>(r) / FrameStep);
  int32_t b = TruncateToInt(static_cast<float>(a) * period);
  int32_t c = TruncateToInt(static_cast<float>(b) * (1.0f / 32767.0f));
  return c == 0;
}

void QuaternionToEuler(float out[3], const Quaternion& q) {
  out[2] = std::atan2(2.0f * (q.q0 * q.q1 + q.q3 * q.q2), q.q0 * q.q0 - q.q1 * q.q1 - q.q2 * q.q2 + q.q3 * q.q3);
  float s = 2.0f * (q.q3 * q.q1 - q.q0 * q.q2);
  // Rounding can push s just past 1, where asin would return NaN.
  if (s > 1.0f) s = 1.0f;
  if (s < -1.0f) s = -1.0f;
  out[1] = -std::asin(s);
  out[0] = std::atan2(2.0f * (q.q0 * q.q3 + q.q2 * q.q1), q.q1 * q.q1 + q.q0 * q.q0 - q.q2 * q.q2 - q.q3 * q.q3);
}

void QuaternionSlerp(Quaternion* out, const Quaternion& a, Quaternion* b, float t) {
  float d = Dot(a, *b);
  if (d < 0.0f) {
    *b = {-b->q0, -b->q1, -b->q2, -b->q3};
    d = -d;
  }
  float wa;
  float wb;
  // A d that rounding pushed above 1 also takes the linear branch, so acos stays in its domain and
  // sw is not 0. At d = 0 and t = 0.5 both weights are 0.7071.
  if (1.0f - d > kSlerpThreshold) {
    float w = std::acos(d);
    float sw = std::sin(w);
    wa = std::sin((1.0f - t) * w) / sw;
    wb = std::sin(t * w) / sw;
  } else {
    wa = 1.0f - t;
    wb = t;
  }
  Quaternion r = {a.q0 * wa + b->q0 * wb, a.q1 * wa + b->q1 * wb, a.q2 * wa + b->q2 * wb, a.q3 * wa + b->q3 * wb};
  *out = r;
}

float QuaternionAngle(const Quaternion& a, const Quaternion& b) {
  // q and -q are the same rotation, hence the absolute value. A quarter turn away from the
  // identity gives 0.785, half the turn.
  float d = std::fabs(Dot(a, b));
  return 1.0f - d > kSlerpThreshold ? std::acos(d) : 0.0f;
}

void NoOp(...) {}
