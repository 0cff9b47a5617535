// The bombers, the transport and the flying bomb: the reduced pattern with
// bomb bays, turrets, several engines and fixed render states.
#include <string>

#include "core/resources/model_part_names.h"
#include "core/resources/shape_cache.h"
#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/armament.h"
#include "gx/GX.h"
#include "objects/aircraft/aircraft_parts.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/aircraft/propellers.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/articulation.h"
#include "objects/render/damage_choices.h"
#include "objects/render/model_tree.h"

namespace {

// The order is shared: a value indexes both Types and Effects and is the template argument of the
// callbacks below. A new type needs its row at the same place in both tables and its own
// RegisterOne line in RegisterBomberCallbacks.
enum Bomber { BB17, BB24, BB26, BHE111, BJU88, BC47, BAR234, BomberCount };

struct BomberType {
  // Prefix of the registered callback names: "B17" becomes "B17DrawModel", "B17ChooseNode" and so
  // on in RegisterOne, so it must match the binding table's spelling.
  const char* name;
  GXMaterial material;
  // BomberChoose tests this for being above zero; which types have four engines is settled by
  // FourEngines, so both must agree for a new type.
  int engines;  // propellers; 0 for the jets
};

const BomberType Types[BomberCount] = {
    {"B17", {{0.3f, 0.3f, 0.35f, 1}, {0.6f, 0.6f, 0.7f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0, 0, 0, 0}, 75.5f}, 4},
    {"B24", {{0.4f, 0.4f, 0.5f, 1}, {0.6f, 0.6f, 0.7f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0, 0, 0, 0}, 100.5f}, 4},
    {"B26", {{0.5f, 0.5f, 0.6f, 1}, {0.64f, 0.64f, 0.74f, 1}, {0.77f, 0.77f, 0.67f, 1}, {0, 0, 0, 0}, 63}, 2},
    {"HE111", {{0.5f, 0.5f, 0.6f, 1}, {0.6f, 0.6f, 0.7f, 1}, {0.5f, 0.5f, 0.4f, 1}, {0.1f, 0.1f, 0.1f, 0}, 100}, 2},
    {"JU88", {{0.5f, 0.5f, 0.5f, 1}, {0.6f, 0.6f, 0.7f, 1}, {0.5f, 0.5f, 0.4f, 1}, {0, 0, 0, 0}, 100}, 2},
    {"C47", {{0.5f, 0.5f, 0.5f, 1}, {0.6f, 0.6f, 0.7f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0, 0, 0, 0}, 50}, 2},
    {"AR234", {{0.4f, 0.4f, 0.5f, 1}, {0.6f, 0.6f, 0.7f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0, 0, 0, 0}, 100}, 0},
};
const GXMaterial V1Material = {{0.5f, 0.5f, 0.6f, 1}, {0.6f, 0.6f, 0.7f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0, 0, 0, 0}, 60};

bool FourEngines(Bomber t) { return t == BB17 || t == BB24; }

// Nothing is popped here: the push stores PopRenderState as the node's post-draw step through
// `out`, which ends the record once the node is drawn.
int Fixed(void** out) {
  PushFixedDaylightRenderState(out);
  return ChoiceInherit;
}

// Tells whether a part id is a hardpoint of this type: one per side on the He 111 and Ar 234, two
// per side on the Ju 88, none on the others. The ids are looked up on the first call and compared
// as integers afterwards.
bool IsPivot(Bomber t, int32_t id) {
  static const int32_t lft = PartId("HpvtLft"), rgt = PartId("HpvtRgt"), l1 = PartId("HpvtLft01"),
                       l2 = PartId("HpvtLft02"), r1 = PartId("HpvtRgt01"), r2 = PartId("HpvtRgt02");
  if (t == BHE111 || t == BAR234) return id == lft || id == rgt;
  if (t == BJU88) return id == l1 || id == l2 || id == r1 || id == r2;
  return false;
}

// The engine a propeller node belongs to.
int EngineOfProp(Bomber t, PartKind k) {
  // Engines count from left to right. With four, Lft02 is 0, Lft 1, Rgt 2 and Rgt02 3, the last
  // through the default; with two, Lft is 0 and Rgt 1. So PropsRgt_Grp gives 2 on a B-17 but 1 on
  // a B-26.
  switch (k) {
    case KPropsLft02_Grp:
    case KProp3DLft02_Grp:
    case KPropEffectLft02: return 0;
    case KPropsLft_Grp:
    case KProp3DLft_Grp:
    case KPropEffectLft:
    case KPropEffectLft_Grp: return FourEngines(t) ? 1 : 0;
    case KPropsRgt_Grp:
    case KProp3DRgt_Grp:
    case KPropEffectRgt:
    case KPropEffectRgt_Grp: return FourEngines(t) ? 2 : 1;
    default: return 3;
  }
}

// The closed percentage bands of the B-24's door frames, Frame1 first.
constexpr float FrameBands[8][2] = {{80, 90}, {68, 80}, {56, 68}, {44, 56}, {32, 44}, {20, 32}, {10, 20}, {-1e9f, 10}};

// Decides a node in the main and the damaged pass. The tests run from special to general:
// damage-only nodes, stores, the node's kind, then the class bits of the part id. Both passes read
// the same damage value and Ladder swaps show and hide between them, so a part appears in one of
// the two passes and in neither once its upper limit is reached.
int BomberChoose(Bomber t, void** out, SimEntity* e, ModelNode* node, int p) {
  AircraftEntity* a = AircraftOf(e);
  if (!a || !node) return ChoiceSkip;
  const int32_t id = node->partId;
  if (id & PartClassDamagedOnly) {
    // Damage-only nodes appear in the main pass from a total damage of 3.0 on; the damaged pass
    // does not ask for the total.
    if (p == PassMain && a->totalDamage < 3.0f) return ChoiceSkip;
    return Fixed(out);
  }
  // Stores are drawn in the main pass alone, so a bomb is not drawn a second time when the damaged
  // pass walks the same tree.
  if (p == PassMain && a->armament && IsPivot(t, id)) return DrawStoreAtPivot(a, id);
  const PartKind k = KindOfNode(node);
  const bool props = Types[t].engines > 0;
  // The three propeller twins whose glare nodes are treated alike below; the He 111, also a twin,
  // is not among them.
  const bool oneGlare = t == BJU88 || t == BB26 || t == BC47;
  switch (k) {
    case KWingLft_Grp: return Ladder(AircraftDamage(a, DamageLeftWing), 40, 95, p);
    case KWingRgt_Grp: return Ladder(AircraftDamage(a, DamageRightWing), 40, 95, p);
    // The tip breaks off before the wing. At a wing damage of 80 the tip is past its limit of 75
    // and skipped in both passes, while the wing, still under 95, is shown by the damaged pass.
    case KWingTipLft_Grp: return Ladder(AircraftDamage(a, DamageLeftWing), 40, 75, p);
    case KWingTipRgt_Grp: return Ladder(AircraftDamage(a, DamageRightWing), 40, 75, p);
    case KHstabLft_Grp: return Ladder(AircraftDamage(a, DamageLeftTailplane), 40, 95, p);
    case KHstabRgt_Grp: return Ladder(AircraftDamage(a, DamageRightTailplane), 40, 95, p);
    case KVstab_Grp:
      // The C-47's fin has no upper limit, so it stays on the aircraft however high the damage
      // climbs, and its two rudders below follow the same value to change together with it.
      return t == BC47 ? TwoStepLadder(AircraftDamage(a, DamageFin), 40, p) : Ladder(AircraftDamage(a, DamageFin), 40, 95, p);
    case KRudderLft:
    case KRudderRgt: return t == BC47 ? TwoStepLadder(AircraftDamage(a, DamageFin), 40, p) : ChoiceInherit;
    case KFuseFnt_Grp: return TwoStepLadder(AircraftDamage(a, DamageFrontFuselage), 40, p);
    case KFuseAft_Grp: return TwoStepLadder(AircraftDamage(a, DamageAftFuselage), 40, p);
    case KGearMainStrutLft_Grp: return Ladder(AircraftDamage(a, DamageLeftGear), 40, 100, p);
    case KGearMainStrutRgt_Grp: return Ladder(AircraftDamage(a, DamageRightGear), 40, 100, p);
    case KGearNoseStrut_Grp:
    case KGearTailStrut_Grp: return Ladder(AircraftDamage(a, DamageThirdGear), 40, 100, p);
    case KGearMainLft_Grp:
    case KGearMainRgt_Grp:
    case KGearNose_Grp:
    // The lever alone decides: at 0 the legs are left out at once, with no folding in between, as
    // BomberAnimate moves no gear.
    case KGearTail_Grp: return a->gearLever ? ChoiceInherit : ChoiceSkip;
    case KGearMainBayLft:
    case KGearMainBayRgt: return t == BB24 ? ChoiceInherit : Fixed(out);
    case KGearMainWheelLft:
    case KGearMainWheelRgt: return Fixed(out);
    case KGearTailBay: return t == BHE111 || t == BJU88 || t == BC47 ? Fixed(out) : ChoiceInherit;
    case KGearNoseWheel: return t == BB26 ? Fixed(out) : ChoiceInherit;
    case KGearTailWheel: return t == BC47 ? Fixed(out) : ChoiceInherit;
    case KBombayBay: return t == BB17 ? Fixed(out) : ChoiceInherit;
    case KBombay_Grp:
      if (t == BJU88) return ChoiceSkip;
      // bombBayClosed is a percentage with 100 for fully shut, so the bay is drawn as soon as the
      // doors begin to open.
      if (t == BB17 || t == BB24 || t == BB26) return ModelStateOf(a)->bombBayClosed < 100.0f ? ChoiceInherit : ChoiceSkip;
      return ChoiceInherit;
    case KBombayDoors_Frame1:
    case KBombayDoors_Frame2:
    case KBombayDoors_Frame3:
    case KBombayDoors_Frame4:
    case KBombayDoors_Frame5:
    case KBombayDoors_Frame6:
    case KBombayDoors_Frame7:
    case KBombayDoors_Frame8: {
      if (t != BB24) return ChoiceInherit;
      // The subtraction needs the eight Frame kinds to stand next to each other, Frame1 first, in
      // AIRCRAFT_PART_NAMES. A value of 50 lies in band 3 (44 to 56) and picks Frame4.
      const float* band = FrameBands[k - KBombayDoors_Frame1];
      const float c = ModelStateOf(a)->bombBayClosed;
      // The lower end belongs to the band and the upper does not, so at exactly 80 Frame1 is drawn
      // and Frame2 is not. From 90 up no band matches and no door frame is drawn.
      return c >= band[0] && c < band[1] ? ChoiceInherit : ChoiceSkip;
    }
    case KPropsLft_Grp:
    case KPropsRgt_Grp:
    case KPropsLft02_Grp:
    case KPropsRgt02_Grp: {
      // On a twin the 02 groups must leave here: EngineOfProp would hand them the numbers 0 and 3,
      // which are meant for four engines.
      if (!props || ((k == KPropsLft02_Grp || k == KPropsRgt02_Grp) && !FourEngines(t))) return ChoiceInherit;
      const int n = EngineOfProp(t, k);
      return p == PassDamaged ? PropChooseDamaged(out, a, n) : PropChooseSolid(out, a, n);
    }
    case KPropGlareLft01_Grp:
    case KPropGlareRgt01_Grp:
    case KPropEffectLft_Grp:
    // Glare and effect groups are kept out of the two solid passes; BomberTranslucent lets them
    // through in its own pass.
    case KPropEffectRgt_Grp: return props ? ChoiceSkip : ChoiceInherit;
    case KPropGlareLft02_Grp:
    case KPropGlareRgt02_Grp:
    case KPropEffectLft02_Grp:
    case KPropEffectRgt02_Grp:
      return FourEngines(t) || (oneGlare && p == PassDamaged) ? ChoiceSkip : ChoiceInherit;
    case KPropGlareLft01:
    case KPropGlareRgt01: return oneGlare && p == PassMain ? ChoiceSkip : ChoiceInherit;
    case KPropEffectLft:
    case KPropEffectRgt: return t == BB26 && p == PassMain ? ChoiceSkip : ChoiceInherit;
    default: break;
  }
  // The class bits come after the switch, so a kind that returned above keeps its own choice and
  // render state.
  if (id & PART_CLASS_NO_SPLASH) return Fixed(out);
  if (id & PART_CLASS_NLT) {
    PushNoLightRenderState(out);
    return ChoiceInherit;
  }
  return ChoiceInherit;
}

// Chooses for the translucent pass: jet exhausts on the Ar 234, blurred propellers and effect
// discs on the rest.
int BomberTranslucent(Bomber t, void** out, SimEntity* e, ModelNode* node) {
  AircraftEntity* a = AircraftOf(e);
  if (!a || !node) return ChoiceSkip;
  // The root itself is hidden and not skipped, because the nodes this pass is about lie below it
  // and still have to be asked.
  if (node->partId == PartModelRoot) return ChoiceHide;
  const PartKind k = KindOfNode(node);
  if (t == BAR234) {
    if (k == KEngineExstLft) return DrawJetExhaustIfRunning(a, 0);
    if (k == KEngineExstRgt) return DrawJetExhaustIfRunning(a, 1);
    return ChoiceInherit;
  }
  const bool four = FourEngines(t);
  switch (k) {
    case KPropEffectLft02:
    case KPropEffectRgt02:
      // Twins leave before the fallthrough, so the 02 nodes reach the drawing call on four-engined
      // types alone.
      if (!four) return ChoiceInherit;
      [[fallthrough]];
    case KPropEffectLft:
    case KPropEffectRgt: return PropDrawEffectDisc(a, node, EngineOfProp(t, k), 3, four ? 1 : 0);
    case KPropsLft02_Grp:
    case KPropsRgt02_Grp:
      if (!four) return ChoiceInherit;
      [[fallthrough]];
    case KPropsLft_Grp:
    case KPropsRgt_Grp: return PropChooseBlurred(out, a, EngineOfProp(t, k));
    default: return ChoiceInherit;
  }
}

// The registered callbacks carry no type argument, so the aircraft type is fixed at compile time
// through T. Passes other than main, damaged and translucent draw no node through this function.
template <int T>
int ChooseNode(void** out, SimEntity* e, ModelNode* node, int pass) {
  if (pass == PassMain || pass == PassDamaged) return BomberChoose(Bomber(T), out, e, node, pass);
  if (pass == PassTranslucent) return BomberTranslucent(Bomber(T), out, e, node);
  return ChoiceSkip;
}

template <int T>
void DrawModelOf(SimEntity* e, int pass) {
  DrawAircraftModel(e, pass, Types[T].material);
}

// The first gun of a group in the armament's gun list, or null.
GunNode* GunOfGroup(SimEntity* e, int group) {
  // An aircraft without armament counts as one with an empty gun list.
  Armament* a = e->GetArmament();
  for (GunNode* g = a ? a->guns : nullptr; g; g = g->next)
    if (g->group == group) return g;
  return nullptr;
}
void TurretYaw(SimEntity* e, int group) {
  // Angles are radians; 3.1415 adds half a turn, so a mount yaw of 0 turns the node by about 180
  // degrees. Without a gun in the group the node stays as modelled.
  if (GunNode* g = GunOfGroup(e, group)) GXRotateY(g->mountYaw + 3.1415f);
}
void TurretPitch(SimEntity* e, int group) {
  if (GunNode* g = GunOfGroup(e, group)) GXRotateX(g->mountPitch);
}

// Applies a node's movement to the current GX matrix. Kinds without a case, and kinds that do not
// concern this type, leave the matrix as it is.
void BomberAnimate(Bomber t, SimEntity* e, ModelNode* node) {
  AircraftEntity* a = AircraftOf(e);
  if (!a || !node) return;
  const PartKind k = KindOfNode(node);
  const bool four = FourEngines(t);
  switch (k) {
    case KProp3DLft_Grp:
    case KProp3DRgt_Grp: PropAnimateBlades(a, node, EngineOfProp(t, k), k == KProp3DRgt_Grp); return;
    case KProp3DLft02_Grp:
    case KProp3DRgt02_Grp:
      if (four) PropAnimateBlades(a, node, EngineOfProp(t, k), k == KProp3DRgt02_Grp);
      return;
    case KPropEffectLft:
    case KPropEffectRgt:
    case KPropEffectLft02:
    case KPropEffectRgt02:
      // Four-engined types move the effect at the single node and twins at its group in the next
      // case, so the movement is applied at one level and not at both.
      if (four) PropAnimateEffect(a, node, EngineOfProp(t, k), k == KPropEffectRgt || k == KPropEffectRgt02);
      return;
    case KPropEffectLft_Grp:
    case KPropEffectRgt_Grp:
      if (!four) PropAnimateEffect(a, node, EngineOfProp(t, k), k == KPropEffectRgt_Grp);
      return;
    case KBombay_Grp:  // the doors group shares the bay's part id
      // The door update hangs on this node: it runs for each visit to the node, so a second visit
      // in one frame would call it again.
      if (t == BB17 || t == BB24 || t == BB26) UpdateBombBayDoors(a);
      return;
    case KBombayDoorLftLower_Grp:
      // The B-17's four door halves pair crosswise: left lower and right upper pass 1, left upper
      // and right lower pass 0. Lower halves use 30 and upper halves 130.
      if (t == BB17) RotateBombBayDoor(a, 1, 30);
      return;
    case KBombayDoorLftUpper_Grp:
      if (t == BB17) RotateBombBayDoor(a, 0, 130);
      return;
    case KBombayDoorRgtLower_Grp:
      if (t == BB17) RotateBombBayDoor(a, 0, 30);
      return;
    case KBombayDoorRgtUpper_Grp:
      if (t == BB17) RotateBombBayDoor(a, 1, 130);
      return;
    case KBombayDoorLft_Grp:
      if (t == BB26) RotateBombBayDoor(a, 0, 82);
      return;
    case KBombayDoorRgt_Grp:
      if (t == BB26) RotateBombBayDoor(a, 1, 82);
      return;
    case KGunsTurretTop_Grp:
      // The gun group behind the top turret depends on the type: 0 with four engines, 1 on the
      // B-26, 2 on the He 111. The He 111's guns pitch without a yawing turret, as the next case
      // leaves it out.
      if (four) TurretPitch(a, 0);
      if (t == BB26) TurretPitch(a, 1);
      if (t == BHE111) TurretPitch(a, 2);
      return;
    case KTurretTop_Grp:
      if (four) TurretYaw(a, 0);
      if (t == BB26) TurretYaw(a, 1);
      return;
    case KGunsTurretBot_Grp:
      if (t == BB17) TurretPitch(a, 1);
      return;
    case KTurretBot_Grp:
      if (t == BB17) TurretYaw(a, 1);
      return;
    case KGunsTail_Grp:
      if (t == BB17) {
        // Yaw and pitch act on the same node here, and turns about different axes do not commute,
        // so the order must stay yaw first.
        TurretYaw(a, 4);
        TurretPitch(a, 4);
      }
      return;
    case KPilotHead:
      if (t == BB26) TurnPilotHead(a, node);
      return;
    default: return;
  }
}

template <int T>
void AnimateNode(SimEntity* e, ModelNode* node) {
  BomberAnimate(Bomber(T), e, node);
}

// The range starts above the 40 at which a wing looks damaged and ends at the 95 at which it is
// gone: at 50 it is holed but not burning, at 95 the fire stops with the wing. Types that attach
// it to the wing roots still read the wing's damage.
void WingBurn(SimEntity* e, PartKind l, PartKind r, bool smoke) {
  BurnAt(e, l, DamageLeftWing, 60, 95);
  BurnAt(e, r, DamageRightWing, 60, 95);
  if (smoke) {
    SmokeAt(e, l, DamageLeftWing, 60, 95);
    SmokeAt(e, r, DamageRightWing, 60, 95);
  }
}
void CentreBurn(SimEntity* e, bool smoke) {
  BurnAt(e, KFuseCtr_Grp, DamageFrontFuselage, 60, 500);
  if (smoke) SmokeAt(e, KFuseCtr_Grp, DamageFrontFuselage, 60, 500);
}
// The root smoke runs on to 500 where the wing fire stops at 95, so the stump keeps smoking after
// the wing is lost.
void FlameSmoke(SimEntity* e) {
  SmokeAt(e, KFuseFntFlmAft, DamageFrontFuselage, 60, 500);
  SmokeAt(e, KFuseAftFlmFnt, DamageAftFuselage, 60, 500);
  SmokeAt(e, KFuseCtrFlmAft, DamageAftFuselage, 60, 500);
  SmokeAt(e, KWingRootLftFlmAft, DamageLeftWing, 60, 500);
  SmokeAt(e, KWingRootRgtFlmAft, DamageRightWing, 60, 500);
}

// The turret nodes serve as places for the fire: the top one follows the front fuselage, the
// bottom one the aft fuselage.
void HeavyEffects(SimEntity* e) {
  WingBurn(e, KWingLft_Grp, KWingRgt_Grp, true);
  CentreBurn(e, true);
  BurnAt(e, KTurretTop_Grp, DamageFrontFuselage, 60, 500);
  SmokeAt(e, KTurretTop_Grp, DamageFrontFuselage, 60, 500);
  BurnAt(e, KTurretBot_Grp, DamageAftFuselage, 60, 500);
  SmokeAt(e, KTurretBot_Grp, DamageAftFuselage, 60, 500);
}
void B26Effects(SimEntity* e) {
  WingBurn(e, KWingLft_Grp, KWingRgt_Grp, true);
  CentreBurn(e, true);
  BurnAt(e, KRudder_Grp, DamageAftFuselage, 60, 500);
  SmokeAt(e, KRudder_Grp, DamageAftFuselage, 60, 500);
}
void HE111Effects(SimEntity* e) {
  WingBurn(e, KWingRootLft_Grp, KWingRootRgt_Grp, true);
  CentreBurn(e, true);
}
void JU88Effects(SimEntity* e) {
  WingBurn(e, KWingLft_Grp, KWingRgt_Grp, false);
  CentreBurn(e, false);
  FlameSmoke(e);
}
// The rudder fire reads the aft fuselage's damage and stops at 95, unlike the B-26's, which goes
// on to 500.
void AR234Effects(SimEntity* e) {
  WingBurn(e, KWingLft_Grp, KWingRgt_Grp, false);
  CentreBurn(e, false);
  BurnAt(e, KRudder_Grp, DamageAftFuselage, 60, 95);
  FlameSmoke(e);
}
void C47Effects(SimEntity* e) { WingBurn(e, KWingRootLft_Grp, KWingRootRgt_Grp, true); }

// Rows follow the Bomber order, in which the C-47 comes before the Ar 234.
const DamageEffectsFn Effects[BomberCount] = {HeavyEffects, HeavyEffects, B26Effects,  HE111Effects,
                                              JU88Effects,  C47Effects,   AR234Effects};

template <int T>
void RegisterOne() {
  const std::string n = Types[T].name;
  RegisterDrawModel((n + "DrawModel").c_str(), DrawModelOf<T>);
  // The Ar 234 gets no animate callback: it has no propellers, and no case of BomberAnimate names
  // it.
  if (T != BAR234) RegisterAnimateNode((n + "AnimateNode").c_str(), AnimateNode<T>);
  RegisterChooseNode((n + "ChooseNode").c_str(), ChooseNode<T>);
  RegisterDamageEffects((n + "DamageEffects").c_str(), Effects[T]);
}

// The flying bomb: wings, tailplanes and the pulse jet.
float JetDamage(AircraftEntity* a) { return a->engines[0].damage; }

// Handles the three passes in one function and tests the pass itself, as it is registered directly
// without the ChooseNode template.
int V1Choose(void** out, SimEntity* e, ModelNode* node, int pass) {
  (void)out;
  AircraftEntity* a = AircraftOf(e);
  if (!a || !node || (pass != PassMain && pass != PassDamaged && pass != PassTranslucent)) return ChoiceSkip;
  const int32_t id = node->partId;
  const PartKind k = KindOfNode(node);
  if (pass == PassTranslucent) {
    if (id == PartModelRoot) return ChoiceHide;
    if (k != KV1EngineExhaust01) return ChoiceInherit;
    // The exhaust is drawn here and the node then skipped, so its own geometry does not appear.
    // The limit of 100 is the one at which the Jet_Grp ladder drops the jet.
    if (a->engines[0].running && JetDamage(a) < 100.0f) DrawJetExhaust(a, 0, 1.0f, 0.0f);
    return ChoiceSkip;
  }
  if (pass == PassMain && (id & PartClassDamagedOnly)) return a->totalDamage < 3.0f ? ChoiceSkip : ChoiceInherit;
  switch (k) {
    case KWingLft_Grp: return Ladder(AircraftDamage(a, DamageLeftWing), 40, 95, pass);
    case KWingRgt_Grp: return Ladder(AircraftDamage(a, DamageRightWing), 40, 95, pass);
    case KHstabLft_Grp: return Ladder(AircraftDamage(a, DamageLeftTailplane), 40, 95, pass);
    case KHstabRgt_Grp: return Ladder(AircraftDamage(a, DamageRightTailplane), 40, 95, pass);
    // The jet's ladder reads the engine's own damage, not one of the component accumulators.
    case KJet_Grp: return Ladder(JetDamage(a), 40, 100, pass);
    default: return ChoiceInherit;
  }
}

void V1Draw(SimEntity* e, int pass) { DrawAircraftModel(e, pass, V1Material); }
void V1Effects(SimEntity* e) { WingBurn(e, KWingLft_Grp, KWingRgt_Grp, false); }

}  // namespace

// A row in Types registers nothing by itself: T is a template argument, so each type is named
// here. The flying bomb has no animate callback.
void RegisterBomberCallbacks() {
  RegisterOne<BB17>();
  RegisterOne<BB24>();
  RegisterOne<BB26>();
  RegisterOne<BHE111>();
  RegisterOne<BJU88>();
  RegisterOne<BC47>();
  RegisterOne<BAR234>();
  RegisterDrawModel("V1DrawModel", V1Draw);
  RegisterChooseNode("V1ChooseNode", V1Choose);
  RegisterDamageEffects("V1DamageEffects", V1Effects);
}
