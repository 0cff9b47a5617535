// The ambient scan: which engine, fire and rumble loops run around the
// listener, four times a second (every 250 ms while a flight starts), and
// the fly-by swoosh of the view subject.
#include "audio/ambient_sound.h"

#include <cmath>
#include <vector>

#include "audio/audio_state.h"
#include "audio/effect_table.h"
#include "audio/engine_sound.h"
#include "audio/sound_effects.h"
#include "core/base/timer.h"
#include "core/input/input_queue.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"

// Decides on each tick whether to scan the world, and starts the loops that should be heard but
// are not yet playing. AmbientSoundTick rebuilds the list of looping effects and then calls
// StartLoops, which compares each source with that list through LoopOnce. The behaviours of the
// effect rows then update and end most of these loops. AmbientScan carries the start-up phase and
// pending requests from one tick to the next. InstallAmbientSound connects the tick, the mission
// start and the behaviours to the audio module.
static void AmbientMissionStart();

AmbientWorldServices AmbientWorld = {};
AmbientScanState AmbientScan = {0, 0, 0};

namespace {

constexpr int32_t kSubtypeHumanRun = 0x301D;
constexpr int32_t kSubtypeHumanGroup = 0x3025;
constexpr int32_t kSubtypeParachute = 0x4014;
constexpr int32_t kSubtypeDivision = 0x6002;
constexpr int32_t kSubtypeRocket = 0x5007;
constexpr int32_t kSubtypeRocket262 = 0x5008;
constexpr int32_t kViewFlyby = 8;

uint32_t Now() { return static_cast<uint32_t>(TimerMilliseconds()); }

// Runners, groups of people and parachutes get no engine loop from the walk over the entities.
bool Soldierly(const SimEntity* e) {
  const int32_t s = e->Subtype();
  return s == kSubtypeHumanRun || s == kSubtypeHumanGroup || s == kSubtypeParachute;
}

// Reads the list that RebuildLoopingList fills, so the tick must rebuild it before StartLoops
// asks.
bool Looping(int32_t id, const SimEntity* e) {
  for (int i = 0; i < LoopingEntryCount; ++i)
    if (LoopingEntries[i].effectId == id && LoopingEntries[i].entity == e) return true;
  return false;
}

bool LoopingAnywhere(int32_t id) {
  for (int i = 0; i < LoopingEntryCount; ++i)
    if (LoopingEntries[i].effectId == id) return true;
  return false;
}

// Squared, to be compared with rangeSquared without taking a root.
float Distance2(const SimEntity* e, const float* at) {
  float d2 = 0;
  for (int i = 0; i < 3; ++i) d2 += (e->position[i] - at[i]) * (e->position[i] - at[i]);
  return d2;
}

// The check keeps repeated scans from stacking a second voice of the same effect on an entity.
void LoopOnce(int32_t id, SimEntity* e) {
  if (!Looping(id, e)) PlayEffect(id, e, 1, 0.0f);
}

// The engine loop an entity gets: the link engine for the player's own
// aircraft with the complex sound, the weapon loop for a store.
int32_t EngineEffectOf(SimEntity* e) {
  if (Settings.ComplexEngineSound && e == PlayerEntity && e->Category() == CategoryAircraft) return ENGINE;
  return e->Category() == CategoryStore ? ENGINE_WEAPON : ENGINE_LOOP;
}

SimEntity* ViewSubjectNow() { return AmbientWorld.viewSubject ? AmbientWorld.viewSubject() : nullptr; }

// Compares the time the subject needs to reach the listener, not its distance. A P51 at distance
// 150 and speed 100 is 1.5 seconds away, under its threshold of 1.7, so the swoosh starts. A
// standing aircraft counts as 9999 seconds and does not trigger it.
void FlybyCheck(const AudioListener& listener) {
  SimEntity* s = ViewSubjectNow();
  if (listener.viewMode != kViewFlyby || !s || s->Category() != CategoryAircraft || !HasRunningEngine(s)) return;
  const float d = std::sqrt(Distance2(s, listener.position));
  const float t = s->speed == 0.0f ? 9999.0f : d / s->speed;
  if (t < FlybyThreshold(EngineFamilyIndex(s))) PlayEffect(ENGINE_FLYBY, s, 0, 0.0f);
}

// Steps 3 to 5 of the scan.
void StartLoops(const AudioListener& listener) {
  const float range2 = SoundEffectTable[ENGINE].rangeSquared;
  if (Settings.EngineSound && !Settings.SingleEngineSound) {
    // Sources are collected first and started after the walk, so that no effect is started while
    // the entity list is being stepped through.
    std::vector<std::pair<int32_t, SimEntity*>> starts;
    for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
      const int32_t category = e->Category();
      // Groups skip the range test, because their members are measured one by one below.
      if (category != CategoryGroup && Distance2(e, listener.position) >= range2) continue;
      if (category == CategoryAircraft) {
        auto* a = static_cast<AircraftEntity*>(e);
        // A badly damaged aircraft without a running engine still gets its loop;
        // SelectEngineSample then gives it wind instead of an engine.
        if (HasRunningEngine(a) || a->totalDamage >= 50.0f) starts.emplace_back(EngineEffectOf(e), e);
      } else if (category == CategoryGroup && e->Subtype() == kSubtypeDivision && !e->inactive) {
        auto* g = static_cast<GroupEntity*>(e);
        for (int i = 0; i < g->memberCount; ++i)
          if (g->members[i] && !Soldierly(g->members[i]) && Distance2(g->members[i], listener.position) < range2)
            starts.emplace_back(ENGINE_LOOP, g->members[i]);
      } else if (category == CategoryVehicle) {
        // Vehicles on their own sound only while the cinema runs; otherwise they come in as
        // members of a division.
        if (!Soldierly(e) && AmbientWorld.cinemaRunning && AmbientWorld.cinemaRunning())
          starts.emplace_back(ENGINE_LOOP, e);
      } else if (category == CategoryStore) {
        if (e->Subtype() == kSubtypeRocket || e->Subtype() == kSubtypeRocket262) starts.emplace_back(ENGINE_WEAPON, e);
      }
    }
    for (auto& [id, e] : starts) LoopOnce(id, e);
  }
  // From here on only the view subject counts, and its range is not tested.
  SimEntity* subject = ViewSubjectNow();
  if (!subject) return;
  if (Settings.EngineSound) {
    const int32_t id = EngineEffectOf(subject);
    if (Settings.SingleEngineSound) {
      // One loop is enough in this mode, whichever entity holds it: EffectEngineLoopBehaviour
      // moves the voice when the subject changes.
      if (!LoopingAnywhere(id)) PlayEffect(id, subject, 1, 0.0f);
    } else if (subject->Category() == CategoryStructure) {
      // Only one structure sounds at a time, so the loops of the others stop before the subject's
      // starts.
      for (int i = 0; i < LoopingEntryCount; ++i) {
        SimEntity* other = LoopingEntries[i].entity;
        if (LoopingEntries[i].effectId == id && other && other != subject && other->Category() == CategoryStructure)
          StopEffect(id, other);
      }
      LoopOnce(id, subject);
    } else {
      LoopOnce(id, subject);
    }
  }
  // Only the start is decided here; EffectFireLoopBehaviour closes the voice once the state word
  // is zero.
  if (subject->StateWord()) LoopOnce(FIRE, subject);
  if (subject->Category() == CategoryAircraft && AmbientWorld.rollingInAirfield &&
      AmbientWorld.rollingInAirfield(subject))
    LoopOnce(ROAD_RUMBLE, subject);
  else
    StopEffect(ROAD_RUMBLE, subject);
}

}  // namespace

