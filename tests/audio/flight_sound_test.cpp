// A scripted 10-second flight heard through the program's own wiring: the
// spine's flight frame, the sound slots the spine fills, the effects bank of
// the generated game folder and the buffer output of the audio library. The
// player fires a burst, flak and a big explosion go off nearby, rounds
// ricochet and hit; engines loop all along. Each effect's starts, mixer
// volume and the level of the mix where it starts are compared with a
// reviewed reference (tests/data/audio/flight_sound_reference.txt; set
// VARNHOLD_WRITE_SOUND_REFERENCE=1 to write it afresh for review).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/audio_services.h"
#include "audio/audio_system.h"
#include "audio/effect_table.h"
#include "audio/library/soundlib_output.h"
#include "audio/sound_effects.h"
#include "core/text/settings.h"
#include "core/world/armament.h"
#include "core/world/entity_registry.h"
#include "core/world/event_helpers.h"
#include "platform/win/clock.h"
#include "tests/missions/flight_fixture.h"
#include "tests/support/reference_file.h"

using namespace mission_test;

namespace {

constexpr int kFrames = 200;          // 10 s of 0.05 s
constexpr int kMixPerFrame = 2205;    // 0.05 s at 44.1 kHz

struct Heard {
  int starts = 0;
  int midi = 0;        // mixer volume of the first start, MIDI scale
  double level = -99;  // RMS of the mix in the frame of the first start, dBFS
  int frame = -1;
  int last = -1;       // the last frame a voice of it played
};

std::string AircraftText(int tag, const char* side, const char* type, const char* loadout, float x, float y, float z,
                         bool player) {
  char text[1024];
  std::snprintf(text, sizeof text,
                ".Aggregate\n.Type Flight\n.TagIdentifier %d\n.PositionX %.2f\n.PositionY %.2f\n.PositionZ %.2f\n"
                ".Yaw 0\n.Speed 110\n.Side = %s\n.Info\n.SquadName Baddog \n.EndSquadName \n.FlightName Red \n"
                ".EndFlightName \n.Spread\tV Formation \n.EndSpreadType\n.EndInfo\n"
                ".Entity\n\t.TypeName %s\n\t.TagIdentifier %d\n%s\t.Callsign  Baddog1\n\t.FuelPercent 100.0\n"
                "\t.Skill\tVeteran\n\t.PositionX %.2f\n\t.PositionY %.2f\n\t.PositionZ %.2f\n\t.Yaw 0\n"
                "\t.Speed 110\n\t.Side = %s\n\t.WeaponLoadOut  %s\n.EndEntity\n.EndAggregate\n",
                tag, x, y, z, side, type, tag + 1, player ? "\t.IsPlayer\n" : "\t.PlaneAI  0\n", x, y, z, side,
                loadout);
  return text;
}

class FlightSoundTest : public flight_test::FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    InstallWorldEventServices();
    InstallComputerPilots();
    InstallAudioServices();
    SoundLibResetTestSettings();
    SoundLibUseBufferOutput(1);
    InjectClock(1000, 1000);
    InitTimer();
    Settings.EngineSound = 1;
    Settings.SimEffectVolume = Settings.SimEngineVolume = Settings.SimVoiceVolume = 110;
    ASSERT_GE(MountResourceFolder(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "data\\*.elb").c_str()), 1);
    ASSERT_EQ(AudioOpen(), 1);
    ASSERT_EQ(Audio.effectsBankOpen, 1);
  }
  void TearDown() override {
    AudioClose();
    ReleaseInjectedClock();
    SoundLibResetTestSettings();
    Settings.EngineSound = 0;
    FlightFrameSlots = {};
    FlightFrameTest::TearDown();
  }
};

double WindowLevel(const std::vector<int16_t>& mix) {
  double sum = 0;
  for (int16_t s : mix) sum += static_cast<double>(s) * s;
  const double rms = std::sqrt(sum / static_cast<double>(mix.size())) / 32768.0;
  return rms > 0 ? 20.0 * std::log10(rms) : -99.0;
}

std::string Describe(const std::map<std::string, Heard>& heard) {
  std::ostringstream out;
  for (const auto& [name, h] : heard) {
    char line[160];
    std::snprintf(line, sizeof line, "%-16s starts %3d  midi %3d  level %6.1f dB  frames %3d %3d\n", name.c_str(),
                  h.starts, h.midi, h.level, h.frame, h.last);
    out << line;
  }
  return out.str();
}

std::map<std::string, Heard> ReadReference(const std::string& path) {
  std::map<std::string, Heard> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream w(line);
    std::string name, word, unit;
    Heard h;
    w >> name >> word >> h.starts >> word >> h.midi >> word >> h.level >> unit >> word >> h.frame >> h.last;
    out[name] = h;
  }
  return out;
}

}  // namespace

