/*
 * Flies a computer pilot's fight against other aircraft, from the approach through turn fight,
 * energy fight and rocket attack. Each frame a state routine rescans the targets, works on the
 * node named by targetIds[0], and turns its bearing, elevation, course and distance into a steer
 * point, a target speed and a control mode. The steering call at the end of the frame reads these
 * three. In the fight geometry, starting a canned maneuver ends the frame before that call. The
 * brain's state, step and tactic carry the decisions from one frame to the next.
 */
#include "ai/pilot/air_combat.h"

#include <algorithm>
#include <cmath>

#include "ai/pilot/combat_helpers.h"
#include "ai/pilot/gunners.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/armament.h"
#include "flight/model/flight_records.h"

static void CombatState(PilotBrain* brain);

namespace {

constexpr float Mph = 2.237f;
constexpr float Pi = 3.14159265f;
constexpr float HalfPi = 1.57079f;
constexpr float Deg5 = 0.087266462f;
constexpr float Deg15 = 0.2618f;
constexpr float Deg20 = 0.34907f;
constexpr float Deg45 = 0.7854f;
constexpr float Deg60 = 1.04719755f;
constexpr float Deg75 = 1.308996939f;
constexpr float Deg135 = 2.35619f;

// Indexed by tactic minus 6, so the eight rows serve tactics 6 to 13; tactic 9 is the fourth row.
constexpr EngageTactic Tactics[8] = {
    {0.03491f, 0, 250},    {-0.2618f, -50, 350}, {0.2618f, -50, 350},  {0.03491f, 100, 200},
    {-0.2618f, -50, 300},  {0.2618f, -50, 300},  {0.03491f, 300, 300}, {0.03491f, -200, 350},
};

// Canned maneuver rows for a draw of 1 to 6, read at the draw minus one.
constexpr int BreakRows[6] = {2, 4, 3, 6, 5, 7};

bool IsShortRangeFighter(int32_t t) { return t == SubtypeP51 || t == SubtypeP47; }

// The player's aircraft while the autopilot flies it: it drops its stores
// for the fight unless they are the jet rockets it fights with.
void JettisonForAutopilot(PilotBrain* b) {
  SimEntity* own = b->controlled;
  if (own && own == PlayerEntity && !b->PlayerFlies() && !CarriesJetRockets(own) && PilotHooks.jettisonStores)
    PilotHooks.jettisonStores(own);
}

// Bombs are tested before rockets, so an aircraft carrying both is held to the lower 4.5.
float FightGLimit(SimEntity* own) {
  if (CarriesBombs(own)) return 4.5f;
  if (CarriesRockets(own)) return 5.5f;
  return 8.0f;
}

// An empty hook slot is skipped.
void Run(PilotRoutine routine, PilotBrain* b) {
  if (routine) routine(b);
}

// The target's node with fresh aim, course and closing speed, or null.
TargetNode* CurrentTarget(PilotBrain* b) {
  // Only targetIds[0] counts here. A node already marked TargetSolutionDone is used as it is; for
  // others a failed gun solution counts as having no target, and the callers then leave the fight.
  TargetNode* node = FindTargetNode(b->enemyAircraft, b->targetIds[0]);
  if (!node || !node->object) return nullptr;
  if (!(node->flags & TargetSolutionDone)) {
    static const float centre[3] = {0, 0, 0};
    if (!GunSolution(b, node, centre, 700.0f)) return nullptr;
  }
  return node;
}

void LoseTarget(PilotBrain* b) {
  b->state = PilotPatrol;
  b->step = 0;
}
// Clearing the tactic makes EngageState draw a new one and set its intercept point afresh.
// LoseTarget leaves the tactic as it was.
void BackToEngage(PilotBrain* b) {
  b->state = PilotEngage;
  b->step = 0;
  b->tactic = 0;
}

// The range test keeps a draw outside 1 to 6 from reading past the table.
void RandomBreak(PilotBrain* b) {
  const int r = RandomOneToN(6);
  if (r >= 1 && r <= 6) b->StartCannedManeuver(BreakRows[r - 1]);
}

// The aim is held in the aircraft's own frame, so it is rotated by the own attitude and added to
// the own position. Call this after the last stretch or squeeze, because later changes to the aim
// do not reach the steer point.
void FlyAimPoint(PilotBrain* b, const TargetNode* node) {
  SimEntity* own = b->controlled;
  Vector3 w;
  RotateOutOfFrame(Attitude{own->yaw, own->pitch, own->roll}, Vector3{node->aim[0], node->aim[1], node->aim[2]},
                   &w);
  b->steerPoint[0] = own->position[0] + w.x;
  b->steerPoint[1] = own->position[1] + w.y;
  b->steerPoint[2] = own->position[2] + w.z;
}

// Pulls the aim toward the nose line and pushes it farther ahead, changing the node in place:
// (100, 200, 400) becomes (50, 100, 600). Step 4 records the squeeze for the next frame's choice.
void Squeeze(PilotBrain* b, TargetNode* node) {
  b->step = 4;
  node->aim[0] *= 0.5f;
  node->aim[1] *= 0.5f;
  node->aim[2] *= 1.5f;
}

// Turns metres per second into miles per hour. With no object it gives 0, so the floors in the
// callers' std::max decide the speed.
float TargetMph(const TargetNode* node) { return node->object ? Mph * node->object->speed : 0.0f; }

// The head-on aim of both fight styles when no break is taken.
void HeadOnAim(PilotBrain* b, TargetNode* node) {
  // More than 5 degrees off in elevation or 2 in bearing, the aim is stretched. Inside that window
  // it is left alone while the bank is 45 degrees or less, and the step is cleared.
  if (std::fabs(node->elevation) > Deg5 || std::fabs(node->bearing) > 0.03491f)
    StretchAimVector(b, node);
  else if (std::fabs(b->controlled->roll) <= Deg45)
    b->step = 0;
  else
    StretchAimVector(b, node);
}

// The crossing aim: squeeze when the aim point lies inside the 457 m ring.
void CrossingAim(PilotBrain* b, TargetNode* node) {
  if (std::fabs(node->elevation) < Deg20) {
    b->step = 0;
    StretchAimVector(b, node);
    return;
  }
  // 208849 is 457 squared, so this asks whether the aim point lies within a circle centred 457 m
  // to the side of the nose line. With 200 m sideways and 300 m ahead, m is 257 and the sum
  // 156049, which squeezes; with 400 m ahead it is 226049, which stretches.
  const float m = 457.0f - std::sqrt(node->aim[0] * node->aim[0] + node->aim[1] * node->aim[1]);
  if (node->aim[2] * node->aim[2] + m * m <= 208849.0f)
    Squeeze(b, node);
  else
    StretchAimVector(b, node);
}

// The aim against a target climbing away, by step; the flaps are wanted.
void ClimbingAwayAim(PilotBrain* b, TargetNode* node) {
  // The step gives the choice some persistence: step 4 goes on squeezing and step 5 goes on
  // stretching until a draw succeeds. Leaving step 5 also needs the target still above 20 degrees
  // elevation or over 15 degrees off in bearing.
  if (b->step == 4) {
    if (ChanceThisFrame(4))
      StretchAimVector(b, node);
    else
      Squeeze(b, node);
  } else if (b->step == 5) {
    if (ChanceThisFrame(4) && (node->elevation > Deg20 || std::fabs(node->bearing) > Deg15))
      Squeeze(b, node);
    else
      StretchAimVector(b, node);
  } else {
    StretchAimVector(b, node);
  }
}

// Flaps and steering at the end of a fight frame.
void FightTail(PilotBrain* b, bool flapsWanted, float gLimit) {
  AircraftEntity* a = b->Aircraft();
  if (a) {
    // Without a flight state the plain speed stands in for the indicated airspeed.
    const float airspeed = a->flightState ? a->flightState->indicatedAirspeed : a->speed;
    // A pilot of skill 65 or less who wants flaps matches neither branch, so his setting stays as
    // it is.
    if (flapsWanted && b->skill > 65) {
      const int limit = airspeed < 125.0f ? 20 : 7;
      // Flaps go out one notch a frame: at airspeed 110 a setting of 0 becomes 7, then 20 on the
      // next frame. Once the airspeed reaches 125 the limit drops to 7 and the next line cuts a 20
      // back at once.
      if (a->flapSetting < limit) a->flapSetting = a->flapSetting == 0 ? 7 : (a->flapSetting < 20 ? 20 : 40);
      if (a->flapSetting > limit) a->flapSetting = static_cast<uint8_t>(limit);
    } else if (!flapsWanted && a->flapSetting != 0) {
      if (PilotHooks.raiseFlaps)
        PilotHooks.raiseFlaps(b);
      else
        a->flapSetting = 0;
    }
  }
  b->HoldTargetSpeed();
  // The caller's G limit applies only to pursuit; plain steering uses a fixed 4.
  if (b->controlMode > 1)
    b->PursueToPoint(gLimit);
  else
    b->SteerToPoint(4.0f);
}

// Breaks for a friend or an enemy in the way: true when a row was started
// or the frame ends.
bool BreakForTraffic(PilotBrain* b, TargetNode* node) {
  const int32_t f = FirstTargetInGunCone(b, 150.0f, b->friendAircraft);
  // The range grows as the courses oppose: -50 for a target on the same course, 250 for one
  // crossing at right angles, 550 for one head-on.
  const int32_t t = FirstEnemyInForwardCone(b, 250.0f - 300.0f * std::cos(node->targetCourse));
  if (f != -1) {
    TargetNode* friendNode = FindTargetNode(b->friendAircraft, f);
    if (friendNode && friendNode->object) RandomBreak(b);
    // A friend in the gun cone ends the frame even when his node cannot be found, so nothing is
    // steered toward the target across him.
    return true;
  }
  if (t == -1) return false;
  // When the obstacle is the target itself, the row depends on where it lies in the own frame:
  // mostly below and not climbing gives 2, mostly above and not descending gives 9, otherwise the
  // side decides. Another enemy gets a random break.
  if (t == node->objectId) {
    const float x = node->aim[0], y = node->aim[1];
    if (std::fabs(y) > std::fabs(x) && y < 0 && node->targetClimb <= 0)
      b->StartCannedManeuver(2);
    else if (std::fabs(y) > std::fabs(x) && y > 0 && node->targetClimb >= 0)
      b->StartCannedManeuver(9);
    else
      b->StartCannedManeuver(x >= 0 ? 4 : 3);
  } else {
    RandomBreak(b);
  }
  return true;
}

// The row 8 (loop) tests against a target behind flying the other way.
bool LoopAllowed(float p, float mph) { return (p < Deg15 || mph > 275.0f) && p > -0.5236f; }

// Sorts the fight by elevation first, then by bearing, then by the target's course. Each early
// return has started a canned maneuver and skips FightTail, so flaps, throttle and steering are
// not touched on that frame.
void TurnGeometry(PilotBrain* b, TargetNode* node, float gLimit) {
  SimEntity* own = b->controlled;
  const float e = node->elevation, bb = std::fabs(node->bearing), c = std::fabs(node->targetCourse);
  const float d = node->distance, k = node->targetClimb, r = own->roll, p = FoldHalfPi(own->pitch);
  const float v = own->speed, mph = Mph * v, tmph = TargetMph(node);
  const int skill = b->skill;
  bool flaps = false;
  if (e > Deg60) {
    if (c < Deg75) {
      if (b->step == 4) {
        if (ChanceThisFrame(4))
          StretchAimLateral(b, node);
        else
          StretchAimVector(b, node);
      } else if (b->step == 5) {
        if (ChanceThisFrame(4))
          Squeeze(b, node);
        else
          StretchAimVector(b, node);
      } else {
        StretchAimVector(b, node);
      }
    } else if (skill < 35) {
      // Pilots below skill 35 get a draw for row 2, and those below 25 a second one for row 8.
      // When the draws fail, the aim is flown unstretched, as it is up to skill 49; from 50 on it
      // is stretched sideways.
      if (ChanceThisFrame(2)) return b->StartCannedManeuver(2);
      if (skill < 25 && ChanceThisFrame(2)) return b->StartCannedManeuver(8);
    } else if (skill < 50) {
      if (ChanceThisFrame(5)) return b->StartCannedManeuver(2);
    } else {
      StretchAimLateral(b, node);
    }
    FlyAimPoint(b, node);
    b->targetSpeed = std::max(290.0f, tmph);
    b->controlMode = ControlCorrecting;
  } else if (e < -Deg45) {
    b->step = 0;
    FlyAimPoint(b, node);
    b->targetSpeed = std::max(290.0f, tmph);
    b->controlMode = ControlCorrecting;
  } else if (bb < Deg45) {
    if (c > Deg135) {
      // The skill division is in whole numbers: skill 50 gives 25 - 12 + 4 = 17, skill 100 gives
      // 4.
      if (ChanceThisFrame(25.0f - skill / 4 + 4) && d < 1000.0f) {
        static constexpr int rows[4] = {3, 10, 11, 12};
        const int n = RandomOneToN(4);
        if (n >= 1 && n <= 4) return b->StartCannedManeuver(rows[n - 1]);
      }
      HeadOnAim(b, node);
      b->targetSpeed = std::max(290.0f, tmph);
    } else if (c >= Deg75) {
      CrossingAim(b, node);
      b->targetSpeed = std::max(290.0f, tmph);
    } else {
      if (k > Deg20) {
        ClimbingAwayAim(b, node);
        flaps = true;
      } else {
        StretchAimVector(b, node);
        // Inside 500 m the aim is stretched a second time.
        if (d < 500.0f) StretchAimVector(b, node);
      }
      // The excess over the target's speed shrinks with distance, so the pilot does not overrun
      // it: against 200 mph he asks for 240 at 1000 m but 210 at 250 m.
      b->targetSpeed = std::max(175.0f, 0.04f * d + tmph);
    }
    FlyAimPoint(b, node);
    b->controlMode = ControlCorrecting;
  } else if (bb <= Deg135) {
    PursuitPoint(b, node);
    FlyAimPoint(b, node);
    b->targetSpeed = std::max(320.0f, 0.02f * d + tmph);
    if (-Deg45 < p && p < Deg15) {
      // The speeds are in metres per second, about 150, 200 and 250 mph. From 112 up no loop is
      // drawn.
      const bool loop = v < 67.0f ? ChanceThisFrame(2) : v < 89.0f ? ChanceThisFrame(7)
                                                      : v < 112.0f ? ChanceThisFrame(10) : false;
      if (loop) return b->StartCannedManeuver(8);
    }
  } else {
    if (c > Deg135) {
      if (d >= 150.0f) {
        if (skill < 35 && ChanceThisFrame(1.0f + 0.08f * skill)) return b->StartCannedManeuver(8);
      } else {
        // Draws without a matching row, or whose pitch and speed test fails, fall through to the
        // pursuit below. A bank of exactly zero or beyond 90 degrees takes the last group, which
        // has only three rows.
        const int n = RandomOneToN(6);
        // A steep nose needs speed: at 20 degrees of pitch both tests fail at 250 mph and pass at
        // 280. The loop alone also needs the nose above 30 degrees down.
        const bool loop = LoopAllowed(p, mph), reverse = p < Deg15 || mph > 275.0f;
        if (r > 0 && r < HalfPi) {
          if (n == 1 && loop) return b->StartCannedManeuver(8);
          if (n == 2 && reverse) return b->StartCannedManeuver(2);
          if (n == 3) return b->StartCannedManeuver(4);
          if (n == 4) return b->StartCannedManeuver(6);
        } else if (r > -HalfPi && r < 0) {
          if (n == 1 && loop) return b->StartCannedManeuver(8);
          if (n == 2 && reverse) return b->StartCannedManeuver(2);
          if (n == 3) return b->StartCannedManeuver(3);
          if (n == 4) return b->StartCannedManeuver(0);
        } else {
          if (n == 1 && loop) return b->StartCannedManeuver(8);
          if (n == 2) return b->StartCannedManeuver(7);
          if (n == 3) return b->StartCannedManeuver(3);
        }
      }
    } else if (c < Deg60) {
      if (ChanceThisFrame(3.0f - 0.04f * skill) && d < 600.0f && std::fabs(node->closingSpeed) < 22.0f) {
        const int n = RandomOneToN(6);
        if (n >= 1 && n <= 6) return b->StartCannedManeuver(BreakRows[n - 1]);
      }
    }
    PursuitPoint(b, node);
    FlyAimPoint(b, node);
    b->targetSpeed = std::max(290.0f, 100.0f + tmph);
  }
  FightTail(b, flaps, gLimit);
}

// A roll row: 10 or 11 when nearly level, else the roll-side break.
void RollRow(PilotBrain* b, float r) {
  // Rows 10 and 11 are used only within 60 degrees of bank; beyond that the break follows the side
  // already banked to.
  if (std::fabs(r) < Deg60)
    b->StartCannedManeuver(RandomOneToN(2) == 1 ? 10 : 11);
  else
    b->StartCannedManeuver(r < 0 ? 3 : 4);
}

// Returns true when a row was started (the frame ends there).
bool Evade(PilotBrain* b, TargetNode* node, bool close) {
  AircraftEntity* own = b->Aircraft();
  SimEntity* target = node->object;
  const float d = node->distance, r = own->roll;
  const float airspeed = own->flightState ? own->flightState->indicatedAirspeed : own->speed;
  const float above = own->position[1] - target->position[1];
  const float a = std::min(std::fabs(node->targetCourse), HalfPi);
  // Capping the course at 90 degrees keeps the cosine from going negative. The reach is 1800 m for
  // a target on the same course, 1200 m at 60 degrees, and 600 m for one crossing or head-on.
  const float reach = 600.0f + 1200.0f * std::cos(a);
  if ((d > reach && airspeed > 112.0f && above > 700.0f) || d > 2000.0f) {
    RollRow(b, r);
    return true;
  }
  if (d > reach && airspeed > 112.0f && above > 100.0f) {
    if (std::fabs(r) < Deg60)
      b->StartCannedManeuver(12);
    else
      b->StartCannedManeuver(r < 0 ? 3 : 4);
    return true;
  }
  if (airspeed > 112.0f && std::fabs(r) < Deg60) {
    const float period = b->skill >= 75 ? 45.0f : b->skill >= 50 ? 25.0f : 15.0f;
    if (ChanceThisFrame(period)) {
      static constexpr int rows[3] = {10, 11, 12};
      const int n = RandomOneToN(3);
      // Set before the maneuver starts, so full speed is asked for during it as well.
      b->targetSpeed = 500.0f;
      if (n >= 1 && n <= 3) {
        b->StartCannedManeuver(rows[n - 1]);
        return true;
      }
      return false;
    }
  }
  if (airspeed > 123.0f) {
    // Scales the target's speed down for thinner air at its height. At 3000 m the factor is about
    // 0.74, so the target must do some 166 m/s to pass the 123 test.
    const float dense = target->speed * std::pow(1.0f - 0.0000230584f * target->position[1], 4.14f);
    b->targetSpeed = 500.0f;
    if (dense > 123.0f && own->position[1] > 2500.0f && ChanceThisFrame(5)) {
      b->StartCannedManeuver(18);
      return true;
    }
    // Returning here leaves the steer point as the caller set it; only the target speed has
    // changed.
    return false;
  }
  b->targetSpeed = 500.0f;
  // Slow but well above the target, the pilot trades height for speed: he aims 500 m along the
  // target's bearing, or 800 m when it is over 1000 m away, at 25 m above its height.
  if (above > 300.0f) {
    const float h = own->yaw + node->bearing;
    const float ahead = 500.0f + (d > 1000.0f ? 300.0f : 0.0f);
    b->steerPoint[0] = own->position[0] + ahead * std::sin(h);
    b->steerPoint[1] = target->position[1] + 25.0f;
    b->steerPoint[2] = own->position[2] + ahead * std::cos(h);
    return false;
  }
  const float h = std::atan2(own->velocity[0], own->velocity[2]);
  // Angle below the horizon, steeper the slower the aircraft: 45 degrees puts the point about 354
  // m down, 5 degrees about 44 m. The negative value puts it about 87 m up, away from a close
  // target underneath.
  const float q = close && node->aim[1] < 0 ? -0.174532925f
                  : airspeed < 67.0f        ? Deg45
                  : airspeed < 89.0f        ? 0.5236f
                                            : Deg5;
  b->steerPoint[0] = own->position[0] + 500.0f * std::sin(h);
  b->steerPoint[1] = own->position[1] - 500.0f * std::sin(q);
  b->steerPoint[2] = own->position[2] + 500.0f * std::cos(h);
  const float ground = EntityTerrainHeight(b->steerPoint, nullptr, own->id);
  // Keeps the dive off the terrain: over ground at 200 m, a point at 280 m is moved to 350 m.
  if (b->steerPoint[1] - ground < 100.0f) b->steerPoint[1] = ground + 150.0f;
  return false;
}

// The branches only note that evasion is wanted; Evade runs once at the end. If it starts no
// maneuver, FightTail still steers, by whatever steer point and speed are then set.
void EnergyGeometry(PilotBrain* b, TargetNode* node, float gLimit) {
  SimEntity* own = b->controlled;
  const float e = node->elevation, bb = std::fabs(node->bearing), c = std::fabs(node->targetCourse);
  const float d = node->distance, k = node->targetClimb, tmph = TargetMph(node);
  bool evade = false, close = false, flaps = false;
  if (e <= -Deg45) {
    evade = true;
  } else if (bb >= Deg60 && e <= Deg60) {
    if (bb <= Deg135 || c >= Deg60) {
      evade = true;
    } else if (d > 2000.0f) {
      // Adding half a turn to the flight track puts the point behind the aircraft. In level flight
      // it lies 1900 m higher, so the pilot comes round while climbing; the height shrinks as the
      // nose nears the vertical.
      const float h = std::atan2(own->velocity[0], own->velocity[2]) + 3.14159f;
      b->steerPoint[0] = own->position[0] + 500.0f * std::sin(h);
      b->steerPoint[1] = own->position[1] + 1900.0f * std::cos(own->pitch);
      b->steerPoint[2] = own->position[2] + 500.0f * std::cos(h);
      b->targetSpeed = 400.0f;
    } else {
      if (ChanceThisFrame(5.0f - 0.04f * b->skill) && d < 600.0f && node->closingSpeed > -22.0f) {
        const int n = RandomOneToN(6);
        if (n >= 1 && n <= 6) return b->StartCannedManeuver(BreakRows[n - 1]);
      }
      b->targetSpeed = 400.0f;
      // Estimates the distance three seconds on. At 900 m, closing at 40 m/s gives 780 and a
      // pursuit, closing at 60 gives 720 and evasion.
      if (d - 3.0f * node->closingSpeed > 750.0f) {
        PursuitPoint(b, node);
        FlyAimPoint(b, node);
        // Caps the point at the own height, so the turn back costs no climb.
        b->steerPoint[1] = std::min(b->steerPoint[1], own->position[1]);
      } else {
        evade = true;
      }
    }
  } else if (e > Deg60) {
    if (c >= Deg75)
      StretchAimLateral(b, node);
    else
      StretchAimVector(b, node);
    FlyAimPoint(b, node);
    b->targetSpeed = std::max(350.0f, tmph);
    b->controlMode = ControlCorrecting;
  } else if (c > Deg135) {
    HeadOnAim(b, node);
    // Skill above 50 always adds this stretch; the draw is made only for the others.
    if (b->skill > 50 || ChanceThisFrame(0.5f)) StretchAimVector(b, node);
    FlyAimPoint(b, node);
    b->targetSpeed = std::max(405.0f, 75.0f + tmph);
    b->controlMode = ControlCorrecting;
  } else if (c < Deg75) {
    if (k > Deg20) {
      ClimbingAwayAim(b, node);
      flaps = true;
    } else {
      StretchAimVector(b, node);
      if (d < 1000.0f) StretchAimVector(b, node);
    }
    // The lines below still run. Their steer point holds when Evade neither starts a maneuver nor
    // sets a point of its own.
    if (d < 150.0f) evade = close = true;
    FlyAimPoint(b, node);
    b->targetSpeed = std::max(175.0f, 0.06666667f * d + tmph);
    b->controlMode = ControlCorrecting;
  } else {
    CrossingAim(b, node);
    FlyAimPoint(b, node);
    b->targetSpeed = std::max(290.0f, tmph);
    b->controlMode = ControlCorrecting;
  }
  if (evade && Evade(b, node, close)) return;
  FightTail(b, flaps, gLimit);
}

// The shared opening of the two gun-fight styles: the node to fight, or
// null when the frame ends.
TargetNode* FightOpening(PilotBrain* b, float retargetPeriod) {
  int32_t threat = -1;
  // The swap comes before the lookup, so a threat from behind is fought on this same frame.
  if (ChanceThisFrame(retargetPeriod) && CheckSixThreat(b, &threat)) b->targetIds[0] = threat;
  TargetNode* node = CurrentTarget(b);
  if (!node) {
    LoseTarget(b);
    return nullptr;
  }
  if (node->distance > CombatRange(node)) {
    BackToEngage(b);
    return nullptr;
  }
  // Target changes and the fall back to other states happen for the player too; maneuvers and
  // steering do not.
  if (b->PlayerFlies()) return nullptr;
  if (BreakForTraffic(b, node)) return nullptr;
  return node;
}

}  // namespace

