// The player's words to the flight and to ground control: the wingman
// orders and the requests for enemy positions. In a
// single-player flight the orders go to the computer pilots of the player's
// flight; in a network game they become radio messages to every peer.
#pragma once

#include <cstdint>

class SimEntity;

// Radio kinds of these commands.
enum RadioCommandKind : int {
  RadioKindManeuverCommand = 13,
  RadioKindWingAttack = 16,
  RadioKindWingAttackClass = 17,
  RadioKindTargetRequest = 18,
  RadioKindReplyOk = 21,
  RadioKindReplyNo = 22,
  RadioKindGcCoordinates = 23,
  RadioKindGcNo = 24,
};
constexpr int GroundControlChannel = 6;

// Order numbers of the manoeuvre command.
enum FlightOrderNumber : int {
  OrderLooseFormation = 1,
  OrderTightFormation = 4,
  OrderBugOut = 5,
  OrderBreakLeft = 6,
  OrderBreakRight = 7,
  OrderBreakHigh = 8,
  OrderBreakLow = 9,
};

// What the commands use of the radio layer and the mission. The members
// start with the radio's own functions and the game's text layer; an empty
// member answers 0, null or -1 and says nothing.
struct RadioCommandServices {
  // Queue a radio message locally: kind, speaker channel, flag, count args.
  int (*radioSay)(int kind, int channel, int flag, int count, const int32_t* args);
  // Post a radio message to the local queue and every peer (world event
  // 0x2000D, channels 1..9 only).
  int (*radioBroadcast)(int kind, int channel, int count, const int32_t* args);
  int (*flightVoiceChannel)(SimEntity* aircraft);
  // The player's flight, the phrase codes and the contact report.
  int (*playerFlightPosition)(SimEntity* aircraft, int bomberAs8);
  int (*pickRandomWingman)(int includePlayer, SimEntity** out, int nearOnly);
  int (*countFlightAircraft)(SimEntity* entity);
  int (*countGroupVehicles)(SimEntity* entity);
  void (*flightCallsignCodes)(SimEntity* entity, int32_t* squadron, int32_t* flight, int withPosition);
  int (*radioEntityCategory)(SimEntity* entity);
  int (*radioEntityBroadCategory)(SimEntity* entity);
  int (*clockPositionCode)(SimEntity* from, SimEntity* to);
  SimEntity* (*findNearestEnemyObjective)();
  SimEntity* (*findNearestEnemyGround)();
  void (*radioReportContact)(SimEntity* speaker, SimEntity* target, int forced, int flag);
  // The text layer (the game's layer).
  void (*statusLine)(const char* text, float seconds);
  void (*addMessage)(const char* text, uint32_t colour);
  // The single-player orders to the computer pilots of the player's flight:
  // a manoeuvre order by its number and the attack on the selected target
  // (empty: no order is given).
  int (*orderFlight)(SimEntity* player, int orderNumber);
  int (*orderFlightToAttackTarget)(SimEntity* player);
};
extern RadioCommandServices RadioCommandHooks;

// 1: the attack orders leave parachutes alone (InstallRadioCommands sets it
// from the MildLanguage setting).
extern int32_t SpareParachutes;

// Reads the settings the commands follow (the parachutes of MildLanguage).
void InstallRadioCommands();

// The commands, each run by the in-flight command handler for its key while
// the simulation runs and the player's pilot is active.
//
// A wingman order by its number (1, 4, 5, 6, 7, 8, 9): to the computer
// pilots of the flight, or over the radio in a network game.
void GiveWingmanOrder(int orderNumber);
// The attack orders: over the radio (network play), or to the flight.
void OrderWingmenAttack(int generic);
void OrderPlayerWingmenAttackTarget();
void RadioRequestTargetCoordinates();
void RadioRequestGroundTargetCoordinates();
void RadioRequestTargetNet();
void RadioRequestGroundTargetNet();

// The radio's geometry, flight counts and network form (the radio reports).
#include "scene/reports/radio_reports.h"
