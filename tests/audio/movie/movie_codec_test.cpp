// The codec's building blocks on the worked examples of the format: the
// audio header records, the byte-code expander, palette and vector frames,
// the transform and quantisation tables, the kind-3 and kind-4 codes, the
// colour tables and the sound decoders; and damaged data refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "audio/movie/byte_code.h"
#include "audio/movie/movie_audio.h"
#include "audio/movie/movie_colour.h"
#include "audio/movie/movie_format.h"
#include "audio/movie/vq_frames.h"
#include "audio/movie/zq2.h"
#include "audio/movie/zq_dct.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(MovieFormat, TagsAndSoundDecision) {
  struct Case {
    const char* tag;
    MovieTag kind;
    bool startsSound;
  };
  for (const Case& c : {Case{"SCHl", MovieTag::AudioHeader, true}, Case{"lHCS", MovieTag::AudioHeader, false},
                        Case{"1SNh", MovieTag::AudioHeader, true}, Case{"SEAD", MovieTag::AudioHeaderFixed, true},
                        Case{"SNDC", MovieTag::AudioData, false}, Case{"SEND", MovieTag::End, false},
                        Case{"lLCS", MovieTag::Ignored, false}, Case{"TGVk", MovieTag::Video1, false},
                        Case{"fVGT", MovieTag::Video2, false}, Case{"pQGT", MovieTag::Video3, false},
                        Case{"ZQ2f", MovieTag::Video4, false}, Case{"schl", MovieTag::Unknown, false}}) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(MovieClassifyTag(reinterpret_cast<const uint8_t*>(c.tag)), c.kind);
    EXPECT_EQ(MovieTagStartsSound(reinterpret_cast<const uint8_t*>(c.tag)), c.startsSound);
  }
}

TEST(MovieFormat, AudioHeaderRecords) {
  MovieAudioFormat f;
  // Four skipped bytes, an empty first list, channels 2, rate 0x5622.
  const Bytes body = {0, 0, 0, 0, 0xFD, 0x82, 1, 2, 0x84, 2, 0x56, 0x22, 0x8A};
  ASSERT_TRUE(MovieParseAudioHeader(body.data(), body.size(), &f));
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.sampleRate, 22050);
  EXPECT_EQ(f.codec, 0);
  EXPECT_EQ(f.sampleBits, 16);
  // Values are sign-extended below four bytes: 0xAC44 is negative, the
  // three bytes 00 AC 44 are 44100; a first list is skipped whatever its tags.
  const Bytes signedRate = {1, 2, 3, 4, 0x84, 1, 7, 0xFD, 0x84, 2, 0xAC, 0x44, 0x81, 1, 0x80, 0x83, 0, 0x8A};
  ASSERT_TRUE(MovieParseAudioHeader(signedRate.data(), signedRate.size(), &f));
  EXPECT_EQ(f.sampleRate, -21436);
  EXPECT_EQ(f.sampleBits, -128);
  EXPECT_EQ(f.codec, 0);
  const Bytes rate44 = {0, 0, 0, 0, 0xFD, 0x84, 3, 0x00, 0xAC, 0x44, 0x8A};
  ASSERT_TRUE(MovieParseAudioHeader(rate44.data(), rate44.size(), &f));
  EXPECT_EQ(f.sampleRate, 44100);
  // Lists that do not reach their markers inside the body are refused.
  for (const Bytes& bad : {Bytes{0, 0, 0, 0, 0x10, 9, 1}, Bytes{0, 0, 0, 0, 0xFD, 0x82, 1, 2},
                           Bytes{0, 0, 0, 0, 0xFD, 0x84, 9, 1, 2, 0x8A}, Bytes{0, 0, 0}}) {
    EXPECT_FALSE(MovieParseAudioHeader(bad.data(), bad.size(), &f));
  }
}

// ---- Byte code.

