// The six attack runs on a ground target. Each frame a run measures the
// target (ahead by its lead time), sets the steering point and speed for
// its distance band, guards against the terrain ahead and releases its
// stores or fires its guns; it ends a pass with step 3 (egress) and
// attack method 0, and the egress turns about for the next pass.
#include <algorithm>
#include <cmath>

#include "ai/pilot/combat_helpers.h"
#include "ai/pilot/ground_attack.h"
#include "ai/pilot/gunners.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/world/armament.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/articulation.h"

// The aircraft's place in its flight's member array (0 when first or not
// listed).
static int FlightIndex(const SimEntity* aircraft);

namespace {

// Flies one frame of a bombing, rocket, strafing or flying-bomb pass at a ground target. The
// steering point is written by distance band first and by the terrain guard afterwards, so the
// last write wins and the ground outranks the attack. A pass lives in the brain between frames:
// step, timer, bestMissDistance and attackMethod carry it on. Step 2 is the bomb train, 3 the
// egress, 7 the rocket salvo and 10 the last stretch of the flying bomb. Aircraft other than the
// first of a flight take their cue to bomb from the leader's step.
constexpr float Deg7 = 0.12217f;
constexpr float Deg10 = 0.174532925f;
constexpr float Deg30 = 0.5236f;
constexpr float Deg75 = 1.308996939f;
constexpr int RowPullOut = 12;
constexpr int RowBreak = 2;

// Where the target will be and how the aircraft sees it.
struct RunGeometry {
  float P[3];  // predicted aim point
  float b;     // bearing to P
  float e;     // elevation of P
  float g;     // ground distance to P
};

Vector3 V(const float* p) { return Vector3{p[0], p[1], p[2]}; }

float Ground(float x, float z) {
  const float q[3] = {x, 0, z};
  return EntityTerrainHeight(q, nullptr, 0);
}

// Takes two bearings: the first gives the distance for the flight time, the second is measured to
// the moved point. All later band tests therefore use the distance to where the target will be.
RunGeometry Measure(const AircraftEntity* a, const SimEntity* t, float lead, float raise) {
  float b = 0, e = 0, g0 = 0;
  ComputeBearing(V(a->position), V(t->position), &b, &e, &g0);
  const float v = a->speed;
  // At distance 1500, speed 100 and lead 2 the target is moved on by 15 - 2 = 13 seconds of its
  // own velocity. A standing aircraft, or one closer than the lead time, takes the target where it
  // is.
  const float dt = v > 0 ? std::fmax(0.0f, g0 / v - lead) : 0.0f;
  RunGeometry r{};
  for (int k = 0; k < 3; ++k) r.P[k] = t->position[k] + dt * t->velocity[k];
  r.P[1] += raise;
  ComputeBearing(V(a->position), V(r.P), &r.b, &r.e, &r.g);
  return r;
}

void Steer(PilotBrain* b, float x, float y, float z) {
  b->steerPoint[0] = x;
  b->steerPoint[1] = y;
  b->steerPoint[2] = z;
}

// A point `x` from the aircraft along `angle`, at height y.
void SteerAlong(PilotBrain* b, const AircraftEntity* a, float angle, float x, float y) {
  Steer(b, a->position[0] + x * std::sin(angle), y, a->position[2] + x * std::cos(angle));
}

void TurnAbout(PilotBrain* b) { b->StartCannedManeuver(RandomOneToN(2) == 1 ? 10 : 11); }

Armament* ArmsOf(AircraftEntity* a) { return a ? a->GetArmament() : nullptr; }

void ReleaseAllBombs(Armament* arm) {
  if (!arm) return;
  arm->ArmAllBombs();
  arm->ReleaseStores();
}

// Terrain guard `x` toward P: when the ground there plus `clearance` is
// above the aircraft, fly over it at `over`.
void GuardToward(PilotBrain* b, const AircraftEntity* a, const RunGeometry& r, float x, float clearance, float over) {
  const float qx = a->position[0] + x * std::sin(r.b), qz = a->position[2] + x * std::cos(r.b);
  const float h = Ground(qx, qz);
  if (h + clearance > a->position[1]) Steer(b, qx, h + over, qz);
}

// A scratch node on the target with this frame's aim.
TargetNode Scratch(SimEntity* target) {
  TargetNode n{};
  n.objectId = static_cast<int32_t>(target->id);
  n.object = target->Category() == CategoryAircraft ? target : nullptr;
  return n;
}

// The aim vector turned into the world, from the aircraft.
void SteerAlongAim(PilotBrain* b, const AircraftEntity* a, const TargetNode& n, float raise) {
  Vector3 w;
  RotateOutOfFrame(Attitude{a->yaw, a->pitch, a->roll}, Vector3{n.aim[0], n.aim[1], n.aim[2]}, &w);
  Steer(b, a->position[0] + w.x, a->position[1] + w.y + raise, a->position[2] + w.z);
}

bool BombBayOpen(SimEntity* a) {
  AircraftModelState* s = ModelStateOf(a);
  return s && s->bombBayOpen;
}

// Level bombing: one store every half second while bombs are left.
void DropTrain(PilotBrain* b, AircraftEntity* a, Armament* arm, bool closeWhenDone) {
  if (b->timer <= 0) {
    arm->ReleaseFirstStore();
    b->timer = 0.5f;
    if (closeWhenDone && !arm->HasBombs()) CloseBombBayDoors(a);
  }
  b->timer -= FrameStep;
}

// Rockets fly low and scatter around the aim point, and their blast and a
// direct hit spare nobody: a pair is held while a vehicle of the shooter's
// own side stands near the line of fire, from under the aircraft to past
// where the rockets come down.
constexpr float LineOfFireMargin = 100.0f;
constexpr float LineOfFireOvershoot = 150.0f;
// The farthest a rocket let go with the nose level or up is reckoned to
// carry.
constexpr float FlatRocketCarry = 4000.0f;

// How far ahead a rocket let go now comes down. Its motor drives it along
// the nose, so it comes down about where the nose line meets the ground: in
// a shallow dive, with the nose only just above the aim point, that is well
// beyond the aim point.
float RocketCarry(const AircraftEntity* a, const RunGeometry& r) {
  // From 150 above the ground with the nose 0.1 rad down, the carry is 150 / tan(0.1), about 1495.
  // The result is never less than the distance to the aim point.
  const float height = a->position[1] - Ground(r.P[0], r.P[2]);
  // Near level the tangent goes to zero and the quotient would blow up, so a fixed carry stands in
  // for it.
  if (a->pitch >= -0.01f || height <= 0) return std::max(r.g, FlatRocketCarry);
  return std::clamp(height / std::tan(-a->pitch), r.g, std::max(r.g, FlatRocketCarry));
}

// Measures each living vehicle of the own side against a line segment rather than an endless ray.
// With a carry of 1495 the segment ends at 1645; a vehicle 1700 ahead and 50 aside is hypot(55,
// 50), about 74, from that end and holds the fire.
bool OwnVehicleInLineOfFire(const AircraftEntity* a, const RunGeometry& r) {
  const float ux = std::sin(r.b), uz = std::cos(r.b);
  const float reach = RocketCarry(a, r) + LineOfFireOvershoot;
  for (SimEntity* v = FirstVehicle(); v; v = NextVehicle()) {
    if (v->side != a->side || !v->IsAlive()) continue;
    const float dx = v->position[0] - a->position[0], dz = v->position[2] - a->position[2];
    const float along = dx * ux + dz * uz;
    if (along < -LineOfFireMargin || along > reach + LineOfFireMargin) continue;
    // Clamping to the segment makes the ends round, so vehicles just behind the aircraft or just
    // past the reach are measured to the nearest end.
    const float t = along < 0 ? 0 : along > reach ? reach : along;
    if (std::hypot(dx - t * ux, dz - t * uz) < LineOfFireMargin) return true;
  }
  return false;
}

}  // namespace

