// Players with their send and receive rings: sending (at once, or queued
// behind earlier data), batching game data into type-5 packets, reading a
// packet at a time in the lobby and a stream in the game, and handing the
// game bytes back out. Stream positions are 64-bit counts; a position
// stands at position mod 65536 in its ring.
#include <cstring>

#include "core/base/memory_pools.h"
#include "platform/win/clock.h"
#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "platform/net/net_system.h"

namespace {

// An error code of 0 counts as "try again", so a failed call that left no code does not cost the
// player the connection.
bool WouldBlock(int error) { return error == NetSysErrWouldBlock || error == 0; }

// The backlog is sendWritten - sendSent. With 100 bytes unsent in a 65536-byte ring, 65436 are
// free.
uint64_t SendFree(const NetPlayer* p) { return NetRingSize + p->sendSent - p->sendWritten; }

// Copies `n` bytes of the receive ring from stream position `at`.
void RingRead(const NetPlayer* p, uint64_t at, uint8_t* out, size_t n) {
  size_t offset = static_cast<size_t>(at % NetRingSize);
  // A range that runs past the end of the ring is copied in two parts: 10 bytes from offset 65530
  // are 6 up to the end and 4 from the start.
  size_t first = n < NetRingSize - offset ? n : NetRingSize - offset;
  std::memcpy(out, p->receiveRing + offset, first);
  if (n > first) std::memcpy(out + first, p->receiveRing, n - first);
}

// Framing violation on a player's connection: it is closed after the
// current notice.
void Violation(NetPlayer* p) {
  if (p->socket >= 0) sock_defer_close(p->socket);
}

// Drops the head message: the ring's read position moves past it.
void DropHead(NetPlayer* p) {
  // The queue must not be empty. Moving receiveRead is what gives ring space back to the socket
  // reader, so the message's bytes may be overwritten once more data is received.
  NetMessage& m = p->queue[p->queueHead];
  p->receiveRead = m.start + m.length;
  p->queueHead = (p->queueHead + 1) % NetQueueCapacity;
  --p->queueCount;
}

// A chat line or a host's announcement taken out of the stream.
void HandleOther(NetPlayer* p, const NetMessage& m) {
  uint8_t packet[NetMaxPacket];
  size_t n = static_cast<size_t>(m.length);
  RingRead(p, m.start, packet, n);
  // net_stream_split has looked only at the length word of most packets, so the layout is checked
  // here before the text is used. A packet that fails is dropped and the connection stays open.
  if (!pkt_check(packet, static_cast<int>(n))) return;
  int type = pkt_type(packet);
  if (type == PktChat) {
    // Finished lines come only from the host.
    if (!NetSession.hosting && p->slot == NetSession.hostSlot) net_notify(NetEventChat, packet + PktHeaderSize);
  } else if (type == PktChatToHost && NetSession.hosting) {
    net_host_relay_chat(p->slot, reinterpret_cast<const char*>(packet + PktHeaderSize));
  }
}

// Sends the pending game data as one type-5 packet.
int SendPending(int slot, NetPlayer* p) {
  // The pending buffer keeps its first 4 bytes free for the header, so the data gathered behind
  // them goes out without another copy.
  uint8_t* packet = p->pending;
  packet[0] = PktGameData;
  packet[1] = 0;
  pkt_set_length(packet, PktHeaderSize + p->pendingCount);
  if (!pkt_send(packet, slot)) {
    // Running the deferred closes may remove this player, so `p` is not touched afterwards, and
    // callers must look the slot up again before using their pointer.
    sock_close_deferred();
    return 0;
  }
  p->pendingCount = 0;
  return 1;
}

}  // namespace

// Out-of-range slots, such as -1, give null just like empty ones, so callers need a single test.
NetPlayer* net_player(int slot) {
  if (slot < 0 || slot >= NetMaxPlayers) return nullptr;
  return NetSession.players[slot];
}

int net_first_free_slot() {
  for (int i = 0; i < NetMaxPlayers; ++i)
    if (!NetSession.players[i]) return i;
  return -1;
}

