// texgen: the ground and effect textures of the game folder, as 8-bit
// palettised BMP files painted from deterministic noise.
//
//   texgen <textures.txt> <output folder>
//
// textures.txt holds one texture a line (see the file's own header):
//   name size mip pattern colourFrom colourTo noiseCell seed alpha [first last]
// '#' starts a comment line. Each texture becomes <name>.bmp: size x size,
// or size x 1.5 size with its mip levels in a row below the top level when
// mip is 1. alpha 1: a grey companion <name>a.bmp of the same shape holds
// the opacity; alpha 2: the picture is colour-keyed instead, its clear
// pixels palette entry 0, the key colour magenta (the ramp takes entries
// 1..255). With "first last" the name is a pattern with one number
// (printf "%d" form, e.g. nas5%02d) and a texture is made for each number,
// the seed and the shape varying with it.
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
  int first = -1, last = -1;  // a numbered set of textures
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

float Clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// Polar position of a pixel around the picture's centre: r 0 at the centre,
// 1 at the middle of an edge; a the angle.
struct Polar {
  float r, a, u, v;
};
Polar At(int x, int y, int s) {
  float u = (float(x) + 0.5f) / float(s), v = (float(y) + 0.5f) / float(s);
  float du = u - 0.5f, dv = v - 0.5f;
  return {std::sqrt(du * du + dv * dv) * 2.0f, std::atan2(dv, du), u, v};
}

