/*
 * Takes an indexed batch of triangles, lines or points from source vertex numbers to index lists
 * that lie inside the view. A build step, with or without face culling, gives each used vertex a
 * place in the batch. Once the store and the outcodes are filled, classification splits the
 * triangles or lines into inside and crossing ones. Near and far cuts come first, in clip space,
 * and side cuts follow on projected coordinates; a separate 2D path cuts against the pixel
 * viewport. Cuts append new vertices to the store, and running out of room sets the batch's full
 * flag.
 */
#include "gx/GXClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gx/GXContext.h"

static int GXProjectedOutcode(const GXVertex* v);  // x, y in 0..1, ANDed with clipMask

namespace {

GXBatch gxBatch;

// Positions in the distinct list, by source vertex number. A stamp marks the
// entries of the current build, so the table is never cleared.
constexpr int kSourceLimit = 32768;
int32_t gxStamp[kSourceLimit];
int16_t gxPosition[kSourceLimit];
int32_t gxStampNow = 0;

uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

// Tests the sign bit instead of d < 0, so +0 is inside and -0 is outside. A difference of two
// equal coordinates gives +0, which keeps a vertex lying exactly on such a plane.
bool Outside(float d) { return std::signbit(d); }

// The rings used here are 3 for culled faces, 4 for triangles dropped as outside, and 5 for
// crossing triangles.
void AddToRing(int ring, int value) { GXStatRingAdd(&GXCurrent->statRings[ring], value); }

// Stamp 0 is not handed out, because in the zeroed table it marks an entry not used yet. When the
// counter reaches its limit the table is wiped and counting restarts at 1; without the wipe, old
// stamps could match new ones and yield stale positions.
int NewStamp() {
  if (++gxStampNow == 0x7FFFFFFF) {
    std::memset(gxStamp, 0, sizeof gxStamp);
    gxStampNow = 1;
  }
  return gxStampNow;
}

// ---- culling ------------------------------------------------------------

template <typename V>
const GXVec3& PositionOf(const V& v) {
  // Reads the coordinates in place, so x, y and z must be adjacent floats in that order in each
  // vertex type used here.
  return *reinterpret_cast<const GXVec3*>(&v.x);
}

// Carries the eye-space origin into model space, so faces can be tested against untransformed
// vertices. The matrix is refreshed first when its valid bit is clear.
GXVec3 EyeInModel() {
  GXC* c = GXCurrent;
  if (!(c->validProducts & GXValidEyeToModel)) GXUpdateEyeToModel();
  const GXVec4 origin{0, 0, 0, 1};
  GXVec4 e;
  GXTransformVec4(&e, &origin, c->eyeToModel);
  return GXVec3{e.x, e.y, e.z};
}

// Keeps the faces turned towards the eye and builds the batch from them. Each face has four floats
// in planes, in the order of the index list. Returns the number of triangles kept, or -1 on bad
// input. The kept list is static, so two calls must not overlap.
template <typename V>
int Cull(GXBatch* b, const V* vertices, int vertexCount, const float* planes, const int16_t* indices,
         int indexCount) {
  static int16_t kept[GXBatchMaxIndices];
  if (indexCount > GXBatchMaxIndices) {
    GXReport("batch of %d indices, more than %d", indexCount, GXBatchMaxIndices);
    return -1;
  }
  // All indices are checked before the first one addresses a vertex, and a failure here leaves the
  // batch untouched.
  for (int i = 0; i < indexCount; ++i) {
    if (indices[i] < 0 || indices[i] >= vertexCount) {
      GXReport("vertex index %d outside the mesh's %d vertices", indices[i], vertexCount);
      return -1;
    }
  }
  GXVec3 e = EyeInModel();
  bool twoSided = GXGetState(GXStateTwoSided) != 0;
  int keptCount = 0, culled = 0;
  for (int t = 0; t + 2 < indexCount; t += 3) {
    const GXVec3& a = PositionOf(vertices[indices[t]]);
    const float* n = planes + (t / 3) * 4;
    // Dot product of the face normal with the vector from a corner to the eye. Only its sign
    // matters, so the normal's length need not be exact.
    float d = (e.x - a.x) * n[0] + (e.y - a.y) * n[1] + (e.z - a.z) * n[2];
    // Two-sided drawing drops nothing: a face turned away has its last two corners swapped, so 4,
    // 5, 6 becomes 4, 6, 5 and its winding matches that of a facing one. Otherwise an edge-on
    // face, with d equal to 0, is culled.
    if (twoSided) {
      kept[keptCount] = indices[t];
      bool facing = d > 0.0f;
      kept[keptCount + 1] = facing ? indices[t + 1] : indices[t + 2];
      kept[keptCount + 2] = facing ? indices[t + 2] : indices[t + 1];
      keptCount += 3;
    } else if (d > 0.0f) {
      std::memcpy(&kept[keptCount], &indices[t], 3 * sizeof(int16_t));
      keptCount += 3;
    } else {
      ++culled;
    }
  }
  AddToRing(3, culled);
  if (!GXBuildDistinct(b, kept, keptCount, vertexCount)) return -1;
  b->header |= GXBatchCulled;
  return keptCount / 3;
}

// The normal is the cross product of the edges from the first corner to the second and to the
// third, so the winding decides its direction: corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
template <typename V>
void FacePlanes(float* planes, const V* vertices, const int16_t* indices, int indexCount, bool fast) {
  for (int t = 0; t + 2 < indexCount; t += 3) {
    const GXVec3& a = PositionOf(vertices[indices[t]]);
    const GXVec3& b = PositionOf(vertices[indices[t + 1]]);
    const GXVec3& c = PositionOf(vertices[indices[t + 2]]);
    GXVec3 ab{b.x - a.x, b.y - a.y, b.z - a.z}, ac{c.x - a.x, c.y - a.y, c.z - a.z};
    GXVec3 n{ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x};
    if (fast) {
      GXVecNormalizeFast(&n);
    } else {
      GXVecNormalize(&n);
    }
    float* p = planes + (t / 3) * 4;
    p[0] = n.x;
    p[1] = n.y;
    p[2] = n.z;
    // The plane's distance term stays 0, since culling measures from a corner of the face and
    // reads only the normal.
    p[3] = 0.0f;
  }
}

// ---- polygon clipping ---------------------------------------------------

enum Space { kClipSpace, kProjected, kPixels };

// Signed distance to a plane, positive inside.
float Distance(const GXVertex& v, int plane, Space space) {
  const float* vp = GXCurrent->viewport;
  switch (space) {
    case kClipSpace: return plane == GXOutNear ? v.z : v.w - v.z;
    case kProjected:
      switch (plane) {
        case GXOutLeft: return v.x;
        case GXOutRight: return 1.0f - v.x;
        case GXOutBottom: return v.y;
        default: return 1.0f - v.y;
      }
    case kPixels:
      switch (plane) {
        case GXOutLeft: return v.x - vp[0];
        case GXOutRight: return vp[2] - v.x;
        case GXOutTop: return v.y - vp[1];
        default: return vp[3] - v.y;
      }
  }
  return 0.0f;
}

int CodeOf(const GXVertex& v, Space space) {
  switch (space) {
    case kClipSpace: return GXOutcode(&v);
    case kProjected: return GXProjectedOutcode(&v);
    case kPixels: return GXOutcode2D(&v);
  }
  return 0;
}

// True for infinities, NaNs and magnitudes from 2^127 up, as only the top seven exponent bits are
// compared.
bool Huge(float f) { return (Bits(f) & 0x7F000000u) == 0x7F000000u; }

// Makes the vertex where the edge from the inside vertex i to the outside
// vertex o crosses the plane. Returns its store position, -1 for a degenerate
// polygon, -2 when the store is full.
int Intersect(GXBatch* b, int i, int o, int plane, Space space) {
  const GXVertex& vi = b->store[i];
  const GXVertex& vo = b->store[o];
  float di = Distance(vi, plane, space), dO = Distance(vo, plane, space);
  // The fraction of the way from the inside to the outside vertex: distances 1 and -3 give 1 / 4 =
  // 0.25.
  float t = di / (di - dO);
  float s = t;
  // After projection, texture coordinates and colours no longer change evenly along the edge, so
  // their fraction is weighted by the w of both ends, which the formula takes as a reciprocal
  // depth. With t = 0.5, an inside w of 1 and an outside w of 0.25, s is 0.125 / 0.625 = 0.2.
  if (space != kClipSpace) s = t * vo.w / ((1.0f - t) * vi.w + t * vo.w);
  // Tested before a slot is taken, so a degenerate cut adds no vertex to the store.
  if (Huge(t) || Huge(s)) return -1;
  if (b->vertexCount >= GXBatchMaxVertices) return -2;
  int n = b->vertexCount++;
  if (b->header & GXBatchPackedWords) {
    GXLerpPackedVertex(b, n, i, t, s, o);
  } else {
    GXLerpLitVertex(b, n, i, t, s, o);
  }
  if (space == kPixels) {
    // The cut coordinate lies exactly on the boundary.
    const float* vp = GXCurrent->viewport;
    GXVertex& v = b->store[n];
    if (plane == GXOutLeft) v.x = vp[0];
    if (plane == GXOutRight) v.x = vp[2];
    if (plane == GXOutTop) v.y = vp[1];
    if (plane == GXOutBottom) v.y = vp[3];
  }
  // The new vertex needs a code of its own, because the 2D pass checks the codes of its output.
  b->outcode[n] = uint8_t(CodeOf(b->store[n], space));
  return n;
}

// One Sutherland-Hodgman pass. Returns the new vertex count, or -1 when the
// polygon must be dropped.
int ClipPolygon(GXBatch* b, const int16_t* in, int n, int16_t* out, int plane, Space space) {
  int m = 0;
  // Walks the closed outline edge by edge, keeping inside vertices and adding one at each
  // crossing. A triangle with one corner outside becomes a quad, and one with two corners outside
  // stays a triangle.
  for (int k = 0; k < n; ++k) {
    int p = in[k], q = in[(k + 1) % n];
    bool pIn = !Outside(Distance(b->store[p], plane, space));
    bool qIn = !Outside(Distance(b->store[q], plane, space));
    if (pIn) out[m++] = int16_t(p);
    if (pIn != qIn) {
      // The inside vertex goes first whichever way the edge runs, so two triangles sharing an edge
      // compute the same cut point and no crack opens between them.
      int v = pIn ? Intersect(b, p, q, plane, space) : Intersect(b, q, p, plane, space);
      if (v == -1) {
        GXReport("bad polygon in clip");
        return -1;
      }
      if (v == -2) {
        b->full = 1;  // the drawer draws the batch again in halves
        return -1;
      }
      out[m++] = int16_t(v);
    }
  }
  return m;
}

// Writes the fan of a polygon to a list; false when the list is full.
bool EmitFan(GXBatch* b, const int16_t* poly, int n, int16_t* list, int32_t* count) {
  if (n < 3) return true;
  // Room for the whole fan is checked up front, so no partial polygon is written. Five vertices
  // make three triangles: 0 1 2, 0 2 3 and 0 3 4.
  if (*count + 3 * (n - 2) > GXBatchMaxIndices) {
    b->full = 1;
    return false;
  }
  for (int k = 1; k + 1 < n; ++k) {
    list[(*count)++] = poly[0];
    list[(*count)++] = poly[k];
    list[(*count)++] = poly[k + 1];
  }
  return true;
}

// A polygon has at most 3 + one vertex per plane.
constexpr int kMaxPolygon = 16;

// Clips a triangle against the planes of mask in the order given; returns the
// vertex count of the result in poly (0 when dropped or clipped away).
int ClipTriangle(GXBatch* b, const int16_t* tri, int16_t* poly, int mask, const int* order, int planes,
                 Space space) {
  int16_t work[kMaxPolygon];
  int n = 3;
  std::memcpy(poly, tri, 3 * sizeof(int16_t));
  for (int k = 0; k < planes && n >= 3; ++k) {
    // The mask is the union of the original corners' codes. Cut vertices lie between existing
    // ones, so a plane that no corner was outside of needs no pass.
    if (!(mask & order[k])) continue;
    n = ClipPolygon(b, poly, n, work, order[k], space);
    if (n < 0) return 0;
    std::memcpy(poly, work, n * sizeof(int16_t));
  }
  return n >= 3 ? n : 0;
}

// Clips a segment; returns false when nothing is left.
bool ClipSegment(GXBatch* b, int16_t* seg, int mask, const int* order, int planes, Space space) {
  for (int k = 0; k < planes; ++k) {
    if (!(mask & order[k])) continue;
    bool aIn = !Outside(Distance(b->store[seg[0]], order[k], space));
    bool bIn = !Outside(Distance(b->store[seg[1]], order[k], space));
    if (!aIn && !bIn) return false;
    if (aIn && bIn) continue;
    int inside = aIn ? 0 : 1;
    int v = Intersect(b, seg[inside], seg[1 - inside], order[k], space);
    if (v == -1) {
      GXReport("bad polygon in clip");
      return false;
    }
    if (v == -2) {
      b->full = 1;
      return false;
    }
    // The cut point replaces the outside end in the caller's pair, and later planes then test the
    // shortened segment.
    seg[1 - inside] = int16_t(v);
  }
  return true;
}

const int kNearFar[2] = {GXOutNear, GXOutFar};
const int kScreen[4] = {GXOutLeft, GXOutRight, GXOutTop, GXOutBottom};
const int kPixelOrder[4] = {GXOutLeft, GXOutRight, GXOutTop, GXOutBottom};

// Reorders the store so that the vertices of list a come first, then those of
// list b, and rewrites both lists. Vertices referenced by neither go.
void Rebuild(GXBatch* b, int16_t* a, int aCount, int16_t* c, int cCount) {
  // The new order is assembled in these static buffers and copied back at the end, since moving
  // vertices within the store would overwrite ones still to be read. Calls must therefore not
  // overlap.
  static int16_t map[GXBatchMaxVertices];
  static GXVertex store[GXBatchMaxVertices];
  static uint8_t codes[GXBatchMaxVertices];
  static int16_t distinct[GXBatchMaxVertices];
  static GXLightSum sums[GXBatchMaxVertices];
  GXLightSum* live = GXLightSums();
  for (int i = 0; i < b->vertexCount; ++i) map[i] = -1;
  int n = 0;
  auto visit = [&](int16_t* list, int count) {
    for (int i = 0; i < count; ++i) {
      int v = list[i];
      // The first use of a vertex gives it the next free place, and later uses reuse it: a list of
      // 5, 2, 5 becomes 0, 1, 0.
      if (map[v] < 0) {
        map[v] = int16_t(n);
        store[n] = b->store[v];
        codes[n] = b->outcode[v];
        // Vertices at or beyond sourceCount were made by clipping and have no source number, which
        // -1 records.
        distinct[n] = v < b->sourceCount ? b->distinct[v] : int16_t(-1);
        sums[n] = live[v];
        ++n;
      }
      list[i] = map[v];
    }
  };
  visit(a, aCount);
  visit(c, cCount);
  std::memcpy(b->store, store, n * sizeof(GXVertex));
  std::memcpy(b->outcode, codes, n);
  std::memcpy(b->distinct, distinct, n * sizeof(int16_t));
  std::memcpy(live, sums, n * sizeof(GXLightSum));
  b->vertexCount = b->sourceCount = n;
}

}  // namespace

