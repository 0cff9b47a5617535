// A joiner linking up with another player at START who accepts the
// connection but never answers: the link is retried four times, each after
// 4 s without an answer, and then given up: the joiner tells the host and
// leaves the game instead of waiting for ever. On 127.0.0.1, with a clock of
// the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/base/timer.h"
#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "multi/net/net_transport.h"
#include "platform/net/net_system.h"
#include "platform/win/clock.h"

namespace {

std::vector<NetEvent> Events;
int Record(int code, int argument, const void* data) {
  NetEvent e{};
  e.code = static_cast<uint16_t>(code);
  e.argument = static_cast<uint16_t>(argument);
  std::memcpy(e.data, data, NetEventDataSize);
  Events.push_back(e);
  return 1;
}

bool PumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) net_pump(10);
  return done();
}

TEST(JoinerRetries, ALinkWithoutAnswerIsRetriedFourTimesThenGivenUp) {
  InjectClock(1000, 1000000);
  InitTimer();
  Events.clear();
  NetSessionParams params{};
  params.transport = NetTransportTcp;
  ASSERT_EQ(NetOpenInterface(&params, Record), 1);
  // The silent player: a listener on 127.0.0.1 that accepts and says nothing.
  int silent = NetSysSocket(NetSysFamilyInet, NetSysStream, NetSysProtoTcp);
  NetSysAddr at{};
  at.inet.family = NetSysFamilyInet;
  at.inet.address[0] = 127;
  at.inet.address[3] = 1;
  int size = sizeof at;
  ASSERT_EQ(NetSysBind(silent, &at, NetSysInetAddrSize), 0);
  ASSERT_EQ(NetSysListen(silent, 8), 0);
  ASSERT_EQ(NetSysGetSockName(silent, &at, &size), 0);
  NetSysSetNonBlocking(silent, 1);
  TcpGamePort = static_cast<uint16_t>(at.inet.port >> 8 | at.inet.port << 8);

  // The connection to the host (no system socket behind it) and its roster:
  // the host in slot 0, this machine in 1, the silent player in 2.
  ASSERT_EQ(sock_add(7001, slave_socket_event, NetKindData), 1);
  NetSocketEntry* host = sock_find(7001);
  host->closeHook = [](int) {};
  host->peer = NetAddressFromIp(0x0A000001, 0);
  ASSERT_NE(net_add_player(host, 0, "Host", 256), nullptr);
  NetSession.hostSlot = 0;
  std::snprintf(NetSession.ownCallsign, sizeof NetSession.ownCallsign, "Me");
  PktPlayerEntry roster[3] = {{0, NetAddressFromIp(0x0A000001, 0), 256, "Host"},
                              {1, NetAddressFromIp(0x0A000002, 0), 256, "Me"},
                              {2, NetAddressFromIp(0x7F000001, 0), 256, "Silent"}};
  uint8_t packet[8 + 48 * 3];
  pkt_build_player_list(packet, PktRoster, 0, roster, 3);
  slave_dispatch_packet(packet, host);
  ASSERT_EQ(NetSession.ownSlot, 1);
  NetPlayer* peer = net_player(2);
  ASSERT_NE(peer, nullptr);
  ASSERT_TRUE(net_task_enabled(2));

  std::vector<int> accepted;
  auto accept = [&] {
    NetSysAddr from{};
    int n = sizeof from;
    int s = NetSysAccept(silent, &from, &n);
    if (s >= 0) accepted.push_back(s);
  };
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Connected (the listener takes it), then 4 s without an answer.
    ASSERT_TRUE(PumpUntil([&] {
      accept();
      NetSocketEntry* e = sock_find(net_player(2) ? net_player(2)->socket : -1);
      return e && e->kind == NetKindData && static_cast<int>(accepted.size()) == attempt + 1;
    })) << "attempt " << attempt;
    NetSocketEntry* e = sock_find(net_player(2)->socket);
    EXPECT_EQ(e->retriesLeft, 4 - attempt);
    int before = e->socket;
    AdvanceInjectedCounter(3999);
    slave_retry_task();
    EXPECT_EQ(e->socket, before) << "not before 4 s";
    AdvanceInjectedCounter(2);
    slave_retry_task();
    if (attempt < 4) {
      EXPECT_NE(net_player(2), nullptr);
      EXPECT_EQ(e->kind, NetKindConnecting) << "connecting again";
    }
  }
  // Given up: the peer and the host connection are gone, each reported.
  EXPECT_EQ(net_player(2), nullptr);
  EXPECT_EQ(net_player(0), nullptr);
  int lost = 0;
  for (const NetEvent& e : Events) lost += e.code == NetEventLost;
  EXPECT_EQ(lost, 2);
  for (int s : accepted) NetSysClose(s);
  NetSysClose(silent);
  TcpGamePort = TcpDefaultPort;
  NetCloseInterface();
}

}  // namespace
