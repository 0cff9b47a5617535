// texgen: the ground and effect textures of the game folder, as 8-bit
// palettised BMP files painted from deterministic noise.
//
//   texgen <textures.txt> <output folder>
//
// textures.txt holds one texture a line (see the file's own header):
//   name size mip pattern colourFrom colourTo noiseCell seed alpha
// '#' starts a comment line. Each texture becomes <name>.bmp: size x size,
// or size x 1.5 size with its mip levels in a row below the top level when
// mip is 1; with alpha 1 a grey companion <name>a.bmp of the same shape.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/texgen/bmp8.h"

namespace {

struct Spec {
  std::string name, pattern;
  int size = 0, mip = 0, cell = 16, alpha = 0;
  uint32_t from = 0, to = 0, seed = 0;
};

// Fractal noise in [0, 1) that tiles over `size` pixels of the top level;
// smaller levels sample the same picture more coarsely.
float Fractal(const Spec& t, int x, int y, int s) {
  float scale = float(t.size) / float(s);
  float fx = (float(x) + 0.5f) * scale, fy = (float(y) + 0.5f) * scale;
  float sum = 0, weight = 0, amp = 1;
  for (int cell = t.cell, o = 0; cell >= 2 && o < 4; cell /= 2, ++o) {
    int wrap = t.size / cell;
    sum += amp * gen::ValueNoise(fx, fy, cell, wrap < 1 ? 1 : wrap, t.seed + uint32_t(o));
    weight += amp;
    amp *= 0.5f;
  }
  return sum / weight;
}

int Index(float v) {
  int i = int(v * 256.0f);
  return i < 0 ? 0 : i > 255 ? 255 : i;
}

// Shade 0..1 of one pixel of an s x s level.
float Shade(const Spec& t, int x, int y, int s) {
  float n = Fractal(t, x, y, s);
  float u = (float(x) + 0.5f) / float(s), v = (float(y) + 0.5f) / float(s);
  if (t.pattern == "fields") {
    // Rows of furrows across the field, with the noise as soil.
    float rows = 0.5f + 0.5f * std::sin(v * 2.0f * 3.14159265f * 16.0f);
    return 0.25f + 0.45f * rows + 0.3f * n;
  }
  if (t.pattern == "town") {
    // A 4 x 4 grid of blocks: streets dark, roofs light.
    float bu = std::fmod(u * 4.0f, 1.0f), bv = std::fmod(v * 4.0f, 1.0f);
    bool street = bu < 0.14f || bv < 0.14f;
    return street ? 0.1f + 0.2f * n : 0.55f + 0.45f * n;
  }
  if (t.pattern == "runway") {
    // Concrete, edge lines and a dashed centre line along v.
    bool edge = u < 0.06f || u > 0.94f;
    bool centre = std::fabs(u - 0.5f) < 0.03f && std::fmod(v * 4.0f, 1.0f) < 0.5f;
    if (edge || centre) return 1.0f;
    return 0.2f + 0.5f * n;
  }
  if (t.pattern == "forest") {
    // Round crowns on a dark floor.
    float cu = std::fmod(u * 8.0f, 1.0f) - 0.5f, cv = std::fmod(v * 8.0f, 1.0f) - 0.5f;
    float crown = 1.0f - std::sqrt(cu * cu + cv * cv) * 2.0f;
    return crown > 0 ? 0.35f + 0.6f * crown * (0.6f + 0.4f * n) : 0.15f * n;
  }
  if (t.pattern == "puff") {
    float du = u - 0.5f, dv = v - 0.5f;
    float r = std::sqrt(du * du + dv * dv) * 2.0f;
    return r < 1.0f ? (1.0f - r) * (0.6f + 0.4f * n) : 0.0f;
  }
  return n;
}

// Opacity of the puff: a soft disc; other patterns are opaque.
float Alpha(const Spec& t, int x, int y, int s) {
  float du = (float(x) + 0.5f) / float(s) - 0.5f, dv = (float(y) + 0.5f) / float(s) - 0.5f;
  float r = std::sqrt(du * du + dv * dv) * 2.0f;
  if (t.pattern != "puff") return 1.0f;
  return r < 1.0f ? (1.0f - r * r) : 0.0f;
}

template <class Value>
gen::Image8 Make(const Spec& t, const std::array<uint32_t, 256>& palette, Value value) {
  auto level = [&](int s) {
    gen::Image8 one(s, s);
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x) one.at(x, y) = uint8_t(Index(value(x, y, s)));
    return one;
  };
  if (t.mip) return gen::MipChain(t.size, palette, level);
  gen::Image8 image = level(t.size);
  image.palette = palette;
  return image;
}

bool ParseLine(const std::string& line, Spec& t) {
  std::istringstream in(line);
  std::string from, to;
  if (!(in >> t.name >> t.size >> t.mip >> t.pattern >> from >> to >> t.cell >> t.seed >> t.alpha)) return false;
  t.from = uint32_t(std::stoul(from, nullptr, 16));
  t.to = uint32_t(std::stoul(to, nullptr, 16));
  bool power = t.size >= 4 && t.size <= 512 && (t.size & (t.size - 1)) == 0;
  return power && t.cell >= 1 && !t.name.empty() && t.name.size() < 23;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: texgen <textures.txt> <output folder>\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "texgen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string out = argv[2], line;
  int lineNumber = 0;
  while (std::getline(list, line)) {
    ++lineNumber;
    if (line.find_first_not_of(" \t\r") == std::string::npos || line[line.find_first_not_of(" \t")] == '#') continue;
    Spec t;
    if (!ParseLine(line, t)) {
      std::fprintf(stderr, "texgen: %s line %d is not a texture line\n", argv[1], lineNumber);
      return 1;
    }
    gen::Image8 ramp;
    gen::RampPalette(ramp, t.from, t.to);
    gen::Image8 image = Make(t, ramp.palette, [&](int x, int y, int s) { return Shade(t, x, y, s); });
    if (!gen::WriteBMP8(out + "/" + t.name + ".bmp", image)) return 1;
    if (t.alpha) {
      gen::Image8 grey;
      gen::RampPalette(grey, 0x000000, 0xFFFFFF);
      gen::Image8 mask = Make(t, grey.palette, [&](int x, int y, int s) { return Alpha(t, x, y, s); });
      if (!gen::WriteBMP8(out + "/" + t.name + "a.bmp", mask)) return 1;
    }
  }
  return 0;
}
