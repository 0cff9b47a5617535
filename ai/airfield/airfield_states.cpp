// Taxi, take-off and the return to base with the landing (see
// airfield_states.h).
#include "ai/airfield/airfield_states.h"

#include <algorithm>
#include <cmath>

#include "ai/airfield/traffic.h"
#include "ai/pilot/combat_helpers.h"
#include "ai/pilot/formation.h"
#include "ai/pilot/gear_flaps.h"
#include "ai/pilot/patrol.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "ai/pilot/waypoint_actions.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "flight/ground/slide.h"
#include "flight/ground/wheels.h"
#include "flight/model/controls.h"
#include "flight/model/flight_records.h"
#include "flight/model/fuel.h"

// Where an aircraft of that side flies when refused a landing (height 3048).
static void RefusalPoint(int side, float* out);

const float TaxiPointTable[8][3] = {
    {275, 0, 70},   {290, 0, 20},         {110, 0, 0},          {-310, 0, 0},
    {-770, 0, -13}, {-770, 0, 13}, {-3500, 175, -23}, {-3500, 155, 23},
};
const float ApproachPatternTable[7][3] = {
    {-300, 0, 0}, {350, 35, 0}, {3000, 275, 0}, {7000, 510, 200}, {6800, 510, 1750}, {4000, 610, 1550}, {3800, 610, 0},
};

