// The joiner's side of a session: the connection to the host with its
// retries, the join request (answering the host's challenge), the host's
// announcements, and at START the links to the other joiners that make the
// full mesh. Also the short query connection a browser opens to read a
// host's description and player list.
//
// An introduction (34) from another joiner is taken only for a player the
// host has announced, from that player's address, and under the slot and
// callsign the host gave it; flags, announcements, the roster and the game
// settings are taken only from the host's connection.
#include <cstdio>
#include <cstring>

#include "multi/net/net_auth.h"
#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "multi/net/net_transport.h"
#include "platform/net/net_system.h"

namespace {

// True only when the whole packet went out in a single send; a partial send counts as failure. It
// writes to a raw socket, so it serves connections that have no player slot yet, where pkt_send,
// which goes by slot, cannot.
int SendDirect(int socket, const uint8_t* packet) {
  int length = pkt_length(packet);
  return NetSysSend(socket, packet, length) == length;
}

// The test on hostSlot matters: before the host accepts, hostSlot is -1 and so is the slot of a
// connection without a player, and the two would otherwise compare equal.
bool FromHost(const NetSocketEntry* entry) {
  return NetSession.hostSlot >= 0 && entry->playerSlot == NetSession.hostSlot;
}

// Must run before sock_close, which clears the entry and frees the player that this reads. Without
// a player the callsign stays empty and only the address is filled.
void InfoOf(const NetSocketEntry* entry, NetPlayerInfo* info) {
  std::memset(info, 0, sizeof *info);
  info->address = entry->peer;
  if (NetPlayer* p = net_player(entry->playerSlot)) std::snprintf(info->callsign, sizeof info->callsign, "%s", p->callsign);
}

// Event 17: i32 first value, i32 second value, i32 game in progress, the
// title block, the text and the long text.
void NotifyDescription(const uint8_t* packet) {
  NetSessionDescription d;
  int32_t inProgress = 0;
  pkt_read_session_desc(packet, &d, &inProgress);
  // 492 bytes in fixed places: the three numbers at 0, 4 and 8, the title at 12, the text at 92
  // (12 + 80) and the long text at 172 (92 + 80). A change to one size moves everything after it.
  uint8_t data[12 + 80 + 80 + 320] = {};
  std::memcpy(data, &d.first, 4);
  std::memcpy(data + 4, &d.second, 4);
  std::memcpy(data + 8, &inProgress, 4);
  std::memcpy(data + 12, d.title, 80);
  std::memcpy(data + 92, d.text, 80);
  std::memcpy(data + 172, d.longText, 320);
  net_notify(NetEventSessionDescription, data);
}

// Closes a connection and reports it lost (event 2 with the socket).
void Lost(int socket, NetSocketEntry* entry) {
  NetPlayerInfo info;
  // Taken first, because sock_close wipes the entry and the event still needs its address and
  // callsign. After Lost returns, the caller must not use the entry.
  InfoOf(entry, &info);
  sock_close(socket);
  net_notify_arg(NetEventLost, socket & 0xFFFF, &info);
}

// Gives -1 while no host player exists, and callers test for that before they send.
int HostSocket() {
  NetPlayer* host = net_player(NetSession.hostSlot);
  return host ? host->socket : -1;
}

// Also true for an empty player table, so the PktReady case asks for an own slot as well before it
// takes the mesh as complete.
bool EveryKnownReady() {
  for (NetPlayer* p : NetSession.players)
    if (p && !p->ready) return false;
  return true;
}

// Every link stands: the links to the other players read the game stream
// and the host hears it. The host's own connection goes on reading packets
// until the start (13), which comes after the flags and the settings.
void LinksComplete(NetSocketEntry* entry) {
  for (int i = 0; i < NetSocketHighWater; ++i) {
    NetSocketEntry* e = &NetSockets[i];
    if (e->inUse && e->playerSlot >= 0 && e->playerSlot != NetSession.ownSlot && e->playerSlot != NetSession.hostSlot)
      sock_set_handler(e, net_game_socket_event, NetKindData);
  }
  uint8_t ready[4];
  pkt_build_header(ready, PktReady);
  // The close is deferred because callers up the chain may still hold the entry;
  // net_handle_message closes it once the handler has returned.
  if (!pkt_send(ready, NetSession.hostSlot) && entry) sock_defer_close(entry->socket);
}

// Counts a player once however often it is reported ready, so readyCount matches the players
// marked; sock_close takes the count back. A zero deadline takes the connection out of
// slave_retry_task.
void MarkReady(NetPlayer* p, NetSocketEntry* entry) {
  if (p->ready) return;
  p->ready = 1;
  ++NetSession.readyCount;
  entry->answerDeadline = 0;
  entry->retriesLeft = 0;
}

// Registers a connection under way to `address`.
NetSocketEntry* Register(int socket, const NetAddress* address, int role) {
  // Register owns the socket from here on. With no table entry, sock_close would find nothing to
  // close, so the socket is closed directly and the caller gets null.
  if (!sock_add(socket, slave_socket_event, NetKindConnecting)) {
    NetSysClose(socket);
    return nullptr;
  }
  NetSocketEntry* e = sock_find(socket);
  e->peer = *address;
  e->addressKnown = 1;
  e->role = role;
  // Comes after sock_add because set_wsaselect looks the socket up in the table and picks the
  // events from its kind.
  set_wsaselect(socket);
  return e;
}

// Role 1 marks the connection to the host, role 2 a link to another joiner; ConnectFailed,
// Connected and the challenge case choose their path by it. If connect fails there is no socket to
// name, so the event carries 0xFFFF.
int ConnectHost(const NetAddress* host) {
  NetTransport* t = net_selected_transport();
  int s = t ? t->connect(host) : -1;
  if (s < 0) {
    net_notify_arg(NetEventLost, 0xFFFF, nullptr);
    return -1;
  }
  return Register(s, host, 1) ? s : -1;
}

// Needs entry->challenge to be filled already, so it runs from the PktJoinChallenge case and not
// from Connected.
void SendJoinRequest(NetSocketEntry* entry) {
  uint8_t request[124];
  NetAddress own = net_first_own_address();
  pkt_build_join_request(request, &own, NetSession.ownInfo, "VRN", nullptr, NetSession.ownCallsign);
  char password[30];
  std::memcpy(password, TheNetSettings.joinPassword, sizeof password);
  // Forces an end to the string, so at most 29 characters of the setting take part in the answer.
  password[sizeof password - 1] = 0;
  // Written into the request at byte 34 after the packet is built, so the builder cannot overwrite
  // it.
  net_join_answer(password, entry->challenge, request + 34);
  std::memset(password, 0, sizeof password);
  // A deadline of now makes the connection overdue, so the next pass of slave_retry_task retries
  // it or gives it up.
  if (!SendDirect(entry->socket, request)) entry->answerDeadline = NetNow();
}

// A link to another player could not be made: the others hear it through
// the host, the peer gets code 6, and this machine leaves the game.
void PeerUnreachable(NetSocketEntry* entry) {
  NetPlayer* peer = net_player(entry->playerSlot);
  int host = HostSocket();
  // The order counts: the chat line must go out before the host connection is closed below, or the
  // other players would not hear the reason.
  if (host >= 0) {
    char line[PktChatMax + 1];
    std::snprintf(line, sizeof line, "'%s' could not connect to '%s'.", NetSession.ownCallsign,
                  peer ? peer->callsign : "");
    uint8_t chat[PktHeaderSize + PktChatMax + 1];
    pkt_build_text(chat, PktChatToHost, line);
    SendDirect(host, chat);
  }
  uint8_t refusal[8];
  pkt_build_refusal(refusal, 6);
  SendDirect(entry->socket, refusal);
  // The entry itself is left to the caller, which closes it afterwards; if it were the host's own
  // connection, closing it here would wipe the entry under the caller.
  if (host >= 0 && host != entry->socket) {
    if (NetSocketEntry* h = sock_find(host)) Lost(host, h);
  }
}

// A failed connection to the host is dialled again until joinDeadline, and a deadline of 0 means
// no redial. Role 1 ends when the challenge arrives, so a connection lost after that is reported
// instead.
void ConnectFailed(int socket, NetSocketEntry* entry) {
  if (entry->role == 1 && NetSession.joinDeadline &&
      static_cast<int32_t>(NetNow() - NetSession.joinDeadline) < 0) {
    // Copied because sock_close clears the entry that holds the address.
    NetAddress host = entry->peer;
    sock_close(socket);
    ConnectHost(&host);
    return;
  }
  if (entry->role == 2 && entry->playerSlot >= 0) PeerUnreachable(entry);
  // PeerUnreachable can close connections and raise events, so the socket is looked up again
  // before the entry is used.
  if (sock_find(socket)) Lost(socket, entry);
}

void Connected(NetSocketEntry* entry) {
  // Until the kind is data, slave_socket_event drops read events for this connection.
  sock_set_kind(entry, NetKindData);
  entry->answerDeadline = NetNow() + NetAnswerTimeout;
  // A connection made by slave_retry_task keeps what is left of its retries; refilling them here
  // would let a silent peer be retried without end.
  if (!entry->retrying) entry->retriesLeft = NetAnswerRetries;
  // To the host, the join request waits for the host's challenge.
  if (entry->role == 2) {
    PktPlayerEntry own{};
    own.slot = NetSession.ownSlot;
    own.address = net_first_own_address();
    own.info = NetSession.ownInfo;
    std::snprintf(own.callsign, sizeof own.callsign, "%s", NetSession.ownCallsign);
    uint8_t intro[PktPlayerRecordSize];
    pkt_build_player_record(intro, PktPeerIntro, &own);
    // Sending by slot works because Roster gives the entry its player before the connection
    // completes. A failed send makes the link overdue at once.
    if (!pkt_send(intro, entry->playerSlot)) entry->answerDeadline = NetNow();
  }
  // Asked for again because the events follow the kind: the mask goes from 0x33 for connecting to
  // 0x23 for data.
  set_wsaselect(entry->socket);
}

void Accepted(const uint8_t* packet, NetSocketEntry* entry) {
  // Taken once only: a connection that already has a player, or a session that already has a host,
  // ignores another acceptance.
  if (entry->playerSlot >= 0 || NetSession.hostSlot >= 0) return;
  entry->answerDeadline = 0;
  // One byte longer than the 30 copied and zeroed first, so the callsign is terminated even when
  // it fills the field.
  char callsign[31] = {};
  std::memcpy(callsign, packet + 18, 30);
  int slot = pkt_read_u16(packet + 16);
  NetPlayer* host = net_add_player(entry, slot, callsign, pkt_read_i32(packet + 12));
  if (!host) {
    Lost(entry->socket, entry);
    return;
  }
  // Set only after the player was added. From here FromHost can match, so flags, roster, chat and
  // start begin to be obeyed.
  NetSession.hostSlot = slot;
  host->accepted = 1;
  // Only bit 0 is kept. Roster reads it to decide which players this machine must dial.
  NetSession.gameStarted = pkt_read_i32(packet + 8) & 1;
  NetSession.announced[slot].valid = 1;
  NetSession.announced[slot].address = entry->peer;
  std::snprintf(NetSession.announced[slot].callsign, sizeof NetSession.announced[slot].callsign, "%s", callsign);
  net_notify_joined(slot, callsign);
}

void Introduction(const uint8_t* packet, NetSocketEntry* entry) {
  PktPlayerEntry claimed;
  pkt_read_player_record(packet, &claimed);
  const auto& known = NetSession.announced[claimed.slot];
  // Only a player the host announced, from its own address, under the name
  // the host gave it; never the host or this machine.
  if (!known.valid || claimed.slot == NetSession.hostSlot || claimed.slot == NetSession.ownSlot ||
      !net_address_equal(&known.address, &entry->peer) || std::strncmp(known.callsign, claimed.callsign, 30) != 0) {
    sock_close(entry->socket);
    return;
  }
  // A repeated introduction on a link that already has its player changes nothing.
  if (entry->playerSlot >= 0) return;
  NetPlayer* p = net_add_player(entry, claimed.slot, known.callsign, claimed.info);
  if (!p) {
    sock_close(entry->socket);
    return;
  }
  p->accepted = 1;
  uint8_t ready[4];
  pkt_build_header(ready, PktReady);
  // This answers the joiner that dialled: its PktReady case marks this machine ready. The link
  // counts as ready here only once that answer was sent.
  if (!pkt_send(ready, claimed.slot)) {
    sock_defer_close(entry->socket);
    return;
  }
  MarkReady(p, entry);
  if (!EveryKnownReady()) return;
  if (NetSession.gameStarted)
    sock_set_handler(entry, net_game_socket_event, NetKindData);
  else
    LinksComplete(entry);
}

void Roster(const uint8_t* packet, NetSocketEntry* entry) {
  // The roster arrives on the host's connection, so entry is the host's; marking it ready also
  // ends the wait for an answer on it.
  if (NetPlayer* host = net_player(NetSession.hostSlot)) MarkReady(host, entry);
  int count = pkt_read_u16(packet + 4);
  PktPlayerEntry entries[NetMaxPlayers];
  for (int i = 0; i < count; ++i) {
    pkt_read_list_entry(packet, i, &entries[i]);
    // The position in the list is the slot, so the host's order gives all machines the same
    // numbering.
    entries[i].slot = i;
  }
  // This machine is the entry with its callsign (callsigns are unique in a
  // game); an address can be shared by several machines behind one router.
  int own = -1;
  for (int i = 0; i < count && own < 0; ++i)
    if (std::strncmp(entries[i].callsign, NetSession.ownCallsign, 30) == 0) own = i;
  // Runs only when no callsign matched, as a fallback on the address.
  for (int i = 0; i < count && own < 0; ++i)
    if (net_is_local_address(&entries[i].address)) own = i;
  // Without a place of its own, or with the host's place, nothing has been changed yet except the
  // host's ready mark.
  if (own < 0 || own == NetSession.hostSlot) return;
  NetSession.ownSlot = own;
  if (!net_player(own)) net_add_remote_player(own, &entries[own].address, entries[own].callsign, NetSession.ownInfo);
  // Recorded before any dialling, so that introductions from these players can pass the check in
  // Introduction.
  for (int i = 0; i < count; ++i) {
    if (i == own || i == NetSession.hostSlot) continue;
    auto& known = NetSession.announced[i];
    known.valid = 1;
    known.address = entries[i].address;
    std::snprintf(known.callsign, sizeof known.callsign, "%s", entries[i].callsign);
  }
  int known = 0;
  // The count includes this machine and the host, as the roster's count does.
  for (NetPlayer* p : NetSession.players) known += p != nullptr;
  if (known == count && EveryKnownReady()) {
    LinksComplete(entry);
  } else {
    NetTransport* t = net_selected_transport();
    // At a fresh start each joiner dials only the slots above its own, which gives one link per
    // pair: with the host at 0 and joiners at 1, 2 and 3, slot 1 dials 2 and 3, slot 2 dials 3,
    // and slot 3 waits to be dialled. A joiner entering a running game starts at 0 and dials
    // everyone.
    for (int i = NetSession.gameStarted ? 0 : own + 1; i < count && t; ++i) {
      if (i == own || i == NetSession.hostSlot || net_player(i)) continue;
      int s = t->connect(&entries[i].address);
      if (s < 0) continue;
      NetSocketEntry* e = Register(s, &entries[i].address, 2);
      if (!e) continue;
      sock_set_state(e, 1);
      // The player is attached while the connection is still under way, because Connected sends
      // the introduction by slot.
      if (!net_add_player(e, i, entries[i].callsign, entries[i].info)) sock_close(s);
    }
    net_task_enable(2);
  }
  // Set last, since the loop above still needs the value from the host's acceptance to choose
  // where dialling starts.
  NetSession.gameStarted = 1;
}

}  // namespace

