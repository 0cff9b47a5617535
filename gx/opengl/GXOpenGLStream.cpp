// OpenGL back end: the triangle stream. Batches handed to GXDrawTrianglesGL
// are not drawn at once: their vertices are converted into one list and
// their triangles into index lists, and everything that waits is drawn when
// the next slot changes state, fog or buffers, reads the picture, or binds a
// texture that cannot wait with the others: one glDrawElements per texture
// (and one more where its specular colours are added in a second draw).
// Batches between two such changes share those draws.
//
// Stream vertex, 36 bytes: position x, y, 1 - z (3 floats); colour red,
// green, blue, alpha (4 bytes); texture coordinate u*rhw, v*rhw, 0, rhw
// (4 floats); eye distance for fog coordinates (1 float), read by the
// driver only while fog is on. (Homogeneous positions x*w, y*w, (1 - z)*w,
// w with two plain texture components drew no faster on the software
// driver, and they move the colour and fog gradients of every picture.)
// The vertices and
// then the 32-bit indices of a flush go into one buffer object that lives on
// the device, written front to back and round again; it grows (doubling)
// only when one flush needs more than it holds.
// Without buffer objects the same lists are drawn from client memory.
#include <cstring>
#include <utility>
#include <vector>

#include "gx/GXState.h"
#include "gx/opengl/GXOpenGL.h"

namespace {

struct StreamVertex {
  float x, y, z;
  uint8_t rgba[4];
  float s, t, r, q;
  float fog;
};
static_assert(sizeof(StreamVertex) == 36, "36-byte stream vertices");

// The triangles of one texture: in their diffuse colour (or diffuse plus
// specular), and drawn again, added, in their specular colour.
struct Bucket {
  GLuint texture;
  int32_t alphaClass;  // GXGLAlpha... of the texture's texels
  std::vector<uint32_t> main;
  std::vector<uint32_t> specular;
};

struct Pending {
  GXGLState* owner = nullptr;  // the back-end state the waiting geometry belongs to
  std::vector<StreamVertex> vertices;
  // One bucket, or where the order of batches cannot show in the picture
  // (see Sortable), one for each texture, drawn in the order first used.
  std::vector<Bucket> buckets;
  size_t bucketsInUse = 0;
  size_t current = 0;  // the bucket of the bound texture
  bool sortable = true;  // every waiting batch came under a sortable state and texture
  // Per batch: where each batch vertex went in `vertices`, for each colour.
  std::vector<int32_t> remap[3];
  GLuint boundTexture = 0;    // the texture object bound by the back end
  int32_t boundAlpha = GXGLAlphaOpaque;  // the alpha class of its texels
  // 1 when a waiting triangle has a specular colour under an opaque blend
  // mode: after it the blend no longer weighs by alpha (see GXFlushGL).
  int32_t specularSeen = 0;

