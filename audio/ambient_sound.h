// The ambient sound: which loops run around the listener (engines of
// aircraft, ground units and rockets, the view subject's own engine, fire
// and runway rumble, the fly-by swoosh), the behaviour of the effect
// table's callback rows, the engine and ambience samples by entity type,
// damage and view, and the impact sounds of damage events and stress.
#pragma once

#include <cstdint>
#include <vector>

class SimEntity;

// What the ambient sound and the engine sound read of the subsystems above
// the audio floor; the spine fills them. An empty slot gives the neutral
// answer (0, null, or 1 for the time factor).
struct AmbientWorldServices {
  SimEntity* (*viewSubject)();            // the main view's subject
  float (*angleOfAttack)(SimEntity* aircraft);  // degrees
  int (*hasFlightState)(SimEntity* aircraft);
  int (*cinemaRunning)();
  int (*rollingInAirfield)(SimEntity* aircraft);  // on its wheels inside an airfield
  int (*storeMotorBurning)(SimEntity* store);
  SimEntity* (*nearestEnemyAircraft)(SimEntity* entity);
  int (*radioEntityCategory)(SimEntity* entity);
  int (*radioReportDamage)();             // 1 when it said something
  void (*radioTargetUpdate)();
  void (*radioReportHit)(SimEntity* victim, int32_t shooter);
  void (*radioSay)(int32_t kind, SimEntity* speaker);
  void (*forceJolt)(int strength);        // the player's collision jolt
  int (*playerSide)(SimEntity* entity);   // 1 on the player's side
};
extern AmbientWorldServices AmbientWorld;

// The scan's state.
struct AmbientScanState {
  int32_t startupScan;     // 1 from SoundMissionStart to the first quarter-second tick
  uint32_t lastScanMs;
  int32_t rescanRequested;
};
extern AmbientScanState AmbientScan;

void RequestSoundRescan();
void AmbientSoundTick();
// Fills the effect rows' behaviour slots and the audio module's ambient
// slots with this room's code.
void InstallAmbientSound();

// Forgets the samples chosen so far (the alternations, the structure class).
void ResetAmbientChoices();

// A damage event's sounds: the hit record of the event's payload (source,
// target, zone, kind, amount, impulse, bearing) and the victim's
// accumulated damage.
void PlayDamageEventSounds(SimEntity* victim, const uint8_t* payload, float damage);
void PlayStressEffect(int32_t id, SimEntity* entity, int firstSide, int secondSide);

int HasRunningEngine(SimEntity* aircraft);
int EngineFamilyIndex(SimEntity* aircraft);
// The fly-by threshold (seconds to the listener) of an engine family.
float FlybyThreshold(int family);
// The aircraft engine sample of a family: column = 2 x situation + outside.
const char* AircraftEngineSample(int family, int column);
struct EngineSampleChoice {
  const char* sample;  // null: nothing plays
  float range;
};
EngineSampleChoice SelectEngineSample(SimEntity* entity, int32_t viewMode);
// Every sample the scan and the plug-in events may start for a source that
// is not an aircraft's engine (those are AircraftEngineSample's).
std::vector<const char*> AmbientSourceSamples();

int EffectFireLoopBehaviour(int command, struct SoundEffectRow* row, SimEntity* entity, void* context);
int EffectAirflowNoiseBehaviour(int command, struct SoundEffectRow* row, SimEntity* entity, void* context);
int EffectEngineLoopBehaviour(int command, struct SoundEffectRow* row, SimEntity* entity, void* context);
int EffectEngineFlybyBehaviour(int command, struct SoundEffectRow* row, SimEntity* entity, void* context);
int EffectPluginEventBehaviour(int command, struct SoundEffectRow* row, SimEntity* entity, void* context);
