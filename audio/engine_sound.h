// The player's engine and wind heard through the link networks: one engine
// network per side of the aircraft and one wind network, built when the
// ENGINE row starts, fed every frame from the aircraft and the listener.
#pragma once

#include <cstdint>

class SimEntity;
struct SoundEffectRow;

struct EngineSoundState {
  uint32_t engineNetworkA, engineNetworkB, windNetwork;  // 0: none
  int16_t engineVoiceA, engineVoiceB, windVoice;         // -1: none
};
extern EngineSoundState EngineSound;

// The engine set of an aircraft type's subtype (0..5 piston, 6 jet).
int EngineSetOf(int32_t subtype);
int EffectLinkEngineBehaviour(int command, SoundEffectRow* row, SimEntity* entity, void* context);
void UpdateLinkInputs();
// Forgets the networks (the library closed and took them along), so that
// the next start builds them afresh.
void ForgetEngineNetworks();

// The wind inputs of the aircraft's state, as sent (before LinkValue).
struct WindInputs {
  float dive, turbulence, airspeed, flaps;
};
// speed in m/s, vertical speed upward positive, AoA in degrees, flap byte,
// gear legs in percent up; jets get no DIVE.
WindInputs ComputeWindInputs(float speed, float verticalSpeed, float aoa, int flaps, float gearLeft, float gearRight,
                             bool jet);
