// The target lists, their scans and the aiming arithmetic.
#include "ai/pilot/target_lists.h"

#include <algorithm>
#include <cmath>

#include "ai/pilot/aircraft_groups.h"
#include "ai/pilot/pilot_brain.h"
#include "core/base/memory_pools.h"
#include "core/base/vector_math.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/armament.h"
#include "flight/model/flight_records.h"

namespace {

// Indexed by skill / 25, held to 0..3. Skill 60 gives row 2, so a 3800 m scan reaches 3990 m;
// skill 100 would give 4 and is held to row 3.
constexpr float SkillRadiusScale[4] = {0.95f, 1.0f, 1.05f, 1.1f};
constexpr float Pi = 3.1415927f;
constexpr float TwoPi = 6.2831855f;

Vector3 Vec(const float* v) { return Vector3{v[0], v[1], v[2]}; }
Attitude AttitudeOf(const SimEntity* e) { return Attitude{e->yaw, e->pitch, e->roll}; }
float Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
void StoreAim(TargetNode* node, const Vector3& aim) {
  node->aim[0] = aim.x;
  node->aim[1] = aim.y;
  node->aim[2] = aim.z;
}

// The listed entity, found again by id so that a target that left the
// registry is never touched through a stale pointer.
SimEntity* NodeTarget(const TargetNode* node) { return FindEntity(static_cast<uint32_t>(node->objectId)); }
// The stored pointer is compared, not followed, until the registry confirms it. An id now held by
// another object gives null. ScanVehicles does not fill the pointer, so vehicle nodes must go
// through NodeTarget instead.
SimEntity* NodeAircraft(const TargetNode* node) {
  if (!node->object) return nullptr;
  SimEntity* e = NodeTarget(node);
  return e == node->object ? e : nullptr;
}

// First half of a mark and sweep: ScanTargets overwrites the flags of the nodes it meets again,
// and SweepStale frees those still marked.
void MarkStale(TargetNode* list) {
  for (TargetNode* n = list; n; n = n->next) n->flags = (n->flags & ~TargetSeen) | TargetStale;
}

// Removes every node still marked stale: true when any went.
bool SweepStale(TargetNode** list) {
  bool removed = false;
  // link points at the pointer leading to the node, so the head needs no special case. After a
  // removal it stays put, as it already leads to the next node.
  for (TargetNode** link = list; *link;) {
    TargetNode* n = *link;
    if (n->flags & TargetStale) {
      *link = n->next;
      FreeBlock(n);
      removed = true;
    } else {
      link = &n->next;
    }
  }
  return removed;
}

// Slot 0 is the air target. It is cleared when the enemy list empties, so the pilot does not go on
// chasing an id that is no longer listed.
void ForgetCurrentTarget(Brain* brain) {
  if (auto* pilot = dynamic_cast<PilotBrain*>(brain); pilot && AsAircraftEntity(brain->controlled)) pilot->targetIds[0] = -1;
}

float ContactRadius(const SimEntity* target) {
  const float* row = PilotHooks.shapeRow ? PilotHooks.shapeRow(target->Subtype()) : nullptr;
  // With no hook or row the radius is 0, which shrinks the gun and turret cones to a bare line.
  return row ? row[0] : 0.0f;
}

// The target's position less the shooter's.
Vector3 Relative(const SimEntity* shooter, const SimEntity* target) {
  return Vector3{target->position[0] - shooter->position[0], target->position[1] - shooter->position[1],
                 target->position[2] - shooter->position[2]};
}

// Straight distance between the two, or the far distance beyond the
// per-axis cut-off (no root is taken for far objects).
float ScanDistance(const SimEntity* shooter, const SimEntity* candidate) {
  // Without a shooter everything counts as far. The cut-off tests x and z but not height.
  if (!shooter) return TargetFarDistance;
  const Vector3 d = Relative(shooter, candidate);
  if (std::fabs(d.z) > TargetAxisCutoff || std::fabs(d.x) > TargetAxisCutoff) return TargetFarDistance;
  return Length(d);
}

// The first node of the list whose aircraft `inCone` accepts, leading each
// node not yet aimed at this frame; a node without an aircraft pointer ends
// the walk. -1 when none qualifies.
template <typename InCone>
int32_t FirstInCone(Brain* brain, TargetNode* list, InCone inCone) {
  // The result is the first match in list order, not the nearest. New contacts go in at the head,
  // so they are tried first.
  for (TargetNode* n = list; n; n = n->next) {
    if (!n->object) return -1;
    if (!(n->flags & TargetAimedThisFrame) && !LeadTarget(brain, n)) continue;
    SimEntity* target = NodeAircraft(n);
    if (target && inCone(n, ContactRadius(target))) return n->objectId;
  }
  return -1;
}

// rel plus the target's motion over t seconds and the rounds' drop.
void AddFlight(Vector3* rel, const SimEntity* target, float t) {
  // Height is added because the rounds fall 4.9 t² below the line of fire: after 0.5 s the aim
  // must be about 1.2 m higher.
  rel->x += t * target->velocity[0];
  rel->z += t * target->velocity[2];
  rel->y += t * target->velocity[1] + 4.9f * t * t;
}

}  // namespace

