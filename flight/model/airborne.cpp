/*
 * Integrates one sub-step of free flight. The motion state is speed, the flow angles alpha and
 * beta, the body rates and the attitude; the world velocity is rebuilt from them. The sub-step
 * snapshots that state, then refreshes atmosphere, engines, slipstream and controls ahead of the
 * coefficient lookups. Coefficients are collected in CX, CY, CZ and Cl, Cm, Cn from terms such as
 * flaps, gear, damage and damping, turned into accelerations, and integrated by simple forward
 * steps. Outside the flight envelope the ballistic model runs the sub-step instead. Forces are
 * worked out in feet, pounds and slugs, and converted when stored.
 */
#include "flight/model/airborne.h"

#include <algorithm>
#include <cmath>

#include "core/base/random.h"
#include "core/base/vector_math.h"
#include "core/input/force_feedback.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "flight/model/attitude.h"
#include "flight/model/controls.h"
#include "flight/model/engines.h"
#include "flight/model/extra_terms.h"
#include "flight/model/fuel.h"
#include "flight/model/lookups.h"

FlightModelServices FlightModelHooks = {};

namespace {

constexpr float FeetPerUnit = 3.275f;
constexpr float Gravity = 32.17f;
constexpr float DegToRad = 0.0174533f;
constexpr float DegToRadFine = 0.017452007f;
constexpr float RadToDeg = 57.29578f;
constexpr float SeaLevelDensity = 0.002377f;
constexpr float ChancePerSpeed = 0.03448276f;  // 1 / 29 units/s
// Fuselage centre z and half length in an aircraft's shape row.
constexpr int RowFuselageZ = 9, RowFuselageHalfLength = 12;
constexpr uint32_t StallRed = 0xFFFF0000u;
constexpr uint32_t StallYellow = 0xFFF5DA40u;

bool Player(const AircraftEntity* a) { return IsLocalPlayerAircraft(a); }

void Damage(SimEntity* a, int kind, float amount) {
  if (WorldEventHooks.applyAircraftDamage) WorldEventHooks.applyAircraftDamage(a, kind, amount);
}

void Play(int effect, SimEntity* a, int loop) {
  if (WorldEventHooks.playEffect) WorldEventHooks.playEffect(effect, a, loop, 0);
}

// The airframe stress sound through the audio slot; the flags say which
// side still holds.
void PlayStressEffect(int effect, SimEntity* a, int left, int right) {
  if (FlightModelHooks.playStressEffect) FlightModelHooks.playStressEffect(effect, a, left, right);
}

// The overspeed factor of flaps and gear: 0.5 at least, growing by one per
// 24 units/s above 72.
float OverspeedFactor(float v) { return std::max(0.5f, v / 24.0f - 2.5f); }

// A control authority scaled down linearly above the first of its two
// speeds (reaching 0 at the second and reversing beyond it).
float SpeedScaled(float authority, const float speeds[2], float ias) {
  if (ias <= speeds[0]) return authority;
  // Equal speeds would divide by zero and give no authority instead. With speeds 100 and 200, 150
  // leaves half and 250 gives half reversed.
  float range = speeds[1] - speeds[0];
  return range != 0 ? authority * (speeds[1] - ias) / range : 0.0f;
}

// The zero-elevator pitching moment of trim angle `alpha` on the 3-degree
// grid of the moment tables.
float MomentAtTrimAngle(const float* cm, float alpha) {
  // Index 2 of the table stands for 0 degrees: 4 degrees gives n = 1, j = 4 and g = 1/3, a third
  // of the way from cm[3] to cm[4]. Angles far past the ends take the end values.
  int n = static_cast<int>(alpha / 3.0f);
  int j = n + 3;
  float g = (alpha - 3.0f * static_cast<float>(n)) / 3.0f;
  if (j <= 0) {
    j = 1;
    g = 0;
  }
  if (j >= 12) return cm[11];
  return cm[j - 1] + (cm[j] - cm[j - 1]) * g;
}

// The flaps' drag and lift, detent and overspeed buffet and damage.
void FlapTerms(AircraftEntity* a, float V, float* CX, float* CZ, int* buffet, float* k, float dt) {
  const float flap = a->flapAngle;
  const bool player = Player(a);
  // Up to 0.1 the flaps count as retracted. Other aircraft stop the wind sound only once the
  // setting is up too, so flaps just starting down keep it.
  if (flap <= 0.1f) {
    if (!player && a->flapSetting == 0 && WorldEventHooks.stopEffect) WorldEventHooks.stopEffect(FLAP_WIND, a);
    return;
  }
  *CX += LookupFlapDrag(a, flap);
  *CZ += LookupFlapLift(a, flap);
  if (!player) {
    if (a->flapSetting != 0) Play(FLAP_WIND, a, 1);
    return;
  }
  // A flap more than 1.5 degrees from its detent is still travelling and shakes the aircraft.
  switch (a->flapSetting) {
    case 7:
      if (flap < 5.5f || flap > 8.5f) {
        *buffet = 1;
        *k = 0.5f;
      }
      break;
    case 20:
      if (flap < 18.5f || flap > 21.5f) *buffet = 1;
      break;
    case 40:
      if (flap < 38.5f || flap > 41.5f) *buffet = 1;
      break;
    default: break;
  }
  if (ChanceThisFrame(std::max(0.1f, 4.5f - V * ChancePerSpeed))) *buffet = 1;
  // At 96 units/s the factor is 96 / 24 - 2.5 = 1.5, or 2.25 with flaps beyond 38.5. It scales
  // both the shake and the damage, which is per second through dt.
  if (V > 79.0f && flap > 8.5f) {
    *buffet = 1;
    *k = OverspeedFactor(V);
    if (flap > 38.5f) *k *= 1.5f;
    Damage(a, 20, RandomFloat(2.5f) * *k * 2.0f * dt);
    Damage(a, 21, RandomFloat(2.5f) * *k * 2.0f * dt);
    if (ChanceThisFrame(std::max(0.1f, 7.5f - V * ChancePerSpeed))) {
      int holds = a->componentDamage[DamageLeftFlap] < 95.0f;
      PlayStressEffect(METAL_RIP, a, holds, holds);
    }
  }
}

bool NoseWheelType(int32_t subtype) {
  return subtype == SubtypeP38 || subtype == SubtypeME262 || subtype == SubtypeB24 || subtype == SubtypeAR234 ||
         subtype == SubtypeB26;
}

void GearStress(AircraftEntity* a, float V) {
  if (ChanceThisFrame(std::max(0.1f, 10.5f - V * ChancePerSpeed)))
    PlayStressEffect(HIGH_G_CREAK, a, a->componentDamage[DamageLeftGear] < 100.0f,
           a->componentDamage[DamageRightGear] < 100.0f);
}

// Gear drag, and the buffet and damage of gear lowered or moving too fast.
void GearTerms(AircraftEntity* a, float V, float alpha0, float* CX, float* CZ, int* buffet, float* k, float dt) {
  if (a->gearLever != 2 && FlightModelHooks.updateLandingGear) FlightModelHooks.updateLandingGear(a);
  const bool player = Player(a);
  const float left = a->gearRetraction[0], right = a->gearRetraction[1];
  // A lever other than 0 adds full gear drag even while the legs still move; retraction runs from
  // 0 when down to 100 when up.
  if (a->gearLever != 0) {
    *CX -= 0.024f * std::cos(alpha0 * DegToRadFine);
    *CZ -= 0.024f * std::sin(alpha0 * DegToRadFine);
    if (!player) return;
    if (left > 0 || right > 0)
      *buffet = 1;
    else if (ChanceThisFrame(std::max(0.1f, 4.5f - V * ChancePerSpeed)))
      *buffet = 1;
    if (V > 82.7f) {
      *buffet = 1;
      *k = OverspeedFactor(V);
      // Squared only above 1, where squaring increases it: 96 units/s gives 1.5 and then 2.25. The
      // damage uses the uncapped value; the cap of 2.5 below limits just the shake.
      if (*k > 1.0f) *k *= *k;
      for (int kind = 14; kind <= 16; ++kind) Damage(a, kind, RandomFloat(1.5f) * *k * dt * 0.5f);
      *k = std::min(*k, 2.5f);
      GearStress(a, V);
    }
  } else if (player && (left < 100.0f || right < 100.0f)) {
    *buffet = 1;
    // Here the legs are still coming up. The nose leg's damage carries a further factor of 0.75,
    // and only nose-wheel types take it.
    if (V > 89.4f) {
      *k = OverspeedFactor(V) * 1.5f;
      Damage(a, 14, RandomFloat(1.5f) * *k * dt * 0.5f);
      Damage(a, 15, RandomFloat(1.5f) * *k * dt * 0.5f);
      if (NoseWheelType(a->Subtype())) Damage(a, 16, RandomFloat(1.5f) * *k * dt * 0.5f * 0.75f);
      GearStress(a, V);
    }
  }
}

// Drag of the propellers of engines turning below 1200 rpm.
float StoppedPropellerDrag(const AircraftEntity* a, float beta0) {
  // Engine kind 2 has no propeller to drag, and without the table there is no base coefficient.
  if (a->engineKind == 2 || !a->aeroModel->cx[2]) return 0;
  const float cx0 = a->aeroModel->cx[2][2];
  float w = 0;
  for (int i = 0; i < a->engineCount && i < 4; ++i) {
    const float rpm = a->engines[i].rpm;
    // The weight is 1.5 at 800 rpm, 0.75 at 1000 and fades to 0 at 1200; a stopped engine reaches
    // 4.5.
    if (rpm < 1200.0f) w += 1.5f * (1.0f - (rpm - 800.0f) / 400.0f) * cx0 * std::fabs(std::cos(beta0 * DegToRad));
  }
  return w;
}

// Shake, force feedback and the "STALL" text of the player's aircraft
// between 13 and 22 degrees.
void StallWarning(AircraftEntity* a, float alpha0) {
  if (!(alpha0 > 13.0f && alpha0 < 22.0f) || !Player(a)) return;
  float s = (alpha0 - 13.0f) * 0.00058309035f;
  if (alpha0 > 19.0f) s *= (alpha0 - 19.0f) / 3.0f;
  const float amplitude = (Settings.FlightModelLevel >= 4 ? 0.0005f : 0.0f) + s;
  const float frequency = 8.0f - 0.75f * std::fabs(19.0f - alpha0);
  if (StartBuffet(a, 1.0f, amplitude, frequency, 1) && Settings.FFFlightModel && Settings.UseForceFeedback &&
      !PlayerAutopilotOn())
    StartForceSlot(FFSlotStall);
  PilotController* pilot = PilotOf(a);
  if (!pilot || !pilot->IsActive() || alpha0 <= 15.5f) return;
  const SimEntity* main = EntityHooks.mainViewSubject ? EntityHooks.mainViewSubject() : nullptr;
  const SimEntity* locked = EntityHooks.lockedTarget ? EntityHooks.lockedTarget() : nullptr;
  if (main != a && locked != a) return;
  if (FlightModelHooks.printAt)
    FlightModelHooks.printAt("STALL", Settings.Width / 2 - 15, 20, alpha0 > 17.5f ? StallRed : StallYellow);
}

}  // namespace

