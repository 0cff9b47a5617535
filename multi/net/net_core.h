// The network core: the socket table and session state, hosting and joining,
// players with their send and receive rings, the packet builders and
// readers, the transports and discovery, network events and errors. Everything runs on the main
// thread; socket notices and the net timer come from the platform pump,
// which interface slot 0 runs once per main-loop pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "multi/net/net_types.h"

struct NetSocketEntry;
using NetSocketHandler = void (*)(int socket, uint32_t event, int error, NetSocketEntry* entry);

enum NetSocketKind : int32_t {
  NetKindData = 1,        // read, write, close
  NetKindConnecting = 2,  // read, write, connect, close
  NetKindListening = 3,   // accept, close
  NetKindQuiet = 4,       // nothing
};

enum : int { NetSocketTableSize = 64, NetReadBufferSize = 8194, NetMaxPacket = 1028 };

struct NetSocketEntry {
  int32_t playerSlot;     // -1 when no player is bound
  int32_t retriesLeft;
  uint32_t answerDeadline;
  int socket;
  int32_t role;           // 1 to the host (join request due), 2 to another player
  int32_t kind;           // NetSocketKind
  int32_t state;          // 1 a player's connection, 2 a query connection
  int32_t inUse;
  int32_t addressKnown;
  int32_t retrying;
  NetSocketHandler handler;
  void (*closeHook)(int socket);
  NetAddress peer;
  // The challenge the host sent on this connection (join requests answer it).
  int32_t challenged;
  uint8_t challenge[16];
  // An accepted connection that no player holds yet, and when it came
  // (NetNow): it is closed once the join's deadline passes without one.
  int32_t awaitingJoin;
  uint32_t acceptedAt;
  uint8_t readBuffer[NetReadBufferSize];
  uint32_t readCount;
};

enum : int { NetRingSize = 65536, NetQueueCapacity = 2400, NetGameDataMax = 1024 };

struct NetMessage {
  uint64_t start;       // of the packet in the ring's stream
  uint64_t length;
  uint64_t readPosition;
  uint64_t gameLeft;
  int32_t kind;         // 1 game data
  int32_t consumed;
};

struct NetPlayer {
  int socket;
  int32_t info;
  int32_t slot;
  int32_t connected;
  int32_t ready;
  int32_t accepted;
  char callsign[31];
  // Pings.
  int32_t averagePing;
  int32_t pingsLeft;
  uint64_t pingFrequency;
  uint64_t lastPing;
  uint64_t pingAccumulated;
  int32_t joinFormat;
  NetAddress address;
  // The chat lines the host relayed for this player in the current window.
  uint32_t chatWindowStart;
  uint32_t chatLines;
  // Pending game data: a type-5 packet being filled.
  int32_t pendingCount;
  uint8_t pending[4 + NetGameDataMax];
  // Send ring.
  uint64_t sendWritten;
  uint64_t sendSent;
  int32_t sendBusy;
  uint8_t sendRing[NetRingSize];
  // Receive queue.
  int32_t reading;
  int32_t queueTail;
  int32_t queueHead;
  int32_t queueCount;
  int32_t queueContinue;
  NetMessage queue[NetQueueCapacity];
  // Receive ring.
  uint64_t receiveWritten;
  uint64_t receiveRead;
  uint8_t receiveRing[NetRingSize];
};

struct NetTransport;
struct NetSessionDescription;

struct NetSessionState {
  int32_t ownSlot;
  int32_t hostSlot;
  int32_t playerCount;
  int32_t playerHighWater;
  int32_t readyCount;
  int32_t gameStarted;
  int32_t startUnderway;
  uint32_t connectedMask;
  uint32_t waitingMask;
  NetPlayer* players[NetMaxPlayers];
  int discoverySocket;
  int listenSocket;
  int querySocket;
  int32_t hosting;
  int32_t ownInfo;
  char ownCallsign[31];
  char gameId[8];
  uint32_t advertTime;     // 0: not advertising
  uint32_t nextQueryTime;
  NetAddress directQuery[2];
  int32_t directQuerySet;
  int32_t shuttingDown;
  int32_t timerRunning;
  // Joining: the deadline of the host connection's retries (0 none), the
  // host's name for the screens, and the players the host has announced
  // (the only ones whose introductions are taken).
  uint32_t joinDeadline;
  char hostName[80];
  struct Announced {
    int32_t valid;
    NetAddress address;
    char callsign[31];
  } announced[NetMaxPlayers];
  // Hosting: the player holding the roster during START and when it must
  // be ready; the session description and game settings the host keeps.
  int32_t rosterHolder;
  uint32_t startDeadline;
  int32_t haveDescription;
  int32_t haveSettings;
  int32_t settings[15];
};
// How long a joiner holding the roster at START may take to link up with
// the others before the host drops it (ms), and how long a joiner waits for
// an answer on a connection before it retries it (ms, 4 tries).
enum : uint32_t { NetStartLinkTimeout = 30000, NetAnswerTimeout = 4000 };
// How long a joiner keeps trying to reach its host (s), and so how long an
// accepted connection may stay without completing its join (or a query its
// answer) before it is closed: idle connections cannot fill the socket
// table and lock everyone else out for longer than that.
enum : uint32_t { NetJoinTimeoutSeconds = 20, NetJoinTimeout = NetJoinTimeoutSeconds * 1000 };
enum : int32_t { NetAnswerRetries = 4 };

