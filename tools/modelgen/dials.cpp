// Gauge faces. Angles are measured clockwise from straight up, the way the
// cockpit's needles turn. A face of a scale paints each mark at the angle
// its needle takes at the mark's value, so the painted value is the reading.
#include "tools/modelgen/dials.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace modelgen {

namespace {

// Picks, describes and paints instrument faces, with the bitmap name as the only link between the
// steps. DialFaceFor turns an aircraft type and needle into a name that can carry the sweep,
// capacity and direction in its text. FaceOf reads that name back into a ScaleFace: a rule from
// value to angle plus the marks to paint. DialScaleOf lists those marks, and PaintDialNamed draws
// them through Face into a square of n by n bytes. A name without a rule falls back to PaintDial's
// plain face for a kind. Rules give degrees, while Face::Mark takes radians.
constexpr uint8_t kBlack = 1, kWhite = 2, kBlue = 3, kRed = 4, kYellow = 5, kDark = 7;
constexpr float kPi = 3.14159265f;

// A 3 x 5 block font: digits, and the letters the dials use.
const char* Glyph(char ch) {
  // Fifteen cells, three to a row from the top row down; Text reads cell (gx, gy) at gy * 3 + gx.
  // A character not listed is drawn blank but still takes up its width.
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
    case 'U': return "101101101101111";
    case 'G': return "011100101101011";
    case 'T': return "111010010010010";
    default: return "000000000000000";
  }
}

