// Loading of .k7d and .k7p files (layouts in arkpress/K7D.cpp and K7P.cpp;
// parsed with the bounds-checked readers of arkpress/K7.h) and of .LST
// model lists into the shape cache.
#include "core/resources/shape_cache.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "arkpress/K7.h"
#include "core/base/memory_pools.h"
#include "core/resources/model_part_names.h"
#include "core/resources/resource_manager.h"
#include "gx/GXDraw.h"

namespace {

Shape* gFirst = nullptr;
Shape* gLast = nullptr;
ShapeMessageHandler gMessageHandler = nullptr;

void Message(const char* format, const char* a, const char* b = "") {
  char text[600];
  std::snprintf(text, sizeof text, format, a, b);
  if (gMessageHandler)
    gMessageHandler(text);
  else
    std::fprintf(stderr, "%s\n", text);
}

// The pools are made on first use; after the pools were freed behind the
// cache's back (the end of the run), the cache starts empty again.
bool EnsurePools() {
  if (!Pools::SimShapeData || !Pools::SimShapeOther) {
    gFirst = gLast = nullptr;
    if (!MemoryPoolsInitialised()) return false;
    if (!Pools::SimShapeData) Pools::SimShapeData = CreateFixedMemoryPool(sizeof(Shape), 64, 0);
    if (!Pools::SimShapeOther) Pools::SimShapeOther = CreateMemoryPool(0);
  }
  return Pools::SimShapeData && Pools::SimShapeOther;
}

template <typename T>
T* AllocArray(size_t count) {
  return static_cast<T*>(AllocBlock(Pools::SimShapeOther, sizeof(T) * (count ? count : 1), POOL_ZERO_INIT));
}

// The names of the missing models already reported (until the cache is reset).
std::set<std::string>& ReportedMissing() {
  static std::set<std::string> names;
  return names;
}

std::string& ModelArchive() {
  static std::string archive;
  return archive;
}

// A model or list not found is named once, unless the whole archive of the
// models is missing: the start-up has named that, and it is all a player
// needs to know.
bool NameMissing(const char* name) {
  if (!ModelArchive().empty() && !ArchiveMounted(ModelArchive().c_str())) return false;
  return ReportedMissing().insert(name).second;
}

bool Contains(const char* name, const char* text) { return std::strstr(name, text) != nullptr; }

void CopyName(char* field, const std::string& name) {
  std::memset(field, 0, 32);
  std::memcpy(field, name.data(), name.size() < 31 ? name.size() : 31);
}

// A piece while it is built.
struct Piece {
  uint8_t bitmap = 0;
  std::vector<ModelVertex> vertices;
  std::vector<std::array<int, 3>> faces;
};

// Keeps only the vertices some face uses, in their order, and renumbers.
void DropUnusedVertices(Piece& piece) {
  std::vector<int> map(piece.vertices.size(), -1);
  for (auto& f : piece.faces)
    for (int v : f) map[size_t(v)] = 0;
  std::vector<ModelVertex> kept;
  for (size_t i = 0; i < map.size(); ++i)
    if (map[i] == 0) {
      map[i] = int(kept.size());
      kept.push_back(piece.vertices[i]);
    }
  for (auto& f : piece.faces)
    for (int& v : f) v = map[size_t(v)];
  piece.vertices.swap(kept);
}

// Faces [from, to) of a piece with the vertices they use.
Piece SubPiece(const Piece& piece, size_t from, size_t to) {
  Piece part;
  part.bitmap = piece.bitmap;
  part.vertices = piece.vertices;
  part.faces.assign(piece.faces.begin() + long(from), piece.faces.begin() + long(to));
  DropUnusedVertices(part);
  return part;
}

// Pieces into the shape's pool, in order; false when a piece is too large
// for its 16-bit counts.
bool StorePieces(const std::vector<Piece>& pieces, ModelNode& node) {
  TerrainMesh** tail = &node.meshes;
  for (const Piece& p : pieces) {
    // A piece without vertices has nothing to draw (its faces would need them).
    if (p.vertices.empty()) continue;
    if (p.vertices.size() > 32767 || p.faces.size() > 32767) return false;
    auto* mesh = AllocArray<TerrainMesh>(1);
    auto* vertices = AllocArray<ModelVertex>(p.vertices.size());
    auto* indices = AllocArray<int16_t>(p.faces.size() * 3);
    auto* planes = AllocArray<GXVec4>(p.faces.size());
    if (!mesh || !vertices || !indices || !planes) return false;
    std::memcpy(vertices, p.vertices.data(), p.vertices.size() * sizeof(ModelVertex));
    for (size_t i = 0; i < p.faces.size(); ++i)
      for (int k = 0; k < 3; ++k) indices[3 * i + size_t(k)] = int16_t(p.faces[i][size_t(k)]);
    GXTrianglePlanes(planes, vertices, indices, int(p.faces.size() * 3));
    mesh->vertices = vertices;
    mesh->indices = indices;
    mesh->vertexCount = int16_t(p.vertices.size());
    mesh->faceCount = int16_t(p.faces.size());
    mesh->bitmapIndex = p.bitmap;
    mesh->reserved = 0;
    mesh->planes = planes;
    mesh->next = nullptr;
    // The arrays stay as they are in the pool until the cache is reset, so
    // the display may keep copies of them.
    GXDeclareStaticMesh(reinterpret_cast<const K7DVertex*>(vertices), mesh->vertexCount, indices,
                        3 * mesh->faceCount);
    *tail = mesh;
    tail = &mesh->next;
  }
  return true;
}

void SetNodeFlags(ModelNode& node, int32_t fileFlags) {
  uint16_t flags = uint16_t(fileFlags);
  if (std::fabs(node.offsetX) >= 0.009f || std::fabs(node.offsetY) >= 0.009f || std::fabs(node.offsetZ) >= 0.009f)
    flags |= MODEL_NODE_OFFSET;
  else
    flags &= uint16_t(~MODEL_NODE_OFFSET);
  node.flags = flags | MODEL_NODE_LOADED;
}

void SetNodeFloats(ModelNode& node, const std::array<float, 7>& f, float scale) {
  node.offsetX = f[0] * scale;
  node.offsetY = f[1] * scale;
  node.offsetZ = f[2] * scale;
  node.spare = f[3];
  node.rotationX = f[4];
  node.rotationY = f[5];
  node.rotationZ = f[6];
}

struct Links {
  int32_t sibling, parent, child;
};

// Node links must name nodes of the file, and the child and sibling links
// must form a forest: no node is
// reached twice and no walk comes back to where it started, whichever node
// it starts from (the draw walk starts at the first node, root or not).
bool LinksValid(const std::vector<Links>& links) {
  int32_t n = int32_t(links.size());
  for (const Links& l : links)
    for (int32_t v : {l.sibling, l.parent, l.child})
      if (v < -1 || v >= n) return false;
  auto followed = [&](int32_t v, int32_t out[2]) {
    out[0] = links[size_t(v)].child;
    out[1] = links[size_t(v)].sibling;
  };
  std::vector<int32_t> incoming(links.size(), 0);
  for (int32_t v = 0; v < n; ++v) {
    int32_t out[2];
    followed(v, out);
    for (int32_t w : out)
      if (w >= 0 && ++incoming[size_t(w)] > 1) return false;
  }
  // With at most one link into each node, a node no walk from an unlinked
  // node reaches lies on a cycle (or below one).
  std::vector<char> seen(links.size(), 0);
  std::vector<int32_t> stack;
  for (int32_t start = 0; start < n; ++start) {
    if (incoming[size_t(start)] != 0) continue;
    stack.push_back(start);
    while (!stack.empty()) {
      int32_t v = stack.back();
      stack.pop_back();
      seen[size_t(v)] = 1;
      int32_t out[2];
      followed(v, out);
      for (int32_t w : out)
        if (w >= 0) stack.push_back(w);
    }
  }
  for (char s : seen)
    if (!s) return false;
  // Parent chains end at a root.
  for (int32_t v = 0; v < n; ++v) {
    int32_t p = v;
    for (int32_t steps = 0; p != -1; ++steps) {
      if (steps > n) return false;
      p = links[size_t(p)].parent;
    }
  }
  return true;
}

void LinkNodes(Shape* shape, const std::vector<Links>& links) {
  for (size_t i = 0; i < links.size(); ++i) {
    ModelNode& node = shape->nodes[i];
    node.sibling = links[i].sibling >= 0 ? &shape->nodes[links[i].sibling] : nullptr;
    node.parent = links[i].parent >= 0 ? &shape->nodes[links[i].parent] : nullptr;
    node.child = links[i].child >= 0 ? &shape->nodes[links[i].child] : nullptr;
    if (!node.parent && (node.partId < PART_ID_O88 || node.partId > PART_ID_O86)) node.partId = PART_ID_ROOT;
    node.shape = shape;
  }
  shape->root = shape->nodes;
}

bool CopyBitmapNames(Shape* shape, const std::vector<std::string>& bitmaps) {
  shape->bitmapCount = int32_t(bitmaps.size());
  if (bitmaps.empty()) return true;
  shape->bitmapNames = static_cast<char (*)[32]>(
      AllocBlock(Pools::SimShapeOther, 32 * bitmaps.size(), POOL_ZERO_INIT));
  if (!shape->bitmapNames) return false;
  for (size_t i = 0; i < bitmaps.size(); ++i) CopyName(shape->bitmapNames[i], bitmaps[i]);
  return true;
}

// The pieces of one node of a .k7d model: runs of one bitmap, merged per
// bitmap, then split to at most 200 faces.
bool BuildNodePieces(const arkpress::K7DModel& model, const std::vector<ModelVertex>& vertices,
                     const arkpress::K7DRecordName& record, bool split, std::vector<Piece>& pieces) {
  int32_t numFaces = record.counts[0], firstFace = record.counts[1], firstVertex = record.counts[3];
  if (firstFace < 0 || size_t(firstFace) + size_t(numFaces) > model.faces.size()) return false;
  for (int32_t f = firstFace; f < firstFace + numFaces;) {
    uint8_t bitmap = model.faces[size_t(f)].bitmapIndex;
    int32_t end = f;
    while (end < firstFace + numFaces && model.faces[size_t(end)].bitmapIndex == bitmap) ++end;
    int lo = INT32_MAX, hi = INT32_MIN;
    for (int32_t i = f; i < end; ++i) {
      const arkpress::K7DFace& face = model.faces[size_t(i)];
      for (int v : {int(face.vertexA), int(face.vertexB), int(face.vertexC)}) {
        if (v < 0 || int64_t(v) + firstVertex < 0 || size_t(v + firstVertex) >= vertices.size()) return false;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
      }
    }
    Piece piece;
    piece.bitmap = bitmap;
    piece.vertices.assign(vertices.begin() + (lo + firstVertex), vertices.begin() + (hi + firstVertex + 1));
    for (int32_t i = f; i < end; ++i) {
      const arkpress::K7DFace& face = model.faces[size_t(i)];
      piece.faces.push_back({face.vertexA - lo, face.vertexB - lo, face.vertexC - lo});
    }
    DropUnusedVertices(piece);
    pieces.push_back(std::move(piece));
    f = end;
  }
  // One piece per bitmap: later pieces join the first of their bitmap.
  std::vector<Piece> merged;
  for (Piece& p : pieces) {
    Piece* into = nullptr;
    for (Piece& m : merged)
      if (m.bitmap == p.bitmap) into = &m;
    if (!into) {
      merged.push_back(std::move(p));
      continue;
    }
    int base = int(into->vertices.size());
    into->vertices.insert(into->vertices.end(), p.vertices.begin(), p.vertices.end());
    for (auto& face : p.faces) into->faces.push_back({face[0] + base, face[1] + base, face[2] + base});
  }
  pieces.swap(merged);
  if (!split) return true;
  for (size_t i = 0; i < pieces.size();) {
    size_t count = pieces[i].faces.size();
    if (count <= SHAPE_MAX_PIECE_FACES) {
      ++i;
      continue;
    }
    size_t first = count - count / 2;
    Piece a = SubPiece(pieces[i], 0, first), b = SubPiece(pieces[i], first, count);
    pieces[i] = std::move(a);
    pieces.insert(pieces.begin() + long(i) + 1, std::move(b));
  }
  return true;
}

bool LoadModel(Shape* shape, const uint8_t* data, size_t size, float scale) {
  arkpress::K7DModel model;
  if (!arkpress::parseK7D(data, size, model)) return false;
  shape->vertexCount = int32_t(model.vertices.size());
  shape->faceCount = int32_t(model.faces.size());
  shape->nodeCount = int32_t(model.nodes.size());
  if (model.nodes.empty()) return false;
  std::vector<ModelVertex> vertices(model.vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    const arkpress::K7DVertex& s = model.vertices[i];
    ModelVertex& v = vertices[i];
    v = ModelVertex{s.x * scale, s.y * scale, s.z * scale, 1.0f, s.normalX, s.normalY, s.normalZ, s.unused1,
                    s.textureU, s.textureV};
    if (!(v.textureU > -1000.0f && v.textureU < 1000.0f) || !(v.textureV > -1000.0f && v.textureV < 1000.0f))
      v.textureU = v.textureV = 0.0f;
  }
  if (!CopyBitmapNames(shape, model.bitmaps)) return false;
  shape->nodes = AllocArray<ModelNode>(model.nodes.size());
  if (!shape->nodes) return false;
  std::vector<Links> links(model.nodes.size());
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    const arkpress::K7DRecordName& r = model.nodes[i];
    ModelNode& node = shape->nodes[i];
    node.partId = ClassifyPartName(r.name.c_str());
    SetNodeFloats(node, r.floats, scale);
    links[i] = {r.ids[0], r.ids[2], r.ids[3]};
    node.numFaces = r.counts[0];
    node.firstFaceIndex = r.counts[1];
    node.numVertices = r.counts[2];
    node.firstVertexIndex = r.counts[3];
    node.extra = int16_t(r.tail[0]);
    node.meshes = nullptr;
    SetNodeFlags(node, r.tail[2]);
  }
  if (!LinksValid(links)) return false;
  LinkNodes(shape, links);
  if (vertices.empty() || model.faces.empty()) return true;
  bool split = !Contains(shape->modelName, "GermPilot");
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    if (model.nodes[i].counts[0] <= 0) continue;
    std::vector<Piece> pieces;
    if (!BuildNodePieces(model, vertices, model.nodes[i], split, pieces) || !StorePieces(pieces, shape->nodes[i]))
      return false;
  }
  return true;
}

