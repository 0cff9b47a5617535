// .k7p cockpit models, binary and text.
//
// Binary (little-endian; names 32 bytes, zero-terminated, zero-padded):
//   0        int32 NumVertices, NumFaces (unused by the loader), NumBitmaps B, NumEntities E
//   16       B bitmap names
//   16+32B   E nodes, each an 88-byte record (see K7PNode) followed, when its
//            numFaces is not 0, by its pieces: int16 vertex count n, face
//            count f, bitmap index; n vertices of 40 bytes; f faces of three
//            uint16 vertex numbers counted from the piece's first vertex.
// Text: the four count lines, "// Bitmaps", "Bitmap[%3d]: <name>" per bitmap,
// "// Entity:: name ...", per node "Entity[%4d]: %32s: " with seven "%12f"
// and eleven "%6d" values, then per piece "Vertices: n", "Faces: f",
// "Bitmap: b", "Vertex[%3d]: " with ten "%12f", "Face[%3d]: %3d %3d %3d".
#include <limits>

#include "arkpress/K7.h"
#include "arkpress/K7Io.h"

namespace arkpress {

using namespace k7io;

namespace {

// Converts cockpit models between K7PModel and two outside forms: parseK7P and writeK7P handle the
// bytes, readTextK7P and textK7P the text. Both readers clear the model, then fill it in input
// order, checking the bitmap, node, vertex and face counts against the input's size before sizing
// a vector by them. After a false return the model may be partly filled. A node's piece count
// lives in its shorts, so both writers need it to agree with the pieces vector.
constexpr long kI32Min = std::numeric_limits<int32_t>::min();
constexpr long kI32Max = std::numeric_limits<int32_t>::max();

// shorts[0], the node's face count, decides alone whether piece records follow the node.
bool HasPieces(const K7PNode& n) { return n.shorts[0] != 0; }
// shorts[5] counts only beside a nonzero shorts[0]: with shorts[0] = 12 and shorts[5] = 2 there
// are two pieces, with shorts[0] = 0 there are none. A negative count would silently become 0
// here, so both readers refuse it first.
size_t PieceCount(const K7PNode& n) { return HasPieces(n) && n.shorts[5] > 0 ? static_cast<size_t>(n.shorts[5]) : 0; }

}  // namespace

bool parseK7P(const uint8_t* data, size_t size, K7PModel& model) {
  model = {};
  ByteReader in(data, size);
  int32_t b, e;
  if (!in.I32(model.numVertices) || !in.I32(model.numFaces) || !in.I32(b) || !in.I32(e)) return false;
  if (b < 0 || e < 0) return false;
  // Bounds both resizes below by the bytes that are left. For b = 2 and e = 3 it asks for 64 + 264
  // = 328 bytes; the 64-bit products cannot overflow for any int32 counts. Pieces come on top and
  // are checked one by one.
  if (!in.Has(32ull * static_cast<uint64_t>(b) + 88ull * static_cast<uint64_t>(e))) return false;
  model.bitmaps.resize(static_cast<size_t>(b));
  for (auto& name : model.bitmaps) {
    if (!in.Name(name)) return false;
  }
  model.nodes.resize(static_cast<size_t>(e));
  for (auto& node : model.nodes) {
    if (!in.Name(node.name)) return false;
    bool ok = true;
    // Once a read fails, ok short-circuits the remaining reads, so a single test after the three
    // loops is enough.
    for (float& x : node.floats) ok = ok && in.F32(x);
    for (int32_t& x : node.ids) ok = ok && in.I32(x);
    for (int16_t& x : node.shorts) ok = ok && in.I16(x);
    if (!ok) return false;
    if (HasPieces(node) && node.shorts[5] < 0) return false;
    node.pieces.resize(PieceCount(node));
    for (auto& piece : node.pieces) {
      int16_t n, f;
      if (!in.I16(n) || !in.I16(f) || !in.I16(piece.bitmapIndex) || n < 0 || f < 0) return false;
      // Covers the whole piece at once: n = 3 and f = 1 need 120 + 6 = 126 bytes. The results of
      // Vertex and U16 below can be ignored only because of this test.
      if (!in.Has(40ull * static_cast<uint64_t>(n) + 6ull * static_cast<uint64_t>(f))) return false;
      piece.vertices.resize(static_cast<size_t>(n));
      for (auto& v : piece.vertices) in.Vertex(v);
      piece.faces.resize(static_cast<size_t>(f));
      for (auto& face : piece.faces) {
        for (uint16_t& x : face) in.U16(x);
      }
    }
  }
  return true;
}

// The header's bitmap and node counts come from the vectors, while numVertices and numFaces go out
// as stored. Vertex and face counts must stay within 32767 per piece, since parseK7P reads them as
// signed and refuses negatives.
std::vector<uint8_t> writeK7P(const K7PModel& model) {
  ByteWriter out;
  out.I32(model.numVertices);
  out.I32(model.numFaces);
  out.I32(static_cast<int32_t>(model.bitmaps.size()));
  out.I32(static_cast<int32_t>(model.nodes.size()));
  for (const auto& name : model.bitmaps) out.Name(name);
  for (const auto& node : model.nodes) {
    out.Name(node.name);
    for (float x : node.floats) out.F32(x);
    for (int32_t x : node.ids) out.I32(x);
    for (int16_t x : node.shorts) out.I16(x);
    // No piece count is written here; the reader takes it from the shorts just written. Whoever
    // adds or removes pieces must update shorts[5], and keep shorts[0] nonzero while there are
    // any.
    for (const auto& piece : node.pieces) {
      out.I16(static_cast<int16_t>(piece.vertices.size()));
      out.I16(static_cast<int16_t>(piece.faces.size()));
      out.I16(piece.bitmapIndex);
      for (const auto& v : piece.vertices) out.Vertex(v);
      for (const auto& face : piece.faces) {
        // The cast keeps the bit pattern, so numbers above 32767 survive: 40000 goes out as the
        // bytes 40 9C in hex, and U16 reads 40000 again.
        for (uint16_t x : face) out.I16(static_cast<int16_t>(x));
      }
    }
  }
  // A member of a local object is not moved implicitly on return; without std::move the whole
  // buffer would be copied.
  return std::move(out.out);
}

std::string textK7P(const K7PModel& model) {
  std::string t;
  t += Format("NumVertices: %6d\n", model.numVertices);
  t += Format("NumFaces: %6d\n", model.numFaces);
  t += Format("NumBitmaps: %6d\n", static_cast<int>(model.bitmaps.size()));
  t += Format("NumEntities: %6d\n", static_cast<int>(model.nodes.size()));
  t += "// Bitmaps\n";
  for (size_t i = 0; i < model.bitmaps.size(); ++i) {
    // Exactly one blank follows the colon, and the text reader removes just one, so a bitmap name
    // that starts with a blank keeps it.
    t += Format("Bitmap[%3d]: %s\n", static_cast<int>(i), model.bitmaps[i].c_str());
  }
  t += "// Entity:: name ...\n";
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    const K7PNode& n = model.nodes[i];
    std::string line = Format("Entity[%4d]: %32s: ", static_cast<int>(i), n.name.c_str());
    // "%12f" prints six decimals, so 1.23456789 becomes 1.234568 and reading the text back gives
    // the rounded value.
    AppendFloats(line, n.floats.data(), 7, "%12f");
    for (int32_t x : n.ids) line += Format(" %6d", x);
    for (int16_t x : n.shorts) line += Format(" %6d", x);
    t += line;
    t += '\n';
    for (const auto& piece : n.pieces) {
      t += Format("Vertices: %d\n", static_cast<int>(piece.vertices.size()));
      t += Format("Faces: %d\n", static_cast<int>(piece.faces.size()));
      t += Format("Bitmap: %d\n", piece.bitmapIndex);
      for (size_t k = 0; k < piece.vertices.size(); ++k) {
        const K7DVertex& v = piece.vertices[k];
        const float values[10] = {v.x, v.y, v.z, v.unused0, v.normalX, v.normalY, v.normalZ,
                                  v.unused1, v.textureU, v.textureV};
        std::string vl = Format("Vertex[%3d]: ", static_cast<int>(k));
        AppendFloats(vl, values, 10, "%12f");
        t += vl;
        t += '\n';
      }
      for (size_t k = 0; k < piece.faces.size(); ++k) {
        const auto& f = piece.faces[k];
        t += Format("Face[%3d]: %3d %3d %3d\n", static_cast<int>(k), f[0], f[1], f[2]);
      }
    }
  }
  return t;
}

