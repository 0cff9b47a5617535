// .k7d models, binary and text.
//
// Binary (little-endian; names 32 bytes, zero-terminated, zero-padded):
//   0                          int32 NumVertices V, NumFaces F, NumBitmaps B, NumEntities E
//   16                         V vertices of 40 bytes (10 floats)
//   16+40V                     F faces: int16 vertexA, vertexB, vertexC
//   16+40V+6F                  B bitmap names
//   16+40V+6F+32B              E nodes of 96 bytes (see K7DRecordName)
//   16+40V+6F+32B+96E          F bytes: each face's bitmap index
// Text: the four count lines, a comment, one line of ten "%8.4f" per vertex,
// a comment, "Face[%4d]:%3d %3d %3d %3d // <bitmap name>" per face, a comment,
// "Bitmap[%3d]:<name>" per bitmap, a comment, and per node
// "Entity[%3d]:%32s: " with its 18 values.
#include <limits>

#include "arkpress/K7.h"
#include "arkpress/K7Io.h"

namespace arkpress {

using namespace k7io;

namespace {

// These headings separate the blocks of the text. The reader skips them without looking at the
// words, so each must stay a single line.
constexpr const char* kVertexComment =
    "// Vertex: X Y Z unused normalX normalY normalZ unused textureU textureV";
constexpr const char* kFaceComment =
    "// Face: vertexA vertexB vertexC bitmapIndex bitmapName(for information only)";
constexpr const char* kBitmapComment = "// Bitmaps";
constexpr const char* kEntityComment =
    "// Entities: name positionX,Y,Z unused rotateX,Y,Z(radians) entityID ?? parentEntityID "
    "childEntityID numFaces firstFaceIndex numVertices firstVertexIndex ?? ?? ?? [best guess]";

constexpr long kI32Min = std::numeric_limits<int32_t>::min();
constexpr long kI32Max = std::numeric_limits<int32_t>::max();

}  // namespace

// The size of all the records is tested once, before any is read, which is why the plain number
// reads below ignore their results. On failure the model may be partly filled. Bytes after the
// last bitmap index are ignored.
bool parseK7D(const uint8_t* data, size_t size, K7DModel& model) {
  model = {};
  ByteReader in(data, size);
  int32_t v, f, b, e;
  if (!in.I32(v) || !in.I32(f) || !in.I32(b) || !in.I32(e)) return false;
  // A negative count would turn into a huge one in the unsigned casts below.
  if (v < 0 || f < 0 || b < 0 || e < 0) return false;
  // A face takes 7 bytes: 6 for its vertices and 1 for its bitmap index at the end of the file.
  // Two vertices and one of each other record need 80 + 7 + 32 + 96 = 215 bytes after the header.
  // In 64 bits even the largest counts cannot overflow the sum.
  uint64_t need = 40ull * static_cast<uint64_t>(v) + 7ull * static_cast<uint64_t>(f) +
                  32ull * static_cast<uint64_t>(b) + 96ull * static_cast<uint64_t>(e);
  // This also bounds the resizes below by the bytes really there, so a false count cannot ask for
  // vast memory.
  if (!in.Has(need)) return false;
  model.vertices.resize(static_cast<size_t>(v));
  for (auto& vx : model.vertices) in.Vertex(vx);
  model.faces.resize(static_cast<size_t>(f));
  for (auto& fc : model.faces) {
    in.I16(fc.vertexA);
    in.I16(fc.vertexB);
    in.I16(fc.vertexC);
  }
  model.bitmaps.resize(static_cast<size_t>(b));
  for (auto& name : model.bitmaps) {
    // A name can be refused for its content even when enough bytes are present, so this result is
    // tested.
    if (!in.Name(name)) return false;
  }
  model.nodes.resize(static_cast<size_t>(e));
  for (auto& node : model.nodes) {
    if (!in.Name(node.name)) return false;
    // After the 32-byte name come 7 floats, 7 int32 split between ids and tail, and 4 int16: 28 +
    // 28 + 8 = 64 bytes, which makes the 96 of a node.
    for (float& x : node.floats) in.F32(x);
    for (int32_t& x : node.ids) in.I32(x);
    for (int16_t& x : node.counts) in.I16(x);
    for (int32_t& x : node.tail) in.I32(x);
  }
  // The bitmap indices lie behind the nodes, apart from the vertex numbers, so the faces are
  // walked a second time. An index is not compared with the number of bitmaps.
  for (auto& fc : model.faces) in.U8(fc.bitmapIndex);
  return true;
}

// The counts come from the vectors themselves, so the header cannot disagree with the records. The
// order of the blocks must stay that of parseK7D.
std::vector<uint8_t> writeK7D(const K7DModel& model) {
  ByteWriter out;
  out.I32(static_cast<int32_t>(model.vertices.size()));
  out.I32(static_cast<int32_t>(model.faces.size()));
  out.I32(static_cast<int32_t>(model.bitmaps.size()));
  out.I32(static_cast<int32_t>(model.nodes.size()));
  for (const auto& v : model.vertices) out.Vertex(v);
  for (const auto& f : model.faces) {
    out.I16(f.vertexA);
    out.I16(f.vertexB);
    out.I16(f.vertexC);
  }
  for (const auto& name : model.bitmaps) out.Name(name);
  for (const auto& node : model.nodes) {
    out.Name(node.name);
    for (float x : node.floats) out.F32(x);
    for (int32_t x : node.ids) out.I32(x);
    for (int16_t x : node.counts) out.I16(x);
    for (int32_t x : node.tail) out.I32(x);
  }
  for (const auto& f : model.faces) out.U8(f.bitmapIndex);
  // A member of a local object is not moved by a plain return, so without the move the whole
  // buffer would be copied.
  return std::move(out.out);
}

// Floats keep four decimals, so a trip through the text rounds them: 0.00004 comes back as 0. The
// order of blocks and values must match readTextK7D, which goes by position.
std::string textK7D(const K7DModel& model) {
  std::string t;
  t += Format("NumVertices: %6d\n", static_cast<int>(model.vertices.size()));
  t += Format("NumFaces: %6d\n", static_cast<int>(model.faces.size()));
  t += Format("NumBitmaps: %6d\n", static_cast<int>(model.bitmaps.size()));
  t += Format("NumEntities: %6d\n", static_cast<int>(model.nodes.size()));
  t += kVertexComment;
  t += '\n';
  for (const auto& v : model.vertices) {
    const float values[10] = {v.x, v.y, v.z, v.unused0, v.normalX, v.normalY, v.normalZ,
                              v.unused1, v.textureU, v.textureV};
    AppendFloats(t, values, 10, "%8.4f");
    t += '\n';
  }
  t += kFaceComment;
  t += '\n';
  for (size_t i = 0; i < model.faces.size(); ++i) {
    const K7DFace& f = model.faces[i];
    // An index beyond the list must not reach into the vector. With two bitmaps, 0 and 1 give
    // names and 2 gives "(null)".
    const char* name = f.bitmapIndex < model.bitmaps.size() ? model.bitmaps[f.bitmapIndex].c_str() : "(null)";
    t += Format("Face[%4d]:%3d %3d %3d %3d // %s\n", static_cast<int>(i), f.vertexA, f.vertexB,
                f.vertexC, f.bitmapIndex, name);
  }
  t += kBitmapComment;
  t += '\n';
  for (size_t i = 0; i < model.bitmaps.size(); ++i) {
    // No blank follows the colon, because the reader takes everything after it as the name.
    t += Format("Bitmap[%3d]:%s\n", static_cast<int>(i), model.bitmaps[i].c_str());
  }
  t += kEntityComment;
  t += '\n';
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    const K7DRecordName& n = model.nodes[i];
    // The name is padded on the left to 32 characters, and SplitEntity strips that padding again.
    // It also ends the name at the next colon, so a node name must not hold one.
    std::string line = Format("Entity[%3d]:%32s: ", static_cast<int>(i), n.name.c_str());
    AppendFloats(line, n.floats.data(), 7, "%8.4f");
    for (int32_t x : n.ids) line += Format(" %6d", x);
    for (int k = 0; k < 3; ++k) line += Format(" %6d", n.counts[k]);
    // The narrower field only affects the look of the line, since the reader splits at blanks.
    line += Format(" %4d", n.counts[3]);
    for (int32_t x : n.tail) line += Format(" %8d", x);
    t += line;
    t += '\n';
  }
  return t;
}