int FlightIndex(const SimEntity* aircraft) {
  auto* flight = aircraft ? dynamic_cast<GroupEntity*>(aircraft->owningGroup) : nullptr;
  for (int i = 0; flight && flight->members && i < flight->memberCount; ++i)
    if (flight->members[i] == aircraft) return i;
  return 0;
}

// The first aircraft steers and judges the release by its miss distance, and the others wait for
// its step 2 and then drop their own trains. An aircraft that isn't listed in a flight has index 0
// and so bombs as a leader.
void LevelBombingRun(PilotBrain* b, SimEntity* target) {
  AircraftEntity* a = b->Aircraft();
  Armament* arm = ArmsOf(a);
  if (!a || !target || !arm) return;
  const int i = FlightIndex(a);
  if (i != 0) {
    if (b->step == 2) {
      if (arm->HasBombs()) {
        DropTrain(b, a, arm, false);
      } else {
        CloseBombBayDoors(a);
        FollowWaypointAction(b);
        // Set after the waypoint call, so the step is 3 whatever that call left in it.
        b->step = 3;
        b->attackMethod = AttackLevelOrNone;
      }
      return;
    }
    auto* flight = dynamic_cast<GroupEntity*>(a->owningGroup);
    PilotBrain* leader = flight && flight->members ? PilotBrainOf(flight->members[0]) : nullptr;
    // The leader's step is polled each frame. With the timer at 0 the follower's first store falls
    // on its next call, without the half-second wait.
    if (leader && leader->step == 2) {
      b->step = 2;
      b->timer = 0;
    }
    return;
  }
  float bearing = 0, pitch = 0, g = 0;
  ComputeBearing(V(a->position), V(target->position), &bearing, &pitch, &g);
  // Far out the point lies well past the target on the bearing to it. Inside 2000 it lies along
  // the own heading, because the bearing swings quickly as the target passes below and would drag
  // the aircraft off its line. The height of the steering point is left alone here.
  if (g > 2000) {
    b->steerPoint[0] = target->position[0] + 25000.0f * std::sin(bearing);
    b->steerPoint[2] = target->position[2] + 25000.0f * std::cos(bearing);
  } else {
    b->steerPoint[0] = target->position[0] + 15000.0f * std::sin(a->yaw);
    b->steerPoint[2] = target->position[2] + 15000.0f * std::cos(a->yaw);
  }
  if (g < 7500 && !BombBayOpen(a)) OpenBombBayDoors(a);
  const float miss = BombMissDistance(b, target);
  if (b->step == 2) {
    if (arm->HasBombs()) {
      DropTrain(b, a, arm, true);
    } else {
      FollowWaypointAction(b);
      b->step = 3;
      b->attackMethod = AttackLevelOrNone;
    }
    return;
  }
  if (miss < ReleaseMiss) {
    if (arm->HasBombs()) {
      arm->ReleaseFirstStore();
      b->timer = 0.5f;
    }
    // Set even with no bombs aboard; the next call then finds none left and ends the pass.
    b->step = 2;
  }
}

