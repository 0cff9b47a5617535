// The steering primitives, the canned manoeuvres and the two recoveries.
#include <algorithm>
#include <cmath>

#include "ai/pilot/combat_helpers.h"
#include "ai/pilot/pilot_brain.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/world/entity.h"
#include "flight/model/flight_records.h"

// Positive roll goes right and positive pitch pulls. Only row 0 chains: it rolls 1.17 right and
// then continues with row 1, which rolls 2.54 left. A positive decay, as in row 8, lets the stick
// ease off instead of steering.
const CannedManeuver CannedManeuverTable[CannedManeuverRows] = {
    {1.17f, 0.78f, 5.0f, 0, 1, 0},    {-2.54f, 0.78f, 5.0f, 1, 0, 0}, {0.0f, 0.55f, 3.5f, 2, 0, 0},
    {0.98f, 0.74f, 4.5f, 3, 0, 0},    {-1.0f, 0.74f, 4.5f, 4, 0, 0},  {0.28f, 0.44f, 3.5f, 5, 0, 0},
    {-0.48f, 0.44f, 3.5f, 6, 0, 0},   {-1.49f, 0.74f, 4.5f, 7, 0, 0}, {0.0f, 0.0f, 2.5f, 8, 0, 1},
    {0.0f, -0.35f, 3.5f, 9, 0, 0},    {-1.37f, 6.4f, 9.5f, 10, 0, 0}, {1.37f, 6.4f, 9.5f, 11, 0, 0},
    {0.0f, 1.67f, 4.5f, 12, 0, 0},    {-0.1f, 0.0f, 4.5f, 13, 0, 0},  {0.1f, 0.0f, 4.5f, 14, 0, 0},
    {0.0f, 0.15f, 3.5f, 15, 0, 0},    {0.0f, -0.15f, 3.5f, 16, 0, 0}, {0.0f, 0.0f, 0.0f, 17, 0, -1},
    {0.0f, 4.5f, 18.0f, 1, 0, 0},
};

namespace {

// Turns an angle still to go into stick: the limit of 250 is reached at about 0.98 radians, or 56
// degrees.
constexpr float StickPerRadian = 254.65543f;
constexpr float MphToMetres = 0.447f;
// Just under pi. A bank limit at or above this value means no limit at all.
constexpr float FullBank = 3.1415f;
constexpr float CruiseBank = 1.0471976f;
// Low aircraft may bank less: 50 m of height allows about 35 degrees, 85 m the 60 of CruiseBank,
// and from about 256 m FullBank is open.
constexpr float BankPerMetre = 0.01228f;
constexpr float DegToRad = 0.017452007f;

// The limit must not be negative, since std::clamp needs its lower bound at or below the upper.
float Clamp(float v, float limit) { return std::clamp(v, -limit, limit); }
// Adds n to a positive value and takes it from a negative one; 0 stays.
float PushFromZero(float v, float n) { return v > 0 ? v + n : v < 0 ? v - n : v; }
// want moves toward target at rate k.
void Lag(float* want, float target, float k) { *want += k * FrameTime * (target - *want); }

// Wider than InDogfight: a rocket run shares the combat bank and load limits of SteerToPoint but
// not the dogfight's throttle and flap rules.
bool InCombat(int32_t state) {
  return state == PilotTurnFight || state == PilotEnergyFight || state == PilotRocketAttack;
}
bool InDogfight(int32_t state) { return state == PilotTurnFight || state == PilotEnergyFight; }
// The bombers of the steering rules (the transport included).
bool SteersAsBomber(int32_t type) { return IsBomberType(type) || type == SubtypeC47; }

// Without a flight state the plain speed stands in, and the helpers below return 0, so the
// angle-of-attack recovery cannot start.
float Airspeed(const AircraftEntity* a) { return a->flightState ? a->flightState->indicatedAirspeed : a->speed; }
float AirspeedRate(const AircraftEntity* a) { return a->flightState ? a->flightState->speedChange : 0.0f; }
float Alpha(const AircraftEntity* a) { return a->flightState ? a->flightState->alpha : 0.0f; }
float BodyRollRate(const AircraftEntity* a) { return a->flightState ? a->flightState->rollRate : 0.0f; }
float BodyPitchRate(const AircraftEntity* a) { return a->flightState ? a->flightState->pitchRate : 0.0f; }
float HeightAboveGround(const AircraftEntity* a) {
  return a->position[1] - EntityTerrainHeight(a->position, nullptr, a->id);
}
// True above 16.2 degrees. Recover holds on until 13.5, and the gap keeps the mode from flickering
// at the threshold.
bool AngleOfAttackHigh(const AircraftEntity* a) { return Alpha(a) / 18.0f > 0.9f; }

// The height an aircraft needs to pull out of what it is doing: the turn
// radius at 4 g of its speed plus a margin, once its lift points below the
// horizon (banked past 90 degrees) or its path dives steeply. 0 while the
// flight path and the lift keep it clear of the ground.
float PullOutHeight(const AircraftEntity* a, float rollAhead) {
  // Tests the bank both now and after the roll still to come, so a manoeuvre that will end
  // inverted is caught before it starts.
  const bool liftDown = std::cos(a->roll) < 0.0f || std::cos(a->roll + rollAhead) < 0.0f;
  // A quarter of the speed going downward is a dive of about 14.5 degrees.
  const bool diving = a->velocity[1] < -0.25f * a->speed;
  if (!liftDown && !diving) return 0.0f;
  // At 100 m/s the radius is about 255 m, so 355 m are needed.
  return a->speed * a->speed / (4.0f * 9.8f) + 100.0f;
}

// Switching off works only once the heat is above 0.9. HoldTargetSpeed asks for it in each call,
// and a boost already running carries on until then.
void SwitchBoost(AircraftEntity* a, bool on) {
  if (a->Subtype() != SubtypeBF109 || !a->aeroModel) return;
  if (on && a->aeroModel->boostReserve > 0) a->aeroModel->boostActive = 1;
  if (!on && a->aeroModel->boostHeat > 0.9f) a->aeroModel->boostActive = 0;
}

}  // namespace

