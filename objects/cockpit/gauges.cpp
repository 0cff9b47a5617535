/*
 * Turns and slides the moving nodes of the cockpit models, so that needles, bars, sticks and the
 * gunsight reticle show the state of the player's aircraft. AnimateCockpitNode picks the family's
 * function, which first offers the node to the shared rules in Common and then switches on the
 * node's part id; the drivers compute an angle or offset and apply it through GX to the current
 * matrix. Slow needles keep their last value in one shared smoothing record, which advances with
 * each call and is cleared by ResetGaugeSmoothing. A missing aircraft or engine reads as a neutral
 * value.
 */
#include "objects/cockpit/gauges.h"

#include <algorithm>
#include <cmath>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/resources/shape_cache.h"
#include "core/world/entity_registry.h"
#include "core/world/armament.h"
#include "flight/model/flight_records.h"
#include "flight/model/lookups.h"
#include "gx/GX.h"
#include "objects/cockpit/cockpit_hooks.h"

// Declared ahead because Clock uses it before its definition further down.
static float HourHandAngle(int hour);

// The ammunition bar's vertical scale of the Bf 109 and Fw 190 bars: the
// rounds of the gun found by id in the aircraft's armament. A missing gun
// reads 0 rounds (the Fw 190 bars 418 and 421 try a second gun first); no
// aircraft reads the player's.
static float AmmoBarScale(int32_t family, int32_t partId, SimEntity* aircraft);

