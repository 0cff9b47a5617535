// Node kinds, damage values, the ladder and the shared draw steps.
#include "objects/aircraft/aircraft_parts.h"

#include <unordered_map>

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

int AircraftShadowChoose(void** out, SimEntity* e, ModelNode* node) {
  const PartKind kind = KindOf(node->partId);
  auto upTo = [e](int component, float limit) { return AircraftDamage(e, component) <= limit ? ChoiceShow : ChoiceSkip; };
  const AircraftEntity* a = AsAircraftEntity(e);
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

