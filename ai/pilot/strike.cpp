// The strike state (12) against the target its waypoint names, and the
// ground-attack state (13) that hunts vehicles of a class: both watch for
// enemy aircraft, choose the run by what the aircraft carries, and fly the
// steering point the run left.
#include <cmath>

#include "ai/pilot/air_combat.h"
#include "ai/pilot/combat_helpers.h"
#include "ai/pilot/ground_attack.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "ai/pilot/waypoint_actions.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/world/armament.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "flight/model/flight_records.h"

// Whether a strike target counts as destroyed: a structure past 100
// damage, a vehicle past 80.
static bool StrikeTargetDestroyed(const SimEntity* target);

namespace {

// Metres, since the gun and bomb arithmetic works in m/s and m/s². Passed to AvoidFlightMates as
// the spacing to keep from flight mates.
constexpr float MateRadius = 50.0f;
constexpr int32_t AlliedSide = 1;
// Values for groundTargetClass. FlakReaction gives an Allied aircraft AxisAA and any other side
// AlliedAA, so an aircraft goes after the opposing guns.
constexpr int32_t AlliedAA = 2, AxisAA = 6;

// True means a person has the controls. The states then still do their target bookkeeping, but
// must not start runs, drop stores or steer.
bool HumanWithoutAutopilot(const PilotBrain* b) { return b->PlayerFlies(); }

// The BF109's methanol, then the stores go: the fighter turns to fight.
void DropForFight(AircraftEntity* a) {
  // Both callers test HumanWithoutAutopilot first, because jettisoning takes the weapons away from
  // whoever is flying.
  if (a->Subtype() == SubtypeBF109 && a->aeroModel && a->aeroModel->boostReserve > 0) a->aeroModel->boostActive = 1;
  if (Armament* arm = a->GetArmament()) arm->JettisonStores();
}

// step is shared between the states, so a value left over from a strike or ground run must go back
// to 0 before the engage state reads it.
void TurnToEngage(PilotBrain* b) {
  b->state = PilotEngage;
  b->step = 0;
  b->tactic = 0;
}

// The limit handed to PursueToPoint, lowest for bombers and rising as the load gets lighter. Bombs
// are tested before rockets, so an aircraft carrying both gets 4.5.
float PursuitLimit(AircraftEntity* a) {
  if (IsBomberType(a->Subtype())) return 1.75f;
  Armament* arm = a->GetArmament();
  if (arm && arm->HasBombs()) return 4.5f;
  if (arm && arm->HasRockets()) return 5.5f;
  return 8.0f;
}

// The tail of both states: hold the speed and fly the steering point.
void FlySteeringPoint(PilotBrain* b, AircraftEntity* a) {
  if (HumanWithoutAutopilot(b)) return;
  b->HoldTargetSpeed();
  // Relies on the order of the control mode values: anything up to ControlSteady gets the gentle
  // steering. In ControlCanned the speed is still held, but the steering is left to the running
  // manoeuvre.
  if (b->controlMode <= ControlSteady)
    b->SteerToPoint(3.0f);
  else if (b->controlMode != ControlCanned)
    b->PursueToPoint(PursuitLimit(a));
}

// The hook receives steerPoint and targetSpeed to write into. Without a hook both keep their last
// values.
void WaypointTarget(PilotBrain* b, AircraftEntity* a) {
  if (PilotHooks.waypointTarget) PilotHooks.waypointTarget(a, b->steerPoint, &b->targetSpeed);
}

// The flight-mate avoidance: true when it started a row to the side.
bool DodgedMate(PilotBrain* b) {
  // The mode is compared before and after, so a manoeuvre that was already running does not count
  // as a new dodge.
  const int32_t before = b->controlMode;
  AvoidFlightMates(b, MateRadius);
  return b->controlMode == ControlCanned && before != ControlCanned;
}

float Distance3D(const SimEntity* p, const SimEntity* q) {
  const float dx = p->position[0] - q->position[0], dy = p->position[1] - q->position[1],
              dz = p->position[2] - q->position[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Answers flak by where the gun lies. More than 45 degrees off the nose starts manoeuvre 3 or 4 by
// side; nearer the nose, the gun is attacked if it is within 20 degrees and between 750 and 2500
// m, otherwise manoeuvre 2 starts. An aircraft already hunting anti-aircraft guns does not react.
void FlakReaction(PilotBrain* b, AircraftEntity* a) {
  if (b->flakAttackerId == -1 || b->groundTargetClass == AxisAA || b->groundTargetClass == AlliedAA) return;
  // The argument shrinks with skill: 3.5 at skill 0, about 0.47 at skill 100. Steps 1 and 7 are
  // left undisturbed.
  if (!ChanceThisFrame(3.5f - 0.030303f * static_cast<float>(b->skill)) || b->step == 1 || b->step == 7) return;
  SimEntity* gun = FindEntity(static_cast<uint32_t>(b->flakAttackerId));
  if (!gun) return;
  float bearing = 0, pitch = 0, r = 0;
  ComputeBearing(Vector3{a->position[0], a->position[1], a->position[2]},
                 Vector3{gun->position[0], gun->position[1], gun->position[2]}, &bearing, &pitch, &r);
  const float err = WrapPi(bearing - a->yaw);
  if (err < -0.7854f) {
    b->StartCannedManeuver(3);
    return;
  }
  if (err > 0.7854f) {
    b->StartCannedManeuver(4);
    return;
  }
  if (std::fabs(err) >= 0.34907f || r <= 750 || r >= 2500) {
    b->StartCannedManeuver(2);
    return;
  }
  // A gun of this class that is already the target is kept, so fire from a second one does not
  // make the pilot switch back and forth.
  const int32_t c = a->side == AlliedSide ? AxisAA : AlliedAA;
  SimEntity* current = FindEntity(static_cast<uint32_t>(b->targetIds[11]));
  if (current && IsTargetClass(c, current)) return;
  // The class changes along with the id, because GroundAttackState later rescans by
  // groundTargetClass and drops a target missing from the list.
  b->targetIds[11] = static_cast<int32_t>(gun->id);
  b->groundTargetClass = c;
  ScanGroundTargetsOfClass(b, c, 1.0f);
  b->step = 1;
}

}  // namespace

// The limits are exclusive: a structure at exactly 100 damage still stands. An entity that is
// neither structure nor vehicle never counts as destroyed.
bool StrikeTargetDestroyed(const SimEntity* t) {
  if (auto* s = dynamic_cast<const StructureEntity*>(t)) return s->damage > 100.0f;
  if (auto* v = dynamic_cast<const VehicleEntity*>(t)) return v->damage > 80.0f;
  return false;
}

// Runs in a fixed order: look for enemy aircraft, check the target, take the waypoint's steering
// point, let an attack run replace it, then fly it. The V1 skips the scan, the fight and the
// destroyed check, so it keeps to its course.
void StrikeState(PilotBrain* b) {
  AircraftEntity* a = b->Aircraft();
  if (!a) return;
  const int32_t type = a->Subtype();
  const bool v1 = type == SubtypeV1;
  if (!v1 && ChanceThisFrame(15.0f - 0.1f * static_cast<float>(b->skill))) ScanTargets(b, 3800.0f, 1);
  if (b->enemyAircraft && !v1) {
    if (IsBomberType(type)) {
      if (type != SubtypeAR234 && PilotHooks.gunners) PilotHooks.gunners(b);
      if (WaypointActionHooks.trackWaypoint) {
        // The results are discarded; the hook is called for its effect on the aircraft.
        int32_t t = -1, c = 0;
        float r = -1, d = 0;
        WaypointActionHooks.trackWaypoint(a, &t, &c, &r, &d);
      }
    } else {
      TurnToEngage(b);
      if (!HumanWithoutAutopilot(b)) DropForFight(a);
    }
  }
  SimEntity* target = FindEntity(static_cast<uint32_t>(b->targetIds[11]));
  if (!target) {
    if (PilotHooks.statusLine) PilotHooks.statusLine("Invalid Strike Target", 3.0f);
    return;
  }
  // With the target gone, the pilot moves to the next waypoint before FollowWaypointAction, so
  // that the action is the new waypoint's. The method is cleared last, ready for a fresh choice.
  if (StrikeTargetDestroyed(target) && !v1) {
    if (WaypointActionHooks.nextWaypointOrDefault) WaypointActionHooks.nextWaypointOrDefault(a);
    b->state = PilotPatrol;
    b->step = 0;
    FollowWaypointAction(b);
    b->attackMethod = AttackLevelOrNone;
    return;
  }
  WaypointTarget(b, a);
  // Must follow WaypointTarget, which may write the height this replaces.
  if (v1) b->steerPoint[1] = 1524.0f;
  // The distance includes height: a target 8000 m away along the ground and 6000 m below is
  // exactly 10000 m off and still counts as far. The timer is refilled to 40 for as long as that
  // lasts.
  if (Distance3D(target, a) >= 10000.0f) {
    b->timer = 40;
  } else {
    if (!IsHeavyBomberType(type) && DodgedMate(b)) return;
    if (HumanWithoutAutopilot(b)) return;
    Armament* arm = a->GetArmament();
    if (arm && arm->HasBombs()) {
      // AttackLevelOrNone doubles as "nothing chosen yet". Once the method is low-level or dive,
      // height is no longer consulted, so a dive that passes below DiveBombingHeight stays a dive.
      if (b->attackMethod == AttackLevelOrNone) {
        if (IsBomberType(type))
          LevelBombingRun(b, target);
        else if (a->position[1] < DiveBombingHeight)
          LowLevelBombingRun(b, target);
        else
          DiveBombingRun(b, target);
        b->bestMissDistance = 999.0f;
      } else if (b->attackMethod == AttackLowLevel) {
        LowLevelBombingRun(b, target);
      } else if (b->attackMethod == AttackDive) {
        DiveBombingRun(b, target);
      }
    } else if (arm && arm->HasRockets()) {
      GroundRocketRun(b, target);
    } else if (v1) {
      FlyingBombDive(b, target);
    } else {
      FollowWaypointAction(b);
      b->attackMethod = AttackLevelOrNone;
    }
  }
  FlySteeringPoint(b, a);
}

// Hunts vehicles of groundTargetClass. targetIds[11] holds the current one, or -1 for none, and
// must stay in the enemyVehicles list to be kept.
void GroundAttackState(PilotBrain* b) {
  AircraftEntity* a = b->Aircraft();
  if (!a) return;
  const int32_t type = a->Subtype();
  if (ChanceThisFrame(30.0f - 0.25f * static_cast<float>(b->skill))) ScanTargets(b, 3800.0f, 1);
  if (b->enemyAircraft) {
    // A heavy bomber does not turn to fight; it moves on to its next waypoint.
    if (IsHeavyBomberType(type)) {
      if (WaypointActionHooks.nextWaypointOrDefault) WaypointActionHooks.nextWaypointOrDefault(a);
      return;
    }
    TurnToEngage(b);
    if (!HumanWithoutAutopilot(b)) DropForFight(a);
    return;
  }
  FlakReaction(b, a);
  // Covers both a manoeuvre FlakReaction has just started and one still running; target choice and
  // steering wait until it ends.
  if (b->controlMode == ControlCanned) return;
  if (b->targetIds[11] == -1) {
    if (ChanceThisFrame(1.5f - 0.01f * static_cast<float>(b->skill)))
      ScanGroundTargetsOfClass(b, b->groundTargetClass, static_cast<float>(b->groundSearchRadius));
  } else {
    CheckGroundTargetRange(b);
  }
  // Nothing to hunt, so the pilot flies the waypoint. The flak attacker is cleared here too,
  // because this path leaves before the common tail.
  if (!b->enemyVehicles) {
    FollowWaypointAction(b);
    WaypointTarget(b, a);
    b->attackMethod = AttackLevelOrNone;
    b->flakAttackerId = -1;
    FlySteeringPoint(b, a);
    return;
  }
  TargetNode* chosen = nullptr;
  if (b->targetIds[11] == -1) {
    GroundTargetChoice choice;
    if (PickGroundTarget(b, b->enemyVehicles, &choice, -1) > 0 && (chosen = choice.node)) {
      // A new target starts a new run, so the step, best miss and timer are reset with it. The
      // large miss lets the first real one count as better.
      b->step = 1;
      b->targetIds[11] = chosen->objectId;
      b->bestMissDistance = 999.9f;
      b->timer = 45;
    }
  } else if (!(chosen = FindTargetNode(b->enemyVehicles, b->targetIds[11]))) {
    // The target has left the list. Clearing the id lets this same frame fall back to the waypoint
    // unless the repick below finds another.
    b->targetIds[11] = -1;
  }
  if (ChanceThisFrame(3.0f)) {
    ScanGroundTargetsOfClass(b, b->groundTargetClass, static_cast<float>(b->groundSearchRadius));
    GroundTargetChoice choice{chosen};
    if (PickGroundTarget(b, b->enemyVehicles, &choice, b->targetIds[11]) > 0 && (chosen = choice.node))
      b->targetIds[11] = chosen->objectId;
  }
  if (b->targetIds[11] == -1) {
    FollowWaypointAction(b);
    b->attackMethod = AttackLevelOrNone;
  } else {
    SimEntity* target = FindEntity(static_cast<uint32_t>(b->targetIds[11]));
    if (!target) return;
    if (!IsHeavyBomberType(type)) {
      if (DodgedMate(b)) return;
      if (HumanWithoutAutopilot(b)) {
        b->flakAttackerId = -1;
        return;
      }
      Armament* arm = a->GetArmament();
      // Weapons are used in the order bombs, rockets, guns. Strafing needs more than 100 rounds;
      // below that the pilot returns to the waypoint action.
      if (arm && arm->HasBombs()) {
        if (b->attackMethod == AttackLevelOrNone)
          (a->position[1] < DiveBombingHeight ? LowLevelBombingRun : DiveBombingRun)(b, target);
        else if (b->attackMethod == AttackLowLevel)
          LowLevelBombingRun(b, target);
        else if (b->attackMethod == AttackDive)
          DiveBombingRun(b, target);
      } else if (arm && arm->HasRockets()) {
        GroundRocketRun(b, target);
      } else if (arm && arm->TotalAmmo() > 100) {
        StrafingRun(b, target);
      } else {
        FollowWaypointAction(b);
        b->attackMethod = AttackLevelOrNone;
      }
    }
  }
  b->flakAttackerId = -1;
  FlySteeringPoint(b, a);
}

// Fills the state table the pilot hooks are looked up in, so it has to run before a pilot enters
// one of these three states.
void InstallGroundAttack() {
  PilotHooks.state[PilotStrike] = StrikeState;
  PilotHooks.state[PilotGroundAttack] = GroundAttackState;
  PilotHooks.state[PilotDestroyed] = FlyDestroyed;
}
