// The radio on the buffer output of the audio library: scripts and sample
// index built by our assembler into the test's DATA folder, tone samples in
// its voice bank, an injected millisecond clock, the captions recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/radio/radio.h"
#include "tests/audio/audio_fixture.h"
#include "tools/voicegen/voice_assembler.h"

namespace radio_test {

using audio_test::AudioTest;
using audio_test::ToneWav;

struct Caption {
  std::string text;
  uint32_t colour;
  bool operator==(const Caption&) const = default;
};
inline void PrintTo(const Caption& c, std::ostream* out) {
  char colour[16];
  std::snprintf(colour, sizeof colour, "%08X", c.colour);
  *out << '"' << c.text << "\" " << colour;
}
inline std::vector<Caption> Captions;
inline int OwnPosition = -1;
inline int FlightSize = 2;

// Every kind's script says "Bandits" and then its first argument.
inline const char* const kPhrases =
    "zero #Lw_0 \"0\"\none #Lw_1 \"1\"\ntwo #Lw_2 \"2\"\nthree #Lw_3 \"3\"\n"
    "word #Lword \", Bandits\"\nspaced #Lsp \" at  twelve\"\n";
inline const char* const kScript = "main\n sound word\n sound $1\nend\n";

class RadioTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    Captions.clear();
    OwnPosition = -1;
    FlightSize = 2;
    Settings.Captions = 1;
    Settings.TalkToSelf = 0;
    std::vector<VoicePhrase> phrases;
    std::string error;
    ASSERT_TRUE(ParsePhraseList(kPhrases, &phrases, &error)) << error;
    WriteFile("voicesounds.bin", BuildSampleIndex(phrases));
    for (int k = 1; k <= kRadioKindCount; ++k) {
      std::vector<uint8_t> vo;
      const std::string source = k == 33 ? "main\n sound spaced\n sound $1\nend\n" : kScript;
      ASSERT_TRUE(AssembleVoiceScript(source, phrases, &vo, &error)) << error;
      WriteFile(RadioKinds[k].script, vo);
    }
    WriteAllBanks(false);
    // Half a second a word: a message plays for a second.
    WriteBank("voice.elb", {{"Uword.wav", ToneWav(0.5)}, {"Uw_0.wav", ToneWav(0.5)}, {"Uw_1.wav", ToneWav(0.5)},
                            {"Uw_2.wav", ToneWav(0.5)}, {"Uw_3.wav", ToneWav(0.5)}, {"Usp.wav", ToneWav(0.5)}});
    Mount();
    ASSERT_GE(MountResourceFolder("DATA\\*.vo"), 38);
    ASSERT_EQ(MountResourceFolder("DATA\\*.bin"), 1);
    ASSERT_EQ(AudioOpen(), 1);
    InstallRadio();
    RadioHooks.addCaption = [](const char* text, uint32_t colour) { Captions.push_back({text, colour}); };
    RadioHooks.playerPosition = [] { return OwnPosition; };
    RadioHooks.playerFlightAircraft = [] { return FlightSize; };
    SoundMissionStart();
    ASSERT_EQ(Audio.radioReady, 1);
    ASSERT_NE(RadioSamples(), nullptr);
  }
  void TearDown() override {
    RadioShutdown();
    RadioHooks = {};
    AudioTest::TearDown();
  }
  static int Say(int kind, int channel, int32_t arg = 1, int force = 1) {
    return RadioSay(kind, channel, force, 1, &arg);
  }
  // The kinds queued behind the current message, in order.
  static std::vector<int> Queued() {
    std::vector<int> kinds;
    for (RadioQueueEntry* e = Radio->queue; e; e = e->next) kinds.push_back(e->kindRow->kind);
    return kinds;
  }
  static int CurrentKind() { return Radio->current ? Radio->current->kindRow->kind : 0; }
  static int FreeEntries() {
    int n = 0;
    for (RadioQueueEntry* e = Radio->freeList; e; e = e->next) ++n;
    return n;
  }
  // Plays the mix on until the current message has ended, then ticks.
  void PlayOut() {
    for (int i = 0; i < 40 && Radio->current; ++i) MixFrames(4410);
    RadioTick();
  }
  void Tick(int64_t ms) {
    SetClock(ms);
    RadioTick();
  }
};

}  // namespace radio_test
