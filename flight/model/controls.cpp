/*
 * Turns stick, throttle and rudder input into surface, flap, slat and throttle positions that lag
 * behind their targets. ApplyControlInputs picks the source (joystick, frozen stick, the pilot
 * object's wanted values or neutral) and hands it to the manual or the assisted law. Both laws
 * take their targets from CommonTargets and move the controls through LagAll; the assisted one
 * first replaces the elevator target with the output of a pitch-rate controller. Buffet timers and
 * brake pressures are per-aircraft state advanced by their own calls, while the frozen stick is a
 * single module-wide latch.
 */
#include "flight/model/controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/world/entity_registry.h"
#include "core/input/force_feedback.h"
#include "core/base/random.h"
#include "core/text/settings.h"
#include "core/base/timer.h"
#include "flight/model/lookups.h"

namespace {

// Lag rates (1/s) of the surfaces and throttle, the flaps and the slats.
constexpr float SurfaceRate = 4.0f;
constexpr float FlapRate = 0.6666667f;
constexpr float SlatRate = 1.3333334f;

constexpr float AileronPerStep = -0.084313f;
constexpr float ElevatorPerStep = -0.098039f;

// While latched is nonzero the drawn values are reused, so the stick stays in one position instead
// of jumping at each call.
struct FrozenStick {
  int32_t latched;
  int32_t roll, pitch, throttle, rudder;
};
FrozenStick Frozen = {};

// Brain values (floats) truncated to an integer without overflow.
int32_t Truncate(float v) {
  // NaN fails every comparison, so the clamp below would let it through to an undefined integer
  // cast.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -1.0e9f, 1.0e9f));
}

// Targets of one control law before the lag: surfaces in degrees, throttle
// as lever position.
struct Targets {
  float aileron, elevator, rudder, throttle;
};

// The load on a deflected surface pulls it back toward neutral: the target
// loses r, which never carries it past zero on the target's own side.
float LoadRelief(float target, float position) {
  // With the surface at 10 degrees and DynamicPressure at 100, r is about 13.9, so a target of 15
  // drops to 1.1. Had r been 20, the min would cut it to 15 and leave a target of 0.
  float r = std::sin(position * 0.0174533f) * DynamicPressure * 0.8f;
  r = std::clamp(r, -20.0f, 20.0f);
  r = target > 0 ? std::min(r, target) : std::max(r, target);
  return target - r;
}

// The rates amount to time constants of about 0.25 s for the surfaces and throttle, 0.75 s for the
// slats and 1.5 s for the flaps.
void LagAll(AircraftEntity* a, const Targets& t, float flapSetting, float slatTarget, float dt) {
  a->aileron = LagControl(a->aileron, t.aileron, SurfaceRate, dt);
  a->elevator = LagControl(a->elevator, t.elevator, SurfaceRate, dt);
  a->rudder = LagControl(a->rudder, t.rudder, SurfaceRate, dt);
  a->flapAngle = LagControl(a->flapAngle, flapSetting, FlapRate, dt);
  a->slatAngle = LagControl(a->slatAngle, slatTarget, SlatRate, dt);
  a->throttle = LagControl(a->throttle, t.throttle, SurfaceRate, dt);
}

float IndicatedAirspeed(const AircraftEntity* a) { return a->flightState ? a->flightState->indicatedAirspeed : 0; }

// The altitude curve of the assisted elevator limit, 0 for the types that
// have none.
int AltitudeCurve(int32_t subtype) {
  switch (subtype) {
    case SubtypeP51: return 8;
    case SubtypeP38: return 10;
    case SubtypeP47: return 13;
    case SubtypeBF109: return 7;
    case SubtypeME262: return 12;
    case SubtypeFW190: return 11;
    case SubtypeSPITFIRE: return 14;
    default: return 0;
  }
}

// Targets shared by both laws: aileron, rudder (with its load relief for
// the player), throttle; the elevator as the manual law has it.
Targets CommonTargets(const AircraftEntity* a, int32_t roll, int32_t pitch, int32_t throttle, int32_t rudder,
                      bool relief) {
  Targets t;
  t.aileron = AileronPerStep * static_cast<float>(StickResponse(roll));
  t.elevator = ElevatorPerStep * static_cast<float>(StickResponse(pitch));
  t.rudder = ElevatorPerStep * static_cast<float>(StickResponse(rudder));
  t.throttle = ThrottleTarget(throttle);
  if (relief) t.rudder = LoadRelief(t.rudder, a->rudder);
  return t;
}

}  // namespace