// Runs the recovery within the same frame, so a caller must return on true or it would overwrite
// the recovery's wants. The aircraft must exist, as both callers check.
bool PilotBrain::RecoveryTakesOver(bool pursuit) {
  AircraftEntity* a = Aircraft();
  // These states are excused from the terrain test only, as they have to come close to the ground;
  // the angle-of-attack test below applies to all.
  bool exempt = state == PilotTakeOff || state == PilotReturnToBase || state == PilotDestroyed;
  if (!pursuit) exempt = exempt || step == 10 || (state == PilotGroundAttack && (step == 1 || step == 7));
  if (!exempt && TerrainLookAhead() != 0) {
    controlMode = ControlTerrainPullUp;
    Recover();
    return true;
  }
  if (AngleOfAttackHigh(a)) {
    controlMode = ControlUnload;
    Recover();
    return true;
  }
  return false;
}

// Banks in proportion to the heading error and sets the pitch from the climb angle and the height
// still to gain. The wants are written outright here, whereas PursueToPoint moves them gradually.
void PilotBrain::SteerToPoint(float) {
  AircraftEntity* a = Aircraft();
  if (!a || RecoveryTakesOver(false)) return;
  const int32_t type = a->Subtype();
  const bool bomber = SteersAsBomber(type);
  const float* v = a->velocity;
  float bearing, elevation, distance;
  ComputeBearing(Vector3{a->position[0], a->position[1], a->position[2]},
                 Vector3{steerPoint[0], steerPoint[1], steerPoint[2]}, &bearing, &elevation, &distance);
  // Measured from the direction of flight, not from the nose, so sideslip does not show up as a
  // heading error.
  const float e = WrapPi(bearing - std::atan2(v[0], v[2]));
  // More than 18 degrees off counts as correcting, and in combat more than 9.
  int mode = (std::fabs(e) > 0.31415f || (InCombat(state) && std::fabs(e) > 0.157075f)) ? ControlCorrecting
                                                                                           : ControlSteady;
  // Held to 7 degrees, so the fourfold gain below asks for at most 28 degrees of bank.
  const float ec = Clamp(e, 0.12217f);
  const float bankWanted = WrapPi(4.0f * ec);

  float limit = (IsFighterType(type) && InCombat(state)) ? FullBank : CruiseBank;
  limit = std::min(limit, BankPerMetre * HeightAboveGround(a));
  const float roll = WrapPi(a->roll);
  float r = bankWanted - roll;
  // Already past the limit and still asked to roll outward: turn the command back to the limit.
  if (roll > limit && r > 0) r = limit - roll;
  if (roll < -limit && r < 0) r = -limit - roll;
  const float p = BodyRollRate(a);
  // Seconds to reach the bank at the present roll rate; not rolling at all
  // counts as far away.
  const float t = p != 0 ? r / p : (r != 0 ? INFINITY : 0.0f);
  // Rolling the wrong way or banked too far gets a strong correction. Otherwise the time left
  // decides: far off doubles the command, and close in it reverses to brake the roll. With 0.3 to
  // go at 0.4 a second, t is 0.75 and r becomes -0.3.
  if (t < 0 || std::fabs(bankWanted) < std::fabs(roll))
    r = Clamp(6.0f * r, 0.75f);
  else if (t >= 1)
    r = 2.0f * r;
  else if (t >= 0.5f)
    r = -r;
  else
    r = -0.5f * r;
  wantedRoll = Clamp(r * StickPerRadian, 250.0f);
  wantedRudder = Clamp(PushFromZero(ec * 381.98312f, 15.0f), 200.0f);

  const float horizontal = std::hypot(v[0], v[2]);
  // Outside take-off the height is to be reached after a third of the way: 3000 m at 100 m/s gives
  // 9.9 seconds. The floor of 5 avoids violent pitch near the point.
  float time = horizontal > 0 ? distance / horizontal * (state == PilotTakeOff ? 1.0f : 0.33f) : 999.9f;
  time = std::max(time, 5.0f);

  const float alpha = Alpha(a) * DegToRad;
  float f = elevation + alpha, k = 1.0f;
  // A climb above 15 degrees with the speed forecast below 76 in five seconds is cut to 10
  // degrees, or 5 for a bomber. k fades the height term as well: f at 0.3618 leaves half of it.
  if (f > 0.2618f && Airspeed(a) + 5.0f * AirspeedRate(a) < 76.0f && !InDogfight(state)) {
    k = std::max(0.0f, 1.0f - 5.0f * (f - 0.2618f));
    f = (bomber ? 0.0873f : 0.1745f) - alpha;
  }
  // Bombers are not sent down steeper than 20 degrees.
  if (bomber) f = std::max(f, -0.34907f);
  const float pathError = WrapPi(f - std::atan2(v[1], horizontal));
  if (std::fabs(pathError) > 0.5236f && k == 1.0f) mode = ControlCorrecting;
  if (InDogfight(state) && (pathError > 0.1745f || pathError < -0.05235f)) mode = ControlCorrecting;
  // The gain grows as the error vanishes, so small errors do not linger: an error of 0.01 is
  // multiplied by 4, one of 0.03 by 1.
  float s = (1.0f + std::max(0.0f, (0.03f - std::fabs(pathError)) * 150.0f)) * pathError;
  if (s < 0) s *= 1.5f;
  s = std::clamp(s, -0.275f, 0.175f);
  // The sine term holds the pitch back while a large roll command is in progress, since a pull
  // would then turn the path the wrong way.
  float pitch = (1.0f - std::sin(std::min(std::fabs(r), 1.57f))) *
                ((steerPoint[1] - (a->position[1] + v[1] * time)) * k / (std::min(time, 200.0f) * 100.0f) + s) *
                1066.3696f;
  pitch = Clamp(pitch, 190.0f);
  // The load limit is 3.4 in combat and 1.7 otherwise. Going over it trims the pitch by at most
  // five percent.
  const float load = (InCombat(state) ? 4.0f : 2.0f) * 0.85f;
  if (a->loadFactor > load) pitch *= 1.0f - 0.05f * std::min(1.0f, (a->loadFactor - load) / 3.0f);
  wantedPitch = PushFromZero(pitch, 14.0f);
  controlMode = mode;
}