TEST(ByteCode, WorkedExamples) {
  uint8_t out[64] = {};
  // Size 5; 0xFD copies one literal and ends; the bytes after it stay unread.
  const Bytes end = {0x00, 0x00, 0x00, 0x00, 0x05, 0xFD, 'a', 'b', 'c'};
  EXPECT_EQ(ByteCodeExpand(end.data(), end.size(), out, sizeof out, 1), 5);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[1], 0);
  // 0xE0 copies four literals, 00 00 then runs 3 bytes from 1 back; the
  // header's eighth byte is never written.
  const Bytes run = {0x00, 0x00, 0x00, 0x00, 0x08, 0xE0, 'A', 'A', 'A', 'A', 0x00, 0x00, 0xFC};
  std::memset(out, 0, sizeof out);
  EXPECT_EQ(ByteCodeExpand(run.data(), run.size(), out, sizeof out, 1), 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 8), std::string("AAAAAAA") + '\0');
  // The 3-byte field behind a flag with bit 0 set moves the size on.
  const Bytes flagged = {0x01, 0x00, 9, 9, 9, 0x00, 0x00, 0x02, 0xFE, 'x', 'y'};
  EXPECT_EQ(ByteCodeExpand(flagged.data(), flagged.size(), out, sizeof out, 0), 2);
  EXPECT_EQ(ByteCodeExpand(flagged.data(), flagged.size(), out, sizeof out, 1), 2);
  EXPECT_EQ(out[0], 'x');
  EXPECT_EQ(out[1], 'y');
  // Only the header without expand: nothing written.
  std::memset(out, 0x55, sizeof out);
  EXPECT_EQ(ByteCodeExpand(run.data(), run.size(), out, sizeof out, 0), 8);
  EXPECT_EQ(out[0], 0x55);
  EXPECT_EQ(ByteCodeExpand(nullptr, 0, out, sizeof out, 1), 0);
}

TEST(ByteCode, OneByteRepeatsThroughAShortDistance) {
  // After one output byte 0x41, 00 00 copies 3 bytes from 1 back: four 0x41.
  const Bytes s = {0, 0, 0, 0, 4, 0x01, 0x00, 0x41, 0xFC};  // 0x01: 1 literal, run 3, distance 1
  uint8_t out[8] = {};
  EXPECT_EQ(ByteCodeExpand(s.data(), s.size(), out, sizeof out, 1), 4);
  EXPECT_EQ(std::memcmp(out, "AAAA", 4), 0);
  // 0xFB carries 112 literals.
  Bytes big = {0, 0, 0, 0, 112, 0xFB};
  for (int i = 0; i < 112; ++i) big.push_back(uint8_t(i));
  big.push_back(0xFC);
  std::vector<uint8_t> wide(112);
  EXPECT_EQ(ByteCodeExpand(big.data(), big.size(), wide.data(), wide.size(), 1), 112);
  EXPECT_EQ(wide[111], 111);
}

TEST(ByteCode, DamagedStreamsStopInsideTheirBuffers) {
  uint8_t out[8];
  const Bytes cases[] = {
      {0, 0, 0, 0, 4, 0x00, 0x00, 0xFC},              // a distance before the first byte
      {0, 0, 0, 0, 4, 0xE1, 1, 2, 3, 4, 5, 6, 7, 8, 0xFD, 9},  // more than the destination
      {0, 0, 0, 0, 4, 0xE0, 1, 2},                     // literals past the end of the stream
      {0, 0, 0, 0, 4, 0xE0, 1, 2, 3, 4},               // no end command
      {0, 0, 0, 0, 4, 0xC0, 0},                        // a command cut short
      {0, 0},                                          // no size
  };
  for (const Bytes& c : cases) EXPECT_EQ(ByteCodeExpand(c.data(), c.size(), out, sizeof out, 1), ByteCodeDamaged);
}

// ---- Palette and vector frames.

Bytes KeyFrame(int w, int h, const std::vector<std::array<uint8_t, 3>>& palette, const Bytes& pixels) {
  Bytes b = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, uint8_t(palette.size()), 0, 0, 0, 0, 0};
  for (auto& p : palette) b.insert(b.end(), p.begin(), p.end());
  b.insert(b.end(), {0, 0, uint8_t(pixels.size() >> 16), uint8_t(pixels.size() >> 8), uint8_t(pixels.size())});
  for (size_t i = 0; i < pixels.size(); i += 4) {
    b.push_back(0xE0);
    b.insert(b.end(), pixels.begin() + long(i), pixels.begin() + long(i + 4));
  }
  b.push_back(0xFC);
  return b;
}

TEST(VqFrames, PaletteBrightnessAndEmptyPalette) {
  MovieVqState s;
  const Bytes key = KeyFrame(8, 4, {{200, 100, 0}}, Bytes(32, 0));
  ASSERT_EQ(MovieReadPaletteHeader(&s, key.data(), key.size(), 150), MovieDecodeDone);
  EXPECT_EQ(s.rgbPalette[0][0], 255);
  EXPECT_EQ(s.rgbPalette[0][1], 150);
  EXPECT_EQ(s.rgbPalette[0][2], 0);
  // A frame without palette entries keeps the earlier ones; its picture
  // follows the header at once.
  const Bytes bare = KeyFrame(8, 4, {}, Bytes(32, 0));
  ASSERT_EQ(MovieReadPaletteHeader(&s, bare.data(), bare.size(), 100), MovieDecodeDone);
  ASSERT_EQ(MovieDecodeKeyFrame(&s, bare.data(), bare.size()), MovieDecodeDone);
  EXPECT_EQ(s.rgbPalette[0][0], 255);
}

