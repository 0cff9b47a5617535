/*
 * Runs one sub-step of an aircraft rolling on its gear. It first looks for cases another model
 * must handle, such as a wing tip or the nose reaching the ground, and returns that model's
 * result. Otherwise it turns the attitude, runs engines and controls, sets the atmosphere and
 * tail-flow globals before the coefficient lookups, and resolves the forces into speed along the
 * track. Spring-like moments then act about the wheels that bear the load, and the height follows
 * from wheel geometry. When lift exceeds weight the airborne model is stored for the next step.
 */
#include "flight/ground/wheels.h"

#include <algorithm>
#include <cmath>

#include "core/base/random.h"
#include "core/text/settings.h"
#include "flight/ground/ballistic.h"
#include "flight/ground/collision_tables.h"
#include "flight/ground/contact_points.h"
#include "flight/ground/ground_services.h"
#include "flight/model/airborne.h"
#include "flight/model/attitude.h"
#include "flight/model/engines.h"
#include "flight/model/controls.h"
#include "flight/model/extra_terms.h"
#include "flight/model/flight_model.h"
#include "flight/model/fuel.h"
#include "flight/model/lookups.h"

int32_t TouchdownArmed = 1;

namespace {

constexpr float Rad = 1.0f / 57.3f;
constexpr float FeetPerUnit = 3.275f;

bool Broken(const AircraftEntity* a, int leg) {
  return a->componentDamage[DamageLeftGear + leg] >= GearBreakingDamage;
}

}  // namespace

float WheelFriction(bool brakes, bool airfield, float speed, float beta) {
  if (brakes) return speed < 1 ? 1.5f : 0.75f;
  // Rolling resistance drops by up to 0.06 toward standstill, from 0.07 to 0.01 on an airfield.
  // Sideslip, in radians, raises it toward the skidding value 0.75, and below 11 units/s that
  // share fades with speed.
  float d = airfield ? 0.07f : 0.21f;
  float w = std::fabs(std::sin(beta));
  if (speed < 11) {
    d -= (11 - speed) * 0.0054545454f;
    w *= speed * 0.09090909f;
  }
  return d + w * (0.75f - d);
}

float MainWheelLever(float lever, float tailFlow, bool tailWheel) {
  if (tailFlow > 27) {
    // The lever reaches zero at a flow of 72, since 0.0222 is 1/45; a lever of 2 at 49.5 becomes
    // 1. The clamp stops it from changing sign beyond that.
    lever *= 1 - (tailFlow - 27) * 0.022222223f;
    lever = tailWheel ? std::max(0.0f, lever) : std::min(0.0f, lever);
  }
  return lever;
}

