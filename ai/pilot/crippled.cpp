// The crippled aircraft (state 14): the mission is given up. Guns and
// gunners still answer enemies close by; high up the aircraft descends
// straight ahead, low down it looks for flat ground ahead for a forced
// landing, and once it rolls on its wheels the engines stop and the brakes
// go on. The state is never left from here.
#include <cmath>

#include "ai/pilot/combat_helpers.h"
#include "ai/pilot/ground_attack.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/world/armament.h"
#include "core/world/entity.h"
#include "flight/ground/ballistic.h"
#include "flight/model/controls.h"
#include "flight/model/flight_records.h"

namespace {

// Chooses a steering point and a target speed for a wrecked aircraft from its pitch, height and
// speed, then hands them to the brain's steering. A steep climb is dealt with first, then height,
// then three speed bands for the way down. Low down, new points are picked at random moments and
// stay in the brain in between. The guns run before the point is chosen, so a bomber's steering
// there still uses the earlier one.
constexpr float Level = 0.174532925f;
// The cosine of about 10 degrees: steeper ground isn't flat enough.
constexpr float Flat = 0.985f;
constexpr float SideTurn = 0.34907f;

// Ground height and flatness (the normal's vertical part) at x, z.
float GroundAt(float x, float z, float* flatness) {
  const float q[3] = {x, 0, z};
  float n[3] = {0, 1, 0};
  const float h = EntityTerrainHeight(q, n, 0);
  if (flatness) *flatness = n[1];
  return h;
}

void SteerTo(PilotBrain* b, float x, float y, float z) {
  b->steerPoint[0] = x;
  b->steerPoint[1] = y;
  b->steerPoint[2] = z;
}

// An enemy in the list is enough; no hit is needed.
bool BomberUnderFire(const PilotBrain* b, const AircraftEntity* a) {
  return IsBomberType(a->Subtype()) && b->enemyAircraft != nullptr;
}

// A bomber holds fire while pitched or rolled 20 degrees or more. Within that it also steers here,
// so its guns work from a steady path.
void Guns(PilotBrain* b, AircraftEntity* a) {
  if (!b->enemyAircraft) return;
  const int32_t type = a->Subtype();
  if (type == SubtypeP51 || type == SubtypeP47) {
    if (PilotHooks.shortRangeFighterGuns) PilotHooks.shortRangeFighterGuns(b);
  } else if (IsBomberType(type)) {
    if (std::fabs(a->pitch) >= SideTurn || std::fabs(a->roll) >= SideTurn) return;
    if (type != SubtypeAR234 && PilotHooks.gunners) PilotHooks.gunners(b);
    b->HoldTargetSpeed();
    if (b->controlMode <= ControlSteady)
      b->SteerToPoint(2.5f);
    else
      b->PursueToPoint(IsHeavyBomberType(type) ? 1.75f : 4.0f);
  } else if (PilotHooks.fighterGuns) {
    PilotHooks.fighterGuns(b);
  }
}

float Wing(const AircraftEntity* a, int part) { return a->componentDamage[part]; }

}  // namespace

