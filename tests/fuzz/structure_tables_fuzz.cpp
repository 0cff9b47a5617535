// Feeds one input to the bridges.dat and buildings.dat readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/bridges.h"
#include "core/entity.h"
#include "core/entity_data.h"
#include "core/entity_models.h"
#include "core/entity_registry.h"
#include "core/entity_types.h"
#include "core/memory_pools.h"
#include "core/settings.h"
#include "core/text_reader.h"

namespace {

const uint8_t* Input = nullptr;
size_t InputSize = 0;

char* LoadInput(const char*, int32_t* size) {
  char* copy = static_cast<char*>(std::malloc(InputSize + 1));
  if (!copy) return nullptr;
  if (InputSize) std::memcpy(copy, Input, InputSize);
  copy[InputSize] = 0;
  *size = static_cast<int32_t>(InputSize);
  return copy;
}
void FreeInput(char* data) { std::free(data); }

int OpenTypeData(TextReader* reader, const char* name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  std::string path = std::string(root ? root : "tests/data") + "/events/" + name;
  return reader->Open(path.c_str(), 1);
}
int OpenInput(TextReader* reader, const char* name) { return reader->Open(name, 0); }
void Quiet(const char*) {}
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
