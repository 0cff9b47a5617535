/*
 * Checks the exact bytes, colours, status codes and report lines that come out of BMP reading,
 * pixel format conversion, single-pixel access, blitting, sphere mesh building and screenshots.
 * Inputs are small enough to work out by hand: the malformed-file cases patch one header field of
 * a 3x2 bitmap with Put32, and most blit tests share BlitFixture's 2x2 images. Tests that read
 * captured reports or the null device's call list create a NullContext first, then set up device
 * state, make the call and look at what was recorded. Row order is the recurring theme, since an
 * image may store its bottom row first while its destination starts at the top.
 */
#include <gtest/gtest.h>

#include "tests/support/temp_path.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gx/GXSphere.h"
#include "tests/gx/gx_null_context.h"

namespace {

// Stores v low byte first, the byte order of BMP header fields. Nothing checks the range, so f
// must already hold at + 4 bytes; a test that shortens a file has to resize it before patching.
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
}
// The top byte is widened to uint32_t before the shift because a uint8_t promotes to int, where a
// value of 0x80 or more shifted by 24 would reach the sign bit.
uint32_t Get32(const std::vector<uint8_t>& f, size_t at) {
  return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24;
}

// 3x2 image, top row 1 2 3, bottom row 4 5 6, four palette entries.
std::vector<uint8_t> SmallBMP() {
  // Comes to 54 header bytes, 16 of palette and two rows of 4, 78 in all with nothing to spare, so
  // raising a count or a height in the header makes it ask for more than the file has.
  return GXNullMakeBMP(3, 2, {1, 2, 3, 4, 5, 6}, {0x00000000, 0x00FF0000, 0x0000FF00, 0x000000FF});
}

TEST(GXBMPReader, OddWidthRowsArePaddedAndReadBottomUp) {
  NullContext c;
  std::vector<uint8_t> f = SmallBMP();
  ASSERT_EQ(54u + 16 + 4 * 2, f.size());  // rows of 3 bytes padded to 4
  GXImage im;
  // im starts uninitialised, so each field checked below, the unused palette entries included, has
  // to be written by the reader itself.
  ASSERT_EQ(GXBMPOk, GXReadBMP(&im, f.data(), int32_t(f.size())));
  EXPECT_EQ(3, im.width);
  EXPECT_EQ(2, im.height);
  // Width 3 rounds up to a pitch of 4; stepping by width instead would land on the padding byte
  // from the second row on.
  EXPECT_EQ(4, im.pitch);
  EXPECT_EQ(1, im.bottomUp);
  EXPECT_EQ(GXFormatPal8, im.format.id);
  EXPECT_EQ(0x00FF0000u, im.palette[1]);
  // The file has four palette entries, so entry 200 lies past the stored ones and must be cleared,
  // not left as it was.
  EXPECT_EQ(0u, im.palette[200]);
  // Stored row 0 is the bottom row.
  EXPECT_EQ((std::vector<uint8_t>{4, 5, 6}), std::vector<uint8_t>(im.pixels, im.pixels + 3));
  // Offset 4 is one pitch further on: it skips the padding byte at index 3.
  EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), std::vector<uint8_t>(im.pixels + 4, im.pixels + 7));
  EXPECT_TRUE(CapturedReports().empty());
}

TEST(GXBMPReader, PaletteSizeAndRowOrderFromTheHeader) {
  NullContext c;
  // 16 colours: pixels follow the 16 entries directly.
  std::vector<uint32_t> pal(16, 0x00101010);
  pal[15] = 0x00ABCDEF;
  std::vector<uint8_t> f = GXNullMakeBMP(4, 1, {15, 14, 13, 12}, pal);
  GXImage im;
  ASSERT_EQ(GXBMPOk, GXReadBMP(&im, f.data(), int32_t(f.size())));
  // The image points into the file's own buffer and copies no pixels, so f must outlive im. With
  // 16 entries of 4 bytes the rows start at 54 + 64 = 118.
  EXPECT_EQ(f.data() + 54 + 64, im.pixels);
  EXPECT_EQ(0x00ABCDEFu, im.palette[15]);
  EXPECT_EQ(0u, im.palette[16]);
  // biClrUsed 0 reads 256 entries; a negative height is top-down.
  std::vector<uint8_t> g = GXNullMakeBMP(4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, std::vector<uint32_t>(256, 7));
  Put32(g, 46, 0);
  // Offset 22 is the signed height. The cast stores -2 as 0xFFFFFFFE; the reader takes the sign as
  // the row order and reports the height as 2.
  Put32(g, 22, uint32_t(-2));
  ASSERT_EQ(GXBMPOk, GXReadBMP(&im, g.data(), int32_t(g.size())));
  EXPECT_EQ(g.data() + 54 + 1024, im.pixels);
  EXPECT_EQ(0, im.bottomUp);
  EXPECT_EQ(2, im.height);
}