  bool Empty() const { return bucketsInUse == 0; }
  Bucket& Current() { return buckets[current]; }
  // The bucket of `texture`, opened when it has none.
  size_t Open(GLuint texture, int32_t alphaClass) {
    for (size_t i = 0; i < bucketsInUse; ++i)
      if (buckets[i].texture == texture) return i;
    if (bucketsInUse == buckets.size()) buckets.emplace_back();
    Bucket& b = buckets[bucketsInUse];
    b.texture = texture;
    b.alphaClass = alphaClass;
    b.main.clear();
    b.specular.clear();
    return bucketsInUse++;
  }
};
Pending pending;

enum { kDiffuse = 0, kSummed = 1, kSpecular = 2 };

int Field(int32_t word, int shift, int bits) { return int((uint32_t(word) >> shift) & ((1u << bits) - 1u)); }

bool ValidIndex(int i, int vertexCount) { return i >= 0 && i < vertexCount; }

uint32_t Sum(uint32_t a, uint32_t b) {
  return (((a >> 16) & 255u) + ((b >> 16) & 255u)) << 16 | (((a >> 8) & 255u) + ((b >> 8) & 255u)) << 8 |
         ((a & 255u) + (b & 255u));
}

// 1 when no channel of a + b passes 255.
bool SumFits(uint32_t a, uint32_t b) {
  return ((a >> 16) & 255u) + ((b >> 16) & 255u) <= 255u && ((a >> 8) & 255u) + ((b >> 8) & 255u) <= 255u &&
         (a & 255u) + (b & 255u) <= 255u;
}

// A batch vertex as the stream holds it, in the given colour.
inline void Convert(const GXVertex& v, uint32_t colour, bool opaqueAlpha, StreamVertex& out) {
  out.x = v.x;
  out.y = v.y;
  out.z = 1.0f - v.z;
  out.rgba[0] = uint8_t(colour >> 16);
  out.rgba[1] = uint8_t(colour >> 8);
  out.rgba[2] = uint8_t(colour);
  out.rgba[3] = opaqueAlpha ? 255 : uint8_t(v.colour >> 24);
  out.s = v.u * v.w;
  out.t = v.v * v.w;
  out.r = 0.0f;
  out.q = v.w;
  out.fog = v.w > 0.0f ? 1.0f / v.w : 0.0f;
}

uint32_t Vertex(const GXVertex& v, int vertexIndex, int kind, bool opaqueAlpha) {
  int32_t& slot = pending.remap[kind][size_t(vertexIndex)];
  if (slot >= 0) return uint32_t(slot);
  const uint32_t colour = kind == kDiffuse ? v.colour : kind == kSpecular ? v.specular : Sum(v.colour, v.specular);
  slot = int32_t(pending.vertices.size());
  pending.vertices.emplace_back();
  Convert(v, colour, opaqueAlpha, pending.vertices.back());
  return uint32_t(slot);
}

// A batch without specular colours whose triangles use (nearly) all of its
// vertices, as the drawers' batches do: every vertex converted once in
// order, the triangles' indices moved by where the batch starts.
void AppendDense(Bucket& bucket, const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount,
                 bool opaqueAlpha) {
  const size_t base = pending.vertices.size();
  pending.vertices.resize(base + size_t(vertexCount));
  StreamVertex* out = pending.vertices.data() + base;
  for (int i = 0; i < vertexCount; ++i) Convert(vertices[i], vertices[i].colour, opaqueAlpha, out[i]);
  const size_t at = bucket.main.size();
  bucket.main.resize(at + size_t(indexCount - indexCount % 3));
  uint32_t* list = bucket.main.data() + at;
  size_t n = 0;
  for (int i = 0; i + 3 <= indexCount; i += 3) {
    const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (!ValidIndex(a, vertexCount) || !ValidIndex(b, vertexCount) || !ValidIndex(c, vertexCount)) continue;
    list[n] = uint32_t(base) + uint32_t(a);
    list[n + 1] = uint32_t(base) + uint32_t(b);
    list[n + 2] = uint32_t(base) + uint32_t(c);
    n += 3;
  }
  bucket.main.resize(at + n);
}

// The specular term can join the diffuse one in a single draw where adding
// it to the vertex colour gives what the added second draw gives: no fog
// (the second draw is not fogged), a texture without translucent texels
// (the second draw is not weighted by alpha), and a depth test that lets the
// second draw through exactly where the first one wrote.
bool SpecularJoinsDiffuse(const GXC* c) {
  if (c->fogMode != 0 || pending.boundAlpha != GXGLAlphaOpaque) return false;
  const int32_t w = c->appliedState[1];
  if (!Field(w, 9, 1)) return false;
  const int compare = Field(w, 10, 4);
  return compare == 3 || compare == 4 || compare == 7;  // equal, less or equal, greater or equal
}

// Whether the texels' alpha can weigh a fragment against what lies behind
// it: not for opaque textures, nor for cut-outs under the keyed mode's alpha
// test, which drops their holes. (Filtering can give a cut-out's edge texels
// an alpha between the test and 255; the few edge pixels so blended may
// differ a little with the order of drawing.)
bool AlphaHides(const GXC* c, int alphaClass) {
  const int blend = Field(c->appliedState[1], 4, 4);
  return alphaClass == GXGLAlphaOpaque || (blend == 1 && alphaClass == GXGLAlphaCutOut);
}

// Batches of textures whose alpha hides under an opaque blend mode with
// depth writes and a less (or less-or-equal) depth test leave the nearest
// surface at every pixel whatever order they come in: waiting batches of
// several such textures are drawn texture by texture.
bool Sortable(const GXC* c, int alphaClass) {
  const int32_t w = c->appliedState[1];
  const int blend = Field(w, 4, 4), compare = Field(w, 10, 4);
  return (blend == 0 || blend == 1) && AlphaHides(c, alphaClass) && Field(w, 9, 1) && (compare == 2 || compare == 4);
}

// A place in a vertex or index array: with a buffer object bound the base is
// an offset into it carried as a pointer (often 0), so the sum is made on
// the integer, never as pointer arithmetic on what may be a null pointer.
static const void* BufferAt(const void* base, size_t offset) {
  return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + offset);
}

