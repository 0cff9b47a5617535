// The host's side of a session: the listening socket, the join decision,
// the announcements that keep every participant informed, the answers to
// browsers' queries, and START, which brings every joiner into a full mesh
// (one joiner at a time, lowest slot first) before the start packet goes.
//
// What the host takes from a connection is checked against the connection:
// a join request answers the challenge sent on it, a player's new info word
// is applied and relayed under the slot, address and callsign bound to the
// connection, game settings are never taken from a joiner, and a browser's
// query gets the players' names but not their addresses.
#include <cstdio>
#include <cstring>

#include "multi/net/net_auth.h"
#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "multi/net/net_transport.h"
#include "platform/net/net_system.h"

namespace {

NetSessionDescription Description{};

bool AllReady() { return NetSession.readyCount >= NetSession.playerCount; }

// Sends a whole packet straight on a socket: 1 when all of it went.
int SendDirect(int socket, const uint8_t* packet) {
  int length = pkt_length(packet);
  return NetSysSend(socket, packet, length) == length;
}

// A stand-in address for a browser: the slot in the port of address 0, so
// the lines of a list stay apart without giving the machine away.
NetAddress HiddenAddress(int slot) { return NetAddressFromIp(0, static_cast<uint16_t>(slot + 1)); }

PktPlayerEntry EntryOf(const NetPlayer* p) {
  PktPlayerEntry e{};
  e.slot = p->slot;
  e.address = p->address;
  e.info = p->info;
  std::snprintf(e.callsign, sizeof e.callsign, "%s", p->callsign);
  return e;
}

// Every connected player in slot order; `hidden` replaces the addresses.
int ListPlayers(PktPlayerEntry* out, bool hidden) {
  int n = 0;
  for (int slot = 0; slot < NetSession.playerHighWater && slot < NetMaxPlayers; ++slot) {
    NetPlayer* p = NetSession.players[slot];
    if (!p || !p->connected) continue;
    out[n] = EntryOf(p);
    if (hidden) out[n].address = HiddenAddress(slot);
    ++n;
  }
  return n;
}

int SendRoster(int slot) {
  PktPlayerEntry entries[NetMaxPlayers];
  int n = ListPlayers(entries, false);
  uint8_t packet[8 + static_cast<int>(PktListEntrySize) * NetMaxPlayers];
  pkt_build_player_list(packet, PktRoster, NetSession.hostSlot, entries, n);
  return pkt_send(packet, slot);
}

// A record to every connection in the player or query state: players
// through their rings, browsers directly and without the address.
void FanOut(int type, const PktPlayerEntry& record, int exceptSlot) {
  uint8_t packet[PktPlayerRecordSize];
  for (int i = 0; i < NetSocketHighWater; ++i) {
    NetSocketEntry* e = &NetSockets[i];
    if (!e->inUse || (e->state != 1 && e->state != 2)) continue;
    if (e->playerSlot >= 0) {
      if (e->playerSlot == exceptSlot || e->playerSlot == NetSession.ownSlot) continue;
      pkt_build_player_record(packet, type, &record);
      if (!pkt_send(packet, e->playerSlot)) sock_defer_close(e->socket);
    } else if (e->state == 2) {
      PktPlayerEntry hidden = record;
      hidden.address = HiddenAddress(record.slot);
      pkt_build_player_record(packet, type, &hidden);
      if (!SendDirect(e->socket, packet)) sock_defer_close(e->socket);
    }
  }
}

// Hands the roster to the lowest joiner that is not ready yet, or starts
// the game when every player is ready.
void ContinueStart() {
  if (!NetSession.startUnderway) return;
  if (AllReady()) {
    host_start_game();
    return;
  }
  for (int slot = 0; slot < NetMaxPlayers; ++slot) {
    NetPlayer* p = NetSession.players[slot];
    if (!p || slot == NetSession.ownSlot || p->ready) continue;
    if (NetSession.rosterHolder == slot) return;  // still linking up
    NetSession.rosterHolder = slot;
    NetSession.startDeadline = NetNow() + NetStartLinkTimeout;
    if (!SendRoster(slot) && p->socket >= 0) sock_defer_close(p->socket);
    return;
  }
}

// A lost connection: its player is gone for everyone.
void Lose(int socket, NetSocketEntry* entry) {
  int slot = entry->playerSlot;
  NetPlayer* p = net_player(slot);
  PktPlayerEntry gone{};
  if (p) gone = EntryOf(p);
  sock_close(socket);
  if (p) {
    host_announce_removed(gone.slot, gone.callsign, &gone.address);
    if (NetSession.rosterHolder == slot) NetSession.rosterHolder = -1;
    ContinueStart();
  }
}

bool CallsignTaken(const char* callsign) {
  for (NetPlayer* p : NetSession.players)
    if (p && p->connected && std::strncmp(p->callsign, callsign, 30) == 0) return true;
  return false;
}

// A joiner that hears nothing within the answer time connects again and
// asks once more (slave_retry_task), closing its first connection on its
// side; on a slow host that first join may have been taken meanwhile. A
// join from the same machine under the callsign of a connected player is
// that retry: the earlier connection goes, so the retry is not refused as
// a second player of the same name. (One machine holds one player: the
// game's port is one fixed port.)
void DropEarlierJoinOfTheSameMachine(const char* callsign, const NetSocketEntry* entry) {
  for (NetPlayer* p : NetSession.players) {
    if (!p || !p->connected || p->socket == entry->socket || std::strncmp(p->callsign, callsign, 30) != 0) continue;
    NetSocketEntry* earlier = sock_find(p->socket);
    if (earlier && net_address_equal(&earlier->peer, &entry->peer)) Lose(p->socket, earlier);
    return;
  }
}

// The join request's answer against the challenge of its connection.
bool PasswordAccepted(const uint8_t* packet, const NetSocketEntry* entry) {
  if (!TheNetSettings.joinPassword[0]) return true;
  if (!entry->challenged) return false;
  char password[30];
  std::memcpy(password, TheNetSettings.joinPassword, sizeof password);
  password[sizeof password - 1] = 0;
  uint8_t expected[NetAnswerSize];
  net_join_answer(password, entry->challenge, expected);
  std::memset(password, 0, sizeof password);
  return net_same_bytes(expected, packet + 34, NetAnswerSize);
}

void JoinRequest(const uint8_t* packet, NetSocketEntry* entry) {
  PktPlayerEntry request{};
  NetAddress claimed;
  std::memcpy(&claimed, packet + 8, sizeof claimed);
  if (entry->peer.kind == NetAddressIpx && !net_address_equal(&entry->peer, &claimed)) {
    sock_close(entry->socket);
    return;
  }
  char gameId[8] = {};
  std::memcpy(gameId, packet + 27, 7);
  char callsign[31] = {};
  std::memcpy(callsign, packet + 64, 30);
  int code = 0;
  if (pkt_read_u16(packet + 4) != 2)
    code = 1;
  else if (NetSession.startUnderway)
    code = 7;
  else if (NetSession.playerCount >= NetMaxPlayers)
    code = 4;
  else if (std::strncmp(gameId, "VRN", sizeof gameId) != 0)
    code = 8;
  if (!code && entry->playerSlot >= 0) return;
  if (!code) DropEarlierJoinOfTheSameMachine(callsign, entry);
  if (!code && CallsignTaken(callsign)) code = 10;
  // With a password set, every join must answer the challenge with it.
  if (!code && !PasswordAccepted(packet, entry)) code = 9;
  if (code) {
    uint8_t refusal[8];
    pkt_build_refusal(refusal, code);
    SendDirect(entry->socket, refusal);
    sock_close(entry->socket);
    return;
  }
  int slot = net_first_free_slot();
  NetPlayer* p = net_add_player(entry, slot, callsign, pkt_read_i32(packet + 22));
  if (!p) {
    sock_close(entry->socket);
    return;
  }
  p->joinFormat = pkt_read_i32(packet + 4);
  p->accepted = 1;
  uint8_t accept[78];
  pkt_build_join_accept(accept, NetSession.gameStarted ? 1u : 0u, NetSession.ownInfo, NetSession.hostSlot,
                        NetSession.ownCallsign);
  if (!pkt_send(accept, slot)) {
    sock_defer_close(entry->socket);
    return;
  }
  request = EntryOf(p);
  if (NetSession.gameStarted) {
    // The players in the game learn of the late joiner before it links up.
    FanOut(PktPlayerAdded, request, slot);
    SendRoster(slot);
    return;
  }
  uint8_t record[PktPlayerRecordSize];
  for (int other = 0; other < NetMaxPlayers; ++other) {
    NetPlayer* q = NetSession.players[other];
    if (!q || !q->connected || other == slot || other == NetSession.ownSlot) continue;
    PktPlayerEntry e = EntryOf(q);
    pkt_build_player_record(record, PktPlayerAdded, &e);
    pkt_send(record, slot);
  }
  FanOut(PktPlayerAdded, request, slot);
  net_notify_joined(slot, p->callsign);
}

void Ready(NetSocketEntry* entry) {
  NetPlayer* p = net_player(entry->playerSlot);
  if (!p || p->ready) return;
  p->ready = 1;
  ++NetSession.readyCount;
  if (NetSession.gameStarted) {
    sock_set_handler(entry, net_game_socket_event, NetKindData);
    uint8_t flags[12], start[4];
    pkt_build_flags(flags);
    pkt_set_flag(flags, 0, TheNetSettings.joinInProgress & 1);
    pkt_build_header(start, PktStart);
    pkt_send(flags, p->slot);
    pkt_send(start, p->slot);
    NetPlayerInfo info;
    net_player_info(p, &info);
    info.info = 0;
    net_notify(NetEventJoined, &info);
    return;
  }
  if (NetSession.rosterHolder == p->slot) NetSession.rosterHolder = -1;
  if (NetSession.startUnderway) ContinueStart();
}

void InfoChanged(const uint8_t* packet, NetSocketEntry* entry) {
  NetPlayer* p = net_player(entry->playerSlot);
  if (!p) return;
  // Whatever the packet claims, it speaks for the connection's own player.
  p->info = pkt_read_i32(packet + 24);
  PktPlayerEntry e = EntryOf(p);
  NetPlayerInfo info;
  net_player_info(p, &info);
  net_notify(NetEventInfoChanged, &info);
  uint8_t record[PktPlayerRecordSize];
  pkt_build_player_record(record, PktPlayerInfo, &e);
  net_broadcast_packet(record);
}

void Query(NetSocketEntry* entry) {
  sock_set_state(entry, 2);
  uint8_t description[253 + PktSessionTextMax];
  pkt_build_session_desc(description, &Description, NetSession.gameStarted);
  PktPlayerEntry entries[NetMaxPlayers];
  int n = ListPlayers(entries, true);
  uint8_t list[8 + static_cast<int>(PktListEntrySize) * NetMaxPlayers];
  pkt_build_player_list(list, PktPlayerList, NetSession.hostSlot, entries, n);
  if (!SendDirect(entry->socket, description) || !SendDirect(entry->socket, list)) sock_close(entry->socket);
}

void Accept(int listening) {
  int s = -1;
  sock_accept(listening, host_socket_event, &s);
  NetSocketEntry* e = sock_find(s);
  if (!e) return;
  // Every connection is challenged; a joiner answers with its password.
  uint8_t packet[PktHeaderSize + 16];
  if (!net_make_challenge(e->challenge)) {
    sock_close(s);
    return;
  }
  e->challenged = 1;
  pkt_build_challenge(packet, e->challenge);
  if (!SendDirect(s, packet)) sock_defer_close(s);
}

}  // namespace

