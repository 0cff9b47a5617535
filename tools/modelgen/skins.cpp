#include "tools/modelgen/skins.h"

#include "tools/modelgen/dials.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace modelgen {
namespace {

// Fixed palette entries; 16..255 shade from the line's first colour to its
// second.
constexpr uint8_t kKey = 0, kBlack = 1, kWhite = 2, kBlue = 3, kRed = 4, kYellow = 5, kDark = 7;
constexpr uint32_t kFixed[8] = {0xFF00FF, 0x101010, 0xF0F0F0, 0x1C2E6E, 0xB01E1E, 0xE0C020, 0x808080, 0x303030};

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Smooth value noise in 0..1 with the given cell size, wrapping at `size`
// so that the texture tiles.
float Noise(int x, int y, int cell, int size, uint32_t seed) {
  int cells = std::max(size / cell, 1);
  float fx = float(x) / float(cell), fy = float(y) / float(cell);
  int x0 = int(fx), y0 = int(fy);
  float tx = fx - float(x0), ty = fy - float(y0);
  auto v = [&](int cx, int cy) { return float(Hash(uint32_t(cx % cells), uint32_t(cy % cells), seed) & 0xFFFF) / 65535.0f; };
  float a = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * tx;
  float b = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * tx;
  return a + (b - a) * ty;
}

uint8_t Shade(float t) {
  t = std::min(std::max(t, 0.0f), 1.0f);
  return uint8_t(16 + int(t * 239.0f + 0.5f));
}

// A five-pointed star of outer radius r around (cx, cy), point up: the
// even-odd test against its ten corners.
bool InStar(float x, float y, float cx, float cy, float r) {
  float px[10], py[10];
  for (int k = 0; k < 10; ++k) {
    float a = 3.14159265f * float(k) / 5.0f, rr = k % 2 ? r * 0.382f : r;
    px[k] = cx + rr * std::sin(a);
    py[k] = cy - rr * std::cos(a);
  }
  bool inside = false;
  for (int i = 0, j = 9; i < 10; j = i++)
    if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i]) inside = !inside;
  return inside;
}