namespace {

constexpr float Pi = 3.14159265f;
constexpr float TwoPi = 6.28318531f;
constexpr float DegToRad = 0.017453292f;

// Part ids of the needles.
enum Needle : int32_t {
  AirSpeedNdl = 413,
  // The three altimeter ids must stay consecutive and start here, since Common uses the distance
  // from this id as an index into the vibration array.
  AltimeterTTNdl = 414,
  AltimeterHNdl = 415,
  AltimeterTNdl = 416,
  AmmoLft01Ndl = 417,
  AmmoLft02Ndl = 418,
  AmmoCtr01Ndl = 419,
  AmmoRgt01Ndl = 420,
  AmmoRgt02Ndl = 421,
  AmpsLftNdl = 422,
  AmpsNdl = 423,
  AmpsRgtNdl = 424,
  ArtifHorizonNdl = 425,
  BoostNdl = 426,
  BreakPressLftNdl = 427,
  BreakPressRgtNdl = 428,
  CarbAirLftNdl = 429,
  CarbAirNdl = 430,
  CarbAirRgtNdl = 431,
  ClockHNdl = 432,
  ClockMNdl = 433,
  ClockSNdl = 434,
  CoolLftNdl = 435,
  CoolNdl = 436,
  CoolRgtNdl = 437,
  CylHeadTempNdl = 438,
  DirectionTape = 439,
  DirectionAlfa = 440,
  EngRpmNdlL = 441,
  EngRpmNdlR = 442,
  RearLftNdl = 443,
  RearRgtNdl = 444,
  FrontLftNdl = 445,
  FrontRgtNdl = 446,
  FuelLftNdl = 447,
  FuelNdl = 448,
  FuelPresNdlL = 449,
  FuelPressNdl = 450,
  FuelPresNdlR = 451,
  FuelRgtNdl = 452,
  HydrolicNdl = 453,
  LandNdl01 = 454,
  LandingNdl02 = 455,
  EngPresNdlL = 456,
  ManifoldNdl = 457,
  EngPresNdlR = 458,
  LubPresNdl = 459,
  LubPresNdlL = 460,
  LubPresNdlR = 461,
  OilTempNdl = 462,
  OxigenRgtNdl = 463,
  OxygenNdl = 464,
  PropPitchVSINdl = 465,
  RadioCompasNdlS = 466,
  RadioCompasNdlL = 467,
  StickGrp = 468,
  SuctionNdl = 469,
  RpmNdl01 = 470,
  TachNdl = 471,
  RpmNdl02 = 472,
  TargetReticle = 473,
  TempNdl01 = 474,
  TempNdl = 475,
  TempNdl02 = 476,
  TurnNBankNdl = 477,
  TurboNdl = 478,
  TurboTTNdl = 479,
  VSINdl = 480,
  WheelGrp = 481,
  YokeGrp = 482,
};

// The smoothed needles, one value each.
struct Smoothing {
  // Grouped by family. The two-element arrays hold one value per engine, so the needles of a twin
  // settle independently.
  float p51FuelPress, p51Suction, p51Manifold;
  float p47Amps, p47FuelPress, p47Hydraulic, p47Manifold, p47Suction;
  float p38Amps[2], p38FuelPress, p38Hydraulic, p38Manifold[2], p38Suction;
  float me262FuelPress[2], me262Manifold[2];
  float bf109FuelPress, bf109Boost;
  float fw190FuelPress, fw190Boost, fw190GMeter;
  float spitFuelPress, spitBoost, spitManifold, spitSuction, spitTemperature;
  // The texture offsets of the heading tape's four corners. They share this record, so a reset
  // clears them too, and tapeFilled makes DirectionTapeNode write them again.
  float tapeOffsets[4];
  int32_t tapeFilled;
};
// One set for the whole program, which suffices because the needles show the player's aircraft
// alone.
Smoothing S{};

// The family functions read their aircraft from here and not from their parameter; only the
// ammunition bars use the aircraft passed in.
AircraftEntity* Player() { return AsAircraftEntity(PlayerEntity); }

// A random shake of width j around 0: none while paused or nearly still.
float Shake(const SimEntity* p, float jPerSpeed) {
  // The null test comes first because the later ones read the aircraft. With vibration 2 and speed
  // 100, Jitter asks for a width of 2 x 0.005 x 100 = 1 degree, so the needle moves up to half a
  // degree either way.
  if (!p || jPerSpeed == 0 || p->speed < 0.5f || TimeFactor == 0) return 0;
  const float j = jPerSpeed * p->speed;
  return RandomFloat(j) - j * 0.5f;
}
// The speed jitter in degrees of a needle with vibration v.
float Jitter(float v, const SimEntity* p) { return Shake(p, v * 0.005f); }

// Needle turns: minus is the usual sense (clockwise on the panel).
void Minus(float radians) { GXRotateZ(-radians); }
void Plus(float radians) { GXRotateZ(radians); }
// Despite the name, a non-zero reverse selects Minus, the usual sense, and zero selects Plus. Keep
// this in mind when reading the 0 and 1 arguments in the family functions.
void ByReverse(float radians, int reverse) { reverse ? Minus(radians) : Plus(radians); }

// Gives null without an aircraft or for an engine outside 0 to 3, so each caller tests the result
// and shows a resting value.
const AircraftEngine* Engine(const AircraftEntity* p, int engine) {
  return p && engine >= 0 && engine < 4 ? &p->engines[engine] : nullptr;
}
float Ias(const AircraftEntity* p) { return p && p->flightState ? p->flightState->indicatedAirspeed : 0.0f; }
float Alpha(const AircraftEntity* p) { return p && p->flightState ? p->flightState->alpha : 0.0f; }
float Rpm(const AircraftEntity* p, int engine) {
  const AircraftEngine* e = Engine(p, engine);
  return e ? e->rpm : 0.0f;
}
int Runs(const AircraftEntity* p, int engine) {
  const AircraftEngine* e = Engine(p, engine);
  return e && e->running;
}
// Tanks are counted from 1 here but stored from 0. There is no range check, so n must be at least
// 1 and within the array.
float Tank(const AircraftEntity* p, int n) { return p ? p->fuelTank[n - 1] : 0.0f; }
// Rounding down keeps the result from 0 up to 1 for negative input too: -0.25 gives 0.75, which
// keeps a turning hand continuous through zero.
float Fraction(float x) { return x - std::floor(x); }
float Clamp(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }
// One smoothing step: (target + weight x value) / (weight + 1).
float Smooth(float* value, float target, float weight) {
  *value = (target + weight * *value) / (weight + 1);
  // The larger the weight, the slower the needle: from 0 towards 1 with weight 50 the first call
  // gives 1/51, about 0.02. The step belongs to the call and not to elapsed time, so an extra call
  // moves the needle further.
  return *value;
}

// The drivers.
void RotateAirspeedNeedle(const AircraftEntity* p) { Minus(AirspeedNeedleAngle(Ias(p)) + Jitter(2, p) * DegToRad); }
void RotateSpeedNeedleKmh(const AircraftEntity* p) { Minus(SpeedNeedleKmhAngle(Ias(p))); }
// The reading is not limited, so fullScale must cover the largest value if the needle is to stay
// within its sweep. A tank holding 32.5 of 65 with a sweep of 103 turns it 51.5 degrees.
void RotateNeedle(const AircraftEntity* p, float value, float fullScale, float sweepDeg, int reverse, float v) {
  ByReverse((value / fullScale * sweepDeg + Jitter(v, p)) * DegToRad, reverse);
}
void RotateCylinderHeadNeedle(const AircraftEntity* p) {
  const AircraftEngine* e = Engine(p, 0);
  // The scale ends at 400, which is 85 degrees. An engine temperature of 285 becomes 275 and turns
  // the needle about 58 degrees; the shake starts only when the converted value passes 285.
  const float t = std::min(400.0f, (e ? e->temperature : 0) * 275.0f / 285.0f);
  float degrees = t * 0.0025f * 85.0f;
  if (t * 0.0025f > 0.7125f) degrees += Shake(p, 0.01f);
  Minus(degrees * DegToRad);
}
// With altitude set, each 1000 units of height add 25 to the engine temperature. The sum is capped
// at 300, the full sweep, and the needle trembles only above 275. A reading of 150 on a sweep of
// 125 gives 62.5 degrees.
void RotateTemperatureNeedle(const AircraftEntity* p, int engine, float sweepDeg, int reverse, float v, int altitude) {
  const AircraftEngine* e = Engine(p, engine);
  float t = e ? e->temperature : 0;
  if (altitude && p) t += 0.025f * p->position[1];
  t = std::min(300.0f, t);
  float degrees = t / 300.0f * sweepDeg;
  if (t / 300.0f > 275.0f / 300.0f) degrees += Jitter(v, p);
  ByReverse(degrees * DegToRad, reverse);
}
void RotateAltitudeTempNeedle(const AircraftEntity* p, int engine, float sweepDeg, int reverse, float v) {
  RotateTemperatureNeedle(p, engine, sweepDeg, reverse, v, 1);
}
void RotateEngineTempNeedle(const AircraftEntity* p, int engine, float sweepDeg, int reverse, float v) {
  RotateTemperatureNeedle(p, engine, sweepDeg, reverse, v, 0);
}
void RotateOilPressureNeedle(const AircraftEntity* p, int engine, float sweepDeg, int reverse, float v) {
  const AircraftEngine* e = Engine(p, engine);
  ByReverse(((e ? e->oilPressure : 0) / 200.0f * sweepDeg + Jitter(v, p)) * DegToRad, reverse);
}
// The Spitfire's gauge is a bar and not a needle, so the pressure becomes an upward shift: 200
// moves it 0.083 model units, 100 half as far.
void SlideOilPressureBar(const AircraftEntity* p) {
  const AircraftEngine* e = Engine(p, 0);
  float y = (e ? e->oilPressure : 0) / 200.0f * 0.083f;
  y += Shake(p, 0.00002075f);
  GXTranslate(0, y, 0);
}
void RotateFuelPressureNeedle(const AircraftEntity* p, int engine, float* s, float sweepDeg, int reverse, float v) {
  // Shows whether the engine runs, not a measured pressure: the target is a fixed share of about
  // 0.645, or 0 when stopped. On a sweep of 153 the needle settles near 99 degrees.
  const float target = Runs(p, engine) ? 4000.0f / 6200.0f : 0.0f;
  ByReverse((Smooth(s, target, 50) * sweepDeg + Jitter(v, p)) * DegToRad, reverse);
}
int EngineAlive(const AircraftEntity* p, int engine) {
  const AircraftEngine* e = Engine(p, engine);
  return e && e->running && e->damage < 100.0f;
}
void RotateSuctionNeedle(const AircraftEntity* p, int engine, float* s, float sweepDeg, float v) {
  const int on = EngineAlive(p, engine);
  // The weights differ on purpose of direction: with a live engine the needle creeps up with
  // weight 120, and after a failure it drops quickly with weight 10. On a sweep of 300 it settles
  // at 210 degrees.
  Minus((Smooth(s, on ? 0.7f : 0.0f, on ? 120.0f : 10.0f) * sweepDeg + Jitter(v, p)) * DegToRad);
}
void RotateAmmeterNeedle(const AircraftEntity* p, int engine, float* s) {
  // Here the smoothed value is already in degrees: 55 with a live engine, 0 otherwise.
  Minus((Smooth(s, EngineAlive(p, engine) ? 55.0f : 0.0f, 10) + Jitter(2, p)) * DegToRad);
}
void RotateFixedNeedle(const AircraftEntity* p, float angleDeg, int reverse, float v) {
  ByReverse((angleDeg + Jitter(v, p)) * DegToRad, reverse);
}
void TiltStickRoll(const AircraftEntity* p, float limitDeg) {
  // A control value of about 30 reaches the limit: with a limit of 10, an aileron of 15 gives 4.95
  // degrees. The shake is added after the clamp, so it can pass the limit slightly.
  float degrees = Clamp((p ? p->aileron : 0) * limitDeg * 0.033f, -limitDeg, limitDeg);
  degrees += Shake(p, 0.0025f);
  GXRotateZ(degrees * DegToRad);
}
void TiltStickPitch(const AircraftEntity* p, float limitDeg) {
  float degrees = Clamp((p ? p->elevator : 0) * limitDeg * 0.033f, -limitDeg, limitDeg);
  degrees += Shake(p, 0.00125f);
  GXRotateX(degrees * DegToRad);
}

// Rules several families share.
void Altimeter(const AircraftEntity* p, int32_t id, int metres, float v, float extra) {
  const float a = p ? (metres ? p->position[1] : p->position[1] * 3.275f) : 0.0f;
  // The factor is turns per unit of height, and Fraction drops the whole turns. At 12345 feet
  // AltimeterHNdl stands at 0.345 of a turn, AltimeterTNdl at 0.2345 and AltimeterTTNdl at
  // 0.12345.
  const float k = id == AltimeterTTNdl ? 0.00001f : id == AltimeterHNdl ? 0.001f : 0.0001f;
  Minus(TwoPi * Fraction(a * k) + extra + Jitter(v, p) * DegToRad);
}
void Horizon(const AircraftEntity* p, float v) {
  // Roll is applied before the pitch slide; the two do not commute, so keep their order.
  GXRotateZ((p ? p->roll : 0) + Jitter(v, p) * DegToRad);
  float pitch = WrapAngle(p ? p->pitch : 0);
  // A wrapped angle above half a turn means nose down, so a full turn is taken off to get a
  // negative pitch. One radian slides the horizon by 1/60 unit, and the clamp holds it from about
  // 85 degrees on.
  pitch = pitch > Pi ? (pitch - TwoPi) / 60.0f : pitch / 60.0f;
  GXTranslate(0, -Clamp(pitch, -0.02461f, 0.02461f), 0);
}
void Clock(const AircraftEntity* p, int32_t id, float v) {
  // Each hand moves in whole steps: the seconds are rounded down, and the hour hand stays put
  // within the hour.
  float a = id == ClockHNdl   ? HourHandAngle(MissionClock.hours)
            : id == ClockMNdl ? TwoPi * float(MissionClock.minutes) / 60.0f
                              : TwoPi * std::floor(MissionClock.seconds) / 60.0f;
  Minus(a + Jitter(v, p) * DegToRad);
}
// Fills w only when it returns non-zero. An absent aircraft, an empty hook and a missing waypoint
// all give 0, so callers must test before reading w.
int Waypoint(const AircraftEntity* p, float w[3]) {
  return p && CockpitHooks.currentWaypoint && CockpitHooks.currentWaypoint(PlayerEntity, w);
}
void RadioCompass(const AircraftEntity* p, int32_t id, float v) {
  float a = 0;
  float w[3];
  if (id == RadioCompasNdlS) a = p ? p->yaw : 0;
  else if (Waypoint(p, w)) a = std::atan2(w[0] - p->position[0], w[2] - p->position[2]);
  Minus(a + Jitter(v, p) * DegToRad);
}
void DirectionTapeNode(const AircraftEntity* p, ModelNode* node) {
  if (!S.tapeFilled) {
    const float offsets[4] = {0.0675f, -0.0675f, -0.0675f, 0.0675f};
    std::copy(offsets, offsets + 4, S.tapeOffsets);
    S.tapeFilled = 1;
  }
  // Heading becomes a texture coordinate: a yaw of a quarter turn wraps to 0.75, and the corners
  // get 0.8175 or 0.6825. The values are written absolutely, so nothing accumulates from frame to
  // frame.
  const float u = WrapAngle(-(p ? p->yaw : 0)) / TwoPi;
  TerrainMesh* m = node ? node->meshes : nullptr;
  if (!m || !m->vertices) return;
  for (int i = 0; i < 4 && i < m->vertexCount; ++i) m->vertices[i].textureU = u + S.tapeOffsets[i];
}
void Stick(const AircraftEntity* p) {
  TiltStickRoll(p, 10);
  TiltStickPitch(p, 10);
}
void ReticleLag(const AircraftEntity* p, float kx, float ky, float lx, float ly) {
  const float x = Clamp(-(p ? p->lateralG : 0) * kx, -lx, lx);
  // One g is taken off so that level flight leaves the reticle centred. With the P-51 values a
  // load of 5 shifts it by 4 x 0.0045, about 0.018 down, and the stop is at 0.03.
  const float y = Clamp(-((p ? p->loadFactor : 1) - 1) * ky, -ly, ly);
  GXTranslate(x, y, 0);
}
void Hydraulic(const AircraftEntity* p, float* s) {
  float load = 0;
  if (p) {
    // A leg counts only while it travels, strictly between 0 and 100, so gear fully up or down
    // adds nothing. The loads add up but are capped at 1, or 120 degrees: the third leg with
    // moving flaps gives 0.6 + 0.4 and reaches it.
    for (int leg = 0; leg < 2; ++leg)
      if (p->gearRetraction[leg] > 0 && p->gearRetraction[leg] < 100) load += 0.8f;
    if (p->gearRetraction[2] > 0 && p->gearRetraction[2] < 100) load += 0.6f;
    if (std::fabs(p->flapAngle - float(p->flapSetting)) > 0.5f) load += 0.4f;
  }
  Minus(120.0f * DegToRad * Smooth(s, std::min(load, 1.0f), 10));
}
void Manifold(const AircraftEntity* p, float* s, float offset, float span, float v) {
  const float target = Runs(p, 0) ? (p ? p->throttle : 0) + offset : 0.0f;
  Minus(Smooth(s, target, 50) * span + Jitter(v, p) * DegToRad);
}
void ManifoldByEngine(const AircraftEntity* p, int engine, float* s) {
  // Runs is false for a null aircraft, so the throttle is read only when there is one. Throttle
  // above 1 does not raise this reading.
  const float target = Runs(p, engine) ? std::min(p->throttle, 1.0f) + 0.45f : 0.0f;
  Minus(Smooth(s, target, 50) * Pi);
}
void Boost(const AircraftEntity* p, float* s, float span, float offset) {
  const float over = std::max(0.0f, Rpm(p, 0) - 2200.0f);
  // The reading grows with the square of the speed above 2200 rpm and is full at 2600: 2400 rpm
  // gives 200 x 200 x 0.00000625 = 0.25. With the Bf 109 values that settles at 0.25 x 180 + 110 =
  // 155 degrees.
  const float w = std::min(1.0f, over * over * 0.00000625f);
  float degrees = Smooth(s, w, 30) * span + offset;
  degrees += Shake(p, 0.01f);
  Minus(degrees * DegToRad);
}
void BankNeedle(const AircraftEntity* p) {
  float r = p ? p->roll : 0;
  // Near inverted flight the roll is folded back, so 3.0 reads as 0.14 and the needle returns
  // towards the centre. Between 30 and 150 degrees of roll it stays at its stop.
  if (r > 2.62f) r = 3.14f - r;
  if (r < -2.62f) r = -3.14f - r;
  Minus(Clamp(r, -0.5236f, 0.5236f) * 0.6f + Jitter(2, p) * DegToRad);
}
void TurnRate(const AircraftEntity* p, float factor) {
  float v = WrapAngle((p ? p->rates[0] : 0) * 0.67f);
  // Wrapped negative rates lie just below a full turn, so the limit of 0.4 is applied at both ends
  // of the circle. The factor must be a whole number: a rate of -0.3 is held as 2 pi - 0.3, and
  // only whole multiples of the full turn vanish in the rotation.
  if (v > 0.4f && v < Pi) v = 0.4f;
  else if (v >= Pi && v < TwoPi - 0.4f) v = TwoPi - 0.4f;
  GXRotateZ(-v * factor);
}
void VsiFeet(const AircraftEntity* p) { Minus(VsiFeetAngle(p ? p->velocity[1] : 0) + Jitter(2, p) * DegToRad); }
void LinearVsi(const AircraftEntity* p) {
  const float v = Clamp((p ? p->velocity[1] : 0) * 3.275f, -590.0f, 590.0f);
  Minus(v / 590.0f * Pi);
}
void VsiMetres(const AircraftEntity* p, int fw190) {
  static const float xs[] = {0, 5, 10, 20, 30, 40};
  static const float a[] = {0, 0.75f, 1.1f, 1.57f, 2.04f, 2.51f};
  static const float b[] = {0, 0.85f, 1.05f, 1.5f, 1.9f, 2.34f};
  const float vy = p ? p->velocity[1] : 0;
  const float v = fw190 ? Clamp(vy, -40.0f, 40.0f) : Clamp(vy, -25.0f, 39.5f);
  // The flag selects the Fw 190 table, its even range of 40 both ways and the jitter; the ME 262
  // stops at -25 and 39.5. On the ME 262 table a climb of 15 lies midway between 1.1 and 1.57 and
  // gives 1.335 radians.
  Minus(PiecewiseAngle(xs, fw190 ? b : a, 6, v) + (fw190 ? Jitter(2, p) * DegToRad : 0.0f));
}
void GlideSlope(const AircraftEntity* p) {
  float w[3];
  float a = 0;
  if (Waypoint(p, w)) {
    const float dx = w[0] - p->position[0], dz = w[2] - p->position[2];
    const float d = std::sqrt(dx * dx + dz * dz);
    // Straight over the waypoint the slope is vertical.
    a = d > 0 ? std::atan2((w[1] - p->position[1]) / d, 1.0f) : (w[1] >= p->position[1] ? Pi / 2 : -Pi / 2);
  }
  // The stops lie at 10.8 degrees. A waypoint 100 higher at a distance of 1000 gives about 5.7
  // degrees; without a waypoint the needle stays centred.
  Minus(Clamp(a, -0.06f * Pi, 0.06f * Pi));
}
void Localizer(const AircraftEntity* p) {
  float w[3];
  float a = 0;
  if (Waypoint(p, w)) a = p->yaw - std::atan2(w[0] - p->position[0], w[2] - p->position[2]);
  Minus(Clamp(a, -0.08f * Pi, 0.08f * Pi));
}
void AmmoBar(int32_t family, int32_t id, SimEntity* aircraft) { GXScale(1, AmmoBarScale(family, id, aircraft), 1); }

// The ids every family animates alike; 0 for another id.
// v: the vibration of the horizon and the clock, cv: of the radio compass.
int Common(const AircraftEntity* p, ModelNode* node, int metres, const float altimeterVibration[3], float v, float cv) {
  // The node is read without a test, so each family function rejects a null one first. Since this
  // runs before a family's own switch, an id handled here cannot be overridden there; the Fw 190
  // catches its special case ahead of the call.
  const int32_t id = node->partId;
  switch (id) {
    case AltimeterTTNdl:
    case AltimeterHNdl:
    case AltimeterTNdl: Altimeter(p, id, metres, altimeterVibration[id - AltimeterTTNdl], 0); return 1;
    case ArtifHorizonNdl: Horizon(p, v); return 1;
    case ClockHNdl:
    case ClockMNdl:
    case ClockSNdl: Clock(p, id, v); return 1;
    case RadioCompasNdlS:
    case RadioCompasNdlL: RadioCompass(p, id, cv); return 1;
    case DirectionTape: DirectionTapeNode(p, node); return 1;
    case StickGrp: Stick(p); return 1;
    default: return 0;
  }
}

}  // namespace