int host_open_game(const char* callsign, const char* gameId) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  NetTransport* t = net_selected_transport();
  if (!t || !sock_started() || !gameId || std::strlen(gameId) > 6) return -1;
  int listening = t->listen();
  if (listening < 0) return -1;
  if (!sock_add(listening, host_socket_event, NetKindListening)) {
    NetSysClose(listening);
    return -1;
  }
  NetSession.listenSocket = listening;
  if (host_open_advert(callsign, gameId) < 0) {
    sock_close(listening);
    return -1;
  }
  NetSession.rosterHolder = -1;
  set_wsaselect(listening);
  return listening;
}

void host_socket_event(int socket, uint32_t event, int error, NetSocketEntry* entry) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  static const NetSessionHandlers handlers = {Accept, host_dispatch_packet, Lose};
  if (sock_session_event(socket, event, error, entry, handlers)) return;
  if (event == NetSysEvClose) Lose(socket, entry);
}

void host_dispatch_packet(const uint8_t* packet, NetSocketEntry* entry) {
  switch (pkt_type(packet)) {
    case PktRefusal: {
      int code = pkt_read_i32(packet + 4);
      net_notify_arg(NetEventRefused, code, nullptr);
      if (code == 6) {
        NetPlayerInfo info{};
        info.address = entry->peer;
        if (NetPlayer* p = net_player(entry->playerSlot)) net_player_info(p, &info);
        int socket = entry->socket;
        Lose(socket, entry);
        net_notify_arg(NetEventLost, socket & 0xFFFF, &info);
      }
      return;
    }
    case PktReady: Ready(entry); return;
    case PktPing: pkt_ping_reply(packet, entry->playerSlot); return;
    case PktPingAnswer:
      if (pkt_ping_result(packet, entry->playerSlot))
        if (NetPlayer* p = net_player(entry->playerSlot)) p->accepted = 1;
      return;
    // Chat lines reach the host only as texts for it to relay; a finished
    // line (with someone's prefix) from a peer is not taken.
    case PktChat: return;
    case PktChatToHost:
      net_host_relay_chat(entry->playerSlot, reinterpret_cast<const char*>(packet + PktHeaderSize));
      return;
    case PktQuery: Query(entry); return;
    case PktJoinRequest: JoinRequest(packet, entry); return;
    case PktPlayerInfo: InfoChanged(packet, entry); return;
    case PktLobbyBlob: pkt_notify_lobby_blob(packet, entry->playerSlot); return;
    // Game settings (42) come only from the host: a joiner's are ignored.
    default: return;
  }
}

