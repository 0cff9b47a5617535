// The board library's drawing: the window and its OpenGL context, the state
// of the calls turned into OpenGL state, texture memory decoded into OpenGL
// textures (layers of texture arrays read by a small program where the
// context has one), primitives gathered into batches, clears, swaps and
// locked frame buffers.
//
// Positions arrive in screen pixels (origin upper left) with 1/w; they go to
// OpenGL as clip coordinates (x w, y w, z w, w), so colours and texture
// coordinates are interpolated with perspective. The w-buffer becomes the
// depth 1 - 1/w (near is small), which keeps the comparison codes' order.
//
// A batch (the primitives between two changes of state) ends in a bucket
// of the OpenGL state it needs, not in a draw of its own. Batches that
// replace what lies behind them (no blending) and write depth with a less
// or less-or-equal test leave the nearest fragment at every pixel whatever
// order they come in, save where two of them are at the same depth: such
// batches wait, gathered per state, and each bucket is one draw. A batch
// joins an earlier bucket only when it shares no pixel at a depth near its
// own with the batches of later buckets among the last few (a decal on the
// surface drawn just before keeps its order; far apart in time the same
// depth at the same pixel is chance). Any other batch (blended, say) waits
// in order: it joins the last bucket when that has its state, else opens a
// new one, so that consecutive translucent batches of one state share a
// draw and nothing passes them; the first batch after them that could go
// anywhere draws what waits first. A clear, a swap, a lock or a texture
// leaving first draws what waits, in the order the buckets were opened, so
// that every order the picture can show is kept.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/glide/glide2_internal.h"
#include "platform/opengl/gl_layer.h"