// A kind-2 body from its parts.
Bytes VqFrame(const std::vector<std::pair<int, int>>& vectors, const std::vector<Bytes>& raw,
              const std::vector<Bytes>& quads, int bits, const std::vector<uint32_t>& indices) {
  Bytes b = {uint8_t(vectors.size()), 0, uint8_t(raw.size()), 0, uint8_t(quads.size()), 0, uint8_t(bits), 0, 0, 0, 0, 0};
  const size_t vectorBytes = ((20 * vectors.size() + 31) / 8) & ~size_t(3);
  Bytes area(vectorBytes + 4, 0);
  for (size_t i = 0; i < 2 * vectors.size(); ++i) {
    const uint32_t v = uint32_t(i & 1 ? vectors[i / 2].second : vectors[i / 2].first) & 0x3FF;
    for (int k = 0; k < 10; ++k)
      if (v >> k & 1) area[(10 * i + size_t(k)) / 8] |= uint8_t(1 << ((10 * i + size_t(k)) % 8));
  }
  b.insert(b.end(), area.begin(), area.begin() + long(vectorBytes));
  for (auto& r : raw) b.insert(b.end(), r.begin(), r.end());
  for (auto& q : quads) b.insert(b.end(), q.begin(), q.end());
  Bytes packed((indices.size() * size_t(bits) + 7) / 8 + 1, 0);
  for (size_t i = 0; i < indices.size(); ++i)
    for (int k = 0; k < bits; ++k)
      if (indices[i] >> k & 1) packed[(i * size_t(bits) + size_t(k)) / 8] |= uint8_t(1 << ((i * size_t(bits) + size_t(k)) % 8));
  b.insert(b.end(), packed.begin(), packed.end());
  return b;
}

struct VqFixture {
  MovieVqState s;
  // An 8 x 4 key picture: left block 1..16, right block 17..32.
  VqFixture() {
    Bytes pixels(32);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) pixels[size_t(y * 8 + x)] = uint8_t(x < 4 ? 1 + y * 4 + x : 17 + y * 4 + x - 4);
    const Bytes key = KeyFrame(8, 4, {{0, 0, 0}}, pixels);
    EXPECT_EQ(MovieReadPaletteHeader(&s, key.data(), key.size(), 100), MovieDecodeDone);
    EXPECT_EQ(MovieDecodeKeyFrame(&s, key.data(), key.size()), MovieDecodeDone);
  }
  uint8_t At(int x, int y) const { return s.pictureA[size_t(y * 8 + x)]; }
};

TEST(VqFrames, MotionCopiesAndCodebookBlocks) {
  VqFixture f;
  // Block 0 from the codebook (index 2 = first raw block with 2 vectors),
  // block 1 by vector (-4, 0): the block to its left in the old picture.
  Bytes raw(16, 99);
  const Bytes body = VqFrame({{0, 0}, {-4, 0}}, {raw}, {}, 2, {2, 1});
  ASSERT_EQ(MovieDecodeVqFrame(&f.s, body.data(), body.size()), MovieDecodeDone);
  EXPECT_EQ(f.At(0, 0), 99);
  EXPECT_EQ(f.At(4, 0), 1);
  EXPECT_EQ(f.At(7, 3), 16);
  // Vector (0, 0) keeps the block as it was.
  const Bytes still = VqFrame({{0, 0}}, {}, {}, 1, {0, 0});
  ASSERT_EQ(MovieDecodeVqFrame(&f.s, still.data(), still.size()), MovieDecodeDone);
  EXPECT_EQ(f.At(0, 0), 99);
  EXPECT_EQ(f.At(4, 0), 1);
}

TEST(VqFrames, FourColourSelectorAndVectorlessFrames) {
  VqFixture f;
  // Selector 0x00000001: pixel 15 takes c1, the rest c0; without vectors
  // index 0 is the first raw block.
  const Bytes quad = {10, 11, 12, 13, 1, 0, 0, 0};
  const Bytes body = VqFrame({}, {Bytes(16, 5)}, {quad}, 1, {1, 0});
  ASSERT_EQ(MovieDecodeVqFrame(&f.s, body.data(), body.size()), MovieDecodeDone);
  EXPECT_EQ(f.At(0, 0), 10);
  EXPECT_EQ(f.At(2, 3), 10);
  EXPECT_EQ(f.At(3, 3), 11);
  EXPECT_EQ(f.At(4, 0), 5);
}

