// The tumbling rigid body: gravity, a fixed air drag, strong damping of the
// body rates and the inertia coupling with the rotational energy kept
// across the coupling step. Run for single sub-steps by the airborne model
// when the flight leaves its envelope and by the wheel model when a wing
// tip or the nose touches or a leg breaks.
#pragma once

#include "core/world/entity.h"

int MotionBallistic(SimEntity* aircraft, float dt);
