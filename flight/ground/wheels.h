// The wheel motion model: taxiing, the take-off run and the landing roll.
// Each sub-step runs the engines, the controls and the aerodynamic lookups
// like the airborne model, but resolves the forces against the runway:
// rolling and braking friction, the pitch attitude about the main wheels,
// ground steering and strong damping; it hands the aircraft back to the
// airborne model when it lifts off and to the ballistic model when a wing
// tip or the nose touches or a leg gives way, and damages the gear on hard
// and belly landings and rough ground.
#pragma once

#include <cstdint>

#include "core/base/vector_math.h"
#include "core/world/entity.h"
#include "flight/ground/contact_points.h"

int MotionOnWheels(SimEntity* aircraft, float dt);

// Set at start; cleared at the player's first wheel sub-step (the
// touchdown sound plays once), set again by the player's revival.
extern int32_t TouchdownArmed;

// The friction coefficient of the rolling wheels (before the along-track
// force): brakes, airfield and sideslip as the wheel model uses them.
float WheelFriction(bool brakes, bool insideAirfield, float speed, float beta);
// The main wheels' pitch lever about the centre after the tail-flow fade.
float MainWheelLever(float leverBase, float tailFlow, bool tailWheel);
