// Texture records, statistics rings and the texture manager's entry points
// that the context start-up, the frame calls and shut-down use.
#pragma once
#include <cstdint>
#include "gx/GXImage.h"

// One loaded texture. A back end that needs more per texture allocates a
// larger record that begins with this one.
struct GXTexture {
  char name[24];
  int32_t serial;
  int32_t resident;
  uint32_t lockBits;
  int32_t locked;
  int32_t mipmapped;
  int32_t levels;
  int32_t residentLevel;
  int32_t mipCount;
  int32_t backEndHandle;
  int32_t framesUnused;
  int32_t framesResident;
  int32_t heat;
  int32_t lastFrame;
  int32_t unitChoice;
  float priority;
  int32_t useCount;
  int32_t width, height;
  GXPixelFormat format;
};

// 256 slots indexed by the statistics clock.
struct GXStatRing {
  int32_t slots[256];
  int32_t enabled;
  int32_t mask;
};

enum { GXTextureStackSize = 24, GXStatRingCount = 6 };

void GXStatRingInit(GXStatRing* ring);

// Texture manager hooks used by the context and frame calls.
void GXInitTextures();
void GXReleaseTextures();
void GXResetTextureStack();
void GXUpdateTextureResidency(int force);
void GXAgeTextures();
GXTexture* GXLoadTexture(const char* name, int formatClass, int flags);
