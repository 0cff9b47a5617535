// Fills the particle slots of the model code (gun smoke, smoke trails, node
// and damage smoke, and the cloud band of a height) and the hit effects of
// the weapons, the world events and the ground code.
#include "scene/effects/install.h"

#include "core/world/entity.h"
#include "core/world/world_event_hooks.h"
#include "flight/ground/ground_services.h"
#include "flight/weapons/guns.h"
#include "flight/weapons/weapon_services.h"
#include "gx/GX.h"
#include "gx/GXContext.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/render/articulation.h"
#include "objects/render/render_services.h"
#include "scene/effects/particles.h"

int DrawnNodePoint(SimEntity* e, int32_t node, float out[3]) {
  if (!GXCurrent || !e->model) return 0;
  ModelNode* n = FindModelNode(e->model, node);
  if (!n) return 0;
  GXPushMatrix();
  ApplyNodeChainPose(e, n, 0);
  for (int a = 0; a < 3; ++a) out[a] = static_cast<float>(GXCurrent->currentMatrix[3][a]);
  GXPopMatrix();
  return 1;
}

namespace {

void Trail(SimEntity* e, int32_t node, float value, int colour, float low, float high) {
  float p[3];
  if (DrawnNodePoint(e, node, p)) EmitSmokeTrail(e, p, value, static_cast<uint32_t>(colour), low, high);
}
void TrailDefault(SimEntity* e, int32_t node, float value, float low, float high) {
  float p[3];
  if (DrawnNodePoint(e, node, p)) EmitSmokeTrail(e, p, value, GroundLightColour, low, high);
}
void NodeSmoke(SimEntity* e, int32_t node) {
  float p[3];
  if (ParticleStep > 0 && DrawnNodePoint(e, node, p)) EmitSmokeAlongPath(e, p, 400.0f);
}
void DamageSmoke(SimEntity* e) {
  const float v[3] = {e->velocity[0] * -0.1f, e->velocity[1] * -0.1f + 20.0f, e->velocity[2] * -0.1f};
  SpawnSmokePuff(e->position, v);
}

// The hit effects wait for the particle lists of the display's start; a
// flight without a display shows nothing.
void HitDebris(SimEntity*, SimEntity* target, const float* point) {
  if (ParticleEffectsReady() && target && point) SpawnHitDebris(point, target->velocity);
}
void SmallHitDebris(SimEntity*, SimEntity*, const float* point) {
  if (ParticleEffectsReady() && point) SpawnSmallHitDebris(point);
}
// A shell bursting by a vehicle throws up the ground at the vehicle.
void GroundBurst(SimEntity*, SimEntity* vehicle) {
  if (ParticleEffectsReady() && vehicle) SpawnGroundBurst(vehicle->position);
}
// The rounds of one shooter meet the ground at the same place frame after
// frame: its id keeps their ray in one cache slot.
void GroundHitDust(SimEntity* shell) {
  if (!ParticleEffectsReady() || !shell) return;
  const auto* round = dynamic_cast<const ShellEntity*>(shell);
  SpawnGroundHitDust(shell->position, shell->velocity, round ? round->ownerId : 0u);
}
int Impact(const float* position, const float* direction, float size, int flags) {
  return ParticleEffectsReady() ? SpawnImpactEffect(position, direction, size, flags) : 0;
}
void ShellImpact(const float* position, const float* direction, float size, int flags) {
  Impact(position, direction, size, flags);
}
void LayCrater(const float* position, const float* direction, float size) { AddCrater(position, direction, size); }
void GroundDust(const float* position) {
  if (ParticleEffectsReady()) SpawnGroundDustUnder(position);
}

}  // namespace

void InstallParticleEffects() {
  AircraftEffectHooks.spawnGunSmoke = SpawnGunSmoke;
  AircraftEffectHooks.cloudBandAt = ParticleBandAt;
  ObjectHooks.emitSmokeTrail = Trail;
  ObjectHooks.emitSmokeTrailDefault = TrailDefault;
  ObjectHooks.emitNodeSmoke = NodeSmoke;
  ObjectHooks.emitDamageSmoke = DamageSmoke;
  InstallFrameEffects();
}

void InstallImpactEffects() {
  WeaponHooks.spawnHitDebris = HitDebris;
  WeaponHooks.spawnSmallHitDebris = SmallHitDebris;
  WeaponHooks.spawnGroundBurst = GroundBurst;
  WeaponHooks.spawnGroundHitDust = GroundHitDust;
  WeaponHooks.spawnImpactEffect = ShellImpact;
  WeaponHooks.addCrater = LayCrater;
  WorldEventHooks.spawnImpactEffect = Impact;
  WorldEventHooks.addCrater = LayCrater;
  GroundHooks.spawnGroundDust = GroundDust;
}
