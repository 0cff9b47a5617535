// The radio slots of the rooms below: the flight model, the weapons, the
// damage model and flak, the pilot brain, the wingman orders, the airfield
// traffic and the world events speak through the radio.
#include "ai/airfield/traffic.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/wingman_orders.h"
#include "audio/audio_system.h"
#include "audio/radio/radio.h"
#include "scene/reports/radio_reports.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_event_hooks.h"
#include "flight/damage/damage_services.h"
#include "flight/damage/flak.h"
#include "flight/model/airborne.h"
#include "flight/weapons/weapon_services.h"
#include "scene/text/text_layer.h"

namespace {

// The position an aircraft had in the player's flight, living or not (a
// pilot who dies or bails out takes his channel's messages with him).
int FlightSlot(SimEntity* a) {
  // Compares pointers only, whereas PlayerFlightPosition gives -1 for a destroyed aircraft or a
  // bailed-out pilot. The third member yields 3; anything outside the first four yields -1.
  auto* flight = PlayerEntity && PlayerEntity->owningGroup ? dynamic_cast<GroupEntity*>(PlayerEntity->owningGroup)
                                                           : nullptr;
  if (!a || !flight || !flight->members) return -1;
  for (int i = 0; i < flight->memberCount && i < 4; ++i)
    if (flight->members[i] == a) return i + 1;
  return -1;
}

// Passes the address of its own parameter, which is valid only until RadioSay returns.
int SayOne(int kind, int channel, int force, int32_t argument) { return RadioSay(kind, channel, force, 1, &argument); }

}  // namespace

// The lambdas capture nothing and read PlayerEntity, Audio and GameTextLayer when called, so the
// slots can be filled before those are set and follow later changes.
void InstallRadioReports() {
  InstallRadio();
  AudioPeers.radioSay = RadioSay;
  AudioPeers.playerFlightPosition = PlayerFlightPosition;
  AudioPeers.radioReportHit = RadioReportHit;
  AudioPeers.radioReportDamage = RadioReportDamage;
  AudioPeers.radioTargetUpdate = RadioTargetUpdate;
  RadioHooks.addCaption = [](const char* text, uint32_t colour) { TextLayerAddMessage(GameTextLayer, text, colour); };
  RadioHooks.playerPosition = [] { return PlayerFlightPosition(PlayerEntity, 0); };
  RadioHooks.playerFlightAircraft = [] { return CountFlightAircraft(PlayerEntity); };

  FlightModelHooks.radioSay = [](int32_t kind, int32_t position, int32_t first, int32_t second) {
    const int32_t args[2] = {first, second};
    RadioSay(kind, position, 0, 2, args);
  };
  FlightModelHooks.playerFlightPosition = [](SimEntity* a, int32_t bombers) { return PlayerFlightPosition(a, bombers); };
  // Both values are always packed, and count tells RadioSay how many to use; it must not exceed 2,
  // the size of the array.
  WeaponHooks.radioSay = [](int kind, int speaker, int flag, int count, int item, int mild) {
    const int32_t args[2] = {item, mild};
    RadioSay(kind, speaker, flag, count, args);
  };
  WeaponHooks.playerFlightPosition = PlayerFlightPosition;
  // Bombers are allowed here, so a bomber in the player's flight gets position 8 instead of -1.
  FlakHooks.radioFlakWarning = [](SimEntity* target) { RadioSay(8, PlayerFlightPosition(target, 1), 0, 0, nullptr); };
  DamageHooks.radioDamageReport = [](SimEntity* a, int what) {
    const int32_t args[2] = {what, Audio.mildLanguage};
    RadioSay(12, PlayerFlightPosition(a, 0), 0, 2, args);
  };

  PilotHooks.reportContact = [](SimEntity* shooter, SimEntity* contact) { RadioReportContact(shooter, contact, 0, 0); };
  // The position becomes -1 once the pilot's state is PilotBailedOutState, so this has to be
  // called before that state is set.
  PilotHooks.bailOutCall = [](SimEntity* a) { SayOne(2, PlayerFlightPosition(a, 0), 0, Audio.mildLanguage); };
  // Uses FlightSlot because the pilot may already be dead or out of the aircraft, when
  // PlayerFlightPosition would no longer find his channel.
  PilotHooks.cancelRadioChannel = [](SimEntity* a) { RadioCancelChannel(FlightSlot(a)); };
  // The entity passed in is ignored: the speaker is a random living member other than the player
  // within PadlockSearchRadius, or -1 if there is none.
  PilotHooks.wingmanCall = [](SimEntity*, int kind, int subMessage) {
    SayOne(kind, PickRandomWingman(0, nullptr, 1), 0, subMessage);
  };
  WingmanOrderHooks.radioSay = [](SimEntity* speaker, int kind, int count, const int32_t* args) {
    RadioSay(kind, PlayerFlightPosition(speaker, 0), 1, count, args);
  };
  // The wing-attack call names a wingman's flight, the target and its clock.
  WingmanOrderHooks.wingAttackArguments = [](SimEntity* player, SimEntity* target, int32_t out[4]) {
    // No range test here. With no wingman left the pointer stays null, and FlightCallsignCodes
    // then fills in 1 and 1.
    SimEntity* wingman = nullptr;
    PickRandomWingman(0, &wingman, 0);
    FlightCallsignCodes(wingman, &out[0], &out[1], 0);
    out[2] = RadioEntityCategory(target);
    out[3] = ClockPositionCode(player, target);
  };

  AirfieldTrafficHooks.radioSay = RadioSay;
  // The final 1 adds the aircraft's place in its group to the flight code, unlike the wing-attack
  // call above.
  AirfieldTrafficHooks.callsignCodes = [](SimEntity* a, int32_t* squadron, int32_t* flight) {
    FlightCallsignCodes(a, squadron, flight, 1);
  };
  AirfieldTrafficHooks.channelOf = [](SimEntity* a) { return PlayerFlightPosition(a, 0); };

  // The event carries the speaker's id, so the entity is looked up only when the message is
  // spoken.
  WorldEventHooks.radioSayFromEvent = [](int32_t kind, int32_t channel, uint32_t speaker, int32_t count,
                                         const int32_t* args) {
    RadioSayFromEvent(kind, channel, FindEntity(speaker), count, args);
  };
}
