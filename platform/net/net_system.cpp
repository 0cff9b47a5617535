// The socket library on POSIX sockets; the layout of the IPX-over-UDP header
// is described in net_system.h.
#include "platform/net/net_system.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <vector>

namespace {

// What the library remembers about each open descriptor. NetSysPump picks what to poll from the
// state flags, and the connect, accept and send calls set them.
struct SockInfo {
  int family = NetSysFamilyInet;
  int type = NetSysStream;
  // Unique per socket. The system reuses descriptor numbers, so this tells a new socket from a
  // closed one with the same number.
  uint64_t serial = 0;
  // Mask of the notices asked for through NetSysAsyncSelect; 0 means none.
  uint32_t events = 0;
  bool listening = false;
  bool connecting = false;
  bool connected = false;
  bool writeOwed = false;   // a write notice is due once room is there
  // Set once the end of the connection was seen, so that it is not announced again on every pump.
  bool closeReported = false;
  uint16_t ipxSocket = 0;   // IPX datagram sockets: the bound socket number
};

// A repeating timer; due is a NowMs time and moves on by period each time it fires.
struct TimerInfo {
  uint32_t period;
  uint64_t due;
  NetSysTimerFn fn;
};

bool Started = false;
int LastError = 0;
uint64_t NextSerial = 1;
// Keyed by descriptor. Map entries do not move when others are added, so a pointer from Find holds
// until that socket is erased.
std::map<int, SockInfo> Sockets;
std::map<uint32_t, TimerInfo> Timers;
NetSysNoticeFn NoticeHandler = nullptr;

// Monotonic clock, so a change of the system time neither fires nor delays timers.
uint64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000u + static_cast<uint64_t>(t.tv_nsec) / 1000000u;
}

// Turns a POSIX error into the library's own number. Errors without a case come out as
// NetSysErrNetworkDown.
int MapErrno(int e) {
  switch (e) {
    case 0: return 0;
    case EINTR: return NetSysErrInterrupted;
    case EBADF: return NetSysErrBadSocket;
    case EACCES: case EPERM: return NetSysErrAccess;
    case EFAULT: return NetSysErrFault;
    case EINVAL: return NetSysErrInvalid;
    case EMFILE: case ENFILE: return NetSysErrTooMany;
#if EWOULDBLOCK != EAGAIN
    // Needs its own label only where the two values differ; equal case labels would not compile.
    case EWOULDBLOCK:
#endif
    // A connect still under way counts as "would block", so callers see one code for every
    // operation that has yet to finish.
    case EAGAIN: case EINPROGRESS: return NetSysErrWouldBlock;
    case EALREADY: return NetSysErrAlready;
    case ENOTSOCK: return NetSysErrNotSocket;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return NetSysErrMessageSize;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return NetSysErrNoProtocolOption;
    case EPROTONOSUPPORT: return NetSysErrProtocolNotSupported;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return NetSysErrFamilyNotSupported;
    case EADDRINUSE: return NetSysErrAddressInUse;
    case EADDRNOTAVAIL: return NetSysErrAddressNotAvailable;
    case ENETDOWN: return NetSysErrNetworkDown;
    case ENETUNREACH: return NetSysErrNetworkUnreachable;
    case ENETRESET: return 10052;
    case ECONNABORTED: return NetSysErrConnectionAborted;
    // A send on a connection that is already gone gives EPIPE, which callers see as a reset.
    case ECONNRESET: case EPIPE: return NetSysErrConnectionReset;
    case ENOBUFS: case ENOMEM: return NetSysErrNoBuffers;
    case EISCONN: return NetSysErrIsConnected;
    case ENOTCONN: return NetSysErrNotConnected;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return NetSysErrTimedOut;
    case ECONNREFUSED: return NetSysErrRefused;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return NetSysErrHostUnreachable;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    default: return NetSysErrNetworkDown;
  }
}

// Records the error for NetSysLastError and returns -1, so a call can fail in one statement.
// Successful calls leave the old error in place, except NetSysStartup, which clears it.
int Fail(int error) {
  LastError = error;
  return -1;
}
int FailErrno() { return Fail(MapErrno(errno)); }

