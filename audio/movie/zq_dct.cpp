// Transform, quantisation and the kind-3 frame (layouts in zq_dct.h).
#include "audio/movie/zq_dct.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Rebuilds 16 x 16 macroblocks from quantised DCT data and writes them as pixels. ZqDecodeKind3
// builds one dequantisation table per frame, then walks length-prefixed records: a long record
// goes through DecodeKind3Block and ZqIdct, a flat one through FlatMacroblock, and both end in
// ZqStoreMacroblock. The tables and the transform share one fixed-point scale, so a change to the
// factors needs a matching change to the final shift. Macroblocks stored before damage is found
// stay in the target.
const uint8_t ZqZigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// 8192 stands for 1.0, and an entry is the product of its row and column factors: entry 9 is 5906
// * 5906 / 8192 = 4258.
const int32_t ZqAanFactor[64] = {
    8192,  5906,  6270,  6967,  8192,  10426, 15137, 29692,  5906,  4258,  4520,  5023,  5906,
    7517,  10913, 21407, 6270,  4520,  4799,  5332,  6270,  7980,  11585, 22725,  6967,  5023,
    5332,  5925,  6967,  8867,  12873, 25251, 8192,  5906,  6270,  6967,  8192,  10426, 15137,
    29692, 10426, 7517,  7980,  8867,  10426, 13270, 19266, 37791, 15137, 10913, 11585, 12873,
    15137, 19266, 27969, 54864, 29692, 21407, 22725, 25251, 29692, 37791, 54864, 107619,
};

// The divisions truncate: quality 50 gives d = 11 + 8 = 19 and e = 25 + 10 - 19 = 16.
void ZqKind3Steps(int32_t quality, int32_t* d, int32_t* e) {
  *d = 22 * (100 - quality) / 100 + 8;
  *e = 50 * (100 - quality) / 100 + 10 - *d;
}

void ZqBuildKind3Quant(int32_t quality, int32_t table[64]) {
  int32_t d, e;
  ZqKind3Steps(quality, &d, &e);
  // u + v runs from 0 to 14, so the step grows by diagonals. With d = 19 and e = 16, (1, 0) gets
  // 19 + 16 / 14 = 20 and (7, 7) gets 35.
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) table[v * 8 + u] = ZqWrapMul(ZqAanFactor[v * 8 + u], d + (u + v) * e / 14);
}

namespace {
// The default intra weights of MPEG-1 video, row-major as published; the
// weight of (u, v) is row u, column v.
constexpr uint8_t IntraWeights[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83,
};
}  // namespace

void ZqBuildKind4Quant(int32_t quality, int32_t table[64]) {
  if (quality == 100) {
    for (int i = 0; i < 64; ++i) table[i] = ZqAanFactor[i] * 8;
    return;
  }
  // The scale is (107 - quality) / 16: quality 91 leaves the weights as published, and lower
  // values coarsen them.
  const float f = float(107 - quality) * 0.0625f;
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      // t is the weighted step in 16.16 fixed point; its product with the factor needs 64 bits and
      // is rounded before the shift. At quality 91, u = 1 and v = 0 have weight 16, so the entry
      // is 5906 * 16 = 94496. The weights are not symmetric, so the index order matters.
      const int64_t t = int64_t(double(IntraWeights[u * 8 + v]) * double(f) * 65536.0);
      table[v * 8 + u] = int32_t(uint32_t(uint64_t((int64_t(ZqAanFactor[v * 8 + u]) * t + 32768) >> 16)));
    }
  // The DC step stays 8 at any quality, replacing what the loop put there.
  table[0] = ZqAanFactor[0] * 8;
}

namespace {
// Wrapping 32-bit arithmetic, as the transform was written.
inline int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t HalfRoot2Twice(int32_t a) {
  // 2 * floor(a * 0x5A82799A / 2^32): a times 1/sqrt(2).
  return int32_t(uint32_t(int32_t((int64_t(a) * 0x5A82799A) >> 32)) * 2u);
}
inline int32_t RoundToInt(double x) {
  // Damaged input can push a product out of range: wrap like the integers.
  const double limit = 9.0e18;
  x = std::clamp(x, -limit, limit);
  return int32_t(uint32_t(uint64_t(std::llrint(x))));
}

// One 8-point pass: the odd inputs and the even inputs are combined separately, and outputs n and
// 7 - n are the sum and difference of the two parts. step spaces the outputs, so a pass can fill a
// column as well as a row.
inline void Idct1D(int32_t x0, int32_t x1, int32_t x2, int32_t x3, int32_t x4, int32_t x5, int32_t x6, int32_t x7,
                   int32_t* o, int32_t step) {
  const int32_t z13 = Add(x3, x5), z10 = Sub(x5, x3), z11 = Add(x1, x7), z12 = Sub(x1, x7);
  const int32_t t7 = Add(z11, z13);
  const int32_t t11 = HalfRoot2Twice(Sub(z11, z13));
  // Sharing z5 gives a rotation in three multiplications: m1 is about 0.924 * z10 + 0.383 * z12,
  // m2 about 0.924 * z12 - 0.383 * z10.
  const double z5 = double(Add(z10, z12)) * 0.3826834261;
  const int32_t m1 = RoundToInt(double(z10) * 0.5411961079 + z5);
  const int32_t m2 = RoundToInt(double(z12) * 1.3065630198 - z5);
  const int32_t k = HalfRoot2Twice(Sub(x2, x6));
  const int32_t a = Add(x0, x4), b = Sub(x0, x4), s = Add(Add(x2, x6), k);
  const int32_t e0 = Add(a, s), e3 = Sub(a, s), e1 = Add(b, k), e2 = Sub(b, k);
  const int32_t p0 = Add(m2, t7), p1 = Add(t11, m2), p2 = Add(m1, t11);
  o[0 * step] = Add(e0, p0);
  o[7 * step] = Sub(e0, p0);
  o[1 * step] = Add(e1, p1);
  o[6 * step] = Sub(e1, p1);
  o[2 * step] = Add(e2, p2);
  o[5 * step] = Sub(e2, p2);
  o[3 * step] = Add(e3, m1);
  o[4 * step] = Sub(e3, m1);
}
}  // namespace

