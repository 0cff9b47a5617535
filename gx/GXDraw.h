// Screen-space vertices and the deferred triangle list held in the context.
#pragma once
#include <cstdint>

struct GXTexture;

// 32 bytes: the vertex handed to the back end.
struct GXVertex {
  float x, y, z;
  float w;
  uint32_t colour;    // ARGB diffuse
  uint32_t specular;  // ARGB specular; alpha carries the fog factor when asked
  float u, v;
};
static_assert(sizeof(GXVertex) == 32, "GXVertex is handed to back ends as 32 bytes");

enum {
  GXDeferredMaxBatches = 199,
  GXDeferredMaxVertices = 3998,
  GXDeferredMaxTriangles = 1998,
};

struct GXDeferredBatch {
  int32_t state[7];
  GXTexture* texture;
};

struct GXDeferredTriangle {
  int16_t firstVertex;
  int16_t batch;
  float depth;
};

struct GXDeferredList {
  int32_t batchCount;
  int32_t vertexCount;
  int32_t triangleCount;
  GXDeferredBatch batches[GXDeferredMaxBatches];
  GXVertex vertices[GXDeferredMaxVertices];
  GXDeferredTriangle triangles[GXDeferredMaxTriangles];
};

void GXResetDeferred();
void GXFlushDeferred();
