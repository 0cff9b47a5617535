// A 24-bit drawing surface for the picture generators: fills, bevels,
// lines, discs, text through FreeType, and the BMP writers.
//
// 24-bit BMP written (little-endian): 14-byte file header "BM", file size,
// two reserved 0, pixel offset 54; 40-byte info header: width, height
// (positive: rows bottom-up), 1 plane, 24 bits, no compression, image size,
// 2835 pixels per metre, 0 colours, 0; rows of blue, green, red bytes, each
// padded to a multiple of 4 bytes.
//
// The 8-bit form (textures read by the renderer) uses the layout of
// tools/texgen/bmp8.h: palette entry 0 is magenta and takes every pure white
// pixel (the transparent colour of the skins), the rest a colour cube.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/texgen/bmp8.h"

namespace ui {

struct Canvas {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
  Canvas() = default;
  Canvas(int w, int h, uint32_t colour = 0xFFFFFF) : width(w), height(h), pixels(size_t(w) * size_t(h), colour) {}
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  void Set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * size_t(width) + size_t(x)] = c;
  }
  void Blend(int x, int y, uint32_t c, int alpha);  // alpha 0..255
  void Fill(int x, int y, int w, int h, uint32_t c);
  void Gradient(int x, int y, int w, int h, uint32_t top, uint32_t bottom);
  // A raised (or, with sunken, pressed) bevel of the given depth.
  void Bevel(int x, int y, int w, int h, uint32_t face, int depth, bool sunken);
  void Frame(int x, int y, int w, int h, uint32_t c, int thickness);
  void Line(int x0, int y0, int x1, int y1, uint32_t c, int thickness);
  void Disc(int cx, int cy, int r, uint32_t c);
  void Ring(int cx, int cy, int r, int thickness, uint32_t c);
  // Noise of the given strength over an area (deterministic).
  void Grain(int x, int y, int w, int h, int strength, uint32_t seed);
  void Paste(const Canvas& src, int x, int y);
};

uint32_t Shade(uint32_t c, int percent);       // 100 unchanged, < 100 darker, > 100 lighter
uint32_t Mix(uint32_t a, uint32_t b, int t);   // t 0..255 from a to b
// A colour that is never pure white (white is the transparent colour).
uint32_t Opaque(uint32_t c);

// Text, rendered with the bold or regular DejaVu face of the folder given to
// InitText. Lines break at spaces and at "|"; the size shrinks until the text
// fits the box (not below 7 pixels).
bool InitText(const std::string& faceFolder);
enum Align { kCentre, kLeft };
void DrawText(Canvas& canvas, int x, int y, int w, int h, const std::string& text, int pixels, uint32_t colour,
              bool bold = true, Align align = kCentre);
int TextWidth(const std::string& text, int pixels, bool bold = true);

std::vector<uint8_t> EncodeBMP24(const Canvas& canvas);
// The texture twin, resampled to power-of-two sides (at most 256).
gen::Image8 ToTexture(const Canvas& canvas);

}  // namespace ui