float WrapPi(float angle) {
  // An infinite angle would keep the loops below running for ever, and a NaN would pass straight
  // through, so both become 0. A finite 4.0 wraps to about -2.28.
  if (!std::isfinite(angle)) return 0.0f;
  while (angle > Pi) angle -= TwoPi;
  while (angle < -Pi) angle += TwoPi;
  return angle;
}

// The node points at next but is not yet in the list; the caller must store it as the new head.
// Null means the pool had no block, and the list is unchanged.
TargetNode* NewTargetNode(SimEntity* entity, TargetNode* next) {
  auto* node = static_cast<TargetNode*>(AllocBlock(Pools::SimHeavyUsage, sizeof(TargetNode), 0));
  if (!node) return nullptr;
  *node = TargetNode{};
  node->objectId = entity ? static_cast<int32_t>(entity->id) : -1;
  node->next = next;
  return node;
}

// Matches the node itself, not its id. A node not in this list is not freed, and 0 is returned.
int RemoveTargetNode(TargetNode* node, TargetNode** list) {
  for (TargetNode** link = list; *link; link = &(*link)->next)
    if (*link == node) {
      *link = node->next;
      FreeBlock(node);
      return 1;
    }
  return 0;
}

TargetNode* FindTargetNode(TargetNode* list, int32_t objectId) {
  for (TargetNode* n = list; n; n = n->next)
    if (n->objectId == objectId) return n;
  return nullptr;
}

void ClearTargetList(TargetNode** list) {
  // The head moves on before the block is freed, so the list is empty and valid at the end.
  while (TargetNode* n = *list) {
    *list = n->next;
    FreeBlock(n);
  }
}

void ClearTargetFlags(TargetNode* list, uint32_t bits) {
  for (TargetNode* n = list; n; n = n->next) n->flags &= ~bits;
}

// Keeps the nodes of aircraft still in range, adds new ones and removes the rest. Nodes may be
// freed here, so a TargetNode pointer taken before a scan must be looked up again by id.
void ScanTargets(Brain* brain, float radius, int withFriends) {
  SimEntity* shooter = brain->controlled;
  PilotBrain* pilot = dynamic_cast<PilotBrain*>(brain);
  if (pilot && AsAircraftEntity(shooter)) {
    // The cap is written back to the pilot, not just used here.
    pilot->skill = std::min(pilot->skill, 100);
    radius *= SkillRadiusScale[std::clamp(pilot->skill / 25, 0, 3)];
  }
  MarkStale(brain->enemyAircraft);
  if (withFriends) MarkStale(brain->friendAircraft);

  for (SimEntity* c = FirstAircraft(); c; c = NextAircraft()) {
    const bool enemy = shooter && c->side != shooter->side;
    if (!withFriends && !enemy) continue;
    auto* candidate = static_cast<AircraftEntity*>(c);
    float d = ScanDistance(shooter, c);
    // Excluded aircraft are dropped at any distance.
    const bool excluded = candidate->totalDamage > 100.0f || AssessFlightDamage(candidate) == FlightDoomed;
    // The player's aircraft skips these two checks, so it stays a target until it is excluded by
    // damage.
    if (c != PlayerEntity) {
      PilotBrain* theirs = PilotBrainOf(c);
      if ((theirs && theirs->state == PilotDestroyed) || candidate->killCounted) d = TargetFarDistance;
    }
    // An enemy slower than 40 and less than 9 m above the ground is treated as parked and pushed
    // out of range. Friends on the ground stay listed.
    if (enemy && c->speed < 40.0f && c->position[1] - EntityTerrainHeight(c->position, nullptr, c->id) < 9.0f)
      d = TargetFarDistance;

    TargetNode** list = enemy ? &brain->enemyAircraft : &brain->friendAircraft;
    TargetNode* node = FindTargetNode(*list, static_cast<int32_t>(c->id));
    // A distance of 0 is the shooter meeting itself in the walk, which must not be listed.
    if (d < radius && d != 0.0f && !excluded) {
      if (node) {
        // Assignment rather than or: it drops the stale mark and the aiming bits together, so the
        // next cone test leads this target afresh.
        node->flags = TargetSeen;
        node->object = c;
      } else {
        // Tested while the list is still empty, so the first enemy is reported and those joining
        // it are not.
        if (enemy && !*list && shooter != PlayerEntity && PilotHooks.reportContact)
          PilotHooks.reportContact(shooter, c);
        if (TargetNode* fresh = NewTargetNode(c, *list)) {
          fresh->flags = TargetSeen;
          fresh->object = c;
          *list = fresh;
        }
      }
    } else if (d >= radius || excluded) {
      if (node) {
        RemoveTargetNode(node, list);
        if (enemy && !brain->enemyAircraft) ForgetCurrentTarget(brain);
      }
    }
  }
  // Catches aircraft the walk no longer met, such as those gone from the registry. The friend list
  // is swept only if it was marked above; the two conditions must stay the same.
  if (SweepStale(&brain->enemyAircraft) && !brain->enemyAircraft) ForgetCurrentTarget(brain);
  if (withFriends) SweepStale(&brain->friendAircraft);
}