namespace {
NetPlayer* NewPlayer(int slot, const char* callsign, int32_t info) {
  // An occupied slot is refused rather than replaced; the old player has to be freed first.
  if (slot < 0 || slot >= NetMaxPlayers || NetSession.players[slot]) return nullptr;
  if (!Pools::Network) Pools::Network = CreateMemoryPool(0);
  // Zeroed memory is the valid starting state: all stream positions, counts and queue indexes
  // begin at 0, and only the fields that differ are set below.
  auto* p = static_cast<NetPlayer*>(AllocBlock(Pools::Network, sizeof(NetPlayer), POOL_ZERO_INIT));
  if (!p) return nullptr;
  p->socket = -1;
  p->slot = slot;
  p->info = info;
  p->connected = 1;
  p->queueContinue = 1;
  // The limit of 29 characters matches what the 30-byte callsign fields of the packets can carry.
  if (callsign) std::snprintf(p->callsign, sizeof p->callsign, "%.29s", callsign);
  NetSession.players[slot] = p;
  if (slot + 1 > NetSession.playerHighWater) NetSession.playerHighWater = slot + 1;
  ++NetSession.playerCount;
  return p;
}
}  // namespace

// Ties the two sides together: the player knows its socket and the entry knows its slot, and
// pkt_drain_ring_sock relies on both agreeing. On failure the entry is left unchanged.
NetPlayer* net_add_player(NetSocketEntry* entry, int slot, const char* callsign, int32_t info) {
  if (!entry) return nullptr;
  NetPlayer* p = NewPlayer(slot, callsign, info);
  if (!p) return nullptr;
  p->socket = entry->socket;
  p->address = entry->peer;
  entry->playerSlot = slot;
  entry->state = 1;
  NetSession.connectedMask |= 1u << slot;
  return p;
}

// Adds a player without a link of our own to it. The socket stays -1 and the connectedMask bit
// stays clear, so the broadcast loops pass it by and pkt_send refuses it.
NetPlayer* net_add_remote_player(int slot, const NetAddress* address, const char* callsign, int32_t info) {
  NetPlayer* p = NewPlayer(slot, callsign, info);
  if (!p) return nullptr;
  if (address) p->address = *address;
  p->ready = p->accepted = 1;
  ++NetSession.readyCount;
  return p;
}

// Forgets the player but does not close its socket. Every NetPlayer pointer for this slot is
// invalid afterwards, which is why callers ask net_player again after anything that may end a
// connection.
void net_free_player(int slot) {
  NetPlayer* p = net_player(slot);
  if (!p) return;
  NetSession.players[slot] = nullptr;
  NetSession.connectedMask &= ~(1u << slot);
  NetSession.waitingMask &= ~(1u << slot);
  if (NetSession.playerCount > 0) --NetSession.playerCount;
  FreeBlock(p);
}

void net_free_players() {
  for (int i = 0; i < NetMaxPlayers; ++i) net_free_player(i);
  NetSession.playerCount = 0;
}

void net_player_info(const NetPlayer* p, NetPlayerInfo* out) {
  std::memset(out, 0, sizeof *out);
  out->address = p->address;
  out->info = p->info;
  std::snprintf(out->callsign, sizeof out->callsign, "%s", p->callsign);
}

// Takes all the bytes or none. They need not form a whole packet, since pkt_send also passes the
// unsent tail of one. Nothing new is sent here; the bytes leave with a later pkt_drain_ring.
int pkt_queue(NetPlayer* p, const uint8_t* bytes, int length) {
  if (length < 0) return 0;
  p->sendBusy = 1;
  if (SendFree(p) < static_cast<uint64_t>(length)) {
    // sendBusy is cleared around the drain and on the failing return, and set again before the
    // ring is changed.
    p->sendBusy = 0;
    pkt_drain_ring(p);
    if (SendFree(p) < static_cast<uint64_t>(length)) return 0;
    p->sendBusy = 1;
  }
  size_t offset = static_cast<size_t>(p->sendWritten % NetRingSize);
  size_t n = static_cast<size_t>(length);
  size_t first = n < NetRingSize - offset ? n : NetRingSize - offset;
  std::memcpy(p->sendRing + offset, bytes, first);
  if (n > first) std::memcpy(p->sendRing, bytes + first, n - first);
  // The position moves only after the bytes are in place, so the range up to sendWritten always
  // holds real data.
  p->sendWritten += n;
  p->sendBusy = 0;
  return 1;
}

