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
  // In a quick mission: its separation (miles) through out, 1; else 0.
  int (*quickMissionSeparation)(float* out);
};
extern FlightStartSlotsRecord FlightStartSlots;

// Formation places of the wingmen 1..3 behind the leader, in contact radii
// of their type: across (right positive), along (forward positive).
extern const float WingmanOffsets[3][2];

// Places a flight for its start. A flight less than 10 m above the ground
// is parked on its airbase, except in a quick mission, which lifts it to
// 100 m and starts it in the air. In the air the leader takes the flight's
// place and turns for its waypoint, pitched and paced for the altitude
// (78.3 to 167.7 m/s), the wingmen at their formation places; fighters of a
// quick mission flown at a separation of at most 5 miles keep 7 times the
// lateral spacing.
void PlaceFlightAtStart(GroupEntity* flight);
