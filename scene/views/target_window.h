// The target window: the second camera view (record 1) in a corner of the
// screen, with the locked target's distance, type, pilot, clock position and
// objective, town or unit; the box round the locked target in the main view;
// the name labels of every aircraft and vehicle.
#pragma once

#include <cstddef>
#include <cstdint>

class SimEntity;
struct TextLayer;

extern float TargetWindowPitch;  // orbit pitch of the window camera, radians
extern float TargetWindowYaw;    // orbit yaw, radians
// 0 lower right, 1 upper right, 2 upper left.
extern int16_t TargetWindowPlacement;
// 1 while the weapon readout keeps its place at the upper right; 0 when the
// window stands there and the readout moves to the lower right.
extern int16_t WeaponReadoutAtTop;

// What the window needs of the frame drawn after the views and of the
// mission. An empty slot gives the neutral answer (nothing drawn, no
// objective, no trigger list).
struct TargetWindowServices {
  void (*drawSceneObjects)();
  void (*drawTerrain)();
  void (*setupFrustum)();
  void (*applyRenderOptions)();
  // The camera on the view stack, kept above the ground.
  void (*placeCamera)(float x, float y, float z, float roll, float pitch, float yaw);
  // The frame's fog mode and density.
  void (*fogState)(int32_t* mode, float* density);
  void (*drawObjectLabel)(SimEntity* entity);
  // The mission's trigger list: whether it has one, and whether an object
  // is one of its objectives.
  int (*hasTriggerList)();
  int (*isObjectiveTarget)(SimEntity* entity);
  // The display name of a group (a vehicle's unit); null: the type's name.
  const char* (*groupDisplayName)(SimEntity* group);
  // Whether the program is the active application; empty: active (the
  // flight frame draws nothing while it is not).
  int (*applicationActive)();
  // The radio's clock code of a target (1..36); null: the least form below.
  int (*clockPositionCode)(SimEntity* from, SimEntity* to);
};
extern TargetWindowServices TargetWindowHooks;

void PlaceTargetWindowDefault();
void PlaceTargetWindowUpperRight();
void PlaceTargetWindowUpperLeft();
// By placement number (the window cycles 0, 1, 2); another number gives
// the default place.
void PlaceTargetWindow(int32_t placement);
// Record 1 set up afresh for a window that opens: the track mode, the
// orbit angles of a new window. The callers choose its subject.
void InitTargetWindowView();
// The window closed (the camera's lock check, a subject that goes away).
void HideTargetWindow();
void DrawTargetWindow();
void DrawTargetInfo();
void DrawTargetBox();
void DrawObjectLabels();

// The distance line: metres for a German fighter's pilot (below 1000 m),
// kilometres from there; feet below 5280 ft, else miles.
void FormatTargetDistance(float metres, int germanFighter, char* out, size_t size);
// Clock code of `to` seen from `from`: hours 1..12 round the heading (12
// ahead), in bands 1..12 low, 13..24 level, 25..36 high.
int ClockPositionCode(const SimEntity* from, const SimEntity* to);
