// The waypoint tables as the mission files need them: 48 flight waypoint
// sets of 20 points plus the default waypoint, and 48 vehicle path sets of
// 100 points. Least form until the waypoint service arrives: the records,
// the tables, the point constructor and AddVehicleWaypoint.
#pragma once

#include <cstdint>

class MarkerEntity;

constexpr int FlightWaypointSetCount = 48;
constexpr int FlightWaypointsPerSet = 20;
constexpr int VehicleWaypointSetCount = 48;
constexpr int VehicleWaypointsPerSet = 100;

struct FlightWaypoint {
  int32_t pointNumber;  // table position (the reader stores the file's ID - 1)
  int32_t set;
  float position[3];    // y is the altitude
  MarkerEntity* marker;
  int32_t action;       // 0 transit, 1 CAP, 2 escort, 3 land, 4 strike, 5 armed reconnaissance
  int32_t words[2];
  int32_t type;         // 0 location .. 5 structure
  int32_t target;       // object id
  int32_t word;
  float targetSpeed;
  int32_t word2;
  int32_t targetClass;  // 0..8
  float time, altitude, radius;
  int32_t iconHidden;
  int32_t condition;
  int32_t word3;
  char notes[256];
};

struct VehicleWaypoint {
  int32_t pointNumber;  // table position + 1
  int32_t set;
  float position[3];
  MarkerEntity* marker;
  int32_t action;       // 6 continue, 7 half speed, 8 quarter speed, 9 stop
};

// Row = set, column = point; the default waypoint is set 48, point 0.
extern FlightWaypoint* FlightWaypointSets[FlightWaypointSetCount * FlightWaypointsPerSet + 1];
extern VehicleWaypoint* VehicleWaypointSets[VehicleWaypointSetCount][VehicleWaypointsPerSet];

inline FlightWaypoint*& FlightWaypointSlot(int set, int point) {
  return FlightWaypointSets[set * FlightWaypointsPerSet + point];
}

// A new point from SimNoFree with the constructor's values, or null.
FlightWaypoint* NewFlightWaypoint();
// Both tables emptied (pointers only; the default slot stays).
void EmptyWaypointTables();
// A new vehicle point at [set][index] (index: `pointNumber`, or the first
// empty slot when negative) on the ground at the position's x and z, with
// a marker of its own carrying `tag`; the previous point's action becomes
// continue, the new one's stop. The index, or -1.
int AddVehicleWaypoint(int set, const float* position, int pointNumber, int32_t tag);
