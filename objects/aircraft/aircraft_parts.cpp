// Node kinds, damage values, the ladder and the shared draw steps.
#include "objects/aircraft/aircraft_parts.h"

#include <unordered_map>

#include "core/resources/model_part_names.h"
#include "gx/GX.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/damage_choices.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"

namespace {

struct KindTable {
  std::unordered_map<int32_t, PartKind> kinds;
  int32_t ids[KCount] = {};
  KindTable() {
    const char* names[] = {
        "",
#define AIRCRAFT_PART_TEXT(name) #name,
        AIRCRAFT_PART_NAMES(AIRCRAFT_PART_TEXT)
#undef AIRCRAFT_PART_TEXT
    };
    for (int k = 1; k < KCount; ++k) {
      ids[k] = ClassifyPartName(names[k]);
      kinds.emplace(ids[k], PartKind(k));
    }
  }
};

const KindTable& Kinds() {
  static const KindTable table;
  return table;
}

}  // namespace

PartKind KindOf(int32_t id) {
  const auto& k = Kinds().kinds;
  auto it = k.find(id);
  return it == k.end() ? KNone : it->second;
}

int32_t PartOf(PartKind kind) { return kind > KNone && kind < KCount ? Kinds().ids[kind] : 0; }

int Ladder(float v, float lower, float upper, int pass) {
  if (v >= upper) return ChoiceSkip;
  const bool intact = v < lower;
  return pass == PassDamaged ? (intact ? ChoiceHide : ChoiceShow) : (intact ? ChoiceShow : ChoiceHide);
}

int TwoStepLadder(float v, float lower, int pass) {
  const bool intact = v < lower;
  return pass == PassDamaged ? (intact ? ChoiceHide : ChoiceShow) : (intact ? ChoiceShow : ChoiceHide);
}

int MirrorChoice(int c, int pass) {
  if (pass != PassDamaged) return c;
  return c == ChoiceShow ? ChoiceHide : c == ChoiceHide ? ChoiceShow : c;
}

void DrawAircraftModel(SimEntity* e, int pass, const GXMaterial& material) {
  Shape* shape = SelectLod(e, pass);
  if (!shape) return;
  const bool lit = pass == PassMain || pass == PassDamaged;
  if (lit) PushMaterialRecord(material);
  DrawModel(e, shape, pass);
  if (lit) GXPopMaterial();
}

void PushFixedDaylightRenderState(void** out) {
  PushMaterialRecord(VehicleMaterial);
  SetPostDraw(out, PopRenderState);
}

void BurnAt(SimEntity* e, PartKind node, int c, float lower, float upper) {
  if (ObjectHooks.updateDamageEffects) ObjectHooks.updateDamageEffects(e, PartOf(node), AircraftDamage(e, c), lower, upper);
}

void SmokeAt(SimEntity* e, PartKind node, int c, float lower, float upper) {
  if (ObjectHooks.emitSmokeTrail) ObjectHooks.emitSmokeTrail(e, PartOf(node), AircraftDamage(e, c), 0, lower, upper);
}
