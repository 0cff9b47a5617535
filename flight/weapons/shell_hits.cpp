// What each round hits: aircraft by zone, ground vehicles and soldiers,
// buildings, deer and parachutists, or the ground. Every test starts with
// cheap rejects and steps back along the frame's path so fast rounds cannot
// pass through a target between two frames.
#include <cmath>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/event_helpers.h"
#include "core/world/armament.h"
#include "flight/ground/collision_tables.h"
#include "flight/model/flight_records.h"
#include "flight/weapons/guns.h"
#include "flight/weapons/weapon_services.h"
#include "flight/weapons/weapon_sounds.h"

namespace {

// Damage accumulators of the P-38's booms and inner wings, by zone.
constexpr int DamageLeftInnerWing = 4, DamageRightInnerWing = 5;
// Valid for zones 5 to 8 only, which give components 6 to 9, right after the two inner wings.
int BoomComponent(int zone) { return 6 + (zone - 5); }  // zones 5..8 -> the four boom sections

float Abs(float v) { return v < 0 ? -v : v; }

// True when, on some axis, the gap left after taking off R is more than the two can close in dt.
// Passing proves no hit, since the axes are judged separately; it only lets the stepped test run.
bool SweptReject(const float* d, const float* relativeVelocity, float R, float dt) {
  for (int i = 0; i < 3; ++i) {
    float gap = Abs(d[i]) - R;
    if (gap > 0 && gap > Abs(relativeVelocity[i]) * dt) return true;
  }
  return false;
}

float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Steps are kept shorter than R - 1: distance 40 with R 9 gives 5, plus one, so 6. The result is
// at least 1, which callers rely on because they divide by it; an R of 1 or less also ends in 1.
int StepCount(float distance, float R) {
  float n = distance / (R - 1.0f);
  if (!(n >= 0) || n > 1e6f) return 1;
  return static_cast<int>(n) + 1;
}

// An entity that is not an AircraftEntity reads as undamaged, so all its parts count as present.
float Damage(const SimEntity* a, int component) {
  auto* air = dynamic_cast<const AircraftEntity*>(a);
  return air ? air->componentDamage[component] : 0;
}

bool IsBomberTarget(SimEntity* a) {
  if (WeaponHooks.isBomber) return WeaponHooks.isBomber(a) != 0;
  int32_t t = a->Subtype();
  return (t >= 0x1006 && t <= 0x100b) || t == 0x100e;
}

// Zone of a point in the aircraft's frame, 0 outside (or in a lost part).
int ZoneAt(SimEntity* a, const float* row, float k, const float* p) {
  bool p38 = a->Subtype() == SubtypeP38;
  float x = p[0], y = p[1], z = p[2];
  // The fuselage is tried before the wings, so a point in both boxes counts as fuselage. The
  // factor k widens the half sizes but leaves the box offsets alone.
  if (Abs(x) <= row[ShapeFuselageX] + k * row[ShapeFuselageHalfX] &&
      Abs(y - row[ShapeFuselageY]) <= k * row[ShapeFuselageHalfY] &&
      Abs(z - row[ShapeFuselageZ]) <= k * row[ShapeFuselageHalfZ])
    return p38 ? P38FuselageZone(a, x, z) : (z > 0 ? 5 : 6);
  if (Abs(x) <= row[ShapeWingX] + k * row[ShapeWingHalfX] && Abs(y - row[ShapeWingY]) <= k * row[ShapeWingHalfY] &&
      Abs(z - row[ShapeWingZ]) <= k * row[ShapeWingHalfZ]) {
    int zone;
    if (p38) {
      zone = x > 0 ? 4 : 2;
    } else {
      float s = row[ShapeRadius];
      // The wing is split at half the shape radius. With radius 10, x = 6 is zone 4, x = 3 is zone
      // 3, x = -3 is zone 1 and x = -6 is zone 2.
      zone = x > 0.5f * s ? 4 : x > 0 ? 3 : x >= -0.5f * s ? 1 : 2;
    }
    // The outer part is lost at 75 damage and the inner at 95. At 80 a round passes through where
    // the tip was but still hits the inner wing.
    float wing = Damage(a, x > 0 ? DamageRightWing : DamageLeftWing);
    bool outer = zone == 2 || zone == 4;
    if ((outer && wing >= 75) || (!outer && wing >= 95)) return 0;  // that part is gone: fly on through
    return zone;
  }
  return 0;
}

bool InBox(const float* p, const float* centre, const float* half) {
  return Abs(p[0] - centre[0]) < half[0] && Abs(p[1] - centre[1]) < half[1] && Abs(p[2] - centre[2]) < half[2];
}

// Null on either side means not the same side, so a round whose shooter is gone is not taken for a
// friendly one.
bool SameSide(const SimEntity* a, const SimEntity* b) { return a && b && a->side == b->side; }

float HeightAboveGround(const SimEntity* e) { return e->position[1] - EntityTerrainHeight(e->position, nullptr, e->id); }

// Aircraft pass: 1 when the round hit one (and is gone).
bool HitAircraft(ShellEntity* shell, SimEntity* shooter, bool flakShooter) {
  bool player = shooter && shooter == PlayerEntity;
  for (SimEntity* a = FirstAircraft(); a; a = NextAircraft()) {
    if (a == shooter || (shooter && a->id == shell->ownerId)) continue;
    // The player's rounds can hit aircraft of either side, and the player can be hit by either
    // side. Other shooters hit only the opposing side. With the shooter gone, only the player's
    // aircraft is tested.
    bool test = (shooter && shooter->side != a->side) || player || a == PlayerEntity;
    if (!test) continue;
    int zone = TestBulletHit(shell, a);
    if (!zone) continue;
    HitAmount h = AircraftHitAmount(shell->Subtype());
    float amount = h.amount * shell->damageFactor * (flakShooter ? 0.8f : 1.0f);
    // The event and the player's count both read the shell, so they come before it is
    // unregistered.
    PostHitEvent(shell->ownerId, a->id, zone, h.kind, amount, RelativeBearing(a, shell->position));
    CountPlayerRound(shell, 1);
    UnregisterEntity(shell, 1, 0);
    return true;
  }
  return false;
}

bool HitVehicle(ShellEntity* shell, SimEntity* shooter) {
  bool player = shooter && shooter == PlayerEntity;
  for (SimEntity* e = FirstVehicle(); e; e = NextVehicle()) {
    auto* v = dynamic_cast<VehicleEntity*>(e);
    if (!v || v == shooter) continue;
    // The player may hit vehicles of any side; other shooters' rounds pass through their own
    // side's.
    if (!(player || !SameSide(shooter, v))) continue;
    if (!TestShellVehicleHit(shell, v)) continue;
    int32_t type = v->Subtype(), shellType = shell->Subtype();
    bool soldiers = type == 0x301d || type == 0x3025;
    if (shellType == CalibreTankShell) {
      float s = RandomFloat(1) + 0.3f;
      if (WeaponHooks.addCrater) WeaponHooks.addCrater(shell->position, shell->velocity, 3 * s);
      int p = RandomOneToN(100);
      if (WeaponHooks.spawnImpactEffect) {
        // A roll above 40 picks effect 0, 11 to 40 effect 2, and 10 or less effect 6.
        if (p > 40) WeaponHooks.spawnImpactEffect(shell->position, shell->velocity, 50 * s, 0);
        else if (p <= 10) WeaponHooks.spawnImpactEffect(shell->position, shell->velocity, 70 * s, 6);
        else WeaponHooks.spawnImpactEffect(shell->position, shell->velocity, 60 * s, 2);
      }
      PostPositionedEffectEvent(weapon_sounds::ExplosionMed, shell->position);
    } else if (shellType >= Calibre20mm && shellType <= Calibre30mm) {
      if ((RandomOneToN(16) == 2 || player) && WeaponHooks.spawnGroundHitDust) WeaponHooks.spawnGroundHitDust(shell);
    }
    HitAmount h = VehicleHitAmount(shellType);
    float amount = h.amount * shell->damageFactor;
    // The shake uses the amount before the shooter and armour factors, so armour lessens the
    // damage but not the jolt.
    if (h.shake > 0 && WeaponHooks.shakeVehicle) WeaponHooks.shakeVehicle(v, amount * 0.005f, h.shake * v->joltScale);
    if (shooter && shooter->Category() == CategoryVehicle) amount *= 0.75f;
    if (player) amount *= 1.22f;
    amount *= ArmourFactor(type);
    if (!soldiers) {
      // The round is set down on the terrain first, so that the burst appears at ground level and
      // not at the height of the hit. The two soldier types get no burst.
      shell->position[1] = EntityTerrainHeight(shell->position, nullptr, shell->id);
      if (WeaponHooks.spawnGroundBurst) WeaponHooks.spawnGroundBurst(shell, v);
    }
    // A hit too weak to matter, 0.3 or less after armour, posts no damage, yet the round is still
    // used up and the function returns true.
    if (amount > 0.3f) PostHitEvent(shell->ownerId, v->id, 1, h.kind, amount, 0);
    UnregisterEntity(shell, 1, 0);
    return true;
  }
  return false;
}

bool HitStructure(ShellEntity* shell) {
  // Structures on another map tile than the round are skipped before any shape test.
  int tx = WorldTileIndex(shell->position[0]), tz = WorldTileIndex(shell->position[2]);
  for (SimEntity* e = FirstStructure(); e; e = NextStructure()) {
    auto* s = dynamic_cast<StructureEntity*>(e);
    if (!s || s->tileX != tx || s->tileZ != tz) continue;
    if (!TestShellStructureHit(shell, s)) continue;
    HitAmount h = StructureHitAmount(shell->Subtype());
    float amount = h.amount * shell->damageFactor;
    // The 0.3 threshold is applied before the size factor here, so a structure's size cannot
    // decide whether a round counts.
    if (amount > 0.3f) {
      amount *= StructureSizeFactor(s->extents);
      PostHitEvent(shell->ownerId, s->id, 1, h.kind, amount, 0);
    }
    UnregisterEntity(shell, 1, 0);
    return true;
  }
  return false;
}

int TestShellEffectHit(ShellEntity* shell, SimEntity* object) {
  const EffectShapeRow* row = FindEffectShapeRow(object->Subtype());
  if (!row) return 0;
  float d[3], rv[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = shell->position[i] - object->position[i];
    rv[i] = shell->velocity[i] - object->velocity[i];
  }
  if (SweptReject(d, rv, row->radius, FrameStep)) return 0;
  int n = StepCount(Length(shell->velocity) * FrameStep, row->radius);
  for (int j = 0; j <= n; ++j) {
    float t = FrameStep * static_cast<float>(j) / static_cast<float>(n);
    float p[3], c[3];
    // Both the round and the object are moved back by the same t, so they are compared where they
    // were at the same moment. The box centre is added along world axes, without the object's
    // rotation.
    for (int i = 0; i < 3; ++i) {
      p[i] = shell->position[i] - shell->velocity[i] * t;
      c[i] = object->position[i] - object->velocity[i] * t + row->centre[i];
    }
    if (InBox(p, c, row->half)) return 1;
  }
  return 0;
}

bool HitEffectObject(ShellEntity* shell) {
  for (SimEntity* e = FirstEffect(); e; e = NextEffect()) {
    int32_t t = e->Subtype();
    if (t != 0x4014 && t != 0x4015) continue;
    if (!TestShellEffectHit(shell, e)) continue;
    // A hit 0x4014 object is given a downward speed of 90 and a sound. Neither type is removed
    // here; the hook only marks it, while the round goes at once.
    if (t == 0x4014) {
      e->velocity[1] = -90.0f;
      QueueEntityEffectEvent(weapon_sounds::HumanDie, e->id);
    }
    if (WeaponHooks.markObjectHit) WeaponHooks.markObjectHit(e);  // its update ends it
    UnregisterEntity(shell, 1, 0);
    return true;
  }
  return false;
}

}  // namespace