// Releases at the turning point of the miss distance: while it shrinks the run waits, and on the
// first frame that it doesn't, all bombs go if it is still under ReleaseMiss. With misses of 40,
// 25 and 30 the test against ReleaseMiss comes at 30.
void LowLevelBombingRun(PilotBrain* b, SimEntity* target) {
  AircraftEntity* a = b->Aircraft();
  if (!a || !target) return;
  b->attackMethod = AttackLowLevel;
  const RunGeometry r = Measure(a, target, 2.0f, 0.0f);
  const float hp = Ground(r.P[0], r.P[2]);
  if (b->step == 3) {
    b->targetSpeed = 370;
    SteerAlong(b, a, a->yaw, 1000, hp + 1050);
    if (r.g > 3000) {
      // The step changes even when the aircraft is banked. It then gets no canned turn, and the
      // approach bands steer it round instead.
      b->step = 1;
      if (std::fabs(a->roll) < Deg7) {
        TurnAbout(b);
        return;
      }
    }
  } else if (r.g > 4000) {
    SteerAlong(b, a, r.b, 5000, hp + 250);
  } else if (r.g > 750) {
    b->targetSpeed = 250;
    SteerAlong(b, a, r.b, 1.1f * r.g, hp + 150);
  } else {
    b->targetSpeed = 300;
    SteerAlong(b, a, a->yaw, 1.1f * r.g, hp + 50);
  }
  const float qx = a->position[0] + 200 * std::sin(a->yaw), qz = a->position[2] + 200 * std::cos(a->yaw);
  const float hq = Ground(qx, qz);
  // Looks along the nose, not toward the target, since the aircraft may still be turning. This
  // overrides the band's point.
  if (hq + 100 > a->position[1]) Steer(b, qx, hq + 125, qz);
  if (r.g < 2000 && b->step == 3) b->LeadSteeringPoint();
  if (b->step == 3) return;
  const float miss = BombMissDistance(b, target);
  b->timer -= FrameStep;
  if (miss < b->bestMissDistance) {
    b->bestMissDistance = miss;
    return;
  }
  if (miss < ReleaseMiss) {
    ReleaseAllBombs(ArmsOf(a));
    b->step = 3;
    b->attackMethod = AttackLevelOrNone;
    b->timer = 35;
  }
}

