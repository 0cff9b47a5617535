// Helpers around the world events: the ring buffer behind the event queues
// (declared in event_queue.h), the batch of entity sound events, the
// positioned sound event, the UFO chance gate and the announcement of the
// player's death.
#pragma once

#include <cstdint>

#include "core/world/event_queue.h"
#include "core/world/world_events.h"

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
