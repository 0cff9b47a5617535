// The mission reader and writer as a pair: what the reader takes from one
// input is saved, the save is read into a fresh session and saved again,
// and the two saves must agree. A save the reader refuses, or one that
// reads back as another mission, is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "ai/airfield/airbases.h"
#include "core/base/memory_pools.h"
#include "core/text/text_reader.h"
#include "core/world/bridges.h"
#include "core/world/entity_data.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_writer.h"
#include "missions/session/session.h"
#include "missions/triggers/triggers.h"
#include "tests/fuzz/temp_folder.h"
#include "tests/fuzz/mission_tables.h"
#include "tests/fuzz/text_input.h"

using fuzztext::FreeInput;
using fuzztext::Input;
using fuzztext::InputSize;
using fuzztext::LoadInput;
using fuzztext::Quiet;
using fuzzmission::NoShape;
using fuzzmission::OpenTable;

namespace {


std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A session as each mission start makes one: the last mission's world,
// triggers and tags gone.
bool FreshSession() {
  FreeMissionTriggers();
  ForgetEntityTags();
  ForgetGroupNationTexts();
  TearDownSession();
  ResetBridgeTable();
  return SetUpSession() != 0;
}

// The save with its object numbers (".TagIdentifier", ".TargetID") given
// anew in the order they first appear. The writer numbers objects by their
// ids, which a read hands out in file order, and it writes groups before
// lone objects: a second save numbers the same objects otherwise.
std::string Renumbered(const std::string& text) {
  std::map<std::string, int> numbers;
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    const size_t key = line.find_first_not_of(" \t");
    for (const char* name : {".TagIdentifier", ".TargetID"}) {
      const size_t length = std::strlen(name);
      if (key == std::string::npos || line.compare(key, length, name) != 0) continue;
      const size_t value = line.find_first_not_of(" \t", key + length);
      if (value == std::string::npos) continue;
      const std::string number = line.substr(value);
      const auto found = numbers.emplace(number, static_cast<int>(numbers.size()) + 1).first;
      line = line.substr(0, value) + "#" + std::to_string(found->second);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input = data;
  InputSize = size;
  InitMemoryPools();
  SetTextResourceSource(LoadInput, FreeInput);
  SetEntityDataOpener(OpenTable);
  SetEntityDataReporter(Quiet);
  SetStructureTableOpener(OpenTable);
  SetBindingShapeLoader(NoShape);
  SetAirbaseMessageHandler(Quiet);
  SetMissionMessageHandler(Quiet);
  EntityHooks = {};
  MissionFileHooks = {};
  InstallSessionServices();
  SessionSteps = DefaultSessionSteps();
  InstallTriggerServices();
  const std::filesystem::path folder = fuzzfiles::Fresh("mission_round_trip");
  const std::string first = (folder / "first.mis").string(), second = (folder / "second.mis").string();
  if (FreshSession() && ReadMissionFile("fuzz.mis") && WriteMissionFile(first.c_str())) {
    if (!FreshSession()) Finding("no second session");
    // The save is read from the disk (its path is no archive name).
    if (!ReadMissionFile(first.c_str())) Finding("the reader refuses the save", Slurp(first));
    if (!WriteMissionFile(second.c_str())) Finding("the second save cannot be written");
    const std::string a = Renumbered(Slurp(first)), b = Renumbered(Slurp(second));
    if (a != b) Finding("the two saves differ", a, b);
  }
  FreeMissionTriggers();
  ForgetEntityTags();
  ForgetGroupNationTexts();
  TearDownSession();
  SetTextResourceSource(nullptr, nullptr);
  SetEntityDataOpener(nullptr);
  SetStructureTableOpener(nullptr);
  SetBindingShapeLoader(nullptr);
  SetMissionMessageHandler(nullptr);
  ShutdownMemoryPools();
  return 0;
}
