// The IPX/SPX transport: SPX streams on socket 0x87EC, discovery by the
// service advertising protocol on IPX socket 0x452 with the game's server
// type 0x08BE (layouts in net_transport.h).
#include <cstdio>
#include <cstring>

#include "multi/net/net_core.h"
#include "multi/net/net_pkt.h"
#include "multi/net/net_transport.h"

namespace {

// Network and node of the SAP socket, named in every response.
uint8_t SapNetwork[4];
// Both stay zero until sap_open reads them from its bound socket, so it has to run before
// sap_send_response.
uint8_t SapNode[6];

// Writes the high byte first and drops anything above 16 bits: 0x08BE is stored as 08 BE.
void PutBE16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
uint16_t GetBE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// Takes the socket number in host order and swaps its bytes: 0x0452 becomes 0x5204, which a
// little-endian machine holds in memory as 04 52, the network order.
NetSysAddr IpxAddr(const uint8_t network[4], const uint8_t node[6], uint16_t socket) {
  NetSysAddr a{};
  a.ipx.family = NetSysFamilyIpx;
  std::memcpy(a.ipx.network, network, 4);
  std::memcpy(a.ipx.node, node, 6);
  a.ipx.socket = static_cast<uint16_t>((socket >> 8) | (socket << 8));
  return a;
}

// The fixed -1 lets callers report a failure and return an invalid socket in one statement.
int Error(const char* text, const char* source, int line) {
  sock_error_text(text, 1, source, line);
  return -1;
}

// Learns this machine's address by binding a temporary socket to an all-zero network and node and
// reading back what the system filled in. If the bind or the read fails, ownCount stays 0 but the
// result is still 1; only a failed socket creation returns 0.
int ipx_local_addresses(NetTransport* t) {
  t->ownCount = 0;
  int s = NetSysSocket(NetSysFamilyIpx, NetSysStream, NetSysProtoSpx);
  // The comma operator discards Error's -1, which a caller would take as true, and returns 0.
  if (s < 0) return Error("Create SPX socket", "multi\\ipx", 93), 0;
  const uint8_t zero[6] = {};
  NetSysAddr a = IpxAddr(zero, zero, IpxSpxSocket);
  NetSysAddr own{};
  int size = sizeof own;
  if (NetSysBind(s, &a, NetSysIpxAddrSize) == 0 && NetSysGetSockName(s, &own, &size) == 0 && size == NetSysIpxAddrSize) {
    NetAddress& o = t->own[0];
    o = NetAddress{};
    o.kind = NetAddressIpx;
    o.port = IpxSpxSocket;
    std::memcpy(o.net, own.ipx.network, 4);
    std::memcpy(o.node, own.ipx.node, 6);
    t->ownCount = 1;
  }
  // Releases IpxSpxSocket again, because ipx_listen binds the same number.
  NetSysClose(s);
  return 1;
}

void ipx_open(NetTransport* t, const NetSessionParams*) { t->opened = 1; }

// The caller owns the returned socket; host_open_game registers it with sock_add and closes it if
// that fails. Each failure path here closes the socket itself.
int ipx_listen() {
  int s = NetSysSocket(NetSysFamilyIpx, NetSysStream, NetSysProtoSpx);
  if (s < 0) return Error("Open SPX socket", "multi\\ipx", 132);
  if (NetSysSetNonBlocking(s, 1) != 0) {
    // Reported before the close, while the failed call's error is still the latest one.
    Error("SPX socket ioctl", "multi\\ipx", 126);
    NetSysClose(s);
    return -1;
  }
  const uint8_t zero[6] = {};
  NetSysAddr a = IpxAddr(zero, zero, IpxSpxSocket);
  if (NetSysBind(s, &a, NetSysIpxAddrSize) != 0) {
    Error("Bind failed", "multi\\ipx", 162);
    NetSysClose(s);
    return -1;
  }
  if (NetSysListen(s, 5) != 0) {
    Error("SPX Listen", "multi\\ipx", 169);
    NetSysClose(s);
    return -1;
  }
  return s;
}

// The socket is made non-blocking before connecting, so the call does not wait for the peer. The
// returned socket may therefore still be connecting, and the outcome arrives later.
int ipx_connect(const NetAddress* address) {
  int s = NetSysSocket(NetSysFamilyIpx, NetSysStream, NetSysProtoSpx);
  if (s < 0) return Error("Open SPX socket", "multi\\ipx", 132);
  if (NetSysSetNonBlocking(s, 1) != 0) {
    Error("SPX socket ioctl", "multi\\ipx", 126);
    NetSysClose(s);
    return -1;
  }
  // The port in address is ignored: peers are reached on the fixed game socket.
  NetSysAddr a = IpxAddr(address->net, address->node, IpxSpxSocket);
  // Would-block only means that the connection is under way, so it is not a failure.
  if (NetSysConnect(s, &a, NetSysIpxAddrSize) != 0 && NetSysLastError() != NetSysErrWouldBlock) {
    Error("Connect failed", "multi\\ipx", 212);
    NetSysClose(s);
    return -1;
  }
  return s;
}

void ipx_from_sockaddr(const NetSysAddr* from, NetAddress* out) {
  *out = NetAddress{};
  out->kind = NetAddressIpx;
  // Undoes the swap made in IpxAddr, so NetAddress holds the port in host order.
  out->port = static_cast<uint16_t>((from->ipx.socket >> 8) | (from->ipx.socket << 8));
  std::memcpy(out->net, from->ipx.network, 4);
  std::memcpy(out->node, from->ipx.node, 6);
}

void ipx_to_sockaddr(const NetAddress* address, NetSysAddr* out) { *out = IpxAddr(address->net, address->node, address->port); }

// Gives 20 hex digits, network then node: network 00000001 and node 0020AF123456 become
// "000000010020AF123456". The buffer needs 21 bytes, and another address kind leaves it untouched.
int ipx_address_text(const NetAddress* address, char* text, size_t size) {
  if (address->kind != NetAddressIpx) return 0;
  std::snprintf(text, size, "%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X", address->net[0], address->net[1], address->net[2],
                address->net[3], address->node[0], address->node[1], address->node[2], address->node[3], address->node[4],
                address->node[5]);
  return 1;
}

// Returns a non-blocking datagram socket, or -1 with a message in error when the caller passed a
// buffer.
int sap_open(NetTransport*, const NetSessionParams*, char* error, size_t size) {
  int s = NetSysSocket(NetSysFamilyIpx, NetSysDatagram, NetSysProtoIpx);
  if (s < 0) {
    if (error) {
      if (NetSysLastError() == NetSysErrAddressInUse)
        std::snprintf(error, size, "Error: SAP is in use by another program.");
      else
        std::snprintf(error, size, "%s", sock_error_text("IPX SAP socket()", 1, "multi\\sap", 105));
    }
    return -1;
  }
  int one = 1;
  // Sending to the all-FF node needs the broadcast option; the next one lets the socket receive
  // the broadcasts of others.
  NetSysSetOption(s, NetSysSocketLevel, NetSysOptBroadcast, &one, 4);
  NetSysSetOption(s, NetSysSocketLevel, NetSysOptIpxReceiveBroadcast, &one, 4);
  NetSysSetNonBlocking(s, 1);
  const uint8_t zero[6] = {};
  NetSysAddr a = IpxAddr(zero, zero, IpxSapSocket);
  if (NetSysBind(s, &a, NetSysIpxAddrSize) != 0) {
    if (error) {
      if (NetSysLastError() == NetSysErrAddressInUse)
        std::snprintf(error, size, "Error: SAP is in use by another program.");
      else
        std::snprintf(error, size, "%s", sock_error_text("SAP Bind failed", 1, "multi\\sap", 93));
    }
    NetSysClose(s);
    return -1;
  }
  NetSysAddr own{};
  int ownSize = sizeof own;
  // The address is known only after the bind, and responses must carry it so that browsers can
  // find this machine.
  if (NetSysGetSockName(s, &own, &ownSize) == 0) {
    std::memcpy(SapNetwork, own.ipx.network, 4);
    std::memcpy(SapNode, own.ipx.node, 6);
  }
  return s;
}

// A null to broadcasts on the local network (network 0, node all FF). A given address supplies
// only network and node; the SAP socket is used whatever its port.
int sap_send_response(int socket, const NetAddress* to, const char* tag, int withdrawal) {
  uint8_t datagram[66];
  int n = sap_build_response(datagram, tag, SapNetwork, SapNode, withdrawal);
  const uint8_t zero[4] = {};
  const uint8_t all[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  NetSysAddr a = to ? IpxAddr(to->net, to->node, IpxSapSocket) : IpxAddr(zero, all, IpxSapSocket);
  return NetSysSendTo(socket, datagram, n, &a, NetSysIpxAddrSize);
}

int sap_send_query(int socket, const NetAddress* direct) {
  uint8_t query[4];
  sap_build_query(query);
  const uint8_t zero[6] = {};
  const uint8_t all[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  NetSysAddr a = IpxAddr(zero, all, IpxSapSocket);
  int result = NetSysSendTo(socket, query, 4, &a, NetSysIpxAddrSize);
  if (result < 0) return result;
  // The list must end with a NetAddressEnd entry, as nothing else bounds the walk. Null means
  // broadcast only, and other address kinds are skipped.
  for (; direct && direct->kind != NetAddressEnd; ++direct) {
    if (direct->kind != NetAddressIpx) continue;
    // An entry with an all-zero node names a whole network, so the query is broadcast there.
    bool none = std::memcmp(direct->node, zero, 6) == 0;
    NetSysAddr d = IpxAddr(direct->net, none ? all : direct->node, IpxSapSocket);
    result = NetSysSendTo(socket, query, 4, &d, NetSysIpxAddrSize);
    if (result < 0) return result;
  }
  return result;
}

}  // namespace

int sap_build_query(uint8_t* out) {
  PutBE16(out, 1);
  PutBE16(out + 2, SapServerType);
  return 4;
}

// Writes 66 bytes: the operation word, then one 64-byte entry with type at 2, name at 4, network
// at 52, node at 56, socket at 62 and hop count at 64.
int sap_build_response(uint8_t* out, const char* tag, const uint8_t network[4], const uint8_t node[6], int withdrawal) {
  std::memset(out, 0, 66);
  PutBE16(out, 2);
  PutBE16(out + 2, SapServerType);
  // Takes at most NetTagSize - 1 characters; a null tag leaves the name zeroed.
  size_t n = 0;
  while (tag && n + 1 < NetTagSize && tag[n]) ++n;
  if (n) std::memcpy(out + 4, tag, n);
  std::memcpy(out + 52, network, 4);
  std::memcpy(out + 56, node, 6);
  PutBE16(out + 62, IpxSpxSocket);
  // In SAP a hop count of 16 means the service is unreachable, which is how a withdrawal is told;
  // sap_unwrap tests for the same value.
  PutBE16(out + 64, withdrawal ? 16 : 1);
  return 66;
}

// Yields one message per call. The caller starts with a negative cursor and repeats with the same
// datagram until 0 comes back; the cursor remembers the last entry delivered.
int sap_unwrap(const uint8_t* datagram, int length, uint8_t* message, int* messageLength, NetAddress* sender, int* cursor) {
  if (length < 2) return 0;
  int operation = GetBE16(datagram);
  if (operation == 1 || operation == 3) {
    // A query holds a single message, so a cursor already set means it was delivered.
    if (*cursor >= 0) return 0;
    *cursor = 0;
    // Clears the full discovery size, so message needs that much room even though only 4 bytes are
    // reported.
    std::memset(message, 0, UdpDiscoverySize);
    message[0] = PktDiscoveryQuery;
    message[2] = 4;
    *messageLength = 4;
    return 1;
  }
  if (operation != 2) return 0;
  // Entries of 64 bytes after the operation word; only whole ones count.
  int entries = (length - 2) / 64;
  // Resumes after the last delivered entry. With 130 bytes there are (130 - 2) / 64 = 2 entries:
  // the first call starts at 0, and after a match there the next starts at 1.
  for (int i = *cursor < 0 ? 0 : *cursor + 1; i < entries; ++i) {
    const uint8_t* e = datagram + 2 + 64 * i;
    // One response can list services of other types, which are passed over.
    if (GetBE16(e) != SapServerType) continue;
    *cursor = i;
    // The extra byte keeps the tag terminated even when the field has no zero.
    char tag[NetTagSize + 1];
    std::memcpy(tag, e + 2, NetTagSize);
    tag[NetTagSize] = 0;
    udp_build_datagram(message, GetBE16(e + 62) == 16 ? PktWithdrawal : PktAnnouncement, tag);
    *messageLength = UdpDiscoverySize;
    *sender = NetAddress{};
    // The address comes from the entry, not from the datagram's source, so a response passed on by
    // a router still names the advertised machine.
    sender->kind = NetAddressIpx;
    std::memcpy(sender->net, e + 50, 4);
    std::memcpy(sender->node, e + 54, 6);
    sender->port = GetBE16(e + 60);
    return 1;
  }
  *cursor = entries;
  // The cursor now lies past the last entry, so further calls also return 0.
  return 0;
}

// The initializers are positional and must follow the member order of NetTransport. Other files
// reach the functions of the unnamed namespace only through these pointers, as host_open_game does
// with listen.
NetTransport NetTransportIpxSpx = {
    "IPX/SPX", NetAddressIpx, 60, 0, 0, 0, 0, {},
    ipx_local_addresses, ipx_open, sap_open, sap_send_response, sap_unwrap, sap_send_query, ipx_listen, ipx_connect,
    ipx_from_sockaddr, ipx_to_sockaddr, ipx_address_text, nullptr,
};
