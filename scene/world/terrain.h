// The ground of the world: a fixed grid of 58 x 37 square tiles of 4004
// units, column i = 1..58 along x, row j = 1..37 along z. Tile (i, j) covers
// x from (i - 1) * 4004 to i * 4004 (z likewise) and is read from the file
// "x%.3d_y%.3d.k7t" the first time anything needs it; it stays loaded until
// the tiles are reset at the end of a mission.
//
// Tile geometry is tile-local and turned half a turn about y: local x =
// centre x - world x, local z = centre z - world z, y unchanged. A normal
// (a, b, c) in tile axes is (-a, b, -c) in world axes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/world/entity_services.h"
#include "gx/GXLight.h"
#include "gx/GXMath.h"

struct GXTexture;
struct MemoryPool;
struct Shape;

constexpr int TerrainColumns = 58;
constexpr int TerrainRows = 37;
extern const float TerrainTileHalfSize;  // 2002
constexpr int TerrainTriangleCacheSize = 2002;
constexpr int TerrainMaxMeshCount = 32767;  // vertices or triangles in one mesh

// One mesh of a tile: triangles of one texture.
struct TerrainTileMesh {
  K7DVertex* vertices;   // vertexCount, w = 1, pad 0
  int16_t* indices;      // three per triangle
  int16_t vertexCount;
  int16_t faceCount;
  int16_t textureIndex;  // into the tile's names
  GXTexture* texture;    // loaded on first near draw or first ray test
  GXVec4* planes;        // one face record per triangle (GXTrianglePlanes)
  TerrainTileMesh* next;
};

struct TerrainTile {
  char (*names)[32];           // nameCount texture names, each terminated
  int32_t nameCount;
  TerrainTileMesh* nearMeshes;  // detailed meshes, null when none
  TerrainTileMesh farMesh;      // the low-detail mesh, next null
  int32_t treeClumpsPlanted;
  int32_t deerSpawned;
  int32_t loaded;
  int32_t flat;                 // the file was missing or bad: no meshes
};

// An entry of the height query's triangle cache.
struct TerrainTriangleCacheEntry {
  const K7DVertex* a;
  const K7DVertex* b;
  const K7DVertex* c;
  const GXVec4* plane;
  int32_t tileX, tileZ;
  int32_t valid;
};
extern TerrainTriangleCacheEntry TerrainTriangleCache[TerrainTriangleCacheSize];

// The grid, addressed by TerrainTileAt(i, j) with i 1..58, j 1..37.
TerrainTile* TerrainTileAt(int i, int j);
// Tile of a world point (truncation toward zero, so -4004 < x < 0 is column
// 1); 1 when it lies on the map.
int TerrainTileOf(float x, float z, int* i, int* j);
// The tile, read from its file first when it is not loaded.
TerrainTile* TerrainTouchTile(int i, int j);

// Reads one tile file into a tile record (does not set loaded). A file that
// is missing or malformed leaves the tile flat (no meshes), reported once
// per tile and run. 1 when the file was read.
int TerrainLoadTile(const char* name, TerrainTile* tile);
// The tile reader on a file image: checks every count against the bytes
// there, every texture and vertex index, counts up to 32767; names are cut
// and terminated at 31 characters. Builds the tile from `pool` and returns 1,
// or returns 0 with a reason in `why` and leaves the tile untouched.
int TerrainParseTile(const uint8_t* data, size_t size, TerrainTile* tile, MemoryPool* pool, char* why,
                     size_t whySize);

// Mission life: set-up (edge model, caches, preload around the player),
// tear-down (every tile unloaded) and the mission-world clear (caches).
void TerrainInitMission();
void TerrainResetTiles();
void TerrainClearCaches();
// The forest-border model the set-up loaded (null before).
Shape* TerrainEdgeModel();

// Ground height (0 or more) under pos x, z; the unit ground normal in world
// axes into normalOut when it is not null. pos y only picks the cache slot.
float TerrainGetHeight(const float* pos, float* normalOut, uint32_t entityId);
// The triangle helpers on tile-local x, z.
bool TerrainPointInTriangle(float x, float z, const K7DVertex* a, const K7DVertex* b, const K7DVertex* c);
float TerrainTriangleHeight(float x, float z, const K7DVertex* a, const K7DVertex* b, const K7DVertex* c);
// The cache slot of a position (0..2001).
int TerrainCacheSlot(const float* pos);

// The texture of a near mesh, loaded through GX (by the MegsOfTextureMem
// format, load flags 515) when it has none yet; null without a GX context.
GXTexture* TerrainMeshTexture(const TerrainTile* tile, TerrainTileMesh* mesh);
// Forgets the tiles' textures: a new display has its own, the old ones are
// gone with the old context. The tiles load them again when drawn.
void TerrainForgetTextures();

// Where the terrain's reports go; null restores the default, the error stream.
using TerrainMessageHandler = void (*)(const char* text);
void SetTerrainMessageHandler(TerrainMessageHandler handler);
// Number of tile files read since the start of the run (tests, bench).
int TerrainTileReads();
// Forgets which tiles were reported, so they are reported again (tests).
void TerrainForgetReports();

// Fills the core's terrain slots with the functions above.
void InstallTerrainServices();
