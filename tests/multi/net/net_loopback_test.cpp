// Two players joined by a real TCP connection on 127.0.0.1 inside one
// process: game data through send, receive and peek; batching, ring wrap,
// whole frames; framing violations closing the connection.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/base/net_interface.h"
#include "core/world/entity_services.h"
#include "core/world/world_events.h"
#include "multi/net_session.h"
#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "multi/net/net_transport.h"
#include "platform/net/net_system.h"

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

// Pumps until the condition holds; a generous deadline for a loaded machine.
bool PumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) net_pump(10);
  return done();
}

std::vector<int> LobbyTypes;
void LobbyHandler(int socket, uint32_t event, int, NetSocketEntry* entry) {
  if (event != NetSysEvRead) return;
  uint8_t packet[NetMaxPacket];
  int r = pkt_sock_read(packet, socket, entry);
  if (r == 1) LobbyTypes.push_back(pkt_type(packet));
  if (r == 0) sock_close(socket);
}

// A listening TCP socket on 127.0.0.1 at a port the system picks.
int LoopbackListener(NetSysAddr* bound) {
  int listener = NetSysSocket(NetSysFamilyInet, NetSysStream, NetSysProtoTcp);
  NetSysAddr at{};
  at.inet.family = NetSysFamilyInet;
  at.inet.address[0] = 127;
  at.inet.address[3] = 1;
  int size = sizeof at;
  if (NetSysBind(listener, &at, NetSysInetAddrSize) != 0 || NetSysListen(listener, 5) != 0 ||
      NetSysGetSockName(listener, bound, &size) != 0)
    return -1;
  return listener;
}

class Loopback : public ::testing::Test {
 protected:
  int a = -1, b = -1;  // slot 1 holds a, slot 2 holds b: the two ends

  void SetUp() override {
    Events.clear();
    NetSessionParams params{};
    params.transport = NetTransportTcp;
    ASSERT_EQ(NetOpenInterface(&params, Record), 1);
    NetSession.ownSlot = 0;
    NetSysAddr bound{};
    int listener = LoopbackListener(&bound);
    ASSERT_GE(listener, 0);
    int size = 0;
    a = NetSysSocket(NetSysFamilyInet, NetSysStream, NetSysProtoTcp);
    NetSysSetNonBlocking(a, 1);
    int r = NetSysConnect(a, &bound, NetSysInetAddrSize);
    ASSERT_TRUE(r == 0 || NetSysLastError() == NetSysErrWouldBlock);
    NetSysAddr peer{};
    size = sizeof peer;
    for (int i = 0; i < 500 && b < 0; ++i) {
      b = NetSysAccept(listener, &peer, &size);
      if (b < 0) net_pump(10);
    }
    ASSERT_GE(b, 0);
    NetSysClose(listener);
    NetSysSetNonBlocking(b, 1);
    Bind(a, 1, "Able");
    Bind(b, 2, "Baker");
  }

  void Bind(int s, int slot, const char* callsign) {
    ASSERT_EQ(sock_add(s, net_game_socket_event, NetKindData), 1);
    NetSocketEntry* e = sock_find(s);
    e->peer = NetAddressFromIp(0x7F000001, 0);
    ASSERT_NE(net_add_player(e, slot, callsign, 0), nullptr);
    set_wsaselect(s);
  }

  void TearDown() override { NetCloseInterface(); }

  // Pumps until `n` game bytes wait for slot 2.
  bool WaitBytes(int n) {
    return PumpUntil([&] {
      std::vector<uint8_t> probe(static_cast<size_t>(n));
      uint64_t sum = 0;
      NetPlayer* p = net_player(2);
      if (!p) return true;
      for (int i = 0, at = p->queueHead; i < p->queueCount; ++i, at = (at + 1) % NetQueueCapacity)
        if (p->queue[at].kind == 1) sum += p->queue[at].gameLeft;
      return sum >= static_cast<uint64_t>(n);
    });
  }
};

