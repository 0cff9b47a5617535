// The drawers: every batch runs the stages distinct list, culling,
// transform, lighting, clipping, projection, viewport mapping, vertex fog
// and colour packing in the batch record of GXClip.h, then is handed to the
// back end or queued in the deferred list.
//
// Input larger than one batch is cut into batches by primitives, each at most
// GXBatchMaxVertices distinct vertices and GXBatchMaxIndices indices. When a
// batch's clipping needs more room than is left, the batch is drawn again as
// two halves.
#include "gx/GXDraw.h"

#include <cmath>
#include <cstring>

#include "gx/GXClip.h"
#include "gx/GXContext.h"
#include "gx/GXStats.h"

namespace {

constexpr int kSourceLimit = 32768;

float FromBits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

int Nearest255(float f) {
  if (!(f > 0.0f)) return 0;
  if (f >= 255.0f) return 255;
  return int(double(f) + 0.5);  // lround for a positive value, exactly
}

float Clamp01(float f) { return f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f; }

// ---- cutting input into batches -----------------------------------------

enum Result { kDone, kRefused, kSplit };

int32_t gxChunkStamp[kSourceLimit];
int32_t gxChunkNow = 0;

// Primitives from the first, as many as fit one batch.
int ChunkLength(const int16_t* indices, int primitives, int per) {
  const int maxPrimitives = GXBatchMaxIndices / per;
  // Input whose every index is below the batch's vertex limit cannot hold
  // more distinct vertices than a batch: it goes whole when its primitives
  // fit (most model meshes), without the count below.
  if (primitives <= maxPrimitives) {
    int16_t top = -1;
    for (int i = 0; i < primitives * per; ++i) top = indices[i] > top ? indices[i] : top;
    if (top < GXBatchMaxVertices) return primitives;
  }
  if (++gxChunkNow == 0x7FFFFFFF) {
    std::memset(gxChunkStamp, 0, sizeof gxChunkStamp);
    gxChunkNow = 1;
  }
  int distinct = 0, n = 0;
  while (n < primitives && n < maxPrimitives) {
    int fresh = 0;
    for (int k = 0; k < per; ++k) {
      int v = indices[n * per + k];
      if (v >= 0 && v < kSourceLimit && gxChunkStamp[v] != gxChunkNow) {
        bool seen = false;
        for (int j = 0; j < k; ++j) seen = seen || indices[n * per + j] == v;
        if (!seen) ++fresh;
      }
    }
    if (distinct + fresh > GXBatchMaxVertices) break;
    for (int k = 0; k < per; ++k) {
      int v = indices[n * per + k];
      if (v >= 0 && v < kSourceLimit) gxChunkStamp[v] = gxChunkNow;
    }
    distinct += fresh;
    ++n;
  }
  return n;
}

// Draws primitives [first, first + count) with draw, halving a piece whose
// clipping ran out of room. Returns false when a batch was refused.
template <typename Draw>
bool DrawSplit(const int16_t* indices, int first, int count, int per, Draw& draw) {
  // A batch drawn again in halves must not count its culled, outside and
  // clipped triangles twice.
  GXC* c = GXCurrent;
  const int slot = c->statsClock & 255;
  int32_t counted[3];
  for (int k = 0; k < 3; ++k) counted[k] = c->statRings[3 + k].slots[slot];
  Result r = draw(indices + first * per, count * per, first);
  if (r == kDone) return true;
  if (r == kRefused) return false;
  for (int k = 0; k < 3; ++k) c->statRings[3 + k].slots[slot] = counted[k];
  if (count < 2) {
    GXReport("a single primitive does not fit a batch after clipping");
    return false;
  }
  int half = count / 2;
  return DrawSplit(indices, first, half, per, draw) && DrawSplit(indices, first + half, count - half, per, draw);
}

template <typename Draw>
void DrawInPieces(const int16_t* indices, int indexCount, int per, Draw draw) {
  if (!indices || indexCount < per) return;
  int primitives = indexCount / per;
  int first = 0;
  while (first < primitives) {
    int n = ChunkLength(indices + first * per, primitives - first, per);
    if (!DrawSplit(indices, first, n, per, draw)) return;
    first += n;
  }
}

// ---- stages ---------------------------------------------------------------

const GXMatrix& ModelViewProjection() {
  GXC* c = GXCurrent;
  if (!(c->validProducts & GXValidModelViewProjection)) GXUpdateModelViewProjection();
  return c->modelViewProjection;
}

const GXMatrix& TextureMatrix() {
  const GXMatrixStack& s = GXCurrent->matrixStacks[GXStackTexture];
  return s.matrices[s.depth];
}

// 1 when the texture matrix is the identity: coordinates then pass as they
// are (the identity's product and its divide by a w of 1 give them back).
static bool IsIdentity(const GXMatrix& t) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (t[i][j] != (i == j ? 1.0 : 0.0)) return false;
  return true;
}

