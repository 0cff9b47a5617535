// The GX context: one record holding the whole state of the graphics library,
// the table of back-end operations, device enumeration and the "GX: " report
// channel.
//
// Exactly one context is current; GX functions work on it and take no context
// argument. Game code reads and writes the members its callers need directly.
#pragma once
#include <cstdint>

#include "gx/GXDraw.h"
#include "gx/GXFont.h"
#include "gx/GXImage.h"
#include "gx/GXLight.h"
#include "gx/GXMath.h"
#include "gx/GXState.h"
#include "gx/GXTexture.h"

enum { GXApiDirect3D = 0, GXApiGlide = 1, GXApiOpenGL = 2 };

enum { GXMaxDevices = 12, GXMaxDeviceModes = 64 };

struct GXDisplayMode {
  int32_t width, height, depth;
};

struct GXDeviceInfo {
  int32_t api;
  int32_t index;  // Direct3D: 1 non-primary driver, 0 primary; Glide: board
  uint8_t deviceId[16];
  char name[80];
  int32_t modeCount;
  GXDisplayMode modes[GXMaxDeviceModes];
};

// The 29 operations every back end installs, in this order. An operation with
// nothing to do points at an empty function, never at null.
struct GXBackEnd {
  void (*applyState)(int force);                                   // 1
  int (*resolveTextureFormat)(int format, int colourKeyed);        // 2
  void (*present)();                                               // 3
  int (*suspend)();                                                // 4
  int (*restore)();                                                // 5
  void (*clear)(uint32_t colour, int flags);                       // 6
  void (*beginScene)(int x0, int y0, int x1, int y1);              // 7
  void (*endScene)();                                              // 8
  void (*probeCaps)();                                             // 9
  void (*selectRenderBuffer)(int buffer);                          // 10
  void (*setFog)(int mode, float red, float green, float blue,     // 11
                 float start, float end, float density);
  int (*setTexture)(GXTexture* texture);                           // 12
  int (*lockTexture)(GXImage* image, GXTexture* texture, int mode, int level);  // 13
  int (*unlockTexture)(GXTexture* texture, int level);             // 14
  int (*createTextureSurface)(GXTexture* texture);                 // 15
  GXTexture* (*loadTextureBMP)(const char* name, GXImage* image, int format, int flags, int two,
                               GXFileData colour, GXFileData alpha);  // 16
  int (*updateTexturePalette)(GXTexture* texture, const uint32_t* palette, int count);  // 17
  void (*setTextureColorKey)(GXTexture* texture, uint32_t key);    // 18
  int (*loadVideoTexture)(GXTexture* texture, int firstLevel, int lastLevel);  // 19
  int (*unloadVideoTexture)(GXTexture* texture);                   // 20
  void (*freeTexture)(GXTexture* texture);                         // 21
  void (*drawTriangles)(const GXVertex* vertices, int vertexCount, const int16_t* indices,
                        int indexCount);                           // 22
  void (*drawPoints)(const GXVertex* vertices, int vertexCount, const int16_t* indices,
                     int indexCount);                              // 23
  void (*drawLines)(const GXVertex* vertices, int vertexCount, const int16_t* indices,
                    int indexCount);                               // 24
  void (*shutdown)();                                              // 25
  int (*lockFrameBuffer)(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int mode);  // 26
  int (*unlockFrameBuffer)(GXFrameBufferLock* lock);               // 27
  int (*writeFrameBuffer)(GXFrameBufferLock* lock, int x, int y, int bytes, const void* source);  // 28
  int (*readFrameBuffer)(GXFrameBufferLock* lock, int x, int y, int bytes, void* destination);   // 29
};

enum { GXBackEndSlots = 29 };
static_assert(sizeof(GXBackEnd) == GXBackEndSlots * sizeof(void (*)()), "29 slots");

// Capability flags, indices into GXC::caps.
enum {
  capAlphaKey, capAlphaBlend, capBlendRGB, capBlendRGB2, capBlendAlpha, capKeyAlpha,
  capKeyPalettized, capKeyRGB, capKeyAlpha2, capDeviceA, capDeviceB, capDeviceC,
  capFilterKey, capFogKey, capFogKey2, capFogBlend, capOpaque, capDoubleKey,
  GXCapCount
};

typedef void* (*GXAllocateFn)(uint32_t size);
typedef void (*GXFreeFn)(void* pointer);
typedef void* (*GXLoadFileFn)(int32_t* size, const char* name);
typedef void (*GXFreeFileFn)(void* buffer);
typedef void (*GXReservedFn)();

// The context. The back-end slots are inherited, so game code reaches them as
// context members (ctx->setFog, ctx->suspend) and a back end installs all 29
// at once by assigning its table to the GXBackEnd part.
struct GXC : GXBackEnd {
  float viewport[10];  // x0 y0 x1 y1 width height scaleX scaleY offsetX offsetY
  int32_t screenWidth, screenHeight, colourDepth;
  float texelOffset, texelBias;
  int32_t api;
  int32_t secondaryDevice;
  int32_t renderBuffer;

  // Render state.
  int32_t stateDirty;
  int32_t state[GXStateWords];
  int32_t appliedState[GXStateWords];
  int32_t stateStack[GXStateStackSize][GXStateWords];
  int32_t stateStackDepth;
  int32_t clipMask;
  int32_t drawMode;
  int32_t clipStack[GXClipStackSize][2];
  int32_t clipStackDepth;

  int32_t vsync;

