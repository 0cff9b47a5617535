/*
 * Sets the position, attitude, speed and fuel with which a flight's aircraft begin.
 * PlaceFlightAtStart first chooses between ground and air: a flight on the ground is handed whole
 * to the airfield slot, while an air start is worked out once, for the leader. The resulting
 * heading, pitch and speed are reused for up to three wingmen, so the formation starts without
 * relative motion. Leader and wingmen both go through StartInTheAir, which reads the yaw and pitch
 * already stored in the aircraft, so these must be set before the call.
 */
#include "missions/session/spawning.h"

#include <algorithm>
#include <cmath>


#include "ai/pilot/aircraft_groups.h"
#include "core/text/command_line.h"
#include "core/world/entity.h"
#include "flight/model/attitude.h"
#include "flight/model/flight_records.h"
#include "flight/model/fuel.h"
#include "missions/waypoints/waypoints.h"
#include "scene/world/terrain.h"

FlightStartSlotsRecord FlightStartSlots = {};
const float WingmanOffsets[3][2] = {{-3.57f, -1.78f}, {3.57f, -1.78f}, {7.14f, -3.57f}};

namespace {

constexpr float kLowestStartSpeed = 78.3f, kHighestStartSpeed = 167.7f;  // m/s, 175 and 375 mph
constexpr float kMphPerUnit = 2.236f;

// The common set-up of every member: engines on, in the air, the flight's
// nation and side, its speed along its heading and pitch.
void StartInTheAir(AircraftEntity* a, const GroupEntity* flight, float speed, float indicated) {
  for (AircraftEngine& e : a->engines) e.running = 1;
  // Yaw 0 points along +z and grows towards +x: at 100 m/s, level, a yaw of a quarter turn gives a
  // velocity of about (100, 0, 0).
  const float h = a->yaw, p = a->pitch;
  a->velocity[0] = speed * std::sin(h) * std::cos(p);
  a->velocity[1] = speed * std::sin(p);
  a->velocity[2] = speed * std::cos(h) * std::cos(p);
  a->speed = speed;
  if (a->flightState) a->flightState->indicatedAirspeed = indicated;
  a->onWheels = 0;
  a->grounded = 0;
  a->side = flight->side;
  if (flight->nation >= 0) a->nationCode = flight->nation;
  if (FlightStartSlots.startFollowingWaypoints) FlightStartSlots.startFollowingWaypoints(a);
  ResetAttitudeQuaternion(a);
}

}  // namespace

void PlaceFlightAtStart(GroupEntity* flight) {
  if (!flight || !flight->members || flight->memberCount <= 0) return;
  auto* leader = dynamic_cast<AircraftEntity*>(flight->members[0]);
  if (!leader) return;
  const float ground = TerrainGetHeight(flight->position, nullptr, flight->id);
  if (flight->position[1] - ground < 10.0f) {
    // On the ground: parked, unless a quick mission starts it in the air.
    const bool fromCommandLine = CommandLine.missionFromCommandLine || CommandLine.networkStart;
    // A quick mission begun from the command line or over the network is parked like any other
    // mission; only one begun otherwise goes on to the lift below.
    if (fromCommandLine || GameType != GameQuickMission) {
      if (FlightStartSlots.placeOnAirbase) FlightStartSlots.placeOnAirbase(flight);
      return;
    }
    flight->position[1] = ground + 100.0f;
  }
  InitInternalFuel(leader, leader->Subtype());
  InitDropTankFuel(leader);
  for (int i = 0; i < 3; ++i) leader->position[i] = flight->position[i];
  leader->yaw = flight->yaw;
  leader->roll = flight->roll;
  // A leader on the default or a negative waypoint set has no route to turn for, so the flight
  // keeps its own yaw. The bearing is measured from the leader's position, which therefore had to
  // be copied first.
  if (leader->waypointSet != DefaultWaypointSet && leader->waypointSet >= 0) {
    float target[3], speed = 0;
    GetWaypointTarget(leader, target, &speed);
    flight->yaw = std::atan2(target[0] - leader->position[0], target[2] - leader->position[2]);
  }
  const float heading = flight->yaw;
  leader->yaw = heading;
  // The lateral spacing: bombers keep the plain one; the other types of a
  // quick mission with its flights at most 5 miles apart spread 7 times
  // wider.
  float separation = 0;
  const bool quick = FlightStartSlots.quickMissionSeparation && FlightStartSlots.quickMissionSeparation(&separation);
  const float lateral = !IsBomberType(leader->Subtype()) && quick && separation <= 5.0f ? 7.0f : 1.0f;
  // Thinner air higher up: a steeper climb and a faster true speed.
  const float c = 1.0f + 0.00002333341f * (flight->position[1] * 3.28f);
  // At 3000 m c is about 1.23, so the pitch is 11 x 0.23 = 2.5 degrees, or 0.044 radians. A flight
  // speed of 100 m/s becomes 123 true, and dividing by c gives back 100 indicated.
  const float pitch = 11.0f * (c - 1.0f) * 0.017452007f;
  float v[3] = {flight->velocity[0] * c, flight->velocity[1] * c, flight->velocity[2] * c};
  float s = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (s * kMphPerUnit < 175.0f) s = kLowestStartSpeed;
  if (s * kMphPerUnit > 375.0f) s = kHighestStartSpeed;
  leader->pitch = pitch;
  StartInTheAir(leader, flight, s, s / c);

  // WingmanOffsets has three rows, so later members are left untouched. A member that is no
  // aircraft still uses up its place.
  for (int m = 1; m < flight->memberCount && m <= 3; ++m) {
    auto* a = dynamic_cast<AircraftEntity*>(flight->members[m]);
    if (!a) continue;
    InitInternalFuel(a, a->Subtype());
    InitDropTankFuel(a);
    const float* row = FindAircraftShapeRow(a->Subtype());
    const float r = row ? row[0] : 0.0f;
    const float ox = WingmanOffsets[m - 1][0] * lateral;
    const float oz = WingmanOffsets[m - 1][1];
    // Turns the formation place by the heading. With r = 10 and lateral 1, wingman 1 stands at x
    // -35.7, z -17.8 for heading 0, and at x -17.8, z +35.7 for a quarter turn.
    a->position[0] = flight->position[0] + (std::sin(heading) * oz + ox * std::cos(heading)) * r;
    a->position[1] = flight->position[1];
    a->position[2] = flight->position[2] + (std::cos(heading) * oz - std::sin(heading) * ox) * r;
    a->yaw = heading;
    a->pitch = pitch;
    a->roll = flight->roll;
    StartInTheAir(a, flight, s, s / c);
  }
}