TEST(VqFrames, DamagedFramesAreRefused) {
  const struct {
    const char* what;
    Bytes body;
  } cases[] = {
      {"index beyond the codebook", VqFrame({}, {Bytes(16, 5)}, {}, 2, {1, 0})},
      {"vector out of the picture", VqFrame({{0, -1}}, {}, {}, 1, {0, 0})},
      {"vector past the right edge", VqFrame({{1, 0}}, {}, {}, 1, {0, 0})},
      {"indices cut short", Bytes{0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 0, 0}},
      {"index bits above 12", VqFrame({}, {Bytes(16, 5)}, {}, 13, {0, 0})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VqFixture f;
    EXPECT_EQ(MovieDecodeVqFrame(&f.s, c.body.data(), c.body.size()), MovieDecodeDamaged);
  }
  // Before any key frame a vector frame is ignored.
  MovieVqState empty;
  const Bytes body = VqFrame({}, {Bytes(16, 5)}, {}, 1, {0, 0});
  EXPECT_EQ(MovieDecodeVqFrame(&empty, body.data(), body.size()), MovieDecodeDone);
  EXPECT_FALSE(empty.havePictures);
}

// ---- Transform and quantisation.

TEST(ZqTransform, DcOf800Gives50Everywhere) {
  int32_t c[64] = {};
  c[0] = 800 * 8192;
  int32_t out[64];
  ZqIdct(c, out, 8);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(out[i], 50) << i;
}

TEST(ZqTransform, MatchesHalfTheOrthonormalInverse) {
  // Random coefficient blocks: each sample within 1 of the exact value.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> level(-40, 40);
  for (int trial = 0; trial < 50; ++trial) {
    double F[64];
    int32_t c[64];
    for (int i = 0; i < 64; ++i) {
      const int l = (i < 20 || trial % 5 == 0) ? level(random) : 0;
      F[i] = l * 4.0;
      c[i] = int32_t(std::lround(F[i] * ZqAanFactor[i]));
      F[i] = double(c[i]) / ZqAanFactor[i];
    }
    int32_t out[64];
    ZqIdct(c, out, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        double s = 0;
        for (int v = 0; v < 8; ++v)
          for (int u = 0; u < 8; ++u)
            s += (u ? 0.5 : std::sqrt(0.125)) * (v ? 0.5 : std::sqrt(0.125)) * F[v * 8 + u] *
                 std::cos((2 * x + 1) * u * M_PI / 16) * std::cos((2 * y + 1) * v * M_PI / 16);
        EXPECT_NEAR(out[y * 8 + x], s / 2, 1.01) << trial << " " << x << "," << y;
      }
  }
}

TEST(ZqTransform, QuantisationTables) {
  int32_t d, e;
  ZqKind3Steps(100, &d, &e);
  EXPECT_EQ(d, 8);
  EXPECT_EQ(e, 2);
  ZqKind3Steps(0, &d, &e);
  EXPECT_EQ(d, 30);
  EXPECT_EQ(e, 30);
  int32_t q[64];
  ZqBuildKind3Quant(100, q);
  EXPECT_EQ(q[0], 8192 * 8);
  EXPECT_EQ(q[63], ZqAanFactor[63] * 10);
  ZqBuildKind4Quant(100, q);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(q[i], ZqAanFactor[i] * 8);
  // Quality 99: half the default weights for the AC terms, 8 at the DC;
  // the weight of (u, v) is row u, column v of the published matrix.
  ZqBuildKind4Quant(99, q);
  EXPECT_EQ(q[0], 65536);
  EXPECT_NEAR(q[1], ZqAanFactor[1] * 16 * 0.5, 1);       // (1, 0): row 1, column 0 = 16
  EXPECT_NEAR(q[7], ZqAanFactor[7] * 27 * 0.5, 1);    // (7, 0): row 7, column 0
  EXPECT_NEAR(q[56], ZqAanFactor[56] * 34 * 0.5, 1);  // (0, 7): row 0, column 7
}


// ---- Kind 3.

// LSB-first bit writer for hand-made records.
struct Bits {
  Bytes bytes;
  size_t bit = 0;
  void Put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i, ++bit) {
      if (bit / 8 >= bytes.size()) bytes.push_back(0);
      if (v >> i & 1) bytes[bit / 8] |= uint8_t(1 << (bit % 8));
    }
  }
};

