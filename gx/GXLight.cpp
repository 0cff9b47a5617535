/*
 * Lights batches of model vertices on the processor and packs the result into vertex colour words.
 * GXLightVertices seeds a shared table of sums from the current material, then lets each enabled
 * slot add its share in slot order; GXPackVertexColours later turns the same table into colour
 * words, so packing must come before the next batch is lit. Light vectors and the eye are brought
 * into model space once per light, so vertices are never transformed here. GXDeviceLightingInputs
 * hands the same terms to a vertex program instead, without touching the sums.
 */
#include "gx/GXLight.h"

#include <cmath>
#include <cstring>

#include "gx/GXContext.h"
#include "gx/GXDraw.h"

namespace {

// The bit pattern of 1.0f. Read as an integer, a positive float's pattern grows roughly with its
// base 2 logarithm, and the approximations below rest on that.
constexpr uint32_t kOneBits = 0x3F800000u;

// Copies the bytes because reading a float through an integer pointer would break the aliasing
// rules.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

float FromBits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// Indexed by position in the batch, not by model vertex index. Each batch overwrites the last
// one's sums.
GXLightSum gxSums[GXBatchMaxVertices];

// The material in force; a materialTop outside the stack (moved by hand past
// either end) is reported and the nearest entry used, so lighting never reads
// outside the context.
const GXMaterial& CurrentMaterial() {
  GXC* c = GXCurrent;
  GXMaterial* first = c->materialStack;
  GXMaterial* last = c->materialStack + GXMaterialStackSize - 1;
  if (c->materialTop >= first && c->materialTop <= last) return *c->materialTop;
  GXReport("material stack pointer outside its %d entries, using the nearest", GXMaterialStackSize);
  // The repaired pointer is stored back, so one bad move is reported once and not again at every
  // light.
  c->materialTop = c->materialTop < first ? first : last;
  return *c->materialTop;
}

GXVec3 Vec(float x, float y, float z) { return GXVec3{x, y, z}; }
float Dot(const GXVec3& a, const GXVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Relies on x, y, z (and nx, ny, nz below) being consecutive floats, laid out as in GXVec3.
const GXVec3& Position(const K7DVertex& v) { return *reinterpret_cast<const GXVec3*>(&v.x); }
const GXVec3& Normal(const K7DVertex& v) { return *reinterpret_cast<const GXVec3*>(&v.nx); }

// The eye in model space.
GXVec3 EyeInModel() {
  GXC* c = GXCurrent;
  // The matrix is rebuilt only when its valid bit is clear, so code that changes the transforms
  // has to clear that bit.
  if (!(c->validProducts & GXValidEyeToModel)) GXUpdateEyeToModel();
  const GXVec4 origin{0, 0, 0, 1};
  GXVec4 e;
  GXTransformVec4(&e, &origin, c->eyeToModel);
  return Vec(e.x, e.y, e.z);
}

// The w of the input decides whether translation counts: GXSetLight forces 0 for directional
// lights and 1 for point lights.
GXVec4 ToModel(const float* v) {
  GXC* c = GXCurrent;
  if (!(c->validProducts & GXValidInverseModel)) GXUpdateInverseModel();
  const GXVec4 in{v[0], v[1], v[2], v[3]};
  GXVec4 out;
  GXTransformVec4(&out, &in, c->inverseModel);
  return out;
}

// Products of light and material colours.
struct Products {
  float a[3], d[3], s[3];
};

Products ProductsOf(const GXLight& l, const GXMaterial& m) {
  Products p;
  for (int i = 0; i < 3; ++i) {
    p.a[i] = l.ambient[i] * m.ambient[i];
    p.d[i] = l.diffuse[i] * m.diffuse[i];
    p.s[i] = l.specular[i] * m.specular[i];
  }
  return p;
}

// GXVecNormalizeFast's arithmetic, inline: the lighting loops normalise
// twice a vertex and a call each time cost more than the sums.
inline void NormalizeFast(GXVec3& v) {
  const float s = v.x * v.x + v.y * v.y + v.z * v.z;
  // A first guess at 1/sqrt(s) from halving the exponent, then one correction step. For s = 4 the
  // guess is already 0.5 and the step keeps it: 0.5 * (1.47 - 0.47 * 4 * 0.25) = 0.5. A zero
  // vector gives a large but finite y, so it stays zero instead of becoming NaN.
  float y = FromBits(kOneBits + (kOneBits >> 1) - (Bits(s) >> 1));
  y = y * (1.47f - 0.47f * s * y * y);
  v.x *= y;
  v.y *= y;
  v.z *= y;
}

// The half vector term: the cosine between the normal and the half vector of
// the view direction and the light direction.
inline float HalfCosine(const GXVec3& n, const GXVec3& x, const GXVec3& eye, const GXVec3& l) {
  GXVec3 v = Vec(x.x - eye.x, x.y - eye.y, x.z - eye.z);
  NormalizeFast(v);
  GXVec3 h = Vec((v.x + l.x) * 0.5f, (v.y + l.y) * 0.5f, (v.z + l.z) * 0.5f);
  NormalizeFast(h);
  // Both v and l point towards the surface, against an outward normal, hence the minus sign.
  return -Dot(n, h);
}

// Attenuation 1 / (a0 + a1 d + a2 d^2) by the reciprocal approximation.
float Attenuation(const GXLight& l, float d) {
  float g = l.attenuation[0] + l.attenuation[1] * d + l.attenuation[2] * d * d;
  return GXFastReciprocal(g);
}

// Each channel of a sum x 255 to the nearest whole number (halves up),
// within 0..255, in single precision and the four channels at once in one
// vector register (written as a loop of four the compiler keeps the clamps
// as branches); a NaN (a degenerate light) fails the first clamp's test and
// falls to 0. Then the gamma tables.
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

inline uint32_t PackSum(const float* s, const GXC* c) {
  Float4 x;
  std::memcpy(&x, s, sizeof x);
  const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f}, top = {255.0f, 255.0f, 255.0f, 255.0f};
  x = x * top;
  x = x > zero ? x : zero;
  x = x < top ? x : top;
  // The clamps must come first, since the converted values index the gamma tables. Conversion
  // truncates, so adding 0.5 rounds: a sum of 0.5 gives 127.5, then 128. Alpha skips the gamma
  // tables.
  const Int4 ch = __builtin_convertvector(x + 0.5f, Int4);
  return uint32_t(ch[3]) << 24 | uint32_t(c->gammaRed[ch[0]]) << 16 | uint32_t(c->gammaGreen[ch[1]]) << 8 |
         uint32_t(c->gammaBlue[ch[2]]);
}

}  // namespace

