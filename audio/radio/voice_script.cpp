// The voice-script interpreter and the readers of scripts and of the
// sample index (layouts in voice_script.h).
#include "audio/radio/voice_script.h"

#include <cstring>

#include "audio/audio_system.h"
#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/resources/resource_manager.h"

// Appends a phrase's caption text by the caption rules (commas after a
// colon, one space between words), keeping within kRadioCaptionBytes.
static void AppendCaptionText(RadioMessageText* out, const char* text);

namespace {

// Assembles the value byte by byte, lowest first, so the data needs no alignment and the machine's
// byte order does not matter: 24 00 00 00 in hex reads as 36.
uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// A word table at `offset` reaching to the end of the file; 0 words when the
// offset is none or outside the file.
void WordTable(uint32_t offset, size_t size, uint32_t* outOffset, uint32_t* outCount, uint32_t entryBytes) {
  *outOffset = offset;
  *outCount = offset && offset < size ? uint32_t((size - offset) / entryBytes) : 0;
}

// Copies the resource and frees its block at once. A null name, a missing resource or a size of 0
// or less gives an empty vector, which both parsers refuse by its size.
std::vector<uint8_t> LoadBytes(const char* name) {
  std::vector<uint8_t> bytes;
  int32_t size = 0;
  void* data = name ? LoadResource(name, &size, nullptr, 0) : nullptr;
  if (!data) return bytes;
  bytes.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + (size > 0 ? size : 0));
  FreeBlock(data);
  return bytes;
}

// A NUL-terminated string of the pool; empty when the offset leaves the file
// or the string runs off its end.
bool PoolString(const uint8_t* data, size_t size, uint32_t pool, uint32_t offset, std::string* out) {
  // The sum is made in 64 bits so that two large 32-bit offsets cannot wrap round to a place
  // inside the file.
  const uint64_t at = uint64_t(pool) + offset;
  if (at >= size) return false;
  // The search is limited to the bytes left, so an unterminated string is refused instead of being
  // read past the end.
  const void* end = std::memchr(data + at, 0, size - at);
  if (!end) return false;
  out->assign(reinterpret_cast<const char*>(data + at), static_cast<const uint8_t*>(end) - (data + at));
  return true;
}

// These codes sit in the low five bits of a statement word. Bit 5 marks the last of a list, bits 6
// to 18 give the first argument, and for a switch bits 19 and up give the first case. The word
// 0x61 is thus a sound, last in its list, with arguments from index 1.
enum Builtin : uint32_t { kSound = 1, kRandom = 2, kPlaySubroutine = 3, kSwitch = 4, kDelay = 5, kError = 6 };
enum ArgumentKind : uint32_t { kValue = 1, kStatementResult = 3, kParameter = 4 };
constexpr uint32_t kLastFlag = 0x20;
constexpr uint32_t kIndexMask = 0x1FFF;
// In a case word this field value means that the value of the case before is compared again.
constexpr uint32_t kKeepCaseValue = 0x1FFF;
constexpr int kMaxArguments = 32;

// One run of a script: the state the statements share.
class Interpreter {
 public:
  // Keeps references and pointers to the script, index and output, so these must outlive the run.
  // One object serves one run, as the step count is never reset.
  Interpreter(RadioMessageText* out, const VoiceScript& s, const RadioSampleIndex* index, const RadioVoiceInfo& voice,
              int reducedVoices, RadioSampleResolver resolve)
      : out_(out), s_(s), index_(index), voice_(voice), reduced_(reducedVoices), resolve_(resolve) {}

  void RunMain(const int32_t* args, int count) {
    std::vector<int32_t> params(args, args + (count > 0 ? count : 0));
    RunList(s_.mainStatement, params, 0);
  }

 private:
  // These three readers do not check the index; callers compare it with the table's count first.
  uint32_t Statement(uint32_t i) const { return Read32(s_.bytes.data() + s_.statementOffset + 4 * i); }
  uint32_t Argument(uint32_t i) const { return Read32(s_.bytes.data() + s_.argumentOffset + 4 * i); }
  uint32_t Case(uint32_t i) const { return Read32(s_.bytes.data() + s_.caseOffset + 4 * i); }