// There is a single shared batch, so building a new one overwrites the last. It has static storage
// and must not be freed.
GXBatch* GXCurrentBatch() { return &gxBatch; }

// Numbers the used vertices in order of first use: indices 7, 3, 7, 9 give distinct 7, 3, 9 and
// batch indices 0, 1, 0, 2. The counts are zeroed first and set only at the end, so a failure
// returns 0 and leaves an empty batch. The vertex store is not filled here.
int GXBuildDistinct(GXBatch* b, const int16_t* indices, int count, int vertexCount) {
  b->vertexCount = b->sourceCount = 0;
  b->indexCount = b->crossingCount = b->screenCount = 0;
  b->full = 0;
  if (count > GXBatchMaxIndices) {
    GXReport("batch of %d indices, more than %d", count, GXBatchMaxIndices);
    return 0;
  }
  if (vertexCount > kSourceLimit) vertexCount = kSourceLimit;
  int stamp = NewStamp();
  int n = 0;
  for (int i = 0; i < count; ++i) {
    int v = indices[i];
    if (v < 0 || v >= vertexCount) {
      GXReport("vertex index %d outside the batch's %d vertices", v, vertexCount);
      return 0;
    }
    if (gxStamp[v] != stamp) {
      if (n >= GXBatchMaxVertices) {
        GXReport("batch of more than %d distinct vertices", GXBatchMaxVertices);
        return 0;
      }
      gxStamp[v] = stamp;
      gxPosition[v] = int16_t(n);
      b->distinct[n++] = int16_t(v);
    }
    b->indices[i] = gxPosition[v];
  }
  b->vertexCount = b->sourceCount = n;
  b->indexCount = count;
  return 1;
}

