// The cruise states: patrol (state 4, the state a pilot starts in) and
// free patrol (17). Patrol follows the flight's waypoints and their
// actions in formation; a fighter that sees an enemy aircraft turns to the
// engage state, a bomber keeps its route and lets its gunners fire. Free
// patrol is the same without the waypoints: it keeps its steering point
// (where a pilot refused a landing goes). InstallPatrol puts them into the
// brain's state slots.
#pragma once

class PilotBrain;

void PatrolState(PilotBrain* brain);
void InstallPatrol();
