// Network events (queued by the core's callback, drained by the screens on
// their timers), socket error texts, refusal texts, the error box and the
// lists of games and players kept up to date from events.
#include <cstdio>
#include <cstring>
#include <string>
#include <deque>
#include <memory>
#include <mutex>

#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "platform/net/net_system.h"

// Carries news from the network core to the screens and keeps the text of the latest socket error.
// Core code raises an event with net_notify or net_notify_arg, which pass a fixed-size copy to the
// registered callback; NetQueueEvent stores such copies and NetDrainEvents hands them out in
// order. NetUpdatePlayerList then turns an event into a change of a list of games or players. Chat
// and player state also pass through here: the host broadcasts and raises its own event, while a
// joiner sends only to the host. The queue has its own lock, apart from NetLock.
NetUiSlotsRecord NetUiSlots = {};
NetGameSlotsRecord NetGameSlots = {};

namespace {

// Critical section 3: the queue of events.
std::mutex QueueLock;
// Null means the queue is closed, which differs from an open queue with nothing in it: events that
// arrive while it is null are dropped.
std::unique_ptr<std::deque<NetEvent>> Queue;
// One buffer shared by the error functions below; each new error text replaces the one before.
char LastError[512];

const char* const SeverityWords[6] = {"Warning", "Error", "Fatal Error", "Internal Error", "Fatal Internal Error",
                                      "Bad Error Severity level"};

struct ErrorName {
  int number;
  const char* name;
};
const ErrorName ErrorNames[] = {
    {10004, "WSAEINTR"},
    {10009, "Bad SOCKET"},
    {10013, "WSAEACCES"},
    {10014, "WSAEFAULT"},
    {10022, "WSAEINVAL"},
    {10024, "No more file descriptors are available"},
    {10035, "WSAEWOULDBLOCK"},
    {10036, "A blocking Windows Sockets operation is in progress"},
    {10037, "WSAEALREADY"},
    {10038, "WSAENOTSOCK"},
    {10039, "A destination address is required. (WSAEDESTADDRREQ)"},
    {10040, "WSAEMSGSIZE"},
    {10041, "The specified protocol is the wrong type for this socket."},
    {10042, "WSAENOPROTOOPT"},
    {10043, "Protocol not supported"},
    {10044, "The specified socket type is not supported in this address family."},
    {10045, "WSAEOPNOTSUPP"},
    {10046, "WSAEPFNOSUPPORT"},
    {10047, "The specified address family is not supported"},
    {10048, "Requested IPX socket or TCP port is already in use"},
    {10049, "The specified address is not available from the local machine. (WSAEADDRNOTAVAIL)"},
    {10050, "Network subsystem has failed"},
    {10051, "The network can't be reached from this host at this time. (WSAENETUNREACH)"},
    {10052, "WSAENETRESET"},
    {10053, "WSAECONNABORTED"},
    {10054, "WSAECONNRESET"},
    {10055, "No buffer space is available.  The socket cannot be created"},
    {10056, "The socket is already connected. (WSAEISCONN)"},
    {10057, "WSAENOTCONN"},
    {10058, "WSAESHUTDOWN"},
    {10059, "WSAETOOMANYREFS"},
    {10060, "Attempt to connect timed out without establishing a connection. (WSAETIMEDOUT)"},
    {10061, "The attempt to connect was forcefully rejected. (WSAECONNREFUSED)"},
    {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"},
    {10064, "WSAEHOSTDOWN"},
    {10065, "The host can't be reached from this network at this time. (WSAEHOSTUNREACH)"},
    {10066, "WSAENOTEMPTY"},
    {10067, "WSAEPROCLIM"},
    {10068, "WSAEUSERS"},
    {10069, "WSAEDQUOT"},
    {10070, "WSAESTALE"},
    {10071, "WSAEREMOTE"},
    {10091, "WSASYSNOTREADY"},
    {10092, "WSAVERNOTSUPPORTED"},
    {10093, "WSANOTINITIALISED"},
    {10101, "WSAEDISCON"},
    {11001, "WSAHOST_NOT_FOUND"},
    {11002, "WSATRY_AGAIN"},
    {11003, "WSANO_RECOVERY"},
    {11004, "WSANO_DATA"},
};

// The lowest byte of `info` is the ready state and the next one the side: 257 (0x101) gives Allied
// and Ready, 256 gives Allied with no mark. A side other than 1, zero included, shows as Axis.
void FormatLine(const NetPlayerInfo& info, char* text, size_t size) {
  int side = (info.info >> 8) & 0xFF;
  std::snprintf(text, size, "%-32s  %-8s  %s", info.callsign, side == 1 ? "Allied" : "Axis",
                (info.info & 0xFF) == 1 ? "Ready" : "");
}

}  // namespace

void NetEventQueueOpen() {
  std::lock_guard<std::mutex> lock(QueueLock);
  // Opening again keeps the events already waiting.
  if (!Queue) Queue = std::make_unique<std::deque<NetEvent>>();
}

int NetEventQueueOpenNow() {
  std::lock_guard<std::mutex> lock(QueueLock);
  return Queue ? 1 : 0;
}

// Returns 1 even when the queue is closed and the event is dropped, so the result does not tell
// whether it was stored.
int NetQueueEvent(int code, int argument, const void* data) {
  std::lock_guard<std::mutex> lock(QueueLock);
  if (!Queue) return 1;
  NetEvent e{};
  e.code = static_cast<uint16_t>(code);
  e.argument = static_cast<uint16_t>(argument);
  // Reads NetEventDataSize bytes whatever the code is, so `data` must point to a full-size buffer
  // such as the copy made in net_notify_arg.
  if (data) std::memcpy(e.data, data, NetEventDataSize);
  Queue->push_back(e);
  return 1;
}

void NetDrainEvents(void* context, NetEventHandler handler) {
  for (;;) {
    NetEvent copy;
    {
      std::lock_guard<std::mutex> lock(QueueLock);
      if (!Queue || Queue->empty()) return;
      copy = Queue->front();
      Queue->pop_front();
    }
    // The handler runs on a copy with the lock released, because QueueLock is not recursive and a
    // handler that queues or frees events would otherwise block on it. Events queued by the
    // handler are handed out by this same loop; a null handler just discards them.
    if (handler) handler(context, &copy);
  }
}

void NetEventQueueFree() {
  std::lock_guard<std::mutex> lock(QueueLock);
  // Waiting events are lost. A drain in progress ends at its next turn, when it finds the queue
  // null.
  Queue.reset();
}

int net_notify_arg(int code, int argument, const void* data) {
  NetEventCallback callback = TheNetSettings.eventCallback;
  if (!callback) return 0;
  // The data is copied whole: callers may pass a short stack buffer.
  uint8_t copy[NetEventDataSize] = {};
  // The code decides how many bytes are read from the caller: a zero-ended text for chat and
  // errors, 60 for game settings, 12 + 80 + 80 + 320 = 492 for a session description, and a
  // NetPlayerInfo for codes not named here. A new event with another payload needs its own branch,
  // or the wrong size is copied. The rest of the copy stays zero.
  if (data) {
    if (code == NetEventChat || code == NetEventErrorText)
      std::snprintf(reinterpret_cast<char*>(copy), sizeof copy, "%s", static_cast<const char*>(data));
    else if (code == NetEventLobbyBlob)
      std::memcpy(copy, data, NetEventDataSize);
    else if (code == NetEventGameSettings)
      std::memcpy(copy, data, 60);
    else if (code == NetEventSessionDescription)
      std::memcpy(copy, data, 12 + 80 + 80 + 320);
    else
      std::memcpy(copy, data, sizeof(NetPlayerInfo));
  }
  return callback(code, argument, copy);
}

int net_notify(int code, const void* data) { return net_notify_arg(code, 0, data); }

void net_notify_joined(int slot, const char* callsign) {
  NetPlayer* p = net_player(slot);
  if (!p) return;
  NetPlayerInfo info{};
  info.address = p->address;
  info.info = p->info;
  std::snprintf(info.callsign, sizeof info.callsign, "%.30s", callsign ? callsign : p->callsign);
  net_notify(NetEventJoined, &info);
}

void net_set_player_info(int32_t info) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  // Stored before the role is looked at, so the value is kept even when there is no host to tell.
  NetSession.ownInfo = info;
  PktPlayerEntry own{};
  own.slot = NetSession.ownSlot;
  own.address = net_first_own_address();
  own.info = info;
  std::snprintf(own.callsign, sizeof own.callsign, "%s", NetSession.ownCallsign);
  uint8_t packet[PktPlayerRecordSize];
  if (NetSession.hosting) {
    if (NetPlayer* p = net_player(NetSession.ownSlot)) p->info = info;
    if (own.slot < 0) return;
    pkt_build_player_record(packet, PktPlayerInfo, &own);
    net_broadcast_packet(packet);
    NetPlayerInfo event{};
    event.address = own.address;
    event.info = info;
    std::snprintf(event.callsign, sizeof event.callsign, "%s", own.callsign);
    // The host's own screen learns of the change through this event, as the other players do
    // through the packet.
    net_notify(NetEventPlayerEntry, &event);
  } else if (NetSession.hostSlot >= 0) {
    // In the lobby a joiner does not know its slot yet; the host takes the
    // word for the player of the connection whatever the record says.
    if (own.slot < 0) own.slot = 0;
    pkt_build_player_record(packet, PktPlayerInfo, &own);
    pkt_send(packet, NetSession.hostSlot);
  }
}

