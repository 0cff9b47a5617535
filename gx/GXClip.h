// Culling and clipping of the batches the drawers build: back-face culling
// against the eye, outcodes, classification into inside, crossing and outside
// primitives, polygon clipping (Sutherland-Hodgman) against the near and far
// planes in clip space, against the sides of the view after projection, and
// against the viewport in pixels.
//
// Clip space: a vertex (x, y, z, w) is inside when 0 <= x, y, z <= w. Each
// test looks at the sign bit of x, w - x, y, w - y, z, w - z, so -0.0 is
// outside and a point on x = w is inside.
#pragma once
#include <cstdint>

#include "gx/GXDraw.h"
#include "gx/GXLight.h"

// Outcode bits.
enum {
  GXOutLeft = 1,     // x < 0 (clip space), x < 0 (projected), x < x0 (pixels)
  GXOutRight = 2,    // x > w, x > 1, x > x1
  GXOutBottom = 4,   // y < 0, y < 0, y > y1 (pixels)
  GXOutTop = 8,      // y > w, y > 1, y < y0 (pixels)
  GXOutNear = 16,    // z < 0
  GXOutFar = 32,     // z > w
};

// The work record of the batch being drawn. Entries 0 .. sourceCount - 1 of
// the store come from the caller's vertices distinct[0 ..]; clipping appends
// the vertices it makes after them. The lighting sums of entry i are
// GXLightSums()[i].
struct GXBatch {
  int32_t header;
  int32_t sourceCount;
  int32_t vertexCount;
  int16_t distinct[GXBatchMaxVertices];
  GXVertex store[GXBatchMaxVertices];
  uint8_t outcode[GXBatchMaxVertices];
  int16_t indices[GXBatchMaxIndices];  // inside primitives, then the clipped ones
  int32_t indexCount;
  int16_t crossing[GXBatchMaxIndices];
  int32_t crossingCount;
  int16_t screen[GXBatchMaxIndices];  // fans still to clip after projection
  int32_t screenCount;
  int32_t full;  // set when clipping ran out of room: the batch is incomplete
};

// The one batch record of the drawers.
GXBatch* GXCurrentBatch();

// Builds b->distinct (source vertex numbers in order of first use) and
// b->indices (the index list rewritten to positions in it) from count
// indices. Returns 0 with a "GX: " line when an index is outside
// 0 .. vertexCount - 1 or the batch limits are passed.
int GXBuildDistinct(GXBatch* b, const int16_t* indices, int count, int vertexCount);

// Unit face normals, one 16-byte record (nx, ny, nz, 0) per triangle: fast
// and exact normalisation.
void GXMeshFacePlanes(float* planes, const K7DVertex* vertices, const int16_t* indices, int indexCount);
void GXLitMeshFacePlanes(float* planes, const GXVertex* vertices, const int16_t* indices, int indexCount);

// Back-face culling of the triangles, then GXBuildDistinct of those left.
// Returns the number of triangles left, or -1 when the distinct list failed.
int GXCullMeshFaces(GXBatch* b, const K7DVertex* vertices, int vertexCount, const float* planes,
                    const int16_t* indices, int indexCount);
int GXCullLitMeshFaces(GXBatch* b, const GXVertex* vertices, int vertexCount, const float* planes,
                       const int16_t* indices, int indexCount);

int GXOutcode(const GXVertex* v);           // clip space, ANDed with clipMask
int GXOutcode2D(const GXVertex* v);         // pixels against the viewport

// Split b->indices into inside (kept in b->indices) and crossing
// (b->crossing) primitives, dropping those wholly outside one plane, and
// reorder the store so that the vertices of inside primitives come first.
void GXClassifyTriangles(GXBatch* b);
void GXClassifyLines(GXBatch* b);

// Leaves out of b->indices the triangles (in pixels) whose bounding box
// holds no sample point (k + offset[0], l + offset[1]) for whole k and l,
// within a sixteenth of a pixel: under a one-sample rule at those points
// they light no pixel. Offsets lie in [0, 1). Returns how many went.
int GXDropTrianglesWithoutSamples(GXBatch* b, const float offset[2]);

// Keeps only the store entries (and their distinct numbers, outcodes and
// lighting sums) that b->indices uses, in order of first use, and rewrites
// the indices; for a batch with nothing left crossing.
void GXCompactBatch(GXBatch* b);

void GXClipTrianglesNearFar(GXBatch* b);
void GXClipTrianglesScreen(GXBatch* b);  // after projection; recomputes the codes
void GXClipTriangles2D(GXBatch* b);      // returns with b->indexCount 0 when nothing is left
void GXClipLinesNearFar(GXBatch* b);
void GXClipLinesScreen(GXBatch* b);
void GXClipLines2D(GXBatch* b);
void GXClipPoints(GXBatch* b);

// A new vertex between store entries from and to: position by t, the other
// attributes by s. The packed form interpolates the colour bytes; the lit
// form interpolates the lighting sums into entry out.
void GXLerpPackedVertex(GXBatch* b, int out, int from, float t, float s, int to);
void GXLerpLitVertex(GXBatch* b, int out, int from, float t, float s, int to);

// The worst case of clipping: each crossing triangle can add this many
// vertices and fan indices.
enum { GXClipVerticesPerTriangle = 12, GXClipIndicesPerTriangle = 21 };
