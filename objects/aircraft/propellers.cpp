// Propeller blades and discs.
#include "objects/aircraft/propellers.h"

#include <algorithm>

#include "core/base/timer.h"
#include "core/resources/shape_cache.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "flight/model/flight_records.h"
#include "gx/GX.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/articulation.h"
#include "objects/render/damage_choices.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"

// 1 when the engine is destroyed (its first fire accumulator at 100).
static int IsEngineDestroyed(SimEntity* aircraft, int engine);

namespace {

// The rates are per frame of a 30 frames-per-second display.
constexpr float FramesPerSecond = 30.0f;

// Null for an entity that is not an aircraft or an index outside 0 to 3. The routines below rely
// on it as their only check of the engine number.
AircraftEngine* EngineOf(SimEntity* e, int n) {
  AircraftEntity* a = AsAircraftEntity(e);
  return a && n >= 0 && n < 4 ? &a->engines[n] : nullptr;
}

bool Cap(int word) { return GXCurrent && GXCurrent->caps[word]; }

// Copies the material on top so that only its alpha changes. The caller owes the matching pop.
void PushAlphaCopy(float alpha) {
  GXMaterial copy = GXCurrent ? *GXCurrent->materialTop : GXMaterial{};
  copy.diffuse[3] = alpha;
  GXPushMaterial(&copy);
}

// Advances an angle by rate degrees per 1/30 s, once per frame.
void Advance(float& angle, float& stamp, float rate) {
  // Several passes may pose the same propeller at one game time. The first one advances the angle
  // and the others find the stamp equal. At rate 20 and a step of 1/60 s the angle grows by 10
  // degrees.
  if (stamp == GameTime) return;
  stamp = GameTime;
  angle += rate * FrameStep * FramesPerSecond;
}

}  // namespace

// A missing engine also counts as destroyed, so callers that need the difference have to test
// EngineOf themselves.
int IsEngineDestroyed(SimEntity* e, int n) {
  AircraftEngine* g = EngineOf(e, n);
  return !g || g->accumulators[0] >= 100.0f;
}

float PropBladeAngle(SimEntity* e, int n) {
  AircraftModelState* s = ModelStateOf(e);
  return s && n >= 0 && n < 4 ? s->bladeAngle[n] : 0.0f;
}

float PropDiscAngle(SimEntity* e, int n) {
  AircraftModelState* s = ModelStateOf(e);
  return s && n >= 0 && n < 4 ? s->discAngle[n] : 0.0f;
}

// The three pieces join at 1800 and 2200 rpm. The disc turns at 15.4 at rest, slows to 2.8 at
// 1800, stands still at 2000 and then turns backwards, reaching -2.8 at 2200, like a propeller
// seen through a shutter.
float PropDiscRate(float r) {
  const float b = r < 1800.0f ? 44.0f - 0.02f * r : r < 2200.0f ? 80.0f - 0.04f * r : 36.0f - 0.02f * r;
  return 0.35f * b;
}

void PropAnimateBlades(SimEntity* e, ModelNode*, int n, int direction) {
  AircraftEntity* a = AsAircraftEntity(e);
  AircraftEngine* g = EngineOf(e, n);
  if (!a || !g || !a->motionModel) return;
  AircraftModelState* s = ModelStateOf(e);
  // A destroyed engine whose value4 is below 20 stops advancing, but the last angle is still
  // applied below, so the blades keep their pose.
  if (FrameStep > 0.0f && (g->damage < 100.0f || g->value4 >= 20.0f)) {
    const float c = g->rpm > 1.0f ? 0.07f * g->rpm : 0.0f;
    // The airstream can turn the blades too, and the faster rate wins. At 600 rpm the engine gives
    // 42 and a speed sum of 300 gives 15, so 42 is used; with the engine stopped, 15 remains.
    const float w = a->flightState ? 0.05f * (a->flightState->indicatedAirspeed + a->flightState->speedChange) : 20.0f;
    Advance(s->bladeAngle[n], s->bladeStamp[n], std::max(w, c));
  }
  const float angle = direction ? s->bladeAngle[n] : 22.0f - s->bladeAngle[n];
  GXRotateZ(angle * DegToRad);
}