namespace glide {
namespace {

struct DrawVertex {
  float x, y, z, w;
  uint8_t rgba[4];
  float s, t;
  float layer, unit;  // the texture's layer and its array's unit (texture arrays only)
  float fog;
};

static_assert(sizeof(DrawVertex) == 40, "no padding: vertices go to OpenGL as they are");

// The batch: its vertices and its primitives as indices into them. A corner
// given exactly as one given before in the batch (the corner a mesh's
// neighbouring triangles share) is usually neither worked out nor gathered
// again: a table by the place the caller keeps the vertex in remembers the
// last corner given from there with its index, which is reused when the
// corner is the same, and the driver transforms the vertex once. Within a
// batch the state does not change, so the same corner gives the same
// vertex.
std::vector<DrawVertex> batch;
std::vector<uint32_t> batchIndices;
GLenum batchMode = GL_TRIANGLES;
enum { kSeenBits = 9, kSeenVertices = 1 << kSeenBits };
GlideVertex seenCorner[kSeenVertices];
uint32_t seenIndex[kSeenVertices];
uint32_t seenBatch[kSeenVertices];  // the batch number an entry belongs to
uint32_t batchNumber = 1;
// The waiting batches' vertices and indices go to OpenGL through a buffer
// object of the display's context, all of them in one upload.
GLStreamBuffer stream;
std::vector<uint32_t> allIndices;
int drawCount = 0;
bool fogCoordinates = false;

// How a fragment is made from the iterated colour (per vertex), the constant
// colour and the texel, as a product of terms per channel group.
enum Term { TZero, TOne, TIter, TConst, TTex, TIterA, TConstA, TTexA };
// Four floats or four lane masks, one per colour channel (red, green,
// blue, alpha), worked on at once.
typedef float Floats __attribute__((vector_size(16)));
typedef int32_t Lanes __attribute__((vector_size(16)));

struct Recipe {
  Term rgb[2];
  Term alpha[2];
  bool rgbTexture, rgbTextureAlpha, alphaTexture;
  // What a vertex's colour is made of, worked out with the recipe: each
  // channel's two factors, four channels at a time, as the vertex's colour
  // where `iterated`, its alpha where `iteratedAlpha`, else `fixed` (zero,
  // one, the constant colour or the constant alpha).
  struct Factor {
    Lanes iterated, iteratedAlpha;
    Floats fixed;
  } factor[2];
  int unit;  // the unit whose coordinates are drawn
};
enum Source { kZero, kOne, kIter, kConst, kIterAlpha, kConstAlpha };
Recipe recipe;
bool recipeValid = false;

// ---- textures in OpenGL ----------------------------------------------------------------

struct TextureKey {
  int tmu;
  uint32_t address;
  int format, largeLod, smallLod;
  uint32_t palette;  // palette hash for palettized formats
  uint32_t chroma;   // key colour | 1 << 24 while keying
  bool operator<(const TextureKey& o) const {
    return std::tie(tmu, address, format, largeLod, smallLod, palette, chroma) <
           std::tie(o.tmu, o.address, o.format, o.largeLod, o.smallLod, o.palette, o.chroma);
  }
};
// The parameters last given to an OpenGL texture.
struct Parameters {
  GLint wrapS = -1, wrapT = -1, magnify = -1, minify = -1;
};

// Where a shading program is at hand, decoded textures live as layers of
// texture arrays, an array for each side and number of levels, each array
// bound to a texture unit of its own: batches that differ only in their
// texture then share a draw in their original order (the unit and layer go
// with each vertex), where one OpenGL texture each would end a draw at
// every change of texture. The program does what the fixed-function
// combine and fog do with the same terms.
enum { kMostArrays = 12 };
struct TextureArray {
  GLuint name = 0;
  int unit = 0;
  int side = 0, levels = 0, capacity = 0;
  int nextLayer = 0;               // layers below it were given out once
  std::vector<int> freeLayers;     // given back by textures that left
  Parameters parameters;
};

struct TextureEntry {
  GLuint name;   // a texture of its own, or the array it is a layer of
  uint32_t end;  // one past the last byte of texture memory it came from
  int levels;
  Parameters parameters;          // of its own texture (no array)
  TextureArray* array = nullptr;  // the array it is a layer of, if any
  int layer = 0;
};
std::map<TextureKey, TextureEntry> textures;
std::vector<TextureArray*> arrays;

// The programs of the texture-array path, one for each combination a draw
// needs, by a key of its bits: the arrays it reads (a bit for each unit,
// kMostArrays bits), the colour combine (2 bits), the alpha combine (1) and
// the fog (1). Each is made when first needed and reads
// and computes only what its draw uses, so that the rasterizer runs no
// texture read or branch of another. With no texture arrays (no shading
// programs here) every texture is one OpenGL texture and the fixed-function
// combine draws.
struct ArrayProgram {
  GLuint program = 0;
  GLint fogColour = -1;
  float sentFogColour[3] = {-1.0f, -1.0f, -1.0f};
};
// The key of the program reading the arrays of `units`, with the colour
// combine `rgb` (0: the iterated colour; 1: texel colour times it; 2: texel
// alpha times it), the alpha combine `alpha` (1: texel alpha times it) and
// the fog.
uint32_t ArrayProgramKey(uint32_t units, uint32_t rgb, uint32_t alpha, bool fog) {
  return units | rgb << kMostArrays | alpha << (kMostArrays + 2) | uint32_t(fog) << (kMostArrays + 3);
}
std::map<uint32_t, ArrayProgram> arrayPrograms;
GLuint arrayVertexShader = 0;  // shared by every program; 0: no texture arrays
void(GLAPIENTRY* texImage3D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLsizei, GLint, GLenum, GLenum,
                             const GLvoid*) = nullptr;
void(GLAPIENTRY* activeTexture)(GLenum) = nullptr;
void(GLAPIENTRY* texSubImage3D)(GLenum, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum, GLenum,
                                const GLvoid*) = nullptr;
bool UseArrays() { return arrayVertexShader != 0; }

// ---- the OpenGL state of a batch ---------------------------------------------------
//
// Worked out from the calls' state when a batch ends; fields that do not
// apply stay 0, so that two setups compare by their bytes.
struct Setup {
  int32_t drawBuffer;
  int32_t scissor[4];
  int32_t colourMask, alphaMask;
  int32_t depthTest, depthFunc, depthMask;
  int32_t polygonOffset;
  float offsetUnits;
  int32_t dither;
  int32_t blend, blendSource, blendDestination;
  int32_t alphaTest, alphaFunc;
  float alphaReference;
  int32_t fog;
  float fogColour[3];
  uint32_t texture;  // the OpenGL texture, 0 for none
  int32_t wrapS, wrapT, magnify, minify;
  float lodBias;
  int32_t combineRgb, sourceRgb, operandRgb, combineAlpha, sourceAlpha;
};
static_assert(sizeof(Setup) % 4 == 0 && alignof(Setup) == 4, "four-byte fields only: setups compare by bytes");

// Batches drawn under this setup leave the same picture in any order.
bool Sortable(const Setup& u) {
  return !u.blend && u.depthTest && (u.depthFunc == GL_LESS || u.depthFunc == GL_LEQUAL) && u.depthMask &&
         u.colourMask && u.alphaMask;
}

// The waiting batches: their vertices one after the other, their
// primitives per setup (and kind of primitive), in the order first used.
struct Bucket {
  Setup setup;
  uint32_t hash;
  TextureEntry* texture;
  GLenum mode;
  uint32_t units;  // the texture arrays its batches read, a bit for each unit
  std::vector<uint32_t> indices;
};
std::vector<DrawVertex> pendingVertices;
std::vector<Bucket> buckets;
size_t bucketsInUse = 0;
// Past this many waiting vertices what waits is drawn (a bound on memory).
constexpr size_t kMostPendingVertices = size_t(1) << 20;

// Where a batch lies: screen pixels and depth (-1 near .. 1 far).
struct Box {
  float x0, y0, z0, x1, y1, z1;
  bool Meets(const Box& o) const {
    return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1 && z0 <= o.z1 && o.z0 <= z1;
  }
};
constexpr Box kEmptyBox = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
Box batchBox = kEmptyBox;
// The last batches that waited: their bucket and where they lie.
struct Placed {
  size_t bucket;
  Box box;
};
enum { kPlacedBatches = 64 };
Placed placed[kPlacedBatches];
int placedCount = 0, placedNext = 0;
// Set once a batch whose order matters waits: the next batch that could go
// anywhere draws what waits first.
bool inOrder = false;

// ---- what OpenGL was last given ----------------------------------------------------
//
// A batch after a change of state sends only the OpenGL state that differs
// from what the one before sent. Forgotten whenever other calls here change
// OpenGL state behind it (a new context, a written lock).
struct Sent {
  int key;
  float values[4];
};
std::vector<Sent> sent;
enum : int {
  kDrawBuffer = 1 << 20, kScissor, kColourMask, kDepthFunc, kDepthMask, kPolygonOffset, kBlendFunc, kAlphaFunc,
  kFog, kFogColour, kBoundTexture, kLodBias, kProgram, kActiveUnit,
  kBoundArray = (1 << 20) + 64, kArrayLodBias = (1 << 20) + 96,  // + unit
  kEnv = 2 << 20, kCapability = 3 << 20,
};

// True when `key` was last sent with these values; else records them.
bool AlreadySent(int key, float a, float b = 0, float c = 0, float d = 0) {
  for (Sent& e : sent)
    if (e.key == key) {
      if (e.values[0] == a && e.values[1] == b && e.values[2] == c && e.values[3] == d) return true;
      e.values[0] = a, e.values[1] = b, e.values[2] = c, e.values[3] = d;
      return false;
    }
  sent.push_back(Sent{key, {a, b, c, d}});
  return false;
}

void ForgetSent(int key) {
  for (size_t i = 0; i < sent.size(); ++i)
    if (sent[i].key == key) {
      sent.erase(sent.begin() + std::ptrdiff_t(i));
      return;
    }
}

void Toggle(GLenum capability, bool on) {
  if (AlreadySent(kCapability + int(capability), on ? 1.0f : 0.0f)) return;
  if (on) gl.Enable(capability);
  else gl.Disable(capability);
}

// The library shares the program's thread with the program's own OpenGL
// users (the window system library's hidden renderer of the front end's
// picture, the OpenGL back end's device probe), which may leave their
// context current between two calls of ours: every call that reaches the
// driver makes ours current first, so what it draws, reads or deletes is the
// board's and never lands in another's buffers.
void UseOwnContext() {
  State& s = S();
  if (s.context) GLUseContext(s.window, s.context);
}

void Bind(GLuint name) {
  if (!AlreadySent(kBoundTexture, float(name))) gl.BindTexture(GL_TEXTURE_2D, name);
}

// The unit texture calls act on; unit 0 between calls here.
void ActiveUnit(int unit) {
  if (!AlreadySent(kActiveUnit, float(unit))) activeTexture(GLenum(GL_TEXTURE0 + unit));
}

void BindArray(const TextureArray& array) {
  ActiveUnit(array.unit);
  if (!AlreadySent(kBoundArray + array.unit, float(array.name))) gl.BindTexture(GL_TEXTURE_2D_ARRAY, array.name);
}

void UseProgram(GLuint program) {
  if (!AlreadySent(kProgram, float(program))) gl.UseProgram(program);
}

void TextureParameter(GLenum target, GLint& last, GLenum name, GLint value) {
  if (last == value) return;
  last = value;
  gl.TexParameteri(target, name, value);
}

void DropTexture(std::map<TextureKey, TextureEntry>::iterator it) {
  if (TextureArray* array = it->second.array) {
    // Its layer is free for the next texture of the array's size.
    array->freeLayers.push_back(it->second.layer);
  } else {
    UseOwnContext();
    if (gl.DeleteTextures) gl.DeleteTextures(1, &it->second.name);
    // A deleted texture that was bound leaves no texture bound.
    ForgetSent(kBoundTexture);
  }
  textures.erase(it);
}

void DropArrays() {
  if (arrays.empty()) return;
  UseOwnContext();
  for (TextureArray* array : arrays) {
    if (gl.DeleteTextures) gl.DeleteTextures(1, &array->name);
    ForgetSent(kBoundArray + array->unit);
    delete array;
  }
  arrays.clear();
}

// A free layer of an array of this side and number of levels, in a new
// array when every one is taken; null when no unit is left for a new one.
TextureArray* LayerFor(int side, int levels, int* layer) {
  for (TextureArray* array : arrays) {
    if (array->side != side || array->levels != levels) continue;
    if (!array->freeLayers.empty()) {
      *layer = array->freeLayers.back();
      array->freeLayers.pop_back();
      return array;
    }
    if (array->nextLayer < array->capacity) {
      *layer = array->nextLayer++;
      return array;
    }
  }
  if (arrays.size() == kMostArrays) return nullptr;
  // About 4 MB of texels in the largest level, 16 to 256 layers.
  auto* array = new TextureArray;
  array->unit = int(arrays.size());
  array->side = side;
  array->levels = levels;
  array->capacity = std::clamp((4 << 20) / (side * side * 4), 16, 256);
  gl.GenTextures(1, &array->name);
  BindArray(*array);
  for (int level = 0; level < levels; ++level) {
    const int s = std::max(1, side >> level);
    texImage3D(GL_TEXTURE_2D_ARRAY, level, GL_RGBA8, s, s, array->capacity, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  }
  gl.TexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, levels - 1);
  ActiveUnit(0);
  arrays.push_back(array);
  *layer = array->nextLayer++;
  return array;
}

uint8_t Expand(uint32_t value, int bits) {
  value &= (1u << bits) - 1u;
  switch (bits) {
    case 1: return value ? 255 : 0;
    case 2: return uint8_t(value * 85);
    case 3: return uint8_t((value << 5) | (value << 2) | (value >> 1));
    case 4: return uint8_t(value * 17);
    case 5: return uint8_t((value << 3) | (value >> 2));
    case 6: return uint8_t((value << 2) | (value >> 4));
    default: return uint8_t(value);
  }
}

// One texel as red, green, blue, alpha.
void Decode(int format, const uint8_t* p, const uint32_t* palette, uint8_t* out) {
  uint32_t v = TexelBytes(format) == 2 ? uint32_t(p[0] | (p[1] << 8)) : p[0];
  switch (format) {
    case GlideTexFmtRGB332:
      out[0] = Expand(v >> 5, 3), out[1] = Expand(v >> 2, 3), out[2] = Expand(v, 2), out[3] = 255;
      break;
    case GlideTexFmtAlpha8:
      out[0] = out[1] = out[2] = 255, out[3] = uint8_t(v);
      break;
    case GlideTexFmtIntensity8:
      out[0] = out[1] = out[2] = uint8_t(v), out[3] = 255;
      break;
    case GlideTexFmtP8: {
      uint32_t c = palette[v & 255];
      out[0] = uint8_t(c >> 16), out[1] = uint8_t(c >> 8), out[2] = uint8_t(c), out[3] = 255;
      break;
    }
    case GlideTexFmtARGB8332:
      out[0] = Expand(v >> 5, 3), out[1] = Expand(v >> 2, 3), out[2] = Expand(v, 2), out[3] = uint8_t(v >> 8);
      break;
    case GlideTexFmtRGB565:
      out[0] = Expand(v >> 11, 5), out[1] = Expand(v >> 5, 6), out[2] = Expand(v, 5), out[3] = 255;
      break;
    case GlideTexFmtARGB1555:
      out[0] = Expand(v >> 10, 5), out[1] = Expand(v >> 5, 5), out[2] = Expand(v, 5), out[3] = Expand(v >> 15, 1);
      break;
    case GlideTexFmtARGB4444:
      out[0] = Expand(v >> 8, 4), out[1] = Expand(v >> 4, 4), out[2] = Expand(v, 4), out[3] = Expand(v >> 12, 4);
      break;
    default:
      out[0] = out[1] = out[2] = out[3] = 255;
      break;
  }
}

// The OpenGL texture of what a unit is sourced with, made on first use.
TextureEntry* TextureOf(int tmuIndex) {
  State& s = S();
  Tmu& tmu = s.board().tmus[tmuIndex];
  if (!tmu.sourced) return nullptr;
  const GlideTexInfo& info = tmu.source;
  const bool keyed = s.chromaMode != 0;
  TextureKey key{tmuIndex, tmu.sourceAddress, info.format, info.largeLod, info.smallLod,
                 info.format == GlideTexFmtP8 ? tmu.paletteHash : 0u, keyed ? (s.chromaValue | 1u << 24) : 0u};
  auto found = textures.find(key);
  if (found != textures.end()) return &found->second;
  if (textures.size() > 1024) ForgetTextures();

  TextureEntry entry{};
  entry.end = tmu.sourceAddress + TextureBytes(&info);
  if (UseArrays()) {
    const int side = LodSize(info.largeLod), levels = info.smallLod - info.largeLod + 1;
    entry.array = LayerFor(side, levels, &entry.layer);
    if (!entry.array) {
      // Every unit holds an array: start again with none.
      ForgetTextures();
      entry.array = LayerFor(side, levels, &entry.layer);
    }
    entry.name = entry.array->name;
    BindArray(*entry.array);
  } else {
    gl.GenTextures(1, &entry.name);
    Bind(entry.name);
  }
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  const uint8_t* p = tmu.memory.data() + tmu.sourceAddress;
  const int bytes = TexelBytes(info.format);
  std::vector<uint8_t> rgba;
  for (int lod = info.largeLod; lod <= info.smallLod; ++lod) {
    const int side = LodSize(lod);
    rgba.resize(size_t(side) * size_t(side) * 4);
    for (int i = 0; i < side * side; ++i, p += bytes) {
      uint8_t* out = &rgba[size_t(i) * 4];
      Decode(info.format, p, tmu.palette, out);
      if (keyed && ((uint32_t(out[0]) << 16) | (uint32_t(out[1]) << 8) | out[2]) == s.chromaValue)
        out[0] = out[1] = out[2] = out[3] = 0;
    }
    if (entry.array)
      texSubImage3D(GL_TEXTURE_2D_ARRAY, entry.levels++, 0, 0, entry.layer, side, side, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                    rgba.data());
    else
      gl.TexImage2D(GL_TEXTURE_2D, entry.levels++, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  }
  if (entry.array) ActiveUnit(0);
  else gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, entry.levels - 1);
  return &(textures[key] = entry);
}

// ---- combining --------------------------------------------------------------------

Term Alpha(Term t) {
  switch (t) {
    case TIter: return TIterA;
    case TConst: return TConstA;
    case TTex: return TTexA;
    default: return t;
  }
}

// The unit whose texels reach the screen.
int VisibleUnit() {
  Board& b = S().board();
  if (b.config.tmuCount < 2) return 0;
  const int* c = b.tmus[0].combine;
  if (c[0] == 1) return 0;                                    // its own texels
  if (c[0] == 7 && c[1] == 4) return b.tmus[0].detailMax >= 0.5f ? 1 : 0;  // blend by detail
  if (c[0] == 3 && c[1] == 8) return 1;                       // the other unit's
  return 0;
}

// The row of a recipe's sources a term that is not a texel reads; the
// texel terms read one, as OpenGL applies them.
Source SourceOf(Term t) {
  switch (t) {
    case TZero: return kZero;
    case TIter: return kIter;
    case TConst: return kConst;
    case TIterA: return kIterAlpha;
    case TConstA: return kConstAlpha;
    default: return kOne;
  }
}

void BuildRecipe() {
  State& s = S();
  const int* c = s.colourCombine;
  const Term local = c[2] == 1 ? TConst : TIter;
  const Term other = c[3] == 1 ? TTex : c[3] == 2 ? TConst : TIter;
  Term factor = TOne;
  switch (c[1]) {
    case 0: factor = TZero; break;
    case 1: factor = local; break;
    case 2: factor = Alpha(other); break;
    case 3: factor = Alpha(local); break;
    case 4: factor = TTexA; break;
    default: factor = TOne; break;
  }
  switch (c[0]) {
    case 0: recipe.rgb[0] = recipe.rgb[1] = TZero; break;
    case 1: recipe.rgb[0] = local, recipe.rgb[1] = TOne; break;
    case 2: recipe.rgb[0] = Alpha(local), recipe.rgb[1] = TOne; break;
    default: recipe.rgb[0] = factor, recipe.rgb[1] = other; break;
  }
  const int* a = s.alphaCombine;
  const Term aLocal = a[2] == 1 ? TConstA : a[2] == 2 ? TOne : TIterA;
  const Term aOther = a[3] == 1 ? TTexA : a[3] == 2 ? TConstA : TIterA;
  Term aFactor = TOne;
  switch (a[1]) {
    case 0: aFactor = TZero; break;
    case 1: case 3: aFactor = aLocal; break;
    case 2: aFactor = aOther; break;
    case 4: aFactor = TTexA; break;
    default: aFactor = TOne; break;
  }
  switch (a[0]) {
    case 0: recipe.alpha[0] = recipe.alpha[1] = TZero; break;
    case 1: case 2: recipe.alpha[0] = aLocal, recipe.alpha[1] = TOne; break;
    default: recipe.alpha[0] = aFactor, recipe.alpha[1] = aOther; break;
  }
  recipe.rgbTexture = recipe.rgb[0] == TTex || recipe.rgb[1] == TTex;
  recipe.rgbTextureAlpha = !recipe.rgbTexture && (recipe.rgb[0] == TTexA || recipe.rgb[1] == TTexA);
  recipe.alphaTexture = recipe.alpha[0] == TTexA || recipe.alpha[1] == TTexA;
  // A chroma key removes keyed texels whatever the alpha path: their alpha
  // is 0 and the alpha test drops them (opaque modes draw alpha 255).
  if (s.chromaMode && (recipe.rgbTexture || recipe.rgbTextureAlpha)) recipe.alphaTexture = true;
  const uint32_t k = s.constantColour;
  const float constant[4] = {float((k >> 16) & 255) / 255.0f, float((k >> 8) & 255) / 255.0f, float(k & 255) / 255.0f,
                             float(k >> 24) / 255.0f};
  for (int f = 0; f < 2; ++f)
    for (int ch = 0; ch < 4; ++ch) {
      const Source from = SourceOf((ch < 3 ? recipe.rgb : recipe.alpha)[f]);
      Recipe::Factor& to = recipe.factor[f];
      to.iterated[ch] = from == kIter ? -1 : 0;
      to.iteratedAlpha[ch] = from == kIterAlpha ? -1 : 0;
      to.fixed[ch] = from == kOne ? 1.0f : from == kConst ? constant[ch] : from == kConstAlpha ? constant[3] : 0.0f;
    }
  recipe.unit = VisibleUnit();
  recipeValid = true;
}

const Recipe& CurrentRecipe() {
  if (!recipeValid) BuildRecipe();
  return recipe;
}

GLenum BlendFactor(int code, bool source) {
  switch (code) {
    case 0: return GL_ZERO;
    case 1: return GL_SRC_ALPHA;
    case 2: return source ? GL_DST_COLOR : GL_SRC_COLOR;
    case 3: return GL_DST_ALPHA;
    case 4: return GL_ONE;
    case 5: return GL_ONE_MINUS_SRC_ALPHA;
    case 6: return source ? GL_ONE_MINUS_DST_COLOR : GL_ONE_MINUS_SRC_COLOR;
    case 7: return GL_ONE_MINUS_DST_ALPHA;
    case 15: return source ? GL_SRC_ALPHA_SATURATE : GL_ONE;
    default: return GL_ONE;
  }
}

void Env(GLenum name, GLenum value) {
  if (!AlreadySent(kEnv + int(name), float(value))) gl.TexEnvf(GL_TEXTURE_ENV, name, GLfloat(value));
}

// The texture part of the setup: the texture the combine reads (made on
// first use), its parameters and the combine.
void TextureSetup(Setup* u, TextureEntry** entry) {
  State& s = S();
  const Recipe& r = CurrentRecipe();
  const int unit = VisibleUnit();
  TextureEntry* texture = (r.rgbTexture || r.rgbTextureAlpha || r.alphaTexture) ? TextureOf(unit) : nullptr;
  *entry = texture;
  if (!texture) return;
  const Tmu& tmu = s.board().tmus[unit];
  // On the texture-array path every texture is in one of the bound arrays.
  u->texture = texture->array ? 1u : texture->name;
  u->wrapS = tmu.clampS ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  u->wrapT = tmu.clampT ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  u->magnify = tmu.magFilter ? GL_LINEAR : GL_NEAREST;
  GLenum minify = tmu.minFilter ? GL_LINEAR : GL_NEAREST;
  if (tmu.mipMode != 0 && tmu.source.smallLod > tmu.source.largeLod) {
    minify = tmu.minFilter ? (tmu.lodBlend ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                           : (tmu.lodBlend ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  }
  u->minify = int32_t(minify);
  u->lodBias = tmu.lodBias;
  const bool rgb = r.rgbTexture || r.rgbTextureAlpha;
  u->combineRgb = rgb ? GL_MODULATE : GL_REPLACE;
  u->sourceRgb = rgb ? GL_TEXTURE : GL_PRIMARY_COLOR;
  u->operandRgb = r.rgbTexture ? GL_SRC_COLOR : rgb ? GL_SRC_ALPHA : GL_SRC_COLOR;
  u->combineAlpha = r.alphaTexture ? GL_MODULATE : GL_REPLACE;
  u->sourceAlpha = r.alphaTexture ? GL_TEXTURE : GL_PRIMARY_COLOR;
}

// The setup the calls' state asks for now.
Setup CurrentSetup(TextureEntry** entry) {
  State& s = S();
  Setup u{};
  u.drawBuffer = s.renderBuffer ? GL_BACK : GL_FRONT;
  const int x0 = std::clamp(s.clip[0], 0, s.width), x1 = std::clamp(s.clip[2], 0, s.width);
  const int y0 = std::clamp(s.clip[1], 0, s.height), y1 = std::clamp(s.clip[3], 0, s.height);
  u.scissor[0] = x0;
  u.scissor[1] = s.height - y1;
  u.scissor[2] = std::max(0, x1 - x0);
  u.scissor[3] = std::max(0, y1 - y0);
  u.colourMask = s.colourMask;
  u.alphaMask = s.alphaMask;
  u.depthTest = s.depthMode != 0;
  if (u.depthTest) u.depthFunc = int32_t(GL_NEVER + s.depthFunction);
  u.depthMask = s.depthMask;
  u.polygonOffset = s.depthBias != 0;
  if (u.polygonOffset) u.offsetUnits = float(s.depthBias);
  u.dither = s.dither != 0;
  u.blend = !(s.blend[0] == 4 && s.blend[1] == 0);
  if (u.blend) {
    u.blendSource = int32_t(BlendFactor(s.blend[0], true));
    u.blendDestination = int32_t(BlendFactor(s.blend[1], false));
  }
  const Recipe& r = CurrentRecipe();
  int test = s.alphaTest;
  float reference = float(s.alphaReference) / 255.0f;
  if (s.chromaMode && test == 7 && (r.rgbTexture || r.rgbTextureAlpha)) {
    test = 4;  // greater than 0: keyed texels go
    reference = 0.0f;
  }
  u.alphaTest = test != 7;
  if (u.alphaTest) {
    u.alphaFunc = int32_t(GL_NEVER + test);
    u.alphaReference = reference;
  }
  u.fog = s.fogMode != 0 && fogCoordinates;
  if (u.fog) {
    u.fogColour[0] = float((s.fogColour >> 16) & 255) / 255.0f;
    u.fogColour[1] = float((s.fogColour >> 8) & 255) / 255.0f;
    u.fogColour[2] = float(s.fogColour & 255) / 255.0f;
  }
  TextureSetup(&u, entry);
  return u;
}

}  // namespace

// The program for a key (below, with the programs' sources).
ArrayProgram* ArrayProgramFor(uint32_t key);

namespace {

// The program's part of a setup on the texture-array path, for a draw
// reading the arrays of `units`: the program of its combine and fog, the
// fog colour, the arrays with their parameters.
void ApplyArraySetup(const Setup& u, TextureEntry* texture, uint32_t units) {
  const uint32_t rgb = !texture || u.combineRgb != GL_MODULATE ? 0 : u.operandRgb == GL_SRC_COLOR ? 1 : 2;
  const uint32_t alpha = texture && u.combineAlpha == GL_MODULATE ? 1 : 0;
  if (rgb == 0 && alpha == 0) units = 0;
  ArrayProgram* p = ArrayProgramFor(ArrayProgramKey(units, rgb, alpha, u.fog != 0));
  if (!p) return;
  UseProgram(p->program);
  if (u.fog && std::memcmp(p->sentFogColour, u.fogColour, sizeof p->sentFogColour) != 0) {
    std::memcpy(p->sentFogColour, u.fogColour, sizeof p->sentFogColour);
    gl.Uniform3fv(p->fogColour, 1, u.fogColour);
  }
  if (!texture) return;
  for (TextureArray* array : arrays) {
    if (!(units >> array->unit & 1u)) continue;
    BindArray(*array);
    Parameters& a = array->parameters;
    TextureParameter(GL_TEXTURE_2D_ARRAY, a.wrapS, GL_TEXTURE_WRAP_S, u.wrapS);
    TextureParameter(GL_TEXTURE_2D_ARRAY, a.wrapT, GL_TEXTURE_WRAP_T, u.wrapT);
    TextureParameter(GL_TEXTURE_2D_ARRAY, a.magnify, GL_TEXTURE_MAG_FILTER, u.magnify);
    TextureParameter(GL_TEXTURE_2D_ARRAY, a.minify, GL_TEXTURE_MIN_FILTER, u.minify);
    if (!AlreadySent(kArrayLodBias + array->unit, u.lodBias))
      gl.TexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, u.lodBias);
  }
  ActiveUnit(0);
}

// Sends the OpenGL state of a setup that differs from what was sent last;
// `units`: the texture arrays the draw reads (on that path).
void ApplySetup(const Setup& u, TextureEntry* texture, uint32_t units) {
  if (!AlreadySent(kDrawBuffer, float(u.drawBuffer))) gl.DrawBuffer(GLenum(u.drawBuffer));
  Toggle(GL_SCISSOR_TEST, true);
  if (!AlreadySent(kScissor, float(u.scissor[0]), float(u.scissor[1]), float(u.scissor[2]), float(u.scissor[3])))
    gl.Scissor(u.scissor[0], u.scissor[1], u.scissor[2], u.scissor[3]);
  const GLboolean rgb = u.colourMask ? GL_TRUE : GL_FALSE;
  if (!AlreadySent(kColourMask, float(u.colourMask), float(u.alphaMask)))
    gl.ColorMask(rgb, rgb, rgb, u.alphaMask ? GL_TRUE : GL_FALSE);
  Toggle(GL_DEPTH_TEST, u.depthTest != 0);
  if (u.depthTest && !AlreadySent(kDepthFunc, float(u.depthFunc))) gl.DepthFunc(GLenum(u.depthFunc));
  if (!AlreadySent(kDepthMask, float(u.depthMask))) gl.DepthMask(u.depthMask ? GL_TRUE : GL_FALSE);
  Toggle(GL_POLYGON_OFFSET_FILL, u.polygonOffset != 0);
  if (u.polygonOffset && !AlreadySent(kPolygonOffset, u.offsetUnits)) gl.PolygonOffset(0.0f, u.offsetUnits);
  Toggle(GL_DITHER, u.dither != 0);
  Toggle(GL_BLEND, u.blend != 0);
  if (u.blend && !AlreadySent(kBlendFunc, float(u.blendSource), float(u.blendDestination)))
    gl.BlendFunc(GLenum(u.blendSource), GLenum(u.blendDestination));
  Toggle(GL_ALPHA_TEST, u.alphaTest != 0);
  if (u.alphaTest && !AlreadySent(kAlphaFunc, float(u.alphaFunc), u.alphaReference))
    gl.AlphaFunc(GLenum(u.alphaFunc), u.alphaReference);
  if (UseArrays()) {
    ApplyArraySetup(u, texture, units);
    return;
  }
  Toggle(GL_FOG, u.fog != 0);
  if (u.fog) {
    if (!AlreadySent(kFog, 1.0f)) {
      gl.Fogi(GL_FOG_MODE, GL_LINEAR);
      gl.Fogf(GL_FOG_START, 0.0f);
      gl.Fogf(GL_FOG_END, 1.0f);
    }
    const GLfloat colour[4] = {u.fogColour[0], u.fogColour[1], u.fogColour[2], 1.0f};
    if (!AlreadySent(kFogColour, colour[0], colour[1], colour[2])) gl.Fogfv(GL_FOG_COLOR, colour);
  }
  if (!texture) {
    Toggle(GL_TEXTURE_2D, false);
    return;
  }
  Toggle(GL_TEXTURE_2D, true);
  Bind(texture->name);
  Parameters& p = texture->parameters;
  TextureParameter(GL_TEXTURE_2D, p.wrapS, GL_TEXTURE_WRAP_S, u.wrapS);
  TextureParameter(GL_TEXTURE_2D, p.wrapT, GL_TEXTURE_WRAP_T, u.wrapT);
  TextureParameter(GL_TEXTURE_2D, p.magnify, GL_TEXTURE_MAG_FILTER, u.magnify);
  TextureParameter(GL_TEXTURE_2D, p.minify, GL_TEXTURE_MIN_FILTER, u.minify);
  if (!AlreadySent(kLodBias, u.lodBias)) gl.TexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, u.lodBias);
  Env(GL_TEXTURE_ENV_MODE, GL_COMBINE);
  Env(GL_COMBINE_RGB, GLenum(u.combineRgb));
  Env(GL_SOURCE0_RGB, GLenum(u.sourceRgb));
  Env(GL_OPERAND0_RGB, GLenum(u.operandRgb));
  if (u.combineRgb == GL_MODULATE) {
    Env(GL_SOURCE1_RGB, GL_PRIMARY_COLOR);
    Env(GL_OPERAND1_RGB, GL_SRC_COLOR);
  }
  Env(GL_COMBINE_ALPHA, GLenum(u.combineAlpha));
  Env(GL_SOURCE0_ALPHA, GLenum(u.sourceAlpha));
  Env(GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
  if (u.combineAlpha == GL_MODULATE) {
    Env(GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR);
    Env(GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
  }
}

// The hash of a value made of 4-byte fields only, by its words.
template <typename T>
uint32_t HashOf(const T& value) {
  static_assert(sizeof(T) % 4 == 0, "whole words");
  uint32_t words[sizeof(T) / 4];
  std::memcpy(words, &value, sizeof value);
  return HashWords(words, int(sizeof(T) / 4));
}

// True when a batch lying in `box` drawn before the buckets after `bucket`
// could change the picture: it meets one of the last batches in them.
bool MeetsLater(const Box& box, size_t bucket) {
  for (int i = 0; i < placedCount; ++i)
    if (placed[i].bucket > bucket && placed[i].box.Meets(box)) return true;
  return false;
}

// The bucket a batch of this setup and kind of primitive lying in `box`
// goes in: the last one of that setup when it may be drawn there, else a
// new one at the end.
size_t BucketFor(const Setup& u, TextureEntry* texture, GLenum mode, const Box& box) {
  const uint32_t hash = HashOf(u);
  for (size_t i = bucketsInUse; i-- > 0;) {
    Bucket& b = buckets[i];
    if (b.hash == hash && b.mode == mode && std::memcmp(&b.setup, &u, sizeof u) == 0) {
      if (i + 1 == bucketsInUse || (Sortable(u) && !MeetsLater(box, i))) return i;
      break;
    }
    // A batch whose order matters joins the last bucket or none.
    if (!Sortable(u)) break;
  }
  if (bucketsInUse == buckets.size()) buckets.emplace_back();
  Bucket& b = buckets[bucketsInUse++];
  b.setup = u;
  b.hash = hash;
  b.texture = texture;
  b.mode = mode;
  b.units = 0;
  b.indices.clear();
  return bucketsInUse - 1;
}

void ForgetBatch() {
  batch.clear();
  batchIndices.clear();
  if (++batchNumber == 0) {
    std::fill(std::begin(seenBatch), std::end(seenBatch), 0u);
    batchNumber = 1;
  }
  batchBox = kEmptyBox;
}

void ForgetPending() {
  pendingVertices.clear();
  bucketsInUse = 0;
  placedCount = placedNext = 0;
  inOrder = false;
}

// A place in a vertex or index array: with a buffer object bound the base is
// an offset into it carried as a pointer (often 0), so the sum is made on
// the integer, never as pointer arithmetic on what may be a null pointer.
static const void* BufferAt(const void* base, size_t offset) {
  return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + offset);
}

// Draws every waiting bucket, in the order they were opened.
void DrawPending() {
  if (bucketsInUse == 0) {
    pendingVertices.clear();
    return;
  }
  UseOwnContext();
  const GLsizei stride = sizeof(DrawVertex);
  auto pointers = [&](const unsigned char* base) {
    gl.VertexPointer(4, GL_FLOAT, stride, BufferAt(base, offsetof(DrawVertex, x)));
    gl.ColorPointer(4, GL_UNSIGNED_BYTE, stride, BufferAt(base, offsetof(DrawVertex, rgba)));
    gl.TexCoordPointer(UseArrays() ? 4 : 2, GL_FLOAT, stride, BufferAt(base, offsetof(DrawVertex, s)));
    if (fogCoordinates) gl.FogCoordPointer(GL_FLOAT, stride, BufferAt(base, offsetof(DrawVertex, fog)));
  };
  if (gl.DrawElements) {
    // Every bucket's indices one after the other, uploaded with the
    // vertices in one go.
    allIndices.clear();
    for (size_t i = 0; i < bucketsInUse; ++i)
      allIndices.insert(allIndices.end(), buckets[i].indices.begin(), buckets[i].indices.end());
    const GLStreamed at = GLStream(&stream, pendingVertices.data(), pendingVertices.size() * sizeof(DrawVertex),
                                   allIndices.data(), allIndices.size() * sizeof(uint32_t));
    pointers(at.vertices);
    size_t first = 0;
    for (size_t i = 0; i < bucketsInUse; ++i) {
      const Bucket& b = buckets[i];
      ApplySetup(b.setup, b.texture, b.units);
      gl.DrawElements(b.mode, GLsizei(b.indices.size()), GL_UNSIGNED_INT, BufferAt(at.indices, first * sizeof(uint32_t)));
      first += b.indices.size();
      ++drawCount;
    }
  } else {
    // Each primitive's corners in turn, for drivers without indexed drawing here.
    std::vector<DrawVertex> corners;
    for (size_t i = 0; i < bucketsInUse; ++i) {
      const Bucket& b = buckets[i];
      corners.clear();
      for (uint32_t k : b.indices) corners.push_back(pendingVertices[k]);
      ApplySetup(b.setup, b.texture, b.units);
      pointers(GLStreamVertices(&stream, corners.data(), corners.size() * sizeof(DrawVertex)));
      gl.DrawArrays(b.mode, 0, GLsizei(corners.size()));
      ++drawCount;
    }
  }
  GLStreamDone();
  ForgetPending();
}

// Ends the batch gathered so far: into the bucket of its setup, drawn at
// once (after everything waiting) when its order can show.
void EndBatch() {
  if (batchIndices.empty()) {
    ForgetBatch();
    return;
  }
  UseOwnContext();
  TextureEntry* texture = nullptr;
  const Setup u = CurrentSetup(&texture);
  // A batch free to go anywhere first draws the run that waits in order
  // before it (which has other states): from it on, batches are gathered
  // per state again.
  if (inOrder && Sortable(u)) DrawPending();
  if (pendingVertices.size() + batch.size() > kMostPendingVertices) DrawPending();
  const uint32_t base = uint32_t(pendingVertices.size());
  pendingVertices.insert(pendingVertices.end(), batch.begin(), batch.end());
  if (texture && texture->array) {
    const float layer = float(texture->layer), unit = float(texture->array->unit);
    for (size_t k = base; k < pendingVertices.size(); ++k) pendingVertices[k].layer = layer, pendingVertices[k].unit = unit;
  }
  // A pixel's edge and a step of the 16-bit depth buffer (and the bias)
  // around the batch: nothing nearer can meet it.
  const float depthStep = 2.0f / 65535.0f * (2.0f + std::fabs(u.offsetUnits));
  const Box box = {batchBox.x0 - 1.0f, batchBox.y0 - 1.0f, batchBox.z0 - depthStep,
                   batchBox.x1 + 1.0f, batchBox.y1 + 1.0f, batchBox.z1 + depthStep};
  const size_t at = BucketFor(u, texture, batchMode, box);
  Bucket& b = buckets[at];
  if (texture && texture->array) b.units |= 1u << texture->array->unit;
  b.indices.reserve(b.indices.size() + batchIndices.size());
  for (uint32_t i : batchIndices) b.indices.push_back(base + i);
  placed[placedNext] = Placed{at, box};
  placedNext = (placedNext + 1) % kPlacedBatches;
  placedCount = std::min(placedCount + 1, int(kPlacedBatches));
  ForgetBatch();
  if (!Sortable(u)) inOrder = true;
}

// Everything gathered so far, drawn.
void DrawAll() {
  EndBatch();
  DrawPending();
}

// The w each fog-table entry stands for: the same for every table, so
// worked out once, not per vertex.
const float* FogTableW() {
  static const auto table = [] {
    std::array<float, 64> w{};
    for (int i = 0; i < 64; ++i) w[size_t(i)] = guFogTableIndexToW(i);
    return w;
  }();
  return table.data();
}

// The table's fog amounts 0..1 and their rise per unit of w to the next
// entry, worked out again only when the table has changed: looked at again
// after each change of state (`checked` false), made from `from`. All zero
// at first, which is the ramp of the all-zero table.
struct FogRamp {
  uint8_t from[64] = {};
  float amount[64] = {};
  float rise[64] = {};
  bool checked = false;
};
FogRamp fogRamp;

const FogRamp& RampOf(const uint8_t (&table)[64]) {
  FogRamp& r = fogRamp;
  if (r.checked) return r;
  r.checked = true;
  if (std::memcmp(r.from, table, sizeof table) == 0) return r;
  const float* W = FogTableW();
  std::memcpy(r.from, table, sizeof table);
  for (int i = 0; i < 64; ++i) {
    r.amount[i] = table[i] / 255.0f;
    r.rise[i] = i + 1 < 64 ? float(table[i + 1] - table[i]) / 255.0f * (1.0f / (W[i + 1] - W[i])) : 0.0f;
  }
  return r;
}

// Fog amount 0..1 at a vertex of this w (1/oow) from the table
// (interpolated by w) or from its alpha.
float FogAt(const State& s, const GlideVertex& v, float w) {
  if (s.fogMode == 1) return v.a / 255.0f;
  if (s.fogMode != 2) return 0.0f;
  const FogRamp& ramp = RampOf(s.fogTable);
  const float* W = FogTableW();
  if (w <= W[0]) return ramp.amount[0];
  if (!(w < W[63])) return ramp.amount[63];
  // The last entry at or below w. Entry 4g stands for 2 to the g exactly
  // and the three after it lie below 2 to the g + 1, so w's binary exponent
  // (w lies between 1 and 2 to the 16 here: a normal float) gives its group
  // of four and three compares the entry in it.
  uint32_t bits;
  std::memcpy(&bits, &w, sizeof bits);
  const int g = int(bits >> 23) - 127, first = 4 * g;
  const int i = first + (w >= W[first + 1]) + (w >= W[first + 2]) + (w >= W[first + 3]);
  return ramp.amount[i] + ramp.rise[i] * (w - W[i]);
}

// The slot of a corner in the table of those seen in the batch, by where
// the caller keeps it: a caller that hands a shared corner over from one
// place finds it there. What the slot holds is compared whole before it is
// used, so a place that now holds another corner only misses.
uint32_t SeenSlot(const GlideVertex* at) {
  return uint32_t(uint64_t(reinterpret_cast<uintptr_t>(at)) * 0x9E3779B97F4A7C15ull >> (64 - kSeenBits));
}

bool SameCorner(const GlideVertex& a, const GlideVertex& b) {
  static_assert(sizeof a == 60, "fifteen 4-byte fields");
  uint64_t x[8] = {}, y[8] = {};
  std::memcpy(x, &a, sizeof a);
  std::memcpy(y, &b, sizeof b);
  uint64_t differ = 0;
  for (int i = 0; i < 8; ++i) differ |= x[i] ^ y[i];
  return differ == 0;
}

void Add(GLenum mode, const GlideVertex& v) {
  State& s = S();
  if (mode != batchMode) {
    EndBatch();
    batchMode = mode;
  }
  const uint32_t slot = SeenSlot(&v);
  if (seenBatch[slot] == batchNumber && SameCorner(seenCorner[slot], v)) {
    batchIndices.push_back(seenIndex[slot]);
    return;
  }
  const Recipe& r = CurrentRecipe();
  const Floats iter = Floats{v.r, v.g, v.b, v.a} / 255.0f;
  const Floats iterAlpha = Floats{iter[3], iter[3], iter[3], iter[3]};
  const uint32_t index = uint32_t(batch.size());
  seenCorner[slot] = v;
  seenBatch[slot] = batchNumber;
  seenIndex[slot] = index;
  batchIndices.push_back(index);
  // Written where it stays: a vertex put together on the stack and copied
  // whole stalls on its fields' separate stores.
  DrawVertex& d = batch.emplace_back();
  const float oow = v.oow > 0.0f ? v.oow : 1.0f;
  const float w = 1.0f / oow;
  const float nx = 2.0f * v.x / float(s.width) - 1.0f;
  const float ny = 1.0f - 2.0f * v.y / float(s.height);
  const float nz = std::clamp(1.0f - oow, -1.0f, 1.0f);
  batchBox.x0 = std::min(batchBox.x0, v.x), batchBox.x1 = std::max(batchBox.x1, v.x);
  batchBox.y0 = std::min(batchBox.y0, v.y), batchBox.y1 = std::max(batchBox.y1, v.y);
  batchBox.z0 = std::min(batchBox.z0, nz), batchBox.z1 = std::max(batchBox.z1, nz);
  d.x = nx * w;
  d.y = ny * w;
  d.z = nz * w;
  d.w = w;
  auto term = [&](const Recipe::Factor& f) { return f.iterated ? iter : f.iteratedAlpha ? iterAlpha : f.fixed; };
  Floats value = term(r.factor[0]) * term(r.factor[1]);
  value = value < 0.0f ? Floats{} : value;
  value = value > 1.0f ? Floats{1.0f, 1.0f, 1.0f, 1.0f} : value;
  const Lanes bytes = __builtin_convertvector(value * 255.0f + 0.5f, Lanes);
  uint8_t rgba[4] = {uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2]), uint8_t(bytes[3])};
  const GlideTmuVertex& t = v.tmu[r.unit];
  const float tw = t.oow != 0.0f ? t.oow : oow;
  // Scaling by 256 is exact, so one divide gives what two would.
  const float scale = tw * 256.0f;
  d.s = t.sow / scale;
  d.t = t.tow / scale;
  const float fog = FogAt(s, v, v.oow > 0.0f ? w : 1e30f);
  d.fog = fog;
  if (s.fogMode != 0 && !fogCoordinates) {
    // Without fog coordinates the vertex colour takes the fog instead.
    const uint32_t fc = s.fogColour;
    const float fogColour[3] = {float((fc >> 16) & 255), float((fc >> 8) & 255), float(fc & 255)};
    for (int ch = 0; ch < 3; ++ch) rgba[ch] = uint8_t(rgba[ch] * (1.0f - fog) + fogColour[ch] * fog + 0.5f);
  }
  std::memcpy(d.rgba, rgba, sizeof rgba);
}

}  // namespace