// Each case damages a fresh SmallBMP in one way and names the stage that must stop it. The stages
// run in file order: file header, info header, palette, pixels.
TEST(GXBMPReader, RefusesMalformedFiles) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*mutate)(std::vector<uint8_t>&);
    int stage;
    const char* report;  // null: no line of its own
  };
  // The cut files also rewrite the size at offset 2, since a length that disagrees with it is
  // refused by itself, as the first case shows. The other sums follow from 78 bytes: 200 palette
  // entries need 800 where 24 remain, and height 3 needs 3 * 4 = 12 pixel bytes where 78 - 70 = 8
  // remain.
  const Case cases[] = {
      {"one byte longer than bfSize", [](std::vector<uint8_t>& f) { f.push_back(0); }, GXBMPBadFileHeader, nullptr},
      {"not BM", [](std::vector<uint8_t>& f) { f[0] = 'X'; }, GXBMPBadFileHeader, nullptr},
      {"cut inside the file header", [](std::vector<uint8_t>& f) { f.resize(10); Put32(f, 2, 10); }, GXBMPBadFileHeader, nullptr},
      {"cut inside the info header", [](std::vector<uint8_t>& f) { f.resize(30); Put32(f, 2, 30); }, GXBMPBadInfoHeader, nullptr},
      {"24 bits", [](std::vector<uint8_t>& f) { f[28] = 24; }, GXBMPBadInfoHeader,
       "GX: BMP_BitmapInfoHeader() didn't find 8-bit palettized BMP!"},
      {"two planes", [](std::vector<uint8_t>& f) { f[26] = 2; }, GXBMPBadInfoHeader,
       "GX: BMP_BitmapInfoHeader() didn't find 8-bit palettized BMP!"},
      {"RLE", [](std::vector<uint8_t>& f) { Put32(f, 30, 1); }, GXBMPBadInfoHeader,
       "GX: BMP_BitmapInfoHeader() doesn't recognize compression type!"},
      {"palette of 300", [](std::vector<uint8_t>& f) { Put32(f, 46, 300); }, GXBMPBadPalette,
       "GX: BMP_BitmapPalette() palette of 300 colours is more than 256"},
      {"palette past the end", [](std::vector<uint8_t>& f) { Put32(f, 46, 200); }, GXBMPBadPalette, nullptr},
      {"rows past the end", [](std::vector<uint8_t>& f) { Put32(f, 22, 3); }, GXBMPBadPixels,
       "GX: BMP pixel rows need 12 bytes, the file holds 8"},
      {"width 0", [](std::vector<uint8_t>& f) { Put32(f, 18, 0); }, GXBMPBadPixels,
       "GX: BMP of 0 x 2 pixels is not a usable size"},
      {"huge width", [](std::vector<uint8_t>& f) { Put32(f, 18, 0x80000000u); }, GXBMPBadPixels,
       "GX: BMP of 2147483648 x 2 pixels is not a usable size"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new context for each case; the checks below compare the whole list of reports, so a line
    // left from an earlier case would fail them.
    NullContext c;
    std::vector<uint8_t> f = SmallBMP();
    k.mutate(f);
    GXImage im;
    EXPECT_EQ(k.stage, GXReadBMP(&im, f.data(), int32_t(f.size())));
    if (k.report) {
      EXPECT_EQ(std::vector<std::string>{k.report}, CapturedReports());
    } else {
      EXPECT_TRUE(CapturedReports().empty());
    }
  }
}