// A matrix in single precision, rows of four: a row vector times it is four
// products and three sums per component, which the compiler keeps in one
// vector register a row.
struct Rows {
  alignas(16) float r[4][4];
  explicit Rows(const GXMatrix& m) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) r[i][j] = float(m[i][j]);
  }
};

// (x, y, z, 1) through the matrix into out[0..3].
static inline void RowTimes(float out[4], float x, float y, float z, const Rows& m) {
  for (int j = 0; j < 4; ++j) out[j] = x * m.r[0][j] + y * m.r[1][j] + z * m.r[2][j] + m.r[3][j];
}

// The clip-space outcode of (x, y, z, w): the sign bits of x, w - x, y,
// w - y, z and w - z (GXOutcode's test, without the call).
static inline uint8_t ClipOutcode(const float p[4], int mask) {
  int code = (std::signbit(p[0]) ? GXOutLeft : 0) | (std::signbit(p[3] - p[0]) ? GXOutRight : 0) |
             (std::signbit(p[1]) ? GXOutBottom : 0) | (std::signbit(p[3] - p[1]) ? GXOutTop : 0) |
             (std::signbit(p[2]) ? GXOutNear : 0) | (std::signbit(p[3] - p[2]) ? GXOutFar : 0);
  return uint8_t(code & mask);
}

// Texture coordinates of the batch's vertices through a texture
// matrix other than the identity, with the divide by the resulting w.
static void TransformBatchTexCoords(GXBatch* b, const GXMatrix& t) {
  const Rows tm(t);
  for (int i = 0; i < b->vertexCount; ++i) {
    GXVertex& v = b->store[i];
    float o[4];
    RowTimes(o, v.u, v.v, 0.0f, tm);
    const float inv = o[3] != 0.0f ? 1.0f / o[3] : 1.0f;
    v.u = o[0] * inv;
    v.v = o[1] * inv;
  }
}

// The batch's positions to clip space in one pass, with texture coordinates
// through the texture matrix where it is not the identity and the outcodes
// when the batch is clipped. Source is K7DVertex or GXVertex (position in
// the first three floats, u and v named alike); withColours keeps a
// pre-coloured vertex's colour words.
template <typename Source, bool withColours>
static void TransformBatch(GXBatch* b, const Source* source, bool clip) {
  const Rows m(ModelViewProjection());
  const int mask = GXCurrent->clipMask;
  const int n = b->vertexCount;
  for (int i = 0; i < n; ++i) {
    const Source& s = source[b->distinct[i]];
    GXVertex& v = b->store[i];
    float p[4];
    RowTimes(p, s.x, s.y, s.z, m);
    std::memcpy(&v.x, p, sizeof p);
    if constexpr (withColours) {
      v.colour = s.colour;
      v.specular = s.specular;
    } else {
      v.colour = v.specular = 0;
    }
    v.u = s.u;
    v.v = s.v;
  }
  if (clip)
    for (int i = 0; i < n; ++i) b->outcode[i] = ClipOutcode(&b->store[i].x, mask);
  const GXMatrix& t = TextureMatrix();
  if (!IsIdentity(t)) TransformBatchTexCoords(b, t);
  b->header |= GXBatchTransformed;
}