// ---- the texture-array program -------------------------------------------------------
//
// The vertex stage passes the clip coordinates, colour, texture coordinates
// (with the layer) and fog coordinate on as they are (the fixed-function
// transforms are the identity); the fragment stage combines the texel and
// the iterated colour as the texture environment would (GL_REPLACE of the
// colour, or GL_MODULATE with the texel's colour or alpha), then mixes in
// the fog colour by the linear fog from 0 to 1. Alpha test, blending and
// depth stay the fixed stages'.
const char* const kVertexSource = R"(#version 130
out vec4 colour;
out vec3 coordinate;
flat out int unit;
out float fogAmount;
void main() {
  gl_Position = gl_Vertex;
  colour = gl_Color;
  coordinate = gl_MultiTexCoord0.stp;
  unit = int(gl_MultiTexCoord0.q);
  fogAmount = gl_FogCoord;
}
)";
// The fragment stage of the program for `key`: the texel comes
// from the array of the primitive's unit (the same for every fragment of a
// primitive), with a branch for each array the draw reads and none when it
// reads one.
std::string FragmentSource(uint32_t key) {
  const uint32_t units = key & ((1u << kMostArrays) - 1u);
  const uint32_t rgb = key >> kMostArrays & 3u, alpha = key >> (kMostArrays + 2) & 1u;
  const bool fog = (key >> (kMostArrays + 3) & 1u) != 0;
  std::string f = "#version 130\nuniform sampler2DArray boards[" + std::to_string(int(kMostArrays)) +
                  "];\nuniform vec3 fogColour;\nin vec4 colour;\nin vec3 coordinate;\nflat in int unit;\n"
                  "in float fogAmount;\nvoid main() {\n  vec4 texel = vec4(1.0);\n";
  int left = __builtin_popcount(units);
  for (int i = 0; i < kMostArrays; ++i) {
    if (!(units >> i & 1u)) continue;
    const std::string read = "texel = texture(boards[" + std::to_string(i) + "], coordinate);\n";
    if (--left == 0) f += units == (1u << i) ? "  " + read : "  else " + read;
    else f += std::string(units & ((1u << i) - 1u) ? "  else if" : "  if") + " (unit == " + std::to_string(i) + ") " + read;
  }
  f += rgb == 1 ? "  vec3 rgb = texel.rgb * colour.rgb;\n" : rgb == 2 ? "  vec3 rgb = texel.aaa * colour.rgb;\n"
                                                                     : "  vec3 rgb = colour.rgb;\n";
  f += alpha == 1 ? "  float a = texel.a * colour.a;\n" : "  float a = colour.a;\n";
  if (fog) f += "  rgb = mix(fogColour, rgb, clamp(fogAmount * -1.0 + 1.0, 0.0, 1.0));\n";
  f += "  gl_FragColor = vec4(rgb, a);\n}\n";
  return f;
}