// Like ScanTargets but without marking stale nodes: a vehicle gone from the registry keeps its
// node, without TargetSeen, until RefreshBearings or another removal drops it. Vehicles past 60
// damage are left out.
void ScanVehicles(Brain* brain, float radius, int withFriends) {
  SimEntity* shooter = brain->controlled;
  ClearTargetFlags(brain->enemyVehicles, TargetSeen);
  if (withFriends) ClearTargetFlags(brain->friendVehicles, TargetSeen);
  for (SimEntity* c = FirstVehicle(); c; c = NextVehicle()) {
    const bool enemy = shooter && c->side != shooter->side;
    if (!withFriends && !enemy) continue;
    const float d = ScanDistance(shooter, c);
    auto* vehicle = dynamic_cast<VehicleEntity*>(c);
    const bool excluded = vehicle && vehicle->damage > 60.0f;
    TargetNode** list = enemy ? &brain->enemyVehicles : &brain->friendVehicles;
    TargetNode* node = FindTargetNode(*list, static_cast<int32_t>(c->id));
    if (d < radius && d != 0.0f && !excluded) {
      if (!node) {
        node = NewTargetNode(c, *list);
        if (!node) continue;
        *list = node;
      }
      node->flags = TargetSeen;
      node->distance = d;
    } else if ((d >= radius || excluded) && node) {
      RemoveTargetNode(node, list);
    }
  }
}

// Quick lead assuming rounds at 700 m/s: a target 700 m off is led by one second of its motion
// plus 4.9 m for drop. Results are in the shooter's frame, x across, y up, z ahead. Returns 0 and
// leaves the node alone if the aircraft is gone.
int LeadTarget(Brain* brain, TargetNode* node) {
  SimEntity* shooter = brain->controlled;
  SimEntity* target = NodeAircraft(node);
  if (!target || !shooter) return 0;
  Vector3 rel = Relative(shooter, target);
  node->distance = Length(rel);
  AddFlight(&rel, target, node->distance * 0.0014285714f);
  Vector3 aim;
  RotateIntoFrame(AttitudeOf(shooter), rel, &aim);
  StoreAim(node, aim);
  node->bearing = WrapPi(std::atan2(aim.x, aim.z));
  // The lead can push aim.y past the measured distance; taking the larger of the two keeps the
  // asin argument within -1..1.
  const float across = std::max(node->distance, std::fabs(aim.y));
  node->elevation = across > 0 ? std::asin(aim.y / across) : 0.0f;
  node->flags |= TargetLeadDone;
  return 1;
}

// Aims twice: the first pass gives the direction for the rounds' speed, the second adds the
// target's motion over the resulting flight time. It writes distance and aim but not bearing or
// elevation.
int LeadTargetWithOwnSpeed(Brain* brain, TargetNode* node) {
  SimEntity* shooter = brain->controlled;
  SimEntity* target = NodeTarget(node);
  if (!target || !shooter) return 0;
  const Attitude att = AttitudeOf(shooter);
  Vector3 rel = Relative(shooter, target);
  node->distance = Length(rel);
  Vector3 aim;
  RotateIntoFrame(att, rel, &aim);
  // The rounds leave at 750 m/s along the aim on top of the shooter's own
  // velocity; the unit aim is taken as the shooter's frame gives it.
  const float inv = node->distance > 0 ? 750.0f / node->distance : 0.0f;
  const Vector3 v{shooter->velocity[0] + aim.x * inv, shooter->velocity[1] + aim.y * inv,
                  shooter->velocity[2] + aim.z * inv};
  const float speed = Length(v);
  AddFlight(&rel, target, speed > 0 ? node->distance / speed : 0.0f);
  RotateIntoFrame(att, rel, &aim);
  StoreAim(node, aim);
  node->flags |= TargetLeadDone;
  return 1;
}