// Thresholds are tested from the highest down, so one sound wins. A load of 8.5 creaks at level 3
// and above but falls through to the heartbeat below it; 5.7 and less is silent.
int GSoundFor(float nz, int32_t level) {
  if (nz > 8.9f) return RIVET_POP;
  if (nz > 8.31f && level >= 3) return HIGH_G_CREAK;
  if (nz > 6.9f) return HEARTBEAT;
  if (nz > 5.7f) return HIGH_G_BREATH;
  return 0;
}

namespace {
float Wrap180(float angle) {
  if (angle > 180.0f) return angle - 360.0f;
  if (angle < -180.0f) return angle + 360.0f;
  return angle;
}
}  // namespace

// Keeps beta within 90 degrees by describing the same flow from behind: alpha 10 with beta 100
// becomes alpha -170 with beta 80, leaving all three velocity components unchanged. The cosine of
// beta thus stays non-negative.
void WrapFlowAngles(float* alpha, float* beta) {
  *alpha = Wrap180(*alpha);
  *beta = Wrap180(*beta);
  if (std::fabs(*beta) > 90.0f) {
    *beta = *beta > 0 ? 180.0f - *beta : -180.0f - *beta;
    *alpha = *alpha > 0 ? *alpha - 180.0f : *alpha + 180.0f;
  }
}

