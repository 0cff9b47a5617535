// The player's engine and wind through the link networks, driven by the
// callback of the ENGINE row: built at its start, fed each frame, taken
// down at its stop.
#include "audio/engine_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/ambient_sound.h"
#include "audio/audio_state.h"
#include "audio/effect_table.h"
#include "audio/link_networks.h"
#include "audio/sound_effects.h"
#include "core/base/vector_math.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"

// A network handle of 0 means none is built, and a voice of -1 means none is started.
EngineSoundState EngineSound = {0, 0, 0, -1, -1, -1};

namespace {

// The same pi as the effects mix, so that a centred source pans to 64.
constexpr float kFullTurn = 3.14159f * 2.0f;
constexpr float kQuarterTurn = 3.14159f / 2.0f;
constexpr int32_t kSubtypeMe262 = 0x1004;

// The output (DRIVE) node of a network, from the node count the handle's
// buffer holds.
int32_t OutputNode(uint32_t network, int* node) {
  void* p = nullptr;
  // Any nonzero library result is handed up unchanged, here and in the helpers below, with 0 for
  // success.
  if (int32_t r = SNDLIB_LockMEMBuffer(0, network, 0, &p)) return r;
  int32_t count = 0;
  // The node count is a 32-bit number 8 bytes into the buffer. A count of 61 gives output node 59,
  // 44 gives 42 and any other 37, so networks built with other counts need this mapping changed as
  // well.
  std::memcpy(&count, static_cast<uint8_t*>(p) + 8, 4);
  SNDLIB_UnlockMEMBuffer(0, network, 0);
  *node = count == 61 ? 59 : count == 44 ? 42 : 37;
  return 0;
}

// The voice is asked from the network each time instead of being remembered, so the helpers below
// need nothing but a valid network handle.
int32_t OutputVoice(uint32_t network, int32_t* voice) {
  int node = 0;
  if (int32_t r = OutputNode(network, &node)) return r;
  *voice = -1;
  return SNDLIB_SendLNKNetFunc(kSoundLibLinkOutputVoice, voice, network, node);
}

int32_t StartNetworkVoice(uint32_t network, int16_t* out) {
  *out = -1;
  int32_t voice = -1;
  if (int32_t r = OutputVoice(network, &voice)) return r;
  *out = static_cast<int16_t>(voice);
  return SNDLIB_StartDOVoice(voice, 1);
}

int32_t StopNetworkVoice(uint32_t network) {
  int32_t voice = -1;
  if (int32_t r = OutputVoice(network, &voice)) return r;
  return SNDLIB_StopDOVoice(voice);
}

int32_t SetNetworkVolume(uint32_t network, int32_t volume) {
  int32_t voice = -1;
  if (int32_t r = OutputVoice(network, &voice)) return r;
  return SNDLIB_SetMIXVoiceVolume(voice, volume);
}

int32_t SetNetworkPan(uint32_t network, int32_t pan) {
  int32_t voice = -1;
  if (int32_t r = OutputVoice(network, &voice)) return r;
  return SNDLIB_SetMIXVoicePan(voice, pan);
}

int32_t DestroyNetwork(uint32_t network) {
  // The network is destroyed only after a shut-down that returned 0.
  if (int32_t r = SNDLIB_ShutDownLNKNetwork(network)) return r;
  return SNDLIB_DestroyLNKNetwork(network);
}

// Returns 0 when the network took the value; UpdateLinkInputs uses that to decide whether to send
// or set more on the same network.
int32_t SendInput(uint32_t network, const char* name, float value) {
  LinkInputRecord in{};
  std::snprintf(in.name, sizeof in.name, "%s", name);
  in.value = LinkValue(value);
  return SNDLIB_SendLNKNetwork(kSoundLibLinkSetInput, &in, network);
}

AircraftEntity* PlayerAircraft() {
  SimEntity* p = PlayerEntity;
  // The category test is what makes the downcast valid; callers get null when there is no player
  // or it is not an aircraft.
  return p && p->Category() == CategoryAircraft ? static_cast<AircraftEntity*>(p) : nullptr;
}

float AngleOfAttack(SimEntity* a) { return AmbientWorld.angleOfAttack ? AmbientWorld.angleOfAttack(a) : 0.0f; }

}  // namespace

