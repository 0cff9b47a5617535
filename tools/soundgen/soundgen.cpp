// soundgen <sounds.txt> <bank.elb>: synthesises every sound of the source
// file and writes them as WAV members of an effects bank, in source order.
//
// Source lines (words separated by blanks, "//" starts a comment):
//   sound <name.wav> <seconds> [loop] [seed <n>] [pitch <p>] [level <dB>] [like <other.wav>]
//     <layer kind> <key> <value> ...      (noise, tone, pulse, crackle)
//   end
// "like" starts from the layers of an earlier sound (a variant); the
// layers that follow are added to them. The same source always gives the
// same bytes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "audio/library/soundlib_bank.h"
#include "tools/soundgen/synth.h"

namespace {

int Fail(const std::string& where, const std::string& text) {
  std::fprintf(stderr, "soundgen: %s: %s\n", where.c_str(), text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: soundgen <sounds.txt> <bank.elb>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) return Fail(argv[1], "cannot be read");
  std::vector<SynthSound> sounds;
  std::map<std::string, size_t> byName;
  SynthSound* open = nullptr;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = std::string(argv[1]) + ":" + std::to_string(number);
    if (size_t c = line.find("//"); c != std::string::npos) line.resize(c);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    if (word == "sound") {
      if (open) return Fail(where, "sound inside a sound (missing end)");
      SynthSound s;
      if (!(words >> s.name >> s.seconds) || s.seconds <= 0 || s.seconds > 30)
        return Fail(where, "expected: sound <name> <seconds 0..30>");
      if (s.name.size() > 31) return Fail(where, "member names have at most 31 characters");
      if (byName.count(s.name)) return Fail(where, "sound " + s.name + " is defined twice");
      std::string key;
      while (words >> key) {
        if (key == "loop") {
          s.loop = true;
          continue;
        }
        std::string value;
        if (!(words >> value)) return Fail(where, key + " needs a value");
        if (key == "seed") s.seed = static_cast<uint32_t>(std::stoul(value));
        else if (key == "pitch") s.pitch = std::stod(value);
        else if (key == "level") s.level = std::stod(value);
        else if (key == "like") {
          auto it = byName.find(value);
          if (it == byName.end()) return Fail(where, "like names an unknown sound " + value);
          s.layers = sounds[it->second].layers;
        } else {
          return Fail(where, "unknown word " + key);
        }
      }
      sounds.push_back(s);
      open = &sounds.back();
    } else if (word == "end") {
      if (!open) return Fail(where, "end without a sound");
      if (open->layers.empty()) return Fail(where, "sound " + open->name + " has no layers");
      byName[open->name] = sounds.size() - 1;
      open = nullptr;
    } else if (word == "noise" || word == "tone" || word == "pulse" || word == "crackle") {
      if (!open) return Fail(where, "a layer outside a sound");
      SynthLayer layer;
      layer.kind = word;
      std::string key, value;
      while (words >> key) {
        if (!(words >> value)) return Fail(where, key + " needs a value");
        layer.values[key] = value;
      }
      open->layers.push_back(layer);
    } else {
      return Fail(where, "unknown word " + word);
    }
  }
  if (open) return Fail(argv[1], "the last sound has no end");
  if (sounds.empty()) return Fail(argv[1], "no sounds");

  std::vector<SoundLibBankInput> members;
  for (const SynthSound& s : sounds) members.push_back({s.name, SoundLibEncodeWav(RenderSound(s), kSynthRate)});
  const std::vector<uint8_t> bank = SoundLibEncodeBank(members);
  // Written beside the target and renamed, so that a failed run leaves the
  // previous bank whole.
  const std::string temp = std::string(argv[2]) + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
    if (!out) return Fail(temp, "cannot be written");
  }
  std::error_code ec;
  std::filesystem::rename(temp, argv[2], ec);
  if (ec) return Fail(argv[2], ec.message());
  return 0;
}
