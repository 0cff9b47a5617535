// Packet layouts: the table is in net_pkt.h.
#include "multi/net/net_pkt.h"

#include <cstring>

// Fixed payload size of a type (0 for header-only or variable packets).
static int pkt_fixed_size(int type);

namespace {

// Takes the low 16 bits and stores them low byte first, so 0x1234 becomes 34 12. Writing byte by
// byte lets the builders use odd offsets such as +27 without alignment trouble.
void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Copies at most `size` - 1 characters and pads with zeros.
void PutText(uint8_t* p, size_t size, const char* text) {
  // Clearing the whole field first means no old buffer bytes travel behind a short text. A null
  // text leaves the field all zeros.
  std::memset(p, 0, size);
  if (!text) return;
  // The scan stops one short of `size`, so the field always ends in a zero: a 30-byte callsign
  // field carries at most 29 characters.
  size_t n = 0;
  while (n + 1 < size && text[n]) ++n;
  std::memcpy(p, text, n);
}
// `out` needs `size` + 1 bytes. A received field may have no zero in it, and then all `size`
// characters are copied and the terminator lands at out[size]; this is why
// PktPlayerEntry::callsign has 31 bytes for a 30-byte field.
void GetText(const uint8_t* p, size_t size, char* out) {
  size_t n = 0;
  while (n < size && p[n]) ++n;
  std::memcpy(out, p, n);
  out[n] = 0;
}
// Fills 14 bytes: kind, port, 4 net bytes, 6 node bytes. The info word that follows an address is
// placed by this size, at +14 in a list entry and at 10 + 14 = +24 in a player record.
void PutAddress(uint8_t* p, const NetAddress& a) {
  PutU16(p, a.kind);
  PutU16(p + 2, a.port);
  // The IP address keeps host order: a u32 whose first dotted number is the
  // top byte, stored little-endian.
  std::memcpy(p + 4, a.net, 4);
  std::memcpy(p + 8, a.node, 6);
}
NetAddress GetAddress(const uint8_t* p) {
  NetAddress a{};
  a.kind = pkt_read_u16(p);
  a.port = pkt_read_u16(p + 2);
  std::memcpy(a.net, p + 4, 4);
  std::memcpy(a.node, p + 8, 6);
  return a;
}

}  // namespace

// Sizes exclude the 4-byte header, so 74 here means a 78-byte packet. Any type that yields 0 gets
// a header length of 4 from pkt_set_header, and its builder must then write the real length
// itself.
int pkt_fixed_size(int type) {
  switch (type) {
    case 9: case 11: return 4;
    case 17: case 18: case 30: return 8;
    case 20: return 62;
    case 28: return 74;
    case 40: return 16;
    case 29: return 120;
    case 32: case 33: case 34: case 36: return 84;
    default: return 0;
  }
}

uint16_t pkt_read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened to unsigned before the shift, because a top byte of 128 or more would
// otherwise be shifted into the sign bit of an int.
int32_t pkt_read_i32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
uint16_t pkt_type(const uint8_t* packet) { return pkt_read_u16(packet); }
// The length word is read as signed: a value of 32768 and more is negative.
int pkt_length(const uint8_t* packet) { return static_cast<int16_t>(pkt_read_u16(packet + 2)); }

void pkt_set_header(uint8_t* packet, int type) {
  PutU16(packet, static_cast<uint32_t>(type));
  PutU16(packet + 2, static_cast<uint32_t>(pkt_fixed_size(type) + PktHeaderSize));
}
void pkt_set_length(uint8_t* packet, int length) { PutU16(packet + 2, static_cast<uint32_t>(length)); }