// Works outwards in: beyond 1.7 scaled units lie the booms, split fore and aft at z = 0. Between
// them, the front holds the inner wings and the centre, zone 9. A part damaged past its limit, 120
// for booms and 95 for inner wings, returns 0 and lets the round fly on.
int P38FuselageZone(SimEntity* a, float x, float z) {
  const float u = ObjectScale;
  auto boomIntact = [&](int zone) { return Damage(a, BoomComponent(zone)) < 120.0f; };
  if (x > 1.7f * u) {
    int zone = z <= 0 ? 8 : 7;
    return boomIntact(zone) ? zone : 0;
  }
  if (x < -1.7f * u) {
    int zone = z <= 0 ? 6 : 5;
    return boomIntact(zone) ? zone : 0;
  }
  if (z > 0) {
    if (x > 0.8f * u) return Damage(a, DamageRightInnerWing) < 95.0f ? 3 : 0;
    if (x < -0.8f * u) return Damage(a, DamageLeftInnerWing) < 95.0f ? 1 : 0;
    return 9;
  }
  // Behind the centre there is open space between the booms up to 5.5 scaled units back. The tail
  // beyond it counts as zone 6, and only while both rear boom sections stand.
  if (z < -5.5f * u && boomIntact(6) && boomIntact(8)) return 6;
  return 0;
}

