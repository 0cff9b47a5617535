// The pilot brain's record, its per-frame Think, loss counting, bail-out
// and the terrain look-ahead.
#include "ai/pilot/pilot_brain.h"

#include <cmath>

#include "ai/pilot/aircraft_groups.h"
#include "ai/pilot/waypoint_actions.h"
#include "ai/pilot/wingman_orders.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/world/event_dispatch.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "core/world/event_helpers.h"
#include "flight/damage/damage_model.h"
#include "flight/model/flight_records.h"

// Zero-initialised, so each slot starts as null and has to be tested before it is called.
PilotHookTable PilotHooks = {};

namespace {

constexpr int32_t StoreRocket = 0x5007;
constexpr int32_t StoreRocket262 = 0x5008;

// A station that still has the type but a count of 0 does not count as carrying it.
bool CarriesStore(SimEntity* aircraft, int32_t storeType) {
  Armament* a = aircraft ? aircraft->GetArmament() : nullptr;
  for (StoreNode* s = a ? a->stores : nullptr; s; s = s->next)
    if (s->storeType == storeType && s->count > 0) return true;
  return false;
}

bool OnTheGround(const AircraftEntity* a) { return a->onWheels != 0 || a->grounded != 0; }

}  // namespace

// Once the hook is installed it alone decides; the store stations are read only while the slot is
// empty.
bool CarriesJetRockets(SimEntity* aircraft) {
  if (PilotHooks.hasRocket262) return PilotHooks.hasRocket262(aircraft) != 0;
  return CarriesStore(aircraft, StoreRocket262);
}

bool CarriesRockets(SimEntity* aircraft) {
  if (PilotHooks.hasRockets) return PilotHooks.hasRockets(aircraft) != 0;
  return CarriesStore(aircraft, StoreRocket);
}

// There is no hook for this one: the stations are read each time, and anything left that is
// neither rocket type counts.
bool CarriesBombs(SimEntity* aircraft) {
  Armament* a = aircraft ? aircraft->GetArmament() : nullptr;
  for (StoreNode* s = a ? a->stores : nullptr; s; s = s->next)
    if (s->count > 0 && s->storeType != StoreRocket && s->storeType != StoreRocket262) return true;
  return false;
}

// The cast also gives null when the controller is of another kind or absent, so callers need only
// one test.
PilotBrain* PilotBrainOf(SimEntity* aircraft) {
  auto* a = AsAircraftEntity(aircraft);
  return a ? dynamic_cast<PilotBrain*>(a->controller) : nullptr;
}

AircraftEntity* PilotBrain::Aircraft() const { return AsAircraftEntity(controlled); }

// Without an autopilot hook the local player's aircraft counts as flown by the player.
bool PilotBrain::PlayerFlies() const {
  const bool autopilot = WorldEventHooks.playerAutopilot && WorldEventHooks.playerAutopilot() != 0;
  return IsLocalPlayerAircraft(controlled) && !autopilot;
}

void PilotBrain::Reset() {
  pilotStatus = PilotFlying;
  wantedRoll = wantedPitch = wantedRudder = wantedThrottle = wantedFlap = 0;
  controlMode = ControlSteady;
  tactic = 0;
  attackMethod = 0;
  // Think returns at once when this is 0 or less, so a new pilot starts with a large value.
  activityTimer = 999.0f;
  skill = 50;
  flakAttackerId = -1;
  landingCleared = 0;
  state = PilotPatrol;
  step = 0;
  for (int i = 0; i < 12; ++i) {
    targetIds[i] = -1;
    targetSlotValues[i] = 0;
  }
}

void PilotBrain::CountLoss() {
  AircraftEntity* a = Aircraft();
  if (!a || a->killCounted) return;
  // Set before anything is counted. Think and BailOut can both call this in the same frame, and
  // the second call must find it set.
  a->killCounted = 1;
  if (a == PlayerEntity && PilotHooks.announcePlayerKilled) PilotHooks.announcePlayerKilled(a);
  SimEntity* player = PlayerEntity;
  // With no player the share is asked for attacker -1.
  const int32_t playerId = player ? static_cast<int32_t>(player->id) : -1;
  const float credit = PilotHooks.killCreditShare ? PilotHooks.killCreditShare(a, playerId)
                                                  : GetKillCreditShare(a, playerId);
  const int32_t type = a->Subtype();
  if (PilotHooks.tallyKill) PilotHooks.tallyKill(type, credit);
  CountAircraftKill(a, credit);
}

void PilotBrain::BailOut() {
  if (PilotHooks.bailOutCall) PilotHooks.bailOutCall(controlled);
  state = PilotBailedOutState;
  step = 0;
  pilotStatus = PilotBailedOut;
  CountLoss();
  // Replaces the large starting value, so Think stops for this pilot as soon as the timer has run
  // out.
  activityTimer = 4.0f;
  if (controlled && controlled == PlayerEntity && EntityHooks.clearTargetLock) EntityHooks.clearTargetLock();
}

