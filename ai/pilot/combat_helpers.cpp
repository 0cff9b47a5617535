// The pilot's shared combat decisions.
#include "ai/pilot/combat_helpers.h"

#include <algorithm>
#include <cmath>

#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "core/base/random.h"
#include "core/base/vector_math.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "flight/model/flight_records.h"

namespace {

// Makes the choices several pilot states share: how to fight a target, where to meet it, who is
// behind, which mates are near and how hard to pull. Results go into the brain (state, step,
// tactic, steering point, target speed) and into the nodes of its target lists. EngageChecks ties
// the first choice to the range and moves the brain into the close fight. Both stretch routines
// leave step 5 in the brain, so a caller with steps of its own must restore them afterwards.
int32_t SubtypeOf(const SimEntity* e) { return e ? e->Subtype() : 0; }

bool IsDogfighter(int32_t t) {
  return t == SubtypeP38 || t == SubtypeP47 || t == SubtypeBF109 || t == SubtypeFW190;
}

bool HasJetRockets(PilotBrain* brain) { return CarriesJetRockets(brain->controlled); }

}  // namespace

// The target's type is tested first, so the own type and skill count only against the remaining
// targets.
int ChooseCombatState(PilotBrain* brain, int32_t target) {
  if (target == SubtypeME262) return PilotTurnFight;
  if (IsBomberType(target) || target == SubtypeC47) return HasJetRockets(brain) ? PilotRocketAttack : PilotEnergyFight;
  if (target == SubtypeV1) return PilotEnergyFight;
  const bool skilled = brain->skill > 75;
  const int32_t own = SubtypeOf(brain->controlled);
  if (own == SubtypeP51) {
    // 16 draws in 20 turn-fight. A skilled pilot takes the energy fight on the other 4, an
    // unskilled one on about half of them.
    if (RandomOneToN(20) > 4) return PilotTurnFight;
    if (skilled) return PilotEnergyFight;
    return (RandomOneToN(2) & 1) ? PilotEnergyFight : PilotTurnFight;
  }
  if (own == SubtypeSPITFIRE) return RandomOneToN(20) <= 2 ? PilotEnergyFight : PilotTurnFight;
  if (IsDogfighter(own)) {
    // A draw above the threshold means an energy fight: against another dogfighter that is 6 in 10
    // for a skilled pilot and 3 in 10 otherwise, against the rest 8 and 5 in 10.
    const int threshold = IsDogfighter(target) ? (skilled ? 4 : 7) : (skilled ? 2 : 5);
    return RandomOneToN(10) > threshold ? PilotEnergyFight : PilotTurnFight;
  }
  if (own == SubtypeME262) {
    if (RandomOneToN(10) > 3) return PilotEnergyFight;
    // The second draw takes two thirds of the remaining 3 in 10, so a skilled pilot chooses the
    // energy fight 9 times in 10.
    if (skilled && RandomOneToN(9) > 3) return PilotEnergyFight;
    return PilotTurnFight;
  }
  return PilotEnergyFight;
}

// Moves the target on by the time to close with it, then swings that point about the own aircraft.
// The node's course, distance and closing speed must be current.
void SetInterceptPoint(PilotBrain* brain, SimEntity* own, SimEntity* target, TargetNode* node, float angle,
                       float heightOffset, float speed) {
  if (!own || !target || !node) return;
  float closing = own->speed - std::cos(node->targetCourse) * target->speed;
  // Closing never counts as slower than the own speed, which keeps a tail chase from giving a huge
  // time. At 150 against 100, flying the same way gives 150 and head-on gives 250.
  if (!(closing > own->speed)) closing = own->speed;
  float t = closing > 0 ? node->distance / closing : 7.0f;
  float bonus = 0;
  if (t > 7.0f) {
    t = 7.0f;
    if (node->closingSpeed < 45.0f) bonus = 100.0f;
  }
  if (t < 0) t = 0;
  const float f = target->position[0] + t * target->velocity[0] - own->position[0];
  const float h = target->position[2] + t * target->velocity[2] - own->position[2];
  // A positive angle raises the bearing: a point 1000 along z turned by 0.5 rad lands at x 479, z
  // 878.
  const float c = std::cos(-angle), s = std::sin(-angle);
  brain->steerPoint[0] = own->position[0] + f * c - h * s;
  brain->steerPoint[2] = own->position[2] + f * s + h * c;
  brain->steerPoint[1] = target->position[1] + t * target->velocity[1] + heightOffset;
  // Needs the x and z set above. A point under the terrain is lifted to 50 over it.
  const float ground = EntityTerrainHeight(brain->steerPoint, nullptr, own->id);
  if (brain->steerPoint[1] < ground) brain->steerPoint[1] = ground + 50.0f;
  brain->targetSpeed = speed + bonus;
}

