// The cruise states: patrol follows the route and its actions, keeps
// formation and turns the fighters to the engage state when an enemy
// aircraft comes within their scan; the bombers keep their route and let
// their gunners answer. Free patrol is the same without the route.
#include "ai/pilot/patrol.h"

#include "ai/pilot/combat_helpers.h"
#include "ai/pilot/formation.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/target_lists.h"
#include "ai/pilot/waypoint_actions.h"
#include "core/world/entity.h"
#include "flight/model/flight_records.h"

static void FreePatrolState(PilotBrain* brain);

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

void Methanol(AircraftEntity* a, bool on) {
  if (a->Subtype() != SubtypeBF109 || !a->aeroModel) return;
  if (!on)
    a->aeroModel->boostActive = 0;
  else if (a->aeroModel->boostReserve > 0)
    a->aeroModel->boostActive = 1;
}

void Cruise(PilotBrain* b, bool followRoute) {
  AircraftEntity* own = b->Aircraft();
  if (!own) return;
  const int32_t type = own->Subtype();
  const bool brainFlies = !b->PlayerFlies();
  if (brainFlies) Methanol(own, false);
  ScanTargets(b, ScanRadius(own), 1);
  if (b->enemyAircraft) {
    if (IsBomberType(type)) {
      if (type != SubtypeAR234 && PilotHooks.gunners) PilotHooks.gunners(b);
    } else if (type != SubtypeC47 && type != SubtypeV1) {
      b->state = PilotEngage;
      b->step = 0;
      b->tactic = 0;
      if (brainFlies) Methanol(own, true);
      if (brainFlies && !CarriesJetRockets(own) && PilotHooks.jettisonStores) PilotHooks.jettisonStores(own);
      return;
    }
  }
  if (followRoute) {
    // A new state from the waypoint's action flies from the next frame on.
    const int32_t before = b->state;
    FollowWaypointAction(b);
    if (b->state != before) return;
    if (PilotHooks.waypointTarget) PilotHooks.waypointTarget(own, b->steerPoint, &b->targetSpeed);
  }
  if (KeepFormation(b, 0)) return;
  if (!brainFlies) return;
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
