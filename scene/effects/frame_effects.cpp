// The particle effects' part of a flight frame: the per-frame values the
// drawers measure against, the render states of a band's draw, the crater
// decal, and the slots of the frame and the clouds these fill.
#include <cmath>

#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "gx/GX.h"
#include "scene/effects/blackout.h"
#include "scene/effects/particles.h"
#include "scene/frame/scene_frame.h"
#include "scene/views/views.h"
#include "scene/world/clouds.h"
#include "scene/world/terrain.h"
#include "scene/world/terrain_rays.h"

// The decal laid on the ground through GX (the default of the slot).
static void DrawCraterDecalGX(const Crater& crater);

namespace {

// A missing GX context counts as lacking the capability, so callers need no null test of their
// own.
bool Capable(int word) { return GXCurrent && GXCurrent->caps[word]; }

// Leaves a GX state pushed, so each call needs its EndBandStates. With farPlaneOff set the clip
// mask is every bit except 0x20; otherwise it is 0xff and state 7 is set to 1 as well.
void BandStates(int farPlaneOff) {
  GXPushState();
  GXSetState(6, ParticleBlendCapable ? 2 : 1);
  GXSetState(0, 1);
  GXSetState(1, 1);
  GXSetState(4, 0);
  GXSetClipControl(0, farPlaneOff ? static_cast<int>(0xffffffdfu) : 0xff);
  if (!farPlaneOff) GXSetState(7, 1);
  SceneFogOff();
}

// Fog and the clip mask are put back by explicit calls; the mask returns to the fixed value 0xff,
// not to whatever was set before BandStates.
void EndBandStates() {
  ApplySceneFog();
  GXSetClipControl(0, 0xff);
  GXPopState();
}

float CameraDistanceTo(const float p[3]) {
  float c[3];
  GetCameraPosition(c);
  const float dx = p[0] - c[0], dy = p[1] - c[1], dz = p[2] - c[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The radius is the half side of the decal square after scaling: size 4 gives a sphere of radius
// 20. The distance is worked out only for craters that pass the view test.
int CraterSeen(const Crater& c) {
  if (!GXCurrent) return 0;
  const GXVec3 centre{c.position[0], c.position[1], c.position[2]};
  return GXSphereInView(&centre, 5.0f * c.size) && CameraDistanceTo(c.position) < 2300.0f;
}

float CraterGround(float x, float z, float normal[3]) {
  const float p[3] = {x, 0, z};
  return TerrainGetHeight(p, normal, 0);
}

// The detail is read at each call, not when the slot is filled, so a changed setting counts from
// the next call.
void AgeCratersOfFrame() { AgeCraters(Settings.EffectDetail); }
// SpawnDebrisBurst files its chips in list 0 whatever their height, so this pass needs no band.
void DebrisChipsPass() { DrawDebrisChips(DebrisChipLists[0]); }
void FlashLights() { SetupFlashLights(PlayerEntity); }
void SmokeSpriteEntry(void* sprite) { DrawSmokeSprite(static_cast<const SmokeSprite*>(sprite)); }
uint32_t GroundLight() { return GroundLightColour; }
void Overlays() {
  UpdateBlackout();
  DrawSunGlare();
}

}  // namespace

// Sets the globals that the particle drawers and spawners read, so it must run before the frame's
// particle drawing. Without a GX context the far plane becomes 1e9, which in practice culls
// nothing.
void BeginParticleFrame() {
  for (int a = 0; a < 3; ++a) ParticleEye[a] = SceneEye[a];
  ParticleFarPlane = GXCurrent ? GXCurrent->farZ : 1e9f;
  ParticleBlendCapable = Capable(capAlphaBlend) ? 1 : 0;
  // Sparks and chips move only while this is 1, so drawing a second view does not advance them
  // twice.
  ParticleMainPass = ActiveViewIndex == 0 ? 1 : 0;
  FlakInCloudPass = Settings.Clouds3D ? 1 : 0;
  SmokeSpriteCount = 0;
  // The emission pacing and smoke duration of the frame's effect detail.
  SmokeEmitInterval = EffectsStep;
  ParticleSmokeDuration = MaxSmokeDuration;
}

// A band out of range is ignored. Particles and effects each get their own pair of BandStates and
// EndBandStates, because they differ in clip mask and state 7.
void DrawParticleBand(int band) {
  if (band < 0 || band >= ParticleBands) return;
  BandStates(1);
  DrawBandParticles(band);
  EndBandStates();
  BandStates(0);
  DrawBandParticleEffects(band);
  EndBandStates();
}

void DrawCraterDecalGX(const Crater& c) {
  static const K7DVertex square[4] = {{-5, 0, -5, 1, 0, 1, 0, 0, 0, 1},
                                      {5, 0, -5, 1, 0, 1, 0, 0, 1, 1},
                                      {-5, 0, 5, 1, 0, 1, 0, 0, 0, 0},
                                      {5, 0, 5, 1, 0, 1, 0, 0, 1, 0}};
  static const int16_t indices[6] = {0, 3, 1, 0, 2, 3};
  GXMaterial m{};
  m.power = 20;
  // The fade goes into the alpha. Without blending it is copied into the three colour channels
  // too, which otherwise stay 0.
  m.diffuse[3] = c.fade;
  if (!ParticleBlendCapable) m.diffuse[0] = m.diffuse[1] = m.diffuse[2] = c.fade;
  GXSelectMatrixStack(GXStackModel);
  GXPushMatrix();
  // The small lift keeps the square from lying exactly in the ground surface at the crater's
  // position.
  GXTranslate(c.position[0], c.position[1] + 0.05f, c.position[2]);
  GXRotateY(c.turn);
  GXRotateX(-c.tiltX);
  GXRotateZ(-c.tiltZ);
  GXScale(c.size, c.size, c.size);
  GXPushState();
  GXPushMaterial(&m);
  GXSetState(6, ParticleBlendCapable ? 2 : 1);
  GXSetState(0, 3);
  GXSetState(1, 3);
  GXSetState(7, 1);
  // A crater in plain sight is not lost in the terrain surface under it.
  const int seen = ImpactLineOfSight && ImpactLineOfSight(c.position[0], c.position[1], c.position[2], 0.02f, 3000.0f) == 1;
  // Only an exact result of 1 selects 8; any other result, or an empty line of sight slot, selects
  // 4.
  GXSetState(5, seen ? 8 : 4);
  GXPushTextureByName(c.texture, ParticleBlendCapable ? 67 : 37, 3);
  GXDrawMesh(square, 4, indices, 6, nullptr, 1);
  GXPopTexture();
  GXPopState();
  GXPopMaterial();
  GXPopMatrix();
}

void InstallFrameEffects() {
  SceneEffectHooks.setupFlashLights = FlashLights;
  SceneEffectHooks.beginEffects = BeginParticleFrame;
  SceneEffectHooks.drawShockRings = DrawShockRings;
  SceneEffectHooks.queueFlakSmoke = QueueFlakSmoke;
  SceneEffectHooks.ageCraters = AgeCratersOfFrame;
  SceneEffectHooks.drawDebrisChips = DebrisChipsPass;
  SceneEffectHooks.drawParticleBand = DrawParticleBand;
  SceneEffectHooks.drawSmokeSprite = SmokeSpriteEntry;
  SceneEffectHooks.drawOverlays = Overlays;
  CloudHooks.groundLight = GroundLight;
  // The three crater slots are filled only while empty, so a function put there earlier stays. The
  // hooks above are overwritten at each call.
  if (!CraterInView) CraterInView = CraterSeen;
  if (!CraterGroundHeight) CraterGroundHeight = CraterGround;
  if (!DrawCraterDecal) DrawCraterDecal = DrawCraterDecalGX;
}
