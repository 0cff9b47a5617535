// The TCP/IP transport: TCP streams on the game port, discovery by 66-byte
// UDP datagrams on the same port (layout in net_transport.h).
#include <cstdio>
#include <cstring>

#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "multi/net/net_transport.h"

// Carries the game over TCP streams and finds games by UDP datagrams, reached mainly through the
// function table NetTransportTcpIp at the end. The address probe fills the descriptor's own list;
// opening the transport or the discovery socket then derives these two globals from that list and
// the session parameters. Listening, connecting and broadcasting read the globals, so parameters
// count only if applied before those calls. Addresses stay host-order integers until they are laid
// out for the socket layer.
uint32_t TcpBroadcastAddress = 0xFFFFFFFFu;
uint16_t TcpGamePort = TcpDefaultPort;

namespace {

// Socket addresses are in network order, so the IP is written high byte first and the port bytes
// are swapped: 1791 is 0x06FF and becomes 0xFF06, which a little-endian machine stores as 06 FF.
// An ip of 0 binds to every local interface.
NetSysAddr InetAddr(uint32_t ip, uint16_t port) {
  NetSysAddr a{};
  a.inet.family = NetSysFamilyInet;
  a.inet.port = static_cast<uint16_t>((port >> 8) | (port << 8));
  a.inet.address[0] = static_cast<uint8_t>(ip >> 24);
  a.inet.address[1] = static_cast<uint8_t>(ip >> 16);
  a.inet.address[2] = static_cast<uint8_t>(ip >> 8);
  a.inet.address[3] = static_cast<uint8_t>(ip);
  return a;
}

// Yields -1 so that a caller can report and fail in one return statement; where failure is 0, the
// comma operator drops the -1.
int Error(const char* text, const char* source, int line) {
  sock_error_text(text, 1, source, line);
  return -1;
}

// Tries a throwaway stream socket before asking for the addresses. ownCount is cleared first and
// set last, so a failed probe leaves no own addresses.
int tcp_local_addresses(NetTransport* t) {
  t->ownCount = 0;
  int s = NetSysSocket(NetSysFamilyInet, NetSysStream, NetSysProtoTcp);
  if (s < 0) return Error("Create TCP socket", "multi\\tcp", 116), 0;
  // Port 0 lets the system pick a free port, so the trial bind does not depend on the game port
  // being free.
  NetSysAddr any = InetAddr(0, 0);
  if (NetSysBind(s, &any, NetSysInetAddrSize) != 0) {
    Error("Bind", "multi\\tcp", 79);
    NetSysClose(s);
    return 0;
  }
  NetSysClose(s);
  uint32_t ips[3];
  int n = NetSysLocalAddresses(ips, 3);
  if (n <= 0) return Error("Get local IP address", "multi\\tcp", 111), 0;
  for (int i = 0; i < n; ++i) t->own[i] = NetAddressFromIp(ips[i], 0);
  t->ownCount = n;
  return 1;
}

void tcp_open(NetTransport* t, const NetSessionParams* params) {
  t->opened = 1;
  tcp_apply_params(t, params);
}

int tcp_listen() {
  int s = NetSysSocket(NetSysFamilyInet, NetSysStream, NetSysProtoTcp);
  if (s < 0) return Error("Open TCP socket", "multi\\tcp", 168);
  if (NetSysSetNonBlocking(s, 1) != 0) {
    Error("TCP socket ioctl", "multi\\tcp", 162);
    NetSysClose(s);
    return -1;
  }
  NetSysAddr a = InetAddr(0, TcpGamePort);
  if (NetSysBind(s, &a, NetSysInetAddrSize) != 0) {
    Error("Bind failed", "multi\\tcp", 198);
    NetSysClose(s);
    return -1;
  }
  if (NetSysListen(s, 5) != 0) {
    Error("TCP Listen", "multi\\tcp", 205);
    NetSysClose(s);
    return -1;
  }
  return s;
}

int tcp_connect(const NetAddress* address) {
  int s = NetSysSocket(NetSysFamilyInet, NetSysStream, NetSysProtoTcp);
  if (s < 0) return Error("Open TCP socket", "multi\\tcp", 168);
  if (NetSysSetNonBlocking(s, 1) != 0) {
    Error("TCP socket ioctl", "multi\\tcp", 162);
    NetSysClose(s);
    return -1;
  }
  // The game port, whatever port the address names.
  NetSysAddr a = InetAddr(NetAddressIpOf(*address), TcpGamePort);
  // A non-blocking connect usually reports would-block while the handshake is still under way, so
  // that counts as success. The returned socket may therefore not be connected yet.
  if (NetSysConnect(s, &a, NetSysInetAddrSize) != 0 && NetSysLastError() != NetSysErrWouldBlock) {
    Error("Connect failed", "multi\\tcp", 247);
    NetSysClose(s);
    return -1;
  }
  return s;
}

void tcp_from_sockaddr(const NetSysAddr* from, NetAddress* out) {
  uint32_t ip = static_cast<uint32_t>(from->inet.address[0]) << 24 | static_cast<uint32_t>(from->inet.address[1]) << 16 |
                static_cast<uint32_t>(from->inet.address[2]) << 8 | from->inet.address[3];
  // Swapping twice restores the value: 0xFF06 becomes 1791 again.
  uint16_t port = static_cast<uint16_t>((from->inet.port >> 8) | (from->inet.port << 8));
  *out = NetAddressFromIp(ip, port);
}

void tcp_to_sockaddr(const NetAddress* address, NetSysAddr* out) { *out = InetAddr(NetAddressIpOf(*address), address->port); }

int tcp_address_text(const NetAddress* address, char* text, size_t size) {
  if (address->kind != NetAddressIp) return 0;
  uint32_t ip = NetAddressIpOf(*address);
  std::snprintf(text, size, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF);
  return 1;
}

void tcp_default_query_address(NetTransport* t, NetSessionParams* params) {
  params->tcpBroadcast = tcp_class_broadcast(t->ownCount ? NetAddressIpOf(t->own[0]) : 0xFFFFFFFFu);
  params->tcpPort = TcpDefaultPort;
  params->tcpGiven = 0;
}

int udp_open(NetTransport* t, const NetSessionParams* params, char* error, size_t size) {
  tcp_apply_params(t, params);
  int s = NetSysSocket(NetSysFamilyInet, NetSysDatagram, NetSysProtoUdp);
  if (s < 0) {
    if (error) std::snprintf(error, size, "%s", sock_error_text("UDP socket()", 1, "multi\\udp", 85));
    return -1;
  }
  int one = 1;
  // The system refuses sends to a broadcast address on a socket without this option.
  NetSysSetOption(s, NetSysSocketLevel, NetSysOptBroadcast, &one, 4);
  NetSysSetNonBlocking(s, 1);
  NetSysAddr a = InetAddr(0, TcpGamePort);
  if (NetSysBind(s, &a, NetSysInetAddrSize) != 0) {
    // Read before the close below, which could replace the last error.
    int e = NetSysLastError();
    if (error) {
      if (e == NetSysErrAddressInUse)
        std::snprintf(error, size, "Error: TCP port already in use.");
      else
        std::snprintf(error, size, "%s", sock_error_text("UDP Bind failed", 1, "multi\\udp", 74));
    }
    NetSysClose(s);
    return -1;
  }
  return s;
}

int udp_send_advert(int socket, const NetAddress* to, const char* tag, int withdrawal) {
  uint8_t datagram[UdpDiscoverySize];
  udp_build_datagram(datagram, withdrawal ? PktWithdrawal : PktAnnouncement, tag);
  // A named target gets the datagram at its own port, unlike in udp_send_query; a null target
  // means a broadcast on the game port.
  NetSysAddr a = to ? InetAddr(NetAddressIpOf(*to), to->port) : InetAddr(TcpBroadcastAddress, TcpGamePort);
  return NetSysSendTo(socket, datagram, UdpDiscoverySize, &a, NetSysInetAddrSize);
}

// Broadcasts first, then sends the same datagram to each IP entry of the list at the game port.
// The list must end with a NetAddressEnd entry; null means broadcast only. The first failed send
// stops the work and its negative result is returned.
int udp_send_query(int socket, const NetAddress* direct) {
  uint8_t datagram[UdpDiscoverySize];
  udp_build_datagram(datagram, PktDiscoveryQuery, nullptr);
  NetSysAddr a = InetAddr(TcpBroadcastAddress, TcpGamePort);
  int result = NetSysSendTo(socket, datagram, UdpDiscoverySize, &a, NetSysInetAddrSize);
  if (result < 0) return result;
  for (; direct && direct->kind != NetAddressEnd; ++direct) {
    if (direct->kind != NetAddressIp) continue;
    NetSysAddr d = InetAddr(NetAddressIpOf(*direct), TcpGamePort);
    result = NetSysSendTo(socket, datagram, UdpDiscoverySize, &d, NetSysInetAddrSize);
    if (result < 0) return result;
  }
  return result;
}

}  // namespace

