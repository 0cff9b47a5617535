// terraingen: the terrain tiles of the whole map, their far pictures and
// the forest-border model.
//
//   terraingen <terrain.txt> <textures.txt> <output folder>
//
// terrain.txt gives the detailed block (airfield, hills, lake, town, field
// patches), the ground of the rest of the map (rolling land, hill country,
// rivers, forests, towns) and the other airfields (see the file). Every tile
// of the 58 x 37 map is written.
//
// Ground height. Away from the detailed block it is the height lattice of
// the map: one value every 4004 / 8 metres, the ground between lattice
// points the flat triangles through them (each cell split along the
// diagonal from its low corner to its high one). Inside the block the
// detailed ground blends into that lattice towards the block's edge and
// meets it there exactly, so the block's fine tiles and the coarse tiles
// around them share every edge point: no steps between tiles.
//
// Per tile:
//   x%03d_y%03d.k7t  the runway strip of an airfield on the tile (first, so
//                    height queries find it before the ground under it),
//                    then one near mesh per ground texture, then a far mesh
//                    of two triangles. Coordinates are tile-local (local =
//                    tile centre - world, y unchanged), triangles wound so
//                    that the terrain's point-in-triangle test (all three
//                    edge values >= 0) holds inside them. Block tiles have
//                    32 cells a side, the others 8 (one per lattice cell).
//   x%03d_y%03d.bmp  the far picture, 8-bit: 64 x 64 on block tiles, 32 x 32
//                    elsewhere, each pixel the mean colour of the ground
//                    texture there, shaded by slope.
// And edge.k7d: one node holding one tile-sized quad textured "forest".
// Runways lie along the world x axis.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "arkpress/K7.h"
#include "tools/texgen/bmp8.h"

