// Feeds one input to the bridges.dat and buildings.dat readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/world/bridges.h"
#include "core/world/entity.h"
#include "core/world/entity_data.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/base/memory_pools.h"
#include "core/text/settings.h"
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
  std::string path = std::string(root ? root : "tests/data") + "/events/" + name;
  return reader->Open(path.c_str(), 1);
}
Shape* NoShape(const char*, float) { return nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input = data;
  InputSize = size;
  InitMemoryPools();
  Pools::SimNoFree = CreateMemoryPool(0);
  SetTextResourceSource(LoadInput, FreeInput);
  SetEntityDataOpener(OpenTypeData);
  SetEntityDataReporter(Quiet);
  SetStructureTableOpener(OpenInput);
  SetBindingShapeLoader(NoShape);
  ResetEntityTypes();
  EntityHooks = {};
  CreateEntityRegistry();
  Settings.CulturalDetail = static_cast<int32_t>(size % 5);
  LoadBridges();
  LoadBuildings();
  for (int i = -1; i <= BridgeTableSize; ++i) GetBridgeName(static_cast<uint32_t>(GetBridgeByIndex(i)));
  DestroyEntityRegistry();
  ResetEntityTypes();
  ShutdownMemoryPools();
  return 0;
}
