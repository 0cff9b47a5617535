// Pixel formats of movie output and the colour tables of the DCT frames.
//
// Full range (kind 3, kind 4 without the studio flag): samples are signed
// half-scale values read through their low 7 bits; a pixel is
// YTable[y] + CbTable[cb] + CrTable[cr], a wrapping 32-bit sum of packed
// components (low 16 bits the rounded pixel, high 16 bits the truncated one:
// the double-width dither pair).
// Studio range (kind 4 with the flag): unsigned half-scale samples through
// clamp tables indexed by a level position.
#pragma once

#include <cstdint>

struct MoviePixelFormat {
  int32_t redBits, greenBits, blueBits;
  int32_t redShift, greenShift, blueShift;
  int32_t pixelDepth;  // 8, or the sum of the three bit counts
};

MoviePixelFormat MoviePixelFormat565();
MoviePixelFormat MoviePixelFormat555();
// Bit counts and shifts from three channel masks; pixelDepth their sum.
MoviePixelFormat MoviePixelFormatFromMasks(uint32_t red, uint32_t green, uint32_t blue);

struct MovieColourTables {
  uint32_t YTable[128], CbTable[128], CrTable[128];
  uint32_t RClamp[512], GClamp[512], BClamp[512];
  int32_t CrToR[256], CbToB[256], CbToG[256], CrToG[256];
};

// Both pixel forms of one colour (components may be negative) packed as
// one 32-bit entry; see movie_colour.cpp.
uint32_t MoviePackPixelPair(int32_t red, int32_t green, int32_t blue, const MoviePixelFormat& format);
// Builds every table for the format; brightness in percent scales the
// studio-range levels; doubleWidth adds the rounded pixel to the clamp
// entries at shift + 16.
void MovieBuildColourTables(MovieColourTables* tables, const MoviePixelFormat& format, int32_t brightness,
                            int doubleWidth);

// One pixel of each conversion (the studio one for a single sample).
inline uint32_t MovieFullRangePixel(const MovieColourTables& t, int32_t y, int32_t cb, int32_t cr) {
  return t.YTable[y & 0x7F] + t.CbTable[cb & 0x7F] + t.CrTable[cr & 0x7F];
}
uint32_t MovieStudioPixel(const MovieColourTables& t, int32_t y, int32_t cb, int32_t cr);
