// Muzzle flashes, gun-flash lights, gun smoke and jet exhaust.
#include "objects/aircraft/gun_flashes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/world/entity.h"
#include "core/world/armament.h"
#include "gx/GX.h"
#include "objects/render/articulation.h"
#include "objects/render/damage_choices.h"
#include "objects/render/render_services.h"

static float RocketFlameLength(float gameTime);

// 1 while the gun's bit is set in the entity's firing bits.
static int IsGunFiring(SimEntity* entity, int gun);

AircraftEffectServices AircraftEffectHooks = {};
float GunFlashScale = 1.0f;
float GunFlashLightParam = 0.0f;
int HideOwnGunSmoke = 0;

namespace {

// Fills the parts of the flash light that stay the same: an orange point light. SetGunFlashLights
// writes position and intensity for a group just before it sets the slot.
GXLight MakeFlashLight() {
  GXLight l{};
  l.type = GXLightTypePoint;
  l.diffuse[0] = 0.7f;
  l.diffuse[1] = 0.4f;
  l.diffuse[2] = 0.1f;
  l.diffuseAlpha = 1.0f;
  return l;
}
GXLight FlashLight = MakeFlashLight();

// Word 29 of a light record holds an integer.
void SetIntegerWord29(GXLight& l, int32_t v) {
  static_assert(sizeof(l.unused29) == sizeof(v));
  std::memcpy(&l.unused29, &v, sizeof v);
}

const GXMaterial FlashMaterial = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, 0};

// A sprite: the side triangle (its tip at z = length) and the front quad.
K7DVertex SideTriangle[3] = {{0.3f, 0, 0, 1, 0, 0, -1, 0, 0, 1}, {-0.3f, 0, 0, 1, 0, 0, -1, 0, 0, 0},
                             {0, 0, 1, 1, 0, 0, -1, 0, 1, 0.5f}};
const int16_t SideIndices[3] = {0, 1, 2};
// A quad two units wide in the x-y plane, shared by the muzzle flash, the jet glow and the rocket
// flame. Each of them sizes it with GXScale, so the vertices can stay constant.
const K7DVertex FrontQuad[4] = {{-1, 1, 0, 1, 0, 0, -1, 0, 0, 0}, {1, 1, 0, 1, 0, 0, -1, 0, 1, 0},
                                {1, -1, 0, 1, 0, 0, -1, 0, 1, 1}, {-1, -1, 0, 1, 0, 0, -1, 0, 0, 1}};
const int16_t QuadIndices[6] = {0, 1, 2, 0, 2, 3};
// The z of the two middle vertices is a placeholder. DrawJetExhaust overwrites both with the
// plume's length before each draw, which is why the array is not const.
K7DVertex Plume[4] = {{0.8f, 0, 0, 1, 0, 0, -1, 0, 0.7f, 0},
                      {0.7f, 0, -1, 1, 0, 0, -1, 0, 0.7f, 1},
                      {-0.7f, 0, -1, 1, 0, 0, -1, 0, 0.3f, 1},
                      {-0.8f, 0, 0, 1, 0, 0, -1, 0, 0.3f, 0}};
const int16_t PlumeIndices[6] = {0, 2, 1, 0, 3, 2};

void Draw(const K7DVertex* v, int count, const int16_t* indices, int indexCount) {
  GXDrawMesh(v, count, indices, indexCount, nullptr, 1);
}

float Random01() { return RandomFloat(1.0f); }

// Gives null for a null entity and for one that is not an aircraft, so callers have to test the
// result.
AircraftEntity* AsAircraft(SimEntity* e) { return dynamic_cast<AircraftEntity*>(e); }

}  // namespace

const GXLight* const GunFlashLightRecord = &FlashLight;

float SunIntensity() { return AircraftEffectHooks.sunIntensity ? AircraftEffectHooks.sunIntensity() : 1.0f; }

float GunFlicker(int gun, float t) {
  // The clock moves one step per 0.01 s and the gun id shifts the phase, so neighbouring guns do
  // not flash in unison. Gun 3 at t = 0.25 gives 28, step 8 and a result of 0.6. A negative
  // remainder is wrapped by adding 10, which keeps the result between 0.5 and 1.4.
  const int step = int(std::lround(float(gun) + 100.0f * t)) % 10;
  return 1.4f - 0.1f * float(step < 0 ? step + 10 : step);
}

