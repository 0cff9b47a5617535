// The palette formats: kind-1 key frames and kind-2 vector-quantised frames,
// both kept as 8-bit palette pictures and converted through a pixel table.
//
// Kind 1: u16 width, u16 height, u16 unused, u16 palette count P, 4 unused,
//   P x {red, green, blue}, then a byte-code stream of width x height
//   palette indices.
// Kind 2: u16 motion-vector count V, u16 raw-block count R, u16
//   four-colour-block count Q, u16 index bits B, 4 unused; then 2V signed
//   10-bit values LSB first (dx, dy per vector) padded to a multiple of 4
//   bytes, R raw 4 x 4 blocks (16 bytes), Q four-colour blocks {c0..c3, u32
//   selector: pixel p takes c[(w >> 2(15 - p)) & 3]}, then one B-bit index
//   per 4 x 4 block (LSB first): below V a motion copy from the previous
//   picture, else codebook block index - V.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/movie/movie_colour.h"
#include "audio/movie/movie_frames.h"

// Largest palette picture the decoders accept.
constexpr int32_t MovieVqMaxDimension = 2048;

struct MovieVqState {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pictureA, pictureB;  // current and previous
  std::vector<uint32_t> blockIndices;
  std::vector<uint8_t> codebook;
  std::vector<int32_t> motionVectors;  // dx, dy pairs; each copy is kept inside the previous picture
  int32_t vectorCount = 0, rawCount = 0, quadCount = 0, indexBits = 0;
  int32_t paletteCount = 0;
  uint8_t rgbPalette[256][3] = {};
  uint32_t pixelTable[256] = {};
  bool havePictures = false;
};

// Kind 1 header: size and palette (scaled by brightness percent).
MovieDecodeResult MovieReadPaletteHeader(MovieVqState* state, const uint8_t* body, size_t size, int32_t brightness);
MovieDecodeResult MovieDecodeKeyFrame(MovieVqState* state, const uint8_t* body, size_t size);
MovieDecodeResult MovieDecodeVqFrame(MovieVqState* state, const uint8_t* body, size_t size);
// pixelTable from rgbPalette; with double width each entry holds the pixel twice.
void MovieBuildPixelTable(MovieVqState* state, const MoviePixelFormat& format, int doubleWidth);
// pictureA into the target: palette indices on 8-bit displays, table
// pixels otherwise; clipped to the target.
void MovieOutputPicture(const MovieVqState& state, const MovieFrameTarget& target, bool eightBit);

// Unpacks `count` values of `bits` bits (LSB first); false when the source
// is too short.
bool UnpackBitFields(uint32_t* destination, const uint8_t* source, size_t sourceSize, size_t count, int bits);
