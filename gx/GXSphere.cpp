// Geodesic spheres: each face of the icosahedron is split into four, the new
// corners pushed out onto the unit sphere, n times over; shared corners are
// merged so each mesh is an indexed list of 40-byte model vertices.
#include "gx/GXSphere.h"

#include <cmath>

#include "gx/GXContext.h"
#include "gx/GXDraw.h"
#include "gx/GXMath.h"
#include "gx/GXState.h"
#include "gx/GXStats.h"
#include "gx/GXTexture.h"

// Meshes as built, in model space. gxLitSpheres holds the matching lit vertices: entry i of mesh n
// there belongs to entry i of gxSpheres[n].vertices, so both share one index list.
static GXSphereMesh gxSpheres[GXSphereMeshCount];
static GXVertex gxLitSpheres[GXSphereMeshCount][GXSphereMaxVertices];

namespace {

struct P3 {
  float x, y, z;
};

// Adds the two points and scales the sum to length 1, which gives the middle of the arc between
// them. Opposite points sum to zero; that sum is returned as it is to avoid a division by zero.
P3 Normalized(P3 a, P3 b) {
  P3 s{a.x + b.x, a.y + b.y, a.z + b.z};
  float l = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
  return l > 0 ? P3{s.x / l, s.y / l, s.z / l} : s;
}

// Appends one corner by a linear search for a vertex already at that place, adding a new vertex
// only when none is found. Merging works because two faces sharing an edge compute its middle from
// the same two ends, and the sum does not depend on their order. The finest mesh needs 20 * 16 * 3
// = 960 indices, well inside both limits.
void AddPoint(GXSphereMesh& m, P3 p) {
  if (m.indexCount >= GXSphereMaxIndices) return;
  for (int i = 0; i < m.vertexCount; ++i) {
    const K7DVertex& v = m.vertices[i];
    float dx = v.x - p.x, dy = v.y - p.y, dz = v.z - p.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 1e-7f) {
      m.indices[m.indexCount++] = int16_t(i);
      return;
    }
  }
  if (m.vertexCount >= GXSphereMaxVertices) return;
  // On a unit sphere around the origin the position is also the outward normal, so the point is
  // written twice. The last pair maps x and y from -1..1 to 0..1.
  m.vertices[m.vertexCount] = K7DVertex{p.x, p.y, p.z, 1.0f, p.x, p.y, p.z, 0.0f, (p.x + 1) / 2, (p.y + 1) / 2};
  m.indices[m.indexCount++] = int16_t(m.vertexCount++);
}

// Splits a triangle at its edge middles into three corner triangles and a central one, and emits
// corners at depth 0, so depth d yields 4^d triangles. The corner order of the four calls keeps
// the turning direction of p0, p1, p2; swapping two arguments would turn that part inside out.
void Subdivide(GXSphereMesh& m, P3 p0, P3 p1, P3 p2, int depth) {
  if (depth <= 0) {
    AddPoint(m, p0);
    AddPoint(m, p1);
    AddPoint(m, p2);
    return;
  }
  P3 m01 = Normalized(p0, p1), m21 = Normalized(p2, p1), m02 = Normalized(p0, p2);
  Subdivide(m, p0, m01, m02, depth - 1);
  Subdivide(m, p1, m21, m01, depth - 1);
  Subdivide(m, p2, m02, m21, depth - 1);
  Subdivide(m, m01, m21, m02, depth - 1);
}

}  // namespace

