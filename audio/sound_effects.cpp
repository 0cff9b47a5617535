/*
 * Starts, re-mixes and stops effect voices held in a fixed array of slots shared with the
 * library's thread. A play request passes the limits or steals a voice, then goes to the row's
 * callback, and unless that takes over, a slot is reserved and the sample loaded and played.
 * SoundTick recomputes volume and pan against the listener, and EffectVoiceEnded frees a slot when
 * its voice runs out. AllocVoiceSlots must succeed first; slots never move, so loops may stop
 * voices while walking the array.
 */
#include "audio/sound_effects.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/audio_state.h"
#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"

// The category volume of an effect id.
static int32_t EffectCategoryVolume(int32_t id);

// Stops a slot as a stop request does (the callback may refuse); 1 stopped.
static int StopVoiceSlot(SoundVoiceSlot* slot);

AudioListenerServices AudioListenerHooks = {};
SoundVoiceSlot* SoundVoiceSlots = nullptr;
LoopingEntry* LoopingEntries = nullptr;
int32_t SoundVoiceSlotCount = 0;
int32_t LoopingEntryCount = 0;

namespace {

// Every pi of the mix is this float.
constexpr float kMixPi = 3.14159f;
constexpr float kMixHalfPi = kMixPi / 2.0f;
constexpr float kMixTwoPi = kMixPi * 2.0f;
constexpr int32_t kStartGuardMs = 15;
constexpr int32_t kSilentAfterRange = -100000;

// The library mutex, then the effects lock; released in reverse order on
// every way out.
class EffectsGuard {
 public:
  // Guards nest on one thread, for example PlayCommon around CanStartVoice, so both locks must be
  // recursive. The fixed order keeps two threads from each holding the lock the other waits for.
  EffectsGuard() {
    SNDLIB_GetMutex();
    EffectsLock().lock();
  }
  ~EffectsGuard() {
    EffectsLock().unlock();
    SNDLIB_ReleaseMutex();
  }
  EffectsGuard(const EffectsGuard&) = delete;
  EffectsGuard& operator=(const EffectsGuard&) = delete;
};

uint32_t Now() { return static_cast<uint32_t>(TimerMilliseconds()); }

bool EffectsReady() { return Audio.audioOpen && Audio.effectsBankOpen; }

// A negative retriggerMs marks a loop, a positive one is the shortest time between two starts, and
// 0 sets no such limit.
bool IsLooping(const SoundEffectRow* row) { return row->retriggerMs < 0; }

// Lowers the owner's count before the entity pointer is wiped. The voice becomes -1 because 0
// counts as a real handle, so a zeroed slot would seem to hold voice 0.
void ClearSlot(SoundVoiceSlot* slot) {
  if (slot->entity && slot->entity->soundsAttached > 0) --slot->entity->soundsAttached;
  std::memset(slot, 0, sizeof *slot);
  slot->voice = -1;
}

int32_t SilentVolume() { return MIDIPanToMIXPan(0); }

void ApplyMix(SoundVoiceSlot* slot, int32_t volume, int32_t pan) {
  if (slot->voice < 0) return;
  if (SNDLIB_SetMIXVoiceVolume(slot->voice, volume) == 0) SNDLIB_SetMIXVoicePan(slot->voice, pan);
}

// Returns 1 when a voice started or the callback took the start over. With a category volume of 0
// nothing starts, so raising the volume later does not bring the sound in.
int PlayCommon(int32_t id, SimEntity* entity, const float* position, int loop, float bearingOffset) {
  if (!EffectsReady() || id < 0 || id >= kSoundEffectCount) return 0;
  if (EffectCategoryVolume(id) == 0) return 0;
  EffectsGuard guard;
  SoundEffectRow* row = &SoundEffectTable[id];
  // CanStartVoice is not asked again after a steal; if there is still no free slot,
  // ReserveVoiceSlot refuses.
  if (!CanStartVoice(row, entity)) {
    if (row->stealAgeMs == 0 || !StealVoice(row, entity)) return 0;
  }
  if (row->callback) {
    // The callback's last argument depends on the event: a StartFrame here, the slot for
    // EffectStop and EffectUpdate, the mix for EffectVolumeRefresh.
    StartFrame frame{loop, bearingOffset, {0, 0, 0}};
    if (position) std::memcpy(frame.position, position, sizeof frame.position);
    if (row->callback(EffectStart, row, entity, &frame)) return 1;
  }
  return StartEffectVoice(row, entity, loop, nullptr, 0, position, 0, bearingOffset);
}

}  // namespace