// Returns the socket of the connection under way, or -1. Success only means that dialling began;
// the outcome arrives later through slave_socket_event.
int slave_connect_host(NetSessionParams* params, const NetAddress* host, const char* hostName, int timeoutSeconds) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  NetTransport* t = net_selected_transport();
  if (!t || !sock_started() || !host) return -1;
  // Also makes WatchLinks run slave_retry_task instead of the host's start watch.
  NetSession.hosting = 0;
  std::snprintf(NetSession.ownCallsign, sizeof NetSession.ownCallsign, "%.29s", params ? params->callsign : "");
  if (NetSession.ownInfo == 0) NetSession.ownInfo = 256;
  // The listening socket is opened before the host is dialled, so that other joiners can reach
  // this machine when the roster goes out.
  int listening = t->listen();
  if (listening < 0) {
    sock_error_text("Could not create network socket.", 1, "multi\\netslave", 88);
    return -1;
  }
  if (!sock_add(listening, slave_socket_event, NetKindListening)) {
    NetSysClose(listening);
    return -1;
  }
  NetSession.listenSocket = listening;
  NetSession.joinDeadline = timeoutSeconds > 0 ? NetNow() + static_cast<uint32_t>(timeoutSeconds) * 1000u : 0;
  // Zero means no deadline, so a sum that wraps to exactly 0 becomes 1. A clock at 4294957296 plus
  // 10 seconds is such a case.
  if (NetSession.joinDeadline == 0 && timeoutSeconds > 0) NetSession.joinDeadline = 1;
  std::snprintf(NetSession.hostName, sizeof NetSession.hostName, "%s", hostName ? hostName : "");
  set_wsaselect(listening);
  int s = ConnectHost(host);
  if (s >= 0) net_task_enable(2);
  return s;
}