// Approximates c to the power p by scaling the distance of c's bit pattern from that of 1.0. For c
// = 0.5, p = 2 the pattern drops two exponent steps and gives 0.25. The work is in double because
// p can push the value below zero, which GXRoundedBits turns into 0. c must be positive, as a sign
// bit would spoil the pattern.
float GXFastPower(float c, float p) {
  return FromBits(GXRoundedBits((1.0 - double(p)) * double(kOneBits) + double(p) * double(Bits(c))));
}

float GXFastReciprocal(float g) {
  // Subtracting patterns negates the exponent, and one Newton step refines the guess. For g = 3
  // the guess is 0.375 and the result 0.375 * (2 - 1.125) = 0.328; powers of two come out exact.
  float r = FromBits(2u * kOneBits - Bits(g));
  return r * (2.0f - r * g);
}

GXLightSum* GXLightSums() { return gxSums; }

// Stores a copy whose colours are already multiplied by the intensity, while the intensity itself
// is kept. Passing a stored slot's record back in would therefore scale it twice. The three alpha
// terms are not scaled.
int GXSetLight(int n, const GXLight* light) {
  GXC* c = GXCurrent;
  if (n < 0 || n >= GXMaxLights || !light) {
    GXReport("light slot %d outside 0-%d, not set", n, GXMaxLights - 1);
    return 0;
  }
  GXLightSlot& s = c->lights[n];
  s.light = *light;
  GXLight& l = s.light;
  for (int i = 0; i < 3; ++i) {
    l.ambient[i] *= l.intensity;
    l.diffuse[i] *= l.intensity;
    l.specular[i] *= l.intensity;
  }
  // Slot 0 stays enabled even at zero intensity; the others need a positive one.
  s.enabled = (n == 0 || l.intensity > 0.0f) ? 1 : 0;
  if (l.type == GXLightTypeDirectional) l.direction[3] = 0.0f;
  if (l.type == GXLightTypePoint) l.position[3] = 1.0f;
  // Searches down for the highest enabled slot. With slots 0 and 5 enabled, top stops at 5 and
  // lightsInUse becomes 6; gaps are skipped later by the enabled flag.
  int top = 31;
  while (top > 1 && !c->lights[top].enabled) --top;
  // Slot 1 counts only when enabled; the result is at least 1.
  c->lightsInUse = c->lights[top].enabled ? top + 1 : 1;
  return c->lightsInUse;
}

