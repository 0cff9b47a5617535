// Small model and archive fixtures shared by the arkpress tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arkpress/K7.h"
#include "arkpress/SQS.h"

namespace fixtures {

// Values that print exactly with four decimals, so text round trips are exact.
inline arkpress::K7DModel SmallK7D() {
  arkpress::K7DModel m;
  m.vertices = {{0.5f, -1.25f, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0625f, 0.75f},
                {1.5f, 0.0f, -3.5f, 1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f},
                {-2.0f, 4.0f, 0.25f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f}};
  m.faces = {{0, 1, 2, 0}, {2, 1, 0, 1}, {0, 2, 1, 7}};  // index 7: no such bitmap
  m.bitmaps = {"wing", "fuselage"};
  arkpress::K7DRecordName root;
  root.name = "root";
  root.floats = {0.0f, 1.5f, -2.0f, 1.0f, 0.1250f, 0.0f, 3.1416f};
  root.ids = {0, 17, -1, 1};
  root.counts = {2, 0, 3, 0};
  root.tail = {5, 0, 65536};
  arkpress::K7DRecordName child = root;
  // At 31 characters this name leaves one leading space in the 32-wide name column of the text
  // form, where "root" leaves 28.
  child.name = "a_name_of_thirty_one_characters";
  child.ids = {1, 0, 0, -1};
  child.counts = {1, 2, 3, 0};
  child.tail = {-7, 123456, 0};
  m.nodes = {root, child};
  return m;
}

inline arkpress::K7PModel SmallK7P() {
  arkpress::K7PModel m;
  m.numVertices = 4;
  m.numFaces = 2;
  m.bitmaps = {"panel", "gauges"};
  arkpress::K7PNode shell;
  shell.name = "cockpit";
  shell.floats = {0.5f, 0.25f, -1.0f, 1.0f, 0.0f, 0.0f, 1.5f};
  shell.ids = {0, -1, 1};
  // Index 0 is the node's face count and index 5 its piece count, so the second 2 has to agree
  // with the two pieces added below.
  shell.shorts = {2, 4, 9, 0, 0, 2, 3, 0};  // numFaces 2, two pieces
  arkpress::K7PPiece a;
  a.bitmapIndex = 1;
  a.vertices = {{1, 2, 3, 1, 0, 1, 0, 0, 0.5f, 0.25f}, {4, 5, 6, 1, 0, 1, 0, 0, 1, 1},
                {7, 8, 9, 1, 0, 1, 0, 0, 0, 1}};
  a.faces = {{0, 1, 2}};
  arkpress::K7PPiece b;
  b.bitmapIndex = 0;
  b.vertices = {{-1, -2, -3, 1, 1, 0, 0, 0, 0.125f, 0.875f}};
  // Piece b has a single vertex, so 65535, 1 and 2 match none of its own; 65535 is also the
  // largest unsigned 16-bit value.
  b.faces = {{0, 0, 0}, {65535, 1, 2}};
  shell.pieces = {a, b};
  arkpress::K7PNode needle;
  needle.name = "needle";
  needle.ids = {1, 0, -1};
  needle.shorts = {0, 0, 0, 0, 0, 5, 0, 0};  // numFaces 0: no pieces despite the count
  m.nodes = {shell, needle};
  return m;
}

inline arkpress::K7TTile SmallK7T() {
  arkpress::K7TTile t;
  t.names = {"house", "tree"};
  arkpress::K7TBlock object;
  object.record = 3;
  object.vertices = {{1, 2, 3, 0, 1, 0, 0.5f, 0.5f}, {4, 5, 6, 0, 1, 0, 1, 0}};
  object.indexFlag = 1;
  // With flag 1 each number takes one byte, where 200 fits only as unsigned. The ground block
  // repeats this face with flag 0, at two bytes a number, so the widths can be compared.
  object.faces = {{3, 200, 7}};
  arkpress::K7TBlock ground;
  ground.record = 0;
  ground.vertices = {{-2002, 0, -2002, 0, 1, 0, 0, 0}};
  ground.indexFlag = 0;
  ground.faces = {{3, 200, 7}, {0, 1000, 65535}};
  t.blocks = {object, ground};
  return t;
}

struct Member {
  std::string name;
  int32_t type;  // 1 or 2 are imploded (kept only when smaller), others stored
  std::vector<uint8_t> data;
};

// An archive image built straight from the format, for the readers' tests.
inline std::vector<uint8_t> BuildArchive(const std::vector<Member>& members) {
  std::vector<arkpress::SQSEntity> entries;
  std::vector<std::vector<uint8_t>> stored;
  // Member data starts after the 16-byte header and one 48-byte entry per member: with two members
  // the first begins at 16 + 96 = 112.
  int32_t at = static_cast<int32_t>(16 + 48 * members.size());
  for (const Member& m : members) {
    arkpress::SQSEntity e;
    e.name = m.name;
    e.compressionType = m.type;
    e.unpackedSize = static_cast<int32_t>(m.data.size());
    std::vector<uint8_t> s;
    // Compressing comes first because the next offset advances by the stored size, not the
    // unpacked one: 10 stored bytes at 112 put the next member at 122.
    arkpress::compressMember(m.data, e.compressionType, s);
    e.storedSize = static_cast<int32_t>(s.size());
    e.offset = at;
    at += e.storedSize;
    entries.push_back(e);
    stored.push_back(s);
  }
  std::vector<uint8_t> out = arkpress::encodeSQSHeader(static_cast<int32_t>(members.size()));
  for (const auto& e : entries) {
    // The position is kept as an index because resize may move the buffer, and the 48 bytes must
    // exist before the entry is encoded into them.
    size_t pos = out.size();
    out.resize(pos + 48);
    arkpress::encodeSQSEntity(e, out.data() + pos);
  }
  // The data must follow in the order in which the offsets were handed out, or the entries would
  // point at other members' bytes.
  for (const auto& s : stored) out.insert(out.end(), s.begin(), s.end());
  return out;
}

}  // namespace fixtures
