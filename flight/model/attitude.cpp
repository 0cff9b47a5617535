/*
 * Keeps an orientation as a unit quaternion, turns it by body-axis angles in small steps, then
 * reads heading, pitch and roll back out of it. The quaternion is the master copy: angles written
 * straight into the entity are overwritten by the next turn unless ResetAttitudeQuaternion first
 * rebuilds the record from them. The record also carries its last increment over from one turn to
 * the next, until a reset clears it.
 */
#include "flight/model/attitude.h"

#include <algorithm>
#include <cmath>

static int TurnAttitudeRecord(AttitudeRecord* record, float x, float y, float z, float startPitch);

// Heading, pitch and roll of a unit quaternion (yaw about axis 3, pitch about
// 2, roll about 1).
static void AttitudeAngles(const float q[4], float* heading, float* pitch, float* roll);

namespace {

// Hamilton product a x b, scalar first.
void Multiply(const float a[4], const float b[4], float out[4]) {
  // All four lines read both inputs, so out must not be the same array as a or b.
  out[0] = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
  out[1] = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
  out[2] = a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1];
  out[3] = a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0];
}

}  // namespace

void AttitudeAngles(const float q[4], float* heading, float* pitch, float* roll) {
  // Rounding can carry the sine of the pitch slightly past 1, where asin gives NaN; hence the
  // clamp.
  const float q00 = q[0] * q[0], q11 = q[1] * q[1], q22 = q[2] * q[2], q33 = q[3] * q[3];
  *heading = std::atan2(2.0f * (q[1] * q[2] + q[0] * q[3]), q00 + q11 - q22 - q33);
  *pitch = std::asin(std::clamp(2.0f * (q[0] * q[2] - q[1] * q[3]), -1.0f, 1.0f));
  *roll = std::atan2(2.0f * (q[0] * q[1] + q[2] * q[3]), q00 - q11 - q22 + q33);
}

int TurnAttitudeRecord(AttitudeRecord* rec, float x, float y, float z, float startPitch) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) x = y = z = 0;
  // Angles adding up to 1 rad give 5 steps of 0.2 rad, while 0.3 rad truncates to a single step.
  // Beyond 85 degrees of pitch ten more are added, so 1 rad takes 15.
  int n = static_cast<int>((std::fabs(x) + std::fabs(y) + std::fabs(z)) * AttitudeStepsPerRadian);
  // Near the vertical the Euler extraction is ill-conditioned: smaller steps.
  if (std::fabs(startPitch) > 1.48353f) n += 10;
  if (n > 1) {
    float s = 1.0f / static_cast<float>(n);
    x *= s;
    y *= s;
    z *= s;
  } else {
    n = 1;
  }
  const float h = x * x + y * y + z * z;
  // Series in the step angle t, with h = t^2: sin(t/2)/t is about 1/2 - t^2/48 and cos(t/2) about
  // 1 - t^2/8. They hold only for small angles, hence the splitting above.
  const float half = 0.5f - h / 48.0f;
  for (int i = 0; i < n; ++i) {
    // Second-order rotation with the coning term from the previous
    // increment (it vanishes once the stored increment equals this one).
    const float* X = rec->increments;
    float r[4] = {1.0f - h / 8.0f, x * half + (X[1] * z - X[2] * y) / 24.0f,
                  y * half + (X[2] * x - X[0] * z) / 24.0f, z * half + (X[0] * y - X[1] * x) / 24.0f};
    // Multiplying on the right turns about the body axes. The source is the separate copy in
    // previous because Multiply cannot work in place.
    Multiply(rec->previous, r, rec->q);
    rec->increments[0] = x;
    rec->increments[1] = y;
    rec->increments[2] = z;
    for (int k = 0; k < 4; ++k) rec->previous[k] = rec->q[k];
  }
  return n;
}

void ResetAttitudeFromAngles(AttitudeRecord* rec, float yaw, float pitch, float roll) {
  float cp = std::cos(yaw * 0.5f), sp = std::sin(yaw * 0.5f);
  float ct = std::cos(pitch * 0.5f), st = std::sin(pitch * 0.5f);
  float cf = std::cos(roll * 0.5f), sf = std::sin(roll * 0.5f);
  rec->previous[0] = cf * ct * cp + sf * st * sp;
  rec->previous[1] = sf * ct * cp - cf * st * sp;
  rec->previous[2] = cf * st * cp + sf * ct * sp;
  rec->previous[3] = cf * ct * sp - sf * st * cp;
  for (int k = 0; k < 4; ++k) rec->q[k] = rec->previous[k];
  for (float& inc : rec->increments) inc = 0;
}

void RotateAttitudeRecord(AttitudeRecord* rec, float a, float b, float c, float* heading, float* pitch, float* roll) {
  float h0, p0, r0;
  AttitudeAngles(rec->q, &h0, &p0, &r0);
  TurnAttitudeRecord(rec, a, b, c, p0);
  AttitudeAngles(rec->q, heading, pitch, roll);
}

int RotateAttitude(SimEntity* aircraft, float rollAngle, float pitchAngle, float yawAngle) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  AttitudeRecord* rec = a ? a->attitude : nullptr;
  if (!rec) return 0;
  // A NaN passes through the clamp and is zeroed in TurnAttitudeRecord; the limit of 100 rad per
  // axis bounds the loop at 1510 steps.
  const int n = TurnAttitudeRecord(rec, std::clamp(rollAngle, -100.0f, 100.0f), std::clamp(pitchAngle, -100.0f, 100.0f),
                                   std::clamp(yawAngle, -100.0f, 100.0f), a->pitch);
  AttitudeAngles(rec->q, &a->yaw, &a->pitch, &a->roll);
  return n;
}

void ResetAttitudeQuaternion(SimEntity* aircraft) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (a && a->attitude) ResetAttitudeFromAngles(a->attitude, a->yaw, a->pitch, a->roll);
}
