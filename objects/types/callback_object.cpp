// The callback object's construction and removal.
#include "objects/types/callback_object.h"

#include "core/world/world_events.h"

// Makes callback objects and announces removals as local world events that carry just the entity's
// id, without deleting anything itself.
CallbackObject::CallbackObject() = default;

CallbackObject* NewCallbackObject() { return NewEntity<CallbackObject>(); }

void PostRemoveEntity(SimEntity* entity) {
  uint8_t payload[4];
  SetEventWord(payload, 0, static_cast<int32_t>(entity->id));
  PostWorldEvent(4, EventEntityRemoved, payload, WorldEventLocal);
}
