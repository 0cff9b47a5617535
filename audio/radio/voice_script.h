// Compiled voice scripts (".vo") and the radio sample index
// ("voicesounds.bin"): what a radio message says, phrase by phrase.
//
// Voice script, little-endian, offsets from the file start (0 = none):
//   0 u16 (unused)   2 u16 first statement of the main list
//   4 u32 subroutine table   12 u32 statement words
//   20 u32 argument words    28 u32 case words      (8, 16, 24 unused)
// Statement word: bits 0-4 built-in (1 sound, 2 random, 3 playsubroutine,
//   4 switch, 5 delay, 6 error; others do nothing), bit 5 last of its list,
//   bits 6-18 first argument word, bits 19-31 first case word (switch).
// Argument word: bits 0-4 kind (1 value, 3 result of the statement at that
//   index, 4 parameter: 1..9 the n-th argument (0 = 1), 10 the channel,
//   11 the nation), bit 5 last argument, bits 6-31 value.
// Case word: bits 0-3 comparison (1 >, 2 <, 3 stop, 4 ==, 5 >=, 6 <=, 7 !=,
//   8 always), bit 4 set: the value is bits 6-18, clear: bits 6-18 index an
//   argument word holding it (0x1FFF keeps the previous value), bit 5 last
//   case, bits 19-31 first statement of the case's body.
// Subroutine table: 36-byte entries; u16 at +2 the first statement.
//
// Sample index, little-endian: 0 int32 phrase count N, 4 and 8 unused,
//   12 u32 phrase table offset, 16 u32 string pool offset. Phrase: 20 bytes,
//   four u32 sample-name offsets into the pool (voices 0 American,
//   1 British, 2 German, 3 German-accented English; 0 = no sample) and a u32
//   caption offset into the pool. Strings end in a NUL.
//
// Everything read from the files is checked: an index outside its table
// ends the list that holds it, nesting (statement results, subroutines,
// switch bodies) stops at kVoiceScriptMaxDepth and one run executes at most
// kVoiceScriptMaxSteps statements and cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/library/soundlib.h"

constexpr int kVoiceScriptMaxDepth = 16;
constexpr int kVoiceScriptMaxSteps = 4096;
constexpr int kRadioCaptionBytes = 256;
constexpr int kRadioMaxSamples = kSoundLibMultiStreamMax;

struct VoiceScript {
  std::vector<uint8_t> bytes;
  uint32_t mainStatement = 0;
  // Word tables (counts run to the end of the file) and subroutine entries.
  uint32_t statementOffset = 0, statementCount = 0;
  uint32_t argumentOffset = 0, argumentCount = 0;
  uint32_t caseOffset = 0, caseCount = 0;
  uint32_t subroutineOffset = 0, subroutineCount = 0;
};

struct RadioPhrase {
  std::string sample[4];  // empty: none for that voice
  std::string caption;
};
struct RadioSampleIndex {
  std::vector<RadioPhrase> phrases;
};

// The voice of a message: which recordings, which speaker channel, which
// nation the script speaks of (0 American, 1 British, 2 German).
struct RadioVoiceInfo {
  int32_t voice;
  int32_t channel;
  int32_t nation;
};

// What a run of a script produces: the sample list handed to the audio
// library and the caption.
struct RadioMessageText {
  SoundLibMultiStreamList samples;
  char caption[kRadioCaptionBytes];
  int32_t captionLength;
};

// Parsers of the bytes of a file; null when the header does not fit.
std::unique_ptr<VoiceScript> ParseVoiceScript(const uint8_t* data, size_t size);
std::unique_ptr<RadioSampleIndex> ParseSampleIndex(const uint8_t* data, size_t size);
// The same from a resource of that name; null when it is missing or damaged.
std::unique_ptr<VoiceScript> LoadVoiceScript(const char* name);
std::unique_ptr<RadioSampleIndex> LoadSampleIndex(const char* name);

// Resolves a sample name to its place; the radio uses the voice bank.
using RadioSampleResolver = void (*)(const char* name, SoundLibResourceSpec* out);

// Runs the script's main list with the message's arguments, appending
// samples and caption text to `out` (whose count and caption the caller has
// set up). `reducedVoices` is the reduced voice bank: every "#P" speaks as
// channel 1. The random numbers are the game's (RandomScaled).
void RunVoiceScript(RadioMessageText* out, const VoiceScript& script, const RadioSampleIndex* index,
                    const RadioVoiceInfo& voice, const int32_t* args, int argCount, int reducedVoices,
                    RadioSampleResolver resolve);

// A phrase's sample name with "#L" (voice letter), "#P" ("p<channel>") and
// other "#x" marks expanded, and ".wav" added when it has no extension.
std::string ExpandSampleName(const std::string& name, int voice, int channel, int reducedVoices);
