// Fixture of the flight-model tests: the pools, the structured test types of
// tests/data/flight (every family's table t holds t x 100 + i at entry i),
// aircraft built from them, and every shared value of the flight model put
// back to its start for each case.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/world/entity.h"
#include "core/world/entity_data.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/input/force_feedback.h"
#include "core/input/key_commands.h"
#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/text/settings.h"
#include "core/text/text_reader.h"
#include "core/base/timer.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "flight/model/controls.h"
#include "flight/model/flight_model.h"

namespace flight_test {

inline std::string DataPath(const std::string& name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/flight/" + name;
}
inline int OpenTestData(TextReader* reader, const char* name) { return reader->Open(DataPath(name).c_str(), 1); }

inline std::vector<std::string> Reports;
inline void CollectReport(const char* text) { Reports.emplace_back(text); }

inline int AutopilotFlag = 0;
inline int Autopilot() { return AutopilotFlag; }

class FlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    Pools::SimEntity = CreateFixedMemoryPool(EntityBlockSize, 64, 0);
    Pools::SimNoFree = CreateMemoryPool(0);
    Pools::SimLiteUsage = CreateMemoryPool(0);
    SetEntityDataOpener(OpenTestData);
    Reports.clear();
    SetEntityDataReporter(CollectReport);
    ResetEntityTypes();
    WorldEventHooks = {};
    AutopilotFlag = 0;
    WorldEventHooks.playerAutopilot = Autopilot;
    Settings.FlightModelLevel = 3;
    Settings.UnlimitedFuel = 0;
    Settings.FFFlightModel = 0;
    Settings.UseForceFeedback = 0;
    ResetAirborneValues();
    AssistedControlsOn = 0;
    PlayerEntity = nullptr;
    ObjectScale = 1.65f;
    GetJoystickState() = {};
    for (int32_t& f : IntervalTickFlags) f = 0;
    ResetFrozenStick();
    RuntimeSrand(1);
  }
  void TearDown() override {
    for (AircraftEntity* a : made_) DestroyEntity(a, 1);
    made_.clear();
    PlayerEntity = nullptr;
    WorldEventHooks = {};
    ResetEntityTypes();
    SetEntityDataReporter(nullptr);
    SetEntityDataOpener(nullptr);
    ShutdownMemoryPools();
  }

  // An aircraft of a test type with its flight model set up; its fuel
  // factor is 1 as after binding.
  AircraftEntity* Make(const char* typeName, uint32_t flags = 0, Armament* armament = nullptr) {
    AircraftEntity* a = NewEntity<AircraftEntity>();
    EXPECT_NE(a, nullptr);
    if (!a) return nullptr;
    made_.push_back(a);
    a->type = GetEntityType(typeName);
    EXPECT_NE(a->type, nullptr) << typeName;
    a->flags = flags;
    a->fuelFactor = 1.0f;
    a->armament = armament;
    InitFlightModel(a);
    return a;
  }

 private:
  std::vector<AircraftEntity*> made_;
};

}  // namespace flight_test