// Full solution for one gun, from its mount position and muzzle speed, including the target's
// course, climb and closing speed. Returns 0 if the target aircraft is gone.
int GunSolution(Brain* brain, TargetNode* node, const float mountOffset[3], float muzzleSpeed) {
  SimEntity* shooter = brain->controlled;
  if (!shooter) return 0;
  // Uses the distance left by an earlier call, so the node must have been measured before. This
  // path does not set the course, climb and closing speed.
  if (AsAircraftEntity(shooter) && (IsHeavyBomber(shooter) || IsMediumBomber(shooter)) && node->distance > 240.0f)
    return LeadTargetWithOwnSpeed(brain, node);
  SimEntity* target = NodeAircraft(node);
  if (!target) return 0;
  const Attitude att = AttitudeOf(shooter);
  Vector3 offset;
  RotateOutOfFrame(att, Vec(mountOffset), &offset);
  Vector3 rel{target->position[0] - (shooter->position[0] + offset.x),
              target->position[1] - (shooter->position[1] + offset.y),
              target->position[2] - (shooter->position[2] + offset.z)};
  node->distance = Length(rel);
  const float t = muzzleSpeed > 0 ? node->distance / muzzleSpeed : 0.0f;
  rel.y += 4.9f * t * t;
  if (auto* aircraft = AsAircraftEntity(target)) {
    Vector3 lift;
    // A turning target curves along its own up axis. At a load factor of 3 and 0.5 s of flight
    // that is 4.9 × 0.25 × 2, about 2.45 m; at 1 it is nothing.
    RotateOutOfFrame(AttitudeOf(target), Vector3{0, 4.9f * t * t * (aircraft->loadFactor - 1.0f), 0}, &lift);
    rel.x += lift.x;
    rel.y += lift.y;
    rel.z += lift.z;
  }
  Vector3 aim, tv, rv;
  RotateIntoFrame(att, rel, &aim);
  RotateIntoFrame(att, Vec(target->velocity), &tv);
  node->targetCourse = -std::atan2(tv.x, tv.z);
  // The added 0.5 avoids dividing by zero for a target at rest, and the clamp keeps asin defined.
  node->targetClimb = std::asin(std::clamp(tv.y / (target->speed + 0.5f), -1.0f, 1.0f));
  // Negative while the shooter gains: a target doing 100 along the nose ahead of a shooter doing
  // 120 gives -20.
  node->closingSpeed = tv.z - shooter->speed;
  RotateIntoFrame(att,
                  Vector3{target->velocity[0] - shooter->velocity[0], target->velocity[1] - shooter->velocity[1],
                          target->velocity[2] - shooter->velocity[2]},
                  &rv);
  // Walk the target's relative path in steps of 0.03 s until a round fired
  // now gets there first, for at most one second of flight.
  constexpr float Step = 0.03f;
  auto advance = [&](float sign) {
    aim.x += sign * Step * rv.x;
    aim.y += sign * Step * rv.y;
    aim.z += sign * Step * rv.z;
  };
  // The aim must stand at the target's place at time e when the loop tests it, so the first step
  // is taken before the loop.
  advance(1);
  float e = Step, f;
  bool found;
  do {
    f = Length(aim);
    // At 800 m/s against a target holding 200 m, 0.24 s covers 192 m and fails, and 0.27 s covers
    // 216 m and succeeds.
    found = f < e * muzzleSpeed;
    e += Step;
    advance(1);
  } while (e < 1.0f && !found);
  // Takes back the surplus step made after the last test, so aim and f describe the same moment.
  // If no step succeeded, the last place tested is used and the call still returns 1.
  advance(-1);
  StoreAim(node, aim);
  node->bearing = WrapPi(std::atan2(aim.x, aim.z));
  node->elevation = f > 0 ? std::asin(std::clamp(aim.y / f, -1.0f, 1.0f)) : 0.0f;
  node->flags |= TargetSolutionDone;
  return 1;
}