// A view on the caller's pixels, not a copy: px must already hold n * n bytes and must outlive the
// Face.
struct Face {
  int n;
  std::vector<uint8_t>& px;
  void Set(int x, int y, uint8_t v) {
    // Rows run downwards. Pixels outside the square are dropped, so marks and text may run over
    // the edge without a check of their own.
    if (x >= 0 && y >= 0 && x < n && y < n) px[size_t(y) * size_t(n) + size_t(x)] = v;
  }
  // A mark from radius r0 to r1 (fractions of the dial's radius) at angle a.
  void Mark(float a, float r0, float r1, float width, uint8_t v) {
    // With y pointing down, (s, k) is the outward direction: angle 0 gives (0, -1), straight up,
    // and a quarter turn gives (1, 0), right. The width runs along (k, -s), at right angles to it.
    const float c = float(n) * 0.5f, s = std::sin(a), k = -std::cos(a);
    // Steps of a quarter pixel along the mark and half a pixel across it leave no holes at
    // slanting angles.
    for (float r = r0; r <= r1; r += 0.25f / c)
      for (float w = -width * 0.5f; w <= width * 0.5f; w += 0.5f)
        Set(int(c + s * r * c + k * w), int(c + k * r * c - s * w), v);
  }
  // Text centred at (x, y), the block font scaled to `scale` pixels a cell.
  void Text(const char* text, float x, float y, int scale, uint8_t v) {
    // Each character is three cells and a one-cell gap, with no gap after the last: "10" at scale
    // 2 is 2 * 4 * 2 - 2 = 14 pixels wide.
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

// A generic face for instruments without a reading of their own (fixed
// needles, bars, the landing aid): a plain scale of five numbers.
struct Scale {
  float first, last;  // degrees clockwise from up
  std::vector<const char*> labels;
  int minor;          // minor marks between two labels
};
// Six labels over 270 degrees stand 54 degrees apart, with one minor mark midway between
// neighbours.
Scale GenericScale() { return {-135, 135, {"0", "1", "2", "3", "4", "5"}, 1}; }

constexpr float kDeg = 180.0f / kPi;

// The needle rules, each a value to its angle in degrees clockwise.
using AngleFn = std::function<float(float)>;

// A table of points from (0, 0): linear between them, the sign of the value
// kept, the last angle beyond the last point.
float Table(const std::vector<float>& xs, const std::vector<float>& ys, float v) {
  // The xs must rise and ys must be at least as long. The result is in the unit of ys, which is
  // radians for the rules below, hence their factor kDeg. On the mph airspeed table 125 lies
  // halfway between 100 and 150, so it gives 1.1 + 0.75 / 2 = 1.475 radians, about 84.5 degrees.
  const float a = std::fabs(v);
  float x0 = 0, y0 = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    if (xs[i] >= a) {
      // A first point at x = 0 or a repeated x would divide by zero; such a point gives its own
      // angle instead.
      const float y = xs[i] > x0 ? y0 + (ys[i] - y0) * (a - x0) / (xs[i] - x0) : ys[i];
      return v < 0 ? -y : y;
    }
    x0 = xs[i], y0 = ys[i];
  }
  return v < 0 ? -y0 : y0;
}

// Labels and minors hold values in the instrument's own unit, not angles; each is put through
// `angle` when it is painted or listed. A NAN redline means there is no limit mark, so it has to
// be tested with isnan.
struct ScaleFace {
  AngleFn angle;
  std::vector<std::pair<float, std::string>> labels;  // major marks
  std::vector<float> minors;
  float redline = NAN;  // value of a limit mark, if any
  bool inner = false;   // labels of a second turn stand on an inner ring
};

// Rounds to a whole number, so the divisor given to Labels has to bring each value close to one,
// or the painted number differs from the mark's value.
std::string Num(float v) {
  char b[16];
  std::snprintf(b, sizeof b, "%d", int(std::lround(v)));
  return b;
}
// Labels from `from` to `to` by `step`, each shown as value / div.
void Labels(ScaleFace& f, float from, float to, float step, float div, bool both = false) {
  // The hundredth of a step of slack keeps the last label when repeated float additions land
  // slightly above `to`. The step must be positive or the loop does not end. With `both`, the
  // mirrored mark shows the same number without a sign, and zero is added once.
  for (float v = from; v <= to + step * 0.01f; v += step) {
    f.labels.push_back({v, Num(v / div)});
    if (both && v != 0) f.labels.push_back({-v, Num(v / div)});
  }
}
void Minors(ScaleFace& f, float from, float to, float step, bool both = false) {
  // Call this after Labels, because values that already have a label are skipped here. Only the
  // positive value is compared, so a mirrored scale needs its labels mirrored as well.
  for (float v = from; v <= to + step * 0.01f; v += step) {
    bool major = false;
    for (const auto& l : f.labels) major = major || std::fabs(l.first - v) < step * 0.01f;
    if (major) continue;
    f.minors.push_back(v);
    if (both && v != 0) f.minors.push_back(-v);
  }
}
// A step of 1, 2, 2.5 or 5 times a power of ten giving about four labels.
float NiceStep(float full) {
  // `full` must be above zero for the logarithm. For 65, raw is 16.25 and p is 10, so 2 * 10 is
  // the first step that is large enough, giving labels at 0, 20, 40 and 60.
  const float raw = full / 4.0f, p = std::pow(10.0f, std::floor(std::log10(raw)));
  for (float m : {1.0f, 2.0f, 2.5f, 5.0f, 10.0f})
    if (m * p >= raw) return m * p;
  return 10 * p;
}

// The face a bitmap name stands for; false for none.
bool FaceOf(const std::string& name, ScaleFace& f) {
  // Exact names and patterns with numbers in them are tried in turn. Each branch that matches sets
  // the angle rule before adding marks; when none matches, f has no rule and its angle must not be
  // called.
  float a = 0, b = 0;
  char dir = 'R';
  // L makes the needle turn anticlockwise as the value rises, by negating the angle.
  const auto cw = [](char d) { return d == 'L' ? -1.0f : 1.0f; };
  if (name == "DialAirspeedMph") {  // the table of the US types, mph
    f.angle = [](float mph) {
      return Table({50, 100, 150, 200, 250, 300, 500, 700}, {0.3f, 1.1f, 1.85f, 2.6f, 3.4f, 4.2f, 5.15f, 6.15f},
                   std::clamp(mph, 0.0f, 699.5f)) * kDeg;
    };
    Labels(f, 100, 300, 50, 10);
    Labels(f, 400, 600, 100, 10);
    // A label at zero with empty text stays empty through the pass at the end, so zero gets a
    // major mark and no number.
    f.labels.push_back({0, ""});
    Minors(f, 50, 300, 10);
    Minors(f, 350, 650, 50);
    f.redline = 505;
  } else if (name == "DialAirspeedKmh") {  // the German types, km/h in hundreds
    // Half a degree per km/h from 100 up: 400 stands at 150 degrees. Below 100 the needle rests at
    // zero, and above 750 it stays at 325.
    f.angle = [](float kmh) { return std::max(0.0f, 360.0f * (std::min(kmh, 750.0f) - 100) / 720); };
    Labels(f, 100, 700, 100, 100);
    Minors(f, 120, 740, 20);
    f.redline = 750;
  } else if (name == "DialAirspeedSpit") {  // 1.7 turns from 60 mph; the second turn inside
    // About 1.46 degrees per mph, stopping at 612 degrees, which is reached at 480 mph. The label
    // 300 falls at about 350 degrees, still in the first turn, and 350 at about 423, in the
    // second.
    f.angle = [](float mph) { return std::clamp((mph - 60) * 360 * 1.7f / 420, 0.0f, 360 * 1.7f); };
    Labels(f, 100, 300, 50, 10);
    Labels(f, 350, 450, 50, 10);
    f.labels.push_back({60, ""});
    Minors(f, 70, 300, 10);
    f.inner = true;
  } else if (name == "DialAltimeter") {  // each hand a turn per ten of its unit
    // The labels end at 9 because 10 would come round to the place of 0.
    f.angle = [](float digit) { return digit * 36; };
    Labels(f, 0, 9, 1, 1);
    Minors(f, 0.2f, 9.8f, 0.2f);
  } else if (name == "DialClock") {
    // The remainder brings 12 to angle 0, at the top. The minor marks of 0.2 hour are 6 degrees
    // apart, which makes sixty divisions round the dial.
    f.angle = [](float hour) { return std::fmod(hour, 12.0f) * 30; };
    Labels(f, 1, 12, 1, 1);
    Minors(f, 0.2f, 11.8f, 0.2f);
  } else if (name == "DialClimbFt") {  // ft/min, the table of the US types
    f.angle = [](float fpm) {
      return Table({500, 1000, 2000, 4000, 6000}, {0.4f, 0.8f, 1.45f, 2.34f, 3.04f}, std::clamp(fpm, -5999.5f, 5999.5f)) *
             kDeg;
    };
    Labels(f, 0, 2000, 1000, 1000, true);
    Labels(f, 4000, 6000, 2000, 1000, true);
    Minors(f, 500, 1500, 500, true);
    Minors(f, 3000, 5000, 1000, true);
  } else if (name == "DialClimbLinear") {  // ft/min in thousands, half a turn each way
    // The stop of 590 stands for 35400 ft/min at half a turn, so the outermost labels, at 30000,
    // stand about 153 degrees to either side.
    f.angle = [](float fpm) { return std::clamp(fpm / 60, -590.0f, 590.0f) / 590 * 180; };
    Labels(f, 0, 30000, 5000, 1000, true);
    Minors(f, 0, 34000, 1000, true);
  } else if (name == "DialClimbMsA" || name == "DialClimbMsB") {  // m/s
    const bool a262 = name == "DialClimbMsA";
    const std::vector<float> ys = a262 ? std::vector<float>{0.75f, 1.1f, 1.57f, 2.04f, 2.51f}
                                       : std::vector<float>{0.85f, 1.05f, 1.5f, 1.9f, 2.34f};
    // The table is captured by value because the rule is stored in f and called after this
    // branch's locals are gone. The same holds for the sweeps and offsets captured in the branches
    // below.
    f.angle = [ys, a262](float ms) {
      return Table({5, 10, 20, 30, 40}, ys, a262 ? std::clamp(ms, -25.0f, 39.5f) : std::clamp(ms, -40.0f, 40.0f)) * kDeg;
    };
    Labels(f, 0, 10, 5, 1, true);
    Labels(f, 20, 30, 10, 1, true);
    // Equal ends add a single label and its mirror. The A rule stops at 39.5, so only the B face
    // has a mark at 40.
    if (!a262) Labels(f, 40, 40, 10, 1, true);
    Minors(f, 1, 9, 1, true);
    Minors(f, 15, 35, 10, true);
  } else if (name == "DialRpm45" || name == "DialRpmTwin") {  // hundreds of rpm
    // The offset is about 7 degrees: 3000 rpm stands at 217 degrees on the first face and at 210
    // on the twin.
    const float offset = name == "DialRpm45" ? 0.12217f * kDeg : 0.0f;
    f.angle = [offset](float rpm) { return std::clamp(rpm, 0.0f, 4500.0f) / 4500 * 315 + offset; };
    Labels(f, 0, 4500, 500, 100);
    Minors(f, 100, 4400, 100);
    f.redline = 3000;
  } else if (name == "DialRpmBf") {
    // The subtracted radian keeps the needle at zero until about 534 rpm, which is why the minor
    // marks begin at 600. 2600 rpm comes to about 222 degrees.
    f.angle = [](float rpm) { return std::max(0.0f, (std::clamp(rpm, 0.0f, 2600.0f) / 2600 * 1.55f * kPi - 1) * kDeg); };
    Labels(f, 1000, 2500, 500, 100);
    Minors(f, 600, 2600, 100);
    f.redline = 2600;
  } else if (name == "DialRpmFw") {
    f.angle = [](float rpm) {
      // The clamp stops the needle just under 2600, so the last point at 3000 only sets the slope
      // of the final stretch; 2600 stands at about 3.0 radians.
      return Table({1000, 1500, 2000, 2500, 3000}, {0.2f, 0.75f, 1.8f, 2.8f, 3.8f}, std::clamp(rpm, 0.1f, 2599.9f)) *
             kDeg;
    };
    Labels(f, 1000, 2500, 500, 100);
    f.labels.push_back({0, "0"});
    Minors(f, 1100, 2500, 100);
    f.redline = 2600;
  } else if (name == "DialRpmSpit") {  // from 1600 rpm, 1.75 turns
    // 0.14 degrees per rpm above 1600. The last label, 4000, stands at 336 degrees, so the painted
    // scale stays within one turn and needs no inner ring.
    f.angle = [](float rpm) { return std::clamp(rpm - 1600, 0.0f, 4500.0f) / 4500 * 630; };
    Labels(f, 1600, 4000, 400, 100);
    Minors(f, 1700, 4000, 100);
    f.redline = 3000;
  } else if (name == "DialRpmJet") {  // thousands of rpm
    f.angle = [](float rpm) { return std::clamp(rpm, 0.0f, 8750.0f) / 8750 * 117; };
    Labels(f, 0, 8000, 2000, 1000);
    Minors(f, 500, 8500, 500);
    f.redline = 8700;
  } else if (name == "DialManifold" || name == "DialManifoldSpit") {
    // Inches of mercury, 50 to the needle's unit: idle reads 20, full 70.
    const float span = name == "DialManifold" ? 180.0f : 252.0f;
    // Not clamped. At a span of 180 each inch is 3.6 degrees, so 70 stands at 252; at 252 each
    // inch is 5.04 degrees, so 60 stands at about 302.
    f.angle = [span](float inHg) { return inHg / 50 * span; };
    if (name == "DialManifold") {
      Labels(f, 0, 70, 10, 1);
      Minors(f, 2, 74, 2);
    } else {
      Labels(f, 20, 60, 10, 1);
      Minors(f, 22, 60, 2);
    }
  } else if (std::sscanf(name.c_str(), "DialBoost%f_%f", &a, &b) == 2) {
    // Boost in tenths of an atmosphere, 0.6 at none to 1.4 at full.
    const float span = a, offset = b;
    // The name carries the sweep, then the offset: for DialBoost180_110 a value of 1.0 is halfway,
    // 0.5 * 180 + 110 = 200 degrees.
    f.angle = [span, offset](float ata) { return (std::clamp(ata, 0.6f, 1.4f) - 0.6f) / 0.8f * span + offset; };
    Labels(f, 0.6f, 1.4f, 0.2f, 0.1f);
    Minors(f, 0.65f, 1.35f, 0.05f);
  } else if (name == "DialCylHead") {
    f.angle = [](float t) { return std::min(t, 400.0f) * 0.0025f * 85; };
    Labels(f, 0, 400, 100, 1);
    f.redline = 285;
  } else if (name == "DialTempThrust") {  // percent of full engine heat
    f.angle = [](float pct) { return (std::clamp(pct, 0.0f, 100.0f) / 100 * 0.62f * kPi + 0.15f) * kDeg; };
    Labels(f, 0, 100, 20, 1);
    Minors(f, 10, 90, 20);
  } else if (std::sscanf(name.c_str(), "DialTemp%f%c", &a, &dir) == 2) {  // degrees, 300 at the sweep
    const float sweep = a, sense = cw(dir);
    f.angle = [sweep, sense](float t) { return sense * std::min(t, 300.0f) / 300 * sweep; };
    // Narrow sweeps get fewer numbers so that the text keeps apart: at 240 degrees the labels are
    // 50 units and 40 degrees apart, at 50 degrees they are 150 units and 25 degrees apart.
    const float step = sweep >= 200 ? 50 : sweep >= 100 ? 100 : 150;
    Labels(f, 0, 300, step, 1);
    Minors(f, step / 5, 300, step / 5);
  } else if (std::sscanf(name.c_str(), "DialFuel%f_%f%c", &a, &b, &dir) == 3) {  // gallons or litres
    // The name holds the capacity in tenths, as DialFaceFor writes it. DialFuel650_103L is 65 full
    // at 103 degrees anticlockwise, so half full stands at -51.5.
    const float full = a / 10, sweep = b, sense = cw(dir);
    f.angle = [full, sweep, sense](float v) { return sense * v / full * sweep; };
    const float step = NiceStep(full);
    Labels(f, 0, full, step, 1);
    Minors(f, step / 2, full, step / 2);
  } else if (std::sscanf(name.c_str(), "DialOil%f%c", &a, &dir) == 2) {  // psi
    const float sweep = a, sense = cw(dir);
    f.angle = [sweep, sense](float psi) { return sense * psi / 200 * sweep; };
    const float step = sweep >= 250 ? 25 : 50;
    Labels(f, 0, 200, step, 1);
    Minors(f, step / 5, 200, step / 5);
  } else if (std::sscanf(name.c_str(), "DialFuelPress%f%c", &a, &dir) == 2) {  // psi, ten at the sweep
    const float sweep = a, sense = cw(dir);
    f.angle = [sweep, sense](float psi) { return sense * psi / 10 * sweep; };
    Labels(f, 0, 10, sweep >= 200 ? 1 : 2, 1);
    Minors(f, 0.5f, 10, 0.5f);
  } else if (std::sscanf(name.c_str(), "DialSuction%f", &a) == 1) {  // inches of mercury, ten at the sweep
    const float sweep = a;
    f.angle = [sweep](float inHg) { return inHg / 10 * sweep; };
    Labels(f, 0, 10, sweep >= 200 ? 1 : 2, 1);
    Minors(f, 0.5f, 10, 0.5f);
  } else if (name == "DialAmps") {
    f.angle = [](float amps) { return amps; };
    Labels(f, 0, 150, 50, 1);
    Minors(f, 5, 150, 5);
  } else if (name == "DialHydraulic") {  // hundreds of psi, 1000 at 120 degrees
    f.angle = [](float psi) { return psi / 1000 * 120; };
    Labels(f, 0, 1000, 200, 100);
    Minors(f, 100, 1000, 100);
  } else if (name == "DialOxygen") {  // the altitude the flow is set for, thousands of feet
    f.angle = [](float ft) { return std::clamp((ft - 5000) / 35000, 0.0f, 1.0f) * 215; };
    Labels(f, 5000, 40000, 5000, 1000);
  } else if (name == "DialGMeter") {
    // 1 g stands at 1.8 radians, about 103 degrees, and each further g adds about 11.6 degrees,
    // bringing 8 g to about 184.
    f.angle = [](float g) { return (1.8f - (1 - g) / 7 * 0.45f * kPi) * kDeg; };
    Labels(f, 0, 8, 2, 1);
    Minors(f, 1, 7, 2);
  } else if (name == "DialAlpha") {  // angle of attack, degrees
    // Five degrees of needle per degree of angle, with 6 straight up: 0 stands at -30 and 20 at
    // 70. The sign of the angle of attack is dropped.
    f.angle = [](float alpha) { return (std::fabs(alpha) - 6) * 5; };
    Labels(f, 0, 20, 5, 1);
    Minors(f, 1, 20, 1);
  } else if (name == "DialTurbo") {  // the long hand: hundreds of engine rpm
    // The scale starts 5 degrees past the top and gains about 6.4 degrees per hundred rpm, so 3000
    // stands at about 198.
    f.angle = [](float rpm) { return 5 + rpm * 0.00066f * 1.7f * kDeg; };
    Labels(f, 0, 3000, 1000, 100);
    Minors(f, 250, 3000, 250);
  } else if (name == "DialBank") {  // bank, the needle at 0.6 of it up to 30 degrees
    f.angle = [](float bank) { return std::clamp(bank, -30.0f, 30.0f) * 0.6f; };
    Labels(f, 0, 30, 30, 1, true);
    Minors(f, 10, 20, 10, true);
  } else if (name == "DialTurn1" || name == "DialTurn2") {  // turn rate, degrees a second
    const float factor = name == "DialTurn1" ? 1.0f : 2.0f;
    // Both stops are taken before the factor: 0.4 radians is about 23 degrees on the first face
    // and 46 on the second. A rate of 3 moves the needle about 2 degrees on the first and 4 on the
    // second.
    f.angle = [factor](float rate) { return std::clamp(rate / kDeg * 0.67f, -0.4f, 0.4f) * factor * kDeg; };
    f.labels = {{0, ""}, {3, ""}, {-3, ""}};
    Minors(f, 6, 12, 6, true);
  } else {
    return false;
  }
  // A label left empty at a value other than zero takes that value as its text, like the 60 of
  // DialAirspeedSpit. The turn faces are excepted because their marks carry no numbers.
  for (auto& l : f.labels)
    if (l.second == "" && l.first != 0 && name != "DialTurn1" && name != "DialTurn2") l.second = Num(l.first);
  return true;
}

}  // namespace

