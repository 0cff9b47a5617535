// Palette key frames and vector-quantised frames (layouts in vq_frames.h),
// with every count, index and motion vector checked against the frame.
#include "audio/movie/vq_frames.h"

#include <algorithm>
#include <cstring>

#include "audio/movie/byte_code.h"
#include "audio/movie/movie_format.h"

// Every check comes before the first write to the state, so a damaged header leaves the old size
// and palette. After a success MovieDecodeKeyFrame must run before the next vector frame, because
// the picture and index buffers still have the old size.
MovieDecodeResult MovieReadPaletteHeader(MovieVqState* s, const uint8_t* body, size_t size, int32_t brightness) {
  if (size < 12) return MovieDecodeDamaged;
  const int32_t width = MovieLe16(body), height = MovieLe16(body + 2);
  const int32_t count = MovieLe16(body + 6);
  if (width == 0 || height == 0 || width % 8 || height % 4 || width > MovieVqMaxDimension ||
      height > MovieVqMaxDimension || count > 256 || 12 + size_t(count) * 3 > size)
    return MovieDecodeDamaged;
  s->width = width;
  s->height = height;
  s->paletteCount = count;
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) {
      // Brightness above 100 can pass the byte range, hence the clamp: 200 at 150 percent gives
      // 300, stored as 255.
      const uint32_t v = uint32_t(body[12 + 3 * i + c]) * uint32_t(brightness) / 100;
      s->rgbPalette[i][c] = uint8_t(std::min<uint32_t>(v, 255));
    }
  return MovieDecodeDone;
}

// Needs the same body that MovieReadPaletteHeader has just accepted: that check keeps start within
// size, and without it size - start would wrap to a huge length.
MovieDecodeResult MovieDecodeKeyFrame(MovieVqState* s, const uint8_t* body, size_t size) {
  const size_t pixels = size_t(s->width) * size_t(s->height);
  const size_t bytes = (pixels + 15) & ~size_t(15);
  try {
    s->pictureA.assign(bytes, 0);
    s->pictureB.assign(bytes, 0);
    // One index per 4 x 4 block: 320 x 240 gives 76800 pixels and 4800 indices.
    s->blockIndices.resize(bytes / 16);
  } catch (...) {
    // The buffers may now differ in size, so vector frames are ignored until a key frame succeeds
    // in allocating them.
    s->havePictures = false;
    return MovieDecodeFailed;
  }
  const size_t start = 12 + size_t(s->paletteCount) * 3;
  const int32_t expanded = ByteCodeExpand(body + start, size - start, s->pictureA.data(), pixels, 1);
  // Set before the result is checked: after a damaged stream the pictures still have the right
  // size, zero where nothing was expanded, so later vector frames can build on them.
  s->havePictures = true;
  if (expanded == ByteCodeDamaged) return MovieDecodeDamaged;
  return MovieDecodeDone;
}

bool UnpackBitFields(uint32_t* destination, const uint8_t* source, size_t sourceSize, size_t count, int bits) {
  // A field can start at bit 7 of its first byte, so 24 bits need at most 31 of the 32 bits
  // gathered below.
  if (bits <= 0 || bits > 24) return count == 0;
  if ((uint64_t(count) * uint64_t(bits) + 7) / 8 > sourceSize) return false;
  const uint32_t mask = (1u << bits) - 1;
  uint64_t bit = 0;
  for (size_t i = 0; i < count; ++i, bit += uint64_t(bits)) {
    const size_t byte = size_t(bit >> 3);
    uint32_t v = 0;
    // Near the end of the source the missing bytes count as zero; the length check above ensures
    // that they never belong to the field itself. With 10-bit fields, value 1 starts at bit 10:
    // byte 1, shifted right by 2.
    for (size_t k = 0; k < 4 && byte + k < sourceSize; ++k) v |= uint32_t(source[byte + k]) << (8 * k);
    destination[i] = (v >> (bit & 7)) & mask;
  }
  return true;
}

