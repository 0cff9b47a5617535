/*
 * Draws a vehicle gun's flash as three lights, a glow on the ground and two textured blast quads,
 * and draws the sight textures on cockpit nodes. The blast's state lives inside the vehicle's
 * motion record and is reached through VehicleGunFlash; the flash drawing stops early when that is
 * null or inactive. DrawTankGunBlast advances the state by one step per call, while the lights and
 * the ground glow just read it. SetVehicleLights and RestoreVehicleLights must be called as a
 * pair.
 */
#include <cstddef>
#include <cstdlib>

#include "core/base/timer.h"
#include "core/resources/shape_cache.h"
#include "core/world/entity.h"
#include "core/world/vehicle_motion.h"
#include "core/base/random.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/render/articulation.h"
#include "objects/render/model_tree.h"
#include "scene/frame/scene_frame.h"
#include "scene/world/terrain.h"

// GunFlashFields is eight 4-byte words laid over words 7 to 14 of the motion record, so its last
// field, alpha, shares storage with one. The assert catches a shift in the motion record, not a
// change to GunFlashFields itself.
static_assert(offsetof(VehicleMotionState, one) == 14 * 4, "the gun-flash fields end at the motion record's 15th word");

namespace {

GXLight VehicleFlashLight = {2, {0, 0, 0}, 0, {0.12f, 0.10f, 0}, 1, {0, 0, 0}, 0, {0, 0, 0, 1}, {0, 0, 0, 0},
                             0, 0, {0.06f, 0, 0}, {0, 0}, 1, 4};
GXMaterial BlastMaterial = {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, 0};
const GXMaterial SightMaterial = {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}, {1, 0.75f, 0.6f, 1}, 0};

// One edge lies at z = 0, so scaling stretches the quad away from the local origin along +z.
// FrontBlastQuad is centred instead and grows evenly around its middle.
const K7DVertex TankBlastQuad[4] = {{-3, 0, 4.5f, 1, 0, 0, -1, 0, 0, 0}, {3, 0, 4.5f, 1, 0, 0, -1, 0, 1, 0},
                                    {3, 0, 0, 1, 0, 0, -1, 0, 1, 1},      {-3, 0, 0, 1, 0, 0, -1, 0, 0, 1}};
const K7DVertex FrontBlastQuad[4] = {{-4.5f, 4.5f, 0, 1, 0, 0, -1, 0, 0, 0}, {4.5f, 4.5f, 0, 1, 0, 0, -1, 0, 1, 0},
                                     {4.5f, -4.5f, 0, 1, 0, 0, -1, 0, 1, 1}, {-4.5f, -4.5f, 0, 1, 0, 0, -1, 0, 0, 1}};
const int16_t QuadIndices[6] = {0, 1, 2, 0, 2, 3};

void DrawQuad(const K7DVertex* quad, const char* texture) {
  GXPushTextureByName(texture, 67, 3);
  GXDrawMesh(quad, 4, QuadIndices, 6, nullptr, 1);
  GXPopTexture();
}

void DrawSight(ModelNode* node, const char* texture) {
  // The checks come before the first push, so an early return leaves the material, state and
  // texture stacks balanced.
  if (!GXCurrent || !GXCurrent->caps[capAlphaKey] || !node || !node->meshes) return;
  GXPushMaterial(&SightMaterial);
  GXPushState();
  GXSetState(6, 2);
  GXSetState(4, 0);
  GXPushTextureByName(texture, 67, 3);
  DrawFrameMeshes(node);
  GXPopTexture();
  GXPopState();
  GXPopMaterial();
}

}  // namespace

GunFlashFields* VehicleGunFlash(SimEntity* vehicle) {
  auto* v = dynamic_cast<VehicleEntity*>(vehicle);
  if (!v || !v->motionState) return nullptr;
  return reinterpret_cast<GunFlashFields*>(reinterpret_cast<int32_t*>(v->motionState) + 7);
}

// Both timers start together, so a blast is full for 0.1 s, fades until 0.2 s and then resets.
// With dt = 0.06 and alpha 1, the steps give alpha 1, 2/3 and 1/3, and the fourth, at 0.24 s, ends
// it and returns 0. A zero dt also returns 0 and leaves the timers alone.
int StepGunBlast(GunFlashFields* f, float dt, float* fadeStep) {
  *fadeStep = 0;
  f->phaseA = f->phaseB = 0;
  if (!f->active || dt == 0) return 0;
  f->timerA += dt;
  f->timerB += dt;
  if (f->timerA >= 0.1f) f->phaseA = 1;
  if (f->timerB >= 0.2f) f->phaseB = 1;
  *fadeStep = f->phaseA ? 1.0f / 3.0f : 0.0f;
  if (f->phaseB) {
    // Everything returns to its starting value, alpha to 1, so the next blast begins small and
    // opaque.
    f->timerA = f->timerB = 0;
    f->phaseA = f->phaseB = 0;
    f->active = 0;
    f->blastSize = f->glowScale = 0;
    f->alpha = 1;
    *fadeStep = 0;
    return 0;
  }
  // Growth goes by calls, not by dt: from 0 the size reaches its 2.5 limit on the fifth step.
  f->blastSize = f->blastSize + 0.5f > 2.5f ? 2.5f : f->blastSize + 0.5f;
  f->glowScale += 0.25f;
  f->alpha -= *fadeStep;
  return 1;
}

