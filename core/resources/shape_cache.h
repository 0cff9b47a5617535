// The shape cache: every 3D model (.k7d models, .k7p cockpits, .LST model
// lists) is loaded once by file name and kept for the rest of the run. The
// file's nodes become ModelNode records linked into a tree, each with its
// part id, and each node's triangles are grouped into mesh pieces by bitmap
// (at most 200 faces a piece) for the drawing calls.
//
// Model list (.LST, text): the first number is the model count N; then N
// lines "file threshold", any of which may be preceded by a line
// "DAMVERSION file" naming the damaged model (which is not counted in N).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gx/GXMath.h"

// The 40-byte model vertex (the layout of the model file's vertex).
struct ModelVertex {
  float x, y, z, w;
  float normalX, normalY, normalZ, unused;
  float textureU, textureV;
};
static_assert(sizeof(ModelVertex) == 40);

struct Shape;
struct GXTexture;

// A mesh piece: triangles of one bitmap.
struct TerrainMesh {
  ModelVertex* vertices;
  int16_t* indices;  // three vertex numbers per face
  int16_t vertexCount;
  int16_t faceCount;
  uint8_t bitmapIndex;  // into the shape's bitmap names; may be beyond them (no texture)
  int32_t reserved;     // 0
  GXVec4* planes;       // one per face
  TerrainMesh* next;
  // The model renderer's handle of the bitmap, null until first drawn, and
  // the texture generation it belongs to (handles of an earlier display are
  // not used again).
  GXTexture* texture;
  uint32_t textureGeneration;
};

struct ModelNode {
  int32_t partId;
  float offsetX, offsetY, offsetZ;  // relative to the parent, scaled
  float spare;                      // the file's fourth position value
  float rotationX, rotationY, rotationZ;
  ModelNode* sibling;
  ModelNode* parent;
  ModelNode* child;
  Shape* shape;
  int16_t numFaces, numVertices;
  int16_t extra;
  int16_t firstFaceIndex, firstVertexIndex;
  TerrainMesh* meshes;
  uint16_t flags;  // the file's value; bit 0: offset of 0.009 or more; bit 1 always
};

constexpr uint16_t MODEL_NODE_OFFSET = 1;
constexpr uint16_t MODEL_NODE_LOADED = 2;
constexpr int SHAPE_MAX_PIECE_FACES = 200;

struct Shape {
  ModelNode* nodes;
  ModelNode* root;
  char (*bitmapNames)[32];  // bitmapCount names, or null
  int32_t vertexCount, faceCount, bitmapCount, nodeCount;
  char modelName[32];
  char listName[32];
  float threshold;
  int16_t listLength;
  Shape* next;
};

// The cached shape of that name, or a new one loaded with the given scale
// (a model list gives the first entry of its chain). Null, with a message,
// when the file is missing or malformed; nothing is cached then.
Shape* LoadShape(const char* name, float scale);
Shape* LoadShapeUnscaled(const char* name);

// Loads a .k7d (or, when the name holds ".K7P" or ".k7p", a .k7p) file
// image into a new entry that is not put in the cache; null when malformed.
Shape* LoadShapeFromMemory(const char* name, const uint8_t* data, size_t size, float scale);

// The first cache entry (entries follow in load order through next).
Shape* FirstCachedShape();

// Forgets every shape and frees the two shape pools (end of run, tests).
void ResetShapeCache();

// Where the loaders' messages go; null restores the default, the error stream.
using ShapeMessageHandler = void (*)(const char* text);
void SetShapeMessageHandler(ShapeMessageHandler handler);
// The archive the models come from (null: none named). While it is not
// mounted, a model or list not found is not named: the start-up names the
// missing archive once.
void SetModelArchive(const char* archive);