GLuint CompileStage(GLenum stage, const char* source) {
  const GLuint shader = gl.CreateShader(stage);
  gl.ShaderSource(shader, 1, &source, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    gl.DeleteShader(shader);
    return 0;
  }
  return shader;
}

// The program for `key`, made the first time it is asked for; null when it
// does not compile (then the draw keeps the program in use).
ArrayProgram* ArrayProgramFor(uint32_t key) {
  auto found = arrayPrograms.find(key);
  if (found != arrayPrograms.end()) return found->second.program ? &found->second : nullptr;
  ArrayProgram& p = arrayPrograms[key];
  const std::string source = FragmentSource(key);
  const GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, source.c_str());
  if (!fragment) return nullptr;
  GLuint program = gl.CreateProgram();
  gl.AttachShader(program, arrayVertexShader);
  gl.AttachShader(program, fragment);
  gl.LinkProgram(program);
  gl.DeleteShader(fragment);
  GLint ok = 0;
  gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    gl.DeleteProgram(program);
    return nullptr;
  }
  p.program = program;
  p.fogColour = gl.GetUniformLocation(program, "fogColour");
  // Each array is read from the unit it is bound to.
  UseProgram(program);
  for (int i = 0; i < kMostArrays; ++i)
    if (GLint at = gl.GetUniformLocation(program, ("boards[" + std::to_string(i) + "]").c_str()); at >= 0)
      gl.Uniform1i(at, i);
  return &p;
}

