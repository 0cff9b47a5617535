// Materials and lights: the records the context holds and game code writes,
// and the vertex lighting of the mesh drawers.
//
// Lighting runs on the processor in model space. For every vertex of a batch
// a diffuse and a specular sum (r, g, b, a) are accumulated from the enabled
// light slots and the material at materialTop, then packed through the gamma
// tables into the vertex's colour and specular words.
#pragma once
#include <cstdint>

struct GXVertex;

// The model vertex of the .k7d files, 40 bytes: position and a w of 1.0,
// normal and an unused float, texture coordinates.
struct K7DVertex {
  float x, y, z, w;
  float nx, ny, nz, unused;
  float u, v;
};
static_assert(sizeof(K7DVertex) == 40, "model vertices are 40 bytes");

// 17 floats.
struct GXMaterial {
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float emissive[4];
  float power;
};
static_assert(sizeof(GXMaterial) == 68, "a material is 17 floats");

enum { GXLightTypeAmbient = 0, GXLightTypeDirectional = 1, GXLightTypePoint = 2, GXLightTypeAlphaPoint = 3 };

// The light input record, 30 words.
struct GXLight {
  int32_t type;
  float ambient[3];
  float ambientAlpha;
  float diffuse[3];
  float diffuseAlpha;
  float specular[3];
  float specularAlpha;
  float position[4];
  float direction[4];
  float range;
  float unused22;
  float attenuation[3];
  float unused26[2];
  float intensity;
  float unused29;
};
static_assert(sizeof(GXLight) == 120, "a light record is 30 words");

// A light slot: the record with its colours scaled by the intensity, and the
// enabled flag.
struct GXLightSlot {
  GXLight light;
  int32_t enabled;
};

enum { GXMaxLights = 32, GXLightStackSize = 24, GXMaterialStackSize = 24 };

// The lighting sums of one vertex.
struct GXLightSum {
  float diffuse[4];
  float specular[4];
};

// Fills slot 0-31 and returns the new lightsInUse (0 for a slot out of range).
int GXSetLight(int slot, const GXLight* light);
void GXResetLights();

// Bounded forms of the material and light stacks. Game code may still move
// materialTop itself; lighting reports and falls back to the nearest entry
// when it points outside the stack. Each returns 1, or 0 with a "GX: " line
// when the stack is full or empty.
int GXPushMaterial(const GXMaterial* material);
int GXPopMaterial();
int GXPushLight(int slot);  // copies the slot onto the light stack
int GXPopLight(int slot);   // copies the top of the light stack back into the slot

// The sums table of the batch being lit: GXBatchMaxVertices entries, indexed
// by position in the batch.
GXLightSum* GXLightSums();

// Lights model[indices[i]] into sums[i] for i < count and sets the lit bit of
// *header. Returns 0 (and lights nothing) for more than GXBatchMaxVertices.
int GXLightVertices(int32_t* header, const int16_t* indices, int count, const K7DVertex* model);
void GXLightDirectional(const GXLightSlot* slot, const int16_t* indices, int count, const K7DVertex* model);
void GXLightPoint(const GXLightSlot* slot, const int16_t* indices, int count, const K7DVertex* model);
void GXLightAlphaPoint(const GXLightSlot* slot, const int16_t* indices, int count, const K7DVertex* model);

// Loads the sums of a pre-coloured vertex from its colour words.
void GXUnpackVertexColours(GXLightSum* sum, const GXVertex* vertex);
// Packs sums[i] into vertices[indices[i]] (vertices[i] when indices is null)
// for i < count, and sets the packed-colour bits of *header.
void GXPackVertexColours(int32_t* header, GXVertex* vertices, const int16_t* indices, int count);

// What a vertex program needs to light model vertices exactly as
// GXLightVertices does: the eye and each enabled light in model space, the
// material terms and the colour products of each light, in slot order. A
// directional light without diffuse or specular products is given as an
// ambient one (it adds its ambient product everywhere, as it does here).
enum { GXDeviceLightLimit = 8 };
struct GXDeviceLight {
  int32_t type;  // GXLightType...
  float ambient[3], diffuse[3], specular[3];  // light x material products
  float vector[3];       // directional: unit direction; point lights: position
  float attenuation[3];
  float alpha[3];        // alpha point light: ambient, diffuse, specular alpha products
};
struct GXDeviceLighting {
  float eye[3];
  float emissive[3];
  float diffuseAlpha;
  float power;
  int32_t count;
  int32_t specular;  // 1 when some light can give a specular colour
  GXDeviceLight lights[GXDeviceLightLimit];
};
// Fills *out for the current material and lights; 0 when more lights are
// enabled than it holds or the material stack pointer is outside the stack.
int GXDeviceLightingInputs(GXDeviceLighting* out);

// The bit-pattern approximations the lighting and fog use.
float GXFastPower(float c, float p);
float GXFastReciprocal(float g);

// A bit pattern worked in double to the nearest whole number (halves up),
// within 0 .. 2^32 - 1, a NaN to 0: inline, where nearbyint is a library
// call on the baseline x86-64 target and these run once or twice a vertex.
inline uint32_t GXRoundedBits(double bits) {
  if (!(bits >= 0.0)) return 0;
  if (bits >= 4294967295.0) return 0xFFFFFFFFu;
  return uint32_t(int64_t(bits + 0.5));
}
