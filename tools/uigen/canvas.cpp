// The drawing surface of the picture generators.
#include "tools/uigen/canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace ui {

namespace {

// These three pull one 0..255 channel out of a 0x00RRGGBB colour as an int, so callers can
// subtract and go below zero before clamping.
int R(uint32_t c) { return int((c >> 16) & 255); }
int G(uint32_t c) { return int((c >> 8) & 255); }
int B(uint32_t c) { return int(c & 255); }

// InitText sets these once, and all measuring and drawing shares them. A face also carries its
// current pixel size and a single glyph slot, so each TextWidth call changes what the face holds.
FT_Library gLibrary = nullptr;
FT_Face gFaces[2] = {nullptr, nullptr};  // regular, bold

FT_Face Face(bool bold) { return gFaces[bold ? 1 : 0]; }

// Lines of the text that fit width w at the size (words moved to the next
// line at spaces, "|" forces a break).
std::vector<std::string> Wrap(const std::string& text, int pixels, bool bold, int w) {
  std::vector<std::string> lines;
  std::string line, word;
  // Moves the pending word to the current line, or starts a new line when it would pass w. A word
  // is never split: one wider than w still gets a line of its own, and DrawText reacts by trying a
  // smaller size. Empty words are ignored, so repeated spaces collapse into one.
  auto flushWord = [&]() {
    if (word.empty()) return;
    std::string trial = line.empty() ? word : line + " " + word;
    if (!line.empty() && TextWidth(trial, pixels, bold) > w) {
      lines.push_back(line);
      line = word;
    } else {
      line = trial;
    }
    word.clear();
  };
  for (char ch : text) {
    if (ch == ' ') {
      flushWord();
    } else if (ch == '|') {
      flushWord();
      // The line is pushed even when empty, so "a||b" gives a blank line between the two. A "|" at
      // the very end adds no extra line.
      lines.push_back(line);
      line.clear();
    } else {
      word += ch;
    }
  }
  flushWord();
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

// Up to 100 scales towards black, above 100 moves towards white. A channel of 100 becomes 45 at 45
// percent, and 100 + 155 * 60 / 100 = 193 at 160 percent.
uint32_t Shade(uint32_t c, int percent) {
  auto ch = [&](int v) {
    int out = percent <= 100 ? v * percent / 100 : v + (255 - v) * (percent - 100) / 100;
    return std::clamp(out, 0, 255);
  };
  return Opaque(gen::Rgb(ch(R(c)), ch(G(c)), ch(B(c))));
}

// t runs from 0 (all a) to 255 (all b). The result may be pure white, so callers that need a
// visible pixel pass it through Opaque.
uint32_t Mix(uint32_t a, uint32_t b, int t) {
  auto ch = [&](int x, int y) { return x + (y - x) * t / 255; };
  return gen::Rgb(ch(R(a), R(b)), ch(G(a), G(b)), ch(B(a), B(b)));
}

// Pure white is the canvas's transparent key, which ToTexture turns into palette entry 0. Painted
// colours that reach white are moved one step down to 0xFEFEFE so that they don't become holes.
uint32_t Opaque(uint32_t c) { return (c & 0xFFFFFF) == 0xFFFFFF ? 0xFEFEFE : c & 0xFFFFFF; }

void Canvas::Blend(int x, int y, uint32_t c, int alpha) {
  if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0) return;
  uint32_t& p = pixels[size_t(y) * size_t(width) + size_t(x)];
  p = Opaque(Mix(p, c, std::min(alpha, 255)));
}

// Clips to the canvas, and a zero or negative size paints nothing. The colour is stored as given,
// without Opaque, so filling with 0xFFFFFF makes an area transparent.
void Canvas::Fill(int x, int y, int w, int h, uint32_t c) {
  for (int j = std::max(0, y); j < std::min(height, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(width, x + w); ++i) pixels[size_t(j) * size_t(width) + size_t(i)] = c;
}

void Canvas::Gradient(int x, int y, int w, int h, uint32_t top, uint32_t bottom) {
  // Dividing by h - 1 makes the last row exactly `bottom`: five rows use t = 0, 63, 127, 191, 255.
  // A single row takes `top`, which avoids dividing by zero.
  for (int j = 0; j < h; ++j) Fill(x, y + j, w, 1, Opaque(Mix(top, bottom, h > 1 ? j * 255 / (h - 1) : 0)));
}

void Canvas::Bevel(int x, int y, int w, int h, uint32_t face, int depth, bool sunken) {
  Fill(x, y, w, h, Opaque(face));
  const uint32_t light = Shade(face, 160), dark = Shade(face, 45);
  // One ring per step, stopping before opposite edges would cross in a small box. The bottom and
  // right edges are drawn last, so they own the two corners shared with the light side.
  for (int d = 0; d < depth && d * 2 < std::min(w, h); ++d) {
    const uint32_t tl = sunken ? dark : light, br = sunken ? light : dark;
    Fill(x + d, y + d, w - 2 * d, 1, tl);
    Fill(x + d, y + d, 1, h - 2 * d, tl);
    Fill(x + d, y + h - 1 - d, w - 2 * d, 1, br);
    Fill(x + w - 1 - d, y + d, 1, h - 2 * d, br);
  }
}

void Canvas::Frame(int x, int y, int w, int h, uint32_t c, int t) {
  Fill(x, y, w, t, c);
  Fill(x, y + h - t, w, t, c);
  Fill(x, y, t, h, c);
  Fill(x + w - t, y, t, h, c);
}

void Canvas::Line(int x0, int y0, int x1, int y1, uint32_t c, int thickness) {
  // Two samples per pixel of the longer axis leave no gaps, and the + 1 keeps the division valid
  // when both ends coincide.
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) * 2 + 1;
  for (int s = 0; s <= steps; ++s) {
    const float t = float(s) / float(steps);
    const int x = int(std::lround(x0 + (x1 - x0) * t)), y = int(std::lround(y0 + (y1 - y0) * t));
    Fill(x - thickness / 2, y - thickness / 2, thickness, thickness, c);
  }
}

void Canvas::Disc(int cx, int cy, int r, uint32_t c) {
  for (int j = -r; j <= r; ++j)
    for (int i = -r; i <= r; ++i)
      if (i * i + j * j <= r * r) Set(cx + i, cy + j, c);
}

void Canvas::Ring(int cx, int cy, int r, int thickness, uint32_t c) {
  // A thickness of r or more leaves no hole and gives a full disc.
  const int inner = std::max(0, r - thickness);
  for (int j = -r; j <= r; ++j)
    for (int i = -r; i <= r; ++i) {
      const int d = i * i + j * j;
      if (d <= r * r && d >= inner * inner) Set(cx + i, cy + j, c);
    }
}

void Canvas::Grain(int x, int y, int w, int h, int strength, uint32_t seed) {
  for (int j = std::max(0, y); j < std::min(height, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(width, x + w); ++i) {
      uint32_t& p = pixels[size_t(j) * size_t(width) + size_t(i)];
      // Key pixels stay untouched, or the grain would make transparent areas visible.
      if (p == 0xFFFFFF) continue;
      // Noise is centred on zero and scaled to about -strength..strength. It is sampled at canvas
      // coordinates, so adjoining areas with the same seed join without a seam.
      const int n = int((gen::ValueNoise(float(i), float(j), 6, 1 << 20, seed) - 0.5f) * 2.0f * float(strength));
      p = Opaque(gen::Rgb(R(p) + n, G(p) + n, B(p) + n));
    }
}

void Canvas::Paste(const Canvas& src, int x, int y) {
  for (int j = 0; j < src.height; ++j)
    for (int i = 0; i < src.width; ++i) Set(x + i, y + j, src.at(i, j));
}

bool InitText(const std::string& folder) {
  // FreeType calls return nonzero on failure. Until this function has succeeded, text with a
  // missing face measures 0 and draws nothing.
  if (FT_Init_FreeType(&gLibrary)) return false;
  const std::string names[2] = {folder + "/DejaVuSans.ttf", folder + "/DejaVuSans-Bold.ttf"};
  for (int i = 0; i < 2; ++i)
    if (FT_New_Face(gLibrary, names[i].c_str(), 0, &gFaces[i])) {
      std::fprintf(stderr, "Cannot open the face %s\n", names[i].c_str());
      return false;
    }
  return true;
}

int TextWidth(const std::string& text, int pixels, bool bold) {
  FT_Face face = Face(bold);
  if (!face || FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels))) return 0;
  int w = 0;
  // Each byte is taken as one character code; unsigned keeps bytes above 127 from turning
  // negative. Advances are in 1/64 pixel, hence the shift by 6.
  for (unsigned char ch : text)
    if (!FT_Load_Char(face, ch, FT_LOAD_DEFAULT)) w += int(face->glyph->advance.x >> 6);
  return w;
}

