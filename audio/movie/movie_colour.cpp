// Colour tables of the DCT frames (conversion rules in movie_colour.h).
#include "audio/movie/movie_colour.h"

#include <algorithm>
#include <cmath>

// Builds lookup tables that turn luma and chroma into pixels of a given layout, and packs single
// colours the same way. MovieBuildColourTables fills two groups: signed Y, Cb and Cr
// contributions, and clamp tables with chroma offsets. MovieStudioPixel uses only the second
// group, so the tables must be built before it runs.
MoviePixelFormat MoviePixelFormat565() { return {5, 6, 5, 11, 5, 0, 16}; }
MoviePixelFormat MoviePixelFormat555() { return {5, 5, 5, 10, 5, 0, 15}; }

namespace {
void MaskBits(uint32_t mask, int32_t* bits, int32_t* shift) {
  *bits = 0;
  *shift = 0;
  // Without this return an empty mask would keep the next loop running forever.
  if (!mask) return;
  while (!(mask & 1)) {
    mask >>= 1;
    ++*shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++*bits;
  }
}

// floor(x / 65536 + 1/2) for the 16.16 products.
int32_t Round16(int64_t x) { return int32_t((x + 32768) >> 16); }

// A component in n bits: the rounded and the truncated value.
void Reduce(int32_t v, int32_t n, int32_t* rounded, int32_t* truncated) {
  // Division goes toward zero, so both signs reduce alike: in 5 bits, 20 gives 3 rounded and 2
  // truncated, and -20 gives -3 and -2. The limit keeps 255 at 31 instead of 32.
  const int32_t div = 1 << (8 - n), half = n < 8 ? 1 << (7 - n) : 0;
  *truncated = v / div;
  if (v >= 0)
    *rounded = std::min((v + half) / div, (1 << n) - 1);
  else
    *rounded = std::max((v - half) / div, 1 - (1 << n));
}
}  // namespace

MoviePixelFormat MoviePixelFormatFromMasks(uint32_t red, uint32_t green, uint32_t blue) {
  MoviePixelFormat f{};
  MaskBits(red, &f.redBits, &f.redShift);
  MaskBits(green, &f.greenBits, &f.greenShift);
  MaskBits(blue, &f.blueBits, &f.blueShift);
  f.pixelDepth = f.redBits + f.greenBits + f.blueBits;
  return f;
}

uint32_t MoviePackPixelPair(int32_t red, int32_t green, int32_t blue, const MoviePixelFormat& f) {
  int32_t rr, rt, gr, gt, br, bt;
  Reduce(red, f.redBits, &rr, &rt);
  Reduce(green, f.greenBits, &gr, &gt);
  Reduce(blue, f.blueBits, &br, &bt);
  // Signed sum of the six fields at their places: a negative field borrows
  // from the one above it.
  int64_t low = int64_t(rr) * (int64_t(1) << f.redShift) + int64_t(gr) * (int64_t(1) << f.greenShift) +
                int64_t(br) * (int64_t(1) << f.blueShift);
  int64_t high = int64_t(rt) * (int64_t(1) << f.redShift) + int64_t(gt) * (int64_t(1) << f.greenShift) +
                 int64_t(bt) * (int64_t(1) << f.blueShift);
  // Grey 20 in 5-6-5 gives 0x10A218A3: truncated in the high half, rounded in the low.
  uint32_t entry = uint32_t(low + high * 65536);
  if (f.redBits + f.greenBits + f.blueBits != 16) entry |= 0x80008000u;
  return entry;
}

void MovieBuildColourTables(MovieColourTables* t, const MoviePixelFormat& f, int32_t brightness, int doubleWidth) {
  const bool packed = f.pixelDepth == 15 || f.pixelDepth == 16;
  for (int i = 0; i < 128; ++i) {
    // The index is a seven-bit two's complement sample, widened to the odd value of its step: 0
    // gives 1, 63 gives 127, 64 gives -127.
    const int32_t c = int8_t(uint8_t(2 * i + 1));
    const int32_t level = c + 128;
    const int32_t cbG = Round16(-22550LL * c), cbB = Round16(116129LL * c);
    const int32_t crR = Round16(91881LL * c), crG = Round16(-46799LL * c);
    if (packed) {
      t->YTable[i] = MoviePackPixelPair(level, level, level, f);
      t->CbTable[i] = MoviePackPixelPair(0, cbG, cbB, f);
      t->CrTable[i] = MoviePackPixelPair(crR, crG, 0, f);
    } else {
      t->YTable[i] = 0xFF000000u + uint32_t(level) * 0x010101u;
      // Negative offsets wrap as unsigned, and adding them to a Y entry borrows across the bytes
      // as a signed sum would.
      t->CbTable[i] = uint32_t(cbB + 256 * cbG);
      t->CrTable[i] = uint32_t(256 * crG + 65536 * crR);
    }
  }
  const float gain = 1.164f;
  const int32_t bits[3] = {f.redBits, f.greenBits, f.blueBits};
  const int32_t shifts[3] = {f.redShift, f.greenShift, f.blueShift};
  uint32_t* clamps[3] = {t->RClamp, t->GClamp, t->BClamp};
  for (int k = 0; k < 512; ++k) {
    // Entry 192 is the first above zero, and one entry is two levels before the gain: k = 300
    // gives 217 * 1.164, cut to 252.
    int32_t v = int32_t(float(2 * k + 1 - 384) * gain);
    v = v * brightness / 100;
    v = std::clamp(v, 0, 255);
    for (int ch = 0; ch < 3; ++ch) {
      const int32_t n = std::clamp(bits[ch], 1, 8);
      uint32_t e = uint32_t(v >> (8 - n)) << shifts[ch];
      if (doubleWidth) {
        // Without the limit, 252 + 4 would shift to 32 and spill out of a 5-bit field.
        const int32_t rounded = std::min(v + (n < 8 ? 1 << (7 - n) : 0), 255) >> (8 - n);
        e |= uint32_t(rounded) << (shifts[ch] + 16);
      }
      clamps[ch][k] = e;
    }
  }
  // This is 1 / 1.164: the clamp tables apply the gain after the chroma is added, so it is divided
  // out here.
  const float K = 0.859106529209622f;
  for (int i = -128; i < 128; ++i) {
    const int e = i & 255;
    t->CrToR[e] = int32_t(float(i) * 1.596f * K);
    t->CbToB[e] = int32_t(float(i) * 2.018f * K);
    // Stored positive and subtracted in MovieStudioPixel, while CrToG is stored negative and
    // added.
    t->CbToG[e] = int32_t(float(i) * 0.391f * K);
    t->CrToG[e] = int32_t(float(i) * -0.813f * K);
  }
}

uint32_t MovieStudioPixel(const MovieColourTables& t, int32_t y, int32_t cb, int32_t cr) {
  // Damaged samples must not index outside the tables.
  auto at = [](int64_t k) { return size_t(std::clamp<int64_t>(k, 0, 511)); };
  cb &= 255;
  cr &= 255;
  // With cb and cr at 64 the three indices are y + 183, y + 185 and y + 183, close to grey.
  return t.RClamp[at(96 + int64_t(y) + t.CrToR[cr])] +
         t.GClamp[at(250 + int64_t(y) + t.CrToG[cr] - t.CbToG[cb])] + t.BClamp[at(73 + int64_t(y) + t.CbToB[cb])];
}