// Takes the first match in list order, not the nearest. A match is more than 135 degrees off the
// nose, between 10 degrees below and 45 above, within 1000, and flying within 60 degrees of the
// own heading. The bearing and elevation of nodes tested on the way are refreshed even when they
// fail.
bool CheckSixThreat(PilotBrain* brain, int32_t* outId) {
  SimEntity* own = brain->controlled;
  if (!own) return false;
  const Attitude att{own->yaw, own->pitch, own->roll};
  bool qualified = false;
  for (TargetNode* n = brain->enemyAircraft; n && !qualified; n = n->next) {
    const float len = std::sqrt(n->aim[0] * n->aim[0] + n->aim[1] * n->aim[1] + n->aim[2] * n->aim[2]);
    if (len <= 0) continue;
    n->bearing = std::atan2(n->aim[0], n->aim[2]);
    n->elevation = std::asin(std::clamp(n->aim[1] / len, -1.0f, 1.0f));
    if (!(n->elevation > -0.174532925f && n->elevation < 0.7854f && std::fabs(n->bearing) > 2.35619f &&
          n->distance < 1000.0f))
      continue;
    SimEntity* enemy = FindEntity(static_cast<uint32_t>(n->objectId));
    // A target that stands still flies no way at all: no threat.
    if (!enemy || !(enemy->speed > 0)) continue;
    Vector3 tv;
    RotateIntoFrame(att, Vector3{enemy->velocity[0], enemy->velocity[1], enemy->velocity[2]}, &tv);
    const float aspect = -std::atan2(tv.x, tv.z);
    if (!(std::fabs(aspect) < 1.04719755f)) continue;
    n->targetCourse = aspect;
    n->targetClimb = std::asin(std::clamp(tv.y / enemy->speed, -1.0f, 1.0f));
    // Positive when the enemy is gaining along the own heading.
    n->closingSpeed = tv.z - own->speed;
    if (outId) *outId = n->objectId;
    qualified = true;
  }
  if (qualified && own == PlayerEntity && PilotHooks.wingmanCall)
    PilotHooks.wingmanCall(own, 4, RandomFloat(1.0f) < 0.5f ? 6 : 1);
  return qualified;
}

bool FlightMateWithin(PilotBrain* brain, float range) {
  SimEntity* own = brain->controlled;
  auto* flight = own ? dynamic_cast<GroupEntity*>(own->owningGroup) : nullptr;
  if (!flight || !flight->members) return false;
  bool near = false;
  for (int i = 0; i < flight->memberCount; ++i) {
    SimEntity* listed = flight->members[i];
    if (!listed || listed == own) continue;
    auto* mate = AsAircraftEntity(FindEntity(listed->id));
    if (!mate) continue;
    TargetNode* node = FindTargetNode(brain->friendAircraft, static_cast<int32_t>(mate->id));
    if (!node) {
      const float dx = mate->position[0] - own->position[0], dy = mate->position[1] - own->position[1],
                  dz = mate->position[2] - own->position[2];
      if (dx * dx + dy * dy + dz * dz >= TargetAxisCutoff * TargetAxisCutoff) continue;
      node = NewTargetNode(mate, brain->friendAircraft);
      if (!node) continue;
      node->flags = TargetSeen;
      if (mate->totalDamage > 80.0f || AssessFlightDamage(mate) == FlightDoomed) node->flags |= TargetCrippledMate;
      node->object = mate;
      // The new node was made with the old head of the list, so it must become the head.
      brain->friendAircraft = node;
    }
    // There is no early exit, so the lead of the remaining mates is brought up to date as well.
    if (LeadTarget(brain, node) && node->distance < range) near = true;
  }
  return near;
}

