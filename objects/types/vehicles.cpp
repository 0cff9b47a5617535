// The tank family of vehicle callbacks.
#include <initializer_list>

#include "objects/types/vehicles.h"

#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/resources/shape_cache.h"
#include "core/world/armament.h"
#include "core/world/vehicle_motion.h"
#include "gx/GX.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/render/damage_choices.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"

// Declared static here because the header does not offer it. The definition further down omits the
// keyword and keeps this internal linkage, as does VehicleGunZero, which the helpers below need
// before its body appears.
static void RootDamageEffects(SimEntity* vehicle);  // at the model root

// Gun 0 of a vehicle (the first gun with id 0), or null.
static GunNode* VehicleGunZero(SimEntity* vehicle);

const GXMaterial SoftVehicleMaterial = {
    {0.4f, 0.4f, 0.5f, 1}, {0.6f, 0.6f, 0.7f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0, 0, 0, 0}, 100.0f};

namespace {

constexpr int32_t SubtypeFlakTower = 0x3024;
constexpr int32_t SubtypeM16 = 0x300B, SubtypeWhirlwind = 0x3020;

// Anything that is not a VehicleEntity reads as undamaged, so the draws pick its intact model.
float VehicleDamage(SimEntity* e) {
  auto* v = dynamic_cast<VehicleEntity*>(e);
  return v ? v->damage : 0.0f;
}

// Lights of the armed draws: the three points at the centre flame point and
// the ground glow, or the gun-flash lights of the multi-gun mounts.
enum class Lights { Spot, GunFlash };

// Shared body of the armed draws: picks the shape, sets the lights the caller asked for, draws,
// then restores the lights. The order matters, since the lights must be in place during DrawModel
// and must not leak into the next entity.
void ArmedDraw(SimEntity* v, int pass, Lights lights, bool wreckAt100) {
  const float damage = VehicleDamage(v);
  // The two rules differ only at exactly 100: there WreckAt100DrawModel shows the wreck, while the
  // tank, flak and gun-flash draws still show the intact model.
  const bool wreck = wreckAt100 ? damage >= 100.0f : damage > 100.0f;
  // A wreck takes damagedModel directly, without a level-of-detail choice. Either source may give
  // null, which skips the drawing but not the material pop at the end.
  Shape* shape = wreck ? v->damagedModel : SelectLod(v, pass);
  GXPushMaterial(&VehicleMaterial);
  if (shape) {
    // Lights are set and restored under this same condition, so the translucent pass leaves them
    // alone.
    const bool lit = pass == PassMain || pass == PassDamaged;
    if (lit && lights == Lights::Spot) {
      static const float points[3][3] = {{2, 0, 3}, {0, 0, 3}, {-2, 0, 3}};
      // The light points are placed from v->model, not from the shape chosen above, so a reduced
      // or wrecked shape does not change where they are looked up.
      if (ObjectHooks.setVehicleLights) ObjectHooks.setVehicleLights(v, v->model, points, PartFlamePointCentre);
      if (ObjectHooks.drawVehicleLightSpot) ObjectHooks.drawVehicleLightSpot(v, PartFlamePointCentre);
    } else if (lit && ObjectHooks.setGunFlashLights) {
      ObjectHooks.setGunFlashLights(v);
    }
    DrawModel(v, shape, pass);
    if (lit && ObjectHooks.restoreVehicleLights) ObjectHooks.restoreVehicleLights(v);
  }
  GXPopMaterial();
}

bool IsRoot(const ModelNode* node) { return node->partId == PartModelRoot || node->partId == PartCockpitRoot; }

// Without an armament or a gun 0 the node keeps its modelled direction; TurnPitch does the same.
void TurnYaw(SimEntity* v) {
  if (GunNode* g = VehicleGunZero(v)) GXRotateY(g->mountYaw);
}
void TurnPitch(SimEntity* v) {
  if (GunNode* g = VehicleGunZero(v)) GXRotateX(-g->mountPitch);
}

// The damage effects sit at the given node, but the smoke trail starts at the model root for both
// callers.
void DamageEffectsAt(SimEntity* v, int32_t node) {
  const float damage = VehicleDamage(v);
  if (ObjectHooks.updateDamageEffects) ObjectHooks.updateDamageEffects(v, node, damage, 60, 500);
  if (ObjectHooks.emitSmokeTrail) ObjectHooks.emitSmokeTrail(v, PartModelRoot, damage, 0, 60, 500);
}

void Blast(SimEntity* v) {
  if (ObjectHooks.drawTankGunBlast) ObjectHooks.drawTankGunBlast(v);
}

}  // namespace

