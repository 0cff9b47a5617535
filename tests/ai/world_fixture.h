// A small world for the AI and mission tests: the session pools, an entity
// registry with its event queue, the test entity types and tables from
// tests/data/ai/, flat ground at a settable height and recorded messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ai/airfield/airbases.h"
#include "ai/brains/brains.h"
#include "core/world/bridges.h"
#include "core/world/entity.h"
#include "core/world/entity_data.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/base/memory_pools.h"
#include "core/text/text_reader.h"
#include "core/world/world_events.h"

namespace world_test {

inline std::string DataPath(const std::string& name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/ai/" + name;
}
inline int OpenTestData(TextReader* reader, const char* name) { return reader->Open(DataPath(name).c_str(), 1); }
// The table the next LoadAirbases reads (through the structure-table opener).
inline std::string AirbaseFile = "airbases.dat";
inline int OpenTables(TextReader* reader, const char* name) {
  std::string file = std::string(name) == "airbases.dat" ? AirbaseFile : std::string(name);
  return reader->Open(DataPath(file).c_str(), 1);
}
inline void Quiet(const char*) {}
inline Shape* NoShape(const char*, float) { return nullptr; }

inline float GroundHeight = 40.0f;
inline float FlatGround(const float*, float* normal, uint32_t) {
  if (normal) {
    normal[0] = 0;
    normal[1] = 1;
    normal[2] = 0;
  }
  return GroundHeight;
}

inline std::vector<std::string> Messages;
inline void RecordMessage(const char* text) { Messages.push_back(text); }

// Installs the test data, hooks and handlers (no pools, no registry).
inline void InstallTestWorld() {
  SetEntityDataOpener(OpenTestData);
  SetEntityDataReporter(Quiet);
  SetStructureTableOpener(OpenTables);
  SetBindingShapeLoader(NoShape);
  SetAirbaseMessageHandler(RecordMessage);
  ResetEntityTypes();
  ResetBridgeTable();
  ResetAirbaseTable();
  EntityHooks = {};
  WorldEventHooks = {};
  EntityHooks.terrainGetHeight = FlatGround;
  WorldEventHooks.addMessage = [](const char* text, uint32_t) { Messages.push_back(text); };
  InstallBrainServices();
  GroundHeight = 40.0f;
  AirbaseFile = "airbases.dat";
  Messages.clear();
  PlayerEntity = nullptr;
}

inline void RemoveTestWorld() {
  SetStructureTableOpener(nullptr);
  SetBindingShapeLoader(nullptr);
  SetEntityDataOpener(nullptr);
  SetEntityDataReporter(nullptr);
  SetAirbaseMessageHandler(nullptr);
  ResetEntityTypes();
  ResetAirbaseTable();
  EntityHooks = {};
  WorldEventHooks = {};
}

// The pools, registry and event queue made here rather than by the session.
class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    Pools::SimNoFree = CreateMemoryPool(0);
    Pools::SimLiteUsage = CreateMemoryPool(0);
    InstallTestWorld();
    ASSERT_EQ(CreateEntityRegistry(), 1);
    CreateWorldEventQueues();
  }
  void TearDown() override {
    DestroyWorldEventQueues();
    DestroyEntityRegistry();
    RemoveTestWorld();
    ShutdownMemoryPools();
  }

  template <typename T>
  T* Spawn(const char* typeName, float x = 0, float z = 0, int side = 1) {
    T* e = NewEntity<T>();
    e->type = GetEntityType(typeName);
    EXPECT_NE(e->type, nullptr) << typeName;
    BindEntityModel(e, 0);
    e->position[0] = x;
    e->position[2] = z;
    e->side = side;
    EXPECT_EQ(RegisterEntity(e, 1, -1), 1);
    return e;
  }
};

}  // namespace world_test
