// Screen-space rasteriser: vertices expanded into one interleaved array
// (position x/rhw, y/rhw, z/rhw, 1/rhw; colour bytes; u, v; fog coordinate)
// and drawn with glDrawElements from a stream buffer object.
//
// Draws are gathered into buckets, one for each state and texture, and go
// to OpenGL only before anything else touches the buffers (clears, pixel
// reads and writes, texture uploads, a present) or where the order of the
// calls would show otherwise. A call joins the bucket of its state and
// texture when that bucket was the last one used; it joins an earlier one
// only where every waiting call and the call itself are sortable: opaque,
// depth-tested with a less or less-or-equal test and depth-written
// triangles that write every colour channel, which leave the nearest
// surface at every pixel whatever order they are drawn in. A bucket's
// specular pass is drawn after its main pass, so a call joins a bucket that
// already has specular triangles only where it is sortable. Buckets are
// drawn in the order they were opened.
//
// A flush writes all its vertices and then all its 32-bit indices into one
// buffer object, a region after the last, round to the front again when the
// rest is too short; the buffer grows only when one flush needs more than
// it holds.
#include "platform/d3d/screen_raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/opengl/gl_layer.h"

#ifndef GL_DEPTH_CLAMP
#define GL_DEPTH_CLAMP 0x864F
#endif