// Sends until the ring is empty or the socket takes no more; what is left waits for the next write
// event.
void pkt_drain_ring(NetPlayer* p) {
  if (p->socket < 0) return;
  while (p->sendWritten > p->sendSent) {
    size_t offset = static_cast<size_t>(p->sendSent % NetRingSize);
    uint64_t left = p->sendWritten - p->sendSent;
    // One call can send only up to the end of the ring, so data that wraps takes a second turn of
    // the loop.
    size_t chunk = static_cast<size_t>(left < NetRingSize - offset ? left : NetRingSize - offset);
    int sent = NetSysSend(p->socket, p->sendRing + offset, static_cast<int>(chunk));
    if (sent < 0) {
      if (!WouldBlock(NetSysLastError())) sock_defer_close(p->socket);
      return;
    }
    // No progress: stopping here keeps the loop from spinning on the same bytes.
    if (sent == 0) return;
    p->sendSent += static_cast<uint64_t>(sent);
  }
}

void pkt_drain_ring_sock(NetSocketEntry* entry) {
  NetPlayer* p = net_player(entry->playerSlot);
  // The slot may by now belong to a player on another socket, so the socket is compared as well
  // before anything is sent.
  if (p && p->socket == entry->socket) pkt_drain_ring(p);
}

// A result of 1 means sent or queued, not that the peer has it. The byte count comes from the
// packet's own header, which must therefore be filled in before the call.
int pkt_send(const uint8_t* packet, int slot) {
  NetPlayer* p = net_player(slot);
  if (!p || p->socket < 0) return 0;
  int length = pkt_length(packet);
  if (length < PktHeaderSize) return 0;
  // While older bytes wait, a new packet must go behind them. Sent directly it would overtake
  // them, or land in the middle of a half-sent packet and break the peer's framing.
  if (p->sendWritten != p->sendSent) return pkt_queue(p, packet, length);
  int sent = NetSysSend(p->socket, packet, length);
  if (sent == length) return 1;
  // The peer already has the front part, so the rest must follow: with 5 of 12 bytes sent, 7 are
  // queued. The ring is empty at this point, so they have the whole of it.
  if (sent > 0) return pkt_queue(p, packet + sent, length - sent);
  if (WouldBlock(NetSysLastError())) return pkt_queue(p, packet, length);
  sock_defer_close(p->socket);
  return 0;
}

int net_get_players(NetPlayerList* out) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  std::memset(out, 0, sizeof *out);
  if (!sock_started()) return 1;
  for (int i = 0; i < NetMaxPlayers; ++i) {
    NetPlayer* p = NetSession.players[i];
    if (!p) continue;
    // The last byte of each name is left as cleared, which keeps the name terminated.
    std::memcpy(out->names[i], p->callsign, NetPlayerNameLength - 1);
    // The side is bits 8 to 15 of the info word: 0x0302 gives 3.
    out->sides[i] = (p->info >> 8) & 0xFF;
  }
  // Our own bit is taken out. The test for a negative slot is needed because shifting by -1 is
  // undefined.
  out->presentMask = NetSession.connectedMask & ~(NetSession.ownSlot >= 0 ? 1u << NetSession.ownSlot : 0u);
  out->ownSlot = NetSession.ownSlot;
  out->playerCount = NetSession.playerCount;
  return 1;
}

int net_get_masks(uint32_t* connected, uint32_t* waiting) {
  if (connected) *connected = NetSession.connectedMask;
  if (waiting) *waiting = NetSession.waitingMask;
  return 1;
}