bool readTextK7P(const std::string& text, K7PModel& model, K7TextError& error) {
  model = {};
  error = {};
  TextLines lines(text, error);
  long nv, nf, b, e;
  if (!lines.Count(kI32Min, kI32Max, nv) || !lines.Count(kI32Min, kI32Max, nf) ||
      !lines.Count(0, kI32Max, b) || !lines.Count(0, kI32Max, e)) {
    return false;
  }
  // Each bitmap and each node needs a line with at least a colon, so valid counts cannot exceed
  // the number of characters. This stops a short text that claims two billion nodes before the
  // resize.
  if (static_cast<size_t>(b) + static_cast<size_t>(e) > text.size()) {
    return lines.Fail("the counts exceed the text");
  }
  model.numVertices = static_cast<int32_t>(nv);
  model.numFaces = static_cast<int32_t>(nf);
  std::string_view line, rest;
  // The marker line is passed over without comparing its words, but it must be present or the
  // first bitmap line would be lost.
  if (!lines.Skip()) return false;
  model.bitmaps.resize(static_cast<size_t>(b));
  for (auto& name : model.bitmaps) {
    if (!lines.Next(line)) return false;
    if (!AfterColon(line, rest)) return lines.Fail("expected \"Bitmap[n]: name\"");
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // The binary field has 32 bytes including the terminating zero; a longer name would be cut by
    // ByteWriter::Name.
    if (rest.size() > 31) return lines.Fail("a name is longer than 31 characters");
    name = std::string(rest);
  }
  if (!lines.Skip()) return false;
  model.nodes.resize(static_cast<size_t>(e));
  for (auto& node : model.nodes) {
    if (!lines.Next(line)) return false;
    // The first colon ends the "Entity[n]" label and the second ends the name. The name between
    // them was padded on the left to 32 characters, hence the TrimLeft.
    size_t colon = line.find(':');
    size_t second = colon == std::string_view::npos ? colon : line.find(':', colon + 1);
    if (second == std::string_view::npos) return lines.Fail("expected \"Entity[n]: name: values\"");
    node.name = std::string(TrimLeft(line.substr(colon + 1, second - colon - 1)));
    if (node.name.size() > 31) return lines.Fail("a name is longer than 31 characters");
    Numbers n(line.substr(second + 1));
    bool ok = true;
    for (float& x : node.floats) ok = ok && n.Float(x);
    for (int32_t& x : node.ids) ok = ok && n.IntAs(x, kI32Min, kI32Max);
    for (int16_t& x : node.shorts) ok = ok && n.IntAs(x, -32768, 32767);
    // The 18 values are 7 floats, 3 ids and 8 shorts; AtEnd also refuses a line that carries more.
    if (!ok || !n.AtEnd()) return lines.Fail("expected the 18 values of a node");
    if (HasPieces(node) && node.shorts[5] < 0) return lines.Fail("a negative piece count");
    node.pieces.resize(PieceCount(node));
    for (auto& piece : node.pieces) {
      long pv, pf, pb;
      // The limits are those of the int16 fields in the binary form, so a model read from text can
      // be written by writeK7P without its counts wrapping.
      if (!lines.Count(0, 32767, pv) || !lines.Count(0, 32767, pf) || !lines.Count(-32768, 32767, pb)) {
        return false;
      }
      // Same reasoning as for the bitmap and node counts: each vertex and each face takes a line
      // of its own.
      if (static_cast<size_t>(pv) + static_cast<size_t>(pf) > text.size()) {
        return lines.Fail("the counts exceed the text");
      }
      piece.bitmapIndex = static_cast<int16_t>(pb);
      piece.vertices.resize(static_cast<size_t>(pv));
      for (auto& v : piece.vertices) {
        if (!lines.Next(line)) return false;
        if (!AfterColon(line, rest)) return lines.Fail("expected \"Vertex[n]: values\"");
        Numbers vn(rest);
        float* dst[10] = {&v.x, &v.y, &v.z, &v.unused0, &v.normalX, &v.normalY, &v.normalZ,
                          &v.unused1, &v.textureU, &v.textureV};
        for (float* d : dst) {
          if (!vn.Float(*d)) return lines.Fail("expected ten numbers for a vertex");
        }
        if (!vn.AtEnd()) return lines.Fail("expected ten numbers for a vertex");
      }
      piece.faces.resize(static_cast<size_t>(pf));
      for (auto& face : piece.faces) {
        if (!lines.Next(line)) return false;
        if (!AfterColon(line, rest)) return lines.Fail("expected \"Face[n]: a b c\"");
        Numbers fn(rest);
        bool fok = true;
        for (uint16_t& x : face) fok = fok && fn.IntAs(x, 0, 65535);
        if (!fok || !fn.AtEnd()) return lines.Fail("expected three vertex numbers from 0 to 65535");
      }
    }
  }
  return true;
}

}  // namespace arkpress
