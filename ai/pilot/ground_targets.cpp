// The waypoint actions that send a pilot to attack the ground, and the
// list, scoring and choice of the vehicles it attacks.
#include <cmath>
#include <initializer_list>

#include "ai/pilot/ground_attack.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "core/base/strings.h"
#include "core/base/vector_math.h"
#include "core/world/armament.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "flight/model/flight_records.h"

// Turns the orders of a waypoint into pilot states and finds the vehicles to attack.
// FollowWaypointAction stores the target id, class and search radius in the brain;
// CheckGroundTargetRange reads them back and rescans when the target is gone, wrecked or too far.
// The scan keeps the brain's friendVehicles and enemyVehicles lists up to date, and
// PickGroundTarget scores the nodes of a list it is given. Radii are kept in miles and multiplied
// by MileUnits before they are compared with distances.
GroundAttackHookTable GroundAttackHooks = {};

namespace {

constexpr float MileUnits = 1610.0f;
// Stands in for a missing search radius when the present target's range is checked, about 11286
// units. The scan itself uses TargetAxisCutoff in that case.
constexpr float DefaultRadiusMiles = 7.009938f;
constexpr float WreckedDamage = 80.0f;

enum : int32_t { WaypointTransit = 0, WaypointCap = 1, WaypointEscort = 2, WaypointLand = 3, WaypointStrike = 4,
                 WaypointArmedRecon = 5 };

bool Named(const SimEntity* e, std::initializer_list<const char*> names) {
  if (!e || !e->type) return false;
  for (const char* n : names)
    if (EqualNoCase(e->type->name, n)) return true;
  return false;
}

float VehicleDamage(const SimEntity* e) {
  auto* v = dynamic_cast<const VehicleEntity*>(e);
  // An object that is not a vehicle, or a null one, counts as undamaged.
  return v ? v->damage : 0.0f;
}

void NextWaypoint(PilotBrain* b) {
  if (GroundAttackHooks.nextWaypointOrDefault) GroundAttackHooks.nextWaypointOrDefault(b->Aircraft());
  b->state = PilotPatrol;
  b->step = 0;
}

// The node of that object in the list, created at the head when missing.
TargetNode* NodeOf(TargetNode** list, SimEntity* e) {
  // An existing node is reused, so an object appears once per list; the head moves only if a new
  // node was really made.
  if (TargetNode* n = FindTargetNode(*list, static_cast<int32_t>(e->id))) return n;
  TargetNode* n = NewTargetNode(e, *list);
  if (n) *list = n;
  return n;
}

}  // namespace

float FollowWaypointAction(PilotBrain* b) {
  AircraftEntity* a = b->Aircraft();
  if (!a || !GroundAttackHooks.trackWaypoint) return 0;
  // These values stand if the hook leaves them untouched: no target, class 0 and a negative
  // radius, which later counts as none given.
  int32_t target = -1, targetClass = 0;
  float radius = -1, distance = 0;
  const int32_t action = GroundAttackHooks.trackWaypoint(a, &target, &targetClass, &radius, &distance);
  Armament* arm = a->GetArmament();
  const bool stores = arm && (arm->HasBombs() || arm->HasRockets());
  switch (action) {
    case WaypointTransit:
    case WaypointCap:
    case WaypointEscort:
      // Only the two ground attack states are called off; a pilot in some other state keeps it.
      if (b->state == PilotStrike || b->state == PilotGroundAttack) {
        b->state = PilotPatrol;
        b->step = 0;
      }
      break;
    case WaypointLand:
      // Only a pilot that knows how to come home leaves its route for it.
      if (PilotHooks.state[PilotReturnToBase] && b->state != PilotReturnToBase) {
        b->state = PilotReturnToBase;
        b->step = 0;
      }
      break;
    case WaypointStrike:
    case WaypointArmedRecon: {
      // A strike needs bombs or rockets, except for the V1, which needs no stores. Armed
      // reconnaissance also accepts remaining ammunition.
      const bool armed = action == WaypointStrike ? stores || a->Subtype() == SubtypeV1
                                                  : stores || (arm && arm->TotalAmmo() > 0);
      if (!armed) {
        NextWaypoint(b);
        break;
      }
      const int32_t wanted = action == WaypointStrike ? PilotStrike : PilotGroundAttack;
      // The step is reset only on a change of state, otherwise each call would restart an attack
      // already under way.
      if (b->state != wanted) {
        b->state = wanted;
        b->step = 0;
      }
      b->targetIds[11] = target;
      b->groundTargetClass = targetClass;
      // The fraction is cut off, so 7.9 miles is kept as 7 and anything below 1 as no radius.
      b->groundSearchRadius = static_cast<int32_t>(radius);
      break;
    }
    default:
      break;
  }
  return distance;
}

