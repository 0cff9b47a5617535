// Glide back end: render-state words sent as board calls (only the fields
// that changed since the last application), the blend set-up with its colour,
// alpha and texture combine, GX vertices turned into board vertices with
// their snap, the three primitive slots with the additive specular pass, and
// fog tables.
//
// The specular pass redraws shiny triangles, added, in their specular colour
// and unfogged, right over the surface just drawn. In the opaque blend modes
// (0, and 1 whose alpha test drops the cut-outs' holes in both passes alike)
// with depth writes and a less or less-or-equal test the surface that
// stays nearest at a pixel is the one the pass adds to, whenever the pass
// comes: there the shiny triangles of many batches (across texture binds)
// wait and go in one pass, before anything else is drawn or set that could
// show the order (a change of state or fog, a clear, the scene's end, a
// present, a lock, a change to a texture, lines and points). In mode 1 the
// pass tests the texels' alpha, so it binds each texture again for its
// triangles.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "gx/GXStats.h"
#include "gx/glide/GXGlide.h"

namespace {

// Adding and taking away this constant rounds a float to 1/16 pixel
// (786432 = 3 x 2^18) or to a whole pixel (12582912 = 3 x 2^22).
float snapConstant = 786432.0f;

int Field(int32_t word, int shift, int bits) { return int((uint32_t(word) >> shift) & ((1u << bits) - 1u)); }

bool Changed(const GXC* c, int word, int shift, int bits) {
  return Field(c->state[word], shift, bits) != Field(c->appliedState[word], shift, bits);
}

// 1 (texture) for a real texture, 2 (constant colour) for the null texture.
int Other() {
  const GXTexture* t = GXCurrent->currentTexture;
  return t && t->serial != 0 ? 1 : 2;
}

int SendBlend(int mode) {
  GXC* c = GXCurrent;
  GXGlideState* s = GXGetGlideState();
  if (mode < 0 || mode > 2) return 0;
  const int other = Other();
  const bool textured = other == 1;
  int calls = 0;
  if (s) {
    s->specularPass = mode != 2 ? 1 : 0;
    s->combineOther = other;
  }
  if (mode == 2) glide.grAlphaBlendFunction(1, 5, 4, 0);
  else glide.grAlphaBlendFunction(4, 0, 4, 0);
  glide.grConstantColorValue(0xFFFFFFFFu);
  glide.grColorCombine(3, 1, 0, other, 0);
  calls += 3;
  if (mode == 1) {
    glide.grAlphaCombine(3, 8, 1, other, 0);
    ++calls;
  } else if (mode == 2) {
    glide.grAlphaCombine(3, textured ? 4 : 8, 1, 0, 0);
    ++calls;
  }
  if (c->textureUnits == 2) {
    glide.grTexCombine(0, 7, 4, 7, 4, 0, 0);
    glide.grTexCombine(1, 1, 0, 1, 0, 0, 0);
    calls += 2;
  } else {
    glide.grTexCombine(0, 1, 0, 1, 0, 0, 0);
    ++calls;
  }
  if (mode == 0) {
    glide.grAlphaTestFunction(7);
    ++calls;
  } else {
    glide.grAlphaTestReferenceValue(mode == 1 ? 0xC0 : 1);
    glide.grAlphaTestFunction(6);
    calls += 2;
  }
  return calls;
}

// Board vertex of a GX vertex: snapped position, colour bytes as floats,
// texture coordinates in the board's 0-256 range divided by w.
void Convert(const GXVertex& v, GlideVertex* out, bool triangle, bool opaqueAlpha) {
  std::memset(out, 0, sizeof *out);
  volatile float x = v.x + snapConstant;
  volatile float y = v.y + snapConstant;
  out->x = x - snapConstant;
  out->y = y - snapConstant;
  const float oow = v.w;
  out->oow = oow;
  out->a = opaqueAlpha ? 255.0f : float(v.colour >> 24);
  out->r = float((v.colour >> 16) & 255);
  out->g = float((v.colour >> 8) & 255);
  out->b = float(v.colour & 255);
  out->tmu[0].oow = oow;
  if (triangle) {
    out->tmu[0].sow = (255.0f * v.u + 0.5f) * oow;
    out->tmu[0].tow = (255.0f * v.v + 0.5f) * oow;
  } else {
    out->tmu[0].sow = 255.0f * v.u * oow;
    out->tmu[0].tow = 255.0f * v.v * oow;
  }
  // The second unit reads the same coordinates (it serves textures that live
  // there through the first unit's detail blend).
  out->tmu[1] = out->tmu[0];
}

// The shiny triangles whose pass waits, three board vertices each, per
// texture they were drawn with (in mode 1; mode 0 needs none, its pass reads
// no texel), the blend mode and the context they were drawn in.
struct WaitingGroup {
  GXTexture* texture;  // nullptr for none or the null texture
  std::vector<GlideVertex> vertices;
};
std::vector<WaitingGroup> waiting;
size_t waitingGroups = 0;
int waitingMode = 0;
const GXC* waitingOwner = nullptr;

// The pass of the shiny triangles drawn now may wait: an opaque blend mode,
// depth writes, a less or less-or-equal depth test and colour writes.
bool SpecularMayWait(const GXC* c) {
  const int32_t w = c->appliedState[1];
  const int compare = Field(w, 10, 4);
  return Field(w, 4, 4) <= 1 && Field(w, 9, 1) && (compare == 2 || compare == 4) && Field(c->appliedState[0], 0, 24);
}

// The group the shiny triangles drawn now wait in.
std::vector<GlideVertex>& WaitingFor(GXC* c) {
  const int mode = Field(c->appliedState[1], 4, 4);
  GXTexture* t = c->appliedTexture;
  GXTexture* texture = mode == 1 && t && t->serial != 0 ? t : nullptr;
  if (waitingGroups == 0) {
    waitingMode = mode;
    waitingOwner = c;
  }
  for (size_t i = waitingGroups; i-- > 0;)
    if (waiting[i].texture == texture) return waiting[i].vertices;
  if (waitingGroups == waiting.size()) waiting.emplace_back();
  WaitingGroup& g = waiting[waitingGroups++];
  g.texture = texture;
  g.vertices.clear();
  return g.vertices;
}

bool Waiting() { return waitingGroups > 0; }

// The pass of every waiting group: the blend, combine and fog of the pass
// once, each group's texture (and in mode 1 its alpha combine) in turn, then
// the diffuse set-up and the texture bound before.
void DrawWaiting() {
  GXC* c = GXCurrent;
  GXTexture* bound = GXGetGlideState()->sourcedTexture;
  glide.grAlphaBlendFunction(4, 4, 4, 0);
  glide.grColorCombine(1, 0, 0, 2, 0);
  glide.grFogMode(0);
  for (size_t i = 0; i < waitingGroups; ++i) {
    WaitingGroup& g = waiting[i];
    if (waitingMode == 1) {
      glide.grAlphaCombine(3, 8, 1, g.texture ? 1 : 2, 0);
      if (g.texture) GXGlideSourceTexture(g.texture);
    }
    for (size_t k = 0; k + 3 <= g.vertices.size(); k += 3)
      glide.grDrawTriangle(&g.vertices[k], &g.vertices[k + 1], &g.vertices[k + 2]);
  }
  // The diffuse set-up as last sent, whatever the texture the caller is
  // about to bind.
  const int other = GXGetGlideState()->combineOther;
  glide.grAlphaBlendFunction(4, 0, 4, 0);
  glide.grColorCombine(3, 1, 0, other, 0);
  if (waitingMode == 1) {
    glide.grAlphaCombine(3, 8, 1, other, 0);
    if (bound) GXGlideSourceTexture(bound);
  }
  if (c->fogMode != 0) glide.grFogMode(2);
}

void Specular(GlideVertex* v, uint32_t specular) {
  v->r = float((specular >> 16) & 255);
  v->g = float((specular >> 8) & 255);
  v->b = float(specular & 255);
}

bool Valid(int index, int vertexCount) { return index >= 0 && index < vertexCount; }

// The second, additive pass of the stored primitives (count vertices each).
void SpecularPass(GlideVertex* stored, int primitives, int perPrimitive) {
  GXC* c = GXCurrent;
  glide.grAlphaBlendFunction(4, 4, 4, 0);
  glide.grColorCombine(1, 0, 0, 2, 0);
  glide.grFogMode(0);
  for (int i = 0; i < primitives; ++i) {
    GlideVertex* p = &stored[i * perPrimitive];
    if (perPrimitive == 3) glide.grDrawTriangle(&p[0], &p[1], &p[2]);
    else if (perPrimitive == 2) glide.grDrawLine(&p[0], &p[1]);
    else glide.grDrawPoint(&p[0]);
  }
  glide.grAlphaBlendFunction(4, 0, 4, 0);
  glide.grColorCombine(3, 1, 0, Other(), 0);
  if (c->fogMode != 0) glide.grFogMode(2);
}

// The board vertices of the GX vertices one call draws, each made once
// however many primitives share it: the board reads a corner's bytes, so a
// shared corner handed over the same is worked out once there too.
struct ConvertedVertices {
  std::vector<GlideVertex> vertices;
  std::vector<uint32_t> made;  // the call that made each, against `call`
  uint32_t call = 0;

