// Hand-built models for the model-code tests: nodes with meshes of a chosen
// number of triangles, each facing the camera at the origin (the camera looks
// along +z), and a context on the recording back end whose draw log tells
// which meshes were drawn by their triangle counts.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/resources/shape_cache.h"
#include "gx/GX.h"
#include "tests/gx/gx_null_context.h"

namespace objtest {

class TestModel {
 public:
  // Adds a node under `parent` (-1: a root) with meshes of the given triangle
  // counts and bitmap indices (255: none); returns its index.
  int Node(int32_t partId, int parent, std::vector<int> meshTriangles = {}, std::vector<int> bitmaps = {}) {
    nodes_.push_back(ModelNode{});
    ModelNode& n = nodes_.back();
    n.partId = partId;
    n.offsetZ = parent < 0 ? 10.0f : 0.0f;
    n.flags = 2;
    parents_.push_back(parent);
    meshes_.push_back({});
    for (size_t i = 0; i < meshTriangles.size(); ++i)
      meshes_.back().push_back({meshTriangles[i], i < bitmaps.size() ? bitmaps[i] : 255});
    return int(nodes_.size()) - 1;
  }
  void Bitmaps(std::vector<std::string> names) { bitmapNames_ = std::move(names); }
  ModelNode& At(int i) { return nodes_[size_t(i)]; }

  // Links the nodes and builds the meshes; the model is valid until the
  // next Build.
  Shape* Build() {
    shape_ = Shape{};
    names_.assign(bitmapNames_.size(), {});
    for (size_t i = 0; i < bitmapNames_.size(); ++i) bitmapNames_[i].copy(names_[i].data(), 31);
    shape_.bitmapNames = names_.empty() ? nullptr : reinterpret_cast<char (*)[32]>(names_.data());
    shape_.bitmapCount = int32_t(names_.size());
    shape_.nodes = nodes_.data();
    shape_.root = nodes_.data();
    shape_.nodeCount = int32_t(nodes_.size());
    store_.clear();
    for (size_t i = 0; i < nodes_.size(); ++i) {
      ModelNode& n = nodes_[i];
      n.shape = &shape_;
      n.parent = parents_[i] >= 0 ? &nodes_[size_t(parents_[i])] : nullptr;
      n.child = n.sibling = nullptr;
      n.meshes = nullptr;
      TerrainMesh** tail = &n.meshes;
      for (auto [triangles, bitmap] : meshes_[i]) {
        store_.emplace_back();
        MeshStore& m = store_.back();
        for (int t = 0; t < triangles; ++t) {
          const float x = float(t) * 0.01f - 0.5f;
          m.vertices.push_back(ModelVertex{x, 0.0f, 0.0f, 1, 0, 0, -1, 0, 0, 0});
          m.vertices.push_back(ModelVertex{x, 0.4f, 0.0f, 1, 0, 0, -1, 0, 0, 1});
          m.vertices.push_back(ModelVertex{x + 0.4f, 0.0f, 0.0f, 1, 0, 0, -1, 0, 1, 0});
          for (int k = 0; k < 3; ++k) m.indices.push_back(int16_t(3 * t + k));
        }
        m.planes.resize(size_t(triangles));
        GXTrianglePlanes(m.planes.data(), m.vertices.data(), m.indices.data(), int(m.indices.size()));
        m.mesh = TerrainMesh{};
        m.mesh.vertices = m.vertices.data();
        m.mesh.indices = m.indices.data();
        m.mesh.vertexCount = int16_t(m.vertices.size());
        m.mesh.faceCount = int16_t(triangles);
        m.mesh.bitmapIndex = uint8_t(bitmap);
        m.mesh.planes = m.planes.data();
        *tail = &m.mesh;
        tail = &m.mesh.next;
      }
    }
    // Children in the order they were added; roots after the first follow
    // it as its siblings (the frame lists of the figures).
    ModelNode* nextRoot = nullptr;
    for (size_t i = nodes_.size(); i-- > 0;) {
      if (parents_[i] < 0) {
        nodes_[i].sibling = nextRoot;
        nextRoot = &nodes_[i];
        continue;
      }
      ModelNode& p = nodes_[size_t(parents_[i])];
      nodes_[i].sibling = p.child;
      p.child = &nodes_[i];
    }
    return &shape_;
  }

 private:
  struct MeshStore {
    std::vector<ModelVertex> vertices;
    std::vector<int16_t> indices;
    std::vector<GXVec4> planes;
    TerrainMesh mesh;
  };
  std::vector<ModelNode> nodes_;
  std::vector<int> parents_;
  std::vector<std::vector<std::pair<int, int>>> meshes_;
  std::vector<std::string> bitmapNames_;
  std::vector<std::array<char, 32>> names_;
  std::deque<MeshStore> store_;
  Shape shape_{};
};

// A null-back-end context with a scene open and a camera at the origin.
struct SceneContext : NullContext {
  SceneContext() {
    GXNullState().acceptAnyFile = true;
    GXNullState().textureSize = 8;
    GXBeginScene(0, 0, 799, 599);
    GXSelectMatrixStack(GXStackProjection);
    GXPerspective(1.0f, 800.0f / 600.0f, 1.0f, 1000.0f);
    GXSelectMatrixStack(GXStackModel);
    GXNullState().calls.clear();
  }
  // An 8 x 8 bitmap the loader finds under that name.
  static void AddTexture(const std::string& name) {
    GXNullState().files[name + ".bmp"] = GXNullMakeBMP(8, 8, std::vector<uint8_t>(64, 1), {0, 0x00808080u});
  }
  // Triangle counts of the drawTriangles calls since the last call.
  static std::vector<int> Draws() {
    std::vector<int> out;
    for (const GXNullCall& c : GXNullState().calls)
      if (c.slot == GXNullDrawTriangles) out.push_back(int(c.indices.size() / 3));
    GXNullState().calls.clear();
    return out;
  }
};

}  // namespace objtest