bool LoadCockpit(Shape* shape, const uint8_t* data, size_t size, float scale) {
  arkpress::K7PModel model;
  if (!arkpress::parseK7P(data, size, model)) return false;
  shape->vertexCount = model.numVertices;
  shape->faceCount = model.numFaces;
  shape->nodeCount = int32_t(model.nodes.size());
  if (model.nodes.empty() || !CopyBitmapNames(shape, model.bitmaps)) return false;
  shape->nodes = AllocArray<ModelNode>(model.nodes.size());
  if (!shape->nodes) return false;
  std::vector<Links> links(model.nodes.size());
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    const arkpress::K7PNode& r = model.nodes[i];
    ModelNode& node = shape->nodes[i];
    node.partId = ClassifyPartName(r.name.c_str());
    SetNodeFloats(node, r.floats, scale);
    links[i] = {r.ids[0], r.ids[1], r.ids[2]};
    node.numFaces = r.shorts[0];
    node.numVertices = r.shorts[1];
    node.extra = r.shorts[2];
    node.firstFaceIndex = r.shorts[3];
    node.firstVertexIndex = r.shorts[4];
    SetNodeFlags(node, r.shorts[6]);
    node.meshes = nullptr;
    if (node.numFaces == 0) continue;
    std::vector<Piece> pieces;
    for (const arkpress::K7PPiece& p : r.pieces) {
      Piece piece;
      piece.bitmap = uint8_t(p.bitmapIndex);
      for (const arkpress::K7DVertex& s : p.vertices)
        piece.vertices.push_back(ModelVertex{s.x * scale, s.y * scale, s.z * scale, s.unused0, s.normalX, s.normalY,
                                             s.normalZ, s.unused1, s.textureU, s.textureV});
      for (const auto& f : p.faces) {
        if (f[0] >= p.vertices.size() || f[1] >= p.vertices.size() || f[2] >= p.vertices.size()) return false;
        piece.faces.push_back({int(f[0]), int(f[1]), int(f[2])});
      }
      pieces.push_back(std::move(piece));
    }
    if (!StorePieces(pieces, node)) return false;
  }
  if (!LinksValid(links)) return false;
  LinkNodes(shape, links);
  return true;
}

