// The flights at the start of a flight session: each is placed at its
// start, in the air (on its airbase when it stands on the ground, through
// the airfield traffic's slot), heading for its first waypoint with its
// wingmen in formation.
#pragma once

#include <cstdint>

class AircraftEntity;
class GroupEntity;

// What the placing reaches of the airfield traffic and the pilot brains;
// each does nothing while empty.
struct FlightStartSlotsRecord {
  // Parks every aircraft of a flight that stands on the ground at the
  // nearest airbase of its side.
  void (*placeOnAirbase)(GroupEntity* flight);
  // The pilot brain takes up its route, a little more skilled.
  void (*startFollowingWaypoints)(AircraftEntity* aircraft);
};
extern FlightStartSlotsRecord FlightStartSlots;

// A division's vehicles at the start of a flight: drawn from its side's
// template by its division index, as many as the crowding of the mission and
// its distance from the player allow (10..19), laid out in the five areas of
// its square (armour in front, supply behind), registered and announced.
// Returns the number of vehicles made; a division without a template (index
// outside 0..34) gets none.
int SpawnDivisionVehicles(GroupEntity* division);
// The member budget of a group: 19, less for a crowded mission and for a
// group far from the player, at least 10.
int GroupMemberBudget(const GroupEntity* group);

// Formation places of the wingmen 1..3 behind the leader, in contact radii
// of their type: across (right positive), along (forward positive).
extern const float WingmanOffsets[3][2];

// Places a flight for its start. A flight less than 10 m above the ground
// is parked on its airbase, except in a quick mission, which lifts it to
// 100 m and starts it in the air. In the air the leader takes the flight's
// place and turns for its waypoint, pitched and paced for the altitude
// (78.3 to 167.7 m/s), the wingmen at their formation places.
void PlaceFlightAtStart(GroupEntity* flight);
