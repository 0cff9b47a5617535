// Texture records, statistics rings and the texture manager's entry points
// that the context start-up, the frame calls and shut-down use.
#pragma once
#include <cstdint>
#include <vector>

#include "gx/GXImage.h"

// One loaded texture. A back end that needs more per texture has
// GXCreateTextureRecord allocate a larger record that begins with this one.
// Records come from the context's allocate callback and belong to the
// manager: it frees them after the back end's freeTexture, which releases
// only the back end's own resources.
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

// Statistics rings (the slot in use is the context's statsClock & 255).
void GXStatRingInit(GXStatRing* ring);
void GXStatRingEnable(GXStatRing* ring);
void GXStatRingDisable(GXStatRing* ring);
void GXStatRingClear(GXStatRing* ring, int slot);
void GXStatRingAdd(GXStatRing* ring, int32_t value);
int32_t GXStatRingGet(const GXStatRing* ring, int slot);

// Load flags.
enum { GXLoadMipChain = 0x200, GXLoadFirstUnit = 0x1000, GXLoadSecondUnit = 0x2000 };

// Life of the manager inside the context.
int GXInitTextures();
int GXShutdownTextures();
void GXReleaseTextures();  // the context's shut-down: GXShutdownTextures
void GXFreeAllTextures();
void GXChooseTextureFormats();

// Loading and the cache. Names must be shorter than 24 characters.
GXTexture* GXLoadTexture(const char* name, int formatClass, int flags);
GXTexture* GXPushTextureByName(const char* name, int formatClass, int flags);
GXTexture* GXFindTexture(const char* name);
GXTexture* GXLoadTextureFile(const char* name, int formatClass, int flags);
GXTexture* GXCreateTextureRecord(const char* name, int formatClass, int flags, int level);
// The same for a back end whose records begin with a GXTexture and take
// recordBytes in all (zeroed).
GXTexture* GXCreateTextureRecord(const char* name, int formatClass, int flags, int level, uint32_t recordBytes);

// A texture's colour file and optional alpha file, read for a back end's
// loader: `main` is the colour image, `alpha` one grey byte a pixel, rows of
// main's width in main's row order (left empty without an alpha file). A
// file that does not read, or an alpha file of another size, is reported and
// gives 0; 1 otherwise. The back ends only make and fill their own records.
int GXReadTextureBMP(const char* name, GXFileData colour, GXFileData alphaFile, GXImage* main,
                     std::vector<uint8_t>* alpha);

// The bind stack (24 entries; entry 0 is the null texture).
void GXPushTexture(GXTexture* texture);
void GXPushNullTexture();
void GXPopTexture();
void GXReplaceTexture(GXTexture* texture);
GXTexture* GXGetCurrentTexture();
void GXResetTextureStack();

// Residency and eviction.
void GXUpdateTextureResidency(int force);
int32_t GXTextureBytes(const GXTexture* texture, int level, int mipmapped);
int GXEvictTexture(GXTexture* texture);
void GXEvictTextures(int includeLocked, float priorityLimit, float recencyLimit, float heatLimit);
void GXAgeTextures();

// Texels of the top level.
void GXSetTexel(GXTexture* texture, int x, int y, uint32_t value);
uint32_t GXGetTexelAt(GXTexture* texture, int x, int y);
uint32_t GXGetTexel(GXTexture* texture, float u, float v);

// Size levels: level L is 2^(L-1) texels square.
int GXSizeToLevel(int size);
int GXLevelToSize(int level);
int GXCheckLevel(int level);
