#include <gtest/gtest.h>

#include <cstring>

#include "tests/gx/gx_null_context.h"

namespace {

// A cell outline in frame index 1 around an interior of w x h pixels of
// index 2 whose top-left pixel is (x + 1, y + 1); rows top-down.
struct Cell {
  int x, y, w, h;
  bool open = false;  // no bottom border: the sides run to the image's end
};

std::vector<uint8_t> FontFile(int W, int H, const std::vector<Cell>& cells) {
  std::vector<uint8_t> px(size_t(W * H), 0);
  auto set = [&](int x, int y, uint8_t v) {
    if (x >= 0 && y >= 0 && x < W && y < H) px[size_t(y * W + x)] = v;
  };
  for (const Cell& c : cells) {
    int bottom = c.open ? H : c.y + c.h + 1;
    for (int y = c.y; y <= bottom; ++y)
      for (int x = c.x; x <= c.x + c.w + 1; ++x) {
        bool edge = y == c.y || x == c.x || x == c.x + c.w + 1 || (!c.open && y == bottom);
        set(x, y, edge ? 1 : 2);
      }
  }
  return GXNullMakeBMP(W, H, px, {0x00000000, 0x00FFFFFF, 0x00808080});
}

TEST(GXFontLoad, GridOfCellsGivesGlyphsInReadingOrder) {
  NullContext c;
  // Three columns of interior widths 4, 5, 6 and two rows of height 7.
  std::vector<Cell> cells;
  const int xs[3] = {1, 8, 16}, ws[3] = {4, 5, 6};
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 3; ++col) cells.push_back({xs[col], 1 + 10 * row, ws[col], 7});
  GXNullState().files["grid.bmp"] = FontFile(26, 21, cells);
  GXFont font;
  std::memset(&font, 0x55, sizeof font);
  ASSERT_EQ(-1, GXLoadFont(&font, "grid", 0.5f, 2.0f, GXFormatARGB4444, 0x103));
  EXPECT_TRUE(CapturedReports().empty());
  EXPECT_STREQ("grid", font.name);
  EXPECT_EQ(7.0f, font.height);
  EXPECT_EQ(7.0f, font.cellHeight);
  EXPECT_EQ(0.5f, font.spacing);
  EXPECT_EQ(2.0f, font.rise);
  for (int code = 0; code < 6; ++code) {
    SCOPED_TRACE(code);
    const GXGlyph& g = font.glyphs[code];
    int x0 = xs[code % 3] + 1, y0 = 2 + 10 * (code / 3);
    EXPECT_EQ(float(ws[code % 3]), g.width);
    EXPECT_EQ(g.width, g.drawWidth);
    EXPECT_EQ(float(x0), g.x);
    EXPECT_EQ(float(y0), g.y);
    EXPECT_FLOAT_EQ((x0 + 0.5f) / 26, g.uLeft);
    EXPECT_FLOAT_EQ((y0 + 0.5f) / 21, g.vTop);
    EXPECT_FLOAT_EQ((x0 + ws[code % 3] + 0.5f) / 26, g.uRight);
    EXPECT_FLOAT_EQ((y0 + 7 + 0.5f) / 21, g.vBottom);
  }
  EXPECT_EQ(0.0f, font.glyphs[6].width);
  // The same bitmap became the font's texture.
  ASSERT_NE(nullptr, font.texture);
  EXPECT_STREQ("grid", font.texture->name);
  EXPECT_EQ(GXFindTexture("grid"), font.texture);
}