void GXMeshFacePlanes(float* planes, const K7DVertex* vertices, const int16_t* indices, int indexCount) {
  FacePlanes(planes, vertices, indices, indexCount, true);
}

void GXLitMeshFacePlanes(float* planes, const GXVertex* vertices, const int16_t* indices, int indexCount) {
  FacePlanes(planes, vertices, indices, indexCount, false);
}

int GXCullMeshFaces(GXBatch* b, const K7DVertex* vertices, int vertexCount, const float* planes,
                    const int16_t* indices, int indexCount) {
  return Cull(b, vertices, vertexCount, planes, indices, indexCount);
}

int GXCullLitMeshFaces(GXBatch* b, const GXVertex* vertices, int vertexCount, const float* planes,
                       const int16_t* indices, int indexCount) {
  return Cull(b, vertices, vertexCount, planes, indices, indexCount);
}

// Inside means x, y and z each from 0 to w: with w = 2, an x of 3 sets the right bit. Planes
// missing from clipMask set no bit, so the later passes do not cut against them.
int GXOutcode(const GXVertex* v) {
  int code = 0;
  if (Outside(v->x)) code |= GXOutLeft;
  if (Outside(v->w - v->x)) code |= GXOutRight;
  if (Outside(v->y)) code |= GXOutBottom;
  if (Outside(v->w - v->y)) code |= GXOutTop;
  if (Outside(v->z)) code |= GXOutNear;
  if (Outside(v->w - v->z)) code |= GXOutFar;
  return code & GXCurrent->clipMask;
}

