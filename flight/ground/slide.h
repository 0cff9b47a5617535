// The ground slide of an aircraft without its wheels (belly landing, wreck,
// aircraft on its back), and the search for the moment of first contact
// after a sub-step carried an aircraft into the ground.
#pragma once

#include "core/base/vector_math.h"
#include "core/world/entity.h"

int MotionGroundSlide(SimEntity* aircraft, float dt);
// Moves the aircraft by dt (which may be negative) without forces; gives
// the height above the terrain and the slope angles under it.
void StepKinematic(SimEntity* aircraft, float dt, float* heightAboveGround, Attitude* slopeAngles);
// The part of dt left after the moment of contact (with the contact point's
// model and world positions), 0 when the aircraft had to be pushed out of
// the ground, -1 when no contact was found.
float FindContactTime(SimEntity* aircraft, float dt, Vector3* contactModel, Vector3* contactWorld);
