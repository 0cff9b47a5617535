// The fuzz input served as a text resource: the readers of the entity data
// open every file through the text-resource source, which here hands out a
// NUL-terminated copy of the current input whatever the name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <string>

#include "core/base/memory_pools.h"
#include "core/text/text_reader.h"
#include "core/world/bridges.h"
#include "core/world/entity.h"
#include "core/world/entity_data.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"

namespace fuzztext {

inline const uint8_t* Input = nullptr;
inline size_t InputSize = 0;

inline char* LoadInput(const char*, int32_t* size) {
  char* copy = static_cast<char*>(std::malloc(InputSize + 1));
  if (!copy) return nullptr;
  if (InputSize) std::memcpy(copy, Input, InputSize);
  copy[InputSize] = 0;
  *size = static_cast<int32_t>(InputSize);
  return copy;
}
inline void FreeInput(char* data) { std::free(data); }

// Every name opens the input.
inline int OpenInput(TextReader* reader, const char* name) { return reader->Open(name, 0); }
inline void Quiet(const char*) {}

// A world for the structure-table readers: fresh pools and registry, every
// table file served from the input, the entity type data from the test data
// folder `typeData` (below VARNHOLD_TEST_DATA), no models.
inline std::string TypeDataFolder;
inline int OpenTypeData(TextReader* reader, const char* name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  std::string path = std::string(root ? root : "tests/data") + "/" + TypeDataFolder + "/" + name;
  return reader->Open(path.c_str(), 1);
}
inline Shape* NoShape(const char*, float) { return nullptr; }

inline void BeginTableWorld(const uint8_t* data, size_t size, const char* typeData) {
  Input = data;
  InputSize = size;
  TypeDataFolder = typeData;
  InitMemoryPools();
  Pools::SimNoFree = CreateMemoryPool(0);
  Pools::SimLiteUsage = CreateMemoryPool(0);
  SetTextResourceSource(LoadInput, FreeInput);
  SetEntityDataOpener(OpenTypeData);
  SetEntityDataReporter(Quiet);
  SetStructureTableOpener(OpenInput);
  SetBindingShapeLoader(NoShape);
  ResetEntityTypes();
  EntityHooks = {};
  CreateEntityRegistry();
}

inline void EndTableWorld() {
  DestroyEntityRegistry();
  ResetEntityTypes();
  ShutdownMemoryPools();
}

}  // namespace fuzztext