void GXBuildSphereMeshes() {
  // a * a + b * b is 1, so the twelve base corners already lie on the unit sphere and need no
  // scaling.
  const float a = 0.5257311f, b = 0.8506508f;
  static const P3 kBase[12] = {{-a, 0, b}, {a, 0, b}, {-a, 0, -b}, {a, 0, -b}, {0, b, a},  {0, b, -a},
                               {0, -b, a}, {0, -b, -a}, {b, a, 0}, {-b, a, 0}, {b, -a, 0}, {-b, -a, 0}};
  static const int kFaces[20][3] = {{0, 1, 4},  {0, 4, 9},  {9, 4, 5},  {4, 8, 5},  {4, 1, 8},
                                    {8, 1, 10}, {8, 10, 3}, {5, 8, 3},  {5, 3, 2},  {2, 3, 7},
                                    {7, 3, 10}, {7, 10, 6}, {7, 6, 11}, {11, 6, 0}, {0, 6, 1},
                                    {6, 10, 1}, {9, 11, 0}, {9, 2, 11}, {9, 5, 2},  {7, 11, 2}};
  // The mesh number is also the depth: 0, 1 and 2 give 20, 80 and 320 triangles over 12, 42 and
  // 162 merged vertices.
  for (int n = 0; n < GXSphereMeshCount; ++n) {
    GXSphereMesh& m = gxSpheres[n];
    // AddPoint appends, so the counts must start at zero for a second build to replace the mesh.
    m.vertexCount = m.indexCount = 0;
    for (const auto& f : kFaces) Subdivide(m, kBase[f[0]], kBase[f[1]], kBase[f[2]], n);
    // The spheres stay as built: the device may keep copies of them.
    GXDeclareStaticMesh(m.vertices, m.vertexCount, m.indices, m.indexCount);
  }
}

void GXBuildSpheres() { GXBuildSphereMeshes(); }

const GXSphereMesh* GXGetSphereMesh(int n) { return n >= 0 && n < GXSphereMeshCount ? &gxSpheres[n] : nullptr; }

void GXDrawSphereMesh(int n) {
  const GXSphereMesh* m = GXGetSphereMesh(n);
  if (!m) return;
  // Declared again after static geometry was forgotten: the spheres never change.
  if (!GXIsStaticMesh(m->vertices, m->vertexCount, m->indices, m->indexCount))
    GXDeclareStaticMesh(m->vertices, m->vertexCount, m->indices, m->indexCount);
  GXDrawMesh(m->vertices, m->vertexCount, m->indices, m->indexCount, nullptr, 1);
}

// Fills the lit copy that GXDrawLitSphereMesh draws, so it has to run first for the same n, and
// again when the lighting result should change.
void GXLightSphereMesh(int n) {
  if (const GXSphereMesh* m = GXGetSphereMesh(n))
    GXLightMesh(gxLitSpheres[n], m->vertices, m->vertexCount, m->indices, m->indexCount);
}

void GXDrawLitSphereMesh(int n) {
  if (const GXSphereMesh* m = GXGetSphereMesh(n))
    GXDrawLitMesh(gxLitSpheres[n], m->vertexCount, m->indices, m->indexCount, nullptr, 1);
}

void GXDrawColoredSphere(uint32_t argb, float x, float y, float z, float radius) {
  // Static, so the pointer given to GXPushMaterial stays valid after the return; the next call
  // overwrites the contents.
  static GXMaterial material;
  float r = float((argb >> 16) & 255) / 255.0f, g = float((argb >> 8) & 255) / 255.0f,
        b = float(argb & 255) / 255.0f, alpha = float(argb >> 24) / 255.0f;
  material = GXMaterial{{r, g, b, 0.0f}, {r, g, b, alpha}, {0, 0, 0, 0}, {0, 0, 0, 0}, 20.0f};
  GXPushState();
  GXPushNullTexture();
  GXPushMatrix();
  GXPushMaterial(&material);
  GXTranslate(x, y, z);
  // The mesh has radius 1, so the wanted radius is itself the scale factor.
  GXScale(radius, radius, radius);
  GXSetState(GXStateBlendMode, 2);
  // Opaque spheres write depth; translucent ones never do, whatever the
  // state they were drawn under.
  GXSetState(GXStateDepthWrite, (argb >> 24) == 255 ? 1 : 0);
  GXSetState(GXStateDepthCompare, 2);
  GXDrawSphereMesh(2);
  // The four pops undo the pushes in reverse order, leaving the caller's material, matrix, texture
  // and state current.
  GXPopMaterial();
  GXPopMatrix();
  GXPopTexture();
  GXPopState();
}