// Model vertices: position, texture coordinates; colours come later.
void GXTransformModelVertices(GXBatch* b, const K7DVertex* model, bool clip) {
  TransformBatch<K7DVertex, false>(b, model, clip);
}

// Pre-coloured vertices: as above, keeping their colour words.
void GXTransformVertices(GXBatch* b, const GXVertex* source, bool clip) {
  TransformBatch<GXVertex, true>(b, source, clip);
}

void GXProjectVertices(GXBatch* b) {
  for (int i = 0; i < b->vertexCount; ++i) {
    GXVertex& v = b->store[i];
    float inv = 1.0f / v.w;
    v.x *= inv;
    v.y *= inv;
    v.z = Clamp01(v.z * inv);
    v.w = inv;
  }
  b->header |= GXBatchProjected;
}

template <bool clamped>
void ViewportMap(GXBatch* b) {
  const float* vp = GXCurrent->viewport;
  for (int i = 0; i < b->vertexCount; ++i) {
    GXVertex& v = b->store[i];
    if constexpr (clamped) {
      v.x = Clamp01(v.x);
      v.y = Clamp01(v.y);
      v.z = Clamp01(v.z);
      v.w = Clamp01(v.w);
    }
    v.x = vp[6] * v.x + vp[8];
    v.y = vp[7] * v.y + vp[9];
  }
  b->header |= GXBatchViewport;
}

// Model meshes clamp x, y, z and w to 0..1 first; the other drawers do not.
void GXViewportVerticesClamped(GXBatch* b) { ViewportMap<true>(b); }
void GXViewportVertices(GXBatch* b) { ViewportMap<false>(b); }

// The fog factor of a vertex whose stored w is 1/w: an approximation of
// e^f by the bit patterns of e and 1.
float FogFactor(float storedW) {
  GXC* c = GXCurrent;
  float w = 1.0f / storedW;
  float f = -(c->fogDensity * w);
  if (c->fogMode == 3) f = -(f * f);
  return FromBits(GXRoundedBits(double(f) * 1076754560.0 + (1.0 - double(f)) * 1065353216.0));
}

void GXFogVertices(GXBatch* b) {
  GXC* c = GXCurrent;
  b->header |= GXBatchFogged;
  if (c->fogMode != 2 && c->fogMode != 3) return;
  GXLightSum* sums = GXLightSums();
  for (int i = 0; i < b->vertexCount; ++i) {
    GXVertex& v = b->store[i];
    float F = FogFactor(v.w);
    if (b->header & GXBatchPackedWords) {
      uint32_t s = v.specular;
      uint32_t word = uint32_t(Nearest255(255.0f * F)) << 24 |
                      uint32_t(Nearest255(F * float((s >> 16) & 255u))) << 16 |
                      uint32_t(Nearest255(F * float((s >> 8) & 255u))) << 8 | uint32_t(Nearest255(F * float(s & 255u)));
      v.specular = c->fogFactorInAlpha ? word : word & 0x00FFFFFFu;
    } else {
      GXLightSum& l = sums[i];
      l.specular[0] *= F;
      l.specular[1] *= F;
      l.specular[2] *= F;
      l.specular[3] = c->fogFactorInAlpha ? F : 0.0f;
    }
  }
}

void Unpack(GXBatch* b) {
  GXLightSum* sums = GXLightSums();
  for (int i = 0; i < b->vertexCount; ++i) GXUnpackVertexColours(&sums[i], &b->store[i]);
  b->header &= ~(GXBatchPacked);
}

void Pack(GXBatch* b) { GXPackVertexColours(&b->header, b->store, nullptr, b->vertexCount); }

// Texture residency and render state before primitives reach the back end.
void PrepareBackEnd() {
  GXC* c = GXCurrent;
  if (!c->appliedTexture || !c->currentTexture || c->currentTexture->serial != c->appliedTexture->serial)
    GXUpdateTextureResidency(0);
  if (c->stateDirty) {
    c->applyState(0);
    c->stateDirty = 0;
  }
}