// Null at any step, whether vehicle, armament or gun, gives null, so callers need a single test.
GunNode* VehicleGunZero(SimEntity* vehicle) {
  Armament* a = vehicle ? vehicle->GetArmament() : nullptr;
  return a ? a->FindGun(0) : nullptr;
}

void VehicleGunFlashLights(SimEntity* v) {
  // Every flash of these mounts is gun 0's: the quad mounts light both sides
  // of their guns, the others the one muzzle.
  static const int gun0[1] = {0};
  // An empty group with no guns. It fills the middle slot for all mounts and the last slot for
  // those that are not quad.
  static const GunFlashGroup none{nullptr, 0, {0, 0, 0, 1}, 0};
  const int32_t subtype = v->Subtype();
  const bool quad = subtype == SubtypeM16 || subtype == SubtypeWhirlwind;
  const GunFlashGroup a{gun0, 1, {0, 0, 0, 1}, quad ? PartFlamePointLeftBottom : PartFlamePointCentre};
  // The second quad light sits two ids after the left bottom point: 0x200A8 + 2 = 0x200AA. It
  // depends on the four flame points having consecutive ids.
  const GunFlashGroup c = quad ? GunFlashGroup{gun0, 1, {0, 0, 0, 1}, PartFlamePointLeftBottom + 2} : none;
  SetGunFlashLights(v, v->model, VehicleFlashScale, VehicleFlashLight, a, none, c);
}

void ShakeVehicle(SimEntity* vehicle, float amount, float rate) {
  auto* v = dynamic_cast<VehicleEntity*>(vehicle);
  // Entities of another type and vehicles without a motion record are left unshaken.
  if (!v || !v->motionState) return;
  v->motionState->shakeAmount = amount;
  v->motionState->shakeRate = rate;
}

void TankDrawModel(SimEntity* v, int pass) { ArmedDraw(v, pass, Lights::Spot, false); }

void FlakGunDrawModel(SimEntity* v, int pass) {
  // The flak tower's angles are cleared in the entity itself, so it stands upright and unturned
  // for later readers too, not just for this draw.
  if (v->Subtype() == SubtypeFlakTower) v->yaw = v->pitch = v->roll = 0.0f;
  ArmedDraw(v, pass, Lights::Spot, false);
}

void GunFlashDrawModel(SimEntity* v, int pass) { ArmedDraw(v, pass, Lights::GunFlash, false); }
void WreckAt100DrawModel(SimEntity* v, int pass) { ArmedDraw(v, pass, Lights::GunFlash, true); }

void SoftVehicleDrawModel(SimEntity* v, int pass) {
  // Soft vehicles are drawn in the main pass alone, wreck included, so they have no lights, gun
  // flashes or separate damaged pass.
  if (pass != PassMain) return;
  const bool wreck = VehicleDamage(v) > 100.0f;
  Shape* shape = wreck ? v->damagedModel : SelectLod(v, PassMain);
  // The wreck changes to the material of the armed vehicles. The push is unconditional to match
  // the pop below, even when there is no shape.
  GXPushMaterial(wreck ? &VehicleMaterial : &SoftVehicleMaterial);
  if (shape) DrawModel(v, shape, PassMain);
  GXPopMaterial();
}