// `length` is the number of bytes really held, and the header must agree with it. The readers
// below use fixed offsets and do no bounds checks of their own, so a received packet has to pass
// here first.
int pkt_check(const uint8_t* packet, int length) {
  // This must come before the header is read: shorter input would not hold the type and length
  // words.
  if (!packet || length < PktHeaderSize || length > 1028) return 0;
  if (pkt_length(packet) != length) return 0;
  int type = pkt_type(packet);
  int fixed = type < PktTypeCount ? pkt_fixed_size(type) : 0;
  switch (type) {
    case PktGameData:
    case PktLobbyBlob:
      return length <= PktHeaderSize + 1024;
    case PktReady: case PktStart: case PktQuery:
      return length == PktHeaderSize;
    case PktUnused9: case PktRefusal: case PktPing: case PktPingAnswer: case PktFlags: case PktJoinChallenge:
      return length == PktHeaderSize + fixed;
    case PktChat:
    case PktChatToHost:
      // A text and its zero, at most 511 characters.
      return length >= PktHeaderSize + 1 && length <= PktHeaderSize + PktChatMax + 1 && packet[length - 1] == 0;
    case PktJoinAccepted:
      return length == 78 && pkt_read_u16(packet + 16) < NetMaxPlayers;
    case PktJoinRequest:
      return length == 124;
    case PktPlayerAdded: case PktPlayerRemoved: case PktPeerIntro: case PktPlayerInfo:
      return length == PktPlayerRecordSize && pkt_read_u16(packet + 8) < NetMaxPlayers;
    case PktPlayerList:
    case PktRoster: {
      // The count and the host's slot reach up to byte 8, so this test has to precede both reads.
      if (length < 8) return 0;
      int n = pkt_read_u16(packet + 4);
      // The count must explain the length exactly: 3 players need 8 + 48 * 3 = 152 bytes. This is
      // what keeps pkt_read_list_entry inside the packet for each index below the count.
      if (n > NetMaxPlayers || length != 8 + PktListEntrySize * n) return 0;
      return pkt_read_u16(packet + 6) < NetMaxPlayers;
    }
    case PktSessionDesc:
      // 253 is the 252-byte fixed part plus the text's zero; the longest packet is 253 + 319 = 572
      // bytes.
      return length >= 253 && length <= 253 + PktSessionTextMax && packet[length - 1] == 0;
    case PktGameSettings:
      return length == 64;
    default:
      return 1;
  }
}

int pkt_build_header(uint8_t* packet, int type) {
  pkt_set_header(packet, type);
  std::memset(packet + PktHeaderSize, 0, static_cast<size_t>(pkt_fixed_size(type)));
  return PktHeaderSize + pkt_fixed_size(type);
}

int pkt_build_refusal(uint8_t* packet, int32_t code) {
  pkt_set_header(packet, PktRefusal);
  PutU32(packet + 4, static_cast<uint32_t>(code));
  return 8;
}

int pkt_build_ping(uint8_t* packet, uint32_t flags) {
  pkt_set_header(packet, PktPing);
  PutU32(packet + 4, 0);
  PutU32(packet + 8, flags);
  return 12;
}

// A null or empty text still gives a valid 5-byte packet holding just the zero. "hi" gives 4 + 2 +
// 1 = 7 bytes, and longer texts are cut at 511 characters.
int pkt_build_text(uint8_t* packet, int type, const char* text) {
  size_t n = 0;
  while (text && n < PktChatMax && text[n]) ++n;
  if (n) std::memcpy(packet + PktHeaderSize, text, n);
  packet[PktHeaderSize + n] = 0;
  int length = PktHeaderSize + static_cast<int>(n) + 1;
  PutU16(packet, static_cast<uint32_t>(type));
  pkt_set_length(packet, length);
  return length;
}

int pkt_build_join_accept(uint8_t* packet, uint32_t inProgress, int32_t hostInfo, int hostSlot, const char* callsign) {
  std::memset(packet, 0, 78);
  pkt_set_header(packet, PktJoinAccepted);
  PutU16(packet + 4, 2);
  PutU32(packet + 8, inProgress);
  PutU32(packet + 12, static_cast<uint32_t>(hostInfo));
  PutU16(packet + 16, static_cast<uint32_t>(hostSlot));
  PutText(packet + 18, 30, callsign);
  return 78;
}

