// The socket table of the session layer, the dispatch of socket notices and
// of the net timer, and the start and end of a session.
#include <cstdio>
#include <cstring>

#include "core/base/memory_pools.h"
#include "core/base/timer.h"
#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "multi/net/net_transport.h"
#include "platform/net/net_system.h"

// Keeps a fixed table of sockets, each with a handler and a kind, and routes socket notices and
// timer ticks to them under one recursive lock. net_init resets the session and starts the timer;
// after that, notices and ticks enter through net_handle_message, which calls the socket's handler
// or the periodic tasks. Closing a socket also releases the player on it, so handlers that still
// need their entry queue the close, and it is done after they return. net_shutdown takes all this
// down again and may be followed by a new net_init.
NetSessionState NetSession = {};
NetSettings TheNetSettings = {};
NetSocketEntry NetSockets[NetSocketTableSize];
// One past the highest index used so far. Entries below it may be free, so loops must test inUse;
// it falls back only in sock_close_all.
int32_t NetSocketHighWater = 0;
int32_t NetSocketsInUse = 0;
// Recursive because handlers run with the lock held and call functions such as sock_close that
// take it again; a plain mutex would deadlock.
std::recursive_mutex NetLock;

namespace {

constexpr uint32_t NetTimerId = 1;
constexpr uint32_t MsgTimer = 275;
constexpr uint32_t MsgSocket = 1025;

bool LibraryStarted = false;
// Holds socket numbers and not entries, so one that was closed in the meantime is simply not
// found.
int Deferred[NetSocketTableSize];
int DeferredCount = 0;

// A job run on each timer tick while enabled. The position in Tasks must equal the id, because
// net_task_enable indexes by it.
struct PeriodicTask {
  int enabled;
  int id;
  void (*run)();
};
// 0 the host's advertisement, 1 the browser's re-query, 2 the watch over
// the links: the joiner retries overdue connections, the host keeps START
// moving (both give up at a deadline, so START never waits forever).
void WatchLinks() {
  if (NetSession.hosting)
    host_start_watch();
  else
    slave_retry_task();
}
PeriodicTask Tasks[3] = {{0, 0, host_advertise_tick}, {0, 1, net_browse_tick}, {0, 2, WatchLinks}};

void ClearEntry(NetSocketEntry* e) {
  std::memset(e, 0, sizeof *e);
  // Zero is a valid slot, so after the memset the entry would seem to belong to player 0; -1 means
  // no player.
  e->playerSlot = -1;
  e->socket = -1;
}

// Packs the error into the upper 16 bits and the event into the lower 16, for example error 3 with
// event 0x20 as 0x00030020. net_handle_message takes them apart again.
void OnNotice(int socket, uint32_t event, int error) {
  net_handle_message(nullptr, MsgSocket, static_cast<uintptr_t>(socket),
                     static_cast<intptr_t>((static_cast<uint32_t>(error) << 16) | (event & 0xFFFF)));
}

void OnTimer(uint32_t id) { net_handle_message(nullptr, MsgTimer, id, 0); }

// Without reading, bit 0x01 is left out: 0x23 becomes 0x22. Connecting adds 0x10 to the data mask.
// A listening socket has one mask for both cases, and kinds without a case get no events.
uint32_t SelectEvents(int kind, bool withRead) {
  switch (kind) {
    case NetKindData: return withRead ? 0x23u : 0x22u;
    case NetKindConnecting: return withRead ? 0x33u : 0x32u;
    case NetKindListening: return 0x28u;
    default: return 0;
  }
}

// Keeps the session from holding the number of a closed socket, which the system may hand out
// again.
void Forget(int socket) {
  if (NetSession.discoverySocket == socket) NetSession.discoverySocket = -1;
  if (NetSession.listenSocket == socket) NetSession.listenSocket = -1;
  if (NetSession.querySocket == socket) NetSession.querySocket = -1;
}

}  // namespace

// Wraps to 0 after about 49.7 days, so times must be compared by their difference and not
// directly.
uint32_t NetNow() { return static_cast<uint32_t>(TimerMilliseconds()); }

