// The two small overlays of the cockpit views: the reflector sight drawn
// alone over the outside picture in the forward view without the cockpit
// (in three families it swims against the g-load), and the 3D arrow near the
// screen's edge that points toward the locked target while it is well off
// the nose.
#pragma once

#include <cstdint>

#include "core/base/vector_math.h"

class SimEntity;
struct ModelNode;

// What the overlays need of the views and the scene. An empty slot gives
// the neutral answer (no padlock, no target, nothing drawn).
struct SightServices {
  int (*padlock)();
  SimEntity* (*lockedTarget)();
  // The reticle drawers: the sight node blended with its texture.
  void (*drawGunsightNode)(SimEntity* entity, ModelNode* node);
  void (*drawGunstaxisNode)(SimEntity* entity, ModelNode* node);
};
extern SightServices SightHooks;

// The sight's offset (x, y) in its scene for the lateral and normal load in
// g, by family; 0 for the families whose sight does not move.
void SightLag(int32_t family, float lateralG, float loadFactor, float* x, float* y);

// The arrow toward a target at `d` (player minus target, in the player
// aircraft's frame): its place (x, y) on the rectangle round the screen's
// centre and its turn f about the view axis.
void TargetArrowPlace(const Vector3& d, float* x, float* y, float* f);
// The angle between the nose and the direction to the target (0..pi).
float TargetArrowOffNose(const Vector3& d);
// The arrow's size: 0.7 straight behind, larger toward the nose.
float TargetArrowScale(float offNose);
// The arrow is drawn beyond this angle off the nose.
constexpr float TargetArrowMinAngle = 0.43f;

// The model stack of the cockpit's small scenes made current and reset, with
// its texture addressing, blend mode and filters; `depthAlways` makes the
// depth test always pass.
void CockpitOverlayModelStates(int blend, int depthAlways);

// The sight pass of a family (the forward view without the cockpit).
void DrawSight(int32_t family);
// Once per frame: the arrow in the cockpit views while a target is locked
// and the direction indicator is on.
void DrawTargetArrow();
// 1 when the last DrawTargetArrow drew the arrow's shape.
extern int32_t TargetArrowDrawn;
