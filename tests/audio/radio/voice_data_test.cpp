// The voice data of the generated game folder: every kind's script reads,
// says something, and every sample it names for any voice and speaker is in
// the voice bank (and, for the first speaker, in the reduced bank).
#include <gtest/gtest.h>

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

}  // namespace
