// Firing rounds, moving them, and the damage tables of their hits.
#include "flight/weapons/guns.h"

#include <cmath>
#include <cstring>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/text/settings.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "flight/weapons/ordnance.h"
#include "flight/weapons/weapon_services.h"
#include "flight/weapons/weapon_sounds.h"

namespace {

// Creates shells at each gun's rate, moves them until their time runs out, and supplies the
// numbers used when they hit. FireGun works out how many rounds fell due since the last shot,
// places each one as far along its path as its age requires and registers it; wear, casings and
// sound are handled on the way. ShellEntity::Update then passes each frame to MoveProjectile. The
// remaining functions give random hit amounts by calibre, factors by target, and the event that
// reports a hit.
bool IsViewSubject(SimEntity* e) {
  return (WeaponHooks.mainViewSubject && WeaponHooks.mainViewSubject() == e) ||
         (WeaponHooks.secondViewSubject && WeaponHooks.secondViewSubject() == e);
}

void EjectCasing(GunNode* gun, const float* casing, const float* ownerVelocity, const float* angles, int remote,
                 SimEntity* owner) {
  // Casings are for show, so they are made only for an entity that one of the views is following.
  if (!gun->ejectsCasings || !IsViewSubject(owner)) return;
  int mode = WeaponHooks.mainViewMode ? WeaponHooks.mainViewMode() : 0;
  if (mode == 6 || mode == 11) return;
  int thinned = static_cast<int>(FrameTime * 340.0f);
  // Longer frames eject fewer casings. A FrameTime of 0.05 gives 17, so draws up to 47 eject
  // nothing; the cap of 43 holds that limit at 73.
  if (RandomOneToN(100) <= 30 + (thinned < 43 ? thinned : 43)) return;
  auto* player = dynamic_cast<AircraftEntity*>(PlayerEntity);
  float drop = player && player->loadFactor <= 0 ? -3.5f : -1.9f;
  Vector3 v;
  RotateOutOfFrame({angles[0], angles[1], angles[2]}, {0, drop, 0}, &v);
  float velocity[3] = {v.x + ownerVelocity[0], v.y + ownerVelocity[1], v.z + ownerVelocity[2]};
  // Each axis is scaled by its own factor close to 1, so casings do not all follow the same path.
  for (float& c : velocity) c *= 0.9975f + RandomFloat(0.005f);
  float side = gun->muzzle[0] < 0 ? 1.570796f : (gun->muzzle[0] > 0 ? -1.570796f : 0.0f);
  CreateOrdnance(0x5006, casing, velocity, angles, owner, remote, 0, 0, side);
}

void GunSound(GunNode* gun, const float* muzzle, SimEntity* owner) {
  if (!WeaponHooks.playEffect) return;
  float camera[3];
  // Squared distances are compared, which saves the root. A gun within 600 of the camera is heard;
  // a viewed or locked owner is heard at any distance.
  bool near = WeaponHooks.mainCameraPosition && WeaponHooks.mainCameraPosition(camera) &&
              (muzzle[0] - camera[0]) * (muzzle[0] - camera[0]) + (muzzle[1] - camera[1]) * (muzzle[1] - camera[1]) +
                      (muzzle[2] - camera[2]) * (muzzle[2] - camera[2]) <=
                  600.0f * 600.0f;
  bool watched = IsViewSubject(owner) || (WeaponHooks.lockedTarget && WeaponHooks.lockedTarget() == owner);
  if (!near && !watched) return;
  switch (gun->calibre) {
    case Calibre50Cal: WeaponHooks.playEffect(weapon_sounds::Guns, owner, 1, 0); break;
    case CalibreTankShell: WeaponHooks.playEffect(weapon_sounds::TankGun, owner, 0, 0); break;
    case CalibreLightAA: WeaponHooks.playEffect(weapon_sounds::LightAA, owner, 0, 0); break;
    case CalibreHeavyAA: WeaponHooks.playEffect(weapon_sounds::HeavyAA, owner, 0, 0); break;
    case Calibre20mm:
    case Calibre30mm: WeaponHooks.playEffect(weapon_sounds::Cannon, owner, 1, 0); break;
    // An unknown calibre leaves here, so it gives no stick kick either.
    default: return;
  }
  bool took = WeaponHooks.tookOverAircraft && WeaponHooks.tookOverAircraft();
  bool fifty = gun->calibre == Calibre50Cal;
  if (owner == PlayerEntity && (fifty || gun->calibre == Calibre20mm || gun->calibre == Calibre30mm) &&
      Settings.FFGun && Settings.UseForceFeedback && !took && WeaponHooks.startForceSlot)
    WeaponHooks.startForceSlot(fifty ? 0 : 1);
}

// A worn gun may wear on; an aircraft's gun that fails is reported.
void WearGun(GunNode* gun, SimEntity* owner) {
  // An undamaged gun does not wear, and one at 100 has already failed and must not be reported
  // again.
  if (!(gun->damage > 0 && gun->damage < 100)) return;
  // The worse the gun, the likelier the wear: at damage 40 a draw below 40 is needed, and the
  // damage then grows by up to 40 more.
  if (RandomOneToN(100) >= static_cast<int>(gun->damage)) return;
  gun->damage += RandomFloat(gun->damage);
  if (gun->damage < 100 || owner->Category() != CategoryAircraft) return;
  if (WeaponHooks.disableGun) WeaponHooks.disableGun(owner, gun->gunId);
  if (WeaponHooks.reportGunFailure) WeaponHooks.reportGunFailure(owner, 1);
  if (WeaponHooks.radioSay) {
    int speaker = WeaponHooks.playerFlightPosition ? WeaponHooks.playerFlightPosition(owner, 0) : -1;
    WeaponHooks.radioSay(12, speaker, 0, 2, 9, Settings.MildLanguage);
  }
}

}  // namespace