// The header's first field, its own size, selects the layout. The 12-byte form keeps its bit count
// at offset 10 and uses 3 bytes per colour, so 4 bits give 16 * 3 = 48; the 40-byte form keeps it
// at 14 and uses 4 bytes, so 8 bits give 256 * 4 = 1024.
TEST(GXBMPReader, DibColourTables) {
  uint8_t core[12] = {12, 0, 0, 0, 0, 0, 0, 0, 1, 0, 4, 0};  // 4 bits
  EXPECT_EQ(16, BMP_ColorCount(core));
  EXPECT_EQ(48, BMP_ColorTableSize(core));
  // A bit count beyond 8 (here 40, from a damaged file) has no table.
  core[10] = 40;
  EXPECT_EQ(0, BMP_ColorCount(core));
  EXPECT_EQ(0, BMP_ColorTableSize(core));
  core[10] = 4;
  uint8_t info[40] = {40};
  info[14] = 8;
  EXPECT_EQ(256, BMP_ColorCount(info));
  EXPECT_EQ(1024, BMP_ColorTableSize(info));
  // Offset 32 is the colours-used count. When it isn't zero it replaces the count implied by the
  // bit depth: 16 entries here, not 256.
  info[32] = 16;
  EXPECT_EQ(16, BMP_ColorCount(info));
  EXPECT_EQ(64, BMP_ColorTableSize(info));
  info[32] = 0;
  info[14] = 32;
  EXPECT_EQ(0, BMP_ColorCount(info));
  EXPECT_EQ(0, BMP_ColorTableSize(info));
  // Bit-field compression puts three 4-byte channel masks where the table would be, hence 12 bytes
  // although the colour count is 0.
  info[16] = 3;  // bit fields
  EXPECT_EQ(12, BMP_ColorTableSize(info));
}

// Going to a pixel drops each channel's low bits; coming back fills them by repeating the
// channel's top bits, so full intensity returns as 0xFF and not 0xF8. In RGB555, 0x42 becomes
// 01000 and returns as 01000010, which is 0x42 again. In ARGB8332, red 0x20 becomes 001 and
// returns as 00100100, or 0x24.
TEST(GXPixelFormats, ColourToPixelAndBack) {
  struct Case {
    int id;
    uint32_t argb, pixel, back;
  };
  const Case cases[] = {
      {GXFormatRGB565, 0x00FF00FF, 0xF81F, 0x00FF00FF},
      {GXFormatARGB1555, 0x00FF00FF, 0x7C1F, 0x00FF00FF},
      {GXFormatARGB1555, 0x80FFFFFF, 0xFFFF, 0xFFFFFFFF},
      {GXFormatARGB4444, 0xFF00FF00, 0xF0F0, 0xFF00FF00},
      {GXFormatARGB4444, 0x88884422, 0x8842, 0x88884422},
      {GXFormatRGB555, 0x00084210, 0x0502, 0x00084210},
      {GXFormatARGB8332, 0x7FE0E0C0, 0x7FFF, 0x7FFFFFFF},
      {GXFormatARGB8332, 0xFF2020C0, 0xFF27, 0xFF2424FF},
      {GXFormatARGB8888, 0x12345678, 0x12345678, 0x12345678},
      {GXFormatRGB888, 0xFF345678, 0x345678, 0x00345678},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    GXPixelFormat f;
    ASSERT_EQ(k.id, GXStandardFormat(&f, k.id));
    EXPECT_EQ(k.pixel, GXColorToPixel(&f, k.argb));
    EXPECT_EQ(k.back, GXPixelToColor(&f, k.pixel));
  }
  GXPixelFormat pal;
  GXStandardFormat(&pal, GXFormatPal8);
  // The function gets only the format, not an image with its palette, so an index has no colour to
  // give and the result is 0.
  EXPECT_EQ(0u, GXPixelToColor(&pal, 7));
}

