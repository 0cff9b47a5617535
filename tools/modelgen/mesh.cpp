/*
 * Builds a model as a flat list of nodes, each with its own triangles in model coordinates, and
 * turns it into .k7d and .k7p structures. The solid shapes break down into triangles that end in
 * Tri; PicturePlate stores its own because they carry texture coordinates. Nodes are appended and
 * not removed, so an index from Node stays valid. Both exports copy the model as it stands, with
 * links from TreeLinks and positions made relative to pivots in FaceVertex, so Shift and
 * MoveFacesOffGroups have to run before them.
 */
#include "tools/modelgen/mesh.h"

#include <cmath>

namespace modelgen {

V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Normalised(V3 a) {
  float l = std::sqrt(Dot(a, a));
  // A vector too short to divide by its length comes back as straight up, so callers get a unit
  // vector even from a zero one.
  return l > 1e-9f ? a * (1.0f / l) : V3{0, 1, 0};
}
V3 Lerp(V3 a, V3 b, float t) { return a + (b - a) * t; }

int Model::Node(const std::string& name, int parent, V3 pivot) {
  nodes_.push_back({name, parent, pivot, {}});
  names_.push_back(name);
  return int(nodes_.size()) - 1;
}

void Model::Shift(V3 by) {
  for (NodeData& n : nodes_) {
    // Root pivots stay put, so a child of a root gains the shift in its exported offset, while
    // deeper nodes keep theirs because both pivots move alike.
    if (n.parent >= 0) n.pivot = n.pivot + by;
    for (Face& f : n.faces) f.a = f.a + by, f.b = f.b + by, f.c = f.c + by;
  }
}

int Model::Bitmap(const std::string& name) {
  for (size_t i = 0; i < bitmaps_.size(); ++i)
    if (bitmaps_[i] == name) return int(i);
  bitmaps_.push_back(name);
  return int(bitmaps_.size()) - 1;
}

int Model::NodeIndex(const std::string& name) const {
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (nodes_[i].name == name) return int(i);
  return -1;
}

void Model::Tri(int node, V3 a, V3 b, V3 c, int bitmap, V3 outward) {
  V3 n = Cross(b - a, c - a);
  // The length of n is twice the triangle's area, so this drops areas under about 5e-7 square
  // metres.
  if (Dot(n, n) < 1e-12f) return;  // degenerate: nothing to see
  if (Dot(n, outward) < 0) std::swap(b, c);
  nodes_[size_t(node)].faces.push_back({a, b, c, bitmap});
}

// Cut along the a-c diagonal, so the corners must go round the edge in order; when two neighbours
// coincide, one half is degenerate and the other remains.
void Model::Quad(int node, V3 a, V3 b, V3 c, V3 d, int bitmap, V3 outward) {
  Tri(node, a, b, c, bitmap, outward);
  Tri(node, a, c, d, bitmap, outward);
}

void Model::Plate(int node, V3 a, V3 b, V3 c, V3 d, int bitmap) {
  V3 n = Cross(b - a, c - a);
  Quad(node, a, b, c, d, bitmap, n);
  Quad(node, a, b, c, d, bitmap, n * -1.0f);
}

void Model::PicturePlate(int node, V3 a, V3 b, V3 c, V3 d, int bitmap) {
  struct Corner {
    V3 p;
    float u, v;
  };
  const Corner q[4] = {{a, 0, 1}, {b, 1, 1}, {c, 1, 0}, {d, 0, 0}};
  auto tri = [&](const Corner& x, const Corner& y, const Corner& z) {
    const V3 n = Cross(y.p - x.p, z.p - x.p);
    if (Dot(n, n) < 1e-12f) return;  // degenerate: nothing to see
    // Stored without Tri, whose corner swap knows nothing of the texture coordinates that have to
    // travel with each corner.
    nodes_[size_t(node)].faces.push_back({x.p, y.p, z.p, bitmap, true, {{x.u, x.v}, {y.u, y.v}, {z.u, z.v}}});
    // The back face: the same corners the other way round.
    nodes_[size_t(node)].faces.push_back({x.p, z.p, y.p, bitmap, true, {{x.u, x.v}, {z.u, z.v}, {y.u, y.v}}});
  };
  tri(q[0], q[1], q[2]);
  tri(q[0], q[2], q[3]);
}

namespace {
V3 Centre(const Ring& r) {
  V3 c;
  for (V3 p : r) c = c + p;
  return c * (1.0f / float(r.size()));
}
}  // namespace

// Joins point k of one ring to point k of the next, so the rings must match in size, starting
// point and direction, or the walls twist. Fewer than two rings add nothing, as a cap's direction
// comes from the neighbouring ring.
void Model::Hull(int node, const std::vector<Ring>& rings, int bitmap, bool capStart, bool capEnd) {
  if (rings.size() < 2) return;
  size_t n = rings[0].size();
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    V3 axis = (Centre(rings[i]) + Centre(rings[i + 1])) * 0.5f;
    for (size_t k = 0; k < n; ++k) {
      V3 a = rings[i][k], b = rings[i][(k + 1) % n], c = rings[i + 1][(k + 1) % n], d = rings[i + 1][k];
      V3 mid = (a + b + c + d) * 0.25f;
      Quad(node, a, b, c, d, bitmap, mid - axis);
    }
  }
  V3 dirStart = Centre(rings[0]) - Centre(rings[1]);
  V3 dirEnd = Centre(rings.back()) - Centre(rings[rings.size() - 2]);
  if (capStart) {
    V3 c = Centre(rings[0]);
    for (size_t k = 0; k < n; ++k) Tri(node, c, rings[0][k], rings[0][(k + 1) % n], bitmap, dirStart);
  }
  if (capEnd) {
    const Ring& r = rings.back();
    V3 c = Centre(r);
    for (size_t k = 0; k < n; ++k) Tri(node, c, r[k], r[(k + 1) % n], bitmap, dirEnd);
  }
}

