#include "core/world/player_input.h"

#include "core/input/key_commands.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_services.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"

// The player's selected target is an aircraft (0 without a target).
static int PlayerTargetIsAircraft();

// The frame's joystick axes and button 1 for a player-driven vehicle.
static int ReadPlayerDriveInput(DriveInput* input);

// The network call sign of the player's selected aircraft target; null
// when the target is no aircraft or carries no call sign.
static const char* PlayerTargetName();

namespace {

SimEntity* PlayerTarget() {
  return EntityHooks.targetWindowSubject ? EntityHooks.targetWindowSubject() : nullptr;
}

// The input layer's destinations: -1 all peers and the local queue,
// otherwise one player slot.
void PostInputEvent(int code, const void* payload, int length, int destination) {
  PostWorldEvent(length, code, payload, destination < 0 ? WorldEventAll : destination);
}

}  // namespace

int PlayerTargetIsAircraft() {
  SimEntity* target = PlayerTarget();
  return target && target->Category() == CategoryAircraft ? 1 : 0;
}

const char* PlayerTargetName() {
  const auto* a = dynamic_cast<const AircraftEntity*>(PlayerTarget());
  return a && a->mpCallSign[0] ? a->mpCallSign : nullptr;
}

int ReadPlayerDriveInput(DriveInput* input) {
  if (!input) return 0;
  JoystickStateRecord js;
  CopyJoystickState(&js);
  input->x = js.x;
  input->y = js.y;
  input->throttle = js.throttle;
  input->rudder = js.rudder;
  input->button1 = JoystickButtonState(1);
  return 1;
}

void InstallPlayerInputServices() {
  TheInputServices.playerEntityId = [] { return PlayerEntity ? static_cast<int>(PlayerEntity->id) : 0; };
  TheInputServices.playerSide = [] { return PlayerEntity ? static_cast<int>(PlayerEntity->side) : 0; };
  TheInputServices.targetIsAircraft = PlayerTargetIsAircraft;
  TheInputServices.targetName = PlayerTargetName;
  TheInputServices.postWorldEvent = PostInputEvent;
  EntityHooks.readDriveInput = ReadPlayerDriveInput;
}