// Null outside 6 to 13 tells EngageState that there is no approach to fly and the fight proper
// begins.
const EngageTactic* EngageTacticRow(int32_t tactic) {
  return tactic >= 6 && tactic <= 13 ? &Tactics[tactic - 6] : nullptr;
}

// Gives a wingman the counterpart of his mate's approach: 10 pairs with 11 and 12 with 13, while
// 6, 7 and 8 are answered by 9. The 0 for anything else has no row, so EngageState goes straight
// to a fight state.
int32_t ComplementTactic(int32_t tactic) {
  switch (tactic) {
    case 6:
    case 7:
    case 8:
      return 9;
    case 9: {
      static constexpr int32_t picks[3] = {6, 13, 12};
      const int r = RandomOneToN(3);
      return r >= 1 && r <= 3 ? picks[r - 1] : 0;
    }
    case 10:
      return 11;
    case 11:
      return 10;
    case 12:
      return 13;
    case 13:
      return 12;
    default:
      return 0;
  }
}

int32_t ChooseEngageTactic(PilotBrain* brain, int32_t targetType) {
  SimEntity* own = brain->controlled;
  auto* flight = own ? dynamic_cast<GroupEntity*>(own->owningGroup) : nullptr;
  const int members = flight && flight->members ? flight->memberCount : 1;
  int healthy = 0, index = -1;
  int32_t lent = 0;
  if (flight && flight->members) {
    for (int i = 0; i < flight->memberCount; ++i) {
      auto* m = AsAircraftEntity(flight->members[i]);
      // Members at 80 damage or more do not count as partners, nor does anything that is not an
      // aircraft.
      if (!m || !(m->totalDamage < 80.0f)) continue;
      if (m == own) index = healthy;
      ++healthy;
    }
    if (healthy == 2) {
      // With two healthy aircraft left, the first healthy mate that already has a tactic lends it;
      // if none has, the choice is drawn below.
      for (int i = 0; i < flight->memberCount && !lent; ++i) {
        auto* m = AsAircraftEntity(flight->members[i]);
        PilotBrain* mate = m && m != own ? PilotBrainOf(m) : nullptr;
        if (mate && mate->tactic != 0 && m->totalDamage < 80.0f) lent = mate->tactic;
      }
    } else if (healthy == 3) {
      int partner = -1;
      if (index == 0) partner = members == 1 ? 0 : 1;
      else if (index == 1) partner = 0;
      else if (index == 2) partner = members <= 3 ? 0 : 3;
      else if (index == 3) partner = 2;
      SimEntity* m = partner >= 0 && partner < flight->memberCount ? flight->members[partner] : nullptr;
      PilotBrain* mate = m && m != own ? PilotBrainOf(m) : nullptr;
      if (mate && mate->tactic != 0) lent = mate->tactic;
    }
  }
  if (lent) return ComplementTactic(lent);
  int32_t tactic = 0;
  if (members == 1 || IsBomberType(targetType)) {
    static constexpr int32_t picks[3] = {12, 13, 6};
    const int r = RandomOneToN(3);
    if (r >= 1 && r <= 3) tactic = picks[r - 1];
  } else {
    // Tactics 6, 7 and 8 appear twice and so come up twice as often as 10 to 13. Tactic 9 is
    // absent, since it is only given as a complement.
    static constexpr int32_t picks[10] = {8, 7, 6, 8, 7, 10, 11, 12, 13, 6};
    const int r = RandomOneToN(10);
    if (r >= 1 && r <= 10) tactic = picks[r - 1];
  }
  // These four approaches are replaced by 12 when the matchup calls for an energy fight.
  if ((tactic == 7 || tactic == 8 || tactic == 10 || tactic == 11) &&
      ChooseCombatState(brain, targetType) == PilotEnergyFight)
    tactic = 12;
  return tactic;
}

