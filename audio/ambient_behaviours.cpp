// Engine and ambience samples by entity type, damage and view, and the
// behaviour of the effect table's callback rows that the ambient sound
// owns: fire, airflow, engine loops, fly-bys and the plug-in events.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/ambient_sound.h"
#include "audio/audio_system.h"
#include "audio/effect_table.h"
#include "audio/sound_effects.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"

namespace {

// Chooses the sample an entity should sound like and keeps the voices that play it in step with
// the world. SelectEngineSample maps an entity's category, damage and view to a sample name and a
// range; the Effect...Behaviour functions are the callbacks InstallAmbientSound puts in the effect
// rows. On EffectStart their context is a StartFrame, on EffectUpdate the SoundVoiceSlot of a
// playing voice. They return 1 when they have dealt with the command and 0 when they leave it
// alone. Random choices live in file-wide globals, so sources of one kind share them until
// ResetAmbientChoices.
constexpr int kFamilies = 14;
constexpr int kColumns = 14;
constexpr int32_t kViewFlyby = 8;
// The order is fixed: the value indexes code[] in EngineTable and, doubled, gives the column. The
// fly-by behaviour also uses it as the voice's tag.
enum Situation { InFlight = 0, LightDamage, HeavyDamage, FlyBy, StartUp, Taxi, ShutDown };

// Cut to 32 bits, so that differences of two readings stay right when the counter wraps.
uint32_t Now() { return static_cast<uint32_t>(TimerMilliseconds()); }

// The 14 x 14 engine samples: prefix, I (cockpit) or E (outside), then the
// situation's code; a fly-by is the outside recording in both columns.
struct EngineTable {
  // Sixteen bytes hold the longest name, such as BF109ELD.wav with 12 characters and its
  // terminator.
  char names[kFamilies][kColumns][16];
  EngineTable() {
    static const char* prefix[kFamilies] = {"AR234", "B17", "B24",  "B26", "BF109", "FW190", "HE111",
                                           "JU88",  "ME262", "P38", "P47", "P51",   "SPIT",  "V1"};
    static const char* code[7] = {"IF", "LD", "HD", "FB", "SU", "TX", "SD"};
    for (int f = 0; f < kFamilies; ++f)
      for (int c = 0; c < kColumns; ++c) {
        // Column 3 of family 4 gives situation 1 and outside, hence BF109ELD.wav. Columns 6 and 7
        // both give the E name.
        const int situation = c / 2;
        const bool outside = c % 2 == 1 || situation == FlyBy;
        std::snprintf(names[f][c], sizeof names[f][c], "%s%s%s.wav", prefix[f], outside ? "E" : "I", code[situation]);
      }
    // Column 4, the heavily damaged B17 heard from the cockpit, shares the light damage recording.
    std::snprintf(names[1][2 * HeavyDamage], 16, "B17ILD.wav");
    // Columns 12 and 13 of the B24 and B26 both name the outside shut-down recording.
    for (int f : {2, 3})
      for (int c : {2 * ShutDown, 2 * ShutDown + 1}) std::snprintf(names[f][c], 16, "%sESD.wav", prefix[f]);
    for (int c = 8; c < kColumns; ++c) names[13][c][0] = 0;  // a V1 neither starts, taxis nor stops
  }
};
// Built on the first call and kept, so the name pointers handed out stay valid for the whole run.
const EngineTable& Engines() {
  static const EngineTable table;
  return table;
}

// Tags of samples: the index of the name in this list, plus one.
int32_t TagOf(const char* sample) {
  // Names are only appended, so a tag keeps its meaning while the program runs. The comparison
  // minds case: BIGWIND.wav and BigWind.wav get different tags, and a change between them counts
  // as a change of sample.
  static std::vector<std::string> names;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == sample) return static_cast<int32_t>(i + 1);
  names.push_back(sample);
  return static_cast<int32_t>(names.size());
}

// A choice between two samples that rolls again after a time that depends
// on the one chosen.
struct Alternation {
  int choice = -1;  // none yet
  uint32_t rolledMs = 0;
};

