// The world map from the far pictures.
//
// Far picture read (the layout of tools/texgen/bmp8.h): "BM", the pixel
// offset at byte 10; the info header's width (18) and height (22, positive:
// rows bottom-up) and 8 bits (28); the 256-entry palette {b, g, r, 0} at 54;
// rows padded to 4 bytes. Picture row 0 (the first stored from the top)
// lies at the tile's southern edge plus half a pixel, as the terrain
// generator paints them: z grows with the picture row counted from the top.
#include "tools/uigen/terrain_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace ui {

namespace {

// The world is a whole number of tiles: 59 across (236236 / 4004) and 38 deep (152152 / 4004).
constexpr float kTile = 4004.0f;
constexpr float kWorldX = 236236.0f, kWorldZ = 152152.0f;
constexpr uint32_t kBeyond = 0x2A4A6A;  // outside the mapped tiles

std::string gFolder;

struct Airbase {
  std::string name;
  float x = 0, z = 0;
  bool axis = false;
};
std::vector<Airbase> gAirbases;

// "86,086.0" -> 86086
float Coordinate(std::string s) {
  // strtof stops at the first comma, so "86,086.0" would give 86 if the commas stayed in.
  s.erase(std::remove(s.begin(), s.end(), ','), s.end());
  return std::strtof(s.c_str(), nullptr);
}

struct Far {
  int size = 0;
  std::vector<uint32_t> pixels;  // top row first as painted (row py: z0 + py)
  bool ok = false;
};

// Keyed by tile column and row, both counted from 1. Failed tiles stay here too, with ok false, so
// a missing file is tried once and not again for every pixel.
std::map<std::pair<int, int>, Far> gTiles;

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

const Far* Tile(int i, int j) {
  auto it = gTiles.find({i, j});
  if (it != gTiles.end()) return it->second.ok ? &it->second : nullptr;
  // The entry goes in before the file is opened, so every early return below leaves a remembered
  // failure. Map entries do not move when others are added, so pointers handed out earlier hold
  // until the map is cleared.
  Far& far = gTiles[{i, j}];
  char name[32];
  std::snprintf(name, sizeof name, "/x%03d_y%03d.bmp", i, j);
  std::ifstream in(gFolder + name, std::ios::binary);
  if (!in) return nullptr;
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  // The size test covers the headers and all 256 palette entries, so any index byte finds its
  // colour inside the buffer.
  if (b.size() < 54 + 1024 || b[0] != 'B' || b[1] != 'M' || b[28] != 8) return nullptr;
  const uint32_t offset = U32(b, 10);
  const int w = int(U32(b, 18)), h = int(U32(b, 22));
  // Rounds the row up to 4 bytes: a width of 5 gives a pitch of 8.
  const size_t pitch = (size_t(w) + 3) & ~size_t(3);
  if (w <= 0 || w != h || offset + pitch * size_t(h) > b.size()) return nullptr;
  far.size = w;
  far.pixels.resize(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The file stores the bottom row first, so h - 1 - y turns the rows to top first.
      const uint8_t index = b[offset + size_t(h - 1 - y) * pitch + size_t(x)];
      far.pixels[size_t(y) * size_t(w) + size_t(x)] = Opaque(U32(b, 54 + size_t(index) * 4) & 0xFFFFFF);
    }
  far.ok = true;
  return &far;
}

}  // namespace

// The old table is dropped once the file opens. A malformed line ends the read with false, but the
// airbases before it stay in the list.
bool SetAirbaseTable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  gAirbases.clear();
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(".Airbase ", 0) != 0) continue;
    Airbase a;
    size_t at = 9;
    if (at < line.size() && line[at] == '"') {
      const size_t end = line.find('"', at + 1);
      if (end == std::string::npos) return false;
      a.name = line.substr(at + 1, end - at - 1);
      at = end + 1;
    } else {
      // With no blank after the name, end is npos: the name takes the rest of the line, the clamp
      // below leaves nothing to parse, and the read fails.
      const size_t end = line.find(' ', at);
      a.name = line.substr(at, end - at);
      at = end;
    }
    std::istringstream rest(line.substr(std::min(at, line.size())));
    std::string tileX, tileZ, x, z, side;
    if (!(rest >> tileX >> tileZ >> x >> z >> side)) return false;
    a.x = Coordinate(x);
    a.z = Coordinate(z);
    a.axis = side == "AXIS";
    gAirbases.push_back(a);
  }
  return true;
}

void DrawAirbases(Canvas& c, int column, int row, int columns, int rows) {
  const float fullW = float(c.width * columns), fullH = float(c.height * rows);
  // The runway is 1500 world units long but at least 6 pixels: a map 4096 pixels wide gives 26,
  // and a ring radius of 22.
  const int runway = std::max(6, int(1500.0f / kWorldX * fullW));
  const int r = runway * 3 / 4 + 3;
  for (const Airbase& a : gAirbases) {
    const int cx = int(a.x / kWorldX * fullW) - column * c.width;
    // z grows northward and canvas y downward, hence the 1 minus.
    const int cy = int((1.0f - a.z / kWorldZ) * fullH) - row * c.height;
    const uint32_t side = a.axis ? 0xB01E1E : 0x1C3E9E;
    c.Ring(cx, cy, r, 2, side);
    c.Fill(cx - runway / 2, cy - 1, runway, 3, 0x303030);
    c.Fill(cx - runway / 2 + 1, cy, runway - 2, 1, 0xE0E0E0);
    // The limit applies to the width of the whole map, not of this part.
    if (fullW >= 1000)
      DrawText(c, cx + r + 2, cy - 9, 120, 18, a.name, 12, 0x101010, true, kLeft);
  }
}

void SetTerrainFolder(const std::string& folder) {
  gFolder = folder;
  // The keys do not include the folder, so tiles cached from the old one would otherwise still be
  // found.
  gTiles.clear();
}

bool HaveTerrain() { return !gFolder.empty(); }

// Samples the nearest far pixel for each canvas pixel. The result is true once any pixel lands on
// a readable tile; the others get kBeyond.
bool PaintTerrainMap(Canvas& c, int column, int row, int columns, int rows) {
  const float fullW = float(c.width * columns), fullH = float(c.height * rows);
  bool any = false;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const float wx = (float(column * c.width + x) + 0.5f) / fullW * kWorldX;
      const float wz = (1.0f - (float(row * c.height + y) + 0.5f) / fullH) * kWorldZ;
      // Tile numbers start at 1: wx = 5000 lies 1.25 tiles in, so i is 2.
      const int i = int(std::floor(wx / kTile)) + 1, j = int(std::floor(wz / kTile)) + 1;
      const Far* far = Tile(i, j);
      if (!far) {
        c.Set(x, y, kBeyond);
        continue;
      }
      any = true;
      // The offset within the tile, scaled to its pixels: wx = 5000 in a 256-pixel tile gives 996
      // / 4004 * 256, so column 63. The min keeps a value rounded up to size inside the row.
      const int px = std::min(far->size - 1, int((wx - float(i - 1) * kTile) / kTile * float(far->size)));
      const int py = std::min(far->size - 1, int((wz - float(j - 1) * kTile) / kTile * float(far->size)));
      c.Set(x, y, far->pixels[size_t(py) * size_t(far->size) + size_t(px)]);
    }
  return any;
}

}  // namespace ui