int AudioCockpitView(int32_t mode) { return (mode >= 2 && mode <= 6) || mode == 11; }

AudioListener CurrentListener() {
  AudioListener l{};
  // Set before the hook runs, so a hook that leaves fade alone gives full volume. If the hook
  // fails, whatever it wrote is dropped.
  l.fade = 1.0f;
  if (!AudioListenerHooks.listener || !AudioListenerHooks.listener(&l)) {
    l = AudioListener{};
    l.fade = 1.0f;
  }
  return l;
}

int32_t EffectCategoryVolume(int32_t id) {
  if (id == ENGINE_TEST || id == ENGINE_LOOP || id == ENGINE || id == ENGINE_ONESHOT) return Audio.engineVolume;
  if (id == VOICE_SAMPLE) return Audio.voiceVolume;
  return Audio.effectVolume;
}

int PlayEffect(int32_t id, SimEntity* entity, int loop, float bearingOffset) {
  if (!entity) return PlayEffectAt(id, nullptr, 0, 0.0f);
  return PlayCommon(id, entity, nullptr, loop, bearingOffset);
}

int PlayEffectAt(int32_t id, const float* position, int loop, float bearingOffset) {
  return PlayCommon(id, nullptr, position, loop, bearingOffset);
}

// The old slots go first, even when the count is refused. Both arrays exist or neither does, and
// the count is raised last, so loops over it need no null checks.
int AllocVoiceSlots(int32_t count) {
  FreeVoiceSlots();
  if (count <= 0) return 0;
  EffectsGuard guard;
  SoundVoiceSlots = static_cast<SoundVoiceSlot*>(std::calloc(static_cast<size_t>(count), sizeof(SoundVoiceSlot)));
  LoopingEntries = static_cast<LoopingEntry*>(std::calloc(static_cast<size_t>(count), sizeof(LoopingEntry)));
  if (!SoundVoiceSlots || !LoopingEntries) {
    std::free(SoundVoiceSlots);
    std::free(LoopingEntries);
    SoundVoiceSlots = nullptr;
    LoopingEntries = nullptr;
    return 0;
  }
  for (int i = 0; i < count; ++i) SoundVoiceSlots[i].voice = -1;
  SoundVoiceSlotCount = count;
  LoopingEntryCount = 0;
  return 1;
}

// Frees memory only: playing voices are not closed and soundsAttached is not lowered, so stop the
// effects first.
void FreeVoiceSlots() {
  EffectsGuard guard;
  std::free(SoundVoiceSlots);
  std::free(LoopingEntries);
  SoundVoiceSlots = nullptr;
  LoopingEntries = nullptr;
  SoundVoiceSlotCount = 0;
  LoopingEntryCount = 0;
}

// Marks the slot active while its effectId is still 0: it cannot be given out twice, and the loops
// that mix and stop voices pass over it. Returns -1 when none is free.
int ReserveVoiceSlot(SoundEffectRow* row) {
  EffectsGuard guard;
  for (int i = 0; i < SoundVoiceSlotCount; ++i) {
    SoundVoiceSlot& s = SoundVoiceSlots[i];
    if (s.active || s.reserved) continue;
    s.active = 1;
    s.reserved = 1;
    s.row = row;
    return i;
  }
  return -1;
}

void ReleaseVoiceSlot(int index) {
  EffectsGuard guard;
  if (index < 0 || index >= SoundVoiceSlotCount) return;
  SoundVoiceSlots[index].reserved = 0;
  SoundVoiceSlots[index].active = 0;
}