float PiecewiseAngle(const float* xs, const float* ys, int count, float value) {
  // Works on the magnitude and restores the sign at the end, so a table needs only its positive
  // half. The xs must ascend from 0; a magnitude beyond the last entry gives the last angle.
  const float x = std::fabs(value);
  float y = ys[count - 1];
  for (int i = 1; i < count; ++i)
    if (xs[i] >= x) {
      y = InterpolateLinear(xs[i - 1], ys[i - 1], xs[i], ys[i], x);
      break;
    }
  return value < 0 ? -y : y;
}

float AirspeedNeedleAngle(float indicatedAirspeed) {
  static const float mph[] = {0, 50, 100, 150, 200, 250, 300, 500, 700};
  static const float rad[] = {0, 0.3f, 1.1f, 1.85f, 2.6f, 3.4f, 4.2f, 5.15f, 6.15f};
  // The speed is converted to miles per hour and kept just inside the table's end. A speed of 100
  // becomes about 223, between 200 and 250, and gives about 2.97 radians.
  const float v = Clamp(indicatedAirspeed * 3.275f * 0.6818f, 0.0f, 699.5f);
  return PiecewiseAngle(mph, rad, 9, v);
}

float SpeedNeedleKmhAngle(float indicatedAirspeed) {
  const float kmh = std::min(750.0f, indicatedAirspeed * 3.6f);
  // The dial starts at 100 km/h, and slower flight rests the needle at 0. A speed of 100 m/s is
  // 360 km/h and turns it 130 degrees; the cap of 750 stops it at 325.
  return std::max(0.0f, TwoPi * (kmh - 100.0f) / 720.0f);
}

