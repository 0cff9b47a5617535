// Released stores: creation with lifetime, mover and release sounds by type,
// the bomb, rocket, inert-store and cartridge-case movers, and the tests of
// a rocket against vehicles, buildings and aircraft.
#include "flight/weapons/ordnance.h"

#include <cmath>
#include <cstdlib>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/text/settings.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/event_helpers.h"
#include "core/world/world_events.h"
#include "flight/ground/collision_tables.h"
#include "flight/weapons/projectile_hits.h"
#include "flight/weapons/weapon_services.h"
#include "flight/weapons/weapon_sounds.h"

// Lifetime of a new store object by type (armed matters for nothing here).
static float StoreLifetime(int32_t storeType);

namespace {

bool IsBombType(int32_t t) { return t >= 0x5000 && t <= 0x5005; }
bool IsDropTankType(int32_t t) { return t >= 0x5009 && t <= 0x500c; }
bool IsBridgeType(int32_t t) { return t == 0x2000 || t == 0x2002 || t == 0x2004; }

float Abs(float v) { return v < 0 ? -v : v; }
float Length(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Removal is posted as a local event that carries just the id. Every mover returns straight after
// calling this, so a store is neither moved nor tested again in the same update.
void PostRemoval(StoreEntity* s) {
  int32_t id = static_cast<int32_t>(s->id);
  PostWorldEvent(4, EventEntityRemoved, &id, WorldEventLocal);
}

// The payload is nine four-byte words, 36 bytes: launcher id, subtype and strength, then position
// in words 3 to 5 and velocity in words 6 to 8. The size given to PostWorldEvent must stay equal
// to the buffer's.
void PostExplosion(StoreEntity* s, float strength) {
  uint8_t p[36] = {};
  SetEventWord(p, 0, static_cast<int32_t>(s->launcherId));
  SetEventWord(p, 1, s->Subtype());
  SetEventFloat(p, 2, strength);
  for (int i = 0; i < 3; ++i) {
    SetEventFloat(p, 3 + i, s->position[i]);
    SetEventFloat(p, 6 + i, s->velocity[i]);
  }
  PostWorldEvent(36, EventExplosion, p, WorldEventLocal);
}

float GroundUnder(const StoreEntity* s, float* normal = nullptr) {
  return EntityTerrainHeight(s->position, normal, s->id);
}

// Stays silent without a launcher or an effect hook. A quiet armed bomb gets the same plain
// release sound as an unarmed one, and types outside the three branches, such as 0x5006, make no
// sound.
void ReleaseSounds(StoreEntity* s, SimEntity* launcher, int32_t type, float side) {
  if (!launcher || !WeaponHooks.playEffect) return;
  if (IsBombType(type)) {
    if (s->armed && !s->quiet) {
      if (WeaponHooks.radioSay) {
        int speaker = WeaponHooks.playerFlightPosition ? WeaponHooks.playerFlightPosition(launcher, 1) : -1;
        WeaponHooks.radioSay(3, speaker, 0, 0, 0, 0);
      }
      WeaponHooks.playEffect(weapon_sounds::BombRelease, launcher, 0, side);
      WeaponHooks.playEffect(weapon_sounds::BombDrop, s, 0, 0);
      if (launcher == PlayerEntity && Settings.UseForceFeedback && Settings.FFRocket && WeaponHooks.startForceSlot)
        WeaponHooks.startForceSlot(7);
    } else {
      WeaponHooks.playEffect(weapon_sounds::TankRelease, launcher, 0, side);
    }
  } else if (type == 0x5007 || type == 0x5008) {
    if (s->armed) {
      WeaponHooks.playEffect(weapon_sounds::Rocket, launcher, 0, side);
      WeaponHooks.playEffect(weapon_sounds::EngineWeapon, s, 1, 0);
    } else {
      WeaponHooks.playEffect(weapon_sounds::TankRelease, launcher, 0, side);
    }
  } else if (IsDropTankType(type)) {
    WeaponHooks.playEffect(weapon_sounds::TankRelease, launcher, 0, side);
  }
}

// Steps back along the store's path (the target held still): the first step
// at which every coordinate difference is below `reach`.
bool SteppedHit(const StoreEntity* s, const float* target, float reach, int extraStep, float* outPoint) {
  const float dt = FrameStep;
  // The step count keeps each step no longer than reach - 1, so the path cannot jump over the
  // target. Speed 300 over 0.05 s is 15 units; with reach 6 that gives n = 3 and 4 steps of 3.75.
  // A reach of 1 or less makes n negative, infinite or NaN, and one step is used.
  float n = Length(s->velocity) * dt / (reach - 1.0f);
  int steps = !(n >= 0) || n > 1e6f ? 1 : static_cast<int>(n) + 1;
  for (int j = 0; j <= steps; ++j) {
    float t = dt * static_cast<float>(j) / static_cast<float>(steps);
    float p[3];
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
      p[i] = s->position[i] - s->velocity[i] * t;
      inside = inside && Abs(p[i] - target[i]) < reach;
    }
    if (!inside) continue;
    if (outPoint) {
      // The reported point may lie extraStep steps before the contact. Structures pass 1, which
      // puts it just outside the contact box; vehicles pass 0.
      float back = dt * static_cast<float>(j + extraStep) / static_cast<float>(steps);
      for (int i = 0; i < 3; ++i) outPoint[i] = s->position[i] - s->velocity[i] * back;
    }
    return true;
  }
  return false;
}

// True when the store cannot have touched the target this frame. The fixed cut uses x and z alone;
// the second test compares the gap on each axis with the distance closed in one frame. With reach
// 10, a target 40 away and a relative speed of 400 over 0.05 s, the gap of 30 exceeds 20 and the
// pair is dropped.
bool Rejected(const StoreEntity* s, const float* target, const float* targetVelocity, float perAxis, float reach) {
  if (Abs(s->position[0] - target[0]) > perAxis || Abs(s->position[2] - target[2]) > perAxis) return true;
  for (int i = 0; i < 3; ++i) {
    float gap = Abs(s->position[i] - target[i]) - reach;
    float rel = s->velocity[i] - (targetVelocity ? targetVelocity[i] : 0.0f);
    if (gap > 0 && gap > Abs(rel) * FrameStep) return true;
  }
  return false;
}

// Falls with drag and turns at its tumble rates.
void Tumble(StoreEntity* s, float dt, float gravity, float drag) {
  // Gravity and drag change the velocity before the position uses it, so the move already contains
  // this frame's fall.
  s->velocity[1] -= gravity * dt;
  for (float& v : s->velocity) v *= 1.0f - drag * dt;
  s->yaw += s->rates[0] * dt;
  s->pitch += s->rates[1] * dt;
  s->roll += s->rates[2] * dt;
  for (int i = 0; i < 3; ++i) s->position[i] += s->velocity[i] * dt;
}

struct RocketConstants {
  float hitBase, hitRandom;        // aircraft hit
  float bridgeBase, bridgeRandom;  // bridge hit
  // Posted with the explosion when an armed rocket ends on the ground, a vehicle or a structure.
  // An aircraft hit posts a damage event instead.
  float strength;
  // Thrust at ignition, and how much of it is lost per second of burning.
  float thrustBase, thrustSlope;
  float gravity;
};
constexpr RocketConstants kHvar{50, 50, 30, 30, 280, 88, 21, 6.1f};
constexpr RocketConstants kR4m{100, 100, 10, 10, 120, 95, 22, 7.1f};

// Tests come before movement, in a fixed order: vehicles, structures, aircraft, ground, end of
// life. The first that applies ends the rocket, so a rocket that hits something in its last frame
// still counts as a hit.
void MoveRocketWith(StoreEntity* s, float dt, const RocketConstants& k) {
  s->lifetime -= dt;
  const float ground = GroundUnder(s);
  SimEntity* launcher = FindEntity(s->launcherId);
  // Once the launcher can no longer be found this is false. The rocket still hits vehicles and the
  // ground, but structures and aircraft are not tested.
  const bool byPlayer = launcher && launcher == PlayerEntity;
  const bool local = !(s->flags & EntityFlagRemote);
  bool hit = false;
  SimEntity* bridge = nullptr;
  float point[3];
  // Height above ground gates the costly loops: vehicles are tried below 33 and structures below
  // 50.
  if (s->position[1] - ground < 33) {
    for (SimEntity* v = FirstVehicle(); v && !hit; v = NextVehicle())
      if (v->Category() == CategoryVehicle && TestStoreVehicleHit(s, v, point)) hit = true;
  }
  if (!hit && s->position[1] - ground < 50 && byPlayer) {
    for (SimEntity* e = FirstStructure(); e && !hit; e = NextStructure())
      if (TestStoreStructureHit(s, e, point)) {
        hit = true;
        if (IsBridgeType(e->Subtype())) bridge = e;
      }
  }
  if (hit) {
    // Moves the rocket back to the contact point, so that the explosion and the bearing below are
    // taken from there and not from beyond the target.
    for (int i = 0; i < 3; ++i) s->position[i] = point[i];
  } else if (byPlayer) {
    for (SimEntity* a = FirstAircraft(); a; a = NextAircraft()) {
      if (a == launcher) continue;
      int zone = TestStoreHit(s, a, point);
      if (!zone) continue;
      for (int i = 0; i < 3; ++i) s->position[i] = point[i];
      // Damage is posted only for an armed rocket that is not flagged remote; the rocket is
      // removed on a hit in either case.
      if (s->armed && local)
        PostHitEvent(s->launcherId, a->id, zone, 10, k.hitBase + RandomFloat(k.hitRandom),
                     RelativeBearing(a, s->position));
      PostRemoval(s);
      return;
    }
  }
  if (hit || s->position[1] <= ground) {
    // Bridges are the only structures that get a direct damage event here. Other structures, like
    // vehicles, get just the explosion.
    if (bridge && s->armed && local)
      PostHitEvent(s->launcherId, bridge->id, 0, 10, k.bridgeBase + RandomFloat(k.bridgeRandom),
                   RelativeBearing(bridge, s->position));
    if (s->armed) PostExplosion(s, k.strength);
    PostRemoval(s);
    return;
  }
  if (s->lifetime < 0) {
    PostRemoval(s);
    return;
  }
  float thrust = 0;
  // The motor burns while lifetime falls from 40 to 35.5, that is for 4.5 seconds. For kHvar the
  // steady part of the thrust starts at 88 and loses 21 a second, 94.5 in all. The 40 here must
  // match what StoreLifetime gives rockets.
  if (s->lifetime > 35.5f) {
    s->motorBurning = 1;
    thrust = k.thrustBase + RandomFloat(12) + k.thrustSlope * (s->lifetime - 40.0f);
    s->pitch += (RandomFloat(200) - 100) * 0.001f * dt;
    s->yaw += (RandomFloat(200) - 100) * 0.001f * dt;
  } else {
    s->motorBurning = 0;
  }
  // Yaw 0 points along +z and positive pitch points up. Thrust follows the nose, not the velocity,
  // so the small random turns above bend the path while the motor burns.
  s->velocity[0] += std::sin(s->yaw) * std::cos(s->pitch) * thrust * dt;
  s->velocity[2] += std::cos(s->yaw) * std::cos(s->pitch) * thrust * dt;
  s->velocity[1] += std::sin(s->pitch) * thrust * dt - k.gravity * dt;
  for (int i = 0; i < 3; ++i) s->position[i] += s->velocity[i] * dt;
}

}  // namespace