// Returns -1 when there is no usable link, 0 when there is no room now and the caller should retry
// with the same bytes, and otherwise the number of bytes taken. Taken bytes may still sit in the
// pending buffer until it fills or net_flush_to sends it.
int net_send_to(int slot, const void* bytes, int length, int) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  NetPlayer* p = net_player(slot);
  if (!sock_started() || !p || !p->connected || p->socket < 0 || length < 0) return -1;
  if (SendFree(p) < 2048) return 0;
  // A frame is taken whole or not at all, so the peer's stream never loses
  // step: the ring must hold every packet the bytes can fill.
  uint64_t total = static_cast<uint64_t>(p->pendingCount) + static_cast<uint64_t>(length);
  // Rounds up, as a partly filled packet needs a header too. With a limit of 1024, 1000 pending
  // bytes and 100 new ones make 1100, so 2 packets and 1108 bytes of ring space.
  uint64_t packets = (total + NetGameDataMax - 1) / NetGameDataMax;
  if (SendFree(p) < total + packets * PktHeaderSize) {
    pkt_drain_ring(p);
    if (SendFree(p) < total + packets * PktHeaderSize) return 0;
  }
  const auto* in = static_cast<const uint8_t*>(bytes);
  int taken = 0;
  while (taken < length) {
    if (p->pendingCount == NetGameDataMax) {
      // A failed send may have removed the player, so the slot is looked up again instead of using
      // `p`: -1 if it is gone, else the bytes taken so far.
      if (!SendPending(slot, p)) return net_player(slot) ? taken : -1;
      continue;
    }
    int n = length - taken;
    if (n > NetGameDataMax - p->pendingCount) n = NetGameDataMax - p->pendingCount;
    std::memcpy(p->pending + PktHeaderSize + p->pendingCount, in + taken, static_cast<size_t>(n));
    p->pendingCount += n;
    taken += n;
  }
  // A packet filled exactly by the last bytes leaves at once; a partly filled one waits for more
  // data or a flush.
  if (p->pendingCount == NetGameDataMax && !SendPending(slot, p)) return net_player(slot) ? taken : -1;
  return taken;
}

// The result is 0 whatever the single sends give, so a caller that must know who took the bytes
// has to use net_send_to.
int net_send_all(const void* bytes, int length, int flags) {
  for (int slot = 0; slot < NetMaxPlayers; ++slot)
    if ((NetSession.connectedMask & (1u << slot)) && slot != NetSession.ownSlot) net_send_to(slot, bytes, length, flags);
  return 0;
}

// Having nothing to send counts as success; 0 means no such player or a failed send.
int net_flush_to(int slot) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  NetPlayer* p = net_player(slot);
  if (!p) return 0;
  if (!p->pendingCount) return 1;
  return SendPending(slot, p);
}

void net_flush_all() {
  for (int slot = 0; slot < NetMaxPlayers; ++slot)
    if ((NetSession.connectedMask & (1u << slot)) && slot != NetSession.ownSlot) net_flush_to(slot);
}

void net_broadcast_packet(const uint8_t* packet) {
  for (int slot = 0; slot < NetMaxPlayers; ++slot) {
    if (!(NetSession.connectedMask & (1u << slot)) || slot == NetSession.ownSlot) continue;
    NetPlayer* p = net_player(slot);
    // A player whose packet could neither be sent nor queued would fall out of step with the
    // others, so its connection is ended.
    if (p && !pkt_send(packet, slot) && p->socket >= 0) sock_defer_close(p->socket);
  }
}

int net_send_blob(int slot, const void* bytes, int length) {
  if (length < 0 || length > NetGameDataMax) return 0;
  uint8_t packet[4 + NetGameDataMax];
  pkt_build_blob(packet, bytes, length);
  // Slot -2 means everyone. The broadcast skips ourselves, so the code below raises the local
  // event that the others get through pkt_notify_lobby_blob.
  if (slot != -2) return pkt_send(packet, slot);
  net_broadcast_packet(packet);
  uint8_t data[NetEventDataSize] = {};
  // The event holds at most NetEventDataSize bytes, padded with zeros, while its argument still
  // carries the full length.
  std::memcpy(data, packet + PktHeaderSize, static_cast<size_t>(length < NetEventDataSize ? length : NetEventDataSize));
  return net_notify_arg(NetEventLobbyBlob, NetBlobArgument(NetSession.ownSlot, length), data);
}

