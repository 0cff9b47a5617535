// Feeds one input to the airbases.dat reader and the airbase queries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ai/airfield/airbases.h"
#include "core/world/bridges.h"
#include "core/world/entity.h"
#include "core/world/entity_data.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/base/memory_pools.h"
#include "core/text/text_reader.h"
#include "tests/fuzz/text_input.h"

using fuzztext::FreeInput;
using fuzztext::Input;
using fuzztext::InputSize;
using fuzztext::LoadInput;
using fuzztext::OpenInput;
using fuzztext::Quiet;

namespace {

int OpenTypeData(TextReader* reader, const char* name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  std::string path = std::string(root ? root : "tests/data") + "/ai/" + name;
  return reader->Open(path.c_str(), 1);
}
Shape* NoShape(const char*, float) { return nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input = data;
  InputSize = size;
  InitMemoryPools();
  Pools::SimNoFree = CreateMemoryPool(0);
  Pools::SimLiteUsage = CreateMemoryPool(0);
  SetTextResourceSource(LoadInput, FreeInput);
  SetEntityDataOpener(OpenTypeData);
  SetEntityDataReporter(Quiet);
  SetStructureTableOpener(OpenInput);
  SetBindingShapeLoader(NoShape);
  SetAirbaseMessageHandler(Quiet);
  ResetEntityTypes();
  ResetAirbaseTable();
  EntityHooks = {};
  CreateEntityRegistry();
  LoadAirbases();
  float here[3] = {1000.0f, 0, 2000.0f};
  for (int i = 0; i < AirbaseCount; ++i) {
    const AirbaseRecord& r = AirbaseTable[i];
    float at[3] = {r.x, r.y, r.z};
    InsideAnyAirfield(at);
    FindAirbaseByName(r.name);
  }
  NearestAirbase(FirstGroup(), here, 1);
  DestroyEntityRegistry();
  ResetEntityTypes();
  SetAirbaseMessageHandler(nullptr);
  ShutdownMemoryPools();
  return 0;
}