void Model::Box(int node, V3 c, V3 h, int bitmap) {
  // Four walls of two triangles and two caps of four, fanned from their centres, make 16
  // triangles.
  Ring a = {{c.x - h.x, c.y - h.y, c.z - h.z}, {c.x + h.x, c.y - h.y, c.z - h.z},
            {c.x + h.x, c.y + h.y, c.z - h.z}, {c.x - h.x, c.y + h.y, c.z - h.z}};
  Ring b = a;
  for (V3& p : b) p.z = c.z + h.z;
  Hull(node, {a, b}, bitmap);
}

Ring Ellipse(V3 centre, V3 axisA, float halfA, V3 axisB, float halfB, int sides) {
  Ring r;
  for (int k = 0; k < sides; ++k) {
    // The half step puts a flat side, not a corner, across axisA: with 4 sides and half sizes of
    // 1, the first point is at 45 degrees, 0.707 along both axes.
    float t = 6.2831853f * (float(k) + 0.5f) / float(sides);
    r.push_back(centre + axisA * (halfA * std::cos(t)) + axisB * (halfB * std::sin(t)));
  }
  return r;
}

namespace {
void Basis(V3 axis, V3& a, V3& b) {
  V3 d = Normalised(axis);
  // For an upright axis the cross product with up would vanish, so x takes over once |d.y| reaches
  // 0.9; axis (0,1,0) gives a = (0,0,-1) and b = (-1,0,0).
  V3 ref = std::fabs(d.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0};
  a = Normalised(Cross(d, ref));
  b = Normalised(Cross(d, a));
}
}  // namespace

void Model::Cylinder(int node, V3 from, V3 to, float radius, int sides, int bitmap) {
  V3 a, b;
  Basis(to - from, a, b);
  Hull(node, {Ellipse(from, a, radius, b, radius, sides), Ellipse(to, a, radius, b, radius, sides)}, bitmap);
}