// Channel masks and depth together identify a standard format. The last case is a 6-5-5 layout
// that matches none of them and must give id 0.
TEST(GXPixelFormats, FormatsDescribedFromMasks) {
  struct Case {
    uint32_t r, g, b, a;
    int bits, id;
  };
  const Case cases[] = {
      {0x7C00, 0x03E0, 0x1F, 0x8000, 16, GXFormatARGB1555}, {0x0F00, 0xF0, 0xF, 0xF000, 16, GXFormatARGB4444},
      {0xE0, 0x1C, 0x3, 0xFF00, 16, GXFormatARGB8332},      {0xFF0000, 0xFF00, 0xFF, 0xFF000000u, 32, GXFormatARGB8888},
      {0xF800, 0x07E0, 0x1F, 0, 16, GXFormatRGB565},         {0x7C00, 0x03E0, 0x1F, 0, 16, GXFormatRGB555},
      {0xFF0000, 0xFF00, 0xFF, 0, 24, GXFormatRGB888},       {0xE0, 0x1C, 0x3, 0, 8, GXFormatRGB332},
      {0xFC00, 0x03E0, 0x1F, 0, 16, 0},
  };
  for (const Case& k : cases) {
    GXPixelFormat f;
    EXPECT_EQ(k.id, GXDescribeFormat(&f, k.r, k.g, k.b, k.a, k.bits)) << std::hex << k.r;
  }
  GXPixelFormat f;
  GXDescribeFormat(&f, 0xF800, 0x07E0, 0x1F, 0, 16);
  // An absent channel has mask 0, for which GXLowestBit gives 32. The format holds 31 instead,
  // which remains a defined shift count for a 32-bit value.
  EXPECT_EQ(31, f.alphaShift);
  EXPECT_EQ(31, f.alphaLoss);
  EXPECT_EQ(11, f.redShift);
  // Loss is the number of bits a channel lacks to make 8: green mask 0x07E0 has 6 bits, so 2.
  EXPECT_EQ(2, f.greenLoss);
  EXPECT_EQ(32, GXLowestBit(0));
}