void slave_socket_event(int socket, uint32_t event, int error, NetSocketEntry* entry) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  // Packets are read only once the connection is made.
  if (event == NetSysEvRead && entry->kind != NetKindData && entry->kind != NetKindListening) return;
  static const NetSessionHandlers handlers = {[](int listening) { sock_accept(listening, slave_socket_event); },
                                              slave_dispatch_packet, Lost};
  // Events common to both sides are tried first; only a connect or close it leaves unhandled goes
  // on to Connected or ConnectFailed.
  if (sock_session_event(socket, event, error, entry, handlers)) return;
  if (event == NetSysEvConnect && !error)
    Connected(entry);
  else if (event == NetSysEvConnect || event == NetSysEvClose)
    ConnectFailed(socket, entry);
}

void slave_dispatch_packet(const uint8_t* packet, NetSocketEntry* entry) {
  switch (pkt_type(packet)) {
    case PktRefusal: {
      NetPlayerInfo info;
      // The details are gathered and reported before the close, which would wipe them.
      InfoOf(entry, &info);
      net_notify_arg(NetEventRefused, pkt_read_i32(packet + 4) & 0xFFFF, &info);
      sock_close(entry->socket);
      return;
    }
    case PktJoinChallenge:
      // Only the connection to the host, once, before the join request.
      if (entry->role != 1) return;
      // Clearing the role makes a second challenge on the same connection fall out at the test
      // above. slave_retry_task sets it back to 1 when it dials the host again.
      entry->role = 0;
      std::memcpy(entry->challenge, packet + PktHeaderSize, sizeof entry->challenge);
      entry->challenged = 1;
      SendJoinRequest(entry);
      return;
    case PktReady: {
      NetPlayer* p = net_player(entry->playerSlot);
      if (!p || p->ready) return;
      MarkReady(p, entry);
      if (EveryKnownReady() && NetSession.ownSlot >= 0) LinksComplete(entry);
      return;
    }
    case PktStart:
      if (!FromHost(entry)) return;
      net_notify(NetEventStart, nullptr);
      // From here the host's connection carries the game stream, so later packets no longer reach
      // this switch.
      sock_set_handler(entry, net_game_socket_event, NetKindData);
      // The listening socket is kept only when joining in progress is allowed, because later
      // joiners dial in through it.
      if (!(TheNetSettings.joinInProgress & 1)) sock_close_services();
      return;
    case PktPing: pkt_ping_reply(packet, entry->playerSlot); return;
    case PktPingAnswer:
      if (pkt_ping_result(packet, entry->playerSlot))
        if (NetPlayer* p = net_player(entry->playerSlot)) p->accepted = 1;
      return;
    case PktAnswer19: entry->answerDeadline = 0; return;
    case PktChat:
      if (FromHost(entry)) net_notify(NetEventChat, packet + PktHeaderSize);
      return;
    case PktJoinAccepted: Accepted(packet, entry); return;
    case PktJoinRequest: {
      // A joiner does not admit players, so a join request is answered with refusal code 3 and the
      // connection is closed.
      uint8_t refusal[8];
      pkt_build_refusal(refusal, 3);
      SendDirect(entry->socket, refusal);
      sock_close(entry->socket);
      return;
    }
    case PktFlags:
      if (!FromHost(entry)) return;
      // Bit 0 of the first word says whether the second applies: (1, 0) turns joining in progress
      // off, while (0, 1) leaves the setting as it was.
      if (pkt_read_i32(packet + 4) & 1) TheNetSettings.joinInProgress = pkt_read_i32(packet + 8) & 1;
      return;
    case PktPlayerAdded:
    case PktPlayerRemoved:
    case PktPlayerInfo: {
      if (!FromHost(entry)) return;
      // Noted before the event goes out, so the announced table is already up to date when the
      // callback runs.
      slave_note_announcement(packet);
      PktPlayerEntry e;
      pkt_read_player_record(packet, &e);
      NetPlayerInfo info{};
      info.address = e.address;
      info.info = e.info;
      std::snprintf(info.callsign, sizeof info.callsign, "%s", e.callsign);
      if (pkt_type(packet) == PktPlayerInfo)
        net_notify(NetEventInfoChanged, &info);
      else
        net_notify_arg(NetEventPlayerAddedRemoved, pkt_type(packet) == PktPlayerRemoved ? 1 : 0, &info);
      return;
    }
    case PktPeerIntro: Introduction(packet, entry); return;
    case PktRoster:
      if (FromHost(entry)) Roster(packet, entry);
      return;
    case PktSessionDesc:
      if (FromHost(entry)) NotifyDescription(packet);
      return;
    case PktLobbyBlob: pkt_notify_lobby_blob(packet, entry->playerSlot); return;
    case PktGameSettings: {
      if (!FromHost(entry)) return;
      int32_t words[PktSettingsWords];
      pkt_read_game_settings(packet, words);
      net_notify(NetEventGameSettings, words);
      return;
    }
    default: return;
  }
}