// Dead zone up to 24, then a gentle slope to 174 and a steep one beyond: 100 gives 22, 175 gives
// 45 and 256 gives 257. The curve is odd, so both stick directions respond alike.
int32_t StickResponse(int32_t axis) {
  // Widened to 64 bits because the most negative 32-bit value has no positive counterpart.
  int64_t x = axis < 0 ? -static_cast<int64_t>(axis) : axis;
  float v;
  if (x <= 24)
    return 0;
  else if (x <= 174)
    v = static_cast<float>(x - 25) * 0.3f;
  else
    v = 45.0f + static_cast<float>(x - 175) * 2.625f;
  int32_t r = static_cast<int32_t>(std::min(v, 1.0e9f));
  return axis < 0 ? -r : r;
}

// The axis runs backwards: 255 is closed (0), 0 gives about 0.5 and -256 gives 511/512, nearly
// full.
float ThrottleTarget(int32_t axis) { return static_cast<float>(255 - axis) * 0.001953125f; }

// Midpoint-style step: the rate is taken from a position a third of the way along a plain Euler
// step. With rate 4 and dt 0.05, a move from 0 toward 10 covers about 1.87, where Euler would give
// 2. The result stays between position and target as long as dt * rate is below 3.
float LagControl(float position, float target, float rate, float dt) {
  float mid = position + 0.333f * dt * rate * (target - position);
  return position + dt * rate * (target - mid);
}

void ApplyControlInputs(SimEntity* aircraft, float dt) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a) return;
  if (IsLocalPlayerAircraft(a) && !PlayerAutopilotOn()) {
    StickInput stick{};
    CopyJoystickState(&stick);
    PilotController* pilot = PilotOf(a);
    if (!pilot || pilot->IsActive()) {
      // The law is chosen through a function pointer, so the two must keep identical parameter
      // lists.
      auto law = AssistedControlsOn == 1 ? AssistedControls : ManualControls;
      law(a, stick.x, stick.y, stick.throttle, stick.rudder, a->flapSetting, a->slatTarget, dt);
      return;
    }
    // An inactive pilot gets the manual law whatever the assistance setting, so no pitch-rate
    // controller steadies the aircraft.
    FreezeStickOfIncapacitatedPilot(&stick, a);
    ManualControls(a, stick.x, stick.y, stick.throttle, stick.rudder, a->flapSetting, a->slatTarget, dt);
    return;
  }
  // Reached by the other aircraft and by the player's own under autopilot; the wanted values use
  // the same axis scale as the joystick.
  if (PilotController* pilot = PilotOf(a)) {
    AssistedControls(a, Truncate(pilot->wantedRoll), Truncate(pilot->wantedPitch), Truncate(pilot->wantedThrottle),
                     Truncate(pilot->wantedRudder), pilot->wantedFlap, a->slatTarget, dt);
    return;
  }
  // With no pilot object the surfaces, flaps and slats go to neutral, and axis 128 sets the
  // throttle to about a quarter.
  ManualControls(a, 0, 0, 128, 0, 0, 0, dt);
}

StickInput* FreezeStickOfIncapacitatedPilot(StickInput* out, SimEntity* aircraft) {
  if (!out) return out;
  PilotController* pilot = PilotOf(AsAircraftEntity(aircraft));
  // Time left on the timer means a centred stick, not a frozen one, and drops the latch so that
  // the next freeze draws new values.
  if (pilot && pilot->activityTimer > 0) {
    out->x = out->y = out->throttle = out->rudder = 0;
    Frozen.latched = 0;
    return out;
  }
  if (!Frozen.latched) {
    Frozen.pitch = -std::max(RandomOneToN(256), 25);
    Frozen.roll = RandomOneToN(256);
    // At least 51 steps of roll lie well outside the dead zone of StickResponse, so the frozen
    // stick does deflect the ailerons, to one side or the other.
    if (Frozen.roll <= 50) Frozen.roll = 51;
    if (RandomOneToN(2) != 1) Frozen.roll = -Frozen.roll;
    Frozen.rudder = RandomOneToN(256);
    if (RandomOneToN(2) != 1) Frozen.rudder = -Frozen.rudder;
    // The throttle lever stays somewhere in its open half: -256 (full
    // power) to -1.
    Frozen.throttle = -RandomOneToN(256);
    Frozen.latched = 1;
  }
  out->x = Frozen.roll;
  out->y = Frozen.pitch;
  out->throttle = Frozen.throttle;
  out->rudder = Frozen.rudder;
  return out;
}

