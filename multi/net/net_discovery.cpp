// Finding games: a host announces its game with a tag, browsers send queries
// and collect the answers, and a host withdraws its announcement when it
// closes. The tag is "KELVOGAME.<game id>.<callsign>." in a 48-byte field.
#include <cstdio>
#include <cstring>

#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "multi/net/net_transport.h"

namespace {

// Both sides of game discovery share one socket, NetSession.discoverySocket, and
// NetSession.hosting tells them apart. A browser sends a query at the start and then on a timer,
// while a host repeats its tag on a timer and also answers queries directly. Incoming datagrams
// pass from net_discovery_event to net_discovery_packet, which either lets the host reply or turns
// a tag into a NetEventGameFound event. The host's advertTime is its next send time, and zero
// there means that nothing is advertised.
constexpr const char* TagPrefix = "KELVOGAME.";
constexpr const char* GameId = "VRN";

int SendQuery() {
  NetTransport* t = net_selected_transport();
  if (!t || NetSession.discoverySocket < 0) return 0;
  return t->sendQuery(NetSession.discoverySocket, NetSession.directQuerySet ? NetSession.directQuery : nullptr) >= 0;
}

// Does not test the transport for null, so callers must have done it, as net_browse_start and
// host_open_advert do.
int OpenDiscovery(NetSessionParams* params) {
  NetTransport* t = net_selected_transport();
  char error[512] = {};
  int s = t->openDiscovery(t, params, error, sizeof error);
  if (s < 0) {
    if (error[0]) net_notify(NetEventErrorText, error);
    return -1;
  }
  if (!sock_add(s, net_discovery_event, NetKindData)) {
    // The socket was not registered, so it is closed directly here and not through sock_close.
    NetSysClose(s);
    return -1;
  }
  NetSession.discoverySocket = s;
  return s;
}

int SendAdvert(const NetAddress* to, int withdrawal) {
  NetTransport* t = net_selected_transport();
  if (!t || NetSession.discoverySocket < 0) return 0;
  char tag[NetTagSize];
  net_make_tag(tag, sizeof tag, NetSession.ownCallsign, NetSession.gameId);
  return t->sendAdvert(NetSession.discoverySocket, to, tag, withdrawal);
}

}  // namespace

void net_make_tag(char* tag, size_t size, const char* callsign, const char* gameId) {
  // A game id of at most 6 and a call sign of at most 29 characters, the limits host_open_advert
  // sets, give 10 + 6 + 1 + 29 + 1 = 47 characters and the closing zero, which just fills the
  // 48-byte field.
  std::snprintf(tag, size, "%s%s.%.30s.", TagPrefix, gameId ? gameId : "", callsign ? callsign : "");
}

int net_parse_tag(const char* text, size_t size, NetTag* out) {
  // The field may lack its zero: nothing is read past `size`.
  size_t prefix = std::strlen(TagPrefix);
  if (!text || size < prefix || std::strncmp(text, TagPrefix, prefix) != 0) return 0;
  size_t i = prefix, n = 0;
  while (i < size && text[i] && text[i] != '.' && n < 29) out->gameId[n++] = text[i++];
  out->gameId[n] = 0;
  // The game id must end in a dot within the field, so an id of 30 or more characters fails here.
  // The call sign below needs no closing dot and is cut at 29. On failure `out` may already be
  // partly written.
  if (i >= size || text[i] != '.') return 0;
  ++i;
  n = 0;
  while (i < size && text[i] && text[i] != '.' && n < 29) out->callsign[n++] = text[i++];
  out->callsign[n] = 0;
  return 1;
}

int net_browse_start(NetSessionParams* params) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  if (!sock_started() || !net_selected_transport()) return 0;
  // With hosting at zero, net_discovery_packet leaves queries from other browsers unanswered.
  NetSession.hosting = 0;
  if (OpenDiscovery(params) < 0) return 0;
  net_task_enable(1);
  SendQuery();
  NetSession.nextQueryTime = 0;
  set_wsaselect(NetSession.discoverySocket);
  return 1;
}