  // Runs statements from `first` until the one flagged last; the result of
  // the last one run.
  int32_t RunList(uint32_t first, const std::vector<int32_t>& params, int depth) {
    // Subroutines and switches can lead back to themselves, so depth and total steps are both
    // limited. A run that hits a limit just ends early and keeps the samples gathered so far.
    if (depth > kVoiceScriptMaxDepth) return 0;
    int32_t result = 0;
    // Starting at or past the end of the table runs nothing and gives 0. Without a last flag the
    // list runs to the table's end.
    for (uint32_t i = first; i < s_.statementCount; ++i) {
      if (++steps_ > kVoiceScriptMaxSteps) return result;
      result = RunStatement(i, params, depth);
      if (Statement(i) & kLastFlag) break;
    }
    return result;
  }

  // Evaluates the statement's arguments; false when one names a parameter
  // the list does not have (the statement is skipped).
  bool Evaluate(uint32_t word, const std::vector<int32_t>& params, int depth, std::vector<int32_t>* values) {
    // Arguments are evaluated before the statement acts, so a sound nested as an argument is added
    // to the message first.
    for (uint32_t a = (word >> 6) & kIndexMask; a < s_.argumentCount && values->size() < kMaxArguments; ++a) {
      const uint32_t arg = Argument(a);
      const uint32_t kind = arg & 0x1F;
      const uint32_t value = arg >> 6;
      int32_t v = 0;
      if (kind == kValue) {
        v = int32_t(value);
      } else if (kind == kStatementResult) {
        // The argument's value is the result of another statement, run one level deeper with the
        // same parameters. A bad index or a limit reached gives 0 instead of dropping the outer
        // statement.
        v = value < s_.statementCount && depth < kVoiceScriptMaxDepth && ++steps_ <= kVoiceScriptMaxSteps
                ? RunStatement(value, params, depth + 1)
                : 0;
      } else if (kind == kParameter) {
        // Numbers 10 and 11 are not arguments of the message but the channel and nation of the
        // voice.
        if (value == 10) v = voice_.channel;
        else if (value == 11) v = voice_.nation;
        else {
          // Parameters count from 1, and 0 also means the first: 1 reads params[0], 9 reads
          // params[8]. A number beyond the list makes Evaluate fail, and RunStatement then skips
          // the whole statement.
          const uint32_t n = value == 0 ? 0 : value - 1;
          if (value > 9 || n >= params.size()) return false;
          v = params[n];
        }
      }
      values->push_back(v);
      if (arg & kLastFlag) break;
    }
    return true;
  }

  int32_t RunStatement(uint32_t i, const std::vector<int32_t>& params, int depth) {
    const uint32_t word = Statement(i);
    std::vector<int32_t> v;
    if (!Evaluate(word, params, depth, &v)) return 0;
    // Missing arguments count as 0.
    const int32_t a = v.empty() ? 0 : v[0];
    const int32_t b = v.size() > 1 ? v[1] : 0;
    switch (word & 0x1F) {
      case kSound: Sound(a); return 0;
      case kRandom: {
        // The bounds may come in either order and both belong to the range: 3 and 1 give 1 +
        // RandomScaled(3).
        const int32_t lo = a < b ? a : b, hi = a < b ? b : a;
        return lo + RandomScaled(hi - lo + 1);
      }
      case kPlaySubroutine: {
        if (a < 0 || uint32_t(a) >= s_.subroutineCount) return 0;
        // Each subroutine row is 36 bytes, with its first statement index in the 16 bits at byte
        // 2; row 2 is read at byte 74 of the table.
        const uint32_t first = Read16(s_.bytes.data() + s_.subroutineOffset + 36 * uint32_t(a) + 2);
        // The first argument chose the subroutine, so the rest become its parameters: its
        // parameter 1 is the caller's second argument.
        const std::vector<int32_t> rest = v.size() > 1 ? std::vector<int32_t>(v.begin() + 1, v.end()) : std::vector<int32_t>();
        return RunList(first, rest, depth + 1);
      }
      case kSwitch: return Switch(word, uint32_t(a), params, depth);
      case kDelay:
        // The pause is written to the entry that the next sound will fill, so a delay comes before
        // the sound that follows it. Of two delays in a row the last one counts.
        if (out_->samples.count < kRadioMaxSamples) out_->samples.entries[out_->samples.count].pauseMs = a;
        return 0;
      case kError: AudioLog("Hit error() on line %d while reading voice script\n", a); return 0;
      default: return 0;
    }
  }

