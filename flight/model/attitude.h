// Attitude integration: the aircraft's orientation is a unit quaternion in
// its AttitudeRecord, turned by the body-axis angles of each sub-step; the
// entity's heading, pitch and roll are re-derived from it after every turn.
#pragma once

#include "flight/model/flight_records.h"

// Increment counts above this many radians in total are split into steps of
// about 0.2 rad.
constexpr float AttitudeStepsPerRadian = 5.0f;

// Turns the aircraft by body rate times sub-step time about the roll, pitch
// and yaw axes (radians), and rewrites heading, pitch and roll. Returns the
// number of steps the turn was split into (0 without a record).
int RotateAttitude(SimEntity* aircraft, float rollAngle, float pitchAngle, float yawAngle);
// Rebuilds the quaternion from the entity's heading, pitch and roll and
// clears the stored increments.
void ResetAttitudeQuaternion(SimEntity* aircraft);

// The same on a bare record, for any attitude kept as a quaternion (the
// aircraft's, the pilot's head). TurnAttitudeRecord turns by the body-axis
// angles (non-finite ones count as 0) in steps, smaller when startPitch is
// near the vertical, and returns the step count; RotateAttitudeRecord turns
// from the record's own pitch and gives the new angles.
void ResetAttitudeFromAngles(AttitudeRecord* record, float yaw, float pitch, float roll);
void RotateAttitudeRecord(AttitudeRecord* record, float a, float b, float c, float* heading, float* pitch, float* roll);