float PilotBrain::TerrainLookAhead() const {
  const AircraftEntity* a = Aircraft();
  if (!a) return 0;
  // The speed thresholds of the horizon are in mph, as every speed of the
  // pilot's rules (0.447 m/s to the mph).
  const float v = a->speed / 0.447f;
  const int32_t type = a->Subtype();
  // The loop below stops short of this number: 13 looks at seconds 1 to 12. A P47 at 100 m/s is at
  // 223.7 mph and gets 13.
  int horizon;
  if (type == SubtypeP38 || type == SubtypeP47 || type == SubtypeME262)
    horizon = v > 223 ? 13 : v > 190 ? 9 : v > 156 ? 7 : 6;
  else if (type == SubtypeBF109)
    horizon = v > 223 ? 15 : v > 190 ? 10 : v > 156 ? 8 : 6;
  else
    horizon = v > 223 ? 11 : v > 190 ? 8 : 6;
  // High aircraft skip the terrain samples if they will still be high in six seconds. At 2000 and
  // sinking 60 a second the forecast is 1640, so the path is checked.
  if (a->position[1] > 1700.0f && a->position[1] + 6.0f * a->velocity[1] > 1700.0f) return 0;
  float p[3] = {a->position[0], a->position[1], a->position[2]};
  // Steps the position by one second of unchanged velocity at a time. The nearest hit, at second
  // 1, returns 2, so 0 stays free to mean a clear path.
  for (int i = 1; i < horizon; ++i) {
    for (int k = 0; k < 3; ++k) p[k] += a->velocity[k];
    if (p[1] < EntityTerrainHeight(p, nullptr, a->id) + 50.0f) return static_cast<float>(i + 1);
  }
  return 0;
}

// Settles the pilot's condition and the aircraft's damage first, then lets exactly one of three
// take the controls: the canned manoeuvre, a recovery or the state routine.
void PilotBrain::Think() {
  if (activityTimer <= 0) return;
  AircraftEntity* a = Aircraft();
  if (!a) return;
  const int32_t type = a->Subtype();
  const bool bomberCrew = IsBomberType(type) || type == SubtypeC47;

  // The status test makes the message and the radio cut happen once, not in each frame after the
  // death.
  if (a->totalDamage > 150.0f && pilotStatus != PilotBailedOut && pilotStatus != PilotDead) {
    if (a == PlayerEntity && PilotHooks.statusLine) PilotHooks.statusLine("Your Pilot Has Died", 3.0f);
    if (PilotHooks.cancelRadioChannel) PilotHooks.cancelRadioChannel(a);
    pilotStatus = PilotDead;
  }

  const int damage = AssessFlightDamage(a);
  if (damage != FlightAirworthy) {
    const bool grounded = OnTheGround(a);
    // An aircraft on the ground keeps its state here, and one already destroyed or abandoned is
    // not restarted at step 0.
    if (state != PilotDestroyed && state != PilotBailedOutState && !grounded) {
      state = PilotDestroyed;
      CountLoss();
      step = 0;
    }
    // The crew jumps only from more than 45 above the ground and after a random delay. A dead
    // pilot keeps a fighter from being abandoned, while a bomber or C47 crew can still leave.
    if (damage == FlightDoomed && state != PilotBailedOutState && !(a->flags & EntityFlagPlayer) && !grounded &&
        a->position[1] - EntityTerrainHeight(a->position, nullptr, a->id) > 45.0f &&
        (bomberCrew || pilotStatus != PilotDead) && ChanceThisFrame(2.5f))
      BailOut();
  }

  // Must come before the gun and state routines, or they would reuse last frame's aim for targets
  // that have moved.
  ClearTargetFlags(enemyAircraft, TargetAimedThisFrame);
  ClearTargetFlags(friendAircraft, TargetAimedThisFrame);

  // The state routine does not run during a manoeuvre, so the scan and the guns are served here.
  // The guns come first because the manoeuvre may change the control mode.
  if (controlMode == ControlCanned) {
    ScanTargets(this, 3800.0f, 1);
    PilotRoutine guns = nullptr;
    if (type == SubtypeP51 || type == SubtypeP47)
      guns = PilotHooks.shortRangeFighterGuns;
    else if (IsBomberType(type))
      guns = type == SubtypeAR234 ? nullptr : PilotHooks.gunners;
    else
      guns = PilotHooks.fighterGuns;
    if (guns) guns(this);
    RunCannedManeuver();
    return;
  }
  // Recover picks the next mode itself, so the state routine stays out until the recovery lets go.
  if (controlMode == ControlTerrainPullUp || controlMode == ControlUnload) {
    Recover();
    return;
  }
  if (state >= 0 && state < PilotStateCount && PilotHooks.state[state]) PilotHooks.state[state](this);
}

void InstallPilotBrainServices() {
  // A lost aircraft's credit and, for the player's, the network's death line.
  PilotHooks.killCreditShare = [](SimEntity* victim, int32_t attacker) { return GetKillCreditShare(victim, attacker); };
  PilotHooks.announcePlayerKilled = [](SimEntity*) { AnnouncePlayerKilled(); };
  // The wingmen told to attack a class of ground targets look for it within
  // the order's radius.
  WingmanOrderHooks.scanGroundTargetsOfClass = ScanGroundTargetsOfClass;
}