namespace {

constexpr float MphPerUnit = 2.236f;
constexpr float HalfPi = 1.57079f;
constexpr float Sector = 0.5236f;  // 30 degrees either side of the nose
// Height of the aircraft's reference point over the ground below which a
// lander on its touchdown leg flares with the throttle closed.
constexpr float FlareHeight = 15.0f;
// The touchdown leg's descent: the sink rate wanted is a quarter of the
// height per second, between these bounds (m/s), so the path steepens no
// further than about 7 degrees high up and rounds out near the ground.
constexpr float SteepestSink = 5.0f, TouchdownSink = 0.6f;
// How far ahead along the centre line a lander on its touchdown leg steers.
constexpr float CentreLineLead = 500.0f;

struct Bearing {
  float heading;   // bearing - own heading, wrapped
  float ground;    // horizontal distance
  float bearing;   // world bearing
};

Bearing BearingTo(const AircraftEntity* a, const float* p) {
  float yaw = 0, pitch = 0, d = 0;
  ComputeBearing({a->position[0], a->position[1], a->position[2]}, {p[0], p[1], p[2]}, &yaw, &pitch, &d);
  return {WrapPi(yaw - a->yaw), d, yaw};
}

void Brakes(AircraftEntity* a, bool on) {
  FlightState* f = a->flightState;
  if (!f) return;
  f->leftBrakeOn = f->rightBrakeOn = on ? 1 : 0;
  if (on) ComputeWheelBrakes(a, FrameTime, nullptr, nullptr, 0);
}

bool IsTwin(int32_t type) { return type == SubtypeP38 || IsBomberType(type); }

// An airbase point from a taxi-table row; a twin's take-off rows lie 3
// further from the centre line.
void TaxiPoint(float* out, int airbase, int row, int32_t type, float extraX = 0) {
  float z = TaxiPointTable[row][2];
  if (row >= 4 && IsTwin(type)) z += z < 0 ? -3.0f : 3.0f;
  AirbasePoint(out, airbase, TaxiPointTable[row][0] + extraX, TaxiPointTable[row][1], z);
}

// Another aircraft within `range` inside the sector ahead.
bool SomeoneAhead(const AircraftEntity* a, float range) {
  for (SimEntity* o = FirstAircraft(); o; o = NextAircraft()) {
    if (o == a) continue;
    const float dx = o->position[0] - a->position[0], dy = o->position[1] - a->position[1],
                dz = o->position[2] - a->position[2];
    if (dx * dx + dy * dy + dz * dz >= range * range) continue;
    if (std::fabs(WrapPi(std::atan2(dx, dz) - a->yaw)) < Sector) return true;
  }
  return false;
}

// Stop for an aircraft within 45 ahead; creep at 1 mph once stopped when
// nobody is within 25.
void GiveWay(PilotBrain* b, AircraftEntity* a) {
  if (!SomeoneAhead(a, 45.0f)) return;
  b->targetSpeed = 0;
  Brakes(a, true);
  if (a->speed < 1.5f && !SomeoneAhead(a, 25.0f)) {
    b->targetSpeed = 1;
    Brakes(a, false);
  }
}

// Taxi speed and nose-wheel steering toward a point `e` off the nose: slow (13 mph) near or turning, else 25 mph; the brakes hold the
// speed.
void TaxiToward(PilotBrain* b, AircraftEntity* a, float e, bool slow, float straightGain) {
  const float mph = a->speed * MphPerUnit;
  if (slow) {
    b->targetSpeed = 13;
    Brakes(a, mph > 13);
    b->wantedRudder = std::clamp(e * 250.0f / 0.5236f, -250.0f, 250.0f);
  } else {
    b->targetSpeed = 25;
    Brakes(a, mph > 25);
    b->wantedRudder = e * straightGain;
  }
}

bool HumanFlown(const AircraftEntity* a) {
  return (a->flags & (EntityFlagPlayer | EntityFlagPlayerToo)) != 0 && !PlayerAutopilotOn();
}

void SetTakeoffFlaps(AircraftEntity* a) {
  if (a->flapSetting < 20) {
    LowerFlapsStep(a);
  } else if (a->flapSetting > 20) {
    RaiseFlaps(a);
    LowerFlapsStep(a);
  }
}

// The touchdown leg in the air: the lander follows the centre line from
// the short-final point through the roll-out point and beyond, never a
// point it could pass and have to turn back to.
void CentreLinePoint(PilotBrain* b, AircraftEntity* a, float* out) {
  float from[3], to[3];
  AirbasePoint(from, b->airbaseIndex, ApproachPatternTable[1][0], 0, ApproachPatternTable[1][2], false);
  AirbasePoint(to, b->airbaseIndex, ApproachPatternTable[0][0], 0, ApproachPatternTable[0][2], false);
  const float ux = to[0] - from[0], uz = to[2] - from[2], n = std::hypot(ux, uz);
  const float along = ((a->position[0] - from[0]) * ux + (a->position[2] - from[2]) * uz) / n + CentreLineLead;
  out[0] = from[0] + ux / n * along;
  out[2] = from[2] + uz / n * along;
  out[1] = EntityTerrainHeight(out, nullptr, a->id);
}

// The pitch on the touchdown leg flies a sink rate rather than a line to a
// point on the ground: aimed at the runway, a lander that arrives high
// dives ever more steeply at its aim point as it comes near, and a light one
// that floats arrives high. The sink asked shrinks with the height, so the
// path rounds out into the flare. The stick is shaped as the point
// steering's path law shapes it, three times as strong (holding a glide
// takes back pressure, and a weaker law sinks well past the rate it asks
// for), and eased in over a fraction of a second from the last frame's.
void FlyTouchdownPath(PilotBrain* b, AircraftEntity* a, float lastPitch) {
  const float height = a->position[1] - EntityTerrainHeight(a->position, nullptr, a->id);
  const float sink = std::clamp(0.25f * height, TouchdownSink, SteepestSink);
  const float horizontal = std::hypot(a->velocity[0], a->velocity[2]);
  const float error = std::atan2(-sink, horizontal) - std::atan2(a->velocity[1], horizontal);
  float s = (1.0f + std::max(0.0f, (0.03f - std::fabs(error)) * 150.0f)) * error;
  if (s < 0) s *= 1.5f;
  s = std::clamp(s, -0.275f, 0.175f);
  const float bank = std::min(std::fabs(WrapPi(a->roll)), 1.57f);
  const float stick = std::clamp((1.0f - std::sin(bank)) * 3.0f * s * 1066.3696f, -190.0f, 190.0f);
  b->wantedPitch = lastPitch + std::min(1.0f, 4.0f * FrameTime) * (stick - lastPitch);
}

bool OnTheGround(const AircraftEntity* a) {
  return a->motionModel == MotionOnWheels || a->motionModel == MotionGroundSlide;
}

void ShutDown(AircraftEntity* a) {
  for (AircraftEngine& e : a->engines) e.running = 0;
}

}  // namespace

void RefusalPoint(int side, float* out) {
  out[0] = side == 1 ? -236000.0f : 436000.0f;
  out[1] = 3048.0f;
  out[2] = side == 1 ? 300000.0f : 70000.0f;
}

void LandedParkingSpot(int n, float* out) {
  out[0] = -29.0f * static_cast<float>(n % 8) - 200.0f;
  out[1] = 0;
  out[2] = 150.0f - 30.0f * static_cast<float>(n / 8);
}

