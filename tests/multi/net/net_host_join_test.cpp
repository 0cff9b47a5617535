// The host's answer to join requests that carry a callsign already playing:
// from the same machine it is that machine asking again (its answer came
// late and it connected anew), which replaces the earlier connection; from
// another machine it is a second player of that name, refused with code 10.
// Each connection is a real one on 127.0.0.1: the host's end in the host's
// socket table under a peer address of the test's choosing, the other end
// read by the test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "multi/net/net_transport.h"
#include "platform/net/net_system.h"

namespace {

int Ignore(int, int, const void*) { return 1; }

struct Connection {
  int host = -1, joiner = -1;
};

class HostJoin : public ::testing::Test {
 protected:
  void SetUp() override {
    NetSessionParams params{};
    params.transport = NetTransportTcp;
    ASSERT_EQ(NetOpenInterface(&params, Ignore), 1);
    NetSession.hosting = 1;
    listener_ = NetSysSocket(NetSysFamilyInet, NetSysStream, NetSysProtoTcp);
    at_.inet.family = NetSysFamilyInet;
    at_.inet.address[0] = 127;
    at_.inet.address[3] = 1;
    int size = sizeof at_;
    ASSERT_EQ(NetSysBind(listener_, &at_, NetSysInetAddrSize), 0);
    ASSERT_EQ(NetSysListen(listener_, 8), 0);
    ASSERT_EQ(NetSysGetSockName(listener_, &at_, &size), 0);
  }
  void TearDown() override {
    NetCloseInterface();
    for (const Connection& c : connections_) NetSysClose(c.joiner);
    NetSysClose(listener_);
  }
  // A new connection from `ip` whose join request asks for `callsign`.
  Connection Join(uint32_t ip, uint16_t port, const char* callsign) {
    Connection c;
    c.joiner = NetSysSocket(NetSysFamilyInet, NetSysStream, NetSysProtoTcp);
    EXPECT_EQ(NetSysConnect(c.joiner, &at_, NetSysInetAddrSize), 0);
    NetSysAddr from{};
    int size = sizeof from;
    c.host = NetSysAccept(listener_, &from, &size);
    EXPECT_GE(c.host, 0);
    connections_.push_back(c);
    EXPECT_EQ(sock_add(c.host, host_socket_event, NetKindData), 1);
    NetSocketEntry* entry = sock_find(c.host);
    entry->peer = NetAddressFromIp(ip, port);
    uint8_t request[124];
    const NetAddress own = entry->peer;
    pkt_build_join_request(request, &own, 256, "VRN", "", callsign);
    host_dispatch_packet(request, entry);
    return c;
  }
  // The first packet the host sent on a connection (its type), and its
  // first field.
  static int FirstPacket(const Connection& c, int32_t* field) {
    uint8_t buffer[256] = {};
    NetSysSetNonBlocking(c.joiner, 1);
    const int n = NetSysRecv(c.joiner, buffer, sizeof buffer);
    if (n < 8) return -1;
    *field = pkt_read_i32(buffer + 4);
    return pkt_type(buffer);
  }
  static int PlayersNamed(const char* callsign, int* socket) {
    int n = 0;
    for (NetPlayer* p : NetSession.players)
      if (p && p->connected && std::strcmp(p->callsign, callsign) == 0) {
        ++n;
        *socket = p->socket;
      }
    return n;
  }
  std::vector<Connection> connections_;
  int listener_ = -1;
  NetSysAddr at_{};
};

TEST_F(HostJoin, ASecondJoinOfTheSameMachineReplacesItsFirstAndAnotherMachinesIsRefused) {
  const Connection first = Join(0x0A000002, 4000, "Jill");
  int socket = -1;
  ASSERT_EQ(PlayersNamed("Jill", &socket), 1);
  EXPECT_EQ(socket, first.host);

  // The same machine again, from another port: the retry is taken, the
  // earlier connection is gone.
  const Connection retry = Join(0x0A000002, 4001, "Jill");
  ASSERT_EQ(PlayersNamed("Jill", &socket), 1) << "one player of that name";
  EXPECT_EQ(socket, retry.host);
  EXPECT_EQ(sock_find(first.host), nullptr);
  int32_t field = 0;
  EXPECT_EQ(FirstPacket(retry, &field), PktJoinAccepted);

  // Another machine under the same callsign is refused, and the player
  // stays as it was.
  const Connection other = Join(0x0A000003, 4000, "Jill");
  EXPECT_EQ(FirstPacket(other, &field), PktRefusal);
  EXPECT_EQ(field, 10);
  EXPECT_EQ(sock_find(other.host), nullptr);
  ASSERT_EQ(PlayersNamed("Jill", &socket), 1);
  EXPECT_EQ(socket, retry.host);
}

}  // namespace