void Paint(const TextureLine& l, std::vector<uint8_t>& px) {
  int n = l.size;
  if (l.pattern == "dial") {  // a gauge face by its name, else the seed's kind (dials.h)
    PaintDialNamed(l.name, int(l.seed), n, px, Shade);
    return;
  }
  if (l.pattern == "code") {
    // A painted panel, opaque (a transparent part of a decal would hide the
    // skin drawn after it): squadron letters (seed 1..10), numbers (seed
    // 101..110) in the second colour on the first, or a kill mark (seed 201
    // a black cross on the second colour, 202 a bar in the second colour).
    // The Allied squadrons' letters come from their names (Ambrose,
    // Baddog, Darkfold, Highway, Mascot, Newcross, Quadrant, Reflex,
    // Steeple, Yorkshire); the Axis squadrons go by number.
    static const char* const kLetters[10] = {"AM", "BD", "DF", "HW", "MS", "NC", "QD", "RF", "SP", "YK"};
    px.assign(size_t(n) * size_t(n), Shade(0.0f));
    if (l.seed == 201 || l.seed == 202) {
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          const bool arm = std::abs(2 * x - n) < n / 4 || std::abs(2 * y - n) < n / 4;
          const bool bar = std::abs(2 * x - n) < n / 3;
          uint8_t& p = px[size_t(y) * size_t(n) + size_t(x)];
          if (l.seed == 201) p = arm && x > 0 && y > 0 && x < n - 1 && y < n - 1 ? kBlack : Shade(1.0f);
          else if (bar && y > n / 8 && y < n - n / 8) p = Shade(1.0f);
        }
      return;
    }
    const int k = int(l.seed % 100) - 1;
    const std::string text = l.seed > 100 ? std::to_string(k + 1) : kLetters[(k % 10 + 10) % 10];
    const int scale = std::max(1, (n - 4) / std::max(1, int(text.size()) * 4 - 1));
    BlockText(px, n, text.c_str(), float(n) * 0.5f, float(n) * 0.5f, std::min(scale, n / 6), Shade(1.0f));
    return;
  }
  px.assign(size_t(n) * size_t(n), 0);
  float c = float(n) * 0.5f;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
      float d = std::hypot(fx - c, fy - c) / c;
      float noise = Noise(x, y, std::max(n / 8, 2), n, l.seed);
      uint8_t& p = px[size_t(y) * size_t(n) + size_t(x)];
      const std::string& s = l.pattern;
      if (s == "noise") {
        p = Shade(noise);
      } else if (s == "panels") {  // metal or painted skin with panel lines
        p = (x % (n / 4) == 0 || y % (n / 2) == 0) ? Shade(0.0f) : Shade(0.3f + 0.5f * noise);
      } else if (s == "camo") {  // two-colour blotches
        p = Noise(x, y, std::max(n / 4, 2), n, l.seed) > 0.5f ? Shade(1.0f) : Shade(0.0f);
      } else if (s == "burnt") {  // a skin blackened in patches
        p = Noise(x, y, std::max(n / 4, 2), n, l.seed) > 0.55f ? kBlack : Shade(noise * 0.6f);
      } else if (s == "star") {  // white star on a blue disc, key outside
        p = d > 1.0f ? kKey : InStar(fx, fy, c, c, c * 0.92f) ? kWhite : kBlue;
      } else if (s == "roundel") {  // yellow, blue, white, red rings
        p = d > 1.0f ? kKey : d > 0.85f ? kYellow : d > 0.6f ? kBlue : d > 0.35f ? kWhite : kRed;
      } else if (s == "cross") {  // black cross with white edges, key outside
        float ax = std::fabs(fx - c) / c, ay = std::fabs(fy - c) / c;
        bool arm = ax < 0.22f || ay < 0.22f, edge = ax < 0.34f || ay < 0.34f;
        p = ax > 0.95f || ay > 0.95f ? kKey : arm ? kBlack : edge ? kWhite : kKey;
      } else if (s == "bars") {  // a black bar with white edges
        float ay = std::fabs(fy - c) / c;
        p = ay < 0.25f ? kBlack : ay < 0.45f ? kWhite : kKey;
      } else if (s == "gauge") {  // black dial with white ticks
        float a = std::atan2(fx - c, fy - c) * 12.0f / 6.2831853f;
        bool tick = d > 0.78f && d < 0.95f && std::fabs(a - std::round(a)) < 0.08f;
        p = d > 1.0f ? kDark : tick ? kWhite : kBlack;
      } else if (s == "needle") {
        p = kWhite;
      } else if (s == "crack") {  // cracks radiating from the centre, key elsewhere
        float a = std::atan2(fy - c, fx - c) * 7.0f / 6.2831853f;
        bool line = std::fabs(a - std::round(a)) < 0.04f && d < 0.9f;
        p = line || std::fabs(d - 0.4f) < 0.02f ? kWhite : kKey;
      } else if (s == "reticle") {  // a ring and a cross on key
        float ax = std::fabs(fx - c), ay = std::fabs(fy - c);
        p = std::fabs(d - 0.7f) < 0.05f || ((ax < 1.0f || ay < 1.0f) && d < 0.5f) ? Shade(1.0f) : kKey;
      } else if (s == "disc") {  // a soft disc fading to the second colour
        p = d > 1.0f ? kKey : Shade(d);
      } else if (s == "planks") {
        p = y % (n / 8) == 0 ? Shade(0.0f) : Shade(0.35f + 0.4f * Noise(x / 4, y, 4, n, l.seed));
      } else if (s == "bricks") {
        int row = y / (n / 8), h = n / 8;
        bool mortar = y % h == 0 || (x + (row % 2) * (n / 8)) % (n / 4) == 0;
        p = mortar ? Shade(1.0f) : Shade(0.2f * noise);
      } else if (s == "tips") {  // propeller blade: dark, coloured tips
        p = x > n * 7 / 8 ? kYellow : Shade(noise * 0.3f);
      } else if (s == "needles") {  // conifer crown: dark strands
        p = Shade(0.5f * noise + 0.5f * float((x * 7 + y * 3) % 5 == 0));
      } else {
        p = Shade(0.5f);
      }
    }
}