void ZqIdct(const int32_t c[64], int32_t* out, int32_t stride) {
  int32_t w[64];  // w[y * 8 + u]
  for (int u = 0; u < 8; ++u) {
    const int32_t* col = c + u;
    // With only its first coefficient set, a column transforms to that value eight times, exactly
    // as Idct1D would give, so the shortcut changes no sample.
    if ((col[8] | col[16] | col[24] | col[32] | col[40] | col[48] | col[56]) == 0) {
      for (int y = 0; y < 8; ++y) w[y * 8 + u] = col[0];
      continue;
    }
    Idct1D(col[0], col[8], col[16], col[24], col[32], col[40], col[48], col[56], w + u, 8);
  }
  for (int y = 0; y < 8; ++y) {
    const int32_t* r = w + y * 8;
    int32_t row[8];
    Idct1D(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], row, 1);
    // Removes the table's 16 fraction bits and one more for half scale, rounding down. A lone DC
    // level of 100 with factor 65536 gives 6553600 >> 17 = 50 in all 64 samples.
    for (int x = 0; x < 8; ++x) out[y * stride + x] = row[x] >> 17;
  }
}

void ZqStoreMacroblock(const ZqMacroblock& mb, const MovieColourTables& tables, bool studio,
                       const MovieFrameTarget& target, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x + 16 > target.width || y + 16 > target.height) return;
  const int bytes = target.doubleWidth ? 4 : 2;
  for (int r = 0; r < 16; ++r) {
    uint8_t* row = target.front + size_t(y + r) * size_t(target.pitch) + size_t(x) * bytes;
    const int32_t* ys = mb.y + r * 16;
    const int32_t* cbs = mb.cb + (r >> 1) * 8;
    const int32_t* crs = mb.cr + (r >> 1) * 8;
    for (int c = 0; c < 16; ++c) {
      const uint32_t pixel = studio ? MovieStudioPixel(tables, ys[c], cbs[c >> 1], crs[c >> 1])
                                    : MovieFullRangePixel(tables, ys[c], cbs[c >> 1], crs[c >> 1]);
      if (target.doubleWidth) {
        std::memcpy(row + c * 4, &pixel, 4);
      } else {
        const uint16_t p16 = uint16_t(pixel);
        std::memcpy(row + c * 2, &p16, 2);
      }
    }
  }
}

namespace {
// LSB-first bits over one record; reading past its end marks it damaged.
struct LsbBits {
  const uint8_t* data;
  size_t bytes;
  size_t bit = 0;
  bool overrun = false;
  // Bytes past the end read as zero, so looking ahead near the end stays inside the record and
  // raises no error; only Take sets overrun.
  uint32_t Peek8() const {
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
      const size_t byte = bit / 8 + size_t(i);
      if (byte < bytes) v |= uint32_t(data[byte]) << (8 * i);
    }
    return (v >> (bit & 7)) & 0xFF;
  }
  // n must not exceed 8, the width of Peek8. Ending exactly on the last bit is no overrun, and
  // once set the mark stays.
  uint32_t Take(int n) {
    const uint32_t v = Peek8() & ((1u << n) - 1);
    bit += size_t(n);
    if (bit > bytes * 8) overrun = true;
    return v;
  }
};

