// The systems of the player's aircraft: gear and flaps with their chance of
// jamming once their parts are damaged, wheel brakes, engines, the
// autopilot, auto-trim, methanol boost, stores and the throttle presets.
#include <ctime>

#include "core/base/random.h"
#include "core/input/force_feedback.h"
#include "core/input/key_commands.h"
#include "core/text/settings.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "flight/damage/damage_kinds.h"
#include "flight/ground/ballistic.h"
#include "flight/ground/slide.h"
#include "flight/ground/wheels.h"
#include "flight/model/controls.h"
#include "flight/weapons/weapon_services.h"
#include "scene/commands/command_helpers.h"
#include "scene/commands/flight_commands.h"
#include "scene/views/views.h"

// The control-state event of the player's aircraft (gear lever and flaps)
// to the peers.
static void PostControlState();

using namespace commands;

namespace {

// Damage kinds of ApplyAircraftDamage for the main legs and the flaps.
constexpr int KindLeftGear = 14, KindRightGear = 15, KindLeftFlap = 20, KindRightFlap = 21;
// Bits set in lostPartMask when a gear or flap move fails for good.
constexpr uint32_t GearJamBit = 0x8000, FlapJamBit = 0x1000000;
// Speeds (units/s) of the flap steps: below the first the flaps go from up
// straight to take-off; above the second they stay where they are.
constexpr float CombatFlapSpeed = 27.0f, FlapRedlineSpeed = 73.8f;

// The hook is optional, so without one the strain is silent. Callers pass flags taken from the
// damage before this move's strain was added.
void StressSound(AircraftEntity* a, bool leftWhole, bool rightWhole) {
  if (FlightCommandHooks.playStressEffect)
    FlightCommandHooks.playStressEffect(SoundMetalRip, a, leftWhole ? 1 : 0, rightWhole ? 1 : 0);
}

// Steps 1 and 2 of a flap move: the strain on damaged flaps and the jam.
// True when the flaps jammed.
bool FlapsJam(AircraftEntity* a) {
  // Both values are read before the strain below is applied, so this move is judged by earlier
  // damage and the new damage counts from the next move on.
  float left = a->componentDamage[DamageLeftFlap], right = a->componentDamage[DamageRightFlap];
  float e = MoveFailureChance(left, right);
  if (e > 0) {
    ApplyAircraftDamage(a, KindLeftFlap, 2.0f + RandomFloat(5.0f));
    ApplyAircraftDamage(a, KindRightFlap, 2.0f + RandomFloat(5.0f));
    StressSound(a, left < 95.0f, right < 95.0f);
  }
  // With e at 0 this cannot succeed, so flaps below the damage threshold do not jam.
  if (RandomFloat(1.0f) < e) {
    Status(18, 3);
    a->lostPartMask |= FlapJamBit;
    return true;
  }
  return false;
}

// Needs a ready device, the general force feedback setting and the flight model setting together;
// callers test it before they touch TheForceEffects.
bool ForceFeedbackForFlight() {
  return ForceFeedbackReady() && Settings.UseForceFeedback && Settings.FFFlightModel;
}

void FlapMoved() {
  Play(SoundFlapsExtend);
  Play(SoundCtrlDial);
}

}  // namespace

float MoveFailureChance(float a, float b) {
  float e = 0.000075f * (a * a + b * b);
  return e < 0.25f ? 0.0f : e;
}

// Sends three words, 12 bytes in all: aircraft id, gear lever and flap setting. The size passed to
// PostWorldEvent must match the payload if a word is added.
void PostControlState() {
  AircraftEntity* a = Player();
  if (!a) return;
  uint8_t payload[12];
  SetEventWord(payload, 0, static_cast<int32_t>(a->id));
  SetEventWord(payload, 1, a->gearLever);
  SetEventWord(payload, 2, a->flapSetting);
  PostWorldEvent(12, EventControlState, payload, WorldEventPeers);
}

