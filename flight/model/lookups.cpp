/*
 * Reads the aerodynamic coefficients of an aircraft from its AeroModel tables for the current
 * FlightState. A lookup scales an angle to grid units, StepOnAxis turns that into an entry, a
 * neighbour and a weight, and Interpolate or TwoAxis blends the table values. Outside the
 * tabulated flight range, lift, drag and pitching moment switch to plain trigonometric formulas.
 * Several lookups also read the shared tail angles and slipstream ratio, so those must already be
 * set for the same aircraft and sub-step. One-dimensional curves go through LookupCurve instead.
 */
#include "flight/model/lookups.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float AlphaScale = 0.2f;         // 5-degree alpha grid
constexpr float MomentScale = 0.33333334f;  // 3-degree pitching-moment grid
constexpr float FlapScale = 0.05988024f;    // 16.7-degree flap grid
constexpr float ElevatorScale = 0.083333336f;  // 12-degree elevator grid
constexpr float DegToRad = 0.017452f;

struct Context {
  AircraftEntity* a;
  const AeroModel* m;
  const FlightState* f;
};

// Both records are needed; when either is missing the lookups return 0.
bool Get(SimEntity* aircraft, Context* c) {
  c->a = AsAircraftEntity(aircraft);
  c->m = c->a ? c->a->aeroModel : nullptr;
  c->f = c->a ? c->a->flightState : nullptr;
  return c->m && c->f;
}

float Sign(float v) { return v < 0 ? -1.0f : 1.0f; }

// A table read along the alpha axis (alpha in degrees times `scale`).
float AlongAlpha(const float* table, float alpha, float scale) {
  return Interpolate(table, StepOnAxis(alpha * scale, -1, 8), 2);
}

// Two-axis lookup: along alpha in the selected table and its neighbour,
// then between the two.
float TwoAxis(const float* const* tables, const AxisStep& second, int tableOffset, float alpha, float scale) {
  float v0 = AlongAlpha(tables[second.k + tableOffset], alpha, scale);
  float v1 = AlongAlpha(tables[second.neighbour + tableOffset], alpha, scale);
  return v0 + (v1 - v0) * second.weight;
}

// 1 when both accumulators are 0, else 1 - min(1, (left + right) x scale).
float DamageFactor(float left, float right, float scale) {
  if (left == 0 && right == 0) return 1.0f;
  return 1.0f - std::min(1.0f, (left + right) * scale);
}

float TailplaneFactor(const AircraftEntity* a) {
  return DamageFactor(a->componentDamage[DamageLeftTailplane], a->componentDamage[DamageRightTailplane], 0.006666667f);
}

// The fixed curves of the assisted controls (3 to 5, by speed in mph) and
// the power factors by altitude in feet (7 to 14).
struct FixedCurve {
  int points;
  float x[9];
  float y[9];
};
#define ALTITUDES {0, 5000, 10000, 15000, 20000, 25000, 30000, 45000, 60000}
const FixedCurve FixedCurves[15] = {
    {0, {}, {}},
    {0, {}, {}},
    {0, {}, {}},
    {8, {0, 125, 175, 200, 300, 400, 500, 999.9f}, {0.5f, 3.3f, 3.75f, 4.0f, 5.0f, 4.45f, 2.0f, 0.0f}},
    {7, {0, 100, 200, 300, 400, 500, 999.9f}, {-0.7f, -0.55f, -0.4f, -0.35f, -0.3f, -0.3f, -0.2f}},
    {8, {0, 100, 150, 200, 250, 300, 400, 999.9f}, {-0.58f, -0.59f, -0.36f, -0.15f, -0.1f, -0.07f, -0.07f, -0.07f}},
    {0, {}, {}},
    {9, ALTITUDES, {1.17f, 1.1f, 1.0f, 0.45f, 0.38f, 0.32f, 0.25f, 0.2f, 0.01f}},
    {9, ALTITUDES, {1.17f, 1.1f, 1.02f, 0.87f, 0.68f, 0.52f, 0.38f, 0.2f, 0.01f}},
    {4, {0, 13450, 21000, 99999.9f}, {420, 240, 0, 0}},
    {9, ALTITUDES, {0.57f, 0.43f, 0.33f, 0.25f, 0.2f, 0.17f, 0.15f, 0.1f, 0.01f}},
    {9, ALTITUDES, {1.05f, 0.95f, 0.62f, 0.37f, 0.3f, 0.23f, 0.22f, 0.2f, 0.01f}},
    {9, ALTITUDES, {0.65f, 0.55f, 0.4f, 0.32f, 0.27f, 0.23f, 0.22f, 0.2f, 0.01f}},
    {9, ALTITUDES, {1.05f, 0.95f, 0.62f, 0.37f, 0.3f, 0.23f, 0.22f, 0.2f, 0.01f}},
    {9, ALTITUDES, {1.17f, 1.1f, 1.02f, 0.87f, 0.68f, 0.52f, 0.38f, 0.2f, 0.01f}},
};
#undef ALTITUDES

