// Hosting and joining between machines of the test's own (network
// namespaces on a LAN of their own, see net_namespaces.h): a host and three
// joiners find each other, join with the game's password, form the full
// mesh at START and carry game data between every pair; a browser's query
// gets names without addresses; the host's loss is reported on every
// joiner; and every refusal code comes from its cause. Nothing of it leaves
// the namespaces. Needs root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/net_interface.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "multi/net/net_auth.h"
#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "multi/net/net_transport.h"
#include "platform/win/clock.h"
#include "tests/multi/net/net_game_node.h"

namespace {

using netns::Capture;
using netns::Lan;
using netns::Node;
using netns::Shell;
using netgame::Contains;
using netgame::ParseIp;

constexpr int Subnet = 78;

// A joiner of our own making on a plain blocking socket: it answers the
// challenge, sends the join request with the version, game id and callsign
// given, and reads the host's answer.
std::vector<int> Held;

// A blocking TCP connection to the host's game port, with a time limit on
// one way of the socket (`option` SO_RCVTIMEO or SO_SNDTIMEO); -1 when the
// host does not take it.
int ConnectToGamePort(const std::string& ip, int option, int seconds) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  timeval wait{seconds, 0};
  setsockopt(s, SOL_SOCKET, option, &wait, sizeof wait);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(TcpDefaultPort);
  inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

std::string RawJoin(const std::string& ip, int version, const std::string& gameId, const std::string& callsign,
                    const std::string& password) {
  const int s = ConnectToGamePort(ip, SO_RCVTIMEO, 20);
  if (s < 0) return "no connection";
  auto readPacket = [&](uint8_t* packet) {
    if (recv(s, packet, 4, MSG_WAITALL) != 4) return 0;
    int length = pkt_length(packet);
    if (length < 4 || length > NetMaxPacket) return 0;
    if (length > 4 && recv(s, packet + 4, static_cast<size_t>(length - 4), MSG_WAITALL) != length - 4) return 0;
    return length;
  };
  uint8_t packet[NetMaxPacket];
  if (!readPacket(packet) || pkt_type(packet) != PktJoinChallenge) {
    close(s);
    return "no challenge";
  }
  uint8_t request[124];
  NetAddress own = ParseIp("10.0.0.9");
  pkt_build_join_request(request, &own, 256, gameId.c_str(), nullptr, callsign.c_str());
  request[4] = static_cast<uint8_t>(version);
  net_join_answer(password == "-" ? "" : password.c_str(), packet + 4, request + 34);
  send(s, request, sizeof request, 0);
  if (!readPacket(packet)) {
    close(s);
    return "no answer";
  }
  if (pkt_type(packet) == PktRefusal) {
    close(s);
    return "refused " + std::to_string(pkt_read_i32(packet + 4));
  }
  Held.push_back(s);
  return pkt_type(packet) == PktJoinAccepted ? "accepted" : "type " + std::to_string(pkt_type(packet));
}

// The slots whose game bytes have arrived so far.
std::set<int> Heard;

// The verbs of the joiner of our own making:
//   raw <host ip> <version> <game id> <callsign> <password|->
//   rawclose   closes every connection raw joins left open
std::string RawCommand(const std::string& text) {
  std::istringstream in(text);
  std::string verb;
  in >> verb;
  if (verb == "raw") {
    std::string ip, gameId, callsign, password;
    int version = 2;
    in >> ip >> version >> gameId >> callsign >> password;
    return RawJoin(ip, version, gameId, callsign, password);
  }
  if (verb == "idle") {
    // Connections to the host's game port that never say a word: how many
    // the host's machine took.
    std::string ip;
    int n = 0;
    in >> ip >> n;
    int made = 0;
    for (int i = 0; i < n; ++i) {
      const int s = ConnectToGamePort(ip, SO_SNDTIMEO, 5);
      if (s < 0) continue;
      Held.push_back(s);
      ++made;
    }
    return std::to_string(made);
  }
  if (verb == "idleopen") {
    // How many of the held connections the host has not closed.
    int open = 0;
    for (int s : Held) {
      uint8_t byte;
      for (;;) {
        const ssize_t r = recv(s, &byte, 1, MSG_DONTWAIT);
        if (r > 0) continue;  // the host's challenge
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) ++open;
        break;
      }
    }
    return std::to_string(open);
  }
  if (verb == "sockets") return std::to_string(NetSocketsInUse);
  if (verb == "rawclose") {
    for (int s : Held) close(s);
    Held.clear();
    return "ok";
  }
  return "";
}