// The fog coordinates go to the driver only while fog is on: without fog
// the array is off and the driver fetches nothing for it.
void Pointers(const GXC* c, const GXGLState* s, const uint8_t* base) {
  const GLsizei stride = sizeof(StreamVertex);
  gl.VertexPointer(3, GL_FLOAT, stride, BufferAt(base, offsetof(StreamVertex, x)));
  gl.ColorPointer(4, GL_UNSIGNED_BYTE, stride, BufferAt(base, offsetof(StreamVertex, rgba)));
  gl.TexCoordPointer(4, GL_FLOAT, stride, BufferAt(base, offsetof(StreamVertex, s)));
  if (!gl.FogCoordPointer || !s->fogCoordinates) return;
  if (c->fogMode != 0) {
    gl.FogCoordPointer(GL_FLOAT, stride, BufferAt(base, offsetof(StreamVertex, fog)));
    gl.EnableClientState(GL_FOG_COORDINATE_ARRAY);
  } else {
    gl.DisableClientState(GL_FOG_COORDINATE_ARRAY);
  }
}

// Every bucket's index lists one after the other, in drawing order.
std::vector<uint32_t> allIndices;

// Writes the vertices and allIndices into the stream buffer (bound until
// the flush ends); where the vertices are and where the indices start:
// offsets in the buffer, or client memory without buffer objects.
std::pair<const uint8_t*, const uint8_t*> Upload(GXGLState* s) {
  const size_t vertexBytes = pending.vertices.size() * sizeof(StreamVertex);
  const size_t indexBytes = allIndices.size() * sizeof(uint32_t);
  if (!s->stream.name) {
    return {reinterpret_cast<const uint8_t*>(pending.vertices.data()),
            reinterpret_cast<const uint8_t*>(allIndices.data())};
  }
  const GLStreamed at = GLStream(&s->stream, pending.vertices.data(), vertexBytes, allIndices.data(), indexBytes);
  return {at.vertices, at.indices};
}

void Reset() {
  pending.vertices.clear();
  pending.bucketsInUse = 0;
  pending.current = 0;
  pending.sortable = true;
  pending.specularSeen = 0;
  pending.owner = nullptr;
}

void DrawRange(GXGLState* s, const uint8_t* indices, size_t first, size_t count) {
  if (count == 0) return;
  gl.DrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, BufferAt(indices, first * sizeof(uint32_t)));
  ++s->drawCalls;
}

}  // namespace