// Approaches high above the target, then inside 1500 turns the stretched aim vector into a steep
// descent. Bombs go when the miss distance stops shrinking below height 2700; the timer ends a
// dive that never gets there.
void DiveBombingRun(PilotBrain* b, SimEntity* target) {
  AircraftEntity* a = b->Aircraft();
  if (!a || !target) return;
  b->attackMethod = AttackDive;
  const RunGeometry r = Measure(a, target, 2.0f, 0.0f);
  const float hp = Ground(r.P[0], r.P[2]);
  if (b->step == 3) {
    b->targetSpeed = 370;
    if (r.g > 3000) {
      b->step = 1;
      if (std::fabs(a->roll) < Deg7) {
        TurnAbout(b);
        return;
      }
    }
    Steer(b, target->position[0] + 1000 * std::sin(a->yaw), hp + 550, target->position[2] + 1000 * std::cos(a->yaw));
  } else if (r.g > 1500) {
    // Refilled on every frame outside 1500, so the countdown of the dive starts when that range is
    // crossed.
    b->timer = 15;
    Steer(b, target->position[0] + 5000 * std::sin(r.b), hp + 3050, target->position[2] + 5000 * std::cos(r.b));
  } else {
    b->targetSpeed = 75;
    TargetNode n = Scratch(target);
    BearingToTarget(b, &n);
    // A fixed course of 60 degrees gives a lateral stretch of 1 + 1.5 * 0.866, about 2.3, whatever
    // way the target is facing.
    n.targetCourse = 1.04719755f;
    // No climb of its own: the stretch takes its smallest vertical factor.
    n.targetClimb = 0;
    StretchAimVector(b, &n);
    if (n.aim[1] > 10) StretchAimVector(b, &n);
    // The stretch leaves step 5 behind; this puts the run's own step back.
    b->step = 1;
    SteerAlongAim(b, a, n, 0);
  }
  b->timer -= FrameStep;
  // Stays this large when the miss isn't measured in this frame, in the egress or above 2700, so
  // the timeout below can't release bombs on a stale value.
  float miss = 9999.9f;
  if (b->step != 3 && a->position[1] < 2700) {
    miss = BombMissDistance(b, target);
    if (miss < b->bestMissDistance) {
      b->bestMissDistance = miss;
    } else if (miss < ReleaseMiss) {
      ReleaseAllBombs(ArmsOf(a));
      b->step = 3;
      b->attackMethod = AttackLevelOrNone;
      b->timer = 35;
      b->StartCannedManeuver(RowPullOut);
      return;
    }
  }
  if (b->timer < 0) {
    if (miss < ReleaseMiss) ReleaseAllBombs(ArmsOf(a));
    b->step = 3;
    b->attackMethod = AttackLowLevel;
    b->timer = 35;
    // The way out depends on the dive: steeper than 60 degrees takes the pull-out, 30 to 60
    // degrees the break if the bank is under 75, and a flatter path needs no canned maneuver.
    if (a->pitch < -1.0472f)
      b->StartCannedManeuver(RowPullOut);
    else if (a->pitch < -Deg30 && std::fabs(a->roll) < Deg75)
      b->StartCannedManeuver(RowBreak);
  }
}