int pkt_build_join_request(uint8_t* packet, const NetAddress* own, int32_t info, const char* gameId, const char* password,
                           const char* callsign) {
  std::memset(packet, 0, 124);
  pkt_set_header(packet, PktJoinRequest);
  PutU16(packet + 4, 2);
  // Without an own address the 14 bytes stay zero from the clearing above.
  if (own) PutAddress(packet + 8, *own);
  PutU32(packet + 22, static_cast<uint32_t>(info));
  packet[26] = 1;
  PutText(packet + 27, 7, gameId);
  PutText(packet + 34, 30, password);
  PutText(packet + 64, 30, callsign);
  return 124;
}

int pkt_build_flags(uint8_t* packet) {
  pkt_set_header(packet, PktFlags);
  PutU32(packet + 4, 0);
  PutU32(packet + 8, 0);
  return 12;
}

// Reads both words back from the packet, so pkt_build_flags has to run first; `bit` must be 0 to
// 31. The mask tells a flag that is off from one that is not stated: bit 0 set to off gives mask 1
// and values 0.
void pkt_set_flag(uint8_t* packet, int bit, int on) {
  uint32_t mask = static_cast<uint32_t>(pkt_read_i32(packet + 4)) | (1u << bit);
  uint32_t values = static_cast<uint32_t>(pkt_read_i32(packet + 8));
  values = on ? (values | (1u << bit)) : (values & ~(1u << bit));
  PutU32(packet + 4, mask);
  PutU32(packet + 8, values);
}

int pkt_build_player_list(uint8_t* packet, int type, int hostSlot, const PktPlayerEntry* entries, int count) {
  if (count < 0) count = 0;
  // The clamp keeps the written count within what pkt_check accepts and bounds the packet at 8 +
  // 48 * NetMaxPlayers bytes, which the caller's buffer must hold.
  if (count > NetMaxPlayers) count = NetMaxPlayers;
  int length = 8 + PktListEntrySize * count;
  std::memset(packet, 0, static_cast<size_t>(length));
  PutU16(packet, static_cast<uint32_t>(type));
  pkt_set_length(packet, length);
  PutU16(packet + 4, static_cast<uint32_t>(count));
  PutU16(packet + 6, static_cast<uint32_t>(hostSlot));
  for (int i = 0; i < count; ++i) {
    uint8_t* e = packet + 8 + PktListEntrySize * i;
    PutAddress(e, entries[i].address);
    PutU32(e + 14, static_cast<uint32_t>(entries[i].info));
    PutText(e + 18, 30, entries[i].callsign);
  }
  return length;
}

// `type` must be one of the 84-byte payload types; for others the header's length would not match
// the 88 bytes returned.
int pkt_build_player_record(uint8_t* packet, int type, const PktPlayerEntry* player) {
  std::memset(packet, 0, PktPlayerRecordSize);
  pkt_set_header(packet, type);
  PutU16(packet + 4, 2);
  PutU16(packet + 8, static_cast<uint32_t>(player->slot));
  PutAddress(packet + 10, player->address);
  PutU32(packet + 24, static_cast<uint32_t>(player->info));
  PutText(packet + 28, 30, player->callsign);
  return PktPlayerRecordSize;
}

int pkt_build_session_desc(uint8_t* packet, const NetSessionDescription* d, int inProgress) {
  // Only the fixed part is cleared. The long text starts at +252, and its zero is written
  // separately below.
  std::memset(packet, 0, 252);
  PutU16(packet, PktSessionDesc);
  PutU16(packet + 4, 2);
  packet[8] = 1;
  packet[9] = static_cast<uint8_t>(d->first);
  packet[10] = static_cast<uint8_t>(inProgress);
  packet[11] = static_cast<uint8_t>(d->second);
  // The title is copied as a raw 80-byte block, not as a string, so bytes after a zero travel too.
  std::memcpy(packet + 12, d->title, 80);
  // Empty texts become a single zero.
  if (d->text[0]) PutText(packet + 92, 80, d->text);
  size_t n = 0;
  while (n < PktSessionTextMax && n < sizeof d->longText && d->longText[n]) ++n;
  if (n) std::memcpy(packet + 252, d->longText, n);
  packet[252 + n] = 0;
  int length = 253 + static_cast<int>(n);
  pkt_set_length(packet, length);
  return length;
}