float gxPlanes[GXBatchMaxIndices / 3 * 4];

// One batch of a mesh; lit selects the pre-coloured form.
template <typename V>
Result MeshBatch(const V* vertices, int vertexCount, const int16_t* indices, int indexCount, const float* planes,
                 int clip) {
  constexpr bool lit = sizeof(V) == sizeof(GXVertex);
  GXBatch* b = GXCurrentBatch();
  b->header = 0;
  if (!planes) {
    for (int i = 0; i < indexCount; ++i) {
      if (indices[i] < 0 || indices[i] >= vertexCount) {
        GXReport("vertex index %d outside the mesh's %d vertices", indices[i], vertexCount);
        return kRefused;
      }
    }
    if constexpr (lit) {
      GXLitMeshFacePlanes(gxPlanes, vertices, indices, indexCount);
    } else {
      GXMeshFacePlanes(gxPlanes, vertices, indices, indexCount);
    }
    planes = gxPlanes;
  }
  int left;
  if constexpr (lit) {
    left = GXCullLitMeshFaces(b, vertices, vertexCount, planes, indices, indexCount);
  } else {
    left = GXCullMeshFaces(b, vertices, vertexCount, planes, indices, indexCount);
  }
  if (left < 0) return kRefused;
  if (left == 0) return kDone;
  if constexpr (lit) {
    GXTransformVertices(b, vertices, clip);
  } else {
    GXTransformModelVertices(b, vertices, clip);
  }
  if (clip) {
    GXClassifyTriangles(b);
    if (b->indexCount == 0 && b->crossingCount == 0) return kDone;
  }
  if constexpr (!lit) {
    // Nothing to clip: the batch goes to pixels first and is lit after the
    // triangles that could not show have gone, only at the vertices left.
    // (Clipping interpolates the lighting, so a crossing batch is lit
    // before it.)
    if (b->crossingCount == 0) {
      GXProjectVertices(b);
      GXViewportVerticesClamped(b);
      if (GXCurrent->samplesKnown && GXDropTrianglesWithoutSamples(b, GXCurrent->sampleOffset) > 0) {
        if (b->indexCount == 0) return kDone;
        GXCompactBatch(b);
      }
      if (!GXLightVertices(&b->header, b->distinct, b->sourceCount, vertices)) return kRefused;
      GXFogVertices(b);
      Pack(b);
      GXFlushTriangles(&b->header, b->store, b->vertexCount, b->indices, b->indexCount);
      return kDone;
    }
  }
  if constexpr (lit) {
    Unpack(b);
  } else {
    if (!GXLightVertices(&b->header, b->distinct, b->sourceCount, vertices)) return kRefused;
  }
  if (clip) {
    GXClipTrianglesNearFar(b);
    if (b->full) return kSplit;
    GXProjectVertices(b);
    GXClipTrianglesScreen(b);
    if (b->full) return kSplit;
  } else {
    GXProjectVertices(b);
  }
  if constexpr (lit) {
    GXViewportVertices(b);
  } else {
    GXViewportVerticesClamped(b);
  }
  // Far models are mostly triangles smaller than a pixel: those that hold
  // none of the back end's sample points go no further.
  if (GXCurrent->samplesKnown) {
    GXDropTrianglesWithoutSamples(b, GXCurrent->sampleOffset);
    if (b->indexCount == 0) return kDone;
  }
  GXFogVertices(b);
  Pack(b);
  if (b->indexCount == 0) return kDone;
  GXFlushTriangles(&b->header, b->store, b->vertexCount, b->indices, b->indexCount);
  return kDone;
}

int16_t gxRun[GXDeferredMaxVertices + 4];

