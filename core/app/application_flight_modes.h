// The flight modes: the mission start (EnterFlightMode), one frame of the
// flight (FlightModeHandler runs FlightFrame) and the mission end
// (LeaveFlightMode, then EndFlight tears the session down).
// Without any 3D device the flight is skipped and the program goes on as
// after the flight.
#pragma once

#include <cstdint>

class SimEntity;

// Filled by the mission start when it saves the previous mission.
extern char PreviousMissionPath[260];
// 0.5 ^ FrameStep, once per frame, for the projectile motion.
extern float ProjectileHalvingFactor;
// Radius around the camera in which ground groups update and think (m).
constexpr float GroupActivityRadius = 7500.0f;

// Slots of the frame for what lands later or is swapped by a test: each
// does nothing while empty. `measure` stands in for MeasureFrameTime (a
// fixed-step clock); `step` hears the name of every frame step in order.
struct FlightFrameSlotsRecord {
  void (*measure)();
  void (*step)(const char* name);
  void (*updateAirfieldTraffic)();
  void (*audioTick)();
};
extern FlightFrameSlotsRecord FlightFrameSlots;

void EnterFlightMode(int32_t mode, int32_t argument);
void FlightModeHandler(int32_t mode, int32_t argument);
void FlightFrame();
void LeaveFlightMode(int32_t mode, int32_t argument);
// Restarts the frame timer and creates the flight's text layer: 1, or 0
// (with a message) when the layer cannot be made and the flight cannot run.
int StartMissionFlight();
// The session's tear-down after a flight.
void EndFlight();
// Marks every group active or not by its distance from the cameras.
void UpdateGroupActivity();
// A group's active mark (flights always; others near a camera).
int GroupActive(const SimEntity* group);