// The start passes 0 when there is no player aircraft, which falls to the default set 4.
int EngineSetOf(int32_t subtype) {
  switch (subtype) {
    case 0x1003: case 0x1009: return 0;                          // BF109, JU88
    case 0x1005: case 0x1008: return 1;                          // FW190, HE111
    case 0x1001: case 0x1006: case 0x100A: case 0x100E: return 2;  // P38, B24, B17, C47
    case 0x1002: case 0x100B: return 3;                          // P47, B26
    case 0x100C: return 5;                                       // SPITFIRE
    case 0x1004: case 0x1007: case 0x100F: return kEngineSetJet;  // ME262, AR234, V1
    default: return 4;                                           // P51, 0x100D and the rest
  }
}

WindInputs ComputeWindInputs(float speed, float verticalSpeed, float aoa, int flaps, float gearLeft, float gearRight,
                             bool jet) {
  WindInputs w{};
  // Dive takes the larger of two excesses, forward speed and 1.7 times the sink rate, each above
  // about 178.8 and scaled so that 62.58 over gives 100. A speed of 210 is 31.19 over and gives
  // about 50. A jet keeps 0.
  if (!jet)
    w.dive = std::max(std::clamp(speed - 178.81091f, 0.0f, 62.583817f),
                      std::clamp(-1.7f * verticalSpeed - 178.8109084f, 0.0f, 62.583817f)) *
             0.015978571f * 100.0f;
  // Also the larger of two 0 to 100 scales: angle of attack from 12 to 17, where 14.5 gives 50,
  // and speed from about 134 to 223.5.
  w.turbulence = std::max((std::clamp(aoa, 12.0f, 17.0f) - 12.0f) * 0.2f * 100.0f,
                          std::clamp(speed - 134.10818f, 0.0f, 89.405457f) * 0.011185f * 100.0f);
  // The factor 2.237 turns metres per second into miles per hour. A speed of 100 gives 335.6, and
  // with turbulence 50 the 1.25 factor makes it 419.4; the result stays within 125 to 500.
  w.airspeed = std::min(500.0f, std::max(125.0f, speed * 2.237f * 1.5f) * (1.0f + 0.005f * w.turbulence));
  // Flaps of 100 with both gear values at 0 give 65 + 35 = 100, while gear values of 100 add
  // nothing.
  w.flaps = 0.65f * static_cast<float>(flaps) + 0.35f * (200.0f - gearLeft - gearRight) * 0.5f;
  return w;
}