// Near equal height this is 2750 m for a target on the same course, 3500 m for one crossing and
// 4250 m for one head-on. Beyond it the fight states fall back to engage.
float CombatRange(const TargetNode* node) {
  return 3500.0f - 750.0f * std::cos(node->targetCourse) * std::cos(node->elevation);
}

void AvoidFlightMates(PilotBrain* b, float radius) {
  if (!FlightMateWithin(b, radius)) return;
  for (TargetNode* n = b->friendAircraft; n; n = n->next) {
    if (!(n->distance < radius)) continue;
    const float bearing = n->bearing, x = n->aim[0], y = n->aim[1];
    if (bearing > Deg45 && bearing < Deg135) {
      // For a mate to the right, the row depends on whether he lies more sideways than above or
      // below. The left side mirrors this with 14 in place of 13.
      b->StartCannedManeuver(x >= std::fabs(y) ? 13 : (y >= 0 ? 16 : 15));
      return;
    }
    if (bearing < -Deg45 && bearing > -Deg135) {
      b->StartCannedManeuver(-x >= std::fabs(y) ? 14 : (y >= 0 ? 16 : 15));
      return;
    }
    if (std::fabs(bearing) < Deg45 && y < 0) b->StartCannedManeuver(15);
  }
}

void EngageState(PilotBrain* b) {
  SimEntity* own = b->controlled;
  if (!own) return;
  // The scan must come first, as everything below reads the enemy list.
  ScanTargets(b, TargetAxisCutoff, 1);
  if (!b->enemyAircraft) return LoseTarget(b);
  JettisonForAutopilot(b);
  const int32_t type = own->Subtype();
  float gLimit = 8.0f;
  if (IsShortRangeFighter(type)) {
    gLimit = FightGLimit(own);
    Run(PilotHooks.shortRangeFighterGuns, b);
  } else if (IsHeavyBomberType(type)) {
    b->state = PilotTurnFight;
    return;
  } else if (IsMediumBomberType(type) || type == SubtypeC47) {
    gLimit = 1.75f;
  } else {
    Run(PilotHooks.fighterGuns, b);
    gLimit = CarriesBombs(own) ? 4.5f : 8.0f;
  }
  TargetNode* node = CurrentTarget(b);
  if (!node) return LoseTarget(b);
  const int32_t targetType = node->object->Subtype();
  bool fresh = false;
  if (b->tactic == 0) {
    b->tactic = ChooseEngageTactic(b, targetType);
    fresh = true;
  }
  if (const EngageTactic* row = EngageTacticRow(b->tactic)) {
    // The intercept point is set only on the frame the tactic is drawn; later frames fly on with
    // it while EngageChecks watches the approach.
    if (fresh) SetInterceptPoint(b, own, node->object, node, row->angle, row->heightOffset, row->speed);
    EngageChecks(b, node);
    gLimit = 3.0f;
  } else {
    // With no approach row the fight state takes over from the next frame. This frame still
    // steers, under the G limit of the aircraft type.
    b->state = ChooseCombatState(b, targetType);
    b->step = 0;
    b->tactic = 0;
  }
  AvoidFlightMates(b, 50.0f);
  b->HoldTargetSpeed();
  if (b->controlMode > 1)
    b->PursueToPoint(gLimit);
  else
    b->SteerToPoint(gLimit);
}

