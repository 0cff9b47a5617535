// Kind-4 frames: the DCT macroblocks of zq_dct.h coded with the MPEG-1
// intra variable-length codes, DC prediction across the frame and whole
// macroblocks copied from the previous frame.
//
// Body: i16 width, i16 height, u8 quality, 2 unused, u8 flags (bit 0 every
// macroblock coded, bit 1 studio-range colour); from offset 8 a bit stream
// of 32-bit little-endian words, each read from bit 31 down. Per macroblock
// (raster order), unless flag bit 0: one bit, 1 = copy {1 ignored bit,
// 4-bit X, 4-bit Y; source corner (x - dx, y - dy), dx = X or X - 16 from
// 8 up}. A coded macroblock has six blocks: DC size (luminance table for
// the first four, chrominance for the last two), DC difference bits, then
// run/level codes up to end of block; escape = 6-bit run, 8-bit level
// (0: next 8 bits; 0x80: next 8 bits - 256; above 0x80: minus 256).
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/movie/movie_colour.h"
#include "audio/movie/movie_frames.h"

// One run/level code as published (bits in reading order).
struct Zq2Code {
  const char* bits;
  uint8_t run, level;
};
extern const Zq2Code Zq2CoefficientCodes[];
extern const int Zq2CoefficientCodeCount;
// DC size codes, by size 0..8.
extern const char* const Zq2LumaDcCodes[9];
extern const char* const Zq2ChromaDcCodes[9];

struct Zq2FrameInfo {
  int32_t width, height, quality;
  int32_t allCoded, studioRange;
};

// A kind-4 frame into the target (the previous frame is target.back).
MovieDecodeResult Zq2DecodeFrame(const uint8_t* body, size_t size, const MovieColourTables& tables,
                                 const MovieFrameTarget& target, Zq2FrameInfo* info);