void ResetFrozenStick() { Frozen = {}; }

void ManualControls(SimEntity* aircraft, int32_t roll, int32_t pitch, int32_t throttle, int32_t rudder,
                    float flapSetting, float slatTarget, float dt) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a) return;
  const bool player = IsLocalPlayerAircraft(a);
  const bool relief = player && !PlayerAutopilotOn();
  Targets t = CommonTargets(a, roll, pitch, throttle, rudder, relief);
  // Only this law relieves the elevator; the assisted law computes its own elevator target and
  // would discard the result.
  if (relief) t.elevator = LoadRelief(t.elevator, a->elevator);
  if (player && ForceFeedbackReady() && Settings.FFFlightModel) {
    // The stick springs stiffen with airspeed above 150 mph.
    float mph = IndicatedAirspeed(a) * 3.275f * 0.6818f;
    // The gain reaches its limit of 100 at 530 mph; 250 mph gives 26.
    int gain = static_cast<int>(static_cast<float>(Truncate(std::max(0.0f, mph - 150.0f))) * 0.2631579f);
    gain = std::min(gain, 100);
    if (IntervalTickFlags[kTickOneSecond] && !PlayerAutopilotOn()) {
      TheForceEffects->SetGain(gain, FFSlotXSpring);
      TheForceEffects->SetGain(gain, FFSlotYSpring);
    }
  }
  LagAll(a, t, flapSetting, slatTarget, dt);
}

void AssistedControls(SimEntity* aircraft, int32_t roll, int32_t pitch, int32_t throttle, int32_t rudder,
                      float flapSetting, float slatTarget, float dt) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  if (!a) return;
  const bool player = IsLocalPlayerAircraft(a);
  Targets t = CommonTargets(a, roll, pitch, throttle, rudder, player && !PlayerAutopilotOn());

  // The pitch input demands a pitch rate; speed-scheduled gains turn the
  // rate error, alpha and the rate into an elevator demand.
  const float ias = IndicatedAirspeed(a);
  // The floor keeps at least 60 percent of the demanded pitch rate when the speed factor is low.
  const float c = std::max(ElevatorSpeedFactor(a), 0.6f);
  const float v = ias * 3.275f * 0.6818f;
  const float g1 = LookupCurve(a, v, 3), g2 = LookupCurve(a, v, 4), g3 = LookupCurve(a, v, 5);
  const float q = a->flightState ? a->flightState->pitchRate * 57.29578f : 0;
  const float curved = static_cast<float>(StickResponse(pitch));
  // At c = 1 a full positive input of 257 asks for about 30 degrees per second, a full negative
  // one for only about 13. q is in degrees per second too, so the difference is a true rate error.
  const float error = curved * (curved < 0 ? 0.049f : 0.1176f) * c - q;
  const float alpha = std::clamp(a->flightState ? a->flightState->alpha : 0.0f, -15.0f, 30.0f);
  const float demand = std::min(-(g1 * error + g3 * alpha + g2 * q), 9.5f);
  const int curve = AltitudeCurve(a->Subtype());
  const float height = a->position[1];
  const float d = curve ? LookupCurve(a, height * 3.275f, curve) : 1.0f;
  // The lower elevator limit eases with height and alpha: at height 3000 and alpha 10 it is 0.3 -
  // 11.5 + 0.5 = -10.7.
  const float lower = height * 0.0001f - 11.5f + 0.05f * alpha;
  // A factor above 1 stretches the limit as well, one up to 1 scales only the demand. With the
  // limit at -10.7 and a demand of -12, d = 1.2 gives -12.84 and d = 0.8 gives -9.6.
  if (d > 1.0f)
    t.elevator = demand >= lower ? d * demand : d * lower;
  else
    t.elevator = d * demand >= lower ? d * demand : lower;

  LagAll(a, t, flapSetting, slatTarget, dt);

  // Under the autopilot the stick springs follow the computer pilot's
  // stick.
  PilotController* pilot = PilotOf(a);
  if (player && PlayerAutopilotOn() && pilot && ForceFeedbackReady() && Settings.FFFlightModel &&
      Settings.UseForceFeedback && IntervalTickFlags[kTickEighthSecond]) {
    ForceTypeParams spring{};
    spring.coefficient = 7000;
    spring.saturation = 7000;
    spring.deadband = 500;
    spring.offset = Truncate(pilot->wantedRoll * 38.0f);
    TheForceEffects->SetParams(sizeof spring, &spring, FFSlotXSpring);
    spring.offset = Truncate(pilot->wantedPitch * 38.0f);
    TheForceEffects->SetParams(sizeof spring, &spring, FFSlotYSpring);
  }
}

