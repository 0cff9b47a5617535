// The socket library the network core is written against, on POSIX sockets.
//
// Sockets are small integers (-1 = none). Calls return 0 or a count on
// success and -1 on failure; NetSysLastError then gives the error as one of
// the classic socket-library numbers (10035 would block, 10048 address in
// use, 10054 reset, 10061 refused, ...), so the core's error texts hold.
//
// Two families:
//   NetSysFamilyInet (2): TCP streams and UDP datagrams over IPv4.
//   NetSysFamilyIpx (6): IPX datagrams and SPX streams. The kernel has no
//     IPX, so both are carried over IPv4 on the first broadcast-capable
//     interface: the node number is 00 00 followed by that interface's IPv4
//     address, the network number is the interface's network (address and
//     mask). An IPX datagram socket with socket number n is a UDP socket on
//     port n; each datagram carries the 30-byte header below in front of its
//     payload. An SPX stream socket with socket number n is a TCP socket on
//     port n. Broadcast (node FF FF FF FF FF FF) goes to the interface's
//     broadcast address.
//
// IPX-over-UDP header (all words big-endian):
//   +0  u16 checksum, always FFFF
//   +2  u16 length: 30 + payload bytes
//   +4  u8  transport control (0)
//   +5  u8  packet type (4)
//   +6  destination: network[4], node[6], socket u16
//   +18 source: network[4], node[6], socket u16
//   +30 payload
// A received datagram whose header does not check out, or whose source node
// is not the sender's own address, is dropped.
//
// Readiness is reported as notices (socket, event, error) from NetSysPump,
// which polls every socket selected with NetSysAsyncSelect:
//   read     (1)  while data waits and reading is selected
//   write    (2)  once when a stream is first connected, and once after a
//                 send that would have blocked when room is back
//   accept   (8)  while a connection waits on a listening socket
//   connect  (16) when a non-blocking connect completes (error in the notice)
//   close    (32) once, when the peer closed or reset the stream
// The same pump runs the window-timer stand-in (NetSysSetTimer).
#pragma once

#include <cstdint>

enum : int {
  NetSysFamilyInet = 2,
  NetSysFamilyIpx = 6,
  NetSysStream = 1,
  NetSysDatagram = 2,
  NetSysProtoTcp = 6,
  NetSysProtoUdp = 17,
  NetSysProtoIpx = 1000,
  NetSysProtoSpx = 1256,
};

// Events of NetSysAsyncSelect and the notices.
enum : uint32_t {
  NetSysEvRead = 1,
  NetSysEvWrite = 2,
  NetSysEvAccept = 8,
  NetSysEvConnect = 16,
  NetSysEvClose = 32,
};

// Socket options (level NetSysSocketLevel).
enum : int {
  NetSysSocketLevel = 0xFFFF,
  NetSysOptBroadcast = 0x0020,
  NetSysOptLinger = 0x0080,
  NetSysOptSendBuffer = 0x1001,
  NetSysOptReceiveBuffer = 0x1002,
  NetSysOptIpxReceiveBroadcast = 0x400F,
};

// Error numbers.
enum : int {
  NetSysErrInterrupted = 10004,
  NetSysErrBadSocket = 10009,
  NetSysErrAccess = 10013,
  NetSysErrFault = 10014,
  NetSysErrInvalid = 10022,
  NetSysErrTooMany = 10024,
  NetSysErrWouldBlock = 10035,
  NetSysErrAlready = 10037,
  NetSysErrNotSocket = 10038,
  NetSysErrMessageSize = 10040,
  NetSysErrNoProtocolOption = 10042,
  NetSysErrProtocolNotSupported = 10043,
  NetSysErrFamilyNotSupported = 10047,
  NetSysErrAddressInUse = 10048,
  NetSysErrAddressNotAvailable = 10049,
  NetSysErrNetworkDown = 10050,
  NetSysErrNetworkUnreachable = 10051,
  NetSysErrConnectionAborted = 10053,
  NetSysErrConnectionReset = 10054,
  NetSysErrNoBuffers = 10055,
  NetSysErrIsConnected = 10056,
  NetSysErrNotConnected = 10057,
  NetSysErrTimedOut = 10060,
  NetSysErrRefused = 10061,
  NetSysErrHostUnreachable = 10065,
  NetSysErrNotInitialised = 10093,
  NetSysErrHostNotFound = 11001,
};

