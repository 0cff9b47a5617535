// Node kinds, damage values, the ladder and the shared draw steps.
#include "objects/aircraft/aircraft_parts.h"

#include <unordered_map>
#include <vector>

#include "core/resources/model_part_names.h"
#include "gx/GX.h"
#include "core/world/entity.h"
#include "core/resources/shape_cache.h"
#include "objects/aircraft/propellers.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/damage_choices.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"

// The part id of a kind.
static int32_t PartOf(PartKind kind);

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

PartKind KindOfId(int32_t id) {
  const auto& k = Kinds().kinds;
  auto it = k.find(id);
  return it == k.end() ? KNone : it->second;
}

// The kinds of one model's nodes in node order, found together the first
// time one of its nodes is asked and kept for the run (models stay loaded).
// The part id each kind was found for is kept too: a model loaded anew where
// a freed one stood has its table found again.
struct ModelKinds {
  std::vector<int32_t> ids;
  std::vector<PartKind> kinds;
};

void FindKinds(const Shape* shape, ModelKinds* m) {
  const size_t count = size_t(shape->nodeCount);
  m->ids.resize(count);
  m->kinds.resize(count);
  for (size_t i = 0; i < count; ++i) {
    m->ids[i] = shape->nodes[i].partId;
    m->kinds[i] = KindOfId(m->ids[i]);
  }
}

// Models are drawn on the main thread, one node after another of the same
// model, so the model last asked about is kept at hand.
ModelKinds& KindsOfModel(const Shape* shape) {
  static std::unordered_map<const Shape*, ModelKinds> models;
  static const Shape* lastShape = nullptr;
  static ModelKinds* last = nullptr;
  if (shape == lastShape) return *last;
  auto [it, added] = models.try_emplace(shape);
  if (added) FindKinds(shape, &it->second);
  lastShape = shape;
  last = &it->second;
  return *last;
}

}  // namespace

PartKind KindOf(int32_t id) { return KindOfId(id); }

PartKind KindOfNode(const ModelNode* node) {
  if (!node) return KNone;
  const Shape* shape = node->shape;
  const auto at = reinterpret_cast<uintptr_t>(node), first = shape ? reinterpret_cast<uintptr_t>(shape->nodes) : 0;
  // A node outside its model's node array (made by hand) is looked up alone.
  if (!shape || !first || shape->nodeCount <= 0 || at < first ||
      at >= first + size_t(shape->nodeCount) * sizeof(ModelNode) || (at - first) % sizeof(ModelNode) != 0)
    return KindOfId(node->partId);
  ModelKinds& m = KindsOfModel(shape);
  const size_t i = (at - first) / sizeof(ModelNode);
  if (m.ids.size() != size_t(shape->nodeCount) || m.ids[i] != node->partId) FindKinds(shape, &m);
  return m.kinds[i];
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

int AircraftShadowChoose(void** out, SimEntity* e, ModelNode* node) {
  const PartKind kind = KindOfNode(node);
  auto upTo = [e](int component, float limit) { return AircraftDamage(e, component) <= limit ? ChoiceShow : ChoiceSkip; };
  const AircraftEntity* a = AircraftOf(e);
  // A leg folded all the way up casts no shadow (left main leg 1, right 0).
  auto gear = [e, a](int leg) {
    return a && a->gearLever == 0 && GearRetraction(e, leg) == 100.0f ? ChoiceSkip : ChoiceInherit;
  };
  switch (kind) {
    case KHpvtLft: case KHpvtRgt: case KRpvtLft01: case KRpvtLft02: case KRpvtLft03:
    case KRpvtRgt01: case KRpvtRgt02: case KRpvtRgt03:
      return e->GetArmament() ? DrawStoreAtPivot(e, node->partId) : ChoiceInherit;
    case KAileronLft: return upTo(DamageLeftAileron, 95);
    case KAileronRgt: return upTo(DamageRightAileron, 95);
    case KElevatorLft: return upTo(DamageLeftElevator, 100);
    case KElevatorRgt: return upTo(DamageRightElevator, 100);
    case KFuseFntTop: return AircraftDamage(e, DamageFrontFuselage) > 40 ? ChoiceSkip : ChoiceShow;
    case KEngineBack_Grp: case KEngineFnt_Grp: case KPropGlare_Grp: case KPropEffect_Grp: return ChoiceSkip;
    case KFuseAft_Grp: case KFuseCtr_Grp: return ChoiceShow;
    case KFuseFnt_Grp: return upTo(DamageFrontFuselage, 100);
    case KGearMainLft_Grp: return gear(1);
    case KGearMainRgt_Grp: case KGearNoseStrut_Grp: return gear(0);
    case KHstabLft_Grp: return upTo(DamageLeftTailplane, 95);
    case KHstabRgt_Grp: return upTo(DamageRightTailplane, 95);
    case KProp3D_Grp: return AircraftDamage(e, DamageFrontFuselage) >= 80 ? ChoiceInherit : ChoiceShow;
    case KProps_Grp: return PropChooseSolid(out, e, 0);
    case KRudder_Grp: return upTo(DamageRudder, 100);
    case KVstab_Grp: return upTo(DamageFin, 95);
    case KWingLft_Grp: return upTo(DamageLeftWing, 95);
    case KWingRgt_Grp: return upTo(DamageRightWing, 95);
    case KWingTipLft_Grp: return upTo(DamageLeftWing, 75);
    case KWingTipRgt_Grp: return upTo(DamageRightWing, 75);
    default: return ChoiceInherit;
  }
}