int GXProjectedOutcode(const GXVertex* v) {
  int code = 0;
  if (Outside(v->x)) code |= GXOutLeft;
  if (Outside(1.0f - v->x)) code |= GXOutRight;
  if (Outside(v->y)) code |= GXOutBottom;
  if (Outside(1.0f - v->y)) code |= GXOutTop;
  return code & GXCurrent->clipMask;
}

// Unlike the other two codes this one ignores clipMask. Coordinates on the boundary count as
// inside, and so do NaNs, which fail each comparison.
int GXOutcode2D(const GXVertex* v) {
  const float* vp = GXCurrent->viewport;
  int code = 0;
  if (v->x < vp[0]) code |= GXOutLeft;
  if (v->x > vp[2]) code |= GXOutRight;
  if (v->y > vp[3]) code |= GXOutBottom;
  if (v->y < vp[1]) code |= GXOutTop;
  return code;
}

// Needs the outcodes of all vertices in the store. Rings 4 and 5 get one entry per call on both
// paths.
void GXClassifyTriangles(GXBatch* b) {
  int inside = 0, crossing = 0, dropped = 0;
  b->crossingCount = 0;
  // A batch with every vertex inside keeps its triangles and its store as
  // they are: the store already holds exactly the vertices of its index list
  // in order of first use, which is what the rebuild below would make.
  uint8_t any = 0;
  for (int i = 0; i < b->vertexCount; ++i) any |= b->outcode[i];
  if (any == 0 && b->vertexCount == b->sourceCount) {
    b->indexCount -= b->indexCount % 3;
    AddToRing(4, 0);
    AddToRing(5, 0);
    b->header |= GXBatchClassified;
    return;
  }
  for (int t = 0; t + 2 < b->indexCount; t += 3) {
    const int16_t* tri = &b->indices[t];
    int a = b->outcode[tri[0]], c1 = b->outcode[tri[1]], c2 = b->outcode[tri[2]];
    // No bits at all means wholly inside. A bit common to all three corners means wholly beyond
    // one plane, so the triangle goes. Codes such as left, right and top share nothing and count
    // as crossing, even if clipping later finds nothing visible.
    if ((a | c1 | c2) == 0) {
      // Compacts in place: inside never exceeds the number of triangles already read, so unread
      // ones are not overwritten.
      std::memmove(&b->indices[inside * 3], tri, 3 * sizeof(int16_t));
      ++inside;
    } else if ((a & c1 & c2) == 0) {
      std::memcpy(&b->crossing[crossing * 3], tri, 3 * sizeof(int16_t));
      ++crossing;
    } else {
      ++dropped;
    }
  }
  b->indexCount = inside * 3;
  b->crossingCount = crossing * 3;
  AddToRing(4, dropped);
  AddToRing(5, crossing);
  Rebuild(b, b->indices, b->indexCount, b->crossing, b->crossingCount);
  b->header |= GXBatchClassified;
}