// Returns 0 or 1. A choice of -1 rolls at once; otherwise the current choice holds for its own
// time, firstMs for 0 and secondMs for 1. A roll may give the same choice again, and the hold time
// then starts afresh.
int Alternate(Alternation& a, uint32_t firstMs, uint32_t secondMs, int firstPercent) {
  const uint32_t now = Now();
  const uint32_t hold = a.choice == 0 ? firstMs : secondMs;
  if (a.choice < 0 || now - a.rolledMs > hold) {
    a.choice = RandomPercent(static_cast<int16_t>(firstPercent)) ? 0 : 1;
    a.rolledMs = now;
  }
  return a.choice;
}

// The loops of ground sources: vehicles by group (heavy or light roll),
// structures by class, and the effect sources and stores named below.
const char* const kVehicleSamples[5][2] = {{"TRUKHVY1.wav", "TRUKLIT1.wav"},
                                           {"TRAKHVY1.wav", "TRAKLIT1.wav"},
                                           {"TRANWHS1.wav", "TRANENG1.wav"},
                                           {"WARDST1.wav", "WARDST2.wav"},
                                           {"WARDST1.wav", "WARDST2.wav"}};
// Indexed by the result of StructureClass, so the order must match the numbers assigned there.
const char* const kStructureSamples[5] = {"Chrhbell.wav", "AirRaidB.wav", "CityDist.wav", "WarDst1.wav",
                                          "FarmYard.wav"};
const char* const kPluginSamples[4] = {"sample.wav", "FW190EFB.wav", "ManKill3.wav", "ManKill4.wav"};
const char* const kOtherSamples[] = {"BIGWIND.wav", "FALWIND.wav", "CartWod1.wav", "BigWind.wav", "FarmYard.wav",
                                     "WarDst1.wav", "WarDst2.wav", "RcktFly.wav", "BombFall.wav"};

// One each for aircraft without a running engine, destroyed vehicles, and effect sources without a
// sample of their own. All sources of a kind hear the same current choice.
Alternation gFalling, gWreck, gEffects;
int32_t gVehicleRoll = 0;
// The structure class h with the name and id it was worked out for.
std::string gStructureName;
uint32_t gStructureId = 0;
int gStructureClass = -1;

// BIGWIND.wav holds for 6612 ms and FALWIND.wav for 3136 ms. From speed 30 up the roll favours the
// first more, with 30 percent against 10.
const char* FallingWind(Alternation& a, const SimEntity* e) {
  return Alternate(a, 6612, 3136, e->speed >= 30.0f ? 30 : 10) == 0 ? "BIGWIND.wav" : "FALWIND.wav";
}

// Both strings are lowered first, so BRIDGE also finds a type named Bridge.
bool NameContains(const char* name, const char* part) {
  std::string n(name), p(part);
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n.find(p) != std::string::npos;
}

// Remembers the class of one structure, because a fresh roll at each update would make the sample
// jump. A new city name forces a new class, and so does a new id unless the place is rural:
// neighbouring rural structures under one name keep the same sound. Class 1 is worked out again on
// each call, so that it ends once no enemy aircraft is reported.
int StructureClass(StructureEntity* s) {
  const char* name = s->cityName;
  const bool rural = NameContains(name, "No City") || (s->type && NameContains(s->type->name, "BRIDGE"));
  const bool recompute = gStructureClass < 0 || gStructureName != name || (!rural && gStructureId != s->id) ||
                         gStructureClass == 1;
  if (!recompute) return gStructureClass;
  gStructureName = name;
  gStructureId = s->id;
  if (rural) {
    gStructureClass = RandomPercent(60) ? 4 : 3;
  } else if (AmbientWorld.nearestEnemyAircraft && AmbientWorld.nearestEnemyAircraft(s)) {
    // A null service counts as no enemy, and the choice goes on to the name.
    gStructureClass = 1;
  } else if (std::tolower(static_cast<unsigned char>(name[0])) == 'a' &&
             std::tolower(static_cast<unsigned char>(name[1])) == 'f') {
    gStructureClass = RandomPercent(50) ? 3 : 2;
  } else {
    // Two rolls in a row: 33 percent for class 3, then the rest split evenly between 2 and 0,
    // about a third each.
    gStructureClass = RandomPercent(33) ? 3 : RandomPercent(50) ? 2 : 0;
  }
  return gStructureClass;
}