// Each missing model or list is named once; the first message of either
// kind says where they were looked for, so a missing archive shows.
std::string WhereLookedFor() {
  return ReportedMissing().size() == 1 ? " (looked for in the mounted archives: " + MountedArchiveNames() + ")"
                                       : std::string();
}

// Loads one model file into a fresh entry (not yet in the cache).
Shape* LoadModelFile(const char* name, float scale) {
  if (std::strlen(name) >= 32) {
    Message("Model name longer than 31 characters refused: %s", name);
    return nullptr;
  }
  int32_t size = 0;
  auto* data = static_cast<uint8_t*>(LoadResource(name, &size, nullptr, 0));
  if (!data) {
    if (ResourceExists(name)) {
      Message("Damaged model, cannot be read: %s", name);
    } else if (NameMissing(name)) {
      Message("Model not found: %s%s", name, WhereLookedFor().c_str());
    }
    return nullptr;
  }
  Shape* shape = LoadShapeFromMemory(name, data, size_t(size), scale);
  FreeBlock(data);
  return shape;
}

void Append(Shape* shape) {
  shape->next = nullptr;
  if (gLast)
    gLast->next = shape;
  else
    gFirst = shape;
  gLast = shape;
}

// The words of a line: up to two, each at most 255 characters.
int LineWords(const char* line, const char* end, std::string words[2]) {
  int count = 0;
  const char* p = line;
  while (count < 2) {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
    if (p >= end) break;
    const char* start = p;
    while (p < end && *p != ' ' && *p != '\t' && *p != '\r') ++p;
    words[count++].assign(start, size_t(p - start) < 255 ? size_t(p - start) : 255);
  }
  return count;
}

