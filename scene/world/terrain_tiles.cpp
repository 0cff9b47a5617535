// The tile grid, the tile reader and the mission life of the terrain.
//
// Tile file (little-endian):
//   uint8  nameCount
//   nameCount x 32 bytes   texture names, NUL-padded
//   uint8  nearMeshCount   the near meshes that precede the far mesh
//   nearMeshCount mesh blocks, then one mesh block for the far mesh
// Mesh block:
//   uint16 vertexCount, uint16 faceCount, uint8 textureIndex
//   vertexCount x 32 bytes float x, y, z, nx, ny, nz, u, v
//   uint8  byteIndices     not 0: each index one unsigned byte; 0: int16
//   faceCount x 3 indices
// Bytes after the far mesh are ignored.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_services.h"
#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "core/text/settings.h"
#include "core/resources/shape_cache.h"
#include "gx/GXContext.h"
#include "gx/GXTexture.h"
#include "scene/world/terrain.h"
#include "scene/world/terrain_rays.h"

const float TerrainTileHalfSize = 2002.0f;

namespace {

TerrainTile Grid[TerrainColumns][TerrainRows];
// Whether a bad or missing tile file was reported in this run.
bool Reported[TerrainColumns][TerrainRows];
bool MissingReported = false;
// Tile data of the current mission; freed whole when the tiles are reset.
MemoryPool* TilePool = nullptr;
Shape* EdgeModel = nullptr;
TerrainMessageHandler Handler = nullptr;
int TileReads = 0;

void Report(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (Handler)
    Handler(text);
  else
    std::fprintf(stderr, "%s\n", text);
}

// Bounds-checked little-endian reading of a file image.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool Has(size_t n) const { return n <= size - at; }
  bool U8(uint32_t& v) {
    if (!Has(1)) return false;
    v = data[at++];
    return true;
  }
  bool U16(uint32_t& v) {
    if (!Has(2)) return false;
    v = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8;
    at += 2;
    return true;
  }
  void F32(float& v) {
    std::memcpy(&v, data + at, 4);
    at += 4;
  }
};

struct BlockInfo {
  uint32_t vertexCount, faceCount, textureIndex, byteIndices;
  size_t vertexAt, indexAt;
};

// Checks one mesh block and records where its parts lie.
bool CheckBlock(Reader& in, BlockInfo& b, bool near, uint32_t nameCount, char* why, size_t whySize) {
  if (!in.U16(b.vertexCount) || !in.U16(b.faceCount) || !in.U8(b.textureIndex)) {
    std::snprintf(why, whySize, "the file ends inside a mesh header");
    return false;
  }
  if (b.vertexCount > uint32_t(TerrainMaxMeshCount) || b.faceCount > uint32_t(TerrainMaxMeshCount)) {
    std::snprintf(why, whySize, "a mesh holds %u vertices and %u triangles (at most %d each)", b.vertexCount,
                  b.faceCount, TerrainMaxMeshCount);
    return false;
  }
  // The far mesh is textured with the tile's own picture, not a name.
  if (near && b.textureIndex >= nameCount) {
    std::snprintf(why, whySize, "texture index %u of a mesh, but %u names", b.textureIndex, nameCount);
    return false;
  }
  b.vertexAt = in.at;
  if (!in.Has(32ull * b.vertexCount)) {
    std::snprintf(why, whySize, "the file ends inside the vertices of a mesh");
    return false;
  }
  in.at += 32ull * b.vertexCount;
  if (!in.U8(b.byteIndices)) {
    std::snprintf(why, whySize, "the file ends before the index width of a mesh");
    return false;
  }
  size_t width = b.byteIndices ? 1 : 2;
  b.indexAt = in.at;
  if (!in.Has(3ull * width * b.faceCount)) {
    std::snprintf(why, whySize, "the file ends inside the triangles of a mesh");
    return false;
  }
  for (uint32_t k = 0; k < 3 * b.faceCount; ++k) {
    uint32_t index = 0;
    if (width == 1)
      in.U8(index);
    else
      in.U16(index);
    if (index >= b.vertexCount) {  // an int16 of 0x8000 or more is negative: out of range too
      std::snprintf(why, whySize, "vertex index %u of a mesh with %u vertices", index, b.vertexCount);
      return false;
    }
  }
  return true;
}

template <typename T>
T* Take(MemoryPool* pool, size_t count) {
  return static_cast<T*>(AllocBlock(pool, sizeof(T) * (count ? count : 1), POOL_ZERO_INIT));
}

