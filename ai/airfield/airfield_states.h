// The pilot's states on and around its airfield: taxi to the runway spot
// and hold for the wave's release (state 3), the take-off roll, rotation
// and climb-out (state 1), and the return to base with the landing circuit,
// roll-out, taxi to parking and shut-down (state 2). With them the check
// that hands the player's aircraft to its pilot for take-off when the
// autopilot is switched on.
#pragma once

#include <cstdint>

class PilotBrain;

// Taxi points from the airbase (x along, y up, z across the runway),
// mirrored by the airbase's flags before use.
extern const float TaxiPointTable[8][3];
// The landing pattern: 0 roll-out end, 1 short final, 2 final, 3..6 the
// circuit (x along the runway, y above the terrain, z across).
extern const float ApproachPatternTable[7][3];

void TaxiState(PilotBrain* brain);
void TakeOffState(PilotBrain* brain);
void ReturnToBaseState(PilotBrain* brain);
void AutopilotTakeoffCheck();

// The parking spot of the n-th aircraft landed at an airbase, relative to it.
void LandedParkingSpot(int n, float* out);

// The airfield's states into the pilot's state slots, with the gear, flap
// and bail-out routines, the patrol states and the waypoint actions.
void InstallAirfieldTraffic();