void GXResetLights() {
  GXC* c = GXCurrent;
  std::memset(c->lights, 0, sizeof c->lights);
  GXLight l{};
  l.type = GXLightTypeAmbient;
  l.ambient[0] = l.ambient[1] = l.ambient[2] = 1.0f;
  l.intensity = 1.0f;
  GXSetLight(0, &l);
  // Zero intensity blackens the colours and leaves slots 1 and up disabled, so lightsInUse ends at
  // 1 with only the white ambient light.
  l.intensity = 0.0f;
  for (int i = 1; i < GXMaxLights; ++i) GXSetLight(i, &l);
}

int GXPushMaterial(const GXMaterial* material) {
  GXC* c = GXCurrent;
  // Called for its repair of a stray pointer, so the bounds test and the move below start from a
  // real entry.
  CurrentMaterial();
  if (c->materialTop >= c->materialStack + GXMaterialStackSize - 1) {
    GXReport("material stack full (%d entries), push refused", GXMaterialStackSize);
    return 0;
  }
  c->materialTop += 1;
  *c->materialTop = *material;
  return 1;
}

int GXPopMaterial() {
  GXC* c = GXCurrent;
  CurrentMaterial();
  // The bottom entry is never popped, so a current material remains. From there 23 pushes fit in
  // the 24 entries.
  if (c->materialTop <= c->materialStack) {
    GXReport("material stack empty, pop refused");
    return 0;
  }
  c->materialTop -= 1;
  return 1;
}

int GXPushLight(int slot) {
  GXC* c = GXCurrent;
  if (slot < 0 || slot >= GXMaxLights) return 0;
  if (c->lightStackDepth < 0 || c->lightStackDepth >= GXLightStackSize) {
    GXReport("light stack full (%d entries), push refused", GXLightStackSize);
    return 0;
  }
  // Takes the whole slot, with its scaled colours and enabled flag.
  c->lightStack[c->lightStackDepth++] = c->lights[slot];
  return 1;
}

int GXPopLight(int slot) {
  GXC* c = GXCurrent;
  if (slot < 0 || slot >= GXMaxLights) return 0;
  if (c->lightStackDepth <= 0 || c->lightStackDepth > GXLightStackSize) {
    GXReport("light stack empty, pop refused");
    return 0;
  }
  // Assigned directly rather than through GXSetLight, which would apply the intensity a second
  // time. The enabled flag may change with the copy, so lightsInUse is worked out again below.
  c->lights[slot] = c->lightStack[--c->lightStackDepth];
  int top = 31;
  while (top > 1 && !c->lights[top].enabled) --top;
  c->lightsInUse = c->lights[top].enabled ? top + 1 : 1;
  return 1;
}

