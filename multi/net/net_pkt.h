// Packets of the stream connections. Every value is little-endian; a
// NetAddress keeps its host-order fields.
//
// Header (4 bytes): +0 u16 type, +2 u16 length of the whole packet.
//
// type  length     payload
//  5    4+n        n <= 1024 game bytes
//  9    8          (unused)
// 11    8          +4 i32 refusal code
// 12    4          ready
// 13    4          start
// 17    12         ping: +4 u32 0, +8 u32 flags (bit 0 answer wanted)
// 18    12         ping answer
// 22    4+t+1      chat line: t <= 511 characters and a zero
// 23    4+t+1      chat line to the host
// 25    4          query request
// 28    78         join accepted: +4 u16 2, +6 u16 0, +8 u32 game in progress,
//                  +12 i32 host's info word, +16 u16 host's slot,
//                  +18 char[30] host's callsign, +48 30 reserved
// 29    124        join request: +4 u16 version 2, +6 u16 0, +8 NetAddress,
//                  +22 i32 info word, +26 u8 1, +27 char[7] game id,
//                  +34 30 bytes answer to the host's challenge (the first
//                  30 bytes of HMAC-SHA-256 of the challenge keyed by the
//                  join password; the password itself is never sent),
//                  +64 char[30] callsign, +94 30 reserved
// 30    12         flags: +4 u32 valid bits, +8 u32 values (bit 0 join in progress)
// 31,35 8+48n      player list / roster: +4 u16 n <= 8, +6 u16 host's slot,
//                  +8 n entries: NetAddress, i32 info word, char[30] callsign
// 32,33,34,36  88  player record: +4 u16 2, +6 u16 0, +8 u16 slot,
//                  +10 NetAddress, +24 i32 info word, +28 char[30] callsign,
//                  +58 30 reserved
// 38    253+t      session description: +4 u16 2, +6 u16 0, +8 u8 1,
//                  +9 u8 first value, +10 u8 game in progress, +11 u8 second
//                  value, +12 80 title block, +92 char[80] text,
//                  +172 80 reserved, +252 t <= 319 characters and a zero
// 39    4+n        lobby blob, n <= 1024
// 40    20         join challenge, from the host on every connection it
//                  accepts: +4 16 random bytes
// 42    64         game settings: +4 words 0-4, +24 reserved, +28 word 11,
//                  +32 word 12, +36 word 14, +40 words 6-10, +60 word 13
// Reserved bytes are written as zeros. A received packet is checked against
// its type's layout (pkt_check) before anything in it is used.
#pragma once

#include <cstddef>
#include <cstdint>

#include "multi/net/net_types.h"

enum NetPacketType : uint16_t {
  PktDiscoveryQuery = 2,
  PktGameData = 5,
  PktUnused9 = 9,
  PktRefusal = 11,
  PktReady = 12,
  PktStart = 13,
  PktPing = 17,
  PktPingAnswer = 18,
  PktAnswer19 = 19,
  PktAnnouncement = 20,
  PktChat = 22,
  PktChatToHost = 23,
  PktWithdrawal = 24,
  PktQuery = 25,
  PktJoinAccepted = 28,
  PktJoinRequest = 29,
  PktFlags = 30,
  PktPlayerList = 31,
  PktPlayerAdded = 32,
  PktPlayerRemoved = 33,
  PktPeerIntro = 34,
  PktRoster = 35,
  PktPlayerInfo = 36,
  PktSessionDesc = 38,
  PktLobbyBlob = 39,
  PktJoinChallenge = 40,
  PktGameSettings = 42,
};

enum : int {
  PktHeaderSize = 4,
  PktTypeCount = 43,
  PktChatMax = 511,
  PktPlayerRecordSize = 88,
  PktListEntrySize = 48,
  PktSessionTextMax = 319,
  PktSettingsWords = 15,
};

uint16_t pkt_type(const uint8_t* packet);
int pkt_length(const uint8_t* packet);
// Type and length = fixed payload size + 4.
void pkt_set_header(uint8_t* packet, int type);
void pkt_set_length(uint8_t* packet, int length);

// 1 when a received packet of `length` bytes fits its type's layout: the
// header's length equals `length`, lies in 4..1028 and is the type's size;
// slots are 0..7, counts at most 8 and agree with the length, texts end
// within the packet. Types the readers do not know pass on their length.
int pkt_check(const uint8_t* packet, int length);

// A player in a list or record.
struct PktPlayerEntry {
  int slot;
  NetAddress address;
  int32_t info;
  char callsign[31];
};

// Builders: each writes the whole packet and gives its length.
int pkt_build_header(uint8_t* packet, int type);
int pkt_build_refusal(uint8_t* packet, int32_t code);
int pkt_build_ping(uint8_t* packet, uint32_t flags);
int pkt_build_text(uint8_t* packet, int type, const char* text);
int pkt_build_join_accept(uint8_t* packet, uint32_t inProgress, int32_t hostInfo, int hostSlot, const char* callsign);
int pkt_build_join_request(uint8_t* packet, const NetAddress* own, int32_t info, const char* gameId, const char* password,
                           const char* callsign);
int pkt_build_flags(uint8_t* packet);
void pkt_set_flag(uint8_t* packet, int bit, int on);
int pkt_build_player_list(uint8_t* packet, int type, int hostSlot, const PktPlayerEntry* entries, int count);
int pkt_build_player_record(uint8_t* packet, int type, const PktPlayerEntry* player);
struct NetSessionDescription {
  int32_t first;
  int32_t second;
  int32_t notSent;
  uint8_t title[80];
  char text[80];
  char longText[320];
};
int pkt_build_session_desc(uint8_t* packet, const NetSessionDescription* description, int inProgress);
int pkt_build_blob(uint8_t* packet, const void* bytes, int length);
int pkt_build_challenge(uint8_t* packet, const uint8_t challenge[16]);
int pkt_build_game_settings(uint8_t* packet, const int32_t words[PktSettingsWords]);

// Readers of checked packets.
int32_t pkt_read_i32(const uint8_t* p);
uint16_t pkt_read_u16(const uint8_t* p);
void pkt_read_player_record(const uint8_t* packet, PktPlayerEntry* out);
// Entry i of a checked list.
void pkt_read_list_entry(const uint8_t* packet, int i, PktPlayerEntry* out);
void pkt_read_game_settings(const uint8_t* packet, int32_t words[PktSettingsWords]);
void pkt_read_session_desc(const uint8_t* packet, NetSessionDescription* out, int32_t* inProgress);
