// Drawing: screen-space vertices, the batch header, the mesh, vertex-buffer,
// line, point and 2D drawers, and the deferred triangle list held in the
// context.
//
// A batch is at most GXBatchMaxVertices distinct vertices (the vertices that
// clipping adds included) and GXBatchMaxIndices indices. The mesh and vertex
// buffer drawers split larger input into batches that fit; line and point
// drawers do the same.
#pragma once
#include <cstdint>

struct GXTexture;
struct K7DVertex;

// 32 bytes: the vertex handed to the back end.
struct GXVertex {
  float x, y, z;
  float w;
  uint32_t colour;    // ARGB diffuse
  uint32_t specular;  // ARGB specular; alpha carries the fog factor when asked
  float u, v;
};
static_assert(sizeof(GXVertex) == 32, "GXVertex is handed to back ends as 32 bytes");

// Bits of the batch header: which stages a batch has been through.
enum {
  GXBatchCulled = 0x1,
  GXBatchClassified = 0x2,
  GXBatchClippedScreen = 0x4,
  GXBatchClippedNearFar = 0x8,
  GXBatchTransformed = 0x10 | 0x4000,
  GXBatchTexCoords = 0x4000,
  GXBatchProjected = 0x20,
  GXBatchViewport = 0x40,
  GXBatchLit = 0x80,
  GXBatchPacked = 0x200 | 0x1000,
  GXBatchPackedWords = 0x1000,
  GXBatchColoursReady = 0x200,
  GXBatchFogged = 0x800 | 0x2000,
  GXBatchDrawn = 0x400,
};

enum { GXBatchMaxVertices = 3000, GXBatchMaxIndices = 6000 };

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

// Meshes. Face planes: one 16-byte record per triangle (normal in the first
// three floats), or null to have them computed. clip != 0 clips against the
// view volume; without it the caller promises the mesh lies inside.
void GXDrawMesh(const K7DVertex* vertices, int vertexCount, const int16_t* indices, int indexCount,
                const float* planes, int clip);
void GXDrawLitMesh(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount,
                   const float* planes, int clip);
// Screen-space vertices (pixels, z 0..1, w = 1/w) with a header saying which
// stages are already done; clip != 0 clips in pixels against the viewport.
void GXDrawVertexBuffer(int32_t header, const GXVertex* vertices, int vertexCount, const int16_t* indices,
                        int indexCount, int clip);
// Lights the referenced vertices into out[index]: model-space position, u, v
// and packed colours, ready for GXDrawLitMesh. Nothing is drawn.
void GXLightMesh(GXVertex* out, const K7DVertex* vertices, int vertexCount, const int16_t* indices,
                 int indexCount);
// Hands a finished batch to the back end (draw mode 1) or to the deferred
// list (mode 2); sets GXBatchDrawn in *header in every mode.
void GXFlushTriangles(int32_t* header, const GXVertex* vertices, int vertexCount, const int16_t* indices,
                      int indexCount);

void GXDrawLines(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount, int clip);
void GXDrawScreenLines(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount,
                       int clip);
void GXDrawPoints(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount, int clip);

// 2D helpers in pixels of the current viewport.
void GXDrawLine2D(uint32_t colour, int x0, int y0, int x1, int y1);
void GXFillRect(int x0, int y0, int x1, int y1, uint32_t colour);
// Draws texels srcLeft..srcRight, srcTop..srcBottom of the current texture
// into the rectangle (x0, y0)-(x1, y1) at the given opacity.
void GXDrawImage(int x0, int y0, int x1, int y1, int srcLeft, int srcTop, int srcRight, int srcBottom,
                 float alpha);

// Static geometry: mesh arrays that stay unchanged, at the same address,
// until GXForgetStaticMeshes (the shape cache declares its meshes as it
// loads them and forgets them all when it frees them). Only such meshes may
// be drawn from copies on the device; every forget starts a new generation,
// after which no copy made before is used.
void GXDeclareStaticMesh(const K7DVertex* vertices, int vertexCount, const int16_t* indices, int indexCount);
void GXForgetStaticMeshes();
int GXIsStaticMesh(const K7DVertex* vertices, int vertexCount, const int16_t* indices, int indexCount);
uint32_t GXStaticMeshGeneration();
// Whether GXDrawMesh may hand static meshes to the back end's device path:
// off unless the environment variable VARNHOLD_DEVICE_MESHES is "1" when
// first asked; GXSetDeviceMeshes overrides both.
void GXSetDeviceMeshes(int on);
int GXDeviceMeshesEnabled();

void GXResetDeferred();
void GXFlushDeferred();