// A yaw rate above 1.25 rad/s alone is accepted; it needs a flow angle above 30 degrees too. The
// limit of 82 on beta also bounds the division by its cosine in MotionAirborne.
bool OutsideFlightEnvelope(float alpha, float beta, float p, float q, float r) {
  return std::fabs(beta) > 82.0f || std::fabs(q) > 10.0f || std::fabs(p) > 10.0f ||
         (std::fabs(r) > 1.25f && (std::fabs(beta) > 30.0f || std::fabs(alpha) > 30.0f));
}

float ComputeAtmosphere(float speed, float altitude) {
  // Above the height where the density ratio reaches 0 the air stays empty
  // rather than turning the power law's result into a NaN.
  const float sigma = std::max(0.0f, 1.0f - 7.03e-6f * altitude);
  AirDensity = SeaLevelDensity * std::pow(sigma, 4.14f);
  // Temperature in Rankine, held at 390 from 35000 feet up. At 10000 feet sigma is 0.93 and the
  // temperature about 482.5.
  const float temperature = altitude >= 35000.0f ? 390.0f : 519.0f * sigma;
  MachNumber = speed / std::sqrt(2402.82f * std::max(temperature, 1.0f));
  DynamicPressure = 0.5f * speed * speed * AirDensity;
  return temperature;
}

