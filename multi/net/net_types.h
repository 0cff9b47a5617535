// The records every part of the network core shares: addresses, the player
// information of events, the session parameters and the event codes.
#pragma once

#include <cstdint>

#include "core/base/net_interface.h"

// A machine's address (14 bytes; the same layout inside packets).
//   +0 u16 kind: 1 IP, 2 IPX, 0 ends a list
//   +2 u16 port, host order (IPX: the socket number)
//   +4 net[4]: kind 1 the IP address as a host-order u32; kind 2 the IPX
//      network number as it stands in the socket address
//   +8 node[6]: the IPX node number (unused for IP)
#pragma pack(push, 1)
struct NetAddress {
  uint16_t kind;
  uint16_t port;
  uint8_t net[4];
  uint8_t node[6];
};
#pragma pack(pop)
static_assert(sizeof(NetAddress) == 14);

enum : uint16_t { NetAddressEnd = 0, NetAddressIp = 1, NetAddressIpx = 2 };

uint32_t NetAddressIpOf(const NetAddress& a);
NetAddress NetAddressFromIp(uint32_t ip, uint16_t port);
// Same machine: same kind and, for IP, the same address, for IPX the same
// node (ports and network numbers are not compared).
int net_address_equal(const NetAddress* a, const NetAddress* b);

// The player information that events carry.
struct NetPlayerInfo {
  NetAddress address;
  int32_t info;
  char callsign[32];
  int32_t extra;  // time to live in seconds for event 11, else 0
};

enum NetEventCode : int {
  NetEventJoined = 1,
  NetEventLost = 2,
  NetEventRefused = 3,
  NetEventPlayerAddedRemoved = 4,
  NetEventChat = 5,
  NetEventErrorText = 8,
  NetEventStart = 10,
  NetEventGameFound = 11,
  NetEventPlayerEntry = 12,
  NetEventQueryFailed = 13,
  NetEventInfoChanged = 16,
  NetEventSessionDescription = 17,
  NetEventLobbyBlob = 18,
  NetEventGameSettings = 21,
};
enum : int { NetEventDataSize = 512 };

// Built from the settings file by NetBuildSessionParams.
struct NetSessionParams {
  char callsign[30];
  int32_t transport;  // 1 IPX/SPX, 4 (or 5) TCP/IP
  // TCP query block: broadcast address (host order), port, and 1 when either
  // came from the settings file.
  uint32_t tcpBroadcast;
  uint16_t tcpPort;
  int32_t tcpGiven;
};

enum : int { NetTransportIpx = 1, NetTransportTcp = 4, NetTransportTcpAlt = 5 };
