// Damage that an aircraft's own flying does (flaps, gear, propeller and
// engine abuse), the stress pass over weakened airframes, and the spread of
// heavy hits over the neighbouring zones.
#pragma once

#include "core/world/entity_models.h"
#include "flight/damage/damage_model.h"

// Status texts of the cockpit's status line.
constexpr int StatusGearDamaged = 7;
constexpr int StatusGearDestroyed = 9;
constexpr int StatusFlapsDamaged = 17;
constexpr int StatusPropellerDestroyed = 20;

// Source kinds of the hit events posted here.
constexpr int HitSourceOwnFlying = 4;
constexpr int HitSourceStress = 5;

// Posts a hit without a shooter (source id -1) on `aircraft` to the local
// queue and every peer.
void PostHit(const SimEntity* aircraft, int zone, float amount, int source, float bearing);

// Kinds 1..6 post a hit on that zone; 10..25 damage a propeller, gear leg,
// flap or engine; others do nothing.
void ApplyAircraftDamage(SimEntity* aircraft, int kind, float amount);
// One pass over the locally owned aircraft.
void ApplyStressDamage();
// Deals the sub-hits of a heavy hit on `zone` through `handler`; nonzero
// when one of them destroyed the aircraft. No armament, no splash.
int SpreadSplashDamage(AircraftHitFn handler, SimEntity* aircraft, float amount, int zone, int source);
