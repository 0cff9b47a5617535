// The small GDI: regions, clipped and offset fills, raster operations,
// polylines, checked BMP images, face names onto shipped fonts, and text
// placement and wrapping.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

using gdi::Rect;

// Rectangles leave out their right and bottom edges, so {0, 0, 10, 10} covers 0 to 9 both ways and
// its area is plainly width times height.
TEST(Regions, UnionIntersectionAndSubtractionKeepExactAreas) {
  gdi::Region r({0, 0, 10, 10});
  r.Union({5, 5, 15, 15});
  // The shared 5 x 5 square counts once: 175, not 200.
  EXPECT_EQ(r.Area(), 100 + 100 - 25);
  EXPECT_TRUE(r.Contains(14, 14));
  // (14, 2) lies within the bounding box but in neither rectangle.
  EXPECT_FALSE(r.Contains(14, 2));
  EXPECT_TRUE(r.Touches({14, 14, 20, 20}));
  // x 15 is the first column past the region, so sharing that edge is not touching.
  EXPECT_FALSE(r.Touches({15, 0, 20, 5}));
  const Rect box = r.Box();
  EXPECT_EQ(box.right, 15);
  EXPECT_FALSE(r.EqualsRect({0, 0, 15, 15}));  // the box, not the area
  r.Subtract({0, 0, 15, 15});
  EXPECT_TRUE(r.Empty());
  gdi::Region a({0, 0, 20, 20}), b({10, 10, 30, 30});
  a.Intersect(b);
  EXPECT_TRUE(a.EqualsRect({10, 10, 20, 20}));
  a.Offset(5, -10);
  EXPECT_TRUE(a.EqualsRect({15, 0, 25, 10}));
}

// Gives each test a black 40 x 40 bitmap and a DC that draws into it. The DC holds a pointer to
// the bitmap, so the bitmap is declared first and destroyed last.
class Canvas : public ::testing::Test {
 protected:
  std::unique_ptr<gdi::Bitmap> bitmap = gdi::CreateBitmap(40, 40, 24, 0x000000);
  std::unique_ptr<gdi::DC> dc = gdi::DC::ForBitmap(bitmap.get());
  // One 32-bit value per pixel with no row padding, so (x, y) is at y * 40 + x. Red is in the low
  // byte: 0x0000FF is red and 0xFF0000 blue.
  uint32_t At(int x, int y) const { return bitmap->pixels[size_t(y) * 40 + x]; }
  int Count(uint32_t colour) const {
    int n = 0;
    for (uint32_t p : bitmap->pixels) n += p == colour;
    return n;
  }
};

TEST_F(Canvas, FillsHonourTheOriginAndTheClip) {
  // The origin shifts drawing coordinates, while the clip stays in device coordinates and does not
  // move with it.
  dc->origin = {10, 10};
  gdi::Region clip({0, 0, 15, 40});
  dc->SetClip(&clip);
  gdi::FillRect(dc.get(), {0, 0, 10, 10}, 0x0000FF);  // device (10,10)-(20,20), clipped at x 15
  EXPECT_EQ(At(10, 10), 0x0000FFu);
  EXPECT_EQ(At(14, 19), 0x0000FFu);
  EXPECT_EQ(At(15, 10), 0u);
  EXPECT_EQ(Count(0x0000FF), 5 * 10);
  // Reading goes through the origin too: (0, 0) is device (10, 10), and (6, 0) is device x 16,
  // past the clip's edge at 15.
  EXPECT_EQ(gdi::GetPixel(dc.get(), 0, 0), 0x0000FFu);
  EXPECT_EQ(gdi::GetPixel(dc.get(), 6, 0), 0xFFFFFFFFu);  // outside the clip
  dc->SetClip(nullptr);
  dc->origin = {0, 0};
  gdi::FrameRect(dc.get(), {20, 20, 30, 30}, 0x00FF00);
  // The frame is one pixel wide: 10 * 10 - 8 * 8 = 36.
  EXPECT_EQ(Count(0x00FF00), 36);
  gdi::InvertRect(dc.get(), {20, 20, 21, 21});
  // Only the 24 colour bits flip, so 0x00FF00 becomes 0xFF00FF with the top byte still zero.
  EXPECT_EQ(At(20, 20), 0xFF00FFu);
  gdi::FillEllipse(dc.get(), {0, 30, 10, 40}, 0xFF0000);
  EXPECT_EQ(At(5, 35), 0xFF0000u);
  EXPECT_EQ(At(0, 30), 0u);  // the corner lies outside the ellipse
}

