#include "platform/image/image_convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadFixture(const char* name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  std::string path = std::string(root ? root : "tests/data") + "/resources/" + name;
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

// A decoded view of the BMP the converter wrote, checked for consistency.
struct Bmp {
  int width = 0, height = 0, bits = 0;
  uint32_t paletteEntries = 0, pixelOffset = 0;
  std::vector<uint8_t> file;

  explicit Bmp(std::vector<uint8_t> data) : file(std::move(data)) {
    EXPECT_GE(file.size(), 54u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(U32(file, 2), file.size());
    EXPECT_EQ(U32(file, 14), 40u);
    width = int(U32(file, 18));
    height = int(U32(file, 22));
    EXPECT_EQ(U16(file, 26), 1);
    bits = U16(file, 28);
    EXPECT_EQ(U32(file, 30), 0u);
    paletteEntries = U32(file, 46);
    pixelOffset = U32(file, 10);
    EXPECT_EQ(pixelOffset, 54 + 4 * paletteEntries);
    EXPECT_EQ(file.size() - pixelOffset, size_t(Stride()) * size_t(height));
  }
  int Stride() const { return ((width * bits / 8) + 3) & ~3; }
  // Colour at (x, y), y counted from the top, as 0xRRGGBB.
  uint32_t At(int x, int y) const {
    size_t row = pixelOffset + size_t(height - 1 - y) * size_t(Stride());
    if (bits == 8) {
      size_t entry = 54 + 4 * size_t(file[row + size_t(x)]);
      return uint32_t(file[entry + 2]) << 16 | uint32_t(file[entry + 1]) << 8 | file[entry];
    }
    size_t p = row + 3 * size_t(x);
    return uint32_t(file[p + 2]) << 16 | uint32_t(file[p + 1]) << 8 | file[p];
  }
};

TEST(ImageConvert, PaletteImagesBecomeExact8BitBmps) {
  struct Case {
    const char* file;
    const char* format;
    int width, height;
    std::vector<std::pair<std::pair<int, int>, uint32_t>> pixels;
  } cases[] = {
      {"tiny.png", "png", 6, 3, {{{0, 0}, 0xFF0000}, {{1, 1}, 0x00FF00}, {{5, 2}, 0x0000FF}, {{4, 2}, 0xFF0000}}},
      {"tiny.gif", "GIF", 5, 5, {{{0, 0}, 0xFFFF00}, {{2, 2}, 0x000000}, {{4, 4}, 0xFFFF00}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<uint8_t> src = ReadFixture(c.file), out;
    ASSERT_FALSE(src.empty());
    ASSERT_TRUE(ImageConvertToBmp(src.data(), src.size(), c.format, out));
    Bmp bmp(out);
    EXPECT_EQ(bmp.bits, 8);
    EXPECT_EQ(bmp.width, c.width);
    EXPECT_EQ(bmp.height, c.height);
    EXPECT_LE(bmp.paletteEntries, 3u);
    for (auto& [xy, colour] : c.pixels) EXPECT_EQ(bmp.At(xy.first, xy.second), colour) << xy.first << "," << xy.second;
  }
}

TEST(ImageConvert, TrueColourImagesBecome24BitWithPaddedRows) {
  std::vector<uint8_t> jpg = ReadFixture("tiny.jpg"), out;
  ASSERT_TRUE(ImageConvertToBmp(jpg.data(), jpg.size(), "jpg", out));
  Bmp bmp(out);
  EXPECT_EQ(bmp.bits, 24);
  EXPECT_EQ(bmp.width, 32);
  EXPECT_EQ(bmp.height, 16);
  // The fixture's blue channel is 200 everywhere and red grows by 8 a
  // column; lossy coding keeps them near.
  for (int x = 0; x < 32; x += 5) {
    EXPECT_NEAR(int(bmp.At(x, 3) & 0xFF), 200, 12);
    EXPECT_NEAR(int(bmp.At(x, 3) >> 16), 8 * x, 12);
  }

  // Forced 24 bits on a width of 6 gives 18 bytes of pixels and 2 of padding.
  std::vector<uint8_t> png = ReadFixture("tiny.png");
  ASSERT_TRUE(ImageConvertToBmp(png.data(), png.size(), "png", out, kImageBmp24));
  Bmp wide(out);
  EXPECT_EQ(wide.bits, 24);
  EXPECT_EQ(wide.Stride(), 20);
  EXPECT_EQ(wide.At(1, 1), 0x00FF00u);
  EXPECT_EQ(wide.At(5, 2), 0x0000FFu);
}

TEST(ImageConvert, Forced8BitMapsManyColoursToTheFixedPalette) {
  std::vector<uint8_t> jpg = ReadFixture("tiny.jpg"), out24, out8;
  ASSERT_TRUE(ImageConvertToBmp(jpg.data(), jpg.size(), "jpg", out24, kImageBmp24));
  ASSERT_TRUE(ImageConvertToBmp(jpg.data(), jpg.size(), "jpg", out8, kImageBmp8));
  Bmp full(out24), reduced(out8);
  EXPECT_EQ(reduced.bits, 8);
  EXPECT_EQ(reduced.paletteEntries, 256u);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      uint32_t a = full.At(x, y), b = reduced.At(x, y);
      // Half a step of the 3-3-2 palette at most: 18 for red/green, 43 for blue.
      EXPECT_LE(std::abs(int(a >> 16) - int(b >> 16)), 19);
      EXPECT_LE(std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)), 19);
      EXPECT_LE(std::abs(int(a & 0xFF) - int(b & 0xFF)), 43);
    }
}