int MotionOnWheels(SimEntity* e, float dt) {
  AircraftEntity* a = AsAircraftEntity(e);
  if (!a || !a->flightState || !a->aeroModel) return 0;
  FlightState* f = a->flightState;
  const AeroModel* m = a->aeroModel;
  a->onWheels = 1;
  const bool airfield = GroundHooks.insideAnyAirfield && GroundHooks.insideAnyAirfield(a->position);
  if (a->Subtype() == SubtypeV1) PostV1Explosion(a);
  const bool player = IsLocalPlayerAircraft(a);
  // Disarmed even when the sink rate lies outside the window, so a bounce later in the same
  // landing stays silent here.
  if (player && TouchdownArmed) {
    TouchdownArmed = 0;
    if (a->velocity[1] > -6.25f && a->velocity[1] < -0.01f) {
      PlayGroundSound(SoundTireSkid, a);
      StartGroundBump(a, Settings.FFFlightModel);
    }
  }
  const float* row = AircraftShapeRowOf(a->Subtype());
  const float radius = row[ShapeRadius];
  Vector3 wheel[3];
  int32_t tail = 1;
  GetWheelContactPoints(a, wheel, &tail);
  const Vector3 &L = wheel[0], &R = wheel[1], &T = wheel[2];
  const float* dmg = a->componentDamage;
  const bool leftBroken = Broken(a, 0), rightBroken = Broken(a, 1), thirdBroken = Broken(a, 2);
  // Hand-overs.
  if ((dmg[DamageLeftWing] > 95 || leftBroken) && a->roll < -std::atan(std::fabs(R.y) / (radius + std::fabs(R.x))))
    return MotionBallistic(a, dt);
  // Mirrors the left-hand test: the aircraft pivots on the opposite wheel, and its wing tip meets
  // the ground once roll passes the angle of wheel depth over distance to the tip. Depth 2 at
  // distance 18 gives about 0.11 rad.
  if ((dmg[DamageRightWing] > 95 || rightBroken) && a->roll > std::atan(std::fabs(L.y) / (radius + std::fabs(L.x))))
    return MotionBallistic(a, dt);
  if ((tail || thirdBroken) && a->pitch < -std::atan(std::fabs(L.y) / (radius + R.z))) return MotionBallistic(a, dt);
  if (!tail && thirdBroken) return MotionBallistic(a, dt);
  if (leftBroken && rightBroken && GroundHooks.motionAirborne) return GroundHooks.motionAirborne(a, dt);
  // The gear may only go on moving while no wheel carries load; a tail wheel's contact is ignored.
  const int32_t* touch = WheelContactKinds;
  if (!touch[0] && !touch[1] && a->gearLever != 2 && (tail || !touch[2]) && FlightModelHooks.updateLandingGear)
    FlightModelHooks.updateLandingGear(a);
  const bool belly = (!leftBroken && a->gearRetraction[0] > 15) || (!rightBroken && a->gearRetraction[1] > 15);
  // Sinking at 8.25 exceeds the limit by 2 and costs each touching wheel 4 points of damage before
  // the random factor.
  if (a->velocity[1] < -6.25f) {
    const float J = (std::fabs(a->velocity[1]) - 6.25f) * 2 * (0.95f + RandomFloat(0.1f));
    for (int i = 0; i < 3; ++i)
      if (touch[i]) DamageAircraft(a, 14 + i, J);
    PlayGroundSound(SoundGearHit, a);
  }
  SetEulerRatesFromBody(a);
  RotateAttitude(a, f->rollRate * dt, f->pitchRate * dt, f->yawRate * dt);
  // Atmosphere at the present height.
  ComputeAtmosphere(a->speed * FeetPerUnit, a->position[1] * FeetPerUnit);
  // Read after ComputeAtmosphere, which refreshes AirDensity and DynamicPressure for this
  // sub-step.
  const float density = AirDensity;
  float thrust = 0;
  for (int i = 0; i < a->engineCount && i < 4; ++i) {
    UpdateEngine(a, i, dt);
    thrust += a->engines[i].thrust;
  }
  // Pounds-force to newtons; from here forces are metric, with mass in kilograms.
  thrust *= 4.448f;
  ApplyControlInputs(a, dt);
  // Tail flow.
  const float alphaR = f->alpha * Rad, betaR = f->beta * Rad;
  const float slip = f->slipstreamSpeed;
  if (slip == 0) {
    SlipstreamPressure = 0;
    SlipstreamRatio = 1;
  } else {
    const float u = (a->speed * std::cos(alphaR) * std::cos(betaR) + slip) * FeetPerUnit;
    SlipstreamPressure = 0.5f * density * u * u;
    const float q = DynamicPressure;
    SlipstreamRatio = std::min(10.0f, q != 0 ? SlipstreamPressure / q : 1.0f);
  }
  {
    Vector3 b;
    RotateIntoFrame({a->yaw, a->pitch, a->roll}, {a->velocity[0], a->velocity[1], a->velocity[2]}, &b);
    b.z += slip;
    const float l = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    TailAlpha = std::atan2(-b.y, b.z) * 57.3f;
    TailBeta = l > 0.001f ? std::asin(std::clamp(b.x / l, -1.0f, 1.0f)) * 57.3f : 0;
  }
  // The ground under the aircraft.
  float normal[3];
  const float terrain = EntityTerrainHeight(a->position, normal, a->id);
  Attitude slope;
  ComputeSlopeAttitude(a, normal, &slope, nullptr, 0.1f);
  const float rest = leftBroken && rightBroken ? slope.pitch : row[ShapeGroundPitch] + slope.pitch;
  // Height of the centre above the main wheel contact, found by rotating the left wheel's position
  // by the pitch.
  float h0 = -(L.y * std::cos(a->pitch)) - L.z * std::sin(a->pitch);
  if (belly) h0 *= 1 - a->gearRetraction[0] * 0.01f;
  // Aerodynamic forces.
  float CZ = LookupLiftWithElevator(a), CX = ComputeCX(a);
  if (a->flapAngle > 0) {
    CZ += LookupFlapLift(a, a->flapAngle);
    CX += LookupFlapDrag(a, a->flapAngle);
  }
  if (a->engineKind != 2 && m->cx[2])
    for (int i = 0; i < a->engineCount && i < 4; ++i)
      if (a->engines[i].rpm < 1200)
        CX += 1.5f * std::fabs(std::cos(betaR)) * (1 - (a->engines[i].rpm - 800) / 400) * m->cx[2][2];
  float massSlugs = m->mass;
  if (Settings.FlightModelLevel > 3) AddFuelAndStoresLoad(a, &CX, &CZ, &massSlugs);
  const float M = massSlugs * 14.6f, W = M * 9.8f;
  const float q = DynamicPressure, S = m->wingArea;
  // The mass cancels, leaving 14.6 * 9.8 / 32.17, about 4.448 newtons per pound.
  const float k = M * 9.8f / (massSlugs * 32.17f);
  const float Fz = -(CZ * std::cos(alphaR) - CX * std::sin(alphaR)) * q * S * k;
  const float Fx = -(CX * std::cos(alphaR) + CZ * std::sin(alphaR)) * q * S * k;
  a->loadFactor = -CZ * q * S / (massSlugs * 32.17f);
  // Friction and the along-track motion.
  const bool brakes = f->leftBrakeOn || f->rightBrakeOn;
  const float d = WheelFriction(brakes, airfield, a->speed, betaR);
  // Friction acts on the weight the wings do not carry; the min keeps it from pushing forward once
  // lift exceeds weight.
  const float along = std::min(0.0f, -d * (W - Fz) / M) - Fx / M;
  const float settle = -0.25f * a->velocity[1] >= 2.5f ? -0.25f * a->velocity[1] : 0;
  if (Fz > W) a->velocity[1] += dt * (Fz / M + settle);
  else a->velocity[1] = settle * dt;
  const float aT = thrust / M;
  const float oldSpeed = a->speed;
  // If drag and friction would more than use up the remaining speed and thrust cannot overcome
  // them, the aircraft stops instead of rolling backwards.
  if (aT >= std::fabs(along) || a->speed >= dt * std::fabs(along)) {
    const float track = std::atan2(a->velocity[0], a->velocity[2]);
    const float cp = std::cos(a->pitch), sp = std::sin(a->pitch);
    a->velocity[0] += dt * along * std::sin(track) * cp;
    a->velocity[2] += dt * along * std::cos(track) * cp;
    a->velocity[1] += dt * along * sp;
    a->velocity[0] += dt * aT * std::sin(a->yaw) * cp;
    a->velocity[2] += dt * aT * std::cos(a->yaw) * cp;
    a->velocity[1] += dt * aT * sp;
  } else {
    for (float& v : a->velocity) v = 0;
  }
  a->speed = HorizontalSpeed(a);
  f->speedChange = a->speed - oldSpeed;
  f->indicatedAirspeed = std::sqrt(density / 0.002377f) * a->speed;
  // Moments.
  float yawCoef = LookupYawFromSideslip(a) + 0.7f * LookupYawFromRudder(a) * a->rudder * 0.04f;
  // Only the elevator's share counts, because balance about the wheels replaces the free-flight
  // trim.
  const float pitchInc = LookupPitchMomentWithElevator(a) - ComputeCMZeroElevator(a);
  float rollCoef = 2 * LookupRollFromAileron(a) * a->aileron * 0.05f +
                   0.5f * LookupRollFromRudder(a) * a->rudder * 0.04f + 0.8f * LookupRollFromSideslip(a);
  if (player && EngineTorqueOn() && !PlayerAutopilotOn()) ApplyPropellerTorque(a, &yawCoef, &rollCoef);
  // Pitch about the wheels.
  const float delta = rest - a->pitch;
  float Gq;
  // Delta compares the rest attitude with the pitch. A tail-wheel aircraft nose-high of rest
  // presses on its tail wheel, and a nose-wheel aircraft nose-low of rest on its nose wheel, so a
  // spring acts; otherwise the weight pivots freely about the main wheels.
  if (tail && delta < 0) {
    if (f->pitchRate > 0) f->pitchRate /= 3;
    Gq = 4 * delta;
    h0 += (T.z - L.z) * 1.1f * std::sin(delta);
    if (Fz > W) a->motionModel = GroundHooks.motionAirborne ? GroundHooks.motionAirborne : a->motionModel;
  } else if (!tail && delta > 0) {
    if (f->pitchRate < 0) f->pitchRate /= 2;
    Gq = 7 * delta;
    h0 += (L.z - T.z) * std::sin(delta);
  } else {
    const float flow = slip + a->speed;  // the engines give the slipstream in units/s
    const float lever = MainWheelLever(
        (L.z * std::cos(a->pitch) - L.y * std::sin(a->pitch)) / ObjectScale, flow, tail != 0);
    Gq = lever * W / (m->ixx * 3);
  }
  // Roll about the wheels.
  float Gp;
  if (!leftBroken && !rightBroken) {
    Gp = (slope.roll - a->roll) * 3;
  } else {
    // With one leg gone, the weight tips the aircraft about the remaining wheel.
    const Vector3& w = leftBroken ? R : L;
    Gp = (w.x * std::cos(a->roll) / ObjectScale) * W / (m->izz * 3);
    const bool towardBroken = leftBroken ? a->roll < 0 : a->roll > 0;
    if (towardBroken)
      h0 += (std::fabs(w.x) * std::sin(std::fabs(a->roll)) + (1 - std::cos(a->roll)) * w.y) / ObjectScale;
  }
  const float absRoll = std::fabs(a->roll);
  // Between 5 and 20 degrees of roll the height is raised for the lean beyond 5 degrees.
  if (absRoll > 0.087266462f && absRoll < 0.34907f && !leftBroken && !rightBroken) {
    const float lean = absRoll - 0.087266462f;
    h0 += (R.x * std::sin(lean) - (1 - std::cos(lean)) * R.y) / ObjectScale;
  }
  // Body-rate accelerations.
  const float* c = m->inertiaCoeffs;
  // The coefficients are numbered from 1; a missing table yields 0 and leaves only the wheel and
  // steering moments.
  auto C = [&](int i) { return c ? c[i - 1] : 0.0f; };
  const float p = f->rollRate, qr = f->pitchRate, r = f->yawRate;
  float steer = 0;
  // Steering fades out toward 35 units/s, with half left at 17.5, and also toward standstill so a
  // parked aircraft cannot turn on the spot.
  if (a->speed < 35) {
    steer = (1 - a->speed * 0.028571429f) * a->rudder * 0.04f;
    const float full = 1.57f * std::fabs(R.x);
    if (a->speed < full && full > 0) steer *= a->speed / full;
  }
  const float Rdot = C(9) * yawCoef * q * m->span * S + (C(8) * p - C(2) * r) * qr - 1.5f * steer;
  const float Qdot = C(5) * p * r - C(6) * (p * p - r * r) + C(7) * m->meanChord * pitchInc * q * S + Gq;
  const int32_t s = a->Subtype();
  const float steerRoll = s == SubtypeME262 || s == SubtypeP38 ? 0.2f : 0.2857143f;
  const float Pdot = C(3) * rollCoef * q * m->span * S + (C(1) * r + C(2) * p) * qr + Gp - steer * steerRoll;
  // Damping.
  const float base = 0.97f - a->speed * 0.00076923077f - std::fabs(qr);
  // The lower limit also keeps pow from receiving a negative base.
  const float fq = base >= 0.25f ? std::pow(base, dt) : 0.25f;
  // A lower g means stronger damping: at standstill it is 0, which wipes the carried yaw rate for
  // a positive dt.
  float g = a->speed * 0.015384615f;
  if (a->speed < 5) g *= (5 - a->speed) * 0.2f;
  g = std::min(g, 0.45f);
  const float fr = std::pow(g, dt);
  const float fp = a->speed < 5 && absRoll > 0.017453292f ? (fr + 7 * fq) * 0.125f : fr;
  f->yawRate = r * fr + Rdot * dt;
  f->pitchRate = qr * fq + Qdot * dt;
  f->rollRate = p * fp + Pdot * dt;
  a->position[0] += a->velocity[0] * dt;
  a->position[2] += a->velocity[2] * dt;
  // Height on the wheels, or lift-off.
  const float target = h0 + terrain;
  // The gear height wins unless lift exceeds weight, and also while the aircraft is still below
  // that height.
  if (Fz <= W || target > a->position[1]) {
    a->position[1] = target;
    if (belly) {
      PlayGroundSound(SoundBellyHit, a);
      StartGroundBump(a, Settings.FFCollision);
      const float amount = dt * (5 + 2 * RandomFloat(a->speed));
      DamageAircraft(a, 14, amount);
      DamageAircraft(a, 15, amount);
      a->gearLever = 2;
      StopGroundSound(SoundGearMove, a);
    }
  } else {
    if (GroundHooks.motionAirborne) a->motionModel = GroundHooks.motionAirborne;
    a->position[1] += dt * a->velocity[1];
  }
  // Sideslip scrub.
  {
    const Attitude att{a->yaw, a->pitch, a->roll};
    Vector3 b;
    RotateIntoFrame(att, {a->velocity[0], a->velocity[1], a->velocity[2]}, &b);
    const float l = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    f->beta = l > 0.001f ? std::asin(std::clamp(b.x / l, -1.0f, 1.0f)) * 57.3f : 0;
    f->alpha = a->pitch * 57.3f;
    // Only the sideways part is damped, so the tires resist skidding while the forward roll is
    // kept.
    b.x *= fp;
    Vector3 w;
    RotateOutOfFrame(att, b, &w);
    a->velocity[0] = w.x;
    a->velocity[1] = w.y;
    a->velocity[2] = w.z;
  }
  // Rumble and rough ground off the airfields.
  if (!airfield && a->speed > 13.5f) {
    if (a->buffet && !a->buffet->active[1]) {
      const float amp = ChanceThisFrame(3.5f) ? 0.002f + RandomFloat(0.002f) : 0.0005f + RandomFloat(0.001f);
      StartBuffet(a, 0.35f + RandomFloat(0.3f), amp, 3.5f + RandomFloat(2), 1);
    }
    // Damage grows with the cube of speed and with slope. At speed 40 and 0.1 rad of combined
    // slope, G is about 21.8 per second for a main wheel and three times that for the third.
    const float v = a->speed * 0.02795f;
    const float G = v * v * v * (std::fabs(slope.roll) + std::fabs(slope.pitch)) * 12.5f * 12.5f;
    if (G > 1) {
      if (touch[0]) DamageAircraft(a, 14, G * dt);
      if (touch[1]) DamageAircraft(a, 15, G * dt);
      if (touch[2]) DamageAircraft(a, 16, 3 * G * dt);
    }
  }
  BuffetTick(a, dt);
  return 0;
}
