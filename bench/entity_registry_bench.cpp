// Registering, finding and iterating 2,000 entities in the registry.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/base/memory_pools.h"

namespace {

// Times three uses of the entity registry: filling it, looking entities up by id and walking them.
// Each benchmark sets up the memory pools before Fill creates the registry, and destroys the
// registry before shutting the pools down.
constexpr int EntityCount = 2000;

// The category is the subtype's top four bits of sixteen: 0x2005 gives category 0x2000.
EntityType MakeType(int32_t subtype) {
  EntityType t{};
  t.category = subtype & 0xF000;
  t.subtype = subtype;
  return t;
}
// Entities keep pointers into this array, so it must outlive them.
EntityType Types[] = {MakeType(0x1000), MakeType(0x3000), MakeType(0x2005), MakeType(0x7000)};

// A fresh registry holding EntityCount entities of mixed categories.
std::vector<SimEntity*> Fill() {
  CreateEntityRegistry();
  std::vector<SimEntity*> made;
  for (int i = 0; i < EntityCount; ++i) {
    SimEntity* e = NewEntity<VehicleEntity>();
    e->type = &Types[i % 4];
    RegisterEntity(e, 1, -1);
    made.push_back(e);
  }
  return made;
}

void BM_Register(benchmark::State& state) {
  InitMemoryPools();
  for (auto _ : state) {
    // The timed part also covers creating the registry, allocating the entities and growing the
    // vector; only the teardown is paused.
    benchmark::DoNotOptimize(Fill());
    state.PauseTiming();
    DestroyEntityRegistry();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * EntityCount);
  ShutdownMemoryPools();
}
BENCHMARK(BM_Register);

void BM_Find(benchmark::State& state) {
  InitMemoryPools();
  std::vector<SimEntity*> made = Fill();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindEntity(made[i]->id));
    // 7 shares no factor with 2,000, so the lookups reach every entity before repeating, out of
    // registration order.
    i = (i + 7) % made.size();
  }
  state.SetItemsProcessed(state.iterations());
  DestroyEntityRegistry();
  ShutdownMemoryPools();
}
BENCHMARK(BM_Find);

void BM_IterateAll(benchmark::State& state) {
  InitMemoryPools();
  Fill();
  for (auto _ : state) {
    int n = 0;
    for (SimEntity* e = FirstEntity(); e; e = NextEntity()) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * EntityCount);
  DestroyEntityRegistry();
  ShutdownMemoryPools();
}
BENCHMARK(BM_IterateAll);

void BM_IterateAircraft(benchmark::State& state) {
  InitMemoryPools();
  Fill();
  for (auto _ : state) {
    int n = 0;
    for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) ++n;
    benchmark::DoNotOptimize(n);
  }
  // Counts 500 items a pass, one type in four.
  state.SetItemsProcessed(state.iterations() * EntityCount / 4);
  DestroyEntityRegistry();
  ShutdownMemoryPools();
}
BENCHMARK(BM_IterateAircraft);

}  // namespace

BENCHMARK_MAIN();
