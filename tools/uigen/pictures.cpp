// Pictures in their styles, the shell's items and the cursors.
//
// Styles: plate (a bevelled plate with its label), header (a title bar),
// screen (a dark screen with its title at the top), pane (a bevelled board
// with a grain), room (a wall and floor
// with the labelled spots: "door:" a doorway, "kiosk:" a kiosk, "plane:" an
// aircraft, "desk:" a table, others a sign), page (a page of an aircraft:
// title, drawing and ruled text), photo (an aircraft in the sky with its
// caption), icon and iconhi (a map symbol, marked), map (land, water and
// water seen from above, with map squares; maptile: one tile "row column"
// of the 4 x 6 tiles of the same map), credits (lines of text on a dark page).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tools/uigen/paint.h"
#include "tools/uigen/terrain_map.h"

namespace ui {

namespace {

constexpr uint32_t kInk = 0x101010;
constexpr uint32_t kPaper = 0xF0E8D0;

// An aircraft seen from above, nose up, centred at (cx, cy); the P-38 with
// its twin booms.
void Plane(Canvas& c, int cx, int cy, int span, uint32_t colour, const std::string& name) {
  const int len = span * 4 / 5, chord = std::max(3, span / 7), body = std::max(2, span / 14);
  const bool twin = name.find("P-38") != std::string::npos || name.find("p38") != std::string::npos;
  if (twin) {
    c.Fill(cx - span / 5 - body / 2, cy - len / 2, body, len, colour);
    c.Fill(cx + span / 5 - body / 2, cy - len / 2, body, len, colour);
    c.Fill(cx - body / 2, cy - len / 3, body, len / 2, colour);
  } else {
    c.Fill(cx - body / 2, cy - len / 2, body, len, colour);
    c.Disc(cx, cy - len / 2, body / 2, colour);
  }
  for (int i = 0; i < chord; ++i) {
    const int half = span / 2 - i / 2;
    c.Fill(cx - half, cy - len / 6 + i, 2 * half, 1, colour);
  }
  const int tail = span / 3;
  c.Fill(cx - tail / 2, cy + len / 2 - chord / 2, tail, std::max(2, chord / 2), colour);
}

void Sign(Canvas& c, const Spot& s, uint32_t colour) {
  c.Bevel(s.x, s.y, s.w, s.h, Shade(colour, 70), 3, false);
  c.Frame(s.x + 4, s.y + 4, s.w - 8, s.h - 8, 0xD8C080, 1);
  DrawText(c, s.x + 6, s.y + 6, s.w - 12, s.h - 12, s.label, std::max(9, std::min(22, s.h / 3)), 0xF8F0D8);
}

std::string After(const std::string& label, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return label.compare(0, n, prefix) == 0 ? label.substr(n) : std::string();
}

void DrawSpot(Canvas& c, const Spot& s, uint32_t colour, int seed) {
  if (std::string t = After(s.label, "door:"); !t.empty()) {
    c.Fill(s.x, s.y, s.w, s.h, 0x3A2A1C);
    c.Fill(s.x + 8, s.y + 8, s.w - 16, s.h - 8, 0x14100C);
    c.Gradient(s.x + 12, s.y + 12, s.w - 24, s.h - 12, 0x605848, 0x1C1812);
    DrawText(c, s.x + 10, s.y + s.h / 3, s.w - 20, s.h / 3, t, 18, 0xF8E8A0);
  } else if (std::string k = After(s.label, "kiosk:"); !k.empty()) {
    c.Bevel(s.x, s.y, s.w, s.h, 0x4A4036, 4, false);
    c.Fill(s.x + 8, s.y + 8, s.w - 16, s.h / 2, 0x0C2A1C);
    c.Grain(s.x + 8, s.y + 8, s.w - 16, s.h / 2, 10, uint32_t(seed));
    DrawText(c, s.x + 10, s.y + 10, s.w - 20, s.h / 2 - 4, k, 16, 0x80F0A0);
  } else if (std::string p = After(s.label, "plane:"); !p.empty()) {
    Plane(c, s.x + s.w / 2, s.y + s.h / 2 - 10, std::min(s.w, s.h * 2) * 4 / 5, Shade(colour, 45), p);
    DrawText(c, s.x, s.y + s.h - 24, s.w, 22, p, 16, 0xF8F0D8);
  } else if (std::string d = After(s.label, "desk:"); !d.empty()) {
    c.Bevel(s.x, s.y, s.w, s.h, 0x5A3E24, 3, false);
    c.Fill(s.x + 6, s.y + 6, s.w - 12, s.h - 12, 0x6E4C2C);
    DrawText(c, s.x + 8, s.y + 8, s.w - 16, s.h - 16, d, 16, 0xF8E8C0);
  } else {
    Sign(c, s, colour);
  }
}

void Room(Canvas& c, uint32_t colour, const std::string& label, const std::vector<Spot>& spots, int seed) {
  const int floor = c.height * 2 / 3;
  c.Gradient(0, 0, c.width, floor, Shade(colour, 120), Shade(colour, 80));
  c.Gradient(0, floor, c.width, c.height - floor, 0x4A3C2C, 0x221A12);
  c.Grain(0, 0, c.width, c.height, 8, uint32_t(seed));
  for (int x = 0; x < c.width; x += 200) c.Fill(x, 0, 6, floor, Shade(colour, 65));  // wall panels
  c.Fill(0, floor - 4, c.width, 4, 0x2A2018);
  // The title in the top right of every screen's width: the middle of the
  // top holds the info room's Fly Now, the top left the shell's buttons.
  if (!label.empty())
    for (int x = 0; x < c.width; x += 800) DrawText(c, x + 480, 4, 300, 34, label, 24, 0xF8F0D8);
  int n = 0;
  for (const Spot& s : spots) DrawSpot(c, s, colour, seed + n++);
}

void Page(Canvas& c, uint32_t colour, const std::string& label) {
  c.Gradient(0, 0, c.width, c.height, Shade(colour, 60), Shade(colour, 30));
  c.Fill(40, 60, c.width - 80, c.height - 100, kPaper);
  c.Frame(40, 60, c.width - 80, c.height - 100, Shade(colour, 40), 3);
  DrawText(c, 40, 8, c.width - 80, 48, label, 30, 0xF8F0D8);
  Plane(c, c.width / 3, c.height / 2, c.width / 3, 0x404850, label);
  for (int y = 120; y < c.height - 70; y += 22) c.Fill(c.width / 2 + 40, y, c.width / 2 - 120, 2, 0x9A9080);
  DrawText(c, c.width / 2 + 40, 80, c.width / 2 - 120, 30, "Back: Esc", 14, kInk);
}

void Photo(Canvas& c, uint32_t colour, const std::string& label, int seed) {
  c.Gradient(0, 0, c.width, c.height, 0x5A82B4, 0xC8D8E8);
  c.Grain(0, 0, c.width, c.height, 6, uint32_t(seed));
  Plane(c, c.width / 2, c.height * 2 / 5, c.width * 3 / 5, Shade(colour, 40), label);
  const int band = std::max(12, c.height / 6);
  c.Fill(0, c.height - band, c.width, band, 0x202020);
  DrawText(c, 2, c.height - band, c.width - 4, band, label, band * 2 / 3, 0xF0F0F0);
}

void Icon(Canvas& c, uint32_t colour, const std::string& label, bool marked) {
  const int w = c.width, h = c.height;
  const int m = std::max(2, std::min(w, h) / 8);
  c.Bevel(m, m, w - 2 * m, h - 2 * m, colour, 1, false);
  c.Frame(m, m, w - 2 * m, h - 2 * m, kInk, 1);
  DrawText(c, m + 1, m + 1, w - 2 * m - 2, h - 2 * m - 2, label, h / 2, 0xF8F8F8);
  if (marked) c.Frame(0, 0, w, h, 0xF8E020, m);
}

// A grid of map squares, 8 across the whole map.
void MapSquares(Canvas& c, int column, int row, int columns, int rows) {
  const int gw = c.width * columns, gh = c.height * rows;
  for (int k = 1; k < 8; ++k) {
    c.Fill(gw * k / 8 - column * c.width, 0, 1, c.height, 0x40403C);
    c.Fill(0, gh * k / 8 - row * c.height, c.width, 1, 0x40403C);
  }
}

// The map of the whole theatre, from the terrain's far pictures (or, without
// them, from noise), the same land at every size; a tile shows
// its part (column, row of a grid of columns x rows).
constexpr uint32_t kMapSeed = 1944;
void Map(Canvas& c, uint32_t colour, int column = 0, int row = 0, int columns = 1, int rows = 1) {
  if (HaveTerrain() && PaintTerrainMap(c, column, row, columns, rows)) {
    MapSquares(c, column, row, columns, rows);
    DrawAirbases(c, column, row, columns, rows);
    return;
  }
  const uint32_t seed = kMapSeed;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const float fx = (float(column) + float(x) / float(c.width)) * 512.0f / float(columns);
      const float fy = (float(row) + float(y) / float(c.height)) * 512.0f / float(rows);
      const float n = gen::ValueNoise(fx, fy, 64, 1 << 16, seed) * 0.7f +
                      gen::ValueNoise(fx, fy, 16, 1 << 16, seed + 1) * 0.3f;
      uint32_t land = n < 0.32f ? 0x3C6EA0 : n < 0.6f ? Mix(0x6E9A4C, 0x8CA85C, int(n * 255)) : 0x5A7A3A;
      if (n > 0.72f) land = 0x9A8A64;
      c.Set(x, y, Opaque(Mix(land, colour, 40)));
    }
  MapSquares(c, column, row, columns, rows);
}

}  // namespace

