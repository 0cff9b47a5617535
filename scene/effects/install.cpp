// Fills the particle slots of the model code: gun smoke, smoke trails, node
// and damage smoke, and the cloud band of a height.
#include "scene/effects/install.h"

#include "core/world/entity.h"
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