// The two positions passed in are not used. Filed messages lie end to end in the stream, so the
// end of the last one is where the next header starts; with an empty queue that is receiveRead. It
// can be called at any time and goes on from where it stopped.
void net_stream_split(NetPlayer* p, uint64_t, uint64_t) {
  // Files every complete packet between the last filed position and the
  // end of the data (the ring's read position always stands at the head).
  uint64_t filed = p->queueCount ? p->queue[(p->queueTail + NetQueueCapacity - 1) % NetQueueCapacity].start +
                                       p->queue[(p->queueTail + NetQueueCapacity - 1) % NetQueueCapacity].length
                                 : p->receiveRead;
  while (p->queueCount < NetQueueCapacity - 1 && p->receiveWritten - filed >= PktHeaderSize) {
    uint8_t header[PktHeaderSize];
    RingRead(p, filed, header, PktHeaderSize);
    int length = pkt_length(header);
    // A length outside these limits leaves no way to find the next packet, so the connection is
    // given up. The lower limit also makes each turn move forward; a length of 0 would loop
    // forever.
    if (length < PktHeaderSize || length > NetMaxPacket ||
        (pkt_type(header) == PktGameData && length > 4 + NetGameDataMax)) {
      Violation(p);
      p->queueContinue = 0;
      return;
    }
    // The packet stays unfiled and its header is read again on the next call. Only whole packets
    // get past this point, so an announcement is passed on once, just before it is filed.
    if (p->receiveWritten - filed < static_cast<uint64_t>(length)) {
      p->queueContinue = 0;  // the rest of the packet is still to come
      return;
    }
    // A player joining the running game, announced by the host, is known as
    // soon as the announcement is read off the link: the newcomer's
    // introduction comes over a link of its own and must not be refused
    // while the announcement waits in the game stream for the next frame.
    if ((pkt_type(header) == PktPlayerAdded || pkt_type(header) == PktPlayerRemoved) && !NetSession.hosting &&
        p->slot == NetSession.hostSlot && length <= NetMaxPacket) {
      uint8_t packet[NetMaxPacket];
      RingRead(p, filed, packet, static_cast<size_t>(length));
      if (pkt_check(packet, length)) slave_note_announcement(packet);
    }
    NetMessage& m = p->queue[p->queueTail];
    m.start = filed;
    m.length = static_cast<uint64_t>(length);
    m.readPosition = filed + PktHeaderSize;
    // Kind 1 is game data, which net_receive and net_peek hand out. Everything else is kind 0 and
    // goes to HandleOther when it reaches the head of the queue.
    m.kind = pkt_type(header) == PktGameData ? 1 : 0;
    m.gameLeft = m.kind ? static_cast<uint64_t>(length - PktHeaderSize) : 0;
    m.consumed = 0;
    p->queueTail = (p->queueTail + 1) % NetQueueCapacity;
    ++p->queueCount;
    filed += static_cast<uint64_t>(length);
    p->queueContinue = p->receiveWritten - filed >= PktHeaderSize;
  }
}

void net_game_socket_event(int socket, uint32_t event, int error, NetSocketEntry* entry) {
  NetPlayer* p = net_player(entry->playerSlot);
  if (event == NetSysEvClose || error) {
    sock_close(socket);
    return;
  }
  if (event == NetSysEvWrite) {
    pkt_drain_ring_sock(entry);
    return;
  }
  if (event != NetSysEvRead || !p) return;
  p->reading = 1;
  // From here on, each way out either arms the socket again with set_wsaselect or defers its
  // close.
  sock_pause_read(socket);
  bool lost = false, arrived = false;
  // Reads until the socket has nothing more or the ring is full. Ring space comes back only when
  // messages are dropped, so a game that does not call net_receive or net_peek leaves further data
  // in the socket.
  for (;;) {
    uint64_t free = NetRingSize + p->receiveRead - p->receiveWritten;
    if (!free) break;
    size_t offset = static_cast<size_t>(p->receiveWritten % NetRingSize);
    size_t n = static_cast<size_t>(free);
    // A single receive must not run past the end of the ring: at offset 65000 it may take 536
    // bytes, and the next turn goes on at the start.
    if (n > NetRingSize - offset) n = NetRingSize - offset;
    if (n > 8192) n = 8192;
    int got = NetSysRecv(socket, p->receiveRing + offset, static_cast<int>(n));
    // 0 bytes means the peer has closed its side.
    if (got == 0 || (got < 0 && !WouldBlock(NetSysLastError()))) {
      lost = true;
      break;
    }
    if (got < 0) break;
    p->receiveWritten += static_cast<uint64_t>(got);
    arrived = true;
  }
  // Data that came before a loss is still filed, as the close is only deferred below.
  if (arrived) net_stream_split(p, 0, 0);
  if (p->queueCount) NetSession.waitingMask |= 1u << p->slot;
  p->reading = 0;
  if (lost) {
    sock_defer_close(socket);
    return;
  }
  set_wsaselect(socket);
}