TEST_F(Canvas, MaskThenImageLeavesTheBackgroundWhereTheImageIsWhite) {
  gdi::FillRect(dc.get(), {0, 0, 40, 40}, 0x00FF00);
  auto image = gdi::CreateBitmap(2, 1, 24);
  image->pixels = {0xFFFFFF, 0x0000FF};
  auto mask = gdi::CreateBitmap(2, 1, 1);
  mask->pixels = {0x000000, 0xFFFFFF};
  auto idc = gdi::DC::ForBitmap(image.get());
  auto mdc = gdi::DC::ForBitmap(mask.get());
  // SRCPAINT is OR and SRCAND is AND. Left pixel: green OR black is green, AND white stays green.
  // Right pixel: green OR white is white, AND red is red. In the other order the right pixel would
  // end up white.
  gdi::BitBlt(dc.get(), 5, 5, 2, 1, mdc.get(), 0, 0, gdi::SRCPAINT);
  gdi::BitBlt(dc.get(), 5, 5, 2, 1, idc.get(), 0, 0, gdi::SRCAND);
  EXPECT_EQ(At(5, 5), 0x00FF00u);
  EXPECT_EQ(At(6, 5), 0x0000FFu);
  // Two pixels stretched over eight columns get four each, so the colour changes between x 3 and
  // 4.
  gdi::StretchBlt(dc.get(), 0, 10, 8, 2, idc.get(), 0, 0, 2, 1, gdi::SRCCOPY);
  EXPECT_EQ(At(3, 11), 0xFFFFFFu);
  EXPECT_EQ(At(4, 11), 0x0000FFu);
  // A zero width is refused with 0.
  EXPECT_EQ(gdi::BitBlt(dc.get(), 0, 0, 0, 5, idc.get(), 0, 0, gdi::SRCCOPY), 0);
}

TEST_F(Canvas, PolylinesLeaveOutTheLastPointAndTakeThePenWidth) {
  const gdi::Point line[] = {{2, 2}, {12, 2}};
  gdi::Polyline(dc.get(), line, 2, {0x0000FF, 1});
  // Pixels x 2 to 11 are drawn; the end point at 12 is left out.
  EXPECT_EQ(Count(0x0000FF), 10);
  const gdi::Point thick[] = {{2, 20}, {2, 30}};
  gdi::Polyline(dc.get(), thick, 2, {0x00FF00, 2});
  // Width 2 covers the line's own column and the one to its right; columns 1 and 4 are checked to
  // stay black.
  for (int x = 1; x <= 4; ++x) EXPECT_EQ(At(x, 25), (x == 2 || x == 3) ? 0x00FF00u : 0u) << x;
}

