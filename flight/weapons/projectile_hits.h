// What rounds and rockets share of a hit: the aircraft hit test and the
// damage event it posts, apart from the rounds' own header so that the
// rockets need not include the guns that launch them.
#pragma once

#include <cstdint>

#include "core/world/entity.h"

// The shared aircraft test of rounds and rockets: the per-axis reject, the
// size factor rule (rockets always see the larger fighter size and step by
// the radius itself) and the miss sound.
struct AircraftHitRule {
  float reject;
  bool alwaysLarge;
  int missSound;
};
int AircraftHitZone(SimEntity* projectile, SimEntity* aircraft, const AircraftHitRule& rule, float* outPoint);

// Posts the damage event of a hit (36 bytes to the local queue and peers).
void PostHitEvent(uint32_t shooter, uint32_t target, int32_t zone, int32_t kind, float amount, float bearing);
// Azimuth of `other` seen from `entity`, relative to its heading.
float RelativeBearing(const SimEntity* entity, const float* other);
