// The computer pilot's gear and flap levers and the crew leaving the
// aircraft (state 15). A lever moved on damaged gear or flaps strains them
// further and may jam: the chance is 0.000075 x (left^2 + right^2) of the
// two legs' (flaps') damage, nothing below 0.25.
//
// The sound, the status line, the canopy and the parachutes belong to
// rooms above the AI; they come through PilotSystemHooks, filled by the
// program at start-up (an empty slot does nothing).
#pragma once

#include <cstdint>

class SimEntity;
class AircraftEntity;
class PilotBrain;

struct PilotSystemHookTable {
  void (*playEffect)(int effect, SimEntity* entity);
  // The strain sound of a lever move; the flags say which side was whole.
  void (*playStressEffect)(int effect, SimEntity* entity, int leftWhole, int rightWhole);
  // Status text `id` on the player's status line for `seconds`.
  void (*statusText)(int32_t id, float seconds);
  // The canopy thrown off as a fragment of that part code and lifetime.
  void (*throwCanopy)(SimEntity* aircraft, int32_t partCode, float lifetime);
  // The world position of the pilot's head node: 1, or 0 without one.
  int (*pilotHeadPosition)(SimEntity* aircraft, float* out);
  void (*spawnParachute)(const float* position, const float* velocity, float heading, float pitch, float roll,
                         float lifetime, uint32_t ownerId);
};
extern PilotSystemHookTable PilotSystemHooks;

// Sounds and texts used here.
constexpr int EffectCtrlDial = 9;
constexpr int EffectMetalRip = 31;
constexpr int EffectCanopyRelease = 36;
constexpr int EffectCanopyBlow = 37;
constexpr int32_t CanopyPartCode = 0x10002C;
constexpr uint32_t GearJammedBit = 0x8000, FlapsJammedBit = 0x1000000;

// The jam chance of a lever on parts with that damage.
float LeverJamChance(float left, float right);

// 1 when the lever moved, 0 when it jammed.
int ToggleGear(AircraftEntity* aircraft);
int RaiseFlaps(AircraftEntity* aircraft);
int LowerFlapsStep(AircraftEntity* aircraft);

// State 15: canopy, then the pilot (fighters, C-47: 4 s from BailOut) or
// the crew one by one (bombers).
void BailingOutState(PilotBrain* brain);

void InstallGearAndBailOut();
