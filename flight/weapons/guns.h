// Rounds in flight: the ShellEntity class, firing a gun's rounds, moving
// them and deciding what each round hits.
#pragma once

#include <cstdint>

#include "core/world/entity.h"
#include "flight/weapons/projectile_hits.h"

struct GunNode;

class ShellEntity : public SimEntity {
 public:
  ShellEntity();
  void Update(float dt) override;  // MoveProjectile

  uint32_t ownerId = 0;
  float damageFactor = 1.0f;
  float lifetime = 0;
  float birthTime = 0;
  float travelled = 0;
  float roundIndex = 0;
  int32_t tracer = 0;
};
static_assert(sizeof(ShellEntity) <= EntityBlockSize);

// Fires the rounds that are due for the gun this frame. muzzle and casing
// are world points; angles the world firing yaw and pitch and the roll.
void FireGun(GunNode* gun, const float* muzzle, const float* casing, const float* ownerVelocity,
             const float* angles, int remote, SimEntity* owner);
// Moves one round; at the end of its life it is removed.
void MoveProjectile(ShellEntity* shell, float dt);
// Hit tests of every locally owned round; once per frame after the thinks.
void UpdateProjectileHits();
// The player's gunnery statistics count each of the player's rounds once,
// where its flight ends: whether it hit an aircraft.
void CountPlayerRound(const ShellEntity* shell, int hitAircraft);

// Zone 0 (no hit) or 1..9 of a round against an aircraft.
int TestBulletHit(ShellEntity* shell, SimEntity* aircraft);
int P38FuselageZone(SimEntity* aircraft, float x, float z);
int TestShellVehicleHit(ShellEntity* shell, SimEntity* vehicle);
int TestShellStructureHit(ShellEntity* shell, SimEntity* structure);
int TestShellGroundImpact(ShellEntity* shell, SimEntity* shooter);

// Damage of a round by shell type against aircraft, vehicles and
// structures: amount and source kind (0 machine gun, 1 cannon, 9 flak).
struct HitAmount {
  float amount;
  int32_t kind;
  float shake;
};
HitAmount AircraftHitAmount(int32_t shellType);
HitAmount VehicleHitAmount(int32_t shellType);
HitAmount StructureHitAmount(int32_t shellType);
// Armour factor of a vehicle type.
float ArmourFactor(int32_t vehicleType);
// Damage factor of a structure by the sum of its half-extents.
float StructureSizeFactor(const float* halfExtents);
// 1 for the flak-gun vehicle types.
int IsFlakGunType(int32_t subtype);
// The map tile of a world x or z, the same rule as the terrain's.
int WorldTileIndex(float coordinate);