// The segment is searched from the start within the curve's points; at and
// beyond the last breakpoint the last value holds.
float CurveAt(const float* x, const float* y, int points, float v) {
  if (!x || !y || points < 2) return 0;
  // Written as a negated comparison so that NaN also ends here with the last value.
  if (!(v < x[points - 1])) return y[points - 1];
  int i = 0;
  while (i + 2 < points && x[i + 1] < v) ++i;
  float span = x[i + 1] - x[i];
  if (span == 0) return y[i];
  // Below the first breakpoint the first segment is extended, not held.
  return y[i] + (y[i + 1] - y[i]) * (v - x[i]) / span;
}

}  // namespace

// `lo` and `hi` bound the base entry, while the neighbour may lie one step further out, so tables
// need entries from lo - 1 to hi + 1. For 2.4 the result is entry 2, neighbour 3, weight 0.4; for
// -1.3 it is -1, -2 and 0.3. An `x` beyond the outer neighbour gives a weight above 1, which
// extrapolates: 12 with `hi` 8 gives weight 4.
AxisStep StepOnAxis(float x, int lo, int hi) {
  if (!(x == x)) x = 0;  // NaN reads the table at 0
  float t = std::trunc(x);
  t = std::clamp(t, static_cast<float>(lo), static_cast<float>(hi));
  AxisStep s;
  s.k = static_cast<int>(t);
  float d = x - t;
  s.neighbour = d >= 0 ? s.k + 1 : s.k - 1;
  s.weight = std::fabs(d);
  return s;
}

float Interpolate(const float* v, const AxisStep& s, int offset) {
  float a = v[s.k + offset];
  return a + (v[s.neighbour + offset] - a) * s.weight;
}

// Falls linearly from 1 at the first speed to 0 at the second: with 400 and 600, a speed of 500
// gives 0.5. Above the second speed it turns negative and reverses the elevator's effect. `a` must
// not be null.
float ElevatorSpeedFactor(const AircraftEntity* a) {
  const AeroModel* m = a->aeroModel;
  float ias = a->flightState ? a->flightState->indicatedAirspeed : 0;
  if (!m || ias <= m->elevatorSpeeds[0]) return 1.0f;
  float range = m->elevatorSpeeds[1] - m->elevatorSpeeds[0];
  return range != 0 ? (m->elevatorSpeeds[1] - ias) / range : 0.0f;
}

float LookupLiftWithElevator(SimEntity* aircraft) {
  Context c;
  if (!Get(aircraft, &c)) return 0;
  const float alpha = c.f->alpha;
  float value;
  if (alpha > 45.0f || alpha < -10.0f) {
    float s = std::sin(alpha / 57.29578f);
    // The square loses the sign of alpha, so the branch supplies it: 90 degrees gives -10, -30
    // degrees gives 2.5.
    value = (alpha > 45.0f ? -10.0f : 10.0f) * s * s;
  } else {
    const float* dmg = c.a->componentDamage;
    float b = TailplaneFactor(c.a);
    float w = DamageFactor(dmg[DamageLeftWing], dmg[DamageRightWing], 0.005f);
    // The result is in 12-degree steps, so 12 degrees of elevator on an undamaged, slow aircraft
    // is 1. Wing damage counts squared and tailplane damage cubed.
    float e = c.a->elevator * w * w * ElevatorSpeedFactor(c.a) * b * b * b * ElevatorScale;
    if (alpha > 15.0f && c.f->rollRate > 1.0f) e *= 0.5f;
    value = TwoAxis(c.m->cz, StepOnAxis(e, -1, 1), 2, std::clamp(alpha, -10.0f, 45.0f), AlphaScale);
  }
  return value * std::max(0.0f, 1.0f - c.f->beta / 57.29578f);
}

