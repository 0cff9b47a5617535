// The wingman orders and the key handler of the radio and waypoint commands.
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/wingman_orders.h"
#include "core/base/timer.h"
#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "missions/waypoints/waypoints.h"
#include "scene/commands/radio_commands.h"
#include "scene/views/view_commands.h"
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
  int command;
  int number;  // 0: the attack orders
  void (*single)(PilotBrain*);
};
const OrderRow Orders[] = {
    {CmdBugOut, OrderBugOut, OrderWingmenBugOut},
    {CmdTightFormation, OrderTightFormation, OrderWingmenEngagePlayerTarget},
    {CmdLooseFormation, OrderLooseFormation, OrderWingmenFollowPlayerWaypoint},
    {CmdReplyYes, OrderBreakLeft, OrderWingmenBreakLeft},
    {CmdReplyNo, OrderBreakRight, OrderWingmenBreakRight},
    {CmdBreakHigh, OrderBreakHigh, OrderWingmenBreakHigh},
    {CmdBreakLow, OrderBreakLow, OrderWingmenBreakLow},
    {CmdWingAttackSpecific, 0, OrderWingmenAttackTarget},
    {CmdWingAttackGeneric, 0, nullptr},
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
int ParachuteSpared(SimEntity* e) { return SpareParachutes == 1 && IsParachute(e); }

}  // namespace

void GiveWingmanOrder(int command) {
  for (const OrderRow& row : Orders) {
    if (row.command != command) continue;
    if (Network()) {
      if (row.number) {
        const int32_t arg = row.number;
        if (RadioCommandHooks.radioBroadcast) RadioCommandHooks.radioBroadcast(RadioKindManeuverCommand, FlightChannel(), 1, &arg);
      } else {
        OrderWingmenAttack(command == CmdWingAttackGeneric);
      }
    } else if (row.single) {
      if (PilotBrain* brain = PlayerBrain()) row.single(brain);
    }
    return;
  }
}

void OrderWingmenAttack(int generic) {
  const int channel = FlightChannel();
  SimEntity* target = LockedTarget;
  if (!target || !PlayerEntity || target->side == PlayerEntity->side) {
    const int32_t args[1] = {9};
    const int me = RadioCommandHooks.playerFlightPosition ? RadioCommandHooks.playerFlightPosition(PlayerEntity, 0) : -1;
    if (RadioCommandHooks.radioSay) RadioCommandHooks.radioSay(RadioKindReplyNo, me, 1, 1, args);
    return;
  }
  if (ParachuteSpared(target)) return;
  SimEntity* wingman = nullptr;
  if (RadioCommandHooks.pickRandomWingman) RadioCommandHooks.pickRandomWingman(0, &wingman, 0);
  int32_t squadron = 1, flight = 1;
  if (RadioCommandHooks.flightCallsignCodes) RadioCommandHooks.flightCallsignCodes(wingman, &squadron, &flight, 0);
  if (!RadioCommandHooks.radioBroadcast) return;
  if (generic) {
    const int32_t broad = RadioCommandHooks.radioEntityBroadCategory ? RadioCommandHooks.radioEntityBroadCategory(target) : 0;
    const int32_t args[3] = {squadron, flight, broad};
    RadioCommandHooks.radioBroadcast(RadioKindWingAttackClass, channel, 3, args);
  } else {
    const int32_t category = RadioCommandHooks.radioEntityCategory ? RadioCommandHooks.radioEntityCategory(target) : 0;
    const int32_t clock = RadioCommandHooks.clockPositionCode ? RadioCommandHooks.clockPositionCode(PlayerEntity, target) : 0;
    const int32_t args[4] = {squadron, flight, category, clock};
    RadioCommandHooks.radioBroadcast(RadioKindWingAttack, channel, 4, args);
  }
}

void HandleRadioCommand(int key, int shift, int ctrl, int alt) {
  const bool running = !(ViewHooks.paused ? ViewHooks.paused() : TimeFactor == 0.0f);
  const bool active = ViewHooks.pilotActive ? ViewHooks.pilotActive() != 0 : PlayerEntity != nullptr;
  // Every command's key is tested, so that a release clears its latch.
  auto act = [&](int id) { return MatchCommandKey(id, key, shift, ctrl, alt) && running && active; };
  for (const OrderRow& row : Orders)
    if (act(row.command)) GiveWingmanOrder(row.command);
  if (act(CmdAirTargetPosition)) RadioRequestTargetCoordinates();
  if (act(CmdGroundTargetPosition)) RadioRequestGroundTargetCoordinates();
  if (act(CmdAirInformation)) RadioRequestTargetNet();
  if (act(CmdGroundInformation)) RadioRequestGroundTargetNet();
  if (act(CmdWaypointInfo)) ShowWaypointInfo();
  if (act(CmdNextWaypoint)) StepWaypoint(1);
  if (act(CmdPreviousWaypoint)) StepWaypoint(0);
}

void InstallRadioCommands() {
  if (!WingmanOrderHooks.selectedTarget) WingmanOrderHooks.selectedTarget = LockedTargetNow;
  if (!WingmanOrderHooks.pickRandomWingman) WingmanOrderHooks.pickRandomWingman = RandomWingmanOf;
  if (!WingmanOrderHooks.goToNextWaypoint) WingmanOrderHooks.goToNextWaypoint = NextWaypointOf;
  if (!WingmanOrderHooks.isParachute) WingmanOrderHooks.isParachute = IsParachute;
  // The single-player attack order spares parachutes under the MildLanguage
  // setting; the network order follows the same setting.
  SpareParachutes = Settings.MildLanguage ? 1 : 0;
  AddCommandKeyHandler(CommandHandlerRadio, HandleRadioCommand);
}
