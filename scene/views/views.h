// The main view and the target window: their records, the camera state kept
// beside them, the operations that switch the main view between modes and
// the per-frame camera update.
#pragma once

#include <cstdint>

#include "core/base/vector_math.h"
#include "flight/model/attitude.h"
#include "flight/model/flight_records.h"

class SimEntity;

// The player's autopilot flag.
extern int32_t AutopilotOn;

enum ViewMode : int32_t {
  ViewChase = 1,
  ViewFrontPanel = 2,
  ViewLeftPanel = 3,
  ViewRightPanel = 4,
  ViewBackPanel = 5,
  ViewCockpit = 6,
  ViewTrack = 7,
  ViewFlyBy = 8,
  ViewForwardNoCockpit = 11,
  ViewFlyIn = 12,
  ViewWeapon = 13,
  ViewBailOut = 15,
  ViewFixedPoint = 16,
};

struct ViewRecord {
  int32_t inUse;
  int32_t mode;
  float heading, pitch, roll;  // radians
  float position[3];
  float velocity[3];  // metres per second, 0 in the first frame of a mode
  float previousPosition[3];
  int32_t previousValid;
  float fixedPoint[3];
  float fov;             // vertical, degrees
  int16_t viewport[4];   // x0, y0, x1, y1
  float timer;           // seconds
  int32_t previousMode;  // what a fly-by returns to
  int16_t flyByKind;     // 0 single, 1 repeating, 2 permanent
};
extern ViewRecord ViewRecords[2];

// The views from the player's seat: modes 2 to 6 and 11.
int IsCockpitMode(int32_t mode);

// Camera state held with the records.
extern SimEntity* ViewSubject;
extern SimEntity* LockedTarget;
extern SimEntity* TargetWindowSubject;
extern int32_t TargetWindowOn;
extern int32_t ActiveViewIndex;
extern float CameraDistance;
extern float DefaultCameraDistance;  // 44.55
extern float CameraPitchControl;
extern float CameraYawControl;
extern float ChasePitchFilter;  // 999: start afresh
extern bool LookAtTarget;
extern float OrbitPitch, OrbitYaw;
extern int32_t Cockpit3DOn;
extern int32_t LabelsOn;
// Held zoom commands, set by the input layer each frame: bit 0 in, bit 1 out.
extern int32_t CameraZoomHeld;

// Head look of the cockpit views.
extern float HeadYaw, HeadPitch;
extern AttitudeRecord HeadAttitude;
extern bool Padlock;
extern AttitudeRecord PanelGlanceAttitude;

// What the views need of the subsystems drawn after them and of the flight.
// An empty slot gives the neutral answer.
struct ViewServices {
  int (*cinemaRunning)();
  int (*editMode)();                            // the in-flight edit mode
  int (*paused)();
  int (*pilotActive)();                         // the player's pilot is aboard and alive
  void (*stopFlyBySound)(SimEntity* subject);   // ENGINE_FLYBY
  void (*playSound)(const char* name);          // on the player's aircraft
  void (*statusLine)(const char* text);         // 3 seconds
  int (*networkGame)();
  int (*isBomber)(SimEntity* entity);
  int (*isFlakTower)(SimEntity* entity);
  // The arrow-key code the joystick hat stands for this frame (0: none).
  int (*hatArrow)();
  // The parachute of an object (owner or own id), null when none.
  SimEntity* (*findParachute)(SimEntity* subject);
  // The pilot's head point of an aircraft in world space; 0 when unknown.
  int (*pilotHeadPoint)(SimEntity* aircraft, float out[3]);
  // Starts the player's bail-out; the failed form speaks its radio call.
  void (*bailOut)();
  void (*bailOutFailed)();
  void (*closeTargetWindow)();
  // The owner id of a released store or effect (0: none).
  uint32_t (*ownerId)(const SimEntity* entity);
};
extern ViewServices ViewHooks;
// 1 in a network game (through the slot; 0 without one).
inline int ViewNetworkGame() { return ViewHooks.networkGame && ViewHooks.networkGame() ? 1 : 0; }

// 1 when the camera's owner sees the subject: both present and nearer than
// 18400 (always in the edit mode).
int InVisualRange(const SimEntity* a, const SimEntity* b);
float Distance3D(const float p[3], const float q[3]);
float DistanceXZ(const float p[3], const float q[3]);

void ResetViewsRecords(int32_t width, int32_t height);
void ActivateViewRecord(int32_t index);
void InitCameraViews();
int GetCameraPosition(float out[3]);
void SetViewMode(int32_t index, int32_t mode);
void SetTrackView();
// The chase view a mission's camera asks for: the camera behind its subject
// at the default distance, turned straight and levelled, the pitch filter
// started afresh; the first object of the world when there is no subject.
void SetChaseView();
void SelectTrackView();
void SetCockpitViewMode();
void SetFlyByView();
void SetFixedPointView(float seconds, const float point[3]);
void OrbitFixedPoint();
int FindWeaponCameraSubject(int ownOnly);
void StartBailOut();
void UpdateCamera();

// Head look and snap views (head_look.cpp); the head's attitude record
// turns as the aircraft's does (flight/model/attitude.h).
void RotateHeadAttitude(float a, float b, float c, float* yaw, float* pitch);
void UpdateHeadLook();
void HandleSnapViewKeys();
// The snap yaw of a keypad direction mask; 0 for a mask not in the table,
// *matched says whether it was.
float SnapViewYaw(int32_t mask, int* matched);
// Clears the glance and snap state (flight start).
void ResetHeadLookState();