struct Frame16 {
  int w, h;
  std::vector<uint8_t> front, back;
  Frame16(int width, int height) : w(width), h(height), front(size_t(width * height * 2), 0xAB), back(front) {}
  MovieFrameTarget Target() { return {front.data(), back.data(), w * 2, w, h, 0}; }
  uint16_t At(int x, int y) const {
    uint16_t p;
    std::memcpy(&p, &front[size_t(y * w + x) * 2], 2);
    return p;
  }
};

Bytes Kind3Body(int w, int h, int quality, const std::vector<Bytes>& records) {
  Bytes b = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), uint8_t(quality), 0, 0, 0};
  for (const Bytes& r : records) {
    b.push_back(uint8_t(r.size()));
    b.insert(b.end(), r.begin(), r.end());
  }
  return b;
}

MovieColourTables Tables565() {
  MovieColourTables t;
  MovieBuildColourTables(&t, MoviePixelFormat565(), 100, 0);
  return t;
}

TEST(Kind3, FlatAndSkippedMacroblocks) {
  const MovieColourTables t = Tables565();
  Frame16 f(32, 16);
  // Mid-grey from a flat 0, 0, 0; a record of length 4 leaves its area and
  // skips 5 bytes in all.
  const Bytes body = Kind3Body(32, 16, 100, {{0, 0, 0}, {1, 2, 3, 4}});
  ASSERT_EQ(ZqDecodeKind3(body.data(), body.size(), t, f.Target()), MovieDecodeDone);
  EXPECT_EQ(f.At(0, 0), uint16_t(MovieFullRangePixel(t, 0, 0, 0)));
  EXPECT_EQ(f.At(15, 15), f.At(0, 0));
  EXPECT_EQ(f.At(16, 0), 0xABAB);
}

TEST(Kind3, CoefficientCodes) {
  const MovieColourTables t = Tables565();
  // Block 0: DC 0x10 then 21 two-zero codes (positions 1..42), a +1 at 43,
  // and the 8-bit zero runs for the rest; blocks 1..5: DC 0 and one run of
  // 63 zeros (n = 31, odd).
  Bits bits;
  bits.Put(0x10, 8);
  for (int i = 0; i < 21; ++i) bits.Put(0b100, 3);
  bits.Put(0b010, 3);
  bits.Put(1 | 1 << 2 | 9 << 3, 8);  // 19 zeros: 44..62
  bits.Put(0b000, 3);                // 63
  for (int b = 1; b < 6; ++b) {
    bits.Put(0, 8);
    bits.Put(1 | 1 << 2 | 31 << 3, 8);
  }
  Frame16 f(16, 16);
  const Bytes body = Kind3Body(16, 16, 100, {bits.bytes});
  ASSERT_EQ(ZqDecodeKind3(body.data(), body.size(), t, f.Target()), MovieDecodeDone);
  EXPECT_NE(f.At(0, 0), 0xABAB);
  // A code that runs past position 63 or a record too short for its codes.
  Bits over;
  over.Put(0, 8);
  over.Put(1 | 31 << 3, 8);
  over.Put(1 | 1 << 3, 8);  // 62 + 2 zeros: past the end
  over.bytes.resize(13);
  Frame16 g(16, 16);
  const Bytes bad = Kind3Body(16, 16, 100, {over.bytes});
  EXPECT_EQ(ZqDecodeKind3(bad.data(), bad.size(), t, g.Target()), MovieDecodeDamaged);
  Bits shortRecord;
  shortRecord.Put(0, 8);
  shortRecord.bytes.resize(13);  // zeros: one-zero codes, 39 of them fit
  const Bytes cut = Kind3Body(16, 16, 100, {shortRecord.bytes});
  EXPECT_EQ(ZqDecodeKind3(cut.data(), cut.size(), t, g.Target()), MovieDecodeDamaged);
}

TEST(Kind3, LevelCodes) {
  // The 8-bit level form: bits 2..7 as a signed 6-bit number, 0b111111 the
  // escape to a signed byte. Decoded as the DC-free block of a macroblock
  // whose only AC level sits at scan position 1.
  const MovieColourTables t = Tables565();
  struct Case {
    uint32_t code;
    int bits;
    int level;
  };
  int32_t q[64];
  ZqBuildKind3Quant(100, q);
  for (const Case& c : {Case{3 | 1 << 2, 8, 1}, Case{3 | 0b111110 << 2, 8, -2}, Case{0xFF | 0x81 << 8, 16, -127}}) {
    Bits bits;
    bits.Put(0, 8);
    bits.Put(c.code, c.bits);
    bits.Put(1 | 0 << 2 | 31 << 3, 8);  // 62 zeros: 2..63
    for (int b = 1; b < 6; ++b) {
      bits.Put(0, 8);
      bits.Put(1 | 1 << 2 | 31 << 3, 8);
    }
    Frame16 f(16, 16);
    const Bytes body = Kind3Body(16, 16, 100, {bits.bytes});
    ASSERT_EQ(ZqDecodeKind3(body.data(), body.size(), t, f.Target()), MovieDecodeDone);
    // The same block through the transform directly.
    int32_t coefficients[64] = {};
    coefficients[1] = c.level * q[1];
    int32_t samples[64];
    ZqIdct(coefficients, samples, 8);
    EXPECT_EQ(f.At(0, 0), uint16_t(MovieFullRangePixel(t, samples[0], 0, 0))) << c.level;
    EXPECT_EQ(f.At(7, 0), uint16_t(MovieFullRangePixel(t, samples[7], 0, 0))) << c.level;
  }
}