// The category picks the row g and the roll picks the column. Category 19 always reads row 1, so
// it gives TRAKHVY1.wav on roll 0 and TRAKLIT1.wav on roll 1. Without the category service the
// answer is 0, which falls to row 4.
const char* VehicleSample(VehicleEntity* v) {
  if (v->IsDestroyed()) return FallingWind(gWreck, v);
  const int category = AmbientWorld.radioEntityCategory ? AmbientWorld.radioEntityCategory(v) : 0;
  int g;
  switch (category) {
    case 19: g = 1; break;
    case 20: g = IsMobileVehicle(v) ? 0 : 4; break;
    case 21: case 29: g = 0; break;
    case 23: g = 3; break;
    case 26: g = 2; break;
    default: g = 4;
  }
  // The roll changes only on the two-second tick, which keeps a sample from flickering between
  // updates. It is a single value for all vehicles, so between ticks each of them uses the last
  // one rolled. Category 21 goes by its speed and category 29 is fixed; neither rolls.
  if (IntervalTickFlags[kTickTwoSeconds]) {
    switch (category) {
      case 19: gVehicleRoll = RandomPercent(20) ? 0 : 1; break;
      case 20: case 23: gVehicleRoll = RandomPercent(30) ? 0 : 1; break;
      case 21: gVehicleRoll = v->speed > 1.0f ? 1 : 0; break;
      case 26: gVehicleRoll = RandomPercent(5) ? 0 : 1; break;
      case 29: gVehicleRoll = 1; break;
      default: gVehicleRoll = RandomPercent(50) ? 0 : 1;
    }
  }
  return kVehicleSamples[g][gVehicleRoll ? 1 : 0];
}

// Only the player's own entity in a cockpit view counts as inside; other aircraft are heard from
// outside even then.
bool Outside(SimEntity* e, int32_t viewMode) { return !(e == PlayerEntity && AudioCockpitView(viewMode)); }

// Moves a voice slot to another entity, with one unit of its sound count.
void MoveSlot(SoundVoiceSlot* slot, SimEntity* to) {
  // Without this early return nothing would be gained by the move, and the counts below would go
  // down and up again. The count goes from the old entity to the new one, so that each slot stays
  // counted once, and it never drops below zero here.
  if (slot->entity == to) return;
  if (slot->entity && slot->entity->soundsAttached > 0) --slot->entity->soundsAttached;
  slot->entity = to;
  if (to) ++to->soundsAttached;
}

// Fills mix for the slot's entity and the current listener and tells whether anything is to be
// heard. The range in the row must be set before the call where the sample decides it.
bool Audible(SoundEffectRow* row, SoundVoiceSlot* slot, SoundLibVoiceParams* mix) {
  const AudioListener listener = CurrentListener();
  return ComputeEffectMix(row, slot->entity, &listener, mix, slot->position, slot->bearingOffset, nullptr) != 0;
}

// The pan is set only after the volume call returned 0. lastVolume takes the requested volume even
// while effects are muted or the slot has no voice.
void Apply(SoundVoiceSlot* slot, int32_t volume, int32_t pan) {
  const bool silent = Audio.effectsMuted || !Audio.effectsBankOpen;
  if (slot->voice >= 0 && SNDLIB_SetMIXVoiceVolume(slot->voice, silent ? MIDIPanToMIXPan(0) : volume) == 0)
    SNDLIB_SetMIXVoicePan(slot->voice, pan);
  slot->lastVolume = volume;
}

bool LocallyOwned(const SimEntity* e) { return !(e->flags & EntityFlagRemote); }

}  // namespace