SockInfo* Find(int s) {
  auto it = Sockets.find(s);
  return it == Sockets.end() ? nullptr : &it->second;
}

// The interface IPX travels on: the first one up with broadcast and IPv4.
struct IpxInterface {
  uint32_t address;    // host order
  uint32_t netmask;    // host order
  uint32_t broadcast;  // host order
};

// Looks the interface up afresh on each call, so a changed network is noticed without a restart.
// False when no interface qualifies.
bool FindIpxInterface(IpxInterface* out) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    if (!(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_BROADCAST) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    out->address = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    out->netmask = i->ifa_netmask ? ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr) : 0;
    out->broadcast = (i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr
                         ? ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_broadaddr)->sin_addr.s_addr)
                         : 0;
    // An interface set up without a broadcast address (the system then
    // reports its own address there) gets its network's.
    if (out->broadcast == 0 || out->broadcast == out->address) out->broadcast = out->address | ~out->netmask;
    found = true;
  }
  freeifaddrs(list);
  return found;
}

// Big-endian whatever the host order: 0x01020304 is stored as the bytes 1, 2, 3, 4. GetU32 is the
// inverse.
void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Own IPX network and node.
void OwnIpx(const IpxInterface& i, uint8_t network[4], uint8_t node[6]) {
  // The network number is the IPv4 subnet, and the node is two zero bytes followed by the IPv4
  // address. NodeAddress relies on this to find the host in bytes 2 to 5.
  PutU32(network, i.address & i.netmask);
  node[0] = node[1] = 0;
  PutU32(node + 2, i.address);
}

bool NodeIsBroadcast(const uint8_t node[6]) {
  for (int k = 0; k < 6; ++k)
    if (node[k] != 0xFF) return false;
  return true;
}

// The IPv4 address an IPX address stands for.
uint32_t NodeAddress(const IpxInterface& i, const uint8_t node[6]) {
  return NodeIsBroadcast(node) ? i.broadcast : GetU32(node + 2);
}

// Takes address and port in host order; the result is in network order.
sockaddr_in Inet(uint32_t address, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  return a;
}

// A POSIX address from a library one; false (with the error set) when it
// does not fit the socket's family.
bool ToPosix(const SockInfo& info, const NetSysAddr* address, int size, sockaddr_in* out) {
  // The comma runs Fail for its side effect and makes the function return false.
  if (!address) return Fail(NetSysErrFault), false;
  if (info.family == NetSysFamilyInet) {
    if (size < NetSysInetAddrSize || address->family != NetSysFamilyInet) return Fail(NetSysErrFamilyNotSupported), false;
    *out = sockaddr_in{};
    out->sin_family = AF_INET;
    // Port and address are already in network order in the library's structure, so they are copied
    // without swapping.
    out->sin_port = address->inet.port;
    std::memcpy(&out->sin_addr.s_addr, address->inet.address, 4);
    return true;
  }
  if (size < NetSysIpxAddrSize || address->family != NetSysFamilyIpx) return Fail(NetSysErrFamilyNotSupported), false;
  IpxInterface i;
  if (!FindIpxInterface(&i)) return Fail(NetSysErrNetworkDown), false;
  uint32_t host = NodeAddress(i, address->ipx.node);
  // Six zero bytes stand for "any node" and become address 0. The IPX network number plays no part
  // in choosing the destination.
  bool anyNode = true;
  for (int k = 0; k < 6; ++k) anyNode = anyNode && address->ipx.node[k] == 0;
  *out = Inet(anyNode ? 0 : host, ntohs(address->ipx.socket));
  return true;
}

// The reverse of ToPosix. The address is written only when the caller's buffer is large enough,
// but *size receives the needed size either way.
void FromPosix(const SockInfo& info, const sockaddr_in& a, NetSysAddr* out, int* size) {
  NetSysAddr r{};
  if (info.family == NetSysFamilyInet) {
    r.inet.family = NetSysFamilyInet;
    r.inet.port = a.sin_port;
    std::memcpy(r.inet.address, &a.sin_addr.s_addr, 4);
  } else {
    r.ipx.family = NetSysFamilyIpx;
    IpxInterface i{};
    FindIpxInterface(&i);
    uint32_t host = ntohl(a.sin_addr.s_addr);
    // A socket bound to every interface reports address 0; the IPX form names this machine
    // instead.
    if (host == 0) host = i.address;
    PutU32(r.ipx.network, host & i.netmask);
    PutU32(r.ipx.node + 2, host);
    r.ipx.socket = a.sin_port;
  }
  int want = info.family == NetSysFamilyInet ? NetSysInetAddrSize : NetSysIpxAddrSize;
  if (out && size && *size >= want) std::memcpy(out, &r, static_cast<size_t>(want));
  if (size) *size = want;
}

