// Geometry kit shared by the simulation code: row-vector 4x4 rotation
// builders, moving vectors into and out of an attitude frame, gun-mount
// aiming, bearings, angle wrapping, a per-frame random test and quaternion
// helpers; and the float constants every source file shares.
#pragma once

#include <cstdint>

// Shared constants, formed in single precision. Several names share a value.
constexpr float kPi = 3.14159274f;
constexpr float kTwoPi = 2.0f * kPi;      // 6.2831855
constexpr float kHalfPi = 0.5f * kPi;     // 1.5707964
constexpr float kShortPi = 3.1415901f;    // a slightly smaller pi
constexpr float kShortTwoPi = 2.0f * kShortPi;         // 6.2831802
constexpr float kShortHalfPi = 0.5f * kShortPi;        // 1.5707951
constexpr float kShortMinusHalfPi = -0.5f * kShortPi;  // -1.5707951
constexpr float kTwoPiLess2_8 = kTwoPi - 2.8f;    // 3.4831855
constexpr float kTwoPiLess0_95 = kTwoPi - 0.95f;  // 5.3331857
constexpr float kFeetPerMetre = 3.275f;
constexpr float kMetresPerFoot = 1.0f / kFeetPerMetre;        // 0.30534351
constexpr float kMilesPerMetre = kFeetPerMetre / 5280.0f;      // 0.00062026514
constexpr float kMphPerMetrePerSecond = kFeetPerMetre * 0.6818f;  // 2.2328951
constexpr float kOne = 1.0f;
constexpr float kFloatEpsilon = 1.1920929e-07f;  // 2^-23
constexpr float kOneOver26400 = 1.0f / 26400.0f;  // 3.7878788e-05
constexpr float kForty = 40.0f;
constexpr float kSixty = 60.0f;
constexpr float kSecondsPerMinute = 60.0f;
constexpr float kSeventyFive = 75.0f;
constexpr float kNinetyFive = 95.0f;
constexpr float kHundred = 100.0f;
constexpr float kPercentScale = 100.0f;

// World vectors have y up.
struct Vector3 {
  float x, y, z;
};

// Attitude of an object in radians, as entities store it.
struct Attitude {
  float yaw, pitch, roll;
};

// 4x4 row-major matrix for row vectors: p' = p x (upper 3x3) + row 3.
struct Matrix4 {
  float m[4][4];
};

// q0 is the scalar part.
struct Quaternion {
  float q0, q1, q2, q3;
};

// A gun's mount on its owner: offset in the owner's frame and the local aim.
struct GunMountAim {
  Vector3 offset;
  float yaw, pitch;
};

Matrix4 IdentityMatrix();

// matrix := R(angle) x matrix. Of several rotations built up on one matrix,
// the one applied last acts first on a row vector.
void RotateMatrixX(float angle, Matrix4* matrix);
void RotateMatrixY(float angle, Matrix4* matrix);
void RotateMatrixZ(float angle, Matrix4* matrix);

// matrix := Rz(zAngle) x Rx(xAngle) x Ry(yAngle) x matrix.
void RotateMatrixYXZ(Matrix4* matrix, float xAngle, float zAngle, float yAngle);

// point := point x matrix + translation row, in place.
void TransformPoint(Vector3* point, const Matrix4& matrix);

// angle modulo two pi, in [0, two pi]; a negative multiple of two pi gives
// two pi.
float WrapAngle(float angle);

// World vector -> object frame, and back.
void RotateIntoFrame(const Attitude& attitude, const Vector3& vector, Vector3* out);
void RotateOutOfFrame(const Attitude& attitude, const Vector3& vector, Vector3* out);

// World aim of a gun: angles = {yaw, pitch in [-pi/2, pi/2], 0}; offset = the
// mount offset turned into world axes.
void GunMountToWorld(float angles[3], Vector3* offset, const GunMountAim& gun, const Attitude& owner);

// Yaw (when yaw is given) and pitch with the horizontal distance (when pitch
// is given; dist must then be given too) from one point to another.
void ComputeBearing(const Vector3& from, const Vector3& to, float* yaw, float* pitch, float* dist);

// True with probability FrameStep / period: an event with this mean period
// in seconds of game time. Always false while FrameStep is 0.
bool ChanceThisFrame(float period);

// out = {yaw, pitch, roll} of the rotation q.
void QuaternionToEuler(float out[3], const Quaternion& q);

// Spherical interpolation from a (t = 0) to b (t = 1). When a and b lie in
// opposite hemispheres b is negated in place first.
void QuaternionSlerp(Quaternion* out, const Quaternion& a, Quaternion* b, float t);

// Angle between two rotations: acos |a . b|, 0 when they nearly coincide.
float QuaternionAngle(const Quaternion& a, const Quaternion& b);

// The empty function for callback slots with nothing to do.
void NoOp(...);
