// The g-force overlays drawn over the finished picture: the blackout or
// redout vignette that closes in when the player pulls or pushes too many g
// for too long, and the white glare of looking into the sun from the cockpit.
//
// Exposure above 6.5 g and below -2.5 g (both strict) is counted in seconds
// in two accumulators of its own; 5 s of pull start the blackout, 4 s of push
// the redout. The vignette moves in pixels per second of the frame step, so
// the overlays open and close alike at any frame rate.
#pragma once

#include <cstdint>

struct BlackoutState {
  int32_t blackout, redout;  // while both are set the blackout shows
  float k;                   // vignette value (pixels): the larger, the smaller the opening
  float pullExposure, pushExposure;  // seconds
  float previousLoad;
};
extern BlackoutState Blackout;

constexpr float BlackoutLoad = 6.5f, RedoutLoad = -2.5f;
constexpr float BlackoutSeconds = 5.0f, RedoutSeconds = 4.0f;
constexpr float BlackoutEnd = -250.0f, RedoutEnd = -200.0f;

// One frame of the overlays for a load factor (g) over a step (seconds);
// active is 0 when the setting is off, there is no player, the pilot is
// not active or the aircraft is on the ground (both overlays end at once).
// Draws through BlackoutVignette; returns 1 when a vignette was drawn.
int StepBlackout(int active, float loadFactor, float step);
// The frame's call: the player's aircraft and the frame step.
void UpdateBlackout();
void ResetBlackout();
void DrawScreenVignette(float k, uint32_t argbColour);
// The drawing of a vignette: DrawScreenVignette unless replaced (tests).
extern void (*BlackoutVignette)(float k, uint32_t argbColour);

// Glare alpha at d pixels from the screen centre: 255 at the centre, 0 at
// 320; -1 beyond (no glare).
int GlareAlpha(float d);
void DrawSunGlare();
// The sun's point on the screen this frame (1 when it projects) and its
// position in the world for the sight test; the sky vector unless replaced.
struct GlareServices {
  int (*sunScreenPoint)(float xy[2]);
  void (*sunPosition)(float out[3]);
};
extern GlareServices GlareHooks;
