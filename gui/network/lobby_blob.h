// Lobby blobs: the messages the network screens exchange in packets of type
// 39. Little-endian and packed, a u16 code at offset 0, then by code:
//   100 111 112 113 200 341       nothing (2 bytes)
//   201                           i32 selection (2), i32 control id (6),
//                                 i32 the sending panel's id (10)      14 bytes
//   202 203 204 205 311 342
//   351 352 353                   char callsign[30] (2)                32 bytes
//   312                           u16 n (2), u16 chunk number from 1 (4),
//                                 u16 chunk count (6), u32 imploded size (8),
//                                 u32 file size (12), n bytes (16), n <= 496
//   313                           char mission file name[256] (2)     258 bytes
//   321                           i32 entry index or -2 (2), callsign (6)   36
//   322                           i32 entry (2), i32 plane slot or -1 (6),
//                                 i32 side (10), i32 state (14), callsign (18) 48
//   332 333 334                   i32 plane slot (2), callsign (6)     36 bytes
// Callsign fields hold up to 30 characters with no terminator when full;
// they are always read into 31-byte buffers.
//
// Each code travels one way only: from the host, or from a joiner to the
// host. A received blob is taken only when its sender (the slot of the
// connection it came on) may send that code; the player a joiner's blob
// speaks of is the player bound to its connection, never the callsign in it.
#pragma once

#include <cstddef>
#include <cstdint>

enum LobbyBlobCode : uint16_t {
  BlobBusy = 100,
  BlobNoMission = 111,
  BlobQuickMission = 112,
  BlobMissionFollows = 113,
  BlobOpenQuickLobby = 200,
  BlobQuickSelection = 201,
  BlobQuickCancel = 202,
  BlobQuickReady = 203,
  BlobQuickNotReady = 204,
  BlobQuickBuild = 205,
  BlobMissionRequest = 311,
  BlobMissionChunk = 312,
  BlobStartBriefing = 313,
  BlobRosterRequest = 321,
  BlobRosterEntry = 322,
  BlobPlaneAssigned = 332,
  BlobPlaneRequest = 333,
  BlobPlaneRefused = 334,
  BlobHostLeftBriefing = 341,
  BlobJoinerLeftBriefing = 342,
  BlobPlayerLeftBriefing = 351,
  BlobBriefingReady = 352,
  BlobBriefingNotReady = 353,
};

enum : int {
  BlobCallsignField = 30,
  BlobMissionNameField = 256,
  BlobChunkHeader = 16,
  BlobChunkMax = 496,
  BlobMaxSize = BlobChunkHeader + BlobChunkMax,
};

// Who may send a code.
enum BlobDirection : int {
  BlobFromHost = 1,
  BlobToHost = 2,
  BlobEitherWay = 3,  // 201 and 202 in the quick lobby
};

// A blob read into fields. Only the fields of its code are set.
struct LobbyBlob {
  uint16_t code;
  int32_t a, b, c, d;               // the i32 fields in order
  char callsign[BlobCallsignField + 1];
  char name[BlobMissionNameField + 1];
  // 312
  uint16_t chunkBytes, chunkNumber, chunkCount;
  uint32_t implodedSize, fileSize;
  const uint8_t* chunk;             // into the caller's bytes
};

// Reads a blob of `size` bytes: 1, or 0 when the code is unknown or the
// size is not that code's (312: 16 + n with n <= 496).
int LobbyBlobParse(const uint8_t* bytes, size_t size, LobbyBlob* out);
// 1 when a blob of this code from `sender` is to be taken here. Hosting:
// the host's own blobs (delivered to itself) of host codes, and joiners'
// codes from a connected player. Joining: host codes from the host's slot.
int LobbyBlobAccepted(uint16_t code, int sender, int hosting, int ownSlot, int hostSlot);

// Fills a 30-character field: the text, then zero bytes to its end.
void BlobWriteCallsign(uint8_t* field, const char* callsign);

// Builders: each writes the blob into `out` (at least BlobMaxSize bytes)
// and returns its size.
int BlobBuildCode(uint8_t* out, uint16_t code);
int BlobBuildCallsign(uint8_t* out, uint16_t code, const char* callsign);
int BlobBuildSelection(uint8_t* out, int32_t selection, int32_t control, int32_t panel);
int BlobBuildSlotCallsign(uint8_t* out, uint16_t code, int32_t value, const char* callsign);
int BlobBuildRosterEntry(uint8_t* out, int32_t entry, int32_t plane, int32_t side, int32_t state,
                         const char* callsign);
int BlobBuildMissionName(uint8_t* out, const char* name);
int BlobBuildChunk(uint8_t* out, uint16_t number, uint16_t count, uint32_t implodedSize, uint32_t fileSize,
                   const uint8_t* bytes, uint16_t n);