  // Tries the cases in order and runs the statement list of the first that holds, whose result
  // becomes the switch's. With no match the result is 0. The comparison is unsigned, so a negative
  // value ranks above all positive ones.
  int32_t Switch(uint32_t word, uint32_t a, const std::vector<int32_t>& params, int depth) {
    uint32_t value = 0;
    for (uint32_t c = word >> 19; c < s_.caseCount; ++c) {
      if (++steps_ > kVoiceScriptMaxSteps) return 0;  // cases count against the run's length too
      const uint32_t w = Case(c);
      const uint32_t compare = w & 0xF;
      // Codes outside 1, 2 and 4 to 8 end the switch without running anything.
      if (compare == 0 || compare == 3 || compare > 8) return 0;
      const uint32_t field = (w >> 6) & kIndexMask;
      // With bit 4 set the field is the value itself; otherwise it is an index into the argument
      // table. The word 0xD4 has code 4 and field 3, so it holds when the switch value equals 3.
      if (w & 0x10) value = field;
      else if (field != kKeepCaseValue) value = field < s_.argumentCount ? Argument(field) >> 6 : 0;
      bool holds = false;
      switch (compare) {
        case 1: holds = a > value; break;
        case 2: holds = a < value; break;
        case 4: holds = a == value; break;
        case 5: holds = a >= value; break;
        case 6: holds = a <= value; break;
        case 7: holds = a != value; break;
        case 8: holds = true; break;
      }
      // The case's statements see the same parameters as the switch itself, unlike those of a
      // subroutine.
      if (holds) return RunList(w >> 19, params, depth + 1);
      if (w & kLastFlag) return 0;
    }
    return 0;
  }

  void Sound(int32_t a) {
    // An unknown phrase, or one without a sample for this voice, adds neither sound nor caption.
    if (!index_ || a < 0 || size_t(a) >= index_->phrases.size()) return;
    if (voice_.voice < 0 || voice_.voice > 3) return;
    const RadioPhrase& p = index_->phrases[size_t(a)];
    const std::string& raw = p.sample[voice_.voice];
    if (raw.empty()) return;
    SoundLibMultiStreamList& list = out_->samples;
    if (list.count < 0 || list.count >= kRadioMaxSamples) return;
    const std::string name = ExpandSampleName(raw, voice_.voice, voice_.channel, reduced_);
    SoundLibMultiStreamEntry& e = list.entries[list.count];
    // The pause of this entry is left alone, because a delay may have set it already.
    if (resolve_) resolve_(name.c_str(), &e.resource);
    else std::snprintf(e.resource.member, sizeof e.resource.member, "%s", name.c_str());
    ++list.count;
    // Clears what an earlier message left in the reused slot, and must follow the increment so
    // that it hits the next entry, not the one just filled.
    if (list.count < kRadioMaxSamples) list.entries[list.count].pauseMs = 0;
    AppendCaptionText(out_, p.caption.c_str());
  }

  RadioMessageText* out_;
  const VoiceScript& s_;
  const RadioSampleIndex* index_;
  RadioVoiceInfo voice_;
  int reduced_;
  RadioSampleResolver resolve_;
  int steps_ = 0;
};

}  // namespace

std::unique_ptr<VoiceScript> ParseVoiceScript(const uint8_t* data, size_t size) {
  // The header fields read below reach up to byte 31, so shorter data is refused.
  if (!data || size < 32) return nullptr;
  auto s = std::make_unique<VoiceScript>();
  // The script keeps its own copy, so the caller may release its buffer right after.
  s->bytes.assign(data, data + size);
  s->mainStatement = Read16(data + 2);
  // Only offsets are taken from the header; each count covers the rest of the file. With 1000
  // bytes and an offset of 200, a table of 4-byte words has 200 entries, and the last flags end
  // the lists within it.
  WordTable(Read32(data + 4), size, &s->subroutineOffset, &s->subroutineCount, 36);
  WordTable(Read32(data + 12), size, &s->statementOffset, &s->statementCount, 4);
  WordTable(Read32(data + 20), size, &s->argumentOffset, &s->argumentCount, 4);
  WordTable(Read32(data + 28), size, &s->caseOffset, &s->caseCount, 4);
  return s;
}

