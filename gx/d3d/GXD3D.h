// The Direct3D back end of GX (api 0): a display driver and a 3D device
// (platform/ddraw, platform/d3d) in full-screen exclusive mode, a flip chain
// with a depth buffer, one viewport with its background material, textures
// in system memory with copies in video memory, and capability self-tests
// that draw with the device and read the result back.
//
// Start-up: GXRegisterD3D() once, before GXEnumDevices and GXInit, makes the
// back end known to GX. GXInit with api 0 then opens the driver chosen by
// the device id (all zero: by secondaryDevice, then any 3D driver).
#pragma once
#include <cstdint>

#include "gx/GXContext.h"
#include "platform/d3d/d3d.h"
#include "platform/ddraw/ddraw.h"

struct GXDriverRecordDX {
  char name[80];
  char description[80];
  dd::DriverCaps halCaps;
  dd::DriverCaps helCaps;
  uint8_t driverId[16];
  int32_t primary;
  int32_t tried;
};

struct GXDeviceRecordDX {
  char name[80];
  char description[80];
  d3d::DeviceDesc desc;
  uint8_t deviceGuid[16];
  int32_t hardware;
  int32_t textureVideoMemory;
  int32_t tried;
};

enum { GXMaxDriversDX = 16, GXMaxDevicesDX = 16, GXMaxModesDX = 64 };

// The back end's state; the context's DX member points at it.
struct GXStateDX {
  int32_t width, height;
  int32_t colourDepth;
  int32_t zDepth;
  uint8_t deviceId[16];
  void* window;
  dd::Display* lpDD;
  d3d::Direct3D* lpD3D;
  d3d::Device* lpD3DDevice;
  d3d::Viewport* lpViewport;
  d3d::Material* lpBackground;
  int32_t exclusive;
  int32_t texBlendOpaque, texBlendAlpha;
  int32_t srcBlendOpaque, srcBlendAlpha;
  int32_t dstBlendOpaque, dstBlendAlpha;
  float keyScale;
  dd::Surface* lpPrimary;
  dd::Surface* lpBackBuffer;
  dd::Surface* lpZBuffer;
  GXDriverRecordDX driver;
  GXDeviceRecordDX device;
  GXPixelFormat backBufferFormat;
  dd::SurfaceDesc textureFormatDescs[GXMaxDeviceFormats];
  uint32_t lastClearColour;
};

// A texture of this back end: the GX record followed by the back end's part.
struct GXTextureDX {
  GXTexture base;
  dd::SurfaceDesc surfaceDescDX;
  dd::Palette* lpPaletteDX;
  dd::Surface* lpSystemSurfaceDX;
  d3d::Texture* lpSystemTextureDX;
  dd::Surface* lpVideoSurfaceDX;
  d3d::Texture* lpVideoTextureDX;
  int32_t colorKeyLowDX, colorKeyHighDX;
};

// Joins GX's device enumeration and start-up as api 0. Call once at program
// start-up, before the display is started. Returns 1.
int GXRegisterD3D();

// Start-up and shut-down.
int GXEnumDevicesDX(GXDeviceInfo* table, int* count);
int GXInitDX(int width, int height, int colourDepth, int zDepth, const uint8_t deviceId[16]);
void GXShutdownDX();
void GXReleaseDX(GXStateDX* state);
void GXReleaseSurfacesDX(GXStateDX* state);
int GXClearSurfacesDX(GXStateDX* state);
int GXDescribePixelFormatDX(GXPixelFormat* format, const dd::SurfaceDesc* desc);
int GXGetSurfaceDescDX(dd::Surface* surface, dd::SurfaceDesc* desc);
void GXSetDefaultRenderStatesDX(GXStateDX* state);
GXStateDX* GXGetStateDX();
// The flips present retries while the device reports "still drawing".
enum { GXFlipRetriesDX = 64 };

// Frame, state and primitives.
void GXPresentDX();
int GXSuspendDX();
int GXRestoreDX();
void GXClearDX(uint32_t colour, int flags);
void GXBeginSceneDX(int x0, int y0, int x1, int y1);
void GXEndSceneDX();
void GXApplyStateDX(int force);
void GXApplyStateDX1(int force);
void GXApplyStateDX2(int force);
void GXApplyStateDX3(int force);
int GXResolveTextureFormatDX(int format, int colourKeyed);
void GXSetFogDX(int mode, float red, float green, float blue, float start, float end, float density);
void GXDrawTrianglesDX(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount);
void GXDrawPointsDX(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount);
void GXDrawLinesDX(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount);
int GXLockFrameBufferDX(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int mode);
int GXUnLockFrameBufferDX(GXFrameBufferLock* lock);
int GXWriteFrameBufferDX(GXFrameBufferLock* lock, int x, int y, int bytes, const void* source);
int GXReadFrameBufferDX(GXFrameBufferLock* lock, int x, int y, int bytes, void* destination);

// Textures.
int GXSelectTextureDX(GXTexture* texture);
int GXSetTextureDX(GXTexture* texture);
int GXLockTextureDX(GXImage* image, GXTexture* texture, int mode, int level);
int GXUnLockTextureDX(GXTexture* texture, int level);
int GXCreateTextureSurfaceDX(GXTexture* texture);
GXTexture* GXLoadTextureBMPDX(const char* name, GXImage* image, int format, int flags, int unused,
                              GXFileData colour, GXFileData alpha);
int GXUpdateTexturePalette(GXTexture* texture, const uint32_t* entries, int count);
void GXSetTextureColorKeyDX(GXTexture* texture, uint32_t key);
int GXLoadVideoTextureDX(GXTexture* texture, int first, int last);
int GXUnloadVideoTextureDX(GXTexture* texture);
void GXFreeTextureDX(GXTexture* texture);

// Capability self-tests.
void GXProbeCapsDX();
int GXReadFB(uint32_t* out, int x, int y, int count);
void GXProbeFilterCapsDX();
void GXResetTestStatesDX();
// The path choice of the probe from its pattern word (13 bits, see
// GXCapsPatternDX); installs the applyState routine and keyedAlpha.
void GXChoosePathDX(int pattern);
int GXCapsPatternDX();
void GXTestAlphaKeyDX();
void GXTestAlphaBlendDX();
void GXTestBlendRGBDX();
void GXTestBlendRGB2DX();
void GXTestBlendAlphaDX();
void GXTestKeyAlphaDX();
void GXTestKeyPalettizedDX();
void GXTestKeyRGBDX();
void GXTestKeyAlpha2DX();
void GXTestFilterKeyDX();
void GXTestFogKeyDX();
void GXTestFogKey2DX();
void GXTestFogBlendDX();
void GXTestOpaqueDX();
void GXTestDoubleKeyDX();
void GXTestTextAlignmentDX();
