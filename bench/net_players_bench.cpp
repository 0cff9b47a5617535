// What a network game sends on each link between players, at two players
// and at three, in a scripted dogfight: every player flies one fighter that
// jinks from one banked level turn into another every 1.5 to 3 s (a seeded
// generator picks the turns), and the host also flies the computer's
// aircraft (a flight of four). Each machine's owner send policy decides when
// an update goes out and sends it to every peer alike, so a link carries,
// each way, what its sender owns: the host's side of a link its own fighter
// and the computer's four, a joiner's its own fighter. Printed per player
// count (game time, HiFiDR 1): bytes a second on a host link and on a
// joiner link (world event frames, plus the 4-byte header of each 1024-byte
// game packet), the mean over every link each way, and what one joiner
// receives from all its peers together.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/net_dogfight.h"

namespace {

constexpr int ComputerAircraft = 4;

void BM_BytesPerPeer(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  std::vector<double> sent(static_cast<size_t>(players));
  for (auto _ : state)
    for (int slot = 0; slot < players; ++slot)
      sent[static_cast<size_t>(slot)] =
          netbench::SentPerLink(slot, slot == 0 ? 1 + ComputerAircraft : 1, 1, 1944 + static_cast<uint32_t>(slot), 120.0);
  // Every pair of players has a link; each carries each sender's bytes.
  double total = 0;
  for (double s : sent) total += s * (players - 1);
  const int directions = players * (players - 1);
  double joinerReceives = 0;
  for (int slot = 0; slot < players; ++slot)
    if (slot != 1) joinerReceives += sent[static_cast<size_t>(slot)];
  state.counters["host_link_B_per_s"] = sent[0];
  state.counters["joiner_link_B_per_s"] = sent[1];
  state.counters["mean_per_peer_B_per_s"] = total / directions;
  state.counters["joiner_receives_B_per_s"] = joinerReceives;
}
BENCHMARK(BM_BytesPerPeer)->DenseRange(2, 3)->ArgName("players")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