// Finds the angle of attack at which the lift table carries the weight on the present flight path,
// and returns the opposite of the zero-elevator moment there, so that the aircraft trims itself. A
// missing model or table gives 0.
float ComputeTrimMoment(SimEntity* aircraft, float mass, float) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  const AeroModel* m = a ? a->aeroModel : nullptr;
  if (!m || !m->cz[2] || !m->cm[2]) return 0;
  const float* cz = m->cz[2];
  const float* cm = m->cm[2];
  const float gamma = std::atan2(a->velocity[1], std::sqrt(a->velocity[0] * a->velocity[0] +
                                                           a->velocity[2] * a->velocity[2]));
  const float weight = mass * Gravity;
  const float qS = DynamicPressure * m->wingArea;
  float required = 0;
  int found = -1;
  for (int i = 0; i < 12; ++i) {
    const float ai = 0.087266462f * static_cast<float>(i) - 0.174532925f;
    // Upward lift is a negative coefficient, so the first entry below the required value can carry
    // the weight. Without dynamic pressure the huge negative value makes the search fail.
    required = qS != 0 ? -weight * std::cos(gamma + ai) / (qS * std::cos(ai)) : -1.0e30f;
    if (cz[i] < required) {
      found = i;
      break;
    }
  }
  // No table angle carries the weight: take the moment at 15 degrees, the entry cm[7].
  if (found < 0) return -cm[7] + 0.01f;
  if (found == 0) return -cm[1] + 0.01f;
  // Interpolates between the bracketing 5-degree entries: cz -0.2 and -0.6 with -0.4 required give
  // f = 0.5, and found = 5 then yields a trim of 12.5 degrees.
  float f = (cz[found - 1] - required) / (cz[found - 1] - cz[found]);
  // Written as a negated test so that a NaN also falls back to 0.
  if (!(std::fabs(f) <= 1.0f)) f = 0;
  const float trim = -10.0f + 5.0f * (static_cast<float>(found - 1) + f);
  return -MomentAtTrimAngle(cm, trim) + 0.01f;
}