const char* const kHorizonFace = "DialHorizonFace";
const char* const kHorizonCard = "DialHorizonCard";

// The marks are emptied even when the result is false. Labels come first, then the minors with
// empty text; the redline is not listed. Angles are in degrees and can be negative or go past a
// full turn.
bool DialScaleOf(const std::string& bitmap, std::vector<DialMark>& marks) {
  ScaleFace f;
  marks.clear();
  if (!FaceOf(bitmap, f)) return false;
  for (const auto& l : f.labels) marks.push_back({l.first, l.second, f.angle(l.first)});
  for (float v : f.minors) marks.push_back({v, "", f.angle(v)});
  return true;
}

// The names returned here must match what FaceOf compares or scans, letter for letter. Names it
// has no rule for, such as DialCompass and DialPressure, lead PaintDialNamed to the plain face,
// and the horizon's name is handled there directly.
std::string DialFaceFor(const std::string& type, const std::string& needle) {
  const bool us = type == "P51" || type == "P47" || type == "P38";
  const bool german = type == "ME262" || type == "BF109" || type == "FW190";
  const bool spit = type == "SPITFIRE";
  const auto is = [&](const char* n) { return needle == n; };
  const auto fuel = [](float full, int sweep, bool clockwise) {
    char b[48];
    // Tenths keep a decimal point out of the bitmap name: 202.8 at 120 degrees clockwise becomes
    // DialFuel2028_120R.
    std::snprintf(b, sizeof b, "DialFuel%d_%d%c", int(std::lround(full * 10)), sweep, clockwise ? 'R' : 'L');
    return std::string(b);
  };
  if (is("AirSpeedNdl")) return us ? "DialAirspeedMph" : german ? "DialAirspeedKmh" : "DialAirspeedSpit";
  if (is("AltimeterTTNdl")) return "DialAltimeter";
  if (is("ArtifHorizonNdl")) return kHorizonFace;
  if (is("ClockHNdl")) return "DialClock";
  if (is("RadioCompasNdlS") || is("DirectionTape") || is("DirectionAlfa")) return "DialCompass";
  if (is("VSINdl")) {
    if (type == "P51" || type == "P47") return "DialClimbFt";
    if (type == "ME262") return "DialClimbMsA";
    if (type == "FW190") return "DialClimbMsB";
    return "DialClimbLinear";
  }
  if (is("TachNdl")) return "DialRpm45";
  if (is("RpmNdl01") || is("RpmNdl02")) return "DialRpmTwin";
  if (is("EngRpmNdlL") || is("EngRpmNdlR")) return "DialRpmJet";
  if (is("RpmNdl")) return type == "BF109" ? "DialRpmBf" : type == "FW190" ? "DialRpmFw" : "DialRpmSpit";
  if (is("ManifoldNdl")) {
    if (type == "BF109") return "DialBoost180_110";
    return spit ? "DialManifoldSpit" : "DialManifold";
  }
  if (is("EngPresNdlL") || is("EngPresNdlR")) return "DialManifold";
  if (is("BoostNdl")) return spit ? "DialBoost160_0" : "DialBoost220_110";
  if (is("CylHeadTempNdl")) return "DialCylHead";
  if (is("CarbAirNdl")) return type == "P51" ? "DialTemp50R" : "DialTemp40R";
  if (is("CarbAirLftNdl")) return "DialTemp40L";
  if (is("CarbAirRgtNdl")) return "DialTemp40R";
  if (is("CoolLftNdl")) return type == "P38" ? "DialTemp60L" : "DialTemp100R";
  if (is("CoolRgtNdl")) return "DialTemp60R";
  if (is("CoolNdl")) return spit ? "DialTemp240R" : "DialTemp100R";
  if (is("TempNdl")) return spit ? "DialTempThrust" : "DialTemp125R";
  if (is("OilTempNdl")) return "DialTemp300R";
  if (is("EngTempNdlL") || is("EngTempNdlR")) return type == "P38" ? "DialTemp125R" : "DialTemp100R";
  if (is("FuelLftNdl")) {
    if (type == "P51") return fuel(65, 103, false);
    if (type == "P47") return fuel(100, 103, false);
    return fuel(202.8f, 120, true);
  }
  if (is("FuelRgtNdl")) {
    if (type == "P51") return fuel(184, 103, true);
    if (type == "P47") return fuel(205, 103, true);
    return fuel(475.2f, 120, true);
  }
  // Left and right tanks of a pair share capacity and sweep but turn opposite ways, so the two
  // gauges mirror each other.
  if (is("RearLftNdl")) return fuel(93, 170, true);
  if (is("RearRgtNdl")) return fuel(93, 170, false);
  if (is("FrontLftNdl")) return fuel(60, 145, true);
  if (is("FrontRgtNdl")) return fuel(60, 145, false);
  if (is("FuelNdl")) return type == "BF109" ? fuel(105.6f, 120, true) : spit ? fuel(134.7f, 78, false) : fuel(138.6f, 120, true);
  if (is("FuelPressNdl")) return us ? "DialFuelPress153L" : spit ? "DialFuelPress300R" : "DialFuelPress240R";
  if (is("FuelPresNdlL") || is("FuelPresNdlR")) return type == "P38" ? "DialFuelPress153L" : "DialFuelPress190R";
  if (is("OilPressNdl")) return us ? "DialOil170R" : spit ? "DialPressure" : "DialOil300L";
  if (is("LubPresNdlL") || is("LubPresNdlR")) return type == "P38" ? "DialOil153R" : "DialOil300R";
  if (is("SuctionNdl")) return type == "P38" ? "DialSuction160" : "DialSuction300";
  if (is("AmpsNdl") || is("AmpsLftNdl") || is("AmpsRgtNdl")) return "DialAmps";
  if (is("HydrolicNdl")) return "DialHydraulic";
  if (is("OxygenNdl")) return spit ? "DialOxygen" : type == "FW190" ? "DialGMeter" : "DialPressure";
  if (is("LandNdl01")) return type == "FW190" ? "DialAlpha" : "DialPressure";
  if (is("TurboNdl")) return "DialTurbo";
  if (is("TurnNBankNdl")) return type == "P51" || type == "P47" ? "DialBank" : spit ? "DialTurn2" : "DialTurn1";
  return "DialPressure";
}

