/*
 * Draws two full-screen overlays: the gun sight's reticle and the arrow that points to the locked
 * target. Both take the field of view from the main view, open the same kind of scene, place the
 * camera on the view stack, and only then call CockpitOverlayModelStates, which moves on to the
 * model stack. The reticle is shifted by the loads on the aircraft, while the arrow is placed,
 * turned and sized from the target's direction in the player's frame. The placing functions work
 * on plain values and touch no drawing state.
 */
#include "objects/cockpit/sight.h"

#include <cmath>

#include "core/base/timer.h"
#include "core/resources/shape_cache.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "flight/model/controls.h"
#include "flight/model/flight_records.h"
#include "gx/GX.h"
#include "objects/cockpit/cockpit.h"
#include "objects/render/model_tree.h"

// The eye point (y, z) of a family's sight scene.
static void SightEye(int32_t family, float* y, float* z);

SightServices SightHooks = {};
// 1 only if the latest DrawTargetArrow call really drew the arrow.
int32_t TargetArrowDrawn = 0;

namespace {

constexpr int ViewCockpit3D = 6, ViewForwardSight = 11;

// One family's sight. When kx is 0, SightLag returns before it reads the other lag fields, so
// lower has no effect either.
struct SightRow {
  float eyeY, eyeZ;
  float kx, ky;   // 0: no lag
  float lateral;  // sign of the sideways lag
  float lower;    // the reticle's rest lowered by this much
  int gunsight;   // 1: the "Gunsight" reticle, 0: "Gunstaxis"
};

// By family 1..7.
const SightRow kSights[8] = {
    {0, 0, 0, 0, 0, 0, 0},
    {0.004f, -0.35f, 0.0833333f, 0.0033333334f, -1, 0, 1},        // P-47
    {-0.0062f, -0.355f, 0.0625f, 0.0032258064f, -1, 0.01f, 1},    // P-51
    {0.004f, -0.46f, 0, 0, 0, 0, 0},                              // P-38
    {0.006f, -0.55f, 0, 0, 0, 0, 0},                              // Me 262
    {0.0051f, -0.36f, 0, 0, 0, 0, 0},                             // Bf 109
    {0.006f, -0.55f, 0, 0, 0, 0, 0},                              // Fw 190
    {0.006f, -0.39f, 0.0833333f, 0.0047619f, 1, 0, 0},            // Spitfire
};

// An unknown family gets the P-51's row; row 0 just lets the family number serve as the index.
const SightRow& Row(int32_t family) { return kSights[family >= 1 && family <= 7 ? family : CockpitP51]; }

float Clamp(float v, float limit) { return v > limit ? limit : v < -limit ? -limit : v; }

int MainMode(float* fov) {
  *fov = 44.0f;
  // Without a hook the mode is 0, which is neither of the views that allow the arrow, and the
  // field of view stays at 44 degrees.
  return CockpitHooks.mainView ? CockpitHooks.mainView(fov, nullptr, nullptr, nullptr) : 0;
}

void Ambient(const GXLight& light) {
  if (CockpitHooks.setLightAsAmbient)
    CockpitHooks.setLightAsAmbient(0, &light);
  else
    GXSetLight(0, &light);
}

// The scene both overlays open: full screen, the main view's field of view,
// the P-47's cockpit light as ambient.
void BeginOverlayScene(float fov) {
  ResetMaskedDrawCache();
  GXBeginScene(0, 0, GXCurrent->screenWidth - 1, GXCurrent->screenHeight - 1);
  GXSelectMatrixStack(GXStackProjection);
  GXPerspective(fov * 0.017453292f, 1.3333334f, 0.15f, 75.0f);
  if (CockpitHooks.applyRenderOptions) CockpitHooks.applyRenderOptions();
  Ambient(FamilyData(CockpitP47).light);
  GXSetState(6, 0);
  GXSetState(0, 1);
  GXSetState(1, 1);
  // The view stack is left selected and reset, ready for the caller's head turn and camera.
  GXSelectMatrixStack(GXStackView);
  GXResetMatrixStack();
}

void HeadPan(float* pitch, float* yaw) {
  *pitch = *yaw = 0;
  if (CockpitHooks.headPan) CockpitHooks.headPan(pitch, yaw);
}

// The reticle: the sight shape's first node that carries a mesh (its root
// when none does).
ModelNode* ReticleNode(Shape* sight) {
  for (int i = 0; sight->nodes && i < sight->nodeCount; ++i)
    if (sight->nodes[i].meshes) return &sight->nodes[i];
  return sight->root;
}

// The size of an angle away from zero, whichever way it turns: 6.2 folds to 0.083, so one limit
// serves both sides.
float Folded(float a) {
  a = WrapAngle(a);
  return a > kPi ? kTwoPi - a : a;
}

}  // namespace

