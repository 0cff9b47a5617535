// Replicas: local entities that stand for another machine's entities,
// built from their creation records (layout in world_events.h) and keeping
// the owner's id.
#pragma once

#include <cstdint>

class SimEntity;

// Builds and registers the replica of a creation record of `length` bytes.
// The replica, or null when nothing was built (no catalog row, a record too
// short for its kind, an unknown releasing entity, a kind that is not
// replicated, or the id already taken).
SimEntity* CreateRemoteEntity(const uint8_t* record, int32_t length);
