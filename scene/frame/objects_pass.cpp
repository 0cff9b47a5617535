/*
 * Draws the objects of a frame and collects whatever needs blending into one list, which is sorted
 * and drawn after them. DrawSceneObjects runs the sequence: it empties the list, lets the clouds
 * and flak add entries, draws the sky, then has DrawObjectsPass cull and draw the entities and add
 * the translucent ones. Only then is the list sorted and drawn, followed by the second tracer pass
 * and the late sky. The list, SceneBounds and SceneEye are shared globals, so the bounds and eye
 * must be set before the pass runs.
 */
#include <cmath>
#include <cstring>

#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "objects/aircraft/gun_flashes.h"
#include "scene/frame/scene_frame.h"
#include "scene/views/views.h"
#include "scene/world/day_colours.h"
#include "scene/world/sky.h"
#include "scene/world/terrain_draw.h"

DrawListRecord DrawList = {};
ViewBounds SceneBounds = {};
SceneEffectServices SceneEffectHooks = {};
float SceneEye[4] = {0, 0, 0, 1};
float EffectsStep = 1.0f / 30.0f;
float MaxSmokeDuration = 120.0f;
int32_t ObjectsDrawn = 0;
int32_t MovingObjectsDrawn = 0;
int64_t PlayerAircraftDrawn = 0;