bool DecodeKind3Block(LsbBits& bits, const int32_t quant[64], int32_t coefficients[64]) {
  std::memset(coefficients, 0, 64 * sizeof(int32_t));
  coefficients[0] = ZqWrapMul(int8_t(uint8_t(bits.Take(8))), quant[0]);
  int position = 1;
  // There is no end-of-block code, so trailing zeros must be coded until position reaches 64.
  // After a lone DC the byte 0xFD does it: a run of 31 * 2 + 1 = 63.
  while (position < 64) {
    const uint32_t v = bits.Peek8();
    if (bits.overrun) return false;
    int zeros = 0, level = 0;
    bool hasLevel = false;
    if (!(v & 1)) {
      bits.Take(3);
      switch ((v >> 1) & 3) {
        case 0: zeros = 1; break;                        // 000
        case 2: zeros = 2; break;                        // 001
        case 1: level = 1; hasLevel = true; break;       // 010
        default: level = -1; hasLevel = true; break;     // 011
      }
    } else if (!(v & 2)) {
      bits.Take(8);
      zeros = int((v >> 3) * 2 + ((v >> 2) & 1));
    } else {
      bits.Take(8);
      const int l6 = int(v >> 2);
      // 63 would mean -1, which has its own three-bit code, so it is free to be the escape. Other
      // values from 32 up are negative: 40 is -24.
      if (l6 == 63)
        level = int8_t(uint8_t(bits.Take(8)));
      else
        level = l6 >= 32 ? l6 - 64 : l6;
      hasLevel = true;
    }
    if (bits.overrun) return false;
    if (hasLevel) {
      const int index = ZqZigzag[position];
      coefficients[index] = ZqWrapMul(level, quant[index]);
      ++position;
    } else {
      // A run may end exactly at 64. A run of length zero moves nothing but still uses eight bits,
      // so the loop ends when the record runs out.
      if (zeros > 64 - position) return false;  // a run past the last position
      position += zeros;
    }
  }
  return true;
}

void FlatMacroblock(ZqMacroblock& mb, const int32_t y[4], int32_t cb, int32_t cr, int32_t dcQuant) {
  // Rounds before halving, unlike ZqIdct: at quality 50 dcQuant is 8192 * 19 = 155648, so v = 10
  // gives 24, then 12, where a coded block gives 11.
  auto sample = [dcQuant](int32_t v) { return int32_t((int64_t(v) * dcQuant + 32768) >> 16) >> 1; };
  for (int q = 0; q < 4; ++q) {
    const int32_t s = sample(y[q]);
    const int ox = (q & 1) * 8, oy = (q >> 1) * 8;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) mb.y[(oy + r) * 16 + ox + c] = s;
  }
  std::fill(mb.cb, mb.cb + 64, sample(cb));
  std::fill(mb.cr, mb.cr + 64, sample(cr));
}
}  // namespace

MovieDecodeResult ZqDecodeKind3(const uint8_t* body, size_t size, const MovieColourTables& tables,
                                const MovieFrameTarget& target) {
  if (size < 8) return MovieDecodeDamaged;
  const int32_t width = int16_t(body[0] | body[1] << 8), height = int16_t(body[2] | body[3] << 8);
  if (width <= 0 || height <= 0 || width % 16 || height % 16 || width > ZqMaxDimension || height > ZqMaxDimension)
    return MovieDecodeDamaged;
  int32_t quant[64];
  ZqBuildKind3Quant(body[4], quant);
  ZqMacroblock mb;
  int32_t coefficients[64];
  size_t p = 8;
  for (int32_t my = 0; my < height; my += 16)
    for (int32_t mx = 0; mx < width; mx += 16) {
      if (p >= size) return MovieDecodeDamaged;
      const size_t length = body[p];
      // p < size was checked just above, so the subtraction cannot wrap.
      if (length > size - p - 1) return MovieDecodeDamaged;
      const uint8_t* record = body + p + 1;
      if (length >= 13) {
        LsbBits bits{record, length};
        for (int b = 0; b < 6; ++b) {
          if (!DecodeKind3Block(bits, quant, coefficients)) return MovieDecodeDamaged;
          if (b < 4)
            ZqIdct(coefficients, mb.y + (b >> 1) * 128 + (b & 1) * 8, 16);
          else
            ZqIdct(coefficients, b == 4 ? mb.cb : mb.cr, 8);
        }
        ZqStoreMacroblock(mb, tables, false, target, mx, my);
      } else if (length == 3 || length == 6 || length == 12) {
        // A coded block takes at least a DC byte and one run byte, so six of them in 12 bytes can
        // hold nothing but DCs, at the even offsets. Such a record is therefore read as flat.
        const int step = length == 12 ? 2 : 1;
        int32_t y[4];
        int32_t cb, cr;
        if (length == 3) {
          y[0] = y[1] = y[2] = y[3] = int8_t(record[0]);
          cb = int8_t(record[1]);
          cr = int8_t(record[2]);
        } else {
          for (int q = 0; q < 4; ++q) y[q] = int8_t(record[q * step]);
          cb = int8_t(record[4 * step]);
          cr = int8_t(record[5 * step]);
        }
        FlatMacroblock(mb, y, cb, cr, quant[0]);
        ZqStoreMacroblock(mb, tables, false, target, mx, my);
      }
      p += length + 1;
    }
  return MovieDecodeDone;
}