// The animate callbacks differ in which group takes gun 0's yaw: the turret here, the base for
// flak guns, the turret top for gun mounts, none for GunPitchAnimateNode. All of them pitch
// PartGunGroup, and nodes with other ids are left as they are.
void TurretAnimateNode(SimEntity* v, ModelNode* node) {
  if (node->partId == PartTurretGroup) TurnYaw(v);
  else if (node->partId == PartGunGroup) TurnPitch(v);
}

void FlakGunAnimateNode(SimEntity* v, ModelNode* node) {
  if (node->partId == PartBaseGroup) TurnYaw(v);
  else if (node->partId == PartGunGroup) TurnPitch(v);
}

void GunMountAnimateNode(SimEntity* v, ModelNode* node) {
  if (node->partId == PartTurretTopGroup) TurnYaw(v);
  else if (node->partId == PartGunGroup) TurnPitch(v);
}

void GunPitchAnimateNode(SimEntity* v, ModelNode* node) {
  if (node->partId == PartGunGroup) TurnPitch(v);
}

// The gun blast is a side effect of choosing: in the translucent pass it is drawn when the walk
// asks about the centre flame point. The root must be told apart first, as it answers ChoiceHide
// while the other nodes inherit.
int TankGunChooseNode(void**, SimEntity* v, ModelNode* node, int pass) {
  if (pass == PassMain) return ChoiceInherit;
  if (pass != PassTranslucent) return ChoiceSkip;
  if (IsRoot(node)) return ChoiceHide;
  if (node->partId == PartFlamePointCentre) Blast(v);
  return ChoiceInherit;
}

int FlakGunChooseNode(void**, SimEntity* v, ModelNode* node, int pass) {
  // Damaged-only parts appear from damage 3 on: at 2.9 they are skipped, at 3.0 they inherit. The
  // test is on class bits in the part id, so it covers a whole group of parts.
  if (pass == PassMain)
    return (node->partId & PartClassDamagedOnly) && VehicleDamage(v) < 3.0f ? ChoiceSkip : ChoiceInherit;
  if (pass != PassTranslucent) return ChoiceSkip;
  if (IsRoot(node)) return ChoiceHide;
  if (node->partId == PartFlamePointCentre) Blast(v);
  return ChoiceInherit;
}

int JAGPANZERIVChooseNode(void** out, SimEntity* v, ModelNode* node, int pass) {
  if (pass == PassMain) {
    // Tested before the cockpit branch, so that a skipped node does not push a material with
    // nothing drawn under it.
    if ((node->partId & PartClassDamagedOnly) && VehicleDamage(v) < 3.0f) return ChoiceSkip;
    if (node->partId == PartCockpit) {
      GXPushMaterial(&VehicleMaterial);
      // The material must outlast this call to cover the node's draw, so the pop is handed over as
      // the post-draw step instead of being done here.
      SetPostDraw(out, PopRenderState);
    }
    return ChoiceInherit;
  }
  // The main pass has returned above, so this reaches just the flak gun's handling of the other
  // passes.
  return FlakGunChooseNode(out, v, node, pass);
}

int M16ChooseNode(void**, SimEntity* v, ModelNode* node, int pass) {
  if (pass == PassMain) return ChoiceInherit;
  if (pass != PassTranslucent) return ChoiceSkip;
  if (IsRoot(node)) return ChoiceHide;
  // Covers the four flame points 0x200A8 to 0x200AB. Each one the walk reaches draws its own
  // flash, and all four take it from gun 0.
  if (node->partId >= PartFlamePointLeftBottom && node->partId <= PartFlamePointLeftBottom + 3 &&
      ObjectHooks.drawMuzzleFlash)
    ObjectHooks.drawMuzzleFlash(v, VehicleGunZero(v), 1.0f);
  return ChoiceInherit;
}

int GunFlashChooseNode(void**, SimEntity* v, ModelNode* node, int pass) {
  if (pass == PassMain) return ChoiceInherit;
  if (pass != PassTranslucent) return ChoiceSkip;
  if (IsRoot(node)) return ChoiceHide;
  // Single-muzzle version of M16ChooseNode: one flash, at the centre point.
  if (node->partId == PartFlamePointCentre && ObjectHooks.drawMuzzleFlash)
    ObjectHooks.drawMuzzleFlash(v, VehicleGunZero(v), 1.0f);
  return ChoiceInherit;
}