bool BuildMesh(const uint8_t* data, const BlockInfo& b, TerrainTileMesh* mesh, MemoryPool* pool) {
  mesh->vertexCount = int16_t(b.vertexCount);
  mesh->faceCount = int16_t(b.faceCount);
  mesh->textureIndex = int16_t(b.textureIndex);
  mesh->texture = nullptr;
  mesh->next = nullptr;
  mesh->vertices = Take<K7DVertex>(pool, b.vertexCount);
  mesh->indices = Take<int16_t>(pool, 3 * size_t(b.faceCount));
  mesh->planes = Take<GXVec4>(pool, b.faceCount);
  if (!mesh->vertices || !mesh->indices || !mesh->planes) return false;
  Reader in{data, size_t(-1), b.vertexAt};
  for (uint32_t k = 0; k < b.vertexCount; ++k) {
    K7DVertex& v = mesh->vertices[k];
    in.F32(v.x);
    in.F32(v.y);
    in.F32(v.z);
    v.w = 1.0f;
    in.F32(v.nx);
    in.F32(v.ny);
    in.F32(v.nz);
    v.unused = 0.0f;
    in.F32(v.u);
    in.F32(v.v);
  }
  in.at = b.indexAt;
  for (uint32_t k = 0; k < 3 * b.faceCount; ++k) {
    uint32_t index = 0;
    if (b.byteIndices)
      in.U8(index);
    else
      in.U16(index);
    mesh->indices[k] = int16_t(index);
  }
  GXTrianglePlanes(mesh->planes, mesh->vertices, mesh->indices, 3 * int(b.faceCount));
  return true;
}

// Every tile unloaded (loaded, tree and deer counts cleared) and the
// mission's tile data freed. The caches point into that data, so they go
// too.
void DropTiles() {
  for (auto& column : Grid)
    for (TerrainTile& t : column) t = TerrainTile{};
  TerrainClearCaches();
  FreePool(TilePool);
  TilePool = nullptr;
}

}  // namespace

TerrainTile* TerrainTileAt(int i, int j) {
  if (i < 1 || i > TerrainColumns || j < 1 || j > TerrainRows) return nullptr;
  return &Grid[i - 1][j - 1];
}

int TerrainTileOf(float x, float z, int* i, int* j) {
  // Truncation toward zero; far-off or NaN points land off the map.
  if (!(x > -TerrainTileSize && x < TerrainColumns * TerrainTileSize && z > -TerrainTileSize &&
        z < TerrainRows * TerrainTileSize)) {
    *i = *j = 0;
    return 0;
  }
  *i = int(x / TerrainTileSize) + 1;
  *j = int(z / TerrainTileSize) + 1;
  return *i >= 1 && *i <= TerrainColumns && *j >= 1 && *j <= TerrainRows;
}

TerrainTile* TerrainTouchTile(int i, int j) {
  TerrainTile* tile = TerrainTileAt(i, j);
  if (tile && !tile->loaded) {
    char name[32];
    std::snprintf(name, sizeof name, "x%.3d_y%.3d.k7t", i, j);
    TerrainLoadTile(name, tile);
    tile->loaded = 1;
  }
  return tile;
}

int TerrainParseTile(const uint8_t* data, size_t size, TerrainTile* tile, MemoryPool* pool, char* why,
                     size_t whySize) {
  if (!data) size = 0;
  Reader in{data, size};
  uint32_t nameCount = 0, nearCount = 0;
  if (!in.U8(nameCount) || !in.Has(32ull * nameCount)) {
    std::snprintf(why, whySize, "the file ends inside the texture names");
    return 0;
  }
  size_t namesAt = in.at;
  in.at += 32ull * nameCount;
  if (!in.U8(nearCount)) {
    std::snprintf(why, whySize, "the file ends before the mesh count");
    return 0;
  }
  BlockInfo blocks[256];
  for (uint32_t m = 0; m <= nearCount; ++m)
    if (!CheckBlock(in, blocks[m], m < nearCount, nameCount, why, whySize)) return 0;

  // Everything checked: build the tile.
  TerrainTile built = *tile;
  built.names = Take<char[32]>(pool, nameCount);
  if (!built.names) {
    std::snprintf(why, whySize, "no memory for the tile");
    return 0;
  }
  for (uint32_t k = 0; k < nameCount; ++k) {
    std::memcpy(built.names[k], data + namesAt + 32 * k, 31);
    built.names[k][31] = 0;
  }
  built.nameCount = int32_t(nameCount);
  built.nearMeshes = nullptr;
  TerrainTileMesh** link = &built.nearMeshes;
  for (uint32_t m = 0; m < nearCount; ++m) {
    TerrainTileMesh* mesh = Take<TerrainTileMesh>(pool, 1);
    if (!mesh || !BuildMesh(data, blocks[m], mesh, pool)) {
      std::snprintf(why, whySize, "no memory for the tile");
      return 0;
    }
    *link = mesh;
    link = &mesh->next;
  }
  if (!BuildMesh(data, blocks[nearCount], &built.farMesh, pool)) {
    std::snprintf(why, whySize, "no memory for the tile");
    return 0;
  }
  built.flat = 0;
  *tile = built;
  return 1;
}