// Clearing lastScanMs makes the 250 ms test pass on the first tick, unless the timer itself still
// reads less than that.
void AmbientMissionStart() {
  AmbientScan.lastScanMs = 0;
  AmbientScan.startupScan = 1;
}

// The request stays pending while time stands still and is cleared by the next scan that runs.
void RequestSoundRescan() { AmbientScan.rescanRequested = 1; }

void AmbientSoundTick() {
  if (!EntityRegistryLive()) return;
  const AudioListener listener = CurrentListener();
  bool scan;
  if (AmbientScan.startupScan) {
    // The phase ends on this tick, but the tick itself still goes by the 250 ms clock. The
    // interval flags take over from the next one.
    if (IntervalTickFlags[kTickQuarterSecond]) AmbientScan.startupScan = 0;
    const uint32_t now = Now();
    scan = now - AmbientScan.lastScanMs >= 250;
    if (scan) AmbientScan.lastScanMs = now;
  } else {
    FlybyCheck(listener);
    // A time factor of zero holds the scan back, even a requested one.
    scan = (AmbientScan.rescanRequested || IntervalTickFlags[kTickQuarterSecond]) && TimeFactor != 0.0f;
  }
  if (!scan) return;
  AmbientScan.rescanRequested = 0;
  // The target update gets its turn only when the damage report had nothing to say. Without a
  // damage report service it is not called at all.
  if (IntervalTickFlags[kTickOneSecond] && AmbientWorld.radioReportDamage && !AmbientWorld.radioReportDamage() &&
      AmbientWorld.radioTargetUpdate)
    AmbientWorld.radioTargetUpdate();
  // Rebuilt before the GUI test, so the list stays current even while a screen keeps new loops
  // from starting.
  RebuildLoopingList();
  if (GUIScreenOpen) return;  // a GUI screen over the flight
  StartLoops(listener);
}

