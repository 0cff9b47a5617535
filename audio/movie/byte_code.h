// The byte-code picture compression of palette key frames.
//
//   u8 flags (bit 0: a 3-byte field follows the next byte) | u8 unused |
//   [3 bytes skipped] | u24 expanded size (big-endian) | commands
//
// Each command copies literal bytes from the stream, then (most kinds) a
// run from `distance` bytes back in the output, byte by byte:
//   0x00-0x7F  2 bytes: lit b0&3, run ((b0>>2)&7)+3, dist ((b0>>5)&3)<<8|b1, +1
//   0x80-0xBF  3 bytes: lit b1>>6, run (b0&0x3F)+4, dist (b1&0x3F)<<8|b2, +1
//   0xC0-0xDF  4 bytes: lit b0&3, run ((b0>>2)&3)<<8|b3, +5,
//                       dist (b0&0x10)<<12|b1<<8|b2, +1
//   0xE0-0xFB  1 byte:  lit ((b0&0x1F)+1)*4, no run
//   0xFC-0xFF  1 byte:  lit b0&3, then the stream ends
#pragma once

#include <cstddef>
#include <cstdint>

// Result of a stream that breaks the format: it reads past its end, writes
// past the destination or refers back before the first output byte.
constexpr int32_t ByteCodeDamaged = -1;

// The expanded size from the header (0 for a null source). With expand 0
// only the header is read. Otherwise the commands run into `destination`
// up to the end command; ByteCodeDamaged when the stream breaks the format
// (what was written before stays).
int32_t ByteCodeExpand(const uint8_t* source, size_t sourceSize, uint8_t* destination, size_t destinationSize,
                       int expand);