void BlockText(std::vector<uint8_t>& px, int n, const char* text, float x, float y, int scale, uint8_t v) {
  Face f{n, px};
  f.Text(text, x, y, scale, v);
}

const char* DialBitmap(int kind) {
  // The order has to follow the kDial constants, since the kind is the index. A kind outside the
  // range gets the pressure dial's name.
  static const char* const kNames[kDialKinds] = {
      "DialAirspeed", "DialAltimeter", "DialCompass",  "DialRpm",  "DialManifold", "DialTemperature",
      "DialFuel",     "DialTurnBank",  "DialHorizon",  "DialClock", "DialClimb",   "DialPressure"};
  return kind >= 0 && kind < kDialKinds ? kNames[kind] : kNames[kDialPressure];
}

int DialKindOfFace(const std::string& face) {
  std::string s;
  // Matching ignores case. The cast is needed because tolower is undefined for a negative char.
  for (char ch : face) s += char(std::tolower(static_cast<unsigned char>(ch)));
  auto has = [&](const char* w) { return s.find(w) != std::string::npos; };
  if (has("airspeed")) return kDialAirspeed;
  if (has("altimeter")) return kDialAltimeter;
  if (has("compas") || has("direction")) return kDialCompass;
  if (has("tach") || has("rpm")) return kDialRpm;
  if (has("manifold") || has("boost")) return kDialManifold;
  if (has("temp") || has("cool") || has("carbair")) return kDialTemperature;
  // Fuel pressure gauges also contain "fuel"; the second test lets FuelPressFace go on to the
  // pressure dial at the end.
  if (has("fuel") && !has("pres")) return kDialFuel;
  if (has("turnnbank")) return kDialTurnBank;
  if (has("horizon")) return kDialHorizon;
  if (has("clock")) return kDialClock;
  if (has("vsi")) return kDialClimb;
  return kDialPressure;
}

