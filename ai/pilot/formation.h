// Formation flying: the first member of a flight leads along the
// waypoints, the others hold slots beside and behind it. KeepFormation runs
// after the cruise states have set the steering point and target speed
// from the waypoint: it turns the leader, paces it for stragglers, moves a
// wingman's steering point onto its slot with a speed that closes on it,
// and hands the lead on when the leader is damaged or the player leading
// the flight is far away.
#pragma once

#include <cstdint>

class AircraftEntity;
class PilotBrain;

// Slot offsets (x lateral, y up, z forward) in contact radii of the type:
// formation 0 (the one all callers use) and formation 1 (a line astern).
extern const float FormationOffsetTable[8][3];
// The heading lead of each slot: the reference's roll times this.
extern const float FormationLeadFactor[4];

// The contact radius of the aircraft's type (0 without a shape row).
float ContactRadius(const AircraftEntity* aircraft);
// Where slot `slot` of `formation` lies from a reference at `position`
// flying along `heading`, with contact radius `radius`: x, y, z.
void FormationSlotOffset(int formation, int slot, float heading, float radius, float out[3]);

// 1 when it started a heading turn this frame, else 0.
int KeepFormation(PilotBrain* brain, int formation);
