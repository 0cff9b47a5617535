// The Glide back end of GX (api 1): one device per board of the board
// library, which is opened at run time by name (libvhglide2.so, looked for in
// the program's folder first) so that the program starts and runs without it.
//
// Start-up: GXRegisterGlide() once, before the display is started, loads the
// library, queries the boards, registers GXGlideExit to run at process exit
// and joins GX's device enumeration and start-up as api 1. Without the
// library there is simply no Glide device.
#pragma once
#include <cstdint>

#include "gx/GXContext.h"
#include "platform/glide/glide2.h"

// The library's functions as the back end calls them (looked up by name).
struct GXGlideFunctions {
#define GX_GLIDE_MEMBER(result, name, params) result(*name) params;
  GLIDE_FUNCTIONS(GX_GLIDE_MEMBER)
#undef GX_GLIDE_MEMBER
};
extern GXGlideFunctions glide;

// Program-wide library state.
struct GXGlideLibrary {
  void* handle;
  int32_t libraryLoaded;
  int32_t glideReady;
  int32_t boardCount;
  GlideHwConfig hardware;
};
extern GXGlideLibrary GXGlide;

// Back-end state of the running context.
struct GXGlideState {
  int32_t specularPass;   // 1 in blend modes 0 and 1: specular words get an additive second pass
  int32_t swapMode;       // 2 once the window is open
  const uint32_t* lastPalette;  // palette last sent to the board in this scene
  GXTexture* sourcedTexture;    // real texture the board was last given, nullptr for none
  int32_t combineOther;         // the blend's "other" colour last sent: 1 texture, 2 constant
  GlideLfbInfo lfb;       // the frame-buffer lock's information
};
GXGlideState* GXGetGlideState();

// A texture of this back end: the GX record followed by the board's part.
struct GXGlideTexture {
  GXTexture base;
  int32_t unitIndex;      // unit that holds it, from the allocator
  uint32_t startAddress;  // in that unit's memory
  int32_t unit;           // unit in board calls
  GlideTexInfo texInfo;   // data: every level, largest first
  uint32_t* palette;      // 256 words, alpha cleared; allocated by the first palette update
  int32_t chromaKeyMode;
  uint32_t chromaKeyValue;
};

// ---- library and devices --------------------------------------------------------------

// Name or path the loader opens. A plain name is looked for in the program's
// folder first, then where dlopen looks. Default "libvhglide2.so"; the
// environment variable VARNHOLD_GLIDE_LIBRARY overrides both.
void GXSetGlideLibraryName(const char* name);
// Loads the library (on a fresh library state), queries the boards and
// initialises the board library when there is one. Registers GXGlideExit
// with atexit the first time.
void GXGlideStartup();
void GXGlideExit();
int GXLoadGlideLibrary(void** handle);
// GXGlideStartup when it has not run, then joins GX as api 1. Returns 1.
int GXRegisterGlide();

int GXEnumDevicesGlide(GXDeviceInfo* table, int* count);
// -1 on success, 0 on failure.
int GXInitGlide(int width, int height);
int GXOpenGlideWindow(int width, int height);

// ---- slots ------------------------------------------------------------------------------

void GXApplyStateGlide(int force);
int GXResolveTextureFormatGlide(int id, int colourKeyed);
void GXPresentGlide();
int GXSuspendGlide();
int GXRestoreGlide();
void GXClearGlide(uint32_t colour, int flags);
void GXBeginSceneGlide(int x0, int y0, int x1, int y1);
void GXProbeCapsGlide();
void GXSelectRenderBufferGlide(int buffer);
void GXSetFogGlide(int mode, float red, float green, float blue, float start, float end, float density);
void GXDrawTrianglesGlide(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount);
void GXDrawPointsGlide(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount);
void GXDrawLinesGlide(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount);
void GXShutdownGlide();
int GXLockFrameBufferGlide(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int mode);
int GXUnLockFrameBufferGlide(GXFrameBufferLock* lock);
int GXWriteFrameBufferGlide(GXFrameBufferLock* lock, int x, int y, int count, const void* source);
int GXReadFrameBufferGlide(GXFrameBufferLock* lock, int x, int y, int count, void* destination);

int GXSelectTextureGlide(GXTexture* texture);
int GXLockTextureGlide(GXImage* image, GXTexture* texture, int mode, int level);
int GXUnLockTextureFlag(GXTexture* texture, int level);
int GXCreateTextureGlide(GXTexture* texture);
GXTexture* GXLoadTextureBMPGlide(const char* name, GXImage* image, int format, int flags, int two,
                                 GXFileData colour, GXFileData alpha);
int GXUpdateTexturePaletteGlide(GXTexture* texture, const uint32_t* palette, int count);
void GXSetTextureColorKeyGlide(GXTexture* texture, uint32_t colour);
int GXLoadVideoTextureGlide(GXTexture* texture, int firstLevel, int lastLevel);
int GXUnloadVideoTextureGlide(GXTexture* texture);
void GXFreeTextureGlide(GXTexture* texture);

// Draws the additive pass of the shiny triangles still waiting for theirs
// (see GXGlideDraw.cpp): called before anything that could show the order.
void GXGlideDrawWaitingSpecular();
// Drops them (the board's window closes).
void GXGlideForgetWaitingSpecular();
// The board's part of binding a real texture: its source, the detail blend
// that picks its unit, its palette and chroma key.
void GXGlideSourceTexture(GXTexture* texture);

// ---- texture memory ------------------------------------------------------------------

enum { GXTMUListSize = 1000, GXTMUBoundary = 0x200000 };
struct GXTMUBlock {
  uint32_t start;
  uint32_t size;
  int32_t used;
  GXTexture* owner;
};
struct GXTMUMemory {
  int32_t blockCount;
  int32_t currentList;
  int32_t usedCount;
  uint32_t lowAddress, highAddress;
  GXTMUBlock lists[2][GXTMUListSize];
};
extern GXTMUMemory GXTMU[2];

void GXInitTextureMemory(int unitCount);
void GXClearTextureMemory();
// -1 on success; 0x3000000 when nothing fits.
int GXAllocTMUMemory(uint32_t* address, int* unit, int* unitIndex, int choice, uint32_t size, GXTexture* owner);
void GXFreeTMUMemory(int unit, uint32_t address);
void GXCompactTMU(int unit);
void GXDrawTMUMaps();