// Returns 1 at once when the library already runs. On failure it returns 0 and, if given a buffer,
// leaves the reason there.
int sock_start(char* message, size_t size) {
  if (LibraryStarted) return 1;
  uint16_t granted = 0;
  if (NetSysStartup(0x0101, &granted) != 0) {
    if (message) std::snprintf(message, size, "Could not initialize WinSock DLL. WSAStartup Failed\n");
    return 0;
  }
  if (granted < 0x0101) {
    if (message)
      std::snprintf(message, size, "Needed Windows Sockets version 1.1 \nFound %s with version %d.%d \n", "the socket library",
                    granted & 0xFF, granted >> 8);
    // The startup itself succeeded, so it must be balanced by a cleanup before giving up.
    NetSysCleanup();
    return 0;
  }
  NetSysSetNoticeHandler(OnNotice);
  LibraryStarted = true;
  return 1;
}

void sock_stop() {
  if (!LibraryStarted) return;
  NetSysCleanup();
  LibraryStarted = false;
}

int sock_started() { return LibraryStarted ? 1 : 0; }

// Reuses the first free entry before growing the table. On 0 the caller still owns the socket and
// must close it.
int sock_add(int socket, NetSocketHandler handler, int kind) {
  if (NetSocketsInUse >= NetSocketTableSize) return 0;
  int index = -1;
  for (int i = 0; i < NetSocketHighWater; ++i)
    if (!NetSockets[i].inUse) {
      index = i;
      break;
    }
  if (index < 0) {
    if (NetSocketHighWater >= NetSocketTableSize) return 0;
    index = NetSocketHighWater++;
  }
  NetSocketEntry* e = &NetSockets[index];
  ClearEntry(e);
  e->socket = socket;
  e->handler = handler;
  e->kind = kind;
  e->inUse = 1;
  ++NetSocketsInUse;
  return 1;
}

NetSocketEntry* sock_find(int socket) {
  if (socket < 0) return nullptr;
  for (int i = 0; i < NetSocketHighWater; ++i)
    if (NetSockets[i].inUse && NetSockets[i].socket == socket) return &NetSockets[i];
  return nullptr;
}

void sock_linger_close(int socket) {
  // Closed at once: the system still delivers what was queued (a refusal
  // sent just before, say) and the main thread never waits.
  NetSysClose(socket);
}

// Closes the socket and releases what hangs on it: mask bits, player, ready count and table entry.
// For a number not in the table it only clears the session's references. Pointers to the entry are
// stale afterwards.
void sock_close(int socket) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  NetSocketEntry* e = sock_find(socket);
  if (!e) {
    Forget(socket);
    return;
  }
  if (e->closeHook)
    e->closeHook(socket);
  else
    sock_linger_close(socket);
  int slot = e->playerSlot;
  if (slot >= 0 && slot < NetMaxPlayers) {
    // Removes just this player's bit: for slot 3 the mask is ~8.
    NetSession.connectedMask &= ~(1u << slot);
    NetSession.waitingMask &= ~(1u << slot);
    NetPlayer* p = NetSession.players[slot];
    if (p) {
      // Only a player that was fully connected is reported as gone, and its details are read
      // before net_free_player releases it.
      if (p->connected) {
        NetPlayerInfo info;
        net_player_info(p, &info);
        net_notify_arg(NetEventPlayerEntry, 1, &info);
        // In flight no screen reads the events: the game side is told
        // directly that this player is gone.
        if (NetSession.gameStarted && NetGameSlots.playerLeft) NetGameSlots.playerLeft(slot, info.callsign);
      }
      p->connected = 0;
      // Balances the count made when the player was marked ready; the test keeps it from going
      // below zero.
      if (p->ready && NetSession.readyCount > 0) --NetSession.readyCount;
      net_free_player(slot);
    }
  }
  --NetSocketsInUse;
  // Left until last, because the steps above still read the hook and the slot from the entry.
  ClearEntry(e);
  Forget(socket);
}

// Raises no events and frees no players; slave_leave and net_shutdown call net_free_players after
// it. Queued closes are dropped too, since their sockets are gone.
void sock_close_all() {
  for (int i = 0; i < NetSocketHighWater; ++i) {
    NetSocketEntry* e = &NetSockets[i];
    if (!e->inUse) continue;
    if (e->closeHook)
      e->closeHook(e->socket);
    else
      sock_linger_close(e->socket);
    ClearEntry(e);
  }
  NetSocketHighWater = 0;
  NetSocketsInUse = 0;
  NetSession.discoverySocket = -1;
  NetSession.listenSocket = -1;
  NetSession.querySocket = -1;
  DeferredCount = 0;
}

