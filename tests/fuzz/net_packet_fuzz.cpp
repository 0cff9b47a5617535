// Feeds bytes to the network core's readers of outside input: as the stream
// of a player's game connection (split into packets, then taken out as game
// bytes, chat lines on the way), through the packet checks, as a discovery
// datagram (service advertising entries, tags) and as an event for a list of
// found games.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "multi/net/net_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The stream, fed in pieces of at most 700 bytes.
  NetSession.ownSlot = -1;
  NetAddress none{};
  NetPlayer* p = net_add_remote_player(1, &none, "fuzz", 0);
  if (p) {
    size_t fed = 0;
    uint8_t out[512];
    for (int round = 0; round < 10000 && (fed < size || p->queueCount); ++round) {
      uint64_t free = NetRingSize + p->receiveRead - p->receiveWritten;
      size_t n = size - fed < 700 ? size - fed : 700;
      if (n > free) n = static_cast<size_t>(free);
      for (size_t i = 0; i < n; ++i) p->receiveRing[(p->receiveWritten + i) % NetRingSize] = data[fed + i];
      p->receiveWritten += n;
      fed += n;
      net_stream_split(p, 0, 0);
      int before = p->queueCount;
      net_peek(1);
      net_receive(1, out, static_cast<int>(sizeof out), round & 1);
      if (!n && p->queueCount == before && !p->queueContinue) break;  // a violation: the stream stops
      if (!n && !p->queueCount) break;
    }
    net_free_player(1);
  }
  sock_close_deferred();

  // Every packet boundary the header words give.
  for (size_t at = 0; at + 4 <= size;) {
    int length = pkt_length(data + at);
    int whole = length >= 4 && static_cast<size_t>(length) <= size - at ? length : static_cast<int>(size - at);
    if (pkt_check(data + at, whole)) {
      int type = pkt_type(data + at);
      PktPlayerEntry entry;
      if (type == PktPlayerAdded || type == PktPlayerRemoved || type == PktPeerIntro || type == PktPlayerInfo)
        pkt_read_player_record(data + at, &entry);
      if (type == PktPlayerList || type == PktRoster)
        for (int i = 0; i < pkt_read_u16(data + at + 4); ++i) pkt_read_list_entry(data + at, i, &entry);
      if (type == PktSessionDesc) {
        NetSessionDescription d;
        pkt_read_session_desc(data + at, &d, nullptr);
      }
    }
    at += static_cast<size_t>(whole);
  }

  // A discovery datagram.
  uint8_t message[UdpDiscoverySize];
  int length = 0, cursor = -1;
  NetAddress sender{};
  int count = 0;
  while (count < 64 && sap_unwrap(data, static_cast<int>(size < NetMaxPacket ? size : NetMaxPacket), message, &length,
                                  &sender, &cursor))
    ++count;
  NetTag tag;
  net_parse_tag(reinterpret_cast<const char*>(data), size < NetTagSize ? size : NetTagSize, &tag);

  // An event for the list of found games.
  NetEvent event{};
  if (size) std::memcpy(&event, data, size < sizeof event ? size : sizeof event);
  NetList list{};
  NetUpdatePlayerList(&list, &event);
  NetUpdatePlayerList(&list, &event);
  return 0;
}
