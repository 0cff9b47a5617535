#include "app/audio_services.h"

#include <bit>
#include <unordered_map>
#include <cstdio>
#include <cstring>
#include <cstdint>

#include "audio/audio_system.h"
#include "audio/effect_table.h"
#include "audio/sound_effects.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_types.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_services.h"
#include "core/world/world_events.h"
#include "flight/damage/damage_model.h"
#include "flight/weapons/weapon_services.h"
#include "missions/session/session.h"
#include "missions/triggers/trigger_actions.h"
#include "scene/views/views.h"

namespace {

// The main view is the listener; a cinema's end fade takes the sound down
// with the picture over its four seconds.
int MainViewListener(AudioListener* out) {
  const ViewRecord& v = ViewRecords[0];
  for (int i = 0; i < 3; ++i) out->position[i] = v.position[i];
  out->heading = v.heading;
  out->pitch = v.pitch;
  out->roll = v.roll;
  out->viewMode = v.mode;
  out->headYaw = HeadYaw;
  out->fade = 1.0f;
  if (TriggerCinema.fading) {
    const float f = 1.0f - (GameTime - TriggerCinema.fadeStart) * 0.25f;
    out->fade = f < 1.0f ? f : 1.0f;
  }
  return 1;
}

// Engine loops. Until the ambient sound brings its full scan (ground units,
// stores, structures, fly-bys, damage samples), the spine keeps the engines
// of the aircraft around the listener looping, each with its family's
// in-flight sample: the cockpit recording for the player's own aircraft in
// a cockpit view, the outside one otherwise.
struct EngineFamily {
  const char* type;
  const char* prefix;
};
constexpr EngineFamily kFamilies[] = {
    {"AR234", "AR234"}, {"B17", "B17"},     {"C47", "B17"},     {"B24", "B24"},     {"B26", "B26"},
    {"BF109", "BF109"}, {"FW190", "FW190"}, {"HE111", "HE111"}, {"JU88", "JU88"},   {"ME262", "ME262"},
    {"P38", "P38"},     {"P47", "P47"},     {"P51", "P51"},     {"SPITFIRE", "SPIT"}, {"V1", "V1"},
};
constexpr int kFamilyCount = static_cast<int>(sizeof kFamilies / sizeof kFamilies[0]);
constexpr int kDefaultFamily = 11;  // P47 stands for every other type
constexpr float kEngineRange = 1500.0f;

// The tag of an aircraft's loop: 2 x family + 1 for the cockpit sample.
int32_t EngineTag(SimEntity* e) {
  int family = kDefaultFamily;
  const char* name = e->type ? e->type->name : "";
  for (int i = 0; i < kFamilyCount; ++i)
    if (std::strcmp(name, kFamilies[i].type) == 0) family = i;
  const bool cockpit = e == PlayerEntity && IsCockpitMode(ViewRecords[0].mode);
  return 2 * family + (cockpit ? 1 : 0);
}

const char* EngineSample(int32_t tag) {
  static char names[2 * kFamilyCount][32];
  char* name = names[tag];
  if (!name[0]) std::snprintf(name, 32, "%s%sIF.wav", kFamilies[tag / 2].prefix, tag % 2 ? "I" : "E");
  return name;
}

int StartEngineLoop(SoundEffectRow* row, SimEntity* e, int loop, float bearing, int32_t tag) {
  row->outsideSample = EngineSample(tag);
  row->rangeSquared = kEngineRange * kEngineRange;
  return StartEffectVoice(row, e, loop, nullptr, tag, nullptr, 0, bearing);
}

int EngineLoop(int command, SoundEffectRow* row, SimEntity* e, void* context) {
  if (!e || e->Category() != CategoryAircraft) return command == EffectStart;  // nothing plays
  if (command == EffectStart) {
    auto* frame = static_cast<StartFrame*>(context);
    StartEngineLoop(row, e, frame->loop, frame->bearingOffset, EngineTag(e));
    return 1;
  }
  if (command != EffectUpdate) return 0;
  auto* slot = static_cast<SoundVoiceSlot*>(context);
  if (e->IsDestroyed()) {
    CloseVoiceSlot(slot, 1);
    return 1;
  }
  const int32_t tag = EngineTag(e);
  if (tag != slot->tag) {
    const float bearing = slot->bearingOffset;
    CloseVoiceSlot(slot, 1);
    StartEngineLoop(row, e, 1, bearing, tag);
    return 1;
  }
  row->rangeSquared = kEngineRange * kEngineRange;
  return 0;
}

bool Looping(int32_t id, SimEntity* e) {
  for (int i = 0; i < LoopingEntryCount; ++i)
    if (LoopingEntries[i].effectId == id && LoopingEntries[i].entity == e) return true;
  return false;
}

// Four times a second: every flying aircraft near the listener, and the
// view subject, loops its engine.
void EngineScan() {
  static int first = 1;
  if (!Settings.EngineSound || (!first && !IntervalTickFlags[kTickQuarterSecond])) return;
  first = 0;
  RebuildLoopingList();
  const float* at = ViewRecords[0].position;
  for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
    if (e->Category() != CategoryAircraft || e->IsDestroyed() || Looping(ENGINE_LOOP, e)) continue;
    float d2 = 0;
    for (int i = 0; i < 3; ++i) d2 += (e->position[i] - at[i]) * (e->position[i] - at[i]);
    if (d2 < SoundEffectTable[ENGINE].rangeSquared || e == ViewSubject) PlayEffect(ENGINE_LOOP, e, 1, 0.0f);
  }
}