bool IsTargetClass(int32_t c, const SimEntity* v) {
  // Both sides share these human types, so the side decides: side 1 belongs to class 4, the others
  // to class 8. For a null object this is false, which keeps v->side from being read.
  const bool human = Named(v, {"HUMANRUN", "HUMANGROUP"});
  switch (c) {
    case 1: return Named(v, {"SHERMANM4", "SHERMANM4A3", "M5", "M3", "M18"});
    case 2: return Named(v, {"ALLIEDFLAKGUN", "M16"});
    case 3: return Named(v, {"US105MM", "US150MM", "M40"});
    case 4: return Named(v, {"JEEP", "GMCTRUCK", "WRECKER", "GMCSMALL"}) || (human && v->side == 1);
    case 5: return Named(v, {"KINGTIGER", "PANZER", "PANTHER", "SDKFZ", "STUG3", "JAGPANZERIV"});
    case 6: return Named(v, {"AXISFLAKGUN", "WHIRLWIND", "FLAKTOWER"});
    case 7: return Named(v, {"AXIS105MM", "AXIS150MM", "WESPE", "W40"});
    case 8: return Named(v, {"AXISMOTO", "KUBEL", "OPEL", "KETTEN", "HORSEWAGON"}) || (human && v->side != 1);
    default: return false;
  }
}

void ScanGroundTargetsOfClass(PilotBrain* b, int32_t targetClass, float radiusMiles) {
  SimEntity* own = b->controlled;
  if (!own) return;
  const float radius = radiusMiles > 0 ? radiusMiles * MileUnits : TargetAxisCutoff;
  for (SimEntity* e = FirstVehicle(); e; e = NextVehicle()) {
    const bool matches = targetClass == 0 || IsTargetClass(targetClass, e);
    const float d = std::sqrt((e->position[0] - own->position[0]) * (e->position[0] - own->position[0]) +
                              (e->position[1] - own->position[1]) * (e->position[1] - own->position[1]) +
                              (e->position[2] - own->position[2]) * (e->position[2] - own->position[2]));
    const bool wrecked = VehicleDamage(e) > WreckedDamage;
    TargetNode** list = e->side == own->side ? &b->friendVehicles : &b->enemyVehicles;
    if (d < radius && d != 0 && !wrecked && matches) {
      // Must be asked before NodeOf adds the node, or no contact would count as new. The report is
      // made only while no enemy aircraft is listed, and not for the player.
      const bool fresh = !FindTargetNode(*list, static_cast<int32_t>(e->id));
      if (fresh && list == &b->enemyVehicles && !b->enemyAircraft && own != PlayerEntity &&
          GroundAttackHooks.reportContact)
        GroundAttackHooks.reportContact(own, e);
      if (TargetNode* n = NodeOf(list, e)) {
        n->flags = 0;
        n->distance = d;
      }
    } else if (d >= TargetAxisCutoff || wrecked || !matches) {
      // An intact, matching vehicle between the search radius and TargetAxisCutoff reaches neither
      // branch: it keeps its node, with the distance of the last scan that found it inside the
      // radius.
      if (TargetNode* n = FindTargetNode(*list, static_cast<int32_t>(e->id))) RemoveTargetNode(n, list);
    }
  }
}