int TerrainLoadTile(const char* name, TerrainTile* tile) {
  // Which grid cell the record is, if any (tests and tools read into records of their own).
  uintptr_t offset = reinterpret_cast<uintptr_t>(tile) - reinterpret_cast<uintptr_t>(&Grid[0][0]);
  bool inGrid = reinterpret_cast<uintptr_t>(tile) >= reinterpret_cast<uintptr_t>(&Grid[0][0]) &&
                offset < sizeof Grid;
  size_t cell = inGrid ? offset / sizeof(TerrainTile) : 0;
  size_t i = cell / TerrainRows, j = cell % TerrainRows;
  int32_t planted = tile->treeClumpsPlanted, deer = tile->deerSpawned;
  *tile = TerrainTile{};
  tile->treeClumpsPlanted = planted;
  tile->deerSpawned = deer;
  tile->flat = 1;
  ++TileReads;
  // Tiles are read as stored: no image conversion, whatever their first bytes.
  int32_t size = 0;
  void* image = LoadResource(name, &size, nullptr, 0);
  if (!image) {
    if (!MissingReported) {
      Report("Terrain: tile %s is missing; tiles without a file are flat ground at 0.", name);
      MissingReported = true;
    }
    return 0;
  }
  if (!TilePool) TilePool = CreateMemoryPool(0);
  char why[128] = "no memory for the tile";
  int ok = TilePool && TerrainParseTile(static_cast<const uint8_t*>(image), size_t(size), tile, TilePool, why,
                                        sizeof why);
  FreeBlock(image);
  if (!ok && (!inGrid || !Reported[i][j])) {
    Report("Terrain: tile %s is damaged (%s); it is flat ground at 0.", name, why);
    if (inGrid) Reported[i][j] = true;
  }
  return ok;
}

void TerrainInitMission() {
  EdgeModel = LoadShapeUnscaled("edge.k7d");
  if (EdgeModel && EdgeModel->root) {
    // The border lies flat: every normal of the first node's meshes points up.
    for (TerrainMesh* m = EdgeModel->root->meshes; m; m = m->next)
      for (int v = 0; v < m->vertexCount; ++v) {
        m->vertices[v].normalX = 0.0f;
        m->vertices[v].normalY = 1.0f;
        m->vertices[v].normalZ = 0.0f;
      }
  }
  DropTiles();
  if (!PlayerEntity) return;
  int level = Settings.TerrainPreloadLevel;
  int r = level <= 32 ? 4 : level <= 64 ? 7 : 9;
  int pi = 0, pj = 0;
  TerrainTileOf(PlayerEntity->position[0], PlayerEntity->position[2], &pi, &pj);
  if (pi == 0) return;  // a player off the map preloads nothing
  for (int i = pi - r < 1 ? 1 : pi - r; i <= (pi + r > TerrainColumns ? TerrainColumns : pi + r); ++i)
    for (int j = pj - r < 1 ? 1 : pj - r; j <= (pj + r > TerrainRows ? TerrainRows : pj + r); ++j)
      TerrainTouchTile(i, j);
}

void TerrainResetTiles() { DropTiles(); }

void TerrainForgetTextures() {
  for (auto& column : Grid)
    for (TerrainTile& t : column) {
      for (TerrainTileMesh* m = t.nearMeshes; m; m = m->next) m->texture = nullptr;
      t.farMesh.texture = nullptr;
    }
}

void TerrainClearCaches() {
  for (TerrainTriangleCacheEntry& e : TerrainTriangleCache) e.valid = 0;
  TerrainClearRayCache();
}

Shape* TerrainEdgeModel() { return EdgeModel; }

GXTexture* TerrainMeshTexture(const TerrainTile* tile, TerrainTileMesh* mesh) {
  if (!mesh->texture && GXCurrent && tile->names && mesh->textureIndex >= 0 &&
      mesh->textureIndex < tile->nameCount) {
    int format = Settings.MegsOfTextureMem < 4 ? 18 : 6;
    mesh->texture = GXLoadTexture(tile->names[mesh->textureIndex], format, 515);
  }
  return mesh->texture;
}

void SetTerrainMessageHandler(TerrainMessageHandler handler) { Handler = handler; }
int TerrainTileReads() { return TileReads; }

void TerrainForgetReports() {
  std::memset(Reported, 0, sizeof Reported);
  MissingReported = false;
}

void InstallTerrainServices() {
  EntityHooks.terrainGetHeight = TerrainGetHeight;
  EntityHooks.terrainInitMission = TerrainInitMission;
  EntityHooks.terrainResetTiles = TerrainResetTiles;
}