bool PaintPicture(const std::string& style, int w, int h, uint32_t colour, const std::string& label,
                  const std::vector<Spot>& spots, const std::string& file, Canvas* out) {
  *out = Canvas(w, h, Opaque(colour));
  Canvas& c = *out;
  uint32_t hash = 0;
  for (char ch : file) hash = hash * 31u + (unsigned char)ch;
  const int seed = int(hash & 0xFFFF);
  if (style == "plate") {
    c.Bevel(0, 0, w, h, colour, std::max(1, std::min(w, h) / 12), false);
    DrawText(c, 4, 2, w - 8, h - 4, label, std::max(8, h / 2), 0xF8F0D8);
  } else if (style == "header") {
    c.Gradient(0, 0, w, h, Shade(colour, 130), Shade(colour, 60));
    c.Fill(0, h - 3, w, 3, 0xC8A850);
    DrawText(c, 12, 0, w - 24, h - 3, label, std::max(10, h * 3 / 5), 0xF8F0D8);
  } else if (style == "screen") {
    c.Gradient(0, 0, w, h, Shade(colour, 70), Shade(colour, 30));
    c.Grain(0, 0, w, h, 6, uint32_t(seed));
    if (!label.empty()) DrawText(c, 20, 8, w - 40, std::min(60, h / 8), label, 28, 0xF8F0D8);
  } else if (style == "pane") {
    // A side pane: a bevelled board, its grain running down.
    c.Bevel(0, 0, w, h, colour, 3, false);
    c.Gradient(3, 3, w - 6, h - 6, Shade(colour, 115), Shade(colour, 80));
    c.Grain(3, 3, w - 6, h - 6, 6, uint32_t(seed));
  } else if (style == "room") {
    Room(c, colour, label, spots, seed);
  } else if (style == "page") {
    Page(c, colour, label);
  } else if (style == "photo") {
    Photo(c, colour, label, seed);
  } else if (style == "icon" || style == "iconhi") {
    c = Canvas(w, h, 0xFFFFFF);
    Icon(c, colour, label, style == "iconhi");
  } else if (style == "map") {
    Map(c, colour);
  } else if (style == "maptile") {
    // label "row column" of the 4 x 6 tiles of the in-flight map
    Map(c, colour, std::atoi(label.c_str() + 2), std::atoi(label.c_str()), 6, 4);
  } else if (style == "credits") {
    c.Gradient(0, 0, w, h, 0x101828, 0x283040);
    DrawText(c, 40, 40, w - 80, h - 80, label, 26, 0xF0E8C8);
  } else {
    return false;
  }
  if (style != "room") {
    int n = 0;
    for (const Spot& s : spots) DrawSpot(c, s, colour, seed + n++);
  }
  return true;
}