float VsiFeetAngle(float verticalSpeed) {
  static const float fpm[] = {0, 500, 1000, 2000, 4000, 6000};
  static const float rad[] = {0, 0.4f, 0.8f, 1.45f, 2.34f, 3.04f};
  // A climb of 5 m/s is 984 feet per minute and reads about 0.79 radians. The steps grow wider
  // towards the end, so small rates get more of the dial.
  return PiecewiseAngle(fpm, rad, 6, Clamp(verticalSpeed * 196.8f, -5999.5f, 5999.5f));
}

// Below 1600 rpm the needle rests at 0; 3000 rpm gives 1400 / 4500 x 630 = 196 degrees.
float SpitfireRpmAngle(float rpm) { return Clamp(rpm - 1600.0f, 0.0f, 4500.0f) / 4500.0f * 3.5f * Pi; }

float HourHandAngle(int hour) { return TwoPi * float(hour % 12) / 12.0f; }

float AmmoBarScale(int32_t family, int32_t partId, SimEntity* aircraft) {
  // The inset pass has no aircraft to give, so the player's is used there.
  if (!aircraft) aircraft = PlayerEntity;
  Armament* arm = aircraft ? aircraft->GetArmament() : nullptr;
  auto rounds = [arm](int32_t gun, int32_t fallback) -> float {
    GunNode* g = arm ? arm->FindGun(gun) : nullptr;
    if (!g && fallback >= 0 && arm) g = arm->FindGun(fallback);
    return g ? g->ammunition : 0.0f;
  };
  if (family == CockpitBF109) {
    // The small constant keeps an empty gun's bar from vanishing. With 150 rounds the left bar is
    // 0.05 + 0.91 x 0.5 = 0.505 high. An id without a bar returns 1, which leaves the node
    // unscaled.
    switch (partId) {
      case AmmoLft01Ndl: return 0.05f + 0.91f * rounds(1, -1) / 300.0f;
      case AmmoRgt01Ndl: return 0.05f + 0.91f * rounds(2, -1) / 300.0f;
      case AmmoCtr01Ndl: return rounds(0, -1) / 300.0f + 0.05f;
      default: return 1.0f;
    }
  }
  switch (partId) {
    case AmmoLft01Ndl: return rounds(3, -1) / 300.0f + 0.03f;
    case AmmoRgt01Ndl: return rounds(1, -1) / 300.0f + 0.03f;
    case AmmoLft02Ndl: return rounds(2, 6) / 300.0f + 0.03f;
    case AmmoRgt02Ndl: return rounds(0, 6) / 300.0f + 0.03f;
    default: return 1.0f;
  }
}