void ShellSort(GXDeferredTriangle* a, int n) {
  int g = 1;
  while (g <= n) g = 3 * g + 1;
  while (g > 2) {
    g /= 3;
    for (int i = g; i < n; ++i) {
      GXDeferredTriangle t = a[i];
      int j = i;
      while (j >= g && a[j - g].depth < t.depth) {
        a[j] = a[j - g];
        j -= g;
      }
      a[j] = t;
    }
  }
}

void AddDeferredBatch() {
  GXC* c = GXCurrent;
  GXDeferredBatch& e = c->deferred.batches[c->deferred.batchCount++];
  std::memcpy(e.state, c->state, sizeof e.state);
  e.texture = c->currentTexture;
}

void Queue(const GXVertex* vertices, const int16_t* indices, int count) {
  GXC* c = GXCurrent;
  GXDeferredList& d = c->deferred;
  if (d.batchCount > GXDeferredMaxBatches - 1 || d.triangleCount + count / 3 > GXDeferredMaxTriangles ||
      d.vertexCount + count > GXDeferredMaxVertices)
    GXFlushDeferred();
  AddDeferredBatch();
  for (int t = 0; t + 2 < count; t += 3) {
    // A batch larger than the list goes in parts, the list drawn in between.
    if (d.triangleCount >= GXDeferredMaxTriangles || d.vertexCount + 3 > GXDeferredMaxVertices) {
      GXFlushDeferred();
      AddDeferredBatch();
    }
    GXDeferredTriangle& tri = d.triangles[d.triangleCount++];
    tri.firstVertex = int16_t(d.vertexCount);
    tri.batch = int16_t(d.batchCount - 1);
    float depth = vertices[indices[t]].z;
    for (int k = 0; k < 3; ++k) {
      const GXVertex& v = vertices[indices[t + k]];
      d.vertices[d.vertexCount++] = v;
      if (v.z < depth) depth = v.z;
    }
    tri.depth = depth;
  }
}

}  // namespace

// ---- meshes ----------------------------------------------------------------

void GXDrawMesh(const K7DVertex* vertices, int vertexCount, const int16_t* indices, int indexCount,
                const float* planes, int clip) {
  static int64_t calls = 0, triangles = 0;
  calls += 1;
  triangles += indexCount / 3;
  GXC* c = GXCurrent;
  c->avgTrianglesPerMesh = int32_t(std::llround(double(triangles) / double(calls)));
  // Static geometry goes to the device where the back end can draw it as
  // the stages here would; the statistics overlay counts what these stages
  // cull and clip, so it keeps them.
  if (c->drawStaticMesh && c->drawMode == 1 && !(c->statsFlags & GXStatsOverlay) && GXDeviceMeshesEnabled() &&
      GXIsStaticMesh(vertices, vertexCount, indices, indexCount)) {
    PrepareBackEnd();
    if (c->drawStaticMesh(vertices, vertexCount, indices, indexCount, planes, clip)) {
      GXStatRingAdd(&c->statRings[2], indexCount / 3);
      return;
    }
  }
  DrawInPieces(indices, indexCount, 3, [&](const int16_t* part, int count, int first) {
    return MeshBatch(vertices, vertexCount, part, count, planes ? planes + first * 4 : nullptr, clip);
  });
}

void GXDrawLitMesh(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount,
                   const float* planes, int clip) {
  DrawInPieces(indices, indexCount, 3, [&](const int16_t* part, int count, int first) {
    return MeshBatch(vertices, vertexCount, part, count, planes ? planes + first * 4 : nullptr, clip);
  });
}

void GXLightMesh(GXVertex* out, const K7DVertex* vertices, int vertexCount, const int16_t* indices,
                 int indexCount) {
  DrawInPieces(indices, indexCount, 1, [&](const int16_t* part, int count, int) {
    GXBatch* b = GXCurrentBatch();
    b->header = 0;
    if (!GXBuildDistinct(b, part, count, vertexCount)) return kRefused;
    for (int i = 0; i < b->sourceCount; ++i) {
      const K7DVertex& s = vertices[b->distinct[i]];
      GXVertex& v = out[b->distinct[i]];
      v.x = s.x;
      v.y = s.y;
      v.z = s.z;
      v.w = s.w;
      v.u = s.u;
      v.v = s.v;
    }
    if (!GXLightVertices(&b->header, b->distinct, b->sourceCount, vertices)) return kRefused;
    GXPackVertexColours(&b->header, out, b->distinct, b->sourceCount);
    return kDone;
  });
}