namespace sr {

namespace {

const float kEdgeShift = 1.0f / 64.0f;

// One vertex as OpenGL reads it.
struct DrawVertex {
  float position[4];
  uint8_t colour[4];
  float u, v;
  float fog;
};
static_assert(sizeof(DrawVertex) == 32, "the interleaved layout");

// The calls of one state and texture: their triangles as indices into the
// waiting vertices, in the main pass and in the specular pass.
struct Bucket {
  State state;
  Texture* texture = nullptr;
  unsigned textureName = 0;
  std::vector<uint32_t> main, specular;
};

// What waits to be drawn: the vertices of every call (each vertex a call
// shares between triangles once per pass), and the buckets in use, in the
// order they were opened.
struct Pending {
  std::vector<DrawVertex> vertices;
  std::vector<Bucket> buckets;  // the first `inUse` are in use
  size_t inUse = 0;
  size_t last = 0;  // the bucket the last call went to
  bool sortable = true;  // every waiting call was sortable
};
Pending pending;

// The stream buffer of the current context, and those of the other
// contexts the rasteriser has drawn in, by the key Begin was given.
struct Stream {
  const void* context = nullptr;
  GLStreamBuffer buffer;
};
Stream stream;
std::vector<Stream> otherStreams;

int drawCalls = 0;
int screenWidth = 0, screenHeight = 0;

// Last GL state set, so unchanged state costs no calls. -1: unknown.
struct Applied {
  int depthTest = -1, depthWrite = -1, depthFunc = -1, depthBias = -1;
  int blend = -1, source = -1, destination = -1;
  int alphaTest = -1, alphaFunc = -1, alphaRef = -1;
  int dither = -1, gouraud = -1;
  uint32_t planeMask = 0xFFFFFFFFu;
  int fog = -1;
  uint32_t fogColour = 0xFFFFFFFFu;
  float fogStart = -1, fogEnd = -1, fogDensity = -1;
  int textured = -1, envMode = -1;
  unsigned bound = 0xFFFFFFFFu;
};
Applied applied;

GLenum GLCompare(Compare c) {
  switch (c) {
    case CmpNever: return GL_NEVER;
    case CmpLess: return GL_LESS;
    case CmpEqual: return GL_EQUAL;
    case CmpLessEqual: return GL_LEQUAL;
    case CmpGreater: return GL_GREATER;
    case CmpNotEqual: return GL_NOTEQUAL;
    case CmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

bool Passes(Compare c, int value, int ref) {
  switch (c) {
    case CmpNever: return false;
    case CmpLess: return value < ref;
    case CmpEqual: return value == ref;
    case CmpLessEqual: return value <= ref;
    case CmpGreater: return value > ref;
    case CmpNotEqual: return value != ref;
    case CmpGreaterEqual: return value >= ref;
    default: return true;
  }
}

GLenum GLBlend(Blend b) {
  switch (b) {
    case BlendZero: return GL_ZERO;
    case BlendOne: return GL_ONE;
    case BlendSrcColour: return GL_SRC_COLOR;
    case BlendInvSrcColour: return GL_ONE_MINUS_SRC_COLOR;
    case BlendSrcAlpha: return GL_SRC_ALPHA;
    case BlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case BlendDestAlpha: return GL_DST_ALPHA;
    case BlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendDestColour: return GL_DST_COLOR;
    case BlendInvDestColour: return GL_ONE_MINUS_DST_COLOR;
  }
  return GL_ONE;
}

GLint GLFilter(Filter f, bool mip) {
  if (!mip) return f == FilterNearest || f == FilterMipNearest || f == FilterLinearMipNearest ? GL_NEAREST : GL_LINEAR;
  switch (f) {
    case FilterNearest: return GL_NEAREST;
    case FilterLinear: return GL_LINEAR;
    case FilterMipNearest: return GL_NEAREST_MIPMAP_NEAREST;
    case FilterMipLinear: return GL_LINEAR_MIPMAP_NEAREST;
    case FilterLinearMipNearest: return GL_NEAREST_MIPMAP_LINEAR;
    default: return GL_LINEAR_MIPMAP_LINEAR;
  }
}

GLint GLAddress(Address a) {
  switch (a) {
    case AddressMirror: return GL_MIRRORED_REPEAT;
    case AddressClamp: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

void Toggle(GLenum cap, bool on, int& cache) {
  if (cache == int(on)) return;
  cache = on;
  if (on) gl.Enable(cap);
  else gl.Disable(cap);
}

void SetEnv(int mode) {
  if (applied.envMode == mode) return;
  applied.envMode = mode;
  if (mode == 0) {
    gl.TexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  } else if (mode == 1) {
    gl.TexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  } else if (mode == 2) {
    gl.TexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
  } else {
    // The specular pass: colour from the vertex, alpha from the texel.
    gl.TexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    gl.TexEnvf(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    gl.TexEnvf(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
    gl.TexEnvf(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    gl.TexEnvf(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    gl.TexEnvf(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
    gl.TexEnvf(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    gl.TexEnvf(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR);
    gl.TexEnvf(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
  }
}

void SetFog(Fog fog, uint32_t colour, float start, float end, float density) {
  const int on = fog != FogNone;
  if (applied.fog != int(fog)) {
    if (on && applied.fog <= 0) gl.Enable(GL_FOG);
    if (!on && applied.fog != 0) gl.Disable(GL_FOG);
    applied.fog = fog;
    applied.fogStart = applied.fogEnd = applied.fogDensity = -1;
    if (fog == FogVertex) {
      // The coordinate is the vertex's fog factor: 1 keeps the colour, 0 is
      // all fog colour.
      gl.Fogi(GL_FOG_MODE, GL_LINEAR);
      gl.Fogf(GL_FOG_START, 1.0f);
      gl.Fogf(GL_FOG_END, 0.0f);
    } else if (fog == FogExp) {
      gl.Fogi(GL_FOG_MODE, GL_EXP);
    } else if (fog == FogExp2) {
      gl.Fogi(GL_FOG_MODE, GL_EXP2);
    } else if (fog == FogLinear) {
      gl.Fogi(GL_FOG_MODE, GL_LINEAR);
    }
  }
  if (!on) return;
  if (applied.fogColour != colour) {
    applied.fogColour = colour;
    const float c[4] = {float((colour >> 16) & 255) / 255.0f, float((colour >> 8) & 255) / 255.0f,
                        float(colour & 255) / 255.0f, 1.0f};
    gl.Fogfv(GL_FOG_COLOR, c);
  }
  if (fog == FogExp || fog == FogExp2) {
    if (applied.fogDensity != density) gl.Fogf(GL_FOG_DENSITY, applied.fogDensity = density);
  } else if (fog == FogLinear) {
    if (applied.fogStart != start) gl.Fogf(GL_FOG_START, applied.fogStart = start);
    if (applied.fogEnd != end) gl.Fogf(GL_FOG_END, applied.fogEnd = end);
  }
}

// The fog factor the driver would give, for drivers without fog
// coordinates.
float FogFactor(const State& s, const Vertex& v) {
  const float distance = v.rhw > 0.0f ? 1.0f / v.rhw : 0.0f;
  switch (s.fog) {
    case FogVertex: return float(v.specular >> 24) / 255.0f;
    case FogExp: return std::exp(-s.fogDensity * distance);
    case FogExp2: return std::exp(-(s.fogDensity * distance) * (s.fogDensity * distance));
    case FogLinear:
      return s.fogEnd != s.fogStart ? std::clamp((s.fogEnd - distance) / (s.fogEnd - s.fogStart), 0.0f, 1.0f) : 1.0f;
    default: return 1.0f;
  }
}

void ApplyState(const State& s, Texture* t) {
  Toggle(GL_DEPTH_TEST, s.depthTest || s.depthWrite, applied.depthTest);
  // Depth writes without a depth test: the test always passes.
  const int func = int(s.depthTest ? GLCompare(s.depthFunc) : GL_ALWAYS);
  if (applied.depthFunc != func) gl.DepthFunc(GLenum(applied.depthFunc = func));
  if (applied.depthWrite != int(s.depthWrite)) gl.DepthMask((applied.depthWrite = s.depthWrite) ? GL_TRUE : GL_FALSE);
  if (applied.depthBias != s.depthBias) {
    applied.depthBias = s.depthBias;
    if (s.depthBias) {
      gl.Enable(GL_POLYGON_OFFSET_FILL);
      gl.PolygonOffset(0.0f, -float(s.depthBias));
    } else {
      gl.Disable(GL_POLYGON_OFFSET_FILL);
    }
  }
  Toggle(GL_BLEND, s.blend, applied.blend);
  if (s.blend && (applied.source != s.source || applied.destination != s.destination)) {
    applied.source = s.source;
    applied.destination = s.destination;
    gl.BlendFunc(GLBlend(s.source), GLBlend(s.destination));
  }
  // One alpha test serves both the alpha test and the colour key: keyed
  // texels have alpha 0, so a test that would let alpha 0 through is made
  // to refuse it while keys are on.
  bool test = s.alphaTest;
  Compare af = s.alphaFunc;
  int ref = s.alphaRef;
  if (s.colourKey && t && (!test || Passes(af, 0, ref))) {
    test = true;
    af = CmpGreater;
    ref = 0;
  }
  Toggle(GL_ALPHA_TEST, test, applied.alphaTest);
  if (test && (applied.alphaFunc != af || applied.alphaRef != ref)) {
    applied.alphaFunc = af;
    applied.alphaRef = ref;
    gl.AlphaFunc(GLCompare(af), float(ref) / 255.0f);
  }
  Toggle(GL_DITHER, s.dither, applied.dither);
  if (applied.gouraud != int(s.gouraud)) gl.ShadeModel((applied.gouraud = s.gouraud) ? GL_SMOOTH : GL_FLAT);
  if (applied.planeMask != s.planeMask) {
    applied.planeMask = s.planeMask;
    gl.ColorMask((s.planeMask & 0xFF0000) != 0, (s.planeMask & 0x00FF00) != 0, (s.planeMask & 0x0000FF) != 0, GL_TRUE);
  }
  SetFog(VertexFogCoordinates() ? s.fog : FogNone, s.fogColour, s.fogStart, s.fogEnd, s.fogDensity);
  Toggle(GL_TEXTURE_2D, t != nullptr, applied.textured);
  if (t) {
    if (applied.bound != t->name) gl.BindTexture(GL_TEXTURE_2D, applied.bound = t->name);
    const bool mip = t->levels > 1;
    if (t->magFilter != s.magFilter) {
      t->magFilter = s.magFilter;
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLFilter(s.magFilter, false));
    }
    if (t->minFilter != s.minFilter) {
      t->minFilter = s.minFilter;
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLFilter(s.minFilter, mip));
    }
    if (t->addressU != s.addressU) gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLAddress(Address(t->addressU = s.addressU)));
    if (t->addressV != s.addressV) gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLAddress(Address(t->addressV = s.addressV)));
    SetEnv(s.combine == CombineDecal ? 1 : s.combine == CombineAdd ? 2 : 0);
  }
}

void Put(std::vector<DrawVertex>& out, const Vertex& v, uint32_t colour, uint8_t alpha, float fog) {
  DrawVertex& d = out.emplace_back();
  const float w = v.rhw > 0.0f ? 1.0f / v.rhw : 1.0f;
  float* p = d.position;
  p[0] = v.x * w;
  // A pixel whose centre lies on a horizontal edge belongs to the triangle
  // below the edge (as on the original devices); OpenGL, drawing y upwards,
  // gives it to the one above. A shift far below a texel's size puts it
  // right.
  p[1] = (v.y - kEdgeShift) * w;
  p[2] = v.z * w;
  p[3] = w;
  d.colour[0] = uint8_t(colour >> 16);
  d.colour[1] = uint8_t(colour >> 8);
  d.colour[2] = uint8_t(colour);
  d.colour[3] = alpha;
  d.u = v.u;
  d.v = v.v;
  d.fog = fog;
}

// Every bucket's index lists one after the other, in drawing order.
std::vector<uint32_t> allIndices;

// Writes the waiting vertices and then allIndices into the context's stream
// buffer, which stays bound as the array and element buffer; gives where
// the vertices and the indices start (offsets in the buffer, or client
// memory without buffer objects).
std::pair<const unsigned char*, const unsigned char*> Upload() {
  const size_t vertexBytes = pending.vertices.size() * sizeof(DrawVertex);
  const size_t indexBytes = allIndices.size() * sizeof(uint32_t);
  if (!gl.BindBuffer || !gl.DrawElements) {
    return {reinterpret_cast<const unsigned char*>(pending.vertices.data()),
            reinterpret_cast<const unsigned char*>(allIndices.data())};
  }
  const GLStreamed at = GLStream(&stream.buffer, pending.vertices.data(), vertexBytes, allIndices.data(), indexBytes);
  return {at.vertices, at.indices};
}

// A place in a vertex or index array: with a buffer object bound the base is
// an offset into it carried as a pointer (often 0), so the sum is made on
// the integer, never as pointer arithmetic on what may be a null pointer.
static const void* BufferAt(const void* base, size_t offset) {
  return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(base) + offset);
}

void Pointers(const unsigned char* base) {
  const GLsizei stride = sizeof(DrawVertex);
  gl.VertexPointer(4, GL_FLOAT, stride, BufferAt(base, offsetof(DrawVertex, position)));
  gl.ColorPointer(4, GL_UNSIGNED_BYTE, stride, BufferAt(base, offsetof(DrawVertex, colour)));
  gl.TexCoordPointer(2, GL_FLOAT, stride, BufferAt(base, offsetof(DrawVertex, u)));
  if (gl.FogCoordPointer) gl.FogCoordPointer(GL_FLOAT, stride, BufferAt(base, offsetof(DrawVertex, fog)));
}

// Draws `count` triangle corners of allIndices from `first`: by index, or
// without DrawElements each corner in turn from a list of its own.
void DrawRange(const unsigned char* indices, size_t first, size_t count) {
  if (count == 0) return;
  if (gl.DrawElements) {
    gl.DrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, BufferAt(indices, first * sizeof(uint32_t)));
  } else {
    static std::vector<DrawVertex> corners;
    corners.clear();
    for (size_t i = first; i < first + count; ++i) corners.push_back(pending.vertices[allIndices[i]]);
    Pointers(reinterpret_cast<const unsigned char*>(corners.data()));
    gl.DrawArrays(GL_TRIANGLES, 0, GLsizei(count));
  }
  ++drawCalls;
}

// Drops the gathered triangles (their context is going).
void Discard() {
  pending.vertices.clear();
  pending.inUse = 0;
  pending.last = 0;
  pending.sortable = true;
}

// Opaque, depth-tested (less or less-or-equal) and depth-written
// triangles that write every colour channel: the nearest one shows at each
// pixel, with its own shine, whatever order they come in.
bool Sortable(const State& s) {
  return !s.blend && s.depthTest && s.depthWrite && (s.depthFunc == CmpLess || s.depthFunc == CmpLessEqual) &&
         s.planeMask == 0xFFFFFF;
}

bool SameKey(const Bucket& b, const State& s, const Texture* t) {
  return b.texture == t && b.textureName == (t ? t->name : 0u) && b.state == s;
}

// The bucket of a call of state `s` and texture `t`: the last one used, an
// earlier one where the order cannot show, or a new one (after drawing what
// waits where the new call must come after it all).
Bucket& BucketFor(const State& s, Texture* t) {
  const bool sortable = Sortable(s);
  if (pending.inUse) {
    Bucket& last = pending.buckets[pending.last];
    if (SameKey(last, s, t) && (last.specular.empty() || sortable)) return last;
    if (sortable && pending.sortable) {
      for (size_t i = 0; i < pending.inUse; ++i)
        if (SameKey(pending.buckets[i], s, t)) return pending.buckets[pending.last = i];
    } else {
      Flush();
    }
  }
  if (pending.inUse == pending.buckets.size()) pending.buckets.emplace_back();
  Bucket& b = pending.buckets[pending.inUse];
  b.state = s;
  b.texture = t;
  b.textureName = t ? t->name : 0u;
  b.main.clear();
  b.specular.clear();
  pending.last = pending.inUse++;
  pending.sortable = pending.sortable && sortable;
  return b;
}

uint32_t Mix(uint32_t colour, uint32_t fogColour, float f) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const float a = float((colour >> shift) & 255), b = float((fogColour >> shift) & 255);
    out |= uint32_t(std::lround(a * f + b * (1.0f - f))) << shift;
  }
  return out;
}

}  // namespace

bool VertexFogCoordinates() { return gl.FogCoordPointer != nullptr; }

int DrawCalls() { return drawCalls; }

void Begin(int width, int height, const void* context) {
  if (context != stream.context) {
    // Each context has a buffer of its own (buffer names are the context's).
    Discard();
    otherStreams.push_back(stream);
    stream = Stream{context, {}};
    for (size_t i = 0; i < otherStreams.size(); ++i)
      if (otherStreams[i].context == context) {
        stream = otherStreams[i];
        otherStreams.erase(otherStreams.begin() + std::ptrdiff_t(i));
        break;
      }
  } else {
    Flush();
  }
  applied = Applied{};
  screenWidth = width;
  screenHeight = height;
  gl.Disable(GL_LIGHTING);
  gl.Disable(GL_CULL_FACE);
  gl.Disable(GL_SCISSOR_TEST);
  gl.Enable(GL_DEPTH_CLAMP);
  while (gl.GetError() != GL_NO_ERROR) {
  }
  gl.EnableClientState(GL_VERTEX_ARRAY);
  gl.EnableClientState(GL_COLOR_ARRAY);
  gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
  if (gl.FogCoordPointer) {
    gl.Fogi(GL_FOG_COORDINATE_SOURCE, GL_FOG_COORDINATE);
    gl.EnableClientState(GL_FOG_COORDINATE_ARRAY);
  }
  gl.Hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Pixel centres on integer coordinates, y down, depth 0 near to 1 far.
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  gl.Ortho(-0.5, double(width) - 0.5, double(height) - 0.5, -0.5, 0.0, -1.0);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  gl.Viewport(0, 0, width, height);
}

void ForgetContext(const void* context) {
  if (stream.context == context) {
    Discard();
    stream = Stream{};
  }
  for (size_t i = 0; i < otherStreams.size(); ++i)
    if (otherStreams[i].context == context) otherStreams.erase(otherStreams.begin() + std::ptrdiff_t(i--));
}

void Upload(Texture* t, const std::vector<std::vector<uint32_t>>& levels, int width, int height, bool hasAlpha) {
  if (!t || levels.empty()) return;
  Flush();
  if (!t->name) gl.GenTextures(1, &t->name);
  gl.BindTexture(GL_TEXTURE_2D, t->name);
  applied.bound = t->name;
  t->width = width;
  t->height = height;
  t->levels = int(levels.size());
  t->hasAlpha = hasAlpha;
  std::vector<uint8_t> rgba;
  int w = width, h = height;
  for (size_t level = 0; level < levels.size(); ++level) {
    rgba.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h && i < levels[level].size(); ++i) {
      const uint32_t p = levels[level][i];
      rgba[i * 4] = uint8_t(p >> 16);
      rgba[i * 4 + 1] = uint8_t(p >> 8);
      rgba[i * 4 + 2] = uint8_t(p);
      rgba[i * 4 + 3] = uint8_t(p >> 24);
    }
    gl.TexImage2D(GL_TEXTURE_2D, GLint(level), GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    w = std::max(1, w / 2);
    h = std::max(1, h / 2);
  }
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t->levels - 1);
  t->magFilter = t->minFilter = t->addressU = t->addressV = 0;
}

void Release(Texture* t) {
  if (!t || !t->name) return;
  Flush();
  if (applied.bound == t->name) applied.bound = 0xFFFFFFFFu;
  gl.DeleteTextures(1, &t->name);
  *t = Texture{};
}

void Flush() {
  if (!pending.inUse) return;
  allIndices.clear();
  for (size_t i = 0; i < pending.inUse; ++i) {
    const Bucket& b = pending.buckets[i];
    allIndices.insert(allIndices.end(), b.main.begin(), b.main.end());
    allIndices.insert(allIndices.end(), b.specular.begin(), b.specular.end());
  }
  const auto [vertices, indices] = Upload();
  if (gl.DrawElements) Pointers(vertices);
  size_t at = 0;
  for (size_t i = 0; i < pending.inUse; ++i) {
    const Bucket& b = pending.buckets[i];
    const State& s = b.state;
    ApplyState(s, b.texture);
    DrawRange(indices, at, b.main.size());
    at += b.main.size();
    if (b.specular.empty()) continue;
    // The specular colours added on top of what was just drawn, fogged
    // towards black so that fog scales them as it scales the rest.
    gl.DepthMask(GL_FALSE);
    gl.DepthFunc(GL_LEQUAL);
    if (applied.blend != 1) gl.Enable(GL_BLEND);
    gl.BlendFunc(s.blend ? GL_SRC_ALPHA : GL_ONE, GL_ONE);
    if (b.texture) SetEnv(3);
    if (applied.fog > 0) {
      const float black[4] = {0, 0, 0, 1};
      gl.Fogfv(GL_FOG_COLOR, black);
      applied.fogColour = 0xFFFFFFFFu;
    }
    DrawRange(indices, at, b.specular.size());
    at += b.specular.size();
    // The cached state no longer says what OpenGL has.
    applied.depthWrite = applied.depthFunc = applied.blend = applied.source = applied.destination = -1;
    applied.envMode = -1;
  }
  if (gl.BindBuffer && gl.DrawElements) {
    // Other drawing in the context reads client memory.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
  Discard();
}

// The state a call is drawn under. Alpha blending of source over
// destination weighs nothing where every fragment's alpha is 1: a texture
// without alpha (or none) under vertices of alpha 255. Such calls go with
// blending off, which gives the same pixels without reading the picture
// behind them, and with the alpha test off where it passes an alpha of 1
// (no texel is keyed in a texture without alpha).
State Effective(const State& s, const Texture* t, const Vertex* v, int vertexCount) {
  if (!s.blend || s.source != BlendSrcAlpha || s.destination != BlendInvSrcAlpha || (t && t->hasAlpha)) return s;
  for (int i = 0; i < vertexCount; ++i)
    if ((v[i].diffuse >> 24) != 255u) return s;
  State e = s;
  e.blend = false;
  e.source = BlendOne;
  e.destination = BlendZero;
  e.colourKey = false;
  if (e.alphaTest && Passes(e.alphaFunc, 255, e.alphaRef)) e.alphaTest = false;
  return e;
}

void DrawTriangles(const State& given, Texture* t, const Vertex* v, int vertexCount, const uint16_t* indices,
                   int indexCount) {
  if (!v || !indices || indexCount < 3) return;
  const State s = Effective(given, t, v, vertexCount);
  Bucket& bucket = BucketFor(s, t);
  const bool cpuFog = s.fog != FogNone && !VertexFogCoordinates();
  // Modulate takes the texel's alpha alone.
  const bool texelAlpha = t && s.combine == CombineModulate;
  // Where each of the call's vertices went in either pass (-1: not yet).
  static std::vector<int32_t> inMain, inSpecular;
  inMain.assign(size_t(vertexCount), -1);
  inSpecular.assign(size_t(vertexCount), -1);
  std::vector<DrawVertex>& out = pending.vertices;
  auto fogOf = [&](const Vertex& p) {
    if (s.fog == FogVertex) return float(p.specular >> 24) / 255.0f;
    if (s.fog != FogNone) return p.rhw > 0.0f ? 1.0f / p.rhw : 0.0f;
    return 1.0f;
  };
  auto mainIndex = [&](uint16_t k) {
    if (inMain[k] < 0) {
      const Vertex& p = v[k];
      uint32_t colour = p.diffuse;
      if (cpuFog) colour = Mix(colour, s.fogColour, FogFactor(s, p));
      inMain[k] = int32_t(out.size());
      Put(out, p, colour, texelAlpha ? 255 : uint8_t(p.diffuse >> 24), fogOf(p));
    }
    return uint32_t(inMain[k]);
  };
  auto specularIndex = [&](uint16_t k) {
    if (inSpecular[k] < 0) {
      const Vertex& p = v[k];
      uint32_t shine = p.specular & 0xFFFFFF;
      if (cpuFog) shine = Mix(shine, 0, FogFactor(s, p));
      inSpecular[k] = int32_t(out.size());
      Put(out, p, shine, s.blend ? uint8_t(p.diffuse >> 24) : 255, fogOf(p));
    }
    return uint32_t(inSpecular[k]);
  };
  for (int i = 0; i + 2 < indexCount; i += 3) {
    const uint16_t* k = indices + i;
    if (k[0] >= vertexCount || k[1] >= vertexCount || k[2] >= vertexCount) continue;
    // The specular colour is added: a triangle black in it everywhere adds
    // nothing and has no specular pass.
    const bool shine = s.specular && ((v[k[0]].specular | v[k[1]].specular | v[k[2]].specular) & 0xFFFFFF);
    for (int j = 0; j < 3; ++j) bucket.main.push_back(mainIndex(k[j]));
    if (!shine) continue;
    for (int j = 0; j < 3; ++j) bucket.specular.push_back(specularIndex(k[j]));
  }
}

void Clear(int x0, int y0, int x1, int y1, bool colour, uint32_t rgb, bool depth, float z) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, screenWidth);
  y1 = std::min(y1, screenHeight);
  if (x1 <= x0 || y1 <= y0 || (!colour && !depth)) return;
  Flush();
  gl.Enable(GL_SCISSOR_TEST);
  gl.Scissor(x0, screenHeight - y1, x1 - x0, y1 - y0);
  GLbitfield bits = 0;
  if (colour) {
    gl.ClearColor(float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f, float(rgb & 255) / 255.0f, 1.0f);
    if (applied.planeMask != 0xFFFFFF) {
      gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      applied.planeMask = 0xFFFFFFFFu;
    }
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (depth) {
    gl.ClearDepth(z);
    if (applied.depthWrite != 1) {
      gl.DepthMask(GL_TRUE);
      applied.depthWrite = 1;
    }
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  gl.Clear(bits);
  gl.Disable(GL_SCISSOR_TEST);
}

void ReadPixels(int x, int y, int width, int height, int bits, uint8_t* out, int pitch, bool front) {
  if (width <= 0 || height <= 0 || !out) return;
  Flush();
  gl.ReadBuffer(front ? GL_FRONT : GL_BACK);
  // Read as 8-bit BGRA, which the driver copies as it stands (a packed
  // 5:6:5 read takes its slower converting path), and packed to 5:6:5 here
  // as the driver packs: each channel rounded to its bits.
  // The rows land in a buffer kept from read to read: a whole picture read
  // at every present (a locked front buffer) allocates and clears nothing.
  static std::vector<uint8_t> rows;
  if (rows.size() < size_t(width) * height * 4) rows.resize(size_t(width) * height * 4);
  gl.ReadPixels(x, screenHeight - y - height, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  static const auto kPack = [] {
    struct Tables {
      uint16_t red[256], green[256], blue[256];
    } t{};
    for (unsigned v = 0; v < 256; ++v) {
      t.red[v] = uint16_t((v * 31 + 127) / 255 << 11);
      t.green[v] = uint16_t((v * 63 + 127) / 255 << 5);
      t.blue[v] = uint16_t((v * 31 + 127) / 255);
    }
    return t;
  }();
  for (int r = 0; r < height; ++r) {
    const uint8_t* in = rows.data() + size_t(height - 1 - r) * size_t(width) * 4;
    uint8_t* row = out + size_t(r) * pitch;
    if (bits != 16) {
      std::memcpy(row, in, size_t(width) * 4);
      continue;
    }
    for (int i = 0; i < width; ++i, in += 4) {
      const uint16_t p = uint16_t(kPack.red[in[2]] | kPack.green[in[1]] | kPack.blue[in[0]]);
      std::memcpy(row + size_t(i) * 2, &p, 2);
    }
  }
}

void WritePixels(int x, int y, int width, int height, int bits, const uint8_t* in, int pitch) {
  if (width <= 0 || height <= 0 || !in) return;
  Flush();
  const int bpp = bits == 16 ? 2 : 4;
  std::vector<uint8_t> rows(size_t(width) * height * bpp);
  for (int r = 0; r < height; ++r)
    std::memcpy(rows.data() + size_t(height - 1 - r) * width * bpp, in + size_t(r) * pitch, size_t(width) * bpp);
  // Raw pixels: no test, blend or fog touches them.
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_BLEND);
  gl.Disable(GL_ALPHA_TEST);
  gl.Disable(GL_TEXTURE_2D);
  gl.Disable(GL_FOG);
  gl.Disable(GL_DITHER);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  gl.Ortho(0.0, double(screenWidth), 0.0, double(screenHeight), -1.0, 1.0);
  gl.RasterPos2i(x, screenHeight - y - height);
  if (bits == 16) gl.DrawPixels(width, height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, rows.data());
  else gl.DrawPixels(width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  // Back to the screen projection; the cached state is unknown now.
  Begin(screenWidth, screenHeight, stream.context);
}

}  // namespace sr