std::unique_ptr<RadioSampleIndex> ParseSampleIndex(const uint8_t* data, size_t size) {
  if (!data || size < 20) return nullptr;
  const int32_t n = int32_t(Read32(data));
  const uint32_t table = Read32(data + 12), pool = Read32(data + 16);
  // The table offset is tested first so that the subtraction cannot wrap, and the product is made
  // in 64 bits. 100 phrases need 2000 bytes after the table's start.
  if (n < 0 || table > size || uint64_t(n) * 20 > size - table || pool >= size) return nullptr;
  auto index = std::make_unique<RadioSampleIndex>();
  index->phrases.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* entry = data + table + 20 * size_t(i);
    RadioPhrase& p = index->phrases[size_t(i)];
    // Each 20-byte entry holds four sample offsets, one per voice, and then the caption's. A
    // sample offset of 0 means none, and a bad one leaves the name empty, which Sound skips.
    for (int v = 0; v < 4; ++v)
      if (const uint32_t at = Read32(entry + 4 * v)) PoolString(data, size, pool, at, &p.sample[v]);
    PoolString(data, size, pool, Read32(entry + 16), &p.caption);
  }
  return index;
}

std::unique_ptr<VoiceScript> LoadVoiceScript(const char* name) {
  const std::vector<uint8_t> bytes = LoadBytes(name);
  return ParseVoiceScript(bytes.data(), bytes.size());
}

std::unique_ptr<RadioSampleIndex> LoadSampleIndex(const char* name) {
  const std::vector<uint8_t> bytes = LoadBytes(name);
  return ParseSampleIndex(bytes.data(), bytes.size());
}

void RunVoiceScript(RadioMessageText* out, const VoiceScript& script, const RadioSampleIndex* index,
                    const RadioVoiceInfo& voice, const int32_t* args, int argCount, int reducedVoices,
                    RadioSampleResolver resolve) {
  // The run appends to the message, so the caller must have reset the sample count, the first
  // pause and the caption, as TakeFree does.
  Interpreter(out, script, index, voice, reducedVoices, resolve).RunMain(args, argCount);
}

// Replaces #L with the voice's letter and #P with "p" and the channel: "hi#L#P" with voice 1 and
// channel 3 gives "hiBp3.wav", or "hiBp1.wav" with reduced voices.
std::string ExpandSampleName(const std::string& name, int voice, int channel, int reducedVoices) {
  static const char kLetters[4] = {'U', 'B', 'D', 'G'};
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '#') {
      out += name[i];
      continue;
    }
    // A # at the very end is dropped, as is a # with an unknown mark after it.
    if (i + 1 >= name.size()) break;
    const char mark = name[++i];
    if (mark == 'L') {
      if (voice >= 0 && voice < 4) out += kLetters[voice];
    } else if (mark == 'P') {
      const int c = reducedVoices ? 1 : channel;
      if (c < 1) out += "#P";
      else out += "p" + std::to_string(c);
    }
  }
  // The extension is added only when the name has no dot anywhere.
  if (out.find('.') == std::string::npos) out += ".wav";
  // Leaves one byte for the terminator in a path buffer of that size.
  if (out.size() >= kSoundLibPathSize) out.resize(kSoundLibPathSize - 1);
  return out;
}

void AppendCaptionText(RadioMessageText* out, const char* text) {
  if (!text || !*text) return;
  int len = int(std::strlen(out->caption));
  // After a speaker's prefix the phrase's leading comma goes: "Bomber:" and ",turn" give "Bomber:
  // turn".
  if (len > 0 && out->caption[len - 1] == ':' && *text == ',') ++text;
  int at = len;
  // A text that still starts with a comma joins without a space; any other gets one if there is
  // room.
  if (*text != ',' && at < kRadioCaptionBytes - 1) out->caption[at++] = ' ';
  const int room = kRadioCaptionBytes - 1 - at;
  int n = int(std::strlen(text));
  // Text that does not fit is cut, which keeps the last byte for the terminator.
  if (n > room) n = room < 0 ? 0 : room;
  std::memcpy(out->caption + at, text, size_t(n));
  out->caption[at + n] = 0;
  out->captionLength += n;
}