void host_announce_removed(int slot, const char* callsign, const NetAddress* address) {
  PktPlayerEntry e{};
  e.slot = slot;
  if (address) e.address = *address;
  std::snprintf(e.callsign, sizeof e.callsign, "%.29s", callsign ? callsign : "");
  FanOut(PktPlayerRemoved, e, -1);
}

void host_announce_info(int slot, const char* callsign, const NetAddress* address, int32_t info) {
  PktPlayerEntry e{};
  e.slot = slot;
  if (address) e.address = *address;
  e.info = info;
  std::snprintf(e.callsign, sizeof e.callsign, "%.29s", callsign ? callsign : "");
  FanOut(PktPlayerInfo, e, -1);
}

void host_refuse_address(const NetAddress* address, const char* callsign) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  if (!address || net_is_local_address(address)) return;
  for (int slot = 0; slot < NetMaxPlayers; ++slot) {
    NetPlayer* p = NetSession.players[slot];
    if (!p || p->socket < 0 || !net_address_equal(&p->address, address)) continue;
    uint8_t refusal[8];
    pkt_build_refusal(refusal, 3);
    SendDirect(p->socket, refusal);
    NetAddress gone = p->address;
    sock_close(p->socket);
    host_announce_removed(slot, callsign, &gone);
    return;
  }
}