  // Texture manager.
  GXTexture* currentTexture;
  GXTexture* appliedTexture;
  GXTexture* textureStack[GXTextureStackSize];
  int32_t textureStackDepth;
  GXTexture nullTexture;
  int32_t textureResidency;
  int32_t residentBytes;
  int32_t usedBytes;
  float workingSetRatio;
  int32_t sceneTextureBytes;
  int32_t evictedBytes;
  float priorityWeight, recencyWeight, heatWeight, ageWeight;
  int32_t textureSerial;
  int32_t formatForClass[256];
  uint32_t colourKey;
  int32_t keyedAlpha;
  struct GXSkipList* textureList;
  struct GXSkipList* residentList;
  int32_t textureUnits;
  int32_t deviceFormatCount;
  GXPixelFormat deviceFormats[GXMaxDeviceFormats];

  int32_t blendPath;
  int32_t caps[GXCapCount];
  int32_t statsFlags;

  // Text.
  int32_t textMode;
  GXFont* currentFont;
  GXFont systemFont;

  int32_t inScene;

  // Projection values of the last GXFrustum.
  float nearZ, farZ;
  float sidePlanes[4][4];  // left, right, bottom, top
  float aspect;
  float fovY;

  int32_t frameCount;

  void* window;
  GXAllocateFn allocate;
  GXFreeFn free;
  GXLoadFileFn loadFile;
  GXFreeFileFn freeFile;
  GXReservedFn reserved;

  GXDeferredList deferred;
  int16_t quadIndices[64 * 6];  // shared index table of the text drawer

  GXLightSlot lights[GXMaxLights];
  int32_t lightsInUse;
  GXLightSlot lightStack[GXLightStackSize];
  int32_t lightStackDepth;

  uint8_t gammaRed[256], gammaGreen[256], gammaBlue[256], gammaAlpha[256];

  int32_t fogMode;
  int32_t fogFactorInAlpha;
  float fogRed, fogGreen, fogBlue, fogDensity;

  GXMaterial* materialTop;
  GXMaterial materialStack[GXMaterialStackSize];

  // Matrices.
  GXMatrixStack* currentStack;
  double (*currentMatrix)[4];
  GXMatrixStack matrixStacks[5];  // model, view, projection, texture, fifth
  int (*invertMatrix)(GXMatrix destination, const GXMatrix source);
  GXMatrix modelViewProjection;
  GXMatrix eyeToModel;
  GXMatrix inverseModel;
  GXMatrix clipToWorld;
  GXMatrix viewProjection;
  int32_t validProducts;
  GXMatrix viewRotationInverse;
  GXMatrix viewRotationInverseNoRoll;

  void* DX;

  int32_t preferredMinFilter, preferredMagFilter;

  GXStatRing statRings[GXStatRingCount];
  int32_t avgTrianglesPerMesh;
  int32_t statsGraph;
  int32_t statsClock;

  // Optional back-end entry, null where the back end has none: draws a mesh
  // of static geometry (GXIsStaticMesh) from copies the device keeps, doing
  // the transform, lighting and fog of the drawers on the device. Called
  // with the texture and render state already applied; returns 1 when it
  // drew the mesh, 0 to leave it to the drawers.
  int (*drawStaticMesh)(const K7DVertex* vertices, int vertexCount, const int16_t* indices, int indexCount,
                        const float* planes, int clip);

  // 1 when the back end lights a pixel only where its one sample point lies
  // in the triangle, the sample points being (i + sampleOffset[0],
  // j + sampleOffset[1]) for whole i and j in the drawers' pixel
  // coordinates (0.5, 0.5: pixel centres). The model drawers then leave out
  // triangles whose box holds no sample point, which could not show. 0 for
  // back ends with other rules.
  int32_t samplesKnown;
  float sampleOffset[2];
};

// The current context; GXInit and GXShutdown set it.
extern GXC* GXCurrent;

int GXInit(GXC* context, GXAllocateFn allocate, GXFreeFn free, GXLoadFileFn loadFile, GXFreeFileFn freeFile,
           GXReservedFn reserved, void* window, int api, int secondaryDevice, int width, int height,
           int colourDepth, int zDepth, const uint8_t deviceId[16]);
int GXShutdown(GXC* context);
int GXEnumDevices(GXDeviceInfo* destination, int* count, int capacity);
int GXIsSupportedMode(int width, int height, int colourDepth);
void GXResetState(int force);

// Diagnostic line "GX: <text>"; at most 600 lines in a run, then silent.
void GXReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
enum { GXReportLimit = 600 };
// Where report lines go instead of stderr (null restores stderr). The line is
// given without its line ending.
void GXSetReportHook(void (*hook)(const char* line));
int GXReportCount();
void GXResetReportCount();  // for tests

// A back end joins GX by registering a driver for its api: enumerate appends
// its devices (while count < capacity); start opens the device and installs
// all 29 slots into the context, returning 1 or 0.
struct GXBackEndDriver {
  int api;
  const char* name;
  void (*enumerate)(GXDeviceInfo* table, int* count, int capacity);
  int (*start)(GXC* context, int width, int height, int colourDepth, int zDepth, const uint8_t deviceId[16]);
};
// Registers (or, with the same api, replaces) a driver; null driver fields are
// allowed for enumerate. Returns 0 for an api outside 0-2.
int GXRegisterBackEnd(const GXBackEndDriver* driver);
void GXUnregisterBackEnd(int api);
// Forgets the enumerated device table so the next GXEnumDevices enumerates
// again (for tests and for a new set of registered drivers).
void GXResetDeviceTable();
