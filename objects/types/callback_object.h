// The general simulated object whose behaviour is one update callback:
// deer, parachutists, the UFO, tree clumps and broken-off parts. Least form
// of the weapons code's class, with the fields the object types use; the
// debris mover itself belongs to the weapons code.
#pragma once

#include <cstdint>

#include "core/world/entity.h"

class CallbackObject : public SimEntity {
 public:
  using UpdateFn = void (*)(CallbackObject* object, float dt);

  CallbackObject();
  void Update(float dt) override {
    if (update) update(this, dt);
  }

  UpdateFn update = nullptr;
  float lifetime = 0;
  int32_t ownerId = 0;
  int32_t stage = 0;        // a figure's frame index; the UFO's kind
  int32_t stageLimit = 11;  // a figure's frame count; the UFO's phase
  int32_t variant = 1;      // a parachute's hold counter
  void* extra = nullptr;    // a tree clump's positions (three floats each)
  int32_t extraCount = 0;
  uint32_t partMask = 0;    // fragments: parts already lost; figures: hit flag
  int32_t partCode = 0;     // fragments: the damage part code
  int32_t landed = 0;       // parachutes
  int32_t removalPosted = 0;  // its removal event is on its way
};
static_assert(sizeof(CallbackObject) <= EntityBlockSize);

// A new callback object in a SimEntity pool block, or null.
CallbackObject* NewCallbackObject();
// Posts the removal event of the object (local queues).
void PostRemoveEntity(SimEntity* entity);
