// What motion prediction costs the network in a scripted dogfight of eight
// players: every aircraft jinks from one banked level turn into another
// every 1.5 to 3 s (a seeded generator picks the turns), and the owner's send
// policy decides when an update goes out. Printed per HiFiDR setting: the
// bytes a machine sends on each peer link per second of game time (world
// event frames, plus the 4-byte header of each 1024-byte game packet), for
// a machine owning one aircraft and for one owning four (the host with the
// computer's aircraft), and the bytes each machine receives from its seven
// peers. The goal is at most 25,000 bytes a second per peer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_services.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"
#include "flight/model/flight_records.h"
#include "multi/game/net_motion.h"

namespace {

uint64_t SentBytes = 0;

struct Fighter {
  AircraftEntity entity;
  FlightState flight{};
  NetMotionState state{};
  float turn = 0, nextJink = 0;
};

// Bytes one machine sends per peer link per second, owning `owned` aircraft.
double LinkBytesPerSecond(int hiFi, int owned, double seconds) {
  static EntityType type{};
  type.category = CategoryAircraft;
  type.subtype = 0x1000;
  SetEntityIdBase(0);
  EntityHooks.isNetworkGame = [] { return 1; };
  WorldEventHooks.netSendAll = [](const uint8_t*, int size) { SentBytes += static_cast<uint64_t>(size); };
  Settings.HiFiDR = hiFi;
  NetMotionInstallPolicies();
  SeedRandom(1944);
  GameTime = 0;
  FrameStep = 1.0f / 30.0f;
  std::vector<Fighter> fighters(static_cast<size_t>(owned));
  for (size_t i = 0; i < fighters.size(); ++i) {
    Fighter& f = fighters[i];
    f.entity.type = &type;
    f.entity.id = static_cast<uint32_t>(i + 1);
    f.entity.flightState = &f.flight;
    f.entity.position[0] = 300.0f * static_cast<float>(i);
    f.entity.position[1] = 2000.0f;
    f.flight.bodyVelocity[0] = 150.0f;
    NetMotionStateInit(&f.state, &f.entity);
  }
  SentBytes = 0;
  const int frames = static_cast<int>(seconds * 30);
  for (int frame = 0; frame < frames; ++frame) {
    for (Fighter& f : fighters) {
      AircraftEntity& a = f.entity;
      if (GameTime >= f.nextJink) {
        f.turn = RandomFloat(1.0f) - 0.5f;  // rad/s
        f.nextJink = GameTime + 1.5f + RandomFloat(1.5f);
      }
      // A coordinated level turn: banked for the turn rate.
      a.roll = std::atan(150.0f * f.turn / 9.81f);
      a.yaw += f.turn * FrameStep;
      a.position[0] += 150.0f * std::sin(a.yaw) * FrameStep;
      a.position[2] += 150.0f * std::cos(a.yaw) * FrameStep;
      f.flight.rollRate = 0;
      f.flight.pitchRate = f.turn * std::sin(a.roll);
      f.flight.yawRate = f.turn * std::cos(a.roll);
      NetMotionUpdate(&f.state, &a);
    }
    GameTime += FrameStep;
  }
  for (Fighter& f : fighters) f.entity.flightState = nullptr;
  WorldEventHooks.netSendAll = nullptr;
  EntityHooks.isNetworkGame = nullptr;
  double packets = std::ceil(static_cast<double>(SentBytes) / 1024.0);
  return (static_cast<double>(SentBytes) + 4.0 * packets) / seconds;
}

void BM_DogfightBytesPerPeer(benchmark::State& state) {
  const int hiFi = static_cast<int>(state.range(0));
  const int owned = static_cast<int>(state.range(1));
  double perLink = 0;
  for (auto _ : state) perLink = LinkBytesPerSecond(hiFi, owned, 120.0);
  state.counters["link_B_per_s"] = perLink;
  state.counters["received_from_7_B_per_s"] = 7 * perLink;
  state.counters["goal_B_per_s"] = 25000;
  state.counters["within_goal"] = perLink <= 25000 ? 1 : 0;
}
BENCHMARK(BM_DogfightBytesPerPeer)
    ->ArgsProduct({{0, 1, 2}, {1, 4}})
    ->ArgNames({"HiFiDR", "owned"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