StoreEntity::StoreEntity() = default;

float BombStrength(int32_t t) {
  switch (t) {
    case 0x5000: return 330;
    case 0x5001: return 500;
    case 0x5002: return 1000;
    case 0x5003: return 600;
    case 0x5004: return 1300;
    case 0x5005: return 2000;
    default: return 500;
  }
}

// Seconds until a store is removed if it hits nothing first. MoveRocketWith measures its motor
// time from the rockets' 40, so the two must change together.
float StoreLifetime(int32_t t) {
  if (IsBombType(t) || IsDropTankType(t)) return 60;
  if (t == 0x5006) return 1.5f;
  if (t == 0x5007 || t == 0x5008) return 40;
  return 10;
}

// Returns null when the type is unknown or no entity can be had. Registration comes last, after
// the mover, the lifetime and any scatter are set.
StoreEntity* CreateOrdnance(int32_t storeType, const float* position, const float* velocity, const float* angles,
                            SimEntity* launcher, int remote, int armed, int quiet, float side) {
  EntityType* type = GetTypeByCode(CategoryStore, storeType);
  if (!type) return nullptr;
  StoreEntity* s = NewEntity<StoreEntity>();
  if (!s) return nullptr;
  s->armed = s->motorBurning = 0;
  s->flags = 0;
  s->id = 0;
  s->type = type;
  BindEntityModel(s, 0);
  for (int i = 0; i < 3; ++i) {
    s->position[i] = position[i];
    s->velocity[i] = velocity[i];
  }
  s->yaw = angles[0];
  s->pitch = angles[1];
  s->roll = angles[2];
  s->launcherId = launcher ? launcher->id : 0;
  s->armed = armed;
  s->quiet = quiet;
  s->lifetime = StoreLifetime(storeType);
  // Bombs use MoveBomb armed or not, and it checks armed on impact. Rockets released unarmed fall
  // as inert stores, so their motor never lights.
  if (IsBombType(storeType)) s->update = MoveBomb;
  else if (storeType == 0x5006) s->update = MoveShellCasing;
  else if (storeType == 0x5007) s->update = armed ? MoveRocket : MoveInertStore;
  else if (storeType == 0x5008) s->update = armed ? MoveRocket262 : MoveInertStore;
  else s->update = MoveInertStore;
  ReleaseSounds(s, launcher, storeType, side);
  if (!armed) {
    // Inert stores and cases leave with a little scatter and tumble.
    s->velocity[0] -= RandomFloat(5) - 2.5f;
    s->velocity[1] -= RandomFloat(2.5f);
    s->velocity[2] -= RandomFloat(5) - 2.5f;
    s->rates[2] = 0;
    s->rates[1] = 0.2618f - RandomFloat(0.5236f);
    s->rates[0] = 0.2618f - RandomFloat(0.5236f);
  }
  if (remote) RegisterRemoteEntity(s);
  else RegisterEntity(s, 1, -1);
  return s;
}

