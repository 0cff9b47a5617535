// The mission reader and writer as a pair: what the reader takes from one
// input is saved, the save is read into a fresh session and saved again,
// and the two saves must agree. A save the reader refuses, or one that
// reads back as another mission, is a finding.
//
// A mission read after others must read as it does alone. With
// VARNHOLD_FUZZ_FRESH_EVERY=N (libFuzzer build) every N-th input whose
// first save is written is read again by a fresh process of this program
// (which leaves its first save where VARNHOLD_FUZZ_FIRST_SAVE names), and
// the two first saves must be the same.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "missions/files/mission_writer.h"
#include "tests/fuzz/mission_setup.h"
#include "tests/fuzz/temp_folder.h"

namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A session as each mission start makes one: the last mission's world,
// triggers and tags gone, no intro pending or playing and no results
// being written.
bool FreshSession() {
  fuzzmission::EndSession();
  ResetBridgeTable();
  CinemaIntroState = 0;
  CinemaRunning = 0;
  MissionResultsMode = 0;
  return SetUpSession() != 0;
}

// The first word of a line and the rest after it.
bool Keyword(const std::string& line, std::string* key, std::string* value) {
  const size_t from = line.find_first_not_of(" \t");
  if (from == std::string::npos) return false;
  const size_t end = line.find_first_of(" \t", from);
  *key = line.substr(from, end == std::string::npos ? std::string::npos : end - from);
  const size_t rest = end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", end);
  *value = rest == std::string::npos ? std::string() : line.substr(rest);
  return true;
}

// The save with its object numbers given anew in the order they first
// appear. The writer numbers objects by their ids, which a read hands out in
// file order, and it writes groups before lone objects: a second save
// numbers the same objects otherwise. An object number is one an object of
// the save carries as its own ".TagIdentifier" (those outside the
// triggers); every other number a reference holds, a tag still waiting for
// its object or the 4294967295 of one that is gone, must come back as it
// was written.
std::string Renumbered(const std::string& text) {
  std::set<std::string> objects;
  std::string line, key, value;
  {
    std::istringstream in(text);
    bool trigger = false;
    while (std::getline(in, line)) {
      if (!Keyword(line, &key, &value)) continue;
      if (key == ".Trigger") trigger = true;
      else if (key == ".EndTrigger") trigger = false;
      else if (!trigger && key == ".TagIdentifier") objects.insert(value);
    }
  }
  std::map<std::string, int> numbers;
  std::istringstream in(text);
  std::string out;
  while (std::getline(in, line)) {
    if (Keyword(line, &key, &value) && (key == ".TagIdentifier" || key == ".TargetID") && objects.count(value)) {
      const auto found = numbers.emplace(value, static_cast<int>(numbers.size()) + 1).first;
      line = line.substr(0, line.size() - value.size()) + "#" + std::to_string(found->second);
    }
    out += line + "\n";
  }
  return out;
}

// A finding: the reason, and with two saves where they part.
[[noreturn]] void Finding(const char* why, const std::string& a = {}, const std::string& b = {}) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  std::fprintf(stderr, "mission round trip: %s\n", why);
  if (!a.empty() || !b.empty())
    std::fprintf(stderr, "first save from byte %zu:\n%.300s\nsecond save:\n%.300s\n", at, a.c_str() + at,
                 b.c_str() + std::min(at, b.size()));
  std::abort();
}

// Whether this input is one the fresh process reads too.
bool FreshProcessDue() {
  static const int every =
      std::getenv("VARNHOLD_FUZZ_FRESH_EVERY") ? std::atoi(std::getenv("VARNHOLD_FUZZ_FRESH_EVERY")) : 0;
  static int count = 0;
  return every > 0 && ++count % every == 0;
}

// The first save of the input as a fresh process of this program makes it
// (empty when it made none).
std::string FirstSaveAlone(const std::filesystem::path& folder, const uint8_t* data, size_t size) {
  const std::filesystem::path input = folder / "input", alone = folder / "alone.mis";
  fuzzfiles::Write(input, data, size);
  const std::string command = "env -u VARNHOLD_FUZZ_FRESH_EVERY VARNHOLD_FUZZ_FIRST_SAVE='" + alone.string() +
                              "' /proc/" + std::to_string(getpid()) + "/exe '" + input.string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  return Slurp(alone);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzmission::SetUp(data, size);
  const std::filesystem::path folder = fuzzfiles::Fresh("mission_round_trip");
  const std::string first = (folder / "first.mis").string(), second = (folder / "second.mis").string();
  if (FreshSession() && ReadMissionFile("fuzz.mis") && WriteMissionFile(first.c_str())) {
    if (const char* keep = std::getenv("VARNHOLD_FUZZ_FIRST_SAVE")) {
      std::error_code ec;
      std::filesystem::copy_file(first, keep, std::filesystem::copy_options::overwrite_existing, ec);
    }
    if (FreshProcessDue()) {
      const std::string alone = FirstSaveAlone(folder, data, size);
      if (!alone.empty() && alone != Slurp(first))
        Finding("the first save differs from that of a fresh process", alone, Slurp(first));
    }
    if (!FreshSession()) Finding("no second session");
    // The save is read from the disk (its path is no archive name).
    if (!ReadMissionFile(first.c_str())) Finding("the reader refuses the save", Slurp(first));
    if (!WriteMissionFile(second.c_str())) Finding("the second save cannot be written");
    const std::string a = Renumbered(Slurp(first)), b = Renumbered(Slurp(second));
    if (a != b) Finding("the two saves differ", a, b);
  }
  fuzzmission::TearDown();
  return 0;
}
