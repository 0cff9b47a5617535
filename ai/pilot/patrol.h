// The cruise states of the pilot brain: patrol (state 4, the state a pilot
// starts in) and free patrol (17). A fighter that sees an enemy aircraft
// turns to the engage state; a bomber keeps its route and its gunners
// fire. InstallPatrol puts them into the brain's state slots.
#pragma once

class PilotBrain;

void PatrolState(PilotBrain* brain);
void FreePatrolState(PilotBrain* brain);
void InstallPatrol();