void DrawText(Canvas& canvas, int x, int y, int w, int h, const std::string& text, int pixels, uint32_t colour,
              bool bold, Align align) {
  FT_Face face = Face(bold);
  if (!face || text.empty()) return;
  std::vector<std::string> lines;
  int size = pixels;
  // Wraps afresh at each smaller size until the text fits the box. At 7 pixels or below it stops
  // regardless, and the text may then overflow.
  for (;; --size) {
    lines = Wrap(text, size, bold, w);
    int widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, TextWidth(l, size, bold));
    const int total = int(lines.size()) * (size * 5 / 4);
    if ((widest <= w && total <= h) || size <= 7) break;
  }
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
  const int lineHeight = size * 5 / 4;
  // Centres the block of lines vertically. With size 16, two lines of 20 and h = 60, the baselines
  // fall at y + 26 and y + 46.
  int baseline = y + (h - int(lines.size()) * lineHeight) / 2 + size;
  for (const std::string& l : lines) {
    // Measured before any glyph is rendered, because TextWidth loads into the same glyph slot.
    int pen = align == kLeft ? x : x + (w - TextWidth(l, size, bold)) / 2;
    for (unsigned char ch : l) {
      if (FT_Load_Char(face, ch, FT_LOAD_RENDER)) continue;
      const FT_GlyphSlot g = face->glyph;
      const FT_Bitmap& bm = g->bitmap;
      // Each bitmap byte is the coverage of one pixel and serves as its alpha. bitmap_top counts
      // upwards from the baseline, so it is subtracted.
      for (unsigned r = 0; r < bm.rows; ++r)
        for (unsigned c = 0; c < bm.width; ++c)
          canvas.Blend(pen + g->bitmap_left + int(c), baseline - g->bitmap_top + int(r), colour,
                       bm.buffer[r * unsigned(bm.pitch) + c]);
      pen += int(g->advance.x >> 6);
    }
    baseline += lineHeight;
  }
}

