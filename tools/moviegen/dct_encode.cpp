// DCT frames: colour conversion to YCbCr, the forward transform, the
// kind-3 coefficient code and the kind-4 variable-length codes with DC
// prediction and block copies.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/movie/zq2.h"
#include "audio/movie/zq_dct.h"
#include "tools/moviegen/moviegen.h"

namespace moviegen {

namespace {
// A macroblock's six blocks of samples to transform (raster order), in the
// value the decoder's half-scale samples stand for (times 2).
struct Blocks {
  // Blocks 0 to 3 are the luma quarters (top left, top right, bottom left, bottom right), 4 is Cb
  // and 5 is Cr, each 8 x 8 by rows.
  double b[6][64];
};

// Full range: X - 129 for Y, Cb and Cr; the picture kept inside 12..243 so
// that the unclamped conversion of the decoder never wraps.
// Studio range: BT.601 studio levels as they stand.
void MacroblockSamples(const RgbImage& image, int mx, int my, bool studio, Blocks* out) {
  double y[16][16], cb[8][8] = {}, cr[8][8] = {};
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c) {
      // Coordinates past the right or bottom edge repeat the last column or row, so a picture
      // whose size is no multiple of 16 still fills its macroblocks.
      const uint8_t* p = image.At(std::min(mx + c, image.width - 1), std::min(my + r, image.height - 1));
      double R = p[0], G = p[1], B = p[2];
      double Y, Cb, Cr;
      if (studio) {
        R /= 255.0;
        G /= 255.0;
        B /= 255.0;
        // With R, G and B in 0..1 the three weights add up to 219, so Y runs from 16 for black to
        // 235 for white.
        Y = 16 + 65.481 * R + 128.553 * G + 24.966 * B;
        Cb = 128 - 37.797 * R - 74.203 * G + 112.0 * B;
        Cr = 128 + 112.0 * R - 93.786 * G - 18.214 * B;
      } else {
        R = std::clamp(R, 12.0, 243.0);
        G = std::clamp(G, 12.0, 243.0);
        B = std::clamp(B, 12.0, 243.0);
        // The luma weights add up to 1 and the chroma weights to 0, so a mid grey of 128 gives -1
        // in all three components.
        Y = 0.299 * R + 0.587 * G + 0.114 * B - 129;
        Cb = 128 - 0.168736 * R - 0.331264 * G + 0.5 * B - 129;
        Cr = 128 + 0.5 * R - 0.418688 * G - 0.081312 * B - 129;
      }
      y[r][c] = Y;
      // Each chroma sample is the mean of a 2 x 2 group, summed in quarters; that is why both
      // arrays start at zero.
      cb[r / 2][c / 2] += Cb / 4;
      cr[r / 2][c / 2] += Cr / 4;
    }
  for (int b = 0; b < 4; ++b)
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) out->b[b][r * 8 + c] = y[(b >> 1) * 8 + r][(b & 1) * 8 + c];
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      out->b[4][r * 8 + c] = cb[r][c];
      out->b[5][r * 8 + c] = cr[r][c];
    }
}

// Orthonormal 8 x 8 DCT, result by raster index v * 8 + u.
void ForwardDct(const double in[64], double out[64]) {
  static double basis[8][8];
  static bool ready = false;
  if (!ready) {
    for (int k = 0; k < 8; ++k)
      for (int n = 0; n < 8; ++n)
        basis[k][n] = (k == 0 ? std::sqrt(0.125) : 0.5) * std::cos((2 * n + 1) * k * M_PI / 16);
    ready = true;
  }
  // The transform is separable: rows first into this buffer, then columns, which takes 1024
  // products instead of 4096.
  double rows[64];
  for (int y = 0; y < 8; ++y)
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int x = 0; x < 8; ++x) s += basis[u][x] * in[y * 8 + x];
      rows[y * 8 + u] = s;
    }
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      double s = 0;
      for (int y = 0; y < 8; ++y) s += basis[v][y] * rows[y * 8 + u];
      out[v * 8 + u] = s;
    }
}

// Levels in scan order from the transform and the frame's steps
// (quant / AAN factor); position 0 is left to the caller.
void Levels(const double coefficients[64], const int32_t quant[64], int32_t lo, int32_t hi, int32_t levels[64]) {
  for (int p = 1; p < 64; ++p) {
    // p counts in scan order while i is the raster index; the coefficients, quant and the AAN
    // factors are all addressed by raster index.
    const int i = ZqZigzag[p];
    const double step = double(quant[i]) / double(ZqAanFactor[i]);
    // Rounds to the nearest level, so 37 at step 10 gives 4, then limits it to what the caller's
    // code can carry.
    levels[p] = int32_t(std::clamp(std::lround(coefficients[i] / step), long(lo), long(hi)));
  }
}

