// Waypoint actions, the target classes of the ground vehicles and the
// choice of a ground target.
#include "ai/pilot/waypoint_actions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "core/base/vector_math.h"
#include "core/world/armament.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "flight/model/flight_records.h"

WaypointActionHookTable WaypointActionHooks = {};

namespace {

// The wingman attack order writes this same slot as a plain 11, so the two must change together.
constexpr int32_t GroundTargetSlot = 11;
constexpr float WreckedDamage = 80.0f;
constexpr int32_t SideAllied = 1;

// The vehicle type names of each class; the soldiers go by their side.
const char* const ClassTypes[TargetClassCount][7] = {
    {},
    {"SHERMANM4", "SHERMANM4A3", "M5", "M3", "M18"},
    {"ALLIEDFLAKGUN", "M16"},
    {"US105MM", "US150MM", "M40"},
    {"JEEP", "GMCTRUCK", "WRECKER", "GMCSMALL"},
    {"KINGTIGER", "PANZER", "PANTHER", "SDKFZ", "STUG3", "JAGPANZERIV"},
    {"AXISFLAKGUN", "WHIRLWIND", "FLAKTOWER"},
    {"AXIS105MM", "AXIS150MM", "WESPE", "W40"},
    {"AXISMOTO", "KUBEL", "OPEL", "KETTEN", "HORSEWAGON"},
};

float VehicleDamage(SimEntity* e) {
  auto* v = dynamic_cast<VehicleEntity*>(e);
  return v ? v->damage : 0.0f;
}

float Distance3(const SimEntity* a, const SimEntity* b) {
  const float dx = a->position[0] - b->position[0], dy = a->position[1] - b->position[1],
              dz = a->position[2] - b->position[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool HasAnyAmmo(SimEntity* a) {
  Armament* arm = a->GetArmament();
  return arm && arm->TotalAmmo() > 0;
}

// The radius is cut to whole miles, so 2.7 becomes 2 and 0.6 becomes 0, which the range check and
// the scan read as the default radius.
void TakeWaypointTarget(PilotBrain* b, int32_t state, int32_t target, int32_t targetClass, float radius) {
  b->state = state;
  b->step = 0;
  b->targetIds[GroundTargetSlot] = target;
  b->groundTargetClass = targetClass;
  b->groundSearchRadius = static_cast<int32_t>(radius);
}

void NextPoint(PilotBrain* b, AircraftEntity* a) {
  if (WaypointActionHooks.nextWaypointOrDefault) WaypointActionHooks.nextWaypointOrDefault(a);
  b->state = PilotPatrol;
  b->step = 0;
}

}  // namespace

float FollowWaypointAction(PilotBrain* b) {
  AircraftEntity* a = b->Aircraft();
  if (!a || !WaypointActionHooks.trackWaypoint) return 0;
  int32_t target = -1, targetClass = 0;
  float radius = -1, distance = 0;
  const int32_t action = WaypointActionHooks.trackWaypoint(a, &target, &targetClass, &radius, &distance);
  switch (action) {
    case WaypointTransit:
    case WaypointCap:
    case WaypointEscort:
      // Only the two ground-attack states are called off here; a pilot in another state, such as a
      // fight, keeps it.
      if (b->state == PilotStrike || b->state == PilotGroundAttack) {
        b->state = PilotPatrol;
        b->step = 0;
      }
      break;
    case WaypointLand:
      b->state = PilotReturnToBase;
      b->step = 0;
      break;
    case WaypointStrike:
      if (CarriesBombs(a) || CarriesRockets(a) || a->Subtype() == SubtypeV1)
        TakeWaypointTarget(b, PilotStrike, target, targetClass, radius);
      else
        NextPoint(b, a);
      break;
    case WaypointArmedRecon:
      if (CarriesBombs(a) || CarriesRockets(a) || HasAnyAmmo(a))
        TakeWaypointTarget(b, PilotGroundAttack, target, targetClass, radius);
      else
        NextPoint(b, a);
      break;
    default: break;
  }
  return distance;
}

bool IsTargetClass(int targetClass, SimEntity* vehicle) {
  // The lower bound keeps class 0 out of the table. Class 0 stands for any vehicle, but only the
  // scan treats it so, before it calls here.
  if (!vehicle || !vehicle->type || targetClass <= 0 || targetClass >= TargetClassCount) return false;
  const char* name = vehicle->type->name;
  for (const char* t : ClassTypes[targetClass])
    if (t && std::strcmp(t, name) == 0) return true;
  if (std::strcmp(name, "HUMANRUN") == 0 || std::strcmp(name, "HUMANGROUP") == 0)
    return targetClass == 4 ? vehicle->side == SideAllied : targetClass == 8 && vehicle->side != SideAllied;
  return false;
}

// Updates the lists in place instead of rebuilding them. A vehicle that has left the registry is
// not met by this loop, so its node stays and scores 0 once FindEntity no longer finds it.
void ScanGroundTargetsOfClass(PilotBrain* b, int targetClass, float radiusMiles) {
  AircraftEntity* a = b->Aircraft();
  if (!a) return;
  const float range = radiusMiles <= 0 ? DefaultGroundSearch : radiusMiles * UnitsPerMile;
  for (SimEntity* v = FirstVehicle(); v; v = NextVehicle()) {
    const bool matching = targetClass == 0 || IsTargetClass(targetClass, v);
    const float d = Distance3(a, v);
    const bool wrecked = VehicleDamage(v) > WreckedDamage;
    const bool friendly = v->side == a->side;
    TargetNode** list = friendly ? &b->friendVehicles : &b->enemyVehicles;
    TargetNode* node = FindTargetNode(*list, static_cast<int32_t>(v->id));
    if (d < range && d != 0 && !wrecked && matching) {
      if (!node) {
        // A contact is reported only for an enemy new to the list, while no enemy aircraft are
        // listed, and not for the player's aircraft.
        if (!friendly && !b->enemyAircraft && a != PlayerEntity && PilotHooks.reportContact)
          PilotHooks.reportContact(a, v);
        node = NewTargetNode(v, *list);
        // The pool may be empty; storing null as the head would lose the whole list.
        if (!node) continue;
        *list = node;
      }
      node->flags = 0;
      node->distance = d;
    } else if (node && (d >= DefaultGroundSearch || wrecked || !matching)) {
      // Listed vehicles outlast a small radius: at 2 miles (3220 units) one at 5000 units keeps
      // its node and its old distance, and goes only at 11286 units, when wrecked, or when its
      // class no longer matches.
      RemoveTargetNode(node, list);
    }
  }
}

// Does nothing while the current target is found, has damage of at most 80 and is in range. The
// rescan only refreshes the lists; it neither clears the target slot nor picks a new target.
void CheckGroundTargetRange(PilotBrain* b) {
  AircraftEntity* a = b->Aircraft();
  if (!a) return;
  const float miles = b->groundSearchRadius == 0 ? DefaultGroundSearch / UnitsPerMile
                                                 : static_cast<float>(b->groundSearchRadius);
  SimEntity* t = b->targetIds[GroundTargetSlot] >= 0
                     ? FindEntity(static_cast<uint32_t>(b->targetIds[GroundTargetSlot]))
                     : nullptr;
  if (t && VehicleDamage(t) <= WreckedDamage && Distance3(a, t) <= miles * UnitsPerMile) return;
  ScanGroundTargetsOfClass(b, b->groundTargetClass, static_cast<float>(b->groundSearchRadius));
}

int ScoreGroundTarget(PilotBrain* b, TargetNode* node, int32_t currentId) {
  AircraftEntity* a = b->Aircraft();
  SimEntity* v = node && a ? FindEntity(static_cast<uint32_t>(node->objectId)) : nullptr;
  if (!v || !v->IsAlive()) return 0;
  float bearing = 0, pitch = 0, g = 0;
  ComputeBearing({a->position[0], a->position[1], a->position[2]}, {v->position[0], v->position[1], v->position[2]},
                 &bearing, &pitch, &g);
  bearing = WrapPi(bearing);
  float h = std::max(0.0f, 75.0f - 0.009970089f * g);
  // Very near vehicles lose a little: at g = 500 the first formula gives 70.0, above 65, so h
  // becomes 65 - 830 * 0.00376 = 61.9, while g = 2000 stays at 55.1. Past about 7522 h is 0.
  if (h > 65.0f) h = 65.0f - (1330.0f - g) * 0.0037593986f;
  const float l = std::max(0.0f, (0.7854f - std::fabs(bearing)) * 6.6f);
  int n = static_cast<int>(l * l + h);
  if (auto* flight = dynamic_cast<GroupEntity*>(a->owningGroup)) {
    for (int i = 0; i < flight->memberCount; ++i) {
      auto* mate = AsAircraftEntity(flight->members ? flight->members[i] : nullptr);
      PilotBrain* mb = PilotBrainOf(mate);
      if (!mate || mate == a || !mb) continue;
      // Only a mate with damage below 80 whose attack is on step 1 counts as a claim on the
      // vehicle; one such mate turns a score of 70 into 20.
      if (mb->state == PilotGroundAttack && mb->step == 1 && mate->totalDamage < 80.0f &&
          mb->targetIds[GroundTargetSlot] == node->objectId)
        n -= 50;
    }
  }
  if (node->objectId == currentId) n += 20;
  // The floor of 1 keeps a living vehicle apart from one that is gone or dead, which scores 0.
  return std::max(n, 1);
}

// Keeps the five best scores, then weighs the previous choice against the top one. On entry
// choice->node must be the node of currentId, since only ids are compared before it is handed
// back. A list with only gone vehicles returns 0 and chooses its first node.
int PickGroundTarget(PilotBrain* b, TargetNode* list, GroundTargetChoice* choice, int32_t currentId) {
  TargetNode* previous = choice->node;
  choice->node = nullptr;
  int best[5] = {-1, -1, -1, -1, -1};
  TargetNode* bestNode[5] = {};
  int top = -1, currentScore = -1;
  for (TargetNode* n = list; n; n = n->next) {
    const int s = ScoreGroundTarget(b, n, currentId);
    int lowest = 0;
    for (int k = 1; k < 5; ++k)
      if (best[k] < best[lowest]) lowest = k;
    if (s <= best[lowest]) continue;
    best[lowest] = s;
    bestNode[lowest] = n;
    if (n->objectId == currentId) currentScore = s;
    if (s > top) {
      top = s;
      choice->node = n;
    }
  }
  if (previous && currentScore >= 0) {
    bool kept = false;
    for (int k = 0; k < 5; ++k) kept |= bestNode[k] && bestNode[k]->objectId == currentId && best[k] == currentScore;
    // The current target holds against a lead under 10: 62 against 70 stays, 60 against 70 yields.
    // It must still be among the five best, and its score already includes the 20 bonus.
    if (kept && currentScore != top && top - currentScore < 10) {
      choice->node = previous;
      return currentScore;
    }
  }
  return top;
}
