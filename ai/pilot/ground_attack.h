// Attacking the ground: the strike state (12) against one target that the
// waypoint names, the ground-attack state (13) that hunts vehicles of a
// class, the six attack runs they fly (level, low and dive bombing,
// rockets, strafing, the flying bomb's dive), the crippled-aircraft state
// (14); the waypoint actions and ground targets they use are in
// waypoint_actions.h.
// InstallGroundAttack puts the three states into the brain's state slots.
#pragma once

#include <cstdint>

#include "ai/pilot/waypoint_actions.h"

class AircraftEntity;
class PilotBrain;
class SimEntity;
struct TargetNode;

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

void InstallGroundAttack();