int P51AnimateCockpitNode(SimEntity*, ModelNode* node) {
  const AircraftEntity* p = Player();
  const float alt[3] = {2, 2, 2};
  if (!node) return 0;
  // A result of 1 means the id was handled, even when the node was left in place; 0 means it has
  // no rule in this family.
  if (Common(p, node, 0, alt, 0, 0)) return 1;
  switch (node->partId) {
    case AirSpeedNdl: RotateAirspeedNeedle(p); return 1;
    case CarbAirNdl: RotateAltitudeTempNeedle(p, 0, 50, 1, 2); return 1;
    case FuelLftNdl: RotateNeedle(p, Tank(p, 3), 65, 103, 0, 0); return 1;
    case FuelPressNdl: RotateFuelPressureNeedle(p, 0, &S.p51FuelPress, 153, 0, 2); return 1;
    case FuelRgtNdl: RotateNeedle(p, Tank(p, 1) + Tank(p, 2), 184, 103, 1, 0); return 1;
    case ManifoldNdl: Manifold(p, &S.p51Manifold, 0.4f, Pi, 2); return 1;
    case LubPresNdl: RotateOilPressureNeedle(p, 0, 170, 1, 2); return 1;
    case SuctionNdl: RotateSuctionNeedle(p, 0, &S.p51Suction, 300, 2); return 1;
    // The needle starts 7 degrees round the dial and covers 315 more up to 4500 rpm, so 3000 rpm
    // stands at 217 degrees before the jitter.
    case TachNdl: Minus(std::min(Rpm(p, 0), 4500.0f) / 4500.0f * 1.75f * Pi + 0.12217f + Jitter(2, p) * DegToRad); return 1;
    case TargetReticle: ReticleLag(p, 0.1f, 0.00454545f, 0.045f, 0.03f); return 1;
    case TempNdl: RotateEngineTempNeedle(p, 0, 125, 1, 2); return 1;
    case TurnNBankNdl: BankNeedle(p); return 1;
    case VSINdl: VsiFeet(p); return 1;
    default: return 0;
  }
}