namespace {

// Control characters (and DEL) leave a chat text; the rest is kept.
void StripControls(char* text) {
  // Works in place, as `out` never gets ahead of `in`: "a\tb\n" becomes "ab".
  char* out = text;
  for (const char* in = text; *in; ++in) {
    // Without the unsigned cast, bytes above 0x7F would be negative where char is signed, and
    // accented letters would be dropped.
    unsigned char c = static_cast<unsigned char>(*in);
    if (c >= 0x20 && c != 0x7F) *out++ = *in;
  }
  *out = 0;
}

// Both callers pass at most PktChatMax characters, the text room in `packet`.
void SendFinishedLine(const char* line) {
  uint8_t packet[PktHeaderSize + PktChatMax + 1];
  pkt_build_text(packet, PktChat, line);
  net_broadcast_packet(packet);
  net_notify(NetEventChat, line);
}

}  // namespace

// The host writes its own lines whole; a joiner sends only its text, and the
// host puts the prefix in front of it (net_host_relay_chat).
int net_send_chat(const char* text) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  // A joiner in the lobby has no slot of its own yet, only the host's link.
  if (!sock_started() || (NetSession.hosting ? NetSession.ownSlot < 0 : NetSession.hostSlot < 0)) return 0;
  char line[PktChatMax + 1];
  uint8_t packet[PktHeaderSize + PktChatMax + 1];
  if (NetSession.hosting) {
    std::snprintf(line, sizeof line, "%s: %s", NetSession.ownCallsign, text ? text : "");
    StripControls(line);
    SendFinishedLine(line);
  } else {
    std::snprintf(line, sizeof line, "%s", text ? text : "");
    pkt_build_text(packet, PktChatToHost, line);
    pkt_send(packet, NetSession.hostSlot);
  }
  return 1;
}