void GroundRocketRun(PilotBrain* b, SimEntity* target) {
  AircraftEntity* a = b->Aircraft();
  Armament* arm = ArmsOf(a);
  if (!a || !target) return;
  b->attackMethod = AttackRockets;
  const RunGeometry r = Measure(a, target, 1.0f, 25.0f);
  const float hp = Ground(r.P[0], r.P[2]);
  // A positive pe means the nose points above the aim point.
  const float he = WrapPi(a->yaw - r.b), pe = a->pitch - r.e;
  if (b->step == 3) {
    b->timer = 35;
    b->targetSpeed = 370;
    SteerAlong(b, a, a->yaw, 5000, hp + 650);
    if (r.g > 2200) {
      b->step = 1;
      if (std::fabs(a->roll) < Deg10) {
        TurnAbout(b);
        return;
      }
    }
  } else if (r.g > 1500 && b->step != 7) {
    if (r.g > 4000) {
      b->timer = 35;
      SteerAlong(b, a, r.b, 3000, hp + 500);
    } else if (r.g > 2500) {
      b->targetSpeed = 100;
      SteerAlong(b, a, r.b, 1.1f * r.g, hp + 300);
    } else {
      b->targetSpeed = 90;
      SteerAlong(b, a, r.b, 1.2f * r.g, hp + 175);
      if (a->pitch < -0.34907f && std::fabs(a->roll) > Deg30) b->step = 3;
    }
  } else {
    b->targetSpeed = 300;
    // Being off line keeps the aircraft higher while it turns in: 0.5 rad off gives 5 + 25 = 30
    // above the ground at the target.
    const float over = std::fabs(he) > Deg10 ? 5 + 50 * std::fabs(he) : 5;
    SteerAlong(b, a, r.b, 1.2f * r.g, hp + over);
    b->timer -= FrameStep;
    // Gives up when the target is behind the beam, when it is close but over 30 degrees off, or
    // when the nose is 15 degrees down in a bank of over 30.
    if (std::fabs(he) > 1.57079f || (r.g < 700 && std::fabs(he) > Deg30) ||
        (a->pitch < -0.2618f && std::fabs(a->roll) > Deg30))
      b->step = 3;
  }
  if (r.g < 2000 && b->step != 3 && std::fabs(he) > Deg10) b->LeadSteeringPoint();
  if (r.g > 2000) GuardToward(b, a, r, 300, 150, 150);
  b->timer -= FrameStep;
  const bool holding = b->step == 3 || (b->step == 7 && b->timer > 0);
  if (!holding && arm && (r.g < 1500 || b->step == 7) && !OwnVehicleInLineOfFire(a, r)) {
    // The first pair needs the nose up to 2 degrees above the aim point and within 3 degrees to
    // the side.
    if (pe > 0 && pe < 0.03491f && std::fabs(he) < 0.05235f) {
      arm->ArmRocketPair();
      arm->ReleaseStores();
      b->timer = 0.33f;
      b->step = 7;
    } else if (b->step == 7) {
      arm->ArmRocketPair();
      arm->ReleaseStores();
      b->timer = 0.33f;
    }
    if (!arm->HasRockets()) {
      b->step = 3;
      b->attackMethod = AttackLevelOrNone;
      b->timer = 0;
    }
  }
  if (b->step != 7 && b->timer < 0) {
    // A run that is within 5 degrees and 1500 at timeout gets a little more time instead of being
    // broken off.
    if (std::fabs(he) < 0.087266462f && r.g < 1500) {
      b->timer = 5;
    } else {
      b->step = 3;
      b->attackMethod = AttackLevelOrNone;
      b->timer = 35;
    }
  }
}

