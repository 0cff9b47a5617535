// What the mission fuzz entries share: the tables they read missions over
// (the entity tables of the sample data set and the test aerodynamic table
// for every aircraft; no structure tables, so the fixed world stays empty,
// and no models), and the services a mission read needs around one input,
// set up before it and taken down after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
#include "missions/session/session.h"
#include "missions/triggers/triggers.h"
#include "tests/fuzz/text_input.h"

namespace fuzzmission {

inline int OpenTable(TextReader* reader, const char* name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  std::filesystem::path data = std::filesystem::path(root ? root : "tests/data");
  std::filesystem::path source = data.parent_path().parent_path() / "data";
  // Without the tables every mission with an object is refused, and a
  // replayed finding would pass for that alone: say so once.
  static const bool found = [&] {
    const bool there = std::filesystem::exists(source / "VRNEntData.csv");
    if (!there) std::fprintf(stderr, "no mission tables in %s: set VARNHOLD_TEST_DATA\n", source.string().c_str());
    return there;
  }();
  (void)found;
  std::string n = name;
  if (n == "bridges.dat" || n == "buildings.dat" || n == "airbases.dat") return 0;
  for (const std::filesystem::path& p : {source / n, source / "tables" / n})
    if (std::filesystem::exists(p)) return reader->Open(p.string().c_str(), 1);
  if (n.size() > 9 && n.substr(n.size() - 9) == "_aero.txt")
    return reader->Open((data / "missions" / "P51_aero.txt").string().c_str(), 1);
  return 0;
}

inline Shape* NoShape(const char*, float) { return nullptr; }

// The input as the text of every file the readers open, quiet readers over
// the tables above, and the session's and the triggers' services. The
// session itself is the entry's to set up.
inline void SetUp(const uint8_t* data, size_t size) {
  fuzztext::Input = data;
  fuzztext::InputSize = size;
  InitMemoryPools();
  SetTextResourceSource(fuzztext::LoadInput, fuzztext::FreeInput);
  SetEntityDataOpener(OpenTable);
  SetEntityDataReporter(fuzztext::Quiet);
  SetStructureTableOpener(OpenTable);
  SetBindingShapeLoader(NoShape);
  SetAirbaseMessageHandler(fuzztext::Quiet);
  SetMissionMessageHandler(fuzztext::Quiet);
  EntityHooks = {};
  MissionFileHooks = {};
  InstallSessionServices();
  SessionSteps = DefaultSessionSteps();
  InstallTriggerServices();
}

// The last mission's triggers, tags and session gone.
inline void EndSession() {
  FreeMissionTriggers();
  ForgetEntityTags();
  ForgetGroupNationTexts();
  TearDownSession();
}

inline void TearDown() {
  EndSession();
  SetTextResourceSource(nullptr, nullptr);
  SetEntityDataOpener(nullptr);
  SetStructureTableOpener(nullptr);
  SetBindingShapeLoader(nullptr);
  SetMissionMessageHandler(nullptr);
  ShutdownMemoryPools();
}

}  // namespace fuzzmission