void GXDrawVertexBuffer(int32_t header, const GXVertex* vertices, int vertexCount, const int16_t* indices,
                        int indexCount, int clip) {
  const int32_t ready = GXBatchColoursReady | GXBatchTexCoords;
  if ((header & ready) == ready && !clip) {
    // Nothing to do to the vertices: they go to the back end as they are.
    // A buffer within one batch whose indices are all in range (a run of
    // sprites) goes over whole, without cutting it into pieces.
    if (indices && vertexCount <= GXBatchMaxVertices && indexCount <= GXBatchMaxIndices) {
      bool inRange = true;
      for (int i = 0; i < indexCount; ++i) inRange &= indices[i] >= 0 && indices[i] < vertexCount;
      if (inRange) {
        int32_t h = header;
        if (indexCount >= 3) GXFlushTriangles(&h, vertices, vertexCount, indices, indexCount - indexCount % 3);
        return;
      }
    }
    DrawInPieces(indices, indexCount, 3, [&](const int16_t* part, int count, int) {
      for (int i = 0; i < count; ++i) {
        if (part[i] < 0 || part[i] >= vertexCount) {
          GXReport("vertex index %d outside the buffer's %d vertices", part[i], vertexCount);
          return kRefused;
        }
      }
      int32_t h = header;
      GXFlushTriangles(&h, vertices, vertexCount, part, count);
      return kDone;
    });
    return;
  }
  DrawInPieces(indices, indexCount, 3, [&](const int16_t* part, int count, int) {
    GXBatch* b = GXCurrentBatch();
    b->header = header;
    if (!GXBuildDistinct(b, part, count, vertexCount)) return kRefused;
    for (int i = 0; i < b->vertexCount; ++i) b->store[i] = vertices[b->distinct[i]];
    if (!(header & GXBatchColoursReady)) {
      Unpack(b);
      GXFogVertices(b);
      Pack(b);
    }
    if (!(header & GXBatchTexCoords)) {
      const GXMatrix& t = TextureMatrix();
      if (!IsIdentity(t)) TransformBatchTexCoords(b, t);
      b->header |= GXBatchTexCoords;
    }
    if (clip) {
      GXClipTriangles2D(b);
      if (b->full) return kSplit;
      if (b->indexCount == 0) return kDone;
    }
    GXFlushTriangles(&b->header, b->store, b->vertexCount, b->indices, b->indexCount);
    return kDone;
  });
}

// ---- hand-over and the deferred list ---------------------------------------

void GXFlushTriangles(int32_t* header, const GXVertex* vertices, int vertexCount, const int16_t* indices,
                      int indexCount) {
  GXC* c = GXCurrent;
  *header |= GXBatchDrawn;
  indexCount -= indexCount % 3;
  if (indexCount <= 0 || !vertices || !indices) return;
  if (c->drawMode == 1 || c->drawMode == 2) {
    for (int i = 0; i < indexCount; ++i) {
      if (indices[i] < 0 || indices[i] >= vertexCount) {
        GXReport("vertex index %d outside the batch's %d vertices, batch not drawn", indices[i], vertexCount);
        return;
      }
    }
  }
  if (c->drawMode == 1) {
    PrepareBackEnd();
    GXStatRingAdd(&c->statRings[2], indexCount / 3);
    c->drawTriangles(vertices, vertexCount, indices, indexCount);
  } else if (c->drawMode == 2) {
    Queue(vertices, indices, indexCount);
  }
}

void GXResetDeferred() {
  GXDeferredList& d = GXCurrent->deferred;
  d.batchCount = d.vertexCount = d.triangleCount = 0;
}