TEST_F(Loopback, GameDataThroughSendReceiveAndPeek) {
  const uint8_t frame[12] = {12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  EXPECT_EQ(TheNetInterface.sendTo(1, frame, 12, 0), 12);
  EXPECT_EQ(TheNetInterface.peek(2), -1);  // batched: nothing sent before the flush
  EXPECT_EQ(TheNetInterface.flushTo(1), 1);
  ASSERT_TRUE(WaitBytes(12));
  uint32_t waiting = 0;
  TheNetInterface.getMasks(nullptr, &waiting);
  EXPECT_EQ(waiting, 1u << 2);
  EXPECT_EQ(TheNetInterface.peek(2), 12);
  uint8_t got[16] = {};
  EXPECT_EQ(TheNetInterface.receive(2, got, 13, 1), 0);  // 12 wait, 13 asked: nothing taken
  EXPECT_EQ(TheNetInterface.receive(2, got, 12, 1), 12);
  EXPECT_EQ(std::memcmp(got, frame, 12), 0);
  EXPECT_EQ(TheNetInterface.peek(2), -1);
  TheNetInterface.getMasks(nullptr, &waiting);
  EXPECT_EQ(waiting, 0u);
  EXPECT_EQ(TheNetInterface.sendTo(5, frame, 12, 0), -1);
  EXPECT_EQ(TheNetInterface.receive(6, got, 1, 0), -1);

  NetPlayerList list;
  ASSERT_EQ(NetGetPlayerList(&list), 1);
  EXPECT_STREQ(list.names[2], "Baker");
  EXPECT_EQ(list.presentMask, (1u << 1) | (1u << 2));
  EXPECT_EQ(list.playerCount, 2);
}

TEST_F(Loopback, BatchesIntoFullPacketsAndWrapsTheRing) {
  // 1025 bytes: one full packet goes at once, one byte waits.
  std::vector<uint8_t> data(200000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  EXPECT_EQ(net_send_to(1, data.data(), 1025, 0), 1025);
  EXPECT_EQ(net_player(1)->pendingCount, 1);
  // More than the 64 KB rings hold: the stream crosses the end of both
  // rings many times and comes out unchanged.
  size_t sent = 1025, received = 0;
  std::vector<uint8_t> out(data.size());
  while (received < data.size()) {
    if (sent < data.size()) {
      int n = static_cast<int>(std::min<size_t>(700, data.size() - sent));
      int took = net_send_to(1, data.data() + sent, n, 0);
      ASSERT_GE(took, 0);
      ASSERT_TRUE(took == 0 || took == n);  // whole or nothing
      sent += static_cast<size_t>(took);
      if (sent == data.size()) net_flush_to(1);
    }
    net_pump(sent == data.size() ? 10 : 0);
    int got = net_receive(2, out.data() + received, static_cast<int>(out.size() - received), 0);
    ASSERT_GE(got, 0);
    received += static_cast<size_t>(got);
    ASSERT_NE(net_player(2), nullptr);
  }
  EXPECT_EQ(out, data);
  EXPECT_GT(net_player(1)->sendWritten + net_player(2)->receiveWritten, 2u * NetRingSize);
}

TEST_F(Loopback, AFrameIsTakenWholeOrNotAtAll) {
  // The receiver stops reading: the system's buffers fill, then the ring.
  NetSysAsyncSelect(b, 0);
  std::vector<uint8_t> frame(700);
  std::vector<uint8_t> stream;
  uint8_t counter = 0;
  int refused = 0;
  for (int i = 0; i < 200000 && refused < 3; ++i) {
    for (uint8_t& byte : frame) byte = counter++;
    int pending = net_player(1)->pendingCount;
    int took = net_send_to(1, frame.data(), static_cast<int>(frame.size()), 0);
    ASSERT_TRUE(took == 0 || took == 700) << took;
    if (took == 0) {
      EXPECT_EQ(net_player(1)->pendingCount, pending);  // nothing of it was taken
      counter = static_cast<uint8_t>(counter - 700);
      ++refused;
      net_pump(0);
      continue;
    }
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  ASSERT_EQ(refused, 3);
  // Reading again, the receiver gets every accepted frame, in step.
  set_wsaselect(b);
  net_flush_to(1);
  std::vector<uint8_t> out(stream.size());
  size_t received = 0;
  for (int i = 0; i < 100000 && received < out.size(); ++i) {
    net_pump(received ? 0 : 10);
    net_flush_to(1);
    int got = net_receive(2, out.data() + received, static_cast<int>(out.size() - received), 0);
    ASSERT_GE(got, 0);
    received += static_cast<size_t>(got);
  }
  ASSERT_EQ(received, stream.size()) << net_player(1)->sendWritten - net_player(1)->sendSent << " unsent, pending "
                                     << net_player(1)->pendingCount << ", queued " << net_player(2)->queueCount;
  size_t bad = 0;
  while (bad < out.size() && out[bad] == stream[bad]) ++bad;
  EXPECT_EQ(bad, out.size()) << "first difference";
}

// The world-event layer's frames travel through the slots the program
// installs: many small frames batched into packets come out whole, in order,
// with their sender; a frame whose length byte cannot start a frame drops
// the player whose stream lost step.
TEST_F(Loopback, WorldEventFramesThroughTheInstalledSlots) {
  WorldEventServices savedEvents = WorldEventHooks;
  auto savedNetworkGame = EntityHooks.isNetworkGame;
  InstallNetworkServices(nullptr);
  EntityHooks.isNetworkGame = [] { return 1; };
  MemoryPool* savedPool = Pools::SimNoFree;
  Pools::SimNoFree = CreateMemoryPool(0);
  CreateWorldEventQueues();
  for (int32_t i = 0; i < 150; ++i) {
    int32_t payload[2] = {i, -i};
    ASSERT_EQ(PostWorldEvent(8, EventEntityEffect, payload, 1), 1);
  }
  net_flush_all();
  std::vector<int32_t> seen;
  ASSERT_TRUE(PumpUntil([&] {
    PollNetworkEvents();
    WorldEvent e;
    while (ReadWorldEvent(0, &e)) {
      EXPECT_EQ(e.code, EventEntityEffect);
      EXPECT_EQ(e.origin, 2);
      seen.push_back(EventWord(e.payload, 0));
    }
    return seen.size() >= 150;
  })) << seen.size() << " seen";
  for (int32_t i = 0; i < 150; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], i);

  const uint8_t broken[7] = {5, 0, 7, 0, 3, 0, 0};  // game data: a frame of length 3
  NetSysSend(a, broken, sizeof broken);
  EXPECT_TRUE(PumpUntil([] {
    PollNetworkEvents();
    return net_player(2) == nullptr;
  }));
  DestroyWorldEventQueues();
  FreePool(Pools::SimNoFree);
  Pools::SimNoFree = savedPool;
  WorldEventHooks = savedEvents;
  EntityHooks.isNetworkGame = savedNetworkGame;
}

// Finished chat lines are taken from the host's stream only (slot 2 reads
// what slot 1 sends): a joiner never shows a line another peer wrote.
TEST_F(Loopback, ChatLinesInTheStreamBecomeEvents) {
  uint8_t packet[600];
  std::string longLine(600, 'c');
  int n = pkt_build_text(packet, PktChat, longLine.c_str());
  EXPECT_EQ(n, 4 + 511 + 1);
  const uint8_t frame[10] = {10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int host : {3, 2}) {
    Events.clear();
    NetSession.hostSlot = host;
    ASSERT_EQ(pkt_send(packet, 1), 1);
    net_send_to(1, frame, 10, 0);
    net_flush_to(1);
    ASSERT_TRUE(WaitBytes(10));
    EXPECT_EQ(net_peek(2), 10);  // the chat line ahead of the frame is handled on the way
    uint8_t got[10];
    EXPECT_EQ(net_receive(2, got, 10, 1), 10);
    bool chat = false;
    for (const NetEvent& e : Events)
      if (e.code == NetEventChat) {
        chat = true;
        EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(e.data)), 511u);
      }
    EXPECT_EQ(chat, host == 2) << "host slot " << host;
  }
  NetSession.hostSlot = -1;
}

