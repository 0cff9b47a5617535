// The wingman orders: to the computer pilots of the player's flight in a
// single-player game, as radio messages to every peer in a network game.
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "scene/commands/radio_commands.h"
#include "scene/views/views.h"

int32_t SpareParachutes = 0;

namespace {


// Gives -1 as the channel when no hook is installed.
int FlightChannel() {
  return RadioCommandHooks.flightVoiceChannel ? RadioCommandHooks.flightVoiceChannel(PlayerEntity) : -1;
}

int IsParachute(SimEntity* e) { return e && e->Subtype() == 0x4014; }

// The only order numbers GiveWingmanOrder passes on; a new manoeuvre order has to be added here to
// have any effect.
const int OrderNumbers[] = {OrderBugOut,    OrderTightFormation, OrderLooseFormation, OrderBreakLeft,
                            OrderBreakRight, OrderBreakHigh,     OrderBreakLow};

void Say(int kind, int channel, int count, const int32_t* args) {
  if (RadioCommandHooks.radioSay) RadioCommandHooks.radioSay(kind, channel, 1, count, args);
}
void Broadcast(int kind, int channel, int count, const int32_t* args) {
  if (RadioCommandHooks.radioBroadcast) RadioCommandHooks.radioBroadcast(kind, channel, count, args);
}

}  // namespace

// A number that is not in the table is dropped without a message. A known one goes out as a radio
// broadcast in a network game and directly to the flight otherwise, never both.
void GiveWingmanOrder(int number) {
  for (const int known : OrderNumbers) {
    if (known != number) continue;
    if (ViewNetworkGame()) {
      const int32_t arg = number;
      Broadcast(RadioKindManeuverCommand, FlightChannel(), 1, &arg);
    } else if (RadioCommandHooks.orderFlight) {
      RadioCommandHooks.orderFlight(PlayerEntity, number);
    }
    return;
  }
}

void OrderPlayerWingmenAttackTarget() {
  if (RadioCommandHooks.orderFlightToAttackTarget) RadioCommandHooks.orderFlightToAttackTarget(PlayerEntity);
}

// Broadcasts an attack on the locked target. With no target, no player or a target of the player's
// own side, the answer is a refusal with code 9 on the player's channel and nothing is broadcast.
void OrderWingmenAttack(int generic) {
  const int channel = FlightChannel();
  SimEntity* target = LockedTarget;
  if (!target || !PlayerEntity || target->side == PlayerEntity->side) {
    const int32_t args[1] = {9};
    const int me = RadioCommandHooks.playerFlightPosition ? RadioCommandHooks.playerFlightPosition(PlayerEntity, 0) : -1;
    Say(RadioKindReplyNo, me, 1, args);
    return;
  }
  // A spared parachute ends the order silently, without the refusal used above.
  if (SpareParachutes == 1 && IsParachute(target)) return;
  SimEntity* wingman = nullptr;
  if (RadioCommandHooks.pickRandomWingman) RadioCommandHooks.pickRandomWingman(0, &wingman, 0);
  // These stand as the callsign when no hook fills them in.
  int32_t squadron = 1, flight = 1;
  if (RadioCommandHooks.flightCallsignCodes) RadioCommandHooks.flightCallsignCodes(wingman, &squadron, &flight, 0);
  // The generic form names only the broad class of the target; the other adds its exact category
  // and its clock position as seen from the player.
  if (generic) {
    const int32_t broad =
        RadioCommandHooks.radioEntityBroadCategory ? RadioCommandHooks.radioEntityBroadCategory(target) : 0;
    const int32_t args[3] = {squadron, flight, broad};
    Broadcast(RadioKindWingAttackClass, channel, 3, args);
  } else {
    const int32_t category = RadioCommandHooks.radioEntityCategory ? RadioCommandHooks.radioEntityCategory(target) : 0;
    const int32_t clock =
        RadioCommandHooks.clockPositionCode ? RadioCommandHooks.clockPositionCode(PlayerEntity, target) : 0;
    const int32_t args[4] = {squadron, flight, category, clock};
    Broadcast(RadioKindWingAttack, channel, 4, args);
  }
}

// Copies the setting, so a change made later takes effect only when this is called again.
void InstallRadioCommands() {
  // The single-player attack order spares parachutes under the MildLanguage
  // setting; the network order follows the same setting.
  SpareParachutes = Settings.MildLanguage ? 1 : 0;
}
