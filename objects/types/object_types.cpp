// The object types' start.
#include "objects/types/object_types.h"

#include "core/world/entity.h"
#include "core/world/entity_models.h"
#include "core/world/entity_services.h"
#include "core/world/world_events.h"
#include "flight/damage/damage_model.h"
#include "flight/weapons/ordnance.h"
#include "flight/weapons/weapon_services.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/aircraft/aircraft_callbacks.h"
#include "objects/render/articulation.h"
#include "objects/render/model_tree.h"
#include "objects/render/render_services.h"
#include "objects/types/figures.h"
#include "objects/types/structures.h"
#include "objects/types/vehicles.h"

namespace {

// Adapts the world-event hook, which passes one pointer, to the spawner's separate coordinates.
// The pointer must reach three readable floats, x, y, z; side is fixed at 0 and the spawned
// soldier is not handed back.
void SoldierBeside(const float* position) {
  auto* v = static_cast<const float*>(position);
  SpawnRunningSoldier(v[0], v[1], v[2], 0);
}
void UfoNear(SimEntity* player, int kind) { SpawnUfo(player, kind); }
// The hooks pass member before state, the setter takes state before member. Both are int, so the
// compiler would not catch a mix-up: (group, 2, 6) must arrive as state 6 for member 2.
void TroopMemberState(SimEntity* group, int member, int state) { SetTroopMemberState(group, state, member); }
void BakeRootOffset(SimEntity* e) {
  if (e) ModelBakeRootOffset(e->model);
}

// Yields 0 without running the check when AsAircraftEntity gives null; otherwise the check's
// outcome becomes 0 or 1.
int CockpitDamaged(SimEntity* e, int kind) {
  AircraftEntity* a = AsAircraftEntity(e);
  return a && CheckCockpitDamage(a, float(kind));
}

}  // namespace

// Callers reach these functions through the global hook tables, so this must run before they rely
// on them.
void InstallObjectTypes() {
  RegisterVehicleCallbacks();
  RegisterStructureCallbacks();
  RegisterFigureCallbacks();
  RegisterAircraftCallbacks();
  EntityHooks.defaultChooseNode = DefaultChooseNode;
  // The same adapter also goes into WorldEventHooks below, keeping one argument order for both
  // tables.
  EntityHooks.setTroopMemberState = TroopMemberState;
  WorldEventHooks.setSoldierState = SetSoldierState;
  WorldEventHooks.setTroopMemberState = TroopMemberState;
  WorldEventHooks.spawnRunningSoldier = SoldierBeside;
  WorldEventHooks.spawnUfo = UfoNear;
  WorldEventHooks.initTroopGroupMembers = InitTroopGroupMembers;
  WorldEventHooks.modelBakeRootOffset = BakeRootOffset;
  WorldEventHooks.writeParachuteRecord = WriteParachuteRecord;
  WorldEventHooks.buildParachuteReplica = BuildParachuteReplica;
  // What a round does to a vehicle and to a deer or parachutist.
  WeaponHooks.shakeVehicle = ShakeVehicle;
  WeaponHooks.markObjectHit = MarkFigureHit;
  // The lights of the multi-gun mounts, the rocket motor's flame and the
  // oil on the cockpit glass.
  ObjectHooks.setGunFlashLights = VehicleGunFlashLights;
  ObjectHooks.drawFlameSprites = DrawFlameSprites;
  ObjectHooks.rocketMotorBurning = RocketMotorBurning;
  AircraftEffectHooks.checkCockpitDamage = CockpitDamaged;
}
