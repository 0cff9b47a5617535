// The board library the Glide back end loads at run time: the 2.x call set
// under plain names, with records and codes of our own declaration.
//
// Our library (libvhglide2.so, built from this folder) models one or more
// boards and draws through OpenGL. The back end never links it: it opens it
// with dlopen and looks up every function it calls, so a machine without the
// library simply has no board.
//
// Boards are configured by the environment variable VARNHOLD_GLIDE_BOARDS,
// read by grSstQueryBoards and grSstQueryHardware: a comma-separated list of
// boards, each "type:frameBufferMB:textureUnits:textureMBPerUnit[:sli]"
// (default "0:4:1:2", one board of type 0 with 4 MB of frame buffer and one
// 2 MB texture unit). "0" or an empty list means no board.
//
// Tests can record every call (name and arguments as text, one per line)
// through the three trace functions at the end.
#pragma once
#include <cstdint>

extern "C" {

// One vertex: screen position, unused z, colour 0-255 per channel, the
// reciprocal of w (the depth the w-buffer compares) and per texture unit the
// texture coordinates divided by w with that unit's 1/w.
struct GlideTmuVertex {
  float sow, tow, oow;
};
struct GlideVertex {
  float x, y, z;
  float r, g, b, a;
  float ooz;
  float oow;
  GlideTmuVertex tmu[2];
};

// A texture as the library sees it: the levels from largeLod (0 is 256x256)
// down to smallLod (8 is 1x1), largest first, one after the other at data.
struct GlideTexInfo {
  int32_t smallLod, largeLod, aspectRatio, format;
  void* data;
};

// The hardware description the board queries fill.
struct GlideTmuConfig {
  int32_t revision;
  int32_t ramMB;
};
struct GlideBoardConfig {
  int32_t type;          // 0 to 3
  int32_t frameBufferMB;
  int32_t revision;
  int32_t tmuCount;      // 1 or 2
  int32_t sli;           // scan-line interleave (type 3)
  GlideTmuConfig tmus[2];
};
enum { GlideMaxBoards = 4 };
struct GlideHwConfig {
  int32_t boardCount;
  GlideBoardConfig boards[GlideMaxBoards];
};

// A locked frame buffer: pixels of 16 bits (write mode 0 is RGB 5-6-5),
// rows of strideInBytes, row 0 the top row.
struct GlideLfbInfo {
  int32_t size;  // set by the caller to sizeof(GlideLfbInfo)
  void* lfbPtr;
  uint32_t strideInBytes;
  int32_t writeMode;
  int32_t origin;
};

// Codes.
enum {
  GlideTexFmtRGB332 = 0, GlideTexFmtAlpha8 = 2, GlideTexFmtIntensity8 = 3, GlideTexFmtP8 = 5,
  GlideTexFmtARGB8332 = 8, GlideTexFmtRGB565 = 10, GlideTexFmtARGB1555 = 11, GlideTexFmtARGB4444 = 12,
};
enum { GlideMipMapLevelMaskBoth = 3, GlideAspect1x1 = 3, GlideTexTablePalette = 2 };
enum { GlideLfbReadOnly = 0, GlideLfbWriteOnly = 1 };

// The functions, as X(result, name, parameters). The back end looks each up
// by its name.
#define GLIDE_FUNCTIONS(X)                                                                              \
  X(void, grGlideInit, (void))                                                                         \
  X(void, grGlideShutdown, (void))                                                                     \
  X(int, grSstQueryBoards, (GlideHwConfig*))                                                           \
  X(int, grSstQueryHardware, (GlideHwConfig*))                                                         \
  X(void, grSstSelect, (int))                                                                          \
  X(int, grSstWinOpen, (void*, int, int, int, int, int, int))                                          \
  X(void, grSstWinClose, (void))                                                                       \
  X(void, grBufferClear, (uint32_t, uint32_t, uint32_t))                                               \
  X(void, grBufferSwap, (int))                                                                         \
  X(void, grRenderBuffer, (int))                                                                       \
  X(void, grClipWindow, (uint32_t, uint32_t, uint32_t, uint32_t))                                      \
  X(void, grColorMask, (int, int))                                                                     \
  X(void, grConstantColorValue, (uint32_t))                                                            \
  X(void, grDepthBufferMode, (int))                                                                    \
  X(void, grDepthBufferFunction, (int))                                                                \
  X(void, grDepthMask, (int))                                                                          \
  X(void, grDepthBiasLevel, (int))                                                                     \
  X(void, grDitherMode, (int))                                                                         \
  X(void, grAlphaBlendFunction, (int, int, int, int))                                                  \
  X(void, grAlphaCombine, (int, int, int, int, int))                                                   \
  X(void, grColorCombine, (int, int, int, int, int))                                                   \
  X(void, grAlphaTestFunction, (int))                                                                  \
  X(void, grAlphaTestReferenceValue, (uint32_t))                                                       \
  X(void, grChromakeyMode, (int))                                                                      \
  X(void, grChromakeyValue, (uint32_t))                                                                \
  X(void, grFogMode, (int))                                                                            \
  X(void, grFogColorValue, (uint32_t))                                                                 \
  X(void, grFogTable, (const uint8_t*))                                                                \
  X(void, guFogGenerateExp, (uint8_t*, float))                                                         \
  X(void, guFogGenerateExp2, (uint8_t*, float))                                                        \
  X(float, guFogTableIndexToW, (int))                                                                  \
  X(void, grDrawTriangle, (const GlideVertex*, const GlideVertex*, const GlideVertex*))                \
  X(void, grDrawLine, (const GlideVertex*, const GlideVertex*))                                        \
  X(void, grDrawPoint, (const GlideVertex*))                                                           \
  X(void, grTexClampMode, (int, int, int))                                                             \
  X(void, grTexFilterMode, (int, int, int))                                                            \
  X(void, grTexMipMapMode, (int, int, int))                                                            \
  X(void, grTexLodBiasValue, (int, float))                                                             \
  X(void, grTexCombine, (int, int, int, int, int, int, int))                                           \
  X(void, grTexDetailControl, (int, int, int, float))                                                  \
  X(void, grTexSource, (int, uint32_t, uint32_t, const GlideTexInfo*))                                 \
  X(void, grTexDownloadMipMap, (int, uint32_t, uint32_t, const GlideTexInfo*))                         \
  X(void, grTexDownloadTable, (int, int, const void*))                                                 \
  X(uint32_t, grTexTextureMemRequired, (uint32_t, const GlideTexInfo*))                                \
  X(uint32_t, grTexMinAddress, (int))                                                                  \
  X(uint32_t, grTexMaxAddress, (int))                                                                  \
  X(int, grLfbLock, (int, int, int, int, int, GlideLfbInfo*))                                          \
  X(int, grLfbUnlock, (int, int))

#define GLIDE_DECLARE(result, name, params) result name params;
GLIDE_FUNCTIONS(GLIDE_DECLARE)
#undef GLIDE_DECLARE

// ---- recording, for tests ------------------------------------------------------------

// Starts (again, emptied) or stops the record of calls.
void vhGlideTraceStart(void);
void vhGlideTraceStop(void);
// The calls since the start, one "name(arg, arg)" per line; integers in
// decimal, floats with up to six significant digits, pointers as "ptr" or
// "null", vertices as their screen position "x y".
const char* vhGlideTraceText(void);

}  // extern "C"