// A null entity or one without armament counts as not firing. The mask keeps the shift below 32,
// so guns 1 and 33 test the same bit.
int IsGunFiring(SimEntity* e, int gun) {
  Armament* a = e ? e->GetArmament() : nullptr;
  return a && ((a->firingBits >> (gun & 31)) & 1u);
}

void SetGunFlashLights(SimEntity* e, Shape* shape, float flashScale, float lightParam, const GunFlashGroup& a,
                       const GunFlashGroup& b, const GunFlashGroup& c) {
  // All three slots are saved before it is known whether a gun fires, so that
  // RestoreGunFlashLights can pop all three without asking.
  GXPushLight(4);
  GXPushLight(5);
  GXPushLight(6);
  GunFlashLightParam = lightParam;
  FlashLight.unused26[0] = lightParam;  // word 25
  SetIntegerWord29(FlashLight, 4);
  // Stays set after the lights are restored. DrawMuzzleFlash multiplies by it, so this call has to
  // come before the flashes of the same model are drawn.
  GunFlashScale = flashScale;
  const GunFlashGroup* groups[3] = {&a, &b, &c};
  const int slots[3] = {4, 6, 5};
  for (int g = 0; g < 3; ++g) {
    float sum = 0.0f;
    for (int i = 0; i < groups[g]->count; ++i)
      if (IsGunFiring(e, groups[g]->guns[i])) sum += GunFlicker(groups[g]->guns[i], GameTime);
    // GunFlicker is at least 0.5, so a sum of zero means that no gun of the group fires, and the
    // slot keeps what it held. Firing guns add up: guns 1 and 2 at time 0 give 1.3 + 1.2 = 2.5 as
    // the intensity.
    if (sum <= 0.0f) continue;
    float at[4];
    GetNodeWorldPoint(at, groups[g]->point, e, shape, groups[g]->node);
    FlashLight.position[0] = at[0];
    FlashLight.position[1] = at[1];
    FlashLight.position[2] = at[2];
    FlashLight.intensity = sum;
    GXSetLight(slots[g], &FlashLight);
  }
}

// Must follow exactly one SetGunFlashLights; the slots are popped in the reverse of the order in
// which they were pushed.
void RestoreGunFlashLights() {
  GXPopLight(6);
  GXPopLight(5);
  GXPopLight(4);
}

// Carries the eye from the origin of eye space into model space, drops z and turns the y axis
// towards it. The side sprites lie at y = 0, so this shows them broadside. The current matrix is
// changed, so callers push one first. With the eye on the z axis there is no direction to turn to
// and the matrix is left alone.
void FaceCameraAboutZ() {
  GXUpdateEyeToModel();
  GXVec4 eye{0, 0, 0, 1}, m{};
  GXTransformVec4(&m, &eye, GXCurrent->eyeToModel);
  GXVec3 v{m.x, m.y, 0.0f};
  if (GXVecNormalize(&v)) GXRotateZ(-std::atan2(v.x, v.y));
}

void DrawMuzzleFlash(SimEntity* e, int gun, float scale) {
  if (!IsGunFiring(e, gun)) return;
  GXPushState();
  GXSetState(GXStateBlendMode, 2);
  GXSetState(GXStateDepthWrite, 0);
  GXPushMaterial(&FlashMaterial);
  GXPushMatrix();
  GXPushTextureByName("Gunblastg", 67, 3);
  FaceCameraAboutZ();
  const float b = GunFlicker(gun, GameTime) * scale;
  // The tip is moved instead of scaling z, so the flicker changes only the flash's length and not
  // its width. The vertex is shared by all guns and has to be written before each draw.
  SideTriangle[2].z = b;
  GXScale(GunFlashScale, GunFlashScale, GunFlashScale);
  Draw(SideTriangle, 3, SideIndices, 3);
  GXPopTexture();
  GXPopMatrix();
  // The front quad starts again from the node's own matrix, because the turn towards the eye and
  // the scale belong to the side sprite alone.
  GXPushMatrix();
  GXSetState(GXStateTwoSided, 1);
  GXPushTextureByName("FrontBlastg", 67, 3);
  GXTranslate(0, 0, 0.15f);
  const float s = b * GunFlashScale * 0.7f;
  GXScale(s, s, s);
  Draw(FrontQuad, 4, QuadIndices, 6);
  GXPopTexture();
  GXPopMatrix();
  GXPopMaterial();
  GXPopState();
  // Roughly seven draws in ten leave a puff. It comes after the matrices are popped, so the puff
  // starts at the node's transform and not at the scaled sprite's. The colour is not 0, so no
  // random one is picked.
  if (Random01() > 0.3f) EmitGunSmoke(e, 0x010101u);
}