void PropAnimateEffect(SimEntity* e, ModelNode*, int n, int direction) {
  AircraftEngine* g = EngineOf(e, n);
  AircraftModelState* s = ModelStateOf(e);
  if (!g || !s) return;
  // An angle of 10 turns the disc by +10 for direction 1 and by -32 for direction 0.
  GXRotateZ((direction ? 1.0f : -1.0f) * (s->discAngle[n] + (direction ? 0.0f : 22.0f)) * DegToRad);
  if (FrameStep > 0.0f) Advance(s->discAngle[n], s->discStamp[n], PropDiscRate(g->rpm));
}

int PropChooseSolid(void**, SimEntity* e, int n) {
  AircraftEngine* g = EngineOf(e, n);
  // The limit of 100 rpm mirrors the one in PropChooseBlurred, so solid and blurred blades exclude
  // each other.
  return !g || IsEngineDestroyed(e, n) || g->rpm >= 100.0f ? ChoiceSkip : ChoiceShow;
}

// EngineOf is tested first because IsEngineDestroyed reports 1 for a missing engine, which would
// show a damaged propeller there.
int PropChooseDamaged(void**, SimEntity* e, int n) { return EngineOf(e, n) && IsEngineDestroyed(e, n) ? ChoiceShow : ChoiceSkip; }

int PropChooseBlurred(void** out, SimEntity* e, int n) {
  AircraftEngine* g = EngineOf(e, n);
  if (!g || IsEngineDestroyed(e, n) || !IsEngineIntact(e, n) || g->rpm < 100.0f) return ChoiceSkip;
  // The blades stay opaque up to 180 rpm and then fade: 0.2 at 500 rpm, 0.04 at 2100. Exactly 100
  // rpm is handled apart to avoid a division by zero. Without Cap(4) they vanish once the value
  // drops below 0.2.
  const float d = g->rpm > 100.0f ? std::clamp(80.0f / (g->rpm - 100.0f), 0.0f, 1.0f) : 1.0f;
  if (d < 0.001f || (d < 0.2f && !Cap(4))) return ChoiceSkip;
  PushAlphaCopy(d);
  GXPushState();
  GXSetState(GXStateBlendMode, 2);
  GXSetState(GXStateDepthWrite, 0);
  // The material and state pushed above must still be in force while the node is drawn, so nothing
  // is popped here and a post-draw routine is registered instead.
  SetPostDraw(out, PopNodeTransform);
  return ChoiceShow;
}

int PropDrawEffectDisc(SimEntity* e, ModelNode* node, int n, int blades, int allied) {
  AircraftEngine* g = EngineOf(e, n);
  if (!g || IsEngineDestroyed(e, n) || !IsEngineIntact(e, n)) return ChoiceSkip;
  if (!Cap(0) || (MainViewMode() == 6 && !Cap(1)) || Settings.EffectDetail <= 1) return ChoiceSkip;
  if (g->rpm <= 100.0f) return ChoiceSkip;
  // The disc fades in while the blades fade out: 0 at 500 rpm, 0.4 at 1000 and full from 1750.
  // Only the Cap(1) branch uses this as alpha; the other draws at full alpha as soon as the disc
  // appears.
  const float d = std::clamp((g->rpm - 500.0f) * 0.0008f, 0.0f, 1.0f);
  if (0.8f * d < 0.001f) return ChoiceSkip;
  const char* texture;
  int format, blend;
  float alpha;
  if (Cap(1)) {
    texture = blades == 4 ? "Prp4Clr1Lo" : allied ? "Prp3ClrLo" : "PrpGerClrLo";
    format = 67;
    alpha = 0.8f * d;
    blend = 2;
  } else {
    texture = allied ? "prp4" : "prpNazi2";
    format = 37;
    alpha = 1.0f;
    blend = 1;
  }
  PushAlphaCopy(alpha);
  GXPushState();
  GXSetState(GXStateBlendMode, blend);
  GXSetState(GXStateDepthWrite, 0);
  GXPushTextureByName(texture, format, 3);
  if (const TerrainMesh* m = node ? node->meshes : nullptr)
    GXDrawMesh(reinterpret_cast<const K7DVertex*>(m->vertices), m->vertexCount, m->indices, 3 * m->faceCount,
               reinterpret_cast<const float*>(m->planes), 1);
  GXPopTexture();
  GXPopState();
  GXPopMaterial();
  // The mesh has already been drawn here, so the result is a skip in this case as well.
  return ChoiceSkip;
}