// Works only on a slot from ReserveVoiceSlot. The entity's soundsAttached rises here and falls in
// ClearSlot, so each fill needs one clear.
void FillVoiceSlot(int index, SoundEffectRow* row, SimEntity* entity, int16_t voice, int32_t tag,
                   int32_t cockpitVariant, float bearingOffset, const float* position) {
  EffectsGuard guard;
  if (index < 0 || index >= SoundVoiceSlotCount || !SoundVoiceSlots[index].reserved) return;
  SoundVoiceSlot& s = SoundVoiceSlots[index];
  s.row = row;
  s.entity = entity;
  s.effectId = row->id;
  s.voice = voice;
  s.startMs = Now();
  s.tag = tag;
  s.cockpitVariant = cockpitVariant;
  s.bearingOffset = bearingOffset;
  if (position) std::memcpy(s.position, position, sizeof s.position);
  else std::memset(s.position, 0, sizeof s.position);
  s.stopRequested = 0;
  s.active = 1;
  if (entity) ++entity->soundsAttached;
}

// Detaches the end callback before closing, so the close does not come back through
// EffectVoiceEnded. The slot is cleared even if the library reports an error; a missing ENGINE
// voice skips the status sweep.
void CloseVoiceSlot(SoundVoiceSlot* slot, int closeVoice) {
  EffectsGuard guard;
  if (closeVoice && slot->voice >= 0) {
    int32_t r = SNDLIB_SetMIXCallback(slot->voice, nullptr, 1);
    if (r == 0) r = SNDLIB_CloseDOVoice(slot->voice);
    if (r != 0 && !(r == kSoundLibNoSuchVoice && slot->effectId == ENGINE)) {
      // The library lost track of the voice: look at every mixer voice (the
      // answers only show up in the library's call log).
      int32_t n = 0, status = 0;
      SNDLIB_GetPref(kSoundLibPrefVoiceCount, &n);
      for (int i = 0; i < n; ++i) SNDLIB_GetMIXVoiceStatus(i, &status);
    }
  }
  ClearSlot(slot);
}

// A nonzero answer from the callback keeps the voice. Otherwise the slot is wiped, so copy its
// effectId and entity beforehand if they are needed later.
int StopVoiceSlot(SoundVoiceSlot* slot) {
  EffectsGuard guard;
  if (slot->row && slot->row->callback && slot->row->callback(EffectStop, slot->row, slot->entity, slot)) return 0;
  CloseVoiceSlot(slot, 1);
  return 1;
}

// Rows without limits pass without a look at the slots. With maxVoices 2, one live voice gives
// count 1 and the scan goes on, a second gives 2 and refuses. A voice of the same effect started
// under 15 ms ago also refuses.
int CanStartVoice(SoundEffectRow* row, SimEntity* entity) {
  if (row->maxVoices == 0 && row->maxPerEntity == 0) return 1;
  EffectsGuard guard;
  const uint32_t now = Now();
  int room = 0, count = 0, perEntity = 0;
  for (int i = 0; i < SoundVoiceSlotCount; ++i) {
    const SoundVoiceSlot& s = SoundVoiceSlots[i];
    if (!s.active) {
      room = 1;
      continue;
    }
    if (s.effectId != row->id) continue;
    if (row->maxVoices && ++count >= row->maxVoices) return 0;
    if (row->maxPerEntity && entity && s.entity == entity && ++perEntity >= row->maxPerEntity) return 0;
    if (now - s.startMs < static_cast<uint32_t>(kStartGuardMs)) return 0;
  }
  return room;
}

// Picks the longest-running voice of this effect that is older than stealAgeMs and belongs to the
// same entity or to none. With stealAgeMs 500 and now 2000, voices started before 1500 qualify.
int StealVoice(SoundEffectRow* row, SimEntity* entity) {
  EffectsGuard guard;
  const uint32_t now = Now();
  SoundVoiceSlot* oldest = nullptr;
  for (int i = 0; i < SoundVoiceSlotCount; ++i) {
    SoundVoiceSlot& s = SoundVoiceSlots[i];
    if (!s.active || s.effectId != row->id || (s.entity && s.entity != entity)) continue;
    if (!(s.startMs + static_cast<uint32_t>(row->stealAgeMs) < now)) continue;
    if (!oldest || s.startMs < oldest->startMs) oldest = &s;
  }
  if (!oldest) return 0;
  StopVoiceSlot(oldest);
  return 1;
}