// An oversized batch is refused before the sums or the header change. Otherwise the lit bit is set
// even if no light is enabled, leaving the emissive colour and the material's diffuse alpha.
int GXLightVertices(int32_t* header, const int16_t* indices, int count, const K7DVertex* model) {
  GXC* c = GXCurrent;
  if (count > GXBatchMaxVertices) {
    GXReport("%d vertices to light, more than the %d of a batch", count, GXBatchMaxVertices);
    return 0;
  }
  const GXMaterial& m = CurrentMaterial();
  for (int i = 0; i < count; ++i) {
    GXLightSum& s = gxSums[i];
    s.diffuse[0] = m.emissive[0];
    s.diffuse[1] = m.emissive[1];
    s.diffuse[2] = m.emissive[2];
    s.diffuse[3] = m.diffuse[3];
    s.specular[0] = s.specular[1] = s.specular[2] = s.specular[3] = 0.0f;
  }
  // Keeps the loop inside the slot array should lightsInUse hold more than GXMaxLights.
  int inUse = c->lightsInUse < GXMaxLights ? c->lightsInUse : GXMaxLights;
  for (int n = 0; n < inUse; ++n) {
    const GXLightSlot& slot = c->lights[n];
    if (!slot.enabled) continue;
    switch (slot.light.type) {
      case GXLightTypeAmbient: {
        Products p = ProductsOf(slot.light, m);
        for (int i = 0; i < count; ++i)
          for (int k = 0; k < 3; ++k) gxSums[i].diffuse[k] += p.a[k];
        break;
      }
      case GXLightTypeDirectional: GXLightDirectional(&slot, indices, count, model); break;
      case GXLightTypePoint: GXLightPoint(&slot, indices, count, model); break;
      case GXLightTypeAlphaPoint: GXLightAlphaPoint(&slot, indices, count, model); break;
      default: break;
    }
  }
  *header |= GXBatchLit;
  return 1;
}

void GXLightDirectional(const GXLightSlot* slot, const int16_t* indices, int count, const K7DVertex* model) {
  const GXMaterial& m = CurrentMaterial();
  Products p = ProductsOf(slot->light, m);
  bool dark = true;
  // Tests for exact zero bits. A light with neither diffuse nor specular product adds the same
  // ambient everywhere, so its direction and the eye are not needed. GXDeviceLightingInputs makes
  // the same test, and the two should stay in step.
  for (int k = 0; k < 3; ++k) dark = dark && Bits(p.d[k]) == 0 && Bits(p.s[k]) == 0;
  if (dark) {
    for (int i = 0; i < count; ++i)
      for (int k = 0; k < 3; ++k) gxSums[i].diffuse[k] += p.a[k];
    return;
  }
  GXVec4 d4 = ToModel(slot->light.direction);
  GXVec3 ld = Vec(d4.x, d4.y, d4.z);
  GXVecNormalizeFast(&ld);
  GXVec3 eye = EyeInModel();
  for (int i = 0; i < count; ++i) {
    const K7DVertex& mv = model[indices[i]];
    const GXVec3& n = Normal(mv);
    GXLightSum& s = gxSums[i];
    // ld runs from the light towards the surface, so a positive v means the vertex faces the
    // light. Normals are used as stored, without normalising.
    float v = -Dot(n, ld);
    // Written as a negated test so that a NaN also takes the ambient-only path.
    if (!(v > 0.0f)) {
      for (int k = 0; k < 3; ++k) s.diffuse[k] += p.a[k];
      continue;
    }
    for (int k = 0; k < 3; ++k) s.diffuse[k] += p.a[k] + v * p.d[k];
    float cosine = HalfCosine(n, Position(mv), eye, ld);
    // Keeps zero and negative cosines away from GXFastPower, which needs a positive base, and
    // drops highlights too faint to matter.
    if (cosine > 0.001f) {
      float power = GXFastPower(cosine, m.power);
      for (int k = 0; k < 3; ++k) s.specular[k] += power * p.s[k];
    }
  }
}

