// The transfer of a mission file from the host to the joiners in lobby
// blobs of code 312 (layout in lobby_blob.h). The sender reads the whole
// file, implodes it (binary literals) and cuts the stream into chunks of 496
// bytes numbered from 1, the last holding the rest. The receiver takes the
// chunks only from the host, in order, and within the sizes the first chunk
// declared (which must stay under the caps below); after the last it
// explodes the stream to exactly the file size and writes the file through
// a temporary file renamed over the target, so a broken transfer never
// leaves half a mission behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/network/lobby_blob.h"

enum : uint32_t {
  MissionFileCap = 4u << 20,      // largest mission file taken
  MissionImplodedCap = 4u << 20,  // largest imploded stream taken
};

// Reads and implodes a file: 1 with the stream and the file's size, or 0
// when it cannot be read (or is empty or over the cap).
int MpReadCompressedFile(const char* path, uint32_t* fileSize, std::vector<uint8_t>* imploded);
// The blobs that carry an imploded stream of a file of `fileSize` bytes.
std::vector<std::vector<uint8_t>> MpMissionChunks(const std::vector<uint8_t>& imploded, uint32_t fileSize);
// Sends a file to one player or to all (-2): the number of chunks sent, 0
// when the file could not be read (nothing is sent then).
int MpSendMissionFile(const char* path, int destination);

// A transfer being received.
struct MissionReceiver {
  uint16_t nextChunk = 1;  // the number expected next
  uint16_t chunkCount = 0;
  uint32_t implodedSize = 0;
  uint32_t fileSize = 0;
  std::vector<uint8_t> stream;
};

enum MissionChunkResult : int {
  MissionChunkTaken = 0,      // more to come
  MissionChunkComplete = 1,   // the file is written
  MissionChunkRejected = -1,  // wrong sender, order or size: the transfer is dropped
  MissionChunkBadFile = -2,   // the stream did not explode to the file size, or the write failed
};

// Takes one chunk from `sender` (the host's slot must be `hostSlot`); after
// the last one writes the file to `path`.
int MpReceiveMissionChunk(MissionReceiver* receiver, const LobbyBlob& blob, int sender, int hostSlot,
                          const char* path);
// Explodes a stream to exactly `fileSize` bytes and writes them to `path`
// (temporary file, then rename): 1, or 0 with the old file untouched.
int MpWriteExpandedFile(const uint8_t* stream, size_t size, const char* path, uint32_t fileSize);
// The path a received mission is written to: "MultiPlayer.mis" in the
// missions folder (or the working folder when that does not resolve).
std::string MpReceivedMissionPath();
