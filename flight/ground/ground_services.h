// What the ground, collision and debris code uses of the subsystems built
// on top of the flight model: the model nodes, the status line, the
// airfields, ground dust, the landing gear animation, the stores, the
// damage model's part map and the cinema state. Each slot is filled by its
// owner at start-up; an empty slot is the neutral answer (no node, no
// airfield, nothing shown, nothing released). Sound, impact effects and
// aircraft damage go through the world events' slots.
#pragma once

#include <cstdint>

#include "core/world/entity.h"

struct GroundServices {
  // The airborne motion model, to which the ground models hand the
  // aircraft (MotionAirborne once the services are installed).
  AircraftMotionFn motionAirborne;
  // Model space position of the node with that part id in the shape: 1, or
  // 0 when the shape has no such node.
  int (*modelNodePosition)(Shape* shape, int32_t partId, float out[3]);
  void (*setStatusLine)(const char* text, float seconds);
  int (*insideAnyAirfield)(const float* position);
  void (*spawnGroundDust)(const float* position);
  int (*hasBombs)(Armament* armament);
  int (*hasRockets)(Armament* armament);
  void (*releaseStores)(SimEntity* aircraft, Armament* armament);
  // The model node of a damage part code, 0 when none.
  int32_t (*partCodeToModelPart)(int32_t partCode);
  int (*cinemaRunning)();
};
extern GroundServices GroundHooks;

// Sound effects played and stopped by the ground code.
enum GroundSound : int {
  SoundMetalRip = 31,
  SoundGearMove = 115,
  SoundGearHit = 118,
  SoundBellyHit = 132,
  SoundGroundImpact = 133,
  SoundTireSkid = 135,
};
void PlayGroundSound(int effect, SimEntity* entity);
void StopGroundSound(int effect, SimEntity* entity);
// Force-feedback slot 6 (the bump) for the player when the device is there
// and the named setting and UseForceFeedback are on.
void StartGroundBump(SimEntity* aircraft, int32_t setting);
// Component damage through the damage model's slot (kind 1..25).
void DamageAircraft(SimEntity* aircraft, int kind, float amount);

// Scales the velocity and the speed of an entity (the world events' slot).
void ScaleEntityVelocity(SimEntity* entity, float factor);
