// The flight modes as the spine needs them, in their least form until the
// flight session frame arrives: the mission start starts the display and
// enters the flight mode, a flight frame presents an empty picture and
// counts into the frame statistics, and the mission end stops the display
// and tears the session down.
// Without any 3D device the flight is skipped and the program goes on as
// after the flight.
#pragma once

#include <cstdint>

// Filled by the mission start when it saves the previous mission.
extern char PreviousMissionPath[260];

void EnterFlightMode(int32_t mode, int32_t argument);
void FlightModeHandler(int32_t mode, int32_t argument);
void LeaveFlightMode(int32_t mode, int32_t argument);
void StartMissionFlight();