// Rolls until the point lies above the canopy in the aircraft's own frame, then pulls it down to
// the nose. The wants drift toward their targets with frame time, so the routine needs to run in
// successive frames.
void PilotBrain::PursueToPoint(float gLimit) {
  AircraftEntity* a = Aircraft();
  if (!a || RecoveryTakesOver(true)) return;
  const float dt = FrameTime;
  const Attitude att{a->yaw, a->pitch, a->roll};
  Vector3 d{steerPoint[0] - a->position[0], steerPoint[1] - a->position[1], steerPoint[2] - a->position[2]};
  Vector3 b;
  RotateIntoFrame(att, d, &b);
  const float yawOff = std::atan2(b.x, b.z), pitchOff = std::atan2(b.y, b.z);
  // Steady within 15 degrees of the nose, but in a dogfight within 2 degrees in pitch.
  const int mode = (std::fabs(yawOff) <= 0.2617917f && std::fabs(pitchOff) <= 0.2617917f &&
                    !(InDogfight(state) && std::fabs(pitchOff) > 0.03491f))
                       ? ControlSteady
                       : ControlCorrecting;
  // Aim above the point by what gravity takes while turning onto it.
  d.y += std::fabs(b.x) / (gLimit + 0.25f);
  RotateIntoFrame(att, d, &b);

  // The roll that brings the point overhead: 0 when it is already above, a quarter turn when it is
  // level to the right.
  float r = std::atan2(b.x, b.y);
  if (b.y < 0 && b.z > 0 && std::fabs(std::atan2(b.y, b.z)) < 0.2618f && std::fabs(std::atan2(b.x, b.z)) < 0.12217f)
    r = 0;  // just below the nose: no roll
  const int32_t type = a->Subtype();
  float limit = (SteersAsBomber(type) || type == SubtypeV1) ? CruiseBank : FullBank;
  limit = std::min(limit, BankPerMetre * HeightAboveGround(a));
  if (!(a->pitch >= 0.5236f || a->pitch <= -1.48353f || limit >= FullBank)) {
    // The bank this roll would end in. With roll 0.5, r 1.0 and a limit of 1.047, r is cut to
    // 0.547. If the end lies past inverted, the roll goes the other way round.
    const float w = a->roll + r;
    if (std::fabs(w) <= FullBank && std::fabs(w) > limit)
      r = (w > 0 ? limit : -limit) - a->roll;
    else if (std::fabs(w) > FullBank)
      r = r >= 0 ? r - 6.283f : r + 6.283f;
  }

  // Near 1 when no roll is left and 0 with a quarter turn to go. It holds back rudder and pull
  // until the wings are where they should be.
  const float c = 1.0f - std::fabs(std::sin(r));
  const float climbError = WrapPi(std::atan2(d.y, std::hypot(d.x, d.z)) - a->pitch);
  const float cp = std::cos(a->pitch);
  float rudder = c * c * climbError * StickPerRadian * cp * cp - wantedRudder;
  if (rudder * wantedRudder < 0) rudder *= 2.0f;
  // The rudder's range closes as the nose nears the vertical, where heading loses its meaning.
  wantedRudder = Clamp(wantedRudder + 2.5f * dt * rudder, 200.0f * std::fabs(cp));

  Lag(&wantedRoll, Clamp(r * StickPerRadian, 250.0f), 3.0f);
  wantedRoll = Clamp(wantedRoll, 250.0f);

  float q = std::atan2(b.y, b.z);
  // A point behind is reached by pulling, even if it lies below.
  if (b.z < 0) q = std::fabs(q);
  // The gain rises near the nose: q of 0.285 is multiplied by 1.5 and asks for about 177.
  const float target = Clamp((1.0f + std::max(0.0f, 0.785f - std::fabs(q))) * q * 413.81506f, 250.0f);
  float f = (target - wantedPitch) * std::sqrt(std::max(c, 0.0f));
  // Reversing the stick is not held back by the roll still to do, so an unwanted pull is released
  // promptly.
  if (wantedPitch * f < 0) f = target - wantedPitch;
  const float g = std::fabs(gLimit);
  // From half the limit upward the pull gives way to a load controller, which has taken over fully
  // 1 g later. With a limit of 8 this runs from 4 to 5 g, and above 8 the correction turns
  // negative and eases the stick.
  if (a->loadFactor > 0.5f * g && f > 0) {
    const float z = std::min(2.0f, std::max(0.0f, 2.0f * (a->loadFactor - 0.5f * g)));
    f = ((2.0f - z) * f + (gLimit - a->loadFactor) * z * c * c * 70.0f) * 0.5f;
  }
  wantedPitch = Clamp(wantedPitch + 3.0f * dt * f, 250.0f);
  controlMode = mode;
}

