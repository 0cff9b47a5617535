// soundgen <sounds.txt>... <bank.elb>: synthesises every sound of the
// source files and writes them, with the control curves, as members of a
// bank, in source order.
//
// Source lines (words separated by blanks, "//" starts a comment):
//   sound <name.wav> <seconds> [loop] [seed <n>] [pitch <p>] [level <dB>] [like <other.wav>]
//     <layer kind> <key> <value> ...      (noise, tone, pulse, crackle)
//   end
//   curve <NAME.ENV|.TBL|.PRE> <envelope|table|preset> <x> <y> [<x> <y> ...]
//   alias <name> <earlier member>         (the same bytes under another name)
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
#include "audio/library/soundlib_curves.h"
#include "tools/soundgen/synth.h"

namespace {

int Fail(const std::string& where, const std::string& text) {
  std::fprintf(stderr, "soundgen: %s: %s\n", where.c_str(), text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: soundgen <sounds.txt>... <bank.elb>\n");
    return 2;
  }
  std::vector<SynthSound> sounds;
  std::map<std::string, size_t> byName;
  // Members in source order: a sound (index into sounds) or finished bytes.
  struct Entry {
    std::string name;
    long sound = -1;
    std::vector<uint8_t> bytes;
  };
  std::vector<Entry> entries;
  std::map<std::string, size_t> entryByName;
  SynthSound* open = nullptr;
  for (int file = 1; file < argc - 1; ++file) {
  std::ifstream in(argv[file]);
  if (!in) return Fail(argv[file], "cannot be read");
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = std::string(argv[file]) + ":" + std::to_string(number);
    if (size_t c = line.find("//"); c != std::string::npos) line.resize(c);
    std::istringstream words(line);
    std::string word;
    if (!(words >> word)) continue;
    if (word == "sound") {
      if (open) return Fail(where, "sound inside a sound (missing end)");
      SynthSound s;
      if (!(words >> s.name >> s.seconds) || s.seconds <= 0 || s.seconds > 240)
        return Fail(where, "expected: sound <name> <seconds 0..240>");
      if (s.name.size() > 31) return Fail(where, "member names have at most 31 characters");
      if (entryByName.count(s.name)) return Fail(where, "member " + s.name + " is defined twice");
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
      entryByName[open->name] = entries.size();
      entries.push_back({open->name, static_cast<long>(sounds.size() - 1), {}});
      open = nullptr;
    } else if (word == "curve" || word == "alias") {
      if (open) return Fail(where, word + " inside a sound (missing end)");
      std::string name;
      if (!(words >> name) || name.size() > 31) return Fail(where, word + " needs a member name of at most 31 characters");
      if (entryByName.count(name)) return Fail(where, "member " + name + " is defined twice");
      Entry entry{name, -1, {}};
      if (word == "alias") {
        std::string of;
        if (!(words >> of) || !entryByName.count(of)) return Fail(where, "alias of an unknown member");
        entry.sound = entries[entryByName[of]].sound;
        entry.bytes = entries[entryByName[of]].bytes;
      } else {
        std::string kind;
        words >> kind;
        SoundLibCurve curve;
        curve.kind = kind == "envelope" ? kCurveEnvelope : kind == "table" ? kCurveTable : kind == "preset" ? kCurvePreset : -1;
        if (curve.kind < 0) return Fail(where, "a curve is an envelope, table or preset");
        double x, y;
        while (words >> x >> y) {
          if (!curve.x.empty() && !(x > curve.x.back())) return Fail(where, "curve points must rise in x");
          curve.x.push_back(static_cast<float>(x));
          curve.y.push_back(static_cast<float>(y));
        }
        if (curve.x.empty() || (curve.kind == kCurvePreset && curve.x.size() != 1))
          return Fail(where, "a curve needs points (a preset exactly one)");
        entry.bytes = SoundLibEncodeCurve(curve);
      }
      entryByName[name] = entries.size();
      entries.push_back(entry);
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
  if (open) return Fail(argv[file], "the last sound has no end");
  }
  if (entries.empty()) return Fail(argv[1], "no members");

  std::vector<SoundLibBankInput> members;
  std::map<long, std::vector<uint8_t>> rendered;
  for (const Entry& e : entries) {
    if (e.sound < 0) {
      members.push_back({e.name, e.bytes});
      continue;
    }
    auto it = rendered.find(e.sound);
    if (it == rendered.end())
      it = rendered.emplace(e.sound, SoundLibEncodeWav(RenderSound(sounds[e.sound]), kSynthRate)).first;
    members.push_back({e.name, it->second});
  }
  const std::vector<uint8_t> bank = SoundLibEncodeBank(members);
  // Written beside the target and renamed, so that a failed run leaves the
  // previous bank whole.
  const std::string temp = std::string(argv[argc - 1]) + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bank.data()), static_cast<std::streamsize>(bank.size()));
    if (!out) return Fail(temp, "cannot be written");
  }
  std::error_code ec;
  std::filesystem::rename(temp, argv[argc - 1], ec);
  if (ec) return Fail(argv[argc - 1], ec.message());
  return 0;
}