int net_browse_query(int on, const NetAddress* address) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  if (NetSession.discoverySocket < 0) return 0;
  if (!on) {
    NetSession.directQuerySet = 0;
    return 1;
  }
  if (!address) return 0;
  NetSession.directQuery[0] = *address;
  // The list handed to sendQuery carries an empty address after the one real entry.
  NetSession.directQuery[1] = NetAddress{};
  NetSession.directQuerySet = 1;
  SendQuery();
  NetSession.nextQueryTime = 0;
  return 1;
}

void net_browse_stop() {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  net_task_disable(1);
  if (NetSession.discoverySocket >= 0) sock_close(NetSession.discoverySocket);
}

void net_browse_tick() {
  NetTransport* t = net_selected_transport();
  if (!t) return;
  uint32_t now = NetNow();
  // The signed difference keeps the timer right when the millisecond clock wraps: with
  // nextQueryTime 0xFFFFFFF0 and now 5 it is 21, so the query is due.
  if (static_cast<int32_t>(now - NetSession.nextQueryTime) < 0) return;
  SendQuery();
  NetSession.nextQueryTime = now + static_cast<uint32_t>(t->readvertise) * 1000u;
}

void net_discovery_event(int socket, uint32_t event, int error, NetSocketEntry*) {
  if (event != NetSysEvRead) return;
  NetTransport* t = net_selected_transport();
  if (!t) return;
  uint8_t datagram[NetMaxPacket];
  NetSysAddr from{};
  int fromSize = sizeof from;
  int n = error ? -1 : NetSysRecvFrom(socket, datagram, sizeof datagram, &from, &fromSize);
  if (n < 0) {
    int e = error ? error : NetSysLastError();
    // These cases cost at most one datagram, so the socket stays open. Other errors leave a text
    // in the last-error buffer and close it.
    if (e == NetSysErrWouldBlock || e == 0 || e == NetSysErrMessageSize) return;
    sock_error_text_code(e, "pkt_sock_read()", 1, "multi\\net", 1942);
    sock_defer_close(socket);
    return;
  }
  NetAddress sender{};
  t->fromSockaddr(&from, &sender);
  // The machine's own broadcasts can come back to it; dropping them keeps it from answering or
  // listing itself.
  if (net_is_local_address(&sender)) return;
  if (!t->unwrap) {
    net_discovery_packet(socket, datagram, n, &sender);
    return;
  }
  uint8_t message[UdpDiscoverySize];
  int length = 0, cursor = -1;
  NetAddress entry = sender;
  // One datagram may hold several messages; `cursor` starts at -1 and carries the position between
  // calls. `entry` goes back to the sender after each round, so an address written for one message
  // does not leak into the next.
  while (t->unwrap(datagram, n, message, &length, &entry, &cursor)) {
    // A response names the advertised machine; a query comes from the sender.
    net_discovery_packet(socket, message, length, message[0] == PktDiscoveryQuery ? &sender : &entry);
    entry = sender;
  }
}

void net_discovery_packet(int, const uint8_t* message, int length, const NetAddress* sender) {
  if (length < 4) return;
  // The type is the first two bytes, low byte first. A tag starts at offset 4, after the header.
  int type = message[0] | message[1] << 8;
  if (type == PktDiscoveryQuery) {
    if (NetSession.hosting && NetSession.discoverySocket >= 0) host_reply_query(sender);
    return;
  }
  if ((type != PktAnnouncement && type != PktWithdrawal) || length < 4 + NetTagSize) return;
  NetTag tag;
  if (!net_parse_tag(reinterpret_cast<const char*>(message + 4), NetTagSize, &tag)) return;
  if (std::strncmp(tag.gameId, GameId, 80) != 0) return;
  NetTransport* t = net_selected_transport();
  NetPlayerInfo info{};
  info.address = *sender;
  std::snprintf(info.callsign, sizeof info.callsign, "%s", tag.callsign);
  int period = t ? t->readvertise : 0;
  // The lifetime in seconds is a quarter longer than the repeat period: 15 gives 15 + 3 = 18, so a
  // slightly late announcement does not drop the game from the list. Argument 1 below marks a
  // withdrawal, which removes the line.
  info.extra = type == PktAnnouncement ? period + period / 4 : 0;
  net_notify_arg(NetEventGameFound, type == PktAnnouncement ? 0 : 1, &info);
}