Shape* LoadList(const char* name, float scale) {
  if (std::strlen(name) >= 32) {
    Message("Model list name longer than 31 characters refused: %s", name);
    return nullptr;
  }
  int32_t size = 0;
  char* loaded = static_cast<char*>(LoadResource(name, &size, nullptr, 0));
  if (!loaded || size <= 0) {
    FreeBlock(loaded);
    if (NameMissing(name)) Message("Model list not found: %s%s", name, WhereLookedFor().c_str());
    return nullptr;
  }
  // The last line may or may not end with a line break.
  std::string text(loaded, size_t(size));
  FreeBlock(loaded);
  const char* end = text.data() + text.size();
  std::vector<std::pair<const char*, const char*>> lines;
  for (const char* p = text.data(); p < end;) {
    const char* e = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    if (!e) e = end;
    lines.emplace_back(p, e);
    p = e + 1;
  }
  std::vector<Shape*> chain;
  Shape* damaged = nullptr;
  // The model count is the first number of the text; the models follow on
  // the lines after it.
  long count = 0;
  size_t line = 0;
  for (; line < lines.size(); ++line) {
    const char* p = lines[line].first;
    while (p < lines[line].second && !(*p >= '0' && *p <= '9')) ++p;
    if (p < lines[line].second) {
      count = std::strtol(p, nullptr, 10);
      break;
    }
  }
  ++line;
  bool ok = count > 0 && line + size_t(count) <= lines.size();
  for (long m = 0; ok && m < count; ++m) {
    std::string words[2];
    if (line >= lines.size()) break;
    int n = LineWords(lines[line].first, lines[line].second, words);
    if (n >= 1 && words[0].find("DAMVERSION") != std::string::npos) {
      if (n == 2 && !damaged) damaged = LoadModelFile(words[1].c_str(), scale);
      if (++line >= lines.size()) break;
      n = LineWords(lines[line].first, lines[line].second, words);
    }
    ++line;
    if (n < 2) {
      Message("Model list line without a model and threshold in %s", name);
      continue;
    }
    Shape* entry = LoadModelFile(words[0].c_str(), scale);
    if (!entry) continue;
    entry->threshold = std::strtof(words[1].c_str(), nullptr);
    entry->listLength = int16_t(count);
    std::memcpy(entry->listName, name, std::strlen(name) + 1);
    chain.push_back(entry);
  }
  if (!ok) Message("Model list without a model count: %s", name);
  if (damaged) {
    damaged->listLength = int16_t(count);
    chain.push_back(damaged);
  }
  if (chain.empty()) return nullptr;
  for (Shape* s : chain) Append(s);
  return chain.front();
}

}  // namespace