TEST(GXFontLoad, MalformedCells) {
  NullContext c;
  // A taller second cell keeps its code with zero coordinates; an open cell
  // takes no code.
  GXNullState().files["odd.bmp"] =
      FontFile(30, 14, {{1, 1, 4, 7}, {8, 1, 3, 8}, {14, 1, 2, 0, true}, {20, 1, 5, 7}});
  GXFont font{};
  ASSERT_EQ(-1, GXLoadFont(&font, "odd", 0, 0, GXFormatARGB4444, 0x103));
  EXPECT_EQ((std::vector<std::string>{"GX: Warning! ASCII char of non-uniform height dropped from file.",
                                      "GX: Invalid character in bmp file."}),
            CapturedReports());
  EXPECT_EQ(4.0f, font.glyphs[0].width);
  EXPECT_EQ(0.0f, font.glyphs[1].width);
  EXPECT_EQ(0.0f, font.glyphs[1].uRight);
  EXPECT_EQ(0.0f, font.glyphs[1].x);
  EXPECT_EQ(5.0f, font.glyphs[2].width);
  EXPECT_EQ(21.0f, font.glyphs[2].x);
  EXPECT_EQ(7.0f, font.height);
}

TEST(GXFontLoad, MissingBadAndBlankFiles) {
  NullContext c;
  GXFont font{};
  EXPECT_EQ(1, GXLoadFont(&font, "nofont", 0, 0, GXFormatARGB4444, 0x103));
  EXPECT_STREQ("nofont", font.name);
  EXPECT_EQ(nullptr, font.texture);
  GXNullState().files["bad.bmp"] = {'B', 'M', 1, 2};
  EXPECT_EQ(1, GXLoadFont(&font, "bad", 0, 0, GXFormatARGB4444, 0x103));
  std::vector<uint8_t> rle = FontFile(8, 8, {{1, 1, 3, 3}});
  rle[30] = 1;
  GXNullState().files["rle.bmp"] = rle;
  EXPECT_EQ(1, GXLoadFont(&font, "rle", 0, 0, GXFormatARGB4444, 0x103));
  EXPECT_EQ(nullptr, font.texture);
  GXNullState().files["blank.bmp"] = GXNullMakeBMP(4, 4, std::vector<uint8_t>(16, 3), {0, 0, 0, 0});
  EXPECT_EQ(-1, GXLoadFont(&font, "blank", 0, 0, GXFormatARGB4444, 0x103));
  EXPECT_EQ(0.0f, font.glyphs[0].width);
  EXPECT_EQ(0.0f, font.height);
  EXPECT_NE(nullptr, font.texture);
  EXPECT_EQ((std::vector<std::string>{
                "GX: GXLoadFont() failed: Unable to find font file 'nofont.bmp'",
                "GX: BMP_BitmapFileHeader() failed on file 'bad'.",
                "GX: BMP_BitmapInfoHeader() doesn't recognize compression type!",
                "GX: BMP_BitmapInfoHeader() failed on file 'rle'.",
                "GX: Can't find frame color!  Blank bmp file?  Can't build a font!",
            }),
            CapturedReports());
}

TEST(GXFontMetrics, WidthsAddSpacingPerCharacter) {
  GXFont font{};
  font.spacing = 1.0f;
  font.height = 9.0f;
  font.glyphs['A'].width = 5.0f;
  font.glyphs['B'].width = 6.0f;
  font.glyphs[0xE9].width = 3.0f;
  EXPECT_EQ(5.0f + 6.0f + 2.0f, GXTextWidth(&font, "AB"));
  EXPECT_EQ(4.0f, GXTextWidth(&font, "\xE9"));  // codes are unsigned bytes
  EXPECT_EQ(1.0f, GXCharWidth(&font, 'Z'));  // no glyph: the spacing only
  EXPECT_EQ(0.0f, GXTextWidth(&font, ""));
  EXPECT_EQ(9.0f, GXFontHeight(&font));
}

struct TextScene : NullContext {
  GXFont font{};
  TextScene() {
    GXNullState().files["pen.bmp"] = FontFile(10, 10, {{1, 1, 6, 7}});
    EXPECT_EQ(-1, GXLoadFont(&font, "pen", 0.5f, 2.0f, GXFormatARGB4444, 0x103));
    GXBeginScene(0, 0, 799, 599);
    GXNullState().calls.clear();
  }
  std::vector<const GXNullCall*> Draws() {
    std::vector<const GXNullCall*> out;
    for (const GXNullCall& c : GXNullState().calls)
      if (c.slot == GXNullDrawTriangles) out.push_back(&c);
    return out;
  }
};