int net_host_relay_chat(int slot, const char* text) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  // The host's own slot is refused because its lines go out through net_send_chat.
  if (!NetSession.hosting || slot < 0 || slot >= NetMaxPlayers || slot == NetSession.ownSlot) return 0;
  NetPlayer* p = net_player(slot);
  if (!p || !text) return 0;
  uint32_t now = NetNow();
  // Each player has a counting window that opens with the first line and is renewed once
  // NetChatWindowMs has passed. The unsigned difference stays right when the clock wraps.
  if (p->chatLines == 0 || now - p->chatWindowStart >= NetChatWindowMs) {
    p->chatWindowStart = now;
    p->chatLines = 0;
  }
  // Lines over the limit are dropped, not delayed, and are not counted. This check has to follow
  // the renewal above, or a player who reached the limit would stay silent.
  if (p->chatLines >= NetChatBurst) return 0;
  ++p->chatLines;
  char body[PktChatMax + 1];
  std::snprintf(body, sizeof body, "%s", text);
  StripControls(body);
  char callsign[31];
  // The name comes from the host's own record of the slot, so a joiner cannot speak under another
  // call sign through its text.
  std::snprintf(callsign, sizeof callsign, "%.30s", p->callsign);
  // The line is cut to what a chat packet holds.
  std::string line = std::string(callsign) + ": " + body;
  if (line.size() > PktChatMax) line.resize(PktChatMax);
  SendFinishedLine(line.c_str());
  return 1;
}

