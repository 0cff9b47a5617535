// Behaviours of the effect table's callback rows: the variant pickers and
// the gun bursts here; the others through the slots of their owners.
#include <cstdint>

#include "audio/audio_system.h"
#include "audio/effect_table.h"
#include "audio/sound_effects.h"
#include "core/base/random.h"
#include "core/base/timer.h"

EffectBehaviourServices EffectBehaviours = {};

namespace {

uint32_t Now() { return static_cast<uint32_t>(TimerMilliseconds()); }

// Starts variant row `variant` of group row `group` (the group's retrigger
// interval first); on success the group takes the variant's start time.
void PlayVariant(SoundEffectRow* group, int32_t variant, SimEntity* entity, const StartFrame* frame) {
  // The unsigned difference stays right when the millisecond counter wraps. With an interval of
  // 200 and a last start at 1000, a call at 1150 is dropped; an interval of 0 or -1 skips the
  // test.
  if (group->retriggerMs > 0 && Now() - group->lastStartMs < static_cast<uint32_t>(group->retriggerMs)) return;
  if (variant <= 0 || variant >= kSoundEffectCount) return;
  SoundEffectRow* row = &SoundEffectTable[variant];
  // A start that fails leaves the group's time alone, so the next call may try again at once.
  if (StartEffectVoice(row, entity, frame->loop, group, variant, frame->position, 0, frame->bearingOffset))
    group->lastStartMs = row->lastStartMs;
}

int Delegate(EffectCallback slot, int command, SoundEffectRow* row, SimEntity* entity, void* context) {
  // An empty slot answers 0, which the callers of the table take as not handled.
  return slot ? slot(command, row, entity, context) : 0;
}

}  // namespace

int EffectPickVariant(int command, SoundEffectRow* row, SimEntity* entity, void* context) {
  if (command != EffectStart) return 0;
  // Variant rows directly follow their group row: for a group with id 13, a draw of 0 picks row 14
  // and a draw of 1 row 15.
  const int32_t k = RandomScaled(row->argument);
  PlayVariant(row, row->id + 1 + k, entity, static_cast<const StartFrame*>(context));
  return 1;
}

int EffectPickWeightedVariant(int command, SoundEffectRow* row, SimEntity* entity, void* context) {
  if (command == EffectStart) {
    // Weights are taken off e until it reaches zero or less. With weights 70 and 30, a draw of 40
    // gives 60 - 70 = -10 and the first variant; a draw of 20 gives 80, then 10, then -20 and the
    // second. If the weights run out first, nothing sounds.
    int32_t e = 100 - RandomScaled(100);
    for (int i = 1; i <= row->argument && row->id + i < kSoundEffectCount; ++i) {
      e -= SoundEffectTable[row->id + i].argument;
      if (e <= 0) {
        PlayVariant(row, row->id + i, entity, static_cast<const StartFrame*>(context));
        break;
      }
    }
    return 1;
  }
  if (command == EffectUpdate) {
    auto* slot = static_cast<SoundVoiceSlot*>(context);
    const AudioListener listener = CurrentListener();
    SoundLibVoiceParams mix;
    if (!ComputeEffectMix(row, slot->entity, &listener, &mix, slot->position, slot->bearingOffset, nullptr)) {
      CloseVoiceSlot(slot, 1);
      return 1;
    }
    // These hits sound at half the MIDI volume of the plain mix.
    const int32_t volume = MIDIVolToMIXVol(static_cast<int32_t>(MIXVolToMIDIVol(mix.volume) * 0.5f));
    const bool silent = Audio.effectsMuted || !Audio.effectsBankOpen;
    if (slot->voice >= 0 && SNDLIB_SetMIXVoiceVolume(slot->voice, silent ? MIDIPanToMIXPan(0) : volume) == 0)
      SNDLIB_SetMIXVoicePan(slot->voice, mix.pan);
    slot->lastVolume = volume;
    return 1;
  }
  return 0;
}

int EffectGunBurst(int command, SoundEffectRow* row, SimEntity*, void* context) {
  // The shortest burst that is heard: a trigger tap still sounds this long.
  const uint32_t minimum = row->id == CANNON ? 120u : 80u;
  // At EffectStart the context is a StartFrame and not a slot, so this pointer may be used only
  // under the stop and update commands.
  auto* slot = static_cast<SoundVoiceSlot*>(context);
  if (command == EffectStop) {
    slot->stopRequested = 1;
    // A cannon stopped after 50 ms returns 1 and plays on until an update finds 120 ms reached;
    // one stopped after 200 ms returns 0 and takes the standard stop.
    return Now() - slot->startMs < minimum ? 1 : 0;
  }
  if (command == EffectUpdate && slot->stopRequested && Now() - slot->startMs >= minimum) {
    CloseVoiceSlot(slot, 1);
    return 1;
  }
  return 0;
}

// This and the callbacks below read their slot at each call, so an owner may fill it after the
// table has been built.
int EffectFireLoop(int c, SoundEffectRow* r, SimEntity* e, void* x) { return Delegate(EffectBehaviours.fireLoop, c, r, e, x); }
int EffectAirflowNoise(int c, SoundEffectRow* r, SimEntity* e, void* x) {
  return Delegate(EffectBehaviours.airflowNoise, c, r, e, x);
}
int EffectEngineLoop(int c, SoundEffectRow* r, SimEntity* e, void* x) {
  return Delegate(EffectBehaviours.engineLoop, c, r, e, x);
}
int EffectLinkEngine(int c, SoundEffectRow* r, SimEntity* e, void* x) {
  return Delegate(EffectBehaviours.linkEngine, c, r, e, x);
}
int EffectEngineFlyby(int c, SoundEffectRow* r, SimEntity* e, void* x) {
  return Delegate(EffectBehaviours.engineFlyby, c, r, e, x);
}
int EffectPluginEvent(int c, SoundEffectRow* r, SimEntity* e, void* x) {
  return Delegate(EffectBehaviours.pluginEvent, c, r, e, x);
}