namespace {

constexpr float kTile = 4004.0f, kHalf = 2002.0f;
constexpr int kColumns = 58, kRows = 37;
constexpr int kLattice = 8;  // lattice cells along a tile side
constexpr float kCell = kTile / float(kLattice);

struct Airfield {
  float x = 0, z = 0, height = 40, flatRadius = 1600;
  float runwayLength = 1500, runwayWidth = 50;
};

struct River {
  bool alongX = true;  // the river runs along x, winding in z (or the reverse)
  float at = 0, amplitude = 0, wave = 1, width = 300;
};

struct World {
  int i0 = 0, j0 = 0, columns = 0, rows = 0, grid = 32;
  Airfield field;  // the block's airfield
  float rollAmp = 10, rollWave = 1400;
  float hillZ = 0, hillPeak = 0, hillWave = 1700;
  float lakeX = 0, lakeZ = 0, lakeRadius = 0;
  float townX = 0, townZ = 0, townRadius = 0;
  float patch = 450, fieldShare = 0.4f;
  uint32_t fieldSeed = 1;
  float shore = 1500;  // width of the band where the block meets the map ground
  // The rest of the map.
  float landBase = 30, landRoll = 40, landWave = 9000;
  float hillHeight = 300, hillCountry = 30000, hillShare = 0.35f;
  float forestShare = 0.25f, forestWave = 5000;
  float townShare = 0.06f, townWave = 3000;
  std::vector<Airfield> fields;  // the other airfields
  std::vector<River> rivers;
  std::vector<float> lattice;  // (kColumns*kLattice + 1) x (kRows*kLattice + 1)
  std::map<std::string, uint32_t> colours;  // mean colour of each texture
};

float Smooth(float t) {
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return t * t * (3 - 2 * t);
}

float Noise(float x, float z, float wave, uint32_t seed) {
  return gen::ValueNoise(x, z, int(wave), 1 << 20, seed);
}

bool InBlock(const World& w, int i, int j) {
  return i >= w.i0 && i < w.i0 + w.columns && j >= w.j0 && j < w.j0 + w.rows;
}

// Distance from a point to a river's middle line.
float RiverDistance(const River& r, float x, float z) {
  float along = r.alongX ? x : z, across = r.alongX ? z : x;
  float middle = r.at + r.amplitude * (std::sin(along / r.wave * 6.2831853f) +
                                       0.4f * std::sin(along / r.wave * 15.70796f + 1.3f));
  return std::fabs(across - middle);
}

// Map ground at a lattice point, 0 for water.
float LatticeValue(const World& w, float x, float z) {
  float h = w.landBase + w.landRoll * Noise(x, z, w.landWave, 41);
  float hills = Smooth((Noise(x, z, w.hillCountry, 42) - (1.0f - w.hillShare)) / 0.2f);
  h += w.hillHeight * hills * (0.3f + 0.7f * Noise(x, z, 2400, 43));
  for (const River& r : w.rivers) h *= Smooth((RiverDistance(r, x, z) - r.width * 0.5f) / 1500.0f);
  h -= 2.0f;  // low ground becomes a flat water surface at 0
  h = h > 0 ? h : 0;
  for (const Airfield& f : w.fields) {
    float d = std::hypot(x - f.x, z - f.z);
    h = f.height + (h - f.height) * Smooth((d - f.flatRadius) / 1200.0f);
  }
  return h;
}

void BuildLattice(World& w) {
  int nx = kColumns * kLattice + 1, nz = kRows * kLattice + 1;
  w.lattice.assign(size_t(nx) * size_t(nz), 0.0f);
  for (int b = 0; b < nz; ++b)
    for (int a = 0; a < nx; ++a) w.lattice[size_t(b) * size_t(nx) + size_t(a)] = LatticeValue(w, float(a) * kCell, float(b) * kCell);
}

// The lattice ground: flat triangles through the lattice points.
float MapHeight(const World& w, float x, float z) {
  int nx = kColumns * kLattice + 1, nz = kRows * kLattice + 1;
  float fx = x / kCell, fz = z / kCell;
  int a = int(std::floor(fx)), b = int(std::floor(fz));
  a = a < 0 ? 0 : a > nx - 2 ? nx - 2 : a;
  b = b < 0 ? 0 : b > nz - 2 ? nz - 2 : b;
  float tx = fx - float(a), tz = fz - float(b);
  tx = tx < 0 ? 0 : tx > 1 ? 1 : tx;
  tz = tz < 0 ? 0 : tz > 1 ? 1 : tz;
  auto at = [&](int p, int q) { return w.lattice[size_t(q) * size_t(nx) + size_t(p)]; };
  float h00 = at(a, b), h10 = at(a + 1, b), h01 = at(a, b + 1), h11 = at(a + 1, b + 1);
  if (tx >= tz) return h00 + (h10 - h00) * tx + (h11 - h10) * tz;
  return h00 + (h11 - h01) * tx + (h01 - h00) * tz;
}

// Detailed ground of the block, 0 for water.
float BlockHeight(const World& w, float x, float z) {
  float fh = w.field.height;
  float h = fh + w.rollAmp * (Noise(x, z, w.rollWave, 3) - 0.5f) * 2.0f;
  h += w.hillPeak * Smooth((z - w.hillZ) / 2500.0f) * (0.35f + 0.65f * Noise(x, z, w.hillWave, 5));
  float dl = std::hypot(x - w.lakeX, z - w.lakeZ);
  if (w.lakeRadius > 0) h *= Smooth((dl - 0.6f * w.lakeRadius) / (0.4f * w.lakeRadius));
  h -= 2.0f;  // low ground becomes a flat water surface at 0
  h = h > 0 ? h : 0;
  // The airfield's flat ground, at its height (the runway lies 0.3 above).
  float df = std::hypot(x - w.field.x, z - w.field.z);
  return fh + (h - fh) * Smooth((df - w.field.flatRadius) / 700.0f);
}

// Share of the block's own ground at a point: 1 inside, falling to exactly 0
// on the block's edge and outside.
float BlockShare(const World& w, float x, float z) {
  float x0 = float(w.i0 - 1) * kTile, z0 = float(w.j0 - 1) * kTile;
  float edge = std::fmin(std::fmin(x - x0, x0 + float(w.columns) * kTile - x),
                         std::fmin(z - z0, z0 + float(w.rows) * kTile - z));
  return edge <= 0 ? 0.0f : Smooth(edge / w.shore);
}

// Ground height of a world point, 0 for water.
float Height(const World& w, float x, float z) {
  float map = MapHeight(w, x, z);
  float share = BlockShare(w, x, z);
  if (share <= 0) return map;
  return map + (BlockHeight(w, x, z) - map) * share;
}

void Normal(const World& w, float x, float z, float n[3]) {
  float e = 10.0f;
  float dx = (Height(w, x + e, z) - Height(w, x - e, z)) / (2 * e);
  float dz = (Height(w, x, z + e) - Height(w, x, z - e)) / (2 * e);
  float len = std::sqrt(dx * dx + 1 + dz * dz);
  n[0] = -dx / len;
  n[1] = 1 / len;
  n[2] = -dz / len;
}

bool NearAirfield(const World& w, float x, float z, float share) {
  if (std::hypot(x - w.field.x, z - w.field.z) < w.field.flatRadius * share) return true;
  for (const Airfield& f : w.fields)
    if (std::hypot(x - f.x, z - f.z) < f.flatRadius * share) return true;
  return false;
}

// Ground texture of a world point.
std::string Ground(const World& w, float x, float z, float height) {
  if (height <= 0.0f) return "water";
  bool block = BlockShare(w, x, z) > 0.5f;
  if (block && std::hypot(x - w.townX, z - w.townZ) < w.townRadius) return "town";
  if (NearAirfield(w, x, z, 0.6f)) return "grass";
  if (!block) {
    if (Noise(x, z, w.townWave, 51) > 1.0f - w.townShare * 2.5f) return "town";
    if (Noise(x, z, w.forestWave, 52) > 1.0f - w.forestShare * 1.6f) return "forest";
  }
  int px = int(std::floor(x / w.patch)), pz = int(std::floor(z / w.patch));
  float r = gen::Hash2(px, pz, w.fieldSeed);
  if (r < w.fieldShare * 0.5f) return "field1";
  if (r < w.fieldShare) return "field2";
  return "grass";
}

float EdgeValue(const arkpress::K7TVertex& a, const arkpress::K7TVertex& b, float x, float z) {
  return (a[2] - z) * (b[0] - a[0]) - (a[0] - x) * (b[2] - a[2]);
}

// Puts a triangle into a block, wound for the point-in-triangle test.
void AddFace(arkpress::K7TBlock& block, uint16_t a, uint16_t b, uint16_t c) {
  const auto& A = block.vertices[a];
  const auto& B = block.vertices[b];
  const auto& C = block.vertices[c];
  float x = (A[0] + B[0] + C[0]) / 3, z = (A[2] + B[2] + C[2]) / 3;
  if (EdgeValue(A, B, x, z) < 0 || EdgeValue(B, C, x, z) < 0 || EdgeValue(C, A, x, z) < 0) std::swap(b, c);
  block.faces.push_back({a, b, c});
}

// Vertex in tile-local axes: local = centre - world for x and z, normals
// likewise mirrored.
arkpress::K7TVertex Local(float cx, float cz, float x, float y, float z, const float n[3], float u, float v) {
  return {cx - x, y, cz - z, -n[0], n[1], -n[2], u, v};
}

void FinishBlock(arkpress::K7TBlock& block) { block.indexFlag = block.vertices.size() <= 256 ? 1 : 0; }

struct TileOut {
  arkpress::K7TTile tile;
  gen::Image8 far;
};

int NameIndex(arkpress::K7TTile& tile, const std::string& name) {
  for (size_t k = 0; k < tile.names.size(); ++k)
    if (tile.names[k] == name) return int(k);
  tile.names.push_back(name);
  return int(tile.names.size() - 1);
}

// The runway strip of an airfield, along x, just above the flat ground.
arkpress::K7TBlock RunwayStrip(const Airfield& f, float cx, float cz, uint8_t record) {
  arkpress::K7TBlock strip;
  strip.record = record;
  const float up[3] = {0, 1, 0};
  int segments = 10;
  float y = f.height + 0.3f;
  for (int s = 0; s <= segments; ++s) {
    float x = f.x - f.runwayLength / 2 + f.runwayLength * float(s) / float(segments);
    float v = float(s) * (f.runwayLength / float(segments)) / (f.runwayWidth * 4);
    strip.vertices.push_back(Local(cx, cz, x, y, f.z - f.runwayWidth / 2, up, 0, v));
    strip.vertices.push_back(Local(cx, cz, x, y, f.z + f.runwayWidth / 2, up, 1, v));
  }
  for (int s = 0; s < segments; ++s) {
    uint16_t a = uint16_t(2 * s);
    AddFace(strip, a, uint16_t(a + 1), uint16_t(a + 3));
    AddFace(strip, a, uint16_t(a + 3), uint16_t(a + 2));
  }
  FinishBlock(strip);
  return strip;
}

bool OnRunway(const Airfield& f, float x, float z, float margin) {
  return std::fabs(x - f.x) < f.runwayLength / 2 + margin && std::fabs(z - f.z) < f.runwayWidth / 2 + margin;
}

TileOut MakeTile(const World& w, int i, int j) {
  TileOut out;
  float x0 = float(i - 1) * kTile, z0 = float(j - 1) * kTile;
  float cx = x0 + kHalf, cz = z0 + kHalf;
  const float up[3] = {0, 1, 0};
  std::vector<Airfield> all = w.fields;
  all.insert(all.begin(), w.field);
  for (const Airfield& f : all)
    if (f.x >= x0 && f.x < x0 + kTile && f.z >= z0 && f.z < z0 + kTile)
      out.tile.blocks.push_back(RunwayStrip(f, cx, cz, uint8_t(NameIndex(out.tile, "runway"))));
  // Ground: a grid of cells, each triangle given to the mesh of its texture.
  int g = InBlock(w, i, j) ? w.grid : kLattice;
  float step = kTile / float(g);
  std::map<std::string, arkpress::K7TBlock> meshes;
  std::vector<std::string> order;
  std::map<std::string, std::map<int, uint16_t>> remap;
  auto vertex = [&](const std::string& tex, int gx, int gz) {
    auto& m = remap[tex];
    int key = gz * (g + 1) + gx;
    auto it = m.find(key);
    if (it != m.end()) return it->second;
    float x = x0 + float(gx) * step, z = z0 + float(gz) * step;
    float n[3];
    Normal(w, x, z, n);
    auto& block = meshes[tex];
    block.vertices.push_back(Local(cx, cz, x, Height(w, x, z), z, n, x / 500.0f, z / 500.0f));
    uint16_t index = uint16_t(block.vertices.size() - 1);
    m[key] = index;
    return index;
  };
  for (int gz = 0; gz < g; ++gz)
    for (int gx = 0; gx < g; ++gx) {
      int corners[2][3][2] = {{{gx, gz}, {gx + 1, gz}, {gx + 1, gz + 1}}, {{gx, gz}, {gx + 1, gz + 1}, {gx, gz + 1}}};
      for (auto& t : corners) {
        float sx = 0, sz = 0, low = 1e9f;
        for (auto& c : t) {
          float x = x0 + float(c[0]) * step, z = z0 + float(c[1]) * step;
          sx += x;
          sz += z;
          float h = Height(w, x, z);
          low = h < low ? h : low;
        }
        float mx = sx / 3, mz = sz / 3;
        std::string tex = Ground(w, mx, mz, low <= 0.0f ? 0.0f : Height(w, mx, mz) + 0.01f);
        if (!meshes.count(tex)) order.push_back(tex);
        uint16_t a = vertex(tex, t[0][0], t[0][1]);
        uint16_t b = vertex(tex, t[1][0], t[1][1]);
        uint16_t c = vertex(tex, t[2][0], t[2][1]);
        AddFace(meshes[tex], a, b, c);
      }
    }
  for (const std::string& tex : order) {
    arkpress::K7TBlock block = meshes[tex];
    block.record = uint8_t(NameIndex(out.tile, tex));
    FinishBlock(block);
    out.tile.blocks.push_back(block);
  }
  // Far mesh: the tile's four corners, the whole far picture on it.
  arkpress::K7TBlock far;
  far.record = 0;
  for (int k = 0; k < 4; ++k) {
    float fx = (k & 1) ? 1.0f : 0.0f, fz = (k & 2) ? 1.0f : 0.0f;
    float x = x0 + fx * kTile, z = z0 + fz * kTile;
    far.vertices.push_back(Local(cx, cz, x, Height(w, x, z), z, up, fx, fz));
  }
  AddFace(far, 0, 1, 3);
  AddFace(far, 0, 3, 2);
  far.indexFlag = 1;
  out.tile.blocks.push_back(far);
  // Far picture: palette rows of 32 shades per ground texture.
  const char* kinds[] = {"grass", "field1", "field2", "water", "town", "forest", "runway"};
  constexpr int kKinds = 7;
  int size = InBlock(w, i, j) ? 64 : 32;
  out.far = gen::Image8(size, size);
  for (int k = 0; k < kKinds; ++k) {
    auto it = w.colours.find(kinds[k]);
    uint32_t c = it != w.colours.end() ? it->second : 0x808080;
    for (int s = 0; s < 32; ++s) {
      float f = 0.55f + 0.45f * float(s) / 31.0f;
      out.far.palette[size_t(k * 32 + s)] =
          gen::Rgb(int(float((c >> 16) & 255) * f), int(float((c >> 8) & 255) * f), int(float(c & 255) * f));
    }
  }
  for (int py = 0; py < size; ++py)
    for (int px = 0; px < size; ++px) {
      float x = x0 + (float(px) + 0.5f) / float(size) * kTile, z = z0 + (float(py) + 0.5f) / float(size) * kTile;
      float h = Height(w, x, z), n[3];
      Normal(w, x, z, n);
      std::string tex = Ground(w, x, z, h);
      for (const Airfield& f : all)
        if (OnRunway(f, x, z, 30)) tex = "runway";
      int k = 0;
      while (k < kKinds - 1 && tex != kinds[k]) ++k;
      float light = n[1] * 0.7f + 0.3f * (n[0] * 0.5f + n[2] * 0.5f + 0.5f);
      int shade = int(light * 31.0f + 0.5f);
      shade = shade < 0 ? 0 : shade > 31 ? 31 : shade;
      out.far.at(px, py) = uint8_t(k * 32 + shade);
    }
  return out;
}

arkpress::K7DModel EdgeModel() {
  arkpress::K7DModel model;
  model.bitmaps.push_back("forest");
  float corners[4][2] = {{-kHalf, -kHalf}, {kHalf, -kHalf}, {kHalf, kHalf}, {-kHalf, kHalf}};
  for (auto& c : corners) {
    arkpress::K7DVertex v;
    v.x = c[0];
    v.z = c[1];
    v.unused0 = 1.0f;
    v.normalY = 1.0f;
    v.textureU = (c[0] + kHalf) / 500.0f;
    v.textureV = (c[1] + kHalf) / 500.0f;
    model.vertices.push_back(v);
  }
  model.faces.push_back({0, 2, 1, 0});
  model.faces.push_back({0, 3, 2, 0});
  arkpress::K7DRecordName node;
  node.name = "Edge";
  node.ids = {-1, 0, -1, -1};
  node.counts = {2, 0, 4, 0};
  model.nodes.push_back(node);
  return model;
}

bool ReadWorld(const char* path, World& w) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "terraingen: cannot read %s\n", path);
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream s(line);
    std::string key;
    if (!(s >> key) || key[0] == '#') continue;
    bool ok = true;
    if (key == "block") ok = bool(s >> w.i0 >> w.j0 >> w.columns >> w.rows);
    else if (key == "grid") ok = bool(s >> w.grid);
    else if (key == "airfield") ok = bool(s >> w.field.x >> w.field.z >> w.field.height >> w.field.flatRadius);
    else if (key == "runway") ok = bool(s >> w.field.runwayLength >> w.field.runwayWidth);
    else if (key == "rolling") ok = bool(s >> w.rollAmp >> w.rollWave);
    else if (key == "hills") ok = bool(s >> w.hillZ >> w.hillPeak >> w.hillWave);
    else if (key == "lake") ok = bool(s >> w.lakeX >> w.lakeZ >> w.lakeRadius);
    else if (key == "town") ok = bool(s >> w.townX >> w.townZ >> w.townRadius);
    else if (key == "fields") ok = bool(s >> w.patch >> w.fieldShare >> w.fieldSeed);
    else if (key == "shore") ok = bool(s >> w.shore);
    else if (key == "land") ok = bool(s >> w.landBase >> w.landRoll >> w.landWave);
    else if (key == "hillcountry") ok = bool(s >> w.hillHeight >> w.hillCountry >> w.hillShare);
    else if (key == "forests") ok = bool(s >> w.forestShare >> w.forestWave);
    else if (key == "towns") ok = bool(s >> w.townShare >> w.townWave);
    else if (key == "field") {
      Airfield f = w.field;
      ok = bool(s >> f.x >> f.z >> f.height);
      bool onMap = f.x > kTile * 0.5f && f.x < kTile * (float(kColumns) - 0.5f) && f.z > kTile * 0.5f &&
                   f.z < kTile * (float(kRows) - 0.5f);
      ok = ok && onMap;
      if (ok) w.fields.push_back(f);
    } else if (key == "river") {
      River r;
      std::string axis;
      ok = bool(s >> axis >> r.at >> r.amplitude >> r.wave >> r.width) && (axis == "x" || axis == "z") && r.wave > 1;
      r.alongX = axis == "x";
      if (ok) w.rivers.push_back(r);
    } else
      ok = false;
    if (!ok) {
      std::fprintf(stderr, "terraingen: %s line %d: bad or unknown line '%s'\n", path, number, key.c_str());
      return false;
    }
  }
  bool inside = w.i0 >= 1 && w.j0 >= 1 && w.columns >= 1 && w.rows >= 1 && w.i0 + w.columns - 1 <= kColumns &&
                w.j0 + w.rows - 1 <= kRows;
  if (!inside || w.grid < kLattice || w.grid > 127 || w.grid % kLattice != 0 || w.rollWave < 2 || w.hillWave < 2 || w.shore <= 0 || w.landWave < 2 ||
      w.hillCountry < 2 || w.forestWave < 2 || w.townWave < 2) {
    std::fprintf(stderr, "terraingen: %s: the block must lie on the 58 x 37 map, grid a multiple of 8 up to 127; waves above 1; fields on the map\n", path);
    return false;
  }
  return true;
}