void FlyDestroyed(PilotBrain* b) {
  AircraftEntity* a = b->Aircraft();
  if (!a) return;
  if (b->pilotStatus == PilotDead || a->motionModel == MotionBallistic) return;
  if (a->onWheels && !b->PlayerFlies()) {
    for (AircraftEngine& e : a->engines) e.running = 0;
    if (FlightState* fs = a->flightState) {
      fs->leftBrakeOn = 1;
      fs->rightBrakeOn = 1;
      float left = 0, right = 0;
      ComputeWheelBrakes(a, FrameStep, &left, &right, 0);
    }
    b->wantedRudder = 0;
    return;
  }
  // Scans about every 1.5 seconds whatever the frame rate: a step of 0.03 gives a 2 in 100 chance
  // per frame.
  if (RandomFloat(1.5f) < FrameStep) ScanTargets(b, 1600.0f, 1);
  if (IsLocalPlayerAircraft(a) && !b->PlayerFlies())
    if (Armament* arm = a->GetArmament()) arm->JettisonStores();
  Guns(b, a);

  const float h = a->yaw, y = a->position[1];
  const float ground = GroundAt(a->position[0], a->position[2], nullptr);
  const float above = y - ground, v = a->speed;
  auto ahead = [&](float x, float angle, float* px, float* pz) {
    *px = a->position[0] + x * std::sin(angle);
    *pz = a->position[2] + x * std::cos(angle);
  };
  const float left = Wing(a, DamageLeftWing), right = Wing(a, DamageRightWing);
  float px = 0, pz = 0;
  // Nose up past 45 degrees, the point goes to the side of the bank and slightly below, so the
  // nose falls through sideways.
  if (a->pitch > 0.7854f) {
    ahead(500, a->roll > 0 ? h + 1.57f : h - 1.57f, &px, &pz);
    SteerTo(b, px, y - 2, pz);
  } else if (above > 1000) {
    ahead(2000, h, &px, &pz);
    if (BomberUnderFire(b, a)) {
      SteerTo(b, px, y - 500, pz);
      b->targetSpeed = 67;
    } else {
      SteerTo(b, px, ground + 300, pz);
      b->targetSpeed = 100;
    }
  } else if (v > 85) {
    if (std::fabs(a->roll) < Level && std::fabs(a->pitch) < Level && !BomberUnderFire(b, a) && ChanceThisFrame(2.0f)) {
      // The more damaged wing decides the row; equal wings leave it to chance.
      const int row = left > right ? 11 : left < right ? 10 : (RandomOneToN(2) == 1 ? 11 : 10);
      b->StartCannedManeuver(row);
      b->targetSpeed = 100;
      return;
    }
    if (ChanceThisFrame(2.0f)) {
      ahead(1500, h, &px, &pz);
      SteerTo(b, px, GroundAt(px, pz, nullptr) + 250, pz);
    }
    b->targetSpeed = 100;
  } else if (v > 60) {
    // s is the speed in mph above 100. At 70 m/s it is about 56.5, which puts the point 1830 ahead
    // and 113 up, so both distance and height shrink as the aircraft slows.
    const float s = v * 2.236f - 100.0f, d = 700.0f + 20.0f * s;
    if (ChanceThisFrame(3.0f)) {
      ahead(d, h, &px, &pz);
      float flat = 1;
      const float first = GroundAt(px, pz, &flat);
      float height = ground + 2 * s;
      if (flat < Flat) {
        // Rough ground ahead moves the point 20 degrees aside, the side depending on which wing is
        // worse. The height is still based on the ground at the first point.
        ahead(d, h + (right > left ? -SideTurn : SideTurn), &px, &pz);
        height = first + 2 * (s - 10);
      }
      // The cap matters at the fast end: at 80 m/s 2 * s would be about 158.
      SteerTo(b, px, std::fmin(height, ground + 150), pz);
    } else if (ChanceThisFrame(4.0f)) {
      ahead(d, h, &px, &pz);
      float flat = 1;
      GroundAt(px, pz, &flat);
      SteerTo(b, px, ground + 2 * s, pz);
      if (flat < Flat) b->StartCannedManeuver(right > left ? 4 : 3);
    }
  } else if (ChanceThisFrame(1.0f)) {
    const float s = v * 2.236f - 100.0f;
    ahead(700, h, &px, &pz);
    // The point sinks with the speed: about 3.6 above the ground at 50 m/s, but about 19 below it
    // at 45, which brings the aircraft down.
    SteerTo(b, px, GroundAt(px, pz, nullptr) + 2 * (s - 10), pz);
    b->targetSpeed = 100;
  }

  if (b->PlayerFlies()) return;
  b->HoldTargetSpeed();
  if (b->controlMode <= ControlSteady) {
    b->SteerToPoint(3.0f);
  } else if (b->controlMode != ControlCanned) {
    Armament* arm = a->GetArmament();
    const int32_t type = a->Subtype();
    float limit = 8.0f;
    if (IsBomberType(type) || type == SubtypeC47)
      limit = 1.75f;
    else if (arm && arm->HasBombs())
      limit = 4.5f;
    else if (arm && arm->HasRockets())
      limit = 5.5f;
    b->PursueToPoint(limit);
  }
}
