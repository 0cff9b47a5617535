/*
 * Rolls anti-aircraft fire on the quarter-second tick. UpdateFlak first walks the zone table,
 * where a zone that wins its roll and finds a target passes it to the burst hook and the radio
 * warning. It then walks the local vehicles, where a flak gun that wins its rolls places one burst
 * near its target. The burst posts a hit to every aircraft close by, whatever its side. Both
 * target searches take the first match in registry order, not the nearest one.
 */
#include "flight/damage/flak.h"

#include <cmath>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/armament.h"
#include "flight/damage/damage_kinds.h"

// Some towns have two rows that roll separately. Bonn has a half-side of 8000 from 1500 up and one
// of 2000 from 5500 up, so an aircraft at 6000 near its centre can be picked by both. FlakZoneAim
// uses the same row index.
const FlakZone FlakZoneTable[FlakZoneCount] = {
    {"Aachen", 0, 0, 8000, 117974, 118160, 1500, 10300, 1},
    {"Beringen", 0, 0, 6000, 49808, 146072, 1500, 5500, 1},
    {"Bitburg", 0, 0, 6000, 150010, 26137, 1500, 5500, 2},
    {"Bonn", 0, 0, 8000, 186186, 114114, 1500, 9450, 2},
    {"Bonn", 0, 0, 2000, 186186, 114114, 5500, 9450, 2},
    {"Dasburg", 0, 0, 6000, 121982, 34145, 1500, 5500, 2},
    {"Duren", 0, 0, 6000, 146036, 123159, 1500, 5500, 2},
    {"Euskirchen", 0, 0, 6000, 170379, 101840, 1500, 5500, 2},
    {"E of Malmedy", 0, 0, 6000, 140140, 72072, 1500, 5500, 2},
    {"E of Monschau", 0, 0, 6000, 144144, 88088, 1500, 5500, 2},
    {"Givet", 0, 0, 6000, 24024, 44044, 1500, 5500, 1},
    {"Hasselt", 0, 0, 6000, 57816, 134060, 1500, 5500, 1},
    {"NW of Koblenz", 0, 0, 8000, 224224, 76076, 1500, 10600, 2},
    {"NW of Koblenz", 0, 0, 2000, 224224, 76076, 5500, 10600, 2},
    {"SE of Koblenz", 0, 0, 8000, 232232, 68068, 1500, 10600, 2},
    {"SE of Koblenz", 0, 0, 2000, 232232, 68068, 5500, 10600, 2},
    {"N of Koln", 0, 0, 8000, 180180, 148148, 1500, 10600, 2},
    {"N of Koln", 0, 0, 2000, 180180, 148148, 5500, 10600, 2},
    {"W of Koln", 0, 0, 8000, 172172, 140140, 1500, 10600, 2},
    {"W of Koln", 0, 0, 2000, 172172, 140140, 5500, 10600, 2},
    {"S of Koln", 0, 0, 8000, 180180, 130130, 1500, 10600, 2},
    {"S of Koln", 0, 0, 2000, 180180, 130130, 5500, 10600, 2},
    {"Liege", 0, 0, 8000, 78044, 98359, 1500, 10300, 1},
    {"Maastricht", 0, 0, 6000, 85844, 126052, 1500, 5500, 1},
    {"Mayen", 0, 0, 6000, 206037, 66177, 1500, 5500, 2},
    {"NW of Namur", 0, 0, 6000, 16016, 84084, 1500, 5500, 1},
    {"NE of Namur", 0, 0, 6000, 28028, 92092, 1500, 5500, 1},
    {"Remagen", 0, 0, 8000, 200200, 92092, 1500, 8000, 2},
    {"SE of St.Vith", 0, 0, 4000, 124124, 52052, 1500, 5500, 2},
    {"Sittard", 0, 0, 6000, 93852, 146072, 1500, 5500, 1},
    {"St. Truiden", 0, 0, 6000, 54054, 120120, 1500, 5500, 1},
    {"Vianden", 0, 0, 6000, 125851, 22283, 1500, 5500, 2},
};

float FlakZoneAim[FlakZoneCount] = {};
FlakHooksRecord FlakHooks = {};

namespace {

// Anything that is not an aircraft counts as undamaged, so it passes the damage limits of both
// searches.
float TotalDamage(const SimEntity* e) {
  auto* a = dynamic_cast<const AircraftEntity*>(e);
  return a ? a->totalDamage : 0.0f;
}

// The player's flight and the bombers hear the warning once a second.
void Warn(SimEntity* target) {
  // The one-second flag must be up in the same step as the caller's roll; a roll won on another
  // tick gives no warning.
  if (!IntervalTickFlags[kTickOneSecond] || !FlakHooks.radioFlakWarning) return;
  // Without the group test, a target and a player that both lack a group would compare equal and
  // count as one flight.
  bool ownFlight = PlayerEntity && target->owningGroup && target->owningGroup == PlayerEntity->owningGroup;
  bool bomber = FlakHooks.isBomber && FlakHooks.isBomber(target);
  if (ownFlight || bomber) FlakHooks.radioFlakWarning(target);
}

int IsFlakSubtype(int32_t s) { return s == SubtypeAlliedFlakGun || s == SubtypeAxisFlakGun || s == SubtypeFlakTower; }

}  // namespace

void ResetFlakZones() {
  for (float& a : FlakZoneAim) a = 0;
}