int host_open_advert(const char* callsign, const char* gameId) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  if (!sock_started() || !net_selected_transport()) return -1;
  if (!gameId || std::strlen(gameId) > 6) return -1;
  std::snprintf(NetSession.gameId, sizeof NetSession.gameId, "%s", gameId);
  NetSession.advertTime = 0;
  int slot = net_first_free_slot();
  if (slot < 0) return -1;
  NetSession.ownSlot = NetSession.hostSlot = slot;
  NetSession.hosting = 1;
  // 256 has 1 in the second byte and 0 in the lowest, which the player list shows as Allied and
  // not ready.
  NetSession.ownInfo = 256;
  std::snprintf(NetSession.ownCallsign, sizeof NetSession.ownCallsign, "%.29s", callsign ? callsign : "");
  NetAddress own = net_first_own_address();
  if (!net_player(slot)) net_add_remote_player(slot, &own, NetSession.ownCallsign, 256);
  if (NetSession.discoverySocket < 0 && OpenDiscovery(NetCurrentSessionParams()) < 0) {
    // Takes back the slot and the hosting flag set above, so a failed open leaves no half-made
    // host behind.
    NetSession.hosting = 0;
    net_free_player(slot);
    NetSession.ownSlot = NetSession.hostSlot = -1;
    return -1;
  }
  NetSession.advertTime = NetNow();
  // Zero means "not advertising", so a clock reading of exactly zero is moved to 1.
  if (!NetSession.advertTime) NetSession.advertTime = 1;
  net_task_enable(0);
  set_wsaselect(NetSession.discoverySocket);
  NetPlayerInfo info{};
  info.address = own;
  info.info = 256;
  std::snprintf(info.callsign, sizeof info.callsign, "%s", NetSession.ownCallsign);
  net_notify_arg(NetEventPlayerEntry, 0, &info);
  return NetSession.discoverySocket;
}

void host_advertise_tick() {
  if (!NetSession.advertTime) return;
  uint32_t now = NetNow();
  if (static_cast<int32_t>(now - NetSession.advertTime) < 0) return;
  SendAdvert(nullptr, 0);
  NetTransport* t = net_selected_transport();
  NetSession.advertTime = now + static_cast<uint32_t>(t ? t->readvertise : 15) * 1000u;
  if (!NetSession.advertTime) NetSession.advertTime = 1;
}

int host_reply_query(const NetAddress* sender) {
  if (!NetSession.advertTime) return 0;
  return SendAdvert(sender, 0);
}

void host_advert_now() {
  // Makes the next host_advertise_tick send at once. While hosting, this also resumes an advert
  // that was withdrawn.
  if (NetSession.hosting) NetSession.advertTime = NetNow() ? NetNow() : 1;
}

void host_withdraw_advert() {
  if (!NetSession.advertTime) return;
  // Must go out before advertTime is cleared and the socket closed; a second call then finds zero
  // and sends nothing.
  SendAdvert(nullptr, 1);
  NetSession.advertTime = 0;
}

void host_close_advert() {
  if (NetSession.discoverySocket >= 0) {
    host_withdraw_advert();
    sock_close(NetSession.discoverySocket);
  }
  net_task_disable(0);
  NetSession.advertTime = 0;
  NetSession.hosting = 0;
}
