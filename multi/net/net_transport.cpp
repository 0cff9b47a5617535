// Choosing a transport and the address operations every part uses.
#include "multi/net/net_transport.h"

#include <cstdio>
#include <cstring>

#include "core/base/memory_pools.h"
#include "multi/net/net_core.h"

namespace {
// Keeps the one transport the game has chosen and answers address questions through it. A lookup
// starts the socket layer if needed and probes a transport once, caching the outcome in its
// descriptor; starting a transport makes the found one Selected. The text, parsing and own-address
// functions then work on Selected and fail or return empty results while it is null. A reset
// clears both the choice and the cached probes.
NetTransport* Selected = nullptr;
NetTransport* const Registry[2] = {&NetTransportIpxSpx, &NetTransportTcpIp};
}  // namespace

uint32_t NetAddressIpOf(const NetAddress& a) {
  uint32_t ip;
  std::memcpy(&ip, a.net, 4);
  return ip;
}

NetAddress NetAddressFromIp(uint32_t ip, uint16_t port) {
  NetAddress a{};
  a.kind = NetAddressIp;
  a.port = port;
  std::memcpy(a.net, &ip, 4);
  return a;
}

// Null pointers and two NetAddressEnd entries compare as different.
int net_address_equal(const NetAddress* a, const NetAddress* b) {
  if (!a || !b || a->kind != b->kind) return 0;
  if (a->kind == NetAddressIp) return std::memcmp(a->net, b->net, 4) == 0;
  if (a->kind == NetAddressIpx) return std::memcmp(a->node, b->node, 6) == 0;
  return 0;
}

NetTransport* net_find_transport(int family) {
  if (!sock_started()) {
    char ignored[256];
    // A failed start returns before any probe is recorded, so a later call tries again.
    if (!sock_start(ignored, sizeof ignored)) return nullptr;
    if (!Pools::Network) Pools::Network = CreateMemoryPool(0);
  }
  for (NetTransport* t : Registry) {
    if (t->family != family) continue;
    // An unavailable transport is remembered too and is not probed again until
    // net_transports_reset.
    if (!t->probed) {
      t->probed = 1;
      t->available = t->localAddresses(t);
    }
    return t->available ? t : nullptr;
  }
  return nullptr;
}

int net_start_transport(char* message, size_t size, int transport) {
  // Setting values differ from address kinds: transport 4 or 5 becomes family 1, and 1 becomes
  // family 2. An unknown value gives -1, which skips the lookup and leaves the name in the message
  // empty. On failure an earlier selection stays.
  int family = transport == NetTransportIpx ? NetAddressIpx
               : (transport == NetTransportTcp || transport == NetTransportTcpAlt) ? NetAddressIp
                                                                                   : -1;
  NetTransport* t = family > 0 ? net_find_transport(family) : nullptr;
  if (t) {
    Selected = t;
    if (message && size) std::snprintf(message, size, "%s", t->name);
    return 1;
  }
  const char* name = "";
  for (NetTransport* r : Registry)
    if (r->family == family) name = r->name;
  if (message && size) std::snprintf(message, size, "The Microsoft %s driver is required for net play.", name);
  return 0;
}

NetTransport* net_selected_transport() { return Selected; }

void net_transports_reset() {
  for (NetTransport* t : Registry) {
    t->probed = t->available = t->opened = 0;
    t->ownCount = 0;
  }
  Selected = nullptr;
}

void net_local_address_default(NetSessionParams* params) {
  // Zeroed first, so the caller gets defined values even when TCP/IP is unavailable. The lookup
  // ignores Selected.
  params->tcpBroadcast = 0;
  params->tcpPort = 0;
  params->tcpGiven = 0;
  NetTransport* t = net_find_transport(NetAddressIp);
  if (t && t->defaultQueryAddress) t->defaultQueryAddress(t, params);
}

int net_transport_name(char* text, size_t size) {
  if (!Selected) {
    if (size) text[0] = 0;
    return 0;
  }
  std::snprintf(text, size, "%s", Selected->name);
  return 1;
}

void net_local_address_text(char* text, size_t size) {
  if (!size) return;
  text[0] = 0;
  if (!Selected) {
    std::snprintf(text, size, "Error");
    return;
  }
  for (int i = 0; i < Selected->ownCount; ++i) {
    char one[64];
    if (!Selected->addressText(&Selected->own[i], one, sizeof one)) std::snprintf(one, sizeof one, "Error");
    size_t used = std::strlen(text);
    // Appends at the current end; the text stays terminated, so the remaining size is at least 1
    // and a long list is merely cut off.
    std::snprintf(text + used, size - used, "%s%s", i ? "  or  " : "", one);
  }
}

// The selected family decides the format: an IPv4 text, or exactly 20 hex digits, 8 for the
// network and 12 for the node. The port stays 0, and the output is written only on success.
int net_parse_address(const char* text, NetAddress* out) {
  if (!Selected || !out) return 0;
  NetAddress a{};
  a.kind = Selected->family;
  if (a.kind == NetAddressIp) {
    uint32_t ip;
    if (!net_parse_ipv4(text, &ip)) return 0;
    std::memcpy(a.net, &ip, 4);
  } else {
    if (!text || std::strlen(text) != 20) return 0;
    if (!net_hex_to_bytes(text, a.net, 8) || !net_hex_to_bytes(text + 8, a.node, 12)) return 0;
  }
  *out = a;
  return 1;
}

int net_is_local_address(const NetAddress* address) {
  if (!Selected || !address) return 0;
  for (int i = 0; i < Selected->ownCount; ++i)
    if (net_address_equal(&Selected->own[i], address)) return 1;
  return 0;
}

// With no selection or no addresses the result is all zeros, so its kind is NetAddressEnd.
NetAddress net_first_own_address() {
  if (!Selected || !Selected->ownCount) return NetAddress{};
  return Selected->own[0];
}