class GameInNamespaces : public ::testing::Test {
 protected:
  void SetUp() override {
    NETNS_REQUIRE("the network game between machines");
  }
  bool Start(Node* node, const Lan& lan, int i) {
    std::string ns = lan.Node(i);
    return netns::StartNode(node, [ns](int command, int answer) { netgame::GameNode(ns, command, answer, RawCommand); });
  }
  // Waits until the node's events hold every word.
  bool Saw(Node& node, const std::vector<std::string>& words, std::string* last) {
    return node.AskUntil("events", [&](const std::string& got) {
      return std::all_of(words.begin(), words.end(), [&](const std::string& w) { return Contains(got, w); });
    }, last);
  }
};

TEST_F(GameInNamespaces, FourPlayersMeshStartAndLoseTheHost) {
  Capture capture(Subnet);
  ASSERT_GE(capture.fd, 0);
  ASSERT_TRUE(capture.Live()) << "the capture sees nothing";
  Lan lan(4, "vhgame", Subnet);
  ASSERT_TRUE(lan.ok) << "could not make the namespaces";
  const std::string host = lan.Address(0);
  Node nodes[4];
  const char* names[4] = {"Ace", "Bob", "Cat", "Dan"};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(Start(&nodes[i], lan, i));
  ASSERT_EQ(nodes[0].Ask("lan"), "ok");
  ASSERT_EQ(nodes[0].Ask("host Ace swordfish 0"), "ok");
  std::string last;
  // The joiners browse and find the game, with its time to live.
  for (int i = 1; i < 4; ++i) {
    ASSERT_EQ(nodes[i].Ask("lan"), "ok");
    EXPECT_TRUE(Saw(nodes[i], {"11:0:Ace:18"}, &last)) << names[i] << ": " << last;
  }
  // They join one after the other with the game's password.
  for (int i = 1; i < 4; ++i) {
    ASSERT_EQ(nodes[i].Ask("join " + host + " " + names[i] + " swordfish"), "ok");
    EXPECT_TRUE(Saw(nodes[i], {"1:0:Ace"}, &last)) << names[i] << ": " << last;
  }
  EXPECT_TRUE(Saw(nodes[0], {"1:0:Bob", "1:0:Cat", "1:0:Dan"}, &last)) << last;
  // Each learns of the others: the earlier ones from the host's
  // introductions, the later ones from its announcements.
  EXPECT_TRUE(Saw(nodes[1], {"4:0:Cat", "4:0:Dan"}, &last)) << last;
  EXPECT_TRUE(Saw(nodes[3], {"4:0:Bob", "4:0:Cat"}, &last)) << last;

  // A query: the description and the players' names, not their addresses.
  ASSERT_EQ(nodes[2].Ask("query " + host), "ok");
  EXPECT_TRUE(Saw(nodes[2], {"17:0", "12:0:Ace@0.0.0.0", "12:0:Bob@0.0.0.0", "12:0:Dan@0.0.0.0"}, &last)) << last;

  // START: the mesh forms and every machine hears the start.
  ASSERT_EQ(nodes[0].Ask("start"), "ok");
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(Saw(nodes[i], {"10:0"}, &last)) << names[i] << ": " << last;
  std::set<std::string> own;
  for (int i = 0; i < 4; ++i) {
    std::string players = nodes[i].Ask("players");
    EXPECT_EQ(players.substr(0, players.find(" own=")), "0:Ace 1:Bob 2:Cat 3:Dan") << names[i];
    own.insert(players.substr(players.find(" own=")));
  }
  EXPECT_EQ(own.size(), 4u) << "every machine has its own slot";
  // Game data between every pair: each hears the other three.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(nodes[i].Ask("send"), "ok");
  const char* expected[4] = {"123", "023", "013", "012"};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(nodes[i].AskUntil("heard", expected[i], &last)) << names[i] << ": " << last;

  // The host's machine vanishes: every joiner reports it gone.
  nodes[0].Stop(true);
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(Saw(nodes[i], {"12:1:Ace@" + host}, &last)) << names[i] << ": " << last;
  for (int i = 1; i < 4; ++i) nodes[i].Stop(true);
  EXPECT_EQ(capture.CountOurs(), 0) << "traffic of the test's LAN reached the test's own namespace";
}

