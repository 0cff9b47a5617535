// The revival: a destroyed or crashed player back in the air, repaired and
// re-armed, at most 8000 units up and at least 170 above the ground, within
// the mission's allowance of revives.
#include <cmath>
#include <cstdio>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity_models.h"
#include "core/world/event_helpers.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "flight/damage/damage_model.h"
#include "flight/ground/wheels.h"
#include "flight/model/airborne.h"
#include "flight/model/attitude.h"
#include "flight/model/fuel.h"
#include "scene/commands/command_helpers.h"
#include "scene/commands/flight_commands.h"
#include "scene/effects/particles.h"
#include "scene/views/views.h"

using namespace commands;

namespace {

constexpr float ReviveSpeed = 130.0f;
constexpr float ReviveCeiling = 8000.0f;
constexpr float ReviveGroundClearance = 170.0f;
constexpr float RevivePitch = 0.17f;
constexpr float ReviveAlphaDegrees = 5.0f;
constexpr float DamageGuardSeconds = 0.5f;
// Allowances from this value up are announced as unlimited.
constexpr int UnlimitedRevives = 1000;
// The motion word of the ground contact code that says the crash went off.
constexpr int CrashLatchWord = 0;

// Returns a reference, so the increment in RevivePlayer lands in the hooked counter when there is
// one and in the local one otherwise.
int32_t& RevivesUsed() {
  return FlightCommandHooks.revivesUsed ? *FlightCommandHooks.revivesUsed : FlightCommands.revivesUsed;
}
// Without a hook the allowance is 0, which refuses every single-player revival unless the
// PlayerRevive setting is on.
int32_t ReviveAllowance() { return FlightCommandHooks.reviveAllowance ? *FlightCommandHooks.reviveAllowance : 0; }

// A shift of 500 to 1500 units either way, so revived players do not meet
// in one spot.
float NetworkShift() {
  // The draws 6 to 10 of 10 choose the positive side, so both directions are equally likely.
  bool plus = RandomOneToN(10) > 5;
  float d = 500.0f + RandomFloat(1000.0f);
  return plus ? d : -d;
}

// Velocity along the flight path at alpha above the nose (no sideslip):
// speed x (cos alpha x nose - sin alpha x up), from heading, pitch, roll.
void SetPathVelocity(AircraftEntity* a) {
  const float alpha = ReviveAlphaDegrees * 0.0174533f;
  const float sPsi = std::sin(a->yaw), cPsi = std::cos(a->yaw);
  const float sTh = std::sin(a->pitch), cTh = std::cos(a->pitch);
  const float sPhi = std::sin(a->roll), cPhi = std::cos(a->roll);
  const float nose[3] = {sPsi * cTh, sTh, cPsi * cTh};
  // This is the up axis negated, so adding sin alpha times it below subtracts the up part. With
  // the wings level the path climbs at pitch minus alpha: 0.17 - 0.087 = 0.083 rad, which at speed
  // 130 is a climb of about 10.7.
  const float down[3] = {cPhi * sTh * sPsi - sPhi * cPsi, -cPhi * cTh, cPhi * sTh * cPsi + sPhi * sPsi};
  for (int i = 0; i < 3; ++i)
    a->velocity[i] = a->speed * (std::cos(alpha) * nose[i] + std::sin(alpha) * down[i]);
}

// Expects the count with the present revival already included. A network game posts a chat line to
// everyone and shows no status line.
void ReviveMessage(int32_t used, int32_t allowed) {
  const char* times = used == 1 ? "time" : "times";
  char text[128];
  if (InNetworkPlay()) {
    // Four bytes for the player's id, then 128 for the text.
    uint8_t chat[132] = {};
    SetEventWord(chat, 0, static_cast<int32_t>(PlayerEntity->id));
    std::snprintf(reinterpret_cast<char*>(chat + 4), 128, "Player has revived %d %s. Unlimited revives remain.\n",
                  used, times);
    PostWorldEvent(sizeof chat, EventChatLine, chat, WorldEventAll);
    return;
  }
  if (Settings.PlayerRevive || allowed >= UnlimitedRevives) {
    std::snprintf(text, sizeof text, "You have revived %d %s. Unlimited revives remain.\n", used, times);
  } else {
    // With 3 allowed and 2 used the line ends in "1 revive remains."; with 1 used it ends in "2
    // revives remain."
    int left = allowed - used;
    if (left < 0) left = 0;
    std::snprintf(text, sizeof text, "You have revived %d %s. %d revive%s.\n", used, times, left,
                  allowed - used == 1 ? " remains" : "s remain");
  }
  StatusLine(text, 4);
}

// Eight words: id, height, the velocity in words 2 to 4, then yaw, pitch and roll. Of the position
// only the height is sent. Call it once the new motion and attitude are final, since it copies
// them as they stand.
void PostRevived(const AircraftEntity* a) {
  uint8_t p[32];
  SetEventWord(p, 0, static_cast<int32_t>(a->id));
  SetEventFloat(p, 1, a->position[1]);
  for (int i = 0; i < 3; ++i) SetEventFloat(p, 2 + i, a->velocity[i]);
  SetEventFloat(p, 5, a->yaw);
  SetEventFloat(p, 6, a->pitch);
  SetEventFloat(p, 7, a->roll);
  PostWorldEvent(32, EventAircraftRevived, p, WorldEventPeers);
}

}  // namespace