// Switches to the model stack and resets it, so everything meant for the view stack must be done
// before this call.
void CockpitOverlayModelStates(int blend, int depthAlways) {
  GXSelectMatrixStack(GXStackModel);
  GXResetMatrixStack();
  GXSetState(0, 3);
  GXSetState(1, 3);
  GXSetState(0, 1);
  GXSetState(1, 1);
  GXSetState(6, blend);
  GXSetState(9, 2);
  GXSetState(8, 2);
  // Always passes: the overlay is never hidden by the cockpit's depth.
  if (depthAlways) GXSetState(5, 8);
}

// At load factor 5 the P-47's reticle drops by 4 * 0.00333 = 0.0133; the 0.04 limit is reached at
// 13. The P-51's lowering is taken off after the clamp, so at load factor 1 it rests at -0.01 and
// its range is -0.05..0.03.
void SightLag(int32_t family, float lateralG, float loadFactor, float* x, float* y) {
  const SightRow& r = Row(family);
  *x = *y = 0;
  if (r.kx == 0) return;
  *y = Clamp(-(loadFactor - 1) * r.ky, 0.04f) - r.lower;
  *x = Clamp(r.lateral * lateralG * r.kx, 0.064f);
}

void SightEye(int32_t family, float* y, float* z) {
  *y = Row(family).eyeY;
  *z = Row(family).eyeZ;
}

// Places the arrow on the border of a rectangle 0.49 by 0.35 in half size. The vector d runs from
// the target to the player, so adding pi turns the bearing toward the target. The factor q is 1 /
// 0.785, which makes the offset run from 0 to 1 over an eighth of a turn. For d = (0, -1) the
// bearing is 0 and the arrow sits at (0, 0.35).
void TargetArrowPlace(const Vector3& d, float* x, float* y, float* f) {
  constexpr float q = 1.2738853f, hw = 0.49f, hh = 0.35f;
  const float a = WrapAngle(std::atan2(d.x, d.y) + kPi);
  *f = a;
  // This side spans the wrap at a full turn, hence the two tests. Bearing 0.5 gives x = -0.312 and
  // 6.0 gives 0.177; at 0.785 x reaches -0.49, where the next side takes over.
  if (a >= 5.495f || a <= 0.785f) {
    *x = a >= 5.495f ? (kTwoPi - a) * q * hw : -a * q * hw;
    *y = hh;
  } else if (a <= 2.355f) {
    *x = -hw;
    *y = (1.57f - a) * q * hh;
  } else if (a <= 3.925f) {
    *x = -(kPi - a) * q * hw;
    *y = -hh;
  } else {
    *x = hw;
    *y = -(4.71f - a) * q * hh;
  }
}

// The law of cosines on d and the point (0, 0, 1), with the sign turned because d points away from
// the target. For d = (0, 0, -1), a target dead ahead, c is (4 - 1 - 1) / 2 = 1 and the angle 0;
// for d = (1, 0, 0) it is pi / 2. A vector of almost no length leaves the angle at 0.
float TargetArrowOffNose(const Vector3& d) {
  GXVec3 n{d.x, d.y, d.z};
  GXVecNormalize(&n);
  const float len = GXVecLength(&n);
  float w = 0;
  if (len > 0.000001f) {
    const float dz = n.z - 1;
    const float c = (n.x * n.x + n.y * n.y + dz * dz - 1 - len * len) / (2 * len);
    // Rounding may carry the cosine a hair past 1.
    w = std::acos(c > 1 ? 1.0f : c < -1 ? -1.0f : c);
  }
  return Folded(w);
}