TEST(GXImagePixels, EachDepthReadsBackWhatWasWritten) {
  for (int bits : {4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    std::vector<uint8_t> buffer(64, 0);
    GXImage im{};
    im.pixels = buffer.data();
    // 16 bytes is four pixels at the widest depth, so one buffer of 4 * 16 bytes serves each depth
    // in the loop.
    im.pitch = 16;
    im.width = im.height = 4;
    im.format.bitsPerPixel = bits;
    // 32 bits is handled apart because shifting a 32-bit 1 by 32 is undefined.
    uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    GXImageSetPixel(&im, 1, 2, 0xA5C3E1F7u & mask);
    GXImageSetPixel(&im, 2, 2, 0x5A3C1E0Fu & mask);
    EXPECT_EQ(0xA5C3E1F7u & mask, GXImageGetPixel(&im, 1, 2));
    EXPECT_EQ(0x5A3C1E0Fu & mask, GXImageGetPixel(&im, 2, 2));
    // At 4 bits, pixel 0 shares its byte with pixel 1, so this fails if a write disturbs the other
    // nibble.
    EXPECT_EQ(0u, GXImageGetPixel(&im, 0, 2));
  }
  // 4 bits: even x in the low nibble; 24 bits: low byte first, as
  // GXWritePixels stores them.
  uint8_t b[4] = {};
  GXImage im{};
  im.pixels = b;
  im.pitch = 4;
  im.format.bitsPerPixel = 4;
  GXImageSetPixel(&im, 0, 0, 0x3);
  GXImageSetPixel(&im, 1, 0, 0xC);
  EXPECT_EQ(0xC3, b[0]);
  im.format.bitsPerPixel = 24;
  GXImageSetPixel(&im, 0, 0, 0x112233);
  EXPECT_EQ((std::vector<uint8_t>{0x33, 0x22, 0x11}), std::vector<uint8_t>(b, b + 3));
}

// Pixels written by GXWritePixels read back as the same colours, so a 24-bit
// texture's texels keep red and blue in their places.
TEST(GXImagePixels, WrittenPixelsReadBackAsTheirColours) {
  for (int id : {GXFormatRGB888, GXFormatRGB565, GXFormatARGB8888}) {
    SCOPED_TRACE(id);
    GXPixelFormat f{};
    ASSERT_NE(0, GXStandardFormat(&f, id));
    // Red and blue differ in both pixels, so swapping the two channels on either the write or the
    // read side shows up.
    const uint8_t red[2] = {0xF0, 0x10}, green[2] = {0x80, 0x20}, blue[2] = {0x08, 0xE0}, alpha[2] = {255, 255};
    std::vector<uint8_t> row(8, 0);
    GXWritePixels(row.data(), &f, 2, red, 1, green, 1, blue, 1, alpha, 1);
    GXImage im{};
    im.pixels = row.data();
    im.pitch = 8;
    im.width = 2;
    im.height = 1;
    im.format = f;
    for (int x = 0; x < 2; ++x) {
      uint32_t c = GXPixelToColor(&f, GXImageGetPixel(&im, x, 0));
      // Compare at the format's precision.
      EXPECT_EQ((c >> 16) & 255u & (0xFFu << f.redLoss), red[x] & (0xFFu << f.redLoss)) << x;
      // The mask removes the bits the format can't hold: with a green loss of 2 it keeps 0xFC, and
      // with a loss of 0 the whole byte is compared.
      EXPECT_EQ((c >> 8) & 255u & (0xFFu << f.greenLoss), green[x] & (0xFFu << f.greenLoss)) << x;
      EXPECT_EQ(c & 255u & (0xFFu << f.blueLoss), blue[x] & (0xFFu << f.blueLoss)) << x;
    }
  }
}

// A 2x2 palettized source (bottom-up) and a 16-bit destination.
struct BlitFixture {
  std::vector<uint8_t> src{1, 2, 3, 0};  // stored rows: bottom row 1 2, top row 3 0
  // Laid out like src, stored bottom row first: index 1 has alpha 255, index 2 has 0, index 3 has
  // 200 and index 0 has 10.
  std::vector<uint8_t> alpha{255, 0, 200, 10};
  // Room for 2x2 pixels of two bytes. The 0xEE fill makes bytes that a blit leaves alone
  // recognisable.
  std::vector<uint8_t> dst = std::vector<uint8_t>(8, 0xEE);
  // Both images hold raw pointers into the vectors above, so a copied fixture would still point at
  // the original's buffers.
  GXImage s{}, d{};
  BlitFixture(int dstId) {
    s.pixels = src.data();
    s.width = s.height = 2;
    s.pitch = 2;
    s.bottomUp = 1;
    GXStandardFormat(&s.format, GXFormatPal8);
    s.palette[0] = 0x00FF00FF;
    s.palette[1] = 0x00FF0000;
    s.palette[2] = 0x0000FF00;
    s.palette[3] = 0x000000FF;
    d.pixels = dst.data();
    d.width = d.height = 2;
    GXStandardFormat(&d.format, dstId);
    // Needs the format set on the line before, which supplies bytesPerPixel.
    d.pitch = 2 * d.format.bytesPerPixel;
    d.format.keyEnabled = 1;
    d.format.keyLow = d.format.keyHigh = GXColorToPixel(&d.format, 0x00FF00FF);
  }
  // y counts stored rows, which is top-down here because d.bottomUp stays 0. Two-byte pixels are
  // read low byte first.
  uint32_t At(int x, int y) const {
    const uint8_t* p = dst.data() + y * d.pitch + x * d.format.bytesPerPixel;
    return d.format.bytesPerPixel == 2 ? uint32_t(p[0] | p[1] << 8) : p[0];
  }
};

TEST(GXBlit, PalettizedIntoDirectColour) {
  NullContext c;
  BlitFixture f(GXFormatARGB1555);
  GXBlitImage(&f.d, 0, 0, &f.s, 0, 0, 2, 2);
  // Top-down destination: its row 0 is the source's top row (3, 0).
  EXPECT_EQ(0x801Fu, f.At(0, 0));  // blue, opaque
  EXPECT_EQ(0x7C1Fu, f.At(1, 0));  // the key colour keeps its key value, alpha clear
  EXPECT_EQ(0xFC00u, f.At(0, 1));
  EXPECT_EQ(0x83E0u, f.At(1, 1));
  // With an alpha plane the alpha comes from it.
  f.s.alpha = f.alpha.data();
  // Alpha has a single bit in this format, taken from the top bit of the 8-bit value: 200 sets it,
  // 10 leaves it clear. Only pixel (1, 1) differs from the first blit, going from 0x83E0 to 0x03E0
  // because its alpha is 0.
  GXBlitImage(&f.d, 0, 0, &f.s, 0, 0, 2, 2);
  EXPECT_EQ(0x801Fu, f.At(0, 0));  // alpha 200
  EXPECT_EQ(0x7C1Fu, f.At(1, 0));  // alpha 10
  EXPECT_EQ(0xFC00u, f.At(0, 1));  // alpha 255
  EXPECT_EQ(0x03E0u, f.At(1, 1));  // alpha 0
  EXPECT_TRUE(CapturedReports().empty());
}

// Where the device keys alpha (the capability probe sets keyedAlpha), a
// 16-bit destination takes the key colour for texels below alpha 128.
TEST(GXBlit, KeyedAlphaGivesTheKeyForLowAlpha) {
  NullContext c;
  BlitFixture f(GXFormatARGB1555);
  // A value that none of the source colours convert to, and different from keyLow, so finding it
  // in the result proves that keyHigh was written and not a converted magenta.
  f.d.format.keyHigh = 0x1234;
  f.s.alpha = f.alpha.data();
  c->keyedAlpha = 1;
  GXBlitImage(&f.d, 0, 0, &f.s, 0, 0, 2, 2);
  c->keyedAlpha = 0;
  // Top row: blue at alpha 200, magenta at alpha 10; bottom: red 255, green 0.
  EXPECT_EQ(0x801Fu, f.At(0, 0));
  EXPECT_EQ(0x1234u, f.At(1, 0));
  EXPECT_EQ(0xFC00u, f.At(0, 1));
  EXPECT_EQ(0x1234u, f.At(1, 1));
}

// Direct colour into direct colour: converted channel by channel, or copied
// when the formats are the same; rows follow each image's own order.
TEST(GXBlit, DirectColourIntoDirectColour) {
  NullContext c;
  // 2x2 RGB565, bottom-up: stored bottom row red, green; top row blue, white.
  std::vector<uint8_t> src = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};
  GXImage s{};
  s.pixels = src.data();
  s.width = s.height = 2;
  s.pitch = 4;
  s.bottomUp = 1;
  GXStandardFormat(&s.format, GXFormatRGB565);
  std::vector<uint8_t> dst(12, 0xEE);
  GXImage d{};
  d.pixels = dst.data();
  d.width = d.height = 2;
  d.pitch = 6;
  GXStandardFormat(&d.format, GXFormatRGB888);
  GXBlitImage(&d, 0, 0, &s, 0, 0, 2, 2);
  // Top-down, three bytes a pixel, low (blue) byte first.
  auto rgb = [&](int x, int y) {
    const uint8_t* p = dst.data() + y * 6 + x * 3;
    // Gives red, green and blue as full or not, then whether the pixel is black. The limit 0xF8
    // accepts a 5-bit 31 whether it was only shifted or widened to 0xFF.
    return std::vector<int>{p[2] >= 0xF8, p[1] >= 0xF8, p[0] >= 0xF8, p[2] < 8 && p[1] < 8 && p[0] < 8};
  };
  EXPECT_EQ(rgb(0, 0), (std::vector<int>{0, 0, 1, 0}));  // blue
  EXPECT_EQ(rgb(1, 0), (std::vector<int>{1, 1, 1, 0}));  // white
  EXPECT_EQ(rgb(0, 1), (std::vector<int>{1, 0, 0, 0}));  // red
  EXPECT_EQ(rgb(1, 1), (std::vector<int>{0, 1, 0, 0}));  // green

  // Same format: the rows are copied byte for byte (flipped by the order).
  std::vector<uint8_t> same(8, 0);
  // Copying the struct also copies the pixel pointer, so e must be pointed at its own buffer
  // before the blit or it would write over the source.
  GXImage e = s;
  e.pixels = same.data();
  e.bottomUp = 0;
  GXBlitImage(&e, 0, 0, &s, 0, 0, 2, 2);
  EXPECT_EQ(std::vector<uint8_t>(src.begin() + 4, src.end()), std::vector<uint8_t>(same.begin(), same.begin() + 4));
  EXPECT_EQ(std::vector<uint8_t>(src.begin(), src.begin() + 4), std::vector<uint8_t>(same.begin() + 4, same.end()));
}

