// Helpers around the world events: the ring buffer behind the event queues,
// the batch of entity sound events, the positioned sound event, the UFO
// chance gate and the announcement of the player's death.
#pragma once

#include <cstdint>

#include "core/world/world_events.h"

// Ring buffer. Entry layout: code, length, payload, 3 spare bytes (the first
// holds the sender slot + 1); length + 11 bytes. A zero code word marks the
// end of the data before a wrap. A put that finds no room enlarges the
// buffer (twice at most: x2, or x (players + 1) in a network game), then
// drops the oldest entries.
int EventQueueInit(WorldEventQueue* queue, int32_t capacity);
void EventQueueFree(WorldEventQueue* queue);
struct WorldEventHeader {
  int32_t code;
  int32_t length;
};
// Appends one entry; returns the new write offset (-1 when the entry can
// never fit or memory ran out; nothing is stored then).
int32_t EventQueuePut(WorldEventQueue* queue, int32_t length, const WorldEventHeader* header, const void* payload,
                      int origin = -1);
// The entry at the read offset (advancing past it), or null when empty.
const uint8_t* EventQueueGet(WorldEventQueue* queue);
// Decodes an entry returned by EventQueueGet.
WorldEvent DecodeQueueEntry(const uint8_t* entry);

// Effect batch of up to 20 (effect, entity) pairs.
constexpr int EffectBatchCapacity = 20;
void QueueEntityEffectEvent(int32_t effect, uint32_t entityId);
void FlushEntityEffectEvents();
int EffectBatchCount();

void PostPositionedEffectEvent(int32_t effect, const float* position);

// UFO permission: 1 at start and at each mission's flight set-up.
extern int32_t UfoAllowed;
// Set when the player used a revive in this mission.
extern int32_t PlayerUsedRevive;
int RollUfoChance();

void AnnouncePlayerKilled();
int ReturnZero();
