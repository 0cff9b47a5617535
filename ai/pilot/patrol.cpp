// The cruise states: patrol (state 4) follows the route and turns the
// fighters to the engage state when an enemy aircraft comes within their
// scan; the bombers keep their route and let their gunners answer.
// Free patrol (17) is the same without the route.
//
// This is the cruise without its formation keeping, waypoint actions and
// the fighter's methanol switch: those come with the landing and
// formation work; until then a pilot flies its route point straight.
#include "ai/pilot/patrol.h"

#include "ai/pilot/combat_helpers.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "core/world/entity.h"
#include "flight/model/flight_records.h"

namespace {

constexpr float BomberScan = 1200.0f;
constexpr float LoadedScan = 3800.0f;

bool FliesAsBomber(int32_t type) { return IsBomberType(type) || type == SubtypeC47; }

float ScanRadius(SimEntity* own) {
  if (IsBomberType(own->Subtype())) return BomberScan;
  if (CarriesBombs(own) || CarriesRockets(own)) return LoadedScan;
  return TargetAxisCutoff;
}

float PursuitGLimit(SimEntity* own) {
  const int32_t type = own->Subtype();
  if (FliesAsBomber(type)) return 1.75f;
  if (type == SubtypeV1) return 4.5f;
  if (CarriesBombs(own)) return 4.5f;
  if (CarriesRockets(own)) return 5.5f;
  return 8.0f;
}

void Cruise(PilotBrain* b, bool followRoute) {
  AircraftEntity* own = b->Aircraft();
  if (!own) return;
  const int32_t type = own->Subtype();
  ScanTargets(b, ScanRadius(own), 1);
  if (b->enemyAircraft) {
    if (IsBomberType(type)) {
      if (type != SubtypeAR234 && PilotHooks.gunners) PilotHooks.gunners(b);
    } else if (type != SubtypeC47 && type != SubtypeV1) {
      b->state = PilotEngage;
      b->step = 0;
      b->tactic = 0;
      if (!b->PlayerFlies() && !CarriesJetRockets(own) && PilotHooks.jettisonStores) PilotHooks.jettisonStores(own);
      return;
    }
  }
  if (followRoute && PilotHooks.followWaypointAction) {
    PilotHooks.followWaypointAction(b);
    if (b->state != PilotPatrol) return;  // the waypoint sent it elsewhere
  }
  if (followRoute && PilotHooks.waypointTarget) PilotHooks.waypointTarget(own, b->steerPoint, &b->targetSpeed);
  if (b->PlayerFlies()) return;
  b->HoldTargetSpeed();
  if (b->controlMode <= ControlSteady)
    b->SteerToPoint(2.5f);
  else
    b->PursueToPoint(PursuitGLimit(own));
}

}  // namespace

void PatrolState(PilotBrain* brain) { Cruise(brain, true); }
void FreePatrolState(PilotBrain* brain) { Cruise(brain, false); }

void InstallPatrol() {
  PilotHooks.state[PilotPatrol] = PatrolState;
  PilotHooks.state[PilotFreePatrol] = FreePatrolState;
}