  void Start(int vertexCount) {
    if (vertices.size() < size_t(vertexCount)) {
      vertices.resize(size_t(vertexCount));
      made.resize(size_t(vertexCount), 0);
    }
    if (++call == 0) {
      std::fill(made.begin(), made.end(), 0u);
      call = 1;
    }
  }
  const GlideVertex& Of(const GXVertex* from, int index, bool triangle, bool opaqueAlpha) {
    GlideVertex& v = vertices[size_t(index)];
    if (made[size_t(index)] != call) {
      Convert(from[index], &v, triangle, opaqueAlpha);
      made[size_t(index)] = call;
    }
    return v;
  }
};
ConvertedVertices converted;

// Draws the primitives of perPrimitive indices each, keeping those with a
// specular word for the second pass, `capacity` at a time, or until the
// pass may wait no longer (SpecularMayWait).
void Draw(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount, int perPrimitive,
          int capacity) {
  GXGlideState* s = GXGetGlideState();
  if (!vertices || !indices || indexCount < perPrimitive) return;
  const bool wait = perPrimitive == 3 && s && s->specularPass && SpecularMayWait(GXCurrent);
  if (!wait) GXGlideDrawWaitingSpecular();
  const int blend = Field(GXCurrent->state[1], 4, 4);
  const bool triangle = perPrimitive == 3;
  const bool opaqueAlpha = triangle && (blend == 0 || blend == 1);
  converted.Start(vertexCount);
  GlideVertex stored[300 * 2];
  int count = 0;
  for (int i = 0; i + perPrimitive <= indexCount; i += perPrimitive) {
    const GlideVertex* v[3];
    bool shiny = false, ok = true;
    for (int k = 0; k < perPrimitive; ++k) {
      const int index = indices[i + k];
      if (!Valid(index, vertexCount)) {
        ok = false;
        break;
      }
      v[k] = &converted.Of(vertices, index, triangle, opaqueAlpha);
      shiny = shiny || vertices[index].specular != 0;
    }
    if (!ok) continue;  // an index outside the vertices draws nothing
    if (perPrimitive == 3) glide.grDrawTriangle(v[0], v[1], v[2]);
    else if (perPrimitive == 2) glide.grDrawLine(v[0], v[1]);
    else glide.grDrawPoint(v[0]);
    if (shiny && wait) {
      std::vector<GlideVertex>& group = WaitingFor(GXCurrent);
      for (int k = 0; k < perPrimitive; ++k) {
        group.push_back(*v[k]);
        Specular(&group.back(), vertices[indices[i + k]].specular);
      }
      continue;
    }
    if (shiny) {
      for (int k = 0; k < perPrimitive; ++k) {
        GlideVertex& copy = stored[count * perPrimitive + k];
        copy = *v[k];
        Specular(&copy, vertices[indices[i + k]].specular);
      }
      ++count;
    }
    const bool last = i + 2 * perPrimitive > indexCount;
    if (count == capacity || (last && count > 0)) {
      if (s && s->specularPass) SpecularPass(stored, count, perPrimitive);
      count = 0;
    }
  }
}

}  // namespace

