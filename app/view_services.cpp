// The spine answers the views' questions with the rooms above the scene: the
// missions (cinema, network game, edit mode), the AI (the pilot and his
// bail-out), the radio (clock codes, the bomber test, the failed bail-out's
// call), the editor (unit names) and the front end (the overlay's
// projection).
#include "app/view_services.h"

#include "ai/pilot/gear_flaps.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/wingman_orders.h"
#include "scene/reports/radio_reports.h"
#include "core/input/key_commands.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "editor/notebook_apply.h"
#include "flight/damage/damage_services.h"
#include "flight/damage/flak.h"
#include "flight/ground/callback_object.h"
#include "flight/weapons/ordnance.h"
#include "gui/toolkit/gui_driver.h"
#include "gui/editmode/edit_mode.h"
#include "missions/files/mission_records.h"
#include "scene/commands/command_helpers.h"
#include "scene/commands/flight_commands.h"
#include "scene/views/target_window.h"
#include "scene/views/view_commands.h"
#include "scene/views/views.h"

// The owner id of a released store or a callback object (a parachute's
// pilot, a fragment's aircraft); 0 for anything else.
static uint32_t OwnerIdOf(const SimEntity* entity);

// The parachute of an object: a parachute among the local effects whose
// owner is the object, or the object itself when it is one; null when none.
static SimEntity* FindParachuteOf(SimEntity* subject);

// The player's bail-out: the parachutes still tied to the main view's
// subject let go (so the view finds the new one), then the crew leaves.
static void BailOutPlayer();

namespace {

// The item of the specific damage report a pilot gives when he cannot get
// out.
constexpr int kCannotBailOut = 3;

int IsParachuteOf(SimEntity* e, uint32_t subjectId) {
  if (!IsParachuteObject(e)) return 0;
  const auto* chute = dynamic_cast<const CallbackObject*>(e);
  return chute && (e->id == subjectId || uint32_t(chute->ownerId) == subjectId);
}

// The name of a vehicle's unit as the editor's lists give it; null when the
// unit has none, so the window falls back to the type's name.
const char* UnitName(SimEntity* group) {
  static char name[64];
  GetAggregateDisplayName(name, sizeof name, group);
  return name[0] ? name : nullptr;
}

}  // namespace

SimEntity* FindParachuteOf(SimEntity* subject) {
  if (!subject) return nullptr;
  for (SimEntity* e = FirstLocalEffect(); e; e = NextLocalEffect())
    if (IsParachuteOf(e, subject->id)) return e;
  return nullptr;
}

uint32_t OwnerIdOf(const SimEntity* entity) {
  if (const auto* store = dynamic_cast<const StoreEntity*>(entity)) return store->launcherId;
  if (const auto* object = dynamic_cast<const CallbackObject*>(entity)) return uint32_t(object->ownerId);
  return 0;
}

void BailOutPlayer() {
  if (ViewSubject)
    for (SimEntity* e = FirstEffect(); e; e = NextEffect())
      if (IsParachuteOf(e, ViewSubject->id)) static_cast<CallbackObject*>(e)->ownerId = 0;
  if (PilotBrain* pilot = PilotBrainOf(PlayerEntity)) pilot->BailOut();
}

void InstallViewServices() {
  ViewHooks.cinemaRunning = CinemaIsRunning;
  ViewHooks.pilotActive = [] { return commands::PilotActive() ? 1 : 0; };
  ViewHooks.networkGame = MissionNetworkGame;
  ViewHooks.isBomber = [](SimEntity* e) { return IsBomberType(e); };
  ViewHooks.isFlakTower = [](SimEntity* e) {
    return e && e->Category() == CategoryVehicle && e->Subtype() == SubtypeFlakTower ? 1 : 0;
  };
  // The hat as the arrow key it stands for, as the input layer read it
  // this pass.
  ViewHooks.hatArrow = [] { return GetJoystickState().hat; };
  ViewHooks.findParachute = FindParachuteOf;
  // The computer pilots' own head point (the model's PilotHead node in the
  // world), installed with them before this.
  ViewHooks.pilotHeadPoint = PilotSystemHooks.pilotHeadPosition;
  ViewHooks.bailOut = BailOutPlayer;
  ViewHooks.bailOutFailed = [] {
    if (DamageHooks.radioDamageReport) DamageHooks.radioDamageReport(PlayerEntity, kCannotBailOut);
  };
  ViewHooks.ownerId = OwnerIdOf;

  TargetWindowHooks.groupDisplayName = UnitName;
  TargetWindowHooks.clockPositionCode = [](SimEntity* from, SimEntity* to) {
    return ClockPositionToPoint(from, to ? to->position : nullptr);
  };
  ViewCommandHooks.setEditSelection = [](SimEntity* e) { EditModeState.selection = e; };
  GUIDriverServices.viewFieldOfView = [] { return ViewRecords[0].fov; };
}
