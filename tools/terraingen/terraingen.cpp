// terraingen: the terrain tiles of the sample block, their far pictures and
// the forest-border model.
//
//   terraingen <terrain.txt> <textures.txt> <output folder>
//
// terrain.txt gives the block, the airfield, the hills, the lake, the town
// and the field patches (see the file). The ground height is one function of
// the world position, so neighbouring tiles meet without seams. Per tile:
//   x%03d_y%03d.k7t  the runway strip (on the airfield tile, first so that
//                    height queries find it before the ground under it),
//                    then one near mesh per ground texture, then a far mesh
//                    of two triangles. Coordinates are tile-local (local =
//                    tile centre - world, y unchanged), triangles wound so
//                    that the terrain's point-in-triangle test (all three
//                    edge values >= 0) holds inside them.
//   x%03d_y%03d.bmp  the far picture: 64 x 64, 8-bit, each pixel the mean
//                    colour of the ground texture there, shaded by slope.
// And edge.k7d: one node holding one tile-sized quad textured "forest".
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

struct World {
  int i0 = 0, j0 = 0, columns = 0, rows = 0, grid = 32;
  float fieldX = 0, fieldZ = 0, fieldHeight = 40, flatRadius = 2000;
  float runwayLength = 1500, runwayWidth = 50;
  float rollAmp = 10, rollWave = 1400;
  float hillZ = 0, hillPeak = 0, hillWave = 1700;
  float lakeX = 0, lakeZ = 0, lakeRadius = 0;
  float townX = 0, townZ = 0, townRadius = 0;
  float patch = 450, fieldShare = 0.4f;
  uint32_t fieldSeed = 1;
  float shore = 1500;
  std::map<std::string, uint32_t> colours;  // mean colour of each texture
};

float Smooth(float t) {
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return t * t * (3 - 2 * t);
}

float Noise(float x, float z, float wave, uint32_t seed) {
  return gen::ValueNoise(x, z, int(wave), 1 << 20, seed);
}