// ---- Kind 4.

struct MsbBits {
  std::vector<uint32_t> words;
  int used = 32;
  void Put(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      if (used == 32) {
        words.push_back(0);
        used = 0;
      }
      if (v >> i & 1) words.back() |= 1u << (31 - used);
      ++used;
    }
  }
  void Code(const char* s) {
    for (; *s; ++s) Put(uint32_t(*s - '0'), 1);
  }
  Bytes Body(int w, int h, int quality, int flags) const {
    Bytes b = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), uint8_t(quality), 0, 0, uint8_t(flags)};
    for (uint32_t word : words)
      for (int k = 0; k < 4; ++k) b.push_back(uint8_t(word >> (8 * k)));
    return b;
  }
};

TEST(Kind4, CodeTablesArePrefixFreeAndComplete) {
  // With the twelve-zero stop pattern the coefficient codes fill the code
  // space exactly; no code is the start of another.
  std::vector<std::string> codes = {"10", "000001"};
  for (int i = 0; i < Zq2CoefficientCodeCount; ++i) codes.push_back(Zq2CoefficientCodes[i].bits);
  double kraft = std::ldexp(1.0, -12);
  for (size_t i = 0; i < codes.size(); ++i) {
    kraft += std::ldexp(1.0, -int(codes[i].size()));
    for (size_t j = 0; j < codes.size(); ++j)
      if (i != j) EXPECT_NE(codes[j].rfind(codes[i], 0), 0u) << codes[i] << " starts " << codes[j];
  }
  EXPECT_DOUBLE_EQ(kraft, 1.0);
  EXPECT_EQ(Zq2CoefficientCodeCount, 111);
}

TEST(Kind4, CopyBitsDisplaceTheSource) {
  const MovieColourTables t = Tables565();
  Frame16 f(48, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const uint16_t p = uint16_t(y * 64 + x);
      std::memcpy(&f.back[size_t(y * 48 + x) * 2], &p, 2);
    }
  // Macroblock (16, 16) copies with bits 1, 0, 0001, 1111: dx 1, dy -1, so
  // its source corner is (15, 17); every other macroblock copies in place.
  MsbBits bits;
  for (int mb = 0; mb < 9; ++mb) {
    bits.Put(1, 1);
    bits.Put(0, 1);
    if (mb == 4) {
      bits.Put(0b0001, 4);
      bits.Put(0b1111, 4);
    } else {
      bits.Put(0, 8);
    }
  }
  Zq2FrameInfo info{};
  const Bytes body = bits.Body(48, 48, 100, 0);
  ASSERT_EQ(Zq2DecodeFrame(body.data(), body.size(), t, f.Target(), &info), MovieDecodeDone);
  EXPECT_EQ(f.At(16, 16), 17 * 64 + 15);
  EXPECT_EQ(f.At(31, 31), 32 * 64 + 30);
  EXPECT_EQ(f.At(0, 0), 0);
  EXPECT_EQ(f.At(47, 47), 47 * 64 + 47);
  // A displacement that leaves the frame is damage.
  MsbBits out;
  out.Put(1, 1);
  out.Put(0, 1);
  out.Put(0b0001, 4);
  out.Put(0, 4);
  const Bytes bad = out.Body(48, 48, 100, 0);
  EXPECT_EQ(Zq2DecodeFrame(bad.data(), bad.size(), t, f.Target(), &info), MovieDecodeDamaged);
}