void PaintDial(int kind, int n, std::vector<uint8_t>& px, uint8_t (*shade)(float)) {
  // Sizes the buffer and discards what it held. The corners outside the round dial keep this dark
  // value.
  px.assign(size_t(n) * size_t(n), kDark);
  Face f{n, px};
  const float c = float(n) * 0.5f;
  // The bezel and the black dial.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Distance from the centre to the middle of the pixel, as a fraction of the radius; the
      // outer 7 percent forms the bezel.
      const float d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c) / c;
      if (d <= 1.0f) f.Set(x, y, d > 0.93f ? shade(0.55f) : kBlack);
    }
  // Strokes and text grow with the picture, one pixel per 64 of its side: 4 at 256, and never less
  // than 1.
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
    // A mark every 10 degrees, with every third one longer, so the long marks are 30 degrees apart
    // and fall on the four letters.
    for (int k = 0; k < 36; ++k)
      f.Mark(float(k) * 10.0f * kPi / 180.0f, k % 3 ? 0.8f : 0.7f, 0.9f, float(scale), kWhite);
    const char* points[4] = {"N", "E", "S", "W"};
    for (int k = 0; k < 4; ++k) {
      const float a = float(k) * kPi / 2.0f;
      f.Text(points[k], c + std::sin(a) * c * 0.5f, c - std::cos(a) * c * 0.5f, scale * 3, k == 0 ? kRed : kWhite);
    }
    return;
  }
  const Scale s = GenericScale();
  const int labels = int(s.labels.size());
  const float step = (s.last - s.first) / float(labels - 1);
  for (int i = 0; i < labels; ++i) {
    const float a = (s.first + step * float(i)) * kPi / 180.0f;
    f.Mark(a, 0.72f, 0.9f, float(scale) * 2, kWhite);
    if (i < labels - 1)
      for (int m = 1; m <= s.minor; ++m)
        f.Mark(a + step * float(m) / float(s.minor + 1) * kPi / 180.0f, 0.8f, 0.9f, float(scale), kWhite);
    f.Text(s.labels[size_t(i)], c + std::sin(a) * c * 0.55f, c - std::cos(a) * c * 0.55f, scale, kWhite);
  }
}