// LoopingEntries has as many places as there are slots and a slot adds at most one entry, so it
// cannot overflow.
void RebuildLoopingList() {
  EffectsGuard guard;
  LoopingEntryCount = 0;
  for (int i = 0; i < SoundVoiceSlotCount; ++i) {
    const SoundVoiceSlot& s = SoundVoiceSlots[i];
    if (s.active && s.effectId && s.row && IsLooping(s.row))
      LoopingEntries[LoopingEntryCount++] = {s.effectId, s.entity};
  }
}

// The sample, retrigger and range checks come before the reservation, and a failed load or play
// releases the slot. The guard is held through FillVoiceSlot, so if the voice ends at once,
// EffectVoiceEnded waits and then finds its handle.
int StartEffectVoice(SoundEffectRow* row, SimEntity* entity, int loop, SoundEffectRow* parent, int32_t tag,
                     const float* position, int plainFile, float bearingOffset) {
  EffectsGuard guard;
  const uint32_t now = Now();
  const AudioListener listener = CurrentListener();
  int cockpit;
  if (row->id == FIRE) cockpit = tag != 0;
  else cockpit = row->cockpitSample && AudioCockpitView(listener.viewMode);
  const char* sample = cockpit && row->cockpitSample ? row->cockpitSample : row->outsideSample;
  if (!sample) return 0;
  if (row->retriggerMs > 0 && now - row->lastStartMs < static_cast<uint32_t>(row->retriggerMs)) return 0;
  SoundLibVoiceParams params;
  if (!ComputeEffectMix(row, entity, &listener, &params, position, bearingOffset, nullptr)) return 0;
  SoundLibResourceSpec resource;
  AudioBankPath(plainFile ? AudioBankPlain : AudioBankSim, sample, &resource);
  const int index = ReserveVoiceSlot(row);
  if (index < 0) return 0;
  const int32_t priorities[3] = {row->priority << 15, row->priority << 16, row->priority << 9};
  const int32_t loaded = SNDLIB_LoadDOWave(&resource, 3, priorities);
  if (loaded != 0) {
    if (loaded != kSoundLibMemberMissing && loaded != kSoundLibNoVoice && loaded != kSoundLibFileMissing &&
        loaded != kSoundLibKnownBad)
      AudioLog("Effect '%s' Failed to load.\n", sample);
    ReleaseVoiceSlot(index);
    return 0;
  }
  if (SNDLIB_PlayDOWave(&resource, &params, EffectVoiceEnded, 1, loop ? kSoundLibLoopFlags : 0) != 0) {
    ReleaseVoiceSlot(index);
    return 0;
  }
  // Recorded only after a successful start, so a failed load does not use up the retrigger
  // interval.
  row->lastStartMs = now;
  // A variant is filed under its parent row, so the limits, StopEffect and later callbacks go by
  // the group.
  FillVoiceSlot(index, parent ? parent : row, entity, params.voice, tag, cockpit && row->cockpitSample ? 1 : 0,
                bearingOffset, position);
  return 1;
}

// Angle 0 is straight ahead. After wrapping, b is 0 straight behind and near -pi or pi ahead; d
// folds front onto back and keeps only the side, from -pi/2 to pi/2. Theta 0 gives MIDI pan 64,
// pi/2 gives 10 and 3pi/2 gives 117.
float PanFromAngle(float theta, int32_t* pan, float* factor, float fade) {
  if (fade < 1.0f) *factor *= fade < 0.0f ? 0.0f : fade;
  float b = std::fmod(theta, kMixTwoPi);
  if (b < 0.0f) b += kMixTwoPi;
  b -= kMixPi;
  bool ahead;
  float d;
  if (b > kMixHalfPi) {
    ahead = true;
    d = kMixPi - b;
  } else if (b < -kMixHalfPi) {
    ahead = true;
    d = -kMixPi - b;
  } else {
    ahead = false;
    d = b;
  }
  // r is 0.7 straight ahead or behind and 1.0 at the side. Only the rear is lowered by it, so a
  // source straight behind gets 70 percent of the factor.
  const float r = 1.0f - (1.0f - std::fabs(d) / kMixHalfPi) * 0.3f;
  if (!ahead) *factor *= r;
  *pan = MIDIPanToMIXPan(static_cast<int32_t>(64.0f + 0.85f * d * (127.0f / kMixPi)));
  return ahead ? 1.0f / r : r;
}