int P47AnimateCockpitNode(SimEntity*, ModelNode* node) {
  const AircraftEntity* p = Player();
  const float alt[3] = {2, 2, 2};
  if (!node) return 0;
  if (Common(p, node, 0, alt, 2, 0)) return 1;
  switch (node->partId) {
    case AirSpeedNdl: RotateAirspeedNeedle(p); return 1;
    case AmpsNdl: RotateAmmeterNeedle(p, 0, &S.p47Amps); return 1;
    case CarbAirNdl: RotateAltitudeTempNeedle(p, 0, 40, 1, 2); return 1;
    case CylHeadTempNdl: RotateCylinderHeadNeedle(p); return 1;
    case FuelLftNdl: RotateNeedle(p, Tank(p, 2), 100, 103, 0, 0); return 1;
    case FuelPressNdl: RotateFuelPressureNeedle(p, 0, &S.p47FuelPress, 153, 0, 2); return 1;
    case FuelRgtNdl: RotateNeedle(p, Tank(p, 1), 205, 103, 1, 0); return 1;
    case HydrolicNdl: Hydraulic(p, &S.p47Hydraulic); return 1;
    case ManifoldNdl: Manifold(p, &S.p47Manifold, 0.4f, Pi, 2); return 1;
    case LubPresNdl: RotateOilPressureNeedle(p, 0, 170, 1, 2); return 1;
    case SuctionNdl: RotateSuctionNeedle(p, 0, &S.p47Suction, 300, 2); return 1;
    case TachNdl: Minus(std::min(Rpm(p, 0), 4500.0f) / 4500.0f * 1.75f * Pi + 0.12217f + Jitter(2, p) * DegToRad); return 1;
    case TargetReticle: ReticleLag(p, 0.0833333f, 0.004f, 0.064f, 0.04f); return 1;
    case TempNdl: RotateEngineTempNeedle(p, 0, 125, 1, 2); return 1;
    case TurnNBankNdl: BankNeedle(p); return 1;
    // Turns over and over with engine speed: 2500 rpm gives 1.65, and the fraction leaves 0.65 of
    // a turn. TurboTTNdl below uses the same product without dropping whole turns.
    case TurboNdl: Minus(TwoPi * Fraction(Rpm(p, 0) * 0.00066f) + Jitter(2, p) * DegToRad); return 1;
    case TurboTTNdl: Minus(0.087266462f + Rpm(p, 0) * 0.00066f * 1.7f + Jitter(2, p) * DegToRad); return 1;
    case VSINdl: VsiFeet(p); return 1;
    default: return 0;
  }
}

int P38AnimateCockpitNode(SimEntity*, ModelNode* node) {
  const AircraftEntity* p = Player();
  const float alt[3] = {0, 0, 0};
  if (!node) return 0;
  if (Common(p, node, 0, alt, 0, 0)) return 1;
  switch (node->partId) {
    case AirSpeedNdl: RotateAirspeedNeedle(p); return 1;
    case AmpsLftNdl: RotateAmmeterNeedle(p, 0, &S.p38Amps[0]); return 1;
    case AmpsRgtNdl: RotateAmmeterNeedle(p, 1, &S.p38Amps[1]); return 1;
    case CarbAirLftNdl: RotateAltitudeTempNeedle(p, 0, 40, 0, 2); return 1;
    case CarbAirRgtNdl: RotateAltitudeTempNeedle(p, 1, 40, 1, 2); return 1;
    case CoolLftNdl: RotateAltitudeTempNeedle(p, 0, 60, 0, 2); return 1;
    case CoolRgtNdl: RotateAltitudeTempNeedle(p, 1, 60, 1, 2); return 1;
    case DirectionAlfa: DirectionTapeNode(p, node); return 1;
    case RearLftNdl: RotateNeedle(p, Tank(p, 1), 93, 170, 1, 2); return 1;
    case RearRgtNdl: RotateNeedle(p, Tank(p, 2), 93, 170, 0, 2); return 1;
    case FrontLftNdl: RotateNeedle(p, Tank(p, 3), 60, 145, 1, 2); return 1;
    case FrontRgtNdl: RotateNeedle(p, Tank(p, 4), 60, 145, 0, 2); return 1;
    // Both fuel pressure needles show the second engine, from one value.
    case FuelPresNdlL:
    case FuelPresNdlR: RotateFuelPressureNeedle(p, 1, &S.p38FuelPress, 153, 0, 2); return 1;
    case HydrolicNdl: Hydraulic(p, &S.p38Hydraulic); return 1;
    case EngPresNdlL: ManifoldByEngine(p, 0, &S.p38Manifold[0]); return 1;
    case EngPresNdlR: ManifoldByEngine(p, 1, &S.p38Manifold[1]); return 1;
    case LubPresNdlL: RotateOilPressureNeedle(p, 0, 153, 1, 2); return 1;
    case LubPresNdlR: RotateOilPressureNeedle(p, 1, 153, 1, 2); return 1;
    case SuctionNdl: RotateSuctionNeedle(p, 0, &S.p38Suction, 160, 2); return 1;
    case RpmNdl01: Minus(std::min(Rpm(p, 0), 4500.0f) / 4500.0f * 1.75f * Pi); return 1;
    case RpmNdl02: Minus(std::min(Rpm(p, 1), 4500.0f) / 4500.0f * 1.75f * Pi); return 1;
    // Claims the id without moving the node, so the sight stays fixed in this cockpit.
    case TargetReticle: return 1;
    case TempNdl01: RotateEngineTempNeedle(p, 0, 125, 1, 2); return 1;
    case TempNdl02: RotateEngineTempNeedle(p, 1, 125, 1, 2); return 1;
    case TurnNBankNdl: TurnRate(p, 1); return 1;
    case VSINdl: LinearVsi(p); return 1;
    case WheelGrp: TiltStickRoll(p, 40); return 1;
    case YokeGrp: TiltStickPitch(p, 10); return 1;
    default: return 0;
  }
}

