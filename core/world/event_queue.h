// The ring buffer behind the world event queues: the queue and entry
// records and the operations on them (their code is among the event
// helpers). The world events drive the ring and the helpers post world
// events, so the ring's declarations stand apart for both to include.
#pragma once

#include <cstdint>

struct WorldEventQueue {
  int32_t write;
  int32_t read;
  int32_t wrapMark;
  int32_t capacity;
  int32_t wrapped;
  uint8_t* buffer;
  int32_t growthCount;
  uint32_t mask;  // codes sharing a bit with it go into this queue
};

// One entry as read from a queue; the payload points into the ring and
// stays valid until the queue is written again.
struct WorldEvent {
  int32_t code;
  int32_t length;
  const uint8_t* payload;
  int32_t origin;  // sending player slot, or -1 for a local event
};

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