// Header bytes as NetSysSendTo fills them: length at 2, destination network at 6, node at 10 and
// socket at 16, then source network at 18, node at 22 and socket at 28. With the largest payload a
// datagram is 30 + 1470 = 1500 bytes.
constexpr int IpxHeader = 30;
constexpr int IpxMaxPayload = 1470;

}  // namespace

// The low byte of version is the major number and must be at least 1. The granted version is
// written even when the request is refused, and the error is returned directly instead of through
// NetSysLastError.
int NetSysStartup(uint16_t version, uint16_t* granted) {
  if (granted) *granted = 0x0101;
  if ((version & 0xFF) < 1) return NetSysErrInvalid;
  Started = true;
  LastError = 0;
  return 0;
}

// Ends the library whatever the number of starts, as they are not counted. Sockets are closed and
// timers dropped, but the notice handler stays set and serials go on rising.
int NetSysCleanup() {
  if (!Started) return Fail(NetSysErrNotInitialised);
  for (auto& entry : Sockets) close(entry.first);
  Sockets.clear();
  Timers.clear();
  Started = false;
  return 0;
}

int NetSysLastError() { return LastError; }

// IPX sockets are IPv4 sockets underneath: SPX streams run over TCP and IPX datagrams over UDP.
// The family is refused when no suitable interface is up.
int NetSysSocket(int family, int type, int protocol) {
  if (!Started) return Fail(NetSysErrNotInitialised);
  SockInfo info;
  info.family = family;
  info.type = type;
  int posixType;
  if (family == NetSysFamilyInet) {
    if (type == NetSysStream && (protocol == 0 || protocol == NetSysProtoTcp))
      posixType = SOCK_STREAM;
    else if (type == NetSysDatagram && (protocol == 0 || protocol == NetSysProtoUdp))
      posixType = SOCK_DGRAM;
    else
      return Fail(NetSysErrProtocolNotSupported);
  } else if (family == NetSysFamilyIpx) {
    IpxInterface i;
    if (!FindIpxInterface(&i)) return Fail(NetSysErrFamilyNotSupported);
    if (type == NetSysStream && protocol == NetSysProtoSpx)
      posixType = SOCK_STREAM;
    else if (type == NetSysDatagram && (protocol == 0 || protocol == NetSysProtoIpx))
      posixType = SOCK_DGRAM;
    else
      return Fail(NetSysErrProtocolNotSupported);
  } else {
    return Fail(NetSysErrFamilyNotSupported);
  }
  int s = socket(AF_INET, posixType | SOCK_CLOEXEC, 0);
  if (s < 0) return FailErrno();
  int one = 1;
  // Game ports are reused at once after a session ends.
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Small game messages go out at once instead of being held back to be merged with later ones.
  if (posixType == SOCK_STREAM) setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  info.serial = NextSerial++;
  Sockets[s] = info;
  return s;
}

int NetSysBind(int s, const NetSysAddr* address, int size) {
  SockInfo* info = Find(s);
  if (!info) return Fail(NetSysErrNotSocket);
  sockaddr_in a;
  if (!ToPosix(*info, address, size, &a)) return -1;
  // IPX sockets listen on every address; on Linux a socket bound to one host address would not
  // receive broadcasts.
  if (info->family == NetSysFamilyIpx) a.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return FailErrno();
  // Read back because a requested port of 0 makes the system choose one. The number becomes the
  // source socket in NetSysSendTo and the filter in NetSysRecvFrom, so it has to match the real
  // port.
  if (info->family == NetSysFamilyIpx && info->type == NetSysDatagram) {
    sockaddr_in bound{};
    socklen_t n = sizeof bound;
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &n);
    info->ipxSocket = ntohs(bound.sin_port);
  }
  return 0;
}