void TaxiState(PilotBrain* b) {
  AircraftEntity* a = b->Aircraft();
  if (!a) return;
  const bool playerFlies = b->PlayerFlies();
  const int32_t type = a->Subtype();
  if (a->speed > 15.56f && !playerFlies) {
    Brakes(a, true);
    b->wantedRoll = b->wantedPitch = b->wantedRudder = 0;
    b->targetSpeed = 0;
    b->HoldTargetSpeed();
    b->legIndex = 0;
    return;
  }
  const int base = b->airbaseIndex;
  float point[3];
  if (b->legIndex >= 2) {
    RunwaySpot(point, b->parkingSlot, type, base);
  } else {
    const float jet = type == SubtypeME262 ? 200.0f : 0.0f;
    TaxiPoint(point, base, b->legIndex, type, jet);
    if (b->legIndex == 1) {
      const int flipZ = AirbaseTable[std::clamp(base, 0, AirbaseCount - 1)].flipZ;
      point[2] += (b->parkingSlot % 2) == flipZ ? 14.0f : -14.0f;
    }
  }
  const Bearing to = BearingTo(a, point);
  const float e = std::clamp(to.heading, -HalfPi, HalfPi);
  const float d = to.ground;
  if (b->legIndex >= 3) {
    if (base >= 0 && base < AirbaseCount && Traffic.releaseWave[base]) {
      if (a == PlayerEntity) RadioTakeoffClearance(0);
      b->state = PilotTakeOff;
    }
    b->targetSpeed = type == SubtypeME262 ? 10.0f : 0.0f;
    if (!playerFlies) {
      Brakes(a, true);
      b->wantedRudder = 0;
      b->HoldTargetSpeed();
    }
    return;
  }
  if (d < 7.5f && ++b->legIndex == 3) {
    if (a == PlayerEntity)
      RadioTakeoffClearance(1);
    else if (base >= 0 && base < AirbaseCount)
      Traffic.linedUp[base] += 1;
    if (!playerFlies) SetTakeoffFlaps(a);
  }
  if (playerFlies) return;
  const bool brainSteers = !HumanFlown(a) || PlayerAutopilotOn();
  if (d < 15.0f || (std::fabs(e) > 0.17453292f && brainSteers))
    TaxiToward(b, a, e, true, 0);
  else if (brainSteers)
    TaxiToward(b, a, e, false, 125.0f / HalfPi);
  GiveWay(b, a);
  b->HoldTargetSpeed();
}

void TakeOffState(PilotBrain* b) {
  AircraftEntity* a = b->Aircraft();
  if (!a) return;
  const int32_t type = a->Subtype();
  const bool even = b->parkingSlot % 2 == 0;
  const int base = b->airbaseIndex;
  const bool playerFlies = b->PlayerFlies();
  if (a->motionModel == MotionOnWheels) {
    float aim[3];
    TaxiPoint(aim, base, even ? 5 : 4, type);
    const float e = std::clamp(BearingTo(a, aim).heading, -HalfPi, HalfPi);
    if (playerFlies) return;
    bool clear = true;
    for (SimEntity* o = FirstAircraft(); o && clear; o = NextAircraft()) {
      if (o == a) continue;
      const float dx = o->position[0] - a->position[0], dz = o->position[2] - a->position[2];
      const float dy = o->position[1] - a->position[1];
      if (dx * dx + dy * dy + dz * dz < 75.0f * 75.0f &&
          std::fabs(WrapPi(std::atan2(dx, dz) - a->yaw)) < Sector)
        clear = false;
    }
    if (clear) {
      b->targetSpeed = 150;
      Brakes(a, false);
    } else {
      b->targetSpeed = 0;
      Brakes(a, true);
    }
    b->wantedRudder = std::clamp(e * 250.0f / 0.17453292f, -250.0f, 250.0f);
    const float v = a->speed;
    const float alpha = a->flightState ? a->flightState->alpha : 0;
    if (type == SubtypeP38) {
      if (v >= 42.5f)
        b->wantedPitch = 150;
      else if (v > 31.1f)
        b->wantedPitch = 50;
    } else if (type == SubtypeME262) {
      if (v >= 51.1f)
        b->wantedPitch = 135;
      else if (v > 42.5f)
        b->wantedPitch = alpha > 10.0f ? 50.0f : 90.0f;
    } else if (v > 44.7f) {
      b->wantedPitch = 150;
    }
    b->controlMode = ControlSteady;
    b->HoldTargetSpeed();
    return;
  }
  float climb[3];
  TaxiPoint(climb, base, even ? 7 : 6, type);
  if (b->parkingSlot > 3) climb[1] += 50.0f;
  const float g = BearingTo(a, climb).ground;
  for (int k = 0; k < 3; ++k) b->steerPoint[k] = climb[k];
  if (g < 250.0f) {
    b->state = PilotPatrol;
    b->step = 0;
  }
  b->targetSpeed = even ? 220.0f : 210.0f;
  if (playerFlies) return;
  if (b->controlMode < ControlCorrecting)
    b->SteerToPoint();
  else
    b->PursueToPoint(3.0f);
  if (a->gearLever == 1 && a->position[1] - EntityTerrainHeight(a->position, nullptr, a->id) > 20.0f) ToggleGear(a);
  b->HoldTargetSpeed();
}