// LSB-first bits of the kind-3 code.
struct LsbWriter {
  std::vector<uint8_t> bytes;
  size_t bit = 0;
  // The lowest bit of value goes out first. Put(0b100, 3) followed by Put(0b010, 3) leaves the
  // byte 0b00010100.
  void Put(uint32_t value, int n) {
    for (int i = 0; i < n; ++i, ++bit) {
      if (bit / 8 >= bytes.size()) bytes.push_back(0);
      if (value >> i & 1) bytes[bit / 8] |= uint8_t(1 << (bit % 8));
    }
  }
};

// The DC byte, then codes until all 63 other positions are covered. There is no end mark, so
// trailing zeros are written out as a run as well.
void Kind3Block(LsbWriter& w, int32_t dc, const int32_t levels[64]) {
  w.Put(uint32_t(dc) & 0xFF, 8);
  int p = 1;
  while (p < 64) {
    if (levels[p] == 0) {
      int run = 0;
      while (p + run < 64 && levels[p + run] == 0) ++run;
      int left = run;
      while (left > 0) {
        if (left == 1) {
          w.Put(0b000, 3);  // one zero
          left = 0;
        } else if (left == 2) {
          w.Put(0b100, 3);  // two zeros
          left = 0;
        } else {
          // One byte holds n pairs of zeros and an odd one, at most 2 * 31 + 1 = 63, which is a
          // whole block. A run of 5 has n = 2 and odd = 1, giving 1 + 4 + 16 = 21.
          const int n = std::min(left / 2, 31);
          const int odd = left - 2 * n >= 1 ? 1 : 0;
          w.Put(1 | uint32_t(odd) << 2 | uint32_t(n) << 3, 8);
          left -= 2 * n + odd;
        }
      }
      p += run;
      continue;
    }
    const int32_t l = levels[p];
    // The two lowest bits tell the codes apart: 00 short zeros, 01 a run, 10 plus or minus one, 11
    // a value. The 0xFF escape would read as a six-bit -1, which has its own short code, so the
    // two never clash.
    if (l == 1)
      w.Put(0b010, 3);
    else if (l == -1)
      w.Put(0b110, 3);
    else if (l >= -32 && l <= 31)
      w.Put(3 | (uint32_t(l) & 63) << 2, 8);
    else
      w.Put(0xFF | (uint32_t(l) & 0xFF) << 8, 16);
    ++p;
  }
}
}  // namespace

// Every frame stands alone, with no state kept between calls. After the 8-byte head each
// macroblock is a record led by its length.
std::vector<uint8_t> EncodeZqFrame(const RgbImage& image, int32_t quality) {
  int32_t quant[64];
  ZqBuildKind3Quant(quality, quant);
  int32_t d, e;
  ZqKind3Steps(quality, &d, &e);
  std::vector<uint8_t> body = {uint8_t(image.width), uint8_t(image.width >> 8), uint8_t(image.height),
                               uint8_t(image.height >> 8), uint8_t(quality), 0, 0, 0};
  Blocks blocks;
  for (int my = 0; my < image.height; my += 16)
    for (int mx = 0; mx < image.width; mx += 16) {
      MacroblockSamples(image, mx, my, false, &blocks);
      int32_t dcs[6], levels[6][64];
      bool flat = true;
      for (int b = 0; b < 6; ++b) {
        double c[64];
        ForwardDct(blocks.b[b], c);
        dcs[b] = int32_t(std::clamp(std::lround(c[0] / double(d)), -128L, 127L));
        Levels(c, quant, -128, 127, levels[b]);
        // One nonzero level in any of the six blocks is enough to send the macroblock down the
        // coded path.
        for (int p = 1; p < 64; ++p) flat = flat && levels[b][p] == 0;
      }
      if (flat) {
        // One value per block: the flat sample ((v q0 + 32768) >> 16) >> 1
        // nearest to the block's mean.
        body.push_back(6);
        for (int b = 0; b < 6; ++b) {
          // dc * d is about 8 times the block's mean and the decoder's samples are half scale,
          // hence the 16: a mean of 40 gives 320 and then 20.
          const double want = double(dcs[b]) * d / 16.0;
          int best = 0;
          double bestError = 1e9;
          for (int v = -128; v < 128; ++v) {
            const int32_t s = int32_t((int64_t(v) * quant[0] + 32768) >> 16) >> 1;
            if (std::abs(s - want) < bestError) {
              bestError = std::abs(s - want);
              best = v;
            }
          }
          body.push_back(uint8_t(int8_t(best)));
        }
        continue;
      }
      // Coded; a record holds at most 255 bytes, so the highest
      // frequencies go first when it would not fit.
      for (int cut = 63;; cut -= 4) {
        LsbWriter w;
        for (int b = 0; b < 6; ++b) {
          int32_t kept[64];
          std::memcpy(kept, levels[b], sizeof kept);
          for (int p = cut + 1; p < 64; ++p) kept[p] = 0;
          Kind3Block(w, dcs[b], kept);
        }
        if (w.bytes.size() <= 255 || cut <= 0) {
          // Zero padding brings short records up to 13 bytes, so a coded record's length never
          // equals the 6 that marks a flat one.
          w.bytes.resize(std::max<size_t>(std::min<size_t>(w.bytes.size(), 255), 13), 0);
          body.push_back(uint8_t(w.bytes.size()));
          body.insert(body.end(), w.bytes.begin(), w.bytes.end());
          break;
        }
      }
    }
  return body;
}