MovieDecodeResult MovieDecodeVqFrame(MovieVqState* s, const uint8_t* body, size_t size) {
  if (!s->havePictures) return MovieDecodeDone;  // no key frame yet: ignored
  // The last picture becomes the motion source and the older one is overwritten, so no copy can
  // read a block already written for this frame.
  std::swap(s->pictureA, s->pictureB);
  if (size < 12) return MovieDecodeDamaged;
  s->vectorCount = MovieLe16(body);
  s->rawCount = MovieLe16(body + 2);
  s->quadCount = MovieLe16(body + 4);
  s->indexBits = MovieLe16(body + 6);
  const size_t vectors = size_t(s->vectorCount), blocks = size_t(s->rawCount) + size_t(s->quadCount);
  const size_t total = vectors + blocks;
  const size_t blockCount = size_t(s->width) * size_t(s->height) / 16;
  if (s->indexBits > 12) return MovieDecodeDamaged;
  try {
    // These work arrays only grow, so they may hold entries left from earlier frames; the index
    // check against total keeps those out of reach.
    if (s->motionVectors.size() < 2 * vectors) s->motionVectors.resize(2 * vectors);
    if (s->codebook.size() < 16 * blocks) s->codebook.resize(16 * blocks);
  } catch (...) {
    return MovieDecodeFailed;
  }
  const uint8_t* data = body + 12;
  size_t left = size - 12;
  // Motion vectors.
  const size_t vectorBytes = ((20 * vectors + 31) / 8) & ~size_t(3);
  if (vectorBytes > left) return MovieDecodeDamaged;
  for (size_t i = 0; i < 2 * vectors; ++i) {
    const size_t bit = 10 * i;
    uint32_t word = 0;
    for (size_t k = 0; k < 4 && bit / 8 + k < vectorBytes; ++k) word |= uint32_t(data[bit / 8 + k]) << (8 * k);
    int32_t v = int32_t((word >> (bit % 8)) & 0x3FF);
    // Sign-extends the 10-bit value: 0x3FF becomes -1 and 0x200 becomes -512, so a vector reaches
    // from -512 to 511.
    if (v & 0x200) v -= 0x400;
    s->motionVectors[i] = v;
  }
  data += vectorBytes;
  left -= vectorBytes;
  // Raw blocks, then the four-colour blocks expanded behind them.
  if (16 * size_t(s->rawCount) > left) return MovieDecodeDamaged;
  if (s->rawCount) std::memcpy(s->codebook.data(), data, 16 * size_t(s->rawCount));
  data += 16 * size_t(s->rawCount);
  left -= 16 * size_t(s->rawCount);
  if (8 * size_t(s->quadCount) > left) return MovieDecodeDamaged;
  for (size_t q = 0; q < size_t(s->quadCount); ++q) {
    const uint8_t* entry = data + 8 * q;
    const uint32_t w = MovieLe32(entry + 4);
    uint8_t* block = s->codebook.data() + 16 * (size_t(s->rawCount) + q);
    // The first pixel takes the top two bits of the selector and the last pixel the lowest two.
    for (int p = 0; p < 16; ++p) block[p] = entry[(w >> (2 * (15 - p))) & 3];
  }
  data += 8 * size_t(s->quadCount);
  left -= 8 * size_t(s->quadCount);
  // Block indices.
  if (blockCount * size_t(s->indexBits) != 0) {
    if (!UnpackBitFields(s->blockIndices.data(), data, left, blockCount, s->indexBits)) return MovieDecodeDamaged;
  } else {
    // With no index bits every block uses entry 0: the first motion vector if there is one, else
    // the first codebook block. A frame with neither fails the check against total.
    std::fill(s->blockIndices.begin(), s->blockIndices.end(), 0u);
  }
  // Assemble: blocks in rows of 4 x 4, motion copies from the previous
  // picture (kept inside it), the rest from the codebook.
  const int32_t w = s->width, h = s->height;
  size_t k = 0;
  for (int32_t by = 0; by < h; by += 4)
    for (int32_t bx = 0; bx < w; bx += 4, ++k) {
      const size_t index = s->blockIndices[k];
      if (index >= total) return MovieDecodeDamaged;
      uint8_t* out = s->pictureA.data() + size_t(by) * size_t(w) + size_t(bx);
      if (index < vectors) {
        const int32_t sx = bx + s->motionVectors[2 * index], sy = by + s->motionVectors[2 * index + 1];
        // The whole 4 x 4 source must lie inside the picture: at width 320, bx 316 with dx 1 would
        // end at 321 and is refused.
        if (sx < 0 || sy < 0 || sx + 4 > w || sy + 4 > h) return MovieDecodeDamaged;
        const uint8_t* in = s->pictureB.data() + size_t(sy) * size_t(w) + size_t(sx);
        for (int r = 0; r < 4; ++r) std::memcpy(out + size_t(r) * size_t(w), in + size_t(r) * size_t(w), 4);
      } else {
        const uint8_t* in = s->codebook.data() + 16 * (index - vectors);
        for (int r = 0; r < 4; ++r) std::memcpy(out + size_t(r) * size_t(w), in + 4 * r, 4);
      }
    }
  return MovieDecodeDone;
}

// Must run again whenever rgbPalette changes. Each component keeps its top bits: red 255 with
// redBits 5 and redShift 11 becomes 0xF800, or 0xF800F800 when doubled.
void MovieBuildPixelTable(MovieVqState* s, const MoviePixelFormat& f, int doubleWidth) {
  for (int i = 0; i < 256; ++i) {
    const uint32_t pixel = uint32_t(s->rgbPalette[i][0] >> (8 - f.redBits)) << f.redShift |
                           uint32_t(s->rgbPalette[i][1] >> (8 - f.greenBits)) << f.greenShift |
                           uint32_t(s->rgbPalette[i][2] >> (8 - f.blueBits)) << f.blueShift;
    s->pixelTable[i] = doubleWidth ? (pixel | pixel << 16) : pixel;
  }
}

void MovieOutputPicture(const MovieVqState& s, const MovieFrameTarget& t, bool eightBit) {
  if (!s.havePictures) return;
  const int32_t w = std::min(s.width, t.width), h = std::min(s.height, t.height);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* in = s.pictureA.data() + size_t(y) * size_t(s.width);
    uint8_t* out = t.front + size_t(y) * size_t(t.pitch);
    for (int32_t x = 0; x < w; ++x) {
      if (eightBit) {
        out[t.doubleWidth ? 2 * x : x] = in[x];
        if (t.doubleWidth) out[2 * x + 1] = in[x];
      } else if (t.doubleWidth) {
        // One table entry covers both output pixels, so the table must have been built with
        // doubleWidth set as well.
        std::memcpy(out + 4 * x, &s.pixelTable[in[x]], 4);
      } else {
        const uint16_t p = uint16_t(s.pixelTable[in[x]]);
        std::memcpy(out + 2 * x, &p, 2);
      }
    }
  }
}
