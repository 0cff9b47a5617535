// Attacking the ground: the strike state (12) against one target that the
// waypoint names, the ground-attack state (13) that hunts vehicles of a
// class, the six attack runs they fly (level, low and dive bombing,
// rockets, strafing, the flying bomb's dive), the crippled-aircraft state
// (14), and the waypoint-action and ground-target helpers they use.
// InstallGroundAttack puts the three states into the brain's state slots.
#pragma once

#include <cstdint>

class AircraftEntity;
class PilotBrain;
class SimEntity;
struct TargetNode;

// What these states reach of the waypoints and the radio (rooms above the
// AI); an empty slot does nothing.
struct GroundAttackHookTable {
  // The action of the aircraft's current waypoint (advancing a reached
  // one); sets the brain's steering point and speed from it and gives the
  // strike target (-1), the target class (0) and the radius (-1).
  int32_t (*trackWaypoint)(AircraftEntity* aircraft, int32_t* target, int32_t* targetClass, float* radius,
                           float* distance);
  // Steps on to the next waypoint (or the default one): its action.
  int32_t (*nextWaypointOrDefault)(AircraftEntity* aircraft);
  // The first sight of an enemy vehicle.
  void (*reportContact)(SimEntity* aircraft, SimEntity* vehicle);
};
extern GroundAttackHookTable GroundAttackHooks;

// Run numbers of PilotBrain::attackMethod.
enum AttackMethod : int32_t {
  AttackLevelOrNone = 0,
  AttackLowLevel = 1,
  AttackRockets = 2,
  AttackDive = 3,
  AttackStrafe = 5,
};

// Heights of the run choice: below this a fighter-bomber goes in low.
constexpr float DiveBombingHeight = 2100.0f;
constexpr float ReleaseMiss = 150.0f;

// Waypoint actions: switches the brain's state by the current waypoint's
// action (land, strike, armed reconnaissance, back to patrol); the
// distance to the waypoint.
float FollowWaypointAction(PilotBrain* brain);

// Ground targets. Classes 1-4 Allied armour, AA, artillery, misc; 5-8 the
// Axis's; 0 matches every vehicle.
bool IsTargetClass(int32_t targetClass, const SimEntity* vehicle);
// Lists the vehicles of the class within radiusMiles (1610 m each; 11286 m
// for 0) in the friend and enemy vehicle lists.
void ScanGroundTargetsOfClass(PilotBrain* brain, int32_t targetClass, float radiusMiles);
// Keeps a live ground target within the search radius, else rescans.
void CheckGroundTargetRange(PilotBrain* brain);
int ScoreGroundTarget(PilotBrain* brain, TargetNode* node, int32_t currentId);
// Best score over the list (-1 for an empty one); the chosen node in *record.
int PickGroundTarget(PilotBrain* brain, TargetNode* list, TargetNode** record, int32_t currentId);

// The states.
void StrikeState(PilotBrain* brain);
void GroundAttackState(PilotBrain* brain);
void FlyDestroyed(PilotBrain* brain);

// One frame of each run against the target.
void LevelBombingRun(PilotBrain* brain, SimEntity* target);
void LowLevelBombingRun(PilotBrain* brain, SimEntity* target);
void DiveBombingRun(PilotBrain* brain, SimEntity* target);
void GroundRocketRun(PilotBrain* brain, SimEntity* target);
void StrafingRun(PilotBrain* brain, SimEntity* target);
void FlyingBombDive(PilotBrain* brain, SimEntity* target);

// The aircraft's place in its flight's member array (0 when first or not
// listed).
int FlightIndex(const SimEntity* aircraft);
// Whether a strike target counts as destroyed: a structure past 100
// damage, a vehicle past 80.
bool StrikeTargetDestroyed(const SimEntity* target);

void InstallGroundAttack();