// Closes the discovery, listening and query sockets and leaves the player links open.
void sock_close_services() {
  if (NetSession.discoverySocket >= 0) sock_close(NetSession.discoverySocket);
  if (NetSession.listenSocket >= 0) sock_close(NetSession.listenSocket);
  if (NetSession.querySocket >= 0) sock_close(NetSession.querySocket);
}

void sock_set_handler(NetSocketEntry* entry, NetSocketHandler handler, int kind) {
  entry->handler = handler;
  entry->kind = kind;
}

void sock_set_handler_all(NetSocketHandler handler, int kind) {
  for (int i = 0; i < NetSocketHighWater; ++i) {
    NetSocketEntry* e = &NetSockets[i];
    if (e->inUse && e->playerSlot >= 0 && e->playerSlot != NetSession.ownSlot) sock_set_handler(e, handler, kind);
  }
}

void sock_set_kind(NetSocketEntry* entry, int kind) { entry->kind = kind; }
void sock_set_state(NetSocketEntry* entry, int state) { entry->state = state; }
// Swaps the socket under an entry that keeps its player, address and handler. Bytes read so far
// belonged to the old connection, so the count starts at 0.
void sock_rebind(NetSocketEntry* entry, int socket) {
  entry->socket = socket;
  entry->readCount = 0;
}

// Asks the system for the events that fit the entry's present kind, so it must be called again
// after each change of kind or socket.
void set_wsaselect(int socket) {
  NetSocketEntry* e = sock_find(socket);
  if (!e || e->kind < NetKindData || e->kind > NetKindQuiet) return;
  if (NetSysAsyncSelect(socket, SelectEvents(e->kind, true)) != 0) sock_error_short("set_wsaselect");
}

// Leaves out only the read event; a later set_wsaselect turns it on again.
void sock_pause_read(int socket) {
  NetSocketEntry* e = sock_find(socket);
  if (!e || (e->kind != NetKindData && e->kind != NetKindConnecting)) return;
  if (NetSysAsyncSelect(socket, SelectEvents(e->kind, false)) != 0) sock_error_short("set_wsaselect");
}

int sock_set_nonblocking(int socket) {
  if (NetSysSetNonBlocking(socket, 1) != 0) {
    sock_error_short("ioctl");
    return 0;
  }
  return 1;
}

int sock_set_buffers(int socket) {
  const int options[2] = {NetSysOptReceiveBuffer, NetSysOptSendBuffer};
  for (int option : options) {
    int value = 0, size = 4;
    if (NetSysGetOption(socket, NetSysSocketLevel, option, &value, &size) != 0) {
      sock_error_short("getsocketopt()");
      return 0;
    }
    // Only raises a buffer: 4096 becomes 8192, while 65536 stays as it is.
    if (value < 8192) {
      value = 8192;
      if (NetSysSetOption(socket, NetSysSocketLevel, option, &value, 4) != 0) {
        sock_error_short("setsocketopt()");
        return 0;
      }
    }
  }
  return 1;
}

// Returns 0 when the connection could not be set up or was a duplicate. When there was nothing to
// accept it returns 1 with *accepted at -1, so callers that need the socket must look at
// *accepted.
int sock_accept(int listening, NetSocketHandler handler, int* accepted) {
  if (accepted) *accepted = -1;
  NetSysAddr peer{};
  int size = sizeof peer;
  int s = NetSysAccept(listening, &peer, &size);
  if (s < 0) return 1;
  if (!sock_set_nonblocking(s) || !sock_set_buffers(s) || !sock_add(s, handler, NetKindData)) {
    sock_linger_close(s);
    return 0;
  }
  NetSocketEntry* e = sock_find(s);
  NetTransport* t = net_selected_transport();
  if (t) t->fromSockaddr(&peer, &e->peer);
  e->addressKnown = 1;
  // Starts the clock for sock_close_idle, which closes the connection if no player is attached to
  // it in time.
  e->awaitingJoin = 1;
  e->acceptedAt = NetNow();
  // On 0 both connections are already closed and the entry cleared, so neither may be used below.
  int keep = sock_check_duplicate(e);
  if (keep) {
    set_wsaselect(s);
    if (accepted) *accepted = s;
  }
  return keep;
}

