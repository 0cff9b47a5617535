// Materials and lights: the records the context holds and game code writes.
#pragma once
#include <cstdint>

// 17 floats.
struct GXMaterial {
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float emissive[4];
  float power;
};

enum { GXLightAmbient = 0, GXLightDirectional = 1, GXLightPoint = 2, GXLightAlphaPoint = 3 };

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

// A light slot: the record with its colours scaled by the intensity, and the
// enabled flag.
struct GXLightSlot {
  GXLight light;
  int32_t enabled;
};

enum { GXMaxLights = 32, GXLightStackSize = 24, GXMaterialStackSize = 24 };

int GXSetLight(int slot, const GXLight* light);
void GXResetLights();
