// Model building for the sample data: nodes with a pivot each, flat-shaded
// triangles given in model coordinates, turned into the game's .k7d and
// .k7p model files.
//
// Model axes: y up, z forward (towards the nose), x to the right; "Lft"
// parts lie at negative x. Lengths are metres (the game scales models by
// its world-unit factor when it loads them).
#pragma once

#include <string>
#include <vector>

#include "arkpress/K7.h"

namespace modelgen {

struct V3 {
  float x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 Cross(V3 a, V3 b);
float Dot(V3 a, V3 b);
V3 Normalised(V3 a);
V3 Lerp(V3 a, V3 b, float t);
// The point mirrored to the other side (x negated).
inline V3 Mirror(V3 a) { return {-a.x, a.y, a.z}; }

using Ring = std::vector<V3>;

class Model {
 public:
  // A node and its index; parent -1 makes a root. The pivot is in model
  // coordinates; the file keeps it relative to the parent's pivot.
  int Node(const std::string& name, int parent, V3 pivot = {});
  int Bitmap(const std::string& name);
  int NodeIndex(const std::string& name) const;  // first node of that name, -1 when none
  V3 Pivot(int node) const { return nodes_[size_t(node)].pivot; }
  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<std::string>& Bitmaps() const { return bitmaps_; }

  // A triangle turned so that its front face (a, b, c counter-clockwise
  // seen from the front) looks along `outward`.
  void Tri(int node, V3 a, V3 b, V3 c, int bitmap, V3 outward);
  void Quad(int node, V3 a, V3 b, V3 c, V3 d, int bitmap, V3 outward);
  // A quad seen from both sides.
  void Plate(int node, V3 a, V3 b, V3 c, V3 d, int bitmap);
  // A quad seen from both sides with its bitmap stretched once across it
  // (a at the bitmap's lower left, b lower right, c upper right, d upper
  // left) in place of the planar mapping: a picture such as a reticle.
  void PicturePlate(int node, V3 a, V3 b, V3 c, V3 d, int bitmap);
  // A closed hull through rings of equal size, capped at both ends; faces
  // look away from the line through the rings' centres.
  void Hull(int node, const std::vector<Ring>& rings, int bitmap, bool capStart = true, bool capEnd = true);
  void Box(int node, V3 centre, V3 half, int bitmap);
  // A cylinder between two centres, `sides` sides, radius r.
  void Cylinder(int node, V3 from, V3 to, float radius, int sides, int bitmap);
  // A cone from a base circle at `base` to the apex.
  void Cone(int node, V3 base, V3 apex, float radius, int sides, int bitmap);

  // Hands the faces of every node that `drawsOwnFaces` says the program
  // does not draw itself (groups and points) to a new child part at the
  // same pivot, named after the node with "Skin" in place of "_Grp" (or
  // "Skin" when that name would mean something to the program).
  void MoveFacesOffGroups(bool (*drawsOwnFaces)(const std::string& name));

  // Moves every face and every pivot but the roots' by `by`: a model built
  // around the origin placed elsewhere under its root.
  void Shift(V3 by);

  int FaceCount() const;
  arkpress::K7DModel ToK7D() const;
  arkpress::K7PModel ToK7P() const;

 private:
  struct Face {
    V3 a, b, c;
    int bitmap;
    bool mapped = false;  // uv holds the texture coordinates of a, b, c
    float uv[3][2] = {};
  };
  struct NodeData {
    std::string name;
    int parent;
    V3 pivot;
    std::vector<Face> faces;
  };
  std::vector<NodeData> nodes_;
  std::vector<std::string> bitmaps_;
  std::vector<std::string> names_;
};

// An elliptical ring of `sides` points around `centre` in the plane of the
// given axes (half sizes along each).
Ring Ellipse(V3 centre, V3 axisA, float halfA, V3 axisB, float halfB, int sides);

}  // namespace modelgen