int MotionAirborne(SimEntity* aircraft, float dt) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a || !a->flightState || !a->aeroModel) return 0;
  FlightState* f = a->flightState;
  const AeroModel* md = a->aeroModel;

  // 1-2: flags, centre of gravity and the start-of-step snapshot.
  a->onWheels = 0;
  a->grounded = 0;
  float xcg = 0.31f;
  // Later terms divide by the speed, so it must not be zero.
  if (a->speed == 0) a->speed = 0.1f;
  const float V = a->speed;
  const float Vf = V * FeetPerUnit;
  const float alpha0 = f->alpha, beta0 = f->beta;
  const float p = f->rollRate, q = f->pitchRate, r = f->yawRate;
  float m = md->mass;
  const float sPsi = std::sin(a->yaw), cPsi = std::cos(a->yaw);
  const float sTh = std::sin(a->pitch), cTh = std::cos(a->pitch);
  const float sPhi = std::sin(a->roll), cPhi = std::cos(a->roll);
  const float ca = std::cos(alpha0 * DegToRad), sa = std::sin(alpha0 * DegToRad);
  const float cb = std::cos(beta0 * DegToRad), sb = std::sin(beta0 * DegToRad);

  // 3: outside the envelope this sub-step tumbles.
  if (OutsideFlightEnvelope(alpha0, beta0, p, q, r)) {
    // The ballistic model does the whole sub-step, so nothing below may also integrate it.
    if (FlightModelHooks.motionBallistic) FlightModelHooks.motionBallistic(a, dt);
    return 0;
  }

  // 4-5: atmosphere and engines.
  ComputeAtmosphere(Vf, a->position[1] * FeetPerUnit);
  const float qbar = DynamicPressure;
  float thrust = 0;
  for (int i = 0; i < a->engineCount && i < 4; ++i) {
    UpdateEngine(a, i, dt);
    thrust += a->engines[i].thrust;
  }

  // 6-7: slipstream over the tail and the flow angles there.
  const float ws = f->slipstreamSpeed;
  if (ws == 0) {
    SlipstreamPressure = 0;
    SlipstreamRatio = 1.0f;
  } else {
    const float u = (V * ca * cb + ws) * FeetPerUnit;
    SlipstreamPressure = 0.5f * AirDensity * u * u;
    // The cap holds the ratio down at low speed, when the propeller wash far exceeds the free
    // stream.
    SlipstreamRatio = qbar > 0 ? std::min(10.0f, SlipstreamPressure / qbar) : 1.0f;
  }
  {
    Vector3 b;
    RotateIntoFrame({a->yaw, a->pitch, a->roll}, {a->velocity[0], a->velocity[1], a->velocity[2]}, &b);
    b.z += ws;
    const float vb = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    TailBeta = vb > 0.001f ? std::asin(std::clamp(b.x / vb, -1.0f, 1.0f)) * 57.3f : 0.0f;
    TailAlpha = std::atan2(-b.y, b.z) * 57.3f;
  }

  // 8-9: controls and the base coefficients.
  ApplyControlInputs(a, dt);
  float CX = ComputeCX(a);
  float CY = cb * (a->rudder * 0.04f * 0.09f - beta0 * 0.01f);
  float CZ = LookupLiftWithElevator(a);

  // 10-13: flaps, gear, slats and their buffet.
  int buffet = 0;
  float k = 1.0f;
  FlapTerms(a, V, &CX, &CZ, &buffet, &k, dt);
  GearTerms(a, V, alpha0, &CX, &CZ, &buffet, &k, dt);
  const int32_t subtype = a->Subtype();
  // Slats extend above 12 degrees and borrow the flap tables with their own angle.
  if (subtype == SubtypeBF109 || subtype == SubtypeME262) {
    a->slatTarget = alpha0 > 12.0f ? 5.0f : 0.0f;
    if (a->slatAngle > 0.1f) {
      CX += LookupFlapDrag(a, a->slatAngle);
      CZ += LookupFlapLift(a, a->slatAngle);
      if (Player(a)) {
        buffet = 1;
        k = 0.5f;
      }
    }
  }
  // Flap, gear and slat terms only raise the flag and set k; one shake is started for them
  // together.
  if (buffet) {
    float amplitude = RandomFloat(0.001f) + 0.0005f;
    if (ChanceThisFrame(3.5f)) amplitude = RandomFloat(0.002f) + 0.002f;
    const float duration = RandomFloat(0.3f) + 0.35f;
    const float frequency = RandomFloat(2.0f) + 3.5f;
    StartBuffet(a, duration, amplitude * k, frequency, 1);
  }

  // 14: control authority and damage, centre of gravity.
  const float* dmg = a->componentDamage;
  const float ias = f->indicatedAirspeed;
  const float ail = SpeedScaled(a->aileron * 0.05f, md->aileronSpeeds, ias);
  const float rud = SpeedScaled(a->rudder * 0.04f, md->rudderSpeeds, ias);
  // The first 50 points of wing damage cost nothing. Left wing 80 and left aileron 40 give (30 +
  // 40) * 0.5 = 35, leaving 65% of the aileron authority.
  const float wingLoss = std::min(100.0f, (std::max(0.0f, dmg[DamageLeftWing] - 50.0f) +
                                           std::max(0.0f, dmg[DamageRightWing] - 50.0f) +
                                           dmg[DamageLeftAileron] + dmg[DamageRightAileron]) * 0.5f);
  const float ailEff = (100.0f - wingLoss) * 0.01f * ail;
  const float tailLoss = std::min(100.0f, std::max(0.0f, dmg[DamageFin] - 50.0f) + dmg[DamageRudder]);
  float rudEff = (100.0f - tailLoss) * 0.01f * rud;
  if (alpha0 > 15.0f && p > 1.0f) rudEff *= 0.5f;
  const float tail = (dmg[DamageLeftTailplane] + dmg[DamageRightTailplane]) * 0.005f;
  // The fourth power hides light damage: with both tailplanes at 50, xcg moves by about 0.006,
  // with both at 100 by 0.1.
  xcg = 0.31f - 0.1f * tail * tail * tail * tail;
  const bool fighter = subtype == SubtypeP51 || subtype == SubtypeP47 || subtype == SubtypeBF109 ||
                       subtype == SubtypeME262 || subtype == SubtypeFW190 || subtype == SubtypeSPITFIRE ||
                       subtype == 0x100d;
  // Moves the centre behind 0.35, which reverses the sign of the lift term in Cm and makes the
  // fighter unstable in pitch.
  if (dmg[DamageFrontFuselage] > 120.0f && dmg[DamageLeftWing] <= 75.0f && dmg[DamageRightWing] <= 75.0f && fighter)
    xcg = 0.6f;

  // 15-16: moment coefficients and the realism extras.
  float Cl = 0.5f * rudEff * LookupRollFromRudder(a) + 2.0f * ailEff * LookupRollFromAileron(a) +
             0.8f * LookupRollFromSideslip(a);
  float Cm = LookupPitchMomentWithElevator(a);
  float Cn = rudEff * LookupYawFromRudder(a) + ailEff * LookupYawFromAileron(a) + LookupYawFromSideslip(a);
  if (Settings.FlightModelLevel > 3 && Player(a) && !PlayerAutopilotOn()) ApplyPropellerTorque(a, &Cn, &Cl);
  if (subtype == SubtypeP38 && dmg[DamageLeftWing] == 75.0f && dmg[DamageRightWing] == 75.0f)
    Cl += (a->id & 1) ? 0.05f : -0.05f;

  // 17: compressibility.
  if (MachNumber >= 0.65f) {
    const float drag = LookupCurve(a, MachNumber, 6);
    CX -= ca * drag;
    CZ -= sa * drag;
    if (Player(a) && MachNumber >= 0.7f)
      StartBuffet(a, 0.5f, 0.0005f + 0.01f * (MachNumber - 0.65f), 8.0f + 5.0f * (1.0f - MachNumber), 1);
  }

  // 18: airframe damage, fuel and stores.
  ApplyAirframeDamageToCoefficients(a, &CX, &CZ, &Cl, &Cn);
  // May change m, so it must come before the trim moment and the accelerations that use the mass.
  if (Settings.FlightModelLevel > 3) AddFuelAndStoresLoad(a, &CX, &CZ, &m);

  // 19: damping, stopped propellers and trim.
  RateDerivatives D{};
  LookupRateDerivatives(a, &D);
  const float S = md->wingArea, b = md->span, c = md->meanChord;
  // Makes the body rates dimensionless before the rate derivatives multiply them.
  const float b2v = b / (2.0f * Vf);
  const float cq = c * q / (2.0f * Vf);
  CX += cq * D.cxq;
  const float propDrag = StoppedPropellerDrag(a, beta0);
  CX += propDrag;
  CZ += cq * D.czq;
  CY += b2v * (D.cyp * p + D.cyr * r);
  Cl += b2v * (D.clr * r + 2.0f * D.clp * p);
  // Lift acting at 0.35 of the chord against the centre xcg gives the static pitching moment.
  Cm += (0.35f - xcg) * CZ + 1.5f * cq * D.cmq;
  Cm += ComputeTrimMoment(a, m, CX * qbar * S + thrust);
  Cn += b2v * (D.cnp * p + 5.0f * D.cnr * r) - (0.35f - xcg) * c * CY / b;
  if (Settings.FlightModelLevel == 5 && Player(a) && !PlayerAutopilotOn()) ApplyDepartureMoments(a, &Cl, &Cn);

  // 20: body velocity, forces and load factors.
  const float u = Vf * ca * cb, v = Vf * sb, w = Vf * sa * cb;
  f->bodyVelocity[0] = u / FeetPerUnit;
  f->bodyVelocity[1] = v / FeetPerUnit;
  f->bodyVelocity[2] = w / FeetPerUnit;
  const float ax = (CX * qbar * S + thrust) / m, ay = CY * qbar * S / m, az = CZ * qbar * S / m;
  f->thrustAccel[0] = thrust / m / FeetPerUnit;
  f->thrustAccel[1] = f->thrustAccel[2] = 0;
  a->longitudinalG = ax / Gravity;
  a->lateralG = ay / Gravity;
  // Body z points down, so lift is negative and level flight gives a load factor near 1.
  a->loadFactor = -az / Gravity;

  // 21: g sounds, every sub-step while the load lasts.
  if (Player(a))
    if (int sound = GSoundFor(a->loadFactor, Settings.FlightModelLevel)) Play(sound, a, 0);

  // 22: derivatives.
  const float du = r * v - q * w - Gravity * sTh + ax;
  // Body axes run forward, right and down. The rate products come from the turning frame, and
  // gravity is split by pitch and roll.
  const float dv = p * w - r * u + Gravity * sPhi * cTh + ay;
  const float dw = q * u - p * v + Gravity * cPhi * cTh + az;
  f->aeroAccel[0] = du / FeetPerUnit;
  f->aeroAccel[1] = dv / FeetPerUnit;
  f->aeroAccel[2] = dw / FeetPerUnit;
  const float dV = (u * du + v * dv + w * dw) / Vf;
  const float uw = u * u + w * w;
  const float dAlpha = uw > 0 ? (u * dw - w * du) / uw * RadToDeg : 0.0f;
  const float dBeta = (Vf * dv - v * dV) * RadToDeg / (cb * Vf * Vf);
  const float turn = q * sPhi + r * cPhi;
  a->rates[2] = p + std::tan(a->pitch) * turn;
  a->rates[1] = q * cPhi - r * sPhi;
  a->rates[0] = turn / cTh;
  RotateAttitude(a, p * dt, q * dt, r * dt);
  const float* ci = md->inertiaCoeffs;
  const float qS = qbar * S;
  const float dp = (ci[0] * r + ci[1] * p) * q + qS * b * (ci[2] * Cl + ci[3] * Cn);
  const float dq = ci[4] * p * r + ci[5] * (r * r - p * p) + qS * c * ci[6] * Cm;
  const float dr = (ci[7] * p - ci[1] * r) * q + qS * b * (ci[3] * Cl + ci[8] * Cn);
  // Uses the snapshot of speed, flow angles and attitude, so accelerations from this sub-step
  // reach the world velocity in the next one. A velocity written from outside is replaced here;
  // speed, alpha and beta must change with it.
  a->velocity[0] = (u * sPsi * cTh + v * (sPhi * sTh * sPsi + cPhi * cPsi) + w * (cPhi * sTh * sPsi - sPhi * cPsi)) /
                   FeetPerUnit;
  a->velocity[1] = (u * sTh - v * sPhi * cTh - w * cPhi * cTh) / FeetPerUnit;
  a->velocity[2] = (u * cPsi * cTh + v * (sPhi * sTh * cPsi - cPhi * sPsi) + w * (cPhi * sTh * cPsi + sPhi * sPsi)) /
                   FeetPerUnit;

  // 23: integration.
  float alpha = alpha0 + dAlpha * dt;
  float beta = beta0 + dBeta * dt;
  // Must follow the integration: the next sub-step's envelope test and cosines rely on folded
  // angles.
  WrapFlowAngles(&alpha, &beta);
  f->alpha = alpha;
  f->beta = beta;
  f->speedChange = dV / FeetPerUnit;
  a->speed = V + dV / FeetPerUnit * dt;
  f->indicatedAirspeed = a->speed * std::sqrt(AirDensity / SeaLevelDensity);
  f->rollRate = p + dp * dt;
  f->yawRate = r + dr * dt;
  f->pitchRate = q + dq * dt;
  if (Settings.FlightModelLevel > 3) ApplyStoreMoments(a, dt);

  // 24: torque of the stopped propeller and of the twin jets on r.
  if (a->engineCount <= 1 && a->engineKind != 2) {
    const float* row = FindAircraftShapeRow(subtype);
    if (row) {
      // Lever from the centre to the nose, where the propeller drag acts in a sideslip; 4.448
      // turns pounds-force into newtons.
      const float nose = row[RowFuselageZ] + row[RowFuselageHalfLength];
      f->yawRate += 4.448f * propDrag * qbar * S * (nose / ObjectScale) * std::sin(beta0 * DegToRadFine) * dt / md->iyy;
    }
  } else if (subtype == SubtypeME262 && a->engineCount > 1) {
    // The engines sit on opposite sides, so equal thrust cancels and the loss of one leaves a yaw.
    for (int i = 0; i < a->engineCount && i < 4; ++i)
      f->yawRate += a->engines[i].thrust * 4.45f * (i == 0 ? -2.44f : 2.44f) * dt / md->iyy;
  }

  // 25-27: position, stall warning, buffet clock.
  for (int i = 0; i < 3; ++i) a->position[i] += a->velocity[i] * dt;
  StallWarning(a, alpha0);
  BuffetTick(a, dt);
  return 0;
}
