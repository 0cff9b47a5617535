// Writing 8-bit palettised BMP files for the generators, and the small
// deterministic noise they paint with.
//
// Layout written (little-endian): 14-byte file header "BM", file size (the
// exact byte count), two reserved 0, pixel offset 54 + 1024; 40-byte info
// header: width, height (positive: rows stored bottom-up), 1 plane, 8 bits,
// no compression, image size, 2835 pixels per metre, 256 colours used, 0;
// 256 palette entries {blue, green, red, 0}; the rows, each padded to a
// multiple of 4 bytes (generated widths are multiples of 4, so no padding).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace gen {

struct Image8 {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;       // top row first, width bytes per row
  std::array<uint32_t, 256> palette{};  // 0x00RRGGBB
  Image8() = default;
  Image8(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
  uint8_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

inline std::vector<uint8_t> EncodeBMP8(const Image8& image) {
  uint32_t pitch = (uint32_t(image.width) + 3u) & ~3u;
  uint32_t pixelBytes = pitch * uint32_t(image.height);
  uint32_t offset = 54 + 1024;
  std::vector<uint8_t> out;
  out.reserve(offset + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + pixelBytes);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, uint32_t(image.width));
  Put32(out, uint32_t(image.height));
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);
  Put32(out, pixelBytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 256);
  Put32(out, 0);
  for (uint32_t c : image.palette) Put32(out, c & 0xFFFFFF);
  for (int y = image.height - 1; y >= 0; --y) {
    for (int x = 0; x < image.width; ++x) out.push_back(image.at(x, y));
    for (uint32_t p = uint32_t(image.width); p < pitch; ++p) out.push_back(0);
  }
  return out;
}

// Writes the file whole, or reports and returns false.
inline bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "Cannot write %s\n", path.c_str());
  return ok;
}

inline bool WriteBMP8(const std::string& path, const Image8& image) { return WriteFile(path, EncodeBMP8(image)); }

// Integer hash noise in [0, 1): the same numbers on every build and machine.
inline float Hash2(int x, int y, uint32_t seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return float(h & 0xFFFFFF) / 16777216.0f;
}

// Smooth value noise with a period of `cell` pixels, wrapping every `wrap`
// cells so that textures tile.
inline float ValueNoise(float x, float y, int cell, int wrap, uint32_t seed) {
  float fx = x / float(cell), fy = y / float(cell);
  int ix = int(std::floor(fx)), iy = int(std::floor(fy));
  float tx = fx - float(ix), ty = fy - float(iy);
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  auto at = [&](int a, int b) { return Hash2(((a % wrap) + wrap) % wrap, ((b % wrap) + wrap) % wrap, seed); };
  float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

inline uint32_t Rgb(int r, int g, int b) {
  auto clamp = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
  return (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
}

// A palette of 256 shades running linearly from one colour to another.
inline void RampPalette(Image8& image, uint32_t from, uint32_t to) {
  for (int i = 0; i < 256; ++i) {
    auto ch = [&](int shift) {
      int a = int((from >> shift) & 255), b = int((to >> shift) & 255);
      return a + (b - a) * i / 255;
    };
    image.palette[size_t(i)] = Rgb(ch(16), ch(8), ch(0));
  }
}

// A mip chain image: the top level (s x s) above, the smaller levels side by
// side in one row below it, so the image is s wide and 1.5 s high. `level`
// paints one s x s level from its size.
template <class Paint>
Image8 MipChain(int size, const std::array<uint32_t, 256>& palette, Paint level) {
  Image8 chain(size, size + size / 2);
  chain.palette = palette;
  int x = 0, y = 0, step = 0;
  for (int s = size; s >= 1; s /= 2) {
    Image8 one = level(s);
    for (int r = 0; r < s; ++r)
      for (int c = 0; c < s; ++c) chain.at(x + c, y + r) = one.at(c, r);
    x += step;
    y = size;
    step = s / 2;
    if (s == 1) break;
  }
  return chain;
}

}  // namespace gen