void FlakZoneBurstHook(const FlakZone&, SimEntity*, int) {}

SimEntity* FindFlakZoneTarget(const FlakZone& z) {
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) {
    const float* p = e->position;
    if (std::fabs(z.x - p[0]) < z.radius && std::fabs(z.z - p[2]) < z.radius && z.lowest < p[1] &&
        p[1] < z.highest && e->side != z.side && TotalDamage(e) < 80)
      return e;
  }
  return nullptr;
}

SimEntity* FindFlakVehicleTarget(const SimEntity* v) {
  const bool tower = v->Subtype() == SubtypeFlakTower;
  const float range = tower ? 6000.0f : 4000.0f, low = tower ? 1600.0f : 1400.0f, high = tower ? 9000.0f : 5000.0f;
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) {
    const float* p = e->position;
    // Guns give up on a target at 150 total damage, later than the zones, which stop at 80.
    if (std::fabs(p[0] - v->position[0]) < range && std::fabs(p[2] - v->position[2]) < range && low < p[1] &&
        p[1] < high && e->side != v->side && TotalDamage(e) < 150)
      return e;
  }
  return nullptr;
}

float FlakBurstDamage(float d, int32_t flak) {
  if (!(d < 240)) return 0;
  // k is 1 at distance 20, which gives 70, or 49 at setting 0 and 91 at setting 2. At distance 130
  // it is 0.5, which gives 17.5.
  float k = (240 - d) * 0.0045454544f;
  float amount = k * k * 70;
  if (flak == 0) amount *= 0.7f;
  if (flak == 2) amount *= 1.3f;
  return amount;
}

void FireGroundFlak(SimEntity* target) {
  if (!target) return;
  // f widens the scatter: 4.95 at setting 0, 3.3 at 1 and 2.475 at 2, so x falls within 1980, 1320
  // or 990 of the target.
  float f = Settings.Flak == 0 ? 4.95f : 3.3f;
  if (Settings.Flak == 2) f *= 0.75f;
  const float* t = target->position;
  float x = RandomFloat(800 * f) + t[0] - 400 * f;
  float y = std::fmax(RandomFloat(500 * f) + t[1] - 250 * f, 1100.0f);
  float z = RandomFloat(1000 * f) + t[2] - 500 * f;
  float b[4];
  // The bounds are read only after the hook has reported them known. A burst more than 400 outside
  // the view draws no particles but still does its damage below.
  if (FlakHooks.burstParticles && FlakHooks.viewGroundBounds && FlakHooks.viewGroundBounds(b) &&
      x > b[0] - 400 && x < b[2] + 400 && z > b[1] - 400 && z < b[3] + 400)
    FlakHooks.burstParticles(x, y, z);
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) {
    float d = std::fabs(e->position[0] - x) + std::fabs(e->position[2] - z) + std::fabs(e->position[1] - y);
    if (d < 240) PostHit(e, RandomOneToN(6), FlakBurstDamage(d, Settings.Flak), HitSourceFlak, 0);
    // The player's view shakes out to 580, well beyond the 240 within which a burst does damage.
    if (e == PlayerEntity && d < 580 && FlakHooks.startBuffet) {
      FlakHooks.startBuffet(1, 0.75f, 0, 4);
      FlakHooks.startBuffet(2, 1.0f, 0, 1);
      FlakHooks.startBuffet(0, 0.25f, 0, 5);
    }
  }
}

void UpdateFlak() {
  if (!IntervalTickFlags[kTickQuarterSecond]) return;
  // A zone's chance per tick is 4 in 10, falling to 3 and then 2 in 10 as frames get longer.
  const int t = FrameStep > 0.14f ? 8 : FrameStep > 0.1f ? 7 : 6;
  for (int i = 0; i < FlakZoneCount; ++i) {
    if (!(RandomOneToN(10) > t)) continue;
    SimEntity* target = FindFlakZoneTarget(FlakZoneTable[i]);
    if (!target) {
      FlakZoneAim[i] = 0;
      continue;
    }
    FlakZoneBurstHook(FlakZoneTable[i], target, i);
    Warn(target);
  }
  // One roll gates all guns, then each gun rolls again against u + 2. At 77 that is 23 in 100 and
  // then 21 in 100, about 5 in 100 per gun and tick.
  const int u = FrameStep > 0.14f ? 90 : FrameStep > 0.1f ? 83 : 77;
  if (!(RandomOneToN(100) > u)) return;
  for (SimEntity* e = FirstLocalVehicle(); e; e = NextLocalVehicle()) {
    // Guns of a sleeping group stay quiet; the guns after them still fire.
    if (e->owningGroup && FlakHooks.groupActive && !FlakHooks.groupActive(e->owningGroup)) continue;
    auto* v = dynamic_cast<VehicleEntity*>(e);
    if (!v || !IsFlakSubtype(v->Subtype()) || !(v->damage < 60)) continue;
    if (!(RandomOneToN(100) > u + 2)) continue;
    SimEntity* target = FindFlakVehicleTarget(v);
    if (!target) continue;
    // The loop continues from a shared vehicle cursor, so its place is saved in case a hit sets
    // off another walk over the vehicles.
    PushVehicleCursor();
    FireGroundFlak(target);
    PopVehicleCursor();
    if (v->Subtype() != SubtypeFlakTower && v->armament) v->armament->firingBits = 1;
    Warn(target);
  }
}