void Put(std::vector<uint8_t>& d, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) d[at + size_t(i)] = uint8_t(v >> (8 * i));
}

bool ParseColour(const std::string& s, uint32_t& out) {
  char* end = nullptr;
  out = uint32_t(std::strtoul(s.c_str(), &end, 16));
  return s.size() == 6 && *end == 0;
}

}  // namespace

const char* PatternNames() {
  return "noise panels camo burnt star roundel cross bars gauge dial code needle crack reticle disc planks bricks tips needles flat";
}

bool ReadTextureList(const std::string& path, std::vector<TextureLine>& lines, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    size_t hash = text.find('#');
    if (hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    TextureLine l;
    std::string from, to;
    if (!(words >> l.name)) continue;
    std::string where = path + ":" + std::to_string(number) + ": ";
    if (!(words >> l.size >> l.pattern >> from >> to) || !ParseColour(from, l.from) || !ParseColour(to, l.to)) {
      error = where + "expected: name size pattern RRGGBB RRGGBB [seed]";
      return false;
    }
    if (l.size < 8 || l.size > 256 || (l.size & (l.size - 1))) {
      error = where + "size must be a power of two from 8 to 256";
      return false;
    }
    if ((std::string(" ") + PatternNames() + " ").find(" " + l.pattern + " ") == std::string::npos) {
      error = where + "unknown pattern " + l.pattern;
      return false;
    }
    if (!(words >> l.seed)) l.seed = uint32_t(number);
    lines.push_back(l);
  }
  return true;
}

bool PaintTexture(const TextureLine& l, std::vector<uint8_t>& bmp, std::string& error) {
  if (l.size < 8 || l.size > 256 || (l.size & (l.size - 1))) {
    error = l.name + ": bad size";
    return false;
  }
  std::vector<uint8_t> px;
  Paint(l, px);
  size_t n = size_t(l.size), header = 54 + 4 * 256;
  bmp.assign(header + n * n, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  Put(bmp, 2, uint32_t(bmp.size()), 4);
  Put(bmp, 10, uint32_t(header), 4);
  Put(bmp, 14, 40, 4);
  Put(bmp, 18, uint32_t(n), 4);
  Put(bmp, 22, uint32_t(n), 4);
  Put(bmp, 26, 1, 2);
  Put(bmp, 28, 8, 2);
  Put(bmp, 34, uint32_t(n * n), 4);
  for (int i = 0; i < 256; ++i) {
    uint32_t c;
    if (i < 8) {
      c = kFixed[i];
    } else if (i < 16) {
      c = 0x808080;
    } else {
      float t = float(i - 16) / 239.0f;
      uint32_t r = 0;
      for (int k = 0; k < 3; ++k) {
        float a = float((l.from >> (8 * k)) & 0xFF), b = float((l.to >> (8 * k)) & 0xFF);
        r |= uint32_t(a + (b - a) * t + 0.5f) << (8 * k);
      }
      c = r;
    }
    Put(bmp, 54 + 4 * size_t(i), c, 4);  // blue, green, red, 0
  }
  // Rows of a power-of-two width need no padding; bottom row first.
  for (size_t y = 0; y < n; ++y)
    for (size_t x = 0; x < n; ++x) bmp[header + (n - 1 - y) * n + x] = px[y * n + x];
  return true;
}

}  // namespace modelgen