// Works in a fixed order: permission, clean-up of the old wreck, new position, attitude and
// velocity, repair and re-arming, then messages, view and network state. The later steps read what
// the earlier ones set.
void RevivePlayer() {
  AircraftEntity* a = Player();
  if (!a) return;
  int32_t& used = RevivesUsed();
  const int32_t allowed = ReviveAllowance();
  // Network games and the PlayerRevive setting skip the allowance. The test comes before any
  // change, so a refused revival leaves the aircraft as it was.
  if (!InNetworkPlay() && !Settings.PlayerRevive && used >= allowed) {
    Message(allowed == 0 ? "No Revives Allowed In This Mission\n" : "No Revives Left\n");
    return;
  }

  if (FlightCommandHooks.stopEntityEffects) FlightCommandHooks.stopEntityEffects(a);
  // Kept across the model binding so that the aircraft stays on its side whatever the binding
  // writes there.
  const int32_t side = a->side;
  BindEntityModel(a, 1);
  a->side = side;

  a->killCounted = 0;
  a->lastAttacker = a->previousAttacker = -1;
  if (a->killCount > 0) a->killCount -= 1;
  ReviveCountdown = DamageGuardSeconds;
  a->motionWords[CrashLatchWord] = 0;
  FreeTimedEffects(&a->timedEffects);

  // A factor of 0 is left alone, so a stopped clock stays stopped; any other factor returns to
  // normal speed.
  if (TimeFactor != 0.0f) TimeFactor = 1.0f;
  TouchdownArmed = 1;
  used += 1;
  // A revived player has no chance at the UFO for the rest of the mission.
  PlayerUsedRevive = 1;
  a->hitMarker = -1.0f;

  a->speed = ReviveSpeed;
  // The order matters: ceiling first, then the network shift, then the terrain height at the
  // shifted spot. The clearance comes last and wins over the ceiling, so over ground at 7900 the
  // aircraft starts at 8070.
  if (a->position[1] > ReviveCeiling) a->position[1] = ReviveCeiling;
  if (InNetworkPlay()) {
    a->position[0] += NetworkShift();
    a->position[2] += NetworkShift();
  }
  const float ground = EntityTerrainHeight(a->position, nullptr, a->id);
  if (a->position[1] < ground + ReviveGroundClearance) a->position[1] = ground + ReviveGroundClearance;

  a->pitch = RevivePitch;
  a->roll = 0;
  if (a->flightState) {
    a->flightState->alpha = ReviveAlphaDegrees;
    a->flightState->beta = 0;
    a->flightState->rollRate = a->flightState->pitchRate = a->flightState->yawRate = 0;
  }
  // Needs speed, yaw, pitch and roll already set, and uses the same 5 degrees of alpha as the
  // flight state, so that velocity and attitude agree from the first step.
  SetPathVelocity(a);
  for (float& r : a->rates) r = 0;

  a->motionModel = MotionAirborne;
  ResetAttitudeQuaternion(a);
  RepairAircraft(a);
  ResetSmokeStart(a);
  if (Armament* arms = a->armament) {
    // The sum is taken last so that it counts the refilled guns and stores.
    arms->ReloadGuns();
    arms->ResetStores();
    arms->SumAmmo();
  }
  if (a->flightState) a->flightState->indicatedAirspeed = a->speed;
  if (FlightCommandHooks.resetPilotBrain) FlightCommandHooks.resetPilotBrain(a);

  a->ResetControlState();
  a->onWheels = 0;
  a->grounded = 0;
  InitInternalFuel(a, a->Subtype());
  InitDropTankFuel(a);
  Call(FlightCommandHooks.updatePopupInstruments);

  ReviveMessage(used, allowed);
  PostRevived(a);
  Play(SoundCtrlSwitch);

  // A player already in the view without a cockpit keeps it. Others are put in the cockpit, then
  // moved to the forward view if the 3D cockpit is off.
  if (ViewRecords[0].mode != ViewForwardNoCockpit) {
    SetViewMode(0, ViewCockpit);
    if (Cockpit3DOn == 0) SetViewMode(0, ViewForwardNoCockpit);
  }
  HeadPitch = HeadYaw = 0;
  Padlock = false;
  ResetAttitudeFromAngles(&HeadAttitude, 0, 0, 0);

  // Left until the new position and velocity are in place, so the network motion does not restart
  // from the wreck's.
  if (a->netMotion && FlightCommandHooks.netMotionStateReset) FlightCommandHooks.netMotionStateReset(a);
  Call(FlightCommandHooks.requestSoundRescan);
}
