// .k7t terrain tiles, binary and text.
//
// Binary (little-endian; names 32 bytes, zero-terminated, zero-padded):
//   uint8 N, N names, uint8 M, then M + 1 record blocks (M object meshes and
//   the ground mesh), each: uint16 vertex count n, uint16 face count f,
//   uint8 record value (material), n vertices of 8 floats (position, normal,
//   texture u, v), uint8 index width flag, f faces of three vertex numbers,
//   each one byte when the flag is not 0, else uint16.
// Text: "NumRecords: %6d", "Entity[%3d]: %32s" per name, "??: %6d" with M,
// then per block "\\ Start Record", "numVertices: %6d", "numFaces:    %6d",
// "Record:      %6d", "Vertex[%4d]: " with eight "%12f" per vertex,
// "??: %d" with the flag, "Face[%3d]: %4d %4d %4d" per face, "\\ End Record".
#include "arkpress/K7.h"
#include "arkpress/K7Io.h"

namespace arkpress {

using namespace k7io;

bool parseK7T(const uint8_t* data, size_t size, K7TTile& tile) {
  tile = {};
  ByteReader in(data, size);
  uint8_t n, m;
  if (!in.U8(n)) return false;
  tile.names.resize(n);
  for (auto& name : tile.names) {
    if (!in.Name(name)) return false;
  }
  if (!in.U8(m)) return false;
  tile.blocks.resize(static_cast<size_t>(m) + 1);
  for (auto& block : tile.blocks) {
    uint16_t nv, nf;
    if (!in.U16(nv) || !in.U16(nf) || !in.U8(block.record)) return false;
    if (!in.Has(32ull * nv + 1)) return false;
    block.vertices.resize(nv);
    for (auto& v : block.vertices) {
      for (float& x : v) in.F32(x);
    }
    in.U8(block.indexFlag);
    size_t width = block.indexFlag != 0 ? 1 : 2;
    if (!in.Has(3ull * width * nf)) return false;
    block.faces.resize(nf);
    for (auto& face : block.faces) {
      for (uint16_t& x : face) {
        if (width == 1) {
          uint8_t b = 0;
          in.U8(b);
          x = b;
        } else {
          in.U16(x);
        }
      }
    }
  }
  return true;
}

std::vector<uint8_t> writeK7T(const K7TTile& tile) {
  ByteWriter out;
  out.U8(static_cast<uint8_t>(tile.names.size()));
  for (const auto& name : tile.names) out.Name(name);
  out.U8(static_cast<uint8_t>(tile.blocks.empty() ? 0 : tile.blocks.size() - 1));
  for (const auto& block : tile.blocks) {
    out.I16(static_cast<int16_t>(block.vertices.size()));
    out.I16(static_cast<int16_t>(block.faces.size()));
    out.U8(block.record);
    for (const auto& v : block.vertices) {
      for (float x : v) out.F32(x);
    }
    out.U8(block.indexFlag);
    for (const auto& face : block.faces) {
      for (uint16_t x : face) {
        if (block.indexFlag != 0) {
          out.U8(static_cast<uint8_t>(x));
        } else {
          out.I16(static_cast<int16_t>(x));
        }
      }
    }
  }
  return std::move(out.out);
}

std::string textK7T(const K7TTile& tile) {
  std::string t;
  t += Format("NumRecords: %6d\n", static_cast<int>(tile.names.size()));
  for (size_t i = 0; i < tile.names.size(); ++i) {
    t += Format("Entity[%3d]: %32s\n", static_cast<int>(i), tile.names[i].c_str());
  }
  t += Format("??: %6d\n", static_cast<int>(tile.blocks.empty() ? 0 : tile.blocks.size() - 1));
  for (const auto& block : tile.blocks) {
    t += "\\\\ Start Record\n";
    t += Format("numVertices: %6d\n", static_cast<int>(block.vertices.size()));
    t += Format("numFaces:    %6d\n", static_cast<int>(block.faces.size()));
    t += Format("Record:      %6d\n", block.record);
    for (size_t k = 0; k < block.vertices.size(); ++k) {
      std::string line = Format("Vertex[%4d]: ", static_cast<int>(k));
      AppendFloats(line, block.vertices[k].data(), 8, "%12f");
      t += line;
      t += '\n';
    }
    t += Format("??: %d\n", block.indexFlag);
    for (size_t k = 0; k < block.faces.size(); ++k) {
      const auto& f = block.faces[k];
      t += Format("Face[%3d]: %4d %4d %4d\n", static_cast<int>(k), f[0], f[1], f[2]);
    }
    t += "\\\\ End Record\n";
  }
  return t;
}

bool readTextK7T(const std::string& text, K7TTile& tile, K7TextError& error) {
  tile = {};
  error = {};
  TextLines lines(text, error);
  std::string_view line, rest;
  long n, m;
  if (!lines.Count(0, 255, n)) return false;
  tile.names.resize(static_cast<size_t>(n));
  for (auto& name : tile.names) {
    if (!lines.Next(line)) return false;
    if (!AfterColon(line, rest)) return lines.Fail("expected \"Entity[n]: name\"");
    name = std::string(TrimLeft(rest));
    if (name.size() > 31) return lines.Fail("a name is longer than 31 characters");
  }
  if (!lines.Count(0, 255, m)) return false;
  tile.blocks.resize(static_cast<size_t>(m) + 1);
  for (auto& block : tile.blocks) {
    long nv, nf, record, flag;
    if (!lines.Skip() || !lines.Count(0, 65535, nv) || !lines.Count(0, 65535, nf) ||
        !lines.Count(0, 255, record)) {
      return false;
    }
    if (static_cast<size_t>(nv) + static_cast<size_t>(nf) > text.size()) {
      return lines.Fail("the counts exceed the text");
    }
    block.record = static_cast<uint8_t>(record);
    block.vertices.resize(static_cast<size_t>(nv));
    for (auto& v : block.vertices) {
      if (!lines.Next(line)) return false;
      if (!AfterColon(line, rest)) return lines.Fail("expected \"Vertex[n]: values\"");
      Numbers vn(rest);
      for (float& x : v) {
        if (!vn.Float(x)) return lines.Fail("expected eight numbers for a vertex");
      }
      if (!vn.AtEnd()) return lines.Fail("expected eight numbers for a vertex");
    }
    if (!lines.Count(0, 255, flag)) return false;
    block.indexFlag = static_cast<uint8_t>(flag);
    long top = flag != 0 ? 255 : 65535;
    block.faces.resize(static_cast<size_t>(nf));
    for (auto& face : block.faces) {
      if (!lines.Next(line)) return false;
      if (!AfterColon(line, rest)) return lines.Fail("expected \"Face[n]: a b c\"");
      Numbers fn(rest);
      bool ok = true;
      for (uint16_t& x : face) ok = ok && fn.IntAs(x, 0, top);
      if (!ok || !fn.AtEnd()) {
        return lines.Fail("expected three vertex numbers from 0 to " + std::to_string(top));
      }
    }
    if (!lines.Skip()) return false;
  }
  return true;
}

}  // namespace arkpress
