// Implode and explode of the DCL compressed stream: the format of compressed
// archive members and of mission files sent to network peers.
//
// Stream layout:
//   byte 0   literal mode: 0 binary (literals are 8 raw bits), 1 ASCII
//            (literals are coded with a fixed prefix code tuned for text)
//   byte 1   dictionary code: 4, 5 or 6 for 1024, 2048 or 4096 bytes
//   then a bit stream, least significant bit of each byte first:
//     flag 0: a literal
//     flag 1: a copy: length code (fixed prefix code + extra bits, length
//             2..518; 519 ends the stream), then distance: a fixed 6-bit-ish
//             prefix code giving the high bits and 2 (length 2) or the
//             dictionary code's number of low bits; distance = value + 1.
//   Prefix codes are sent from their first bit on, each bit inverted.
//   The last byte is padded with zero bits after the end code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dcl {

// Literal modes (the stream's first byte).
constexpr unsigned kBinary = 0;
constexpr unsigned kAscii = 1;

// Result codes of Implode and Explode.
enum Result : unsigned {
  kOk = 0,
  kInvalidDictSize = 1,  // dictionary size not 1024, 2048 or 4096 (or code not 4..6)
  kInvalidMode = 2,      // literal mode not 0 or 1
  kBadData = 3,          // corrupt or truncated stream
  kAbort = 4,            // out of memory
  kOutputLimit = 5,      // the stream expands to more than the caller allowed
};

// Work areas the callers of the packaged library set aside. Our functions
// allocate their own state and accept any work pointer (null included).
constexpr size_t kImplodeWorkSize = 36312;
constexpr size_t kExplodeWorkSize = 12596;

// The callback pair: ReadFn fills up to *size bytes and returns how many
// (0 at the end); WriteFn takes *size bytes.
using ReadFn = unsigned (*)(char* buffer, unsigned* size, void* param);
using WriteFn = void (*)(char* buffer, unsigned* size, void* param);

// Compresses everything ReadFn yields. *type is kBinary or kAscii, *dictSize
// 1024, 2048 or 4096.
unsigned Implode(ReadFn read, WriteFn write, char* work, void* param, unsigned* type,
                 unsigned* dictSize);

// Expands a stream. At most outputLimit bytes are handed to WriteFn; a stream
// that would produce more fails with kOutputLimit.
unsigned Explode(ReadFn read, WriteFn write, char* work, void* param,
                 size_t outputLimit = SIZE_MAX);

// Whole-buffer forms. ImplodeBuffer replaces out with the stream.
unsigned ImplodeBuffer(const uint8_t* data, size_t size, unsigned type, unsigned dictSize,
                       std::vector<uint8_t>& out);
// Replaces out with the expansion; fails beyond outputLimit bytes.
unsigned ExplodeBuffer(const uint8_t* data, size_t size, std::vector<uint8_t>& out,
                       size_t outputLimit = SIZE_MAX);
// Expands into dest[0..destSize); *produced gets the byte count. Fails with
// kOutputLimit when the stream holds more than destSize bytes.
unsigned ExplodeInto(const uint8_t* data, size_t size, uint8_t* dest, size_t destSize,
                     size_t* produced);

// The dictionary size the resource manager uses for a buffer of this length:
// 1024 up to 2048 bytes, 2048 up to 4096, else 4096.
unsigned DictSizeForLength(size_t length);

}  // namespace dcl
