// Test fixture of the world event tests: one "machine" at a time (the
// entity registry is process-wide), a fake network layer whose wire keeps
// the frames a machine sent so that the next machine can receive them, and
// a recording shape loader.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/world/bridges.h"
#include "core/world/entity.h"
#include "core/world/entity_data.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/event_helpers.h"
#include "core/base/memory_pools.h"
#include "core/text/settings.h"
#include "core/text/text_reader.h"
#include "core/world/world_events.h"

namespace events_test {

struct SentFrame {
  int to;  // -1: every peer
  std::vector<uint8_t> bytes;
};

// The wire: frames sent by the running machine, and per-slot inboxes of
// frames waiting to be received.
struct FakeNetwork {
  std::vector<SentFrame> sent;
  std::deque<std::vector<uint8_t>> inbox[8];
};
inline FakeNetwork Net;
inline int NetworkOn = 1;

struct LoadedShape {
  std::string name;
  float scale;
};
inline std::vector<LoadedShape> Loaded;
inline Shape* RecordShape(const char* name, float scale) {
  Loaded.push_back({name, scale});
  return nullptr;
}

inline std::string DataPath(const std::string& name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/events/" + name;
}
inline int OpenTestData(TextReader* reader, const char* name) { return reader->Open(DataPath(name).c_str(), 1); }
inline void Quiet(const char*) {}

inline void InstallFakeNetwork() {
  WorldEventHooks.netSendAll = [](const uint8_t* f, int n) { Net.sent.push_back({-1, {f, f + n}}); };
  WorldEventHooks.netSendTo = [](int slot, const uint8_t* f, int n) { Net.sent.push_back({slot, {f, f + n}}); };
  WorldEventHooks.netWaitingMask = [] {
    uint32_t mask = 0;
    for (int i = 0; i < 8; ++i)
      if (!Net.inbox[i].empty()) mask |= 1u << i;
    return mask;
  };
  WorldEventHooks.netPeek = [](int slot) { return Net.inbox[slot].empty() ? -1 : static_cast<int>(Net.inbox[slot].front().size()); };
  WorldEventHooks.netReceive = [](int slot, uint8_t* buffer, int capacity) {
    if (Net.inbox[slot].empty()) return 0;
    std::vector<uint8_t> f = Net.inbox[slot].front();
    Net.inbox[slot].pop_front();
    int n = static_cast<int>(f.size()) < capacity ? static_cast<int>(f.size()) : capacity;
    std::memcpy(buffer, f.data(), static_cast<size_t>(n));
    return n;
  };
}

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Net = FakeNetwork{};
    NetworkOn = 1;
    StartMachine(1);
  }
  void TearDown() override {
    StopMachine();
    SetStructureTableOpener(nullptr);
    SetBindingShapeLoader(nullptr);
    SetEntityDataOpener(nullptr);
    SetEntityDataReporter(nullptr);
    ClearEntityCallbacks();
  }

  // Brings up a machine whose player slot is `slot`.
  void StartMachine(int slot) {
    ASSERT_EQ(InitMemoryPools(), 1);
    Pools::SimNoFree = CreateMemoryPool(0);
    SetEntityDataOpener(OpenTestData);
    SetEntityDataReporter(Quiet);
    SetStructureTableOpener(OpenTestData);
    SetBindingShapeLoader(RecordShape);
    Loaded.clear();
    ResetEntityTypes();
    ResetBridgeTable();
    EntityHooks = {};
    WorldEventHooks = {};
    EntityHooks.isNetworkGame = [] { return NetworkOn; };
    InstallFakeNetwork();
    SetEntityIdBase(static_cast<uint32_t>(slot) << 24);
    ASSERT_EQ(CreateEntityRegistry(), 1);
    ASSERT_EQ(CreateWorldEventQueues(), 0);
    InstallWorldEventServices();
    MissionKills = {};
    Settings.Invulnerable = 0;
    Settings.CulturalDetail = 4;
    Settings.Shadows = 0;
    PlayerEntity = nullptr;
    running_ = true;
  }
  void StopMachine() {
    if (!running_) return;
    FlushEntityEffectEvents();
    DestroyWorldEventQueues();
    DestroyEntityRegistry();
    ResetEntityTypes();
    EntityHooks = {};
    WorldEventHooks = {};
    SetWorldEventDispatcher(nullptr);
    SetTypeLoadedPoster(nullptr);
    ShutdownMemoryPools();
    running_ = false;
  }
  // The machine in `toSlot` next: every frame the running machine sent to
  // all peers or to that slot waits in its inbox from `fromSlot`.
  void SwitchMachine(int fromSlot, int toSlot) {
    std::vector<SentFrame> sent = Net.sent;
    StopMachine();
    Net.sent.clear();
    for (auto& f : sent)
      if (f.to < 0 || f.to == toSlot) Net.inbox[fromSlot].push_back(f.bytes);
    StartMachine(toSlot);
  }

  template <typename T>
  T* Spawn(const char* typeName, float x = 0, float y = 0, float z = 0) {
    EntityType* type = GetEntityType(typeName);
    EXPECT_NE(type, nullptr) << typeName;
    T* e = NewEntity<T>();
    e->type = type;
    BindEntityModel(e, 0);
    e->position[0] = x;
    e->position[1] = y;
    e->position[2] = z;
    EXPECT_EQ(RegisterEntity(e, 1, -1), 1);
    return e;
  }

  // Every event waiting in queue 0 (the queue is drained).
  std::vector<std::pair<int32_t, std::vector<uint8_t>>> DrainQueue() {
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> out;
    WorldEvent e;
    while (ReadWorldEvent(0, &e)) out.push_back({e.code, {e.payload, e.payload + e.length}});
    return out;
  }

  bool running_ = false;
};

}  // namespace events_test