void GXClassifyLines(GXBatch* b) {
  int inside = 0, crossing = 0;
  b->crossingCount = 0;
  for (int l = 0; l + 1 < b->indexCount; l += 2) {
    const int16_t* seg = &b->indices[l];
    int a = b->outcode[seg[0]], c = b->outcode[seg[1]];
    if ((a | c) == 0) {
      std::memmove(&b->indices[inside * 2], seg, 2 * sizeof(int16_t));
      ++inside;
    } else if ((a & c) == 0) {
      std::memcpy(&b->crossing[crossing * 2], seg, 2 * sizeof(int16_t));
      ++crossing;
    }
  }
  b->indexCount = inside * 2;
  b->crossingCount = crossing * 2;
  Rebuild(b, b->indices, b->indexCount, b->crossing, b->crossingCount);
  b->header |= GXBatchClassified;
}

namespace {

// No sample k + offset lies within [lo, hi] widened by the margin. The
// whole part by conversion after an offset, which keeps it inline (floor is
// a library call on the baseline target); callers keep lo above -4096.
inline bool NoSampleWithin(float lo, float hi, float offset) {
  // The margin absorbs rounding. Near 65536 neighbouring floats are 1/128 apart, so the additions
  // below move a bound by much less than 1/16.
  constexpr float kMargin = 1.0f / 16.0f;
  const float a = lo - kMargin - offset, c = hi + kMargin - offset;
  const int below = int(c + 4096.0f) - 4096;  // the largest whole number <= c
  // With offset 0.5 and a span of 10.6 to 11.4, a is 10.0375, c is 10.9625 and below is 10. As 10
  // < a, neither the sample at 10.5 nor the one at 11.5 is touched.
  return float(below) < a;
}

}  // namespace