// Sends the aircraft's state to the networks that exist, then sets their volume and pan for the
// current listener. Without a player aircraft the last inputs stay as they are.
void UpdateLinkInputs() {
  AircraftEntity* p = PlayerAircraft();
  if (!p) return;
  EngineSoundState& s = EngineSound;
  const bool single = p->engineCount == 1;
  // True for any aircraft with more than one engine, four-engined ones included.
  const bool twin = p->engineCount > 1;
  const bool running = HasRunningEngine(p) != 0;
  const AircraftEngine* e = p->engines;
  // Damage and rpm of each side.
  bool acceptedB = false;
  if (s.engineNetworkB && !single) {
    // With four engines a side adds up its two damages; otherwise its one engine counts double.
    // Two engines at 30 give 60, the same as one engine at 30, and the sum is capped at 100.
    const float damage = std::clamp(p->engineCount == 4 ? e[2].damage + e[3].damage : e[1].damage * 2.0f, 0.0f, 100.0f);
    acceptedB = SendInput(s.engineNetworkB, "DAMAGE", damage) == 0;
  }
  bool acceptedA = false;
  if (s.engineNetworkA) {
    const float damage = std::clamp(p->engineCount == 4 ? e[0].damage + e[1].damage : e[0].damage * 2.0f, 0.0f, 100.0f);
    acceptedA = SendInput(s.engineNetworkA, "DAMAGE", damage) == 0;
  }
  // RPM goes only to a network that accepted DAMAGE, and is 0 when no engine runs, whatever rpm
  // the record holds.
  if (acceptedA) SendInput(s.engineNetworkA, "RPM", running ? e[0].rpm : 0.0f);
  if (acceptedB) SendInput(s.engineNetworkB, "RPM", running ? e[1].rpm : 0.0f);
  const float aoa = AngleOfAttack(p);
  // An angle of 8 gives 40, and 20 or more gives the full 100.
  const float torque = std::clamp(aoa, 0.0f, 20.0f) * 5.0f;

  // Where the listener hears the aircraft.
  const AudioListener listener = CurrentListener();
  const bool cockpit = AudioCockpitView(listener.viewMode) != 0;
  float ratio = 0.0f, back = 1.0f;
  int32_t pan = 0;
  // When effects are muted or their bank is closed, ratio stays 0 and the volumes fall to 0, but
  // the inputs are still sent so the networks keep up with the flight.
  if (!Audio.effectsMuted && Audio.effectsBankOpen) {
    ratio = 1.0f;
    float theta;
    if (cockpit) {
      // The quarter turn moves the source to one side for aircraft with several engines; engine A
      // later gets the opposite pan.
      theta = listener.headYaw + kFullTurn - (twin ? kQuarterTurn : 0.0f);
    } else {
      float rel[3];
      for (int i = 0; i < 3; ++i) rel[i] = p->position[i] - listener.position[i];
      const float d2 = rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2];
      const float r2 = SoundEffectTable[ENGINE].rangeSquared;
      if (d2 > r2) ratio = 0.0f;
      else {
        // The loudness falls with the cube of the remaining range: at half the range k is 0.5 and
        // the ratio 0.125, and beyond the range it is 0.
        const float k = 1.0f - std::sqrt(d2 / r2);
        ratio = k * k * k;
      }
      Vector3 turned;
      // The offset is turned into the listener's frame first, so the bearing follows heading,
      // pitch and roll. A source straight ahead has x 0 and gives exactly a full turn.
      RotateIntoFrame(Attitude{listener.heading, listener.pitch, listener.roll}, Vector3{rel[0], rel[1], rel[2]},
                      &turned);
      theta = kFullTurn - std::atan2(turned.x, turned.z);
    }
    // PanFromAngle gets ratio by address, so the lines below use it as this call leaves it. The
    // returned value is kept as the divisor for the wind and, when engine B is playing, for engine
    // A.
    back = PanFromAngle(theta, &pan, &ratio, 1.0f);
  }

  if (s.windNetwork) {
    const WindInputs w = ComputeWindInputs(p->speed, p->velocity[1], aoa, p->flapSetting, p->gearRetraction[0],
                                           p->gearRetraction[1], p->Subtype() == kSubtypeMe262);
    // Turbulence adds up to half again and the outside view a fifth, with the limit applied last:
    // 100 at ratio 1 and turbulence 40 gives 120, then 144 outside, which is cut to 127.
    float wv = static_cast<float>(Audio.effectVolume) * (ratio / back) * (1.0f + 0.005f * w.turbulence);
    if (!cockpit) wv *= 1.2f;
    wv = std::min(wv, 127.0f);
    SetNetworkVolume(s.windNetwork, MIDIVolToMIXVol(static_cast<int32_t>(wv)));
    SetNetworkPan(s.windNetwork, 0);
    if (p->Subtype() != kSubtypeMe262) SendInput(s.windNetwork, "DIVE", w.dive);
    SendInput(s.windNetwork, "TURBULENCE", w.turbulence);
    SendInput(s.windNetwork, "AIRSPEED", w.airspeed);
    SendInput(s.windNetwork, "FLAPS", w.flaps);
  }

  auto volumeOf = [](float r) { return MIDIVolToMIXVol(static_cast<int32_t>(Audio.engineVolume * r)); };
  int32_t v = volumeOf(ratio);
  // B must be set before ratio is divided, because v is recomputed here for A. With no B, or if it
  // refuses TORQUE, A keeps the undivided volume.
  if (s.engineNetworkB && SendInput(s.engineNetworkB, "TORQUE", torque) == 0) {
    SetNetworkPan(s.engineNetworkB, pan);
    SetNetworkVolume(s.engineNetworkB, v);
    ratio /= back;
    v = volumeOf(ratio);
  }
  if (s.engineNetworkA && SendInput(s.engineNetworkA, "TORQUE", torque) == 0) {
    // In the cockpit a twin's two sides sit left and right of the pilot.
    if (SetNetworkPan(s.engineNetworkA, twin && cockpit ? -pan : pan) == 0) SetNetworkVolume(s.engineNetworkA, v);
  }
}

