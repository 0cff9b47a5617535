// The voice data of the generated game folder: every kind's script reads,
// says something, and every sample it names for any voice and speaker is in
// the voice bank (and, for the first speaker, in the reduced bank).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "audio/library/soundlib_bank.h"
#include "audio/radio/radio.h"
#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/resources/resource_manager.h"
#include "tests/support/game_folder.h"

namespace {

std::set<std::string> BankMembers(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<SoundLibBankMember> members;
  const char* why = nullptr;
  EXPECT_EQ(SoundLibReadBankDirectory(bytes.data(), bytes.size(), bytes.size(), &members, &why), 1) << path;
  std::set<std::string> names;
  for (const SoundLibBankMember& m : members) names.insert(m.name);
  return names;
}

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The speakers of a kind: the flight's four positions, and ground control,
// the tower or a bomber for their own kinds.
std::vector<int> ChannelsOf(int kind) {
  std::vector<int> channels = {1, 2, 3, 4};
  if (kind == 23 || kind == 24) channels.push_back(6);
  if (kind >= 28 && kind <= 32) channels.push_back(7);
  if (kind >= 25 && kind <= 27) channels.push_back(8);
  return channels;
}

TEST(VoiceData, EveryScriptSpeaksOnlySamplesTheBanksHold) {
  if (!MemoryPoolsInitialised()) ASSERT_EQ(InitMemoryPools(), 1);
  ASSERT_EQ(MountResources(nullptr), 1);
  ASSERT_GE(MountResourceFolder(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "voice.sqi").c_str()), 39);
  const std::set<std::string> full = BankMembers(std::string(VARNHOLD_GAME_DIR) + "/data/voice.elb");
  const std::set<std::string> lite = BankMembers(std::string(VARNHOLD_GAME_DIR) + "/data/voiceLite.elb");
  auto index = LoadSampleIndex("voicesounds.bin");
  ASSERT_NE(index, nullptr);
  ASSERT_GT(index->phrases.size(), 100u);
  SeedRandom(5);
  for (int kind = 1; kind <= kRadioKindCount; ++kind) {
    SCOPED_TRACE(RadioKinds[kind].script);
    auto script = LoadVoiceScript(RadioKinds[kind].script);
    ASSERT_NE(script, nullptr);
    for (int round = 0; round < 40; ++round) {
      int32_t args[9];
      for (int32_t& a : args) a = round == 0 ? 1 : RandomScaled(40);
      for (int voice = 0; voice < 4; ++voice)
        for (int channel : ChannelsOf(kind))
          for (int reduced = 0; reduced < 2; ++reduced) {
            RadioMessageText text{};
            RunVoiceScript(&text, *script, index.get(), {voice, channel, voice >= 2 ? 2 : voice}, args, 9, reduced,
                           nullptr);
            if (round == 0) EXPECT_GT(text.samples.count, 0) << "voice " << voice;
            for (int s = 0; s < text.samples.count; ++s) {
              const std::string name = Upper(text.samples.entries[s].resource.member);
              EXPECT_TRUE(full.count(name)) << name;
              if (reduced) EXPECT_TRUE(lite.count(name)) << name;
            }
          }
    }
  }
  UnmountAllResources();
}

// What a script gives an American voice (voice 0) on channel 2 for these
// arguments: the samples it queues, in order, and its caption.
struct Spoken {
  std::vector<std::string> samples;
  std::string caption;
};
Spoken Speak(int kind, std::vector<int32_t> args) {
  auto index = LoadSampleIndex("voicesounds.bin");
  auto script = LoadVoiceScript(RadioKinds[kind].script);
  EXPECT_TRUE(index && script) << RadioKinds[kind].script;
  if (!index || !script) return {};
  args.resize(9, 0);
  RadioMessageText text{};
  RunVoiceScript(&text, *script, index.get(), {0, 2, 0}, args.data(), 9, 0, nullptr);
  Spoken out;
  for (int s = 0; s < text.samples.count; ++s) out.samples.push_back(Upper(text.samples.entries[s].resource.member));
  out.caption = text.caption;
  return out;
}

// Numbers up to 99 are voiced (the map squares, the kill count), ground
// control gives its bearing as three digits, a count of one takes the
// singular, a contact's heading is spoken and order 4 is the tight formation.
TEST(VoiceData, NumbersBearingsSingularsAndOrdersAreVoiced) {
  if (!MemoryPoolsInitialised()) ASSERT_EQ(InitMemoryPools(), 1);
  ASSERT_EQ(MountResources(nullptr), 1);
  ASSERT_GE(MountResourceFolder(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "voice.sqi").c_str()), 39);
  struct Case {
    const char* what;
    int kind;
    std::vector<int32_t> args;
    std::vector<std::vector<std::string>> runs;  // each heard in this order
    const char* caption;                         // a part of the caption, or null
  };
  const Case cases[] = {
      {"ground control: square 53, bearing 045, angels 12, range 30", 23, {1, 53, 9, 12, 30},
       {{"UNUM_53.WAV"}, {"UGC_BEARING.WAV", "UNUM_0.WAV", "UNUM_4.WAV", "UNUM_5.WAV"}, {"UNUM_12.WAV"},
        {"UNUM_30.WAV"}},
       "square 53"},
      {"ground control: bearing 360 and a square in the nineties", 23, {1, 96, 72, 3, 1},
       {{"UNUM_96.WAV"}, {"UGC_BEARING.WAV", "UNUM_3.WAV", "UNUM_6.WAV", "UNUM_0.WAV"}}, "square 96"},
      {"the 42nd kill", 37, {0, 42, 0}, {{"UPL_NUMBER.WAV", "UNUM_42.WAV"}}, "number 42"},
      {"one fighter heading east, one mile", 14, {1, 2, 1, 1, 3, 2, 1},
       {{"UNUM_1.WAV", "UCATS_1.WAV"}, {"UHDG_2.WAV"}, {"UNUM_1.WAV", "UMILE.WAV"}}, "1 fighter"},
      {"three fighters heading north, 5 miles", 14, {1, 2, 3, 1, 3, 8, 5},
       {{"UNUM_3.WAV", "UCAT_1.WAV"}, {"UHDG_8.WAV"}, {"UNUM_5.WAV", "UMILES.WAV"}}, "3 fighters"},
      {"a count of one something stays as it is", 14, {1, 2, 1, 0, 3, 8, 5}, {{"UNUM_1.WAV", "UCAT_0.WAV"}}, nullptr},
      {"more than 99 is many", 37, {0, 120, 0}, {{"UNUM_MANY.WAV"}}, nullptr},
      {"order 4: tight formation", 13, {4}, {{"UPL_ORD_4.WAV"}}, "Tight formation!"},
      {"a bomber sees one fighter", 25, {1, 0, 3}, {{"UNUM_1.WAV", "UB_FIGHTER.WAV"}}, "1 fighter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Spoken heard = Speak(c.kind, c.args);
    std::string all;
    for (const std::string& n : heard.samples) all += n + " ";
    size_t from = 0;
    for (const auto& run : c.runs) {
      const auto at = std::search(heard.samples.begin() + long(from), heard.samples.end(), run.begin(), run.end());
      EXPECT_NE(at, heard.samples.end()) << run.front() << " ... in order, in: " << all;
      if (at != heard.samples.end()) from = size_t(at - heard.samples.begin()) + run.size();
    }
    if (c.caption) EXPECT_NE(heard.caption.find(c.caption), std::string::npos) << heard.caption;
  }
  UnmountAllResources();
}

}  // namespace
