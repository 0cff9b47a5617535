/*
 * Advances an aircraft by one step as a tumbling body instead of a flying one. Velocity is first
 * turned into body axes for the flow angles; attitude then turns by the old rates, and only
 * afterwards are the rates coupled, rescaled and damped. Position moves last, after gravity has
 * acted on the velocity.
 */
#include "flight/ground/ballistic.h"

#include <cmath>

#include "core/base/vector_math.h"
#include "flight/ground/contact_points.h"
#include "flight/model/attitude.h"
#include "flight/model/flight_records.h"

int MotionBallistic(SimEntity* e, float dt) {
  AircraftEntity* a = AsAircraftEntity(e);
  if (!a || !a->flightState || !a->aeroModel) return 0;
  FlightState* f = a->flightState;
  const AeroModel* m = a->aeroModel;
  if (a->totalDamage > 1) {
    a->grounded = 1;
    a->onWheels = 0;
  }
  Vector3 b;
  RotateIntoFrame({a->yaw, a->pitch, a->roll}, {a->velocity[0], a->velocity[1], a->velocity[2]}, &b);
  f->alpha = -std::atan2(b.y, std::sqrt(b.x * b.x + b.z * b.z)) * 57.3f;
  const float beta = std::atan2(b.x, b.z) * 57.3f;
  f->beta = beta;
  const float speed = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
  a->speed = speed;
  const float sigma = speed > 0.001f ? std::asin(b.x / speed) : 0.0f;
  float p = f->rollRate, q = f->pitchRate, r = f->yawRate;
  SetEulerRatesFromBody(a);
  RotateAttitude(a, p * dt, q * dt, r * dt);
  // Rigid-body coupling of the three rates.
  const float* c = m->inertiaCoeffs;
  // Without coefficients the coupling terms are zero, k becomes 1 and the rates only damp.
  const float c1 = c ? c[0] : 0, c2 = c ? c[1] : 0, c5 = c ? c[4] : 0, c6 = c ? c[5] : 0, c8 = c ? c[7] : 0;
  const float pd = (c2 * p + c1 * r) * q;
  const float qd = c5 * p * r - c6 * (p * p - r * r);
  float rd = (c8 * p - c2 * r) * q;
  // Rescale so the coupling step neither makes nor loses rotational energy.
  const float p1 = p + pd * dt, q1 = q + qd * dt, r1 = r + rd * dt;
  const float E = 0.5f * (m->ixx * q * q + m->izz * p * p + m->iyy * r * r);
  const float E1 = 0.5f * (m->ixx * q1 * q1 + m->izz * p1 * p1 + m->iyy * r1 * r1);
  // A body at rest has E1 = 0, hence the guard.
  const float k = E1 != 0 ? std::sqrt(E / E1) : 1.0f;
  if (std::fabs(r) < 1) {
    // Added after k is found, so the energy match ignores it. It fades as yaw rate nears 1: beta
    // 30 at r = 0.5 adds 0.1.
    rd += 0.006666667f * (1 - std::fabs(r)) * beta;
    if (IsLocalPlayerAircraft(a)) FlightScratch.departureState = 2;
  }
  // Powers of dt make the damping independent of step length.
  f->rollRate = (p + pd * dt) * k * std::pow(0.65f, dt);
  f->pitchRate = (q + qd * dt) * k * std::pow(0.53f, dt);
  f->yawRate = (r + rd * dt) * k * std::pow(0.53f, dt);
  a->velocity[1] -= 9.8f * dt;
  for (int i = 0; i < 3; ++i) a->position[i] += a->velocity[i] * dt;
  if (speed > 5) {
    const float drag = std::pow(0.91f, dt);
    for (float& v : a->velocity) v *= drag;
  }
  a->speed = std::sqrt(a->velocity[0] * a->velocity[0] + a->velocity[1] * a->velocity[1] +
                       a->velocity[2] * a->velocity[2]);
  // Both angles come from the body velocity at the start of the step.
  f->alpha = std::atan2(-b.y, b.z) * 57.3f;
  f->beta = sigma * 57.3f;
  return 0;
}
