// The game's terrain tile reader over arbitrary bytes. A tile that reads
// must hold only indices inside its meshes, terminated names and a texture
// index inside the names for every near mesh; its triangles are walked as
// the height query walks them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/base/memory_pools.h"
#include "scene/world/terrain.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Walk(const TerrainTile& tile, const TerrainTileMesh* mesh, bool near) {
  Check(mesh->vertexCount >= 0 && mesh->faceCount >= 0);
  if (near) Check(mesh->textureIndex >= 0 && mesh->textureIndex < tile.nameCount);
  for (int k = 0; k < 3 * mesh->faceCount; ++k) Check(mesh->indices[k] >= 0 && mesh->indices[k] < mesh->vertexCount);
  for (int f = 0; f < mesh->faceCount; ++f) {
    const K7DVertex* a = &mesh->vertices[mesh->indices[3 * f]];
    const K7DVertex* b = &mesh->vertices[mesh->indices[3 * f + 1]];
    const K7DVertex* c = &mesh->vertices[mesh->indices[3 * f + 2]];
    float x = (a->x + b->x + c->x) / 3, z = (a->z + b->z + c->z) / 3;
    if (TerrainPointInTriangle(x, z, a, b, c)) (void)TerrainTriangleHeight(x, z, a, b, c);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryPool* pool = CreateMemoryPool(0);
  TerrainTile tile{};
  char why[128];
  if (TerrainParseTile(data, size, &tile, pool, why, sizeof why)) {
    for (int k = 0; k < tile.nameCount; ++k) Check(std::memchr(tile.names[k], 0, 32) != nullptr);
    for (const TerrainTileMesh* m = tile.nearMeshes; m; m = m->next) Walk(tile, m, true);
    Walk(tile, &tile.farMesh, false);
  } else {
    Check(tile.names == nullptr && tile.nearMeshes == nullptr && std::memchr(why, 0, sizeof why));
  }
  FreePool(pool);
  return 0;
}