// The ground is tested before the move, so the bomb explodes where the previous update left it. A
// bomb whose lifetime runs out is removed without an explosion.
void MoveBomb(StoreEntity* s, float dt) {
  s->lifetime -= dt;
  float normal[3];
  if (GroundUnder(s, normal) >= s->position[1]) {
    if (!IsDropTankType(s->Subtype()) && s->armed) PostExplosion(s, BombStrength(s->Subtype()));
    PostRemoval(s);
    return;
  }
  if (s->lifetime < 0) {
    PostRemoval(s);
    return;
  }
  s->position[0] += dt * s->velocity[0];
  s->velocity[1] -= 9.8f * dt;
  s->position[1] += dt * s->velocity[1];
  s->position[2] += dt * s->velocity[2];

  // A random value 16384 away from the middle gives 0.15 rad/s of heading wobble and 0.1 rad/s of
  // pitch wobble. Scaling by dt keeps the size independent of the frame rate.
  float headingWobble = static_cast<float>(RuntimeRand() - 16384) * dt * 9.155274e-6f;
  float pitchWobble = static_cast<float>(RuntimeRand() - 16384) * dt * 6.1035157e-6f;
  float heading = s->yaw + headingWobble;
  if (Abs(s->pitch) < 1.308996939f) s->pitch += pitchWobble;

  float speed = Length(s->velocity);
  // The nose swings towards the flight path faster as speed grows: k is 1 at speed 100 and 9 at
  // 300. The step is capped at 0.1 s because a 0.25 s frame at speed 300 would otherwise turn it
  // 2.25 times the gap; capped, it closes 0.9 of it.
  float k = speed * speed * 0.0001f;
  float step = dt < 0.1f ? dt : 0.1f;
  float horizontal = std::sqrt(s->velocity[0] * s->velocity[0] + s->velocity[2] * s->velocity[2]);
  s->pitch += (std::atan2(s->velocity[1], horizontal) - s->pitch) * k * step;
  // A third of the heading wobble also turns the horizontal velocity, so the bomb drifts a little
  // without changing its horizontal speed. Both old components are saved first because the first
  // assignment overwrites one.
  float turn = headingWobble / 3.0f, c = std::cos(turn), sn = std::sin(turn);
  float vx = s->velocity[0], vz = s->velocity[2];
  s->velocity[0] = vx * c + vz * sn;
  s->velocity[2] = vz * c - vx * sn;
  s->yaw = heading + (std::atan2(s->velocity[0], s->velocity[2]) - heading) * k * step;
}