// Raw bytes from the peer whose framing is broken close the connection and
// report the player's removal; nothing is read out of bounds.
TEST_F(Loopback, FramingViolationsCloseTheConnection) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"length 32767", {5, 0, 0xFF, 0x7F}},
      {"length 2", {5, 0, 2, 0}},
      {"game data of 1025 bytes", {5, 0, 0x05, 0x04}},
      {"length 2000", {22, 0, 0xD0, 0x07}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!net_player(2)) {
      TearDown();
      b = -1;
      SetUp();
    }
    Events.clear();
    ASSERT_EQ(NetSysSend(a, c.bytes.data(), static_cast<int>(c.bytes.size())), static_cast<int>(c.bytes.size()));
    EXPECT_TRUE(PumpUntil([] { return net_player(2) == nullptr; }));
    ASSERT_FALSE(Events.empty());
    EXPECT_EQ(Events.back().code, NetEventPlayerEntry);
    EXPECT_EQ(Events.back().argument, 1);
    EXPECT_STREQ(reinterpret_cast<const NetPlayerInfo*>(Events.back().data)->callsign, "Baker");
  }
}

TEST_F(Loopback, LobbyReaderDeliversWholePacketsAndRefusesBadOnes) {
  // Slot 2's socket is read a packet at a time, as in the lobby.
  NetSocketEntry* e = sock_find(b);
  LobbyTypes.clear();
  sock_set_handler(e, LobbyHandler, NetKindData);
  uint8_t p[200];
  int n = pkt_build_join_accept(p, 0, 256, 0, "Host");
  // In three pieces, with pumps between.
  NetSysSend(a, p, 3);
  net_pump(20);
  NetSysSend(a, p + 3, 40);
  net_pump(20);
  NetSysSend(a, p + 43, n - 43);
  ASSERT_TRUE(PumpUntil([] { return !LobbyTypes.empty(); }));
  EXPECT_EQ(LobbyTypes[0], PktJoinAccepted);
  // A record naming slot 9 is refused and the connection closed.
  PktPlayerEntry bad{9, {}, 0, "x"};
  n = pkt_build_player_record(p, PktPlayerAdded, &bad);
  NetSysSend(a, p, n);
  EXPECT_TRUE(PumpUntil([&] { return sock_find(b) == nullptr; }));
  EXPECT_EQ(LobbyTypes.size(), 1u);
  EXPECT_STRNE(net_last_error(), "");
}

