// Discovery between four machines: network namespaces of the test's own,
// each with one end of a veth pair whose other end sits on a bridge in a
// fifth namespace. Two nodes host a game, two browse; over TCP/IP (UDP
// datagrams on the game port) and over IPX/SPX (carried in UDP datagrams).
// A packet capture in the test's own namespace shows that nothing of it
// leaves the namespaces. Needs root; every namespace is removed on every
// path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/timer.h"
#include "core/text/settings.h"
#include "multi/net/net_core.h"
#include "platform/win/clock.h"
#include "tests/multi/net/net_namespaces.h"

namespace {

using netns::Capture;
using netns::Lan;
using netns::Node;
using netns::Shell;

std::string ListLine(const NetList& list, int extra) {
  std::vector<std::string> names;
  for (int i = 0; i < list.count; ++i)
    names.push_back(std::string(list.lines[i].text) + (extra ? ":" + std::to_string(list.lines[i].info.extra) : ""));
  std::sort(names.begin(), names.end());
  std::string line;
  for (const std::string& n : names) line += (line.empty() ? "" : " ") + n;
  return line.empty() ? "-" : line;
}

// The child's life: join the namespace, start the transport, host or
// browse, and answer commands:
//   q  the list of games found ("Ace:18 Bob:18", or "-")
//   e  the clock moves on 19 s (75 s + 1 for IPX/SPX); expired lines go
//   a  the host announces its game at the next tick
//   w  the host closes its game (withdrawal) and the child ends
[[noreturn]] void NodeMain(const std::string& ns, int transport, const char* hostCallsign, int command, int answer) {
  if (!netns::EnterNamespace(ns)) _exit(3);
  // A clock of the test's own, one second after the start.
  InjectClock(1000, 1000000);
  InitTimer();
  AdvanceInjectedCounter(1000);
  Settings.CallSign[0] = 0;
  std::snprintf(Settings.TCPBroadcastAddress, sizeof Settings.TCPBroadcastAddress, "default");
  std::snprintf(Settings.TCPPort, sizeof Settings.TCPPort, "default");
  bool host = hostCallsign != nullptr;
  int started = transport == NetTransportIpx ? NetStartLan(host) : NetStartInternet(host);
  if (!started) _exit(4);
  if (host && host_open_advert(hostCallsign, "VRN") < 0) _exit(5);
  netns::CommandReader commands(command);
  NetList list{};
  int ownSeen = 0;
  for (;;) {
    net_pump(10);
    NetDrainEvents(&list, [](void* context, const NetEvent* e) {
      if (e->code == NetEventGameFound) NetUpdatePlayerList(static_cast<NetList*>(context), e);
    });
    for (int i = 0; i < list.count; ++i)
      if (host && std::strcmp(list.lines[i].info.callsign, hostCallsign) == 0) ownSeen = 1;
    std::string text;
    if (!commands.Next(&text) || text.empty()) continue;
    char c = text[0];
    std::string line;
    if (c == 'q') {
      line = ListLine(list, 1) + (ownSeen ? " OWN" : "");
    } else if (c == 'e') {
      AdvanceInjectedCounter(transport == NetTransportIpx ? 76000 : 19000);
      NetListDropExpired(&list, NetNow());
      line = ListLine(list, 0);
    } else if (c == 'a') {
      host_advert_now();
      line = "ok";
    } else if (c == 'w') {
      NetCloseInterface();
      NetStopConnection();
      _exit(0);
    }
    netns::Answer(answer, line);
  }
}

bool StartNode(Node* node, const std::string& ns, int transport, const char* hostCallsign) {
  return netns::StartNode(node, [&](int command, int answer) { NodeMain(ns, transport, hostCallsign, command, answer); });
}

class DiscoveryInNamespaces : public ::testing::TestWithParam<int> {};

TEST_P(DiscoveryInNamespaces, FourNodesFindTheGamesAndForgetThem) {
  NETNS_REQUIRE("game discovery over broadcast");
  int transport = GetParam();
  std::string ttl = transport == NetTransportIpx ? "75" : "18";

  Capture capture(77);
  ASSERT_GE(capture.fd, 0);
  ASSERT_TRUE(capture.Live()) << "the capture sees nothing";

  Lan lan(4, "vhnet", 77);
  ASSERT_TRUE(lan.ok) << "could not make the namespaces";
  Node nodes[4];
  ASSERT_TRUE(StartNode(&nodes[0], lan.Node(0), transport, "Ace"));
  ASSERT_TRUE(StartNode(&nodes[1], lan.Node(1), transport, "Bob"));
  // Each host hears the other's announcement, never its own (the clocks
  // stand still, so the test asks for each announcement).
  std::string last;
  auto hears = [&](int listener, int speaker, const std::string& want) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
      nodes[speaker].Ask('a');
      last = nodes[listener].Ask('q');
      if (last == want) return true;
      usleep(50000);
    }
    return false;
  };
  EXPECT_TRUE(hears(0, 1, "Bob:" + ttl)) << last;
  EXPECT_TRUE(hears(1, 0, "Ace:" + ttl)) << last;
  // The browsers start later: their queries are answered directly.
  ASSERT_TRUE(StartNode(&nodes[2], lan.Node(2), transport, nullptr));
  ASSERT_TRUE(StartNode(&nodes[3], lan.Node(3), transport, nullptr));
  for (int b = 2; b < 4; ++b) EXPECT_TRUE(nodes[b].AskUntil('q', "Ace:" + ttl + " Bob:" + ttl, &last)) << last;

  // Ace closes its game: the withdrawal removes it at once.
  nodes[0].Send('w');
  nodes[0].Stop(false);
  for (int b = 2; b < 4; ++b) EXPECT_TRUE(nodes[b].AskUntil('q', "Bob:" + ttl, &last)) << last;
  // Bob's machine vanishes without a word: its line expires after its time
  // to live (the browsers' clocks are moved on past it).
  nodes[1].Stop(true);
  for (int b = 2; b < 4; ++b) EXPECT_EQ(nodes[b].Ask('e'), "-");

  for (int b = 2; b < 4; ++b) {
    nodes[b].Send('w');
    nodes[b].Stop(false);
  }
  EXPECT_EQ(capture.CountOurs(), 0) << "discovery traffic reached the test's own namespace";
}

INSTANTIATE_TEST_SUITE_P(Transports, DiscoveryInNamespaces, ::testing::Values(NetTransportTcp, NetTransportIpx),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == NetTransportIpx ? std::string("IpxOverUdp") : std::string("TcpUdp");
                         });

}  // namespace
