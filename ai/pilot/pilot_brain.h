// The computer pilot of one aircraft: its record, the state machine that
// Think runs once per frame, the steering primitives that turn a steering
// point, a target speed or a canned manoeuvre into the control wants, and
// the two recoveries (terrain pull-up, angle-of-attack unload).
//
// The brain flies only through the wants of PilotController (wantedRoll,
// wantedPitch, wantedRudder, wantedThrottle, wantedFlap), which the flight
// model reads every motion sub-step; it never moves the aircraft itself.
// Ranges: roll and pitch -250..250 (positive rolls right, pulls), rudder
// -200..200 in the air and -250..250 on the ground, throttle -255 full
// power .. +255 idle.
//
// The state routines, the gun routines and the calls into the weapons,
// radio, results and view code that belong to later work are slots of
// PilotHooks; an empty slot does nothing.
#pragma once

#include <cstdint>

#include "ai/pilot/target_lists.h"
#include "core/world/entity_services.h"

class SimEntity;
class AircraftEntity;
class PilotBrain;

// The brain's state word.
enum PilotState : int32_t {
  PilotTakeOff = 1,
  PilotReturnToBase = 2,
  PilotOnGround = 3,
  PilotPatrol = 4,
  PilotTurnFight = 7,
  PilotEnergyFight = 8,
  PilotEngage = 11,
  PilotStrike = 12,
  PilotGroundAttack = 13,
  PilotDestroyed = 14,
  PilotBailedOutState = 15,
  PilotRocketAttack = 16,
  PilotFreePatrol = 17,
};
constexpr int PilotStateCount = 18;

// The pilot's condition.
enum PilotStatusValue : int32_t { PilotBailedOut = 0, PilotDead = 2, PilotFlying = 3 };

// controlMode.
enum PilotControlMode : int32_t {
  ControlSteady = 1,
  ControlCorrecting = 2,
  ControlCanned = 4,
  ControlTerrainPullUp = 5,
  ControlUnload = 6,
};

// One row of the canned manoeuvre table.
struct CannedManeuver {
  float rollToGo;   // radians
  float pitchToGo;  // radians
  float timeLimit;  // seconds
  int32_t id;
  int32_t chain;
  int32_t decay;
};
constexpr int CannedManeuverRows = 19;
extern const CannedManeuver CannedManeuverTable[CannedManeuverRows];
// The heading turn: its time field holds the wanted heading.
constexpr int32_t HeadingTurnRow = 17;

using PilotRoutine = void (*)(PilotBrain* brain);

// What the pilot reaches of the later AI work, the weapons, the radio, the
// results and the views. Filled at start-up by their owners.
struct PilotHookTable {
  // The routine of each state (patrol, engage, combat ...), by state word.
  PilotRoutine state[PilotStateCount];
  // Gun routines: short-range fighters (P51, P47), other fighters, and the
  // gunners of a bomber.
  PilotRoutine shortRangeFighterGuns;
  PilotRoutine fighterGuns;
  PilotRoutine gunners;
  // Raises the flaps (empty: the flap setting goes straight to 0).
  PilotRoutine raiseFlaps;

  // Weapons. Empty store tests look at the store stations themselves.
  int (*hasRocket262)(SimEntity* aircraft);
  int (*hasRockets)(SimEntity* aircraft);
  void (*jettisonStores)(SimEntity* aircraft);
  void (*armRocketPair)(SimEntity* aircraft);
  void (*releaseStores)(SimEntity* aircraft);
  // Fires the guns whose trigger is set.
  void (*fireGuns)(SimEntity* aircraft);
  // Waypoints: the point and speed (mph) the aircraft's route asks for now
  // (empty: the steering point and speed stay as they are).
  void (*waypointTarget)(AircraftEntity* aircraft, float* position, float* speed);
  // The collision shape row of an aircraft type (its first value is the
  // contact radius); the collision code installs the same source as for
  // the flight model. Empty: no radius.
  const float* (*shapeRow)(int32_t subtype);
  // Share of the kill of `victim` owed to `attackerId` (empty: the damage
  // model's share from the victim's two last-attacker slots).
  float (*killCreditShare)(SimEntity* victim, int32_t attackerId);

