// Waypoint sets: the routes aircraft fly and the paths ground vehicles drive.
//
// A mission holds 48 flight waypoint sets of 20 points and 48 vehicle path
// sets of 100 points, plus one default flight waypoint (addressed as set 48,
// point 0) that every aircraft falls back to. A set exists when its first
// point exists; its points follow without gaps. An aircraft or vehicle
// keeps its set (-1 none) and its current point index in its own record.
// Points come from the session's SimNoFree pool.
//
// Slots are looked up with their bounds checked: a set or index outside the
// table reads as an empty slot, so the slot after the last point of a full
// set is empty (it is not the next set's first point).
#pragma once

#include <cstdint>

class AircraftEntity;
class MarkerEntity;
class SimEntity;
class VehicleEntity;

constexpr int WaypointSetCount = 48;
constexpr int FlightPointsPerSet = 20;
constexpr int VehiclePointsPerSet = 100;
constexpr int DefaultWaypointSet = 48;

// Flight waypoint actions and the results of the route operations.
enum WaypointAction : int32_t {
  ActionTransit = 0,
  ActionCap = 1,
  ActionEscort = 2,
  ActionLand = 3,
  ActionStrike = 4,
  ActionArmedRecon = 5,
  ActionContinue = 6,      // vehicle points
  ActionHalfSpeed = 7,
  ActionQuarterSpeed = 8,
  ActionStop = 9,
  ActionNoPath = 11,       // FollowVehiclePath: the current point does not exist
  ActionNoNextPoint = 12,  // GoToNextWaypoint: there is no next point
};

constexpr float FlightReachDistance2 = 160000.0f;  // 400 over x and z
constexpr float VehicleReachDistance2 = 400.0f;    // 20
constexpr float LowestStrikeAltitude = 1650.0f;
constexpr float LandingAltitude = 1650.0f;

// What flight and vehicle points share; the waypoint markers of the map
// point back at it (MarkerEntity::routePoint).
struct RoutePoint {
  int32_t pointNumber = 0;
  int32_t set = 0;
  float x = 100, y = 100, z = 100;
  MarkerEntity* marker = nullptr;
};

struct FlightWaypoint : RoutePoint {
  FlightWaypoint() = default;
  // Deletes the point's map marker, when it has one.
  void RemoveMarker();

  int32_t action = ActionTransit;
  int32_t words[2] = {0, 0};
  int32_t type = 0;  // 0 location, 1 flight, 2 division, 3 runway, 4 vehicle, 5 structure
  int32_t target = 0;  // object id
  int32_t wordAfterTarget = 0;
  float targetSpeed = 0;
  int32_t wordAfterSpeed = 0;
  int32_t targetClass = 0;  // 0..8
  float time = 0, altitude = 1000, radius = 10;  // CAP and armed reconnaissance
  int32_t iconHidden = 0;
  int32_t condition = 0;
  int32_t wordAfterCondition = 0;
  char notes[256] = {};
};

struct VehicleWaypoint : RoutePoint {
  int32_t action = ActionStop;
};

// What TrackWaypoint tells the pilot about the current point.
struct WaypointInfo {
  int32_t target;       // strike: the point's target; else -1
  int32_t targetClass;  // armed reconnaissance: the point's class; else 0
  float reals[3];       // [2]: the radius of CAP, escort and armed reconnaissance; else -1
};

// Slot lookups (null outside the table); set 48 index 0 is the default.
FlightWaypoint* FlightPoint(int set, int index);
VehicleWaypoint* VehiclePoint(int set, int index);
FlightWaypoint* DefaultWaypoint();

// The neighbours' parts: the editor's altitude setting (x 10000 gives the
// height of appended points) and the radio's waypoint report.
struct WaypointServicesRecord {
  float editorAltitude;
  void (*radioReportWaypoint)(AircraftEntity* aircraft, FlightWaypoint* point, int kind);
};
extern WaypointServicesRecord WaypointServices;

void CreateDefaultWaypoint();
// The first free set with a first point at `position` (x, y, z; a low y is
// taken above the ground): the set, or -1 when all are taken.
int CreateWaypointSet(const float* position);
// A point after the last of the set, continuing its line: the index, or -1
// when the set is full, has no first point, or `refuse` is set.
int AppendWaypoint(int set, int refuse);

int32_t TrackWaypoint(AircraftEntity* aircraft, WaypointInfo* info, float* distance);
void AdvanceWaypointIfReached(AircraftEntity* aircraft);
void GetWaypointTarget(AircraftEntity* aircraft, float* position, float* speed);
int IsWaypointReached(AircraftEntity* aircraft, int index);
int32_t GoToNextWaypoint(AircraftEntity* aircraft);
int32_t NextWaypointOrDefault(AircraftEntity* aircraft);
int32_t GoToPreviousWaypoint(AircraftEntity* aircraft);

// A new vehicle path at `position`: the set, or -1.
int CreateVehiclePath(const float* position);
// A vehicle point at `index` (-1: the first free one) of `set`, at
// `position` or (null) on the line of the points before it, with a map
// marker tagged `tag`: the index, or -1 (bad set or index, full set, or no
// position and no points to continue).
int AddVehicleWaypoint(int set, const float* position, int index, int32_t tag);
int32_t FollowVehiclePath(VehicleEntity* vehicle);
int VehicleWaypointReached(VehicleEntity* vehicle);

// A point with the constructor's values from SimNoFree, or null.
FlightWaypoint* NewFlightWaypoint();
// Puts a point read from a mission at [set][index] (a point there before
// is replaced): 1, or 0 outside the 48 x 20 table.
int StoreFlightWaypoint(int set, int index, FlightWaypoint* point);

// Deletes every vehicle point with its marker and empties the table.
void FreeVehicleWaypoints();
// Deletes every flight point of the 48 sets with its marker (the default
// stays).
void FreeFlightWaypoints();
// Empties both tables without freeing the points (a new mission); the
// default stays.
void EmptyWaypointTables();
// Forgets every point, the default included (their pool is gone).
void ForgetAllWaypoints();

// Fills the route-point slots of the markers and the waypoint check of the
// world event dispatcher.
void InstallWaypointServices();