ShellEntity::ShellEntity() = default;

void ShellEntity::Update(float dt) { MoveProjectile(this, dt); }

int IsFlakGunType(int32_t subtype) {
  return subtype == 0x3009 || subtype == 0x300b || subtype == 0x301f || subtype == 0x3020 || subtype == 0x3024;
}

void FireGun(GunNode* gun, const float* muzzle, const float* casing, const float* ownerVelocity, const float* angles,
             int remote, SimEntity* owner) {
  if (!gun || !owner || gun->damage >= 100) return;
  const float r = gun->rate, T = TimeFactor;
  if (!(T > 0) || !(r > 0)) return;
  const float clock = GameTime;
  // The gap between shots stretches as time slows: rate 10 gives 0.1 at time factor 1 and 0.2 at
  // 0.5.
  if (clock < gun->lastShot + 1.0f / (T * r)) return;

  EjectCasing(gun, casing, ownerVelocity, angles, remote, owner);
  EntityType* type = GetTypeByCode(CategoryShell, gun->calibre);
  if (!type) return;

  const float interval = 1.0f / r;
  float m = clock - gun->lastShot;
  int n = static_cast<int>(m * r);
  float f;
  // After a pause longer than a frame plus one interval the trigger was released in between, so
  // one fresh round is fired instead of all those missed.
  if (m > FrameStep + interval) {
    n = 1;
    f = 0;
  } else {
    f = m;
    while (f > 0) f -= interval;
    f += interval;
  }
  // Set to when the newest round was due, not to now, so the fraction carries over and the rate
  // does not depend on the frame length.
  gun->lastShot = clock - f;

  const bool player = owner == PlayerEntity;
  const bool longRange = owner->Category() == CategoryAircraft || IsFlakGunType(owner->Subtype());
  // Long frames shorten the life of shells that are not the player's, which keeps fewer of them in
  // the air.
  const float slowFrame = FrameStep > 0.15f ? 0.4f : FrameStep > 0.13f ? 0.3f : FrameStep > 0.1f ? 0.2f : 0.0f;
  for (int i = 0; i < n; ++i) {
    ShellEntity* shell = NewEntity<ShellEntity>();
    // Ends the burst without a sound when no shell can be made; lastShot has already moved on.
    if (!shell) return;
    shell->birthTime = clock;
    shell->travelled = 0;
    shell->type = type;
    BindEntityModel(shell, 0);
    int thinned = static_cast<int>(FrameTime * 320.0f);
    // Tracers thin out on long frames: FrameTime 0.05 gives 16 + 38, so a draw above 54 is needed,
    // and never one above 78.
    shell->tracer = RandomOneToN(100) > (thinned < 40 ? thinned : 40) + 38;
    shell->roundIndex = static_cast<float>(i);
    shell->ownerId = owner->id;
    shell->flags = 0;
    shell->id = 0;
    for (int k = 0; k < 3; ++k) {
      shell->position[k] = muzzle[k];
      shell->velocity[k] = ownerVelocity[k];
    }
    shell->yaw = angles[0];
    shell->pitch = angles[1];
    shell->roll = angles[2];
    // The scatter of up to 0.0025 radians either way affects the flight path alone; the shell's
    // own angles stay those of the gun.
    float pitch = angles[1] + (RandomFloat(1) - 0.5f) * 0.005f;
    float yaw = angles[0] + (RandomFloat(1) - 0.5f) * 0.005f;
    shell->velocity[0] += gun->muzzleSpeed * std::cos(pitch) * std::sin(yaw);
    shell->velocity[1] += gun->muzzleSpeed * std::sin(pitch);
    shell->velocity[2] += gun->muzzleSpeed * std::cos(yaw) * std::cos(pitch);
    const float* v = shell->velocity;
    shell->speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    shell->damageFactor = 1.0f;
    // Moves the round to where it would be at its age f, plus 2 units clear of the muzzle. The
    // test avoids dividing by a speed of 0.
    float advance = f + (shell->speed > 0 ? 2.0f / shell->speed : 0.0f);
    for (int k = 0; k < 3; ++k) shell->position[k] += v[k] * advance;
    // The time already flown is taken off: a player's round of age 0.02 has 1.88 left. Other
    // aircraft and the flak types start from 1.5, the rest from 1.0.
    shell->lifetime = player ? 1.9f - f : (longRange ? 1.5f : 1.0f) - f - slowFrame;
    // Wear is drawn for each round. A gun that fails here still finishes this burst; the damage
    // test at the top stops the next one.
    WearGun(gun, owner);
    if (remote) RegisterRemoteEntity(shell);
    else RegisterEntity(shell, 1, -1);
    // The next round of the burst was due one interval earlier, so it starts further along the
    // path.
    f += interval;
  }
  GunSound(gun, muzzle, owner);
}