// Keeps the table that Introduction checks against. A removal blocks later introductions for that
// slot but closes no existing link, and PktPlayerInfo changes nothing here. The host's slot is
// skipped, so the record made in Accepted stands.
void slave_note_announcement(const uint8_t* packet) {
  PktPlayerEntry e;
  pkt_read_player_record(packet, &e);
  if (e.slot < 0 || e.slot >= NetMaxPlayers || e.slot == NetSession.hostSlot) return;
  auto& known = NetSession.announced[e.slot];
  if (pkt_type(packet) == PktPlayerRemoved) {
    known.valid = 0;
  } else if (pkt_type(packet) == PktPlayerAdded) {
    known.valid = 1;
    known.address = e.address;
    std::snprintf(known.callsign, sizeof known.callsign, "%s", e.callsign);
  }
}

// sock_close_all neither raises player events nor frees players, so net_free_players must follow
// it, and the slots, masks and counts are reset by hand.
void slave_leave() {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  net_task_disable(2);
  sock_close_all();
  net_free_players();
  NetSession.hostSlot = -1;
  NetSession.ownSlot = -1;
  NetSession.connectedMask = NetSession.waitingMask = 0;
  NetSession.readyCount = 0;
  NetSession.gameStarted = 0;
  std::memset(NetSession.announced, 0, sizeof NetSession.announced);
}