void TurnFight(PilotBrain* b) {
  const float gLimit = FightGLimit(b->controlled);
  // The argument falls with skill: 8 at skill 80, against 10 in EnergyFight. On null, FightOpening
  // has already set any new state or maneuver.
  TargetNode* node = FightOpening(b, 25.0f - b->skill / 4 + 3);
  if (node) TurnGeometry(b, node, gLimit);
}

void EnergyFight(PilotBrain* b) {
  const float gLimit = FightGLimit(b->controlled);
  TargetNode* node = FightOpening(b, 25.0f - b->skill / 4 + 5);
  if (node) EnergyGeometry(b, node, gLimit);
}

void RocketAttack(PilotBrain* b) {
  SimEntity* own = b->controlled;
  int32_t threat = -1;
  if (ChanceThisFrame(5) && CheckSixThreat(b, &threat)) b->targetIds[0] = threat;
  TargetNode* node = CurrentTarget(b);
  if (!node) return LoseTarget(b);
  const int32_t targetType = node->object->Subtype();
  // Rockets are kept for bombers and the C-47; against anything else the pilot changes to a gun
  // fight.
  if (!IsBomberType(targetType) && targetType != SubtypeC47) {
    b->state = ChooseCombatState(b, targetType);
    return;
  }
  if (node->distance > CombatRange(node)) return BackToEngage(b);
  if (b->PlayerFlies()) return;
  AvoidFlightMates(b, 50.0f);
  if (BreakForTraffic(b, node)) return;
  b->step = 0;
  b->targetSpeed = std::max(290.0f, TargetMph(node));
  FlyAimPoint(b, node);
  b->steerPoint[1] += 35.0f;
  if (b->timer > 0) b->timer -= FrameStep;
  // Fires only with no friend in the cone ahead, inside 1500 m, within 5 degrees of bearing and
  // with the target 1 to 3 degrees below the nose.
  if (FirstTargetInGunCone(b, 750.0f, b->friendAircraft) == -1 && node->distance < 1500.0f &&
      std::fabs(node->bearing) < Deg5 && node->elevation > -0.05235f && node->elevation < -0.017453292f) {
    // Cuts a longer wait to half a second on entering the firing window; after that, releases
    // follow at half-second intervals while the window holds.
    b->timer = std::min(b->timer, 0.5f);
    if (b->timer <= 0) {
      if (PilotHooks.armRocketPair) PilotHooks.armRocketPair(own);
      if (PilotHooks.releaseStores) PilotHooks.releaseStores(own);
      b->timer = 0.5f;
    }
    b->LeadSteeringPoint();
    Armament* arm = own->GetArmament();
    int left = 0;
    for (StoreNode* s = arm ? arm->stores : nullptr; s; s = s->next)
      if (s->storeType == 0x5008) left += s->count;
    // Raises the aim by 1.25 m for each round missing from 24: with 18 left it goes up 7.5 m.
    b->steerPoint[1] += 1.25f * (24 - left);
  }
  // Tested after the release, so the state changes on the frame the last rockets go.
  if (!CarriesJetRockets(own)) b->state = ChooseCombatState(b, targetType);
  b->HoldTargetSpeed();
  if (b->controlMode > 1)
    b->PursueToPoint(5.5f);
  else
    b->SteerToPoint(4.0f);
}

