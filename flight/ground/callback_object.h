// The general simulated object whose behaviour is one update callback:
// broken-off aircraft parts (debris fragments), and the deer, parachutists,
// tree clumps and the UFO, whose creators install callbacks of their own.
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

  UpdateFn update;          // MoveDebris at construction
  float lifetime = 0;       // seconds left, set by the creator
  int32_t ownerId = 0;      // fragments: the aircraft it came from
  int32_t stage = 0;        // the callback's own stage (a figure's frame; the UFO's kind)
  int32_t stageLimit = 11;  // MoveDebris ends the object there (a figure's frame count; the UFO's phase)
  int32_t variant = 1;      // 0 for fragments (a parachute's hold counter)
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
// Posts the removal event of the entity (local queues).
void PostRemoveEntity(SimEntity* entity);
// Posts it once for a callback object.
void RemoveCallbackObject(CallbackObject* object);

// The debris mover: damped flight under gravity, bouncing on the terrain.
void MoveDebris(CallbackObject* object, float dt);

// Damage part codes with a direction of their own.
constexpr int32_t PartCodeCanopy = 0x10002C;
int IsLeftSidePart(int32_t partCode);
int IsRightSidePart(int32_t partCode);
int IsUpwardPart(int32_t partCode);
int IsDownwardPart(int32_t partCode);
int IsForwardPart(int32_t partCode);

// The fragment type of an aircraft type ("P47FRAG" for types without one).
EntityType* GetFragmentType(int32_t aircraftSubtype);
// A fragment of the aircraft's part thrown off with a push; null without a
// fragment type or a free block.
CallbackObject* SpawnPartFragment(SimEntity* aircraft, int32_t partCode, float lifetime);
CallbackObject* SpawnFragmentWithLifetime(SimEntity* aircraft, float lifetime, int32_t partCode);
// The bits of the aircraft's parts already lost, so the fragment is drawn
// with the same pieces missing.
uint32_t FragmentPartFlags(const AircraftEntity* aircraft);
void SetFragmentPartFlags(SimEntity* aircraft, CallbackObject* fragment);
