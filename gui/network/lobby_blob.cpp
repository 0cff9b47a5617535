/*
 * Translates the lobby's packed messages to and from LobbyBlob fields and decides which received
 * ones may be acted on. The Codes table drives both sides: LobbyBlobParse turns down a blob whose
 * length does not fit its entry, and BlobBuildCode takes from it the length that the builders
 * return, except for BlobBuildChunk, which works out its own. LobbyBlobAccepted looks only at the
 * direction of a code, so a receiver needs both answers: that the blob is well formed and that its
 * sender may send it. Nothing is remembered between calls.
 */
#include "gui/network/lobby_blob.h"

#include <cstring>

// The size of a blob of this code (312: its header), or 0 for no such code.
static int LobbyBlobDirectionOf(uint16_t code);

// Copies a 30-character field into a 31-byte buffer with its terminator.
static void BlobReadCallsign(const uint8_t* field, char out[BlobCallsignField + 1]);

static int LobbyBlobSize(uint16_t code);

namespace {

// The size counts the two code bytes and is exact, except for BlobMissionChunk, where it is the
// header alone and the payload comes on top. The direction is a mask of BlobDirection bits.
struct CodeInfo {
  uint16_t code;
  int size;
  int direction;
};

// A code without an entry is refused on receipt. LobbyBlobParse picks the field layout by size,
// not by code, so a new code of 36 bytes is read as an i32 and a callsign, and a new size needs
// its own case there.
constexpr CodeInfo Codes[] = {
    {BlobBusy, 2, BlobFromHost},
    {BlobNoMission, 2, BlobFromHost},
    {BlobQuickMission, 2, BlobFromHost},
    {BlobMissionFollows, 2, BlobFromHost},
    {BlobOpenQuickLobby, 2, BlobFromHost},
    {BlobQuickSelection, 14, BlobEitherWay},
    {BlobQuickCancel, 32, BlobEitherWay},
    {BlobQuickReady, 32, BlobToHost},
    {BlobQuickNotReady, 32, BlobToHost},
    {BlobQuickBuild, 32, BlobFromHost},
    {BlobMissionRequest, 32, BlobToHost},
    {BlobMissionChunk, BlobChunkHeader, BlobFromHost},
    {BlobStartBriefing, 258, BlobFromHost},
    {BlobRosterRequest, 36, BlobToHost},
    {BlobRosterEntry, 48, BlobFromHost},
    {BlobPlaneAssigned, 36, BlobFromHost},
    {BlobPlaneRequest, 36, BlobToHost},
    {BlobPlaneRefused, 36, BlobFromHost},
    {BlobHostLeftBriefing, 2, BlobFromHost},
    {BlobJoinerLeftBriefing, 32, BlobToHost},
    {BlobPlayerLeftBriefing, 32, BlobFromHost},
    {BlobBriefingReady, 32, BlobToHost},
    {BlobBriefingNotReady, 32, BlobToHost},
};

const CodeInfo* Find(uint16_t code) {
  for (const CodeInfo& c : Codes)
    if (c.code == code) return &c;
  return nullptr;
}

// Bytes are combined one by one, so the unaligned offsets of the packed layout and the machine's
// byte order do not matter: 0x39 0x01 gives 313.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

int LobbyBlobSize(uint16_t code) {
  const CodeInfo* c = Find(code);
  return c ? c->size : 0;
}

int LobbyBlobDirectionOf(uint16_t code) {
  const CodeInfo* c = Find(code);
  return c ? c->direction : 0;
}

void BlobReadCallsign(const uint8_t* field, char out[BlobCallsignField + 1]) {
  std::memcpy(out, field, BlobCallsignField);
  out[BlobCallsignField] = 0;
}

// Zeroing first keeps stale buffer bytes out of the packet after a short name. A null callsign
// leaves the field all zero.
void BlobWriteCallsign(uint8_t* field, const char* callsign) {
  std::memset(field, 0, BlobCallsignField);
  size_t n = 0;
  while (callsign && n < BlobCallsignField && callsign[n]) ++n;
  if (n) std::memcpy(field, callsign, n);
}

int LobbyBlobParse(const uint8_t* bytes, size_t size, LobbyBlob* out) {
  if (!bytes || !out || size < 2) return 0;
  // Done before the code is looked up, so a refused blob leaves empty fields and not those of an
  // earlier one.
  std::memset(out, 0, sizeof *out);
  uint16_t code = U16(bytes);
  const CodeInfo* c = Find(code);
  if (!c) return 0;
  if (code == BlobMissionChunk) {
    if (size < BlobChunkHeader) return 0;
    uint16_t n = U16(bytes + 2);
    // The stated count must match the packet exactly: n = 100 needs 116 bytes, and n = 0 with 16
    // bytes passes.
    if (n > BlobChunkMax || size != static_cast<size_t>(BlobChunkHeader + n)) return 0;
    out->code = code;
    out->chunkBytes = n;
    out->chunkNumber = U16(bytes + 4);
    out->chunkCount = U16(bytes + 6);
    out->implodedSize = U32(bytes + 8);
    out->fileSize = U32(bytes + 12);
    // Valid only as long as the caller keeps its packet buffer unchanged.
    out->chunk = bytes + BlobChunkHeader;
    return 1;
  }
  if (size != static_cast<size_t>(c->size)) return 0;
  out->code = code;
  switch (c->size) {
    case 14:
      out->a = I32(bytes + 2);
      out->b = I32(bytes + 6);
      out->c = I32(bytes + 10);
      break;
    case 32: BlobReadCallsign(bytes + 2, out->callsign); break;
    case 36:
      out->a = I32(bytes + 2);
      BlobReadCallsign(bytes + 6, out->callsign);
      break;
    case 48:
      out->a = I32(bytes + 2);
      out->b = I32(bytes + 6);
      out->c = I32(bytes + 10);
      out->d = I32(bytes + 14);
      BlobReadCallsign(bytes + 18, out->callsign);
      break;
    case 258:
      std::memcpy(out->name, bytes + 2, BlobMissionNameField);
      // A full 256-byte field carries no zero of its own; the extra byte of the array ends it.
      out->name[BlobMissionNameField] = 0;
      break;
    default: break;
  }
  return 1;
}

// With the host in slot 0, code 311 from slot 3 is taken by the host, while 313 from slot 3 is
// refused. A joiner that has no host slot yet (negative) takes nothing.
int LobbyBlobAccepted(uint16_t code, int sender, int hosting, int ownSlot, int hostSlot) {
  int direction = LobbyBlobDirectionOf(code);
  if (!direction || sender < 0 || sender >= 8) return 0;
  if (hosting) {
    if (sender == ownSlot) return (direction & BlobFromHost) != 0;
    return (direction & BlobToHost) != 0;
  }
  return hostSlot >= 0 && sender == hostSlot && sender != ownSlot && (direction & BlobFromHost) != 0;
}

int BlobBuildCode(uint8_t* out, uint16_t code) {
  int size = LobbyBlobSize(code);
  if (size < 2) size = 2;
  // Zeroes the whole blob, so fields a builder does not write go out as zero.
  std::memset(out, 0, static_cast<size_t>(size));
  Put16(out, code);
  return size;
}

// The code must be one of the 32-byte ones, since the callsign fills offsets 2 to 31 whatever size
// is returned.
int BlobBuildCallsign(uint8_t* out, uint16_t code, const char* callsign) {
  int size = BlobBuildCode(out, code);
  BlobWriteCallsign(out + 2, callsign);
  return size;
}

int BlobBuildSelection(uint8_t* out, int32_t selection, int32_t control, int32_t panel) {
  int size = BlobBuildCode(out, BlobQuickSelection);
  Put32(out + 2, static_cast<uint32_t>(selection));
  Put32(out + 6, static_cast<uint32_t>(control));
  Put32(out + 10, static_cast<uint32_t>(panel));
  return size;
}

int BlobBuildSlotCallsign(uint8_t* out, uint16_t code, int32_t value, const char* callsign) {
  int size = BlobBuildCode(out, code);
  Put32(out + 2, static_cast<uint32_t>(value));
  BlobWriteCallsign(out + 6, callsign);
  return size;
}

int BlobBuildRosterEntry(uint8_t* out, int32_t entry, int32_t plane, int32_t side, int32_t state,
                         const char* callsign) {
  int size = BlobBuildCode(out, BlobRosterEntry);
  Put32(out + 2, static_cast<uint32_t>(entry));
  Put32(out + 6, static_cast<uint32_t>(plane));
  Put32(out + 10, static_cast<uint32_t>(side));
  Put32(out + 14, static_cast<uint32_t>(state));
  BlobWriteCallsign(out + 18, callsign);
  return size;
}

int BlobBuildMissionName(uint8_t* out, const char* name) {
  int size = BlobBuildCode(out, BlobStartBriefing);
  size_t n = 0;
  while (name && n < BlobMissionNameField - 1 && name[n]) ++n;
  if (n) std::memcpy(out + 2, name, n);
  return size;
}

int BlobBuildChunk(uint8_t* out, uint16_t number, uint16_t count, uint32_t implodedSize, uint32_t fileSize,
                   const uint8_t* bytes, uint16_t n) {
  // An oversized count is cut, not refused: 600 becomes 496 and the result is 512 bytes, the full
  // BlobMaxSize. Splitting a file into chunks is up to the caller.
  if (n > BlobChunkMax) n = BlobChunkMax;
  Put16(out, BlobMissionChunk);
  Put16(out + 2, n);
  Put16(out + 4, number);
  Put16(out + 6, count);
  Put32(out + 8, implodedSize);
  Put32(out + 12, fileSize);
  if (n) std::memcpy(out + BlobChunkHeader, bytes, n);
  return BlobChunkHeader + n;
}