// Works in two passes. The first steps back along the frame's path to find when the round was
// inside a cube of half-width R around the aircraft. The second walks forward in fine steps
// through the aircraft's own frame and returns the first zone met.
int AircraftHitZone(SimEntity* shell, SimEntity* a, const AircraftHitRule& rule, float* outPoint) {
  float d[3], rv[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = shell->position[i] - a->position[i];
    rv[i] = shell->velocity[i] - a->velocity[i];
  }
  if (Abs(d[0]) > rule.reject || Abs(d[2]) > rule.reject) return 0;
  // Rockets against any aircraft, and rounds against anything but a bomber, see the shape enlarged
  // by 18 percent.
  const float k = rule.alwaysLarge || !IsBomberTarget(a) ? 1.18f : 1.0f;
  const float* row = AircraftShapeRowOf(a->Subtype());
  const float R = k * row[ShapeRadius];
  const float dt = FrameStep;
  if (SweptReject(d, rv, R, dt)) return 0;

  const float reach = rule.alwaysLarge ? R + 1.0f : R;  // the step count divides by reach - 1
  const int n = StepCount(Length(shell->velocity) * dt, reach);
  // j counts backwards from the present, so the first overlap found is the latest in time and the
  // last one found is the earliest.
  int latest = -1, earliest = -1;
  for (int j = 0; j <= 2 * n; ++j) {
    float t = dt * static_cast<float>(j) / static_cast<float>(2 * n);
    bool overlap = true;
    for (int i = 0; i < 3 && overlap; ++i)
      overlap = Abs((shell->position[i] - shell->velocity[i] * t) - (a->position[i] - a->velocity[i] * t)) < R;
    if (!overlap) continue;
    if (latest < 0) latest = j;
    earliest = j;
  }
  if (earliest < 0) {
    // The round came close without entering the cube: about one such pass in twelve is heard, and
    // none on frames of 0.1 s or longer.
    if (RandomOneToN(12) == 2 && dt < 0.1f) QueueEntityEffectEvent(rule.missSound, a->id);
    return 0;
  }
  auto at = [&](int j, float* shellOut, float* relOut) {
    float t = dt * static_cast<float>(j) / static_cast<float>(2 * n);
    for (int i = 0; i < 3; ++i) {
      shellOut[i] = shell->position[i] - shell->velocity[i] * t;
      if (relOut) relOut[i] = shellOut[i] - (a->position[i] - a->velocity[i] * t);
    }
  };
  float first[3], last[3], start[3], startRel[3];
  at(earliest, first, nullptr);
  at(latest, last, nullptr);
  // Starts one half step before the first overlap, so the fine walk does not begin already inside.
  // At the frame's start there is no earlier sample to use.
  at(earliest < 2 * n ? earliest + 1 : earliest, start, startRel);
  float span[3] = {last[0] - first[0], last[1] - first[1], last[2] - first[2]};
  // Four steps per unit of path inside the cube: a span of 12 units gives 48.
  int steps = static_cast<int>(4.0f * Length(span));
  if (steps < 1) steps = 1;

  // Walk forward a quarter unit at a time in the aircraft's frame.
  const Attitude att{a->yaw, a->pitch, a->roll};
  Vector3 rel, step;
  RotateIntoFrame(att, {startRel[0], startRel[1], startRel[2]}, &rel);
  float speed = Length(shell->velocity);
  // The time the round needs for a quarter unit. Multiplied by the relative velocity it gives the
  // step seen from the aircraft; a round at rest gets a zero step instead of a division by zero.
  float q = speed > 0 ? 1.0f / (4.0f * speed) : 0.0f;
  RotateIntoFrame(att, {rv[0] * q, rv[1] * q, rv[2] * q}, &step);
  const bool effects = (a == PlayerEntity || RandomOneToN(6) == 2) && dt < 0.1f;
  for (int m = 0; m <= steps; ++m) {
    float p[3] = {rel.x + step.x * m, rel.y + step.y * m, rel.z + step.z * m};
    int zone = ZoneAt(a, row, k, p);
    if (!zone) continue;
    Vector3 w;
    RotateOutOfFrame(att, {p[0], p[1], p[2]}, &w);
    // The point is rebuilt on the aircraft's present position, not where it was at the moment of
    // contact, so debris and the rocket's end point stay on the aircraft as it is now.
    float point[3] = {a->position[0] + w.x, a->position[1] + w.y, a->position[2] + w.z};
    if (outPoint)
      for (int i = 0; i < 3; ++i) outPoint[i] = point[i];
    if (effects && WeaponHooks.spawnHitDebris) WeaponHooks.spawnHitDebris(shell, a, point);
    return zone;
  }
  // Entered the cube but met no part, or only lost ones.
  if (effects) QueueEntityEffectEvent(rule.missSound, a->id);
  return 0;
}

