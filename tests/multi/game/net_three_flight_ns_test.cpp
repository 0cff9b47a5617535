// Three machines in network namespaces of the test's own fly one game
// through the program's own wiring (the spine's slots, its network motion
// pass, the world events and the armament sync). The host and one joiner
// start it; the third player joins while they fly. Each machine flies a
// scripted manoeuvring aircraft and shows every other player's as a copy,
// which must take its owner's motion soon after that player starts and stay
// close to where its owner flies it, and each sees the other two fire.
// Then one player leaves, by quitting or with its program killed: the two
// who stay drop its copy and its roster entry and go on seeing each other.
// Needs root.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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
#include "multi/game/player_roster.h"
#include "multi/net/net_core.h"
#include "tests/multi/game/net_flight_wiring.h"
#include "tests/multi/net/net_game_node.h"

namespace {

constexpr int Subnet = 83;
constexpr int Players = 3;
constexpr float Step = 1.0f / 30.0f;
constexpr float Speed = 150.0f;
constexpr uint32_t Firing = FiringMachineGuns | 0x2;  // gun 1 and the machine-gun sound

// The scripted flight of player `slot` on its own clock: level turns whose
// rate changes every four seconds, integrated frame by frame the same way
// on every machine.
struct Track {
  float position[3];
  float yaw;
  float rate;
};
float TurnRate(int slot, float t) {
  static const float rates[Players][6] = {{0.25f, -0.35f, 0.0f, 0.4f, -0.2f, 0.1f},
                                          {-0.3f, 0.0f, 0.35f, -0.4f, 0.15f, 0.3f},
                                          {0.1f, 0.3f, -0.25f, 0.0f, 0.4f, -0.15f}};
  return rates[slot % Players][static_cast<int>(t / 4.0f) % 6];
}
Track Start(int slot) { return Track{{slot * 800.0f, 1500.0f + slot * 100.0f, 0.0f}, slot * 1.5f, 0.0f}; }
void Advance(Track& k, int slot, float t) {
  k.rate = TurnRate(slot, t);
  k.yaw += k.rate * Step;
  k.position[0] += Speed * std::sin(k.yaw) * Step;
  k.position[2] += Speed * std::cos(k.yaw) * Step;
}
// Every player's guns fire for the first second of every ten from 5 s on
// its own clock, so a player joining late still sees the others fire.
bool GunsOn(float t) { return t >= 5.0f && std::fmod(t - 5.0f, 10.0f) < 1.0f; }

// One other player as this machine shows it.
struct Peer {
  AircraftEntity* copy = nullptr;  // looked up by id every frame: it may be removed
  uint32_t id = 0;
  float goneAt = -1;  // seconds after the mark when the copy was no longer there
  Track track{};
  float clock = 0;       // the owner's clock
  float madeAt = 0;      // the owner's clock when the copy was made
  float made[3] = {};    // where the copy was made
  float seenAt = -1;     // the owner's clock when the copy first took its motion
  double errorSum = 0, errorMax = 0;
  float maxAt = 0;  // the owner's clock at the largest error
  int measured = 0, sawFire = 0;
};

EntityType PlaneType{};
FlightState OwnFlight{};
Armament OwnGuns{};
AircraftEntity* Own = nullptr;
Track OwnTrack{};
Peer Peers[Players];
int OwnSlot = -1, FrameCount = 0, MarkFrame = -1;

AircraftEntity* Make(const Track& k, uint32_t id) {
  AircraftEntity* a = NewEntity<AircraftEntity>();
  a->type = &PlaneType;
  for (int i = 0; i < 3; ++i) a->position[i] = k.position[i];
  a->yaw = k.yaw;
  const bool remote = (id >> 24) != static_cast<uint32_t>(OwnSlot);
  if (remote) {
    a->id = id;
    a->flags |= EntityFlagRemote;
  }
  if (!(remote ? RegisterRemoteEntity(a) : RegisterEntity(a, 0, static_cast<int32_t>(id)))) return nullptr;
  // As the creation event's dispatch does on every machine.
  WorldEventHooks.armamentSyncAdd(a->id);
  return a;
}

std::string World() {
  if (std::string missing = InstallNetworkFlightWiring(); !missing.empty()) return missing;
  OwnSlot = NetSession.ownSlot;
  if (OwnSlot < 0 || OwnSlot >= Players) return "slot " + std::to_string(OwnSlot);
  // The player registry as the briefing leaves it: everyone in the game.
  MpRosterResetPlayers();
  for (int slot = 0; slot < Players; ++slot)
    if (NetPlayer* n = net_player(slot)) MpRosterAddPlayer(n->callsign, 0);
  SetEntityIdBase(static_cast<uint32_t>(SessionSteps.localPlayerNumber()) << 24);
  if (!CreateEntityRegistry() || CreateWorldEventQueues() != 0) return "no world";
  SessionSteps.armamentSyncCreate();
  PlaneType.category = CategoryAircraft;
  PlaneType.subtype = 0x1000;
  GameTime = 0;
  FrameStep = Step;
  OwnTrack = Start(OwnSlot);
  OwnFlight = FlightState{};
  OwnFlight.bodyVelocity[0] = Speed;
  Own = Make(OwnTrack, static_cast<uint32_t>(OwnSlot) << 24 | 1);
  if (!Own) return "no aircraft";
  Own->flightState = &OwnFlight;
  Own->armament = &OwnGuns;
  OwnGuns.owner = Own;
  ArmamentSyncRebind(TheArmamentSync, Own->id);
  return "ok";
}

// The copy of player `slot`, who has flown `frames` frames so far: made
// where that player is, as its creation event makes it.
std::string AddPeer(int slot, int frames) {
  if (slot < 0 || slot >= Players || slot == OwnSlot || Peers[slot].copy || frames < 0) return "bad peer";
  Peer& p = Peers[slot];
  p.track = Start(slot);
  for (int i = 0; i < frames; ++i, p.clock += Step) Advance(p.track, slot, p.clock);
  p.madeAt = p.clock;
  for (int i = 0; i < 3; ++i) p.made[i] = p.track.position[i];
  p.id = static_cast<uint32_t>(slot) << 24 | 1;
  p.copy = Make(p.track, p.id);
  // A player arriving later enters the registry as the lobby adds it.
  if (NetPlayer* n = net_player(slot)) MpRosterAddPlayer(n->callsign, 0);
  return p.copy ? "ok" : "no copy";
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
  if (GunsOn(GameTime)) OwnGuns.firingBits |= Firing;
  UpdateNetworkMotion();
  DispatchWorldEvents();
  ArmamentSyncSend();
  TheNetInterface.flushAll();
  for (int slot = 0; slot < Players; ++slot) {
    Peer& p = Peers[slot];
    if (!p.id) continue;
    p.copy = static_cast<AircraftEntity*>(FindEntity(p.id));
    if (!p.copy) {
      if (p.goneAt < 0) p.goneAt = MarkFrame < 0 ? -2 : (FrameCount - MarkFrame) * Step;
      continue;
    }
    // Each copy against where its owner flies it at the same moment.
    Advance(p.track, slot, p.clock);
    double e = 0, moved = 0;
    for (int i = 0; i < 3; ++i) {
      e += (p.copy->position[i] - p.track.position[i]) * (p.copy->position[i] - p.track.position[i]);
      moved += (p.copy->position[i] - p.made[i]) * (p.copy->position[i] - p.made[i]);
    }
    e = std::sqrt(e);
    // Taken: away from where it was made and where its owner flies it.
    if (p.seenAt < 0 && std::sqrt(moved) > 50.0 && e < 10.0) p.seenAt = p.clock - p.madeAt;
    // Measured once the copy has settled: as for two players after the
    // first second; a copy that a late joiner makes of a player already
    // flying (whose updates carry a clock seconds ahead of this machine's)
    // after its first two seconds.
    if (p.seenAt >= 0 && p.clock - p.madeAt > (p.madeAt > 0 ? 2.0f : 1.0f)) {
      p.errorSum += e;
      if (e > p.errorMax) p.maxAt = p.clock - p.madeAt;
      p.errorMax = std::fmax(p.errorMax, e);
      ++p.measured;
    }
    if (p.copy->netMotion && p.copy->netMotion->gunBits == Firing) p.sawFire = 1;
    p.clock += Step;
  }
  GameTime += Step;
  ++FrameCount;
}

std::string FlightCommand(const std::string& text) {
  std::istringstream in(text);
  std::string verb;
  in >> verb;
  if (verb == "world") return World();
  if (verb == "peer") {
    int slot = -1, frames = 0;
    in >> slot >> frames;
    return AddPeer(slot, frames);
  }
  if (verb == "fly") {
    int n = 0;
    in >> n;
    for (int i = 0; i < n; ++i) Frame();
    return "ok";
  }
  if (verb == "mark") {
    // From here on the error and the fire are measured afresh, and a copy
    // that goes is timed from here.
    MarkFrame = FrameCount;
    for (Peer& p : Peers) {
      p.errorSum = p.errorMax = 0;
      p.measured = p.sawFire = 0;
    }
    return "ok";
  }
  if (verb == "quit") {
    // The leaver's end of the flight: its network interface closes.
    NetCloseInterface();
    return "ok";
  }
  if (verb == "roster") {
    // The registry's callsigns, in order.
    std::string out = "roster";
    char callsign[32];
    for (int n = 0; MpRosterGetPlayer(n, callsign, nullptr, nullptr, nullptr); ++n) out += std::string(" ") + callsign;
    return out;
  }
  if (verb == "report") {
    // "<slot>:seen=<s> max=<m> mean=<m> fire=<0/1> gone=<s>" for every copy
    // made (gone -1 while the copy is still there).
    std::string out = "frames=" + std::to_string(FrameCount);
    for (int slot = 0; slot < Players; ++slot) {
      const Peer& p = Peers[slot];
      if (!p.id) continue;
      char line[160];
      std::snprintf(line, sizeof line, " %d:seen=%.2f max=%.2f at=%.2f mean=%.2f fire=%d gone=%.2f", slot, p.seenAt,
                    p.errorMax, p.maxAt, p.measured ? p.errorSum / p.measured : -1.0, p.sawFire, p.goneAt);
      out += line;
    }
    return out;
  }
  return "";
}

// The value of `name` in the report's part for `slot`.
double Field(const std::string& report, int slot, const std::string& name) {
  const size_t part = report.find(" " + std::to_string(slot) + ":");
  if (part == std::string::npos) return -1;
  const size_t at = report.find(name + "=", part);
  const size_t next = report.find(':', part + 3);
  if (at == std::string::npos || (next != std::string::npos && at > next)) return -1;
  return std::atof(report.c_str() + at + name.size() + 1);
}

// Three machines flying: Ace hosts, Bob joins and both start, Cat joins
// the running game 7 s later, and all three fly 16 s together.
class FlightInNamespaces : public testing::Test {
 protected:
  std::unique_ptr<netns::Lan> lan;  // made once the namespaces are known to work
  netns::Node nodes[Players];
  std::string last;