int NetSysListen(int s, int backlog) {
  SockInfo* info = Find(s);
  if (!info) return Fail(NetSysErrNotSocket);
  if (info->type != NetSysStream) return Fail(10045);
  if (listen(s, backlog) != 0) return FailErrno();
  info->listening = true;
  return 0;
}

// On a non-blocking socket this normally fails with NetSysErrWouldBlock while the attempt goes on;
// NetSysPump then learns the outcome and reports it. An immediate success returns 0 and owes the
// caller a write notice.
int NetSysConnect(int s, const NetSysAddr* address, int size) {
  SockInfo* info = Find(s);
  if (!info) return Fail(NetSysErrNotSocket);
  sockaddr_in a;
  if (!ToPosix(*info, address, size, &a)) return -1;
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    info->connected = true;
    info->writeOwed = true;
    return 0;
  }
  int e = errno;
  if (e == EINPROGRESS) info->connecting = true;
  return Fail(MapErrno(e));
}

int NetSysAccept(int s, NetSysAddr* peer, int* size) {
  SockInfo* info = Find(s);
  if (!info) return Fail(NetSysErrNotSocket);
  sockaddr_in a{};
  socklen_t n = sizeof a;
  int c = accept4(s, reinterpret_cast<sockaddr*>(&a), &n, SOCK_CLOEXEC);
  if (c < 0) return FailErrno();
  int one = 1;
  setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // The child takes the listener's family but not its event mask, so it gets no notices until
  // NetSysAsyncSelect is called for it. Connected and owed a write notice, it can announce at once
  // that there is room to send.
  SockInfo child;
  child.family = info->family;
  child.type = NetSysStream;
  child.connected = true;
  child.writeOwed = true;
  child.serial = NextSerial++;
  Sockets[c] = child;
  FromPosix(child, a, peer, size);
  return c;
}

// Matters for connecting and accepting; the send and receive calls pass MSG_DONTWAIT and so never
// wait in either mode.
int NetSysSetNonBlocking(int s, int on) {
  if (!Find(s)) return Fail(NetSysErrNotSocket);
  int flags = fcntl(s, F_GETFL);
  if (flags < 0) return FailErrno();
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (fcntl(s, F_SETFL, flags) != 0) return FailErrno();
  return 0;
}

int NetSysSetOption(int s, int level, int name, const void* value, int size) {
  SockInfo* info = Find(s);
  if (!info) return Fail(NetSysErrNotSocket);
  if (level != NetSysSocketLevel || !value) return Fail(NetSysErrInvalid);
  int v = 0;
  switch (name) {
    case NetSysOptBroadcast:
    case NetSysOptSendBuffer:
    case NetSysOptReceiveBuffer:
    case NetSysOptIpxReceiveBroadcast:
      if (size < 4) return Fail(NetSysErrFault);
      // Copied instead of read through a cast, since the caller's pointer need not be aligned for
      // an int.
      std::memcpy(&v, value, 4);
      break;
    case NetSysOptLinger: {
      if (size < static_cast<int>(sizeof(NetSysLinger))) return Fail(NetSysErrFault);
      NetSysLinger l;
      std::memcpy(&l, value, sizeof l);
      linger p{l.on ? 1 : 0, l.seconds};
      if (setsockopt(s, SOL_SOCKET, SO_LINGER, &p, sizeof p) != 0) return FailErrno();
      return 0;
    }
    default:
      return Fail(NetSysErrNoProtocolOption);
  }
  int posixName = name == NetSysOptSendBuffer ? SO_SNDBUF : name == NetSysOptReceiveBuffer ? SO_RCVBUF : SO_BROADCAST;
  if (name == NetSysOptIpxReceiveBroadcast) {
    // This option exists for IPX sockets only; other families are told that it is unknown.
    if (info->family != NetSysFamilyIpx) return Fail(NetSysErrNoProtocolOption);
    posixName = SO_BROADCAST;
  }
  if (setsockopt(s, SOL_SOCKET, posixName, &v, sizeof v) != 0) return FailErrno();
  return 0;
}