int TestBulletHit(ShellEntity* shell, SimEntity* a) {
  return AircraftHitZone(shell, a, {200.0f, false, weapon_sounds::MissBullet}, nullptr);
}

int TestShellVehicleHit(ShellEntity* shell, SimEntity* v) {
  float d[3], rv[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = shell->position[i] - v->position[i];
    rv[i] = shell->velocity[i] - v->velocity[i];
  }
  if (Abs(d[0]) > 190 || Abs(d[2]) > 190) return 0;
  SimEntity* shooter = FindEntity(shell->ownerId);
  // Without a living shooter entry no vehicle is hit. Rounds fired from the ground also spare
  // their own side, while those of aircraft do not; HitVehicle narrows that further.
  if (!shooter) return 0;
  if (SameSide(shooter, v) && shooter->Category() != CategoryAircraft) return 0;
  int index = FindVehicleShapeRow(v->Subtype());
  const VehicleShapeRow* row = index >= 0 ? VehicleShapeRowAt(index) : nullptr;
  if (!row) return 0;
  const float R = 1.12f * row->radius, dt = FrameStep;
  if (SweptReject(d, rv, R, dt)) return 0;
  // Called before the exact box test, so a vehicle reacts to near misses as well.
  if (WeaponHooks.reactToHit) WeaponHooks.reactToHit(v, shooter);
  int n = StepCount(Length(shell->velocity) * dt, R);
  float half[3] = {1.12f * row->half[0], 1.12f * row->half[1], 1.12f * row->half[2]};
  for (int j = 0; j <= n; ++j) {
    float t = dt * static_cast<float>(j) / static_cast<float>(n);
    float p[3], c[3];
    for (int i = 0; i < 3; ++i) {
      p[i] = shell->position[i] - shell->velocity[i] * t;
      c[i] = v->position[i] - v->velocity[i] * t + 1.12f * row->centre[i];
    }
    if (!InBox(p, c, half)) continue;
    int32_t type = v->Subtype();
    if (type != 0x301d && type != 0x3025 && type != 0x4014 && RandomOneToN(5) == 1 && dt < 0.14f)
      QueueEntityEffectEvent(weapon_sounds::HitVehicle, v->id);
    return 1;
  }
  return 0;
}