// Largest for a target near the nose: about 1.86 at angle 0, down to 0.7 directly behind.
float TargetArrowScale(float offNose) { return (kPi - offNose) * 0.37037036f + 0.7f; }

void DrawSight(int32_t family) {
  AircraftEntity* player = AsAircraftEntity(PlayerEntity);
  Shape* sight = CockpitModels.sight;
  // All checks come before the scene is opened, so each scene begun here is also ended.
  if (!GXCurrent || !player || !sight || !sight->root) return;
  float fov;
  MainMode(&fov);
  BeginOverlayScene(fov);
  const float s = BuffetShake(player);
  float headPitch, headYaw;
  HeadPan(&headPitch, &headYaw);
  // The head turn and the buffet shake go on the view stack ahead of the eye point, and so move
  // the whole sight picture.
  GXRotateX(headPitch + s);
  GXRotateY(s - headYaw);
  float eyeY, eyeZ;
  SightEye(family, &eyeY, &eyeZ);
  GXSetCamera(0, eyeY, eyeZ, 0, 0, 0);
  CockpitOverlayModelStates(1, 1);
  if (GXCurrent->materialTop) *GXCurrent->materialTop = CockpitMaterialForHour(family, MissionClock.hours);
  GXPushMatrix();
  float x, y;
  SightLag(family, player->lateralG, player->loadFactor, &x, &y);
  if (x != 0 || y != 0) GXTranslate(x, y, 0);
  // With no hook for the chosen reticle the scene is still opened and closed, but stays without
  // one.
  auto draw = Row(family).gunsight ? SightHooks.drawGunsightNode : SightHooks.drawGunstaxisNode;
  if (draw) draw(player, ReticleNode(sight));
  GXPopMatrix();
  GXEndScene();
}

void DrawTargetArrow() {
  // Cleared ahead of the early returns, so a skipped frame can't leave the old value standing.
  TargetArrowDrawn = 0;
  SimEntity* target = SightHooks.lockedTarget ? SightHooks.lockedTarget() : nullptr;
  SimEntity* player = PlayerEntity;
  if (!GXCurrent || !Settings.DirectionIndicator || !target || !player) return;
  float fov;
  const int mode = MainMode(&fov);
  if (mode != ViewCockpit3D && mode != ViewForwardSight) return;
  float headPitch, headYaw;
  HeadPan(&headPitch, &headYaw);
  const int padlock = SightHooks.padlock && SightHooks.padlock();
  // Only while the pilot looks ahead, or always in padlock.
  if ((Folded(headPitch) > 0.13f || Folded(headYaw) > 0.13f) && !padlock) return;

  BeginOverlayScene(fov);
  GXSetCamera(0, 0, 1.0f, 0, 0, kPi);
  CockpitOverlayModelStates(GXCurrent->caps[capAlphaBlend] ? 2 : 1, 1);
  if (GXCurrent->materialTop) *GXCurrent->materialTop = CockpitMaterialForHour(CockpitP47, MissionClock.hours);
  GXPushMatrix();
  // Player minus target, the direction TargetArrowPlace and TargetArrowOffNose both expect;
  // swapping it would put the arrow on the opposite side.
  const Vector3 world{player->position[0] - target->position[0], player->position[1] - target->position[1],
                      player->position[2] - target->position[2]};
  Vector3 d;
  RotateIntoFrame(Attitude{player->yaw, player->pitch, player->roll}, world, &d);
  float x, y, f;
  TargetArrowPlace(d, &x, &y, &f);
  GXTranslate(x, y, 0);
  // The bearing that chose the place also turns the arrow, so the two always agree.
  GXRotateZ(f);
  const float w = TargetArrowOffNose(d);
  const float a = TargetArrowScale(w);
  GXScale(a, a, a);
  Shape* arrow = CockpitModels.padlockArrow;
  // A target close enough to the nose needs no arrow; the flag then stays 0 although the scene was
  // opened.
  if (w > TargetArrowMinAngle && arrow && arrow->root) {
    DrawModelTreeMasked(arrow->root, 0, nullptr, arrow, 0, 1, 37, 0);
    TargetArrowDrawn = 1;
  }
  GXPopMatrix();
  GXEndScene();
}