int NetSysGetOption(int s, int level, int name, void* value, int* size) {
  if (!Find(s)) return Fail(NetSysErrNotSocket);
  if (level != NetSysSocketLevel || !value || !size || *size < 4) return Fail(NetSysErrFault);
  int posixName;
  switch (name) {
    case NetSysOptSendBuffer: posixName = SO_SNDBUF; break;
    case NetSysOptReceiveBuffer: posixName = SO_RCVBUF; break;
    case NetSysOptBroadcast: posixName = SO_BROADCAST; break;
    default: return Fail(NetSysErrNoProtocolOption);
  }
  int v = 0;
  socklen_t n = sizeof v;
  if (getsockopt(s, SOL_SOCKET, posixName, &v, &n) != 0) return FailErrno();
  // The system reports twice the size asked for (its own bookkeeping).
  if (posixName != SO_BROADCAST) v /= 2;
  std::memcpy(value, &v, 4);
  *size = 4;
  return 0;
}

int NetSysGetSockName(int s, NetSysAddr* address, int* size) {
  SockInfo* info = Find(s);
  if (!info) return Fail(NetSysErrNotSocket);
  sockaddr_in a{};
  socklen_t n = sizeof a;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) return FailErrno();
  int want = info->family == NetSysFamilyInet ? NetSysInetAddrSize : NetSysIpxAddrSize;
  if (!size || *size < want) return Fail(NetSysErrFault);
  // IPX sockets are bound to every address, so the name is built from the interface's own network
  // and node; only the socket number comes from the system.
  if (info->family == NetSysFamilyIpx) {
    IpxInterface i;
    if (!FindIpxInterface(&i)) return Fail(NetSysErrNetworkDown);
    NetSysAddr r{};
    r.ipx.family = NetSysFamilyIpx;
    OwnIpx(i, r.ipx.network, r.ipx.node);
    r.ipx.socket = a.sin_port;
    std::memcpy(address, &r, NetSysIpxAddrSize);
    *size = NetSysIpxAddrSize;
    return 0;
  }
  FromPosix(*info, a, address, size);
  return 0;
}

int NetSysClose(int s) {
  if (!Find(s)) return Fail(NetSysErrNotSocket);
  // The record goes first, so the socket is forgotten even if close reports an error, and notices
  // still queued for it in NetSysPump are dropped.
  Sockets.erase(s);
  if (close(s) != 0) return FailErrno();
  return 0;
}

// Returns 0 when the peer of a stream has finished sending. With nothing waiting it fails with
// NetSysErrWouldBlock, even on a blocking socket.
int NetSysRecv(int s, void* buffer, int size) {
  SockInfo* info = Find(s);
  if (!info) return Fail(NetSysErrNotSocket);
  if (size < 0) return Fail(NetSysErrInvalid);
  ssize_t n = recv(s, buffer, static_cast<size_t>(size), MSG_DONTWAIT);
  if (n < 0) return FailErrno();
  return static_cast<int>(n);
}

int NetSysSend(int s, const void* bytes, int size) {
  SockInfo* info = Find(s);
  if (!info) return Fail(NetSysErrNotSocket);
  if (size < 0) return Fail(NetSysErrInvalid);
  // MSG_NOSIGNAL makes a broken connection an error return instead of a SIGPIPE that would end the
  // process.
  ssize_t n = send(s, bytes, static_cast<size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) info->writeOwed = true;
    return FailErrno();
  }
  // A short count means the send buffer filled up. The caller keeps the rest and sends it after
  // the write notice that NetSysPump now owes.
  if (n < size) info->writeOwed = true;
  return static_cast<int>(n);
}