// Only drops the handles and makes no library call, as AudioClose needs after the library has
// closed. The next start then finds no engine network and builds new ones.
void ForgetEngineNetworks() { EngineSound = {0, 0, 0, -1, -1, -1}; }

// A start returns 1 on each path, even when nothing was built, so the standard start does not run
// for this row. What context points to depends on the command.
int EffectLinkEngineBehaviour(int command, SoundEffectRow* row, SimEntity* entity, void* context) {
  EngineSoundState& s = EngineSound;
  if (command == EffectStart) {
    // A start that finds the engine network in place skips the building and goes straight to
    // feeding and starting it.
    if (!s.engineNetworkA) {
      s.engineVoiceA = s.engineVoiceB = s.windVoice = -1;
      if (!Settings.ComplexEngineSound) return 1;
      SoundLibResourceSpec bank;
      AudioBankPath(AudioBankSim, "", &bank);
      AircraftEntity* p = PlayerAircraft();
      const int set = EngineSetOf(p ? p->Subtype() : 0);
      s.engineNetworkA = s.engineNetworkB = s.windNetwork = 0;
      if (CreateEngineNetwork(&s.engineNetworkA, bank.container, set)) return 1;
      if (CreateWindNetwork(&s.windNetwork, bank.container)) return 1;
      if (p && p->engineCount > 1 && CreateEngineNetwork(&s.engineNetworkB, bank.container, set)) return 1;
    }
    // Inputs and volumes are set before the voices start, so the first sound already matches the
    // aircraft.
    UpdateLinkInputs();
    if (!s.windNetwork) return 1;
    int16_t voice = -1;
    if (StartNetworkVoice(s.windNetwork, &voice)) {
      AudioLog("Wind handle %d, voice %d", static_cast<int>(s.windNetwork), voice);
      return 1;
    }
    s.windVoice = voice;
    if (StartNetworkVoice(s.engineNetworkA, &s.engineVoiceA)) return 1;
    int16_t last = s.engineVoiceA;
    if (s.engineNetworkB) {
      if (StartNetworkVoice(s.engineNetworkB, &s.engineVoiceB)) return 1;
      last = s.engineVoiceB;
    }
    // One slot stands for the whole set and carries the voice started last, B's if there is one
    // and otherwise A's. A negative index means no slot was given.
    const int index = ReserveVoiceSlot(row);
    if (index >= 0) FillVoiceSlot(index, row, entity, last, 0, 0, 0.0f, nullptr);
    return 1;
  }
  if (command == EffectStop) {
    for (uint32_t* net : {&s.engineNetworkA, &s.engineNetworkB}) {
      if (!*net) continue;
      // The voice is stopped first because it can only be looked up through a network that still
      // exists.
      StopNetworkVoice(*net);
      DestroyNetwork(*net);
    }
    s.engineVoiceA = s.engineVoiceB = -1;
    if (s.windNetwork) {
      StopNetworkVoice(s.windNetwork);
      DestroyNetwork(s.windNetwork);
    }
    s.windVoice = -1;
    s.engineNetworkA = s.engineNetworkB = s.windNetwork = 0;
    // Zero lets the standard stop go on with the voice slot that the start filled.
    return 0;
  }
  if (command == EffectUpdate) {
    UpdateLinkInputs();
    return 1;
  }
  if (command == EffectVolumeRefresh) {
    const int32_t volume = static_cast<const SoundLibVoiceParams*>(context)->volume;
    // The networks get the same volume in turn, and the first failure ends the chain; one that is
    // not built counts as success.
    int32_t r = s.engineNetworkA ? SetNetworkVolume(s.engineNetworkA, volume) : 0;
    if (r == 0 && s.engineNetworkB) r = SetNetworkVolume(s.engineNetworkB, volume);
    if (r == 0 && s.windNetwork) SetNetworkVolume(s.windNetwork, volume);
    return 1;
  }
  return 0;
}
