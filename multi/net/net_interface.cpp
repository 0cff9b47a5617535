// Opening the network interface, the session parameters from the settings
// file, and the local-network, Internet and command-line starts.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "multi/net/net_core.h"
#include "multi/net/net_transport.h"

namespace {

// One shared block: allocated by the first NetBuildSessionParams, reused at the same address by
// later ones, and released by NetFreeSessionParams. A pointer taken from NetCurrentSessionParams
// is stale after that release.
NetSessionParams* Params = nullptr;

void CloseInterfaceSlot() { NetCloseInterface(); }

// Stops at the terminator or after size bytes. The cast to unsigned char matters because tolower
// is undefined for negative char values.
void LowerInPlace(char* text, size_t size) {
  for (size_t i = 0; i < size && text[i]; ++i) text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
}

// A port of 1..65535 in decimal digits; anything else is refused.
int ParsePort(const char* text, uint16_t* out) {
  if (!text || !*text) return 0;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + (*p - '0');
    // Tested after each digit, so value is at most 65535 before the next step and cannot overflow:
    // "65536" reaches 6553, then 65536, and is refused.
    if (value > 65535) return 0;
  }
  *out = static_cast<uint16_t>(value);
  return 1;
}

// The event queue opens first because NetQueueEvent is handed to NetOpenInterface as its callback,
// and Params must be built before the interface reads its transport.
int StartTransport(int transport, int noBrowse) {
  NetEventQueueOpen();
  NetBuildSessionParams(transport);
  char message[256];
  if (!net_start_transport(message, sizeof message, transport)) {
    NetErrorBox(message);
    return 0;
  }
  if (!NetOpenInterface(Params, NetQueueEvent)) {
    NetErrorBoxWithCause("Could not initialize the network");
    return 0;
  }
  if (!noBrowse) net_browse_start(Params);
  return 1;
}

}  // namespace

// Both globals are reset first, so settings from an earlier session do not survive. Null params or
// an unlisted transport skip net_init and return 0, but the three function slots below are filled
// either way.
int NetOpenInterface(NetSessionParams* params, NetEventCallback callback) {
  TheNetInterface = NetInterface{};
  TheNetSettings = NetSettings{};
  TheNetSettings.timerPeriod = 100;
  int result = 0;
  int transport = params ? params->transport : 0;
  if (transport == NetTransportIpx || transport == NetTransportTcp || transport == NetTransportTcpAlt)
    result = net_init(params, &TheNetInterface, callback);
  TheNetInterface.getSettings = NetGetSettings;
  TheNetInterface.setSettings = NetSetSettings;
  TheNetInterface.close = CloseInterfaceSlot;
  return result;
}

void NetGetSettings(NetSettings* out) {
  if (out) *out = TheNetSettings;
}

void NetSetSettings(const NetSettings* in) {
  if (!in) return;
  // The callback needs both versions, so the old one is copied before the overwrite; by the time
  // it runs, TheNetSettings already holds the new values.
  NetSettings old = TheNetSettings;
  TheNetSettings = *in;
  if (TheNetInterface.settingsChanged) TheNetInterface.settingsChanged(&old, &TheNetSettings);
}

int NetBuildSessionParams(int transport) {
  if (!Params) {
    if (!Pools::Network) Pools::Network = CreateMemoryPool(0);
    Params = static_cast<NetSessionParams*>(std::calloc(1, sizeof(NetSessionParams)));
    if (!Params) return 0;
  }
  // Clears what an earlier build left, so a port or broadcast address from a previous TCP start
  // cannot leak into this one.
  std::memset(Params, 0, sizeof *Params);
  Params->transport = transport;
  net_local_address_default(Params);
  std::memcpy(Params->callsign, Settings.CallSign, sizeof Params->callsign);
  Params->callsign[sizeof Params->callsign - 1] = 0;
  if (transport == NetTransportTcp) {
    // Lowercases the stored setting itself, so "Default" and "DEFAULT" also match the comparison
    // below.
    LowerInPlace(Settings.TCPBroadcastAddress, sizeof Settings.TCPBroadcastAddress);
    if (std::strcmp(Settings.TCPBroadcastAddress, "default") != 0) {
      uint32_t address;
      if (net_parse_ipv4(Settings.TCPBroadcastAddress, &address) && address) {
        Params->tcpBroadcast = address;
        Params->tcpGiven = 1;
      }
    }
    LowerInPlace(Settings.TCPPort, sizeof Settings.TCPPort);
    if (std::strcmp(Settings.TCPPort, "default") != 0) {
      uint16_t port;
      // A port outside 1..65535 (or not a number) keeps the default.
      if (ParsePort(Settings.TCPPort, &port)) {
        Params->tcpPort = port;
        Params->tcpGiven = 1;
      }
    }
  }
  return 1;
}

NetSessionParams* NetCurrentSessionParams() { return Params; }

void NetFreeSessionParams() {
  std::free(Params);
  // The null makes the next NetBuildSessionParams allocate again, and a second free harmless.
  Params = nullptr;
}

int NetStartLan(int noBrowse) { return StartTransport(NetTransportIpx, noBrowse); }
int NetStartInternet(int noBrowse) { return StartTransport(NetTransportTcp, noBrowse); }

void NetStopConnection() {
  NetEventQueueFree();
  NetFreeSessionParams();
}

// Returns 0 only when the command line asks for no usable network start. A start that was tried
// returns 1 even if it failed, since the error has already been shown.
int NetStartFromCommandLine() {
  if (!CommandLine.networkStart || !CommandLine.networkUnderstood) return 0;
  if (CommandLine.networkPlayerName[0])
    std::snprintf(Settings.CallSign, sizeof Settings.CallSign, "%.29s", CommandLine.networkPlayerName);
  else if (!Settings.CallSign[0])
    std::snprintf(Settings.CallSign, sizeof Settings.CallSign, "Player%02d", static_cast<int>(RuntimeRand() % 100));
  NetworkGame = 1;
  if (NetUiSlots.openWarRoom) NetUiSlots.openWarRoom(14);
  GameType = GameNetworkCommand;
  bool tcp = CommandLine.networkTransport == NETTRANSPORT_TCP;
  // Browsing is off because the command line already says whether to host or which address to
  // join.
  int started = tcp ? NetStartInternet(1) : NetStartLan(1);
  if (!started) return 1;
  // JoinRequest compares a joiner's game id with the same "VRN" and refuses others with code 8.
  if (CommandLine.networkStart == NETSTART_HOST) {
    // The game is announced at once; the host screen takes it from there.
    if (host_open_game(Settings.CallSign, "VRN") < 0) NetErrorBoxWithCause("Could not open the game");
    if (NetUiSlots.openHostScreen) NetUiSlots.openHostScreen();
    return 1;
  }
  NetAddress host{};
  const uint8_t* a = CommandLine.networkAddress;
  if (tcp) {
    // The first byte is the most significant: 192, 168, 0, 5 gives 0xC0A80005.
    host = NetAddressFromIp(static_cast<uint32_t>(a[0]) << 24 | static_cast<uint32_t>(a[1]) << 16 |
                                static_cast<uint32_t>(a[2]) << 8 | a[3],
                            0);
  } else {
    host.kind = NetAddressIpx;
    std::memcpy(host.net, a, 4);
    std::memcpy(host.node, a + 4, 6);
  }
  // The join screen waits 20 s for the host (retrying at once until then).
  slave_connect_host(Params, &host, "", 20);
  if (NetUiSlots.openJoinScreen) NetUiSlots.openJoinScreen(&host);
  return 1;
}