// Removes vertices that the index list no longer uses, for instance after triangles were dropped.
// The crossing list is passed as empty and not renumbered, so it must hold nothing still needed.
void GXCompactBatch(GXBatch* b) { Rebuild(b, b->indices, b->indexCount, b->crossing, 0); }

// Compares the bounding box with the sample positions on each axis, so a thin slanted triangle
// that misses all samples may still be kept. Only the index list shrinks; the store keeps its
// vertices. Returns the number dropped.
int GXDropTrianglesWithoutSamples(GXBatch* b, const float offset[2]) {
  const float ox = offset[0], oy = offset[1];
  int kept = 0;
  const int count = b->indexCount - b->indexCount % 3;
  for (int t = 0; t < count; t += 3) {
    const int16_t* tri = &b->indices[t];
    const GXVertex &p = b->store[tri[0]], &q = b->store[tri[1]], &r = b->store[tri[2]];
    // Only corners well inside the range the test is exact for, and never a
    // NaN (which fails these comparisons): any other triangle is kept.
    auto bounded = [](const GXVertex& v) { return v.x > -2048.0f && v.x < 65536.0f && v.y > -2048.0f && v.y < 65536.0f; };
    if (bounded(p) && bounded(q) && bounded(r)) {
      const float x0 = std::min(p.x, std::min(q.x, r.x)), x1 = std::max(p.x, std::max(q.x, r.x));
      const float y0 = std::min(p.y, std::min(q.y, r.y)), y1 = std::max(p.y, std::max(q.y, r.y));
      if (NoSampleWithin(x0, x1, ox) || NoSampleWithin(y0, y1, oy)) continue;
    }
    if (kept != t) std::memmove(&b->indices[kept], tri, 3 * sizeof(int16_t));
    kept += 3;
  }
  const int dropped = (count - kept) / 3;
  b->indexCount = kept;
  return dropped;
}

// Appends to the inside list that classification left in indices, so it must run after it.
void GXClipTrianglesNearFar(GXBatch* b) {
  b->screenCount = 0;
  for (int t = 0; t + 2 < b->crossingCount; t += 3) {
    const int16_t* tri = &b->crossing[t];
    int any = b->outcode[tri[0]] | b->outcode[tri[1]] | b->outcode[tri[2]];
    int16_t poly[kMaxPolygon];
    int n = ClipTriangle(b, tri, poly, any, kNearFar, 2, kClipSpace);
    // Triangles that touched a side plane wait in the screen list until the vertices are
    // projected; the others are finished now.
    if (any & (GXOutLeft | GXOutRight | GXOutBottom | GXOutTop)) {
      EmitFan(b, poly, n, b->screen, &b->screenCount);
    } else {
      EmitFan(b, poly, n, b->indices, &b->indexCount);
    }
  }
  b->crossingCount = 0;
  b->header |= GXBatchClippedNearFar;
}