// Gun bursts. Every round fired asks for its gun loop; in a game without
// peers no event says when the trigger is let go, so a loop whose owner has
// not fired for a while is stopped here (the burst's shortest length still
// holds through its stop rule).
constexpr uint32_t kBurstGapMs = 200;
std::unordered_map<uint32_t, uint32_t> LastGunShot[2];  // entity id -> ms; GUNS, CANNON

void PlayWeaponEffect(int effect, SimEntity* e, int loop, float bearing) {
  if (e && (effect == GUNS || effect == CANNON))
    LastGunShot[effect == CANNON][e->id] = static_cast<uint32_t>(TimerMilliseconds());
  PlayEffect(effect, e, loop, bearing);
}

void StopFinishedBursts() {
  const uint32_t now = static_cast<uint32_t>(TimerMilliseconds());
  for (int i = 0; i < SoundVoiceSlotCount; ++i) {
    SoundVoiceSlot& s = SoundVoiceSlots[i];
    if (!s.active || !s.entity || (s.effectId != GUNS && s.effectId != CANNON)) continue;
    auto& shots = LastGunShot[s.effectId == CANNON];
    auto it = shots.find(s.entity->id);
    if (it == shots.end() || now - it->second > kBurstGapMs) StopEffect(s.effectId, s.entity);
  }
}

}  // namespace

void FlightAudioTick() {
  StopFinishedBursts();
  AudioTick();
}

void InstallAudioServices() {
  EffectBehaviours.engineLoop = EngineLoop;
  AudioPeers.ambientTick = EngineScan;
  AudioListenerHooks.listener = MainViewListener;
  // The world events pass a bearing offset as the bits of a float.
  WorldEventHooks.playEffect = [](int effect, SimEntity* e, int loop, int flags) {
    PlayEffect(effect, e, loop, std::bit_cast<float>(flags));
  };
  WorldEventHooks.playEffectAt = [](int effect, const float* position, int loop, int flags) {
    PlayEffectAt(effect, position, loop, std::bit_cast<float>(flags));
  };
  WorldEventHooks.stopEffect = [](int effect, SimEntity* e) { StopEffect(effect, e); };
  EntityHooks.stopEntitySounds = [](SimEntity* e) {
    for (auto& shots : LastGunShot) shots.erase(e->id);
    StopEntityEffects(e);
  };
  WeaponHooks.playEffect = PlayWeaponEffect;
  WeaponHooks.stopEffect = [](int effect, SimEntity* e) { StopEffect(effect, e); };
  // A gun is heard when it fires near the camera or on what the views show.
  if (!WeaponHooks.mainViewSubject) WeaponHooks.mainViewSubject = [] { return ViewSubject; };
  if (!WeaponHooks.secondViewSubject)
    WeaponHooks.secondViewSubject = [] { return TargetWindowOn ? TargetWindowSubject : nullptr; };
  if (!WeaponHooks.lockedTarget) WeaponHooks.lockedTarget = [] { return LockedTarget; };
  if (!WeaponHooks.mainViewMode) WeaponHooks.mainViewMode = [] { return static_cast<int>(ViewRecords[0].mode); };
  if (!WeaponHooks.mainCameraPosition) WeaponHooks.mainCameraPosition = GetCameraPosition;
  DamageHooks.playEffect = [](int effect, SimEntity* e, float bearing) { PlayEffect(effect, e, 0, bearing); };
  ViewHooks.playSound = [](const char* name) { PlayEffect(SoundEffectByName(name), PlayerEntity, 0, 0.0f); };
  ViewHooks.stopFlyBySound = [](SimEntity* subject) { StopEffect(ENGINE_FLYBY, subject); };
  TriggerServices.playEffect = [](int32_t effect, SimEntity* subject) { PlayEffect(effect, subject, 0, 0.0f); };
  TriggerServices.stopAllEffects = StopAllEffects;
  SessionSteps.soundMissionStart = SoundMissionStart;
}