void ToggleGear() {
  AircraftEntity* a = Player();
  if (!a) return;
  float left = a->componentDamage[DamageLeftGear], right = a->componentDamage[DamageRightGear];
  AircraftMotionFn m = a->motionModel;
  // An aircraft without a motion model is treated like one on the ground. The knock is heard only
  // while at least one leg is below 100 damage.
  if (!m || m == MotionOnWheels || m == MotionBallistic || m == MotionGroundSlide) {
    // On the ground or a wreck: the lever does not move.
    if (left < 100.0f || right < 100.0f) Play(SoundGearHit);
    return;
  }
  float e = MoveFailureChance(left, right);
  // Strain is applied before the outcome is drawn, so even a move that succeeds wears damaged legs
  // further.
  if (e > 0) {
    ApplyAircraftDamage(a, KindLeftGear, 1.0f + RandomFloat(2.5f));
    ApplyAircraftDamage(a, KindRightGear, 1.0f + RandomFloat(2.5f));
    StressSound(a, left < 100.0f, right < 100.0f);
  }
  if (RandomFloat(1.0f) >= e) {
    a->gearLever = a->gearLever == 0 ? 1 : 0;
    Play(SoundCtrlLever);
    Status(a->gearLever == 1 ? 3 : 4, 3);
    PostControlState();
    return;
  }
  Status(8, 3);
  // The lever keeps its position after a failure. Only a failed move from 0 marks the gear as
  // jammed; a failed move back from 1 leaves the mask alone.
  if (a->gearLever == 0) a->lostPartMask |= GearJamBit;
}

// Steps the flaps through 0, 7, 20 and 40. At 50 units/s three calls give 7, 20 and 40; at 20
// units/s the first call goes straight to 20. A jam ends the call before any step or event.
void ExtendFlaps() {
  AircraftEntity* a = Player();
  if (!a || FlapsJam(a)) return;
  const float v = a->speed;
  switch (a->flapSetting) {
    case 0:
      if (v < CombatFlapSpeed) {
        a->flapSetting = 20;
        Status(12, 3);
      } else {
        a->flapSetting = 7;
        Status(11, 3);
      }
      FlapMoved();
      break;
    case 7:
    case 20:
      // The redline holds only for steps from 7 or 20; from 0 the flaps still go to 7 at any
      // higher speed.
      if (v > FlapRedlineSpeed) {
        Status(16, 3);
        break;
      }
      a->flapSetting = a->flapSetting == 7 ? 20 : 40;
      Status(a->flapSetting == 20 ? 12 : 13, 3);
      FlapMoved();
      break;
    case 40: Status(14, 3); break;
    default: break;
  }
  // Reached also when the setting stayed the same, at the redline or at 40, so peers then receive
  // the unchanged state.
  PostControlState();
}

void RetractFlaps() {
  AircraftEntity* a = Player();
  if (!a || FlapsJam(a)) return;
  // Any extended setting goes to 0 in one step, without a speed limit. The strain and jam draw in
  // FlapsJam comes first, even when the flaps are already at 0.
  if (a->flapSetting != 0) {
    a->flapSetting = 0;
    Play(SoundFlapsRetract);
    Play(SoundCtrlDial);
    Status(10, 3);
  } else {
    Status(15, 3);
  }
  PostControlState();
}

void ToggleBrakes() {
  AircraftEntity* a = Player();
  if (!a || !a->flightState || a->gearLever == 0) return;
  FlightState& f = *a->flightState;
  // One brake on is enough to count as braking, so the toggle then releases both and drops their
  // pressure at once. Switching on sets only the flags.
  if (f.leftBrakeOn || f.rightBrakeOn) {
    f.leftBrakeOn = f.rightBrakeOn = 0;
    f.leftBrakePressure = f.rightBrakePressure = 0;
    Status(28, 3);
  } else {
    f.leftBrakeOn = f.rightBrakeOn = 1;
    Status(27, 3);
  }
}