// Returns either a fixed table text or `buffer`, so the buffer must live as long as the result is
// used.
const char* sock_error_name(int number, char* buffer, size_t size) {
  for (const ErrorName& e : ErrorNames)
    if (e.number == number) return e.name;
  // Numbers in the socket ranges that the table lacks come out bare, as 10098 does; others, such
  // as 10102, get the "Unknown" wording.
  if ((number >= 10000 && number <= 10101) || (number >= 11001 && number <= 11004))
    std::snprintf(buffer, size, "%d", number);
  else
    std::snprintf(buffer, size, "Unknown socket error number %d", number);
  return buffer;
}

const char* sock_error_text_code(int number, const char* text, int severity, const char* source, int line) {
  // Cleared before `text` is read, so `text` must not point into LastError, for instance by way of
  // net_last_error.
  LastError[0] = 0;
  // Index 5 holds the wording for a severity out of range.
  if (severity < 0 || severity > 4) severity = 5;
  if (!text) text = "";
  char digits[64];
  const char* name = sock_error_name(number, digits, sizeof digits);
  // Only the two internal severities show source, line and number. Error 10054 with severity 1 and
  // text "recv" gives "Error: recv: WSAECONNRESET".
  if (severity == 3 || severity == 4)
    std::snprintf(LastError, sizeof LastError, "%s: %s:%d : %s: (%d)%s", SeverityWords[severity], source ? source : "",
                  line, text, number, name);
  else
    std::snprintf(LastError, sizeof LastError, "%s: %s: %s", SeverityWords[severity], text, name);
  return LastError;
}

const char* sock_error_text(const char* text, int severity, const char* source, int line) {
  // The system's last error is read here, so call this straight after the failed socket call,
  // before another one can change it.
  return sock_error_text_code(NetSysLastError(), text, severity, source, line);
}

void sock_error_short(const char* text) { sock_error_text_code(NetSysLastError(), text, 1, "", 0); }

const char* net_last_error() { return LastError; }

void net_last_error_copy(char* buffer, size_t size) {
  std::lock_guard<std::recursive_mutex> lock(NetLock);
  if (size) std::snprintf(buffer, size, "%s", LastError);
}

const char* NetRefusalText(int code) {
  switch (code) {
    case 1: return "The version of your game is not compatible.";
    case 2: return "Game is closed.";
    case 3: return "The game host has refused your connection.";
    case 4: return "There are too many players.";
    case 5: case 6: return "Suggest you retry the connection.";
    case 7: return "Player connection failed";
    case 8: return "The other player is playing a diferent game";
    case 9: return "Wrong password specified to join game in progress";
    case 10: return "Callsign already in use. Choose a new one.";
    default: return "Internal error: invalid error number";
  }
}

void NetErrorBox(const char* text) {
  if (NetUiSlots.messageBox)
    NetUiSlots.messageBox("Error", "OK", text ? text : "");
  else
    std::fprintf(stderr, "Error: %s\n", text ? text : "");
}

void NetErrorBoxWithCause(const char* text) {
  // The parts are limited so that the cause still shows after a long text: 120 + 2 + 130 = 252
  // characters, plus the closing zero.
  char line[256];
  // At most 256 characters together.
  std::snprintf(line, sizeof line, "%.*s: %.*s", 120, text ? text : "", 130, LastError);
  NetErrorBox(line);
}