// Turns the point about the aircraft by the heading error again, at the same distance and height:
// 10 degrees right of the path becomes 20. A second call without a fresh point would double it
// once more.
void PilotBrain::LeadSteeringPoint() {
  AircraftEntity* a = Aircraft();
  if (!a) return;
  const float dx = steerPoint[0] - a->position[0], dz = steerPoint[2] - a->position[2];
  const float e = WrapPi(std::atan2(dx, dz) - std::atan2(a->velocity[0], a->velocity[2]));
  const float c = std::cos(e), s = std::sin(e);
  steerPoint[0] = a->position[0] + dx * c + dz * s;
  steerPoint[2] = a->position[2] + dz * c - dx * s;
}

void PilotBrain::HoldTargetSpeed() {
  AircraftEntity* a = Aircraft();
  if (!a) return;
  // Stopped engines are set running again for the computer pilot only.
  if (targetSpeed > 0 && !PlayerFlies())
    for (int i = 0; i < a->engineCount && i < 4; ++i)
      if (a->engines[i].running == 0) a->engines[i].running = 1;
  SwitchBoost(a, false);
  const float w = targetSpeed * MphToMetres;
  const float speed = Airspeed(a), rate = AirspeedRate(a);
  float c;
  // On the ground the correction is five times stronger when the wanted speed is near zero, which
  // brings the aircraft to a halt.
  if (state == 0 || state == PilotOnGround) {
    c = 2.0f * (speed - w);
    if (w < 1.0f) c *= 5.0f;
  } else if (InDogfight(state)) {
    c = 4.0f * (speed + 1.5f * rate - w);
  } else {
    // Looks ten seconds ahead by the present acceleration. At 100 gaining 1 a second with 105
    // wanted, c is +20: power comes off before the speed overshoots, as positive throttle means
    // idle.
    c = 4.0f * (speed + 10.0f * rate - w);
  }
  wantedThrottle = Clamp(wantedThrottle + c * FrameTime, 255.0f);
  wantedFlap = a->flapSetting;
  if (a->speed > 60.0f && a->flapSetting != 0 && state != PilotReturnToBase && !InDogfight(state)) {
    const float l = a->componentDamage[DamageLeftFlap], rr = a->componentDamage[DamageRightFlap];
    // Heavily damaged flaps stay down: both at 100 give 1.5, over the 0.95 mark, while one alone
    // gives 0.75 and can still be raised.
    float h = 0.75f * 0.0001f * (l * l + rr * rr);
    if (h < 0.25f) h = 0;
    if (h < 0.95f) {
      if (PilotHooks.raiseFlaps)
        PilotHooks.raiseFlaps(this);
      else
        a->flapSetting = 0;
    }
  }
}

