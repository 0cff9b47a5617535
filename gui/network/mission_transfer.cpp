/*
 * Carries a mission file from host to joiner as a compressed stream cut into numbered blobs.
 * MpSendMissionFile reads, implodes, cuts and sends; on the other side MpReceiveMissionChunk
 * gathers the stream in a MissionReceiver that the caller keeps between calls, and the last chunk
 * leads to MpWriteExpandedFile. The first chunk fixes the sizes that the following ones must
 * repeat, and a mismatch means starting again from chunk 1.
 */
#include "gui/network/mission_transfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/resources/resource_manager.h"
#include "core/text/file_helpers.h"
#include "multi/net/net_core.h"
#include "platform/dcl/dcl.h"
#include "platform/win/files.h"

int MpReadCompressedFile(const char* path, uint32_t* fileSize, std::vector<uint8_t>* imploded) {
  if (!path || !imploded) return 0;
  FILE* f = WinOpenFile(path, "rb");
  if (!f) return 0;
  std::vector<uint8_t> bytes;
  uint8_t block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
    bytes.insert(bytes.end(), block, block + n);
    // Stops at the first block that passes the cap, so a huge file is not read whole; the size
    // test after the loop then refuses it.
    if (bytes.size() > MissionFileCap) break;
  }
  std::fclose(f);
  if (bytes.empty() || bytes.size() > MissionFileCap) return 0;
  if (dcl::ImplodeBuffer(bytes.data(), bytes.size(), dcl::kBinary, dcl::DictSizeForLength(bytes.size()),
                         *imploded) != dcl::kOk)
    return 0;
  if (imploded->size() > MissionImplodedCap) return 0;
  if (fileSize) *fileSize = static_cast<uint32_t>(bytes.size());
  return 1;
}

std::vector<std::vector<uint8_t>> MpMissionChunks(const std::vector<uint8_t>& imploded, uint32_t fileSize) {
  std::vector<std::vector<uint8_t>> chunks;
  size_t total = imploded.size();
  // Rounds up so the remainder gets a chunk of its own: 1000 bytes give (1000 + 495) / 496 = 3
  // chunks of 496, 496 and 8 bytes. At the 4 MiB cap the count is 8457, which fits the 16-bit
  // field.
  size_t count = (total + BlobChunkMax - 1) / BlobChunkMax;
  for (size_t i = 0; i < count; ++i) {
    size_t at = i * BlobChunkMax;
    size_t n = std::min<size_t>(total - at, BlobChunkMax);
    std::vector<uint8_t> blob(BlobChunkHeader + n);
    BlobBuildChunk(blob.data(), static_cast<uint16_t>(i + 1), static_cast<uint16_t>(count),
                   static_cast<uint32_t>(total), fileSize, imploded.data() + at, static_cast<uint16_t>(n));
    chunks.push_back(std::move(blob));
  }
  return chunks;
}

int MpSendMissionFile(const char* path, int destination) {
  uint32_t fileSize = 0;
  std::vector<uint8_t> imploded;
  if (!MpReadCompressedFile(path, &fileSize, &imploded)) return 0;
  int sent = 0;
  for (const auto& blob : MpMissionChunks(imploded, fileSize))
    if (net_send_blob(destination, blob.data(), static_cast<int>(blob.size()))) ++sent;
  return sent;
}

int MpWriteExpandedFile(const uint8_t* stream, size_t size, const char* path, uint32_t fileSize) {
  if (!stream || !path || fileSize == 0 || fileSize > MissionFileCap) return 0;
  std::vector<uint8_t> file(fileSize);
  size_t produced = 0;
  // The buffer has exactly the declared size, and a stream that expands to fewer bytes is refused
  // before the target file is touched.
  if (dcl::ExplodeInto(stream, size, file.data(), file.size(), &produced) != dcl::kOk || produced != fileSize)
    return 0;
  return WinWriteFileAtomic(path, file.data(), file.size());
}

namespace {
void Drop(MissionReceiver* r) { *r = MissionReceiver{}; }
}  // namespace

int MpReceiveMissionChunk(MissionReceiver* r, const LobbyBlob& blob, int sender, int hostSlot, const char* path) {
  if (!r) return MissionChunkRejected;
  if (blob.code != BlobMissionChunk || hostSlot < 0 || sender != hostSlot || blob.chunkBytes > BlobChunkMax) {
    return MissionChunkRejected;  // not from the host: the transfer under way stays as it was
  }
  if (blob.chunkNumber == 1) {
    // A first chunk starts a transfer over, with sizes that must be sane.
    Drop(r);
    // The most the announced chunks can carry: 3 chunks allow 1488 bytes, so a larger declared
    // stream could never be completed.
    uint32_t maxStream = static_cast<uint32_t>(blob.chunkCount) * BlobChunkMax;
    if (blob.chunkCount == 0 || blob.implodedSize == 0 || blob.implodedSize > MissionImplodedCap ||
        blob.implodedSize > maxStream || blob.fileSize == 0 || blob.fileSize > MissionFileCap)
      return MissionChunkRejected;
    r->chunkCount = blob.chunkCount;
    r->implodedSize = blob.implodedSize;
    r->fileSize = blob.fileSize;
    r->stream.reserve(blob.implodedSize);
  } else if (r->chunkCount == 0 || blob.chunkNumber != r->nextChunk || blob.chunkCount != r->chunkCount ||
             blob.implodedSize != r->implodedSize || blob.fileSize != r->fileSize) {
    // After the drop chunkCount is 0, so the rest of the broken transfer is rejected too, until a
    // new chunk 1 arrives.
    Drop(r);
    return MissionChunkRejected;
  }
  // Tested before the append, so the stream never grows past the size declared by chunk 1.
  if (r->stream.size() + blob.chunkBytes > r->implodedSize) {
    Drop(r);
    return MissionChunkRejected;
  }
  r->stream.insert(r->stream.end(), blob.chunk, blob.chunk + blob.chunkBytes);
  r->nextChunk = static_cast<uint16_t>(blob.chunkNumber + 1);
  if (blob.chunkNumber != r->chunkCount) return MissionChunkTaken;
  int ok = r->stream.size() == r->implodedSize &&
           MpWriteExpandedFile(r->stream.data(), r->stream.size(), path, r->fileSize);
  // The receiver is cleared whether or not the write worked, but only after the stream has been
  // used.
  Drop(r);
  return ok ? MissionChunkComplete : MissionChunkBadFile;
}

std::string MpReceivedMissionPath() {
  char folder[FILE_PATH_MAX] = {}, file[FILE_PATH_MAX] = {};
  if (!ResolveDataPath("missions", folder, file)) folder[0] = 0;
  char path[FILE_PATH_MAX * 2];
  if (folder[0])
    std::snprintf(path, sizeof path, "%smissions\\MultiPlayer.mis", folder);
  else
    std::snprintf(path, sizeof path, "MultiPlayer.mis");
  return path;
}