float LookupPitchMomentWithElevator(SimEntity* aircraft) {
  Context c;
  if (!Get(aircraft, &c)) return 0;
  const float alpha = c.f->alpha;
  // Beyond the tables the moment opposes the flow angle at the tail, and the elevator has no say.
  if (alpha > 45.0f || alpha < -25.0f) return -std::sin(TailAlpha / 57.29578f);
  float b = TailplaneFactor(c.a);
  float e = c.a->elevator * ElevatorSpeedFactor(c.a) * b * b * b * ElevatorScale;
  return TwoAxis(c.m->cm, StepOnAxis(e, -1, 1), 2, alpha, MomentScale);
}

float LookupFlapDrag(SimEntity* aircraft, float flapDegrees) {
  Context c;
  if (!Get(aircraft, &c)) return 0;
  // Flap tables start at 0 degrees in steps of about 16.7. A setting of 8.35 is clamped to step 1
  // with neighbour 0 and weight 0.5, midway between the first two tables.
  return TwoAxis(c.m->cxFlap, StepOnAxis(flapDegrees * FlapScale, 1, 4), 0, c.f->alpha, AlphaScale);
}

float LookupFlapLift(SimEntity* aircraft, float flapDegrees) {
  Context c;
  if (!Get(aircraft, &c)) return 0;
  return TwoAxis(c.m->czFlap, StepOnAxis(flapDegrees * FlapScale, 1, 4), 0, c.f->alpha, AlphaScale);
}

float LookupRollFromSideslip(SimEntity* aircraft) {
  Context c;
  if (!Get(aircraft, &c)) return 0;
  const float alpha = c.f->alpha, beta = c.f->beta;
  if (alpha < -90.0f || alpha > 90.0f || beta < -65.0f || beta > 65.0f) return 0;
  // The tables cover only one side, by the size of beta in 5-degree steps, and the sign is put
  // back afterwards. A beta of -12 blends tables 2 and 3 with weight 0.4 and negates the result.
  return Sign(beta) * TwoAxis(c.m->clBeta, StepOnAxis(std::fabs(beta) * 0.2f, 1, 5), 0, alpha, AlphaScale);
}

float LookupRollFromAileron(SimEntity* aircraft) {
  Context c;
  if (!Get(aircraft, &c)) return 0;
  // Here beta keeps its sign: table 3 is zero sideslip, with 10 degrees between tables. At 15
  // degrees tables 4 and 5 are averaged. Aileron deflection is not part of the result.
  return TwoAxis(c.m->clAileron, StepOnAxis(c.f->beta * 0.1f, -2, 2), 3, c.f->alpha, AlphaScale);
}

float LookupYawFromAileron(SimEntity* aircraft) {
  Context c;
  if (!Get(aircraft, &c)) return 0;
  return TwoAxis(c.m->cnAileron, StepOnAxis(c.f->beta * 0.1f, -2, 2), 3, c.f->alpha, AlphaScale);
}

float LookupRollFromRudder(SimEntity* aircraft) {
  Context c;
  if (!Get(aircraft, &c)) return 0;
  // The rudder works in the flow at the tail, so the tail angles replace alpha and beta, and the
  // slipstream ratio scales the result.
  float v = TwoAxis(c.m->clRudder, StepOnAxis(TailBeta * 0.1f, -2, 2), 3, TailAlpha, AlphaScale);
  v *= std::cos(TailAlpha * DegToRad) * std::cos(TailBeta * DegToRad) * SlipstreamRatio;
  return v < 0 ? 0.0f : v;
}

float LookupYawFromSideslip(SimEntity* aircraft) {
  Context c;
  if (!Get(aircraft, &c)) return 0;
  float beta = std::clamp(TailBeta, -60.0f, 60.0f);
  float v = TwoAxis(c.m->cnBeta, StepOnAxis(std::fabs(beta) * 0.2f, 1, 5), 0, TailAlpha, AlphaScale);
  return Sign(TailBeta) * v * SlipstreamRatio;
}