// Joins the game bytes of successive packets into one stream, so a read may begin or end inside a
// packet. Chat and other packets are handled as they reach the head, which keeps them in order
// with the game data.
int net_receive(int slot, void* buffer, int size, int checkSize) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  NetPlayer* p = net_player(slot);
  if (!p || !p->connected || size < 0) return -1;
  // With checkSize the read starts only if `size` game bytes are already filed; otherwise it
  // returns 0 and takes nothing. Without it, fewer bytes than asked may come back.
  if (checkSize) {
    uint64_t sum = 0;
    for (int i = 0, at = p->queueHead; i < p->queueCount; ++i, at = (at + 1) % NetQueueCapacity)
      if (p->queue[at].kind == 1 && !p->queue[at].consumed) sum += p->queue[at].gameLeft;
    if (sum < static_cast<uint64_t>(size)) return 0;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  int copied = 0;
  while (size > copied && p->queueCount) {
    NetMessage& m = p->queue[p->queueHead];
    if (m.consumed) {
      DropHead(p);
      continue;
    }
    if (m.kind != 1) {
      // The message is copied because DropHead gives up its queue place. Dropping before handling
      // also means the handler never finds the same message at the head again.
      NetMessage copy = m;
      DropHead(p);
      HandleOther(p, copy);
      // Handling may have removed the player, so `p` must not be used before this check.
      if (!net_player(slot)) return copied;
      continue;
    }
    size_t want = static_cast<size_t>(size - copied);
    size_t offset = static_cast<size_t>(m.readPosition % NetRingSize);
    size_t n = want;
    if (n > m.gameLeft) n = static_cast<size_t>(m.gameLeft);
    // A run that wraps is copied in two turns: with 10 bytes left at offset 65530, first 6 and
    // then 4.
    if (n > NetRingSize - offset) n = NetRingSize - offset;
    std::memcpy(out + copied, p->receiveRing + offset, n);
    m.readPosition += n;
    m.gameLeft -= n;
    copied += static_cast<int>(n);
    if (!m.gameLeft) DropHead(p);
  }
  // Messages left unfiled while the queue was full.
  net_stream_split(p, 0, 0);
  // The bit goes when everything has been read or no complete packet is queued; the next read
  // event that finds a filed message sets it again.
  if (p->receiveRead == p->receiveWritten || !p->queueCount) NetSession.waitingMask &= ~(1u << slot);
  return copied;
}

// Returns the next game byte, 0 to 255, without taking it, or -1 if there is none. It still
// changes the queue: chat and other packets ahead of the game data are handled and dropped on the
// way, as are empty game packets.
int net_peek(int slot) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  NetPlayer* p = net_player(slot);
  if (!p || !p->connected) return -1;
  while (p->queueCount) {
    NetMessage& m = p->queue[p->queueHead];
    if (m.kind == 1 && !m.consumed && m.gameLeft) return p->receiveRing[m.readPosition % NetRingSize];
    NetMessage copy = m;
    DropHead(p);
    if (copy.kind != 1 && !copy.consumed) {
      HandleOther(p, copy);
      if (!net_player(slot)) return -1;
    }
    net_stream_split(p, 0, 0);
  }
  return -1;
}

// Returns 1 with a checked packet in `destination`, 2 when more bytes must arrive, and 0 when the
// connection is to be given up. The part read so far stays in the entry's readBuffer and
// readCount, so a packet may be spread over many events. `destination` must hold NetMaxPacket
// bytes.
int pkt_sock_read(uint8_t* destination, int socket, NetSocketEntry* e) {
  int result = 2;
  for (;;) {
    int want;
    if (e->readCount < PktHeaderSize) {
      // Asks only for what the current packet lacks, so bytes of the next one stay in the socket.
      // A 12-byte ping is read as 4 and then 8.
      want = PktHeaderSize - static_cast<int>(e->readCount);
    } else {
      int length = pkt_length(e->readBuffer);
      // The header's length must fit the largest packet there is.
      if (length < PktHeaderSize || length > NetMaxPacket) {
        sock_error_text_code(NetSysErrInvalid, "pkt_sock_read()", 1, "multi\\net_pkt", 867);
        result = 0;
        break;
      }
      // A header-only packet of 4 bytes gets here without a second receive.
      if (e->readCount == static_cast<uint32_t>(length)) {
        if (!pkt_check(e->readBuffer, length)) {
          sock_error_text_code(NetSysErrInvalid, "pkt_sock_read()", 1, "multi\\net_pkt", 929);
          result = 0;
          break;
        }
        std::memcpy(destination, e->readBuffer, static_cast<size_t>(length));
        e->readCount = 0;
        result = 1;
        break;
      }
      want = length - static_cast<int>(e->readCount);
    }
    int got = NetSysRecv(socket, e->readBuffer + e->readCount, want);
    if (got == 0) {
      result = 0;
      break;
    }
    if (got < 0) {
      int error = NetSysLastError();
      if (WouldBlock(error)) {
        result = 2;
      } else {
        sock_error_text_code(error, "pkt_sock_read()", 1, "multi\\net_pkt", e->readCount < PktHeaderSize ? 867 : 929);
        result = 0;
      }
      break;
    }
    e->readCount += static_cast<uint32_t>(got);
  }
  // Done on every result. A call hands out at most one packet, so more data may already be waiting
  // and needs another read event.
  set_wsaselect(socket);
  return result;
}