void PaintDialNamed(const std::string& bitmap, int seedKind, int n, std::vector<uint8_t>& px,
                    uint8_t (*shade)(float)) {
  ScaleFace face;
  const bool card = bitmap == kHorizonCard;
  // The two horizon pictures have no scale and must not reach FaceOf, which would send them to the
  // fallback. seedKind matters only in that fallback.
  if (!card && bitmap != kHorizonFace && !FaceOf(bitmap, face)) {
    PaintDial(seedKind, n, px, shade);
    return;
  }
  // This has to come first, since it also gives px its size.
  PaintDial(kDialPressure, n, px, shade);  // the bezel
  Face f{n, px};
  const float c = float(n) * 0.5f;
  const int scale = std::max(1, n / 64);
  // The black dial again, over the generic marks.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float d = std::hypot(float(x) + 0.5f - c, float(y) + 0.5f - c) / c;
      // The generic marks end at 0.9 of the radius, so blacking out to 0.93 removes them all and
      // leaves the bezel.
      if (d <= 0.93f) f.Set(x, y, kBlack);
    }
  if (card) {
    // The whole square: sky above, ground below, the horizon line across;
    // the needle node turns it with the bank and shifts it with the pitch.
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) f.Set(x, y, float(y) < c ? kBlue : shade(0.25f));
    // The line lies evenly across the edge between sky and ground: at n = 256 it covers rows 124
    // to 131, four on each side.
    for (int x = 0; x < n; ++x)
      for (int t = -scale; t < scale; ++t) f.Set(x, int(c) + t, kWhite);
    return;
  }
  if (bitmap == kHorizonFace) {
    // The bank scale on the bezel: marks at 0, 10, 20, 30 and 60 degrees.
    for (float a : {-60.0f, -30.0f, -20.0f, -10.0f, 0.0f, 10.0f, 20.0f, 30.0f, 60.0f})
      f.Mark(a * kPi / 180.0f, a == 0 || std::fabs(a) == 30 ? 0.8f : 0.86f, 0.93f, float(scale) * 2, kWhite);
    return;
  }
  const float rad = kPi / 180.0f;
  const bool multiTurn = face.inner;
  for (const auto& l : face.labels) {
    const float deg = face.angle(l.first), a = deg * rad;
    // Just under 360, so that rounding cannot put a label at a full turn back on the outer ring.
    // Without the inner ring, 350 on DialAirspeedSpit, at about 423 degrees, would stand among the
    // first turn's marks at about 63.
    const bool inside = multiTurn && deg >= 359.0f;  // the second turn of the needle
    if (inside) {
      f.Mark(a, 0.62f, 0.7f, float(scale) * 2, kWhite);
      f.Text(l.second.c_str(), c + std::sin(a) * c * 0.45f, c - std::cos(a) * c * 0.45f, scale, kYellow);
      continue;
    }
    f.Mark(a, 0.72f, 0.9f, float(scale) * 2, kWhite);
    if (!l.second.empty())
      f.Text(l.second.c_str(), c + std::sin(a) * c * 0.56f, c - std::cos(a) * c * 0.56f, scale, kWhite);
  }
  for (float v : face.minors) {
    const float deg = face.angle(v);
    // Minor marks of a second turn are left out, because they would land on the outer ring between
    // values they don't belong to.
    if (!(multiTurn && deg >= 359.0f)) f.Mark(deg * rad, 0.8f, 0.9f, float(scale), kWhite);
  }
  // Painted last and slightly longer than a major mark, so it covers the white one where the limit
  // is also a label, as at 3000 on DialRpm45. The value goes through the same rule, stops
  // included, so the mark is where the needle will stand.
  if (!std::isnan(face.redline)) f.Mark(face.angle(face.redline) * rad, 0.7f, 0.92f, float(scale) * 2, kRed);
}

}  // namespace modelgen
