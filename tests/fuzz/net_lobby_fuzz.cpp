// Feeds packets to the lobby dispatchers of both sides of a session: the
// host's (join requests, readies, info words, queries, chat) and the
// joiner's (acceptance, announcements, introductions, the roster, flags,
// settings). The connections are entries of the socket table with no
// system socket behind them; whatever the packets claim, the session's
// tables must stay in bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"

namespace {

NetSocketEntry* Connection(int socket, NetSocketHandler handler, int role) {
  if (!sock_add(socket, handler, NetKindData)) return nullptr;
  NetSocketEntry* e = sock_find(socket);
  e->closeHook = [](int) {};
  e->role = role;
  e->peer = NetAddressFromIp(0x0A000002, 4000);
  e->addressKnown = 1;
  e->challenged = 1;
  return e;
}

void Reset() {
  sock_close_all();
  net_free_players();
  NetSession.ownSlot = NetSession.hostSlot = -1;
  NetSession.playerCount = NetSession.playerHighWater = NetSession.readyCount = 0;
  NetSession.gameStarted = NetSession.startUnderway = 0;
  NetSession.connectedMask = NetSession.waitingMask = 0;
  NetSession.rosterHolder = -1;
  std::memset(NetSession.announced, 0, sizeof NetSession.announced);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int side = 0; side < 2; ++side) {
    Reset();
    NetSession.hosting = side == 0;
    if (side == 0) {
      NetSession.ownSlot = NetSession.hostSlot = 0;
      NetAddress own = NetAddressFromIp(0x0A000001, 0);
      net_add_remote_player(0, &own, "Host", 256);
    }
    // Three connections: to the host (or from a joiner), and two more.
    NetSocketHandler handler = side == 0 ? host_socket_event : slave_socket_event;
    NetSocketEntry* entries[3] = {Connection(9001, handler, side == 0 ? 0 : 1), Connection(9002, handler, 2),
                                  Connection(9003, handler, 0)};
    int turn = 0;
    for (size_t at = 0; at + 4 <= size; ++turn) {
      int length = pkt_length(data + at);
      int whole = length >= 4 && static_cast<size_t>(length) <= size - at ? length : static_cast<int>(size - at);
      NetSocketEntry* e = entries[turn % 3];
      // The reader hands on only packets that fit their layout.
      if (e && e->inUse && pkt_check(data + at, whole)) {
        uint8_t packet[NetMaxPacket];
        std::memcpy(packet, data + at, static_cast<size_t>(whole));
        if (side == 0)
          host_dispatch_packet(packet, e);
        else
          slave_dispatch_packet(packet, e);
      }
      sock_close_deferred();
      at += static_cast<size_t>(whole);
    }
  }
  Reset();
  NetSession.hosting = 0;
  return 0;
}