int32_t StartBuffet(SimEntity* aircraft, float duration, float amplitude, float frequency, int32_t channel) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  BuffetRecord* b = a ? a->buffet : nullptr;
  // A running channel refuses a new start, so its time, amplitude and frequency stand until
  // BuffetTick ends it.
  if (!b || channel < 0 || channel > 2 || b->active[channel]) return 0;
  b->active[channel] = 1;
  b->timeLeft[channel] = duration;
  b->amplitude[channel] = amplitude;
  b->frequency[channel] = frequency;
  return 1;
}

void BuffetTick(SimEntity* aircraft, float dt) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  BuffetRecord* b = a ? a->buffet : nullptr;
  if (!b) return;
  for (int i = 0; i < 3; ++i) {
    if (!b->active[i]) continue;
    b->timeLeft[i] -= dt;
    // A channel with exactly 0 left stays active for one more tick.
    if (b->timeLeft[i] >= 0) continue;
    b->active[i] = 0;
    if ((a == PlayerEntity || IsLocalPlayerAircraft(a)) && ForceFeedbackReady()) TheForceEffects->StopSlot(FFSlotStall);
  }
}

float BuffetShake(const SimEntity* aircraft) {
  const auto* a = dynamic_cast<const AircraftEntity*>(aircraft);
  const BuffetRecord* b = a ? a->buffet : nullptr;
  if (!b || !b->active[1]) return 0;
  // The phase comes from the time left, so the shake runs down to zero phase as the buffet
  // expires. At frequency 2 with 0.125 s left the sine is 1 and the full amplitude is returned.
  return b->amplitude[1] * std::sin(b->timeLeft[1] * b->frequency[1] * 6.2831853f);
}

// Each call advances the stored pressures by dt, so call it once per sub-step. Without a flight
// state it returns before touching the outputs, which the caller must therefore have set.
void ComputeWheelBrakes(SimEntity* aircraft, float dt, float* leftFriction, float* rightFriction, float rudder) {
  AircraftEntity* a = AsAircraftEntity(aircraft);
  FlightState* f = a ? a->flightState : nullptr;
  if (!f) return;
  if (f->pitchRate > 0 || a->pitch > 0.087266462f) {
    // Rudder shifts the build-up from one wheel to the other: at 0.5 the left brake gains 20.83
    // per second and the right 45.83, against 33.33 each when centred. A large rudder value can
    // turn one rate negative, which the clamps at 0 catch.
    const float e = -25.0f * rudder;
    float& lp = f->leftBrakePressure;
    if (!f->leftBrakeOn)
      lp = 0;
    else if (lp < 100.0f)
      lp += dt * (33.33f + e);
    if (lp > 100.0f) lp = e >= 0 ? 100.0f : 100.0f + e;
    if (lp < 0) lp = 0;
    float& rp = f->rightBrakePressure;
    if (!f->rightBrakeOn)
      rp = 0;
    else if (rp < 100.0f)
      rp += dt * (33.33f - e);
    if (rp > 100.0f) rp = e > 0 ? 100.0f - e : 100.0f;
    if (rp < 0) rp = 0;
  } else {
    // The nose is coming down near level: applied brakes release.
    auto release = [dt](int32_t on, float& p) { p = on ? std::max(0.0f, p - 55.55f * dt) : 0.0f; };
    // From full pressure a held brake bleeds off in about 1.8 s; one that is not applied drops to
    // 0 at once.
    release(f->leftBrakeOn, f->leftBrakePressure);
    release(f->rightBrakeOn, f->rightBrakePressure);
  }
  constexpr float Rolling = 0.006125f, Braking = 0.75f - 0.006125f;
  // Friction runs linearly from 0.006125 at no pressure to 0.75 at 100; a pressure of 50 gives
  // about 0.378.
  if (leftFriction) *leftFriction = Rolling + f->leftBrakePressure * 0.01f * Braking;
  if (rightFriction) *rightFriction = Rolling + f->rightBrakePressure * 0.01f * Braking;
}
