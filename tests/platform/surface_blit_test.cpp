// Fast blits of 16-bit surfaces: copies within one surface in every
// direction, colour-keyed copies, refused rectangles, lost surfaces, and the
// PNG picture of a surface.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/surface_ops.h"
#include "platform/image/image_convert.h"
#include "tests/support/temp_path.h"

namespace {

// The fixture opens an 800 x 600 display of 16 bits and hands out surfaces that the tests fill,
// copy and read back pixel by pixel. Surfaces are recorded in `made`, so that TearDown can release
// them before the display that created them. The copy tests tell pixels apart by number or by a
// few known colours and check the result codes for what must be refused. The last test follows a
// surface out to a PNG file and back through ImageConvertToBmp.
class Blits : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(dd::Display::Create(nullptr, &display), dd::ResultOk);
    ASSERT_EQ(display->SetDisplayMode(800, 600, 16), dd::ResultOk);
  }
  void TearDown() override {
    for (dd::Surface* s : made) s->Release();
    display->Release();
  }
  dd::Surface* Make(int w, int h, uint32_t caps = dd::CapsSystemMemory) {
    dd::SurfaceDesc d{};
    d.flags = dd::DescCaps | dd::DescWidth | dd::DescHeight;
    d.caps = caps;
    d.width = w;
    d.height = h;
    dd::Surface* s = nullptr;
    // Not an ASSERT, because gtest's fatal checks return without a value and can't be used in a
    // function that returns a pointer.
    EXPECT_EQ(display->CreateSurface(d, &s), dd::ResultOk);
    made.push_back(s);
    return s;
  }
  // Every pixel numbered: y * width + x.
  static void Number(dd::Surface* s) {
    for (int y = 0; y < s->Desc().height; ++y)
      for (int x = 0; x < s->Desc().width; ++x) dd::WritePixel(s, x, y, uint32_t(y * s->Desc().width + x));
  }
  dd::Display* display = nullptr;
  std::vector<dd::Surface*> made;
};

TEST_F(Blits, CopiesWithinOneSurfaceMoveThePixelsAsThroughABuffer) {
  struct Case {
    // Each target overlaps the source, so the copying order matters. For (12, 8), column 16 is
    // both read and written: going left to right would overwrite it with column 12 before it was
    // read. The last three cases move along both axes at once.
    int x, y;  // where the block at (8, 8)-(24, 24) goes
  } cases[] = {{4, 8}, {12, 8}, {8, 4}, {8, 12}, {3, 14}, {14, 2}, {0, 0}};
  for (const Case& c : cases) {
    // A new surface for each case, as the copy overwrites part of its own source.
    dd::Surface* s = Make(40, 40);
    Number(s);
    const dd::Rect block{8, 8, 24, 24};
    ASSERT_EQ(dd::BltFast(s, c.x, c.y, s, &block, dd::BltFastWait), dd::ResultOk);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(dd::ReadPixel(s, c.x + x, c.y + y), uint32_t((8 + y) * 40 + 8 + x)) << c.x << "," << c.y;
  }
}

TEST_F(Blits, AKeyedCopyLeavesTheKeyedPixelsAndRefusesWhatDoesNotFit) {
  dd::Surface* src = Make(4, 1);
  dd::Surface* dst = Make(8, 8);
  dd::FillSurface(dst, nullptr, 0x1111);
  // The key value 0 alternates with two colours, so the keyed copy to (2, 2) must keep the 0x1111
  // background at x = 2 and 4 and change x = 3 and 5.
  const uint32_t values[4] = {0, 0xF800, 0, 0x07E0};
  for (int x = 0; x < 4; ++x) dd::WritePixel(src, x, 0, values[x]);
  const dd::ColourKey black{0, 0};
  src->SetColourKey(&black);
  ASSERT_EQ(dd::BltFast(dst, 2, 2, src, nullptr, dd::BltFastSourceColourKey), dd::ResultOk);
  EXPECT_EQ(dd::ReadPixel(dst, 2, 2), 0x1111u);
  EXPECT_EQ(dd::ReadPixel(dst, 3, 2), 0xF800u);
  EXPECT_EQ(dd::ReadPixel(dst, 4, 2), 0x1111u);
  EXPECT_EQ(dd::ReadPixel(dst, 5, 2), 0x07E0u);
  // Without the flag the key set on the source is ignored, and its 0 is written like any other
  // value.
  ASSERT_EQ(dd::BltFast(dst, 2, 3, src, nullptr, 0), dd::ResultOk);  // opaque
  EXPECT_EQ(dd::ReadPixel(dst, 2, 3), 0u);
  // 5 + 4 = 9 exceeds the width of 8, and the copy is refused instead of clipped.
  EXPECT_EQ(dd::BltFast(dst, 5, 0, src, nullptr, 0), dd::ResultInvalid);  // past the right edge
  const dd::Rect outside{2, 0, 6, 1};
  EXPECT_EQ(dd::BltFast(dst, 0, 0, src, &outside, 0), dd::ResultInvalid);
  // The 4 x 1 source would fit here, so the result comes from the loss alone.
  dd::Surface* video = Make(8, 8, dd::CapsVideoMemory);
  display->LoseSurfaces();
  EXPECT_EQ(dd::BltFast(video, 0, 0, src, nullptr, 0), dd::ResultSurfaceLost);
}

