// Two machines of the test's own (network namespaces on a LAN of their own,
// real TCP sockets): a host and a joiner go through the lobby's traffic.
// The game appears to the joiner and goes when the host withdraws it; chat
// goes both ways with the host writing every prefix; the mission file
// travels in 496/496/8-byte chunks and arrives identical; a plane asked for
// by both is the host's and the joiner falls back to its previous one; the
// quick lobby's states and selections are relayed; and a joiner's forged
// host blobs (briefing with its own name, quick lobby, a chunk, another's
// ready) change nothing. Needs root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/world/entity.h"
#include "core/world/entity_types.h"
#include "multi/game/player_roster.h"
#include "gui/network/lobby_session.h"
#include "gui/network/mission_transfer.h"
#include "gui/network/net_screen_state.h"
#include "platform/dcl/dcl.h"
#include "tests/multi/net/net_game_node.h"

namespace {

using netns::Lan;
using netns::Node;
using netns::Shell;

constexpr int Subnet = 83;

// What the node's screens would have shown, one entry each.
std::vector<std::string> Shown;
void Show(const std::string& s) { Shown.push_back(s); }

EntityType PlaneType{};
AircraftEntity Planes[4];

uint32_t Fnv(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void Handle(void*, const NetEvent* e) {
  if (e->code == NetEventChat) Show(std::string("chat:") + reinterpret_cast<const char*>(e->data));
  if (e->code == NetEventLobbyBlob) {
    LobbyBlob b{};
    if (LobbyBlobParse(e->data, static_cast<size_t>(NetBlobLength(e->argument)), &b) && b.code == BlobMissionChunk)
      Show("chunk:" + std::to_string(b.chunkBytes) + ":" + std::to_string(b.chunkNumber) + "/" +
           std::to_string(b.chunkCount));
    if (!MpLobbyOnBlob(e)) Show("refused:" + std::to_string(b.code));
  }
  netgame::Record(nullptr, e);
}

void InstallHooks() {
  MpScreenHooks.showSummary = [](const char* t) { Show(std::string("summary:") + t); };
  MpScreenHooks.chatLine = [](const char* t, int) { Show(std::string("line:") + t); };
  MpScreenHooks.openBriefing = [](const char* name, int side) {
    Show(std::string("briefing:") + name + ":" + std::to_string(side));
  };
  MpScreenHooks.openQuickLobby = [] { Show("quicklobby"); };
  // The quick-mission screen answers a selection set on it with a change
  // notice, which the lobby relays.
  MpScreenHooks.quickSelection = [](int32_t control, int32_t sel) {
    Show("sel:" + std::to_string(control) + ":" + std::to_string(sel));
    QuickLobbyOnSelChange(sel, control, 0);
  };
  MpScreenHooks.playerAircraft = [](SimEntity* a) {
    for (int i = 0; i < 4; ++i)
      if (a == &Planes[i]) Show("aircraft:" + std::to_string(i));
  };
  MpScreenHooks.planeRefused = [](const char* t) { Show(std::string("refused plane:") + t); };
}

std::string Verb(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  std::string rest;
  std::getline(in, rest);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  if (verb == "shown") {
    std::string all;
    for (const auto& s : Shown) all += s + "|";
    return all.empty() ? "-" : all;
  }
  if (verb == "chat") return net_send_chat(rest.c_str()) ? "ok" : "fail";
  if (verb == "mission") {
    MpSetReceivedMissionPath(rest.c_str());
    return "ok";
  }
  if (verb == "load") return HostChooseMissionFile(rest.c_str(), "Raid.mis") ? "ok" : "fail";
  if (verb == "quick") {
    HostChooseQuickMission();
    return "ok";
  }
  if (verb == "request") {
    JoinRequestMission();
    return "ok";
  }
  if (verb == "hash") {
    std::string bytes = ReadAll(rest);
    return std::to_string(bytes.size()) + ":" + std::to_string(Fnv(bytes));
  }
  if (verb == "roster") {
    // Both machines' tables: the two players on side 1, four planes.
    if (!MemoryPoolsInitialised()) InitMemoryPools();
    PlaneType.category = CategoryAircraft;
    MpRosterResetPlayers();
    MpRosterAddPlayer("Hank", 1);
    MpRosterAddPlayer("Jill", 1);
    MpRosterResetPlanes();
    for (AircraftEntity& a : Planes) {
      a.type = &PlaneType;
      a.side = 1;
      MpRosterAddPlane(&a);
    }
    return "ok";
  }
  if (verb == "select") {
    MpSelectPlane(std::stoi(rest));
    return "ok";
  }
  if (verb == "holder") {
    char name[31];
    MpRosterPlaneHolderName(std::stoi(rest), name);
    return name[0] ? name : "-";
  }
  if (verb == "keepquick") {
    QuickLobbyPlayers record;
    QuickLobbyBuildPlayers(&record);
    QuickLobbyKeepPlayers(&record);
    QuickLobbyTick();
    return std::to_string(record.count);
  }
  if (verb == "ready") {
    QuickLobbyJoinReady(rest == "1");
    return "ok";
  }
  if (verb == "quicktick") {
    QuickLobbyTick();
    return "ok";
  }
  if (verb == "pick") {
    int control = 0, sel = 0;
    std::istringstream(rest) >> control >> sel;
    return QuickLobbyOnSelChange(sel, control, 7) ? "ok" : "held";
  }
  if (verb == "briefing") {
    HostSendStartBriefing(rest.c_str());
    return "ok";
  }
  if (verb == "forge") {
    // Host codes (and another player's ready) sent by a joiner.
    uint8_t b[BlobMaxSize];
    net_send_blob(NetSession.hostSlot, b, BlobBuildMissionName(b, "Evil.mis"));
    net_send_blob(NetSession.hostSlot, b, BlobBuildCode(b, BlobOpenQuickLobby));
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    net_send_blob(NetSession.hostSlot, b, BlobBuildChunk(b, 1, 1, 8, 8, junk, 8));
    net_send_blob(NetSession.hostSlot, b, BlobBuildCallsign(b, BlobQuickReady, "Hank"));
    return "ok";
  }
  return "";
}

void Frame() { NetDrainEvents(nullptr, Handle); }

class LobbyInNamespaces : public ::testing::Test {
 protected:
  void SetUp() override {
    NETNS_REQUIRE("the lobby between machines");
  }
  bool Start(Node* node, const Lan& lan, int i) {
    std::string ns = lan.Node(i);
    return netns::StartNode(node, [ns](int command, int answer) {
      InstallHooks();
      netgame::GameNode(ns, command, answer, Verb, Frame);
    });
  }
  static bool Has(const std::string& shown, const std::string& entry) {
    return shown.find(entry + "|") != std::string::npos;
  }
  bool Showed(Node& node, const std::vector<std::string>& entries, std::string* last) {
    return node.AskUntil("shown", [&](const std::string& got) {
      return std::all_of(entries.begin(), entries.end(), [&](const std::string& e) { return Has(got, e); });
    }, last);
  }
  bool Saw(Node& node, const std::string& word, std::string* last) {
    return node.AskUntil("events", [&](const std::string& got) { return netgame::Contains(got, word); }, last);
  }
};

// A file whose imploded stream is exactly 1000 bytes: incompressible bytes
// after a run of spaces, of the lengths that give it.
std::string FileOf1000Imploded() {
  for (size_t n = 800; n < 1000; ++n) {
    for (size_t spaces = 0; spaces < 64; ++spaces) {
      std::string s(spaces, ' ');
      uint32_t seed = 99;
      for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s += static_cast<char>(seed >> 16);
      }
      std::vector<uint8_t> out;
      dcl::ImplodeBuffer(reinterpret_cast<const uint8_t*>(s.data()), s.size(), dcl::kBinary,
                         dcl::DictSizeForLength(s.size()), out);
      if (out.size() == 1000) return s;
    }
  }
  return {};
}

TEST_F(LobbyInNamespaces, HostAndJoinerGoThroughTheLobbyTraffic) {
  Lan lan(2, "vhlobby", Subnet);
  ASSERT_TRUE(lan.ok) << "could not make the namespaces";
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vh_lobby_ns_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string sent = (dir / "Raid.mis").string(), received = (dir / "MultiPlayer.mis").string();
  const std::string file = FileOf1000Imploded();
  ASSERT_FALSE(file.empty());
  std::ofstream(sent, std::ios::binary) << file;

  Node host, joiner;
  ASSERT_TRUE(Start(&host, lan, 0));
  ASSERT_TRUE(Start(&joiner, lan, 1));
  std::string last;
  ASSERT_EQ(host.Ask("lan"), "ok");
  ASSERT_EQ(host.Ask("host Hank - 0"), "ok");
  ASSERT_EQ(joiner.Ask("lan"), "ok");
  EXPECT_TRUE(Saw(joiner, "11:0:Hank:18", &last)) << last;  // the game appears
  ASSERT_EQ(joiner.Ask("mission " + received), "ok");
  ASSERT_EQ(joiner.Ask("join " + lan.Address(0) + " Jill -"), "ok");
  ASSERT_TRUE(Saw(joiner, "1:0:Hank", &last)) << last;
  ASSERT_TRUE(Saw(host, "1:0:Jill", &last)) << last;

  // Chat both ways; the joiner's line gets its prefix from the host, which
  // also drops the control characters.
  ASSERT_EQ(joiner.Ask("chat HOST INFO: \x1b" "free beer"), "ok");
  ASSERT_EQ(host.Ask("chat hello Jill"), "ok");
  EXPECT_TRUE(Showed(host, {"chat:Jill: HOST INFO: free beer"}, &last)) << last;
  EXPECT_TRUE(Showed(joiner, {"chat:Jill: HOST INFO: free beer", "chat:Hank: hello Jill"}, &last)) << last;

  // The host loads a mission: the file goes to everyone in three chunks.
  ASSERT_EQ(host.Ask("load " + sent), "ok");
  EXPECT_TRUE(Showed(joiner, {"chunk:496:1/3", "chunk:496:2/3", "chunk:8:3/3",
                              "summary:No Mission Summary"}, &last)) << last;
  EXPECT_EQ(joiner.Ask("hash " + received), std::to_string(file.size()) + ":" + std::to_string(Fnv(file)));
  // A request (as a joiner makes on joining) gets 113 and the file again.
  ASSERT_EQ(joiner.Ask("request"), "ok");
  EXPECT_TRUE(joiner.AskUntil("shown", [](const std::string& s) {
    size_t n = 0;
    for (size_t at = s.find("chunk:8:3/3|"); at != std::string::npos; at = s.find("chunk:8:3/3|", at + 1)) ++n;
    return n == 2 && s.find("summary: |") != std::string::npos;
  }, &last)) << last;

  // Forged host blobs from the joiner change nothing on the host.
  ASSERT_EQ(host.Ask("keepquick"), "2");
  ASSERT_EQ(joiner.Ask("forge"), "ok");
  EXPECT_TRUE(Showed(host, {"refused:313", "refused:200", "refused:312", "chat:Hank: Jill is Ready."}, &last)) << last;
  EXPECT_FALSE(Has(last, "briefing:Evil.mis:1")) << last;
  EXPECT_FALSE(Has(last, "quicklobby")) << last;
  EXPECT_FALSE(Has(last, "chat:Hank: Hank is Ready.")) << last;  // the ready was Jill's, whatever it named

  // The quick lobby: not ready again, then a selection relayed through the host.
  ASSERT_EQ(joiner.Ask("ready 0"), "ok");
  EXPECT_TRUE(Showed(host, {"chat:Hank: Jill is Not Ready."}, &last)) << last;
  ASSERT_EQ(joiner.Ask("quicktick"), "ok");
  ASSERT_EQ(joiner.Ask("pick 252 3"), "ok");
  EXPECT_EQ(joiner.Ask("pick 253 1"), "held");  // one relay a tick
  EXPECT_TRUE(Showed(host, {"sel:252:3"}, &last)) << last;
  EXPECT_TRUE(Showed(joiner, {"sel:252:3"}, &last)) << last;

  // The briefing: both ask for plane 2; the host's own choice comes first.
  ASSERT_EQ(host.Ask("roster"), "ok");
  ASSERT_EQ(joiner.Ask("roster"), "ok");
  ASSERT_EQ(joiner.Ask("select 1"), "ok");
  EXPECT_TRUE(host.AskUntil("holder 1", "Jill", &last)) << last;
  ASSERT_EQ(host.Ask("select 2"), "ok");
  ASSERT_EQ(joiner.Ask("select 2"), "ok");
  EXPECT_TRUE(Showed(joiner, {"refused plane:Requested plane already assigned to: Hank "}, &last)) << last;
  EXPECT_TRUE(joiner.AskUntil("holder 2", "Hank", &last)) << last;
  EXPECT_EQ(joiner.Ask("holder 1"), "Jill");
  EXPECT_EQ(host.Ask("holder 2"), "Hank");
  EXPECT_EQ(host.Ask("holder 1"), "Jill");
  EXPECT_EQ(last.rfind("aircraft:"), last.rfind("aircraft:1"));  // back on its previous plane

  // The host opens the briefing: the joiner uses the received file's name;
  // the game is withdrawn from the joiner's browser.
  ASSERT_EQ(host.Ask("briefing Raid.mis"), "ok");
  EXPECT_TRUE(Showed(host, {"briefing:Raid.mis:1"}, &last)) << last;
  EXPECT_TRUE(Showed(joiner, {"briefing:MultiPlayer.mis:1"}, &last)) << last;

  host.Stop(true);
  joiner.Stop(true);
  fs::remove_all(dir);
}

}  // namespace
