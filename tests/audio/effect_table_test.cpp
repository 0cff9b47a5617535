// The effect table as compiled, and the generated effects bank against it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio/ambient_sound.h"
#include "audio/effect_table.h"
#include "audio/link_networks.h"
#include "audio/library/soundlib_bank.h"

// Checks the compiled effect table by itself and then against the generated sim.elb. Row ids must
// equal their index, since the other checks reach rows by using effect ids as subscripts. Group
// rows are recognised by their pick callback, and their argument counts the variant rows that
// follow. The last case gathers the sample names from the table, the engine lookup, the ambient
// scan and the link networks, and compares them with the bank in both directions. No audio is
// opened, so the cases need no fixture.
TEST(EffectTable, RowsAreNumberedAndCarryTheirLimits) {
  for (int i = 0; i < kSoundEffectCount; ++i) EXPECT_EQ(SoundEffectTable[i].id, i);
  const SoundEffectRow& none = SoundEffectTable[0];
  EXPECT_EQ(none.name, nullptr);
  EXPECT_EQ(none.outsideSample, nullptr);
  EXPECT_FLOAT_EQ(std::sqrt(none.rangeSquared), 700.0f);
  struct Case {
    int32_t id;
    const char* name;
    const char* outside;
    const char* cockpit;
    int32_t perEntity, voices, priority, retrigger, steal;
    float range;
  };
  const Case cases[] = {
      {KEYPRESS, "KEYPRESS", "knob01.wav", nullptr, 0, 3, 304, 0, 0, 75},
      {METAL_RIP2, "METAL_RIP2", "WingRip2.wav", nullptr, 3, 4, 320, 0, 0, 1000},
      {HIT_FLAK2, "HIT_FLAK", "flakhit2.wav", nullptr, 0, 3, 336, 0, 500, 1000},
      {GEAR_HIT, "GEAR_HIT", "GrBt2int.wav", "GrBt2ext.wav", 0, 3, 336, 0, 0, 1000},
      {GUNS, "GUNS", "MGnFireE.wav", "MGnFireI.wav", 1, 3, 368, -1, 1000, 1000},
      {ENGINE, "ENGINE", nullptr, nullptr, 1, 1, 512, -1, 0, 1000},
      {ENGINE_WEAPON, "ENGINE_WEAPON", nullptr, nullptr, 1, 3, 384, -1, 0, 96.8246f},
      {HIT_GUN2, "HIT_GUN2", "MGnHitE2.wav", "MGnHitI1.wav", 0, 1, 320, 0, 250, 1000},
      {CHAT_ERROR, "CHAT_ERROR", "ToglSwUp.wav", nullptr, 1, 1, 304, 0, 0, 200},
  };
  for (const Case& c : cases) {
    const SoundEffectRow& r = SoundEffectTable[c.id];
    EXPECT_STREQ(r.name, c.name) << c.id;
    // A null name is turned into empty text on both sides, so rows without a sample can be
    // compared in the same way as the others.
    EXPECT_STREQ(r.outsideSample ? r.outsideSample : "", c.outside ? c.outside : "") << c.id;
    EXPECT_STREQ(r.cockpitSample ? r.cockpitSample : "", c.cockpit ? c.cockpit : "") << c.id;
    EXPECT_EQ(r.maxPerEntity, c.perEntity) << c.id;
    EXPECT_EQ(r.maxVoices, c.voices) << c.id;
    EXPECT_EQ(r.priority, c.priority) << c.id;
    EXPECT_EQ(r.retriggerMs, c.retrigger) << c.id;
    EXPECT_EQ(r.stealAgeMs, c.steal) << c.id;
    // The table stores the range squared, so the root is compared with a small tolerance: 96.8246
    // stands for a stored value of about 9375.
    EXPECT_NEAR(std::sqrt(r.rangeSquared), c.range, 0.01f) << c.id;
    EXPECT_EQ(r.lastStartMs, 0u) << c.id;
  }
  EXPECT_EQ(SoundEffectByName("KEYPRESS"), KEYPRESS);
  EXPECT_EQ(SoundEffectByName("HIT_FLAK"), HIT_FLAK);  // the group row comes first
  // An unknown name gives 0, which is the nameless row at the start of the table.
  EXPECT_EQ(SoundEffectByName("NO_SUCH"), 0);
}

