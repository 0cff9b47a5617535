// The records of the model file formats (.k7d models, .k7p cockpit models,
// .k7t terrain tiles) and of a text form's error, apart from the readers and
// writers so that the helpers those share need not include them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace arkpress {

// 40 bytes: position, an unused float (1.0 in the game), normal, another
// unused float, texture coordinates.
struct K7DVertex {
  float x = 0, y = 0, z = 0, unused0 = 0;
  float normalX = 0, normalY = 0, normalZ = 0, unused1 = 0;
  float textureU = 0, textureV = 0;
};

// 6 bytes in the file; the bitmap index is kept in a byte list after the nodes.
struct K7DFace {
  int16_t vertexA = 0, vertexB = 0, vertexC = 0;
  uint8_t bitmapIndex = 0;
};

// A node of a model (96 bytes): name; position x, y, z, unused, rotation
// x, y, z; entityID, an unused number, parentEntityID, childEntityID;
// numFaces, firstFaceIndex, numVertices, firstVertexIndex; three numbers of
// which the game keeps the first and takes the third as the node's flags.
struct K7DRecordName {
  std::string name;
  std::array<float, 7> floats{};
  std::array<int32_t, 4> ids{};
  std::array<int16_t, 4> counts{};
  std::array<int32_t, 3> tail{};
};

struct K7DModel {
  std::vector<K7DVertex> vertices;
  std::vector<K7DFace> faces;
  std::vector<std::string> bitmaps;  // K7DBitmapName
  std::vector<K7DRecordName> nodes;
};

struct K7PPiece {
  int16_t bitmapIndex = 0;
  std::vector<K7DVertex> vertices;
  std::vector<std::array<uint16_t, 3>> faces;
};

// A cockpit node (88 bytes): name, seven floats as in K7DRecordName;
// entityID, parentEntityID, childEntityID; eight 16-bit values: numFaces,
// numVertices, a kept value, firstFaceIndex, firstVertexIndex, piece count,
// flags, unused. A node with numFaces 0 has no pieces.
struct K7PNode {
  std::string name;
  std::array<float, 7> floats{};
  std::array<int32_t, 3> ids{};
  std::array<int16_t, 8> shorts{};
  std::vector<K7PPiece> pieces;
};

struct K7PModel {
  int32_t numVertices = 0, numFaces = 0;  // not used by the loader
  std::vector<std::string> bitmaps;
  std::vector<K7PNode> nodes;
};

// 32 bytes: position, normal, texture coordinates.
using K7TVertex = std::array<float, 8>;

struct K7TBlock {
  uint8_t record = 0;  // the mesh's material
  std::vector<K7TVertex> vertices;
  uint8_t indexFlag = 0;  // not 0: face numbers are single bytes
  std::vector<std::array<uint16_t, 3>> faces;
};

struct K7TTile {
  std::vector<std::string> names;
  std::vector<K7TBlock> blocks;  // the object meshes, then the ground mesh (at least one)
};

// Where a text form is malformed.
struct K7TextError {
  int line = 0;
  std::string message;
};

}  // namespace arkpress