TEST(GXTextDrawing, BatchesOfEightCharacters) {
  TextScene s;
  GXBeginText(&s.font);
  EXPECT_EQ(1, s->textMode);
  EXPECT_EQ(&s.font, s->currentFont);
  EXPECT_EQ(s.font.texture, GXGetCurrentTexture());
  GXDrawText(0xFFFFFFFF, "\x01\x01\x01\x01\x01\x01\x01\x01\x01", 10, 100);  // no glyph: empty quads
  auto draws = s.Draws();
  ASSERT_EQ(2u, draws.size());
  EXPECT_EQ(32u, draws[0]->vertices.size());
  EXPECT_EQ(48u, draws[0]->indices.size());
  EXPECT_EQ(4u, draws[1]->vertices.size());
  EXPECT_EQ(6u, draws[1]->indices.size());
  EXPECT_EQ((std::vector<int16_t>{0, 1, 2, 0, 3, 1}), draws[1]->indices);
  // Text state: sub-pixel on, filters and blend 1; the batches are drawn
  // unclipped inside the viewport.
  for (int id : {GXStateSubPixel, GXStateMinFilter, GXStateMagFilter, GXStateBlendMode})
    EXPECT_EQ(1, GXGetState(id)) << id;
  GXEndText();
  EXPECT_EQ(0, GXGetState(GXStateBlendMode));
  EXPECT_EQ(0, s->textMode);
  EXPECT_EQ(nullptr, s->currentFont);
  EXPECT_EQ(&s->nullTexture, GXGetCurrentTexture());
}

TEST(GXTextDrawing, QuadsAndWholePixelAdvance) {
  TextScene s;
  GXBeginText(&s.font);
  GXDrawText(0x80FF0000, "", 0, 0);  // nothing to draw
  EXPECT_TRUE(s.Draws().empty());
  // Glyph 0 is 6 wide; with spacing 0.5 the pen advances by 6 (6.5 rounds to
  // even). Code 0 ends a C string, so the glyph is drawn as 'a'.
  s.font.glyphs['a'] = s.font.glyphs[0];
  GXDrawText(0xFF808080, "aa", 20, 50);
  auto draws = s.Draws();
  ASSERT_EQ(1u, draws.size());
  const std::vector<GXVertex>& v = draws[0]->vertices;
  ASSERT_EQ(8u, v.size());
  const GXGlyph& g = s.font.glyphs['a'];
  // bottom = y - rise = 48, top = bottom - cell height 7 = 41.
  EXPECT_EQ(20.0f, v[0].x);
  EXPECT_EQ(41.0f, v[0].y);
  EXPECT_EQ(g.uLeft, v[0].u);
  EXPECT_EQ(g.vTop, v[0].v);
  EXPECT_EQ(26.0f, v[1].x);
  EXPECT_EQ(48.0f, v[1].y);
  EXPECT_EQ(g.uRight, v[1].u);
  EXPECT_EQ(g.vBottom, v[1].v);
  EXPECT_EQ(20.0f, v[2].x);
  EXPECT_EQ(48.0f, v[2].y);
  EXPECT_EQ(26.0f, v[3].x);
  EXPECT_EQ(41.0f, v[3].y);
  EXPECT_EQ(26.0f, v[4].x);  // advanced by 6, not 6.5 or 7
  // The colour through the gamma tables (1.7 for 0x80 is 0xAA).
  EXPECT_EQ(0xFFAAAAAAu, v[0].colour);
  EXPECT_EQ(1.0f, v[0].w);
  GXEndText();
}

}  // namespace