TEST(EffectTable, GroupRowsHaveNoSampleAndNameTheRowsAfterThem) {
  int groups = 0;
  for (const SoundEffectRow& r : SoundEffectTable) {
    // The two pick callbacks mark a group row; other rows are skipped and not counted.
    if (r.callback != EffectPickVariant && r.callback != EffectPickWeightedVariant) continue;
    ++groups;
    EXPECT_EQ(r.outsideSample, nullptr) << r.id;
    EXPECT_GT(r.argument, 0) << r.id;
    // The variants are the rows id + 1 to id + argument, so this bound keeps the last one inside
    // the table. HIT_GUN with 6 takes the six rows after it.
    EXPECT_LT(r.id + r.argument, kSoundEffectCount) << r.id;
  }
  EXPECT_EQ(groups, 19);  // 17 plain, 2 weighted
  EXPECT_EQ(SoundEffectTable[EXPLOSION_FLAK].argument, 3);  // FLAK4 is only heard when played directly
  EXPECT_EQ(SoundEffectTable[HIT_GUN].argument, 6);
  int weights = 0;
  // In the rows under a weighted group the argument is the variant's weight, not a count.
  for (int i = 1; i <= 6; ++i) weights += SoundEffectTable[RICOCHET + i].argument;
  EXPECT_EQ(weights, 52);
}

// Every sample a row, the engine table, the ambient scan or a link network
// can ask for is in the generated bank, the bank holds nothing else, and
// each name the table and the scan use sounds like itself: no two of them
// share their recording.
TEST(EffectTable, TheGeneratedBankHoldsEverySampleNamedAndEachSoundsOfItsOwn) {
  const std::string path = std::string(VARNHOLD_GAME_DIR) + "/data/sim.elb";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "the game folder's sim.elb";
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<SoundLibBankMember> members;
  const char* why = nullptr;
  ASSERT_EQ(SoundLibReadBankDirectory(bytes.data(), bytes.size(), bytes.size(), &members, &why), 1) << why;
  // The map points into members, so that vector must not be changed from here on.
  std::map<std::string, const SoundLibBankMember*> inBank;
  for (const SoundLibBankMember& m : members) inBank[m.name] = &m;
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  std::map<std::string, std::string> played;  // name -> who names it
  for (const SoundEffectRow& r : SoundEffectTable) {
    if (r.outsideSample) played[upper(r.outsideSample)] = r.name;
    if (r.cockpitSample) played[upper(r.cockpitSample)] = r.name;
  }
  for (int family = 0; family < 14; ++family)
    for (int column = 0; column < 14; ++column)
      if (const char* s = AircraftEngineSample(family, column); s && *s)
        played[upper(s)] = "engine family " + std::to_string(family) + " column " + std::to_string(column);
  for (const char* s : AmbientSourceSamples()) played[upper(s)] = "the ambient scan";
  // Guards against an empty or nearly empty list, with which the loops below would pass without
  // checking much.
  ASSERT_GT(played.size(), 300u);
  for (const auto& [name, who] : played) EXPECT_TRUE(inBank.count(name)) << name << ", named by " << who;
  // Distinct names, distinct sounds.
  std::map<std::pair<uint32_t, uint32_t>, std::string> recordings;
  for (const auto& [name, who] : played) {
    auto it = inBank.find(name);
    if (it == inBank.end()) continue;
    // Two names share a recording when they point to the same place with the same size. The bytes
    // themselves are not compared.
    const auto key = std::make_pair(it->second->offset, it->second->storedSize);
    auto [at, fresh] = recordings.emplace(key, name);
    EXPECT_TRUE(fresh) << name << " is the same recording as " << at->second;
  }
  std::set<std::string> named;
  for (const auto& [name, who] : played) named.insert(name);
  // The link networks name their samples and curves per engine set; the
  // bank holds every set's and the wind's, so every type has an engine.
  for (int set : {0, 1, 2, 3, 4, 5, kEngineSetJet, -1}) {
    const LinkResourceSet r = LinkResourcesOf(set);
    for (const char* const* list : {r.samples, r.envelopes, r.tables, r.presets})
      for (int i = 0; list[i]; ++i) {
        // These names are entered as they stand, without upper, so they must already be spelled as
        // in the bank.
        named.insert(list[i]);
        EXPECT_TRUE(inBank.count(list[i])) << list[i] << " of set " << set;
      }
  }
  // The reverse check comes last because it needs the full set of names, those of the link
  // networks included.
  for (const auto& [m, member] : inBank) EXPECT_TRUE(named.count(m)) << m << " is in the bank but nothing names it";
}