void DropArrayPrograms() {
  for (auto& [key, p] : arrayPrograms)
    if (p.program) gl.DeleteProgram(p.program);
  arrayPrograms.clear();
  if (arrayVertexShader) gl.DeleteShader(arrayVertexShader);
  arrayVertexShader = 0;
}

// The texture-array path, when the context has shading programs and the
// three-dimensional texture calls (and VARNHOLD_GLIDE_TEXTURE_ARRAYS is not
// "0"), and a program of it compiles; otherwise every texture is one
// OpenGL texture.
void MakeArrayProgram() {
  arrayPrograms.clear();
  arrayVertexShader = 0;
  const char* wanted = std::getenv("VARNHOLD_GLIDE_TEXTURE_ARRAYS");
  if (wanted && std::strcmp(wanted, "0") == 0) return;
  if (!GLBindShaders(1, 30) || !fogCoordinates || !gl.DrawElements) return;
  texImage3D = reinterpret_cast<decltype(texImage3D)>(GLGetProcAddress("glTexImage3D"));
  texSubImage3D = reinterpret_cast<decltype(texSubImage3D)>(GLGetProcAddress("glTexSubImage3D"));
  if (!texImage3D || !texSubImage3D) return;
  activeTexture = reinterpret_cast<decltype(activeTexture)>(GLGetProcAddress("glActiveTexture"));
  GLint units = 0;
  gl.GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
  if (!activeTexture || units < kMostArrays) return;
  arrayVertexShader = CompileStage(GL_VERTEX_SHADER, kVertexSource);
  if (!arrayVertexShader) return;
  // The program of a textured, fogged draw from every array: when it
  // compiles, the others do.
  if (!ArrayProgramFor(ArrayProgramKey((1u << kMostArrays) - 1u, 1, 1, true))) {
    DropArrayPrograms();
    return;
  }
  gl.UseProgram(0);
  ForgetSent(kProgram);
}

