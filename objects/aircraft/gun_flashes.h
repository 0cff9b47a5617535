// What firing guns and running jets show on a model: the muzzle flash of one
// gun (two textured sprites at the gun's exhaust node), the orange point
// lights around the guns that fire (set before the model is drawn, taken
// back after it), the puff of smoke a firing gun leaves, and the exhaust
// plume and glow of a jet engine.
//
// A gun counts as firing while its bit (gun id & 31) is set in the firing
// bits of its owner's Armament. Flashes and plumes are drawn from the
// translucent node pass at the current node's transform.
#pragma once

#include <cstdint>

#include "gx/GXLight.h"

class SimEntity;
struct Shape;
struct ModelNode;

// What the subsystems drawn after the model code do for it: the smoke
// particles and the scene's sun light. An empty slot draws no smoke, reads
// a full sun, animates no needle and draws no sight.
struct AircraftEffectServices {
  // One gun-smoke particle: birth time, position, velocity, drag, size
  // parameter, fade exponent, height band, colour, owner flag.
  void (*spawnGunSmoke)(float time, const float position[3], const float velocity[3], float drag, float size,
                        float fadeExponent, int band, uint32_t colour, int ownerFlag);
  // The cloud band at a height (0 without clouds).
  int (*cloudBandAt)(float height);
  // Intensity of the scene's sun light (0 at night, 1 at noon).
  float (*sunIntensity)();
  // The cockpit's gauge needles (nodes the aircraft's animation does not
  // name), the sight nodes (kind 0 gunsight, 1 gun-axis sight) and the
  // damage model's cockpit test (1: oil on the glass).
  void (*animateCockpitNode)(SimEntity* aircraft, ModelNode* node);
  void (*drawSightNode)(SimEntity* aircraft, ModelNode* node, int kind);
  int (*checkCockpitDamage)(SimEntity* aircraft, int kind);
};
extern AircraftEffectServices AircraftEffectHooks;

float SunIntensity();

// Flicker of gun `gun` at game clock t: 1.4 down to 0.5 in ten steps per
// 0.1 s, shifted by the gun id.
float GunFlicker(int gun, float t);

// One group of guns lit by one light slot.
struct GunFlashGroup {
  const int* guns;
  int count;
  float point[4];  // light offset in the carrying node's frame
  int32_t node;    // part id of the carrying node
};

// Flash scale used by DrawMuzzleFlash (1.0 until the first call) and the
// gun-flash light record's word 25.
extern float GunFlashScale;
extern float GunFlashLightParam;
extern const GXLight* const GunFlashLightRecord;

// Saves light slots 4, 5 and 6 and lights slots 4, 6 and 5 for groups A,
// B and C while one of their guns fires.
void SetGunFlashLights(SimEntity* entity, Shape* shape, float flashScale, float lightParam, const GunFlashGroup& a,
                       const GunFlashGroup& b, const GunFlashGroup& c);
// Puts back the slots SetGunFlashLights saved.
void RestoreGunFlashLights();

// Turns the model matrix about its z axis so its x-y plane faces the eye.
void FaceCameraAboutZ();
void DrawMuzzleFlash(SimEntity* entity, int gun, float scale);
// The rocket motor's flame at the current node: a flickering sprite pair
// pointing backwards, (flicker + 1) / 2 long.
void DrawFlameSprites(SimEntity* rocket, ModelNode* node);
// One smoke puff at the current model transform; colour 0 picks a dark one.
void EmitGunSmoke(SimEntity* entity, uint32_t colour);
// The puff a tank or field gun leaves: at the muzzle point (0, 2, 5) of the
// current transform, of the given size, fading faster than gun smoke.
void EmitTankGunSmoke(SimEntity* entity, uint32_t colour, float size);
// Set once per frame: the player's own gun smoke is not drawn in the forward
// view without the 3D cockpit.
extern int HideOwnGunSmoke;
void SetOwnGunSmokeHidden(int mainViewDrawn, int viewMode, int cockpitOn);

// The plume's length for flicker f and night level c (1 - sun intensity).
float JetPlumeLength(float flicker, float night);
void DrawJetExhaust(SimEntity* entity, int engine, float glowScale, float glowOffset);
// Draws the exhaust while the engine is undamaged, its part stands and it
// runs; 1 (the node itself is not drawn).
int DrawJetExhaustIfRunning(SimEntity* entity, int engine);