  bool Saw(int i, const std::string& word) {
    return nodes[i].AskUntil("events", [&](const std::string& got) { return netgame::Contains(got, word); }, &last);
  }
  // `frames` frames, in step, of the machines in `who`.
  void Fly(std::initializer_list<int> who, int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      for (int i : who) nodes[i].Send("fly 1");
      for (int i : who) ASSERT_EQ(nodes[i].Read(), "ok") << "machine " << i << ", frame " << frame;
    }
  }

  void FlyTogether() {
    lan = std::make_unique<netns::Lan>(Players, "vhfly3", Subnet);
    ASSERT_TRUE(lan->ok) << "could not make the namespaces";
    for (int i = 0; i < Players; ++i) {
      std::string ns = lan->Node(i);
      ASSERT_TRUE(netns::StartNode(&nodes[i], [ns](int c, int a) { netgame::GameNode(ns, c, a, FlightCommand); }));
    }
    // Ace hosts a game that takes players once it runs; Bob joins and both start.
    ASSERT_EQ(nodes[0].Ask("quiet"), "ok");
    ASSERT_EQ(nodes[0].Ask("host Ace - 1"), "ok");
    ASSERT_EQ(nodes[1].Ask("quiet"), "ok");
    ASSERT_EQ(nodes[1].Ask("join " + lan->Address(0) + " Bob -"), "ok");
    ASSERT_TRUE(Saw(0, "1:0:Bob")) << last;
    ASSERT_EQ(nodes[0].Ask("start"), "ok");
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Saw(i, "10:0")) << last;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(nodes[i].Ask("world"), "ok");
    ASSERT_EQ(nodes[0].Ask("peer 1 0"), "ok");
    ASSERT_EQ(nodes[1].Ask("peer 0 0"), "ok");
    // 7 s of the two (each fires at 5 s), then Cat joins the running game.
    Fly({0, 1}, 210);
    if (HasFatalFailure()) return;
    ASSERT_EQ(nodes[2].Ask("quiet"), "ok");
    ASSERT_EQ(nodes[2].Ask("join " + lan->Address(0) + " Cat -"), "ok");
    // The two fly on while Cat links up with both and gets the start, as a
    // running game reads its links every frame.
    int joining = 0;
    for (; joining < 3000 && !netgame::Contains(last = nodes[2].Ask("events"), "10:0"); ++joining) {
      Fly({0, 1}, 1);
      if (HasFatalFailure()) return;
    }
    ASSERT_TRUE(netgame::Contains(last, "10:0")) << last;
    ASSERT_EQ(nodes[2].Ask("world"), "ok");
    for (int other : {0, 1}) {
      ASSERT_EQ(nodes[2].Ask("peer " + std::to_string(other) + " " + std::to_string(210 + joining)), "ok");
      ASSERT_EQ(nodes[other].Ask("peer 2 0"), "ok");
    }
    // 16 s of all three: Cat fires at its 5 s, the others at their 15 s.
    Fly({0, 1, 2}, 480);
  }
};