// The plain direction to the target, with no lead or drop. It finds the entity by id alone, so it
// works for vehicle nodes too, and a 0 tells RefreshBearings to drop the node.
int BearingToTarget(Brain* brain, TargetNode* node) {
  SimEntity* shooter = brain->controlled;
  SimEntity* target = NodeTarget(node);
  if (!target || !shooter) return 0;
  Vector3 rel = Relative(shooter, target);
  node->distance = Length(rel);
  Vector3 aim;
  RotateIntoFrame(AttitudeOf(shooter), rel, &aim);
  StoreAim(node, aim);
  node->bearing = WrapPi(std::atan2(aim.x, aim.z));
  const float len = Length(aim);
  node->elevation = len > 0 ? std::asin(std::clamp(aim.y / len, -1.0f, 1.0f)) : 0.0f;
  node->flags |= TargetBearingDone;
  return 1;
}

int PursuitPoint(Brain* brain, TargetNode* node) {
  SimEntity* shooter = brain->controlled;
  SimEntity* target = NodeTarget(node);
  if (!target || !shooter) return 0;
  Vector3 rel = Relative(shooter, target);
  node->distance = Length(rel);
  // Two seconds of relative motion: a target 30 m/s faster along x shifts the point by 60 m. The
  // indexing relies on x, y and z lying next to each other in that order.
  for (int i = 0; i < 3; ++i) (&rel.x)[i] += 2.0f * (target->velocity[i] - shooter->velocity[i]);
  Vector3 aim;
  RotateIntoFrame(AttitudeOf(shooter), rel, &aim);
  StoreAim(node, aim);
  return 1;
}

// How far a bomb released now would land from the target, ignoring air drag, with the target
// holding its velocity.
float BombMissDistance(Brain* brain, SimEntity* target) {
  SimEntity* shooter = brain->controlled;
  if (!shooter || !target) return TargetFarDistance;
  const float vy = shooter->velocity[1];
  const float h = shooter->position[1] - target->position[1];
  const float disc = vy * vy + 19.6f * h;
  if (disc < 0) return TargetFarDistance;  // the bomb never comes down to the target
  // Solves the fall for time, 0.102 being 1 / 9.8. In level flight 490 m above the target the root
  // is 98, giving 10 s, so at 100 m/s the bomb lands 1000 m ahead.
  const float t = 0.10204081f * (vy + std::sqrt(disc));
  const float dx = shooter->position[0] + t * shooter->velocity[0] - (target->position[0] + t * target->velocity[0]);
  const float dz = shooter->position[2] + t * shooter->velocity[2] - (target->position[2] + t * target->velocity[2]);
  const float dy = -t * target->velocity[1];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

int32_t FirstTargetInGunCone(Brain* brain, float range, TargetNode* list) {
  // Twice the target's radius at the muzzle, widening by 0.004 radii per metre.
  return FirstInCone(brain, list, [range](const TargetNode* n, float radius) {
    // At 500 m ahead the factor is 4, so a target of radius 5 may lie up to 20 m off the gun line.
    // aim[2] must be positive, or targets behind would match.
    const float r = radius * (2.0f + 0.004f * n->aim[2]);
    return n->distance < range && n->aim[2] > 0 && n->aim[0] * n->aim[0] + n->aim[1] * n->aim[1] <= r * r;
  });
}

int32_t FirstTargetInTurretCone(Brain* brain, const GunNode* gun, float range, TargetNode* list) {
  if (!gun) return -1;
  return FirstInCone(brain, list, [gun, range](const TargetNode* n, float radius) {
    // The tolerance is the angle the target's diameter fills: radius 5 at 200 m gives about 0.05
    // rad in yaw and half that in pitch.
    const float size = std::atan2(2.0f * radius, n->distance);
    const float yawError = WrapPi(std::atan2(n->aim[0], n->aim[2]) - gun->mountYaw);
    float pitchError = std::atan2(n->aim[1], std::hypot(n->aim[0], n->aim[2])) - gun->mountPitch;
    // Folds an error past a right angle back into range: 2.0 becomes about 1.14, and -2.0 becomes
    // about -1.14.
    if (pitchError > Pi / 2) pitchError = Pi - pitchError;
    if (pitchError < -Pi / 2) pitchError = -Pi - pitchError;
    return n->distance < range && std::fabs(yawError) <= size && std::fabs(pitchError) <= size / 2;
  });
}

// Also prunes: a node whose entity has left the registry is unlinked and freed, so the head may
// change and node pointers held by the caller may no longer be valid.
void RefreshBearings(Brain* brain, TargetNode** list) {
  for (TargetNode** link = list; *link;) {
    TargetNode* n = *link;
    if (BearingToTarget(brain, n)) {
      link = &n->next;
    } else {
      *link = n->next;
      FreeBlock(n);
    }
  }
}