int ME262AnimateCockpitNode(SimEntity*, ModelNode* node) {
  const AircraftEntity* p = Player();
  const float alt[3] = {2, 0, 0};
  if (!node) return 0;
  if (Common(p, node, 1, alt, 0, 0)) return 1;
  switch (node->partId) {
    case AirSpeedNdl: RotateSpeedNeedleKmh(p); return 1;
    case EngRpmNdlL: Minus(std::min(Rpm(p, 0), 8750.0f) / 8750.0f * 0.65f * Pi); return 1;
    case EngRpmNdlR: Minus(std::min(Rpm(p, 1), 8750.0f) / 8750.0f * 0.65f * Pi); return 1;
    case FuelLftNdl: RotateNeedle(p, Tank(p, 3) + Tank(p, 4), 202.8f, 120, 1, 2); return 1;
    case FuelPresNdlL: RotateFuelPressureNeedle(p, 0, &S.me262FuelPress[0], 190, 1, 2); return 1;
    case FuelPresNdlR: RotateFuelPressureNeedle(p, 1, &S.me262FuelPress[1], 190, 1, 2); return 1;
    case FuelRgtNdl: RotateNeedle(p, Tank(p, 1) + Tank(p, 2), 475.2f, 120, 1, 2); return 1;
    case LandNdl01: GlideSlope(p); return 1;
    case LandingNdl02: Localizer(p); return 1;
    case EngPresNdlL: ManifoldByEngine(p, 0, &S.me262Manifold[0]); return 1;
    case EngPresNdlR: ManifoldByEngine(p, 1, &S.me262Manifold[1]); return 1;
    case LubPresNdlL: RotateOilPressureNeedle(p, 0, 300, 1, 2); return 1;
    case LubPresNdlR: RotateOilPressureNeedle(p, 1, 300, 1, 2); return 1;
    // These two readings are constants; only the jitter moves the needles.
    case OxigenRgtNdl: RotateFixedNeedle(p, 140, 1, 2); return 1;
    case OxygenNdl: RotateFixedNeedle(p, 180, 1, 2); return 1;
    case TargetReticle: GXTranslate(0.02, 0, 0); return 1;
    case TempNdl01: RotateEngineTempNeedle(p, 0, 100, 1, 2); return 1;
    case TempNdl02: RotateEngineTempNeedle(p, 1, 100, 1, 2); return 1;
    case VSINdl: VsiMetres(p, 0); return 1;
    default: return 0;
  }
}

int BF109AnimateCockpitNode(SimEntity* aircraft, ModelNode* node) {
  const AircraftEntity* p = Player();
  const float alt[3] = {0, 0, 0};
  if (!node) return 0;
  if (Common(p, node, 0, alt, 0, 0)) return 1;
  switch (node->partId) {
    case AirSpeedNdl: RotateSpeedNeedleKmh(p); return 1;
    case AmmoLft01Ndl:
    case AmmoCtr01Ndl:
    case AmmoRgt01Ndl: AmmoBar(CockpitBF109, node->partId, aircraft); return 1;
    case CoolNdl: RotateEngineTempNeedle(p, 0, 100, 1, 2); return 1;
    case DirectionAlfa: return 1;
    case FuelNdl: RotateNeedle(p, Tank(p, 1), 105.6f, 120, 1, 2); return 1;
    case FuelPressNdl: RotateFuelPressureNeedle(p, 0, &S.bf109FuelPress, 240, 1, 2); return 1;
    case LandNdl01: GlideSlope(p); return 1;
    case LandingNdl02: Localizer(p); return 1;
    case ManifoldNdl: Boost(p, &S.bf109Boost, 180, 110); return 1;
    case LubPresNdl: RotateOilPressureNeedle(p, 0, 300, 0, 2); return 1;
    case PropPitchVSINdl: Minus(-(Alpha(p) * 2) * DegToRad); return 1;
    case TachNdl:
      // The subtracted radian keeps the needle at rest up to about 534 rpm. Half scale, 1300 rpm,
      // gives 2.43 - 1 = 1.43 radians.
      Minus(std::max(0.0f, std::min(Rpm(p, 0), 2600.0f) / 2600.0f * 1.55f * Pi - 1) + Jitter(2, p) * DegToRad);
      return 1;
    case TargetReticle: GXTranslate(-0.015, -0.01, 0); return 1;
    case TurnNBankNdl: TurnRate(p, 1); return 1;
    case VSINdl: LinearVsi(p); return 1;
    default: return 0;
  }
}

