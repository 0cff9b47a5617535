// The voice-script interpreter and the sample index on scripts and indexes
// built by our own assembler (tools/voicegen), and on hand-made bytes where
// a damaged file must stay harmless.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "audio/radio/voice_script.h"
#include "core/base/random.h"
#include "tools/voicegen/voice_assembler.h"

namespace {

// Phrase n has the sample stem "#Lw#P_<n>" and the caption of the list.
const char* const kPhrases =
    "zero   #Lw#P_0 \"0\"\n"
    "one    #Lw#P_1 \"1\"\n"
    "two    #Lw#P_2 \"2\"\n"
    "three  #Lw#P_3 \"3\"\n"
    "four   #Lw#P_4 \"4\"\n"
    "five   #Lw#P_5 \"5\"\n"
    "word   #Lword  \"Bandits\"\n"
    "comma  #Lcomma \", high\"\n"
    "quiet  #Lquiet \"\"\n"
    "tower  -       \"no sample\"\n";

struct Built {
  std::vector<VoicePhrase> phrases;
  std::unique_ptr<RadioSampleIndex> index;
};

Built Phrases() {
  Built b;
  std::string error;
  EXPECT_TRUE(ParsePhraseList(kPhrases, &b.phrases, &error)) << error;
  std::vector<uint8_t> bytes = BuildSampleIndex(b.phrases);
  b.index = ParseSampleIndex(bytes.data(), bytes.size());
  return b;
}

struct Heard {
  std::vector<std::string> samples;
  std::vector<int> pauses;
  std::string caption;
};

Heard Speak(const std::string& source, std::vector<int32_t> args, RadioVoiceInfo voice = {0, 2, 0},
          const char* captionStart = "", int reduced = 0) {
  Built b = Phrases();
  std::vector<uint8_t> vo;
  std::string error;
  EXPECT_TRUE(AssembleVoiceScript(source, b.phrases, &vo, &error)) << error;
  auto script = ParseVoiceScript(vo.data(), vo.size());
  EXPECT_NE(script, nullptr);
  RadioMessageText text{};
  std::snprintf(text.caption, sizeof text.caption, "%s", captionStart);
  if (script) RunVoiceScript(&text, *script, b.index.get(), voice, args.data(), int(args.size()), reduced, nullptr);
  Heard h;
  for (int i = 0; i < text.samples.count; ++i) {
    h.samples.push_back(text.samples.entries[i].resource.member);
    h.pauses.push_back(text.samples.entries[i].pauseMs);
  }
  h.caption = text.caption;
  return h;
}

TEST(VoiceScript, SampleNamesTakeTheVoiceLetterAndTheSpeakersPosition) {
  struct Case {
    const char* stem;
    int voice, channel, reduced;
    const char* want;
  } cases[] = {
      {"#Lwing#P_07", 1, 3, 0, "Bwingp3_07.wav"},
      {"#Lwing#P_07", 1, 3, 1, "Bwingp1_07.wav"},  // the reduced bank has one speaker
      {"#Lwing#P_07", 0, 0, 0, "Uwing#P_07.wav"},  // no position below channel 1
      {"#Lct_runway", 2, 7, 0, "Dct_runway.wav"},
      {"#Lct#x_go", 3, 7, 0, "Gct_go.wav"},        // another mark goes with its letter
      {"plain.WAV", 0, 1, 0, "plain.WAV"},
      {"cut#", 0, 1, 0, "cut.wav"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandSampleName(c.stem, c.voice, c.channel, c.reduced), c.want) << c.stem;
  // Through a script: phrase 1 for the British voice on channel 3.
  EXPECT_EQ(Speak("main\n sound one\nend\n", {}, {1, 3, 1}).samples, std::vector<std::string>{"Bwp3_1.wav"});
}

TEST(VoiceScript, RandomTakesItsBoundsInEitherOrder) {
  SeedRandom(11);
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) seen.insert(Speak("main\n sound (random 5 2)\nend\n", {}).caption);
  EXPECT_EQ(seen, (std::set<std::string>{" 2", " 3", " 4", " 5"}));
}

TEST(VoiceScript, CaptionTextsJoinByTheirCommas) {
  struct Case {
    const char* before;
    const char* source;
    const char* want;
  } cases[] = {
      // After a colon the comma goes and two spaces stand until the radio's tidy-up.
      {"Baddog1:", "main\n sound comma\nend\n", "Baddog1:  high"},
      // After a word the comma stays right behind it.
      {"Baddog1:", "main\n sound word\n sound comma\nend\n", "Baddog1: Bandits, high"},
      // A text without a comma always gets one space; an empty text adds nothing.
      {"Tower:", "main\n sound word\n sound quiet\n sound word\nend\n", "Tower: Bandits Bandits"},
  };
  for (const Case& c : cases) EXPECT_EQ(Speak(c.source, {}, {0, 1, 0}, c.before).caption, c.want) << c.source;
}

TEST(VoiceScript, AStatementNamingAMissingParameterIsSkippedAndTheListGoesOn) {
  const Heard h = Speak("main\n sound $1\n sound $3\n sound $2\nend\n", {4, 5});
  EXPECT_EQ(h.caption, " 4 5");
  EXPECT_EQ(h.samples, (std::vector<std::string>{"Uwp2_4.wav", "Uwp2_5.wav"}));
}

TEST(VoiceScript, TheTwentyFirstSoundAddsNeitherSampleNorCaption) {
  std::string source = "main\n";
  for (int i = 0; i < 21; ++i) source += " sound " + std::to_string(i % 6) + "\n delay 100\n";
  source += "end\n";
  const Heard h = Speak(source, {});
  ASSERT_EQ(h.samples.size(), 20u);
  EXPECT_EQ(h.caption, " 0 1 2 3 4 5 0 1 2 3 4 5 0 1 2 3 4 5 0 1");
  // Every pause is the one set before its sample: none before the first.
  EXPECT_EQ(h.pauses.front(), 0);
  EXPECT_EQ(h.pauses.back(), 100);
  // A phrase without a sample for the voice, or beyond the index, adds nothing.
  EXPECT_TRUE(Speak("main\n sound tower\n sound 99\nend\n", {}).samples.empty());
}

TEST(VoiceScript, SwitchComparesUnsignedAndRunsTheFirstCaseThatHolds) {
  const std::string source =
      "main\n switch $1\n"
      "  case > 9000\n   sound five\n"  // a value beyond 13 bits goes through an argument word
      "  case == 1 3\n   sound one\n"
      "  case < 2\n   sound zero\n"
      "  case >= 4\n   sound four\n"
      "  case != 2\n   sound three\n"
      "  case always\n   sound two\n"
      " end\nend\n";
  struct Case {
    int32_t value;
    const char* want;
  } cases[] = {{0, " 0"}, {1, " 1"}, {2, " 2"}, {3, " 1"}, {7, " 4"}, {9001, " 5"}, {-1, " 5"}};
  for (const Case& c : cases) EXPECT_EQ(Speak(source, {c.value}).caption, c.want) << c.value;
}

TEST(VoiceScript, SubroutinesTakeTheirOwnParametersAndGiveTheirResult) {
  const std::string source =
      "sub pair\n sound $2\n sound $1\n random $1 $1\nend\n"
      "main\n sound (call pair two $1)\n sound $channel\n sound $nation\nend\n";
  const Heard h = Speak(source, {5}, {0, 3, 1});
  // pair(two, 5) speaks 5 then 2 and gives 2; then the channel, the nation.
  EXPECT_EQ(h.caption, " 5 2 2 3 1");
}

// Little-endian words for hand-made scripts.
void Put(std::vector<uint8_t>& v, size_t at, uint32_t w) {
  if (v.size() < at + 4) v.resize(at + 4);
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(w >> (8 * i));
}

TEST(VoiceScript, DamagedScriptsEndInsteadOfRunningAway) {
  Built b = Phrases();
  auto run = [&](const std::vector<uint8_t>& vo) {
    auto s = ParseVoiceScript(vo.data(), vo.size());
    RadioMessageText text{};
    if (s) RunVoiceScript(&text, *s, b.index.get(), {0, 1, 0}, nullptr, 0, 0, nullptr);
    return text.samples.count;
  };
  std::vector<uint8_t> vo(32, 0);
  Put(vo, 4, 32);   // subroutine 0 at 32: first statement 0
  Put(vo, 12, 68);  // statements at 68
  Put(vo, 20, 76);  // arguments at 76
  // Statement 0 calls subroutine 0 (itself), statement 1 is a sound whose
  // argument is its own result; neither ever ends without the limits.
  Put(vo, 68, 3 | 0 << 6);           // playsubroutine, argument 0, not last
  Put(vo, 72, 1 | 0x20 | 1u << 6);   // sound, last, argument 1
  Put(vo, 76, 1 | 0x20);             // value 0, last
  Put(vo, 80, 3 | 0x20 | 1u << 6);   // the result of statement 1, last
  EXPECT_LE(run(vo), kRadioMaxSamples);
  // Indexes beyond every table and a header with no tables do nothing.
  std::vector<uint8_t> wild(32, 0xFF);
  EXPECT_EQ(run(wild), 0);
  EXPECT_EQ(ParseVoiceScript(wild.data(), 31), nullptr);
}

TEST(SampleIndex, StringsOutsideThePoolReadAsNone) {
  Built b = Phrases();
  std::vector<uint8_t> bytes = BuildSampleIndex(b.phrases);
  auto index = ParseSampleIndex(bytes.data(), bytes.size());
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->phrases.size(), b.phrases.size());
  EXPECT_EQ(index->phrases[6].sample[2], "#Lword");
  EXPECT_EQ(index->phrases[7].caption, ", high");
  // A caption offset past the end, an unterminated last string.
  Put(bytes, 20 + 20 * 6 + 16, 0xFFFFFF00u);
  bytes.back() = 'x';
  index = ParseSampleIndex(bytes.data(), bytes.size());
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->phrases[6].caption, "");
  // A phrase count the file cannot hold refuses the whole index.
  Put(bytes, 0, 100000);
  EXPECT_EQ(ParseSampleIndex(bytes.data(), bytes.size()), nullptr);
}

TEST(VoiceAssembler, ReportsItsErrorsByLine) {
  Built b = Phrases();
  std::vector<uint8_t> vo;
  std::string error;
  struct Case {
    const char* source;
    const char* want;
  } cases[] = {
      {"main\n sound nothing\nend\n", "line 2: unknown word nothing"},
      {"main\n sound one\n", "missing end"},
      {"sub a\n sound one\nend\n", "no main list"},
      {"main\n call b\nend\n", "line 2: call needs a known sub"},
      {"main\n switch $1\n  case ~ 1\n end\nend\n", "line 3"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(AssembleVoiceScript(c.source, b.phrases, &vo, &error)) << c.source;
    EXPECT_NE(error.find(c.want), std::string::npos) << error;
  }
}

}  // namespace