void Model::Cone(int node, V3 base, V3 apex, float radius, int sides, int bitmap) {
  V3 a, b;
  Basis(apex - base, a, b);
  Ring r = Ellipse(base, a, radius, b, radius, sides);
  size_t n = r.size();
  // The middle of the axis lies inside the cone, so the way from it to a side triangle's middle
  // points outward at any slope.
  V3 axis = (base + apex) * 0.5f;
  for (size_t k = 0; k < n; ++k) {
    V3 mid = (r[k] + r[(k + 1) % n] + apex) * (1.0f / 3.0f);
    Tri(node, r[k], r[(k + 1) % n], apex, bitmap, mid - axis);
    Tri(node, base, r[k], r[(k + 1) % n], bitmap, base - apex);
  }
}

void Model::MoveFacesOffGroups(bool (*drawsOwnFaces)(const std::string&)) {
  // Fixed before the loop, because Node appends the new parts to the same list and they are not to
  // be visited.
  const size_t count = nodes_.size();
  for (size_t i = 0; i < count; ++i) {
    if (nodes_[i].faces.empty() || drawsOwnFaces(nodes_[i].name)) continue;
    std::string name = nodes_[i].name;
    // Drops the first "_Grp" wherever it stands: "Wing_GrpLft" becomes "WingLftSkin".
    const size_t at = name.find("_Grp");
    name = (at == std::string::npos ? name : name.substr(0, at) + name.substr(at + 4)) + "Skin";
    if (!drawsOwnFaces(name)) name = "Skin";
    const int part = Node(name, int(i), nodes_[i].pivot);
    // Node may have moved the array, so both nodes are looked up again by index.
    nodes_[size_t(part)].faces = std::move(nodes_[i].faces);
    nodes_[i].faces.clear();
  }
}

int Model::FaceCount() const {
  int n = 0;
  for (const NodeData& d : nodes_) n += int(d.faces.size());
  return n;
}

namespace {

// Texture coordinates by planar projection on the plane the face is most
// nearly in, one texture repeat per 4 metres (faces with coordinates of
// their own replace them).
void FaceVertex(arkpress::K7DVertex& v, V3 p, V3 pivot, V3 n) {
  V3 l = p - pivot;
  v.x = l.x;
  v.y = l.y;
  v.z = l.z;
  v.unused0 = 1.0f;
  v.normalX = n.x;
  v.normalY = n.y;
  v.normalZ = n.z;
  float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  float u, w;
  if (ax >= ay && ax >= az) {
    u = p.z;
    w = p.y;
  } else if (ay >= az) {
    u = p.x;
    w = p.z;
  } else {
    u = p.x;
    w = p.y;
  }
  // p is in model coordinates, not relative to the pivot, so the pattern runs on across
  // neighbouring nodes; a u of 2 metres gives 1.0.
  v.textureU = 0.5f + u * 0.25f;
  v.textureV = 0.5f - w * 0.25f;
}

struct Links {
  int sibling = -1, child = -1;
};

// A parent points to its first child and each child to the next, with the roots in a chain of
// their own: parents {-1, 0, 0, -1} give child[0] = 1, sibling[1] = 2 and sibling[0] = 3.
template <typename NodeList>
std::vector<Links> TreeLinks(const NodeList& nodes) {
  std::vector<Links> links(nodes.size());
  std::vector<int> lastChild(nodes.size(), -1);
  int lastRoot = -1;
  for (size_t i = 0; i < nodes.size(); ++i) {
    int p = nodes[i].parent;
    int& last = p < 0 ? lastRoot : lastChild[size_t(p)];
    if (last >= 0)
      links[size_t(last)].sibling = int(i);
    else if (p >= 0)
      links[size_t(p)].child = int(i);
    last = int(i);
  }
  return links;
}

}  // namespace