int TestShellStructureHit(ShellEntity* shell, SimEntity* e) {
  auto* s = dynamic_cast<StructureEntity*>(e);
  if (!s) return 0;
  float d[3];
  for (int i = 0; i < 3; ++i) d[i] = shell->position[i] - s->position[i];
  if (Abs(d[0]) > 200 || Abs(d[2]) > 200) return 0;
  // The full diagonal of the extents bounds the box: 3, 4 and 12 give 13. The structure is taken
  // as still, so the round's own velocity is the relative one.
  const float R = Length(s->extents), dt = FrameStep;
  if (R < 1) return 0;
  if (SweptReject(d, shell->velocity, R, dt)) return 0;
  int n = StepCount(Length(shell->velocity) * dt, R);
  for (int j = 0; j <= n; ++j) {
    float t = dt * static_cast<float>(j) / static_cast<float>(n);
    float p[3];
    for (int i = 0; i < 3; ++i) p[i] = shell->position[i] - shell->velocity[i] * t;
    if (InBox(p, s->position, s->extents)) {
      if (WeaponHooks.spawnSmallHitDebris) WeaponHooks.spawnSmallHitDebris(shell, s, s->position);
      return 1;
    }
  }
  return 0;
}

int TestShellGroundImpact(ShellEntity* shell, SimEntity* shooter) {
  // The fixed ceiling of 1600 spares high rounds the terrain lookup.
  if (shell->position[1] > 1600 || HeightAboveGround(shell) > 0) return 0;
  const float dt = FrameStep;
  int32_t type = shell->Subtype();
  if (shooter && shooter->Category() == CategoryAircraft) {
    // On long frames the effects of other aircraft's rounds are dropped, but the impact is still
    // reported so that the round ends.
    if (shooter != PlayerEntity && dt >= 0.09f) return 1;
    if (WeaponHooks.spawnGroundHitDust) WeaponHooks.spawnGroundHitDust(shell);
    PostPositionedEffectEvent(weapon_sounds::Ricochet, shell->position);
  } else if (shooter && shooter->Category() == CategoryVehicle && type >= Calibre20mm && type <= Calibre30mm) {
    if (RandomOneToN(10) == 2 && dt < 0.09f && WeaponHooks.spawnGroundHitDust) WeaponHooks.spawnGroundHitDust(shell);
  } else if (type == CalibreTankShell) {
    int p = RandomOneToN(100);
    float s = RandomFloat(1) + 0.3f;
    // Craters get rarer as frames get longer: p below 70, then 50, then 30. The same roll picks
    // the effect below, so rolls under 6, which give effect 6, come with a crater at any frame
    // time.
    bool crater = dt > 0.18f ? p < 30 : dt > 0.1f ? p < 50 : p < 70;
    if (crater && WeaponHooks.addCrater) WeaponHooks.addCrater(shell->position, shell->velocity, 3 * s);
    if (WeaponHooks.spawnImpactEffect) {
      if (p < 6) WeaponHooks.spawnImpactEffect(shell->position, shell->velocity, 140 * s, 6);
      else if (p < 21) WeaponHooks.spawnImpactEffect(shell->position, shell->velocity, 100 * s, 2);
      else WeaponHooks.spawnImpactEffect(shell->position, shell->velocity, 100 * s, 0);
    }
    PostPositionedEffectEvent(weapon_sounds::ExplosionMed, shell->position);
  }
  return 1;
}

