// The flight modes: the mission start (EnterFlightMode), one frame of the
// flight (FlightModeHandler runs FlightFrame) and the mission end
// (LeaveFlightMode, then EndFlight tears the session down).
// Without any 3D device the flight is skipped and the program goes on as
// after the flight.
#pragma once

#include <cstdint>

class SimEntity;
class GroupEntity;
struct NetMotionState;

// Filled by the mission start when it saves the previous mission.
extern char PreviousMissionPath[260];
// 0.5 ^ FrameStep, once per frame, for the projectile motion.
extern float ProjectileHalvingFactor;
// Radius around the camera in which ground groups update and think (m).
constexpr float GroupActivityRadius = 7500.0f;

// Slots of the frame for what lands later or is swapped by a test: each
// does nothing while empty. `measure` stands in for MeasureFrameTime (a
// fixed-step clock); `step` hears the name of every frame step in order;
// `audioTick` stands in for the frame's own audio tick (FlightAudioTick).
struct FlightFrameSlotsRecord {
  void (*measure)();
  void (*step)(const char* name);
  void (*updateAirfieldTraffic)();
  void (*audioTick)();
};
extern FlightFrameSlotsRecord FlightFrameSlots;

// What the mission start, the network motion pass and the flight's end
// reach of the airfield traffic, the group members, the network layer and
// its roster; each does nothing while empty. The program fills them as
// their owners land.
struct FlightSessionSlotsRecord {
  // Mission start.
  void (*resetAirfieldTraffic)();
  void (*resetPlayerTraffic)();
  // The network motion of an entity: one step of its smoothing, a received
  // motion update kept for it (copied, marked pending; `origin` is the
  // sending player slot, and the update is taken only from the entity's
  // owner), and the pending update applied (1) or nothing pending (0).
  void (*netMotionUpdate)(NetMotionState* state, SimEntity* entity);
  int (*netMotionReceive)(NetMotionState* state, const uint8_t* payload, int32_t length, int origin);
  int (*netMotionApplyPending)(NetMotionState* state, int32_t category);
  // The flight's end.
  void (*recordFlightResults)(SimEntity* player);
  void (*freeRoster)();  // the network roster's players and planes
};
extern FlightSessionSlotsRecord FlightSessionSlots;

// The fade to black at a cinema's end (s of the mission clock).
constexpr float CinemaFadeSeconds = 4.0f;
// A paused network game says "Ready" to every machine at most this often (ms).
constexpr int64_t ReadyAnnouncementSpacing = 10000;
// When the last "Ready" was said (TimerMilliseconds); long ago before the first.
constexpr int64_t ReadyNeverAnnounced = INT64_MIN / 2;
extern int64_t LastReadyAnnouncement;
// Fills the slots of the damage fire, the flak and the model callbacks
// with the scene's particles and the flight model (once, at start-up).
void InstallFlightSessionServices();

// Before the display starts: the live mission saved as "previous.mis" in
// the missions folder for single, quick, campaign and editor missions (game
// types 0, 1, 2, 3, 5), not for a command-line start (7) or 8;
// PreviousMissionPath names it (empty when nothing was written).
void KeepPreviousMission();
// A cinema about to play: the mission saved as "cinemasave.mis", the cinema
// state 2 and the restart path the current mission.
void KeepCinemaMission();
void EnterFlightMode(int32_t mode, int32_t argument);
void FlightModeHandler(int32_t mode, int32_t argument);
void FlightFrame();
void LeaveFlightMode(int32_t mode, int32_t argument);
// Restarts the frame timer and creates the flight's text layer: 1, or 0
// (with a message) when the layer cannot be made and the flight cannot run.
int StartMissionFlight();
// The session's tear-down after a flight.
void EndFlight();
// Network games: every aircraft and vehicle steps its network motion,
// remote shells fly on by themselves, received motion updates are applied.
void UpdateNetworkMotion();
// Marks every group active or not by its distance from the cameras.
void UpdateGroupActivity();
// A group's active mark (flights always; others near a camera).
int GroupActive(const SimEntity* group);