void CheckGroundTargetRange(PilotBrain* b) {
  const float r = (b->groundSearchRadius > 0 ? static_cast<float>(b->groundSearchRadius) : DefaultRadiusMiles) * MileUnits;
  SimEntity* t = FindEntity(static_cast<uint32_t>(b->targetIds[11]));
  SimEntity* own = b->controlled;
  // An intact target within range ends the check here and saves the walk over all vehicles.
  if (t && own && VehicleDamage(t) <= WreckedDamage) {
    const float dx = t->position[0] - own->position[0], dy = t->position[1] - own->position[1],
                dz = t->position[2] - own->position[2];
    if (std::sqrt(dx * dx + dy * dy + dz * dz) <= r) return;
  }
  ScanGroundTargetsOfClass(b, b->groundTargetClass, static_cast<float>(b->groundSearchRadius));
}

int ScoreGroundTarget(PilotBrain* b, TargetNode* node, int32_t currentId) {
  SimEntity* own = b->controlled;
  SimEntity* e = node ? FindEntity(static_cast<uint32_t>(node->objectId)) : nullptr;
  if (!own || !e || !e->IsAlive()) return 0;
  float bearing = 0, g = 0, pitch = 0;
  ComputeBearing(Vector3{own->position[0], own->position[1], own->position[2]},
                 Vector3{e->position[0], e->position[1], e->position[2]}, &bearing, &pitch, &g);
  bearing = WrapPi(bearing);
  float h = std::fmax(0.0f, 75.0f - 0.009970089f * g);
  // Very near targets lose a little: the distance part is 60 at 0, about 62 at 500 and peaks near
  // 65 at about 1000. From there it falls evenly, to 45 at 3000 and to zero near 7500.
  if (h > 65) h = 65.0f - (1330.0f - g) * 0.0037593986f;
  const float l = std::fmax(0.0f, (0.7854f - std::fabs(bearing)) * 6.6f);
  int n = static_cast<int>(l * l + h);
  if (auto* flight = dynamic_cast<GroupEntity*>(own->owningGroup)) {
    for (int i = 0; flight->members && i < flight->memberCount; ++i) {
      SimEntity* mate = flight->members[i];
      PilotBrain* mb = mate && mate != own ? PilotBrainOf(mate) : nullptr;
      auto* ma = AsAircraftEntity(mate);
      // Each fit flight mate already attacking this target takes off 50, which spreads the flight:
      // a score of 60 drops to 10 with one mate and to the floor of 1 with two.
      if (mb && ma && mb->state == PilotGroundAttack && mb->step == 1 && ma->totalDamage < 80.0f &&
          mb->targetIds[11] == node->objectId)
        n -= 50;
    }
  }
  if (node->objectId == currentId) n += 20;
  // A living target scores at least 1, so it ranks above a dead or missing one at 0, however many
  // mates are on it.
  return n < 1 ? 1 : n;
}

int PickGroundTarget(PilotBrain* b, TargetNode* list, TargetNode** record, int32_t currentId) {
  // On entry the record holds the node of currentId; it is saved before being cleared. It must
  // still be valid, since it may be handed back without a check.
  TargetNode* previous = record ? *record : nullptr;
  if (record) *record = nullptr;
  int best[5] = {-1, -1, -1, -1, -1};
  int32_t bestIds[5] = {-1, -1, -1, -1, -1};
  int top = -1;
  TargetNode* topNode = nullptr;
  for (TargetNode* n = list; n; n = n->next) {
    const int s = ScoreGroundTarget(b, n, currentId);
    int lowest = 0;
    for (int k = 1; k < 5; ++k)
      if (best[k] < best[lowest]) lowest = k;
    // The five best scores are kept unsorted by replacing the lowest; the -1 entries are filled
    // first.
    if (s > best[lowest]) {
      best[lowest] = s;
      bestIds[lowest] = n->objectId;
    }
    if (s > top) {
      top = s;
      topNode = n;
    }
  }
  if (record) *record = topNode;
  if (previous && topNode) {
    for (int k = 0; k < 5; ++k) {
      if (bestIds[k] != currentId || currentId == topNode->objectId) continue;
      // The current target is kept while it is among the five best and less than 10 behind: 62
      // against a top of 70 stays, 60 gives way.
      if (top - best[k] < 10) {
        *record = previous;
        return best[k];
      }
    }
  }
  // An empty list gives -1 and a null record. A result of 0 still sets the record, to a node whose
  // object is dead or gone, so callers need the score too.
  return top;
}
