// The air-combat states of the pilot brain: the engage state (state 11)
// with its flight tactics, and the close fight (states 7 turn fight, 8
// energy fight, 16 rocket attack). InstallAirCombat puts the routines into
// the brain's state slots.
#pragma once

#include <cstdint>

class PilotBrain;
struct TargetNode;

// Approach geometry of a tactic (6..13): angle in radians, height offset
// in metres, speed in mph.
struct EngageTactic {
  float angle, heightOffset, speed;
};
// The tactic's row, or null outside 6..13.
const EngageTactic* EngageTacticRow(int32_t tactic);
// The tactic a flight-mate flies against a mate's one (9 draws one of 6,
// 13, 12); 0 for an unknown tactic.
int32_t ComplementTactic(int32_t tactic);
// Chooses (or adopts from the flight) a tactic against a target type.
int32_t ChooseEngageTactic(PilotBrain* brain, int32_t targetType);

// The range inside which the close fight goes on:
// 3500 - 750 cos(course) cos(elevation).
float CombatRange(const TargetNode* node);

// Rolls, pushes or pulls away from a flight-mate nearer than radius.
void AvoidFlightMates(PilotBrain* brain, float radius);

void EngageState(PilotBrain* brain);
// The style routines, run by CombatState.
void TurnFight(PilotBrain* brain);
void EnergyFight(PilotBrain* brain);
void RocketAttack(PilotBrain* brain);

// Fills the state slots 7, 8, 11 and 16.
void InstallAirCombat();
