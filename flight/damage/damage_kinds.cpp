/*
 * Applies the damage that comes from flying itself and from already weakened structure. Zone
 * damage is not written here but posted through PostHit as a hit event, whereas propellers, gear,
 * flaps and engines go directly through AddComponentDamage, which decides whether the part is
 * lost. ApplyStressDamage reads component values to choose new hits, so existing damage feeds
 * further damage. SpreadSplashDamage instead passes its shares to the caller's handler at once.
 */
#include "flight/damage/damage_kinds.h"

#include <cmath>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "flight/model/flight_model.h"

// The bearing of a hit on zone 1..6 (radians, 0 ahead, positive left).
static float ZoneBearing(int zone);

namespace {

constexpr float Pi = 3.14159265f;

void PostZoneHit(const AircraftEntity* a, int zone, float amount, int source) {
  PostHit(a, zone, amount, source, ZoneBearing(zone));
}

void Status(int id) {
  if (DamageHooks.setStatusText) DamageHooks.setStatusText(id);
}

float Uniform() { return RandomFloat(1.0f); }

// Posts hits from three separate sources in one pass: a load that grows with speed and load
// factor, a sudden overload of the player's wings, and random failures of a badly damaged
// aircraft.
void StressOne(AircraftEntity* a) {
  const float* d = a->componentDamage;
  const float v = a->speed;
  if (v < 10) return;
  const float g = a->loadFactor;
  // The speed threshold is 75 and falls with the root of the load factor; fmax keeps it from
  // rising above 75 or dividing by zero near zero g. With g = 4, v = 87.5 and a step of 0.05 s, k
  // = 40 * (87.5 - 37.5) * 0.05 = 100.
  const float k = std::fabs(10 * g) * (v - 75 / std::fmax(std::sqrt(std::fabs(g)), 1.0f)) * FrameStep;
  if (k > 0) {
    if (d[DamageLeftWing] > 50) {
      // A wing at 70 with k = 100 gets at most 20 * 100 / 17000, about 0.12, in this pass.
      PostZoneHit(a, 1, (d[DamageLeftWing] - 50) * k * Uniform() / 17000, HitSourceStress);
      if (d[DamageLeftWing] > 95) PostHit(a, 5, (d[DamageLeftWing] - 50) * k * Uniform() / 34000, HitSourceStress, 0);
    }
    if (d[DamageRightWing] > 50) {
      PostZoneHit(a, 3, (d[DamageRightWing] - 50) * k * Uniform() / 17000, HitSourceStress);
      if (d[DamageRightWing] > 95) PostHit(a, 5, (d[DamageRightWing] - 50) * k * Uniform() / 34000, HitSourceStress, 0);
    }
    // Above 120, the value at which PartLimitCrossed takes the front fuselage, the load goes to
    // both wing zones instead of zone 5.
    if (d[DamageFrontFuselage] > 120) {
      PostZoneHit(a, 3, (d[DamageFrontFuselage] - 95) * k * Uniform() / 17000, HitSourceStress);
      PostZoneHit(a, 1, (d[DamageFrontFuselage] - 95) * k * Uniform() / 17000, HitSourceStress);
    } else if (d[DamageFrontFuselage] > 95) {
      PostZoneHit(a, 5, (d[DamageFrontFuselage] - 95) * k * Uniform() / 17000, HitSourceStress);
    }
    if (d[DamageAftFuselage] > 95) PostZoneHit(a, 6, (d[DamageAftFuselage] - 95) * k * Uniform() / 17000, HitSourceStress);
  }
  const bool player = a == PlayerEntity;
  // Only positive load above 9 counts. Each hit of 100 is larger than the 95 at which a whole wing
  // is lost.
  if (player && Settings.FlightModelLevel >= 4 && g / 9 > 1 && ChanceThisFrame(6.0f)) {
    PostZoneHit(a, 1, 100, HitSourceStress);
    PostZoneHit(a, 3, 100, HitSourceStress);
  }
  // The draw succeeds once in 8 passes on average for the player and once in 5 for others.
  if (a->totalDamage >= 90 && a->totalDamage < 500 && RandomOneToN(player ? 8 : 5) == 3) {
    // Unlike the load block above, this chain stops at the first weakened part, so a weak left
    // wing hides a weak right one.
    if (d[DamageLeftWing] > 50) {
      PostZoneHit(a, 1, 5, HitSourceStress);
      if (d[DamageLeftWing] > 95) PostHit(a, 5, 10, HitSourceStress, 0);
    } else if (d[DamageRightWing] > 50) {
      PostZoneHit(a, 3, 5, HitSourceStress);
      if (d[DamageRightWing] > 95) PostHit(a, 5, 10, HitSourceStress, 0);
    } else if (d[DamageFrontFuselage] > 120) {
      PostZoneHit(a, 3, 5, HitSourceStress);
      PostZoneHit(a, 1, 10, HitSourceStress);
    } else if (d[DamageFrontFuselage] > 95) {
      PostZoneHit(a, 5, 5, HitSourceStress);
    } else if (d[DamageAftFuselage] > 95) {
      PostZoneHit(a, 6, 5, HitSourceStress);
    } else {
      // Nothing is weakened enough, so zone 5 takes a small hit from behind; the bearing is given
      // because ZoneBearing(5) is 0.
      PostHit(a, 5, 3, HitSourceStress, Pi);
    }
  }
}

}  // namespace

void PostHit(const SimEntity* a, int zone, float amount, int source, float bearing) {
  HitRecord hit{-1, static_cast<int32_t>(a->id), zone, source, amount, {0, 0, 0}, bearing};
  // The buffer size must match the length given to PostWorldEvent and hold all that
  // HitRecordToPayload writes.
  uint8_t payload[36];
  HitRecordToPayload(hit, payload);
  PostWorldEvent(36, EventEntityHit, payload, WorldEventAll);
}

