// Microseconds per pilot brain think with 1 and 100 computer-flown aircraft
// in the air: every brain scans for targets, steers toward its patrol point
// and holds its speed each frame, as a patrolling pilot does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ai/brains/brains.h"
#include "ai/pilot/pilot_brain.h"
#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "flight/model/flight_records.h"

namespace {

EntityType MakeType(int32_t subtype) {
  EntityType t{};
  t.category = subtype & 0xF000;
  t.subtype = subtype;
  return t;
}
EntityType Types[] = {MakeType(SubtypeP51), MakeType(SubtypeBF109)};

void Patrol(PilotBrain* brain) {
  ScanTargets(brain, 11286.0f, 0);
  brain->SteerToPoint();
  brain->HoldTargetSpeed();
}

// A registry with `count` aircraft spread over 20 km, both sides mixed.
std::vector<AircraftEntity*> Fill(int count) {
  CreateEntityRegistry();
  std::vector<AircraftEntity*> made;
  for (int i = 0; i < count; ++i) {
    auto* a = NewEntity<AircraftEntity>();
    a->type = &Types[i % 2];
    a->side = 1 + i % 2;
    a->position[0] = static_cast<float>((i * 7919) % 20000) - 10000.0f;
    a->position[1] = 1500.0f + static_cast<float>(i % 7) * 100.0f;
    a->position[2] = static_cast<float>((i * 104729) % 20000) - 10000.0f;
    a->yaw = static_cast<float>(i) * 0.7f;
    a->velocity[0] = 150.0f * std::sin(a->yaw);
    a->velocity[2] = 150.0f * std::cos(a->yaw);
    a->speed = 150.0f;
    a->flightState = static_cast<FlightState*>(AllocBlock(Pools::SimHeavyUsage, sizeof(FlightState), 0));
    *a->flightState = FlightState{};
    a->flightState->indicatedAirspeed = 150.0f;
    RegisterEntity(a, 1, -1);
    a->AttachBrain(0);
    auto* brain = PilotBrainOf(a);
    brain->steerPoint[0] = -a->position[0];
    brain->steerPoint[1] = 2000.0f;
    brain->steerPoint[2] = -a->position[2];
    brain->targetSpeed = 300.0f;
    made.push_back(a);
  }
  return made;
}

void BM_PilotThink(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  InitMemoryPools();
  Pools::SimNoFree = CreateMemoryPool(0);
  Pools::SimHeavyUsage = CreateMemoryPool(0);
  InstallBrainServices();
  PilotHooks = {};
  PilotHooks.state[PilotPatrol] = Patrol;
  FrameTime = FrameStep = 1.0f / 30.0f;
  std::vector<AircraftEntity*> made = Fill(count);
  for (auto _ : state)
    for (AircraftEntity* a : made) a->controller->Think();
  const double thinks = static_cast<double>(state.iterations()) * count;
  // Seconds per millionth of the thinks: microseconds per think (the
  // library prints it with its seconds suffix).
  state.counters["us_per_think"] = benchmark::Counter(thinks * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(static_cast<int64_t>(thinks));
  PilotHooks = {};
  DestroyEntityRegistry();
  ShutdownMemoryPools();
}
BENCHMARK(BM_PilotThink)->Arg(1)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