// Runs on the net timer with NetLock held by net_handle_message. It looks only at entries with a
// deadline that has passed; zero means nothing is awaited, and the signed difference survives a
// wrap of the clock.
void slave_retry_task() {
  uint32_t now = NetNow();
  NetTransport* t = net_selected_transport();
  for (int i = 0; i < NetSocketHighWater; ++i) {
    NetSocketEntry* e = &NetSockets[i];
    if (!e->inUse || !e->answerDeadline || static_cast<int32_t>(now - e->answerDeadline) < 0) continue;
    if (e->socket == NetSession.querySocket || e->kind == NetKindListening) continue;
    if (e->retriesLeft > 0 && t) {
      --e->retriesLeft;
      e->retrying = 1;
      // Closed below the table on purpose: sock_close would also free the player and its slot,
      // which the new connection takes over.
      NetSysClose(e->socket);
      int s = t->connect(&e->peer);
      if (s < 0) {
        // The old socket is already closed: the entry goes without closing
        // it again.
        e->closeHook = [](int) {};
        Lost(e->socket, e);
        continue;
      }
      sock_rebind(e, s);
      // The player keeps its own copy of the socket number, so it must follow the entry to the new
      // one.
      if (NetPlayer* p = net_player(e->playerSlot)) p->socket = s;
      // A retried host connection asks again to join; its challenge is new.
      if (!NetSession.hosting && e->playerSlot < 0 && e->peer.kind && e->challenged) e->role = 1;
      sock_set_kind(e, NetKindConnecting);
      e->answerDeadline = now + NetAnswerTimeout;
      set_wsaselect(s);
      continue;
    }
    // No retries left: given up as a connection that could not be made.
    e->answerDeadline = 0;
    int socket = e->socket;
    if (e->role == 2 || (e->playerSlot >= 0 && e->playerSlot != NetSession.hostSlot)) {
      // Marked as a joiner link, even when that joiner dialled this machine, before the failure is
      // told to the host and the peer.
      e->role = 2;
      PeerUnreachable(e);
    }
    if (sock_find(socket)) Lost(socket, e);
  }
}