void SetVehicleLights(SimEntity* vehicle, Shape* shape, const float points[3][3], int32_t node) {
  // The pushes come before the early return because RestoreVehicleLights pops all three slots
  // whether or not a flash was active.
  GXPushLight(4);
  GXPushLight(5);
  GXPushLight(6);
  GunFlashFields* f = VehicleGunFlash(vehicle);
  if (!f || !f->active) return;
  static constexpr int slots[3] = {4, 6, 5};
  for (int i = 0; i < 3; ++i) {
    const float in[4] = {points[i][0], points[i][1], points[i][2], 1};
    float out[4];
    GetNodeWorldPoint(out, in, vehicle, shape, node);
    VehicleFlashLight.position[0] = out[0], VehicleFlashLight.position[1] = out[1];
    VehicleFlashLight.position[2] = out[2];
    VehicleFlashLight.intensity = 1;
    GXSetLight(slots[i], &VehicleFlashLight);
  }
}

void RestoreVehicleLights(SimEntity*) {
  GXPopLight(6);
  GXPopLight(5);
  GXPopLight(4);
}

void DrawVehicleLightSpot(SimEntity* vehicle, int32_t node) {
  GunFlashFields* f = VehicleGunFlash(vehicle);
  if (!f || !f->active) return;
  const float in[4] = {0, 0, 0, 1};
  float p[4];
  GetNodeWorldPoint(p, in, vehicle, vehicle->model, node);
  float n[3] = {0, 1, 0};
  const float g = TerrainGetHeight(p, n, vehicle->id);
  static const K7DVertex glow[4] = {{-5, 0, -5, 1, 0, 1, 0, 0, 0, 0}, {5, 0, -5, 1, 0, 1, 0, 0, 1, 0},
                                    {5, 0, 5, 1, 0, 1, 0, 0, 1, 1},   {-5, 0, 5, 1, 0, 1, 0, 0, 0, 1}};
  static const int16_t glowIndices[6] = {0, 3, 1, 0, 2, 3};
  GXMaterial m = {{0.5f, 0.5f, 0.5f, 1}, {0.12f, 0.10f, 0, f->alpha}, {0, 0, 0, 0}, {0.16f, 0.16f, 0.15f, 0}, 10.5f};
  GXPushMatrix();
  // The small lift keeps the glow from lying in the same plane as the ground.
  GXTranslate(p[0], g + 0.05f, p[2]);
  GXRotateY(vehicle->yaw);
  // At the full blastSize of 2.5 the scale is 30, which makes the 10-unit quad 300 units wide.
  const float s = f->blastSize * 12.0f;
  GXScale(s, s, s);
  GXPushState();
  // The glow is drawn with its own fog setting, and ApplySceneFog below puts the frame's fog back.
  if (GXCurrent && GXCurrent->setFog) GXCurrent->setFog(SceneFogMode, 0, 0, 0, 0, 0, 0);
  GXSetState(6, 2);
  GXSetState(5, 8);
  GXSetState(4, 0);
  GXPushMaterial(&m);
  GXPushTextureByName("sun", 67, 3);
  GXDrawMesh(glow, 4, glowIndices, 6, nullptr, 1);
  GXPopTexture();
  ApplySceneFog();
  GXPopMaterial();
  GXPopState();
  GXPopMatrix();
}

// Call this once per frame for a vehicle, since a second call would step the blast again and
// shorten it.
void DrawTankGunBlast(SimEntity* vehicle) {
  GunFlashFields* f = VehicleGunFlash(vehicle);
  if (!f) return;
  float fade;
  if (!StepGunBlast(f, FrameStep, &fade)) return;
  GXPushState();
  GXSetState(6, 2);
  GXSetState(4, 0);
  BlastMaterial.diffuse[3] = f->alpha;
  GXPushMaterial(&BlastMaterial);
  GXPushMatrix();
  FaceCameraAboutZ();
  GXScale(f->glowScale, f->glowScale, f->glowScale);
  DrawQuad(TankBlastQuad, "Tankblast");
  GXPopMaterial();
  GXPopMatrix();
  // The front quad starts from a fresh matrix, so it takes neither the turn to the camera nor
  // glowScale. It stays at alpha 1 while the first quad fades.
  GXPushMatrix();
  GXSetState(17, 1);
  BlastMaterial.diffuse[3] = 1;
  GXPushMaterial(&BlastMaterial);
  GXTranslate(0, 0, 1);
  GXScale(f->blastSize, f->blastSize, f->blastSize);
  DrawQuad(FrontBlastQuad, "FrontBlast");
  GXPopMaterial();
  GXPopMatrix();
  GXPopState();
  // While the blast fades the gun leaves a puff of smoke of 3 to 6 units.
  if (fade != 0.0f) EmitTankGunSmoke(vehicle, 0x010101u, 3.0f + float(RuntimeRand() % 8191) * 0.00036625564f);
}

void DrawGunsightNode(SimEntity*, ModelNode* node) { DrawSight(node, "Gunsight"); }
void DrawGunstaxisNode(SimEntity*, ModelNode* node) { DrawSight(node, "Gunstaxis"); }
void DrawCockpitSightNode(SimEntity* entity, ModelNode* node, int kind) {
  if (kind == 0) DrawGunsightNode(entity, node);
  else DrawGunstaxisNode(entity, node);
}
