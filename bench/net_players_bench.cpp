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

// Bytes a second that player `slot`, owning `owned` aircraft, sends on each
// of its links; every machine jinks on a generator seeded of its own.
double SentPerLink(int slot, int owned, double seconds) {
  static EntityType type{};
  type.category = CategoryAircraft;
  type.subtype = 0x1000;
  SetEntityIdBase(static_cast<uint32_t>(slot) << 24);
  EntityHooks.isNetworkGame = [] { return 1; };
  WorldEventHooks.netSendAll = [](const uint8_t*, int size) { SentBytes += static_cast<uint64_t>(size); };
  Settings.HiFiDR = 1;
  NetMotionInstallPolicies();
  SeedRandom(1944 + static_cast<uint32_t>(slot));
  GameTime = 0;
  FrameStep = 1.0f / 30.0f;
  std::vector<Fighter> fighters(static_cast<size_t>(owned));
  for (size_t i = 0; i < fighters.size(); ++i) {
    Fighter& f = fighters[i];
    f.entity.type = &type;
    f.entity.id = static_cast<uint32_t>(slot) << 24 | static_cast<uint32_t>(i + 1);
    f.entity.flightState = &f.flight;
    f.entity.position[0] = 300.0f * static_cast<float>(i) + 2000.0f * static_cast<float>(slot);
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
  const double packets = std::ceil(static_cast<double>(SentBytes) / 1024.0);
  return (static_cast<double>(SentBytes) + 4.0 * packets) / seconds;
}

constexpr int ComputerAircraft = 4;

void BM_BytesPerPeer(benchmark::State& state) {
  const int players = static_cast<int>(state.range(0));
  std::vector<double> sent(static_cast<size_t>(players));
  for (auto _ : state)
    for (int slot = 0; slot < players; ++slot)
      sent[static_cast<size_t>(slot)] = SentPerLink(slot, slot == 0 ? 1 + ComputerAircraft : 1, 120.0);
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