// The copy of player `other` in `report`, measured since the start or the
// mark: it took its owner's motion within 5 s of being made, kept close to
// where its owner flies it, never so far off that an update would have to
// snap it, and was seen firing.
void ExpectFollowed(const std::string& report, int other) {
  SCOPED_TRACE("the copy of player " + std::to_string(other));
  const double seen = Field(report, other, "seen");
  EXPECT_GE(seen, 0.0);
  EXPECT_LT(seen, 5.0);
  EXPECT_GE(Field(report, other, "mean"), 0.0);
  // The three machines take their frames at once, each on its own clock, so
  // an update may be read one frame after it was sent; the prediction takes
  // up only delays over 0.1 s, and such a copy trails its owner by a frame
  // of flight (150 x 1/30 = 5 units) on top of the 2.5 the turns give.
  EXPECT_LT(Field(report, other, "mean"), 2.5 + Speed * Step);
  EXPECT_LT(Field(report, other, "max"), 50.0);
  EXPECT_EQ(Field(report, other, "fire"), 1) << "its guns were seen firing";
  EXPECT_EQ(Field(report, other, "gone"), -1) << "the copy is still there";
}

TEST_F(FlightInNamespaces, ThreePlayersEachSeeTheOtherTwoMoveAndFireWithTheThirdJoiningLate) {
  NETNS_REQUIRE("three machines flying a dogfight");
  FlyTogether();
  if (HasFatalFailure()) return;
  for (int i = 0; i < Players; ++i) {
    const std::string report = nodes[i].Ask("report");
    SCOPED_TRACE("machine " + std::to_string(i) + ": " + report);
    RecordProperty("machine" + std::to_string(i), report);
    for (int other = 0; other < Players; ++other)
      if (other != i) ExpectFollowed(report, other);
  }
}

