// The archive format (.sqi, .sqs, .sqg, .sqm), shared by arkpress and the
// game's resource manager.
//
// Layout (all integers 32-bit little-endian, offsets from the file start):
//   0            header: 16, 1, 1, member count N (signed)
//   16           N directory entries of 48 bytes, in member order:
//                  0 unpackedSize  4 storedSize  8 compressionType  12 offset
//                  16 name[32], zero-terminated and zero-padded (<= 31 chars)
//   16 + 48N     the stored bytes of each member in directory order, no gaps
// Compression types: 0 stored, 1 implode binary, 2 implode ASCII, 3 JPEG,
// 4 GIF, 5 PNG (3..5 stored unchanged; the game converts them to BMP).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace arkpress {

constexpr size_t kSQSHeaderSize = 16;
constexpr size_t kSQSEntrySize = 48;
constexpr size_t kSQSNameSize = 32;

enum SQSCompression : int32_t {
  kStored = 0,
  kImplodeBinary = 1,
  kImplodeAscii = 2,
  kJpeg = 3,
  kGif = 4,
  kPng = 5,
};

// A directory entry in memory.
struct SQSEntity {
  std::string name;
  int32_t offset = 0;
  int32_t storedSize = 0;
  int32_t compressionType = 0;
  int32_t unpackedSize = 0;
};

// The text after the last point of a path, or the whole path without one.
std::string getExtension(const std::string& path);

// The type a writer gives a member by its extension (compared exactly with
// upper-case words); head holds the file's first bytes (up to 16), used for
// ".BMP" files that really hold a PNG or a JPEG.
int32_t getCompressionType(const std::string& name, const uint8_t* head, size_t headSize);

// True when a member name may become a file inside a folder: terminated within
// its 32 bytes (so at most 31 characters), not empty, no path separator, no
// "..", no drive colon, no blank or control character (catalog.dat lines
// separate their fields with blanks).
bool isSafeMemberName(const std::string& name);

// Decodes one 48-byte entry; false when the name is not terminated.
bool decodeSQSEntity(const uint8_t* bytes, SQSEntity& entity);
void encodeSQSEntity(const SQSEntity& entity, uint8_t* bytes);
std::vector<uint8_t> encodeSQSHeader(int32_t count);

// The tool's reading of the directory: prefix holds the file's first bytes
// (at least up to the first entry's offset when the file is that long),
// fileSize the whole file's size. Entries are read from offset 16 until the
// first entry's offset; the header words are not checked. Unlike the plain
// format rule every entry must lie inside the file. False with a reason in
// error for a damaged directory.
bool readToolDirectory(const uint8_t* prefix, size_t prefixSize, uint64_t fileSize,
                       std::vector<SQSEntity>& entries, std::string& error);

// How many leading bytes readToolDirectory needs, given the first 64.
size_t toolDirectoryPrefixSize(const uint8_t* first, size_t firstSize, uint64_t fileSize);

// The game's reading: the header must hold 16, 1, 1 and N > 0 and the whole
// directory and every member must lie inside the file; else the file is not
// an archive (false). data holds at least the first 16 + 48N bytes.
bool readGameDirectory(const uint8_t* data, size_t size, uint64_t fileSize,
                       std::vector<SQSEntity>& entries);

// The game expands a member exactly when its stored size is below its
// unpacked size, whatever its type.
inline bool memberIsCompressed(const SQSEntity& e) { return e.storedSize < e.unpackedSize; }

// Compresses a member's data for types 1 and 2 (dictionary 4096). When the
// stream is not smaller, the data is kept and type becomes 0. Other types
// keep the data as it is. False only when the codec fails.
bool compressMember(const std::vector<uint8_t>& data, int32_t& type, std::vector<uint8_t>& stored);

// Expands a member's stored bytes to exactly unpackedSize bytes; false when
// the stream is damaged or yields another size.
bool expandMember(const uint8_t* stored, size_t storedSize, size_t unpackedSize,
                  std::vector<uint8_t>& out);

}  // namespace arkpress
