#include "app/audio_services.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "ai/airfield/airbases.h"
#include "audio/ambient_sound.h"
#include "audio/audio_system.h"
#include "audio/effect_table.h"
#include "audio/music.h"
#include "audio/sound_effects.h"
#include "core/base/timer.h"
#include "core/input/force_feedback.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_services.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"
#include "flight/damage/damage_model.h"
#include "flight/ground/wheels.h"
#include "flight/model/airborne.h"
#include "flight/model/flight_records.h"
#include "flight/weapons/ordnance.h"
#include "flight/weapons/weapon_services.h"
#include "missions/files/mission_records.h"
#include "missions/session/session.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/triggers/triggers.h"
#include "scene/commands/flight_commands.h"
#include "scene/views/view_commands.h"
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

// What the ambient and engine sound read of the flight, the views, the
// missions and the airfields.
float AngleOfAttack(SimEntity* e) {
  if (!e || e->Category() != CategoryAircraft) return 0.0f;
  const FlightState* f = static_cast<AircraftEntity*>(e)->flightState;
  return f ? f->alpha : 0.0f;
}

int RollingInAirfield(SimEntity* e) {
  auto* a = static_cast<AircraftEntity*>(e);
  return a->motionModel == MotionOnWheels && InsideAnyAirfield(a->position);
}

// The player's pilot brain state for the flight music (-1 without a brain).
int PlayerPilotState() {
  SimEntity* p = PlayerEntity;
  if (!p || p->Category() != CategoryAircraft) return -1;
  const Brain* brain = static_cast<AircraftEntity*>(p)->controller;
  return brain && brain->PilotStatus() >= 0 ? brain->state : -1;
}

void InstallAmbientWorld() {
  AmbientWorld.viewSubject = [] { return ViewSubject; };
  AmbientWorld.angleOfAttack = AngleOfAttack;
  AmbientWorld.hasFlightState = [](SimEntity* e) {
    return e && e->Category() == CategoryAircraft && static_cast<AircraftEntity*>(e)->flightState ? 1 : 0;
  };
  AmbientWorld.cinemaRunning = CinemaIsRunning;
  AmbientWorld.rollingInAirfield = RollingInAirfield;
  AmbientWorld.storeMotorBurning = RocketMotorBurning;
  AmbientWorld.nearestEnemyAircraft = [](SimEntity* e) { return FindNearestEnemyAircraft(e, 0); };
  AmbientWorld.playerSide = [](SimEntity* e) { return PlayerEntity && e->side == PlayerEntity->side ? 1 : 0; };
  // A collision's jolt on the player's stick: its strength names the
  // collision effect (6 the knock, 8 the big one).
  AmbientWorld.forceJolt = [](int strength) {
    if (Settings.UseForceFeedback && Settings.FFCollision) StartForceSlot(strength);
  };
  MusicFlight.playerPilotState = PlayerPilotState;
  MusicFlight.objectivesOpen = [] { return !Triggers || Triggers->objectiveState != 2 ? 1 : 0; };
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
  InstallAmbientSound();
  InstallMusic();
  InstallAmbientWorld();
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
  // A session starts without music; the flight's first frames choose it.
  SessionSteps.soundMissionStart = [] {
    MusicStop();
    SoundMissionStart();
    // No column is playing: the flight's first choice starts music, even
    // in the column the last flight ended with.
    MusicRefreshFlightVariant();
  };
  TriggerServices.musicStop = MusicStop;
  FlightCommandHooks.musicStop = MusicStop;
  WorldEventHooks.playDamageEventSounds = PlayDamageEventSounds;
  FlightModelHooks.playStressEffect = [](int effect, SimEntity* e, int left, int right) {
    PlayStressEffect(effect, e, left, right);
  };
  if (!FlightCommandHooks.playStressEffect)
    FlightCommandHooks.playStressEffect = [](int effect, SimEntity* e, int left, int right) {
      PlayStressEffect(effect, e, left, right);
    };
}