// One coded macroblock from hand-written blocks, checked against the
// transform of the coefficients each block should carry.
TEST(Kind4, DcPredictionAndEscapes) {
  const MovieColourTables t = Tables565();
  MsbBits bits;
  // Block 0: size 8, bits 11111111: predictor 255 (studio range: unsigned).
  bits.Code("1111110");
  bits.Put(0xFF, 8);
  bits.Code("10");
  // Block 1: size 0 keeps the predictor; an escape with run 0 and level
  // bytes 0x80 0x7F: -129 at scan position 1.
  bits.Code("100");
  bits.Code("000001");
  bits.Put(0, 6);
  bits.Put(0x80, 8);
  bits.Put(0x7F, 8);
  bits.Code("10");
  // Block 2: seven one bits are no size code: size 0, nothing used, so the
  // same bits then read as (0, 1) with sign 1 twice and an end of block.
  bits.Code("11111110");
  // Block 3 and the chroma blocks: size 0, end of block.
  bits.Code("100");
  bits.Code("10");
  bits.Code("00");
  bits.Code("10");
  bits.Code("00");
  bits.Code("10");
  Frame16 f(16, 16);
  Zq2FrameInfo info{};
  const Bytes body = bits.Body(16, 16, 100, 1 | 2);
  ASSERT_EQ(Zq2DecodeFrame(body.data(), body.size(), t, f.Target(), &info), MovieDecodeDone);
  EXPECT_EQ(info.studioRange, 1);
  EXPECT_EQ(info.allCoded, 1);
  // Block 0 is flat at 255 / 2; block 1 is the DC 255 plus -129 at (1, 0).
  int32_t q[64];
  ZqBuildKind4Quant(100, q);
  int32_t c[64] = {};
  c[0] = 255 * q[0];
  int32_t flat[64], escaped[64];
  ZqIdct(c, flat, 8);
  c[1] = -129 * q[1];
  ZqIdct(c, escaped, 8);
  EXPECT_EQ(flat[0], 127);
  EXPECT_EQ(f.At(0, 0), uint16_t(MovieStudioPixel(t, flat[0], 0, 0)));
  EXPECT_EQ(f.At(8, 0), uint16_t(MovieStudioPixel(t, escaped[0], 0, 0)));
  EXPECT_EQ(f.At(15, 0), uint16_t(MovieStudioPixel(t, escaped[7], 0, 0)));
  EXPECT_NE(escaped[0], escaped[7]);
  int32_t twoLevels[64];
  c[1] = -1 * q[1];
  c[8] = -1 * q[8];
  ZqIdct(c, twoLevels, 8);
  EXPECT_EQ(f.At(0, 8), uint16_t(MovieStudioPixel(t, twoLevels[0], 0, 0)));
  EXPECT_EQ(f.At(7, 15), uint16_t(MovieStudioPixel(t, twoLevels[63], 0, 0)));
}

TEST(Kind4, RunsPastTheBlockAndShortStreamsAreDamage) {
  const MovieColourTables t = Tables565();
  MsbBits run;
  run.Code("100");
  run.Code("000001");
  run.Put(63, 6);  // run 63: position 64
  run.Put(1, 8);
  Frame16 f(16, 16);
  Zq2FrameInfo info{};
  const Bytes body = run.Body(16, 16, 100, 1);
  EXPECT_EQ(Zq2DecodeFrame(body.data(), body.size(), t, f.Target(), &info), MovieDecodeDamaged);
  MsbBits cut;
  cut.Code("100");  // then nothing: the stream ends inside the macroblock
  const Bytes shortBody = cut.Body(64, 16, 100, 1);
  EXPECT_EQ(Zq2DecodeFrame(shortBody.data(), shortBody.size(), t, f.Target(), &info), MovieDecodeDamaged);
}

// ---- Colour.

TEST(MovieColour, FullRangeTablesAddComponents) {
  // 8-8-8 tables hold the components themselves: y 0, cb 0, cr 0 gives
  // level 129 plus blue +2 and red +1, green -1: 130, 128, 131.
  const MoviePixelFormat f888{8, 8, 8, 16, 8, 0, 24};
  MovieColourTables t;
  MovieBuildColourTables(&t, f888, 100, 0);
  EXPECT_EQ(MovieFullRangePixel(t, 0, 0, 0), 0xFF000000u + (130u << 16 | 128u << 8 | 131u));
  EXPECT_EQ(t.YTable[64] & 0xFF, 1u);  // sample -64 is level 1
}

TEST(MovieColour, StudioRangeExamples) {
  const MoviePixelFormat f888{8, 8, 8, 16, 8, 0, 24};
  MovieColourTables t;
  MovieBuildColourTables(&t, f888, 100, 0);
  struct Case {
    int y;
    uint32_t rgb;
  };
  for (const Case& c : {Case{8, 0x000300}, Case{64, 0x818581}, Case{117, 0xFCFFFC}})
    EXPECT_EQ(MovieStudioPixel(t, c.y, 64, 64), c.rgb) << c.y;
  // Damaged samples stay inside the tables.
  EXPECT_EQ(MovieStudioPixel(t, 100000, 64, 64), 0xFFFFFFu);
  EXPECT_EQ(MovieStudioPixel(t, -100000, 64, 64), 0u);
}

