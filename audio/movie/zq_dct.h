// The DCT frame formats: 16 x 16 macroblocks of 4:2:0 YCbCr, six 8 x 8
// blocks each (Y top-left, top-right, bottom-left, bottom-right, Cb, Cr),
// coefficients in the MPEG-1 zigzag order, dequantised with the AAN scale
// factors folded in, and an integer AAN inverse transform that yields
// half-scale samples.
//
// Kind-3 body after its 8-byte header (i16 width, i16 height, u8 quality,
// 3 unused): per macroblock in raster order {u8 L, L bytes}: L >= 13 coded
// (LSB-first bit code below), 3 flat {Y, Cb, Cr}, 6 flat {Y0..Y3, Cb, Cr},
// 12 flat (the even bytes), any other L leaves the area as it was.
// Coefficient code per block: 8-bit signed DC, then scan positions 1..63:
//   000 one zero | 001 two zeros | 010 +1 | 011 -1
//   100nnnnn 2n zeros | 101nnnnn 2n+1 zeros
//   11llllll level (signed 6-bit); 11111111 then an 8-bit signed level
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/movie/movie_colour.h"
#include "audio/movie/movie_frames.h"

// Raster index (v * 8 + u) of each scan position.
extern const uint8_t ZqZigzag[64];
// round(8192 / (s(u) s(v))) by raster index.
extern const int32_t ZqAanFactor[64];

// Per-frame dequantisation factors.
void ZqBuildKind3Quant(int32_t quality, int32_t table[64]);
// The kind-3 step rule: d at the DC, rising by e to the top frequency.
void ZqKind3Steps(int32_t quality, int32_t* d, int32_t* e);
void ZqBuildKind4Quant(int32_t quality, int32_t table[64]);

// Inverse transform of 64 coefficients (raster order) into 64 samples
// written `stride` apart row by row.
void ZqIdct(const int32_t coefficients[64], int32_t* out, int32_t stride);

// The macroblock working buffer: Y 16 x 16, Cb 8 x 8, Cr 8 x 8.
struct ZqMacroblock {
  int32_t y[256];
  int32_t cb[64];
  int32_t cr[64];
};

// Writes a macroblock's pixels at (x, y) of the target (full-range or
// studio-range conversion); macroblocks not wholly inside are skipped.
void ZqStoreMacroblock(const ZqMacroblock& mb, const MovieColourTables& tables, bool studio,
                       const MovieFrameTarget& target, int32_t x, int32_t y);

// Frame sizes the DCT decoders accept (multiples of 16, at most this).
constexpr int32_t ZqMaxDimension = 2048;

// A kind-3 frame into the target.
MovieDecodeResult ZqDecodeKind3(const uint8_t* body, size_t size, const MovieColourTables& tables,
                                const MovieFrameTarget& target);

// 64-bit product wrapped to 32 bits, as the original integer arithmetic.
inline int32_t ZqWrapMul(int64_t a, int64_t b) { return int32_t(uint32_t(uint64_t(a * b))); }
