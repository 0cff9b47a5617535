// What a pilot does at its flight's current waypoint: fly on, land, strike
// the point's target or hunt ground vehicles of the point's target class;
// and the ground-target list such a hunt keeps, scored so that the
// members of a flight spread over different vehicles.
//
// The waypoint sets belong to the missions; the pilot reaches them through
// WaypointActionHooks, filled by the program at start-up.
#pragma once

#include <cstdint>

class SimEntity;
class AircraftEntity;
class PilotBrain;
struct TargetNode;

// The actions of a flight waypoint.
enum WaypointActionCode : int32_t {
  WaypointTransit = 0,
  WaypointCap = 1,
  WaypointEscort = 2,
  WaypointLand = 3,
  WaypointStrike = 4,
  WaypointArmedRecon = 5,
};

struct WaypointActionHookTable {
  // Tracks the aircraft's current waypoint (sets the brain's steering point
  // and target speed, advances when reached): its action, with the point's
  // target id (-1), target class (0) and radius (-1) and the distance to it.
  int32_t (*trackWaypoint)(AircraftEntity* aircraft, int32_t* target, int32_t* targetClass, float* radius,
                           float* distance);
  // Moves the flight on to its next waypoint (or the default point).
  int32_t (*nextWaypointOrDefault)(AircraftEntity* aircraft);
};
extern WaypointActionHookTable WaypointActionHooks;

// Target classes: 1..4 Allied armour, AA, artillery, misc; 5..8 the Axis's.
constexpr int TargetClassCount = 9;
// World units per mile of the search radii, and the default radius.
constexpr float UnitsPerMile = 1610.0f;
constexpr float DefaultGroundSearch = 11286.0f;

// Tracks the current waypoint and switches the state by its action; the
// distance to the waypoint (0 without a route).
float FollowWaypointAction(PilotBrain* brain);

bool IsTargetClass(int targetClass, SimEntity* vehicle);
// Refreshes the brain's vehicle lists with the matching vehicles within
// the radius (miles; 11286 units when 0 or less).
void ScanGroundTargetsOfClass(PilotBrain* brain, int targetClass, float radiusMiles);
// Keeps a living ground target within the search radius, else rescans.
void CheckGroundTargetRange(PilotBrain* brain);
// The score of one listed vehicle (0 for one that is gone, else at least 1).
int ScoreGroundTarget(PilotBrain* brain, TargetNode* node, int32_t currentId);

// The choice of PickGroundTarget.
struct GroundTargetChoice {
  TargetNode* node = nullptr;
};
// Scores the list; the best node goes to the choice (the previous choice
// stays when it is nearly as good). The best score, -1 for an empty list.
int PickGroundTarget(PilotBrain* brain, TargetNode* list, GroundTargetChoice* choice, int32_t currentId);
