// The computer pilot's gear and flap levers, and the bail-out state.
#include "ai/pilot/gear_flaps.h"

#include <cmath>

#include "ai/pilot/combat_helpers.h"
#include "ai/pilot/pilot_brain.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "flight/damage/damage_kinds.h"
#include "flight/model/flight_records.h"

// Works an aircraft's gear and flap levers and runs the bail-out frame by frame. A lever function
// draws the jam first, and only if the lever is free does it change the setting and post it to the
// peers. The bail-out is driven by the brain's activityTimer, which carries its progress from one
// frame to the next and must be above zero for the canopy and the jumps to happen.
// InstallGearAndBailOut has to run before the brain can reach the state or the flap raising
// through PilotHooks.
PilotSystemHookTable PilotSystemHooks = {};

namespace {

// Damage kinds of the main legs and the flaps.
constexpr int KindLeftGear = 14, KindRightGear = 15, KindLeftFlap = 20, KindRightFlap = 21;
// Status texts.
constexpr int32_t TextGearUp = 5, TextGearDown = 6, TextGearJammed = 8, TextFlapsUp = 10, TextCombatFlaps = 11,
                  TextTakeoffFlaps = 12, TextLandingFlaps = 13, TextFlapsJammed = 18;
// Flap steps: below the first speed up goes straight to take-off flaps,
// above the second the flaps stay where they are (m/s).
constexpr float CombatFlapSpeed = 27.0f, FlapLimitSpeed = 73.8f;

void Status(const AircraftEntity* a, int32_t id) {
  if (a == PlayerEntity && PilotSystemHooks.statusText) PilotSystemHooks.statusText(id, 3.0f);
}

void Effect(int effect, SimEntity* a) {
  if (PilotSystemHooks.playEffect) PilotSystemHooks.playEffect(effect, a);
}

void PostControlState(const AircraftEntity* a) {
  uint8_t payload[12];
  SetEventWord(payload, 0, static_cast<int32_t>(a->id));
  SetEventWord(payload, 1, a->gearLever);
  SetEventWord(payload, 2, a->flapSetting);
  PostWorldEvent(sizeof payload, EventControlState, payload, WorldEventPeers);
}

// The strain of a lever on two damaged parts and the draw of the jam:
// true when it jammed.
bool LeverJams(AircraftEntity* a, int leftPart, int rightPart, int leftKind, int rightKind, float strain,
               float base, float whole) {
  const float left = a->componentDamage[leftPart], right = a->componentDamage[rightPart];
  // The chance uses the damage from before this move; the strain added below raises the chance of
  // the next one.
  const float p = LeverJamChance(left, right);
  if (p > 0) {
    ApplyAircraftDamage(a, leftKind, RandomFloat(strain) + base);
    ApplyAircraftDamage(a, rightKind, RandomFloat(strain) + base);
    if (PilotSystemHooks.playStressEffect)
      PilotSystemHooks.playStressEffect(EffectMetalRip, a, left < whole ? 1 : 0, right < whole ? 1 : 0);
  }
  // Heavy damage makes the jam certain: 100 on both sides gives a chance of 1.5, above the whole
  // range of the draw.
  return RandomFloat(1.0f) < p;
}

bool FlapsJam(AircraftEntity* a) {
  if (!LeverJams(a, DamageLeftFlap, DamageRightFlap, KindLeftFlap, KindRightFlap, 5.0f, 2.0f, 95.0f)) return false;
  Status(a, TextFlapsJammed);
  a->lostPartMask |= FlapsJammedBit;
  return true;
}

// The crew of a bomber that jump one after the other: 3..9 for the heavy
// bombers, 0..1 for the AR234, 2..5 for the HE111 and B26, 2..4 for the
// JU88; 0 for every other type.
int CrewCount(int32_t type) {
  // The result is drawn anew on each call, so a caller that needs one fixed crew must keep the
  // number.
  switch (type) {
    case SubtypeB24:
    case SubtypeB17: return RandomOneToN(3) + RandomOneToN(3) + RandomOneToN(3);
    case SubtypeAR234: return RandomOneToN(2) - 1;
    case SubtypeHE111:
    case SubtypeB26: return RandomOneToN(2) + RandomOneToN(3);
    case SubtypeJU88: return RandomOneToN(2) + RandomOneToN(2);
    default: return 0;
  }
}

void ThrowCanopy(AircraftEntity* a) {
  if (PilotSystemHooks.throwCanopy) PilotSystemHooks.throwCanopy(a, CanopyPartCode, 12.0f);
}

// One crew member leaves from `start` with a push to one side, up and back.
void Jump(AircraftEntity* a, const float* start) {
  const float w = ObjectScale;
  const Vector3 push{RandomOneToN(2) == 1 ? w : -w, 0.5f * w, -0.5f * w};
  Vector3 world;
  RotateOutOfFrame({a->yaw, a->pitch, a->roll}, push, &world);
  // The push is turned from the aircraft's axes into the world's and added to its velocity, so the
  // jumper keeps the aircraft's motion.
  const float v[3] = {a->velocity[0] + world.x, a->velocity[1] + world.y, a->velocity[2] + world.z};
  if (PilotSystemHooks.spawnParachute)
    PilotSystemHooks.spawnParachute(start, v, a->yaw, a->pitch, a->roll, 50.0f, a->id);
}

void PilotGone(AircraftEntity* a) {
  a->pilotAboard = 0;
  uint8_t payload[4];
  SetEventWord(payload, 0, static_cast<int32_t>(a->id));
  PostWorldEvent(sizeof payload, EventAircraftState, payload, WorldEventPeers);
}

void NoControls(PilotBrain* b) { b->wantedRoll = b->wantedPitch = b->wantedRudder = 0; }

}  // namespace