void TogglePlayerEngines() {
  AircraftEntity* a = Player();
  if (!a) return;
  // Each engine flips on its own, which relies on running being 0 or 1. The limit of 4 holds even
  // if engineCount is larger.
  for (int i = 0; i < a->engineCount && i < 4; ++i) a->engines[i].running = 1 - a->engines[i].running;
  StartBuffet(a, 2.0f, 0.002f, 2.0f, 1);
  // The first engine, read after the flip, decides the message and whether the engine effect
  // starts; engineCount only picks between the two pairs of messages.
  const bool firstRunning = a->engines[0].running != 0;
  if (ForceFeedbackForFlight() && firstRunning) TheForceEffects->StartSlot(TheForceStick->GetDevice(), FFSlotEngine);
  if (a->engineCount <= 1)
    Status(firstRunning ? 21 : 22, 3);
  else
    Status(firstRunning ? 23 : 24, 3);
  Play(SoundEngineOneShot);
}

void AutoPilotToggle() {
  AutopilotOn = AutopilotOn ? 0 : 1;
  // The hook runs after the flip and AutopilotOn is tested again below, so a hook that clears it
  // leads into the switch-off branch.
  Call(FlightCommandHooks.autopilotTakeoffCheck);
  if (AutopilotOn) {
    Status(29, 2);
    // The springs the autopilot drives get full gain (the device holds it
    // to 100 percent).
    if (ForceFeedbackForFlight()) {
      TheForceEffects->SetGain(9000, FFSlotXSpring);
      TheForceEffects->SetGain(9000, FFSlotYSpring);
    }
  } else {
    if (ForceFeedbackForFlight()) {
      // Offset, positive and negative coefficient and saturation, dead band.
      const int32_t condition[6] = {0, 10000, 10000, 10000, 10000, 0};
      // Gives both springs the same symmetric condition, centred and without a dead band.
      TheForceEffects->SetParams(sizeof condition, condition, FFSlotXSpring);
      TheForceEffects->SetParams(sizeof condition, condition, FFSlotYSpring);
    }
    Status(30, 2);
  }
  Play(SoundCtrlSwitch);
}

// Only 0 and 1 are switched; any other value of AssistedControlsOn stays as it is, with no message
// or sound.
void ToggleStability() {
  if (AssistedControlsOn == 1) {
    AssistedControlsOn = 0;
    Status(32, 2);
  } else if (AssistedControlsOn == 0) {
    AssistedControlsOn = 1;
    Status(31, 2);
  } else {
    return;
  }
  Play(SoundCtrlKnob);
}

void ToggleMethanol() {
  AircraftEntity* a = Player();
  // The reserve must be above zero for switching off as well as on.
  if (!a || a->Subtype() != SubtypeBF109 || !a->aeroModel || !(a->aeroModel->boostReserve > 0)) return;
  a->aeroModel->boostActive = a->aeroModel->boostActive ? 0 : 1;
  Play(SoundCtrlSwitch);
  Status(a->aeroModel->boostActive ? 25 : 26, 2);
}

void JettisonFuel() {
  AircraftEntity* a = Player();
  if (!a || !a->armament) return;
  // Arming comes before the release, and otherCount is cleared only once the release has run.
  a->armament->ArmDropTanks();
  a->armament->ReleaseStores();
  a->armament->otherCount = 0;
}

void JettisonAll() {
  AircraftEntity* a = Player();
  if (a && a->armament) a->armament->JettisonStores();
}

void SwitchGuns() {
  AircraftEntity* a = Player();
  if (!a || !a->armament) return;
  // The gun text's deadline is three wall-clock seconds ahead; pressing again starts the three
  // seconds anew.
  a->armament->gunTextUntil = WallSeconds() + 3;
  a->armament->ToggleAllGuns();
  Play(SoundCtrlSwitch);
}

void SwitchWeapons() {
  AircraftEntity* a = Player();
  if (!a || !a->armament) return;
  a->armament->weaponTextUntil = WallSeconds() + 3;
  a->armament->SelectNextWeapon();
  Play(SoundCtrlSwitch);
}

void SetThrottlePreset(int preset) {
  // Presets 0 to 4 run evenly from 256 down to -256, with preset 2 at the middle, 0. The value
  // goes into the joystick state, not into the aircraft.
  static const int axis[5] = {256, 128, 0, -128, -256};
  if (preset < 0 || preset > 4) return;
  GetJoystickState().throttle = axis[preset];
  Play(SoundCtrlSwitch);
}