// A row out of range changes nothing. Row 17 copies a time of 0, so the wanted heading has to be
// put into timeLeft after this call.
void PilotBrain::StartCannedManeuver(int row) {
  if (row < 0 || row >= CannedManeuverRows) return;
  const CannedManeuver& m = CannedManeuverTable[row];
  controlMode = ControlCanned;
  maneuverRow = row;
  rollToGo = m.rollToGo;
  pitchToGo = m.pitchToGo;
  timeLeft = m.timeLimit;
  chainFlag = m.chain;
  decayFlag = m.decay;
}

void PilotBrain::RunCannedManeuver() {
  AircraftEntity* a = Aircraft();
  if (!a) return;
  const float dt = FrameTime;
  // The steering point travels along, so no old point is left to chase afterwards. Free patrol has
  // no route to give it a new one and keeps its own.
  if (state != PilotFreePatrol)
    for (int k = 0; k < 3; ++k) steerPoint[k] = a->position[k];
  if (PlayerFlies()) return;
  const bool checked =
      !(state == PilotTakeOff || state == PilotReturnToBase || (state == PilotDestroyed && a->speed <= 90.0f));
  if (checked) {
    const float height = HeightAboveGround(a);
    const float bank = std::min(FullBank, BankPerMetre * height);
    // A manoeuvre that would pull the nose into the ground below the height
    // a pull-out needs is not flown: the pull-up rolls upright first.
    const bool intoTheGround = pitchToGo > 0 && height < PullOutHeight(a, rollToGo);
    if (TerrainLookAhead() != 0 || intoTheGround || (bank < FullBank && std::fabs(rollToGo + a->roll) > bank)) {
      controlMode = ControlTerrainPullUp;
      Recover();
      return;
    }
  }
  if (AngleOfAttackHigh(a)) {
    controlMode = ControlUnload;
    Recover();
    return;
  }
  // Must branch off before the countdown below, because this row keeps a heading in timeLeft.
  if (maneuverRow == HeadingTurnRow) {
    TurnToHeadingManeuver();
    return;
  }
  // Later lines override earlier ones, so rows 8 and 12 fly at 375 in whatever state.
  targetSpeed = 260.0f;
  if (state == PilotDestroyed || state == PilotReturnToBase) targetSpeed = 100.0f;
  if (state == PilotEnergyFight) targetSpeed = 310.0f;
  if (maneuverRow == 8 || maneuverRow == 12) targetSpeed = 375.0f;
  HoldTargetSpeed();

  timeLeft -= dt;
  // Time running out ends the manoeuvre with the roll or pitch unfinished, unless a chain has to
  // load its next row further down.
  if (!(timeLeft > 0)) {
    timeLeft = 0;
    controlMode = ControlCorrecting;
    if (!chainFlag) return;
  }
  if (decayFlag > 0) {
    // Halves the wants each second whatever the frame rate.
    const float keep = std::pow(0.5f, dt);
    wantedRoll *= keep;
    wantedPitch *= keep;
    wantedRudder *= keep;
    controlMode = ControlCanned;
    if (!chainFlag) return;
  }
  const float r = rollToGo, p = BodyRollRate(a);
  // The second term damps the roll, pushing back when the rate in radians a second exceeds the
  // angle still to go.
  Lag(&wantedRoll, Clamp(PushFromZero(StickPerRadian * r - 120.0f * (p - r), 20.0f), 250.0f), 2.5f);
  wantedRoll = Clamp(wantedRoll, 250.0f);
  // Counts down by the roll the aircraft really made, not by what the stick asked for.
  rollToGo -= p * dt;
  int next = std::fabs(rollToGo) > 0.087f ? ControlCanned : ControlCorrecting;

  const float pull = 541.14276f * pitchToGo;
  // Lifts weak pulls: 100 gets half as much again, then 20 on top, giving 170. From 200 upward
  // nothing is added.
  const float m = pull > 0 ? std::max(0.0f, (200.0f - pull) * 0.005f) : std::max(0.0f, (pull + 200.0f) * 0.005f);
  const float target = Clamp(PushFromZero(pull * (1.0f + m), 20.0f), 250.0f);
  const float level = 1.0f - std::sin(std::min(std::fabs(r), 1.57f));
  Lag(&wantedPitch, target, 2.5f * level * level);
  wantedPitch = Clamp(wantedPitch, 250.0f);
  if (std::fabs(pitchToGo) > 0.087f) next = ControlCanned;
  pitchToGo -= BodyPitchRate(a) * dt;

  if (next == ControlCanned && timeLeft > 0) {
    controlMode = ControlCanned;
    return;
  }
  // Reached when roll and pitch are within about 5 degrees or time is up. The number of the new
  // row comes from its id, which equals its index in rows 0 to 17.
  if (chainFlag && maneuverRow + 1 < CannedManeuverRows) {
    const CannedManeuver& row = CannedManeuverTable[maneuverRow + 1];
    rollToGo = row.rollToGo;
    pitchToGo = row.pitchToGo;
    timeLeft = row.timeLimit;
    chainFlag = row.chain;
    maneuverRow = row.id;
    decayFlag = CannedManeuverTable[row.id].decay;
    next = ControlCanned;
  }
  controlMode = next;
}