void GXLightPoint(const GXLightSlot* slot, const int16_t* indices, int count, const K7DVertex* model) {
  const GXMaterial& m = CurrentMaterial();
  Products p = ProductsOf(slot->light, m);
  GXVec4 p4 = ToModel(slot->light.position);
  GXVec3 eye = EyeInModel();
  for (int i = 0; i < count; ++i) {
    const K7DVertex& mv = model[indices[i]];
    const GXVec3& x = Position(mv);
    const GXVec3& n = Normal(mv);
    GXLightSum& s = gxSums[i];
    GXVec3 dv = Vec(x.x - p4.x, x.y - p4.y, x.z - p4.z);
    // The length has to be taken before NormalizeFast overwrites dv.
    float att = Attenuation(slot->light, GXVecLength(&dv));
    // A light may fade but not brighten with closeness. This also catches the infinity the
    // reciprocal gives when all three attenuation terms are 0.
    if (att > 1.0f) att = 1.0f;
    NormalizeFast(dv);
    float v = -Dot(n, dv);
    if (v > 0.0f) {
      for (int k = 0; k < 3; ++k) s.diffuse[k] += att * (p.a[k] + v * p.d[k]);
      float cosine = HalfCosine(n, x, eye, dv);
      if (cosine > 0.001f) {
        float power = GXFastPower(cosine, m.power);
        for (int k = 0; k < 3; ++k) s.specular[k] += att * power * p.s[k];
      }
    } else {
      for (int k = 0; k < 3; ++k) s.diffuse[k] += att * p.a[k];
    }
  }
}

// Works on the diffuse alpha alone; the colours and the specular sum are left as they were.
void GXLightAlphaPoint(const GXLightSlot* slot, const int16_t* indices, int count, const K7DVertex* model) {
  const GXMaterial& m = CurrentMaterial();
  const GXLight& l = slot->light;
  GXVec4 p4 = ToModel(l.position);
  GXVec3 eye = EyeInModel();
  float a = l.ambientAlpha * m.ambient[3];
  float b = l.diffuseAlpha * m.diffuse[3];
  float sp = l.specularAlpha * m.specular[3];
  for (int i = 0; i < count; ++i) {
    const K7DVertex& mv = model[indices[i]];
    const GXVec3& n = Normal(mv);
    GXLightSum& s = gxSums[i];
    // Measured from the normal, not the position.
    GXVec3 dv = Vec(n.x - p4.x, n.y - p4.y, n.z - p4.z);
    float att = Attenuation(l, GXVecLength(&dv));
    NormalizeFast(dv);
    float v = -Dot(n, dv);
    if (v > 0.0f) {
      // The diffuse alpha falls off with the eighth power of the cosine: v = 0.9 gives about 0.43.
      float v2 = v * v, v4 = v2 * v2;
      // Assigned, not added: it replaces the material alpha set by GXLightVertices and the result
      // of any earlier alpha point light, so slot order matters.
      s.diffuse[3] = att * (a + v4 * v4 * b);
      float cosine = HalfCosine(n, Position(mv), eye, dv);
      if (cosine > 0.001f) s.diffuse[3] += att * GXFastPower(cosine, m.power) * sp;
    } else {
      s.diffuse[3] = att * a;
    }
  }
}