void GXClipTrianglesScreen(GXBatch* b) {
  // Nothing left crossing a side of the view: the codes are not needed.
  if (b->screenCount == 0) {
    b->header |= GXBatchClippedScreen;
    return;
  }
  // The stored codes date from clip space, so they are recomputed from the projected x and y,
  // which also covers vertices added by the near and far cuts.
  for (int i = 0; i < b->vertexCount; ++i) b->outcode[i] = uint8_t(GXProjectedOutcode(&b->store[i]));
  for (int t = 0; t + 2 < b->screenCount; t += 3) {
    const int16_t* tri = &b->screen[t];
    int any = b->outcode[tri[0]] | b->outcode[tri[1]] | b->outcode[tri[2]];
    int all = b->outcode[tri[0]] & b->outcode[tri[1]] & b->outcode[tri[2]];
    if (all) continue;
    int16_t poly[kMaxPolygon];
    int n = ClipTriangle(b, tri, poly, any, kScreen, 4, kProjected);
    EmitFan(b, poly, n, b->indices, &b->indexCount);
  }
  b->screenCount = 0;
  b->header |= GXBatchClippedScreen;
}

// Works on pixel positions in one pass, with no near or far cut, and computes the outcodes itself.
void GXClipTriangles2D(GXBatch* b) {
  int all = 0xFF;
  for (int i = 0; i < b->vertexCount; ++i) {
    b->outcode[i] = uint8_t(GXOutcode2D(&b->store[i]));
    all &= b->outcode[i];
  }
  b->header |= GXBatchClippedScreen;
  // A bit left in all means that the whole batch lies beyond one side of the viewport.
  if (b->vertexCount == 0 || all) {
    b->indexCount = 0;
    return;
  }
  // The input list moves to the crossing list; the output is built afresh.
  std::memcpy(b->crossing, b->indices, b->indexCount * sizeof(int16_t));
  int count = b->indexCount;
  b->indexCount = 0;
  bool reported = false;
  for (int t = 0; t + 2 < count; t += 3) {
    const int16_t* tri = &b->crossing[t];
    int any = b->outcode[tri[0]] | b->outcode[tri[1]] | b->outcode[tri[2]];
    if (b->outcode[tri[0]] & b->outcode[tri[1]] & b->outcode[tri[2]]) continue;
    int16_t poly[kMaxPolygon];
    int n = ClipTriangle(b, tri, poly, any, kPixelOrder, 4, kPixels);
    int start = b->indexCount;
    EmitFan(b, poly, n, b->indices, &b->indexCount);
    for (int i = start; i < b->indexCount && !reported; ++i) {
      if (b->outcode[b->indices[i]]) {
        GXReport("bad 2d clip occurred...");
        reported = true;
      }
    }
  }
}

void GXClipLinesNearFar(GXBatch* b) {
  b->screenCount = 0;
  for (int l = 0; l + 1 < b->crossingCount; l += 2) {
    // A copy, because clipping rewrites the pair in place.
    int16_t seg[2] = {b->crossing[l], b->crossing[l + 1]};
    int any = b->outcode[seg[0]] | b->outcode[seg[1]];
    if (!ClipSegment(b, seg, any, kNearFar, 2, kClipSpace)) continue;
    bool screen = any & (GXOutLeft | GXOutRight | GXOutBottom | GXOutTop);
    int16_t* list = screen ? b->screen : b->indices;
    int32_t* count = screen ? &b->screenCount : &b->indexCount;
    if (*count + 2 > GXBatchMaxIndices) {
      b->full = 1;
      continue;
    }
    list[(*count)++] = seg[0];
    list[(*count)++] = seg[1];
  }
  b->crossingCount = 0;
  b->header |= GXBatchClippedNearFar;
}

void GXClipLinesScreen(GXBatch* b) {
  for (int i = 0; i < b->vertexCount; ++i) b->outcode[i] = uint8_t(GXProjectedOutcode(&b->store[i]));
  for (int l = 0; l + 1 < b->screenCount; l += 2) {
    int16_t seg[2] = {b->screen[l], b->screen[l + 1]};
    int any = b->outcode[seg[0]] | b->outcode[seg[1]];
    if (b->outcode[seg[0]] & b->outcode[seg[1]]) continue;
    if (!ClipSegment(b, seg, any, kScreen, 4, kProjected)) continue;
    if (b->indexCount + 2 > GXBatchMaxIndices) {
      b->full = 1;
      continue;
    }
    b->indices[b->indexCount++] = seg[0];
    b->indices[b->indexCount++] = seg[1];
  }
  b->screenCount = 0;
  b->header |= GXBatchClippedScreen;
}

