// The airfield traffic: parking and runway spots, the take-off waves, the
// landing queue and the tower's exchange with the player.
//
// Flights that start on the ground are parked at the nearest airbase of
// their side. Every 5 s the tower sends at most one more aircraft of each
// airbase from its parking spot to the runway; a wave closes at eight
// aircraft (two for jets, which fly in waves of their own) and is released
// for take-off once its members stand lined up at their runway spots.
// Aircraft coming home ask for a place in the landing queue; a full
// airbase (21 queued) and bombers are refused with printed tower lines,
// after which the tower keeps quiet for 300 s.
//
// An airbase parks at most TakeoffQueueSlots aircraft for take-off; the
// rest go to the next airbase of the same side with room. A wave closed
// because a jet (or a non-jet behind jets) came next is released as soon
// as everybody sent in it stands lined up, however few they are.
//
// The radio, the message log and the callsign codes belong to rooms above
// the AI and come through AirfieldTrafficHooks (empty slots: silence).
#pragma once

#include <cstdint>

#include "ai/airfield/airbases.h"

class SimEntity;
class AircraftEntity;
class GroupEntity;

constexpr int TakeoffQueueSlots = 40;
constexpr int LandingQueueSlots = 40;
constexpr int32_t LandingQueueLast = 20;  // 21 aircraft queued: the airbase is full
constexpr int WaveSizeLimit = 8, JetWaveLimit = 2;
constexpr float WaveServicePeriod = 5.0f;
constexpr float TowerSilenceAfterRefusal = 300.0f;
// The colour of the tower's lines in the message log (bytes 255, 255, 102, 51).
constexpr uint32_t TowerMessageColour = 0xFFFF6633u;
// The tower's radio channel.
constexpr int TowerChannel = 7;

struct AirfieldTrafficState {
  int32_t takeoffQueue[AirbaseCount][TakeoffQueueSlots];
  int32_t takeoffCount[AirbaseCount];
  int32_t bomberSpotCount[AirbaseCount];
  int32_t landingQueue[AirbaseCount][LandingQueueSlots];
  int32_t landingLast[AirbaseCount];
  int32_t landingCount[AirbaseCount];  // aircraft parked after landing
  int32_t waveClosed[AirbaseCount];
  int32_t waveSize[AirbaseCount];
  int32_t waveJets[AirbaseCount];
  int32_t linedUp[AirbaseCount];
  int32_t releaseWave[AirbaseCount];
  float towerSilence;
  float serviceTimer;
  int32_t playerAirbase;
  int32_t playerTakeoffPending;
  int32_t playerReleased;
  int32_t playerLeftUnreleased;
  float playerTowerClock;
  float playerNextCall;
  int32_t playerCallCount;
};
extern AirfieldTrafficState Traffic;

// The player's situation on the ground as the tower sees it this frame.
enum TowerSituation : uint32_t {
  TowerAirborne = 0x1,
  TowerWrecked = 0x2,
  TowerStoppedOff = 0x4,
  TowerStoppedOn = 0x8,
  TowerAtSpot = 0x10,
  TowerRolling = 0x20,
  TowerRollingFast = 0x40,
  TowerWrongWay = 0x80,
  TowerOffHeading = 0x100,
};
extern uint32_t TowerSituationFlags;

struct AirfieldTrafficHookTable {
  // Queues a radio message of `kind` on `channel` (force speech 1).
  int (*radioSay)(int kind, int channel, int force, int count, const int32_t* args);
  // Adds a line to the flight's message log.
  void (*addMessage)(const char* text, uint32_t colour);
  // The squadron and flight codes of the aircraft's callsign.
  void (*callsignCodes)(SimEntity* aircraft, int32_t* squadron, int32_t* flight);
  // The radio channel of the aircraft's flight position (1 without a slot).
  int (*channelOf)(SimEntity* aircraft);
};
extern AirfieldTrafficHookTable AirfieldTrafficHooks;

// Every per-airbase table and the tower's silence to their start values.
void ResetAirfieldTraffic();
// The player's fields and the wave service timer.
void ResetPlayerTraffic();
// Once per frame: the release signals cleared, the player's tower, the
// tower's silence and, every 5 s, the release rules and the dispatch.
void UpdateAirfieldTraffic();

// Parks every aircraft of a flight at the nearest airbase of its side.
void PlaceFlightOnAirbase(GroupEntity* flight);
void PlaceBomberOnParking(AircraftEntity* aircraft, int airbase);
// The airbase the fighter was parked at (another one of the same side when
// this one's take-off queue is full), or -1 when none has room.
int PlaceFighterOnParking(AircraftEntity* aircraft, int airbase, int member);
// 1 when no structure of the aircraft's map square overlaps its place.
int IsParkingSpotClear(const AircraftEntity* aircraft);
// The line-up point of take-off wave position k for that type.
void RunwaySpot(float* out, int k, int32_t type, int airbase);
// An airbase point: airbase position + offset (x along, z across the
// runway), mirrored by the airbase's flags.
void AirbasePoint(float* out, int airbase, float x, float y, float z, bool mirrorZ = true);

// 1 accepted (queued, the brain's legIndex its circuit count), 0 refused.
int RequestLanding(AircraftEntity* aircraft, int airbase);
// Takes a landed aircraft out of the airbase's landing queue.
void LeaveLandingQueue(const AircraftEntity* aircraft, int airbase);

// The tower's radio for the player.
void RadioTakeoffRequest();
void RadioTakeoffClearance(int requestOnly);
// The landing exchange of the aircraft that asks (its own callsign).
void RadioLandingRequest(AircraftEntity* requester, int towerOnly);
void RadioTakeoffFailed(int reason, int callCount);