TEST(NetSocketTable, SixtyFifthEntryFailsAndAClosedOneIsReused) {
  NetSessionParams params{};
  params.transport = NetTransportTcp;
  ASSERT_EQ(NetOpenInterface(&params, Record), 1);
  std::vector<int> sockets;
  for (int i = 0; i < NetSocketTableSize; ++i) {
    int s = NetSysSocket(NetSysFamilyInet, NetSysDatagram, NetSysProtoUdp);
    ASSERT_GE(s, 0);
    ASSERT_EQ(sock_add(s, nullptr, NetKindQuiet), 1);
    sockets.push_back(s);
  }
  int extra = NetSysSocket(NetSysFamilyInet, NetSysDatagram, NetSysProtoUdp);
  EXPECT_EQ(sock_add(extra, nullptr, NetKindQuiet), 0);
  NetSocketEntry* third = sock_find(sockets[2]);
  sock_close(sockets[2]);
  EXPECT_EQ(sock_find(sockets[2]), nullptr);
  EXPECT_EQ(sock_add(extra, nullptr, NetKindQuiet), 1);
  EXPECT_EQ(sock_find(extra), third);
  // A notice for a closed socket does nothing.
  EXPECT_EQ(net_handle_message(nullptr, 1025, static_cast<uintptr_t>(sockets[2]), 1), 0);
  NetCloseInterface();
  EXPECT_EQ(NetSocketsInUse, 0);
  EXPECT_EQ(TheNetInterface.sendTo, nullptr);
  // Closing again finds nothing to do.
  NetCloseInterface();
}

TEST(NetInterfaceTable, UnknownTransportFillsOnlyTheSettingsSlots) {
  NetSessionParams params{};
  params.transport = 3;
  EXPECT_EQ(NetOpenInterface(&params, Record), 0);
  EXPECT_EQ(TheNetInterface.sendTo, nullptr);
  ASSERT_NE(TheNetInterface.getSettings, nullptr);
  NetSettings s{};
  TheNetInterface.getSettings(&s);
  EXPECT_EQ(s.timerPeriod, 100);
  s.timerPeriod = 60;
  TheNetInterface.setSettings(&s);
  NetSettings back{};
  TheNetInterface.getSettings(&back);
  EXPECT_EQ(back.timerPeriod, 60);
  NetCloseInterface();
  EXPECT_EQ(TheNetInterface.getSettings, nullptr);
}