float LeverJamChance(float left, float right) {
  // Damage of 40 on both sides gives 0.24 and counts as no chance; 50 on both gives 0.375. With
  // one side whole, the other needs about 58 to reach the threshold.
  const float p = 0.000075f * (left * left + right * right);
  return p < 0.25f ? 0.0f : p;
}

int ToggleGear(AircraftEntity* a) {
  if (!a) return 0;
  if (LeverJams(a, DamageLeftGear, DamageRightGear, KindLeftGear, KindRightGear, 2.5f, 1.0f, 100.0f)) {
    Status(a, TextGearJammed);
    // Lever 0 is up, so the jam is recorded only when it happens while lowering; a jam while
    // raising just leaves the gear down and shows the text.
    if (a->gearLever == 0) a->lostPartMask |= GearJammedBit;
    return 0;
  }
  a->gearLever = a->gearLever == 0 ? 1 : 0;
  Status(a, a->gearLever ? TextGearDown : TextGearUp);
  PostControlState(a);
  return 1;
}

int RaiseFlaps(AircraftEntity* a) {
  if (!a || FlapsJam(a)) return 0;
  // Goes to 0 from whatever setting in one move. With the flaps already up the jam is still drawn
  // and the state still posted.
  if (a->flapSetting != 0) {
    a->flapSetting = 0;
    Status(a, TextFlapsUp);
  }
  PostControlState(a);
  return 1;
}

int LowerFlapsStep(AircraftEntity* a) {
  if (!a || FlapsJam(a)) return 0;
  const float v = a->speed;
  if (a->flapSetting == 0) {
    // This first step has no upper speed limit: at 80 m/s the flaps go from 0 to 7 and then stay
    // there. At 50 m/s three calls give 7, 20 and 40.
    a->flapSetting = v < CombatFlapSpeed ? 20 : 7;
    Status(a, v < CombatFlapSpeed ? TextTakeoffFlaps : TextCombatFlaps);
    Effect(EffectCtrlDial, a);
  } else if (a->flapSetting == 7 && v < FlapLimitSpeed) {
    a->flapSetting = 20;
    Status(a, TextTakeoffFlaps);
  } else if (a->flapSetting == 20 && v < FlapLimitSpeed) {
    a->flapSetting = 40;
    Status(a, TextLandingFlaps);
  }
  PostControlState(a);
  return 1;
}

void BailingOutState(PilotBrain* b) {
  AircraftEntity* a = b->Aircraft();
  if (!a) return;
  b->pilotStatus = PilotBailedOut;
  b->CountLoss();
  const int32_t type = a->Subtype();
  const int crew = CrewCount(type);
  if (type == SubtypeV1) return;
  // A point 1000 ahead and 2 below keeps the abandoned aircraft on its heading in a very shallow
  // descent.
  b->steerPoint[0] = a->position[0] + 1000.0f * std::sin(a->yaw);
  b->steerPoint[1] = a->position[1] - 2.0f;
  b->steerPoint[2] = a->position[2] + 1000.0f * std::cos(a->yaw);
  float& t = b->activityTimer;
  if (t <= 0) return;
  const float dt = FrameTime;
  if (IsBomberType(type)) {
    if (t >= 9.0f) {
      Effect(EffectCanopyRelease, a);
      ThrowCanopy(a);
      // From here the timer holds the crew number and runs down in seconds, so a larger crew gets
      // a longer time to jump.
      t = static_cast<float>(crew);
      return;
    }
    t -= dt;
    // Jumps are drawn frame by frame and not counted, so the parachutes need not match the crew
    // number.
    if (ChanceThisFrame(2.0f)) {
      Jump(a, a->position);
      if (t < 1.0f) PilotGone(a);
    }
    if (t >= 3.0f) return;
    NoControls(b);
    return;
  }
  if (t >= 6.0f) {
    t = 4.0f;
    return;
  }
  if (t >= 2.0f) {
    t -= dt;
    return;
  }
  if (t >= 1.0f) {
    // This branch runs for about a second of frames; canopyState 2 keeps the canopy from being
    // thrown more than once.
    if (a->canopyState != 2) {
      ThrowCanopy(a);
      Effect(type == SubtypeFW190 ? EffectCanopyBlow : EffectCanopyRelease, a);
      a->canopyState = 2;
    }
    t -= dt;
    return;
  }
  t -= dt;
  NoControls(b);
  // The timer passes zero in one frame only, and the check near the top stops later frames, so the
  // pilot jumps once.
  if (t > 0) return;
  // The aircraft's own position serves as the starting point when the head position hook is empty.
  float head[3] = {a->position[0], a->position[1], a->position[2]};
  if (PilotSystemHooks.pilotHeadPosition) PilotSystemHooks.pilotHeadPosition(a, head);
  Jump(a, head);
  PilotGone(a);
}

void InstallGearAndBailOut() {
  PilotHooks.state[PilotBailedOutState] = BailingOutState;
  PilotHooks.raiseFlaps = [](PilotBrain* b) { RaiseFlaps(b->Aircraft()); };
}
