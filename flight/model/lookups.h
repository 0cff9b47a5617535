// Aerodynamic coefficient lookups: interpolation in the tables of an
// aircraft's AeroModel by angle of attack and a second variable (elevator
// effect, flap angle or sideslip), and the curve lookup of the engines and
// the assisted controls.
//
// Alpha tables hold 12 values at alpha (i - 2) x 5 degrees (-10 .. 45); the
// pitching-moment tables at (i - 2) x 3 degrees (-6 .. 27). A family's
// second variable selects the table.
//
// Every lookup reads the aircraft's FlightState and the airborne module values
// of the current sub-step; an aircraft without an AeroModel or FlightState
// gives 0.
#pragma once

#include "flight/model/flight_records.h"

// One interpolation step on an axis: x is the scaled variable, k the
// truncated x clamped to [lo, hi], the neighbour one step toward the sign
// of x - k, weighted by |x - k| (beyond the bounds this extrapolates).
struct AxisStep {
  int k, neighbour;
  float weight;
};
AxisStep StepOnAxis(float x, int lo, int hi);
// v[k + offset] toward v[neighbour + offset].
float Interpolate(const float* v, const AxisStep& s, int offset);

struct RateDerivatives {
  float unused;  // not written
  float cxq, cyp, cyr, czq, clr, clp, cmq, cnr, cnp;
};

float LookupLiftWithElevator(SimEntity* aircraft);
float LookupPitchMomentWithElevator(SimEntity* aircraft);
float LookupFlapDrag(SimEntity* aircraft, float flapDegrees);
float LookupFlapLift(SimEntity* aircraft, float flapDegrees);
float LookupRollFromSideslip(SimEntity* aircraft);
float LookupRollFromAileron(SimEntity* aircraft);
float LookupRollFromRudder(SimEntity* aircraft);
float LookupYawFromSideslip(SimEntity* aircraft);
float LookupYawFromAileron(SimEntity* aircraft);
float LookupYawFromRudder(SimEntity* aircraft);
void LookupRateDerivatives(SimEntity* aircraft, RateDerivatives* out);
// Drag from the CX family by elevator effect, times |cos beta|.
float ComputeCX(SimEntity* aircraft);
// Pitching moment of the neutral-elevator table.
float ComputeCMZeroElevator(SimEntity* aircraft);

// The elevator's speed factor: 1 up to the first elevator speed, falling
// linearly to 0 at the second and negative beyond it.
float ElevatorSpeedFactor(const AircraftEntity* aircraft);

// Piecewise-linear curve lookup: ids 1 propeller, 2 engine and 6
// compressibility from the aircraft's AeroModel; 3, 4, 5, 7 to 14 fixed
// curves. Any other id, or a missing curve, gives 0. Inputs below the
// second breakpoint continue the first segment; at and beyond the last
// breakpoint the last value holds (a NaN input reads the last value too).
float LookupCurve(SimEntity* aircraft, float x, int id);
// y0 + (x - x0) / (x1 - x0) x (y1 - y0).
float InterpolateLinear(float x0, float y0, float x1, float y1, float x);