void UpdateProjectileHits() {
  SimEntity* next = nullptr;
  for (SimEntity* e = FirstLocalShell(); e; e = next) {
    // The following round is fetched first because the tests below may unregister the current one.
    next = NextLocalShell();
    auto* shell = dynamic_cast<ShellEntity*>(e);
    if (!shell) continue;
    SimEntity* shooter = FindEntity(shell->ownerId);
    const bool flak = shooter && IsFlakGunType(shooter->Subtype());
    const bool groundShooter = shooter && shooter->Category() == CategoryVehicle;
    // Rounds from ground vehicles skip aircraft unless the vehicle is a flak gun. Rounds whose
    // shooter is gone are still tested.
    if ((!groundShooter || flak) && HitAircraft(shell, shooter, flak)) continue;  // counted there
    // A round ending here on anything but an aircraft is one of the player's
    // misses (the round is gone after the test, so the owner is read first).
    const bool playerRound = shooter && shooter == PlayerEntity;
    auto miss = [&] {
      if (playerRound && WeaponHooks.countGunnery) WeaponHooks.countGunnery(0);
    };
    const bool aircraftShooter = shooter && shooter->Category() == CategoryAircraft;
    const float above = HeightAboveGround(shell);
    // Flak rounds never test vehicles. Rounds from aircraft do so up to 180 above the ground,
    // others up to 40: at 100 a fighter's round is tested and a tank's is not.
    if (!flak && shell->position[1] <= 1675 && above <= (aircraftShooter ? 180.0f : 40.0f) &&
        HitVehicle(shell, shooter)) {
      miss();
      continue;
    }
    if (aircraftShooter && shell->position[1] < 1675 && above < 140 && HitStructure(shell)) {
      miss();
      continue;
    }
    if (playerRound && HitEffectObject(shell)) {
      miss();
      continue;
    }
    // Unlike the hit functions above, this test leaves the round registered, so it is removed
    // here.
    if (TestShellGroundImpact(shell, shooter)) {
      miss();
      UnregisterEntity(shell, 1, 0);
    }
  }
  // Sounds queued by the tests are sent together, once all rounds have been handled.
  FlushEntityEffectEvents();
}