// Returns 1 to keep the new connection. An older one without a player gives way to it; if the
// older one has a player, both are refused with code 5 and closed.
int sock_check_duplicate(NetSocketEntry* entry) {
  for (int i = 0; i < NetSocketHighWater; ++i) {
    NetSocketEntry* other = &NetSockets[i];
    if (other == entry || !other->inUse || !other->addressKnown) continue;
    if (other->kind == NetKindListening || other->socket == NetSession.discoverySocket) continue;
    // Machines behind one address (a shared router) differ in their ports:
    // only the same address and port is the same connection again.
    if (!net_address_equal(&other->peer, &entry->peer) || other->peer.port != entry->peer.port) continue;
    if (other->playerSlot < 0) {
      sock_close(other->socket);
      return 1;
    }
    uint8_t packet[8];
    int n = pkt_build_refusal(packet, 5);
    NetSysSend(other->socket, packet, n);
    NetSysSend(entry->socket, packet, n);
    // The numbers are copied first because sock_close clears the entries.
    int a = other->socket, b = entry->socket;
    sock_close(a);
    sock_close(b);
    return 0;
  }
  return 1;
}

// Queues a close for when the current handler has returned. A socket already queued is not added
// again.
void sock_defer_close(int socket) {
  for (int i = 0; i < DeferredCount; ++i)
    if (Deferred[i] == socket) return;
  if (DeferredCount < NetSocketTableSize) Deferred[DeferredCount++] = socket;
}

void sock_close_deferred() {
  while (DeferredCount > 0) {
    // Taken off the list before closing, so a close queued meanwhile does not upset the count; the
    // loop runs until the list is empty.
    int s = Deferred[--DeferredCount];
    sock_close(s);
  }
}

void sock_close_idle(uint32_t now) {
  for (int i = 0; i < NetSocketHighWater; ++i) {
    NetSocketEntry* e = &NetSockets[i];
    if (!e->inUse || !e->awaitingJoin) continue;
    if (e->playerSlot >= 0) {
      e->awaitingJoin = 0;
      continue;
    }
    // The unsigned difference holds across a wrap of the clock: accepted at 0xFFFFFF00 and now
    // 0x100 gives 512 ms.
    if (now - e->acceptedAt >= NetJoinTimeout) sock_close(e->socket);
  }
}

void net_task_enable(int id) {
  if (id >= 0 && id < 3) Tasks[id].enabled = 1;
}
void net_task_disable(int id) {
  if (id >= 0 && id < 3) Tasks[id].enabled = 0;
}
void net_task_disable_all() {
  for (PeriodicTask& t : Tasks) t.enabled = 0;
}
int net_task_enabled(int id) { return id >= 0 && id < 3 ? Tasks[id].enabled : 0; }

// The one way in for timer and socket messages; it holds the lock throughout and returns 0 in each
// case.
intptr_t net_handle_message(void*, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  if (message == MsgTimer && wParam == NetTimerId) {
    // Waiting data to the players goes out first, before the tasks and the closing below can take
    // a connection away.
    for (int slot = 0; slot < NetMaxPlayers; ++slot)
      if ((NetSession.connectedMask & (1u << slot)) && slot != NetSession.ownSlot) net_flush_to(slot);
    for (PeriodicTask& t : Tasks)
      if (t.enabled && t.run) t.run();
    sock_close_idle(NetNow());
    sock_close_deferred();
  } else if (message == MsgSocket) {
    int socket = static_cast<int>(wParam);
    NetSocketEntry* e = sock_find(socket);
    // A notice can still arrive for a socket that has been closed, and is then dropped.
    if (!e) return 0;
    uint32_t word = static_cast<uint32_t>(lParam);
    if (e->handler) e->handler(socket, word & 0xFFFF, static_cast<int>(word >> 16), e);
    sock_close_deferred();
  }
  return 0;
}

int net_pump(int timeoutMs) {
  if (!LibraryStarted) return 0;
  return NetSysPump(timeoutMs);
}

namespace {
void PumpOnce() { net_pump(0); }
}  // namespace

