// The waypoint commands of the in-flight keys: the line that tells the
// distance, bearing, height, speed and action of the player's current
// waypoint, and stepping that waypoint. The spine puts them in the command
// slots of the flight; their texts go to the status line and the message
// log of the radio commands.
#pragma once

class SimEntity;
struct FlightWaypoint;

void ShowWaypointInfo();
void NextWaypoint();
void PreviousWaypoint();
// The waypoint line of an aircraft and point (the text shown).
void FormatWaypointLine(const SimEntity* aircraft, int index, const FlightWaypoint& point, char* out, int size);