// ---- Kind 4.

namespace {
struct MsbWriter {
  std::vector<uint32_t> words;
  // A full count makes the first Put open a word. Bits fill each word from the top down.
  int used = 32;
  void Put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (used == 32) {
        words.push_back(0);
        used = 0;
      }
      if (value >> i & 1) words.back() |= 1u << (31 - used);
      ++used;
    }
  }
  void PutCode(const char* bits) {
    for (const char* c = bits; *c; ++c) Put(uint32_t(*c - '0'), 1);
  }
};

// Null means that the table has no code for this run and level, and the caller must use the
// escape.
const char* CoefficientCode(int run, int level) {
  for (int i = 0; i < Zq2CoefficientCodeCount; ++i)
    if (Zq2CoefficientCodes[i].run == run && Zq2CoefficientCodes[i].level == level) return Zq2CoefficientCodes[i].bits;
  return nullptr;
}

void Kind4Block(MsbWriter& w, bool chroma, int32_t difference, const int32_t levels[64]) {
  // The size is the bit length of the magnitude. Both DC ranges span 256 values, so a difference
  // never exceeds 255 and 8 bits are enough.
  int size = 0;
  while (size < 8 && (std::abs(difference) >> size) != 0) ++size;
  w.PutCode(chroma ? Zq2ChromaDcCodes[size] : Zq2LumaDcCodes[size]);
  // Negative differences are stored offset so that their top bit is 0. At size 3, 5 is sent as 101
  // and -5 as -5 + 7 = 2, or 010.
  if (size > 0) w.Put(uint32_t(difference >= 0 ? difference : difference + (1 << size) - 1), size);
  int run = 0;
  for (int p = 1; p < 64; ++p) {
    const int32_t l = levels[p];
    if (l == 0) {
      ++run;
      continue;
    }
    const char* code = CoefficientCode(run, std::abs(l));
    if (code) {
      w.PutCode(code);
      w.Put(l < 0 ? 1 : 0, 1);
    } else {
      // Escape: six bits of run, then the level. Levels within -127..127 take one byte that is
      // neither 00 nor 80, so these two can announce a second byte: 200 is sent as 00 C8, -200 as
      // 80 38.
      w.PutCode("000001");
      w.Put(uint32_t(run), 6);
      if (l >= 128) {
        w.Put(0, 8);
        w.Put(uint32_t(l), 8);
      } else if (l <= -128) {
        w.Put(0x80, 8);
        w.Put(uint32_t(l + 256), 8);
      } else {
        w.Put(uint32_t(l) & 0xFF, 8);
      }
    }
    run = 0;
  }
  // Ends the block whatever came last; a trailing run of zeros is dropped without a code.
  w.PutCode("10");
}
}  // namespace

Zq2Encoder::Zq2Encoder(int32_t width, int32_t height, int32_t quality, bool studioRange)
    : width_(width), height_(height), quality_(quality), studio_(studioRange) {
  // Two bytes a pixel, for the 565 format the decoder is asked to draw in.
  current_.assign(size_t(width) * size_t(height) * 2, 0);
  previous_ = current_;
  MovieBuildColourTables(&tables_, MoviePixelFormat565(), 100, 0);
}

