// Gauge faces. Angles are measured clockwise from straight up; a scale runs
// from its first angle to its last, the labels evenly spaced along it.
#include "tools/modelgen/dials.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace modelgen {

namespace {

constexpr uint8_t kBlack = 1, kWhite = 2, kBlue = 3, kRed = 4, kYellow = 5, kDark = 7;
constexpr float kPi = 3.14159265f;

// A 3 x 5 block font: digits, and the letters the dials use.
const char* Glyph(char ch) {
  switch (ch) {
    case '0': return "111101101101111";
    case '1': return "010110010010111";
    case '2': return "111001111100111";
    case '3': return "111001111001111";
    case '4': return "101101111001001";
    case '5': return "111100111001111";
    case '6': return "111100111101111";
    case '7': return "111001010010010";
    case '8': return "111101111101111";
    case '9': return "111101111001111";
    case 'N': return "101111111111101";
    case 'E': return "111100110100111";
    case 'S': return "111100111001111";
    case 'W': return "101101111111101";
    case 'L': return "100100100100111";
    case 'R': return "110101110101101";
    case 'A': return "010101111101101";
    case 'B': return "110101110101110";
    case 'C': return "011100100100011";
    case 'D': return "110101101101110";
    case 'F': return "111100110100100";
    case 'H': return "101101111101101";
    case 'K': return "101101110101101";
    case 'M': return "101111111101101";
    case 'P': return "110101110100100";
    case 'Q': return "010101101111011";
    case 'Y': return "101101010010010";
    default: return "000000000000000";
  }
}

struct Face {
  int n;
  std::vector<uint8_t>& px;
  void Set(int x, int y, uint8_t v) {
    if (x >= 0 && y >= 0 && x < n && y < n) px[size_t(y) * size_t(n) + size_t(x)] = v;
  }
  // A mark from radius r0 to r1 (fractions of the dial's radius) at angle a.
  void Mark(float a, float r0, float r1, float width, uint8_t v) {
    const float c = float(n) * 0.5f, s = std::sin(a), k = -std::cos(a);
    for (float r = r0; r <= r1; r += 0.25f / c)
      for (float w = -width * 0.5f; w <= width * 0.5f; w += 0.5f)
        Set(int(c + s * r * c + k * w), int(c + k * r * c - s * w), v);
  }
  // Text centred at (x, y), the block font scaled to `scale` pixels a cell.
  void Text(const char* text, float x, float y, int scale, uint8_t v) {
    const int len = int(std::strlen(text)), w = len * 4 * scale - scale;
    int left = int(x) - w / 2, top = int(y) - 5 * scale / 2;
    for (int i = 0; i < len; ++i) {
      const char* g = Glyph(text[i]);
      for (int gy = 0; gy < 5; ++gy)
        for (int gx = 0; gx < 3; ++gx)
          if (g[gy * 3 + gx] == '1')
            for (int sy = 0; sy < scale; ++sy)
              for (int sx = 0; sx < scale; ++sx) Set(left + (i * 4 + gx) * scale + sx, top + gy * scale + sy, v);
    }
  }
};

struct Scale {
  float first, last;  // degrees clockwise from up
  std::vector<const char*> labels;
  int minor;          // minor marks between two labels
};

Scale ScaleOf(int kind) {
  switch (kind) {
    case kDialAirspeed: return {-150, 150, {"0", "1", "2", "3", "4", "5"}, 4};
    case kDialAltimeter: return {0, 324, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, 4};
    case kDialRpm: return {-135, 135, {"0", "1", "2", "3", "4"}, 4};
    case kDialManifold: return {-135, 135, {"10", "30", "50", "70"}, 3};
    case kDialTemperature: return {-90, 90, {"0", "50", "100", "150"}, 4};
    case kDialFuel: return {-90, 90, {"0", "25", "50", "75", "100"}, 1};
    case kDialClimb: return {-180, 0, {"4", "2", "0", "2", "4"}, 1};
    case kDialClock: return {30, 360, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, 4};
    default: return {-135, 135, {"0", "1", "2", "3", "4", "5"}, 1};
  }
}

}  // namespace

void BlockText(std::vector<uint8_t>& px, int n, const char* text, float x, float y, int scale, uint8_t v) {
  Face f{n, px};
  f.Text(text, x, y, scale, v);
}

const char* DialBitmap(int kind) {
  static const char* const kNames[kDialKinds] = {
      "DialAirspeed", "DialAltimeter", "DialCompass",  "DialRpm",  "DialManifold", "DialTemperature",
      "DialFuel",     "DialTurnBank",  "DialHorizon",  "DialClock", "DialClimb",   "DialPressure"};
  return kind >= 0 && kind < kDialKinds ? kNames[kind] : kNames[kDialPressure];
}