float LookupYawFromRudder(SimEntity* aircraft) {
  Context c;
  if (!Get(aircraft, &c)) return 0;
  float beta = std::clamp(TailBeta, -45.0f, 45.0f);
  float v = TwoAxis(c.m->cnRudder, StepOnAxis(beta * 0.1f, -2, 2), 3, TailAlpha, AlphaScale);
  // Limiting the angle to 90 degrees keeps this cosine from turning negative.
  return v * std::cos(TailBeta * DegToRad) * std::cos(std::clamp(TailAlpha, -90.0f, 90.0f) * DegToRad) *
         SlipstreamRatio;
}

// All nine tables share the 5-degree alpha grid, so one step serves them all. Without the records
// `out` is left untouched, and the caller must not count on it being filled.
void LookupRateDerivatives(SimEntity* aircraft, RateDerivatives* out) {
  Context c;
  if (!out || !Get(aircraft, &c)) return;
  AxisStep s = StepOnAxis(std::clamp(c.f->alpha, -45.0f, 60.0f) * AlphaScale, -1, 8);
  const AeroModel* m = c.m;
  out->cxq = Interpolate(m->cxq, s, 2);
  out->cyp = Interpolate(m->cyp, s, 2);
  out->cyr = Interpolate(m->cyr, s, 2);
  out->czq = Interpolate(m->czq, s, 2);
  out->clr = Interpolate(m->clr, s, 2);
  out->clp = Interpolate(m->clp, s, 2);
  out->cmq = Interpolate(m->cmq, s, 2);
  out->cnr = Interpolate(m->cnr, s, 2);
  out->cnp = Interpolate(m->cnp, s, 2);
}

float ComputeCX(SimEntity* aircraft) {
  Context c;
  if (!Get(aircraft, &c)) return 0;
  const float alpha = c.f->alpha;
  float value;
  if (alpha > 45.0f || alpha < -10.0f) {
    float r = alpha * 0.0174533f;
    // Between -90 and 90 degrees both signs give a negative value: 60 and -30 degrees each yield
    // about -0.74.
    value = (alpha > 45.0f ? -1.7f : 1.7f) * std::sin(r) * std::cos(r);
  } else {
    float b = TailplaneFactor(c.a);
    float e = ElevatorSpeedFactor(c.a) * c.a->elevator * b * b * b * ElevatorScale;
    value = TwoAxis(c.m->cx, StepOnAxis(e, -1, 1), 2, alpha, AlphaScale);
  }
  return value * std::fabs(std::cos(c.f->beta * 0.0174533f));
}

float ComputeCMZeroElevator(SimEntity* aircraft) {
  Context c;
  if (!Get(aircraft, &c)) return 0;
  const float alpha = c.f->alpha;
  if (alpha > 45.0f || alpha < -25.0f) return -std::sin(TailAlpha / 57.29578f);
  // Table 2 is the zero-elevator one, so subtracting this from LookupPitchMomentWithElevator
  // leaves the elevator's share.
  return AlongAlpha(c.m->cm[2], alpha, MomentScale);
}

float LookupCurve(SimEntity* aircraft, float x, int id) {
  if (id == 1 || id == 2 || id == 6) {
    AircraftEntity* a = AsAircraftEntity(aircraft);
    const AeroModel* m = a ? a->aeroModel : nullptr;
    if (!m) return 0;
    if (id == 1) return CurveAt(m->propCurve[0], m->propCurve[1], PropCurvePoints, x);
    if (id == 2) return CurveAt(m->engineCurve[0], m->engineCurve[1], EngineCurvePoints, x);
    return CurveAt(m->compressibilityCurve[0], m->compressibilityCurve[1], CompressibilityCurvePoints, x);
  }
  if (id < 3 || id > 14) return 0;
  const FixedCurve& c = FixedCurves[id];
  return CurveAt(c.x, c.y, c.points, x);
}

// Does not clamp, so an `x` outside the two points extrapolates. `x0` and `x1` must differ.
float InterpolateLinear(float x0, float y0, float x1, float y1, float x) {
  return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
}