void PilotBrain::TurnToHeadingManeuver() {
  AircraftEntity* a = Aircraft();
  if (!a) return;
  const int32_t type = a->Subtype();
  if (enemyAircraft) {
    if (IsBomberType(type)) {
      if (type != SubtypeAR234 && PilotHooks.gunners) PilotHooks.gunners(this);
    } else if (type != SubtypeC47 && type != SubtypeV1) {
      if (!PlayerFlies()) SwitchBoost(a, true);
      // A fighter leaves the turn by chance, not at first sight. Think reaches the engage routine
      // only because the canned mode is dropped; the rest of this frame's turn is still flown.
      if (ChanceThisFrame(0.1f)) {
        state = PilotEngage;
        step = 0;
        tactic = 0;
        controlMode = ControlSteady;
        if (!PlayerFlies() && !CarriesJetRockets(a) && PilotHooks.jettisonStores) PilotHooks.jettisonStores(a);
      }
    }
  }
  targetSpeed = 230.0f;
  const float e = WrapPi(timeLeft - a->yaw);
  // Within 5 degrees the heading counts as reached.
  if (std::fabs(e) <= 0.087266462f) {
    controlMode = ControlSteady;
    return;
  }
  const float bank = e < 0 ? -0.5236f : 0.5236f;
  HoldTargetSpeed();
  rollToGo = bank - a->roll;
  const float r = rollToGo, p = BodyRollRate(a);
  const float s = 1.0f - std::sin(std::min(std::fabs(r), 1.57f));
  Lag(&wantedRoll,
      Clamp(PushFromZero(StickPerRadian * r - 120.0f * (p - r), 20.0f) * std::max(1.0f, 2.5f * s), 250.0f), 2.5f);
  wantedRoll = Clamp(wantedRoll, 250.0f);
  // True within about 12 degrees of the wanted bank. The pitch then only stops climb or sink:
  // sinking at 3 m/s asks for a pull of 50.
  if (s > 0.7854f) {
    const float q = -10.0f * a->velocity[1];
    const float target = Clamp(PushFromZero(q * (1.0f + std::max(0.0f, (20.0f - std::fabs(q)) * 0.025f)), 20.0f), 250.0f);
    Lag(&wantedPitch, target, 2.5f * s * s);
  } else {
    Lag(&wantedPitch, 0.0f, 2.5f);
  }
  wantedPitch = Clamp(wantedPitch, 250.0f);
}