int pkt_build_blob(uint8_t* packet, const void* bytes, int length) {
  if (length < 0) length = 0;
  // A longer blob is cut without an error; only the returned length shows it.
  if (length > 1024) length = 1024;
  PutU16(packet, PktLobbyBlob);
  pkt_set_length(packet, PktHeaderSize + length);
  if (length) std::memcpy(packet + PktHeaderSize, bytes, static_cast<size_t>(length));
  return PktHeaderSize + length;
}

int pkt_build_challenge(uint8_t* packet, const uint8_t challenge[16]) {
  pkt_set_header(packet, PktJoinChallenge);
  std::memcpy(packet + PktHeaderSize, challenge, 16);
  return PktHeaderSize + 16;
}

namespace {
// Word order of the settings packet: byte offset of each of the 15 words,
// -1 for word 5, which is not carried.
constexpr int SettingsOffset[PktSettingsWords] = {4, 8, 12, 16, 20, -1, 40, 44, 48, 52, 56, 28, 32, 60, 36};
}  // namespace

int pkt_build_game_settings(uint8_t* packet, const int32_t words[PktSettingsWords]) {
  std::memset(packet, 0, 64);
  pkt_set_header(packet, PktGameSettings);
  // pkt_set_header has no fixed size for this type and has just written 4, so the length is set
  // again here.
  pkt_set_length(packet, 64);
  for (int i = 0; i < PktSettingsWords; ++i)
    if (SettingsOffset[i] >= 0) PutU32(packet + SettingsOffset[i], static_cast<uint32_t>(words[i]));
  return 64;
}

// Undoes the reordering through the same table, so word 11 comes back from +28. Word 5 is set to
// 0, whatever the caller had in it.
void pkt_read_game_settings(const uint8_t* packet, int32_t words[PktSettingsWords]) {
  for (int i = 0; i < PktSettingsWords; ++i) words[i] = SettingsOffset[i] >= 0 ? pkt_read_i32(packet + SettingsOffset[i]) : 0;
}

void pkt_read_player_record(const uint8_t* packet, PktPlayerEntry* out) {
  out->slot = pkt_read_u16(packet + 8);
  out->address = GetAddress(packet + 10);
  out->info = pkt_read_i32(packet + 24);
  GetText(packet + 28, 30, out->callsign);
}

void pkt_read_list_entry(const uint8_t* packet, int i, PktPlayerEntry* out) {
  const uint8_t* e = packet + 8 + PktListEntrySize * i;
  // List entries carry no slot number, so the reader marks it as unknown.
  out->slot = -1;
  out->address = GetAddress(e);
  out->info = pkt_read_i32(e + 14);
  GetText(e + 18, 30, out->callsign);
}

void pkt_read_session_desc(const uint8_t* packet, NetSessionDescription* out, int32_t* inProgress) {
  std::memset(out, 0, sizeof *out);
  out->first = packet[9];
  out->second = packet[11];
  if (inProgress) *inProgress = packet[10];
  std::memcpy(out->title, packet + 12, 80);
  // One byte less than the field is read, because GetText adds its own zero and out->text holds
  // 80.
  GetText(packet + 92, 79, out->text);
  int length = pkt_length(packet);
  // `length` - 253 is the text without its zero, from 0 to 319 in a checked packet, which fits
  // longText with the terminator. A packet below 253 bytes would turn the difference into a huge
  // size.
  GetText(packet + 252, static_cast<size_t>(length - 253), out->longText);
}