void StrafingRun(PilotBrain* b, SimEntity* target) {
  AircraftEntity* a = b->Aircraft();
  Armament* arm = ArmsOf(a);
  if (!a || !target) return;
  b->attackMethod = AttackStrafe;
  const RunGeometry r = Measure(a, target, 1.0f, 25.0f);
  const float hp = Ground(r.P[0], r.P[2]);
  const int i = FlightIndex(a);
  // The angle that 100 spans at the target's distance. Times (index - 1) it puts the first
  // aircraft one step to one side, the second straight in and the third one step to the other; at
  // 3000 a step is about 0.033 rad.
  const float w = std::atan2(100.0f, r.g);
  const float c = WrapPi(a->yaw - r.b);
  if (b->step == 3) {
    b->timer = 45;
    b->targetSpeed = 370;
    // Leaves along the track actually flown, which can differ from the heading after a hard break.
    SteerAlong(b, a, std::atan2(a->velocity[0], a->velocity[2]), 5000, hp + 550);
    if (r.g > 2500) {
      b->step = 1;
      if (std::fabs(a->roll) < Deg7) {
        TurnAbout(b);
        return;
      }
    }
  } else {
    const float approach = r.b + static_cast<float>(i - 1) * w;
    if (r.g > 4000) {
      b->timer = 45;
      SteerAlong(b, a, approach, 3000, hp + 500);
    } else if (r.g > 2500) {
      b->targetSpeed = 220;
      SteerAlong(b, a, approach, 1.1f * r.g, hp + 300);
      b->step = 1;
    } else {
      TargetNode n = Scratch(target);
      if (!LeadTarget(b, &n)) BearingToTarget(b, &n);
      if (r.g > 700) {
        // Off by more than 10 degrees, the aim is raised further: 0.5 rad gives 50 + 25 = 75.
        SteerAlongAim(b, a, n, 50 + (std::fabs(c) > Deg10 ? 50 * std::fabs(c) : 0));
        if (a->pitch < -Deg30) b->step = 3;
      } else {
        SteerAlongAim(b, a, n, 0);
        if (arm) {
          bool wouldFire = false;
          // The call stands before the ||, so the remaining guns are still aimed after one has
          // reported that it would fire.
          for (GunNode* gun = arm->guns; gun; gun = gun->next) wouldFire = AimFixedGun(b, gun, &n, 1.0f) || wouldFire;
          const bool friendInCone = FirstTargetInTurretCone(b, arm->guns, n.distance, b->friendAircraft) != -1;
          // With the player flying the triggers are left to him, while FireGuns below still runs.
          if (!b->PlayerFlies()) {
            if (wouldFire && !friendInCone && n.distance < 937.5f && n.aim[2] >= 0)
              arm->TriggerAllGuns();
            else
              arm->StopAllGuns();
          }
          arm->FireGuns();
        }
        b->LeadSteeringPoint();
        b->targetSpeed = 155;
        if (r.g < 250) {
          b->step = 3;
          if (std::fabs(a->roll) < Deg75) b->StartCannedManeuver(RowBreak);
        }
        if (std::fabs(c) > Deg30) b->step = 3;
        if (a->pitch < -Deg10 && std::fabs(a->roll) > 0.34907f) b->step = 3;
      }
    }
  }
  // Close in, the look-ahead shrinks from 300 to 50, so that rising ground near the target doesn't
  // lift the aircraft off its firing line too early.
  if (r.g > 1100) {
    GuardToward(b, a, r, 300, 150, 150);
  } else {
    const float qx = a->position[0] + 50 * std::sin(r.b), qz = a->position[2] + 50 * std::cos(r.b);
    const float hq = Ground(qx, qz);
    if (hq + 100 > a->position[1]) Steer(b, qx + 300 * std::sin(r.b), hq + 200, qz + 300 * std::cos(r.b));
  }
  b->timer -= FrameStep;
  if (b->timer < 0) {
    if (std::fabs(c) < 0.087266462f && r.g < 1500) {
      b->timer = 10;
    } else {
      b->step = 3;
      b->attackMethod = AttackLevelOrNone;
      b->timer = 35;
    }
  }
}

// Releases nothing: the aircraft itself is flown into the target. In the last 900 the steering
// point lies beyond the target and 5 below the ground, so at 800 out it is 960 ahead and the path
// meets the surface before it.
void FlyingBombDive(PilotBrain* b, SimEntity* target) {
  AircraftEntity* a = b->Aircraft();
  if (!a || !target) return;
  b->attackMethod = AttackRockets;
  const RunGeometry r = Measure(a, target, 1.0f, 25.0f);
  const float hp = Ground(r.P[0], r.P[2]);
  if (r.g <= 900) {
    b->targetSpeed = 300;
    SteerAlong(b, a, r.b, 1.2f * r.g, hp - 5);
    b->step = 10;
    b->timer -= FrameStep;
  } else if (r.g <= 4000) {
    b->targetSpeed = 150;
    SteerAlong(b, a, r.b, 1.2f * r.g, hp + 75);
  } else {
    b->timer = 35;
    SteerAlong(b, a, r.b, 3000, hp + 500);
  }
  if (r.g < 2000 && b->step != 3) b->LeadSteeringPoint();
  // The guard ends at 2000, since further in it would pull the aircraft up from the ground it has
  // to reach.
  if (r.g > 2000) GuardToward(b, a, r, 300, 150, 150);
}
