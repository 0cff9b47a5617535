// Fixture of the weapons tests: the pools, the registry and the event
// queues of one machine, the weapon test types, recorded weapon services,
// and every shared value the weapons read put back for each case.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/resources/shape_cache.h"
#include "core/text/settings.h"
#include "core/text/text_reader.h"
#include "core/world/entity.h"
#include "core/world/entity_data.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/event_helpers.h"
#include "core/world/world_events.h"
#include "core/world/armament.h"
#include "flight/ground/collision_tables.h"
#include "flight/weapons/armament_build.h"
#include "flight/weapons/guns.h"
#include "flight/weapons/ordnance.h"
#include "flight/weapons/weapon_services.h"

namespace weapons_test {

// The environment variable wins when it is set. The fallback is a relative path, so without the
// variable the tests must be started from the folder that holds tests/data.
inline std::string TestDataRoot() {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  return std::string(root ? root : "tests/data");
}
inline std::string DataPath(const std::string& name) { return TestDataRoot() + "/flight/weapons/" + name; }
// Returns 1 as soon as a file opens. The weapons folder is tried first, so a file there hides one
// of the same name in the flight folder.
inline int OpenTestData(TextReader* reader, const char* name) {
  // The aircraft share the flight-model tests' structured data.
  if (reader->Open(DataPath(name).c_str(), 1)) return 1;
  return reader->Open((TestDataRoot() + "/flight/" + name).c_str(), 1);
}
inline void Quiet(const char*) {}
// Answers every shape request with null, so binding a model needs no shape file on disk.
inline Shape* NoShape(const char*, float) { return nullptr; }
inline void QuietShapes(const char*) {}

// One world event read back from the local queue.
struct Posted {
  int32_t code;
  // A copy of the event's bytes, valid after the queue has moved on or been destroyed.
  std::vector<uint8_t> payload;
};

// What the weapon services were asked to do.
struct ServiceLog {
  std::vector<std::string> printed;
  // Runs parallel to printed: entry i is the x, y of text i.
  std::vector<std::pair<int, int>> printedAt;
  std::vector<int> sounds;
  std::vector<int> stoppedSounds;
  std::vector<int> radio;  // kind * 100 + item
  std::vector<uint32_t> syncMarks;
  int width = 1024, height = 768, top = 0;
  time_t now = 1000;
};
// The recording hooks capture nothing, so they reach their log through this global.
inline ServiceLog Log;

class WeaponsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still runs.
    ASSERT_EQ(InitMemoryPools(), 1);
    Pools::SimNoFree = CreateMemoryPool(0);
    SetEntityDataOpener(OpenTestData);
    SetEntityDataReporter(Quiet);
    SetBindingShapeLoader(NoShape);
    SetShapeMessageHandler(QuietShapes);
    ResetEntityTypes();
    EntityHooks = {};
    WorldEventHooks = {};
    WeaponHooks = {};
    Log = ServiceLog{};
    SetEntityIdBase(0);
    ASSERT_EQ(CreateEntityRegistry(), 1);
    // Success is 0 here, unlike the pools and the registry, which answer 1.
    ASSERT_EQ(CreateWorldEventQueues(), 0);
    InstallWeaponServices();
    // These recorders must follow InstallWeaponServices, so that they have the last word on the
    // hooks they fill.
    WeaponHooks.printAt = [](const char* text, int x, int y) {
      Log.printed.emplace_back(text);
      Log.printedAt.emplace_back(x, y);
    };
    WeaponHooks.screenWidth = [] { return Log.width; };
    WeaponHooks.screenHeight = [] { return Log.height; };
    WeaponHooks.weaponReadoutAtTop = [] { return Log.top; };
    WeaponHooks.wallClock = [] { return Log.now; };
    WeaponHooks.playEffect = [](int effect, SimEntity*, int, float) { Log.sounds.push_back(effect); };
    WeaponHooks.stopEffect = [](int effect, SimEntity*) { Log.stoppedSounds.push_back(effect); };
    // Kind 2 with item 5 is logged as 205, so the two stay separable only while items are below
    // 100.
    WeaponHooks.radioSay = [](int kind, int, int, int, int item, int) { Log.radio.push_back(kind * 100 + item); };
    WeaponHooks.armamentSyncMark = [](uint32_t id, uint32_t) { Log.syncMarks.push_back(id); };
    Settings.UnlimitedWeapons = 0;
    Settings.UnlimitedGuns = 0;
    Settings.UseForceFeedback = 0;
    ObjectScale = 1.65f;
    ScaleCollisionTables();
    TimeFactor = 1;
    GameTime = 100;
    // The default step; a test that moves entities with another step sets FrameStep itself, as
    // OrdnanceTest does.
    FrameTime = FrameStep = 1.0f / 60.0f;
    PlayerEntity = nullptr;
    // A fixed seed repeats the same random draws for each case, whatever ran before it; a test may
    // reseed after this.
    RuntimeSrand(7);
  }
  void TearDown() override {
    FlushEntityEffectEvents();
    DestroyWorldEventQueues();
    DestroyEntityRegistry();
    ResetEntityTypes();
    EntityHooks = {};
    WorldEventHooks = {};
    WeaponHooks = {};
    PlayerEntity = nullptr;
    SetBindingShapeLoader(nullptr);
    SetShapeMessageHandler(nullptr);
    SetEntityDataOpener(nullptr);
    SetEntityDataReporter(nullptr);
    // Last, as the pools were the first thing set up: queues and registry are taken down while the
    // pools still exist.
    ShutdownMemoryPools();
  }

  template <typename T>
  T* Spawn(const char* typeName, float x = 0, float y = 0, float z = 0, int side = 1) {
    T* e = NewEntity<T>();
    // ASSERT works only in functions returning void, so failures here are recorded with EXPECT.
    EXPECT_NE(e, nullptr);
    e->type = GetEntityType(typeName);
    EXPECT_NE(e->type, nullptr) << typeName;
    BindEntityModel(e, 0);
    e->position[0] = x;
    e->position[1] = y;
    e->position[2] = z;
    e->side = side;
    // Type, model, position and side are filled in before the registry gets the entity.
    EXPECT_EQ(RegisterEntity(e, 0, static_cast<int32_t>(NewEntityId())), 1);
    return e;
  }
  AircraftEntity* Aircraft(const char* typeName, int32_t loadOut, float x = 0, float y = 1000, float z = 0,
                           int side = 1) {
    // Spawned first, because BuildArmament takes the entity and its subtype. The default height is
    // 1000, where Spawn alone uses 0.
    auto* a = Spawn<AircraftEntity>(typeName, x, y, z, side);
    a->armament = BuildArmament(loadOut, a->Subtype(), a);
    return a;
  }

  // Every event waiting in the local queue, oldest first (the queue is
  // drained).
  std::vector<Posted> DrainEvents() {
    // Reading consumes: a second call returns only what was posted in between, so a test stepping
    // through time must gather the results itself, as RunToEnd does.
    std::vector<Posted> out;
    WorldEvent e;
    while (ReadWorldEvent(0, &e)) out.push_back({e.code, {e.payload, e.payload + e.length}});
    return out;
  }
  static int Count(const std::vector<Posted>& events, int32_t code) {
    int n = 0;
    // Each match adds 1; codes 5, 7, 5 counted for 5 give 2.
    for (const Posted& p : events) n += p.code == code;
    return n;
  }
};

}  // namespace weapons_test