// ---- The query connection --------------------------------------------------

int slave_query_open(const NetAddress* address) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  NetTransport* t = net_selected_transport();
  if (!t || !address) return -1;
  if (NetSession.querySocket >= 0) sock_close(NetSession.querySocket);
  int s = t->connect(address);
  if (s < 0) return -1;
  if (!sock_add(s, slave_query_event, NetKindConnecting)) {
    NetSysClose(s);
    return -1;
  }
  NetSocketEntry* e = sock_find(s);
  e->peer = *address;
  e->addressKnown = 1;
  NetSession.querySocket = s;
  set_wsaselect(s);
  return s;
}

void slave_query_close() {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  // sock_close resets querySocket to -1 through Forget, so calling this again does nothing.
  if (NetSession.querySocket >= 0) sock_close(NetSession.querySocket);
}

namespace {
// Like Lost, but with an event of its own, so a failed query is not taken for the loss of a
// session connection.
void QueryFailed(int socket, NetSocketEntry* entry) {
  NetPlayerInfo info;
  InfoOf(entry, &info);
  sock_close(socket);
  net_notify_arg(NetEventQueryFailed, socket & 0xFFFF, &info);
}
}  // namespace

void slave_query_event(int socket, uint32_t event, int error, NetSocketEntry* entry) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  switch (event) {
    case NetSysEvConnect: {
      if (error) {
        QueryFailed(socket, entry);
        return;
      }
      // The kind must be data before set_wsaselect below picks the events and before a read is
      // accepted.
      sock_set_kind(entry, NetKindData);
      uint8_t query[4];
      pkt_build_header(query, PktQuery);
      if (!SendDirect(socket, query)) {
        QueryFailed(socket, entry);
        return;
      }
      set_wsaselect(socket);
      return;
    }
    case NetSysEvRead:
      if (entry->kind == NetKindData) pkt_read_event(socket, error, entry, slave_query_packet, QueryFailed);
      return;
    case NetSysEvClose: QueryFailed(socket, entry); return;
    default: return;
  }
}

