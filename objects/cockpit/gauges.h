// The gauge needles of the 3D cockpits and their close-up insets. Every
// instrument is a node of the cockpit model whose part id names the needle;
// while the model walk poses the cockpit, the family's animation multiplies
// the current GX model matrix by the needle's turn, shift or stretch.
//
// The needles read the player aircraft's live state. Several jitter with the
// speed (never while paused or below 0.5 units/s); some are smoothed over
// frames, each with a value of its own that a new mission starts at 0.
#pragma once

#include <cstdint>

class SimEntity;
struct ModelNode;

// A piecewise table of (x, y) points, the first (0, 0): y at |x| by linear
// interpolation, with the sign of x; beyond the last point the last y.
float PiecewiseAngle(const float* xs, const float* ys, int count, float value);

// Needle angles (radians, the sense the needle turns) of the rules the
// drivers apply, without vibration.
float AirspeedNeedleAngle(float indicatedAirspeed);
float SpeedNeedleKmhAngle(float indicatedAirspeed);
float VsiFeetAngle(float verticalSpeed);
float SpitfireRpmAngle(float rpm);

// The seven families' gauge animations: 1 when the id is one of the
// family's needles (the model matrix is turned), else 0 and the matrix is
// left alone.
int P47AnimateCockpitNode(SimEntity* aircraft, ModelNode* node);
int P51AnimateCockpitNode(SimEntity* aircraft, ModelNode* node);
int P38AnimateCockpitNode(SimEntity* aircraft, ModelNode* node);
int ME262AnimateCockpitNode(SimEntity* aircraft, ModelNode* node);
int BF109AnimateCockpitNode(SimEntity* aircraft, ModelNode* node);
int FW190AnimateCockpitNode(SimEntity* aircraft, ModelNode* node);
int SPITFIREAnimateCockpitNode(SimEntity* aircraft, ModelNode* node);
// By family (1..7); 0 for another.
int AnimateCockpitNode(int32_t family, SimEntity* aircraft, ModelNode* node);

// Every smoothed needle back at 0 (a new mission).
void ResetGaugeSmoothing();