int GXDeviceLightingInputs(GXDeviceLighting* out) {
  GXC* c = GXCurrent;
  const GXMaterial* first = c->materialStack;
  // Unlike CurrentMaterial, this neither reports nor repairs a stray pointer; it refuses.
  if (c->materialTop < first || c->materialTop > first + GXMaterialStackSize - 1) return 0;
  const GXMaterial& m = *c->materialTop;
  const GXVec3 eye = EyeInModel();
  out->eye[0] = eye.x;
  out->eye[1] = eye.y;
  out->eye[2] = eye.z;
  for (int k = 0; k < 3; ++k) out->emissive[k] = m.emissive[k];
  out->diffuseAlpha = m.diffuse[3];
  out->power = m.power;
  out->count = 0;
  out->specular = 0;
  const int inUse = c->lightsInUse < GXMaxLights ? c->lightsInUse : GXMaxLights;
  for (int n = 0; n < inUse; ++n) {
    const GXLightSlot& slot = c->lights[n];
    const GXLight& l = slot.light;
    if (!slot.enabled || l.type < GXLightTypeAmbient || l.type > GXLightTypeAlphaPoint) continue;
    // By now *out is partly filled, so its contents count only when the result is 1.
    if (out->count == GXDeviceLightLimit) return 0;
    GXDeviceLight& d = out->lights[out->count++];
    const Products p = ProductsOf(l, m);
    d = GXDeviceLight{};
    d.type = l.type;
    for (int k = 0; k < 3; ++k) {
      d.ambient[k] = p.a[k];
      d.diffuse[k] = p.d[k];
      d.specular[k] = p.s[k];
      d.attenuation[k] = l.attenuation[k];
    }
    if (l.type == GXLightTypeDirectional) {
      bool dark = true;
      for (int k = 0; k < 3; ++k) dark = dark && Bits(p.d[k]) == 0 && Bits(p.s[k]) == 0;
      if (dark) {
        // The type is changed so that no direction is needed. Skipping the rest loses nothing, as
        // the specular products are zero.
        d.type = GXLightTypeAmbient;
        continue;
      }
      GXVec4 d4 = ToModel(l.direction);
      GXVec3 ld = Vec(d4.x, d4.y, d4.z);
      GXVecNormalizeFast(&ld);
      d.vector[0] = ld.x;
      d.vector[1] = ld.y;
      d.vector[2] = ld.z;
    } else if (l.type == GXLightTypePoint || l.type == GXLightTypeAlphaPoint) {
      GXVec4 p4 = ToModel(l.position);
      d.vector[0] = p4.x;
      d.vector[1] = p4.y;
      d.vector[2] = p4.z;
      d.alpha[0] = l.ambientAlpha * m.ambient[3];
      d.alpha[1] = l.diffuseAlpha * m.diffuse[3];
      d.alpha[2] = l.specularAlpha * m.specular[3];
    }
    // Alpha point lights are left out because their specular term goes into the diffuse alpha,
    // never into the specular colour.
    if (d.type == GXLightTypeDirectional || d.type == GXLightTypePoint)
      for (int k = 0; k < 3; ++k) out->specular = out->specular || p.s[k] != 0.0f;
  }
  return 1;
}

// Words hold alpha in the top byte, then red, green, blue. 0x80FF0040 gives red 1.0, green 0, blue
// 0.251, alpha 0.502. Gamma already applied to a word is not undone.
void GXUnpackVertexColours(GXLightSum* sum, const GXVertex* vertex) {
  const uint32_t words[2] = {vertex->colour, vertex->specular};
  float* out[2] = {sum->diffuse, sum->specular};
  for (int w = 0; w < 2; ++w) {
    out[w][0] = float((words[w] >> 16) & 255u) / 255.0f;
    out[w][1] = float((words[w] >> 8) & 255u) / 255.0f;
    out[w][2] = float(words[w] & 255u) / 255.0f;
    out[w][3] = float(words[w] >> 24) / 255.0f;
  }
}

void GXPackVertexColours(int32_t* header, GXVertex* vertices, const int16_t* indices, int count) {
  const GXC* c = GXCurrent;
  // The sums table has no entries past this, so vertices beyond it keep their old colours.
  if (count > GXBatchMaxVertices) count = GXBatchMaxVertices;
  if (indices) {
    for (int i = 0; i < count; ++i) {
      // The sum is found by batch position and the vertex by its index, matching how
      // GXLightVertices filled the table.
      GXVertex& v = vertices[indices[i]];
      v.colour = PackSum(gxSums[i].diffuse, c);
      v.specular = PackSum(gxSums[i].specular, c);
    }
  } else {
    for (int i = 0; i < count; ++i) {
      vertices[i].colour = PackSum(gxSums[i].diffuse, c);
      vertices[i].specular = PackSum(gxSums[i].specular, c);
    }
  }
  *header |= GXBatchPacked;
}
