// The action kinds' shared state: the cinema, the camera sweeps, the next
// mission request, and the services of later subsystems that actions call
// (sounds, music, radio speech, camera, text layer, parachutes). An empty
// service slot does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "missions/triggers/triggers.h"

class SimEntity;

struct CameraSweep {
  float startTime, endTime, fromValue, toValue;
};
struct CinemaStateOfTriggers {
  int32_t running = 0;
  float startTime = 0;
  int32_t exitAllowed = 0;
  int32_t effectCount = 0;  // PLAYEFFECT during the current cinema, at most 10
  int32_t skipCount = 0;    // cinemas left by key; each cancels one ENDCINEMA
  int32_t fading = 0;       // the fade-out after ENDCINEMA runs
  float fadeStart = 0;
  CameraSweep sweeps[3];    // yaw, pitch, distance
};
extern CinemaStateOfTriggers TriggerCinema;
void ResetCameraSweeps();

constexpr int NextMissionPathSize = 128;
extern int32_t LoadNextMissionPending;
extern char NextMissionPath[NextMissionPathSize];
// The main loop's side of a next-mission request: clears the request and,
// when it names a bare mission name found among the mounted missions or as
// a file in the missions or campaigns folder, puts the name to read into
// `path` and returns 1. Anything else is refused with a message (0).
int TakeNextMissionRequest(char* path, size_t size);

struct TriggerServicesRecord {
  // Radio: a line of a voice script (kind 35 mission lines, 13 manoeuvre calls).
  void (*radioSay)(int32_t kind, int32_t channel, int32_t a, int32_t b, int32_t argument);
  int32_t (*playerFlightPosition)();
  int32_t (*randomWingman)();
  void (*playEffect)(int32_t effect, SimEntity* subject);
  void (*stopAllEffects)();
  void (*musicStop)();
  // Camera and views.
  void (*setTrackView)();
  void (*setChaseView)();
  void (*setFlyByView)(int32_t mode);
  void (*setCockpitView)();
  void (*setCameraSubject)(SimEntity* subject);
  void (*setCameraAngles)(int32_t which, float value);  // 0 yaw, 1 pitch, 2 distance
  // Text layer.
  void (*startScrollingText)(const char* text, float speed, float x, float y);
  void (*showFadingText)(const char* text, float x, float y);
  void (*showLogo)(float startTime);
  void (*clearFadingTextAndLogo)();
  // Parachutes and the ground height.
  void (*spawnParachute)(const float* position, const float* velocity, float heading, float pitch, float roll,
                         float value, uint32_t owner);
  float (*groundHeight)(float x, float z);
  // Rebuilds an object's attitude after its angles were set.
  void (*resetAttitude)(SimEntity* object);
  // The mission end (ENDSIM): pushes the mission-end mode.
  void (*endMission)();
  // Screen size for the scrolling text.
  int32_t screenWidth = 640, screenHeight = 480;
};
extern TriggerServicesRecord TriggerServices;

// Radio line table of PLAYSOUND: {kind, channel, argument}.
struct RadioLineRow {
  int32_t kind, channel, argument;
};
extern const RadioLineRow RadioLineTable[28];

void StartCinema(TriggerAction* action);
void LeaveCinema();
// The player's key (Space or Enter) while a cinema runs: a cinema that
// allows it and has run 2 seconds is left and one later ENDCINEMA is
// cancelled. 1 when the cinema was left.
int LeaveCinemaByKey();
// The offset (x, 0, z) of a point `distance` away at `bearing` (radians
// from the entity's heading, turning the way headings turn): the placement
// rule of kind 21, for placing one object relative to another.
void OffsetAtBearing(const SimEntity* entity, float bearing, float distance, float out[3]);
// Kind 21's placement of a woken aircraft relative to a reference object.
void PlaceRelativeTo(SimEntity* object, const SimEntity* reference, int32_t bearingDegrees, int32_t distance,
                     int32_t orientation, int32_t height);
// Bound by SetActionKind.
ActionRun ActionFunction(int32_t kind);
ConditionTest ConditionFunction(int32_t kind);