void GXClipLines2D(GXBatch* b) {
  for (int i = 0; i < b->vertexCount; ++i) b->outcode[i] = uint8_t(GXOutcode2D(&b->store[i]));
  std::memcpy(b->crossing, b->indices, b->indexCount * sizeof(int16_t));
  int count = b->indexCount;
  b->indexCount = 0;
  for (int l = 0; l + 1 < count; l += 2) {
    int16_t seg[2] = {b->crossing[l], b->crossing[l + 1]};
    int any = b->outcode[seg[0]] | b->outcode[seg[1]];
    if (b->outcode[seg[0]] & b->outcode[seg[1]]) continue;
    if (!ClipSegment(b, seg, any, kPixelOrder, 4, kPixels)) continue;
    // No room check is needed, as each input line yields at most one output line.
    b->indices[b->indexCount++] = seg[0];
    b->indices[b->indexCount++] = seg[1];
  }
  b->header |= GXBatchClippedScreen;
}

// A point cannot be cut, so any outcode bit removes it. Its vertex stays in the store.
void GXClipPoints(GXBatch* b) {
  int kept = 0;
  for (int i = 0; i < b->indexCount; ++i) {
    if (b->outcode[b->indices[i]] == 0) b->indices[kept++] = b->indices[i];
  }
  b->indexCount = kept;
  b->header |= GXBatchClassified;
}

// Blends two packed words byte by byte: 0 and 255 at s = 0.5 give 127.5, rounded to 128. Clamping
// keeps a channel from spilling into its neighbour, and a NaN becomes 0.
static uint32_t LerpWord(uint32_t a, uint32_t b, float s) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    float fa = float((a >> shift) & 255u) / 255.0f, fb = float((b >> shift) & 255u) / 255.0f;
    float f = (fa + (fb - fa) * s) * 255.0f;
    long n = std::isnan(f) ? 0 : std::lround(f < 0.0f ? 0.0f : f > 255.0f ? 255.0f : f);
    out |= uint32_t(n) << shift;
  }
  return out;
}

// Position and w follow t, while texture coordinates follow s. The two fractions are equal in clip
// space and differ after projection.
static void LerpPosition(GXVertex& out, const GXVertex& a, const GXVertex& b, float t, float s) {
  out.x = a.x + (b.x - a.x) * t;
  out.y = a.y + (b.y - a.y) * t;
  out.z = a.z + (b.z - a.z) * t;
  out.w = a.w + (b.w - a.w) * t;
  out.u = a.u + (b.u - a.u) * s;
  out.v = a.v + (b.v - a.v) * s;
}

void GXLerpPackedVertex(GXBatch* b, int out, int from, float t, float s, int to) {
  // Both ends are copied before the output is written, so out may name the same slot as either of
  // them.
  const GXVertex a = b->store[from], c = b->store[to];
  GXVertex& o = b->store[out];
  LerpPosition(o, a, c, t, s);
  o.colour = LerpWord(a.colour, c.colour, s);
  o.specular = LerpWord(a.specular, c.specular, s);
}

void GXLerpLitVertex(GXBatch* b, int out, int from, float t, float s, int to) {
  const GXVertex a = b->store[from], c = b->store[to];
  GXVertex& o = b->store[out];
  LerpPosition(o, a, c, t, s);
  // The colour words stay zero here; the interpolated light sums carry the lighting of the new
  // vertex.
  o.colour = o.specular = 0;
  GXLightSum* sums = GXLightSums();
  const GXLightSum sa = sums[from], sc = sums[to];
  GXLightSum& so = sums[out];
  for (int k = 0; k < 4; ++k) {
    // Diffuse is clamped before blending, so a cut follows the saturated corner values: 3 and 0 at
    // s = 0.5 give 0.5, where unclamped sums would give 1.5. Specular is blended unclamped.
    float da = sa.diffuse[k] < 0.0f ? 0.0f : sa.diffuse[k] > 1.0f ? 1.0f : sa.diffuse[k];
    float dc = sc.diffuse[k] < 0.0f ? 0.0f : sc.diffuse[k] > 1.0f ? 1.0f : sc.diffuse[k];
    so.diffuse[k] = da + (dc - da) * s;
    so.specular[k] = sa.specular[k] + (sc.specular[k] - sa.specular[k]) * s;
  }
}