float ZoneBearing(int zone) {
  switch (zone) {
    case 1: return Pi / 4;
    case 2: return Pi / 2;
    case 3: return -Pi / 4;
    case 4: return -Pi / 2;
    case 6: return Pi;
    default: return 0;
  }
}

void ApplyAircraftDamage(SimEntity* aircraft, int kind, float amount) {
  auto* a = dynamic_cast<AircraftEntity*>(aircraft);
  // The range check also bounds the engine indices below: kind - 10 and kind - 22 stay within
  // 0..3.
  if (!a || DamageSuppressed(a) || kind < 1 || kind > 25) return;
  const bool player = a == PlayerEntity;
  float* d = a->componentDamage;
  if (kind <= 6) {
    PostZoneHit(a, kind, amount, HitSourceOwnFlying);
  } else if (kind >= 10 && kind <= 13) {
    float* prop = &a->engines[kind - 10].accumulators[EnginePropellerDamage];
    const float before = *prop;
    PartLoss lost = AddComponentDamage(prop, amount, a, PartCode::Propeller);
    if (player && before < 100 && lost && a->engineKind != 2 && a->totalDamage < 100) Status(StatusPropellerDestroyed);
  } else if (kind >= 14 && kind <= 16) {
    // This case still reaches the end of the function, so the total damage is raised to at least
    // 1.
    if (kind == 16 && HasTailWheel(a)) {
      // The tail leg takes no damage of this kind.
    } else {
      static const int legs[3] = {DamageLeftGear, DamageRightGear, DamageThirdGear};
      static const DamagePartCode codes[3] = {PartCode::LeftMainGear, PartCode::RightMainGear, PartCode::NoseGear};
      float* leg = &d[legs[kind - 14]];
      const float before = *leg;
      PartLoss lost = AddComponentDamage(leg, amount, a, codes[kind - 14]);
      if (player) {
        // Loss takes precedence over the damage text, which appears only on passing 40: 35 to 45
        // shows it, 45 to 50 does not.
        if (lost) Status(StatusGearDestroyed);
        else if (before < 40 && *leg >= 40) Status(StatusGearDamaged);
      }
    }
  } else if (kind == 20 || kind == 21) {
    const bool left = kind == 20;
    PartLoss lost = AddComponentDamage(&d[left ? DamageLeftFlap : DamageRightFlap], amount, a,
                                       left ? PartCode::LeftFlap : PartCode::RightFlap);
    if (lost) {
      const int node = left ? 55 : 59;  // FlapLft, FlapRgt
      if (DamageHooks.modelHasNode && DamageHooks.modelHasNode(a, node))
        PlayDamageEffect(EffectRivetPop, a, left ? Pi / 4 : -Pi / 4);
      // Either flap's loss shows the flaps text.
      if (player) Status(StatusFlapsDamaged);
    }
  } else if (kind >= 22) {
    // All four engines share one part code, so the lost-part mask cannot tell which of them
    // failed.
    AddComponentDamage(&a->engines[kind - 22].damage, amount, a, PartCode::CentreEngine);
  } else {
    return;  // kinds 7-9 and 17-19
  }
  // Every handled kind leaves the aircraft marked as damaged, even when the amount was tiny or
  // only a hit was posted.
  if (a->totalDamage < 1) a->totalDamage = 1;
}

void ApplyStressDamage() {
  for (SimEntity* e = FirstLocalAircraft(); e; e = NextLocalAircraft())
    if (auto* a = dynamic_cast<AircraftEntity*>(e)) StressOne(a);
}

// All shares are dealt even after one destroys the aircraft, so the handler must leave the object
// in existence until this returns. Component values are read through a pointer, so a later test
// sees what an earlier share changed.
int SpreadSplashDamage(AircraftHitFn handler, SimEntity* aircraft, float amount, int zone, int source) {
  auto* a = dynamic_cast<AircraftEntity*>(aircraft);
  if (!a || !a->armament || !handler) return 0;
  const float* d = a->componentDamage;
  int result = 0;
  auto sub = [&](int z, float fraction, bool random = true) {
    // The factor runs from 0.65 to 1.15: an amount of 160 at 1/16 gives between 6.5 and 11.5.
    const float s = random ? 0.65f + RandomFloat(0.5f) : 1.0f;
    if (handler(a, amount * s * fraction, z, source)) result = 1;
  };
  switch (zone) {
    case 1:
      sub(5, 1 / 16.0f);
      // Zone 2 gets a share only below 75, the value at which the left wing tip is lost.
      if (d[DamageLeftWing] < 75) sub(2, 1 / 16.0f);
      sub(6, 1 / 256.0f);
      break;
    case 2:
      sub(1, 1 / 16.0f);
      sub(5, 1 / 256.0f);
      break;
    case 3:
      sub(5, 1 / 16.0f);
      if (d[DamageRightWing] < 75) sub(4, 1 / 16.0f);
      sub(6, 1 / 256.0f);
      break;
    case 4:
      sub(3, 1 / 16.0f);
      sub(5, 1 / 256.0f);
      break;
    case 5:
      // A wing at 95 or more is gone as a whole and takes no share.
      if (d[DamageRightWing] < 95) sub(3, 1 / 12.0f);
      if (d[DamageLeftWing] < 95) sub(1, 1 / 12.0f);
      sub(6, 1 / 16.0f);
      break;
    case 6:
      if (d[DamageRightWing] < 95) sub(3, 1 / 64.0f);
      if (d[DamageLeftWing] < 95) sub(1, 1 / 64.0f);
      sub(5, 1 / 16.0f, false);
      break;
    default: break;
  }
  return result;
}
