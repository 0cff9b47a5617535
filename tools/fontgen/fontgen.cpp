// fontgen: bitmap font sheets rendered with FreeType.
//
//   fontgen <fonts.txt> <face folder> <output folder>
//
// Each sheet is an 8-bit BMP holding 256 glyph cells, codes 0..255 (the
// Windows Latin-1 code page; control codes get narrow empty cells), in
// reading order. Every cell is a rectangle of frame-colour pixels (index 1)
// whose interior is the glyph's advance wide and the font's line high; cells
// of a row share their side lines and rows share their top and bottom lines.
// Index 0 is the background and the key colour (magenta); the glyph uses
// indices 2..255 (a grey ramp) so that no glyph pixel has the frame colour.
// A one-pixel margin keeps the first stored pixel (bottom left) background.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/texgen/bmp8.h"

namespace {

struct Sheet {
  std::string name, face, mode;
  int pixels = 0, size = 0;
};

// Code page 1252 for 0x80..0x9F (0: no character).
const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t CodePoint(int code) {
  if (code < 32 || code == 127) return 0;
  if (code >= 0x80 && code < 0xA0) return kHigh[code - 0x80];
  return uint32_t(code);
}

struct Glyph {
  int width = 0;
  std::vector<uint8_t> coverage;  // width x cellHeight
};

bool Render(const Sheet& s, const std::string& folder, std::vector<Glyph>& glyphs, int& cellHeight) {
  FT_Library library;
  if (FT_Init_FreeType(&library)) return false;
  FT_Face face;
  std::string path = folder + "/" + s.face;
  if (FT_New_Face(library, path.c_str(), 0, &face) || FT_Set_Pixel_Sizes(face, 0, FT_UInt(s.pixels))) {
    std::fprintf(stderr, "fontgen: cannot open %s at %d pixels\n", path.c_str(), s.pixels);
    FT_Done_FreeType(library);
    return false;
  }
  int ascender = int(face->size->metrics.ascender >> 6);
  int descender = int(-(face->size->metrics.descender >> 6));
  cellHeight = ascender + descender;
  glyphs.assign(256, {});
  for (int code = 0; code < 256; ++code) {
    Glyph& g = glyphs[size_t(code)];
    uint32_t cp = CodePoint(code);
    FT_Int32 flags = FT_LOAD_RENDER | (s.mode == "key" ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (!cp || FT_Load_Char(face, cp, flags)) {
      g.width = s.pixels / 3 > 1 ? s.pixels / 3 : 1;
      g.coverage.assign(size_t(g.width * cellHeight), 0);
      continue;
    }
    FT_GlyphSlot slot = face->glyph;
    int advance = int((slot->advance.x + 32) >> 6);
    int left = slot->bitmap_left < 0 ? 0 : slot->bitmap_left;
    int right = left + int(slot->bitmap.width);
    g.width = advance > right ? advance : right;
    if (g.width < 1) g.width = 1;
    g.coverage.assign(size_t(g.width * cellHeight), 0);
    const FT_Bitmap& bm = slot->bitmap;
    for (unsigned r = 0; r < bm.rows; ++r) {
      int y = ascender - slot->bitmap_top + int(r);
      if (y < 0 || y >= cellHeight) continue;
      for (unsigned c = 0; c < bm.width; ++c) {
        int x = left + int(c);
        const uint8_t* row = bm.buffer + ptrdiff_t(r) * bm.pitch;
        uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[c >> 3] >> (7 - (c & 7))) & 1) * 255 : row[c];
        g.coverage[size_t(y * g.width + x)] = v;
      }
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return true;
}

bool Build(const Sheet& s, const std::string& folder, const std::string& out) {
  std::vector<Glyph> glyphs;
  int h = 0;
  if (!Render(s, folder, glyphs, h)) return false;
  gen::Image8 sheet(s.size, s.size), alpha(s.size, s.size);
  sheet.palette[0] = 0xFF00FF;
  sheet.palette[1] = 0x00FF00;
  for (int i = 2; i < 256; ++i) sheet.palette[size_t(i)] = gen::Rgb(i, i, i);
  gen::RampPalette(alpha, 0x000000, 0xFFFFFF);
  auto frame = [&](int x0, int y0, int x1, int y1) {  // rectangle lines, inclusive
    for (int x = x0; x <= x1; ++x) sheet.at(x, y0) = sheet.at(x, y1) = 1;
    for (int y = y0; y <= y1; ++y) sheet.at(x0, y) = sheet.at(x1, y) = 1;
  };
  int x = 1, y = 1;
  for (const Glyph& g : glyphs) {
    if (x + g.width + 1 >= s.size - 1) {
      x = 1;
      y += h + 1;
    }
    if (y + h + 1 >= s.size - 1) {
      std::fprintf(stderr, "fontgen: %s does not fit a %d pixel sheet\n", s.name.c_str(), s.size);
      return false;
    }
    frame(x, y, x + g.width + 1, y + h + 1);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < g.width; ++c) {
        uint8_t v = g.coverage[size_t(r * g.width + c)];
        if (s.mode == "key") {
          sheet.at(x + 1 + c, y + 1 + r) = v >= 128 ? 255 : 0;
        } else {
          // Grey glyph shade and its coverage; never the frame index.
          sheet.at(x + 1 + c, y + 1 + r) = v ? uint8_t(v < 2 ? 2 : v) : 0;
          alpha.at(x + 1 + c, y + 1 + r) = v;
        }
      }
    x += g.width + 1;
  }
  if (!gen::WriteBMP8(out + "/" + s.name + ".bmp", sheet)) return false;
  return s.mode != "alpha" || gen::WriteBMP8(out + "/" + s.name + "a.bmp", alpha);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: fontgen <fonts.txt> <face folder> <output folder>\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "fontgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string line;
  int lineNumber = 0;
  while (std::getline(list, line)) {
    ++lineNumber;
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream in(line);
    Sheet s;
    bool power = false;
    if (in >> s.name >> s.face >> s.pixels >> s.size >> s.mode)
      power = s.size >= 16 && s.size <= 512 && (s.size & (s.size - 1)) == 0;
    if (!power || s.pixels < 4 || (s.mode != "key" && s.mode != "alpha")) {
      std::fprintf(stderr, "fontgen: %s line %d is not a sheet line\n", argv[1], lineNumber);
      return 1;
    }
    if (!Build(s, argv[2], argv[3])) return 1;
  }
  return 0;
}
