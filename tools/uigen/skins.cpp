// Skins: the cells of every region a profile names, packed in bands (one
// band a group, cells left to right), each painted for its role.
#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/uigen/paint.h"

namespace ui {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGrey = 0x8C8C8C;
// The size of the face a plain window with a button skin shows.
constexpr int kPlainFaceWidth = 90, kPlainFaceHeight = 50;

struct Cell {
  std::string name;
  int w, h;
  std::function<void(Canvas&, int, int, int, int)> paint;  // x, y, w, h
  // Regions that lie inside the cell (name, offsets): hit zones.
  std::vector<Region> inner;
};
using Band = std::vector<Cell>;

uint32_t Grey(uint32_t c) {
  const int g = int(((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)) / 3;
  return Opaque(Mix(gen::Rgb(g, g, g), kGrey, 128));
}

// A button face with rounded (transparent) corners.
void Face(Canvas& c, int x, int y, int w, int h, uint32_t colour, bool sunken) {
  c.Bevel(x, y, w, h, colour, std::max(1, std::min(w, h) / 8), sunken);
  c.Set(x, y, kWhite);
  c.Set(x + w - 1, y, kWhite);
  c.Set(x, y + h - 1, kWhite);
  c.Set(x + w - 1, y + h - 1, kWhite);
}

void Tick(Canvas& c, int x, int y, int w, int h, uint32_t ink) {
  const int t = std::max(2, std::min(w, h) / 7);
  c.Line(x + w / 5, y + h / 2, x + w * 2 / 5, y + h * 3 / 4, ink, t);
  c.Line(x + w * 2 / 5, y + h * 3 / 4, x + w * 4 / 5, y + h / 4, ink, t);
}

// An arrow head pointing in direction d (0 up, 1 down, 2 left, 3 right).
void Arrow(Canvas& c, int x, int y, int w, int h, int d, uint32_t ink) {
  const int n = std::min(w, h) / 3;
  const int cx = x + w / 2, cy = y + h / 2;
  for (int i = 0; i <= n; ++i) {
    const int half = i;
    switch (d) {
      case 0: c.Fill(cx - half, cy - n / 2 + i, 2 * half + 1, 1, ink); break;
      case 1: c.Fill(cx - half, cy + n / 2 - i, 2 * half + 1, 1, ink); break;
      case 2: c.Fill(cx - n / 2 + i, cy - half, 1, 2 * half + 1, ink); break;
      default: c.Fill(cx + n / 2 - i, cy - half, 1, 2 * half + 1, ink); break;
    }
  }
}

// The nine parts of a frame of border b laid on a cell.
void AddFrameParts(Cell* cell, const char* const names[9], int bw, int bh, int b) {
  const int xs[4] = {0, b, bw - b, bw}, ys[4] = {0, b, bh - b, bh};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) cell->inner.push_back({names[j * 3 + i], xs[i], ys[j], xs[i + 1], ys[j + 1]});
}

// The four frame rows, each a block of nine parts.
Band FrameRows(int bw, int bh, uint32_t colour) {
  Band band;
  const int b = std::max(3, std::min(bw, bh) / 4);
  static const char* const kParts[4][9] = {
      {"TL", "TOP", "TR", "LEFT", "FILL", "RGHT", "BL", "BTTM", "BR"},
      {"TL1", "TOP1", "TR1", "LEF1", "FIL1", "RGT1", "BL1", "BTM1", "BR1"},
      {"TL2", "TOP2", "TR2", "LEF2", "FIL2", "RGT2", "BL2", "BTM2", "BR2"},
      {"TL3", "TOP3", "TR3", "LEF3", "FIL3", "RGT3", "BL3", "BTM3", "BR3"},
  };
  for (int row = 0; row < 4; ++row) {
    const uint32_t face = row == 3 ? Grey(colour) : row == 2 ? Shade(colour, 125) : row == 1 ? Shade(colour, 110) : colour;
    Cell block{"", bw, bh, [=](Canvas& c, int x, int y, int w, int h) {
                 c.Fill(x, y, w, h, Shade(face, 80));
                 c.Bevel(x, y, w, h, face, b / 2, false);
                 c.Frame(x + b - 1, y + b - 1, w - 2 * b + 2, h - 2 * b + 2, Shade(face, 55), 1);
                 c.Fill(x + b, y + b, w - 2 * b, h - 2 * b, Shade(face, 80));
                 if (row == 2) c.Frame(x + 1, y + 1, w - 2, h - 2, 0xE8C040, 1);
               }, {}};
    AddFrameParts(&block, kParts[row], bw, bh, b);
    band.push_back(block);
  }
  return band;
}

// A menu bar drawn whole at its own size: one face with a border, its nine
// frame parts (row 0) on its edges, so the bar shows no cells of an atlas
// and its items still stand inside the frame.
Band MenuBarFace(int w, int h, uint32_t colour) {
  static const char* const kParts[9] = {"TL", "TOP", "TR", "LEFT", "FILL", "RGHT", "BL", "BTTM", "BR"};
  const int b = std::max(3, std::min(w, h) / 8);
  Cell face{"", w, h, [=](Canvas& c, int x, int y, int cw, int ch) {
              c.Fill(x, y, cw, ch, colour);
              c.Bevel(x, y, cw, ch, colour, b / 2, false);
              c.Fill(x, y + ch - 2, cw, 2, Shade(colour, 55));
            }, {}};
  AddFrameParts(&face, kParts, w, h, b);
  return {face};
}

Band States(int w, int h, uint32_t colour, const std::string& label) {
  struct S {
    const char* name;
    int shade;
    bool grey, sunken;
  };
  static const S kStates[6] = {{"NORM", 100, false, false}, {"SEL", 135, false, false}, {"DIS", 100, true, false},
                               {"CHCK", 80, false, true},   {"SLCK", 120, false, true}, {"DSCK", 90, true, true}};
  Band band;
  for (const S& s : kStates)
    band.push_back({s.name, w, h, [=](Canvas& c, int x, int y, int cw, int ch) {
                      const uint32_t face = s.grey ? Grey(colour) : Shade(colour, s.shade);
                      Face(c, x, y, cw, ch, face, s.sunken);
                      if (!label.empty())
                        DrawText(c, x + 2, y + 1, cw - 4, ch - 2, label, ch / 2, s.grey ? 0x505050 : 0xF0F0F0);
                    }, {}});
  return band;
}

Cell Plain(const std::string& name, int w, int h, uint32_t colour) {
  return {name, w, h, [=](Canvas& c, int x, int y, int cw, int ch) { c.Fill(x, y, cw, ch, colour); }, {}};
}

// A dial (knob) or a lever (toggle) with n positions; position k (1..n)
// painted as SELk, the hit zones around the marks of the NORM cell. A lever
// stands upright, position 1 at the top: the option screens write the first
// word above the first zone, the last below the last and a middle one
// beside its zone, centred over a point as far from the face's left edge as
// the zone is wide. So each zone is a band of the lever's height over the
// middle half of the face, and the lever stands in the face's middle.
void Positions(Band& band, bool dial, int n, int w, int h, uint32_t colour) {
  auto angle = [=](int k) {
    const double a = (-135.0 + 270.0 * (k - 1) / std::max(1, n - 1)) * 3.14159265358979 / 180.0;
    return std::pair<double, double>(std::sin(a), -std::cos(a));
  };
  // The middle of lever position k's band, from the face's top.
  auto leverY = [=](int k, int ch) { return (2 * k - 1) * ch / (2 * n); };
  auto paint = [=](int pointer, bool grey) {
    return [=](Canvas& c, int x, int y, int cw, int ch) {
      const uint32_t face = grey ? Grey(colour) : colour;
      const int cx = x + cw / 2, cy = y + ch / 2, r = std::min(cw, ch) / 2 - 4;
      if (dial) {
        for (int k = 1; k <= n; ++k) {
          const auto [dx, dy] = angle(k);
          c.Disc(cx + int(dx * (r + 1)), cy + int(dy * (r + 1)), 2, k == pointer ? 0xF0D040 : 0x303030);
        }
        c.Disc(cx, cy, r - 4, Shade(face, 70));
        c.Disc(cx, cy, r - 6, face);
        if (pointer) {
          const auto [dx, dy] = angle(pointer);
          c.Line(cx, cy, cx + int(dx * (r - 7)), cy + int(dy * (r - 7)), 0xF0F0F0, 3);
        }
      } else {
        const int top = y + leverY(1, ch), bottom = y + leverY(n, ch);
        c.Bevel(cx - 3, top - 3, 6, bottom - top + 6, Shade(face, 70), 2, true);
        for (int k = 1; k <= n; ++k)
          c.Fill(x + cw / 4 - 2, y + leverY(k, ch) - 1, cw / 8, 3, k == pointer ? 0xF0D040 : 0x303030);
        if (pointer) {
          const int hh = std::max(8, ch / (2 * n) + 2), py = y + leverY(pointer, ch);
          c.Bevel(cx - cw / 6, py - hh / 2, cw / 3, hh, face, 2, false);
        }
      }
    };
  };
  Cell norm{"NORM", w, h, paint(0, false), {}};
  for (int k = 1; k <= n; ++k) {
    const std::string name = "HIT" + std::string(1, "0123456789ABCDEF"[k]);
    if (dial) {
      const auto [dx, dy] = angle(k);
      const int r = std::min(w, h) / 2 - 4, zone = std::max(8, std::min(w, h) / 4);
      const int px = w / 2 + int(dx * r), py = h / 2 + int(dy * r);
      norm.inner.push_back({name, std::max(0, px - zone / 2), std::max(0, py - zone / 2), std::min(w, px + zone / 2),
                            std::min(h, py + zone / 2)});
    } else {
      norm.inner.push_back({name, w / 4, (k - 1) * h / n, w / 4 + w / 2, k * h / n});
    }
  }
  band.push_back(norm);
  band.push_back({"DIS", w, h, paint(0, true), {}});
  for (int k = 1; k <= n; ++k)
    band.push_back({"SEL" + std::string(1, "0123456789ABCDEF"[k]), w, h, paint(k, false), {}});
}

// n arrow buttons in one face; SELk shows button k pressed. A wide face
// holds them side by side; a tall one stacks two (zone 1 on top) and sets
// four as a cross (left, right, up, down round an empty middle). Two
// buttons are plus (zone 1) and minus, four the arrows left, right, up and
// down, in the order of their zones.
void ArrowButtons(Band& band, int n, int w, int h, uint32_t colour) {
  auto dir = [=](int k) { return k == 1 ? 2 : k == 2 ? 3 : k == 3 ? 0 : 1; };
  const bool tall = h > w;
  auto place = [=](int k) -> Region {
    if (!tall) return {"", (k - 1) * w / n, 0, k * w / n, h};
    if (n == 2) return {"", 0, (k - 1) * h / 2, w, k * h / 2};
    const int cx[5] = {0, 0, 2, 1, 1}, cy[5] = {0, 1, 1, 0, 2};
    return {"", cx[k] * w / 3, cy[k] * h / 3, (cx[k] + 1) * w / 3, (cy[k] + 1) * h / 3};
  };
  auto paint = [=](int pressed) {
    return [=](Canvas& c, int x, int y, int, int) {
      if (tall && n == 4) c.Bevel(x + w / 3, y + h / 3, w / 3, h / 3, Shade(colour, 70), 2, true);
      for (int k = 1; k <= n; ++k) {
        const Region r = place(k);
        const int bx = x + r.x0, by = y + r.y0, bw = r.x1 - r.x0, bh = r.y1 - r.y0;
        Face(c, bx, by, bw, bh, k == pressed ? Shade(colour, 80) : colour, k == pressed);
        if (n == 2)
          DrawText(c, bx, by, bw, bh, k == 1 ? "+" : "-", std::min(bw, bh) * 3 / 4, 0xF0F0F0);
        else
          Arrow(c, bx, by, bw, bh, dir(k), 0xF0F0F0);
      }
    };
  };
  Cell norm{"NORM", w, h, paint(0), {}};
  for (int k = 1; k <= n; ++k) {
    Region r = place(k);
    r.name = "HIT" + std::to_string(k);
    norm.inner.push_back(r);
  }
  band.push_back(norm);
  for (int k = 1; k <= n; ++k) band.push_back({"SEL" + std::to_string(k), w, h, paint(k), {}});
}

void Lay(const std::vector<Band>& bands, Canvas* out, std::vector<Region>* regions) {
  int width = 0, height = 0;
  for (const Band& band : bands) {
    int w = 0, h = 0;
    for (const Cell& c : band) w += c.w, h = std::max(h, c.h);
    width = std::max(width, w);
    height += h;
  }
  *out = Canvas(std::max(1, width), std::max(1, height), kWhite);
  int y = 0;
  for (const Band& band : bands) {
    int x = 0, h = 0;
    for (const Cell& c : band) {
      c.paint(*out, x, y, c.w, c.h);
      if (!c.name.empty()) regions->push_back({c.name, x, y, x + c.w, y + c.h});
      for (const Region& r : c.inner) regions->push_back({r.name, x + r.x0, y + r.y0, x + r.x1, y + r.y1});
      x += c.w;
      h = std::max(h, c.h);
    }
    y += h;
  }
}

}  // namespace