void GXFlushGL() {
  GXMeshFlushGL();
  GXC* c = GXCurrent;
  GXGLState* s = GXGetGLState();
  const bool drawable =
      c && s && s == pending.owner && s->renderContext && !pending.vertices.empty() && gl.DrawElements;
  if (!drawable) {
    Reset();
    return;
  }
  allIndices.clear();
  for (size_t i = 0; i < pending.bucketsInUse; ++i) {
    const Bucket& b = pending.buckets[i];
    allIndices.insert(allIndices.end(), b.main.begin(), b.main.end());
    allIndices.insert(allIndices.end(), b.specular.begin(), b.specular.end());
  }
  const auto [vertices, indices] = Upload(s);
  Pointers(c, s, vertices);
  const bool locked = !s->stream.name && s->compiledArrays && gl.LockArrays && gl.UnlockArrays;
  if (locked) gl.LockArrays(0, GLsizei(pending.vertices.size()));
  const bool several = pending.bucketsInUse > 1;
  // Blending and the alpha test stay on outside a flush (what the rest of
  // the back end expects); each draw turns off those that cannot change its
  // picture, which spares the rasterizer the work per fragment:
  // - blending, where every fragment has an alpha of 1: an opaque texture
  //   under the opaque blend modes, whose vertex alpha is 255;
  // - the alpha test, except under the keyed mode (the only one with a
  //   test that can fail) for a texture with alpha below 255. Modes the
  //   state translation does not know keep it, as they keep their function.
  const int blend = Field(c->appliedState[1], 4, 4);
  const bool opaqueMode = blend == 0 || blend == 1;
  bool blendOn = true, alphaTestOn = true;
  auto tests = [&](bool blending, bool alphaTest) {
    if (blending != blendOn) {
      if (blending) {
        gl.Enable(GL_BLEND);
      } else {
        gl.Disable(GL_BLEND);
      }
      blendOn = blending;
    }
    if (alphaTest != alphaTestOn) {
      if (alphaTest) {
        gl.Enable(GL_ALPHA_TEST);
      } else {
        gl.Disable(GL_ALPHA_TEST);
      }
      alphaTestOn = alphaTest;
    }
  };
  size_t at = 0;
  for (size_t i = 0; i < pending.bucketsInUse; ++i) {
    const Bucket& b = pending.buckets[i];
    if (several) gl.BindTexture(GL_TEXTURE_2D, b.texture);
    const bool alphaTest = (blend == 1 && b.alphaClass != GXGLAlphaOpaque) || blend > 2;
    if (!b.main.empty()) tests(!(opaqueMode && b.alphaClass == GXGLAlphaOpaque), alphaTest);
    DrawRange(s, indices, at, b.main.size());
    at += b.main.size();
    if (s->opaqueBlend && !b.specular.empty()) {
      // The specular colours added on top, unfogged.
      tests(true, alphaTest);
      gl.BlendFunc(GL_ONE, GL_ONE);
      gl.ShadeModel(GL_SMOOTH);
      gl.Disable(GL_FOG);
      DrawRange(s, indices, at, b.specular.size());
      if (c->fogMode != 0) gl.Enable(GL_FOG);
      gl.BlendFunc(GL_ONE, GL_ZERO);
    }
    at += b.specular.size();
  }
  tests(true, true);
  // After specular colours the opaque modes draw unweighted by alpha until
  // the next change of blend mode, also where the specular term went into
  // the vertex colours instead of a draw of its own.
  if (s->opaqueBlend && pending.specularSeen) gl.BlendFunc(GL_ONE, GL_ZERO);
  // Texture parameters set next go to the texture bound last.
  if (several) gl.BindTexture(GL_TEXTURE_2D, pending.boundTexture);
  if (locked) gl.UnlockArrays();
  // Code drawing from client arrays after the back end finds no buffer bound.
  if (s->stream.name) GLStreamDone();
  Reset();
}