void GXGlideDrawWaitingSpecular() {
  if (!Waiting()) return;
  if (waitingOwner == GXCurrent && GXGetGlideState()) DrawWaiting();
  GXGlideForgetWaitingSpecular();
}

void GXGlideForgetWaitingSpecular() {
  for (size_t i = 0; i < waitingGroups; ++i) waiting[i].vertices.clear();
  waitingGroups = 0;
  waitingOwner = nullptr;
}

void GXApplyStateGlide(int force) {
  GXC* c = GXCurrent;
  if (Waiting()) {
    // A bind between the null texture and a real one sends the blend again
    // in the same mode: the waiting pass keeps waiting. Any other change
    // draws it first.
    const int32_t* st = c->state;
    const int32_t* was = c->appliedState;
    const bool same = !force && Field(st[0] ^ was[0], 0, 24) == 0 && ((st[1] ^ was[1]) & ~0xF0) == 0 &&
                      Field(st[1], 4, 4) == waitingMode && st[2] == was[2];
    if (!same) GXGlideDrawWaitingSpecular();
  }
  if (force)
    for (int w = 0; w < 3; ++w) c->appliedState[w] = ~c->state[w];
  const int units = c->textureUnits == 2 ? 2 : 1;
  int calls = 0;
  const int32_t* st = c->state;

  if (Changed(c, 0, 0, 24)) {
    glide.grColorMask(Field(st[0], 0, 24) != 0 ? 1 : 0, -1);
    c->appliedState[0] = st[0];
    ++calls;
  }
  if (Changed(c, 1, 0, 4)) {
    const int s = Field(st[1], 0, 2) == 1 ? 0 : 1;
    const int t = Field(st[1], 2, 2) == 1 ? 0 : 1;
    for (int u = 0; u < units; ++u) glide.grTexClampMode(u, s, t);
    calls += units;
  }
  if (Changed(c, 1, 9, 1)) {
    glide.grDepthMask(Field(st[1], 9, 1));
    ++calls;
  }
  if (Changed(c, 1, 10, 4)) {
    const int compare = Field(st[1], 10, 4);
    if (compare >= 1 && compare <= 8) {
      glide.grDepthBufferFunction(compare - 1);
      ++calls;
    }
  }
  if (Changed(c, 1, 27, 1)) snapConstant = Field(st[1], 27, 1) ? 786432.0f : 12582912.0f;
  if (Changed(c, 1, 4, 4)) calls += SendBlend(Field(st[1], 4, 4));
  if (Changed(c, 1, 14, 1)) {
    glide.grDitherMode(Field(st[1], 14, 1) ? 1 : 0);
    ++calls;
  }
  if (Changed(c, 1, 15, 8)) {
    const int mag = Field(st[1], 15, 4), min = Field(st[1], 19, 4);
    const int minify = min >= 2 && min <= 6 ? 1 : 0;
    const int magnify = mag >= 2 && mag <= 6 ? 1 : 0;
    for (int u = 0; u < units; ++u) glide.grTexFilterMode(u, minify, magnify);
    for (int u = 0; u < units; ++u) {
      if (min == 1 || min == 2) glide.grTexMipMapMode(u, 0, 0);
      else glide.grTexMipMapMode(u, 1, 0);
    }
    calls += 2 * units;
  }
  if (Changed(c, 1, 23, 4)) {
    glide.grDepthBiasLevel(-Field(st[1], 23, 4));
    ++calls;
  }
  if (st[2] != c->appliedState[2]) {
    for (int u = 0; u < units; ++u) glide.grTexLodBiasValue(u, float(st[2]));
    calls += units;
  }
  c->appliedState[1] = st[1];
  c->appliedState[2] = st[2];
  GXStatRingAdd(&c->statRings[GXRingStateChanges], calls);
}

void GXDrawTrianglesGlide(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount) {
  Draw(vertices, vertexCount, indices, indexCount, 3, 99);
}

void GXDrawLinesGlide(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount) {
  Draw(vertices, vertexCount, indices, indexCount, 2, 300);
}

void GXDrawPointsGlide(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount) {
  Draw(vertices, vertexCount, indices, indexCount, 1, 300);
}

void GXSetFogGlide(int mode, float red, float green, float blue, float, float, float density) {
  GXC* c = GXCurrent;
  GXGlideDrawWaitingSpecular();
  if (mode == 0) {
    glide.grFogMode(0);
  } else if (mode == 2 || mode == 3) {
    uint8_t table[64];
    if (mode == 2) glide.guFogGenerateExp(table, density);
    else glide.guFogGenerateExp2(table, density);
    glide.grFogTable(table);
    auto byte = [](float v) { return uint32_t(std::lround(double(v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v) * 255.0)); };
    glide.grFogColorValue((byte(red) << 16) | (byte(green) << 8) | byte(blue));
    glide.grFogMode(2);
  }
  c->fogMode = mode;
  c->fogRed = red;
  c->fogGreen = green;
  c->fogBlue = blue;
  c->fogDensity = density;
}
