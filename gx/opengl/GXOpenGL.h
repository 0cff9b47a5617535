// The OpenGL back end of GX (api 2): draws through an OpenGL 1.1 driver
// loaded at run time, on a window of the SDL window system.
//
// Start-up: GXRegisterOpenGL() once, before GXEnumDevices and GXInit, makes
// the back end known to GX. GXInit with api 2 then starts it on the window
// given to GXInit when that window was made for OpenGL (GLRequestPixelFormat
// before its creation, SDL_WINDOW_OPENGL among its flags), otherwise on a
// window of its own of the display size.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gx/GXContext.h"
#include "platform/opengl/gl_layer.h"

// Back-end state of one context (taken through the context's allocate
// callback at start-up).
struct GXGLState {
  int32_t displayModeSet;  // 1 once the window was sized to the display mode
  int32_t opaqueBlend;     // 1 while blend mode 0 or 1 is applied
  void* window;            // the SDL window the context draws into
  int32_t ownWindow;       // 1 when the back end created that window
  void* renderContext;
  int32_t colourDepth;
  int32_t suspended;
  char renderer[128];
  int32_t compiledArrays;  // 1 when LockArrays/UnlockArrays are bound
  int32_t fogCoordinates;  // 1 when fog is measured by each vertex's distance
  GLSurfaceInfo surface;   // the pixel format the driver gave
  GLStreamBuffer stream;   // the buffer object triangles are streamed through, name 0 without
  uint64_t drawCalls;      // triangle draws sent to the driver since start-up
};

// A texture of this back end: the GX record followed by the back end's part.
struct GXGLTexture {
  GXTexture base;
  int32_t colourKeyed;
  uint32_t keyColour;
  GLenum glFormat;   // format of the uploads
  GLuint glName;     // the texture object, 0 while none
  uint8_t* pixels;   // every level, largest first, bytesPerPixel x size x size each
  int32_t alphaClass;  // GXGLAlpha... of the uploaded levels
};

// What the alpha of a texture's texels can do to the picture.
enum {
  GXGLAlphaTranslucent = 0,  // some texel between 0 and 255: blends with what lies behind
  GXGLAlphaCutOut = 1,       // every texel 0 or 255, some 0: holes under the alpha test
  GXGLAlphaOpaque = 2,       // every texel 255
};

// Joins GX's device enumeration and start-up as api 2. Call once at program
// start-up, before the display is started. Returns 1.
int GXRegisterOpenGL();
// The library GXLoadGLLibrary opens ("libGL.so.1" unless set).
void GXSetGLLibraryName(const char* name);

int GXLoadGLLibrary();
int GXInitGL(GXC* context, int width, int height, int colourDepth);
void GXEnumDevicesGL(GXDeviceInfo* table, int* count, int capacity);
// The state of the current context, or null when it does not run on OpenGL.
GXGLState* GXGetGLState();
// How many started back ends share the loaded library.
int GXGLLibraryUsers();

// The slots (installed by GXInitGL; callable directly on the current context).
void GXProbeCapsGL();
int GXSuspendGL();
int GXRestoreGL();
void GXShutdownGL();

void GXPresentGL();
void GXClearGL(uint32_t colour, int flags);
void GXBeginSceneGL(int x0, int y0, int x1, int y1);
// The scissor box of the inclusive scene rectangle, cut to the screen; the
// test off where the box is the whole screen.
void GXScissorGL(int x0, int y0, int x1, int y1);
void GXEndSceneGL();
void GXSelectRenderBufferGL(int buffer);
void GXApplyStateGL(int force);
void GXSetFogGL(int mode, float red, float green, float blue, float start, float end, float density);
int GXResolveTextureFormatGL(int format, int colourKeyed);
void GXDrawTrianglesGL(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount);
void GXDrawLinesGL(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount);
void GXDrawPointsGL(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount);
int GXLockFrameBufferGL(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int mode);
int GXUnlockFrameBufferGL(GXFrameBufferLock* lock);
int GXWriteFrameBufferGL(GXFrameBufferLock* lock, int x, int y, int bytes, const void* source);
int GXReadFrameBufferGL(GXFrameBufferLock* lock, int x, int y, int bytes, void* destination);

int GXSelectTextureGL(GXTexture* texture);
int GXLockTextureGL(GXImage* image, GXTexture* texture, int mode, int level);
int GXUnlockTextureGL(GXTexture* texture, int level);
int GXCreateTextureGL(GXTexture* texture);
GXTexture* GXLoadTextureBMPGL(const char* name, GXImage* image, int format, int flags, int unused,
                              GXFileData colour, GXFileData alpha);
int GXUpdateTexturePaletteGL(GXTexture* texture, const uint32_t* palette, int count);
void GXSetTextureColorKeyGL(GXTexture* texture, uint32_t key);
int GXLoadVideoTextureGL(GXTexture* texture, int lastLevel, int firstLevel);
int GXUnloadVideoTextureGL(GXTexture* texture);
void GXFreeTextureGL(GXTexture* texture);

// The triangle stream: GXDrawTrianglesGL gathers batches and GXFlushGL
// draws everything gathered, in one draw per colour pass. Every other slot
// that changes or reads what the driver holds flushes first.
void GXFlushGL();
// The texture object the back end binds (0: none) and its alpha class; a
// different one flushes first unless both may wait together.
void GXStreamTextureGL(GLuint name, int alphaClass);
GLuint GXStreamBoundTextureGL();
// 1 while triangles wait in the stream; whether all of them may be drawn in
// any order; whether batches under the current state and a texture of this
// alpha class may; the alpha class of the bound texture.
int GXStreamPendingGL();
int GXStreamPendingSortableGL();
int GXStreamSortableGL(int alphaClass);
int GXStreamBoundAlphaGL();
// The stream of a context just made current (buffer objects where the
// driver has them), and its end before the context goes.
void GXStreamStartGL(GXGLState* state);
void GXStreamStopGL(GXGLState* state);

// Static meshes from buffer objects (GXOpenGLMesh.cpp): the context's
// drawStaticMesh entry, the mesh copies of a context just made current and
// their end before it goes, and how many meshes have copies (for tests).
int GXDrawStaticMeshGL(const K7DVertex* vertices, int vertexCount, const int16_t* indices, int indexCount,
                       const float* planes, int clip);
void GXMeshStartGL(GXGLState* state);
// Static meshes wait like the stream's triangles: GXMeshFlushGL draws
// them (GXFlushGL does first), GXMeshPendingGL says whether any wait and
// GXMeshPendingSortableGL whether they may be drawn in any order.
void GXMeshFlushGL();
int GXMeshPendingGL();
int GXMeshPendingSortableGL();
void GXMeshStopGL(GXGLState* state);
size_t GXMeshCacheEntriesGL();
// Static meshes the device path drew and left to the drawers since the
// program started.
void GXMeshCountsGL(uint64_t* drawn, uint64_t* declined);

// The device's one pixel format (id 71: bytes red, green, blue, alpha).
void GXDeviceFormatGL(GXPixelFormat* format);
