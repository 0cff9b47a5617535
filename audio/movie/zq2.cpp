// Kind-4 frames (layout in zq2.h), every code checked against the end of
// the stream, every run against the block and every copy against the frame.
#include "audio/movie/zq2.h"

#include <cstring>
#include <mutex>

#include "audio/movie/zq_dct.h"

// Reads the header only: false when the sizes are not usable.
static bool Zq2ReadHeader(const uint8_t* body, size_t size, Zq2FrameInfo* info);

// MPEG-1 dct_coeff_next (without the sign bit): end of block is 10, the
// escape 000001.
const Zq2Code Zq2CoefficientCodes[] = {
    {"11", 0, 1}, {"011", 1, 1}, {"0100", 0, 2}, {"0101", 2, 1}, {"00101", 0, 3}, {"00111", 3, 1},
    {"00110", 4, 1}, {"000110", 1, 2}, {"000111", 5, 1}, {"000101", 6, 1}, {"000100", 7, 1},
    {"0000110", 0, 4}, {"0000100", 2, 2}, {"0000111", 8, 1}, {"0000101", 9, 1}, {"00100110", 0, 5},
    {"00100001", 0, 6}, {"00100101", 1, 3}, {"00100100", 3, 2}, {"00100111", 10, 1}, {"00100011", 11, 1},
    {"00100010", 12, 1}, {"00100000", 13, 1}, {"0000001010", 0, 7}, {"0000001100", 1, 4},
    {"0000001011", 2, 3}, {"0000001111", 4, 2}, {"0000001001", 5, 2}, {"0000001110", 14, 1},
    {"0000001101", 15, 1}, {"0000001000", 16, 1}, {"000000011101", 0, 8}, {"000000011000", 0, 9},
    {"000000010011", 0, 10}, {"000000010000", 0, 11}, {"000000011011", 1, 5}, {"000000010100", 2, 4},
    {"000000011100", 3, 3}, {"000000010010", 4, 3}, {"000000011110", 6, 2}, {"000000010101", 7, 2},
    {"000000010001", 8, 2}, {"000000011111", 17, 1}, {"000000011010", 18, 1}, {"000000011001", 19, 1},
    {"000000010111", 20, 1}, {"000000010110", 21, 1}, {"0000000011010", 0, 12}, {"0000000011001", 0, 13},
    {"0000000011000", 0, 14}, {"0000000010111", 0, 15}, {"0000000010110", 1, 6}, {"0000000010101", 1, 7},
    {"0000000010100", 2, 5}, {"0000000010011", 3, 4}, {"0000000010010", 5, 3}, {"0000000010001", 9, 2},
    {"0000000010000", 10, 2}, {"0000000011111", 22, 1}, {"0000000011110", 23, 1}, {"0000000011101", 24, 1},
    {"0000000011100", 25, 1}, {"0000000011011", 26, 1}, {"00000000011111", 0, 16}, {"00000000011110", 0, 17},
    {"00000000011101", 0, 18}, {"00000000011100", 0, 19}, {"00000000011011", 0, 20}, {"00000000011010", 0, 21},
    {"00000000011001", 0, 22}, {"00000000011000", 0, 23}, {"00000000010111", 0, 24}, {"00000000010110", 0, 25},
    {"00000000010101", 0, 26}, {"00000000010100", 0, 27}, {"00000000010011", 0, 28}, {"00000000010010", 0, 29},
    {"00000000010001", 0, 30}, {"00000000010000", 0, 31}, {"000000000011000", 0, 32}, {"000000000010111", 0, 33},
    {"000000000010110", 0, 34}, {"000000000010101", 0, 35}, {"000000000010100", 0, 36},
    {"000000000010011", 0, 37}, {"000000000010010", 0, 38}, {"000000000010001", 0, 39},
    {"000000000010000", 0, 40}, {"000000000011111", 1, 8}, {"000000000011110", 1, 9},
    {"000000000011101", 1, 10}, {"000000000011100", 1, 11}, {"000000000011011", 1, 12},
    {"000000000011010", 1, 13}, {"000000000011001", 1, 14}, {"0000000000010011", 1, 15},
    {"0000000000010010", 1, 16}, {"0000000000010001", 1, 17}, {"0000000000010000", 1, 18},
    {"0000000000010100", 6, 3}, {"0000000000011010", 11, 2}, {"0000000000011001", 12, 2},
    {"0000000000011000", 13, 2}, {"0000000000010111", 14, 2}, {"0000000000010110", 15, 2},
    {"0000000000010101", 16, 2}, {"0000000000011111", 27, 1}, {"0000000000011110", 28, 1},
    {"0000000000011101", 29, 1}, {"0000000000011100", 30, 1}, {"0000000000011011", 31, 1},
};
const int Zq2CoefficientCodeCount = int(sizeof(Zq2CoefficientCodes) / sizeof(Zq2CoefficientCodes[0]));