// Frames must come in playing order, since each call builds on the picture the last one left in
// current_.
std::vector<uint8_t> Zq2Encoder::Encode(const RgbImage& image) {
  int32_t quant[64];
  ZqBuildKind4Quant(quality_, quant);
  std::swap(current_, previous_);
  // Copies are judged against the decoded previous frame, not its source picture, so coding losses
  // count in the comparison.
  const RgbImage before = FromPixels16(previous_.data(), width_ * 2, width_, height_, MoviePixelFormat565());
  const bool allCoded = first_;
  first_ = false;
  std::vector<uint8_t> body = {uint8_t(width_), uint8_t(width_ >> 8), uint8_t(height_), uint8_t(height_ >> 8),
                               uint8_t(quality_), 0, 0, uint8_t((allCoded ? 1 : 0) | (studio_ ? 2 : 0))};
  MsbWriter w;
  // One DC predictor each for Y, Cb and Cr, running through the whole frame. Copied macroblocks
  // leave them as they are.
  int32_t predictors[3] = {0, 0, 0};
  Blocks blocks;
  copiedLastFrame = 0;
  // A copy serves where the previous frame as shown, moved by at most a
  // pixel, is within this mean squared error of the new picture: about what
  // coding the macroblock afresh would leave at this quality.
  const double copyError = 12.0 + (100 - quality_) * 1.5;
  for (int my = 0; my < height_; my += 16)
    for (int mx = 0; mx < width_; mx += 16) {
      if (!allCoded) {
        int bestDx = 0, bestDy = 0;
        double best = 1e30;
        // No movement is tried first and only a smaller error replaces it, so ties keep the
        // picture still.
        for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int sx = mx - dx, sy = my - dy;
          // Sources that reach outside the picture are passed over. If none is left, best stays at
          // 1e30 and the macroblock is coded.
          if (sx < 0 || sy < 0 || sx + 16 > width_ || sy + 16 > height_) continue;
          double error = 0;
          for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c)
              for (int k = 0; k < 3; ++k) {
                const double d = double(image.At(mx + c, my + r)[k]) - double(before.At(sx + c, sy + r)[k]);
                error += d * d;
              }
          // 768 is 16 * 16 pixels times 3 colours.
          error /= 768.0;
          if (error < best) {
            best = error;
            bestDx = dx;
            bestDy = dy;
          }
        }
        if (best <= copyError) {
          // A copy costs 10 bits: the copy bit, a zero, then both offsets as 4-bit two's
          // complement, where -1 is 15.
          w.Put(1, 1);
          w.Put(0, 1);
          w.Put(uint32_t(bestDx) & 15, 4);
          w.Put(uint32_t(bestDy) & 15, 4);
          ++copiedLastFrame;
          continue;
        }
        // The bit for a coded macroblock. In a fully coded frame it is left out, which the lowest
        // flag bit in the head announces.
        w.Put(0, 1);
      }
      MacroblockSamples(image, mx, my, studio_, &blocks);
      for (int b = 0; b < 6; ++b) {
        double c[64];
        ForwardDct(blocks.b[b], c);
        int32_t& predictor = predictors[b < 4 ? 0 : b - 3];
        const int32_t lo = studio_ ? 0 : -128, hi = studio_ ? 255 : 127;
        // Dividing by 8 gives the block's mean: 0..255 for studio levels, signed for the full
        // range with its 129 taken off.
        const int32_t dc = int32_t(std::clamp(std::lround(c[0] / 8.0), long(lo), long(hi)));
        int32_t levels[64];
        Levels(c, quant, -256, 255, levels);
        Kind4Block(w, b >= 4, dc - predictor, levels);
        predictor = dc;
      }
    }
  // The bits fill words from the top, but the words themselves are stored low byte first.
  for (uint32_t word : w.words)
    for (int k = 0; k < 4; ++k) body.push_back(uint8_t(word >> (8 * k)));
  // The frame as the decoder shows it: the source of the next copies.
  MovieFrameTarget target{current_.data(), previous_.data(), width_ * 2, width_, height_, 0};
  Zq2FrameInfo info{};
  // Running the decoder itself leaves in current_ the picture a player would hold. The next call
  // swaps it into previous_ and searches it for copies.
  Zq2DecodeFrame(body.data(), body.size(), tables_, target, &info);
  return body;
}

}  // namespace moviegen
