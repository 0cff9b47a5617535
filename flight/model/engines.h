// The engines of an aircraft, one sub-step at a time: fuel feed and burn,
// the rpm following the throttle, power and thrust, the propeller
// slipstream, engine temperature and oil pressure, the wear of damage and
// the methanol boost of the piston types; the jets read their thrust from a
// table by altitude and speed.
#pragma once

#include "flight/model/flight_records.h"

// Static thrust (lbf) of one jet engine by altitude (rows 0, 10000, 20000,
// 30000 ft) and speed (columns 0, 100 .. 600 mph).
extern const float JetThrustTable[4][7];

// Above this feeding fuel content the low-fuel call is still to come.
constexpr float LowFuelLevel = 15.0f;

// One sub-step of engine i; piston or jet by the aircraft's engine kind
// (1 and 3 piston, 2 jet; any other kind does nothing).
void UpdateEngine(SimEntity* aircraft, int i, float dt);
void UpdatePistonEngine(SimEntity* aircraft, int i, float dt);
void UpdateJetEngine(SimEntity* aircraft, int i, float dt);
// Extra horsepower of the methanol boost for this sub-step.
float UpdateMethanolBoost(SimEntity* aircraft, int i, float dt);
// The table thrust of one jet at full spool: speed in units/s, altitude in
// world units.
float JetTableThrust(float speed, float altitude);