// Leaves the fixed-function pipeline in place for drawing of other kinds
// (pixels put back at an unlock, the picture stretched at a swap).
void LeaveProgram() {
  if (!UseArrays()) return;
  gl.UseProgram(0);
  ForgetSent(kProgram);
}

// ---- the display ---------------------------------------------------------------------

int OpenDisplay(void* window, int width, int height) {
  State& s = S();
  if (!GLLibraryLoad(nullptr)) return 0;
  if (!GLBindFunctions()) {
    GLLibraryUnload();
    return 0;
  }
  s.glLoaded = true;
  if (GLIsContextWindow(window)) {
    s.window = window;
    s.ownWindow = false;
  } else {
    s.window = GLCreateWindow("Varnhold", width, height, 0);
    s.ownWindow = true;
  }
  if (s.window) {
    GLSetWindowSize(s.window, width, height);
    s.context = GLCreateContext(s.window, nullptr);
  }
  if (!s.context) {
    if (s.window && s.ownWindow) GLDestroyWindow(s.window);
    s.window = nullptr;
    GLLibraryUnload();
    s.glLoaded = false;
    return 0;
  }
  fogCoordinates = GLBindFogCoordinates() != 0 && gl.FogCoordPointer;
  GLBindBufferObjects();
  MakeArrayProgram();
  stream = GLStreamBuffer{};
  sent.clear();
  ForgetPending();
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  gl.Viewport(0, 0, width, height);
  gl.Disable(GL_CULL_FACE);
  gl.Disable(GL_LIGHTING);
  gl.ShadeModel(GL_SMOOTH);
  gl.EnableClientState(GL_VERTEX_ARRAY);
  gl.EnableClientState(GL_COLOR_ARRAY);
  gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
  if (fogCoordinates) {
    gl.Fogi(GL_FOG_COORDINATE_SOURCE, GL_FOG_COORDINATE);
    gl.EnableClientState(GL_FOG_COORDINATE_ARRAY);
  }
  gl.Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  recipeValid = false;
  ForgetBatch();
  return 1;
}