// Shade 0..1 of one pixel of an s x s level.
float Shade(const Spec& t, int x, int y, int s) {
  float n = Fractal(t, x, y, s);
  Polar p = At(x, y, s);
  float u = p.u, v = p.v;
  const std::string& k = t.pattern;
  if (k == "fields") {
    // Rows of furrows across the field, with the noise as soil.
    float rows = 0.5f + 0.5f * std::sin(v * 2.0f * 3.14159265f * 16.0f);
    return 0.25f + 0.45f * rows + 0.3f * n;
  }
  if (k == "town") {
    // A 4 x 4 grid of blocks: streets dark, roofs light.
    float bu = std::fmod(u * 4.0f, 1.0f), bv = std::fmod(v * 4.0f, 1.0f);
    bool street = bu < 0.14f || bv < 0.14f;
    return street ? 0.1f + 0.2f * n : 0.55f + 0.45f * n;
  }
  if (k == "runway") {
    // Concrete, edge lines and a dashed centre line along v.
    bool edge = u < 0.06f || u > 0.94f;
    bool centre = std::fabs(u - 0.5f) < 0.03f && std::fmod(v * 4.0f, 1.0f) < 0.5f;
    if (edge || centre) return 1.0f;
    return 0.2f + 0.5f * n;
  }
  if (k == "forest") {
    // Round crowns on a dark floor.
    float cu = std::fmod(u * 8.0f, 1.0f) - 0.5f, cv = std::fmod(v * 8.0f, 1.0f) - 0.5f;
    float crown = 1.0f - std::sqrt(cu * cu + cv * cv) * 2.0f;
    return crown > 0 ? 0.35f + 0.6f * crown * (0.6f + 0.4f * n) : 0.15f * n;
  }
  if (k == "puff") return p.r < 1.0f ? (1.0f - p.r) * (0.6f + 0.4f * n) : 0.0f;
  // Fire: white-hot centre through the ramp to its dark end at the rim.
  if (k == "fire") return Clamp01((1.0f - p.r * (0.8f + 0.5f * n)) * 1.3f);
  // Glow: a smooth radial fall, no noise (sun, engine glow, muzzle light).
  if (k == "glow") return Clamp01(1.0f - p.r);
  // Ring: a bright band at 0.75 of the radius (shock rings, halos, flares).
  if (k == "ring") return Clamp01(1.0f - std::fabs(p.r - 0.75f) * 6.0f) * (0.8f + 0.2f * n);
  // Flare: a soft disc with a brighter rim.
  if (k == "flare") return Clamp01(0.35f + 0.65f * Clamp01(1.0f - std::fabs(p.r - 0.85f) * 8.0f)) * (p.r < 1 ? 1 : 0);
  // Burst: rays from the centre (blast, sparks, front muzzle flash).
  if (k == "burst") {
    float rays = 0.5f + 0.5f * std::cos(p.a * float(5 + int(t.seed % 4)));
    return Clamp01((1.0f - p.r) * (0.5f + 0.7f * rays) + 0.2f * n);
  }
  // Streak: the tracer's sheet, laid out as its quads sample it. Top left
  // the round head; the bottom half two streaks (the even rounds' on the
  // left, the odd rounds' a little thinner on the right), hot along the
  // middle row of their quarter and fading from the head end (left) to
  // the tail; top right unused.
  if (k == "streak") {
    if (v < 0.5f) return u < 0.5f ? Clamp01(1.0f - std::hypot(u - 0.25f, v - 0.25f) * 4.0f) : 0.0f;
    const float across = std::fabs(v - 0.75f) * 4.0f, along = std::fmod(u, 0.5f) * 2.0f;
    return Clamp01(1.0f - across * (u < 0.5f ? 1.25f : 1.6f)) * Clamp01(1.0f - 0.7f * along);
  }
  // Moon: a pale disc with darker round seas.
  if (k == "moon") {
    float seas = 0;
    for (int c = 0; c < 5; ++c) {
      float cu = 0.3f + 0.4f * gen::Hash2(c, 1, t.seed), cv = 0.3f + 0.4f * gen::Hash2(c, 2, t.seed);
      float cr = 0.06f + 0.08f * gen::Hash2(c, 3, t.seed);
      if (std::hypot(u - cu, v - cv) < cr) seas = 0.35f;
    }
    return Clamp01(0.75f + 0.25f * n - seas);
  }
  // Cloud: billows of noise, thinning towards the edge.
  if (k == "cloud") return Clamp01(0.45f + 0.55f * n);
  // Crater: a dark pit inside a lighter thrown-up rim.
  if (k == "crater") {
    if (p.r < 0.55f) return 0.1f + 0.25f * n;
    return Clamp01(0.6f + 0.3f * n - (p.r - 0.55f));
  }
  // Propeller disc: faint, with darker bands where the blades blur.
  if (k == "propdisc") {
    int blades = 3 + int(t.seed % 2);
    float band = 0.5f + 0.5f * std::cos(p.a * float(blades));
    return Clamp01(0.3f + 0.5f * band * (1.0f - p.r * 0.4f));
  }
  // Gunsight reticle: a ring, a cross and a centre dot.
  if (k == "sight") {
    bool ring = std::fabs(p.r - 0.7f) < 0.04f;
    bool cross = (std::fabs(u - 0.5f) < 0.015f || std::fabs(v - 0.5f) < 0.015f) && p.r < 0.9f && p.r > 0.15f;
    bool dot = p.r < 0.05f;
    return ring || cross || dot ? 1.0f : 0.0f;
  }
  // Vignette: clear middle, dark towards the edges (blackout).
  if (k == "vignette") return Clamp01((p.r - 0.45f) * 1.6f);
  // Logo: a winged ring with a bar across.
  if (k == "logo") {
    bool ring = std::fabs(p.r - 0.45f) < 0.06f;
    float dw = std::fabs(u - 0.5f);
    bool wing = dw > 0.2f && dw < 0.48f && std::fabs(v - 0.5f - (dw - 0.2f) * 0.3f) < 0.05f;
    bool bar = std::fabs(v - 0.5f) < 0.03f && dw < 0.42f;
    return ring || wing || bar ? 0.7f + 0.3f * n : 0.0f;
  }
  // Chips: the picture split into four triangles of different debris shades.
  if (k == "chips") {
    int quarter = (u > v ? 1 : 0) + (u + v > 1 ? 2 : 0);
    return Clamp01(0.2f + 0.2f * float(quarter) + 0.2f * n);
  }
  return n;
}

