// Feeds one input to the mission readers as a mission file (the plain
// reader and the network reader for one player slot), then writes the
// mission that was read.
#include <unistd.h>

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
#include "missions/triggers/triggers.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_writer.h"
#include "missions/session/session.h"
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

uint32_t Mask() { return 0x65; }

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
  MissionFileHooks.activePlayerMask = Mask;
  InstallSessionServices();
  SessionSteps = DefaultSessionSteps();
  InstallTriggerServices();
  ResetBridgeTable();
  if (SetUpSession()) {
    std::string out = std::filesystem::temp_directory_path() / ("mission_fuzz_" + std::to_string(getpid()) + ".mis");
    if (ReadMissionFile("fuzz.mis")) WriteMissionFile(out.c_str());
    FreeMissionTriggers();
    if (ReadNetworkMissionFile("fuzz.mpm", static_cast<int>(size % 9))) WriteMissionFile(out.c_str());
    std::remove(out.c_str());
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