void CountPlayerRound(const ShellEntity* shell, int hitAircraft) {
  if (PlayerEntity && shell->ownerId == PlayerEntity->id && WeaponHooks.countGunnery)
    WeaponHooks.countGunnery(hitAircraft);
}

void MoveProjectile(ShellEntity* shell, float dt) {
  shell->lifetime -= dt;
  if (shell->lifetime <= 0) {
    // A round that runs out of time is counted for the player as one that hit no aircraft.
    CountPlayerRound(shell, 0);
    UnregisterEntity(shell, 1, 0);
    return;
  }
  for (int k = 0; k < 3; ++k) shell->position[k] += dt * shell->velocity[k];
  shell->travelled += dt * shell->speed;
  // Speed halves every second whatever the frame length: two steps of 0.5 multiply to the same 0.5
  // as one step of 1.
  float decay = std::pow(0.5f, dt);
  for (float& c : shell->velocity) c *= decay;
  shell->speed *= decay;
  // Gravity changes the velocity but not the speed field, which follows the drag alone.
  shell->velocity[1] -= dt * 9.8f;
}

// A fixed part plus a random part: a 20 mm hit gives from 4.2 to about 11.9. An unknown type gives
// zeros.
HitAmount AircraftHitAmount(int32_t t) {
  switch (t) {
    case Calibre20mm: return {4.2f + RandomFloat(7.7f), 1, 0};
    case Calibre50Cal: return {1.7f + RandomFloat(2.8f), 0, 0};
    case Calibre30mm: return {8.0f + RandomFloat(13.5f), 1, 0};
    case CalibreTankShell: return {10.0f + RandomFloat(30.0f), 1, 0};
    case CalibreLightAA: return {1.7f + RandomFloat(3.4f), 9, 0};
    case CalibreHeavyAA: return {4.0f + RandomFloat(8.0f), 9, 0};
    default: return {0, 0, 0};
  }
}