arkpress::K7DModel Model::ToK7D() const {
  arkpress::K7DModel m;
  m.bitmaps = bitmaps_;
  std::vector<Links> links = TreeLinks(nodes_);
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const NodeData& d = nodes_[i];
    arkpress::K7DRecordName r;
    r.name = d.name;
    V3 off = d.parent >= 0 ? d.pivot - nodes_[size_t(d.parent)].pivot : d.pivot;
    r.floats = {off.x, off.y, off.z, 0, 0, 0, 0};
    r.ids = {links[i].sibling, 0, d.parent, links[i].child};
    int firstFace = int(m.faces.size()), firstVertex = int(m.vertices.size());
    for (const Face& f : d.faces) {
      V3 n = Normalised(Cross(f.b - f.a, f.c - f.a));
      // Vertex numbers restart in each node: its second triangle is 3, 4, 5 whatever came before.
      // Faces share no vertices, since each vertex carries its face's flat normal.
      int base = int(m.vertices.size()) - firstVertex;
      const V3 corners[3] = {f.a, f.b, f.c};
      for (int k = 0; k < 3; ++k) {
        arkpress::K7DVertex v;
        FaceVertex(v, corners[k], d.pivot, n);
        if (f.mapped) v.textureU = f.uv[k][0], v.textureV = f.uv[k][1];
        m.vertices.push_back(v);
      }
      // Narrowed to 16 bits, and the bitmap to 8, so a node's vertex numbers must stay under 32768
      // and bitmap indices under 256.
      m.faces.push_back({int16_t(base), int16_t(base + 1), int16_t(base + 2), uint8_t(f.bitmap)});
    }
    int numFaces = int(d.faces.size());
    r.counts = {int16_t(numFaces), int16_t(numFaces ? firstFace : 0), int16_t(numFaces * 3),
                int16_t(numFaces ? firstVertex : 0)};
    r.tail = {0, 0, 0};
    m.nodes.push_back(r);
  }
  return m;
}

arkpress::K7PModel Model::ToK7P() const {
  arkpress::K7PModel m;
  m.bitmaps = bitmaps_;
  std::vector<Links> links = TreeLinks(nodes_);
  int totalVertices = 0;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const NodeData& d = nodes_[i];
    arkpress::K7PNode r;
    r.name = d.name;
    V3 off = d.parent >= 0 ? d.pivot - nodes_[size_t(d.parent)].pivot : d.pivot;
    r.floats = {off.x, off.y, off.z, 0, 0, 0, 0};
    r.ids = {links[i].sibling, d.parent, links[i].child};
    // One piece per bitmap, in the order the bitmaps first appear.
    for (const Face& f : d.faces) {
      // Looked up afresh for each face, since adding a piece can move the others in memory.
      arkpress::K7PPiece* piece = nullptr;
      for (auto& p : r.pieces)
        if (p.bitmapIndex == f.bitmap) piece = &p;
      if (!piece) {
        r.pieces.push_back({});
        piece = &r.pieces.back();
        piece->bitmapIndex = int16_t(f.bitmap);
      }
      V3 n = Normalised(Cross(f.b - f.a, f.c - f.a));
      // Numbered within the piece, not within the node as in ToK7D.
      uint16_t base = uint16_t(piece->vertices.size());
      const V3 corners[3] = {f.a, f.b, f.c};
      for (int k = 0; k < 3; ++k) {
        arkpress::K7DVertex v;
        FaceVertex(v, corners[k], d.pivot, n);
        if (f.mapped) v.textureU = f.uv[k][0], v.textureV = f.uv[k][1];
        piece->vertices.push_back(v);
      }
      piece->faces.push_back({base, uint16_t(base + 1), uint16_t(base + 2)});
    }
    int numFaces = int(d.faces.size());
    r.shorts = {int16_t(numFaces), int16_t(numFaces * 3), 0, 0, 0, int16_t(r.pieces.size()), 0, 0};
    totalVertices += numFaces * 3;
    m.numFaces += numFaces;
    m.nodes.push_back(std::move(r));
  }
  m.numVertices = totalVertices;
  return m;
}

}  // namespace modelgen
