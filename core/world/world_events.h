// World events: everything that happens to the shared world and must be
// seen by every machine travels as a code, a length and a payload. Posting
// puts an event into the local ring queue, sends it to the peers, or both;
// once a frame DispatchWorldEvents drains the local queue and acts on each
// event (damage is applied only there, so every machine applies the same
// hits in the same order).
//
// Queue entry (packed, unaligned, inside the ring buffer):
//   0 code (32-bit), 4 payload length (32-bit), 8 payload, then 3 bytes: the
//   first holds the sending player slot + 1 of an event that came from a
//   peer (0 for a local event); an entry takes length + 11 bytes.
// Network frame (packed):
//   0 frame length (1 byte) = payload length + 9, 1 code (32-bit),
//   5 payload length (32-bit), 9 payload. Payloads are at most 246 bytes.
// Payload words are 32-bit little-endian; ids are entity ids.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/world/event_queue.h"
#include "core/world/world_event_hooks.h"

class SimEntity;
class AircraftEntity;
class VehicleEntity;
struct Armament;
struct NetMotionState;
struct Shape;

// Event codes.
enum WorldEventCode : int32_t {
  EventEntityCreated = 0x20001,
  EventEntityHit = 0x20003,
  EventEntityRemoved = 0x20005,
  EventTypeLoaded = 0x20006,
  EventExplosion = 0x20008,
  EventAircraftRevived = 0x2000B,
  EventEntityEffect = 0x2000C,
  EventRadioMessage = 0x2000D,
  EventChatLine = 0x2000E,
  EventPositionedEffect = 0x2000F,
  EventEntityFlags = 0x20010,
  EventObjectivesComplete = 0x20011,
  EventSetWaypoint = 0x20012,
  EventSetWaypointSet = 0x20013,
  EventControlState = 0x20014,
  EventAircraftState = 0x20015,
  EventArmament = 0x20016,
  EventDeactivateEntity = 0x20017,
  EventReactivateEntity = 0x20018,
  EventBridgeHit = 0x20019,
  EventKillCredit = 0x2001A,
  EventMotionUpdate = 0x100001,
};

// Destinations of PostWorldEvent; any other value is one peer's player slot.
constexpr int WorldEventLocal = 256;
constexpr int WorldEventAll = 512;
constexpr int WorldEventPeers = 768;

constexpr int WorldEventMaxPayload = 246;
constexpr int WorldEventFrameHeader = 9;
constexpr int WorldEventFrameCapacity = 256;
constexpr int WorldEventQueueCount = 2;
constexpr int WorldEventQueueSize = 250000;
constexpr int MotionEventQueueSize = 350000;
constexpr uint32_t EventChatColour = 0xFF00AF00;

// Sizes of the creation record.
constexpr int CreationRecordCommon = 72;
constexpr int CreationRecordAircraft = 144;
constexpr int CreationRecordVehicle = 76;
constexpr int CreationRecordStore = 80;
constexpr int CreationRecordFlight = 88;
constexpr int CreationRecordParachute = 100;

// Little-endian payload words (the payload need not be aligned).
int32_t EventWord(const uint8_t* payload, int index);
float EventFloat(const uint8_t* payload, int index);
void SetEventWord(uint8_t* payload, int index, int32_t value);
void SetEventFloat(uint8_t* payload, int index, float value);

// Queues of the flight: 0 world events (mask 0x20000), 1 motion updates
// (mask 0x100000, network games only). Create returns 0.
int CreateWorldEventQueues();
void DestroyWorldEventQueues();
WorldEventQueue* GetWorldEventQueue(int index);
// The index of the motion queue for the network tick (-1 without one).
extern int32_t MotionEventQueueIndex;

// Posts an event; the payload is copied. 1, or 0 when the payload is longer
// than a frame can carry (nothing is queued or sent).
int PostWorldEvent(int32_t length, int32_t code, const void* payload, int destination);
// As PostWorldEvent to the local queues, marked as sent by that peer slot;
// 0 (nothing queued) for the codes that are only ever posted locally.
int PostReceivedWorldEvent(int32_t length, int32_t code, const void* payload, int senderSlot);
// The next entry of a queue: 1 with it, 0 when the queue is missing or empty.
int ReadWorldEvent(int queue, WorldEvent* out);

// Builds the network frame of an event: its size, or 0 when the payload is
// too long for the buffer.
int BuildWorldEventFrame(uint8_t* frame, size_t capacity, int32_t code, int32_t length, const void* payload);
// 1 when a payload of that length is valid for the code.
int WorldEventLengthValid(int32_t code, int32_t length);

// Receives every waiting frame from the network layer and queues the valid
// ones with their sender.
void PollNetworkEvents();
// Drains queue 0 and acts on each event.
void DispatchWorldEvents();

// The creation record of an entity (out: at least 144 bytes): its size.
// With `editorForm` only the aircraft and vehicle extras are written.
int BuildCreationRecord(const SimEntity* entity, uint8_t* out, int editorForm);

// Installs the dispatcher, the creation poster and the type-loaded poster.
void InstallWorldEventServices();

void HitRecordToPayload(const HitRecord& hit, uint8_t payload[36]);

// Mission statistics the dispatcher keeps (the mission code reads them).
// Classes: 0 fighters, 1 bombers, 2 other.
struct MissionKillStatistics {
  int32_t kills[3];
  int32_t losses[3];
  float killCredit[3];
  float lossCredit[3];
  float fastKillTotal;
  float fighterCredit[2];  // victims without / with flag 0x100
  int32_t structureLosses[3];  // by side
  float structureCredit[3];
  int32_t openObjectives;
};
extern MissionKillStatistics MissionKills;
// Bit n: player n has sent a chat line while the start was held.
extern uint32_t ChatStartMask;
// Per player slot: the speaker id of a line that came while the start was
// held, before that speaker's replica was made here (-1: none): a peer's
// "Ready" can come first, and the peer says it again only 10 s later; the
// replica's creation then counts it for the start.
extern int32_t ChatEarlySpeaker[8];
extern uint32_t WorldEventsCreatedAt;  // milliseconds


// 1 in a network game (the entity services decide).
int WorldEventsNetworkGame();
