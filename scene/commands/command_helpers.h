// Small helpers the command files share: the player's aircraft, the network
// flag, sounds, status texts and messages through their slots.
#pragma once

#include <ctime>

#include "core/input/joystick.h"
#include "core/text/command_line.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "flight/model/flight_records.h"
#include "flight/weapons/weapon_services.h"
#include "scene/commands/command_hooks.h"
#include "scene/text/text_layer.h"

namespace commands {

inline AircraftEntity* Player() { return PlayerEntity ? AsAircraftEntity(PlayerEntity) : nullptr; }
inline bool InNetworkPlay() { return NetworkGame != 0; }

inline void Play(int effect) {
  if (FlightCommandHooks.playEffect) FlightCommandHooks.playEffect(effect, PlayerEntity);
}
inline void Status(int id, float seconds) { SetStatusText(id, seconds); }
inline void StatusLine(const char* text, float seconds) { TextLayerSetStatusLine(GameTextLayer, text, seconds); }
inline void Message(const char* text) { TextLayerAddMessage(GameTextLayer, text, CommandMessageColour); }
inline void Call(void (*slot)()) {
  if (slot) slot();
}
inline int Ask(int (*slot)()) { return slot ? slot() : 0; }

// The joystick has a throttle axis: the keyboard throttle and the presets
// leave the throttle to it.
inline bool ThrottleAxisPresent() { return (Joysticks.roleMask & RoleThrottle) != 0; }
// The wall clock of the ammunition lines (seconds).
inline int32_t WallSeconds() {
  return static_cast<int32_t>(WeaponHooks.wallClock ? WeaponHooks.wallClock() : std::time(nullptr));
}

// The pilot of the player's aircraft is aboard and alive (a player without
// a pilot brain counts as active).
inline bool PilotActive() {
  AircraftEntity* a = Player();
  if (!a) return false;
  PilotController* pilot = PilotOf(a);
  return !pilot || pilot->IsActive();
}

}  // namespace commands