// Fills the caller's function table, clears what a previous session left and starts the timer.
// Returns 0 if the transport or the timer could not be started.
int net_init(NetSessionParams* params, NetInterface* table, NetEventCallback callback) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  if (!LibraryStarted) {
    char message[256];
    if (!net_start_transport(message, sizeof message, params ? params->transport : 0)) return 0;
  }
  TheNetSettings.eventCallback = callback;
  table->service = PumpOnce;
  table->getPlayers = net_get_players;
  table->getMasks = net_get_masks;
  table->sendTo = net_send_to;
  table->sendAll = net_send_all;
  table->flushTo = net_flush_to;
  table->flushAll = net_flush_all;
  table->receive = net_receive;
  table->peek = net_peek;
  table->dropPlayer = net_drop_player;
  table->shutdown = net_shutdown;
  table->settingsChanged = net_settings_changed;

  net_free_players();
  // Slots and sockets are reset to -1 and not 0, because 0 is a valid slot.
  NetSession.ownSlot = NetSession.hostSlot = -1;
  NetSession.playerCount = NetSession.playerHighWater = NetSession.readyCount = 0;
  NetSession.gameStarted = NetSession.startUnderway = 0;
  NetSession.connectedMask = NetSession.waitingMask = 0;
  NetSession.discoverySocket = NetSession.listenSocket = NetSession.querySocket = -1;
  NetSession.hosting = 0;
  NetSession.advertTime = 0;
  NetSession.joinDeadline = 0;
  NetSession.hostName[0] = 0;
  std::memset(NetSession.announced, 0, sizeof NetSession.announced);
  NetSession.rosterHolder = -1;
  NetSession.startDeadline = 0;
  NetSession.haveDescription = NetSession.haveSettings = 0;
  net_task_disable_all();

  NetTransport* t = net_selected_transport();
  // Opened after the reset, so whatever it sets in the session is not wiped again.
  if (t && t->open) t->open(t, params);
  uint32_t period = TheNetSettings.timerPeriod > 0 ? static_cast<uint32_t>(TheNetSettings.timerPeriod) : 100u;
  NetSession.timerRunning = NetSysSetTimer(NetTimerId, period, OnTimer);
  return NetSession.timerRunning ? 1 : 0;
}

void net_shutdown() {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  // Closing can raise events whose callback leads back here, and the recursive lock does not stop
  // the same thread; this flag does.
  if (NetSession.shuttingDown) return;
  NetSession.shuttingDown = 1;
  NetSysKillTimer(NetTimerId);
  NetSession.timerRunning = 0;
  if (LibraryStarted) {
    // The host closes its game while the sockets still stand; sock_close_all would leave it none
    // to use.
    if (NetSession.hosting)
      host_close_game();
    sock_close_all();
    sock_stop();
  }
  TheNetSettings.eventCallback = nullptr;
  net_free_players();
  NetSession.connectedMask = NetSession.waitingMask = 0;
  NetSession.discoverySocket = NetSession.listenSocket = NetSession.querySocket = -1;
  NetSession.playerCount = NetSession.playerHighWater = NetSession.readyCount = 0;
  NetSession.hosting = 0;
  net_task_disable_all();
  if (Pools::Network) FreePool(Pools::Network);
  // Set to null so that a second shutdown does not free the pool again.
  Pools::Network = nullptr;
  net_transports_reset();
  NetSession.directQuerySet = 0;
  NetSession.shuttingDown = 0;
}

// Does nothing for an empty slot or a player without a socket. Otherwise sock_close reports the
// player gone and frees it.
void net_drop_player(int slot) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  NetPlayer* p = net_player(slot);
  if (p && p->connected && p->socket >= 0) sock_close(p->socket);
}

// Periods in the lower half of a step of 54 go to one below the multiple: 60 gives 60 - 6 - 1 = 53
// and 110 gives 107. In the upper half they stay, so 100, with remainder 46, is unchanged.
uint32_t net_timer_period(uint32_t p) {
  if (p % 54 >= 27) return p;
  // Below 27 the rounding would give no period at all: the period stays.
  if (p < 27) return p;
  return p - (p % 54) - 1;
}

// Restarts the timer only for a new period above zero. The result speaks of the title alone: 0
// means it is unchanged, whatever happened to the timer.
int net_settings_changed(const NetSettings* old, const NetSettings* now) {
  if (old->timerPeriod != now->timerPeriod && now->timerPeriod > 0) {
    NetSession.timerRunning = NetSysSetTimer(NetTimerId, net_timer_period(static_cast<uint32_t>(now->timerPeriod)), OnTimer);
  }
  return std::strncmp(old->title, now->title, sizeof old->title);
}
