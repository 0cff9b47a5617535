// Motion prediction for network games. Every aircraft and ground vehicle
// exists on every machine; the machine whose byte is in the entity's id
// flies it, the others show a copy. Each keeps a NetMotionState. The owner
// advances the last sample it sent exactly as the peers do and sends a new
// one (EventMotionUpdate) when the real motion drifts off that prediction or
// enough time has passed; a copy advances its displayed sample every frame
// and brings each received sample forward to the sender's present, then
// takes it or blends it in. The extrapolation is the family of
// dead-reckoning algorithms 1-9 of the distributed-simulation standard
// (IEEE 1278.1): 8 for flying aircraft, 4 for everything else.
//
// Sample axes: the first is world z, the second world x, the third minus
// world y (down). Body axes: x forward, y right, z down.
#pragma once

#include <cstdint>

class SimEntity;

// Algorithm numbers: 1 static; world axes 2 (F,P), 3 (R,P), 4 (R,V),
// 5 (F,V); body axes 6 (F,P), 7 (R,P), 8 (R,V), 9 (F,V). R: rotating,
// V: with acceleration.
struct MotionSample {
  float time;             // the sender's simulation clock at the sample (s)
  float velocity[3];      // sample axes (2-5) or body axes (6-9)
  double position[3];     // sample axes
  float attitude[3];      // heading, pitch, roll (radians)
  uint8_t algorithm;      // 1..9
  float acceleration[3];  // the axes of the velocity
  float rates[3];         // body rates p, q, r (rad/s)
};

// The 76-byte payload of EventMotionUpdate, little-endian:
//   +0  u32 entity id (owner byte in bits 24-31)
//   +4  3 x f32 position x, y (up), z (world)
//   +16 3 x f32 velocity: algorithm 8 body axes, 4 world x, y, z
//   +28 3 x f32 acceleration, the same axes
//   +40 3 x f32 heading, pitch, roll (radians)
//   +52 f32 rate r (body z), +56 q (body y), +60 p (body x)
//   +64 f32 time stamp: the sender's clock plus the frame step
//   +68 f32 load factor (1.0 for algorithm 4)
//   +72 u8 algorithm (8 or 4), +73 3 bytes padding (zeros)
struct MotionUpdateRecord {
  uint8_t bytes[76];
};
enum : int { MotionUpdateRecordSize = 76 };

// Position tolerances per sample axis (world units), then heading, pitch
// and roll tolerances (radians).
struct MotionErrorThresholds {
  float values[6];
};
extern const MotionErrorThresholds MotionThresholdsAircraftCoarse;  // HiFiDR 0
extern const MotionErrorThresholds MotionThresholdsAircraftFine;    // HiFiDR 1 and more
extern const MotionErrorThresholds MotionThresholdsOther;           // vehicles

struct NetMotionState {
  float displayedPosition[3];  // world
  float velocityEstimate[3];   // world; the owner's, at each send
  float displayedAttitude[3];  // wrapped to [0, 2 pi)
  float accelerationEstimate[3];
  float lastStamp;      // of the last record unpacked
  float lastEventTime;  // local clock at the last send or applied update
  float remoteClock;    // the sender's clock now; -1 unset
  float minimumLag;     // of the current window; 10000 none yet
  uint32_t windowCount;  // 0..5
  float lastSentPosition[3];
  float previousVelocityEstimate[3];
  int32_t pending;
  MotionUpdateRecord pendingRecord;
  SimEntity* owner;
  int32_t remote;
  uint32_t gunBits;  // bit n: the owner last reported gun n firing
  MotionSample work;
  MotionSample current;
};

// The local-owner and remote-copy policies.
struct NetMotionPoliciesRecord {
  int (*local)(SimEntity* entity, NetMotionState* state);
  int (*remote)(SimEntity* entity, NetMotionState* state);
};
extern NetMotionPoliciesRecord NetMotionPolicies;

void NetMotionInstallPolicies();
NetMotionState* NetMotionStateInit(NetMotionState* state, SimEntity* entity);
NetMotionState* NetMotionStateReset(NetMotionState* state, SimEntity* entity);
// A new state from the session pool, initialised; null when the pool has
// no block.
NetMotionState* NetMotionStateCreate(SimEntity* entity);
int NetMotionUpdate(NetMotionState* state, SimEntity* entity);
void NetMotionApplyUpdate(NetMotionState* state, const MotionUpdateRecord* record, int32_t category);
int NetMotionLocal(SimEntity* entity, NetMotionState* state);
int NetMotionRemote(SimEntity* entity, NetMotionState* state);
int NetMotionExtrapolate(MotionSample* sample, double dt);
void NetMotionBuildRecord(SimEntity* entity, MotionUpdateRecord* out, NetMotionState* state);
void NetMotionUnpackRecord(NetMotionState* state, const MotionUpdateRecord* record);
int NetMotionErrorTest(const MotionSample* actual, const MotionSample* predicted, const MotionErrorThresholds* thresholds);
// The world-to-body matrix of a sample's attitude, row-major.
void NetMotionRotation(const float attitude[3], double out[9]);
void NetMotionBodyVector(const double rotation[9], const double origin[3], const double point[3], double out[3]);
void NetMotionBlendPosition(const MotionSample* previous, MotionSample* sample, float interval);
void NetMotionBlendAttitude(const MotionSample* previous, MotionSample* sample, float interval);

// A received EventMotionUpdate for a copy, from player slot `origin`: kept
// as the pending record (a later one in the same frame replaces it). Taken
// only when the sender owns the entity (its byte in the id) and every value
// is finite: 1 when kept.
int NetMotionReceive(NetMotionState* state, const uint8_t* payload, int32_t length, int origin);
// The pending record applied: 1, or 0 when nothing was pending.
int NetMotionApplyPending(NetMotionState* state, int32_t category);