// controlMode tells which of the two recoveries runs, so it has to be set before the call. The
// mode for the next frame is written at the end.
void PilotBrain::Recover() {
  AircraftEntity* a = Aircraft();
  if (!a) return;
  const float dt = FrameTime;
  int next = ControlCorrecting;
  if (controlMode == ControlTerrainPullUp) {
    // Held until the path is clear and the aircraft is no longer headed for
    // the ground below the height it needs to pull out.
    const bool low = HeightAboveGround(a) < PullOutHeight(a, 0.0f);
    next = TerrainLookAhead() != 0 || low ? ControlTerrainPullUp : ControlCorrecting;
    targetSpeed = 150.0f;
    HoldTargetSpeed();
    const float roll = WrapPi(a->roll), c = std::cos(roll);
    Lag(&wantedRoll, Clamp(-roll * 222.82349f, 250.0f), 3.0f);
    // Upright: pull, the harder the closer to wings level. Past 90 degrees of
    // bank a pull would aim at the ground: roll first, the stick eased
    // forward, so the nose does not drop further while the wings come round.
    if (c > 0)
      Lag(&wantedPitch, 250.0f, 3.0f * std::sqrt(c));
    else
      Lag(&wantedPitch, 60.0f * c, 6.0f);
  } else {
    // The roll and rudder are centred and a pull fades by a quarter each second, while a push is
    // left as it is, since it already lowers the angle.
    next = Alpha(a) / 18.0f > 0.75f ? ControlUnload : ControlCorrecting;
    wantedRoll = 0;
    wantedRudder = 0;
    if (wantedPitch > 0) wantedPitch *= std::pow(0.75f, dt);
  }
  wantedRoll = Clamp(wantedRoll, 250.0f);
  wantedPitch = Clamp(wantedPitch, 250.0f);
  // A rocket run keeps firing its pairs through the recovery.
  timer -= dt;
  // Step 7 arms and then releases a pair every 0.33 seconds, in either recovery, and moves to step
  // 3 once no rockets are left.
  if (step == 7 && timer < 0) {
    if (PilotHooks.armRocketPair) PilotHooks.armRocketPair(a);
    if (PilotHooks.releaseStores) PilotHooks.releaseStores(a);
    timer = 0.33f;
    if (!CarriesRockets(a)) step = 3;
  }
  controlMode = next;
}
