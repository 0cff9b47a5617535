// The wingman orders: to the computer pilots of the player's flight in a
// single-player game, as radio messages to every peer in a network game.
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/wingman_orders.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "missions/waypoints/waypoints.h"
#include "scene/commands/radio_commands.h"
#include "scene/views/views.h"

int32_t SpareParachutes = 0;

namespace {

int Network() { return ViewHooks.networkGame && ViewHooks.networkGame(); }

PilotBrain* PlayerBrain() {
  auto* a = dynamic_cast<AircraftEntity*>(PlayerEntity);
  return a && a->controller ? dynamic_cast<PilotBrain*>(a->controller) : nullptr;
}

int FlightChannel() {
  return RadioCommandHooks.flightVoiceChannel ? RadioCommandHooks.flightVoiceChannel(PlayerEntity) : -1;
}

int IsParachute(SimEntity* e) { return e && e->Subtype() == 0x4014; }

struct OrderRow {
  int number;
  void (*single)(PilotBrain*);
};
const OrderRow Orders[] = {
    {OrderBugOut, OrderWingmenBugOut},
    {OrderTightFormation, OrderWingmenEngagePlayerTarget},
    {OrderLooseFormation, OrderWingmenFollowPlayerWaypoint},
    {OrderBreakLeft, OrderWingmenBreakLeft},
    {OrderBreakRight, OrderWingmenBreakRight},
    {OrderBreakHigh, OrderWingmenBreakHigh},
    {OrderBreakLow, OrderWingmenBreakLow},
};

SimEntity* LockedTargetNow() { return LockedTarget; }
SimEntity* RandomWingmanOf(SimEntity*) {
  SimEntity* w = nullptr;
  return RadioCommandHooks.pickRandomWingman && RadioCommandHooks.pickRandomWingman(0, &w, 0) != -1 ? w : nullptr;
}
int NextWaypointOf(SimEntity* e) {
  auto* a = dynamic_cast<AircraftEntity*>(e);
  return a ? GoToNextWaypoint(a) : ActionNoNextPoint;
}

void Say(int kind, int channel, int count, const int32_t* args) {
  if (RadioCommandHooks.radioSay) RadioCommandHooks.radioSay(kind, channel, 1, count, args);
}
void Broadcast(int kind, int channel, int count, const int32_t* args) {
  if (RadioCommandHooks.radioBroadcast) RadioCommandHooks.radioBroadcast(kind, channel, count, args);
}

}  // namespace

void GiveWingmanOrder(int number) {
  for (const OrderRow& row : Orders) {
    if (row.number != number) continue;
    if (Network()) {
      const int32_t arg = number;
      Broadcast(RadioKindManeuverCommand, FlightChannel(), 1, &arg);
    } else if (PilotBrain* brain = PlayerBrain()) {
      row.single(brain);
    }
    return;
  }
}

void OrderPlayerWingmenAttackTarget() {
  if (PilotBrain* brain = PlayerBrain()) OrderWingmenAttackTarget(brain);
}

void OrderWingmenAttack(int generic) {
  const int channel = FlightChannel();
  SimEntity* target = LockedTarget;
  if (!target || !PlayerEntity || target->side == PlayerEntity->side) {
    const int32_t args[1] = {9};
    const int me = RadioCommandHooks.playerFlightPosition ? RadioCommandHooks.playerFlightPosition(PlayerEntity, 0) : -1;
    Say(RadioKindReplyNo, me, 1, args);
    return;
  }
  if (SpareParachutes == 1 && IsParachute(target)) return;
  SimEntity* wingman = nullptr;
  if (RadioCommandHooks.pickRandomWingman) RadioCommandHooks.pickRandomWingman(0, &wingman, 0);
  int32_t squadron = 1, flight = 1;
  if (RadioCommandHooks.flightCallsignCodes) RadioCommandHooks.flightCallsignCodes(wingman, &squadron, &flight, 0);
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

void InstallRadioCommands() {
  if (!WingmanOrderHooks.selectedTarget) WingmanOrderHooks.selectedTarget = LockedTargetNow;
  if (!WingmanOrderHooks.pickRandomWingman) WingmanOrderHooks.pickRandomWingman = RandomWingmanOf;
  if (!WingmanOrderHooks.goToNextWaypoint) WingmanOrderHooks.goToNextWaypoint = NextWaypointOf;
  if (!WingmanOrderHooks.isParachute) WingmanOrderHooks.isParachute = IsParachute;
  // The single-player attack order spares parachutes under the MildLanguage
  // setting; the network order follows the same setting.
  SpareParachutes = Settings.MildLanguage ? 1 : 0;
}
