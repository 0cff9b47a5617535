// The sound-effect table: one row per effect of the simulation, indexed by
// SoundEffectId, with its samples, voice limits, retrigger and stealing
// rules, audible range and optional callback. Compiled data, built once.
#pragma once

#include <cstdint>

class SimEntity;
struct SoundEffectRow;

// Effect callback commands (context in brackets): start [StartFrame], stop
// [the slot; nonzero leaves the voice playing], per-frame update [the slot;
// nonzero skips the standard re-mix], volume refresh [the mix; nonzero
// skips the standard volume update]. Nonzero means handled.
enum EffectCommand : int { EffectStart = 0, EffectStop = 1, EffectUpdate = 2, EffectVolumeRefresh = 5 };
using EffectCallback = int (*)(int command, SoundEffectRow* row, SimEntity* entity, void* context);

struct SoundEffectRow {
  int32_t id;
  const char* name;
  const char* outsideSample;
  const char* cockpitSample;
  int32_t maxPerEntity;
  int32_t maxVoices;
  int32_t priority;
  int32_t retriggerMs;  // -1 marks a looping effect
  int32_t stealAgeMs;
  float rangeSquared;
  uint32_t lastStartMs;
  EffectCallback callback;
  int32_t argument;     // variant count of a group row, weight of a variant row
};

constexpr int kSoundEffectCount = 156;
extern SoundEffectRow SoundEffectTable[kSoundEffectCount];

enum SoundEffectId : int32_t {
  VOICE_SAMPLE = 1, KEYPRESS, MOUSEDOWN, MOUSEUP, CTRL_TOGGLE_UP, CTRL_TOGGLE_DN, CTRL_LEVER, CTRL_KNOB, CTRL_DIAL,
  CTRL_SWITCH, CTRL_SLIDER, HEARTBEAT, HIGH_G_BREATH, HIGH_G_BREATH1, HIGH_G_BREATH2, HIGH_G_CREAK, HIGH_G_CREAK1,
  HIGH_G_CREAK2, HIGH_G_CREAK3, HIGH_G_CREAK4, HIGH_G_CREAK5, HIGH_G_CREAK6, HIGH_G_CREAK7, RIVET_POP, RIVET_POP1,
  RIVET_POP2, RIVET_POP3, RIVET_POP4, RIVET_POP5, RIVET_POP6, METAL_RIP, METAL_RIP1, METAL_RIP2, METAL_RIP3,
  METAL_RIP4, CANOPY_RELEASE, CANOPY_BLOW, CANOPY_OPEN, CANOPY_CLOSE, PARACHUTE_OPEN, PARACHUTE_WIND,
  JUMP_LANDING, TANKGUN, LIGHTAA, HEAVYAA, ARTROCKET, BOMB_DROP, RICOCHET, HIT_WATER, HIT_RICOCHET1,
  HIT_RICOCHET2, HIT_RICOCHET3, HIT_RICOCHET4, HIT_RICOCHET5, HIT_MULTIPLE, HIT_MULTIPLE1, HIT_MULTIPLE2,
  HIT_MULTIPLE3, HIT_VEHICLE, HIT_FLAK, HIT_FLAK1, HIT_FLAK2, HIT_CANOPY, HIT_COCKPIT, HIT_SHELL, HIT_SHELL1,
  HIT_SHELL2, HIT_SHELL3, MISS_BULLET, MISS_BULLET1, MISS_BULLET2, MISS_BULLET3, MISS_BULLET4, MISS_ROCKET,
  MISS_ROCKET1, MISS_ROCKET2, EXPLOSION_SM, EXPLOSION_MED, EXPLOSION_LG, MIDAIR_CRASH, CRASH_1, FIRE, HUMAN_DIE,
  HUMAN_DIE1, HUMAN_DIE2, HUMAN_DIE3, HUMAN_DIE4, ANIMAL_DIE, WIND, FLAP_WIND, GEAR_WIND, ENGINE_TEST,
  ENGINE_LOOP, ENGINE_WEAPON, ENGINE, ENGINE_FLYBY, ENGINE_ONESHOT, HUMAN_WALK, HUMAN_WALK1, HUMAN_WALK2,
  HUMAN_WALK3, HUMAN_RUN, HUMAN_RUN1, HUMAN_RUN2, HUMAN_RUN3, PLUGIN1, PLUGIN2, PLUGIN3, PLUGIN4, UFO1, UFO2,
  TANK_REL, GEAR_OPEN, GEAR_SHUT, GEAR_MOVE, GEAR_LOCK, GEAR_UNLOCK, GEAR_HIT, FLAPS_EXT, FLAPS_RET, ROCKET,
  ROCKET1, ROCKET2, CANNON, BOMB_REL, GUNS, EXPLOSION_FLAK, FLAK1, FLAK2, FLAK3, FLAK4, BELLY_HIT, BELLY_HIT2,
  BELLY_SCRAPE, TIRE_SKID, TIRE_SKID1, TIRE_SKID2, TIRE_SKID3, ROAD_RUMBLE, HIT_GUN, HIT_GUN1, HIT_GUN2,
  HIT_GUN3, HIT_GUNB, HIT_GUNB1, HIT_GUNB2, HIT_GUNB3, HIT_CANNON, HIT_CANNON1, HIT_CANNON2, HIT_CANNON3,
  RADIO_ON, RADIO_OFF, CHAT_BEEP, CHAT_ERROR
};
static_assert(CHAT_ERROR == 155);

// The effect of a symbolic name ("KEYPRESS"), 0 when none has it; the first
// row of a repeated name wins.
int32_t SoundEffectByName(const char* name);

// The effect callbacks of the table's rows. The variant pickers and the gun
// burst are here; the others take their behaviour from the slots below,
// which the ambient sound and the engine sound fill (empty: 0, the
// standard behaviour).
int EffectPickVariant(int command, SoundEffectRow* row, SimEntity* entity, void* context);
int EffectPickWeightedVariant(int command, SoundEffectRow* row, SimEntity* entity, void* context);
int EffectGunBurst(int command, SoundEffectRow* row, SimEntity* entity, void* context);
int EffectFireLoop(int command, SoundEffectRow* row, SimEntity* entity, void* context);
int EffectAirflowNoise(int command, SoundEffectRow* row, SimEntity* entity, void* context);
int EffectEngineLoop(int command, SoundEffectRow* row, SimEntity* entity, void* context);
int EffectLinkEngine(int command, SoundEffectRow* row, SimEntity* entity, void* context);
int EffectEngineFlyby(int command, SoundEffectRow* row, SimEntity* entity, void* context);
int EffectPluginEvent(int command, SoundEffectRow* row, SimEntity* entity, void* context);

struct EffectBehaviourServices {
  EffectCallback fireLoop, airflowNoise, engineLoop, linkEngine, engineFlyby, pluginEvent;
};
extern EffectBehaviourServices EffectBehaviours;