TEST(NetPings, AStrayAnswerDividesByNothing) {
  NetSessionParams params{};
  params.transport = NetTransportTcp;
  ASSERT_EQ(NetOpenInterface(&params, Record), 1);
  NetAddress own{};
  ASSERT_NE(net_add_remote_player(3, &own, "x", 0), nullptr);
  uint8_t answer[12];
  pkt_build_header(answer, PktPingAnswer);
  EXPECT_EQ(pkt_ping_result(answer, 3), 0);
  EXPECT_EQ(net_player(3)->averagePing, 0);
  NetCloseInterface();
}

}  // namespace

namespace {

void AcceptHandler(int socket, uint32_t event, int, NetSocketEntry*) {
  if (event == NetSysEvAccept) sock_accept(socket, net_game_socket_event);
}

int ConnectTo(const NetSysAddr& address) {
  int s = NetSysSocket(NetSysFamilyInet, NetSysStream, NetSysProtoTcp);
  NetSysSetNonBlocking(s, 1);
  NetSysConnect(s, &address, NetSysInetAddrSize);
  return s;
}

// Reads what the other end sent until it closed: the bytes, or "open" when
// it did not close within the deadline.
std::string ReadToClose(int s) {
  std::string got;
  for (int i = 0; i < 1000; ++i) {
    char buffer[64];
    int n = NetSysRecv(s, buffer, sizeof buffer);
    if (n == 0) return got;
    if (n > 0) got.append(buffer, static_cast<size_t>(n));
    if (n < 0 && NetSysLastError() != NetSysErrWouldBlock) return got;
    net_pump(10);
  }
  return "open";
}

// Machines behind one address (a shared router) differ in their ports and
// are kept apart; only the same address and port is the same connection
// again: without a player the newer replaces it, with one both are refused
// with code 5 and closed.
TEST(NetSocketTable, ConnectionsAreToldApartByAddressAndPort) {
  Events.clear();
  NetSessionParams params{};
  params.transport = NetTransportTcp;
  ASSERT_EQ(NetOpenInterface(&params, Record), 1);
  NetSysAddr at{};
  int listener = LoopbackListener(&at);
  ASSERT_GE(listener, 0);
  NetSysSetNonBlocking(listener, 1);
  ASSERT_EQ(sock_add(listener, AcceptHandler, NetKindListening), 1);
  set_wsaselect(listener);

  int first = ConnectTo(at);
  ASSERT_TRUE(PumpUntil([] { return NetSocketsInUse == 2; }));
  int second = ConnectTo(at);
  ASSERT_TRUE(PumpUntil([] { return NetSocketsInUse == 3; })) << "127.0.0.1 twice: both kept";
  std::vector<NetSocketEntry*> accepted;
  for (int i = 0; i < NetSocketHighWater; ++i)
    if (NetSockets[i].inUse && NetSockets[i].socket != listener) accepted.push_back(&NetSockets[i]);
  ASSERT_EQ(accepted.size(), 2u);
  EXPECT_TRUE(net_address_equal(&accepted[0]->peer, &accepted[1]->peer));
  EXPECT_NE(accepted[0]->peer.port, accepted[1]->peer.port);

  // The same address and port again, while the first has a player.
  ASSERT_NE(net_add_player(accepted[0], 4, "Dog", 0), nullptr);
  accepted[1]->peer = accepted[0]->peer;
  EXPECT_EQ(sock_check_duplicate(accepted[1]), 0);
  const std::string refusal("\x0b\x00\x08\x00\x05\x00\x00\x00", 8);
  EXPECT_EQ(ReadToClose(first), refusal);
  EXPECT_EQ(ReadToClose(second), refusal);
  EXPECT_EQ(net_player(4), nullptr);
  EXPECT_EQ(NetSocketsInUse, 1);
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events.back().code, NetEventPlayerEntry);
  EXPECT_EQ(Events.back().argument, 1);
  NetSysClose(first);
  NetSysClose(second);
  NetCloseInterface();
}

}  // namespace