namespace {

float SquaredDistance(const float a[3], const float b[3]) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// Drawing order is back to front: the larger cloud-band distance goes first, and depth decides
// only within the same layer. An entry at layer 2 and depth 100 is thus drawn before one at layer
// 1 and depth 5000.
bool Before(const DrawListEntry* a, const DrawListEntry* b) {
  if (a->layer != b->layer) return a->layer > b->layer;
  return a->depth > b->depth;
}

int32_t BandDistance(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

// In these modes the pass skips the test that hides entities with flag 0x20 in view 0; the sphere
// test applies in every mode.
int AllPass(int32_t mode) { return mode == 1 || mode == 7 || mode == 8 || (mode >= 12 && mode <= 16); }

}  // namespace

// Entries stay where they are written and sorting moves only the pointers in order. The payload is
// kept as a bare pointer, so it must stay valid until DrawDrawList has run.
int AddDrawListEntry(int32_t kind, float depth, int32_t layer, void* payload) {
  if (DrawList.count >= DrawListCapacity) return 0;
  DrawListEntry& e = DrawList.entries[DrawList.count];
  e = DrawListEntry{kind, depth, layer, payload};
  DrawList.order[DrawList.count] = &e;
  ++DrawList.count;
  return 1;
}

// Shell sort with gaps 1, 4, 13, 40 and so on: for 100 entries h climbs to 121, and the passes use
// 40, 13, 4 and 1. Entries equal in layer and depth may change places. An empty list gives h = 0
// and no pass.
void SortDrawList() {
  const int n = DrawList.count;
  int h = 1;
  while (h <= n) h = 3 * h + 1;
  for (h /= 3; h >= 1; h /= 3)
    for (int i = h; i < n; ++i) {
      DrawListEntry* v = DrawList.order[i];
      int j = i;
      while (j >= h && Before(v, DrawList.order[j - h])) {
        DrawList.order[j] = DrawList.order[j - h];
        j -= h;
      }
      DrawList.order[j] = v;
    }
}

void DrawDrawList() {
  GXSelectMatrixStack(GXStackModel);
  GXResetMatrixStack();
  for (int i = 0; i < DrawList.count; ++i) {
    const DrawListEntry* e = DrawList.order[i];
    // The kind decides how the payload is cast, so whoever adds an entry must pair the two
    // correctly.
    switch (e->kind) {
      case DrawObjectTranslucent: {
        auto* entity = static_cast<SimEntity*>(e->payload);
        if (entity->drawModel) entity->drawModel(entity, 2);
        break;
      }
      case CloudPuffEntry: {
        const auto* p = static_cast<const CloudPuffRecord*>(e->payload);
        DrawCloudPuffEntry(p->x, p->y, p->z, p->radius);
        break;
      }
      case CloudLayerEntry: DrawCloudLayer(static_cast<const CloudLayer*>(e->payload)); break;
      case ParticleBandEntry:
        if (SceneEffectHooks.drawParticleBand) SceneEffectHooks.drawParticleBand(ParticleBandOf(e->payload));
        break;
      case DrawFlakSmoke:
        if (SceneEffectHooks.drawSmokeSprite) SceneEffectHooks.drawSmokeSprite(e->payload);
        break;
      default: break;
    }
  }
}

void SetupFrustum(ViewBounds* b) {
  float angles[3];
  ViewVolumeBounds(SceneEye, angles, b->min, b->max, b->nearest);
  SceneEye[3] = 1;
}

void SetEffectsDetail(int d) {
  static constexpr float steps[6] = {1 / 12.0f, 1 / 15.0f, 1 / 15.0f, 1 / 20.0f, 1 / 20.0f, 1 / 30.0f};
  static constexpr float smoke[6] = {15, 20, 30, 45, 60, 180};
  // Any value outside 0 to 4, negative ones included, selects the last and finest setting.
  const int i = d >= 0 && d <= 4 ? d : 5;
  EffectsStep = steps[i];
  MaxSmokeDuration = smoke[i];
}

// The damage callback runs once however many steps follow, and before the clock moves, so it can
// still see the time to be covered. A clock already ahead of now runs the callback but takes no
// steps.
int RunEffectsClock(SimEntity* e, float now) {
  if (e->effectsClock == now) return 0;
  e->stateWord = 0;
  // Entities culled for a long time fall far behind; the limit holds the loop to about 240 steps
  // at 1/30 s.
  if (e->effectsClock < now - 8.0f) e->effectsClock = now - 8.0f;
  if (e->damageEffects) e->damageEffects(e);
  int steps = 0;
  // The clock stops just past now: from 10.0 to 10.05 at 1/30 s it takes two steps and ends near
  // 10.067.
  while (e->effectsClock <= now) {
    e->effectsClock += EffectsStep;
    ++steps;
  }
  return steps;
}

// The limits are squares, which saves a root: 11000 units for structures, 4500 for effects and
// stores, 6000 by default.
int KeptAtDistance(const SimEntity* e, float d2) {
  switch (e->Category()) {
    case CategoryStructure: return d2 <= 1.21e8f;
    case CategoryEffect:
    case CategoryStore: return d2 <= 2.025e7f;
    case CategoryVehicle: {
      const int32_t t = e->Subtype();
      return d2 <= (t == 0x301D || t == 0x3025 ? 1200.0f * 1200.0f : 4000.0f * 4000.0f);
    }
    default: return d2 <= 3.6e7f;
  }
}

void DrawObjectsPass() {
  GXSelectMatrixStack(GXStackModel);
  GXResetMatrixStack();
  GXPushState();
  DrawBulletCases();
  if (Settings.ObjectDetail > 0)
    GXSetLight(0, &SceneSunLight);
  else
    SetLightAsAmbient(0, &SceneSunLight);
  DrawTracers(1, 120.0f);
  if (SceneEffectHooks.ageCraters) SceneEffectHooks.ageCraters();
  if (Settings.ObjectDetail > 2) GXSetLight(1, &SceneFillLight);
  float camera[3];
  GetCameraPosition(camera);
  const int32_t cameraBand = CameraCloudBand;
  const int32_t mode = ViewRecords[0].mode;
  // The player's own gun smoke would fill the forward view drawn without the
  // cockpit; the particles of this frame read the flag.
  SetOwnGunSmokeHidden(ActiveViewIndex == 0, mode, Cockpit3DOn);
  ObjectsDrawn = 0;
  MovingObjectsDrawn = 0;
  for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
    const int32_t cat = e->Category();
    if (cat == CategoryGroup || cat == CategoryShell || e->Subtype() == 0x5006) continue;
    const bool always = (e->effectsWhenCulled & 1) != 0;
    // These entities keep their effects running even when the tests below drop them.
    if (always) RunEffectsClock(e, GameTime);
    const bool large = (e->flags & 0x200) != 0;
    const float m = large ? 1000.0f : 40.0f;
    bool inBox = true;
    for (int a = 0; a < 3; ++a)
      if (e->position[a] < SceneBounds.min[a] - m || e->position[a] > SceneBounds.max[a] + m) inBox = false;
    if (!inBox) continue;
    const float r = cat == CategoryStructure ? 800.0f : large ? 1000.0f : 18.0f;
    // The shadow is handled before the entity's own distance and view tests, because it can be in
    // view when its owner is not.
    if ((cat == CategoryAircraft || cat == CategoryStore) && e->shadowModel) {
      if (ComputeShadowPoint(e, 0)) {
        const GXVec3 sp{SceneShadow.point[0], SceneShadow.point[1], SceneShadow.point[2]};
        if (GXSphereInView(&sp, r)) {
          DrawModelShadow(e, e->shadowModel, 4);
          // ComputeShadowPoint refills SceneShadow, so the first shadow has to be drawn before the
          // second is computed.
          if (e->shadowModel2 && ComputeShadowPoint(e, 1)) DrawModelShadow(e, e->shadowModel2, 4);
        }
      }
    }
    const float d2 = SquaredDistance(e->position, camera);
    if (!KeptAtDistance(e, d2)) continue;
    const GXVec3 c{e->position[0], e->position[1], e->position[2]};
    if (!AllPass(mode)) {
      if ((e->flags & 0x20) && ActiveViewIndex == 0) continue;
      if (!GXSphereInView(&c, r)) continue;
    } else if (!GXSphereInView(&c, r)) {
      // Outside the view in the outside cameras too: nothing to draw.
      continue;
    }
    // Other entities catch up only once they are known to be visible, before their model is drawn.
    if (!always) RunEffectsClock(e, GameTime);
    if (e->drawModel) {
      GXSetState(11, cat == CategoryStructure ? 15 : 0);
      e->drawModel(e, 0);
      bool damaged = false;
      if (auto* a = dynamic_cast<AircraftEntity*>(e)) damaged = a->totalDamage > 0;
      if (auto* s = dynamic_cast<StructureEntity*>(e)) damaged = s->damage > 0;
      // Pass 1 follows pass 0 for damaged aircraft and structures only; pass 2 comes later, from
      // the draw list.
      if (damaged) e->drawModel(e, 1);
      ++ObjectsDrawn;
      if (cat != CategoryStructure) ++MovingObjectsDrawn;
      if (e == PlayerEntity) ++PlayerAircraftDrawn;
    }
    if (e->translucent) {
      // The layer is the number of cloud bands between entity and camera: bands 3 and 1 give 2,
      // whichever is higher.
      const float depth = ApproximateSqrt(SquaredDistance(e->position, SceneEye));
      AddDrawListEntry(DrawObjectTranslucent, depth, BandDistance(CloudBandAt(e->position[1]), cameraBand), e);
    }
  }
  GXPopState();
}