TEST_F(Blits, ColoursMapOntoBothSixteenBitLayouts) {
  dd::Surface* s565 = Make(1, 1);
  // Colours hold red in the low byte and blue in the high one, the reverse of the pixel's order.
  EXPECT_EQ(dd::ColourToPixel(s565, 0x0000FF), 0xF800u);
  EXPECT_EQ(dd::ColourToPixel(s565, 0x00FF00), 0x07E0u);
  EXPECT_EQ(dd::ColourToPixel(s565, 0xFF0000), 0x001Fu);
  // Full 5- and 6-bit channels must widen to 255, not to 248 or 252 as a plain shift would give.
  EXPECT_EQ(dd::PixelToColour(s565, 0xFFFF), 0xFFFFFFu);
  dd::Surface* s555 = nullptr;
  dd::SurfaceDesc d{};
  d.flags = dd::DescCaps | dd::DescWidth | dd::DescHeight | dd::DescPixelFormat;
  d.caps = dd::CapsSystemMemory;
  d.width = d.height = 1;
  d.format = {dd::FormatRGB, 16, 0x7C00, 0x03E0, 0x001F, 0};
  ASSERT_EQ(display->CreateSurface(d, &s555), dd::ResultOk);
  // Make has no parameter for a pixel format, so this surface is recorded by hand for TearDown to
  // release.
  made.push_back(s555);
  EXPECT_EQ(dd::ColourToPixel(s555, 0x0000FF), 0x7C00u);
  // 0x80 is 128, and keeping the top five bits gives 128 >> 3 = 16 in each channel.
  EXPECT_EQ(dd::ColourToPixel(s555, 0x808080), (16u << 10) | (16u << 5) | 16u);
}

TEST_F(Blits, APictureOfASurfaceReadsBackAsWritten) {
  dd::Surface* s = Make(5, 3);
  dd::FillSurface(s, nullptr, 0x001F);
  dd::WritePixel(s, 4, 2, 0xF800);
  // A copy, not a reference: += returns a reference to the temporary path, which is gone after
  // this statement.
  const auto path = UniqueTempPath("surface") += ".png";
  ASSERT_TRUE(dd::WriteSurfacePng(s, path.string()));
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> png(4096);
  png.resize(std::fread(png.data(), 1, png.size(), f));
  std::fclose(f);
  std::filesystem::remove(path);
  std::vector<uint8_t> bmp;
  ASSERT_TRUE(ImageConvertToBmp(png.data(), png.size(), "png", bmp, kImageBmp24));
  uint32_t offset = 0;
  int32_t height = 0;
  std::memcpy(&offset, &bmp[10], 4);
  // A positive height means that a BMP stores its bottom row first, so row(2) is then the first
  // row in the data.
  std::memcpy(&height, &bmp[22], 4);
  // Rows of 16 bytes (5 x 3 padded); the bottom-right pixel is red.
  auto row = [&](int y) { return &bmp[offset + size_t(height > 0 ? 2 - y : y) * 16]; };
  // BMP pixels are stored blue, green, red. Pixel 4 starts at byte 12, so its red is byte 14 and
  // its blue byte 12.
  EXPECT_EQ(row(2)[4 * 3 + 2], 255);
  EXPECT_EQ(row(2)[4 * 3 + 0], 0);
  EXPECT_EQ(row(0)[0], 255);  // blue elsewhere
  EXPECT_EQ(row(0)[2], 0);
  EXPECT_FALSE(dd::WriteSurfacePng(s, "/nonexistent-folder/x.png"));
}

}  // namespace