int NetSysRecvFrom(int s, void* buffer, int size, NetSysAddr* from, int* fromSize) {
  SockInfo* info = Find(s);
  if (!info) return Fail(NetSysErrNotSocket);
  if (size < 0) return Fail(NetSysErrInvalid);
  if (info->family == NetSysFamilyInet) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ssize_t got = recvfrom(s, buffer, static_cast<size_t>(size), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &n);
    if (got < 0) return FailErrno();
    FromPosix(*info, a, from, fromSize);
    return static_cast<int>(got);
  }
  // IPX: take datagrams until one checks out.
  for (;;) {
    uint8_t datagram[IpxHeader + IpxMaxPayload];
    sockaddr_in a{};
    socklen_t n = sizeof a;
    ssize_t got = recvfrom(s, datagram, sizeof datagram, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), &n);
    // Also the way out of the loop: once the queue holds no more datagrams this reports
    // NetSysErrWouldBlock.
    if (got < 0) return FailErrno();
    if (got < IpxHeader) continue;
    // The big-endian length counts the header too: a payload of 100 gives 130, stored as 0x00
    // 0x82. It must equal the bytes received, which drops truncated datagrams and unrelated
    // traffic.
    int length = datagram[2] << 8 | datagram[3];
    if (datagram[0] != 0xFF || datagram[1] != 0xFF || length != got) continue;
    if ((datagram[16] << 8 | datagram[17]) != info->ipxSocket) continue;
    // The source node must be the sender itself.
    if (datagram[22] != 0 || datagram[23] != 0 || GetU32(datagram + 24) != ntohl(a.sin_addr.s_addr)) continue;
    int payload = static_cast<int>(got) - IpxHeader;
    // The datagram has already left the queue, so a retry with a larger buffer does not get it
    // back.
    if (payload > size) return Fail(NetSysErrMessageSize);
    std::memcpy(buffer, datagram + IpxHeader, static_cast<size_t>(payload));
    NetSysAddr r{};
    r.ipx.family = NetSysFamilyIpx;
    std::memcpy(r.ipx.network, datagram + 18, 4);
    std::memcpy(r.ipx.node, datagram + 22, 6);
    // Stays in network order, as NetSysAddr holds it, so the address can be passed straight to
    // NetSysSendTo for a reply.
    std::memcpy(&r.ipx.socket, datagram + 28, 2);
    if (from && fromSize && *fromSize >= NetSysIpxAddrSize) std::memcpy(from, &r, NetSysIpxAddrSize);
    if (fromSize) *fromSize = NetSysIpxAddrSize;
    return payload;
  }
}

int NetSysSendTo(int s, const void* bytes, int size, const NetSysAddr* to, int toSize) {
  SockInfo* info = Find(s);
  if (!info) return Fail(NetSysErrNotSocket);
  if (size < 0) return Fail(NetSysErrInvalid);
  sockaddr_in a;
  // Also rejects a null address, which the header code below depends on when it reads the
  // destination.
  if (!ToPosix(*info, to, toSize, &a)) return -1;
  if (info->family == NetSysFamilyInet) {
    ssize_t n = sendto(s, bytes, static_cast<size_t>(size), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (n < 0) return FailErrno();
    return static_cast<int>(n);
  }
  if (size > IpxMaxPayload) return Fail(NetSysErrMessageSize);
  IpxInterface i;
  if (!FindIpxInterface(&i)) return Fail(NetSysErrNetworkDown);
  uint8_t datagram[IpxHeader + IpxMaxPayload] = {};
  int length = IpxHeader + size;
  datagram[0] = datagram[1] = 0xFF;
  datagram[2] = static_cast<uint8_t>(length >> 8);
  datagram[3] = static_cast<uint8_t>(length);
  datagram[5] = 4;
  // The header keeps the destination as the caller gave it, so a broadcast node stays six 0xFF
  // bytes; only the UDP address in a was resolved to the interface's broadcast address.
  std::memcpy(datagram + 6, to->ipx.network, 4);
  std::memcpy(datagram + 10, to->ipx.node, 6);
  std::memcpy(datagram + 16, &to->ipx.socket, 2);
  OwnIpx(i, datagram + 18, datagram + 22);
  datagram[28] = static_cast<uint8_t>(info->ipxSocket >> 8);
  datagram[29] = static_cast<uint8_t>(info->ipxSocket);
  if (size) std::memcpy(datagram + IpxHeader, bytes, static_cast<size_t>(size));
  ssize_t n = sendto(s, datagram, static_cast<size_t>(length), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
  if (n < 0) return FailErrno();
  // Counts the payload alone; callers do not see the 30 header bytes.
  return size;
}

// Fills out with at most max IPv4 addresses in host order, best candidates first, and returns how
// many. Failure to list the interfaces gives 0.
int NetSysLocalAddresses(uint32_t* out, int max) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return 0;
  int count = 0;
  // Pass 0: broadcast-capable, pass 1: the rest but loopback, pass 2:
  // loopback, only on a machine that has nothing else.
  for (int pass = 0; pass < 3 && !(pass == 2 && count > 0); ++pass) {
    for (ifaddrs* i = list; i && count < max; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP)) continue;
      // Loopback is tested first, so it lands in the last pass whatever its other flags say.
      int kind = (i->ifa_flags & IFF_LOOPBACK) ? 2 : (i->ifa_flags & IFF_BROADCAST) ? 0 : 1;
      if (kind != pass) continue;
      out[count++] = ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    }
  }
  freeifaddrs(list);
  return count;
}