void GXDrawTrianglesGL(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount) {
  GXC* c = GXCurrent;
  GXGLState* s = GXGetGLState();
  if (!vertices || !indices || !c || !s || vertexCount <= 0) return;
  if (pending.owner != s) GXFlushGL();
  // Static meshes waiting for the device come first, unless both lots may
  // be drawn in any order.
  if (GXMeshPendingGL() && !(GXMeshPendingSortableGL() && Sortable(c, pending.boundAlpha))) GXFlushGL();
  // After specular colours the blend ignores alpha: a batch of a translucent
  // texture must see that, so it does not join the draw before it.
  if (pending.specularSeen && !AlphaHides(c, pending.boundAlpha)) GXFlushGL();
  // A batch that must come after everything before it does not go into an
  // earlier texture's bucket.
  const bool sortable = Sortable(c, pending.boundAlpha);
  if (!sortable && pending.bucketsInUse > 1) GXFlushGL();
  if (pending.Empty()) pending.current = pending.Open(pending.boundTexture, pending.boundAlpha);
  pending.sortable = pending.sortable && sortable;
  pending.owner = s;
  Bucket& bucket = pending.Current();
  const int blend = Field(c->appliedState[1], 4, 4);
  const bool opaque = blend == 0 || blend == 1;
  const bool specularPass = s->opaqueBlend != 0;
  const bool join = specularPass && SpecularJoinsDiffuse(c);
  bool anySpecular = false;
  for (int i = 0; i < vertexCount && !anySpecular; ++i) anySpecular = (vertices[i].specular & 0x00FFFFFFu) != 0;
  if (!anySpecular && indexCount >= vertexCount) {
    AppendDense(bucket, vertices, vertexCount, indices, indexCount, opaque);
    return;
  }
  for (auto& r : pending.remap) r.assign(size_t(vertexCount), -1);
  for (int i = 0; i + 3 <= indexCount; i += 3) {
    const int k[3] = {indices[i], indices[i + 1], indices[i + 2]};
    if (!ValidIndex(k[0], vertexCount) || !ValidIndex(k[1], vertexCount) || !ValidIndex(k[2], vertexCount)) continue;
    const GXVertex* tri[3] = {&vertices[k[0]], &vertices[k[1]], &vertices[k[2]]};
    bool specular = false, fits = true;
    for (const GXVertex* v : tri) {
      specular = specular || (v->specular & 0x00FFFFFFu) != 0;
      fits = fits && SumFits(v->colour, v->specular);
    }
    const int kind = specular && join && fits ? kSummed : kDiffuse;
    if (specular && specularPass) pending.specularSeen = 1;
    for (int j = 0; j < 3; ++j) bucket.main.push_back(Vertex(*tri[j], k[j], kind, opaque));
    if (specular && specularPass && kind == kDiffuse)
      for (int j = 0; j < 3; ++j) bucket.specular.push_back(Vertex(*tri[j], k[j], kSpecular, opaque));
  }
}

void GXStreamTextureGL(GLuint name, int alphaClass) {
  if (name != pending.boundTexture && GXMeshPendingGL()) {
    GXC* c = GXCurrent;
    if (!(GXMeshPendingSortableGL() && c && Sortable(c, alphaClass))) GXFlushGL();
  }
  if (name != pending.boundTexture && !pending.Empty()) {
    GXC* c = GXCurrent;
    if (pending.sortable && c && Sortable(c, alphaClass)) {
      pending.current = pending.Open(name, alphaClass);
    } else {
      GXFlushGL();
    }
  }
  pending.boundTexture = name;
  pending.boundAlpha = alphaClass;
}

GLuint GXStreamBoundTextureGL() { return pending.boundTexture; }

int GXStreamPendingGL() { return pending.Empty() ? 0 : 1; }

int GXStreamSortableGL(int alphaClass) {
  const GXC* c = GXCurrent;
  return c && Sortable(c, alphaClass) ? 1 : 0;
}

int GXStreamPendingSortableGL() { return pending.sortable ? 1 : 0; }

int GXStreamBoundAlphaGL() { return pending.boundAlpha; }

void GXStreamStartGL(GXGLState* s) {
  Reset();
  pending.boundTexture = 0;
  pending.boundAlpha = GXGLAlphaOpaque;
  s->stream = GLStreamBuffer{};
  if (GLBindBufferObjects()) gl.GenBuffers(1, &s->stream.name);
  GXMeshStartGL(s);
}

void GXStreamStopGL(GXGLState* s) {
  if (pending.owner == s) Reset();
  GXMeshStopGL(s);
  if (s->stream.name && s->renderContext && gl.DeleteBuffers) gl.DeleteBuffers(1, &s->stream.name);
  s->stream = GLStreamBuffer{};
}
