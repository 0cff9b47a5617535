// Damage-state choices, hung stores, render states and timed effects.
#include "objects/render/damage_choices.h"

#include <cmath>

#include "core/world/entity.h"
#include "core/text/settings.h"
#include "core/resources/shape_cache.h"
#include "core/base/timer.h"
#include "core/world/armament.h"
#include "gx/GX.h"
#include "flight/model/flight_records.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/model_tree.h"
#include "objects/render/object_sounds.h"
#include "objects/render/render_services.h"

const GXMaterial VehicleMaterial = {
    {0.5f, 0.5f, 0.5f, 1}, {0.33f, 0.33f, 0.30f, 1}, {0, 0, 0, 1}, {0.12f, 0.12f, 0.11f, 0}, 10.5f};
const GXMaterial NoLightMaterial = {{0.3f, 0.3f, 0.3f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, 10.5f};

namespace {

// The main and damage passes get opposite answers for the same leg, so just one of its two forms
// shows. A fully retracted leg is skipped in both, except leg 4.
int GearChoice(SimEntity* aircraft, int leg, bool damagePass) {
  if (!AsAircraftEntity(aircraft)) return ChoiceSkip;
  if (GearRetraction(aircraft, leg) >= 100.0f && leg != 4) return ChoiceSkip;
  if (GearLegDamage(aircraft, leg) >= 40.0f) {
    // A leg damaged this far silences the moving sound whenever its choice is made, even while
    // MoveGearLeg still changes the retraction.
    StopObjectSound(SoundGearMove, aircraft);
    return damagePass ? ChoiceShow : ChoiceHide;
  }
  return damagePass ? ChoiceHide : ChoiceShow;
}

// The centre is judged by its neighbours: 40 on either wing or on the front or aft fuselage is
// enough.
bool CenterFuselageDamaged(SimEntity* aircraft) {
  for (int c : {DamageLeftWing, DamageRightWing, DamageFrontFuselage, DamageAftFuselage})
    if (AircraftDamage(aircraft, c) >= 40) return true;
  return false;
}

// One offset for the store kinds first to last, both included.
struct OffsetRow {
  int32_t first, last;
  float x, y, z;
};
// The search takes the first row that fits, so ranges must not overlap; their order is otherwise
// free. Kinds in no row, such as 5, get no offset.
const OffsetRow StoreOffsets[] = {
    {0, 0, 0, 0.24f, 0},      {1, 1, 0.01f, -0.21f, 0.21f}, {2, 2, -0.01f, -0.06f, 0.1f}, {3, 4, 0, 0.5f, 0},
    {6, 7, 0.03f, 0.06f, 0},  {8, 8, 0, 0.18f, 0},          {9, 9, 0, 0.17f, 0},          {34, 35, 0, 0.25f, 0},
    {83, 83, 0, 0.25f, 0},    {38, 39, 0, 0.15f, 0},        {100, 101, 0, 0.15f, 0},      {40, 41, 0, 0.16f, 0},
    {52, 55, 0, 0.13f, 0},    {57, 58, 0, 0.17f, -0.25f},   {69, 70, 0, 0.17f, -0.25f},   {71, 72, 0, 0.2f, -0.5f},
    {84, 84, 0, 0.12f, 0},    {85, 85, 0, 0.22f, 0},        {86, 86, 0, 0.2f, 0},         {94, 99, 0, 0.3f, 0},
};

}  // namespace

int ChooseGearNodeMain(SimEntity* aircraft, int leg) { return GearChoice(aircraft, leg, false); }
int ChooseGearNodeDamage(SimEntity* aircraft, int leg) { return GearChoice(aircraft, leg, true); }

// Parts outside the marking range always pass.
int IsMarkingShown(SimEntity* aircraft, ModelNode* node) {
  const int32_t id = node ? node->partId : 0;
  if (id < MarkingFirst || id > MarkingLast) return 1;
  AircraftModelState* s = ModelStateOf(aircraft);
  const int32_t i = id - MarkingFirst;
  // Blocks of ten squadron parts, then 2 x 20 kill marks, then four more
  // blocks of ten; within a block the number NN rises with the id.
  if (i >= 40 && i < 80) {
    // Both sets of 20 marks count from 1: i = 64 is mark 5 of the second set and needs a tally of
    // at least 5.
    const int nn = (i - 40) % 20 + 1;
    return s && s->killTally >= nn;
  }
  // Every squadron block starts at a multiple of ten, so i = 23 gives number 4, shown for squad
  // index 3.
  const int nn = i % 10 + 1;
  // An aircraft without a flight shows no squadron marking.
  return s && s->squadIndex == nn - 1;
}

// A marking follows the front fuselage: from damage 40 it leaves the main pass and appears in the
// damage pass.
int ChooseMarkingNodeMain(SimEntity* aircraft, ModelNode* node) {
  if (!IsMarkingShown(aircraft, node)) return ChoiceSkip;
  return AircraftDamage(aircraft, DamageFrontFuselage) >= 40 ? ChoiceHide : ChoiceShow;
}

int ChooseMarkingNodeDamage(SimEntity* aircraft, ModelNode* node) {
  if (!IsMarkingShown(aircraft, node)) return ChoiceSkip;
  return AircraftDamage(aircraft, DamageFrontFuselage) >= 40 ? ChoiceShow : ChoiceHide;
}

int ChooseCenterFuselageMain(SimEntity* aircraft) { return CenterFuselageDamaged(aircraft) ? ChoiceHide : ChoiceShow; }
int ChooseCenterFuselageDamage(SimEntity* aircraft) {
  return CenterFuselageDamaged(aircraft) ? ChoiceShow : ChoiceHide;
}

// The distance grows with the screen width: 450 at 640, 675 at 1280 and 900 at 1920.
float StoreDrawDistance(int width) { return 450.0f * (1.0f + float(width - 640) * 0.00078125f); }

// Draws the store itself while the node is being chosen, so every path answers ChoiceSkip. The
// current matrix must already stand at the pivot.
int DrawStoreAtPivot(SimEntity* aircraft, int32_t pivotId) {
  Armament* a = aircraft ? aircraft->GetArmament() : nullptr;
  StoreNode* store = a ? a->FindStoreByNode(pivotId) : nullptr;
  if (!store || store->count <= 0) return ChoiceSkip;
  float camera[3];
  CameraPosition(camera);
  const float dx = camera[0] - aircraft->position[0], dy = camera[1] - aircraft->position[1],
              dz = camera[2] - aircraft->position[2];
  // The distance is taken to the aircraft, not to the store, so all its stores vanish together.
  if (std::sqrt(dx * dx + dy * dy + dz * dz) < StoreDrawDistance(Settings.Width)) DrawHardpointStore(store);
  return ChoiceSkip;
}

void HardpointStoreOffset(int32_t kind, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  for (const OffsetRow& r : StoreOffsets)
    if (kind >= r.first && kind <= r.last) {
      out[0] = r.x;
      out[1] = r.y;
      out[2] = r.z;
      return;
    }
}

// Shifts the current matrix by the offset of the store's kind and draws the shape with no entity.
// The shift is not undone here.
void DrawHardpointStore(StoreNode* store) {
  if (!store) return;
  float o[3];
  HardpointStoreOffset(store->kind, o);
  const float k = ObjectScale * 0.6060606f;
  GXTranslate(o[0] * k, o[1] * k, o[2] * k);
  DrawModel(nullptr, store->shape, PassMain);
}

// Hour 15 is included, so daylight lasts until 15:59.
int IsDaylightHour(int hour) { return hour >= 7 && hour <= 15; }

void PushDaylightRenderState(void** out) {
  // Outside daylight nothing is pushed and out stays untouched, so no pop is asked for.
  if (!IsDaylightHour(MissionClock.hours)) return;
  GXPushMaterial(&VehicleMaterial);
  // The pop is handed over as the post-draw step to balance the push; one without the other would
  // upset the material stack.
  SetPostDraw(out, PopRenderState);
}

void PushNoLightRenderState(void** out) {
  GXPushMaterial(&NoLightMaterial);
  SetPostDraw(out, PopRenderState);
}

// Judges an engine by the damage of the part that carries it, as engines have no value of their
// own here. It fails on reaching the limit.
int IsEngineIntact(SimEntity* aircraft, int n) {
  auto* a = AsAircraftEntity(aircraft);
  if (!a) return 0;
  const int c = a->engineCount;
  float value, limit;
  if (c == 1) {
    value = a->componentDamage[DamageFrontFuselage];
    limit = 120.0f;
  } else if (aircraft->Subtype() == 0x1001) {
    value = a->componentDamage[n == 0 ? DamageLeftBoomFront : DamageRightBoomFront];
    limit = 120.0f;
  } else {
    // With four engines, 0 and 1 hang on the left wing and 2 and 3 on the right. The inner ones, 1
    // and 2, bear 95 and the outer ones 75, so a left wing at 80 stops engine 0 but not 1.
    const bool left = (c == 2 && n == 0) || (c == 4 && (n == 0 || n == 1));
    value = a->componentDamage[left ? DamageLeftWing : DamageRightWing];
    limit = (c == 2 || (c == 4 && (n == 1 || n == 2))) ? 95.0f : 75.0f;
  }
  return value < limit;
}

// Must run once per frame, as each call takes one FrameStep off every effect. Spent effects stay
// in the list and do nothing.
void RunTimedEffects(SimEntity* entity) {
  if (!entity) return;
  for (TimedEffect* e = entity->timedEffects; e; e = e->next) {
    if (e->secondsLeft > 0.0f) {
      // Keeps the upper bound above the intensity: 60 gives 100, 130 gives 131.
      const float high = e->intensity < 100.0f ? 100.0f : e->intensity + 1.0f;
      switch (e->kind) {
        case 1:
          if (ObjectHooks.emitSmokeTrail) ObjectHooks.emitSmokeTrail(entity, e->node, e->intensity, 0, 0, high);
          break;
        case 2:
          if (ObjectHooks.emitSmokeTrailDefault)
            ObjectHooks.emitSmokeTrailDefault(entity, e->node, e->intensity, 0, high);
          break;
        case 3:
          if (ObjectHooks.emitDamageSmoke) ObjectHooks.emitDamageSmoke(entity);
          break;
        case 4:
          // Set even when the hook below is empty.
          entity->stateWord = 1;
          if (ObjectHooks.updateDamageEffects) ObjectHooks.updateDamageEffects(entity, e->node, e->intensity, 0, high);
          break;
        default: break;
      }
    }
    e->secondsLeft -= FrameStep;
  }
}