extern NetSessionState NetSession;
extern NetSettings TheNetSettings;
extern NetSocketEntry NetSockets[NetSocketTableSize];
extern int32_t NetSocketHighWater;
extern int32_t NetSocketsInUse;
// Critical section 2 (sockets, players, counts); main thread only, re-entered
// freely.
extern std::recursive_mutex NetLock;

// Milliseconds of the program clock, as the deadlines use them.
uint32_t NetNow();

// ---- Start and interface (net_interface) --------------------------------
int NetOpenInterface(NetSessionParams* params, NetEventCallback callback);
void NetGetSettings(NetSettings* out);
void NetSetSettings(const NetSettings* in);
int NetBuildSessionParams(int transport);
NetSessionParams* NetCurrentSessionParams();
void NetFreeSessionParams();
int NetStartLan(int noBrowse);
int NetStartInternet(int noBrowse);
void NetStopConnection();
int NetStartFromCommandLine();

// ---- Socket table and session (net_socket) ------------------------------
int sock_start(char* message, size_t size);
void sock_stop();
int sock_started();
int sock_add(int socket, NetSocketHandler handler, int kind);
NetSocketEntry* sock_find(int socket);
void sock_close(int socket);
void sock_linger_close(int socket);
void sock_close_all();
void sock_close_services();
void sock_set_handler(NetSocketEntry* entry, NetSocketHandler handler, int kind);
void sock_set_handler_all(NetSocketHandler handler, int kind);
void sock_set_kind(NetSocketEntry* entry, int kind);
void sock_set_state(NetSocketEntry* entry, int state);
void sock_rebind(NetSocketEntry* entry, int socket);
void set_wsaselect(int socket);
void sock_pause_read(int socket);
int sock_set_nonblocking(int socket);
int sock_set_buffers(int socket);
// `accepted`, when given, receives the new socket (-1 when none was kept).
int sock_accept(int listening, NetSocketHandler handler, int* accepted = nullptr);
int sock_check_duplicate(NetSocketEntry* entry);
void sock_defer_close(int socket);
void sock_close_deferred();
// Closes every accepted connection that no player took within NetJoinTimeout
// of `now`; the net timer runs it.
void sock_close_idle(uint32_t now);
intptr_t net_handle_message(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
int net_init(NetSessionParams* params, NetInterface* table, NetEventCallback callback);
void net_shutdown();
void net_drop_player(int slot);
int net_settings_changed(const NetSettings* old, const NetSettings* now);
// The period the net timer is armed with: p when p mod 54 is 27 or more,
// else p - (p mod 54) - 1.
uint32_t net_timer_period(uint32_t period);
void net_task_enable(int id);
void net_task_disable(int id);
void net_task_disable_all();
int net_task_enabled(int id);
// Runs the platform pump once (interface slot 0); tests pass a wait.
int net_pump(int timeoutMs);

// ---- Players, rings and packets (net_player, net_pkt) -------------------
NetPlayer* net_player(int slot);
// Binds a new player record to a socket entry in that slot: the player or
// null (slot taken, out of range or no memory).
NetPlayer* net_add_player(NetSocketEntry* entry, int slot, const char* callsign, int32_t info);
// The own player record, without a socket.
NetPlayer* net_add_remote_player(int slot, const NetAddress* address, const char* callsign, int32_t info);
void net_free_player(int slot);
void net_free_players();
int net_first_free_slot();
void net_player_info(const NetPlayer* player, NetPlayerInfo* out);

int pkt_send(const uint8_t* packet, int slot);
int pkt_queue(NetPlayer* player, const uint8_t* bytes, int length);
void pkt_drain_ring(NetPlayer* player);
void pkt_drain_ring_sock(NetSocketEntry* entry);
int net_get_players(NetPlayerList* out);
int net_get_masks(uint32_t* connected, uint32_t* waiting);
int net_send_to(int slot, const void* bytes, int length, int flags);
int net_send_all(const void* bytes, int length, int flags);
int net_flush_to(int slot);
void net_flush_all();
int net_receive(int slot, void* buffer, int size, int checkSize);
int net_peek(int slot);
void net_broadcast_packet(const uint8_t* packet);
int net_send_blob(int slot, const void* bytes, int length);
void net_game_socket_event(int socket, uint32_t event, int error, NetSocketEntry* entry);
void net_stream_split(NetPlayer* player, uint64_t start, uint64_t count);
int pkt_sock_read(uint8_t* destination, int socket, NetSocketEntry* entry);
using NetPacketHandler = void (*)(const uint8_t* packet, NetSocketEntry* entry);
using NetLostHandler = void (*)(int socket, NetSocketEntry* entry);
// A read event of a connection: a whole packet goes to `dispatch`; an error
// or a connection that closed or sent a bad packet goes to `lost`; part of
// a packet waits for the next read.
void pkt_read_event(int socket, int error, NetSocketEntry* entry, NetPacketHandler dispatch, NetLostHandler lost);
// What the host's and the joiner's sockets do alike: a connection coming to
// the listening socket (`accept`), the reads of packets and the writes of
// what waits in a connection's ring. 1 when the event was one of these,
// else 0 for the caller's own handling (connect and close).
struct NetSessionHandlers {
  void (*accept)(int listening);
  NetPacketHandler dispatch;
  NetLostHandler lost;
};
int sock_session_event(int socket, uint32_t event, int error, NetSocketEntry* entry, const NetSessionHandlers& on);
// A lobby blob from the player in `slot` handed on as its network event.
void pkt_notify_lobby_blob(const uint8_t* packet, int slot);
void pkt_ping_reply(const uint8_t* packet, int slot);
int pkt_ping_result(const uint8_t* packet, int slot);

// ---- Events and errors (net_events) -------------------------------------
void NetEventQueueOpen();
int NetQueueEvent(int code, int argument, const void* data);
// An event as the screens receive it.
struct NetEvent {
  uint16_t code;
  uint16_t argument;
  uint8_t data[NetEventDataSize];
};
using NetEventHandler = void (*)(void* context, const NetEvent* event);
void NetDrainEvents(void* context, NetEventHandler handler);
void NetEventQueueFree();
int NetEventQueueOpenNow();
int net_notify(int code, const void* data);
int net_notify_arg(int code, int argument, const void* data);
void net_notify_joined(int slot, const char* callsign);
void net_set_player_info(int32_t info);
int net_send_chat(const char* text);
// A chat line a joiner sent to the host: the host writes the prefix itself
// from the player bound to the connection ("callsign: text"), strips control
// characters and passes at most NetChatBurst lines per NetChatWindowMs of one
// player; then it goes to every player and to the local screens. 1 when relayed.
enum : uint32_t { NetChatBurst = 5, NetChatWindowMs = 2000 };
int net_host_relay_chat(int slot, const char* text);
// Lobby blob events (18) carry in their argument the sender's slot (-1 when
// unknown) and the blob's length, so the screens can tell who sent what.
inline uint16_t NetBlobArgument(int slot, int length) {
  return static_cast<uint16_t>((length & 0x7FF) | (((slot + 1) & 0x1F) << 11));
}
inline int NetBlobSender(uint16_t argument) { return (argument >> 11) - 1; }
inline int NetBlobLength(uint16_t argument) { return argument & 0x7FF; }
const char* sock_error_name(int number, char* buffer, size_t size);
const char* sock_error_text(const char* text, int severity, const char* source, int line);
const char* sock_error_text_code(int number, const char* text, int severity, const char* source, int line);
// Sets the last-error text as "%s: %s: %s" with "Error", the text and the
// name of the last socket error.
void sock_error_short(const char* text);
const char* net_last_error();
void net_last_error_copy(char* buffer, size_t size);
const char* NetRefusalText(int code);
void NetErrorBox(const char* text);
void NetErrorBoxWithCause(const char* text);

// The front end's message box, filled by the program at start-up (no box:
// the text goes to the error stream).
struct NetUiSlotsRecord {
  void (*messageBox)(const char* title, const char* button, const char* text);
  // The war room in a mode, and the host and join screens (command-line start).
  void (*openWarRoom)(int mode);
  int (*openHostScreen)();
  int (*openJoinScreen)(const NetAddress* host);
  // The host screen stores the current game settings before START sends
  // them (net_set_game_settings).
  void (*storeGameSettings)();
};
extern NetUiSlotsRecord NetUiSlots;

// The game side, filled by the session services: a player whose connection
// closed while the game runs (slot and callsign), so that the flight stops
// showing what that player owned. Called from inside the socket layer: the
// slot only queues work for a safe point.
struct NetGameSlotsRecord {
  void (*playerLeft)(int slot, const char* callsign);
};
extern NetGameSlotsRecord NetGameSlots;

// A list of games or players kept up to date from events; the screens show
// it in a list box. Each line holds a copy of the event's player
// information and an expiry time.
struct NetListLine {
  char text[96];
  NetPlayerInfo info;
  uint32_t expiry;
};
enum : int { NetListCapacity = 64 };
struct NetList {
  int count;
  NetListLine lines[NetListCapacity];
};
// 1 when the list changed, 0 otherwise or without a list.
int NetUpdatePlayerList(NetList* list, const NetEvent* event);
// Drops the lines whose expiry has passed: how many.
int NetListDropExpired(NetList* list, uint32_t now);
void NetListFreeAll(NetList* list);

// ---- Transports and discovery (net_transport, net_tcp, net_ipx, net_discovery)
NetTransport* net_find_transport(int family);
int net_start_transport(char* message, size_t size, int transport);
NetTransport* net_selected_transport();
void net_local_address_default(NetSessionParams* params);
int net_transport_name(char* text, size_t size);
void net_local_address_text(char* text, size_t size);
int net_parse_address(const char* text, NetAddress* out);
int net_is_local_address(const NetAddress* address);
// The first own address of the selected transport (zeros without one).
NetAddress net_first_own_address();
// Forgets the transports' probes (a new session probes again).
void net_transports_reset();

int net_browse_start(NetSessionParams* params);
int net_browse_query(int on, const NetAddress* address);
void net_browse_stop();
void net_browse_tick();
void net_discovery_event(int socket, uint32_t event, int error, NetSocketEntry* entry);
void net_discovery_packet(int socket, const uint8_t* message, int length, const NetAddress* sender);
void net_make_tag(char* tag, size_t size, const char* callsign, const char* gameId);
struct NetTag {
  char gameId[30];
  char callsign[30];
};
int net_parse_tag(const char* text, size_t size, NetTag* out);

// ---- Hosting (net_host) ---------------------------------------------------
// Opens the game: the listening socket, or -1.
int host_open_game(const char* callsign, const char* gameId);
void host_socket_event(int socket, uint32_t event, int error, NetSocketEntry* entry);
void host_dispatch_packet(const uint8_t* packet, NetSocketEntry* entry);
void host_announce_removed(int slot, const char* callsign, const NetAddress* address);
void host_announce_info(int slot, const char* callsign, const NetAddress* address, int32_t info);
void host_refuse_address(const NetAddress* address, const char* callsign);
void net_set_session_desc(const NetSessionDescription* description);
void net_set_game_settings(const int32_t words[15]);
int host_begin_start();
void host_start_game();
void host_close_game();
// The START watch of the net timer: drops a roster holder that missed its
// deadline and carries the start on.
void host_start_watch();

// ---- Joining (net_slave) ---------------------------------------------------
int slave_connect_host(NetSessionParams* params, const NetAddress* host, const char* hostName, int timeoutSeconds);
void slave_socket_event(int socket, uint32_t event, int error, NetSocketEntry* entry);
void slave_dispatch_packet(const uint8_t* packet, NetSocketEntry* entry);
void slave_leave();
int slave_query_open(const NetAddress* address);
void slave_query_close();
void slave_query_event(int socket, uint32_t event, int error, NetSocketEntry* entry);
void slave_query_packet(const uint8_t* packet, NetSocketEntry* entry);
// Periodic task 2: connections whose answer is overdue are retried, four
// times, then given up.
void slave_retry_task();
// A host's announcement (32 or 33) read from the game stream.
void slave_note_announcement(const uint8_t* packet);

// The advertising side of a hosted game.
int host_open_advert(const char* callsign, const char* gameId);
void host_advertise_tick();
int host_reply_query(const NetAddress* sender);
void host_advert_now();
void host_withdraw_advert();
void host_close_advert();
