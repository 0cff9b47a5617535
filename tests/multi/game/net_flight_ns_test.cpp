// Two machines in network namespaces of the test's own join one game and
// fly it for 60 s of game time through the program's own wiring (the
// spine's slots, its network motion pass, the world events and the
// armament sync): each flies a scripted manoeuvring aircraft and shows the
// other's as a copy, which must stay close to where its owner flies it.
// Guns fired on one machine are seen on the other, and motion and gun events
// that a third player sends for aircraft it does not own change nothing.
// Needs root.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "core/world/armament.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/world/world_events.h"
#include "flight/model/flight_records.h"
#include "missions/session/session.h"
#include "multi/game/armament_sync.h"
#include "multi/game/net_motion.h"
#include "tests/multi/game/net_flight_wiring.h"
#include "tests/multi/net/net_game_node.h"

namespace {

constexpr int Subnet = 79;
constexpr float Step = 1.0f / 30.0f;
constexpr float Speed = 150.0f;

// The scripted flight of player `slot`: level turns whose rate changes
// every four seconds, integrated frame by frame the same way on both
// machines.
struct Track {
  float position[3];
  float yaw;
  float rate;
};
float TurnRate(int slot, float t) {
  static const float rates[2][6] = {{0.25f, -0.35f, 0.0f, 0.4f, -0.2f, 0.1f}, {-0.3f, 0.0f, 0.35f, -0.4f, 0.15f, 0.3f}};
  return rates[slot & 1][static_cast<int>(t / 4.0f) % 6];
}
Track Start(int slot) { return Track{{slot * 800.0f, 1500.0f + slot * 100.0f, 0.0f}, slot * 1.5f, 0.0f}; }
void Advance(Track& k, int slot, float t) {
  k.rate = TurnRate(slot, t);
  k.yaw += k.rate * Step;
  k.position[0] += Speed * std::sin(k.yaw) * Step;
  k.position[2] += Speed * std::cos(k.yaw) * Step;
}

EntityType PlaneType{};
FlightState OwnFlight{};
Armament OwnGuns{};
AircraftEntity* Own = nullptr;
AircraftEntity* Copy = nullptr;
Track OwnTrack{}, PeerTrack{};
int OwnSlot = -1, PeerSlot = -1, FrameCount = 0;
double ErrorSum = 0, ErrorMax = 0;
int Measured = 0, SawFire = 0, SawStop = 0, SawForged = 0;
constexpr uint32_t Firing = FiringMachineGuns | 0x2;  // gun 1 and the machine-gun sound
constexpr uint32_t Forged = FiringCannons | 0x8;

std::string World() {
  if (std::string missing = InstallNetworkFlightWiring(); !missing.empty()) return missing;
  OwnSlot = NetSession.ownSlot;
  PeerSlot = 1 - OwnSlot;
  SetEntityIdBase(static_cast<uint32_t>(SessionSteps.localPlayerNumber()) << 24);
  if (!CreateEntityRegistry() || CreateWorldEventQueues() != 0) return "no world";
  SessionSteps.armamentSyncCreate();
  PlaneType.category = CategoryAircraft;
  PlaneType.subtype = 0x1000;
  GameTime = 0;
  FrameStep = Step;
  OwnTrack = Start(OwnSlot);
  PeerTrack = Start(PeerSlot);
  // The own aircraft registered as this machine's, the other's as a copy
  // (as a creation event from its owner makes it).
  auto make = [](const Track& k, uint32_t id) {
    AircraftEntity* a = NewEntity<AircraftEntity>();
    a->type = &PlaneType;
    for (int i = 0; i < 3; ++i) a->position[i] = k.position[i];
    a->yaw = k.yaw;
    bool remote = (id >> 24) != static_cast<uint32_t>(OwnSlot);
    if (remote) {
      a->id = id;
      a->flags |= EntityFlagRemote;
    }
    if (!(remote ? RegisterRemoteEntity(a) : RegisterEntity(a, 0, static_cast<int32_t>(id))))
      return static_cast<AircraftEntity*>(nullptr);
    // As the creation event's dispatch does on every machine.
    WorldEventHooks.armamentSyncAdd(a->id);
    return a;
  };
  OwnFlight = FlightState{};
  OwnFlight.bodyVelocity[0] = Speed;
  Own = make(OwnTrack, static_cast<uint32_t>(OwnSlot) << 24 | 1);
  Copy = make(PeerTrack, static_cast<uint32_t>(PeerSlot) << 24 | 1);
  if (!Own || !Copy) return "no aircraft";
  Own->flightState = &OwnFlight;
  Own->armament = &OwnGuns;
  OwnGuns.owner = Own;
  ArmamentSyncRebind(TheArmamentSync, Own->id);
  return "ok";
}

// One flight pass as the main loop and the flight frame run it.
void Frame() {
  net_pump(0);
  ArmamentSyncClearMarks();
  PollNetworkEvents();
  Advance(OwnTrack, OwnSlot, GameTime);
  for (int i = 0; i < 3; ++i) Own->position[i] = OwnTrack.position[i];
  Own->yaw = OwnTrack.yaw;
  OwnFlight.yawRate = OwnTrack.rate;
  // Guns 1 fire from 10 s to 11 s.
  if (GameTime >= 10.0f && GameTime < 11.0f) OwnGuns.firingBits |= Firing;
  UpdateNetworkMotion();
  DispatchWorldEvents();
  ArmamentSyncSend();
  TheNetInterface.flushAll();
  // The copy against where its owner flies it at the same moment.
  Advance(PeerTrack, PeerSlot, GameTime);
  double e = 0;
  for (int i = 0; i < 3; ++i) e += (Copy->position[i] - PeerTrack.position[i]) * (Copy->position[i] - PeerTrack.position[i]);
  e = std::sqrt(e);
  if (GameTime > 1.0f) {  // after the first updates have arrived
    ErrorSum += e;
    ErrorMax = std::fmax(ErrorMax, e);
    ++Measured;
  }
  uint32_t bits = Copy->netMotion ? Copy->netMotion->gunBits : 0;
  if (bits == Firing) SawFire = 1;
  if (SawFire && bits == 0) SawStop = 1;
  if (bits & Forged) SawForged = 1;
  GameTime += Step;
  ++FrameCount;
}

// The third player (slot 2) sends, over its own connections, events for
// the two aircraft it does not own: each thrown 30000 units aside and its
// cannons fired.
void Forge(uint32_t id) {
  uint8_t record[MotionUpdateRecordSize] = {};
  std::memcpy(record, &id, 4);
  const float far[3] = {30000.0f, 1500.0f, 30000.0f};
  std::memcpy(record + 4, far, sizeof far);
  const float stamp = 30.0f;
  std::memcpy(record + 64, &stamp, 4);
  record[72] = 8;
  uint8_t flags[8];
  SetEventWord(flags, 0, static_cast<int32_t>(id));
  SetEventWord(flags, 1, static_cast<int32_t>(Forged));
  uint8_t frame[WorldEventFrameCapacity];
  int n = BuildWorldEventFrame(frame, sizeof frame, EventMotionUpdate, MotionUpdateRecordSize, record);
  TheNetInterface.sendAll(frame, n, 0);
  n = BuildWorldEventFrame(frame, sizeof frame, EventEntityFlags, 8, flags);
  TheNetInterface.sendAll(frame, n, 0);
  TheNetInterface.flushAll();
}

std::string FlightCommand(const std::string& text) {
  std::istringstream in(text);
  std::string verb;
  in >> verb;
  if (verb == "world") return World();
  if (verb == "fly") {
    int n = 0;
    in >> n;
    for (int i = 0; i < n; ++i) Frame();
    return "ok";
  }
  if (verb == "forge") {
    Forge(1);               // player 0's aircraft
    Forge(1u << 24 | 1);    // player 1's
    return "ok";
  }
  if (verb == "report") {
    char line[160];
    std::snprintf(line, sizeof line, "frames=%d max=%.2f mean=%.2f fire=%d stop=%d forged=%d", FrameCount, ErrorMax,
                  Measured ? ErrorSum / Measured : 0.0, SawFire, SawStop, SawForged);
    return line;
  }
  return "";
}

double Field(const std::string& report, const std::string& name) {
  size_t at = report.find(name + "=");
  return at == std::string::npos ? -1 : std::atof(report.c_str() + at + name.size() + 1);
}

TEST(FlightInNamespaces, TwoMachinesFlyADogfightAndSeeEachOther) {
  NETNS_REQUIRE("two machines flying a dogfight");
  netns::Lan lan(3, "vhfly", Subnet);
  ASSERT_TRUE(lan.ok) << "could not make the namespaces";
  netns::Node nodes[3];
  for (int i = 0; i < 3; ++i) {
    std::string ns = lan.Node(i);
    ASSERT_TRUE(netns::StartNode(&nodes[i], [ns](int c, int a) { netgame::GameNode(ns, c, a, FlightCommand); }));
  }
  ASSERT_EQ(nodes[0].Ask("quiet"), "ok");
  ASSERT_EQ(nodes[0].Ask("host Ace - 0"), "ok");
  ASSERT_EQ(nodes[1].Ask("quiet"), "ok");
  std::string last;
  auto saw = [&](int i, const std::string& word) {
    return nodes[i].AskUntil("events", [&](const std::string& got) { return netgame::Contains(got, word); }, &last);
  };
  // Bob flies with Ace; Cat joins as the third player and only forges.
  ASSERT_EQ(nodes[1].Ask("join " + lan.Address(0) + " Bob -"), "ok");
  ASSERT_TRUE(saw(0, "1:0:Bob")) << last;
  ASSERT_EQ(nodes[2].Ask("quiet"), "ok");
  ASSERT_EQ(nodes[2].Ask("join " + lan.Address(0) + " Cat -"), "ok");
  ASSERT_TRUE(saw(0, "1:0:Cat")) << last;
  ASSERT_EQ(nodes[0].Ask("start"), "ok");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(saw(i, "10:0")) << last;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(nodes[i].Ask("world"), "ok");
  // 60 s at 30 frames a second: the two machines fly each frame at the
  // same time, as two machines do.
  for (int frame = 0; frame < 1800; ++frame) {
    if (frame % 300 == 150) ASSERT_EQ(nodes[2].Ask("forge"), "ok");
    for (int i = 0; i < 2; ++i) nodes[i].Send("fly 1");
    for (int i = 0; i < 2; ++i) ASSERT_EQ(nodes[i].Read(), "ok") << "frame " << frame;
  }
  for (int i = 0; i < 2; ++i) {
    std::string report = nodes[i].Ask("report");
    SCOPED_TRACE(report);
    EXPECT_EQ(Field(report, "frames"), 1800);
    // Within the fine position tolerance on average; after a change of
    // turn never so far off that an update would have to snap it (50).
    EXPECT_LT(Field(report, "mean"), 2.5);
    EXPECT_LT(Field(report, "max"), 50.0);
    EXPECT_EQ(Field(report, "fire"), 1) << "the other machine's guns were seen firing";
    EXPECT_EQ(Field(report, "stop"), 1) << "and stopping";
    EXPECT_EQ(Field(report, "forged"), 0);
  }
}

}  // namespace
