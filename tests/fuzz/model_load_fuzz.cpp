// Fuzz entry of the model loaders: the data is loaded as a .k7d model and
// as a .k7p cockpit, and every piece of a loaded shape is walked.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/base/memory_pools.h"
#include "core/resources/shape_cache.h"

namespace {

void Quiet(const char*) {}

// Reads everything a renderer would, so bad indices show under the sanitizers.
float Walk(const Shape* shape) {
  float sum = 0;
  for (int i = 0; i < shape->nodeCount; ++i) {
    const ModelNode& node = shape->nodes[i];
    for (const ModelNode* p = node.parent; p; p = p->parent) sum += p->offsetX;
    for (const TerrainMesh* m = node.meshes; m; m = m->next) {
      if (m->bitmapIndex < shape->bitmapCount) sum += float(shape->bitmapNames[m->bitmapIndex][0]);
      for (int f = 0; f < m->faceCount * 3; ++f) {
        int v = m->indices[f];
        if (v < 0 || v >= m->vertexCount) __builtin_trap();
        sum += m->vertices[v].x;
      }
      if (m->faceCount > 0) sum += m->planes[m->faceCount - 1].w;
    }
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = (InitMemoryPools(), SetShapeMessageHandler(Quiet), true);
  (void)started;
  volatile float sink = 0;
  for (const char* name : {"fuzz.k7d", "fuzz.k7p"})
    if (Shape* shape = LoadShapeFromMemory(name, data, size, 1.0f)) sink = sink + Walk(shape);
  ResetShapeCache();
  return 0;
}