  // Radio: first contact with an enemy; the pilot bailing out (mild
  // language 0 or 1); silence the aircraft's flight-position channel; a
  // wingman's warning to the player (kind 4, sub-message 1 or 6).
  void (*reportContact)(SimEntity* shooter, SimEntity* contact);
  void (*bailOutCall)(SimEntity* aircraft);
  void (*cancelRadioChannel)(SimEntity* aircraft);
  void (*wingmanCall)(SimEntity* player, int kind, int subMessage);

  // Results and the views.
  void (*tallyKill)(int32_t type, float credit);
  void (*announcePlayerKilled)(SimEntity* aircraft);
  void (*statusLine)(const char* text, float seconds);
};
extern PilotHookTable PilotHooks;

class PilotBrain : public PilotController {
 public:
  PilotBrain() { Reset(); }
  void Think() override;
  void Attach(SimEntity*) override {}  // nothing of its own

  // Flying, wants neutral, control mode 1, patrol, skill 50, every target
  // slot -1: a new or revived pilot.
  void Reset();
  // The crew leaves the aircraft: state 15, status 0, the loss counted.
  void BailOut();
  // 0 when the predicted path is clear of the ground, else the second
  // (plus one) at which it comes within 50 of it.
  float TerrainLookAhead() const;

  // Steering primitives. gLimit is the load factor PursueToPoint holds to;
  // SteerToPoint takes a value it does not use.
  void SteerToPoint(float unused = 3.0f);
  void PursueToPoint(float gLimit);
  void LeadSteeringPoint();
  void HoldTargetSpeed();
  void StartCannedManeuver(int row);
  void RunCannedManeuver();
  void TurnToHeadingManeuver();
  void Recover();

  // The aircraft flown, or null.
  AircraftEntity* Aircraft() const;
  // The player's aircraft while the player flies it (autopilot off).
  bool PlayerFlies() const;

  int32_t skill = 50;
  int32_t controlMode = ControlSteady;
  int32_t tactic = 0;
  float rollToGo = 0, pitchToGo = 0, timeLeft = 0;
  int32_t maneuverRow = 0, chainFlag = 0, decayFlag = 0;
  int32_t targetIds[12];
  uint32_t targetSlotValues[12];
  int32_t flakAttackerId = -1;
  int32_t groundTargetClass = 0;
  int32_t groundSearchRadius = 0;
  int32_t attackMethod = 0;
  int32_t airbaseIndex = -1;
  int32_t legIndex = 0;
  int32_t parkingSlot = 0;
  int32_t landingCleared = 0;
  float steerPoint[3] = {0, 0, 0};  // world point to fly to (x, height y, z)
  float targetSpeed = 0;            // wanted speed, miles per hour
  float bestMissDistance = 0;

 // Counts the loss of the aircraft once (its KillCounted word).
  void CountLoss();

 private:
  // Terrain and angle-of-attack checks of the steering routines: true when
  // a recovery took the frame.
  bool RecoveryTakesOver(bool pursuit);
};

// The pilot brain of an aircraft, or null.
PilotBrain* PilotBrainOf(SimEntity* aircraft);

// Store tests through the weapons' slots, or from the store stations when
// a slot is empty: jet rockets (0x5008), rockets (0x5007).
bool CarriesJetRockets(SimEntity* aircraft);
bool CarriesRockets(SimEntity* aircraft);
// Any store aboard that is not a rocket: bombs, drop tanks.
bool CarriesBombs(SimEntity* aircraft);

// Fills the pilots' slots that the flight's damage model and the world
// events answer: the kill credit, the player's death announcement and the
// wingmen's scan for ground targets of a class.
void InstallPilotBrainServices();