namespace {

// One gun-smoke puff at `at` of the current model transform: the drift of
// the emitter's speed, a fade exponent from `exponentTop` down by up to 5,
// a dark colour when none is given.
void EmitSmokePuff(SimEntity* e, uint32_t colour, const float at[3], float exponentTop, float size, int owner) {
  GXVec4 origin{at[0], at[1], at[2], 1}, p{};
  GXTransformVec4(&p, &origin, GXCurrent->currentMatrix);
  const float point[3] = {p.x, p.y, p.z};
  const int band = AircraftEffectHooks.cloudBandAt ? AircraftEffectHooks.cloudBandAt(p.y) : 0;
  float v[3] = {e->velocity[0], e->velocity[1], e->velocity[2]};
  float s = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Speeds below 5 are treated as 4, which limits k to 0.2. A slow emitter's smoke thus rises by
  // 10 and gets the full drag of 0.95; at speed 99, k is 0.01, the rise 0.5 and the drag 0.28.
  if (s < 5.0f) s = 4.0f;
  const float k = 1.0f / (s + 1.0f);
  v[1] += 50.0f * k;
  const float drag = std::clamp(28.0f * k, 0.0f, 0.95f);
  // The largest draw, 32768, takes off about 20, so a top of 200.25 can come down to about 180.25.
  const float exponent = exponentTop - 0.00061042607f * float(RandomOneToN(32768) - 1);
  if (colour == 0) {
    // Each of the two low bytes gets at most about 26 of 255 and the higher bytes stay 0. Draws of
    // 0.5 give 13 for both, which is 0x0D0D.
    const uint32_t g = uint32_t(std::lround(Random01() * 0.1f * 255.0f));
    const uint32_t b = uint32_t(std::lround(Random01() * 0.1f * 255.0f));
    colour = g << 8 | b;
  }
  if (AircraftEffectHooks.spawnGunSmoke)
    AircraftEffectHooks.spawnGunSmoke(GameTime, point, v, drag, size < 0 ? Random01() : size, exponent, band, colour,
                                      owner);
}

}  // namespace

void EmitGunSmoke(SimEntity* e, uint32_t colour) {
  // A frame without a time step, such as a paused one, leaves no smoke; otherwise puffs would pile
  // up at one spot.
  if (FrameStep <= 0.0f || !e || !GXCurrent) return;
  const int owner = e == PlayerAircraft();
  const bool cockpit = MainViewMode() == 6;
  // The cockpit scene is drawn around the origin without the aircraft's world position, so that
  // position is added here to put the puff into the world. The current matrix is copied first
  // because GXPushIdentity replaces it.
  if (cockpit) {
    GXMatrix m, product;
    std::memcpy(m, GXCurrent->currentMatrix, sizeof m);
    GXPushIdentity();
    GXTranslate(e->position[0], e->position[1], e->position[2]);
    GXMatrixMultiply(product, m, GXCurrent->currentMatrix);
    std::memcpy(GXCurrent->currentMatrix, product, sizeof product);
    // The matrix was written directly and not through a GX call, so products computed from the old
    // one must be marked stale.
    GXCurrent->validProducts = 0;
  }
  static const float origin[3] = {0, 0, 0};
  EmitSmokePuff(e, colour, origin, 200.25f, -1.0f, owner);
  if (cockpit) GXPopMatrix();
}

// The owner flag is 0 whoever fires, and a negative size picks a random one as it does for gun
// smoke.
void EmitTankGunSmoke(SimEntity* e, uint32_t colour, float size) {
  if (FrameStep <= 0.0f || !e || !GXCurrent) return;
  static const float muzzle[3] = {0, 2, 5};
  EmitSmokePuff(e, colour, muzzle, 100.25f, size, 0);
}

void SetOwnGunSmokeHidden(int mainViewDrawn, int viewMode, int cockpitOn) {
  HideOwnGunSmoke = mainViewDrawn && viewMode == 11 && !cockpitOn;
}

// Daylight gives a long, steady plume and night a shorter one that flickers more. For flickers of
// 0.5 to 1.4 the length runs from 1.6 to 1.78 at c = 0, and from 0.85 to 1.48 at c = 1.
float JetPlumeLength(float f, float c) { return (f * (c + 0.4f) + 1.0f) * 0.5f + (1.0f - c); }