// Mean colour of each texture line: halfway between its two palette ends.
void ReadColours(const char* path, World& w) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string name, size, mip, pattern, from, to;
    if (!(s >> name >> size >> mip >> pattern >> from >> to) || name[0] == '#') continue;
    uint32_t a = uint32_t(std::stoul(from, nullptr, 16)), b = uint32_t(std::stoul(to, nullptr, 16));
    uint32_t mean = 0;
    for (int shift = 0; shift <= 16; shift += 8) mean |= ((((a >> shift) & 255) + ((b >> shift) & 255)) / 2) << shift;
    w.colours[name] = mean;
  }
}

// Model members are staged in their text form: arkpress converts them to
// binary when it packs the archive.
bool WriteModel(const std::string& path, int k7Type, const std::vector<uint8_t>& binary) {
  std::string text;
  if (!arkpress::k7BinaryToText(k7Type, binary, text)) {
    std::fprintf(stderr, "terraingen: cannot write the text form of %s\n", path.c_str());
    return false;
  }
  return gen::WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: terraingen <terrain.txt> <textures.txt> <output folder>\n");
    return 2;
  }
  World w;
  if (!ReadWorld(argv[1], w)) return 1;
  ReadColours(argv[2], w);
  std::string out = argv[3];
  BuildLattice(w);
  for (int i = 1; i <= kColumns; ++i)
    for (int j = 1; j <= kRows; ++j) {
      TileOut t = MakeTile(w, i, j);
      char name[32];
      std::snprintf(name, sizeof name, "x%03d_y%03d", i, j);
      if (!WriteModel(out + "/" + name + ".k7t", 3, arkpress::writeK7T(t.tile))) return 1;
      if (!gen::WriteBMP8(out + "/" + name + ".bmp", t.far)) return 1;
    }
  return WriteModel(out + "/edge.k7d", 1, arkpress::writeK7D(EdgeModel())) ? 0 : 1;
}