void ReturnToBaseState(PilotBrain* b) {
  AircraftEntity* a = b->Aircraft();
  if (!a) return;
  const int32_t type = a->Subtype();
  const bool brainFlies = !b->PlayerFlies();
  if (!b->landingCleared) {
    float distance = 0;
    int32_t target = -1, cls = 0;
    float radius = 0;
    if (WaypointActionHooks.trackWaypoint)
      WaypointActionHooks.trackWaypoint(a, &target, &cls, &radius, &distance);
    if (distance > 5000.0f) {
      PatrolState(b);
      return;
    }
    b->airbaseIndex = NearestAirbase(a, a->position, 0);
    if (a == PlayerEntity) Traffic.playerAirbase = b->airbaseIndex;
    if (!RequestLanding(a, b->airbaseIndex)) {
      b->state = PilotFreePatrol;
      RefusalPoint(a->side, b->steerPoint);
      return;
    }
    RadioLandingRequest(a, 1);
    b->landingCleared = 1;
  } else if (b->legIndex <= -2) {
    if (!brainFlies) return;
    b->targetSpeed = 0;
    Brakes(a, true);
    b->wantedRudder = 0;
    ShutDown(a);
  } else if (OnTheGround(a)) {
    const Bearing to = BearingTo(a, b->steerPoint);
    const float h = to.heading, g = to.ground;
    b->wantedPitch = (type == SubtypeME262 || type == SubtypeP38) && a->pitch > 0.03491f ? -100.0f : 0.0f;
    if (brainFlies) {
      if (g >= 15.0f && std::fabs(h) <= 0.12217f)
        TaxiToward(b, a, h, false, 125.0f / 1.308996939f);
      else
        TaxiToward(b, a, h, true, 0);
      GiveWay(b, a);
    }
    if (g < 7.5f) {
      b->legIndex -= 1;
      if (b->legIndex == -1) {
        const int base = b->airbaseIndex;
        float spot[3];
        LandedParkingSpot(Traffic.landingCount[std::clamp(base, 0, AirbaseCount - 1)]++, spot);
        AirbasePoint(b->steerPoint, base, spot[0], 0, spot[2]);
        b->steerPoint[1] = EntityTerrainHeight(b->steerPoint, nullptr, a->id);
      }
    }
    if (b->legIndex == 0) {
      AirbasePoint(b->steerPoint, b->airbaseIndex, ApproachPatternTable[0][0], 0, 0, false);
      b->steerPoint[1] = EntityTerrainHeight(b->steerPoint, nullptr, a->id);
    }
  } else {
    int n = b->legIndex, k = 0;
    if (n > 6) {
      k = (n - 3) / 4;
      n -= 4 * k;
    }
    n = std::clamp(n, 0, 6);
    const float* row = ApproachPatternTable[n];
    float* S = b->steerPoint;
    AirbasePoint(S, b->airbaseIndex, row[0], 0, row[2], false);
    S[1] = row[1] + 200.0f * k + EntityTerrainHeight(S, nullptr, a->id);
    const Bearing to = BearingTo(a, S);
    const float g = to.ground;
    const float v = a->speed;
    b->targetSpeed = 165;
    if (b->legIndex == 5 && type == SubtypeME262) {
      b->targetSpeed = 145;
      if (g < 5000.0f && v > 116.3f && std::fabs(a->roll) < 0.174532925f) b->StartCannedManeuver(0);
    }
    if (b->legIndex <= 4) {
      if (a->flapSetting < 7 && brainFlies) LowerFlapsStep(a);
      b->targetSpeed = type == SubtypeME262 ? 145.0f : 125.0f;
    }
    if (b->legIndex <= 2 && v < 73.8f) {
      if (a->gearLever == 0 && g < 2500.0f) {
        if (brainFlies) ToggleGear(a);
        LeaveLandingQueue(a, b->airbaseIndex);
      }
      if (a->flapSetting < 40 && g < 2500.0f && brainFlies) LowerFlapsStep(a);
      b->targetSpeed = type == SubtypeME262 ? 125.0f : 105.0f;
    }
    if (b->legIndex <= 1) b->targetSpeed = 95;
    // The touchdown: over the runway and low enough to flare, the throttle
    // closes. An aircraft with its full power and lift would otherwise hold
    // its approach speed in the flare and float the length of the runway.
    const float height = a->position[1] - EntityTerrainHeight(a->position, nullptr, a->id);
    const bool flaring = b->legIndex == 0 && height < FlareHeight;
    if (flaring) b->targetSpeed = 0;
    if (b->legIndex == 1) {
      float L = 0;
      if (Settings.FlightModelLevel > 3 && a->aeroModel) {
        float cx = 0, cz = 0, mass = a->aeroModel->mass;
        const float before = mass;
        AddFuelAndStoresLoad(a, &cx, &cz, &mass);
        L = mass - before;
      }
      switch (type) {
        case SubtypeP51: S[1] += L; break;
        case SubtypeP38: b->targetSpeed = 110, S[1] += L / 3; break;
        case SubtypeP47: S[1] += L + 20, b->targetSpeed += 0.1f * L + 3; break;
        case SubtypeBF109: S[1] += L + 20, b->targetSpeed += 3; break;
        case SubtypeME262: b->targetSpeed = 120, S[1] += 0.8f * L - 5; break;
        case SubtypeFW190: S[1] += L + 10, b->targetSpeed += 4; break;
        case SubtypeSPITFIRE: S[1] -= 5, b->targetSpeed = 90; break;
        default: break;
      }
    }
    if (b->legIndex == 0) CentreLinePoint(b, a, S);
    // No turn-around on the touchdown leg: it is flown low over the runway,
    // where a wing banked for a turn meets the ground.
    if (b->legIndex > 0 && std::fabs(to.heading) > 2.35619f && std::fabs(a->roll) < 0.174532925f && brainFlies)
      b->StartCannedManeuver(RandomOneToN(2) % 2 == 1 ? 10 : 11);
    // Leg 0 (the touchdown) ends on the wheels: a lander that comes within
    // 300 of the roll-out point while still flying keeps it, so that the
    // roll-out hands it its parking spot.
    if (g < 300.0f && b->legIndex > 0) b->legIndex -= 1;
    if (FirstTargetInGunCone(b, 500.0f, b->friendAircraft) != -1)
      b->targetSpeed = std::max(90.0f, 0.75f * b->targetSpeed);
  }
  if (!brainFlies) return;
  b->HoldTargetSpeed();
  if (OnTheGround(a) || b->legIndex <= -2) return;
  if (b->legIndex == 0 && b->landingCleared && b->controlMode != ControlCanned) {
    const float lastPitch = b->wantedPitch;
    b->SteerToPoint(2.5f);
    if (b->controlMode != ControlUnload) FlyTouchdownPath(b, a, lastPitch);
    return;
  }
  if (b->controlMode <= ControlSteady)
    b->SteerToPoint(2.5f);
  else if (b->controlMode != ControlCanned)
    b->PursueToPoint(3.0f);
}

void AutopilotTakeoffCheck() {
  AircraftEntity* p = AsAircraftEntity(PlayerEntity);
  PilotBrain* b = PilotBrainOf(p);
  if (!p || !b || !PlayerAutopilotOn() || b->state != PilotOnGround) return;
  if (p->motionModel == MotionOnWheels) {
    if ((TowerSituationFlags & TowerRollingFast) && !(TowerSituationFlags & TowerOffHeading)) b->state = PilotTakeOff;
  } else if (p->motionModel != MotionGroundSlide) {
    b->state = PilotTakeOff;
  }
}

void InstallAirfieldTraffic() {
  InstallPatrol();
  InstallGearAndBailOut();
  PilotHooks.state[PilotTakeOff] = TakeOffState;
  PilotHooks.state[PilotReturnToBase] = ReturnToBaseState;
  PilotHooks.state[PilotOnGround] = TaxiState;
}