HitAmount VehicleHitAmount(int32_t t) {
  switch (t) {
    case Calibre20mm: return {4.4f + RandomFloat(6.0f), 1, 2.5f};
    case Calibre50Cal: return {1.4f + RandomFloat(2.0f), 0, 1.5f};
    case Calibre30mm: return {8.0f + RandomFloat(10.0f), 1, 4.5f};
    case CalibreTankShell: return {40.0f + RandomFloat(45.0f), 1, 4.5f};
    case CalibreLightAA: return {3.0f + RandomFloat(10.0f), 9, 2.5f};
    case CalibreHeavyAA: return {8.0f + RandomFloat(10.0f), 9, 2.5f};
    default: return {0, 0, 0};
  }
}

// Tank shells and both anti-aircraft calibres fall to the default and give 0 here, unlike in the
// two tables above.
HitAmount StructureHitAmount(int32_t t) {
  switch (t) {
    case Calibre20mm: return {4.4f + RandomFloat(6.0f), 1, 0};
    case Calibre50Cal: return {1.5f + RandomFloat(2.2f), 0, 0};
    case Calibre30mm: return {8.0f + RandomFloat(10.0f), 1, 0};
    default: return {0, 0, 0};
  }
}

float ArmourFactor(int32_t t) {
  switch (t) {
    case 0x3000: return 0.108f;                               // KINGTIGER
    case 0x3024: return 0.11f;                                // FLAKTOWER
    case 0x3004: return 0.127f;                               // PANTHER
    case 0x3002: return 0.14f;                                // PANZER
    case 0x3006: case 0x3007: return 0.17f;                   // SHERMANM4, SHERMANM4A3
    case 0x301a: return 0.185f;                               // JAGPANZERIV
    case 0x3008: return 0.2f;                                 // M5
    case 0x300e: case 0x3010: return 0.29f;                   // M18, STUG3
    case 0x300b: case 0x300c: case 0x300d: case 0x3016: case 0x3017: case 0x301b: case 0x3020: case 0x3021:
      return 0.5f;  // M16, M3, SDKFZ, WESPE, M40, OPEL, WHIRLWIND, W40
    case 0x3019: return 0.61f;                                // KUBEL
    case 0x3022: return 0.68f;                                // KETTEN
    case 0x301d: return 1.0f;                                 // HUMANRUN
    case 0x3015: case 0x3023: return 1.3f;                    // AXISMOTO, HORSEWAGON
    case 0x3003: case 0x3005: case 0x300f: case 0x301e: return 0.6f;  // RUNWAY, PZKB1, PZKV, 0x301e
    // A code in the vehicle range without a case of its own gets 0.9, and anything outside the
    // range 0.6.
    default: return t >= 0x3000 && t <= 0x3024 ? 0.9f : 0.6f;
  }
}

float StructureSizeFactor(const float* half) {
  float t = half[0] + half[1] + half[2];
  // The clamp keeps the factor positive, since the formula would pass 0 at about 102. A sum of 10
  // gives about 0.2 and a sum of 100 about 0.0096.
  t = t < 10 ? 10 : (t > 100 ? 100 : t);
  return (20.15f - 0.0019192f * t * t) * 0.01f;
}

// Rounding down instead of toward 0 keeps tiles the same width on both sides of the origin: -1
// falls in tile 0, 0 in tile 1 and 4004 in tile 2.
int WorldTileIndex(float coordinate) { return static_cast<int>(std::floor(coordinate / 4004.0f)) + 1; }

void PostHitEvent(uint32_t shooter, uint32_t target, int32_t zone, int32_t kind, float amount, float bearing) {
  // Nine words in all. Words 5 to 7 are not set here and go out as 0.
  uint8_t p[36] = {};
  SetEventWord(p, 0, static_cast<int32_t>(shooter));
  SetEventWord(p, 1, static_cast<int32_t>(target));
  SetEventWord(p, 2, zone);
  SetEventWord(p, 3, kind);
  SetEventFloat(p, 4, amount);
  SetEventFloat(p, 8, bearing);
  PostWorldEvent(36, EventEntityHit, p, WorldEventAll);
}

float RelativeBearing(const SimEntity* entity, const float* other) {
  float dx = other[0] - entity->position[0], dz = other[2] - entity->position[2];
  if (dx == 0 && dz == 0 && other[1] == entity->position[1]) return 0;
  // The difference is not wrapped, so it can pass half a turn: a point straight behind in world
  // terms, at pi, with a yaw of -1 gives about 4.14.
  return std::atan2(dx, dz) - entity->yaw;
}