void GXFlushDeferred() {
  GXC* c = GXCurrent;
  GXDeferredList& d = c->deferred;
  if (d.triangleCount > 0) {
    GXPushState();
    GXPushClipControl();
    GXPushNullTexture();
    GXSetClipControl(1, 1);
    ShellSort(d.triangles, d.triangleCount);
    int batch = -1, run = 0;
    int32_t header = GXBatchPacked;
    for (int i = 0; i < d.triangleCount; ++i) {
      const GXDeferredTriangle& t = d.triangles[i];
      if (t.batch != batch) {
        if (run) GXFlushTriangles(&header, d.vertices, d.vertexCount, gxRun, run);
        run = 0;
        batch = t.batch;
        GXSetStateWords(d.batches[batch].state);
        GXReplaceTexture(d.batches[batch].texture);
      } else if (run > GXDeferredMaxVertices - 1) {
        GXFlushTriangles(&header, d.vertices, d.vertexCount, gxRun, run);
        run = 0;
      }
      gxRun[run++] = t.firstVertex;
      gxRun[run++] = int16_t(t.firstVertex + 1);
      gxRun[run++] = int16_t(t.firstVertex + 2);
    }
    if (run) GXFlushTriangles(&header, d.vertices, d.vertexCount, gxRun, run);
    GXPopClipControl();
    GXPopState();
    GXPopTexture();
  }
  GXResetDeferred();
}

// ---- lines and points --------------------------------------------------------

void GXDrawLines(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount, int clip) {
  DrawInPieces(indices, indexCount, 2, [&](const int16_t* part, int count, int) {
    GXBatch* b = GXCurrentBatch();
    b->header = GXBatchPacked;
    if (!GXBuildDistinct(b, part, count, vertexCount)) return kRefused;
    GXTransformVertices(b, vertices, clip);
    if (clip) {
      GXClassifyLines(b);
      GXClipLinesNearFar(b);
      if (b->full) return kSplit;
      GXProjectVertices(b);
      GXClipLinesScreen(b);
      if (b->full) return kSplit;
    } else {
      GXProjectVertices(b);
    }
    GXViewportVertices(b);
    GXFogVertices(b);
    if (GXCurrent->drawMode != 1 || b->indexCount == 0) return kDone;
    PrepareBackEnd();
    GXCurrent->drawLines(b->store, b->vertexCount, b->indices, b->indexCount);
    b->header |= GXBatchDrawn;
    return kDone;
  });
}

void GXDrawScreenLines(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount,
                       int clip) {
  DrawInPieces(indices, indexCount, 2, [&](const int16_t* part, int count, int) {
    GXBatch* b = GXCurrentBatch();
    b->header = 0;
    if (!GXBuildDistinct(b, part, count, vertexCount)) return kRefused;
    for (int i = 0; i < b->vertexCount; ++i) b->store[i] = vertices[b->distinct[i]];
    Unpack(b);
    GXFogVertices(b);
    Pack(b);
    if (clip) {
      GXClipLines2D(b);
      if (b->full) return kSplit;
      if (b->indexCount == 0) return kDone;
    }
    if (GXCurrent->drawMode != 1) return kDone;
    PrepareBackEnd();
    GXCurrent->drawLines(b->store, b->vertexCount, b->indices, b->indexCount);
    b->header |= GXBatchDrawn;
    return kDone;
  });
}

void GXDrawPoints(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount, int clip) {
  DrawInPieces(indices, indexCount, 1, [&](const int16_t* part, int count, int) {
    GXBatch* b = GXCurrentBatch();
    b->header = GXBatchPacked;
    if (!GXBuildDistinct(b, part, count, vertexCount)) return kRefused;
    // Each distinct point once.
    for (int i = 0; i < b->sourceCount; ++i) b->indices[i] = int16_t(i);
    b->indexCount = b->sourceCount;
    GXTransformVertices(b, vertices, clip);
    if (clip) GXClipPoints(b);
    if (b->indexCount == 0) return kDone;
    GXProjectVertices(b);
    GXViewportVertices(b);
    GXFogVertices(b);
    if (GXCurrent->drawMode != 1) return kDone;
    PrepareBackEnd();
    GXCurrent->drawPoints(b->store, b->vertexCount, b->indices, b->indexCount);
    b->header |= GXBatchDrawn;
    return kDone;
  });
}

