// Registration of the aircraft types' callbacks.
#include "objects/aircraft/aircraft_callbacks.h"

#include "core/world/armament.h"
#include "objects/aircraft/aircraft_parts.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/render/render_services.h"

namespace {
void VehicleMuzzleFlash(SimEntity* vehicle, GunNode* gun, float scale) {
  // A null gun draws nothing.
  if (gun) DrawMuzzleFlash(vehicle, gun->gunId, scale);
}
}  // namespace

void RegisterAircraftCallbacks() {
  RegisterFighterCallbacks();
  RegisterBomberCallbacks();
  // The hook is filled just when it is still empty, so a muzzle flash installed before this call
  // is kept and a repeated call changes nothing here.
  if (!ObjectHooks.drawMuzzleFlash) ObjectHooks.drawMuzzleFlash = VehicleMuzzleFlash;
}
