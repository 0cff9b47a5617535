// Ring buffer of the event queues, the effect batch, the positioned sound
// event, the UFO gate and the player's death announcement.
#include "core/world/event_helpers.h"

#include <cstdio>
#include <cstring>

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/text/settings.h"
#include "core/base/net_interface.h"

int32_t UfoAllowed = 1;
int32_t PlayerUsedRevive = 0;

namespace {

constexpr int32_t EntryOverhead = 11;
constexpr int32_t RoomSlack = 16;  // an entry needs length + 16 bytes of room
constexpr int MaxGrowths = 2;

int32_t ReadInt(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void WriteInt(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// The entry at the read offset is the end mark (or too close to the end to
// hold a code word): the reader goes back to the start.
bool AtEndMark(const WorldEventQueue* q) {
  return q->read + 4 >= q->capacity || q->buffer[q->read] == 0;
}

int GrowthFactor() {
  int network = EntityHooks.isNetworkGame && EntityHooks.isNetworkGame();
  if (!network) return 2;
  NetPlayerList players{};
  if (!NetGetPlayerList(&players) || players.playerCount < 1) return 2;
  return players.playerCount + 1;
}

// Moves the unread data (read..wrap mark, then 0..write) to the start of a
// larger buffer.
int Grow(WorldEventQueue* q) {
  int64_t bigger = static_cast<int64_t>(q->capacity) * GrowthFactor();
  if (bigger > 0x7FFFFFFF) return 0;
  auto* buffer = static_cast<uint8_t*>(AllocBlock(Pools::SimNoFree, static_cast<size_t>(bigger), 0));
  if (!buffer) return 0;
  int32_t tail = q->wrapMark - q->read;
  std::memcpy(buffer, q->buffer + q->read, static_cast<size_t>(tail));
  std::memcpy(buffer + tail, q->buffer, static_cast<size_t>(q->write));
  FreeBlock(q->buffer);
  q->buffer = buffer;
  q->write = tail + q->write;
  q->read = 0;
  q->wrapped = 0;
  q->capacity = static_cast<int32_t>(bigger);
  q->growthCount += 1;
  return 1;
}

// Drops the oldest unread entry; at the end mark the reader goes back to the
// start, so the entries written after the wrap become the oldest.
void DropOldest(WorldEventQueue* q) {
  if (AtEndMark(q)) {
    q->read = 0;
    q->wrapped = 0;
    return;
  }
  q->read += ReadInt(q->buffer + q->read + 4) + EntryOverhead;
}

void PostEffectPair(int32_t effect, uint32_t entityId) {
  uint8_t payload[8];
  SetEventWord(payload, 0, effect);
  SetEventWord(payload, 1, static_cast<int32_t>(entityId));
  PostWorldEvent(8, EventEntityEffect, payload, WorldEventAll);
}

struct EffectPair {
  int32_t effect;
  uint32_t entity;
};
EffectPair Batch[EffectBatchCapacity];
int32_t BatchCount = 0;

void PostChatLine(const char* text) {
  uint8_t payload[132] = {};
  SetEventWord(payload, 0, -1);
  std::snprintf(reinterpret_cast<char*>(payload + 4), 128, "%s", text);
  PostWorldEvent(132, EventChatLine, payload, WorldEventAll);
}

}  // namespace

int EventQueueInit(WorldEventQueue* queue, int32_t capacity) {
  std::memset(queue, 0, sizeof *queue);
  queue->capacity = capacity;
  queue->buffer = static_cast<uint8_t*>(AllocBlock(Pools::SimNoFree, static_cast<size_t>(capacity), 0));
  return queue->buffer != nullptr;
}

void EventQueueFree(WorldEventQueue* queue) {
  if (queue->buffer) FreeBlock(queue->buffer);
  queue->buffer = nullptr;
}

int32_t EventQueuePut(WorldEventQueue* q, int32_t length, const WorldEventHeader* header, const void* payload,
                      int origin) {
  if (!q->buffer || length < 0) return -1;
  const int32_t need = length + RoomSlack;
  for (;;) {
    // An entry the buffer cannot hold once it may grow no more is refused
    // (dropping every older entry would still not make room for it).
    if (need >= q->capacity && q->growthCount >= MaxGrowths) return -1;
    if (!q->wrapped) {
      if (q->write + need < q->capacity) break;
      // Wrap: mark the end of the data (when a code word still fits).
      if (q->write + 4 < q->capacity) WriteInt(q->buffer + q->write, 0);
      q->wrapped = 1;
      q->wrapMark = q->write;
      q->write = 0;
      continue;
    }
    if (q->read - q->write > need) break;
    if (q->growthCount < MaxGrowths) {
      if (!Grow(q)) return -1;
      continue;
    }
    DropOldest(q);
  }
  uint8_t* at = q->buffer + q->write;
  WriteInt(at, header->code);
  WriteInt(at + 4, length);
  if (length) std::memcpy(at + 8, payload, static_cast<size_t>(length));
  at[8 + length] = static_cast<uint8_t>(origin + 1);
  at[9 + length] = 0;
  at[10 + length] = 0;
  q->write += length + EntryOverhead;
  return q->write;
}

const uint8_t* EventQueueGet(WorldEventQueue* q) {
  if (!q->buffer) return nullptr;
  if (q->wrapped) {
    if (AtEndMark(q)) {
      q->read = 0;
      q->wrapped = 0;
    }
  }
  if (!q->wrapped && q->read == q->write) return nullptr;
  const uint8_t* entry = q->buffer + q->read;
  q->read += ReadInt(entry + 4) + EntryOverhead;
  return entry;
}

WorldEvent DecodeQueueEntry(const uint8_t* entry) {
  WorldEvent e;
  e.code = ReadInt(entry);
  e.length = ReadInt(entry + 4);
  e.payload = entry + 8;
  e.origin = static_cast<int32_t>(entry[8 + e.length]) - 1;
  return e;
}

void QueueEntityEffectEvent(int32_t effect, uint32_t entityId) {
  for (int i = 0; i < BatchCount; ++i)
    if (Batch[i].effect == effect && Batch[i].entity == entityId) return;
  Batch[BatchCount++] = {effect, entityId};
  if (BatchCount == EffectBatchCapacity) FlushEntityEffectEvents();
}

void FlushEntityEffectEvents() {
  int count = BatchCount;
  BatchCount = 0;
  for (int i = 0; i < count; ++i) PostEffectPair(Batch[i].effect, Batch[i].entity);
}

int EffectBatchCount() { return BatchCount; }

void PostPositionedEffectEvent(int32_t effect, const float* position) {
  uint8_t payload[16];
  SetEventWord(payload, 0, effect);
  for (int i = 0; i < 3; ++i) SetEventFloat(payload, 1 + i, position[i]);
  PostWorldEvent(16, EventPositionedEffect, payload, WorldEventAll);
}

int RollUfoChance() {
  if (!UfoAllowed) return 0;
  int forced = WorldEventHooks.missionForceUnlimitedGuns && WorldEventHooks.missionForceUnlimitedGuns();
  if (Settings.UnlimitedGuns || forced || Settings.Invulnerable || Settings.UnlimitedWeapons || PlayerUsedRevive) {
    UfoAllowed = 0;
    return 0;
  }
  return RandomOneToN(10) < 3 ? 1 : 0;
}

void AnnouncePlayerKilled() {
  if (!WorldEventsNetworkGame()) return;
  auto* player = dynamic_cast<AircraftEntity*>(PlayerEntity);
  if (!player) return;
  SimEntity* killer = FindEntity(static_cast<uint32_t>(player->lastAttacker));
  auto* killerAircraft = dynamic_cast<AircraftEntity*>(killer);
  char line[128];
  if (killerAircraft && killerAircraft != player) {
    std::snprintf(line, sizeof line, "%.29s was killed by %.29s.", player->callSign, killerAircraft->callSign);
    uint8_t credit[4];
    SetEventWord(credit, 0, static_cast<int32_t>(killerAircraft->id));
    PostWorldEvent(4, EventKillCredit, credit, WorldEventAll);
  } else {
    std::snprintf(line, sizeof line, "%.29s was killed.", player->callSign);
  }
  PostChatLine(line);
}

int ReturnZero() { return 0; }
