// The model-node helper of the particle slots, shared with the spine's own
// effect slots.
#pragma once

#include <cstdint>

class SimEntity;

// The world point of a model node of the entity while it is being drawn:
// the node's chain posed on the current model matrix. 0 when no display
// runs or the entity has no such node.
int DrawnNodePoint(SimEntity* e, int32_t node, float out[3]);