void CloseDisplay() {
  State& s = S();
  // What waits goes with the window.
  ForgetBatch();
  ForgetPending();
  if (s.locked) {
    s.locked = false;
    s.lockPixels.clear();
  }
  ForgetTextures();  // with the texture arrays
  DropArrayPrograms();
  // The buffer goes with the context.
  stream = GLStreamBuffer{};
  if (s.context) GLDestroyContext(s.context);
  s.context = nullptr;
  if (s.window && s.ownWindow) GLDestroyWindow(s.window);
  s.window = nullptr;
  if (s.glLoaded) GLLibraryUnload();
  s.glLoaded = false;
}

int DrawCount() { return drawCount; }

void StateChanged() {
  EndBatch();
  recipeValid = false;
  fogRamp.checked = false;
}

// A texture leaves only after what waits to be drawn with it is drawn.
void TexturesChanged(int tmu, uint32_t start, uint32_t end) {
  auto overlaps = [&](const std::pair<const TextureKey, TextureEntry>& e) {
    return e.first.tmu == tmu && e.first.address < end && e.second.end > start;
  };
  if (std::none_of(textures.begin(), textures.end(), overlaps)) return;
  DrawPending();
  for (auto it = textures.begin(); it != textures.end();) {
    auto next = std::next(it);
    if (overlaps(*it)) DropTexture(it);
    it = next;
  }
}