// ---- 2D helpers ---------------------------------------------------------------

void GXDrawLine2D(uint32_t colour, int x0, int y0, int x1, int y1) {
  GXC* c = GXCurrent;
  float w = c->nearZ != 0.0f ? 1.0f / c->nearZ : 1.0f;
  GXVertex v[2] = {{float(x0), float(y0), 0.0f, w, colour, 0, 0.0f, 0.0f},
                   {float(x1), float(y1), 0.0f, w, colour, 0, 0.0f, 0.0f}};
  static const int16_t kLine[2] = {0, 1};
  GXPushNullTexture();
  GXDrawScreenLines(v, 2, kLine, 2, 1);
  GXPopTexture();
}

void GXFillRect(int x0, int y0, int x1, int y1, uint32_t colour) {
  GXC* c = GXCurrent;
  GXPushState();
  GXPushNullTexture();
  GXSetState(GXStateDepthWrite, 0);
  GXSetState(GXStateDepthCompare, 8);
  GXSetState(GXStateBlendMode, 2);
  const float* vp = c->viewport;
  auto clampX = [&](int x) { return x < vp[0] ? vp[0] : x > vp[2] ? vp[2] : float(x); };
  auto clampY = [&](int y) { return y < vp[1] ? vp[1] : y > vp[3] ? vp[3] : float(y); };
  float fx0 = clampX(x0), fx1 = clampX(x1), fy0 = clampY(y0), fy1 = clampY(y1);
  GXVertex v[4] = {{fx0, fy0, 1.0f, 1.0f, colour, 0, 0.0f, 0.0f},
                   {fx1, fy0, 1.0f, 1.0f, colour, 0, 0.0f, 0.0f},
                   {fx1, fy1, 1.0f, 1.0f, colour, 0, 0.0f, 0.0f},
                   {fx0, fy1, 1.0f, 1.0f, colour, 0, 0.0f, 0.0f}};
  static const int16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  // Packed colours that still go through fog and the gamma tables.
  GXDrawVertexBuffer(GXBatchPackedWords, v, 4, kQuad, 6, 0);
  GXPopTexture();
  GXPopState();
}

void GXDrawImage(int x0, int y0, int x1, int y1, int srcLeft, int srcTop, int srcRight, int srcBottom,
                 float alpha) {
  GXC* c = GXCurrent;
  const GXTexture* t = c->currentTexture;
  float W = t && t->width > 0 ? float(t->width) : 1.0f;
  float H = t && t->height > 0 ? float(t->height) : 1.0f;
  GXPushState();
  GXSetState(GXStateDepthWrite, 0);
  GXSetState(GXStateDepthCompare, 8);
  GXSetState(GXStateBlendMode, 2);
  uint32_t a = uint32_t(Nearest255(alpha * 255.0f));
  uint32_t colour = a << 24 | 0xFFFFFFu;
  float w = c->nearZ != 0.0f ? 1.0f / c->nearZ : 1.0f;
  float l = float(srcLeft) / W, r = float(srcRight) / W, tp = float(srcTop) / H, bt = float(srcBottom) / H;
  GXVertex v[4] = {{float(x0), float(y0), 0.0f, w, colour, 0, l, tp},
                   {float(x1), float(y0), 0.0f, w, colour, 0, r, tp},
                   {float(x1), float(y1), 0.0f, w, colour, 0, r, bt},
                   {float(x0), float(y1), 0.0f, w, colour, 0, l, bt}};
  static const int16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  GXDrawVertexBuffer(GXBatchPackedWords, v, 4, kQuad, 6, 1);
  GXPopState();
}