// A segment to a point far off the surface draws its part on the surface
// (the row here) and nothing more; one wholly outside draws nothing.
TEST_F(Canvas, PolylinesToPointsFarOffTheSurfaceDrawOnlyTheirVisiblePart) {
  const gdi::Point far[] = {{5, 7}, {1'500'000'000, 7}};
  gdi::Polyline(dc.get(), far, 2, {0x0000FF, 1});
  // Columns 5 to 39 are drawn. The end point that is left out lies far beyond the surface, so
  // column 39 is still coloured.
  EXPECT_EQ(Count(0x0000FF), 40 - 5);
  EXPECT_EQ(At(39, 7), 0x0000FFu);
  // The ends are 4,000,000,000 apart, more than a signed 32-bit integer holds (2,147,483,647), so
  // a plain int difference would overflow.
  const gdi::Point outside[] = {{-2'000'000'000, -5}, {2'000'000'000, -5}};
  gdi::Polyline(dc.get(), outside, 2, {0x00FF00, 1});
  EXPECT_EQ(Count(0x00FF00), 0);
}

// Builds an all-zero BMP: 54 bytes of headers, a palette up to 8 bits, then the rows. A negative
// height marks top-down rows, and a nonzero offset replaces the true start of the pixels.
std::vector<uint8_t> Bmp(int w, int h, int bits, uint32_t offset = 0) {
  // Rows are padded to 4 bytes: width 3 at 8 bits is 24 bits, (24 + 31) / 32 = 1 word, so 4 bytes.
  const size_t row = ((size_t(w) * bits + 31) / 32) * 4;
  const size_t palette = bits <= 8 ? (size_t(4) << bits) : 0;
  std::vector<uint8_t> f(54 + palette + row * size_t(h < 0 ? -h : h), 0);
  // Copies the value in the host's byte order, which matches the file format only on a
  // little-endian machine.
  auto put = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
  f[0] = 'B';
  f[1] = 'M';
  put(10, offset ? offset : uint32_t(54 + palette));
  put(14, 40);
  put(18, uint32_t(w));
  put(22, uint32_t(h));
  f[26] = 1;
  f[28] = uint8_t(bits);
  return f;
}

// The result tells which check refused the image: 1 too short, 2 wrong signature, 3 no width, 4
// unsupported depth or compression, 5 too large, 6 pixels outside the data. The 40000-wide case
// carries all its pixels, so its 5 is about size and not missing bytes.
TEST(BmpImages, HeadersAreCheckedBeforeAnyPixelIsRead) {
  gdi::BmpImage image;
  struct Case {
    std::vector<uint8_t> data;
    int result;
  } cases[] = {
      {Bmp(4, 4, 24), 0},
      {Bmp(4, -4, 24), 0},  // top-down
      {Bmp(3, 2, 8), 0},
      {Bmp(4, 4, 16), 4},
      {Bmp(4, 4, 24, 1u << 31), 6},
      {Bmp(40000, 1, 24), 5},
      {Bmp(0, 4, 24), 3},
      {std::vector<uint8_t>(20, 'B'), 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(gdi::ParseBmp(cases[i].data.data(), cases[i].data.size(), &image), cases[i].result) << i;
  std::vector<uint8_t> cut = Bmp(4, 4, 24);
  // Width 4 at 24 bits is 12 bytes with no padding, so the missing byte belongs to a pixel.
  cut.resize(cut.size() - 1);
  EXPECT_EQ(gdi::ParseBmp(cut.data(), cut.size(), &image), 6);
  std::vector<uint8_t> notBmp = Bmp(4, 4, 24);
  notBmp[0] = 'X';
  EXPECT_EQ(gdi::ParseBmp(notBmp.data(), notBmp.size(), &image), 2);
  std::vector<uint8_t> compressed = Bmp(4, 4, 24);
  // Byte 30 starts the compression field, where 0 means plain pixels.
  compressed[30] = 1;
  EXPECT_EQ(gdi::ParseBmp(compressed.data(), compressed.size(), &image), 4);
  // Top-down rows read from the top.
  std::vector<uint8_t> td = Bmp(1, -2, 24);
  // The file stores blue, green, red, so the third byte is red, and Pixel returns it in the low
  // byte.
  td[54 + 2] = 0xFF;  // first stored row: red
  ASSERT_EQ(gdi::ParseBmp(td.data(), td.size(), &image), 0);
  EXPECT_EQ(image.Pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(image.Pixel(0, 1), 0u);
}

// Weight 900 picks the bold serif and 400 the regular one, while SpartanThree is bold even at 400.
// Unknown names fall back to DejaVuSans.
TEST(GdiFonts, FaceNamesResolveToTheShippedFontsUnlessAFileWasRegistered) {
  struct Case {
    const char* face;
    int weight;
    const char* file;
  } cases[] = {
      {"Abadi MT Condensed", 400, "DejaVuSansCondensed.ttf"},
      {"Times New Roman MT", 900, "DejaVuSerif-Bold.ttf"},
      {"Times New Roman MT", 400, "DejaVuSerif.ttf"},
      {"Typewriter Regular", 300, "DejaVuSansMono.ttf"},
      {"SpartanThree", 400, "DejaVuSansCondensed-Bold.ttf"},
      {"Andy MT", 400, "DejaVuSans-Oblique.ttf"},
      {"No Such Face", 400, "DejaVuSans.ttf"},
  };
  for (const Case& c : cases) {
    const std::string file = gdi::FontFileFor(c.face, c.weight, false);
    // Only the file name is compared, so the folder the fonts are in does not matter.
    EXPECT_EQ(file.substr(file.find_last_of('/') + 1), c.file) << c.face;
  }
  const std::string mono = gdi::FontFileFor("Typewriter Regular", 400, false);
  ASSERT_EQ(gdi::AddFontResource(mono.c_str()), 1);
  EXPECT_EQ(gdi::FontFileFor("DejaVu Sans Mono", 400, false), mono);  // by its family name
  EXPECT_EQ(gdi::RemoveFontResource(mono.c_str()), 1);
  // Once the file is removed, its family name is an unknown face again.
  EXPECT_NE(gdi::FontFileFor("DejaVu Sans Mono", 400, false), mono);
  EXPECT_EQ(gdi::AddFontResource("/nonexistent.ttf"), 0);
}

TEST_F(Canvas, TextIsPlacedByTheFormatAndWrapsAtSpaces) {
  // A negative height asks for characters of 13 pixels, not for a line of 13, so the line height
  // below may be larger.
  gdi::Font* font = gdi::CreateFont(-13, 400, false, "Abadi MT Condensed");
  ASSERT_NE(font, nullptr);
  gdi::TextMetrics m{};
  ASSERT_EQ(gdi::GetTextMetrics(font, &m), 1);
  EXPECT_GE(m.height, 13);
  const gdi::Size size = gdi::GetTextExtent(font, "Ww");
  EXPECT_GT(size.cx, 0);
  const std::vector<int32_t> extents = gdi::GetCharacterExtents(font, "Ww");
  ASSERT_EQ(extents.size(), 2u);
  // Extents add up from the start of the text, so the last one equals the full width.
  EXPECT_EQ(extents[1], size.cx);
  dc->font = font;
  dc->textColor = 0xFFFFFF;
  dc->bkMode = gdi::TRANSPARENT;
  // Right-aligned text ends at the right edge; nothing is drawn outside.
  Rect r{0, 0, 40, 20};
  gdi::DrawText(dc.get(), "Ww", -1, &r, gdi::DT_RIGHT | gdi::DT_SINGLELINE | gdi::DT_VCENTER);
  int leftmost = 40;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (At(x, y) == 0xFFFFFF) {
        leftmost = std::min(leftmost, x);
        EXPECT_LT(y, 20);
      }
  // The text should start at 40 - size.cx; one pixel of slack is allowed to its left.
  EXPECT_GE(leftmost, 40 - size.cx - 1);
  // Wrapping: three words in a narrow box take three lines.
  Rect calc{0, 0, size.cx * 2, 0};
  // Two words and the space between them need more than size.cx * 2, so each word gets its own
  // line. DT_CALCRECT measures without drawing.
  EXPECT_EQ(gdi::DrawText(dc.get(), "Ww Ww Ww", -1, &calc, gdi::DT_WORDBREAK | gdi::DT_CALCRECT), 3 * m.height);
  Rect one{0, 0, 400, 0};
  EXPECT_EQ(gdi::DrawText(dc.get(), "Ww Ww Ww", -1, &one, gdi::DT_SINGLELINE | gdi::DT_CALCRECT), m.height);
  gdi::DeleteFont(font);
}

}  // namespace
