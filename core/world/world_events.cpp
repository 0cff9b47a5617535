// World event queues, posting, the network frames of events and the
// creation record. The frame and record layouts are given in
// world_events.h; the dispatcher is in event_dispatch.cpp.
#include "core/world/world_events.h"

#include <cstring>

#include "core/world/bridges.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/event_queue.h"
#include "core/world/player_input.h"
#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/world/armament.h"
#include "platform/win/clock.h"

// Checks a received frame of `size` bytes: 1 with code, length and payload
// when the length byte, the length word and the code's payload size agree.
static int ParseWorldEventFrame(const uint8_t* frame, int size, int32_t* code, int32_t* length, const uint8_t** payload);

// 1 for the codes each machine posts only to itself (removal, type loaded,
// explosion), which are never taken from a peer.
static int WorldEventLocalOnly(int32_t code);

// The registry's announcement: posts the creation record.
static void PostCreationEvent(SimEntity* entity, int destination, int editorForm);

MissionKillStatistics MissionKills = {};
uint32_t ChatStartMask = 0;
int32_t ChatEarlySpeaker[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
uint32_t WorldEventsCreatedAt = 0;
// -1 while there is no motion queue; ReadWorldEvent then returns 0 for it, since
// GetWorldEventQueue rejects a negative index.
int32_t MotionEventQueueIndex = -1;

namespace {

// Queue 0 exists in every game, queue 1 only in a network game. A null slot is skipped when
// posting and reads as empty.
WorldEventQueue* Queues[WorldEventQueueCount] = {nullptr, nullptr};
// Shared by sending and receiving. In PollNetworkEvents the payload pointer points into it, so
// nothing may be sent between parsing a frame and queueing its event.
uint8_t FrameBuffer[WorldEventFrameCapacity];

// Returns null when either the block or the queue's own storage cannot be had; a half-built queue
// is freed first.
WorldEventQueue* NewQueue(int32_t capacity, uint32_t mask) {
  auto* q = static_cast<WorldEventQueue*>(AllocBlock(Pools::SimNoFree, sizeof(WorldEventQueue), 0));
  if (!q) return nullptr;
  if (!EventQueueInit(q, capacity)) {
    FreeBlock(q);
    return nullptr;
  }
  q->mask = mask;
  return q;
}

// The queue's storage goes before the block that describes it. Clearing the slot makes a second
// call a no-op.
void FreeQueue(int index) {
  if (!Queues[index]) return;
  EventQueueFree(Queues[index]);
  FreeBlock(Queues[index]);
  Queues[index] = nullptr;
}

int IsBridgeSubtype(int32_t subtype) { return subtype == 0x2000 || subtype == 0x2002 || subtype == 0x2004; }

// A queue takes an event when its mask shares a bit with the code: bit 0x20000 leads to queue 0
// and 0x100000 to queue 1. A code with both bits goes to both, one with neither is dropped
// silently. The origin is -1 for this machine's own events, else the sender's slot.
void QueueLocally(int32_t length, int32_t code, const void* payload, int origin) {
  WorldEventHeader header{code, length};
  for (WorldEventQueue* q : Queues)
    if (q && (q->mask & static_cast<uint32_t>(code))) EventQueuePut(q, length, &header, payload, origin);
}

void PostTypeLoaded(int32_t category, int32_t subtype, const char* name) {
  uint8_t payload[40] = {};
  SetEventWord(payload, 0, category);
  SetEventWord(payload, 1, subtype);
  // The name starts after the two words, at byte 8. At most 31 bytes are copied, so byte 39 stays
  // 0 and ends the string even when the name is cut.
  std::strncpy(reinterpret_cast<char*>(payload + 8), name, 31);
  PostWorldEvent(40, EventTypeLoaded, payload, WorldEventLocal);
}

}  // namespace

// Copied bytewise because a payload need not be aligned: in a received frame it starts at byte 9.
int32_t EventWord(const uint8_t* payload, int index) {
  int32_t v;
  std::memcpy(&v, payload + 4 * index, 4);
  return v;
}
float EventFloat(const uint8_t* payload, int index) {
  float v;
  std::memcpy(&v, payload + 4 * index, 4);
  return v;
}
void SetEventWord(uint8_t* payload, int index, int32_t value) { std::memcpy(payload + 4 * index, &value, 4); }
void SetEventFloat(uint8_t* payload, int index, float value) { std::memcpy(payload + 4 * index, &value, 4); }

// An empty hook counts as a game without a network.
int WorldEventsNetworkGame() { return EntityHooks.isNetworkGame && EntityHooks.isNetworkGame(); }

int CreateWorldEventQueues() {
  // Makes a repeated call start afresh: old queues and the events in them are freed before the
  // slots are filled again.
  DestroyWorldEventQueues();
  Queues[0] = NewQueue(WorldEventQueueSize, 0x20000);
  if (WorldEventsNetworkGame()) {
    Queues[1] = NewQueue(MotionEventQueueSize, 0x100000);
    MotionEventQueueIndex = 1;
  }
  ChatStartMask = 0;
  // The chat state starts over with the queues, -1 marking an entry with no speaker.
  for (int32_t& id : ChatEarlySpeaker) id = -1;
  WorldEventsCreatedAt = MillisecondTicks();
  return 0;
}

void DestroyWorldEventQueues() {
  for (int i = 0; i < WorldEventQueueCount; ++i) FreeQueue(i);
  MotionEventQueueIndex = -1;
}

WorldEventQueue* GetWorldEventQueue(int index) {
  return index >= 0 && index < WorldEventQueueCount ? Queues[index] : nullptr;
}

// Returns 0 both for a missing queue and for an empty one, leaving `out` untouched.
int ReadWorldEvent(int queue, WorldEvent* out) {
  WorldEventQueue* q = GetWorldEventQueue(queue);
  if (!q) return 0;
  const uint8_t* entry = EventQueueGet(q);
  if (!entry) return 0;
  *out = DecodeQueueEntry(entry);
  return 1;
}

// The table of codes a peer's frame may carry and the payload size of each. ParseWorldEventFrame
// drops whatever fails here, so a new event sent over the network needs an entry.
int WorldEventLengthValid(int32_t code, int32_t length) {
  switch (code) {
    case EventEntityCreated:
      return length == CreationRecordCommon || length == CreationRecordVehicle || length == CreationRecordStore ||
             length == CreationRecordFlight || length == CreationRecordParachute || length == CreationRecordAircraft;
    case EventEntityHit:
    case EventBridgeHit:
    case EventExplosion:
    case EventRadioMessage: return length == 36;
    case EventEntityRemoved:
    case EventObjectivesComplete:
    case EventAircraftState:
    case EventDeactivateEntity:
    case EventReactivateEntity:
    case EventKillCredit: return length == 4;
    case EventTypeLoaded: return length == 40;
    case EventAircraftRevived: return length == 32;
    case EventEntityEffect:
    case EventEntityFlags:
    case EventSetWaypoint:
    case EventSetWaypointSet: return length == 8;
    case EventChatLine: return length == 132;
    case EventPositionedEffect: return length == 16;
    case EventControlState:
    case EventArmament: return length == 12;
    case EventMotionUpdate: return length == 76;
    default: return 0;
  }
}

int BuildWorldEventFrame(uint8_t* frame, size_t capacity, int32_t code, int32_t length, const void* payload) {
  if (length < 0 || length > WorldEventMaxPayload) return 0;
  // The total has to fit the single size byte: the longest payload, 246, plus 9 header bytes makes
  // 255.
  size_t size = static_cast<size_t>(length) + WorldEventFrameHeader;
  if (size > capacity) return 0;
  frame[0] = static_cast<uint8_t>(size);
  // The code and length words lie at bytes 1 and 5, both unaligned, hence the copies.
  std::memcpy(frame + 1, &code, 4);
  std::memcpy(frame + 5, &length, 4);
  if (length) std::memcpy(frame + 9, payload, static_cast<size_t>(length));
  return static_cast<int>(size);
}

int ParseWorldEventFrame(const uint8_t* frame, int size, int32_t* code, int32_t* length, const uint8_t** payload) {
  // The received size is tested first, so the size byte and both words are known to lie inside the
  // data. A size byte above the received size means a truncated frame; one below it is accepted
  // and the extra bytes are ignored.
  if (size < WorldEventFrameHeader || frame[0] < WorldEventFrameHeader || frame[0] > size) return 0;
  int32_t c, n;
  std::memcpy(&c, frame + 1, 4);
  std::memcpy(&n, frame + 5, 4);
  // The length is stated twice and must agree: a size byte of 45 needs a length word of 36. The
  // outputs are written only after this passes, and the payload pointer then points into the
  // caller's frame.
  if (n != frame[0] - WorldEventFrameHeader || !WorldEventLengthValid(c, n)) return 0;
  *code = c;
  *length = n;
  *payload = frame + WorldEventFrameHeader;
  return 1;
}

int PostWorldEvent(int32_t length, int32_t code, const void* payload, int destination) {
  // The frame buffer holds at most 246 payload bytes: a longer event would
  // overflow it, so it is refused everywhere.
  if (length < 0 || length > WorldEventMaxPayload) return 0;
  // Local queueing comes before any network test and uses the caller's code and payload, so this
  // machine sees the original event even when the sent one is altered below.
  if (destination == WorldEventLocal || destination == WorldEventAll) QueueLocally(length, code, payload, -1);
  if (destination == WorldEventLocal || !WorldEventsNetworkGame()) return 1;
  // While the briefing holds events nothing is sent or kept for later, yet the post counts as
  // done.
  if (WorldEventHooks.briefingHoldsEvents && WorldEventHooks.briefingHoldsEvents()) return 1;

  // A copy, because the target word may be rewritten for the peers and the caller's payload has to
  // stay as it was.
  uint8_t sent[WorldEventMaxPayload];
  if (length) std::memcpy(sent, payload, static_cast<size_t>(length));
  int32_t sentCode = code;
  // The target id is word 1, bytes 4 to 7, so a shorter payload cannot hold one.
  if (code == EventEntityHit && length >= 8) {
    // Bridge ids differ between machines: peers get the table index.
    SimEntity* target = FindEntity(static_cast<uint32_t>(EventWord(sent, 1)));
    if (target && target->Category() == CategoryStructure && IsBridgeSubtype(target->Subtype())) {
      // Code and target word change together, as the code tells the receiver how to read the word.
      // Both codes have a 36-byte payload, so the length stays valid.
      sentCode = EventBridgeHit;
      SetEventWord(sent, 1, GetBridgeIndex(target->id));
    }
  }
  int size = BuildWorldEventFrame(FrameBuffer, sizeof FrameBuffer, sentCode, length, sent);
  if (!size) return 0;
  // A destination of 0 to 7 is one peer's slot. Any other unnamed value sends nothing and still
  // returns 1.
  if (destination == WorldEventAll || destination == WorldEventPeers) {
    if (WorldEventHooks.netSendAll) WorldEventHooks.netSendAll(FrameBuffer, size);
  } else if (destination >= 0 && destination < 8) {
    if (WorldEventHooks.netSendTo) WorldEventHooks.netSendTo(destination, FrameBuffer, size);
  }
  return 1;
}

int WorldEventLocalOnly(int32_t code) {
  return code == EventEntityRemoved || code == EventTypeLoaded || code == EventExplosion;
}

int PostReceivedWorldEvent(int32_t length, int32_t code, const void* payload, int senderSlot) {
  if (length < 0 || length > WorldEventMaxPayload || senderSlot < 0 || senderSlot >= 8) return 0;
  // Removals, type loads and explosions are posted by each machine for
  // itself and never sent: one from a peer is refused. (An explosion whose
  // source carries this machine's byte would have its damage computed and
  // sent here as this machine's own.)
  if (WorldEventLocalOnly(code)) return 0;
  // Queued here only and never sent on, so a peer's event is not echoed back into the network.
  QueueLocally(length, code, payload, senderSlot);
  return 1;
}

void PollNetworkEvents() {
  if (!WorldEventHooks.netWaitingMask || !WorldEventHooks.netPeek || !WorldEventHooks.netReceive) return;
  // Read once per call: a slot whose bit is clear now waits for the next call, even if a message
  // comes in meanwhile.
  uint32_t waiting = WorldEventHooks.netWaitingMask();
  for (int slot = 0; slot < 8; ++slot) {
    if (!(waiting & (1u << slot))) continue;
    // Drains the slot. A rejected frame is already taken out, so the loop goes on with the next
    // one; a receive that yields nothing ends it for this slot.
    while (WorldEventHooks.netPeek(slot) >= 0) {
      int size = WorldEventHooks.netReceive(slot, FrameBuffer, sizeof FrameBuffer);
      if (size <= 0) break;
      // Keeps the parser inside the buffer whatever size the hook reports.
      if (size > static_cast<int>(sizeof FrameBuffer)) size = sizeof FrameBuffer;
      int32_t code, length;
      const uint8_t* payload;
      // Frames whose sizes disagree or whose code is unknown are dropped.
      if (!ParseWorldEventFrame(FrameBuffer, size, &code, &length, &payload) || code == 0) continue;
      PostReceivedWorldEvent(length, code, payload, slot);
    }
  }
}

// Whatever the entity, `out` must hold CreationRecordAircraft bytes, since that many are cleared
// first. The return value is the part to send, and words not written below stay 0.
int BuildCreationRecord(const SimEntity* e, uint8_t* out, int editorForm) {
  std::memset(out, 0, CreationRecordAircraft);
  int32_t category = e->Category();
  int32_t subtype = e->Subtype();
  // -1 stands for no owning group, since 0 would read as an id.
  int32_t link = -1;
  if ((category == CategoryAircraft || category == CategoryStore) && e->owningGroup)
    link = static_cast<int32_t>(e->owningGroup->id);
  SetEventWord(out, 0, static_cast<int32_t>(e->id));
  SetEventWord(out, 1, e->missionTag);
  SetEventWord(out, 2, link);
  SetEventWord(out, 3, category);
  SetEventWord(out, 4, subtype);
  for (int i = 0; i < 3; ++i) {
    SetEventFloat(out, 5 + i, e->position[i]);
    SetEventFloat(out, 8 + i, e->velocity[i]);
    // Only stores carry body rates, in words 14 to 16; for other categories these stay 0.
    if (category == CategoryStore) SetEventFloat(out, 14 + i, e->rates[i]);
  }
  SetEventFloat(out, 11, e->yaw);
  SetEventFloat(out, 12, e->pitch);
  SetEventFloat(out, 13, e->roll);
  SetEventWord(out, 17, e->side);

  if (category == CategoryAircraft) {
    auto* a = static_cast<const AircraftEntity*>(e);
    SetEventWord(out, 18, a->armament ? a->armament->loadOut : -1);
    SetEventWord(out, 19, a->waypointSet);
    SetEventWord(out, 20, a->currentWaypoint);
    // Word 20 ends at byte 83, so the two 30-byte names follow directly, at 84 and at 84 + 30 =
    // 114.
    std::memcpy(out + 84, a->mpCallSign, 30);
    std::memcpy(out + 114, a->callSign, 30);
    return CreationRecordAircraft;
  }
  if (category == CategoryVehicle) {
    auto* v = static_cast<const VehicleEntity*>(e);
    SetEventWord(out, 18, v->armament ? v->armament->loadOut : -1);
    return CreationRecordVehicle;
  }
  // Tested after aircraft and vehicles, which keep their full record in the editor form;
  // everything else is cut to the common part.
  if (editorForm) return CreationRecordCommon;
  if (category == CategoryGroup && subtype == 0x6000) {
    auto* g = static_cast<const GroupEntity*>(e);
    // Byte 72 is word 18, the first after the common words 0 to 17. Without group info the 16
    // bytes stay 0 and the record keeps its flight size.
    if (g->groupInfo) std::memcpy(out + 72, g->groupInfo, 16);
    return CreationRecordFlight;
  }
  // The store's own words belong to the weapons code; without it they stay 0.
  if (category == CategoryStore) {
    if (WorldEventHooks.writeStoreRecord) WorldEventHooks.writeStoreRecord(e, out);
    return CreationRecordStore;
  }
  if (subtype == 0x4014) {
    if (WorldEventHooks.writeParachuteRecord) WorldEventHooks.writeParachuteRecord(e, out);
    return CreationRecordParachute;
  }
  return CreationRecordCommon;
}

void PostCreationEvent(SimEntity* entity, int destination, int editorForm) {
  // Sized to what BuildCreationRecord clears, not to the entity's own record.
  uint8_t record[CreationRecordAircraft];
  int size = BuildCreationRecord(entity, record, editorForm);
  PostWorldEvent(size, EventEntityCreated, record, destination);
}

// Nine words of 4 bytes make the 36 that WorldEventLengthValid expects of a hit; the impulse takes
// words 5 to 7.
void HitRecordToPayload(const HitRecord& hit, uint8_t payload[36]) {
  SetEventWord(payload, 0, hit.source);
  SetEventWord(payload, 1, hit.target);
  SetEventWord(payload, 2, hit.zone);
  SetEventWord(payload, 3, hit.kind);
  SetEventFloat(payload, 4, hit.amount);
  for (int i = 0; i < 3; ++i) SetEventFloat(payload, 5 + i, hit.impulse[i]);
  SetEventFloat(payload, 8, hit.bearing);
}

// Connects lower layers to the events through function pointers. Creation announcements and type
// loads reach PostWorldEvent by this route, so it has to run before the first of them is to be
// posted.
void InstallWorldEventServices() {
  SetWorldEventDispatcher(DispatchWorldEvents);
  EntityHooks.postCreationEvent = PostCreationEvent;
  SetTypeLoadedPoster(PostTypeLoaded);
  InstallPlayerInputServices();
}