// Ground height of a world point, 0 for water.
float Height(const World& w, float x, float z) {
  float h = w.fieldHeight + w.rollAmp * (Noise(x, z, w.rollWave, 3) - 0.5f) * 2.0f;
  h += w.hillPeak * Smooth((z - w.hillZ) / 2500.0f) * (0.35f + 0.65f * Noise(x, z, w.hillWave, 5));
  float df = std::hypot(x - w.fieldX, z - w.fieldZ);
  float flat = Smooth((df - w.flatRadius) / 700.0f);
  h = w.fieldHeight + (h - w.fieldHeight) * flat;
  float dl = std::hypot(x - w.lakeX, z - w.lakeZ);
  if (w.lakeRadius > 0) h *= Smooth((dl - 0.6f * w.lakeRadius) / (0.4f * w.lakeRadius));
  float x0 = float(w.i0 - 1) * kTile, z0 = float(w.j0 - 1) * kTile;
  float edge = std::fmin(std::fmin(x - x0, x0 + float(w.columns) * kTile - x),
                         std::fmin(z - z0, z0 + float(w.rows) * kTile - z));
  h *= Smooth(edge / w.shore);
  h -= 2.0f;  // low ground becomes a flat water surface at 0
  return h > 0 ? h : 0;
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

// Ground texture of a world point.
std::string Ground(const World& w, float x, float z, float height) {
  if (height <= 0.0f) return "water";
  if (std::hypot(x - w.townX, z - w.townZ) < w.townRadius) return "town";
  if (std::hypot(x - w.fieldX, z - w.fieldZ) < w.flatRadius * 0.6f) return "grass";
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

TileOut MakeTile(const World& w, int i, int j) {
  TileOut out;
  float x0 = float(i - 1) * kTile, z0 = float(j - 1) * kTile;
  float cx = x0 + kHalf, cz = z0 + kHalf;
  const float up[3] = {0, 1, 0};
  // The runway strip, when the airfield centre lies on this tile.
  if (w.fieldX >= x0 && w.fieldX < x0 + kTile && w.fieldZ >= z0 && w.fieldZ < z0 + kTile) {
    arkpress::K7TBlock strip;
    strip.record = uint8_t(NameIndex(out.tile, "runway"));
    int segments = 10;
    float y = w.fieldHeight + 0.3f;
    for (int s = 0; s <= segments; ++s) {
      float z = w.fieldZ - w.runwayLength / 2 + w.runwayLength * float(s) / float(segments);
      float v = float(s) * (w.runwayLength / float(segments)) / (w.runwayWidth * 4);
      strip.vertices.push_back(Local(cx, cz, w.fieldX - w.runwayWidth / 2, y, z, up, 0, v));
      strip.vertices.push_back(Local(cx, cz, w.fieldX + w.runwayWidth / 2, y, z, up, 1, v));
    }
    for (int s = 0; s < segments; ++s) {
      uint16_t a = uint16_t(2 * s);
      AddFace(strip, a, uint16_t(a + 1), uint16_t(a + 3));
      AddFace(strip, a, uint16_t(a + 3), uint16_t(a + 2));
    }
    FinishBlock(strip);
    out.tile.blocks.push_back(strip);
  }
  // Ground: a grid of cells, each triangle given to the mesh of its texture.
  int g = w.grid;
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
  const char* kinds[] = {"grass", "field1", "field2", "water", "town", "runway"};
  out.far = gen::Image8(64, 64);
  for (int k = 0; k < 6; ++k) {
    auto it = w.colours.find(kinds[k]);
    uint32_t c = it != w.colours.end() ? it->second : 0x808080;
    for (int s = 0; s < 32; ++s) {
      float f = 0.55f + 0.45f * float(s) / 31.0f;
      out.far.palette[size_t(k * 32 + s)] =
          gen::Rgb(int(float((c >> 16) & 255) * f), int(float((c >> 8) & 255) * f), int(float(c & 255) * f));
    }
  }
  for (int py = 0; py < 64; ++py)
    for (int px = 0; px < 64; ++px) {
      float x = x0 + (float(px) + 0.5f) / 64.0f * kTile, z = z0 + (float(py) + 0.5f) / 64.0f * kTile;
      float h = Height(w, x, z), n[3];
      Normal(w, x, z, n);
      std::string tex = Ground(w, x, z, h);
      if (std::fabs(x - w.fieldX) < w.runwayWidth / 2 + 30 && std::fabs(z - w.fieldZ) < w.runwayLength / 2) tex = "runway";
      int k = 0;
      while (k < 5 && tex != kinds[k]) ++k;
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
    else if (key == "airfield") ok = bool(s >> w.fieldX >> w.fieldZ >> w.fieldHeight >> w.flatRadius);
    else if (key == "runway") ok = bool(s >> w.runwayLength >> w.runwayWidth);
    else if (key == "rolling") ok = bool(s >> w.rollAmp >> w.rollWave);
    else if (key == "hills") ok = bool(s >> w.hillZ >> w.hillPeak >> w.hillWave);
    else if (key == "lake") ok = bool(s >> w.lakeX >> w.lakeZ >> w.lakeRadius);
    else if (key == "town") ok = bool(s >> w.townX >> w.townZ >> w.townRadius);
    else if (key == "fields") ok = bool(s >> w.patch >> w.fieldShare >> w.fieldSeed);
    else if (key == "shore") ok = bool(s >> w.shore);
    else ok = false;
    if (!ok) {
      std::fprintf(stderr, "terraingen: %s line %d: bad or unknown line '%s'\n", path, number, key.c_str());
      return false;
    }
  }
  bool inside = w.i0 >= 1 && w.j0 >= 1 && w.columns >= 1 && w.rows >= 1 && w.i0 + w.columns - 1 <= 58 &&
                w.j0 + w.rows - 1 <= 37;
  if (!inside || w.grid < 1 || w.grid > 127 || w.rollWave < 2 || w.hillWave < 2 || w.shore <= 0) {
    std::fprintf(stderr, "terraingen: %s: the block must lie on the 58 x 37 map, grid 1..127\n", path);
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
  for (int i = w.i0; i < w.i0 + w.columns; ++i)
    for (int j = w.j0; j < w.j0 + w.rows; ++j) {
      TileOut t = MakeTile(w, i, j);
      char name[32];
      std::snprintf(name, sizeof name, "x%03d_y%03d", i, j);
      if (!WriteModel(out + "/" + name + ".k7t", 3, arkpress::writeK7T(t.tile))) return 1;
      if (!gen::WriteBMP8(out + "/" + name + ".bmp", t.far)) return 1;
    }
  return WriteModel(out + "/edge.k7d", 1, arkpress::writeK7D(EdgeModel())) ? 0 : 1;
}
