// Sound effects: one-shot and looping samples on a world entity or at a
// fixed world position, mixed in 3D against the listener (the main view),
// with the voice limits, stealing, retrigger intervals and callbacks of the
// effect table, and a re-mix of every live voice each frame.
//
// Every access to the voice slots takes the library mutex first and then
// the effects lock; end callbacks arrive on the library's thread.
#pragma once

#include <cstdint>

#include "audio/effect_table.h"
#include "audio/library/soundlib.h"

class SimEntity;

struct SoundVoiceSlot {
  SoundEffectRow* row;      // governs the voice (the group row of a variant)
  SimEntity* entity;        // owner, or null for a positioned sound
  int32_t effectId;         // 0 while the slot is free
  float position[3];        // a positioned sound's world point (zero: at the listener)
  int16_t voice;            // -1 when none
  int32_t active;
  int32_t reserved;
  int32_t cockpitVariant;   // the cockpit sample was chosen at start
  int32_t stopRequested;
  uint32_t startMs;
  int32_t lastVolume;       // -100000 after an out-of-range frame
  float bearingOffset;
  int32_t tag;
};

struct LoopingEntry {
  int32_t effectId;
  SimEntity* entity;
};

struct StartFrame {
  int32_t loop;
  float bearingOffset;
  float position[3];
};

// The listener and the view, as the views of the scene give them.
struct AudioListener {
  float position[3];
  float heading, pitch, roll;  // radians
  int32_t viewMode;            // of the main view
  float headYaw;               // the cockpit head pan
  float fade;                  // 1, or the end fade of a cinema (1 down to 0)
};
struct AudioListenerServices {
  // Fills the listener; 0 when there is no view (a listener at the origin).
  int (*listener)(AudioListener* out);
};
extern AudioListenerServices AudioListenerHooks;

// The voice slots and the looping list (sized by OpenSoundBanks).
extern SoundVoiceSlot* SoundVoiceSlots;
extern LoopingEntry* LoopingEntries;
extern int32_t SoundVoiceSlotCount;
extern int32_t LoopingEntryCount;

int PlayEffect(int32_t id, SimEntity* entity, int loop, float bearingOffset);
int PlayEffectAt(int32_t id, const float* position, int loop, float bearingOffset);
void StopEffect(int32_t id, SimEntity* entity);
void StopEntityEffects(SimEntity* entity);
void StopAllEffects();
void SoundTick();
void MuteEffects();
void UnmuteEffects();
void RefreshEffectVolumes();
void EffectVoiceEnded(int32_t voice);

int AllocVoiceSlots(int32_t count);
void FreeVoiceSlots();
int ReserveVoiceSlot(SoundEffectRow* row);
void FillVoiceSlot(int index, SoundEffectRow* row, SimEntity* entity, int16_t voice, int32_t tag,
                   int32_t cockpitVariant, float bearingOffset, const float* position);
void ReleaseVoiceSlot(int index);
void CloseVoiceSlot(SoundVoiceSlot* slot, int closeVoice);
int CanStartVoice(SoundEffectRow* row, SimEntity* entity);
int StealVoice(SoundEffectRow* row, SimEntity* entity);
void RebuildLoopingList();

int StartEffectVoice(SoundEffectRow* row, SimEntity* entity, int loop, SoundEffectRow* parent, int32_t tag,
                     const float* position, int plainFile, float bearingOffset);
int ComputeEffectMix(SoundEffectRow* row, SimEntity* entity, const AudioListener* listener,
                     SoundLibVoiceParams* out, const float* position, float bearingOffset, float* outDistance);
// theta in radians; pan receives the mixer pan. Returns the rear factor r
// (behind) or 1/r (ahead).
float PanFromAngle(float theta, int32_t* pan, float* factor, float fade);
// The listener of this frame (through the slot).
AudioListener CurrentListener();
// 1 for the main-view modes that sit in the cockpit (2..6, 11).
int AudioCockpitView(int32_t mode);