void PaintItem(int w, int h, uint32_t colour, const std::string& label, bool highlighted, Canvas* out) {
  *out = Canvas(w, h, Opaque(colour));
  Canvas& c = *out;
  // Without a label the item is a lamp on a plate: the place it lights for
  // carries its own label on the backdrop.
  if (label.empty()) {
    c.Bevel(0, 0, w, h, Shade(colour, 85), std::max(1, std::min(w, h) / 10), false);
    const int r = std::max(3, std::min(w, h) / 4);
    c.Disc(w / 2, h / 2, r, highlighted ? 0xF8D848 : Shade(colour, 50));
    c.Disc(w / 2, h / 2, std::max(1, r - 3), highlighted ? 0xFFF4A0 : Shade(colour, 70));
    return;
  }
  const uint32_t face = highlighted ? Shade(colour, 125) : Shade(colour, 85);
  c.Bevel(0, 0, w, h, face, std::max(1, std::min(w, h) / 10), false);
  if (highlighted) c.Frame(0, 0, w, h, 0xF8D848, std::max(1, std::min(w, h) / 16));
  DrawText(c, 3, 2, w - 6, h - 4, label, std::max(8, std::min(22, h / 2)), highlighted ? 0xFFF4A0 : 0xD8D0B8);
}

void PaintPlacedItem(const Canvas& backdrop, Spot at, Spot hit, const std::string& label, bool highlighted,
                     Canvas* out) {
  *out = Canvas(at.w, at.h, 0);
  Canvas& c = *out;
  for (int y = 0; y < at.h; ++y)
    for (int x = 0; x < at.w; ++x) {
      const int bx = std::clamp(at.x + x, 0, backdrop.width - 1), by = std::clamp(at.y + y, 0, backdrop.height - 1);
      c.Set(x, y, backdrop.at(bx, by));
    }
  // The hit box in the bitmap's own coordinates, cut to the bitmap.
  const int hx0 = std::max(0, hit.x - at.x), hy0 = std::max(0, hit.y - at.y);
  const int hx1 = std::min(at.w, hit.x + hit.w - at.x), hy1 = std::min(at.h, hit.y + hit.h - at.y);
  const bool overlap = hx0 < hx1 && hy0 < hy1;
  if (!label.empty()) {
    // The label's plate as the backdrop paints it, lit.
    if (highlighted && overlap) {
      c.Bevel(hx0, hy0, hx1 - hx0, hy1 - hy0, 0x8A6238, 3, false);
      c.Fill(hx0 + 6, hy0 + 6, hx1 - hx0 - 12, hy1 - hy0 - 12, 0x9A6C3C);
      c.Frame(hx0, hy0, hx1 - hx0, hy1 - hy0, 0xF8D848, 2);
      DrawText(c, hx0 + 8, hy0 + 8, hx1 - hx0 - 16, hy1 - hy0 - 16, label, 16, 0xFFF4A0);
    }
    return;
  }
  // The lamp: in the widest strip of the bitmap outside the hit box.
  struct Strip {
    int x, y, w, h;
  };
  std::vector<Strip> free;
  if (!overlap) {
    free.push_back({0, 0, at.w, at.h});
  } else {
    free.push_back({0, 0, at.w, hy0});
    free.push_back({0, hy1, at.w, at.h - hy1});
    free.push_back({0, 0, hx0, at.h});
    free.push_back({hx1, 0, at.w - hx1, at.h});
  }
  const Strip* best = nullptr;
  for (const Strip& s : free)
    if (!best || std::min(s.w, s.h) > std::min(best->w, best->h)) best = &s;
  const int r = best ? std::min(12, std::min(best->w, best->h) / 2 - 1) : 0;
  if (r >= 2) {
    const int cx = best->x + best->w / 2, cy = best->y + best->h / 2;
    c.Disc(cx, cy, r, 0x202018);
    c.Disc(cx, cy, std::max(1, r - 2), highlighted ? 0xF8D848 : 0x5A5A40);
    if (r > 5) c.Disc(cx - r / 4, cy - r / 4, std::max(1, r / 4), highlighted ? 0xFFF8D0 : 0x74745A);
  }
  // Without room for a lamp the label's own edge lights.
  if (r < 2 && highlighted && overlap) c.Frame(hx0, hy0, hx1 - hx0, hy1 - hy0, 0xF8D848, 2);
}

bool PaintCursor(const std::string& style, Canvas* out) {
  // Shell cursors are keyed on black, GUI cursors on white.
  const bool blackKey = style.find("black") != std::string::npos;
  const uint32_t key = blackKey ? 0x000000 : 0xFFFFFF;
  const uint32_t fill = blackKey ? 0xF0F0F0 : 0x101010, edge = blackKey ? 0x404040 : 0xE0E0E0;
  *out = Canvas(16, 16, key);
  Canvas& c = *out;
  if (style.rfind("arrow", 0) == 0) {
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x <= y / 2 + y / 4 && x < 10; ++x) c.Set(x, y, x == 0 || x == y / 2 + y / 4 ? edge : fill);
    c.Line(3, 10, 6, 15, fill, 2);
  } else if (style.rfind("busy", 0) == 0) {
    c.Fill(3, 1, 10, 2, fill);
    c.Fill(3, 13, 10, 2, fill);
    for (int y = 3; y < 13; ++y) {
      const int half = std::abs(8 - y) / 2 + 1;
      c.Fill(8 - half, y, 2 * half, 1, y == 8 ? edge : fill);
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace ui