Shape* LoadShape(const char* name, float scale) {
  if (!name || !*name || !EnsurePools()) return nullptr;
  bool list = Contains(name, ".LST");
  for (Shape* s = gFirst; s; s = s->next)
    if (!std::strcmp(list ? s->listName : s->modelName, name)) return s;
  if (list) return LoadList(name, scale);
  Shape* shape = LoadModelFile(name, scale);
  if (shape) Append(shape);
  return shape;
}

Shape* LoadShapeUnscaled(const char* name) { return LoadShape(name, 1.0f); }

Shape* LoadShapeFromMemory(const char* name, const uint8_t* data, size_t size, float scale) {
  if (!name || std::strlen(name) >= 32 || !data || !EnsurePools()) return nullptr;
  auto* shape = static_cast<Shape*>(AllocFixedBlock(Pools::SimShapeData, POOL_ZERO_INIT));
  if (!shape) return nullptr;
  std::memcpy(shape->modelName, name, std::strlen(name) + 1);
  bool cockpit = Contains(name, ".K7P") || Contains(name, ".k7p");
  if (!(cockpit ? LoadCockpit(shape, data, size, scale) : LoadModel(shape, data, size, scale))) {
    Message("Malformed model skipped: %s", name);
    // What the loader took from SimShapeOther stays there (the pool lives for the run).
    FreeFixedBlock(shape);
    return nullptr;
  }
  return shape;
}

Shape* FirstCachedShape() { return (Pools::SimShapeData && Pools::SimShapeOther) ? gFirst : nullptr; }

void ResetShapeCache() {
  gFirst = gLast = nullptr;
  ReportedMissing().clear();
  // Copies of the meshes the display keeps go with them.
  GXForgetStaticMeshes();
  FreePool(Pools::SimShapeData);
  FreePool(Pools::SimShapeOther);
}

void SetShapeMessageHandler(ShapeMessageHandler handler) { gMessageHandler = handler; }

void SetModelArchive(const char* archive) { ModelArchive() = archive ? archive : ""; }