uint32_t tcp_class_broadcast(uint32_t ip) {
  if ((ip >> 29) == 6) return ip | 0xFFu;
  if ((ip >> 30) == 2) return ip | 0xFFFFu;
  if ((ip >> 31) == 0) return ip | 0xFFFFFFu;
  return 0xFFFFFFFFu;
}

// Null params or a zero port select the default port. The broadcast address from params holds only
// when tcpGiven is set; otherwise it comes from the first own address, so the probe has to run
// earlier.
void tcp_apply_params(NetTransport* t, const NetSessionParams* params) {
  TcpBroadcastAddress = params ? params->tcpBroadcast : 0;
  TcpGamePort = params && params->tcpPort ? params->tcpPort : static_cast<uint16_t>(TcpDefaultPort);
  if (!params || !params->tcpGiven)
    TcpBroadcastAddress = tcp_class_broadcast(t->ownCount ? NetAddressIpOf(t->own[0]) : 0xFFFFFFFFu);
}

// The buffer must hold UdpDiscoverySize bytes. Clearing it first zeroes the reserved tail and the
// unused part of the tag, and the words go out low byte first.
int udp_build_datagram(uint8_t* out, int type, const char* tag) {
  std::memset(out, 0, UdpDiscoverySize);
  out[0] = static_cast<uint8_t>(type);
  out[1] = static_cast<uint8_t>(type >> 8);
  out[2] = UdpDiscoverySize;
  out[3] = 0;
  if (tag) {
    // Stops at 47 characters, so a longer tag is cut and a zero always remains in the 48-byte
    // field.
    size_t n = 0;
    while (n + 1 < NetTagSize && tag[n]) ++n;
    std::memcpy(out + 4, tag, n);
  }
  return UdpDiscoverySize;
}

NetTransport NetTransportTcpIp = {
    "TCP/IP", NetAddressIp, 15, 0, 0, 0, 0, {},
    tcp_local_addresses, tcp_open, udp_open, udp_send_advert, nullptr, udp_send_query, tcp_listen, tcp_connect,
    tcp_from_sockaddr, tcp_to_sockaddr, tcp_address_text, tcp_default_query_address,
};