// Turns the host's answers into events. The info block lives only for the duration of each call.
// Argument 1 means the player was removed, 0 that it is present.
void slave_query_packet(const uint8_t* packet, NetSocketEntry*) {
  auto report = [](int code, int argument, const PktPlayerEntry& e) {
    NetPlayerInfo info{};
    info.address = e.address;
    info.info = e.info;
    std::snprintf(info.callsign, sizeof info.callsign, "%s", e.callsign);
    net_notify_arg(code, argument, &info);
  };
  PktPlayerEntry e;
  switch (pkt_type(packet)) {
    case PktPlayerList:
      // Reported from the last entry to the first: three players come out as 2, 1, 0, and an empty
      // list reports nothing.
      for (int i = pkt_read_u16(packet + 4) - 1; i >= 0; --i) {
        pkt_read_list_entry(packet, i, &e);
        report(NetEventPlayerEntry, 0, e);
      }
      return;
    case PktPlayerAdded:
    case PktPlayerRemoved:
      pkt_read_player_record(packet, &e);
      report(NetEventPlayerEntry, pkt_type(packet) == PktPlayerRemoved ? 1 : 0, e);
      return;
    case PktPlayerInfo:
      pkt_read_player_record(packet, &e);
      report(NetEventInfoChanged, 0, e);
      return;
    case PktSessionDesc: NotifyDescription(packet); return;
    default: return;
  }
}