// Null for an index out of range as well as for a blank entry, so callers have one test for
// nothing to play.
const char* AircraftEngineSample(int family, int column) {
  if (family < 0 || family >= kFamilies || column < 0 || column >= kColumns) return nullptr;
  const char* name = Engines().names[family][column];
  return name[0] ? name : nullptr;
}

// The range is a plain distance; callers square it before storing it in the row.
EngineSampleChoice SelectEngineSample(SimEntity* e, int32_t viewMode) {
  if (!e) return {nullptr, 0};
  switch (e->Category()) {
    case CategoryAircraft: {
      auto* a = static_cast<AircraftEntity*>(e);
      if (!HasRunningEngine(a)) return {FallingWind(gFalling, a), 1500};
      // An FW190 with a total damage of 65 is lightly damaged: situation 1, and from outside
      // column 3, FW190ELD.wav. From 75 on it is column 5, FW190EHD.wav.
      const int situation = a->totalDamage >= 75.0f ? HeavyDamage : a->totalDamage >= 60.0f ? LightDamage : InFlight;
      return {AircraftEngineSample(EngineFamilyIndex(a), 2 * situation + (Outside(a, viewMode) ? 1 : 0)), 1500};
    }
    case CategoryStructure: {
      return {kStructureSamples[StructureClass(static_cast<StructureEntity*>(e))], 1000};
    }
    case CategoryVehicle: return {VehicleSample(static_cast<VehicleEntity*>(e)), 200};
    case CategoryEffect: {
      const char* name = e->type ? e->type->name : "";
      if (std::strcmp(name, "HORSEWAGON") == 0) return {"CartWod1.wav", 75};
      if (std::strcmp(name, "PARACHUTE") == 0) return {"BigWind.wav", 75};
      if (std::strcmp(name, "DEER") == 0) return {"FarmYard.wav", 75};
      return {Alternate(gEffects, 6697, 6662, 50) == 0 ? "WarDst1.wav" : "WarDst2.wav", 75};
    }
    case CategoryStore: {
      const int32_t s = e->Subtype();
      if (s == 0x5007 || s == 0x5008) {
        const bool burning = AmbientWorld.storeMotorBurning && AmbientWorld.storeMotorBurning(e);
        return {burning ? "RcktFly.wav" : "FALWIND.wav", 200};
      }
      return {"BombFall.wav", 200};
    }
    default: return {nullptr, 0};
  }
}

