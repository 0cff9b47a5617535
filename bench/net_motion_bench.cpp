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

#include "bench/net_dogfight.h"

namespace {

void BM_DogfightBytesPerPeer(benchmark::State& state) {
  const int hiFi = static_cast<int>(state.range(0));
  const int owned = static_cast<int>(state.range(1));
  double perLink = 0;
  for (auto _ : state) perLink = netbench::SentPerLink(0, owned, hiFi, 1944, 120.0);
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