TEST_F(FlightSoundTest, ATenSecondFlightSoundsEveryEffectAtItsReviewedLevel) {
  BeginAt(File("sounds", Mission(".TimeNDate\n.Hour 14\n.Minute 0\n" +
                                 AircraftText(1, "Allied", "P51", "P51_FIGHTER", 86086, 3000, 64000, true) +
                                 AircraftText(10, "Axis", "BF109", "ME109_FIGHTER", 86186, 3050, 64500, false))),
          7);
  ASSERT_NE(PlayerEntity, nullptr);
  SoundLibRecordCalls(1);
  SimEntity* player = PlayerEntity;
  ViewSubject = player;  // the camera follows the player, as the views set it
  std::map<std::string, Heard> heard;
  std::set<int16_t> seenVoices;
  for (int i = 0; i < kFrames; ++i) {
    SetInjectedCounter(1000 + 50 * (i + 1));
    ViewRecords[0].mode = 1;
    for (int k = 0; k < 3; ++k) ViewRecords[0].position[k] = player->position[k] - (k == 2 ? 30.0f : 0.0f);
    Armament* guns = player->GetArmament();
    // The fire key held for two seconds, as the held-command handler acts on it.
    if (guns && i >= 20 && i < 60) {
      guns->TriggerAllGuns();
      guns->FireGuns();
    }
    if (guns && i == 60) guns->StopAllGuns();
    const float* p = player->position;
    auto at = [p](float dx, float dy, float dz) {
      static float point[3];
      point[0] = p[0] + dx;
      point[1] = p[1] + dy;
      point[2] = p[2] + dz;
      return point;
    };
    if (i == 80) PostPositionedEffectEvent(EXPLOSION_FLAK, at(0, 50, 300));
    if (i == 100) PostPositionedEffectEvent(EXPLOSION_LG, at(400, 0, 0));
    if (i == 120) PostPositionedEffectEvent(HIT_MULTIPLE, at(10, 0, 0));
    if (i == 140 || i == 145) QueueEntityEffectEvent(HIT_GUN, player->id);
    if (i == 160) QueueEntityEffectEvent(HIT_CANNON, player->id);
    FlightFrame();
    std::vector<int16_t> mix(2 * kMixPerFrame);
    SoundLibMixBuffer(mix.data(), kMixPerFrame);
    SoundLibWaitForCallbacks();
    const double level = WindowLevel(mix);
    for (int s = 0; s < SoundVoiceSlotCount; ++s) {
      const SoundVoiceSlot& slot = SoundVoiceSlots[s];
      if (!slot.active || !slot.effectId) continue;
      // A group row is known by its own name, whichever of its variants the
      // random choice took: the choice follows every other draw of the
      // flight, the group and its level do not.
      const char* name = SoundEffectTable[slot.effectId].name;
      Heard& h = heard[name];
      h.last = i;
      if (seenVoices.count(slot.voice)) continue;
      seenVoices.insert(slot.voice);
      if (h.starts++ == 0) {
        SoundLibVoiceState v{};
        SoundLibGetVoiceState(slot.voice, &v);
        h.midi = MIXVolToMIDIVol(v.volume);
        h.level = level;
        h.frame = i;
      }
    }
  }
  const std::string got = Describe(heard);
  const std::string path = std::string(std::getenv("VARNHOLD_TEST_DATA")) + "/audio/flight_sound_reference.txt";
  if (reference_file::Rewrite(
          "VARNHOLD_WRITE_SOUND_REFERENCE", path,
          "# effect, starts, MIDI volume of the first start, mix level there, first and last frame heard\n" + got))
    return;
  const std::map<std::string, Heard> want = ReadReference(path);
  ASSERT_FALSE(want.empty()) << "no reference at " << path << "; the flight gave:\n" << got;
  // Every scripted effect is heard (a group by one of its variants).
  for (const char* effect : {"GUNS", "EXPLOSION_FLAK", "EXPLOSION_LG", "HIT_MULTIPLE", "HIT_GUN", "HIT_CANNON", "ENGINE_LOOP"}) {
    bool found = false;
    for (const auto& [n, h] : want) found = found || n.rfind(effect, 0) == 0;
    EXPECT_TRUE(found) << effect << " belongs in the reference";
  }
  std::set<std::string> names;
  for (const auto& [n, h] : want) names.insert(n);
  for (const auto& [n, h] : heard) names.insert(n);
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(want.count(n)) << "heard but not in the reference:\n" << got;
    ASSERT_TRUE(heard.count(n)) << "in the reference but not heard:\n" << got;
    const Heard& a = heard.at(n);
    const Heard& b = want.at(n);
    EXPECT_NEAR(a.starts, b.starts, std::max(2, b.starts / 4));
    EXPECT_NEAR(a.midi, b.midi, 6);
    EXPECT_NEAR(a.level, b.level, 3.0);
    EXPECT_NEAR(a.frame, b.frame, 4);
    EXPECT_NEAR(a.last, b.last, 4);
  }
}
