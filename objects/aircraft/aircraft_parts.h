// What the aircraft types' node callbacks share: the node kinds they tell
// apart (every part name the callbacks look at, by its part id), the
// component damage accumulators they read, the damage ladder and the
// per-type draw steps.
#pragma once

#include <cstdint>
#include <typeinfo>

#include "flight/model/flight_records.h"

class SimEntity;
struct GXMaterial;
struct ModelNode;

// The part names the aircraft callbacks look up.
#define AIRCRAFT_PART_NAMES(X)                                                                                        \
  X(AileronLft) X(AileronRgt) X(Elevator) X(ElevatorLft) X(ElevatorRgt) X(HstabLft_Grp) X(HstabRgt_Grp)               \
  X(HstabCtr_Grp) X(Rudder_Grp) X(RudderLft) X(RudderRgt) X(RudderLft_Grp) X(RudderRgt_Grp) X(Vstab_Grp)             \
  X(WingLft_Grp) X(WingRgt_Grp) X(WingTipLft_Grp) X(WingTipRgt_Grp) X(FuseFnt_Grp) X(FuseFntTop) X(FuseAft_Grp)      \
  X(FuseCtr_Grp) X(FuseLftAft_Grp) X(FuseRgtAft_Grp) X(FuseLftFnt_Grp) X(FuseRgtFnt_Grp) X(GearMainStrutLft_Grp)    \
  X(GearMainStrutRgt_Grp) X(GearTailStrut_Grp) X(GearNoseStrut_Grp) X(Antenna_Grp) X(AntennaLft_Grp)               \
  X(AntennaRgt_Grp) X(GearMainLft_Grp) X(GearMainRgt_Grp) X(GearTail_Grp) X(GearNose_Grp) X(GearMainBayLft)         \
  X(GearMainBayRgt) X(GearMainBayLftCls) X(GearMainBayRgtCls) X(GearMainBayLft01) X(GearMainBayRgt01)               \
  X(GearMainBayLft02) X(GearMainBayRgt02) X(GearMainDoorLft) X(GearMainDoorRgt) X(GearMainDoorLft01)                \
  X(GearMainDoorRgt01) X(GearMainDoorLft02) X(GearMainDoorRgt02) X(GearMainWheelLft) X(GearMainWheelRgt)            \
  X(GearNoseWheel) X(GearTailWheel) X(GearTailBay) X(GearTailDoorLft) X(GearTailDoorRgt) X(GearNoseDoor)            \
  X(GearNoseDoorRgt) X(GearNoseShock_Grp) X(GearMainShockLft_Grp) X(GearMainShockRgt_Grp) X(Cockpit) X(Pilot_Grp)   \
  X(PilotHead) X(CanopyFrameMov) X(CanopyFrameMovRfl) X(CanopyFrameFntRfl) X(CanopyFrameAftRfl) X(CanopyMovingCtr)  \
  X(CanopyMovingCtrRfl) X(CanopyMovingLftRfl) X(CanopyMovingRgtRfl) X(Props_Grp) X(Prop3D_Grp) X(PropEffect_Grp)    \
  X(PropEffect) X(PropGlare_Grp) X(PropsLft_Grp) X(PropsRgt_Grp) X(PropsLft02_Grp) X(PropsRgt02_Grp)                \
  X(Prop3DLft_Grp) X(Prop3DRgt_Grp) X(Prop3DLft02_Grp) X(Prop3DRgt02_Grp) X(PropEffectLft) X(PropEffectRgt)         \
  X(PropEffectLft02) X(PropEffectRgt02) X(PropEffectLft_Grp) X(PropEffectRgt_Grp) X(PropEffectLft02_Grp)            \
  X(PropEffectRgt02_Grp) X(PropGlareLft01_Grp) X(PropGlareRgt01_Grp) X(PropGlareLft02_Grp) X(PropGlareRgt02_Grp)    \
  X(PropGlareLft01) X(PropGlareRgt01) X(P51_S_Grp) X(EngineAftNsp) X(EngineFntNsp) X(EngineNsp) X(DirectionAlfa)    \
  X(Target) X(Blood_L_Grp) X(Blood_R_Grp) X(Canopy_Grp) X(Crack_Front_Grp) X(Crack_L_Grp) X(Crack_R_Grp) X(Oil_Grp) \
  X(WingLftGunExst01) X(WingLftGunExst02) X(WingLftGunExst03) X(WingRgtGunExst01) X(WingRgtGunExst02)               \
  X(WingRgtGunExst03) X(WingRootLftGunExst04) X(WingRootRgtGunExst04) X(FuseCtrGunExst) X(FuseCtrGunExstLft01)      \
  X(FuseCtrGunExstLft02) X(FuseCtrGunExstRgt01) X(FuseCtrGunExstRgt02) X(FuseFntGunExstLft) X(FuseFntGunExstRgt)    \
  X(Me109_Swastika_Lft_Grp) X(Me109_Swastika_Rgt_Grp) X(Fw190_Swastika_Lft_Grp) X(Fw190_Swastika_Rgt_Grp)           \
  X(Me262_Swastika_Lft_Grp) X(Me262_Swastika_Rgt_Grp) X(WingRootLftGun02) X(WingRootRgtGun02) X(SlatLft_Grp)        \
  X(SlatRgt_Grp) X(SlatLft) X(SlatRgt) X(SlatLft01) X(SlatLft02) X(SlatRgt01) X(SlatRgt02) X(SlatLft01_Grp)         \
  X(SlatLft02_Grp) X(SlatRgt01_Grp) X(SlatRgt02_Grp) X(FlapBayLft01) X(FlapBayLft02) X(FlapBayRgt01)                \
  X(FlapBayRgt02) X(Seat) X(FlapLft) X(FlapRgt) X(FlapLft02) X(FlapRgt02) X(FlapLft_Grp) X(FlapLft02_Grp)           \
  X(FlapRgt_Grp) X(FlapRgt02_Grp) X(FlapLft01Top) X(FlapLft01Bot) X(FlapRgt01Top) X(FlapRgt01Bot)                   \
  X(FlapMovingLft01_Grp) X(FlapMovingRgt01_Grp) X(FlapMovingLft02_Grp) X(FlapMovingRgt02_Grp) X(EngineExstLft)      \
  X(EngineExstRgt) X(HpvtCtr) X(BombayBay) X(Bombay_Grp) X(BombayDoors_Frame1) X(BombayDoors_Frame2)                \
  X(BombayDoors_Frame3) X(BombayDoors_Frame4) X(BombayDoors_Frame5) X(BombayDoors_Frame6) X(BombayDoors_Frame7)     \
  X(BombayDoors_Frame8) X(BombayDoorLftLower_Grp) X(BombayDoorLftUpper_Grp) X(BombayDoorRgtLower_Grp)               \
  X(BombayDoorRgtUpper_Grp) X(BombayDoorLft_Grp) X(BombayDoorRgt_Grp) X(GunsTurretTop_Grp) X(TurretTop_Grp)         \
  X(GunsTurretBot_Grp) X(TurretBot_Grp) X(GunsTail_Grp) X(Jet_Grp) X(V1EngineExhaust01) X(WingRootLft_Grp)          \
  X(WingRootRgt_Grp) X(FuseFntFlmAft) X(FuseAftFlmFnt) X(FuseCtrFlmAft) X(WingRootLftFlmAft) X(WingRootRgtFlmAft)    \
  X(EngineBack_Grp) X(EngineFnt_Grp) X(HpvtLft) X(HpvtRgt) X(RpvtLft01) X(RpvtLft02) X(RpvtLft03) X(RpvtRgt01)        \
  X(RpvtRgt02) X(RpvtRgt03)