// Opacity of a pixel: the shapes fade out at their rims; ground patterns
// are opaque.
float Alpha(const Spec& t, int x, int y, int s) {
  Polar p = At(x, y, s);
  const std::string& k = t.pattern;
  float n = Fractal(t, x, y, s);
  if (k == "puff") return p.r < 1.0f ? (1.0f - p.r * p.r) : 0.0f;
  if (k == "fire") return Clamp01((1.0f - p.r * (0.75f + 0.5f * n)) * 2.0f);
  if (k == "glow" || k == "burst") return Clamp01(Shade(t, x, y, s) * 1.2f);
  if (k == "streak") return Clamp01(Shade(t, x, y, s) * 1.6f);  // a solid core for the keyed draw
  if (k == "ring" || k == "sight" || k == "logo") return Shade(t, x, y, s);
  if (k == "flare") return Shade(t, x, y, s) * 0.8f;
  if (k == "moon" || k == "crater") return p.r < 0.95f ? 1.0f : p.r < 1.0f ? (1.0f - p.r) * 20.0f : 0.0f;
  if (k == "cloud") return Clamp01((n - 0.35f) * 2.2f) * Clamp01((1.0f - p.r) * 3.0f);
  if (k == "propdisc") return p.r < 1.0f ? 0.3f + 0.6f * Shade(t, x, y, s) : 0.0f;
  if (k == "vignette") return Shade(t, x, y, s);
  if (k == "chips") return 1.0f;
  return 1.0f;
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
  if (in >> t.first) {
    if (!(in >> t.last) || t.first < 0 || t.last < t.first || t.last > 999) return false;
    // The name holds exactly one number conversion and nothing else to fill.
    size_t pc = t.name.find('%');
    if (pc == std::string::npos || t.name.find('%', pc + 1) != std::string::npos) return false;
    size_t d = t.name.find_first_not_of("0123456789", pc + 1);
    if (d == std::string::npos || t.name[d] != 'd') return false;
  } else if (t.name.find('%') != std::string::npos) {
    return false;
  }
  bool power = t.size >= 4 && t.size <= 512 && (t.size & (t.size - 1)) == 0;
  return power && t.cell >= 1 && !t.name.empty() && t.name.size() < 23 && t.alpha >= 0 && t.alpha <= 2;
}

// Paints one texture (and its alpha companion) into the folder.
bool Write(const Spec& t, const std::string& out) {
  gen::Image8 ramp;
  gen::RampPalette(ramp, t.from, t.to);
  if (t.alpha == 2) {
    // Colour-keyed: entry 0 is the key, the ramp is squeezed into 1..255.
    gen::Image8 squeezed;
    for (int i = 1; i < 256; ++i) squeezed.palette[size_t(i)] = ramp.palette[size_t((i - 1) * 255 / 254)];
    squeezed.palette[0] = 0xFF00FF;
    gen::Image8 image = Make(t, squeezed.palette, [&](int x, int y, int s) {
      if (Alpha(t, x, y, s) < 0.5f) return -1.0f;
      return 1.0f / 256.0f + Shade(t, x, y, s) * (255.0f / 256.0f);
    });
    return gen::WriteBMP8(out + "/" + t.name + ".bmp", image);
  }
  gen::Image8 image = Make(t, ramp.palette, [&](int x, int y, int s) { return Shade(t, x, y, s); });
  if (!gen::WriteBMP8(out + "/" + t.name + ".bmp", image)) return false;
  if (t.alpha != 1) return true;
  gen::Image8 grey;
  gen::RampPalette(grey, 0x000000, 0xFFFFFF);
  gen::Image8 mask = Make(t, grey.palette, [&](int x, int y, int s) { return Alpha(t, x, y, s); });
  return gen::WriteBMP8(out + "/" + t.name + "a.bmp", mask);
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
    int first = t.first < 0 ? 0 : t.first, last = t.first < 0 ? 0 : t.last;
    for (int number = first; number <= last; ++number) {
      Spec one = t;
      if (t.first >= 0) {
        char name[64];
        std::snprintf(name, sizeof name, t.name.c_str(), number);
        one.name = name;
        one.seed = t.seed + uint32_t(number) * 7u;
      }
      if (!Write(one, out)) return 1;
    }
  }
  return 0;
}
