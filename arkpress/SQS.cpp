// Archive directory reading and writing, type choice and member coding. The
// layout is given in SQS.h.
#include "arkpress/SQS.h"

#include <algorithm>
#include <cstring>

#include "platform/dcl/dcl.h"

namespace arkpress {
namespace {

// Codes archive directory entries and member data. Directory bytes pass through decodeSQSEntity
// and then EntryInside before an entry is kept, in two readers: readToolDirectory finds the
// directory's end from the first entry's offset, readGameDirectory from the header's count. For
// the former, toolDirectoryPrefixSize tells how many bytes to load first. For writing,
// getCompressionType picks a type, which compressMember may change, so the entry must be encoded
// after compression.
int32_t GetInt(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void PutInt(uint8_t* p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}

// The signs are tested first because the casts would turn negatives into huge values. The end may
// touch the file's end: offset 1000 with 200 stored bytes fits a file of 1200. Two non-negative
// int32 values cannot overflow the 64-bit sum.
bool EntryInside(const SQSEntity& e, uint64_t dataStart, uint64_t fileSize) {
  if (e.offset < 0 || e.storedSize < 0 || e.unpackedSize < 0) return false;
  uint64_t at = static_cast<uint64_t>(e.offset);
  return at >= dataStart && at + static_cast<uint64_t>(e.storedSize) <= fileSize;
}

}  // namespace

// Without a dot the whole path is returned, so a member named just "DAT" is treated as having that
// extension.
std::string getExtension(const std::string& path) {
  size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(dot + 1);
}

// The comparison is case-sensitive: "bmp" gets kImplodeBinary without a look at its head. A BMP
// member whose content is really PNG or JFIF gets a type that compressMember stores unchanged.
int32_t getCompressionType(const std::string& name, const uint8_t* head, size_t headSize) {
  std::string ext = getExtension(name);
  if (ext == "BMP") {
    if (headSize >= 4 && std::memcmp(head + 1, "PNG", 3) == 0) return kPng;
    if (headSize >= 10 && std::memcmp(head + 6, "JFIF", 4) == 0) return kJpeg;
    return kImplodeBinary;
  }
  static const char* const kText[] = {"MIS", "MMD", "DAT", "CSV", "FLT", "INF", "TOC"};
  for (const char* t : kText) {
    if (ext == t) return kImplodeAscii;
  }
  return kImplodeBinary;  // RGN, K7D, K7P, K7T and anything else
}

bool isSafeMemberName(const std::string& name) {
  // The length must stay below kSQSNameSize to leave room for the terminating zero.
  if (name.empty() || name.size() >= kSQSNameSize) return false;
  if (name.find("..") != std::string::npos) return false;
  // Reading as unsigned char lets bytes from 0x80 up pass; as signed values they would be negative
  // and fail the test against 0x20.
  for (unsigned char c : name) {
    if (c <= 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return name != ".";
}

// Reads 16 + kSQSNameSize bytes without a length test, so the caller must have checked the room.
// An unterminated name is still stored at full width, though the result is false.
bool decodeSQSEntity(const uint8_t* bytes, SQSEntity& entity) {
  entity.unpackedSize = GetInt(bytes);
  entity.storedSize = GetInt(bytes + 4);
  entity.compressionType = GetInt(bytes + 8);
  entity.offset = GetInt(bytes + 12);
  const char* name = reinterpret_cast<const char*>(bytes + 16);
  const void* end = std::memchr(name, 0, kSQSNameSize);
  if (!end) {
    entity.name.assign(name, kSQSNameSize);
    return false;
  }
  entity.name.assign(name, static_cast<const char*>(end) - name);
  return true;
}

void encodeSQSEntity(const SQSEntity& entity, uint8_t* bytes) {
  PutInt(bytes, entity.unpackedSize);
  PutInt(bytes + 4, entity.storedSize);
  PutInt(bytes + 8, entity.compressionType);
  PutInt(bytes + 12, entity.offset);
  // Clearing the field first supplies both the terminator and the zero padding; a longer name is
  // cut to kSQSNameSize - 1 bytes.
  std::memset(bytes + 16, 0, kSQSNameSize);
  std::memcpy(bytes + 16, entity.name.data(), std::min(entity.name.size(), kSQSNameSize - 1));
}

std::vector<uint8_t> encodeSQSHeader(int32_t count) {
  std::vector<uint8_t> h(kSQSHeaderSize);
  PutInt(h.data(), 16);
  PutInt(h.data() + 4, 1);
  PutInt(h.data() + 8, 1);
  PutInt(h.data() + 12, count);
  return h;
}

size_t toolDirectoryPrefixSize(const uint8_t* first, size_t firstSize, uint64_t fileSize) {
  if (firstSize < kSQSHeaderSize + kSQSEntrySize) return firstSize;
  int32_t firstOffset = GetInt(first + kSQSHeaderSize + 12);
  if (firstOffset < 0) return firstSize;
  // The first member's offset is where the directory ends. With firstSize 4096 and a file of 50000
  // bytes, an offset of 10000 gives 10000, and one of 2000 gives 4096, as those bytes are already
  // loaded.
  uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(firstOffset), fileSize);
  return static_cast<size_t>(std::max<uint64_t>(want, firstSize));
}

bool readToolDirectory(const uint8_t* prefix, size_t prefixSize, uint64_t fileSize,
                       std::vector<SQSEntity>& entries, std::string& error) {
  entries.clear();
  if (prefixSize > fileSize) prefixSize = static_cast<size_t>(fileSize);
  if (prefixSize < kSQSHeaderSize) {
    error = "the file is too short for a header";
    return false;
  }
  uint64_t pos = kSQSHeaderSize;
  uint64_t firstOffset = 0;
  // The header's contents are not consulted; the first entry sets the end of the walk.
  while (pos + kSQSEntrySize <= prefixSize) {
    SQSEntity e;
    if (!decodeSQSEntity(prefix + pos, e)) {
      error = "entry " + std::to_string(entries.size()) + " has an unterminated name";
      entries.clear();
      return false;
    }
    if (entries.empty()) {
      // The first entry's offset ends the directory: it must fall on an
      // entry boundary and inside the file.
      if (e.offset < static_cast<int64_t>(kSQSHeaderSize + kSQSEntrySize) ||
          (static_cast<uint64_t>(e.offset) - kSQSHeaderSize) % kSQSEntrySize != 0 ||
          static_cast<uint64_t>(e.offset) > fileSize) {
        error = "the first entry's offset does not end the directory inside the file";
        return false;
      }
      firstOffset = static_cast<uint64_t>(e.offset);
    }
    if (!EntryInside(e, firstOffset, fileSize)) {
      error = "entry " + std::to_string(entries.size()) + " (" + e.name + ") lies outside the file";
      entries.clear();
      return false;
    }
    entries.push_back(std::move(e));
    pos += kSQSEntrySize;
    // The first offset lies on an entry boundary, so pos meets it exactly after the last entry.
    if (pos >= firstOffset) return true;
  }
  if (entries.empty() && pos == fileSize) return true;  // an archive of no members
  error = "the directory is cut short";
  entries.clear();
  return false;
}

bool readGameDirectory(const uint8_t* data, size_t size, uint64_t fileSize,
                       std::vector<SQSEntity>& entries) {
  entries.clear();
  if (size < kSQSHeaderSize || GetInt(data) != 16 || GetInt(data + 4) != 1 || GetInt(data + 8) != 1) {
    return false;
  }
  int32_t count = GetInt(data + 12);
  // An archive of no members is refused here, whereas readToolDirectory accepts a bare header.
  if (count <= 0) return false;
  uint64_t dataStart = kSQSHeaderSize + kSQSEntrySize * static_cast<uint64_t>(count);
  // Tested before reserve, so the count cannot ask for more entries than the data holds.
  if (dataStart > fileSize || dataStart > size) return false;
  entries.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    SQSEntity e;
    if (!decodeSQSEntity(data + kSQSHeaderSize + kSQSEntrySize * static_cast<size_t>(i), e) ||
        !EntryInside(e, dataStart, fileSize)) {
      entries.clear();
      return false;
    }
    entries.push_back(std::move(e));
  }
  return true;
}

bool compressMember(const std::vector<uint8_t>& data, int32_t& type, std::vector<uint8_t>& stored) {
  if (type != kImplodeBinary && type != kImplodeAscii) {
    stored = data;
    return true;
  }
  unsigned mode = type == kImplodeBinary ? dcl::kBinary : dcl::kAscii;
  if (dcl::ImplodeBuffer(data.data(), data.size(), mode, 4096, stored) != dcl::kOk) return false;
  // Equal size counts as no gain: 300 bytes imploded to 300 are stored raw, and type becomes
  // kStored so that the entry matches the bytes.
  if (stored.size() >= data.size()) {
    stored = data;
    type = kStored;
  }
  return true;
}

bool expandMember(const uint8_t* stored, size_t storedSize, size_t unpackedSize,
                  std::vector<uint8_t>& out) {
  // One byte of room beyond the expected size tells "too long" from "exact".
  size_t limit = unpackedSize + 1;
  // For an expected 500 bytes the limit is 501, and a result of 499 or 501 fails alike. Members
  // stored raw must not come through here, since the input is always exploded.
  if (dcl::ExplodeBuffer(stored, storedSize, out, limit) != dcl::kOk || out.size() != unpackedSize) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace arkpress