// The kind of a node: one per part name above. Names that share a part id
// (BombayDoors_Grp and Bombay_Grp, CanopyMoving and CanopyMovingCtr, all
// the *_S_Grp names) share the kind of the first.
enum PartKind : int {
  KNone = 0,
#define AIRCRAFT_PART_KIND(name) K##name,
  AIRCRAFT_PART_NAMES(AIRCRAFT_PART_KIND)
#undef AIRCRAFT_PART_KIND
      KCount
};
PartKind KindOf(int32_t partId);
// The kind of a model's node: the kinds of all the model's nodes are found
// once, the first time one is asked, and kept with the model. A node that
// is not in its model's node array is looked up by its part id.
PartKind KindOfNode(const ModelNode* node);

// The aircraft behind an entity for the node callbacks, which ask several
// times a node: an exact type match is a compare of the type records, where
// the cast walks the class tree; other classes go through the cast.
inline AircraftEntity* AircraftOf(SimEntity* e) {
  if (e && typeid(*e) == typeid(AircraftEntity)) return static_cast<AircraftEntity*>(e);
  return AsAircraftEntity(e);
}

// The damage ladder: pass 0 gives 3 below `lower`, 2 up to `upper`, 1 from
// there on; pass 1 swaps 3 and 2. The two-step ladder has no upper limit.
int Ladder(float value, float lower, float upper, int pass);
int TwoStepLadder(float value, float lower, int pass);
// A pass-0 result as pass 1 gives it (3 and 2 swap).
int MirrorChoice(int choice, int pass);

// The render-state record pushed around a type's whole model.
// Draw steps of every type: the level of detail for the pass, the type's
// render state around passes 0 and 1, the model.
void DrawAircraftModel(SimEntity* aircraft, int pass, const GXMaterial& material);

// The bombers' fixed daytime record (pushed at any hour).
void PushFixedDaylightRenderState(void** out);

// Damage effects: the node burns and smokes while the value lies in
// [lower, upper).
void BurnAt(SimEntity* aircraft, PartKind node, int component, float lower, float upper);
void SmokeAt(SimEntity* aircraft, PartKind node, int component, float lower, float upper);

// The fighters' and the others' callbacks, registered under the binding
// table's names.
void RegisterFighterCallbacks();
void RegisterBomberCallbacks();

// The node choice of an aircraft's ground shadow (pass 4): parts that are
// broken off or folded away cast none, engines and propeller effects never
// do, the solid propeller and the stores hung at the hardpoints do. The
// twin-boom type has a choice of its own in the frame's shadow pass.
int AircraftShadowChoose(void** out, SimEntity* aircraft, ModelNode* node);

