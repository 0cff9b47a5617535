// Mid-air collisions: every aircraft is tested against the others once per
// frame with the boxes of the collision shape table (wing plane, two
// fuselage sides, the propeller disc), swept over the frame in sub-steps of
// about one model unit of relative travel. A contact becomes damage events
// of source kind 3 for both aircraft, with zones, amounts, impulses and a
// bearing from where the two met.
#pragma once

#include <cstdint>

#include "core/world/entity.h"

void CheckAircraftCollisions(SimEntity* aircraft);
// Decides the damage of `a` from a contact with `b` (and of b too when b is
// another machine's, or for a propeller strike): 1 when a contact was found
// and events posted. `touched` := 1 when the two came close enough for the
// fine test.
int CollideAircraftPair(SimEntity* a, SimEntity* b, int bIsRemote, int32_t* touched);