// Returns 0, with the mix zeroed, for a one-shot or one of the named loops out of range. Other
// loops return 1 with a MIDI volume of 0, so they keep running.
int ComputeEffectMix(SoundEffectRow* row, SimEntity* entity, const AudioListener* listener,
                     SoundLibVoiceParams* out, const float* position, float bearingOffset, float* outDistance) {
  std::memset(out, 0, sizeof *out);
  const float* source = entity ? entity->position : position;
  float rel[3] = {0, 0, 0};
  // Without an entity, a position of exactly zero means at the listener, not at the world origin.
  if (source && (entity || source[0] != 0.0f || source[1] != 0.0f || source[2] != 0.0f))
    for (int i = 0; i < 3; ++i) rel[i] = source[i] - listener->position[i];
  const bool cockpit = AudioCockpitView(listener->viewMode) != 0;
  // The player's own sounds in the cockpit skip distance and direction: full level and straight
  // ahead, until head pan and bearing offset turn them.
  const bool own = entity && entity == PlayerEntity && cockpit;
  float a = 0.0f, theta = kMixTwoPi, dist = 0.0f;
  if (!own && (rel[0] != 0.0f || rel[1] != 0.0f || rel[2] != 0.0f)) {
    const float d2 = rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2];
    dist = std::sqrt(d2);
    if (d2 >= row->rangeSquared) {
      if (!IsLooping(row)) return 0;
      if (row->id == ENGINE_LOOP || row->id == ENGINE_WEAPON || (row->id >= HUMAN_WALK && row->id <= HUMAN_RUN3))
        return 0;
    }
    a = d2 > row->rangeSquared ? 1.0f : std::sqrt(d2 / row->rangeSquared);
    Vector3 turned;
    RotateIntoFrame(Attitude{listener->heading, listener->pitch, listener->roll}, Vector3{rel[0], rel[1], rel[2]},
                    &turned);
    theta = kMixTwoPi - std::atan2(turned.x, turned.z);
  }
  if (cockpit) {
    theta += listener->headYaw;
    if (entity && entity == PlayerEntity) theta += bearingOffset;
  }
  float factor = 1.0f;
  int32_t pan = 0;
  PanFromAngle(theta, &pan, &factor, listener->fade);
  const float v = static_cast<float>(EffectCategoryVolume(row->id));
  const float k = 1.0f - a;
  // The level falls with the cube of the remaining range: v 100 straight ahead at half range,
  // without a fade, gives 100 * 0.125, cut to 12.
  const int32_t volume = MIDIVolToMIXVol(static_cast<int32_t>(v * k * k * k * factor));
  const int32_t whole = static_cast<int32_t>(a);
  out->bufferWord = 8192;
  std::strcpy(out->group, "SNDLIB_NOGROUP");
  out->priority = (row->priority - whole) << 16;
  out->priorityFloor = (row->priority - 1) << 16;
  out->rate = 0x10000;
  out->volume = volume;
  out->pan = pan;
  out->word84 = 100;
  if (outDistance) *outDistance = dist;
  return 1;
}

// Slots keep a 16-bit handle, so only the low half is compared: 0x10003 matches voice 3. The voice
// has already ended, so the slot is cleared without closing it.
void EffectVoiceEnded(int32_t voice) {
  EffectsGuard guard;
  const int16_t handle = static_cast<int16_t>(voice & 0xffff);
  for (int i = 0; i < SoundVoiceSlotCount; ++i) {
    SoundVoiceSlot& s = SoundVoiceSlots[i];
    if (s.active && s.effectId && s.voice == handle) {
      ClearSlot(&s);
      return;
    }
  }
  AudioLog("Warning: callback didn't find voice %d\n", voice);
}