std::vector<uint8_t> EncodeBMP24(const Canvas& canvas) {
  // Rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16. There is
  // no palette, so pixels start at byte 54.
  const uint32_t pitch = (uint32_t(canvas.width) * 3u + 3u) & ~3u;
  const uint32_t bytes = pitch * uint32_t(canvas.height);
  std::vector<uint8_t> out;
  out.reserve(54 + bytes);
  out.push_back('B');
  out.push_back('M');
  gen::Put32(out, 54 + bytes);
  gen::Put32(out, 0);
  gen::Put32(out, 54);
  gen::Put32(out, 40);
  gen::Put32(out, uint32_t(canvas.width));
  gen::Put32(out, uint32_t(canvas.height));
  gen::Put16(out, 1);
  gen::Put16(out, 24);
  gen::Put32(out, 0);
  gen::Put32(out, bytes);
  gen::Put32(out, 2835);
  gen::Put32(out, 2835);
  gen::Put32(out, 0);
  gen::Put32(out, 0);
  for (int y = canvas.height - 1; y >= 0; --y) {
    for (int x = 0; x < canvas.width; ++x) {
      const uint32_t c = canvas.at(x, y);
      out.push_back(uint8_t(B(c)));
      out.push_back(uint8_t(G(c)));
      out.push_back(uint8_t(R(c)));
    }
    for (uint32_t p = uint32_t(canvas.width) * 3u; p < pitch; ++p) out.push_back(0);
  }
  return out;
}

gen::Image8 ToTexture(const Canvas& canvas) {
  // Smallest power of two that holds n, capped at 256: 100 gives 128, 300 gives 256.
  auto side = [](int n) {
    int s = 1;
    while (s < n && s < 256) s *= 2;
    return s;
  };
  // Square: the renderer's textures are square, and a skin's quads take
  // their texture coordinates as fractions of the picture, so the picture
  // is stretched over the whole square.
  const int square = std::max(side(canvas.width), side(canvas.height));
  gen::Image8 out(square, square);
  // Palette: 0 the key (magenta), 1..215 a 6 x 6 x 6 cube, 216..255 greys.
  out.palette[0] = 0xFF00FF;
  // Entry r * 36 + g * 6 + b holds the cube colour with those levels, the same formula the pixel
  // loop uses. Level 0 0 0 is left out because its index 0 is the key.
  for (int i = 0; i < 215; ++i) {
    const int r = (i + 1) / 36 % 6, g = (i + 1) / 6 % 6, b = (i + 1) % 6;
    out.palette[size_t(i + 1)] = gen::Rgb(r * 51, g * 51, b * 51);
  }
  for (int i = 0; i < 40; ++i) out.palette[size_t(216 + i)] = gen::Rgb(i * 255 / 39, i * 255 / 39, i * 255 / 39);
  out.palette[5 * 36 + 5] = gen::Rgb(204, 0, 204);  // the cube's own magenta, unused: not the key
  // The cube's magenta is never used: pixels nearest to it take the grey.
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const uint32_t c = canvas.at(x * canvas.width / out.width, y * canvas.height / out.height);
      if (c == 0xFFFFFF) {
        out.at(x, y) = 0;
        continue;
      }
      // Rounds each channel to its nearest cube level: (200, 30, 40) gives 4, 1, 1, so entry 151,
      // which is (204, 51, 51).
      const int r = (R(c) + 25) / 51, g = (G(c) + 25) / 51, b = (B(c) + 25) / 51;
      const int grey = (R(c) + G(c) + B(c)) / 3;
      const bool nearGrey = std::abs(R(c) - grey) < 12 && std::abs(G(c) - grey) < 12 && std::abs(B(c) - grey) < 12;
      const int cube = r * 36 + g * 6 + b;
      // Cube index 0 must go to the greys or dark pixels would turn transparent: (20, 0, 0) isn't
      // near grey but rounds to 0, and gets entry 216, black.
      if (nearGrey || cube == 0 || (r == 5 && g == 0 && b == 5))
        out.at(x, y) = uint8_t(216 + std::min(39, grey * 39 / 255));
      else
        out.at(x, y) = uint8_t(cube);
    }
  return out;
}

}  // namespace ui