TEST(MovieColour, PackedPairsRoundAndTruncate) {
  const MoviePixelFormat f = MoviePixelFormat565();
  // 130: rounded (130 + 4) / 8 = 16, truncated 16; 131 blue the same; 6-bit
  // green 129: rounded 32, truncated 32.
  const uint32_t e = MoviePackPixelPair(130, 129, 135, f);
  EXPECT_EQ(e & 0xFFFF, uint32_t(16 << 11 | 32 << 5 | 17));
  EXPECT_EQ(e >> 16, uint32_t(16 << 11 | 32 << 5 | 16));
  // A negative component borrows from the field above it.
  EXPECT_EQ(MoviePackPixelPair(0, -4, 0, f) & 0xFFFF, uint32_t((0 - (1 << 5)) & 0xFFFF));
  // 5-5-5 entries carry bits 15 and 31.
  EXPECT_EQ(MoviePackPixelPair(0, 0, 0, MoviePixelFormat555()), 0x80008000u);
}

// ---- Sound.

TEST(MovieSoundCodecs, XaAndImaExamples) {
  // Filter 0, shift 12: code 7 gives 7, code -8 gives -8.
  int32_t cur = 0, prev = 0;
  EXPECT_EQ(XaDecodeSample(7, 0, 12, &cur, &prev), 7);
  EXPECT_EQ(XaDecodeSample(-8, 0, 12, &cur, &prev), -8);
  // Filter 2 with histories 100 and 80 and a zero code: 115.
  cur = 100;
  prev = 80;
  EXPECT_EQ(XaDecodeSample(0, 2, 0, &cur, &prev), 115);
  EXPECT_EQ(prev, 100);
  // IMA from predictor 0, index 0, code 7: 11 and index 8.
  int16_t p = 0, i = 0;
  EXPECT_EQ(ImaDecodeSample(7, &p, &i), 11);
  EXPECT_EQ(i, 8);
  // A whole mono block: byte 0 = 0x0C, first byte of codes 0x78.
  uint8_t block[15] = {0x0C, 0x78};
  int16_t out[56];
  int16_t* o = out;
  int32_t position = 0, c = 0, pv = 0;
  ASSERT_TRUE(AdpcmXaDecodeMono(28, &position, &c, &pv, block, sizeof block, &o));
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 7);  // both channels
  EXPECT_EQ(out[2], -8);
  EXPECT_EQ(position, 28);
}

TEST(MovieSoundCodecs, ChunkBodies) {
  const MovieAudioFormat mono{16, 1, 22050, MovieCodecPcm};
  MovieAudioState st{};
  Bytes pcm = {3, 0, 0, 0, 1, 0, 2, 0, 0xFF, 0xFF};
  uint8_t out[64];
  ASSERT_EQ(MovieDecodeAudioBody(mono, &st, pcm.data(), pcm.size(), out, sizeof out), 12);
  int16_t s[6];
  std::memcpy(s, out, 12);
  EXPECT_EQ(s[0], 1);
  EXPECT_EQ(s[1], 1);
  EXPECT_EQ(s[4], -1);
  EXPECT_EQ(s[5], -1);
  // A count beyond the body is damage.
  pcm[0] = 9;
  EXPECT_EQ(MovieDecodeAudioBody(mono, &st, pcm.data(), pcm.size(), out, sizeof out), -1);
  // Codec 7 stereo: 12 + 30k + 29 bytes decode k blocks.
  const MovieAudioFormat xa{16, 2, 22050, MovieCodecXa};
  Bytes body(12 + 30 * 2 + 29, 0);
  std::vector<uint8_t> wide(4096);
  EXPECT_EQ(MovieDecodeAudioBody(xa, &st, body.data(), body.size(), wide.data(), wide.size()), 224);
  // A filter index above 3 is damage, not a read past the filter tables.
  body[12] = 0x40;
  EXPECT_EQ(MovieDecodeAudioBody(xa, &st, body.data(), body.size(), wide.data(), wide.size()), -1);
  // Other codecs yield nothing.
  const MovieAudioFormat other{16, 2, 22050, 3};
  EXPECT_EQ(MovieDecodeAudioBody(other, &st, body.data(), body.size(), wide.data(), wide.size()), 0);
}

}  // namespace