// The JPEG without its Huffman table segments (marker FF C4).
std::vector<uint8_t> WithoutHuffmanTables(const std::vector<uint8_t>& jpg) {
  std::vector<uint8_t> out(jpg.begin(), jpg.begin() + 2);
  size_t i = 2;
  while (i + 4 <= jpg.size() && jpg[i] == 0xFF) {
    if (jpg[i + 1] == 0xDA) break;  // the picture data runs to the end
    size_t length = size_t(jpg[i + 2]) << 8 | jpg[i + 3];
    if (jpg[i + 1] != 0xC4) out.insert(out.end(), jpg.begin() + long(i), jpg.begin() + long(i + 2 + length));
    i += 2 + length;
  }
  out.insert(out.end(), jpg.begin() + long(i), jpg.end());
  return out;
}

TEST(ImageConvert, AJpegWithoutHuffmanTablesUsesTheStandardOnes) {
  // The fixture was coded with the standard tables, so leaving them out
  // changes nothing in the picture.
  std::vector<uint8_t> jpg = ReadFixture("tiny.jpg"), bare = WithoutHuffmanTables(jpg), full, stripped;
  ASSERT_LT(bare.size(), jpg.size());
  for (int depth : {kImageBmpNative, kImageBmp8, kImageBmp24}) {
    SCOPED_TRACE(depth);
    ASSERT_TRUE(ImageConvertToBmp(jpg.data(), jpg.size(), "jpg", full, depth));
    ASSERT_TRUE(ImageConvertToBmp(bare.data(), bare.size(), "jpg", stripped, depth));
    EXPECT_EQ(stripped, full);
  }
}

TEST(ImageConvert, BadInputFailsAndLeavesNoOutput) {
  std::vector<uint8_t> png = ReadFixture("tiny.png"), jpg = ReadFixture("tiny.jpg");
  ASSERT_FALSE(png.empty());
  std::vector<uint8_t> truncated(png.begin(), png.begin() + 40);
  // A JPEG cut inside its picture data: the decoder's warning about the
  // damage refuses it (no picture half made of filler).
  std::vector<uint8_t> cutJpeg(jpg.begin(), jpg.begin() + long(jpg.size() * 3 / 4));
  std::vector<uint8_t> gifNoFrame = ReadFixture("tiny.gif");
  gifNoFrame.resize(13 + 6);  // the screen descriptor and colour table, no frame
  gifNoFrame.push_back(0x3B);
  std::vector<uint8_t> huge = png;  // the header claims 100000 x 100000 pixels
  huge[16] = huge[20] = 0;
  huge[17] = huge[21] = 0x01;
  huge[18] = huge[22] = 0x86;
  huge[19] = huge[23] = 0xA0;
  // A few dozen bytes declaring a 9472 x 1280 screen around a tiny frame.
  std::vector<uint8_t> wideGif = ReadFixture("tiny.gif");
  wideGif[6] = 0x00, wideGif[7] = 0x25, wideGif[8] = 0x00, wideGif[9] = 0x05;
  std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 1, 2, 3};
  struct Case {
    const char* what;
    const std::vector<uint8_t>* data;
    const char* format;
  } cases[] = {
      {"png named as jpg", &png, "jpg"},
      {"jpeg named as gif", &jpg, "gif"},
      {"unknown format", &png, "bmp"},
      {"null format", &png, nullptr},
      {"truncated png", &truncated, "png"},
      {"truncated jpeg", &cutJpeg, "jpg"},
      {"gif without a frame", &gifNoFrame, "gif"},
      {"oversized header", &huge, "png"},
      {"gif screen wider than a texture", &wideGif, "gif"},
      {"no signature", &tga, "png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> out = {1, 2, 3};
    EXPECT_FALSE(ImageConvertToBmp(c.data->data(), c.data->size(), c.format, out));
    EXPECT_TRUE(out.empty());
  }
  std::vector<uint8_t> out;
  EXPECT_FALSE(ImageConvertToBmp(nullptr, 10, "png", out));
  EXPECT_FALSE(ImageConvertToBmp(png.data(), png.size(), "png", out, 16));
}

}  // namespace