void SoundTick() {
  if (!Audio.audioOpen) return;
  if (AudioPeers.ambientTick) AudioPeers.ambientTick();
  EffectsGuard guard;
  const AudioListener listener = CurrentListener();
  const int cockpitNow = AudioCockpitView(listener.viewMode);
  const bool silent = Audio.effectsMuted || !Audio.effectsBankOpen;
  for (int i = 0; i < SoundVoiceSlotCount; ++i) {
    SoundVoiceSlot* s = &SoundVoiceSlots[i];
    if (!s->active || !s->effectId || !s->row) continue;
    SoundEffectRow* row = s->row;
    if (row->callback && row->callback(EffectUpdate, row, s->entity, s)) continue;
    SoundLibVoiceParams mix;
    if (ComputeEffectMix(row, s->entity, &listener, &mix, s->position, s->bearingOffset, nullptr)) {
      if (row->cockpitSample && IsLooping(row) && cockpitNow != s->cockpitVariant) {
        // The view moved in or out of the cockpit: the loop goes on with the
        // other sample.
        const int32_t id = s->effectId;
        SimEntity* entity = s->entity;
        if (StopVoiceSlot(s)) PlayEffect(id, entity, 1, 0.0f);
        continue;
      }
      ApplyMix(s, silent ? SilentVolume() : mix.volume, mix.pan);
      s->lastVolume = mix.volume;
    } else {
      // These two are stopped once out of range. Other voices keep their slots at a silent level
      // and are heard again if they come back.
      if (s->effectId == ENGINE_LOOP || s->effectId == ENGINE_WEAPON) {
        StopVoiceSlot(s);
        continue;
      }
      ApplyMix(s, silent ? SilentVolume() : -10000, 0);
      s->lastVolume = kSilentAfterRange;
    }
  }
}

// Ticks at once so the change does not wait for the next frame; that also runs the ambient hook
// and the update callbacks.
void MuteEffects() {
  Audio.effectsMuted = 1;
  SoundTick();
}

void UnmuteEffects() {
  Audio.effectsMuted = 0;
  SoundTick();
}

void RefreshEffectVolumes() {
  if (!Audio.audioOpen) return;
  EffectsGuard guard;
  const AudioListener listener = CurrentListener();
  const bool silent = Audio.effectsMuted || !Audio.effectsBankOpen;
  for (int i = 0; i < SoundVoiceSlotCount; ++i) {
    SoundVoiceSlot* s = &SoundVoiceSlots[i];
    if (!s->active || !s->effectId || !s->row) continue;
    SoundLibVoiceParams mix;
    const int audible = ComputeEffectMix(s->row, s->entity, &listener, &mix, s->position, s->bearingOffset, nullptr);
    if (s->row->callback && s->row->callback(EffectVolumeRefresh, s->row, s->entity, &mix)) continue;
    if (!audible) mix.volume = -10000;
    ApplyMix(s, silent ? SilentVolume() : mix.volume, mix.pan);
  }
}

namespace {

// Owners are compared by pointer, so a null entity without anyEntity matches only sounds that have
// no owner.
void StopMatching(int32_t id, SimEntity* entity, bool anyId, bool anyEntity) {
  if (!EffectsReady()) return;
  EffectsGuard guard;
  for (int i = 0; i < SoundVoiceSlotCount; ++i) {
    SoundVoiceSlot* s = &SoundVoiceSlots[i];
    if (!s->active || !s->effectId) continue;
    if (!anyId && s->effectId != id) continue;
    if (!anyEntity && s->entity != entity) continue;
    StopVoiceSlot(s);
  }
}

}  // namespace

void StopEffect(int32_t id, SimEntity* entity) { StopMatching(id, entity, false, false); }
void StopEntityEffects(SimEntity* entity) { StopMatching(0, entity, true, false); }
void StopAllEffects() { StopMatching(0, nullptr, true, true); }