namespace {
// The address a host gives a browser in place of a player's: address 0.
bool IsStandIn(const NetAddress& a) {
  // The zero address takes the port of `a`, so only the address part can decide the comparison.
  const NetAddress zero = NetAddressFromIp(0, a.port);
  return net_address_equal(&a, &zero) != 0;
}
}  // namespace

// Argument 0 adds or refreshes a line and argument 1 removes it. Returns 1 when the event was
// applied, and 0 for an unknown line to remove, another argument or a full list.
int NetUpdatePlayerList(NetList* list, const NetEvent* event) {
  if (!list || !event) return 0;
  NetPlayerInfo info;
  std::memcpy(&info, event->data, sizeof info);
  // The event data is raw bytes, so the call sign is closed by force before it is compared or
  // printed.
  info.callsign[sizeof info.callsign - 1] = 0;
  int found = -1;
  // Lines are told apart by address and port: machines behind one router
  // share the address.
  for (int i = 0; i < list->count; ++i)
    if (net_address_equal(&list->lines[i].info.address, &info.address) &&
        list->lines[i].info.address.port == info.address.port) {
      found = i;
      break;
    }
  // A browser learns the players under stand-in addresses (address 0, the
  // slot in the port) and the host later under its real one: one call sign
  // of a game is one player, and the real address is kept.
  if (found < 0 && event->code != NetEventGameFound)
    for (int i = 0; i < list->count; ++i) {
      const NetPlayerInfo& known = list->lines[i].info;
      if ((IsStandIn(known.address) || IsStandIn(info.address)) &&
          std::strncmp(known.callsign, info.callsign, sizeof info.callsign) == 0) {
        found = i;
        if (IsStandIn(known.address)) list->lines[i].info.address = info.address;
        break;
      }
    }
  if (event->argument == 1) {
    if (found < 0) return 0;
    // Closes the gap and keeps the order: with 5 lines and found 1, the 5 - 1 - 1 = 3 lines behind
    // it move up.
    std::memmove(&list->lines[found], &list->lines[found + 1],
                 sizeof(NetListLine) * static_cast<size_t>(list->count - found - 1));
    --list->count;
    return 1;
  }
  if (event->argument != 0) return 0;
  uint32_t now = NetNow();
  if (found >= 0) {
    NetListLine& line = list->lines[found];
    if (event->code == NetEventGameFound) {
      line.info.extra = info.extra;
      // Each announcement pushes the expiry forward: extra 18 gives 18000 ms from now, so a host
      // that repeats every 15 seconds stays listed.
      line.expiry = now + static_cast<uint32_t>(info.extra) * 1000u;
    } else {
      line.info.info = info.info;
      FormatLine(line.info, line.text, sizeof line.text);
    }
    return 1;
  }
  if (list->count >= NetListCapacity) return 0;
  NetListLine& line = list->lines[list->count++];
  line.info = info;
  line.expiry = now + static_cast<uint32_t>(info.extra) * 1000u;
  if (event->code == NetEventGameFound)
    std::snprintf(line.text, sizeof line.text, "%s", info.callsign);
  else
    FormatLine(info, line.text, sizeof line.text);
  return 1;
}

// Meant for lists of games. The player events built in this program leave `extra` at zero, so
// their lines have expired as soon as they are added and a sweep would remove them.
int NetListDropExpired(NetList* list, uint32_t now) {
  if (!list) return 0;
  int dropped = 0;
  for (int i = 0; i < list->count;) {
    if (static_cast<int32_t>(now - list->lines[i].expiry) >= 0) {
      // `i` is not advanced here, because the next line has just moved into this place and must be
      // tested too.
      std::memmove(&list->lines[i], &list->lines[i + 1], sizeof(NetListLine) * static_cast<size_t>(list->count - i - 1));
      --list->count;
      ++dropped;
    } else {
      ++i;
    }
  }
  return dropped;
}

void NetListFreeAll(NetList* list) {
  // Only the count is reset; old lines stay in the array until new ones overwrite them.
  if (list) list->count = 0;
}