namespace {

// "Entity[..]:<name>: <values>": the name between the first and second ':'
// without its leading blanks, and the values after the second.
bool SplitEntity(TextLines& lines, std::string_view line, std::string& name, std::string_view& values) {
  // For "Entity[  0]:   hull: 1.0 2.0" the first colon leaves "   hull: 1.0 2.0", the name becomes
  // "hull" and the values " 1.0 2.0". The name is a copy, while the values still point into the
  // text.
  std::string_view rest;
  if (!AfterColon(line, rest)) return lines.Fail("expected \"Entity[n]:name: values\"");
  size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return lines.Fail("expected \"Entity[n]:name: values\"");
  name = std::string(TrimLeft(rest.substr(0, colon)));
  // The binary field has 32 bytes, one of them for the closing zero.
  if (name.size() > 31) return lines.Fail("a name is longer than 31 characters");
  values = rest.substr(colon + 1);
  return true;
}

}  // namespace

// Reading stops at the first fault, with the reason in error and the model possibly half filled.
// Text after the last node line is not looked at.
bool readTextK7D(const std::string& text, K7DModel& model, K7TextError& error) {
  model = {};
  error = {};
  TextLines lines(text, error);
  long v, f, b, e;
  if (!lines.Count(0, kI32Max, v) || !lines.Count(0, kI32Max, f) || !lines.Count(0, kI32Max, b) ||
      !lines.Count(0, kI32Max, e)) {
    return false;
  }
  // Each record takes at least a line; larger counts cannot be right.
  if (static_cast<size_t>(v) + static_cast<size_t>(f) + static_cast<size_t>(b) +
          static_cast<size_t>(e) > text.size()) {
    // Stopping here keeps a short text that claims two billion vertices from reaching the resizes
    // below.
    return lines.Fail("the counts exceed the text");
  }
  std::string_view line;
  if (!lines.Skip()) return false;
  model.vertices.resize(static_cast<size_t>(v));
  for (auto& vx : model.vertices) {
    if (!lines.Next(line)) return false;
    Numbers n(line);
    // The order of these pointers must be that of the values array in textK7D; a swap in only one
    // of them would mix up the fields without any error.
    float* dst[10] = {&vx.x, &vx.y, &vx.z, &vx.unused0, &vx.normalX, &vx.normalY, &vx.normalZ,
                      &vx.unused1, &vx.textureU, &vx.textureV};
    for (float* d : dst) {
      if (!n.Float(*d)) return lines.Fail("expected ten numbers for a vertex");
    }
    if (!n.AtEnd()) return lines.Fail("expected ten numbers for a vertex");
  }
  if (!lines.Skip()) return false;
  model.faces.resize(static_cast<size_t>(f));
  for (auto& fc : model.faces) {
    std::string_view rest;
    if (!lines.Next(line)) return false;
    // The number in the brackets is not read. Faces are numbered by the order of their lines, so
    // "Face[7]:" on the first face line still fills face 0.
    if (!AfterColon(line, rest)) return lines.Fail("expected \"Face[n]: a b c bitmap\"");
    // The ranges are those of the stored fields. A bitmap index past the list is accepted, as in
    // parseK7D.
    Numbers n(rest);
    // The bitmap name comment after the four numbers is ignored.
    if (!n.IntAs(fc.vertexA, -32768, 32767) || !n.IntAs(fc.vertexB, -32768, 32767) ||
        !n.IntAs(fc.vertexC, -32768, 32767) || !n.IntAs(fc.bitmapIndex, 0, 255)) {
      return lines.Fail("expected three vertex numbers and a bitmap index from 0 to 255");
    }
  }
  if (!lines.Skip()) return false;
  model.bitmaps.resize(static_cast<size_t>(b));
  for (auto& name : model.bitmaps) {
    std::string_view rest;
    if (!lines.Next(line)) return false;
    if (!AfterColon(line, rest)) return lines.Fail("expected \"Bitmap[n]:name\"");
    // Leading blanks are part of a bitmap name and count towards its length, unlike those of a
    // node name.
    if (rest.size() > 31) return lines.Fail("a name is longer than 31 characters");
    name = std::string(rest);
  }
  if (!lines.Skip()) return false;
  model.nodes.resize(static_cast<size_t>(e));
  for (auto& node : model.nodes) {
    std::string_view values;
    if (!lines.Next(line) || !SplitEntity(lines, line, node.name, values)) return false;
    Numbers n(values);
    bool ok = true;
    // Once a value fails, ok stays false and the remaining reads are skipped, so a single test
    // after the loops is enough. The loops must keep the order in which textK7D writes the groups.
    for (float& x : node.floats) ok = ok && n.Float(x);
    for (int32_t& x : node.ids) ok = ok && n.IntAs(x, kI32Min, kI32Max);
    for (int16_t& x : node.counts) ok = ok && n.IntAs(x, -32768, 32767);
    for (int32_t& x : node.tail) ok = ok && n.IntAs(x, kI32Min, kI32Max);
    // Testing for the end as well refuses a line with a nineteenth value.
    if (!ok || !n.AtEnd()) return lines.Fail("expected the 18 values of a node");
  }
  return true;
}

}  // namespace arkpress
