// voicegen <voice source folder> <stage folder> <bank folder>: the radio's
// voice data from data/voice/:
//   <stage>/voicesounds.bin      the sample index of phrases.txt
//   <stage>/<name>.vo            every <name>.vos script, assembled after the
//                                shared subroutines of common.vosi
//   <bank>/voice.elb             every phrase spoken for each of the four
//                                voices and, where its stem has "#P", for
//                                each of the four flight positions
//   <bank>/voiceLite.elb         the same with the first position only
// The speech comes from the espeak-ng library with fixed voices, rates and
// pitches, so the same sources always give the same bytes.
#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio/library/soundlib_bank.h"
#include "audio/radio/voice_script.h"
#include "tools/voicegen/voice_assembler.h"

namespace fs = std::filesystem;

namespace {

int Fail(const std::string& where, const std::string& text) {
  std::fprintf(stderr, "voicegen: %s: %s\n", where.c_str(), text.c_str());
  return 1;
}

bool ReadText(const fs::path& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// The speakers: a voice per letter, a pitch per flight position (0 for a
// stem without "#P").
struct Speaker {
  const char* espeakVoice;
  int rate;
  int basePitch;
};
const Speaker kSpeakers[4] = {
    {"en-us", 175, 45},  // U: American
    {"en", 170, 50},     // B: British
    {"de", 165, 40},     // D: German, spoken naturally
    {"de", 160, 55},     // G: German-accented English
};
const int kPositionPitch[5] = {0, -10, 5, 15, 25};

std::vector<int16_t> Collected;
int Collect(short* wav, int count, espeak_EVENT*) {
  if (wav && count > 0) Collected.insert(Collected.end(), wav, wav + count);
  return 0;
}

// One phrase spoken; halved to 11025 Hz (pairs averaged) to keep the bank small.
bool Speak(const std::string& text, int voice, int position, int rate, std::vector<uint8_t>* wav) {
  const Speaker& s = kSpeakers[voice];
  if (espeak_SetVoiceByName(s.espeakVoice) != EE_OK) {
    std::fprintf(stderr, "voicegen: espeak-ng has no voice %s\n", s.espeakVoice);
    return false;
  }
  espeak_SetParameter(espeakRATE, s.rate, 0);
  espeak_SetParameter(espeakPITCH, s.basePitch + kPositionPitch[position], 0);
  espeak_SetParameter(espeakRANGE, 50, 0);
  espeak_SetParameter(espeakVOLUME, 100, 0);
  Collected.clear();
  if (espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr) != EE_OK)
    return false;
  espeak_Synchronize();
  std::vector<int16_t> half(Collected.size() / 2);
  for (size_t i = 0; i < half.size(); ++i) half[i] = int16_t((Collected[2 * i] + Collected[2 * i + 1]) / 2);
  if (half.empty()) half.assign(rate / 20, 0);
  *wav = SoundLibEncodeWav(half, rate / 2);
  return true;
}

// What a phrase says aloud: its spoken text without the caption's commas.
std::string Aloud(const VoicePhrase& p) {
  std::string t = p.spoken;
  std::replace(t.begin(), t.end(), ',', ' ');
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: voicegen <voice source folder> <stage folder> <bank folder>\n");
    return 2;
  }
  const fs::path source = argv[1], stage = argv[2], banks = argv[3];
  std::string text, error;
  if (!ReadText(source / "phrases.txt", &text)) return Fail((source / "phrases.txt").string(), "cannot be read");
  std::vector<VoicePhrase> phrases;
  if (!ParsePhraseList(text, &phrases, &error)) return Fail("phrases.txt", error);
  fs::create_directories(stage);
  fs::create_directories(banks);
  if (!WriteBytes(stage / "voicesounds.bin", BuildSampleIndex(phrases)))
    return Fail("voicesounds.bin", "cannot be written");

  // The shared subroutines stand before every script.
  std::string common;
  if (fs::exists(source / "common.vosi") && !ReadText(source / "common.vosi", &common))
    return Fail("common.vosi", "cannot be read");
  std::vector<fs::path> scripts;
  for (const auto& entry : fs::directory_iterator(source))
    if (entry.path().extension() == ".vos") scripts.push_back(entry.path());
  std::sort(scripts.begin(), scripts.end());
  for (const fs::path& path : scripts) {
    std::vector<uint8_t> bytes;
    if (!ReadText(path, &text)) return Fail(path.string(), "cannot be read");
    if (!AssembleVoiceScript(common + text, phrases, &bytes, &error))
      return Fail(path.filename().string() + " (after common.vosi)", error);
    const fs::path out = stage / (path.stem().string() + ".vo");
    if (!WriteBytes(out, bytes)) return Fail(out.string(), "cannot be written");
  }

  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
  if (rate <= 0) return Fail("espeak-ng", "cannot be initialised");
  espeak_SetSynthCallback(Collect);
  std::vector<SoundLibBankInput> full, lite;
  std::map<std::string, bool> made;
  for (const VoicePhrase& p : phrases) {
    if (p.stem.empty() || p.stem == "-") continue;
    const bool positions = p.stem.find("#P") != std::string::npos;
    for (int voice = 0; voice < 4; ++voice)
      for (int position = positions ? 1 : 0; position <= (positions ? 4 : 0); ++position) {
        const std::string name = ExpandSampleName(p.stem, voice, position, 0);
        if (made[name]) continue;
        made[name] = true;
        if (name.size() > 31) return Fail(p.name, "sample name " + name + " is longer than 31 characters");
        std::vector<uint8_t> wav;
        if (!Speak(Aloud(p), voice, position, rate, &wav)) return Fail(p.name, "cannot be spoken");
        full.push_back({name, wav});
        if (position <= 1) lite.push_back({name, wav});
      }
  }
  espeak_Terminate();
  if (!WriteBytes(banks / "voice.elb", SoundLibEncodeBank(full))) return Fail("voice.elb", "cannot be written");
  if (!WriteBytes(banks / "voiceLite.elb", SoundLibEncodeBank(lite)))
    return Fail("voiceLite.elb", "cannot be written");
  return 0;
}
