// The airborne motion model: one six-degree-of-freedom sub-step of an
// aircraft in flight in body axes (total speed, angle of attack, sideslip,
// body rates), with the standard atmosphere, the automatic pitch trim and
// the hand-over of single sub-steps to the ballistic model when the flight
// leaves the envelope the tables cover.
//
// Every sub-step rewrites the module values (AirDensity, MachNumber,
// dynamic pressure, slipstream ratio, tail flow): they always describe the
// aircraft computed last.
#pragma once

#include <cstdint>

#include "audio/effect_table.h"
#include "flight/model/flight_model_hooks.h"
#include "flight/model/flight_records.h"

// The airborne model's sound effects (HEARTBEAT, HIGH_G_BREATH,
// HIGH_G_CREAK, RIVET_POP, METAL_RIP, FLAP_WIND) are rows of the effect
// table.

// One sub-step of dt seconds. Returns 0.
int MotionAirborne(SimEntity* aircraft, float dt);

// Density, Mach number and dynamic pressure of `speed` (ft/s) at `altitude`
// (ft) into AirDensity, MachNumber and DynamicPressure. Returns the temperature in degrees Rankine.
float ComputeAtmosphere(float speed, float altitude);

// The pitching-moment coefficient that trims the aircraft for 1 g along its
// flight path at the present dynamic pressure, plus a small nose-up bias;
// `mass` in slugs. The third argument is not used.
float ComputeTrimMoment(SimEntity* aircraft, float mass, float axialForce);

// The g sound of the player's aircraft at load factor nz, or 0 for none.
int GSoundFor(float nz, int32_t flightModelLevel);

// Angle of attack and sideslip (degrees) after integration brought into
// range: each wrapped into [-180, 180]; a sideslip past 90 degrees is the
// flow from behind, taken as sideslip 180 - beta with alpha turned by 180.
void WrapFlowAngles(float* alpha, float* beta);

// 1 when the state of the sub-step leaves the envelope of the tables: the
// sub-step then goes to the ballistic model.
bool OutsideFlightEnvelope(float alpha, float beta, float p, float q, float r);