// Replaces the whole mask instead of adding to it; 0 stops the notices. Nothing is delivered here,
// only from NetSysPump.
int NetSysAsyncSelect(int s, uint32_t events) {
  SockInfo* info = Find(s);
  if (!info) return Fail(NetSysErrNotSocket);
  info->events = events;
  return 0;
}

void NetSysSetNoticeHandler(NetSysNoticeFn handler) { NoticeHandler = handler; }

// Setting an id that already exists replaces that timer and starts its period anew. Handlers run
// inside NetSysPump, so a timer fires only as often as the program pumps.
int NetSysSetTimer(uint32_t id, uint32_t milliseconds, NetSysTimerFn handler) {
  if (!milliseconds || !handler) return 0;
  Timers[id] = TimerInfo{milliseconds, NowMs() + milliseconds, handler};
  return 1;
}

int NetSysKillTimer(uint32_t id) { return Timers.erase(id) ? 1 : 0; }

// Runs in stages: choose the sockets to poll, wait, turn the results into notices, deliver them,
// then run due timers. Handlers are called only after the walks over Sockets and Timers are over,
// so they may open or close sockets and change timers. Returns the number of notices and timer
// calls handled.
int NetSysPump(int timeoutMs) {
  struct Notice {
    int socket;
    uint64_t serial;
    uint32_t event;
    int error;
  };
  std::vector<pollfd> fds;
  std::vector<Notice> notices;
  for (auto& [s, info] : Sockets) {
    short want = 0;
    if (info.listening) {
      if (info.events & NetSysEvAccept) want |= POLLIN;
    } else if (info.connecting) {
      // Completion is watched even when nobody asked for its notice.
      if (info.events) want |= POLLOUT;
    } else if (info.type == NetSysDatagram) {
      if (info.events & NetSysEvRead) want |= POLLIN;
    } else if (info.connected && !info.closeReported) {
      if (info.events & NetSysEvRead) want |= POLLIN;
      if ((info.events & NetSysEvWrite) && info.writeOwed) want |= POLLOUT;
      // A reset is seen even while reading is paused.
      if (!want && !(info.events & NetSysEvClose)) continue;
    } else {
      continue;
    }
    // An entry with no wanted events is still worth polling, because poll reports errors and
    // hang-ups unasked.
    if (!want && info.events == 0) continue;
    fds.push_back(pollfd{s, want, 0});
  }
  uint64_t now = NowMs();
  // A negative timeout means no wait here, not an endless one as poll itself would take it.
  int wait = timeoutMs < 0 ? 0 : timeoutMs;
  for (auto& [id, t] : Timers) {
    // Shortens the wait to the nearest timer: with a timeout of 50 and a timer due in 20 ms it
    // waits 20, and an overdue timer makes it 0.
    int until = t.due > now ? static_cast<int>(t.due - now) : 0;
    if (until < wait) wait = until;
  }
  int ready = poll(fds.data(), fds.size(), wait);
  // A failed or interrupted poll skips the sockets for this round, but the timers below still run.
  if (ready > 0) {
    for (const pollfd& p : fds) {
      if (!p.revents) continue;
      SockInfo* info = Find(p.fd);
      if (!info) continue;
      uint64_t serial = info->serial;
      if (info->listening) {
        if (p.revents & POLLIN) notices.push_back({p.fd, serial, NetSysEvAccept, 0});
      } else if (info->connecting) {
        int e = 0;
        socklen_t n = sizeof e;
        // Becoming writable only says that the attempt has ended; SO_ERROR tells whether it
        // worked, and 0 means connected.
        getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &e, &n);
        info->connecting = false;
        if (e) {
          if (info->events & NetSysEvConnect) notices.push_back({p.fd, serial, NetSysEvConnect, MapErrno(e)});
          info->closeReported = true;
          // The failure is told once: as a connect notice if that was asked for, otherwise as a
          // close notice.
          if (!(info->events & NetSysEvConnect) && (info->events & NetSysEvClose))
            notices.push_back({p.fd, serial, NetSysEvClose, MapErrno(e)});
        } else {
          info->connected = true;
          if (info->events & NetSysEvConnect) notices.push_back({p.fd, serial, NetSysEvConnect, 0});
          if (info->events & NetSysEvWrite) notices.push_back({p.fd, serial, NetSysEvWrite, 0});
          info->writeOwed = false;
        }
      } else if (info->type == NetSysDatagram) {
        // A pending socket error is also announced as readable, so that the caller's next receive
        // collects it.
        if (p.revents & (POLLIN | POLLERR)) notices.push_back({p.fd, serial, NetSysEvRead, 0});
      } else {
        if (p.revents & (POLLIN | POLLERR | POLLHUP)) {
          uint8_t byte;
          // Peeks at one byte without taking it, since readiness alone does not tell data from the
          // end of the stream. Data gives a read notice, 0 an orderly close, and an error other
          // than "try again" a broken connection. Data still unread thus comes before an orderly
          // close is announced.
          ssize_t n = recv(p.fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
          if (n > 0) {
            notices.push_back({p.fd, serial, NetSysEvRead, 0});
          } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            info->closeReported = true;
            if (info->events & NetSysEvClose) notices.push_back({p.fd, serial, NetSysEvClose, n == 0 ? 0 : MapErrno(errno)});
            continue;
          }
        }
        if ((p.revents & POLLOUT) && info->writeOwed) {
          // One notice per shortage: the next comes only after NetSysSend has run out of room
          // again. Without this, an idle connection would be reported writable on every pump.
          info->writeOwed = false;
          notices.push_back({p.fd, serial, NetSysEvWrite, 0});
        }
      }
    }
  }
  int handed = 0;
  for (const Notice& n : notices) {
    // A socket closed (or its number reused) by an earlier notice gets none.
    SockInfo* info = Find(n.socket);
    if (!info || info->serial != n.serial) continue;
    // An earlier handler in this round may have changed the mask, so it is checked again. Connect
    // notices are exempt, having been queued only when they were asked for.
    if (!(info->events & n.event) && n.event != NetSysEvConnect) continue;
    ++handed;
    if (NoticeHandler) NoticeHandler(n.socket, n.event, n.error);
  }
  now = NowMs();
  // Due timers are copied out first, because a handler that sets or kills a timer changes the map
  // being walked.
  std::vector<std::pair<uint32_t, NetSysTimerFn>> due;
  for (auto& [id, t] : Timers) {
    if (t.due > now) continue;
    // Counted from now and not from the missed time, so a late pump causes no burst: a 100 ms
    // timer that is 350 ms late fires once and is next due in 100 ms.
    t.due = now + t.period;
    due.emplace_back(id, t.fn);
  }
  for (auto& [id, fn] : due) {
    // Skips a timer that an earlier handler of this round has killed.
    if (!Timers.count(id)) continue;
    ++handed;
    fn(id);
  }
  return handed;
}

// Returns 1 only when all size bytes are filled. On 0 the buffer may be partly written and must
// not be used.
int NetSysRandomBytes(void* out, int size) {
  auto* bytes = static_cast<unsigned char*>(out);
  int done = 0;
  while (done < size) {
    // May deliver fewer bytes than asked for or be interrupted by a signal, so the loop continues
    // from where the last call stopped.
    ssize_t n = getrandom(bytes + done, static_cast<size_t>(size - done), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    done += static_cast<int>(n);
  }
  return 1;
}