// Who leaves the flight of three, and how.
enum class Leaving { Quits, IsKilled };
struct Leave {
  int leaver;
  Leaving way;
};
const char* const Callsigns[Players] = {"Ace", "Bob", "Cat"};
std::string Name(const Leave& l) { return std::string(Callsigns[l.leaver]) + (l.way == Leaving::Quits ? "Quits" : "IsKilled"); }
void PrintTo(const Leave& l, std::ostream* out) { *out << Name(l); }

class PlayerLeaving : public FlightInNamespaces, public testing::WithParamInterface<Leave> {};

TEST_P(PlayerLeaving, TheTwoWhoStayDropItsCopyAndRosterEntryAndFlyOnSeeingEachOther) {
  NETNS_REQUIRE("three machines flying a dogfight, one leaving");
  const int leaver = GetParam().leaver;
  std::vector<int> stay;
  for (int i = 0; i < Players; ++i)
    if (i != leaver) stay.push_back(i);
  FlyTogether();
  if (HasFatalFailure()) return;
  for (int i : stay) ASSERT_EQ(nodes[i].Ask("mark"), "ok");
  if (GetParam().way == Leaving::Quits)
    ASSERT_EQ(nodes[leaver].Ask("quit"), "ok");  // its interface closes its links
  else
    nodes[leaver].Stop(true);  // the system drops its links
  // 12 s of the two: each fires once more on its own clock.
  Fly({stay[0], stay[1]}, 360);
  if (HasFatalFailure()) return;

  const std::string roster = std::string("roster ") + Callsigns[stay[0]] + " " + Callsigns[stay[1]];
  for (int i : stay) {
    const std::string report = nodes[i].Ask("report");
    SCOPED_TRACE("machine " + std::to_string(i) + ": " + report);
    RecordProperty("machine" + std::to_string(i), report);
    // The leaver's copy went within 5 s of its leaving ...
    EXPECT_GE(Field(report, leaver, "gone"), 0.0) << "the leaver's copy is still in the world";
    EXPECT_LT(Field(report, leaver, "gone"), 5.0);
    // ... while the other who stays is still seen moving and firing.
    ExpectFollowed(report, i == stay[0] ? stay[1] : stay[0]);
    // Both registries and both player lists hold the two who stay, and only them.
    EXPECT_EQ(nodes[i].Ask("roster"), roster);
    const std::string players = nodes[i].Ask("players");
    for (int other = 0; other < Players; ++other)
      EXPECT_EQ(netgame::Contains(players, std::to_string(other) + ":" + Callsigns[other]), other != leaver) << players;
  }
}

// A joiner leaves both ways; the host leaving leaves the two joiners on
// their own link.
INSTANTIATE_TEST_SUITE_P(Ways, PlayerLeaving,
                         testing::Values(Leave{1, Leaving::Quits}, Leave{1, Leaving::IsKilled},
                                         Leave{0, Leaving::IsKilled}),
                         [](const testing::TestParamInfo<Leave>& info) { return Name(info.param); });

}  // namespace