// On start it writes the chosen sample and range into the row and opens a voice tagged with the
// sample. On update it may move the voice to the view subject, then chooses again: the same tag
// only adjusts volume and pan, a different one restarts the voice.
int EffectEngineLoopBehaviour(int command, SoundEffectRow* row, SimEntity* entity, void* context) {
  const AudioListener listener = CurrentListener();
  if (command == EffectStart) {
    auto* frame = static_cast<StartFrame*>(context);
    const EngineSampleChoice c = SelectEngineSample(entity, listener.viewMode);
    if (!c.sample) return 1;
    row->outsideSample = c.sample;
    row->rangeSquared = c.range * c.range;
    StartEffectVoice(row, entity, frame->loop, nullptr, TagOf(c.sample), nullptr, 0, frame->bearingOffset);
    return 1;
  }
  if (command != EffectUpdate) return 0;
  auto* slot = static_cast<SoundVoiceSlot*>(context);
  // The voice follows the view subject.
  SimEntity* subject = AmbientWorld.viewSubject ? AmbientWorld.viewSubject() : nullptr;
  if (subject && slot->entity) {
    const int32_t to = subject->Category();
    const int32_t from = slot->entity->Category();
    const bool place = to == CategoryStructure || to == CategoryEffect;
    // With a single engine sound the one voice goes to whatever structure, effect, aircraft or
    // vehicle is viewed. Otherwise it moves only between structures and effects, as the other
    // entities have loops of their own from the scan.
    if (Settings.SingleEngineSound ? (place || to == CategoryAircraft || to == CategoryVehicle)
                                   : (place && (from == CategoryStructure || from == CategoryEffect)))
      MoveSlot(slot, subject);
  }
  // A slot without an entity gives a null sample here and is closed just below.
  const EngineSampleChoice c = SelectEngineSample(slot->entity, listener.viewMode);
  if (!c.sample) {
    CloseVoiceSlot(slot, 1);
    return 1;
  }
  const int32_t tag = TagOf(c.sample);
  // While effects are muted a changed sample does not restart the voice. The old tag stays in the
  // slot, so the first update after unmuting sees the difference and restarts it.
  if (tag == slot->tag || Audio.effectsMuted) {
    row->rangeSquared = c.range * c.range;
    SoundLibVoiceParams mix;
    if (!Audible(row, slot, &mix)) {
      CloseVoiceSlot(slot, 1);
      return 1;
    }
    SimEntity* e = slot->entity;
    if (e && e->Category() == CategoryAircraft && LocallyOwned(e) && AmbientWorld.hasFlightState &&
        AmbientWorld.hasFlightState(e)) {
      // Quieter with the nose down: the engine unloads.
      const float x = std::clamp(AmbientWorld.angleOfAttack ? AmbientWorld.angleOfAttack(e) : 0.0f, -15.0f, 5.0f);
      // At 5 degrees the factor is 1, at 0 it is 0.75, and from -3 downwards it rests at 0.6. It
      // is applied on the MIDI scale, hence the conversion there and back.
      const float k = std::max(0.6f, (x + 15.0f) * 0.05f);
      mix.volume = MIDIVolToMIXVol(static_cast<int32_t>(MIXVolToMIDIVol(mix.volume) * k));
    }
    Apply(slot, mix.volume, mix.pan);
    return 1;
  }
  // Entity and bearing are copied out first, because the restart needs them after the slot has
  // been closed.
  SimEntity* e = slot->entity;
  const float bearing = slot->bearingOffset;
  CloseVoiceSlot(slot, 1);
  row->outsideSample = c.sample;
  row->rangeSquared = c.range * c.range;
  StartEffectVoice(row, e, 1, nullptr, tag, nullptr, 0, bearing);
  return 1;
}

int EffectFireLoopBehaviour(int command, SoundEffectRow* row, SimEntity* entity, void* context) {
  if (command != EffectUpdate || !entity) return 0;
  auto* slot = static_cast<SoundVoiceSlot*>(context);
  // The state word is what made StartLoops begin the fire, and the loop ends when it returns to
  // zero.
  if (!entity->StateWord()) {
    CloseVoiceSlot(slot, 1);
    return 1;
  }
  if (!Audio.effectsMuted && RandomPercent(5)) {
    // The flames change their sound now and then.
    CloseVoiceSlot(slot, 1);
    // The random tag, 1 or 0, is the only thing that varies between restarts.
    StartEffectVoice(row, entity, 1, nullptr, RandomPercent(50) ? 1 : 0, nullptr, 0, 0.0f);
    return 1;
  }
  return 0;
}

// Serves the flap row and, for other row ids, the landing gear. An inaudible voice is turned down
// to zero and kept open, unlike the engine loop, which closes its slot.
int EffectAirflowNoiseBehaviour(int command, SoundEffectRow* row, SimEntity* entity, void* context) {
  if (command != EffectUpdate || !entity || entity->Category() != CategoryAircraft) return 0;
  auto* slot = static_cast<SoundVoiceSlot*>(context);
  auto* a = static_cast<AircraftEntity*>(entity);
  SoundLibVoiceParams mix;
  if (!Audible(row, slot, &mix)) {
    Apply(slot, MIDIVolToMIXVol(0), mix.pan);
    return 1;
  }
  if (LocallyOwned(a)) {
    float level;
    if (row->id == FLAP_WIND) {
      level = a->flapSetting * 0.01f;
      if (level <= 0.0f) {
        CloseVoiceSlot(slot, 1);
        return 1;
      }
    } else {
      // Both legs out (retraction 0 and 0) give 1, both fully in (100 and 100) give 0.
      level = (200.0f - a->gearRetraction[0] - a->gearRetraction[1]) * 0.005f;
    }
    const float m = static_cast<float>(MIXVolToMIDIVol(mix.volume));
    // Silent up to speed 20 and full from 200. A mix of 100 with level 0.5 at speed 110 gives 100
    // x 0.5 x 90 / 180 = 25.
    const float v = m * level * (std::clamp(a->speed, 20.0f, 200.0f) - 20.0f) / 180.0f;
    mix.volume = MIDIVolToMIXVol(static_cast<int32_t>(v));
  }
  Apply(slot, mix.volume, mix.pan);
  return 1;
}