// The position in each array is the number of difference bits that follow the code: luma "101", at
// position 3, is followed by three bits. No code may be longer than 8 bits, because Fill8 spreads
// them over a 256-entry table.
const char* const Zq2LumaDcCodes[9] = {"100", "00", "01", "101", "110", "1110", "11110", "111110", "1111110"};
const char* const Zq2ChromaDcCodes[9] = {"00",    "01",     "10",      "110",     "1110",
                                         "11110", "111110", "1111110", "11111110"};

namespace {
// Lookup by the next 16 bits: length << 16 | run << 8 | level, with the
// kinds below in place of a level.
enum : uint32_t { KindEnd = 0x1000000, KindEscape = 0x2000000, KindStop = 0x4000000 };
// Indexing by a fixed number of upcoming bits finds a code of any length in one step; the stored
// length then tells how many of those bits to use up.
struct CodeTables {
  uint32_t coefficient[65536];
  uint8_t lumaSize[256], lumaLength[256];
  uint8_t chromaSize[256], chromaLength[256];
};

// The length is returned separately because leading zeros vanish from the number: "0100" and "100"
// both give 4.
uint32_t Pattern(const char* bits, int* length) {
  uint32_t v = 0;
  *length = int(std::strlen(bits));
  for (int i = 0; i < *length; ++i) v = v << 1 | uint32_t(bits[i] - '0');
  return v;
}

// Writes the value to every index that begins with the code. "011" is 3 in 3 bits, so it fills
// 0x6000 to 0x7FFF; with run 1 and level 1 each entry is 0x00030101. No code begins another, so
// these ranges do not overlap.
void Fill16(uint32_t* table, const char* bits, uint32_t value) {
  int n;
  const uint32_t p = Pattern(bits, &n);
  for (uint32_t rest = 0; rest < (1u << (16 - n)); ++rest) table[(p << (16 - n)) | rest] = value | uint32_t(n) << 16;
}

// The same spreading over 8 bits: luma "100" fills 0x80 to 0x9F with size 0 and length 3.
void Fill8(uint8_t* sizes, uint8_t* lengths, const char* bits, uint8_t size) {
  int n;
  const uint32_t p = Pattern(bits, &n);
  for (uint32_t rest = 0; rest < (1u << (8 - n)); ++rest) {
    sizes[(p << (8 - n)) | rest] = size;
    lengths[(p << (8 - n)) | rest] = uint8_t(n);
  }
}

// Built on the first call, which the language makes safe across threads, then only read and kept
// until the program ends.
const CodeTables& Tables() {
  static CodeTables* tables = [] {
    auto* t = new CodeTables;
    // Twelve leading zeros end the block without using a bit.
    for (uint32_t i = 0; i < 65536; ++i) t->coefficient[i] = KindStop;
    for (int i = 0; i < Zq2CoefficientCodeCount; ++i)
      Fill16(t->coefficient, Zq2CoefficientCodes[i].bits,
             uint32_t(Zq2CoefficientCodes[i].run) << 8 | Zq2CoefficientCodes[i].level);
    // The kind flags lie above the length byte, so this entry is 0x01020000 and its length still
    // reads as 2.
    Fill16(t->coefficient, "10", KindEnd);
    Fill16(t->coefficient, "000001", KindEscape);
    // Seven (eight) one bits are no size code: size 0, nothing used.
    std::memset(t->lumaSize, 0, 256);
    std::memset(t->lumaLength, 0, 256);
    std::memset(t->chromaSize, 0, 256);
    std::memset(t->chromaLength, 0, 256);
    for (int s = 0; s <= 8; ++s) {
      Fill8(t->lumaSize, t->lumaLength, Zq2LumaDcCodes[s], uint8_t(s));
      Fill8(t->chromaSize, t->chromaLength, Zq2ChromaDcCodes[s], uint8_t(s));
    }
    return t;
  }();
  return *tables;
}

// MSB-first bits of 32-bit little-endian words; past the end reads zeros
// and marks the stream short.
struct WordBits {
  const uint8_t* data;
  size_t bytes;
  uint64_t bit = 0;
  bool overrun = false;
  // Byte 0 of the stream comes from data[3] and byte 5 from data[6]. If the data ends inside a
  // word, the missing bytes are the ones read first, as zeros.
  uint32_t ByteAt(size_t i) const {
    // Byte i of the stream in reading order: word i / 4, from its top byte.
    const size_t b = (i & ~size_t(3)) + (3 - (i & 3));
    return b < bytes ? data[b] : 0;
  }
  // Up to 7 bits are shifted out of the 32 gathered, leaving at least 25, which covers the limit
  // of 24. n must not be 0, since that would shift by 32; Take handles that case itself.
  uint32_t Peek(int n) const {  // n <= 24
    const size_t byte = size_t(bit >> 3);
    uint32_t v = ByteAt(byte) << 24 | ByteAt(byte + 1) << 16 | ByteAt(byte + 2) << 8 | ByteAt(byte + 3);
    v <<= (bit & 7);
    return v >> (32 - n);
  }
  // Only using bits up can set overrun, and it is never cleared. Peek may therefore look 16 bits
  // ahead near the end of a good stream without failing it.
  void Skip(int n) {
    bit += uint64_t(n);
    if (bit > uint64_t(bytes) * 8) overrun = true;
  }
  uint32_t Take(int n) {
    if (n == 0) return 0;
    const uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
};

// Decodes one 8 x 8 block into c, already multiplied by quant: first the DC difference, then run
// and level pairs until an end code. The predictor is read and updated, so blocks must be decoded
// in stream order.
bool DecodeBlock(WordBits& bits, const int32_t quant[64], bool chroma, int32_t& predictor, int32_t c[64]) {
  const CodeTables& t = Tables();
  std::memset(c, 0, 64 * sizeof(int32_t));
  const uint32_t p8 = bits.Peek(8);
  const int size = chroma ? t.chromaSize[p8] : t.lumaSize[p8];
  bits.Skip(chroma ? t.chromaLength[p8] : t.lumaLength[p8]);
  if (size > 0) {
    const int32_t v = int32_t(bits.Take(size));
    // A leading 0 bit marks a negative difference: with size 3, bits 101 give 5, while 010 gives 2
    // - 7 = -5.
    const int32_t difference = (v >> (size - 1)) & 1 ? v : v - ((1 << size) - 1);
    // Added as unsigned so that overflow wraps instead of being undefined.
    predictor = int32_t(uint32_t(predictor) + uint32_t(difference));
  }
  c[0] = ZqWrapMul(predictor, quant[0]);
  int position = 0;
  for (;;) {
    if (bits.overrun) return false;
    const uint32_t e = t.coefficient[bits.Peek(16)];
    // Leaves before Skip, so the zeros stay in the stream and the next block's DC code starts with
    // them.
    if (e & KindStop) break;
    bits.Skip(int((e >> 16) & 0xFF));
    if (e & KindEnd) break;
    int run, level;
    if (e & KindEscape) {
      run = int(bits.Take(6));
      // An 8-bit level covers -127 to 127; the values 0 and 0x80 announce a second byte for larger
      // ones. 0xFE gives -2, 0 then 200 gives 200, and 0x80 then 56 gives -200.
      const int first = int(bits.Take(8));
      if (first == 0)
        level = int(bits.Take(8));
      else if (first == 0x80)
        level = int(bits.Take(8)) - 256;
      else
        level = first > 0x80 ? first - 256 : first;
    } else {
      run = int((e >> 8) & 0xFF);
      level = int(e & 0xFF);
      if (bits.Take(1)) level = -level;
    }
    // The run counts the zeros skipped, and the 1 steps onto the coefficient itself. Starting from
    // 0, a run of 0 lands on position 1, so the DC value in c[0] is never overwritten.
    position += run + 1;
    if (position > 63) return false;  // a run past the end of the block
    const int index = ZqZigzag[position];
    c[index] = ZqWrapMul(level, quant[index]);
  }
  // Zeros read past the end look like a stop code, so a cut-off stream can leave the loop as if
  // the block were complete; the flag tells the two apart.
  return !bits.overrun;
}
}  // namespace

bool Zq2ReadHeader(const uint8_t* body, size_t size, Zq2FrameInfo* info) {
  if (size < 8) return false;
  // Sizes are taken as signed 16-bit values, so 0x8000 and above turn negative and fail the test
  // below. With 8 bytes or more, info is filled in even when the result is false.
  info->width = int16_t(body[0] | body[1] << 8);
  info->height = int16_t(body[2] | body[3] << 8);
  info->quality = body[4];
  info->allCoded = body[7] & 1;
  info->studioRange = (body[7] >> 1) & 1;
  return info->width > 0 && info->height > 0 && info->width % 16 == 0 && info->height % 16 == 0 &&
         info->width <= ZqMaxDimension && info->height <= ZqMaxDimension;
}

// Walks the frame in 16 x 16 macroblocks, row by row, each either copied from target.back or
// decoded from six blocks. Nothing marks where a macroblock starts in the stream, so the bits of
// each one must be used up exactly, even when it is not drawn. Damage found midway leaves the
// earlier macroblocks in target.front.
MovieDecodeResult Zq2DecodeFrame(const uint8_t* body, size_t size, const MovieColourTables& tables,
                                 const MovieFrameTarget& target, Zq2FrameInfo* info) {
  if (!Zq2ReadHeader(body, size, info)) return MovieDecodeDamaged;
  int32_t quant[64];
  ZqBuildKind4Quant(info->quality, quant);
  // One DC predictor each for luma, cb and cr. They run on through the whole frame, and copied
  // macroblocks leave them unchanged.
  int32_t predictors[3] = {0, 0, 0};
  WordBits bits{body + 8, size - 8};
  ZqMacroblock mb;
  int32_t c[64];
  const int bytes = target.doubleWidth ? 4 : 2;
  // Copies stay inside the part of the frame both pictures hold.
  const int32_t areaWidth = info->width < target.width ? info->width : target.width;
  const int32_t areaHeight = info->height < target.height ? info->height : target.height;
  for (int32_t y = 0; y < info->height; y += 16)
    for (int32_t x = 0; x < info->width; x += 16) {
      // When allCoded is set no flag bit is present, and the short circuit avoids taking one.
      if (!info->allCoded && bits.Take(1)) {
        bits.Skip(1);
        const int32_t X = int32_t(bits.Take(4)), Y = int32_t(bits.Take(4));
        if (bits.overrun) return MovieDecodeDamaged;
        // Four-bit two's complement: 7 stays 7, 8 becomes -8 and 15 becomes -1. The offset is
        // subtracted below, so X = 3 at x = 32 copies from column 29.
        const int32_t dx = X < 8 ? X : X - 16, dy = Y < 8 ? Y : Y - 16;
        const int32_t sx = x - dx, sy = y - dy;
        // A macroblock that does not fit wholly in the shared area is left as it is in
        // target.front. This comes before the source check, so its vector cannot fail the frame.
        if (x + 16 > areaWidth || y + 16 > areaHeight) continue;
        if (sx < 0 || sy < 0 || sx + 16 > areaWidth || sy + 16 > areaHeight || !target.back)
          return MovieDecodeDamaged;
        for (int r = 0; r < 16; ++r)
          std::memcpy(target.front + size_t(y + r) * size_t(target.pitch) + size_t(x) * bytes,
                      target.back + size_t(sy + r) * size_t(target.pitch) + size_t(sx) * bytes, size_t(16 * bytes));
        continue;
      }
      for (int b = 0; b < 6; ++b) {
        // Blocks 0 to 3 are luma and share predictor 0; blocks 4 and 5 use 1 and 2.
        int32_t& predictor = predictors[b < 4 ? 0 : b - 3];
        if (!DecodeBlock(bits, quant, b >= 4, predictor, c)) return MovieDecodeDamaged;
        // The luma plane is 16 values wide, so the four blocks start at 0, 8, 128 and 136; 128 is
        // eight rows down.
        if (b < 4)
          ZqIdct(c, mb.y + (b >> 1) * 128 + (b & 1) * 8, 16);
        else
          ZqIdct(c, b == 4 ? mb.cb : mb.cr, 8);
      }
      // Reached only once all six blocks have decoded, so a damaged macroblock is never drawn in
      // part.
      ZqStoreMacroblock(mb, tables, info->studioRange != 0, target, x, y);
    }
  return MovieDecodeDone;
}