TEST_F(GameInNamespaces, EveryRefusalCodeComesFromItsCause) {
  Lan lan(2, "vhgame", Subnet);
  ASSERT_TRUE(lan.ok) << "could not make the namespaces";
  const std::string host = lan.Address(0);
  Node nodes[2];
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Start(&nodes[i], lan, i));
  ASSERT_EQ(nodes[0].Ask("quiet"), "ok");
  ASSERT_EQ(nodes[0].Ask("host Ace swordfish 1"), "ok");
  auto raw = [&](const std::string& args) { return nodes[1].Ask("raw " + host + " " + args); };
  EXPECT_EQ(raw("1 VRN Bob swordfish"), "refused 1");
  EXPECT_EQ(raw("2 VRNX Bob swordfish"), "refused 8");
  EXPECT_EQ(raw("2 VRN Bob wrong"), "refused 9");
  EXPECT_EQ(raw("2 VRN Bob -"), "refused 9") << "no password is a wrong one";
  EXPECT_EQ(raw("2 VRN Ace swordfish"), "refused 10");
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(raw("2 VRN R" + std::to_string(i) + " swordfish"), "accepted") << i;
  EXPECT_EQ(raw("2 VRN R8 swordfish"), "refused 4");
  std::string last;
  ASSERT_EQ(nodes[1].Ask("rawclose"), "ok");
  ASSERT_TRUE(nodes[0].AskUntil("players", "0:Ace own=0", &last)) << last;

  // START waits for a joiner that never links up: joins meanwhile get 7;
  // when its time is up the host leaves it out and starts.
  EXPECT_EQ(raw("2 VRN Quiet swordfish"), "accepted");
  ASSERT_EQ(nodes[0].Ask("start"), "ok");
  EXPECT_EQ(raw("2 VRN Late swordfish"), "refused 7");
  EXPECT_FALSE(Contains(nodes[0].Ask("events"), "10:0"));
  ASSERT_EQ(nodes[0].Ask("tick 31000"), "ok");
  EXPECT_TRUE(Saw(nodes[0], {"8:0", "12:1:Quiet@" + lan.Address(1), "10:0"}, &last)) << last;
  ASSERT_EQ(nodes[1].Ask("rawclose"), "ok");
}

TEST_F(GameInNamespaces, IdleConnectionsAreClosedAtTheJoinsDeadlineAndAJoinGetsIn) {
  Lan lan(3, "vhidle", Subnet);
  ASSERT_TRUE(lan.ok) << "could not make the namespaces";
  const std::string host = lan.Address(0);
  Node nodes[3];
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Start(&nodes[i], lan, i));
  ASSERT_EQ(nodes[0].Ask("quiet"), "ok");
  ASSERT_EQ(nodes[0].Ask("host Ace - 0"), "ok");
  std::string last;
  // 63 connections that never join fill the host's socket table.
  ASSERT_EQ(nodes[1].Ask("idle " + host + " 63"), "63");
  ASSERT_TRUE(nodes[0].AskUntil("sockets", std::to_string(NetSocketTableSize), &last)) << last;

  // A real join meanwhile finds no room: the host takes no player, and the
  // joiner keeps trying (its own deadline stands, its clock does not move).
  ASSERT_EQ(nodes[2].Ask("quiet"), "ok");
  ASSERT_EQ(nodes[2].Ask("join " + host + " Cat -"), "ok");
  ASSERT_EQ(nodes[0].Ask("tick " + std::to_string(NetJoinTimeout - 1)), "ok");
  EXPECT_EQ(nodes[0].Ask("players"), "0:Ace own=0");
  EXPECT_EQ(nodes[0].Ask("sockets"), std::to_string(NetSocketTableSize)) << "closed before the deadline";

  // Once the join's deadline has passed since they came, the host closes
  // them, and the waiting join gets in.
  ASSERT_EQ(nodes[0].Ask("tick 1"), "ok");
  EXPECT_TRUE(nodes[1].AskUntil("idleopen", "0", &last)) << last;
  EXPECT_TRUE(Saw(nodes[2], {"1:0:Ace"}, &last)) << last;
  EXPECT_TRUE(Saw(nodes[0], {"1:0:Cat"}, &last)) << last;
  EXPECT_EQ(nodes[0].Ask("players"), "0:Ace 1:Cat own=0");
  // The player's connection is its own from then on: a later idle one is
  // closed at its deadline, the player's long past its own stays.
  ASSERT_EQ(nodes[0].Ask("tick " + std::to_string(2 * NetJoinTimeout)), "ok");
  const int inUse = std::stoi(nodes[0].Ask("sockets"));
  ASSERT_EQ(nodes[1].Ask("idle " + host + " 1"), "1");
  EXPECT_TRUE(nodes[0].AskUntil("sockets", std::to_string(inUse + 1), &last)) << last;
  ASSERT_EQ(nodes[0].Ask("tick " + std::to_string(NetJoinTimeout)), "ok");
  EXPECT_TRUE(nodes[1].AskUntil("idleopen", "0", &last)) << last;
  EXPECT_EQ(nodes[0].Ask("players"), "0:Ace 1:Cat own=0");
  EXPECT_FALSE(netgame::Contains(nodes[2].Ask("events"), "2:0")) << nodes[2].Ask("events");
  ASSERT_EQ(nodes[1].Ask("rawclose"), "ok");
}

}  // namespace
