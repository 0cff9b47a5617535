// The two transports behind one descriptor: IPX/SPX (local networks, with
// discovery by the service advertising protocol) and TCP/IP (the Internet,
// with discovery by UDP datagrams on the game port).
#pragma once

#include <cstddef>
#include <cstdint>

#include "multi/net/net_types.h"
#include "platform/net/net_system.h"

struct NetTransport {
  const char* name;
  uint16_t family;          // the NetAddress kind: 2 IPX/SPX, 1 TCP/IP
  int32_t readvertise;      // seconds: 60 IPX/SPX, 15 TCP/IP
  int32_t probed;
  int32_t available;
  int32_t opened;
  int32_t ownCount;
  NetAddress own[3];
  int (*localAddresses)(NetTransport* t);
  void (*open)(NetTransport* t, const NetSessionParams* params);
  int (*openDiscovery)(NetTransport* t, const NetSessionParams* params, char* error, size_t size);
  int (*sendAdvert)(int socket, const NetAddress* to, const char* tag, int withdrawal);
  // Produces, one per call, the discovery messages of a datagram; `cursor`
  // starts at -1. Null: the datagram is itself the message.
  int (*unwrap)(const uint8_t* datagram, int length, uint8_t* message, int* messageLength, NetAddress* sender,
                int* cursor);
  int (*sendQuery)(int socket, const NetAddress* directList);
  int (*listen)();
  int (*connect)(const NetAddress* address);
  void (*fromSockaddr)(const NetSysAddr* from, NetAddress* out);
  void (*toSockaddr)(const NetAddress* address, NetSysAddr* out);
  int (*addressText)(const NetAddress* address, char* text, size_t size);
  void (*defaultQueryAddress)(NetTransport* t, NetSessionParams* params);
};

extern NetTransport NetTransportIpxSpx;
extern NetTransport NetTransportTcpIp;

// TCP/IP state: broadcast address (host order) and the game port.
extern uint32_t TcpBroadcastAddress;
extern uint16_t TcpGamePort;
enum : uint16_t { TcpDefaultPort = 1791, IpxSpxSocket = 0x87EC, IpxSapSocket = 0x452, SapServerType = 0x08BE };
enum : int { UdpDiscoverySize = 66, NetTagSize = 48 };

// The broadcast address of an IP by its class (host order).
uint32_t tcp_class_broadcast(uint32_t ip);
void tcp_apply_params(NetTransport* t, const NetSessionParams* params);

// SAP datagrams (big-endian words): query 4 bytes {operation 1, server type};
// response {operation 2, then entries of 64 bytes: server type, name[48],
// network[4], node[6], socket, hops (16 = withdrawn)}.
int sap_build_query(uint8_t* out);
int sap_build_response(uint8_t* out, const char* tag, const uint8_t network[4], const uint8_t node[6], int withdrawal);
int sap_unwrap(const uint8_t* datagram, int length, uint8_t* message, int* messageLength, NetAddress* sender,
               int* cursor);
// The UDP discovery datagram: +0 u16 type, +2 u16 66, +4 tag[48], +52 14
// reserved (zeros).
int udp_build_datagram(uint8_t* out, int type, const char* tag);