int EffectEngineFlybyBehaviour(int command, SoundEffectRow* row, SimEntity* entity, void* context) {
  if (!entity || entity->Category() != CategoryAircraft) return 0;
  const AudioListener listener = CurrentListener();
  if (command == EffectStart) {
    auto* frame = static_cast<StartFrame*>(context);
    SimEntity* subject = AmbientWorld.viewSubject ? AmbientWorld.viewSubject() : nullptr;
    // A stopped engine wins over the fly-by view. A running P51 that is the subject in that view
    // gets situation 3, column 7, P51EFB.wav.
    const int situation = !HasRunningEngine(entity)                                  ? ShutDown
                          : (entity == subject && listener.viewMode == kViewFlyby) ? FlyBy
                                                                                   : StartUp;
    const char* sample =
        AircraftEngineSample(EngineFamilyIndex(entity), 2 * situation + (Outside(entity, listener.viewMode) ? 1 : 0));
    if (!sample) return 1;  // a V1 has no start-up or shut-down
    row->outsideSample = sample;
    row->rangeSquared = 1500.0f * 1500.0f;
    StartEffectVoice(row, entity, 0, nullptr, situation, nullptr, 0, frame->bearingOffset);
    return 1;
  }
  if (command == EffectUpdate) {
    auto* slot = static_cast<SoundVoiceSlot*>(context);
    // An engine that dies during a start-up or fly-by cuts that sample short; a shut-down sample
    // plays to its end.
    if (!HasRunningEngine(entity) && slot->tag != ShutDown) {
      CloseVoiceSlot(slot, 1);
      return 1;
    }
  }
  return 0;
}

int EffectPluginEventBehaviour(int command, SoundEffectRow* row, SimEntity* entity, void* context) {
  if (command != EffectStart) return 0;
  // The four plug-in ids must follow each other from PLUGIN1, as the difference is the index of
  // the sample.
  const int which = row->id - PLUGIN1;
  if (which < 0 || which > 3) return 0;
  row->outsideSample = kPluginSamples[which];
  // With retriggerMs at 5000, a start 2000 ms after the last one is swallowed: the command counts
  // as handled, but no voice starts.
  if (row->retriggerMs > 0 && Now() - row->lastStartMs < static_cast<uint32_t>(row->retriggerMs)) return 1;
  auto* frame = static_cast<StartFrame*>(context);
  StartEffectVoice(row, entity, frame->loop, nullptr, 0, frame->position, 1, 0.0f);
  return 1;
}

// The next call of each chooser rolls afresh. The tags of TagOf are left alone, so voices still
// playing keep comparing correctly.
void ResetAmbientChoices() {
  gFalling = gWreck = gEffects = Alternation{};
  gVehicleRoll = 0;
  gStructureName.clear();
  gStructureId = 0;
  gStructureClass = -1;
}

// Names can occur more than once, some differing only in case. A sample written as a literal in
// the choosers above must also stand in kOtherSamples, or it will be missing from this list.
std::vector<const char*> AmbientSourceSamples() {
  std::vector<const char*> out;
  for (const auto& pair : kVehicleSamples) out.insert(out.end(), pair, pair + 2);
  out.insert(out.end(), std::begin(kStructureSamples), std::end(kStructureSamples));
  out.insert(out.end(), std::begin(kPluginSamples), std::end(kPluginSamples));
  out.insert(out.end(), std::begin(kOtherSamples), std::end(kOtherSamples));
  return out;
}