void DrawJetExhaust(SimEntity* e, int n, float glowScale, float glowOffset) {
  AircraftEntity* a = AsAircraft(e);
  if (!a || n < 0 || n > 3) return;
  const AircraftEngine& engine = a->engines[n];
  if (engine.accumulators[0] > 100.0f || engine.rpm == 0.0f) return;
  // c is 0 in full sun and 1 at night. It raises the material's second alpha from 0.25 to 1, so
  // the exhaust is faint by day and strong in the dark.
  const float c = 1.0f - SunIntensity();
  GXMaterial jet = {{0, 0, 0, 0.15f}, {0, 0, 0, 0.25f + 0.75f * c}, {0, 0, 0, 0}, {c, c, c, 0}, 0};
  GXPushState();
  GXSetState(GXStateTwoSided, 1);
  GXSetState(GXStateBlendMode, 2);
  GXSetState(GXStateDepthWrite, 0);
  GXPushMaterial(&jet);
  GXPushMatrix();
  GXPushTextureByName("jetwash", 68, 3);
  FaceCameraAboutZ();
  // The fixed gun id 1 makes all engines flicker in step. The later z scale of 3 stretches the
  // result, so a length of 1.78 is drawn as 5.34.
  const float length = JetPlumeLength(GunFlicker(1, GameTime), c);
  Plume[1].z = Plume[2].z = -length;
  GXScale(1, 1, 3);
  GXTranslate(0, 0, -0.25f);
  Draw(Plume, 4, PlumeIndices, 6);
  GXPopTexture();
  GXPopMatrix();
  GXPushMatrix();
  GXPushTextureByName("jetengine", 67, 3);
  GXTranslate(0, 0, glowOffset);
  const float g = 0.45f * glowScale;
  GXScale(g, g, g);
  Draw(FrontQuad, 4, QuadIndices, 6);
  GXPopTexture();
  GXPopMatrix();
  GXPopMaterial();
  GXPopState();
}

int DrawJetExhaustIfRunning(SimEntity* e, int n) {
  AircraftEntity* a = AsAircraft(e);
  // The index is checked before the engine array is read. The return value does not depend on
  // whether anything was drawn.
  if (a && n >= 0 && n < 4 && a->engines[n].damage < 100.0f && IsEngineIntact(e, n) && a->engines[n].running)
    DrawJetExhaust(e, n, 1.0f, 0.0f);
  return 1;
}

namespace {

const GXMaterial RocketFlameMaterial = {{0, 0, 0, 0.15f}, {0, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, 0};
// The flame's own triangle (its tip written before each draw, pointing
// backwards) and quad.
K7DVertex FlameTriangle[3] = {{0.3f, 0, 0, 1, 0, 0, -1, 0, 0, 1}, {-0.3f, 0, 0, 1, 0, 0, -1, 0, 0, 0},
                              {0, 0, -1, 1, 0, 0, -1, 0, 1, 0.5f}};
// The reverse order of SideIndices, because a tip on the negative z side mirrors the triangle and
// would flip its winding.
const int16_t FlameTriangleIndices[3] = {0, 2, 1};

}  // namespace

// Halves the flicker's swing around 1, giving lengths from 0.75 to 1.2.
float RocketFlameLength(float t) { return (GunFlicker(1, t) + 1.0f) * 0.5f; }

void DrawFlameSprites(SimEntity*, ModelNode*) {
  if (!GXCurrent) return;
  GXPushState();
  GXSetState(GXStateTwoSided, 1);
  GXSetState(GXStateBlendMode, 2);
  GXSetState(GXStateDepthWrite, 0);
  GXPushMaterial(&RocketFlameMaterial);
  GXPushMatrix();
  GXPushTextureByName("Gunblastg", 67, 3);
  FaceCameraAboutZ();
  const float a = RocketFlameLength(GameTime);
  FlameTriangle[2].z = -a;
  Draw(FlameTriangle, 3, FlameTriangleIndices, 3);
  GXPopTexture();
  GXPopMatrix();
  GXPushMatrix();
  GXSetState(GXStateTwoSided, 1);
  GXPushTextureByName("FrontBlastg", 67, 3);
  GXTranslate(0, 0, -0.15f);
  const float q = 0.7f * a;
  GXScale(q, q, q);
  Draw(FrontQuad, 4, QuadIndices, 6);
  GXPopTexture();
  GXPopMatrix();
  GXPopMaterial();
  GXPopState();
}