void DrawSceneObjects() {
  SetEffectsDetail(Settings.EffectDetail);
  const int visibility = SceneVisibility();
  // The cloud layers of this frame; the bands the entries below are filed by.
  ResetCloudLayers(visibility, Settings.Clouds3D, SceneEye[1]);
  // The list must be emptied before the first cloud entry is added, or last frame's payloads would
  // be drawn again.
  DrawList.count = 0;
  CameraJitter = 0;
  if (SceneEffectHooks.beginEffects) SceneEffectHooks.beginEffects();
  if (SceneEffectHooks.drawShockRings) SceneEffectHooks.drawShockRings();
  AddCloudBandEntries(AddDrawListEntry);
  AddCloudLayerEntry(VisibilityCloudLayer(visibility), AddDrawListEntry);
  // The sky behind everything, in every view that draws the objects (the
  // target window too): the ground light of this frame, the gradient, the
  // unblended sun, the moon and the stars.
  TerrainClassUnderCamera();
  DrawSkyObjects();
  if (Settings.Clouds3D) {
    const CloudView view{SceneBounds.min[0], SceneBounds.max[0], SceneBounds.min[2], SceneBounds.max[2],
                         {SceneEye[0], SceneEye[1], SceneEye[2]}};
    Queue3DCloudPuffs(view, AddDrawListEntry);
    if (SceneEffectHooks.queueFlakSmoke) SceneEffectHooks.queueFlakSmoke();
  }
  ApplySceneFog();
  DrawObjectsPass();
  if (SceneEffectHooks.drawDebrisChips) SceneEffectHooks.drawDebrisChips();
  // Sorting waits until the clouds, flak and objects have all added their entries.
  SortDrawList();
  DrawDrawList();
  static const GXLight TracerLight = {0, {1, 1, 1}, 1, {0, 0, 0}, 0, {0, 0, 0}, 0, {0, 0, 0, 0}, {0, 0, 0, 0},
                                      0, 0, {0, 0, 0}, {0, 0}, 1, 0};
  // Light 1 may hold the fill light set by the objects pass, so the tracers borrow the slot and
  // give it back.
  GXPushLight(1);
  GXSetLight(1, &TracerLight);
  DrawTracers(0, 120.0f);
  GXPopLight(1);
  // A view index other than 0 or 1 falls back to the first record.
  const ViewRecord& v = ViewRecords[ActiveViewIndex >= 0 && ActiveViewIndex < 2 ? ActiveViewIndex : 0];
  DrawCloudFlythrough(v.position, v.velocity);
  // The blended sun and its flare over the objects.
  DrawLateSky();
}