void ForgetTextures() {
  if (textures.empty() && arrays.empty()) return;
  DrawPending();
  while (!textures.empty()) DropTexture(textures.begin());
  DropArrays();
}

void DrawTriangle(const GlideVertex* a, const GlideVertex* b, const GlideVertex* c) {
  Add(GL_TRIANGLES, *a);
  Add(GL_TRIANGLES, *b);
  Add(GL_TRIANGLES, *c);
}

void DrawLine(const GlideVertex* a, const GlideVertex* b) {
  Add(GL_LINES, *a);
  Add(GL_LINES, *b);
}

void DrawPoint(const GlideVertex* a) { Add(GL_POINTS, *a); }

void Clear(uint32_t colour, uint32_t depth) {
  DrawAll();
  UseOwnContext();
  TextureEntry* texture = nullptr;
  const Setup u = CurrentSetup(&texture);
  ApplySetup(u, texture, 0);
  gl.ClearColor(float((colour >> 16) & 255) / 255.0f, float((colour >> 8) & 255) / 255.0f,
                float(colour & 255) / 255.0f, float(colour >> 24) / 255.0f);
  gl.ClearDepth(double(depth & 0xFFFF) / 65535.0);
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Swap(int interval) {
  DrawAll();
  UseOwnContext();
  LeaveProgram();
  GLSwapWindow(S().window, interval > 0 ? 1 : 0);
}

// A lock copies the whole buffer into 16-bit pixels, top row first; a write
// lock puts them back at the unlock.
int LockBuffer(int type, int buffer, GlideLfbInfo* info) {
  State& s = S();
  DrawAll();
  UseOwnContext();
  const int w = s.width, h = s.height;
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.ReadBuffer(buffer ? GL_BACK : GL_FRONT);
  gl.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  s.lockPixels.assign(size_t(w) * size_t(h), 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = &rgba[size_t(h - 1 - y) * size_t(w) * 4];
    uint16_t* out = &s.lockPixels[size_t(y) * size_t(w)];
    for (int x = 0; x < w; ++x, row += 4)
      out[x] = uint16_t(((row[0] >> 3) << 11) | ((row[1] >> 2) << 5) | (row[2] >> 3));
  }
  s.locked = true;
  s.lockType = type;
  s.lockBuffer = buffer;
  info->lfbPtr = s.lockPixels.data();
  info->strideInBytes = uint32_t(w) * 2u;
  info->writeMode = 0;
  info->origin = 0;
  return 1;
}

void UnlockBuffer() {
  State& s = S();
  UseOwnContext();
  if (s.lockType == GlideLfbWriteOnly && s.open) {
    const int w = s.width, h = s.height;
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y) {
      const uint16_t* in = &s.lockPixels[size_t(y) * size_t(w)];
      uint8_t* row = &rgba[size_t(h - 1 - y) * size_t(w) * 4];
      for (int x = 0; x < w; ++x, row += 4) {
        row[0] = Expand(in[x] >> 11, 5);
        row[1] = Expand(in[x] >> 5, 6);
        row[2] = Expand(in[x], 5);
        row[3] = 255;
      }
    }
    // The pixels go in as they are.
    LeaveProgram();
    gl.DrawBuffer(s.lockBuffer ? GL_BACK : GL_FRONT);
    for (GLenum cap : {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_BLEND, GL_ALPHA_TEST, GL_TEXTURE_2D, GL_FOG})
      gl.Disable(cap);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.RasterPos2i(-1, -1);
    gl.DrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    sent.clear();
  }
  s.locked = false;
  s.lockPixels.clear();
}

}  // namespace glide
