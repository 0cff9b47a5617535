// Terms the coefficient tables do not hold, added to the running sums and
// body rates of a motion step: lift loss and roll-off from damaged wings and
// a smashed nose, propeller torque, the gravity moments of off-centre stores
// and of a broken nose, and the wing drop of the stall.
#pragma once

#include <cstdint>

#include "flight/model/flight_records.h"

// Stall wing-drop tables: rows by |beta| 0, 5 .. 30 degrees; roll columns at
// alpha s + 16.25 .. s + 22.25, yaw columns at s + 14 .. s + 21 (s the
// type's stall offset).
extern const float StallRollTable[7][7];
extern const float StallYawTable[7][8];
// The type's stall offset in degrees.
float StallOffset(int32_t subtype);

void ApplyAirframeDamageToCoefficients(SimEntity* aircraft, float* dragTerm, float* liftTerm, float* rollTerm, float* yawTerm);
void ApplyPropellerTorque(SimEntity* aircraft, float* yawTerm, float* rollTerm);
void ApplyStoreMoments(SimEntity* aircraft, float dt);
void ApplyDepartureMoments(SimEntity* aircraft, float* rollTerm, float* yawTerm);