TEST(GXBlit, AlphaIntoEightBitDirectColourIsRefusedPerRow) {
  NullContext c;
  BlitFixture f(GXFormatRGB332);
  f.s.alpha = f.alpha.data();
  GXBlitImage(&f.d, 0, 0, &f.s, 0, 0, 2, 2);
  // One report for each of the two rows, and the untouched 0xEE bytes below show that a refused
  // row writes nothing.
  EXPECT_EQ(std::vector<std::string>(2, "GX: Alpha channel not supported for 8bit textures!"), CapturedReports());
  EXPECT_EQ(std::vector<uint8_t>(8, 0xEE), f.dst);
}

TEST(GXBlit, PalettizedIntoPalettizedTakesTheKeyWhereAlphaIsLow) {
  NullContext c;
  BlitFixture f(GXFormatPal8);
  // The fixture fills only the source palette. This copy puts the key colour 0x00FF00FF at
  // destination index 0, the index that low-alpha texels then receive: the 2 with alpha 0 becomes
  // 0.
  std::memcpy(f.d.palette, f.s.palette, sizeof f.d.palette);
  f.s.alpha = f.alpha.data();
  GXBlitImage(&f.d, 0, 0, &f.s, 0, 0, 2, 2);
  // Source rows bottom-up: bottom 1 2 (alpha 255 0), top 3 0 (alpha 200 10).
  EXPECT_EQ((std::vector<uint32_t>{3, 0, 1, 0}),
            (std::vector<uint32_t>{f.At(0, 0), f.At(1, 0), f.At(0, 1), f.At(1, 1)}));
  // Without the key colour in the palette the indices are copied as they are.
  f.d.palette[0] = 0x00123456;
  GXBlitImage(&f.d, 0, 0, &f.s, 0, 0, 2, 2);
  EXPECT_EQ((std::vector<uint32_t>{3, 0, 1, 2}),
            (std::vector<uint32_t>{f.At(0, 0), f.At(1, 0), f.At(0, 1), f.At(1, 1)}));
}