int DialKindOfFace(const std::string& face) {
  std::string s;
  for (char ch : face) s += char(std::tolower(static_cast<unsigned char>(ch)));
  auto has = [&](const char* w) { return s.find(w) != std::string::npos; };
  if (has("airspeed")) return kDialAirspeed;
  if (has("altimeter")) return kDialAltimeter;
  if (has("compas") || has("direction")) return kDialCompass;
  if (has("tach") || has("rpm")) return kDialRpm;
  if (has("manifold") || has("boost")) return kDialManifold;
  if (has("temp") || has("cool") || has("carbair")) return kDialTemperature;
  if (has("fuel") && !has("pres")) return kDialFuel;
  if (has("turnnbank")) return kDialTurnBank;
  if (has("horizon")) return kDialHorizon;
  if (has("clock")) return kDialClock;
  if (has("vsi")) return kDialClimb;
  return kDialPressure;
}

void PaintDial(int kind, int n, std::vector<uint8_t>& px, uint8_t (*shade)(float)) {
  px.assign(size_t(n) * size_t(n), kDark);
  Face f{n, px};
  const float c = float(n) * 0.5f;
  // The bezel and the black dial.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c) / c;
      if (d <= 1.0f) f.Set(x, y, d > 0.93f ? shade(0.55f) : kBlack);
    }
  const int scale = std::max(1, n / 64);
  if (kind == kDialHorizon) {
    // Sky above, ground below, the horizon bar and the aircraft symbol.
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const float d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c) / c;
        if (d < 0.9f) f.Set(x, y, float(y) < c ? kBlue : shade(0.25f));
      }
    for (int x = int(c * 0.2f); x < int(c * 1.8f); ++x)
      for (int t = -scale; t <= scale; ++t) f.Set(x, int(c) + t, kWhite);
    for (float a : {-60.0f, -30.0f, 30.0f, 60.0f}) f.Mark(a * kPi / 180.0f, 0.75f, 0.9f, float(scale) * 2, kWhite);
    for (int x = int(c * 0.55f); x < int(c * 1.45f); ++x)
      for (int t = 0; t <= scale; ++t) f.Set(x, int(c * 1.15f) + t, kYellow);
    return;
  }
  if (kind == kDialTurnBank) {
    // The needle's marks left and right, the ball tube below.
    for (float a : {-30.0f, 0.0f, 30.0f}) f.Mark(a * kPi / 180.0f, 0.6f, 0.88f, float(scale) * 2, kWhite);
    f.Text("L", c * 0.45f, c * 0.55f, scale * 2, kWhite);
    f.Text("R", c * 1.55f, c * 0.55f, scale * 2, kWhite);
    for (int x = int(c * 0.45f); x < int(c * 1.55f); ++x)
      for (int y = int(c * 1.35f); y < int(c * 1.6f); ++y) f.Set(x, y, shade(0.6f));
    for (int y = int(c * 1.3f); y < int(c * 1.65f); ++y) f.Set(int(c) - scale, y, kBlack), f.Set(int(c) + scale, y, kBlack);
    return;
  }
  if (kind == kDialCompass) {
    for (int k = 0; k < 36; ++k)
      f.Mark(float(k) * 10.0f * kPi / 180.0f, k % 3 ? 0.8f : 0.7f, 0.9f, float(scale), kWhite);
    const char* points[4] = {"N", "E", "S", "W"};
    for (int k = 0; k < 4; ++k) {
      const float a = float(k) * kPi / 2.0f;
      f.Text(points[k], c + std::sin(a) * c * 0.5f, c - std::cos(a) * c * 0.5f, scale * 3, k == 0 ? kRed : kWhite);
    }
    return;
  }
  const Scale s = ScaleOf(kind);
  const int labels = int(s.labels.size());
  const bool full = s.last - s.first > 300.0f;  // a full circle: the last label is not the end
  const float step = (s.last - s.first) / float(full ? labels : labels - 1);
  for (int i = 0; i < labels; ++i) {
    const float a = (s.first + step * float(i)) * kPi / 180.0f;
    f.Mark(a, 0.72f, 0.9f, float(scale) * 2, kWhite);
    if (i < labels - 1 || full)
      for (int m = 1; m <= s.minor; ++m)
        f.Mark(a + step * float(m) / float(s.minor + 1) * kPi / 180.0f, 0.8f, 0.9f, float(scale), kWhite);
    f.Text(s.labels[size_t(i)], c + std::sin(a) * c * 0.55f, c - std::cos(a) * c * 0.55f, scale, kWhite);
  }
  // Red line at the end of the scale where there is a limit.
  if (kind == kDialAirspeed || kind == kDialRpm || kind == kDialManifold || kind == kDialTemperature)
    f.Mark(s.last * kPi / 180.0f, 0.7f, 0.92f, float(scale) * 2, kRed);
}

}  // namespace modelgen