void net_set_session_desc(const NetSessionDescription* description) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  if (!description) return;
  Description = *description;
  NetSession.haveDescription = 1;
  if (!NetSession.hosting) return;
  uint8_t packet[253 + PktSessionTextMax];
  pkt_build_session_desc(packet, &Description, NetSession.gameStarted);
  for (int i = 0; i < NetSocketHighWater; ++i) {
    NetSocketEntry* e = &NetSockets[i];
    if (!e->inUse || (e->state != 1 && e->state != 2)) continue;
    if (e->playerSlot >= 0) {
      if (e->playerSlot != NetSession.ownSlot && !pkt_send(packet, e->playerSlot)) sock_defer_close(e->socket);
    } else if (!SendDirect(e->socket, packet)) {
      sock_defer_close(e->socket);
    }
  }
}

void net_set_game_settings(const int32_t words[15]) {
  if (!words) return;
  std::memcpy(NetSession.settings, words, sizeof NetSession.settings);
  NetSession.haveSettings = 1;
}

int host_begin_start() {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  if (!sock_started() || !NetSession.hosting) return 0;
  bool joinLater = TheNetSettings.joinInProgress & 1;
  if (!joinLater) sock_close_services();
  NetSession.startUnderway = 1;
  NetSession.rosterHolder = -1;
  net_task_enable(2);
  ContinueStart();
  if (!joinLater) net_task_disable(0);
  return 1;
}

void host_start_game() {
  sock_set_handler_all(net_game_socket_event, NetKindData);
  NetSession.gameStarted = 1;
  NetSession.startUnderway = 0;
  NetSession.rosterHolder = -1;
  if (NetUiSlots.storeGameSettings) NetUiSlots.storeGameSettings();
  uint8_t flags[12], settings[64], start[4];
  pkt_build_flags(flags);
  pkt_set_flag(flags, 0, TheNetSettings.joinInProgress & 1);
  pkt_build_game_settings(settings, NetSession.settings);
  pkt_build_header(start, PktStart);
  net_broadcast_packet(flags);
  net_broadcast_packet(settings);
  uint8_t words[60];
  std::memcpy(words, NetSession.settings, sizeof words);
  net_notify(NetEventGameSettings, words);
  net_broadcast_packet(start);
  net_notify(NetEventStart, nullptr);
}

void host_start_watch() {
  if (!NetSession.startUnderway || NetSession.rosterHolder < 0) return;
  if (static_cast<int32_t>(NetNow() - NetSession.startDeadline) < 0) return;
  NetPlayer* p = net_player(NetSession.rosterHolder);
  NetSession.rosterHolder = -1;
  if (p && p->socket >= 0) {
    char text[96];
    std::snprintf(text, sizeof text, "%s could not reach the other players and was left out.", p->callsign);
    net_notify(NetEventErrorText, text);
    NetSocketEntry* e = sock_find(p->socket);
    if (e) {
      Lose(p->socket, e);
      return;
    }
  }
  ContinueStart();
}

void host_close_game() {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  host_close_advert();
  sock_close_all();
  net_free_players();
  NetSession.connectedMask = NetSession.waitingMask = 0;
  NetSession.playerCount = NetSession.playerHighWater = NetSession.readyCount = 0;
  net_task_disable_all();
  Description = NetSessionDescription{};
  NetSession.haveDescription = NetSession.haveSettings = 0;
  NetSession.gameStarted = NetSession.startUnderway = 0;
  NetSession.hosting = 0;
  NetSession.ownSlot = NetSession.hostSlot = -1;
}