// Each level splits every triangle into four: 20, 80 and 320 faces, times 3 indices. Vertices
// shared between faces are stored once, giving 10 * 4^n + 2, so 12, 42 and 162; duplicated edge
// midpoints would raise that count.
TEST(GXSpheres, GeodesicMeshCounts) {
  GXBuildSphereMeshes();
  const int vertices[3] = {12, 42, 162}, indices[3] = {60, 240, 960};
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const GXSphereMesh* m = GXGetSphereMesh(n);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(vertices[n], m->vertexCount);
    EXPECT_EQ(indices[n], m->indexCount);
    for (int i = 0; i < m->vertexCount; ++i) {
      const K7DVertex& v = m->vertices[i];
      EXPECT_NEAR(1.0, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1e-5);
      // On a unit sphere around the origin the normal equals the position.
      EXPECT_EQ(v.x, v.nx);
      EXPECT_EQ(1.0f, v.w);
      EXPECT_TRUE(v.u >= 0 && v.u <= 1 && v.v >= 0 && v.v <= 1);
    }
    for (int i = 0; i < m->indexCount; ++i) EXPECT_LT(m->indices[i], m->vertexCount);
  }
  EXPECT_EQ(nullptr, GXGetSphereMesh(3));
  // Mesh 0 is the icosahedron, its corners numbered as the faces first use
  // them: face (0, 1, 4) then (0, 4, 9).
  EXPECT_FLOAT_EQ(-0.5257311f, GXGetSphereMesh(0)->vertices[0].x);
  // Vertex 2 is the icosahedron's corner 4, the third one met when walking the faces; corner 9
  // becomes vertex 3 in the same way.
  EXPECT_FLOAT_EQ(0.8506508f, GXGetSphereMesh(0)->vertices[2].y);
  EXPECT_EQ((std::vector<int16_t>{0, 1, 2, 0, 2, 3}),
            std::vector<int16_t>(GXGetSphereMesh(0)->indices, GXGetSphereMesh(0)->indices + 6));
}