// One engine with both damage and oil damage below 100 is enough. At most four are looked at, and
// null or another category gives 0.
int HasRunningEngine(SimEntity* entity) {
  if (!entity || entity->Category() != CategoryAircraft) return 0;
  auto* a = static_cast<AircraftEntity*>(entity);
  for (int i = 0; i < a->engineCount && i < 4; ++i)
    if (a->engines[i].damage < 100.0f && a->engines[i].oilDamage < 100.0f) return 1;
  return 0;
}

// The numbers are the rows of the prefix list in EngineTable and of kThreshold, so the three must
// change together. Null ends up in the default, 10.
int EngineFamilyIndex(SimEntity* aircraft) {
  switch (aircraft ? aircraft->Subtype() : 0) {
    case 0x1007: return 0;   // AR234
    case 0x100A: case 0x100E: return 1;  // B17, C47
    case 0x1006: return 2;   // B24
    case 0x100B: return 3;   // B26
    case 0x1003: return 4;   // BF109
    case 0x1005: return 5;   // FW190
    case 0x1008: return 6;   // HE111
    case 0x1009: return 7;   // JU88
    case 0x1004: return 8;   // ME262
    case 0x1001: return 9;   // P38
    case 0x1000: return 11;  // P51
    case 0x100C: return 12;  // SPITFIRE
    case 0x100F: return 13;  // V1
    default: return 10;      // P47 and every other type
  }
}

float FlybyThreshold(int family) {
  static const float kThreshold[14] = {1.8f, 2.1f, 2.1f, 2.02f, 2.0f, 1.4f, 1.1f,
                                       2.0f, 2.2f, 2.3f, 1.5f, 1.7f, 2.1f, 1.8f};
  // An index outside the table gets 1.5 seconds.
  return family >= 0 && family < 14 ? kThreshold[family] : 1.5f;
}

// AmbientMissionStart is static and reaches the audio module only through the pointer stored here.
void InstallAmbientSound() {
  EffectBehaviours.fireLoop = EffectFireLoopBehaviour;
  EffectBehaviours.airflowNoise = EffectAirflowNoiseBehaviour;
  EffectBehaviours.engineLoop = EffectEngineLoopBehaviour;
  EffectBehaviours.engineFlyby = EffectEngineFlybyBehaviour;
  EffectBehaviours.pluginEvent = EffectPluginEventBehaviour;
  EffectBehaviours.linkEngine = EffectLinkEngineBehaviour;
  AudioPeers.ambientTick = AmbientSoundTick;
  AudioPeers.ambientMissionStart = AmbientMissionStart;
}