// IPv4 socket address: port and address in network order.
struct NetSysInetAddr {
  uint16_t family;  // NetSysFamilyInet
  uint16_t port;
  uint8_t address[4];
  uint8_t zero[8];
};

// IPX socket address (14 bytes): network and node as they stand on the
// wire, the socket number in network order.
struct NetSysIpxAddr {
  uint16_t family;  // NetSysFamilyIpx
  uint8_t network[4];
  uint8_t node[6];
  uint16_t socket;
};

union NetSysAddr {
  uint16_t family;
  NetSysInetAddr inet;
  NetSysIpxAddr ipx;
};

enum : int { NetSysInetAddrSize = 16, NetSysIpxAddrSize = 14 };

struct NetSysLinger {
  uint16_t on;
  uint16_t seconds;
};

// The library. Startup grants version 1.1 (0x0101) and returns 0; every other
// call before it fails with NetSysErrNotInitialised. Cleanup closes what is
// left open and forgets every timer.
int NetSysStartup(uint16_t version, uint16_t* granted);
int NetSysCleanup();
int NetSysLastError();

int NetSysSocket(int family, int type, int protocol);
int NetSysBind(int s, const NetSysAddr* address, int size);
int NetSysListen(int s, int backlog);
// A non-blocking connect gives -1 with NetSysErrWouldBlock while under way.
int NetSysConnect(int s, const NetSysAddr* address, int size);
int NetSysAccept(int s, NetSysAddr* peer, int* size);
int NetSysSetNonBlocking(int s, int on);
int NetSysSetOption(int s, int level, int name, const void* value, int size);
int NetSysGetOption(int s, int level, int name, void* value, int* size);
int NetSysGetSockName(int s, NetSysAddr* address, int* size);
// Closes at once and never waits: data still queued is delivered by the
// system in the background (the stream ends with an orderly close).
int NetSysClose(int s);
int NetSysRecv(int s, void* buffer, int size);
int NetSysSend(int s, const void* bytes, int size);
int NetSysRecvFrom(int s, void* buffer, int size, NetSysAddr* from, int* fromSize);
int NetSysSendTo(int s, const void* bytes, int size, const NetSysAddr* to, int toSize);

// The IPv4 addresses of the interfaces that are up (host order), those with
// broadcast first; loopback only when there is no other: how many were
// written (at most max).
int NetSysLocalAddresses(uint32_t* out, int max);

// Selects the events (a mask of NetSys* events, 0 = none) whose notices the
// socket is to get.
int NetSysAsyncSelect(int s, uint32_t events);

using NetSysNoticeFn = void (*)(int socket, uint32_t event, int error);
using NetSysTimerFn = void (*)(uint32_t id);
void NetSysSetNoticeHandler(NetSysNoticeFn handler);

// A repeating timer of that period, run by NetSysPump; the same id replaces
// the earlier one. 1 on success, 0 for a zero period or no handler.
int NetSysSetTimer(uint32_t id, uint32_t milliseconds, NetSysTimerFn handler);
int NetSysKillTimer(uint32_t id);

// Waits at most `timeoutMs` (0: only looks) for readiness or a due timer,
// then hands out every notice and runs every due timer: how many.
int NetSysPump(int timeoutMs);

// Fills `size` bytes with the system's unpredictable random bytes (for the
// join challenge): 1, or 0 when the system has none to give.
int NetSysRandomBytes(void* out, int size);