// Binary mode keeps line-end bytes unchanged where the platform would translate them. A file that
// can't be opened gives an empty vector, which the callers' comparisons then reject.
std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(GXScreenshot, KnownFrameBufferGivesTheExpectedFile) {
  NullContext c;
  GXNullDevice& d = GXNullState();
  // 3x2 pixels of 5-6-5; the shot takes columns 1-2 of both rows.
  d.frameWidth = 3;
  d.frameHeight = 2;
  d.framePitch = 6;
  GXStandardFormat(&d.frameFormat, GXFormatRGB565);
  d.frameBuffer = {0x00, 0x00, 0x00, 0xF8, 0xE0, 0x07,   // row 0: black, red, green
                   0x00, 0x00, 0x1F, 0x00, 0x10, 0x84};  // row 1: black, blue, grey 0x8410
  auto dir = UniqueTempPath("gxshot");
  std::filesystem::create_directories(dir);
  std::string name = (dir / "shot").string();
  // Cleared so that calls[0] below is the screenshot's first device call.
  d.calls.clear();
  // The right and bottom edges are exclusive: 1 to 3 is two columns, 0 to 2 is two rows. The name
  // has no extension; the .bmp is added by the call.
  ASSERT_EQ(1, GXSaveScreenBMP(name.c_str(), 1, 0, 3, 2, 0));
  std::vector<uint8_t> expected(54 + 16, 0);
  expected[0] = 'B';
  expected[1] = 'M';
  // 70 is 54 header bytes plus 2 * 2 pixels of 4 bytes. A 32-bit file has no palette, so the
  // pixels start right at 54.
  Put32(expected, 2, 70);
  Put32(expected, 10, 54);
  Put32(expected, 14, 40);
  Put32(expected, 18, 2);
  Put32(expected, 22, 2);
  expected[26] = 1;
  expected[28] = 32;
  Put32(expected, 34, 16);
  // Bottom-up: frame row 1 first (blue, grey), then row 0 (red, green).
  const uint8_t px[16] = {0xFF, 0, 0, 0, 0x84, 0x82, 0x84, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0};
  // Pixels are blue, green, red, zero. Grey 0x8410 holds 16, 32, 16 in 5, 6 and 5 bits, which
  // widen to 0x84, 0x82, 0x84.
  std::memcpy(expected.data() + 54, px, 16);
  EXPECT_EQ(expected, ReadFile(dir / "shot.bmp"));
  EXPECT_EQ((std::vector<int>{GXNullLockFrameBuffer, GXNullReadFrameBuffer, GXNullReadFrameBuffer,
                              GXNullUnlockFrameBuffer}),
            GXNullSlotsCalled());
  EXPECT_EQ(1, d.calls[0].args[0]);  // the back buffer
  // The first read starts at column 1 of row 0 and takes 4 bytes, two pixels of two bytes. So the
  // frame is read from the top although the file stores that row last.
  EXPECT_EQ((std::vector<double>{1, 0, 4}), d.calls[1].args);
  // The written file is one the reader's own rules accept for 32 bits.
  EXPECT_EQ(0u, Get32(expected, 46));
  std::filesystem::remove_all(dir);
}

TEST(GXScreenshot, ThreeAndFourBytePixelsAndFailures) {
  NullContext c;
  GXNullDevice& d = GXNullState();
  d.frameWidth = 1;
  d.frameHeight = 1;
  d.framePitch = 4;
  GXStandardFormat(&d.frameFormat, GXFormatARGB8888);
  d.frameBuffer = {0x10, 0x20, 0x30, 0x40};
  auto dir = UniqueTempPath("gxshot34");
  std::filesystem::create_directories(dir);
  std::string name = (dir / "four").string();
  ASSERT_EQ(1, GXSaveScreenBMP(name.c_str(), 0, 0, 1, 1, 0));
  std::vector<uint8_t> f = ReadFile(dir / "four.bmp");
  // 54 header bytes and a single 4-byte pixel.
  ASSERT_EQ(58u, f.size());
  EXPECT_EQ((std::vector<uint8_t>{0x30, 0x20, 0x10, 0x40}), std::vector<uint8_t>(f.begin() + 54, f.end()));
  GXStandardFormat(&d.frameFormat, GXFormatRGB888);
  // The buffer still holds four bytes but a pixel is now three, so the fourth byte in the file
  // must be 0 and not the leftover 0x40.
  d.framePitch = 3;
  name = (dir / "three").string();
  ASSERT_EQ(1, GXSaveScreenBMP(name.c_str(), 0, 0, 1, 1, 0));
  f = ReadFile(dir / "three.bmp");
  EXPECT_EQ((std::vector<uint8_t>{0x30, 0x20, 0x10, 0x00}), std::vector<uint8_t>(f.begin() + 54, f.end()));
  // A lock that fails writes nothing and unlocks nothing; an empty rectangle
  // never locks.
  d.results[GXNullLockFrameBuffer] = 0;
  d.calls.clear();
  name = (dir / "none").string();
  EXPECT_EQ(0, GXSaveScreenBMP(name.c_str(), 0, 0, 1, 1, 0));
  EXPECT_EQ(0, GXSaveScreenBMP(name.c_str(), 1, 0, 1, 1, 0));
  EXPECT_FALSE(std::filesystem::exists(dir / "none.bmp"));
  // The lock result stays 0 for both shots, yet only one lock is recorded, so the second, whose
  // left and right edges are both 1, returned before trying.
  EXPECT_EQ(std::vector<int>{GXNullLockFrameBuffer}, GXNullSlotsCalled());
  std::filesystem::remove_all(dir);
}

}  // namespace