int FW190AnimateCockpitNode(SimEntity* aircraft, ModelNode* node) {
  static const float rpmX[] = {0, 1000, 1500, 2000, 2500, 3000};
  static const float rpmY[] = {0, 0.2f, 0.75f, 1.8f, 2.8f, 3.8f};
  const AircraftEntity* p = Player();
  const float alt[3] = {2, 2, 2};
  if (!node) return 0;
  // Caught before Common so that this one hand gets its extra turn of 0.05 radians; the other two
  // altimeter hands take the shared path.
  if (node->partId == AltimeterHNdl) {
    Altimeter(p, AltimeterHNdl, 1, 2, 0.05f);
    return 1;
  }
  if (Common(p, node, 1, alt, 2, 2)) return 1;
  switch (node->partId) {
    case AirSpeedNdl: RotateSpeedNeedleKmh(p); return 1;
    case AmmoLft01Ndl:
    case AmmoLft02Ndl:
    case AmmoRgt01Ndl:
    case AmmoRgt02Ndl: AmmoBar(CockpitFW190, node->partId, aircraft); return 1;
    case BoostNdl: Boost(p, &S.fw190Boost, 220, 110); return 1;
    case CoolNdl: RotateEngineTempNeedle(p, 0, 100, 1, 2); return 1;
    case FuelNdl: RotateNeedle(p, Tank(p, 1) + Tank(p, 2), 138.6f, 120, 1, 2); return 1;
    case FuelPressNdl: RotateFuelPressureNeedle(p, 0, &S.fw190FuelPress, 240, 1, 2); return 1;
    // The needle is level at 6 degrees of alpha of either sign and turns 5 degrees for each
    // further one, so 10 gives 20.
    case LandNdl01: Minus((std::fabs(Alpha(p)) - 6) * 5 * DegToRad); return 1;
    case LubPresNdl: RotateOilPressureNeedle(p, 0, 300, 0, 2); return 1;
    case OxygenNdl: {
      // In this cockpit the OxygenNdl id shows the load factor. A load of 1 smooths towards 0 and
      // leaves the needle at its rest angle of -1.8 radians; higher loads turn it further
      // negative.
      const float s = Smooth(&S.fw190GMeter, (1 - (p ? p->loadFactor : 1)) / 7.0f, 50);
      Plus(s * 0.45f * Pi - 1.8f + Jitter(2, p) * DegToRad);
      return 1;
    }
    case TachNdl:
      Minus(PiecewiseAngle(rpmX, rpmY, 6, Clamp(Rpm(p, 0), 0.1f, 2599.9f)) + Jitter(2, p) * DegToRad);
      return 1;
    case TargetReticle: return 1;
    case VSINdl: VsiMetres(p, 1); return 1;
    default: return 0;
  }
}

int SPITFIREAnimateCockpitNode(SimEntity*, ModelNode* node) {
  const AircraftEntity* p = Player();
  const float alt[3] = {2, 0, 0};
  if (!node) return 0;
  if (Common(p, node, 0, alt, 0, 0)) return 1;
  switch (node->partId) {
    case AirSpeedNdl: {
      const float mph = Clamp(Ias(p) * 3.275f * 0.6818f, 0.0f, 699.5f);
      // The dial starts at 60 mph and runs 1.7 turns to 480, so 270 mph stands at 0.85 of a turn.
      Minus(Clamp((mph - 60.0f) * (TwoPi * 1.7f) / (480.0f - 60.0f), 0.0f, TwoPi * 1.7f));
      return 1;
    }
    case BoostNdl: Boost(p, &S.spitBoost, 160, 0); return 1;
    case BreakPressLftNdl:
    case BreakPressRgtNdl: RotateFixedNeedle(p, 100, 0, 2); return 1;
    case CoolNdl: RotateEngineTempNeedle(p, 0, 240, 1, 2); return 1;
    case FuelNdl: RotateNeedle(p, Tank(p, 1) + Tank(p, 2) + Tank(p, 3), 134.7f, 78, 0, 2); return 1;
    case FuelPressNdl: RotateFuelPressureNeedle(p, 0, &S.spitFuelPress, 300, 1, 2); return 1;
    case ManifoldNdl: Manifold(p, &S.spitManifold, 0.5f, 1.4f * Pi, 0); return 1;
    case LubPresNdl: SlideOilPressureBar(p); return 1;
    case OilTempNdl: RotateEngineTempNeedle(p, 0, 300, 1, 2); return 1;
    case OxigenRgtNdl: RotateFixedNeedle(p, 295, 1, 2); return 1;
    case OxygenNdl: {
      const float feet = p ? p->position[1] * 3.275f : 0.0f;
      // The flow reading rises from 0 at 5000 feet to 215 degrees at 40000 and holds outside that
      // range; 22500 feet gives 107.5.
      RotateFixedNeedle(p, Clamp((feet - 5000.0f) / 35000.0f, 0.0f, 1.0f) * 215.0f, 1, 2);
      return 1;
    }
    case SuctionNdl: RotateSuctionNeedle(p, 0, &S.spitSuction, 300, 2); return 1;
    case TachNdl: Minus(SpitfireRpmAngle(Rpm(p, 0))); return 1;
    case TargetReticle: ReticleLag(p, 0.0833333f, 0.0047619f, 0.064f, 0.04f); return 1;
    case TempNdl: {
      const AircraftEngine* e = Engine(p, 0);
      const float t = std::min(6200.0f, e ? e->thrust + e->rpm : 0.0f);
      Minus(Smooth(&S.spitTemperature, t / 6200.0f, 180) * 0.62f * Pi + 0.15f);
      return 1;
    }
    case TurnNBankNdl: TurnRate(p, 2); return 1;
    case VSINdl: LinearVsi(p); return 1;
    case WheelGrp: TiltStickRoll(p, 20); return 1;
    case YokeGrp: TiltStickPitch(p, 10); return 1;
    default: return 0;
  }
}

// A family code without a cockpit gives 0 and touches nothing.
int AnimateCockpitNode(int32_t family, SimEntity* aircraft, ModelNode* node) {
  switch (family) {
    case CockpitP47: return P47AnimateCockpitNode(aircraft, node);
    case CockpitP51: return P51AnimateCockpitNode(aircraft, node);
    case CockpitP38: return P38AnimateCockpitNode(aircraft, node);
    case CockpitME262: return ME262AnimateCockpitNode(aircraft, node);
    case CockpitBF109: return BF109AnimateCockpitNode(aircraft, node);
    case CockpitFW190: return FW190AnimateCockpitNode(aircraft, node);
    case CockpitSPITFIRE: return SPITFIREAnimateCockpitNode(aircraft, node);
    default: return 0;
  }
}

// Needles start again from 0 and climb to their targets over the following calls.
void ResetGaugeSmoothing() { S = Smoothing{}; }
