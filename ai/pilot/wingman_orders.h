// The orders the player gives the other members of the flight over the
// radio, and what each member does and answers. The in-flight key commands
// call these with the player's pilot brain in a single-player game.
//
// Radio calls go through WingmanOrderHooks.radioSay (flag 1): the player's
// order is kind 13 (manoeuvre command), a member answers kind 21 (yes) or
// kind 22 (no), each on the speaker's own flight-position channel.
#pragma once

#include <cstdint>

class PilotBrain;
class SimEntity;

struct WingmanOrderHookTable {
  // One radio call by `speaker` with its arguments (empty: silent).
  void (*radioSay)(SimEntity* speaker, int kind, int argCount, const int32_t* args);
  // Moves the aircraft to its next waypoint: 3 at a land waypoint, 12 at
  // the end of the set (empty: the waypoints stay).
  int (*goToNextWaypoint)(SimEntity* aircraft);
  // The target of the player's target window, or null.
  SimEntity* (*selectedTarget)();
  // A random other member of the player's flight, or null.
  SimEntity* (*pickRandomWingman)(SimEntity* player);
  // The four arguments of the player's wing-attack call: squadron code and
  // flight number of a wingman, the radio category of the target and its
  // clock position from the player (empty: zeros).
  void (*wingAttackArguments)(SimEntity* player, SimEntity* target, int32_t out[4]);
  // The target class (0..8) of a vehicle type, and the scan of the ground
  // targets of a class within `miles` (empty: class 0, no scan).
  int (*targetClassOf)(int32_t vehicleType);
  void (*scanGroundTargetsOfClass)(PilotBrain* brain, int targetClass, float miles);
  // True for a parachute (empty: nothing is one).
  int (*isParachute)(SimEntity* entity);
};
extern WingmanOrderHookTable WingmanOrderHooks;

// Radio kinds of the orders and replies.
constexpr int RadioManeuverCommand = 13;
constexpr int RadioReplyOk = 21;
constexpr int RadioReplyNo = 22;
constexpr int RadioWingAttack = 16;

void OrderWingmenBugOut(PilotBrain* player);
void OrderWingmenFollowPlayerWaypoint(PilotBrain* player);
void OrderWingmenEngagePlayerTarget(PilotBrain* player);
void OrderWingmenAttackTarget(PilotBrain* player);
void OrderWingmenBreakHigh(PilotBrain* player);
void OrderWingmenBreakLow(PilotBrain* player);
void OrderWingmenBreakLeft(PilotBrain* player);
void OrderWingmenBreakRight(PilotBrain* player);

// The orders of the in-flight keys to the flight of `player`, when a pilot
// brain flies it. A manoeuvre order goes by its number, which is also its
// radio sub-message: 1 follow the player's waypoint, 4 engage the player's
// target, 5 bug out, 6 break left, 7 right, 8 high, 9 low. 1 when given; 0
// for no such order or no pilot brain.
int OrderFlightOf(SimEntity* player, int orderNumber);
// The attack on the selected target by the flight of `player`: 1 when
// given, 0 without a pilot brain.
int OrderFlightOfToAttackTarget(SimEntity* player);

// The AI's own answers to two of the hooks: a random other aircraft of the
// player's flight (null when he flies alone), and the parachute test.
SimEntity* RandomFlightMate(SimEntity* player);
int IsParachuteObject(SimEntity* entity);