void pkt_ping_reply(const uint8_t* packet, int slot) {
  // The answer is built with a zero payload and so never asks for an answer itself.
  if (!(pkt_read_i32(packet + 8) & 1)) return;
  uint8_t answer[12];
  pkt_build_header(answer, PktPingAnswer);
  NetPlayer* p = net_player(slot);
  if (!pkt_send(answer, slot) && p && p->socket >= 0) sock_close(p->socket);
}

// Adds one round trip and sends the next ping while any are left. The result is 1 only when the
// series is finished and averagePing is set.
int pkt_ping_result(const uint8_t*, int slot) {
  NetPlayer* p = net_player(slot);
  // An answer outside a series (no counter frequency) is ignored.
  if (!p || !p->pingFrequency) return 0;
  uint64_t now = static_cast<uint64_t>(QueryCounter());
  p->pingAccumulated += now - p->lastPing;
  if (p->pingsLeft > 0) {
    --p->pingsLeft;
    uint8_t ping[12];
    pkt_build_ping(ping, 1);
    p->lastPing = static_cast<uint64_t>(QueryCounter());
    if (!pkt_send(ping, slot) && p->socket >= 0) sock_close(p->socket);
    return 0;
  }
  // Counter ticks become milliseconds, averaged over 5 answers: 250000 ticks at 1000000 per second
  // are 250 ms, so 50. Whoever starts a series must let it run to five answers, that is one ping
  // sent and pingsLeft at 4. Multiplying first keeps the fraction that an early division would
  // lose.
  p->averagePing = static_cast<int32_t>(p->pingAccumulated * 1000 / p->pingFrequency / 5);
  return 1;
}

void pkt_read_event(int socket, int error, NetSocketEntry* entry, NetPacketHandler dispatch, NetLostHandler lost) {
  if (error) {
    lost(socket, entry);
    return;
  }
  // The packet lives on the stack, so the dispatch handler must copy whatever it keeps.
  uint8_t packet[NetMaxPacket];
  const int r = pkt_sock_read(packet, socket, entry);
  if (r == 1)
    dispatch(packet, entry);
  else if (r == 0)
    lost(socket, entry);
}

// Returns 1 when the event was dealt with here and 0 when it is left to the caller, as a close
// event is. An accept with an error also counts as dealt with.
int sock_session_event(int socket, uint32_t event, int error, NetSocketEntry* entry, const NetSessionHandlers& on) {
  if (entry->kind == NetKindListening) {
    if (event == NetSysEvAccept && !error) on.accept(socket);
    return 1;
  }
  if (event == NetSysEvRead) {
    pkt_read_event(socket, error, entry, on.dispatch, on.lost);
    return 1;
  }
  if (event == NetSysEvWrite) {
    if (!error) pkt_drain_ring_sock(entry);
    return 1;
  }
  return 0;
}

void pkt_notify_lobby_blob(const uint8_t* packet, int slot) {
  uint8_t data[NetEventDataSize] = {};
  // Needs a checked packet, so that the length is at least the header's and `n` cannot be
  // negative.
  const int n = pkt_length(packet) - PktHeaderSize;
  std::memcpy(data, packet + PktHeaderSize, static_cast<size_t>(n < NetEventDataSize ? n : NetEventDataSize));
  net_notify_arg(NetEventLobbyBlob, NetBlobArgument(slot, n), data);
}
