// Byte-code expander (layout in byte_code.h), checked against the ends of
// its source and destination.
#include "audio/movie/byte_code.h"

#include <cstring>

// Expands a command stream into a buffer: each turn of the loop decodes one command, copies its
// literals from the source and then repeats earlier output. The bounds tests come before the
// copies they guard, so a damaged stream stops with the earlier output in place. The result is the
// size from the header, not a count of the bytes written.
int32_t ByteCodeExpand(const uint8_t* source, size_t sourceSize, uint8_t* destination, size_t destinationSize,
                       int expand) {
  if (!source) return 0;
  size_t p = (sourceSize > 0 && (source[0] & 1)) ? 5 : 2;
  if (p + 3 > sourceSize) return ByteCodeDamaged;
  const int32_t size = int32_t(source[p] << 16 | source[p + 1] << 8 | source[p + 2]);
  p += 3;
  if (!expand) return size;
  size_t out = 0;
  for (;;) {
    if (p >= sourceSize) return ByteCodeDamaged;
    const uint8_t b0 = source[p];
    size_t literals = 0, run = 0, distance = 0, commandBytes = 1;
    bool end = false;
    if (b0 < 0x80) {
      if (p + 2 > sourceSize) return ByteCodeDamaged;
      const uint8_t b1 = source[p + 1];
      commandBytes = 2;
      literals = b0 & 3;
      run = ((b0 >> 2) & 7) + 3;
      // Bytes 0x25 0x03 give 1 literal, a run of 4 and a distance of (1 << 8 | 3) + 1 = 260.
      distance = ((size_t((b0 >> 5) & 3) << 8) | b1) + 1;
    } else if (b0 < 0xC0) {
      if (p + 3 > sourceSize) return ByteCodeDamaged;
      const uint8_t b1 = source[p + 1], b2 = source[p + 2];
      commandBytes = 3;
      literals = b1 >> 6;
      run = (b0 & 0x3F) + 4;
      distance = ((size_t(b1 & 0x3F) << 8) | b2) + 1;
    } else if (b0 < 0xE0) {
      if (p + 4 > sourceSize) return ByteCodeDamaged;
      const uint8_t b1 = source[p + 1], b2 = source[p + 2], b3 = source[p + 3];
      commandBytes = 4;
      literals = b0 & 3;
      run = ((size_t((b0 >> 2) & 3) << 8) | b3) + 5;
      // Bit 4 of b0 lands in bit 16, so the distance reaches 131072.
      distance = ((size_t(b0 & 0x10) << 12) | size_t(b1) << 8 | b2) + 1;
    } else if (b0 < 0xFC) {
      literals = (size_t(b0 & 0x1F) + 1) * 4;
    } else {
      literals = b0 & 3;
      end = true;
    }
    p += commandBytes;
    // Neither subtraction can wrap: p was checked against sourceSize, and out never passes
    // destinationSize.
    if (literals > sourceSize - p || literals > destinationSize - out) return ByteCodeDamaged;
    std::memcpy(destination + out, source + p, literals);
    p += literals;
    out += literals;
    if (end) return size;
    if (run) {
      // Tested after the literals are out, so a run may reach into those of its own command.
      if (distance > out || run > destinationSize - out) return ByteCodeDamaged;
      // Byte by byte: a distance below the length repeats a pattern.
      uint8_t* d = destination + out;
      const uint8_t* s = d - distance;
      for (size_t i = 0; i < run; ++i) d[i] = s[i];
      out += run;
    }
  }
}
