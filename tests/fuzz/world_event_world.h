// The small world both world-event entry points feed: a P-51, a tank and a
// structure from the test data, and received network frames given as
// records of (sender slot byte, frame size byte, frame bytes); each frame
// waits in that sender's inbox, then the frames are polled and dispatched.
#pragma once

#include <cstddef>
#include <cstdint>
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
#include "core/base/memory_pools.h"
#include "core/text/text_reader.h"
#include "core/world/world_events.h"

namespace world_event_fuzz {

inline std::deque<std::vector<uint8_t>> Inbox[8];

inline int OpenTestData(TextReader* reader, const char* name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  std::string path = std::string(root ? root : "tests/data") + "/events/" + name;
  return reader->Open(path.c_str(), 1);
}
inline void Quiet(const char*) {}
inline Shape* NoShape(const char*, float) { return nullptr; }

template <typename T>
inline T* Place(const char* name, float x) {
  T* e = NewEntity<T>();
  e->type = GetEntityType(name);
  if (!e->type) {
    DestroyEntity(e, 1);
    return nullptr;
  }
  BindEntityModel(e, 0);
  e->position[0] = x;
  if (!RegisterEntity(e, 1, -1)) {
    DestroyEntity(e, 1);
    return nullptr;
  }
  return e;
}

}  // namespace world_event_fuzz

// One run of the entry points: `install` fills the handlers the dispatcher
// reaches (none for the plain entry, the program's own start-up for the other).
namespace world_event_fuzz {

inline int FeedWorldEventFrames(const uint8_t* data, size_t size, void (*install)()) {
  InitMemoryPools();
  Pools::SimNoFree = CreateMemoryPool(0);
  SetEntityDataOpener(OpenTestData);
  SetEntityDataReporter(Quiet);
  SetStructureTableOpener(OpenTestData);
  SetBindingShapeLoader(NoShape);
  ResetEntityTypes();
  EntityHooks = {};
  WorldEventHooks = {};
  if (install) {
    install();
    SetBindingShapeLoader(NoShape);
  }
  EntityHooks.isNetworkGame = [] { return 1; };
  WorldEventHooks.netWaitingMask = [] {
    uint32_t mask = 0;
    for (int i = 0; i < 8; ++i)
      if (!Inbox[i].empty()) mask |= 1u << i;
    return mask;
  };
  WorldEventHooks.netPeek = [](int slot) { return Inbox[slot].empty() ? -1 : 0; };
  WorldEventHooks.netReceive = [](int slot, uint8_t* buffer, int capacity) {
    if (Inbox[slot].empty()) return 0;
    std::vector<uint8_t> f = std::move(Inbox[slot].front());
    Inbox[slot].pop_front();
    int n = static_cast<int>(f.size()) < capacity ? static_cast<int>(f.size()) : capacity;
    if (n) std::memcpy(buffer, f.data(), static_cast<size_t>(n));
    return n;
  };
  SetEntityIdBase(2u << 24);
  CreateEntityRegistry();
  CreateWorldEventQueues();
  InstallWorldEventServices();
  LoadBridges();
  Place<AircraftEntity>("P51", 0);
  Place<VehicleEntity>("KINGTIGER", 20);
  Place<StructureEntity>("FULCMPLX1", 40);
  DispatchWorldEvents();

  for (size_t i = 0; i + 1 < size;) {
    int slot = data[i] & 7;
    size_t n = data[i + 1];
    i += 2;
    if (n > size - i) n = size - i;
    Inbox[slot].emplace_back(data + i, data + i + n);
    i += n;
  }
  // A frame that arrives while others are handled is taken the next frame.
  for (int pass = 0; pass < 2; ++pass) {
    PollNetworkEvents();
    DispatchWorldEvents();
  }
  for (auto& box : Inbox) box.clear();

  DestroyWorldEventQueues();
  DestroyEntityRegistry();
  ResetEntityTypes();
  EntityHooks = {};
  WorldEventHooks = {};
  SetWorldEventDispatcher(nullptr);
  SetTypeLoadedPoster(nullptr);
  ShutdownMemoryPools();
  return 0;
}

}  // namespace world_event_fuzz