std::vector<uint8_t> EncodeRegions(const std::vector<Region>& regions) {
  std::vector<uint8_t> out;
  gen::Put32(out, uint32_t(regions.size()));
  for (const Region& r : regions) {
    for (size_t i = 0; i < 4; ++i) out.push_back(i < r.name.size() ? uint8_t(r.name[i]) : 0);
    for (int v : {0, r.x0, r.y0, r.x1, r.y0, r.x1, r.y1, r.x0, r.y1}) gen::Put32(out, uint32_t(v));
  }
  return out;
}

bool PaintSkin(const std::string& profile, int w, int h, uint32_t colour, const std::string& label, Canvas* out,
               std::vector<Region>* regions) {
  std::vector<Band> bands;
  auto digits = [&](const char* prefix) {
    const size_t n = std::string(prefix).size();
    return profile.compare(0, n, prefix) == 0 ? std::atoi(profile.c_str() + n) : 0;
  };
  if (profile == "button" || profile == "framebutton") {
    Band states = States(w, h, colour, label);
    Cell& norm = states[0];
    norm.inner.push_back({"MASK", 0, 0, w, h});
    norm.inner.push_back({"ANCH", w / 8, h / 8, w - w / 8, h - h / 8});
    if (profile == "button" && w < kPlainFaceWidth) {
      // A plain window with this skin (a text button) shows the picture's
      // top-left corner unscaled: a face of the text buttons' size stands
      // there, before the state images the mask buttons draw.
      states.insert(states.begin(), Cell{"", kPlainFaceWidth, kPlainFaceHeight,
                                         [=](Canvas& c, int x, int y, int cw, int ch) {
                                           Face(c, x, y, cw, ch, colour, false);
                                         }, {}});
    }
    bands.push_back(states);
    if (profile == "framebutton") bands.push_back(FrameRows(std::max(24, h), std::max(24, h), colour));
  } else if (profile == "cascade") {
    // The face of a menu row that opens a sub-menu: an arrow pointing to
    // where the sub-menu opens. No anchor: the row's text stands left of
    // the face, never over it.
    Band b;
    for (const char* n : {"NORM", "SEL", "DIS", "CHCK", "SLCK", "DSCK"})
      b.push_back({n, w, h, [=](Canvas& c, int x, int y, int cw, int ch) {
                     const bool grey = n[0] == 'D';
                     c.Fill(x, y, cw, ch, Shade(colour, n[0] == 'S' ? 125 : 100));
                     Arrow(c, x, y, cw, ch, 3, grey ? 0x707070 : 0xE8E0C8);
                   }, {}});
    b[0].inner.push_back({"MASK", 0, 0, w, h});
    bands.push_back(b);
  } else if (profile == "checkbutton") {
    // The face of a menu check row: an empty box, and in the three check
    // images the same box with a bright tick. The anchor is the whole face,
    // so the row's text starts right of the box.
    Band b;
    for (const char* n : {"NORM", "SEL", "DIS", "CHCK", "SLCK", "DSCK"})
      b.push_back({n, w, h, [=](Canvas& c, int x, int y, int cw, int ch) {
                     const std::string s = n;
                     const bool grey = s[0] == 'D', checked = s == "CHCK" || s == "SLCK" || s == "DSCK";
                     c.Fill(x, y, cw, ch, Shade(colour, s[0] == 'S' ? 125 : 100));
                     c.Bevel(x + 2, y + 2, cw - 4, ch - 4, grey ? 0x8C8C8C : 0x1A1A18, 1, true);
                     if (checked) Tick(c, x + 1, y, cw - 2, ch, grey ? 0xB4B4B4 : 0xF8D848);
                   }, {}});
    b[0].inner.push_back({"MASK", 0, 0, w, h});
    b[0].inner.push_back({"ANCH", 0, 0, w, h});
    bands.push_back(b);
  } else if (profile == "check") {
    Band b;
    struct C {
      const char* name;
      bool checked, grey;
    };
    for (const C& s : {C{"NORM", false, false}, C{"CHCK", true, false}, C{"DS", false, true}, C{"DSCK", true, true}})
      b.push_back({s.name, w, h, [=](Canvas& c, int x, int y, int cw, int ch) {
                     c.Bevel(x, y, cw, ch, s.grey ? 0xB4B4B4 : 0xF0EEE4, 2, true);
                     if (s.checked) Tick(c, x, y, cw, ch, s.grey ? 0x707070 : colour);
                   }, {}});
    bands.push_back(b);
  } else if (profile == "frame" || profile == "panel" || profile == "list") {
    bands.push_back(FrameRows(w, h, colour));
    Band extra;
    if (profile == "panel") {
      extra.push_back({"STUD", 12, 12, [=](Canvas& c, int x, int y, int, int) {
                         c.Disc(x + 6, y + 6, 5, Shade(colour, 50));
                         c.Disc(x + 5, y + 5, 3, Shade(colour, 150));
                       }, {}});
    }
    if (profile == "list") {
      extra.push_back(Plain("HIGH", 16, 16, Shade(colour, 85)));
      extra.push_back(Plain("LOW", 16, 16, Shade(colour, 140)));
      extra.push_back(Plain("LOW3", 16, 16, Grey(colour)));
      for (int k = 0; k < 2; ++k)
        extra.push_back({k ? "ARW2" : "ARW1", 20, 20, [=](Canvas& c, int x, int y, int cw, int ch) {
                           Face(c, x, y, cw, ch, colour, k == 1);
                           Arrow(c, x, y, cw, ch, 1, 0xF0F0F0);
                         }, {}});
    }
    if (!extra.empty()) bands.push_back(extra);
  } else if (profile == "scroll") {
    const int s = w;
    Band a, b;
    struct P {
      const char* name;
      int dir;  // arrow 0..3, -1 thumb, -2 track dark, -3 track light
      bool pressed, grey;
    };
    static const P kParts[] = {
        {"V1U", 0, false, false}, {"V1D", 0, true, false}, {"V2U", 1, false, false}, {"V2D", 1, true, false},
        {"H1U", 2, false, false}, {"H1D", 2, true, false}, {"H2U", 3, false, false}, {"H2D", 3, true, false},
        {"TMB", -1, false, false}, {"DARK", -2, false, false}, {"LGHT", -3, false, false},
        {"DRK3", -2, false, true}, {"LGT3", -3, false, true}, {"V1U3", 0, false, true}, {"V1D3", 0, true, true},
        {"V2U3", 1, false, true}, {"V2D3", 1, true, true}, {"H1U3", 2, false, true}, {"H1D3", 2, true, true},
        {"H2U3", 3, false, true}, {"H2D3", 3, true, true}, {"TMB3", -1, false, true}};
    int i = 0;
    for (const P& p : kParts) {
      Cell cell{p.name, s, s, [=](Canvas& c, int x, int y, int cw, int ch) {
                  const uint32_t face = p.grey ? Grey(colour) : colour;
                  if (p.dir >= 0) {
                    Face(c, x, y, cw, ch, p.pressed ? Shade(face, 80) : face, p.pressed);
                    Arrow(c, x, y, cw, ch, p.dir, p.grey ? 0x606060 : 0xF0F0F0);
                  } else if (p.dir == -1) {
                    Face(c, x, y, cw, ch, Shade(face, 120), false);
                  } else {
                    c.Fill(x, y, cw, ch, Shade(face, p.dir == -2 ? 55 : 75));
                  }
                }, {}};
      (i++ < 11 ? a : b).push_back(cell);
    }
    bands.push_back(a);
    bands.push_back(b);
  } else if (profile == "slider") {
    // w: the bar's thickness, h: the knob's size.
    Band v, hz;
    const uint32_t groove = Shade(colour, 50);
    auto bar = [=](bool vertical, int part) {
      return [=](Canvas& c, int x, int y, int cw, int ch) {
        c.Fill(x, y, cw, ch, groove);
        if (vertical) c.Fill(x + cw / 2 - 1, y + (part == 0 ? ch / 2 : 0), 2, part == 1 ? ch : ch / 2, 0x202020);
        else c.Fill(x + (part == 0 ? cw / 2 : 0), y + ch / 2 - 1, part == 1 ? cw : cw / 2, 2, 0x202020);
      };
    };
    auto knob = [=](Canvas& c, int x, int y, int cw, int ch) { Face(c, x, y, cw, ch, Shade(colour, 120), false); };
    v.push_back({"MINV", w, w, bar(true, 0), {}});
    v.push_back({"FILV", w, w, bar(true, 1), {}});
    v.push_back({"MAXV", w, w, bar(true, 2), {}});
    // The knob's hit area lies in the knob's own cell, the bar's thickness
    // wide in its middle: the knob is drawn centred on the bar, standing
    // out by the same amount on both sides.
    const int over = std::max(0, (h * 2 - w) / 2);
    v.push_back({"KNBV", h * 2, h, knob, {{"HITV", over, 0, h * 2 - over, h}}});
    hz.push_back({"MINH", w, w, bar(false, 0), {}});
    hz.push_back({"FILH", w, w, bar(false, 1), {}});
    hz.push_back({"MAXH", w, w, bar(false, 2), {}});
    hz.push_back({"KNBH", h, h * 2, knob, {{"HITH", 0, over, h, h * 2 - over}}});
    bands.push_back(v);
    bands.push_back(hz);
  } else if (profile == "menubar") {
    bands.push_back(MenuBarFace(w, h, colour));
  } else if (profile == "bar") {
    // A header bar: the header picture of w x h in two halves, MINH the
    // left and MAXH the right, so a bar of its own width shows it whole;
    // FILH, a plain slice of its left edge, fills a wider bar between them.
    Canvas whole;
    PaintPicture("header", w, h, colour, label, {}, "", &whole);
    auto part = [whole](int from) {
      return [whole, from](Canvas& c, int x, int y, int cw, int ch) {
        for (int j = 0; j < ch; ++j)
          for (int i = 0; i < cw; ++i) c.Set(x + i, y + j, whole.at(from + i, j));
      };
    };
    const int half = w / 2;
    bands.push_back({{"MINH", half, h, part(0), {}}, {"FILH", 4, h, part(0), {}}, {"MAXH", w - half, h, part(half), {}}});
  } else if (profile == "separator") {
    Band b;
    for (const char* n : {"MINH", "FILH", "MAXH"})
      b.push_back({n, w, h, [=](Canvas& c, int x, int y, int cw, int ch) {
                     c.Fill(x, y + ch / 2 - 1, cw, 1, Shade(colour, 50));
                     c.Fill(x, y + ch / 2, cw, 1, Shade(colour, 150));
                   }, {}});
    for (const char* n : {"MINV", "FILV", "MAXV"})
      b.push_back({n, h, w, [=](Canvas& c, int x, int y, int cw, int ch) {
                     c.Fill(x + cw / 2 - 1, y, 1, ch, Shade(colour, 50));
                     c.Fill(x + cw / 2, y, 1, ch, Shade(colour, 150));
                   }, {}});
    bands.push_back(b);
  } else if (int n = digits("knob"); n > 0) {
    Band b;
    Positions(b, true, n, w, h, colour);
    bands.push_back(b);
  } else if (int n2 = digits("toggle"); n2 > 0) {
    Band b;
    Positions(b, false, n2, w, h, colour);
    bands.push_back(b);
  } else if (int n3 = digits("arrows"); n3 > 0) {
    Band b;
    ArrowButtons(b, n3, w, h, colour);
    bands.push_back(b);
  } else if (profile == "tabs") {
    Band b;
    for (int k = 0; k < 2; ++k)
      b.push_back({k ? "UTAB" : "DTAB", w, h, [=](Canvas& c, int x, int y, int cw, int ch) {
                     const uint32_t face = k ? Shade(colour, 80) : Shade(colour, 115);
                     c.Bevel(x, y, cw, ch, face, 2, false);
                     c.Set(x, y, kWhite);
                     c.Set(x + cw - 1, y, kWhite);
                   }, {}});
    bands.push_back(b);
  } else if (profile == "mask") {
    Band b;
    for (int k = 0; k < 2; ++k)
      b.push_back({k ? "SEL" : "NORM", w, h, [=](Canvas& c, int x, int y, int cw, int ch) {
                     // An oval plate: white (transparent, outside the hit
                     // mask) round it.
                     const uint32_t face = k ? Shade(colour, 135) : colour;
                     for (int j = 0; j < ch; ++j)
                       for (int i = 0; i < cw; ++i) {
                         const double dx = (i + 0.5 - cw / 2.0) / (cw / 2.0), dy = (j + 0.5 - ch / 2.0) / (ch / 2.0);
                         const double d = dx * dx + dy * dy;
                         if (d <= 1.0) c.Set(x + i, y + j, d > 0.8 ? Shade(face, 60) : face);
                       }
                     DrawText(c, x + cw / 8, y, cw * 3 / 4, ch, label, ch / 3, 0xF8F0C0);
                   }, {}});
    b[0].inner.push_back({"MASK", 0, 0, w, h});
    bands.push_back(b);
  } else {
    return false;
  }
  Lay(bands, out, regions);
  return true;
}

}  // namespace ui