void EngageChecks(PilotBrain* brain, TargetNode* node) {
  static constexpr int BreakRows[6] = {2, 4, 3, 6, 5, 7};
  if (FirstTargetInGunCone(brain, 150.0f, brain->friendAircraft) != -1 && !brain->PlayerFlies())
    brain->StartCannedManeuver(BreakRows[RandomOneToN(6) - 1]);
  if (node) {
    SimEntity* target = FindEntity(static_cast<uint32_t>(node->objectId));
    // Level with the target, the limit is 2750 when it flies the same way, 3500 when it crosses
    // and 4250 head-on, since a head-on meeting closes fastest.
    if (target && 3500.0f - 750.0f * std::cos(node->elevation) * std::cos(node->targetCourse) > node->distance) {
      brain->state = ChooseCombatState(brain, target->Subtype());
      brain->step = 0;
      brain->tactic = 0;
    }
  }
  if (SimEntity* own = brain->controlled) {
    const float dx = brain->steerPoint[0] - own->position[0], dz = brain->steerPoint[2] - own->position[2];
    // The limit is a squared distance, about 16 on the ground; reaching the point starts the
    // tactic over.
    if (dx * dx + dz * dz < 250.0f) {
      brain->step = 0;
      brain->tactic = 0;
    }
  }
}

namespace {

// The lateral stretch for the target's aspect.
float AspectStretch(const TargetNode* node) {
  // Crossing at 90 degrees gives 2.5. The clamp keeps a target flying the same way at about 1.18
  // and a head-on one at 2.06, where the bare sine would fall to nothing.
  const float a = std::clamp(std::fabs(node->targetCourse), 0.12217f, 2.35619f);
  return 1.0f + 1.5f * std::fabs(std::sin(a));
}
bool NearlyDeadAhead(const TargetNode* node) {
  return std::fabs(node->elevation) < 0.087266462f && node->bearing < 0.03491f;
}
float Distance(const TargetNode* node) { return std::max(node->distance, 1.0f); }

}  // namespace

// Enlarges the sideways and vertical parts but not the forward one, so the vector swings further
// from the nose. Off the nose at 500, with the target crossing at 90 degrees and climbing 15, both
// grow by 2.5 * 2 = 5.
void StretchAimVector(PilotBrain* brain, TargetNode* node) {
  brain->step = 5;
  const float b = std::clamp(std::fabs(node->targetClimb / 0.2618f), 0.75f, 1.5f);
  const float c = AspectStretch(node);
  if (NearlyDeadAhead(node)) {
    const float d = std::max(1.0f, 500.0f / Distance(node));
    node->aim[0] *= c * d * 1.1f;
    node->aim[1] *= b * c * d * 1.5f;
  } else {
    const float d = std::clamp(1000.0f / Distance(node), 1.0f, 3.25f);
    node->aim[0] *= c * d;
    node->aim[1] *= b * c * d;
  }
}

void StretchAimLateral(PilotBrain* brain, TargetNode* node) {
  brain->step = 5;
  const float c = AspectStretch(node);
  if (NearlyDeadAhead(node))
    node->aim[0] *= c * 1.1f * std::max(1.0f, 500.0f / Distance(node));
  else
    node->aim[0] *= c * std::clamp(1000.0f / Distance(node), 1.0f, 2.5f);
}