void TurretDamageEffects(SimEntity* v) { DamageEffectsAt(v, PartTurretGroup); }
void RootDamageEffects(SimEntity* v) { DamageEffectsAt(v, PartModelRoot); }

// Many names share one function, so changing a callback changes every vehicle listed beside it.
// The strings are the lookup keys and must match the binding table exactly.
void RegisterVehicleCallbacks() {
  for (const char* n : {"TankDrawModel", "PANTHERDrawModel", "JAGPANZERIVDrawModel", "M40DrawModel", "WESPEDrawModel",
                        "ArtilleryDrawModel"})
    RegisterDrawModel(n, TankDrawModel);
  RegisterDrawModel("FlakGunDrawModel", FlakGunDrawModel);
  for (const char* n : {"M16DrawModel", "WHIRLWINDDrawModel"}) RegisterDrawModel(n, GunFlashDrawModel);
  for (const char* n : {"M3DrawModel", "SDKFZDrawModel", "W40DrawModel"}) RegisterDrawModel(n, WreckAt100DrawModel);
  for (const char* n : {"JEEPDrawModel", "PZKB1DrawModel", "GMCTRUCKDrawModel", "PZKVDrawModel", "AXISMOTODrawModel",
                        "WRECKERDrawModel", "KUBELDrawModel", "OPELDrawModel", "GMCSMALLDrawModel", "KETTENDrawModel",
                        "HORSEWAGONDrawModel"})
    RegisterDrawModel(n, SoftVehicleDrawModel);

  RegisterAnimateNode("TurretAnimateNode", TurretAnimateNode);
  RegisterAnimateNode("FlakGunAnimateNode", FlakGunAnimateNode);
  RegisterAnimateNode("GunMountAnimateNode", GunMountAnimateNode);
  // PZKB1 turns its turret top like the gun mounts, although it is drawn as a soft vehicle.
  RegisterAnimateNode("PZKB1AnimateNode", GunMountAnimateNode);
  RegisterAnimateNode("GunPitchAnimateNode", GunPitchAnimateNode);

  RegisterChooseNode("TankGunChooseNode", TankGunChooseNode);
  RegisterChooseNode("FlakGunChooseNode", FlakGunChooseNode);
  RegisterChooseNode("ArtilleryChooseNode", FlakGunChooseNode);
  RegisterChooseNode("JAGPANZERIVChooseNode", JAGPANZERIVChooseNode);
  RegisterChooseNode("M16ChooseNode", M16ChooseNode);
  RegisterChooseNode("WHIRLWINDChooseNode", M16ChooseNode);
  RegisterChooseNode("GunFlashChooseNode", GunFlashChooseNode);

  // This list puts the damage effects at the turret group, the next one at the model root. A
  // vehicle's place here is independent of the draw it uses: KETTEN is drawn as a soft vehicle and
  // still stands in the turret list.
  for (const char* n : {"TankDamageEffects", "PANTHERDamageEffects", "M16DamageEffects", "M3DamageEffects",
                        "M40DamageEffects", "JAGPANZERIVDamageEffects", "WHIRLWINDDamageEffects", "W40DamageEffects",
                        "KETTENDamageEffects"})
    RegisterDamageEffects(n, TurretDamageEffects);
  for (const char* n : {"JEEPDamageEffects", "PZKB1DamageEffects", "FlakGunDamageEffects", "GMCTRUCKDamageEffects",
                        "SDKFZDamageEffects", "PZKVDamageEffects", "ArtilleryDamageEffects", "AXISMOTODamageEffects",
                        "WESPEDamageEffects", "WRECKERDamageEffects", "KUBELDamageEffects", "OPELDamageEffects",
                        "GMCSMALLDamageEffects", "HORSEWAGONDamageEffects"})
    RegisterDamageEffects(n, RootDamageEffects);
}
