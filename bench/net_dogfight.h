// The scripted dogfight both network benchmarks fly: one machine's
// fighters each jink from one banked level turn into another every 1.5 to
// 3 s (a seeded generator picks the turns), and the owner's send policy
// decides when an update goes out; every update goes to every peer alike.
#pragma once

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

namespace netbench {

inline uint64_t SentBytes = 0;

struct Fighter {
  AircraftEntity entity;
  FlightState flight{};
  NetMotionState state{};
  float turn = 0, nextJink = 0;
};

// Bytes a second of game time that player `slot`'s machine, owning `owned`
// aircraft, sends on each of its links at HiFiDR `hiFi`: world event
// frames, plus the 4-byte header of each 1024-byte game packet. Its
// fighters jink on a generator seeded with `seed`.
inline double SentPerLink(int slot, int owned, int hiFi, uint32_t seed, double seconds) {
  static EntityType type{};
  type.category = CategoryAircraft;
  type.subtype = 0x1000;
  SetEntityIdBase(static_cast<uint32_t>(slot) << 24);
  EntityHooks.isNetworkGame = [] { return 1; };
  WorldEventHooks.netSendAll = [](const uint8_t*, int size) { SentBytes += static_cast<uint64_t>(size); };
  Settings.HiFiDR = hiFi;
  NetMotionInstallPolicies();
  SeedRandom(seed);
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
  const double packets = std::ceil(static_cast<double>(SentBytes) / 1024.0);
  return (static_cast<double>(SentBytes) + 4.0 * packets) / seconds;
}

}  // namespace netbench