void CombatState(PilotBrain* b) {
  SimEntity* own = b->controlled;
  if (!own) return;
  ScanTargets(b, TargetAxisCutoff, 1);
  if (!b->enemyAircraft) return LoseTarget(b);
  const int32_t type = own->Subtype();
  if (IsShortRangeFighter(type) || type == SubtypeSPITFIRE) {
    Run(PilotHooks.shortRangeFighterGuns, b);
    // The else chain runs one fight routine a frame, even when that routine changes the state.
    // Rocket attack is offered only in the other branch, and heavy bombers run no routine at all.
    if (b->state == PilotEnergyFight) EnergyFight(b);
    else if (b->state == PilotTurnFight) TurnFight(b);
  } else if (!IsHeavyBomberType(type)) {
    Run(PilotHooks.fighterGuns, b);
    if (b->state == PilotEnergyFight) EnergyFight(b);
    else if (b->state == PilotTurnFight) TurnFight(b);
    else if (b->state == PilotRocketAttack) RocketAttack(b);
  }
  JettisonForAutopilot(b);
}

// The three fight states share CombatState, which tells them apart by the brain's state. This must
// run before a pilot enters any of the four, as the slots are filled only here.
void InstallAirCombat() {
  PilotHooks.state[PilotEngage] = EngageState;
  PilotHooks.state[PilotTurnFight] = CombatState;
  PilotHooks.state[PilotEnergyFight] = CombatState;
  PilotHooks.state[PilotRocketAttack] = CombatState;
}