void MoveRocket(StoreEntity* s, float dt) { MoveRocketWith(s, dt, kHvar); }
void MoveRocket262(StoreEntity* s, float dt) { MoveRocketWith(s, dt, kR4m); }

void MoveInertStore(StoreEntity* s, float dt) {
  s->motorBurning = 0;
  s->lifetime -= dt;
  if (s->position[1] <= GroundUnder(s) || s->lifetime < 0) {
    PostRemoval(s);
    return;
  }
  Tumble(s, dt, 9.8f, 0.22f);
}

void MoveShellCasing(StoreEntity* s, float dt) {
  s->lifetime -= dt;
  // Cases end on the ground under them, not at sea level, so none falls
  // through a hill.
  if (s->position[1] <= GroundUnder(s) || s->lifetime < 0) {
    PostRemoval(s);
    return;
  }
  Tumble(s, dt, 4.1f, 0.39f);
}

int TestStoreHit(StoreEntity* s, SimEntity* a, float* outPoint) {
  return AircraftHitZone(s, a, {140.0f, true, weapon_sounds::MissRocket}, outPoint);
}

// Vehicles without a shape row cannot be hit. The vehicle counts as standing still, and the row's
// radius serves as the half-width of a cube around it.
int TestStoreVehicleHit(StoreEntity* s, SimEntity* v, float* outPoint) {
  int index = FindVehicleShapeRow(v->Subtype());
  const VehicleShapeRow* row = index >= 0 ? VehicleShapeRowAt(index) : nullptr;
  if (!row) return 0;
  if (Rejected(s, v->position, nullptr, 100, row->radius)) return 0;
  return SteppedHit(s, v->position, row->radius, 0, outPoint);
}

int TestStoreStructureHit(StoreEntity* s, SimEntity* e, float* outPoint) {
  auto* st = dynamic_cast<StructureEntity*>(e);
  if (!st) return 0;
  // The reach is half the horizontal diagonal of the extents: extents 6 and 8 give 5, and a bridge
  // gets 2.5. The minimum of 1 is checked before a bridge is halved.
  float h = 0.5f * std::sqrt(st->extents[0] * st->extents[0] + st->extents[2] * st->extents[2]);
  if (h < 1) return 0;
  if (IsBridgeType(st->Subtype())) h *= 0.5f;
  if (Rejected(s, st->position, nullptr, 100, h)) return 0;
  return SteppedHit(s, st->position, h, 1, outPoint);
}

// Null is allowed: the cast then yields null and the answer is 0, as for any entity that is not a
// store.
int RocketMotorBurning(SimEntity* e) {
  auto* s = dynamic_cast<StoreEntity*>(e);
  return s && s->motorBurning ? 1 : 0;
}
