#include "app/audio_services.h"

#include <bit>
#include <cstdint>

#include "audio/audio_system.h"
#include "audio/effect_table.h"
#include "audio/sound_effects.h"
#include "core/base/timer.h"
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

}  // namespace

void InstallAudioServices() {
  AudioListenerHooks.listener = MainViewListener;
  // The world events pass a bearing offset as the bits of a float.
  WorldEventHooks.playEffect = [](int effect, SimEntity* e, int loop, int flags) {
    PlayEffect(effect, e, loop, std::bit_cast<float>(flags));
  };
  WorldEventHooks.playEffectAt = [](int effect, const float* position, int loop, int flags) {
    PlayEffectAt(effect, position, loop, std::bit_cast<float>(flags));
  };
  WorldEventHooks.stopEffect = [](int effect, SimEntity* e) { StopEffect(effect, e); };
  EntityHooks.stopEntitySounds = StopEntityEffects;
  WeaponHooks.playEffect = [](int effect, SimEntity* e, int loop, float bearing) {
    PlayEffect(effect, e, loop, bearing);
  };
  WeaponHooks.stopEffect = [](int effect, SimEntity* e) { StopEffect(effect, e); };
  DamageHooks.playEffect = [](int effect, SimEntity* e, float bearing) { PlayEffect(effect, e, 0, bearing); };
  ViewHooks.playSound = [](const char* name) { PlayEffect(SoundEffectByName(name), PlayerEntity, 0, 0.0f); };
  ViewHooks.stopFlyBySound = [](SimEntity* subject) { StopEffect(ENGINE_FLYBY, subject); };
  TriggerServices.playEffect = [](int32_t effect, SimEntity* subject) { PlayEffect(effect, subject, 0, 0.0f); };
  TriggerServices.stopAllEffects = StopAllEffects;
  SessionSteps.soundMissionStart = SoundMissionStart;
}
