// OpenGL back end: loading the library, start-up on a window, the fixed
// state, the device record, the capability answers, suspend, restore and
// shut-down.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include "gx/GXState.h"
#include "gx/opengl/GXOpenGL.h"
#include "platform/win/message_box.h"

// Sets the fixed state of the back end for a width x height screen.
static void GXFixedStateGL(int width, int height);

namespace {

// Started back ends sharing the loaded library.
int libraryUsers = 0;

// The state record of each running context (slots take no context argument).
struct Binding {
  GXC* context;
  GXGLState* state;
};
Binding bindings[4];

bool Bind(GXC* c, GXGLState* s) {
  for (Binding& b : bindings)
    if (b.context == c) {
      b.state = s;
      return true;
    }
  for (Binding& b : bindings)
    if (!b.context) {
      b = Binding{c, s};
      return true;
    }
  return false;
}

void Unbind(GXC* c) {
  for (Binding& b : bindings)
    if (b.context == c) b = Binding{};
}

void DropLibrary() {
  if (libraryUsers <= 0) return;
  if (--libraryUsers == 0) GLLibraryUnload();
}

void ReadRenderer(GXGLState* s) {
  const GLubyte* r = gl.GetString(GL_RENDERER);
  std::strncpy(s->renderer, r ? reinterpret_cast<const char*>(r) : "", sizeof s->renderer - 1);
  s->renderer[sizeof s->renderer - 1] = '\0';
}

// Takes the window over at the display size (the window system's stand-in for
// setting the display mode) and makes a rendering context current on it.
// Failure reports why and leaves nothing behind but the window.
int OpenContext(GXC* c, GXGLState* s, int width, int height) {
  if (!s->window) {
    if (GLIsContextWindow(c->window)) {
      s->window = c->window;
      s->ownWindow = 0;
    } else {
      if (c->window) GXReport("GL: the display window was not made for OpenGL, drawing into a window of its own");
      s->window = GLCreateWindow("Varnhold", width, height, 0);
      s->ownWindow = 1;
      if (!s->window) {
        GXReport("GL: Failed to find acceptable pixel format. (%s)", GLLastError());
        return 0;
      }
    }
  }
  GLSetWindowSize(s->window, width, height);
  s->displayModeSet = 1;
  s->renderContext = GLCreateContext(s->window, &s->surface);
  if (!s->renderContext) {
    GXReport("GL: Failed to set pixel format. (%s)", GLLastError());
    return 0;
  }
  return 1;
}

void CloseContext(GXGLState* s) {
  GXStreamStopGL(s);
  if (s->renderContext) GLDestroyContext(s->renderContext);
  s->renderContext = nullptr;
}

void CloseWindow(GXGLState* s) {
  if (s->ownWindow && s->window) GLDestroyWindow(s->window);
  s->window = nullptr;
  s->ownWindow = 0;
}

const GXBackEnd kSlots = {
    GXApplyStateGL,         GXResolveTextureFormatGL, GXPresentGL,           GXSuspendGL,
    GXRestoreGL,            GXClearGL,                GXBeginSceneGL,        GXEndSceneGL,
    GXProbeCapsGL,          GXSelectRenderBufferGL,   GXSetFogGL,            GXSelectTextureGL,
    GXLockTextureGL,        GXUnlockTextureGL,        GXCreateTextureGL,     GXLoadTextureBMPGL,
    GXUpdateTexturePaletteGL, GXSetTextureColorKeyGL, GXLoadVideoTextureGL,  GXUnloadVideoTextureGL,
    GXFreeTextureGL,        GXDrawTrianglesGL,        GXDrawPointsGL,        GXDrawLinesGL,
    GXShutdownGL,           GXLockFrameBufferGL,      GXUnlockFrameBufferGL, GXWriteFrameBufferGL,
    GXReadFrameBufferGL,
};

int StartDriver(GXC* context, int width, int height, int colourDepth, int, const uint8_t*) {
  return GXInitGL(context, width, height, colourDepth);
}

void EnumerateDriver(GXDeviceInfo* table, int* count, int capacity) { GXEnumDevicesGL(table, count, capacity); }

}  // namespace

void GXSetGLLibraryName(const char* name) { GLSetLibraryName(name); }

int GXGLLibraryUsers() { return libraryUsers; }

GXGLState* GXGetGLState() {
  for (const Binding& b : bindings)
    if (b.context && b.context == GXCurrent) return b.state;
  return nullptr;
}

int GXLoadGLLibrary() {
  if (!GLLibraryLoad(nullptr)) {
    GXReport("GL: unable to load the OpenGL library");
    return 0;
  }
  if (!GLBindFunctions()) {
    GXReport("GL: the OpenGL library has no %s", GLMissingFunction());
    GLLibraryUnload();
    return 0;
  }
  return 1;
}

void GXDeviceFormatGL(GXPixelFormat* f) {
  std::memset(f, 0, sizeof *f);
  f->redBits = f->blueBits = f->greenBits = f->alphaBits = 8;
  f->redMask = 0xFFu;
  f->greenMask = 0xFF00u;
  f->blueMask = 0xFF0000u;
  f->alphaMask = 0xFF000000u;
  f->redShift = 0;
  f->blueShift = 16;
  f->greenShift = 8;
  f->alphaShift = 24;
  f->bitsPerPixel = 32;
  f->bytesPerPixel = 4;
  f->id = GXFormatARGB8888;
}

void GXFixedStateGL(int width, int height) {
  gl.Enable(GL_BLEND);
  gl.Enable(GL_DEPTH_TEST);
  gl.Enable(GL_ALPHA_TEST);
  gl.Enable(GL_FOG);
  gl.Enable(GL_CULL_FACE);
  gl.Enable(GL_TEXTURE_2D);
  gl.Disable(GL_SCISSOR_TEST);  // on only while a scene is smaller than the screen
  gl.Disable(GL_LIGHTING);
  gl.Disable(GL_DITHER);
  gl.DepthMask(GL_TRUE);
  gl.Hint(GL_FOG_HINT, GL_FASTEST);
  gl.EnableClientState(GL_VERTEX_ARRAY);
  gl.EnableClientState(GL_COLOR_ARRAY);
  gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
  // Screen coordinates, y downwards.
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  gl.Ortho(0.0, double(width), double(height), 0.0, -1.0, 1.0);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  gl.Viewport(0, 0, width, height);
  gl.FrontFace(GL_CW);
  // Fog by each vertex's distance from the eye (1 / rhw), where the driver
  // takes fog coordinates: the depth of the screen-space vertices runs from
  // 0 to 1 and says nothing about distance in the units fog is given in.
  if (gl.FogCoordPointer) {
    gl.Fogi(GL_FOG_COORDINATE_SOURCE, GL_FOG_COORDINATE);
    gl.EnableClientState(GL_FOG_COORDINATE_ARRAY);
  }
  gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

int GXInitGL(GXC* c, int width, int height, int colourDepth) {
  if (libraryUsers == 0 && !GXLoadGLLibrary()) return 0;
  ++libraryUsers;

  static_cast<GXBackEnd&>(*c) = kSlots;
  c->textureResidency = 1;
  c->deviceFormatCount = 1;
  GXDeviceFormatGL(&c->deviceFormats[0]);
  c->texelOffset = 0.0f;
  c->texelBias = 0.0f;
  c->screenWidth = width;
  c->screenHeight = height;

  GXGLState* s = c->allocate ? static_cast<GXGLState*>(c->allocate(sizeof(GXGLState))) : nullptr;
  if (!s || !Bind(c, s)) {
    if (s) GXReport("GL: more than %d contexts", int(sizeof bindings / sizeof bindings[0]));
    if (s) c->free(s);
    DropLibrary();
    return 0;
  }
  s = new (s) GXGLState{};
  s->colourDepth = colourDepth;

  if (!OpenContext(c, s, width, height)) {
    CloseContext(s);
    CloseWindow(s);
    Unbind(c);
    c->free(s);
    DropLibrary();
    return 0;
  }
  ReadRenderer(s);
  // The operating system's own software renderer of the original platform is
  // refused as too slow; Mesa's renderers report their own names.
  if (std::strcmp(s->renderer, "GDI Generic") == 0) {
    ShowErrorMessageBox("OpenGL Initilization error",
                        "Failed to Locate Harware Accelerated OpenGL ICD,How about a friendley game of Chess?");
    CloseContext(s);
    CloseWindow(s);
    Unbind(c);
    c->free(s);
    DropLibrary();
    return 0;
  }
  s->compiledArrays = GLBindCompiledArrays();
  s->fogCoordinates = GLBindFogCoordinates();
  GXFixedStateGL(width, height);
  GXStreamStartGL(s);
  c->drawStaticMesh = GXDrawStaticMeshGL;
  // One sample a pixel at its centre, the projection above mapping the
  // drawers' pixels one to one onto the viewport.
  c->samplesKnown = 1;
  c->sampleOffset[0] = c->sampleOffset[1] = 0.5f;
  return 1;
}

void GXEnumDevicesGL(GXDeviceInfo* table, int* count, int capacity) {
  if (!table || !count || *count >= capacity || *count >= GXMaxDevices) return;
  // The device is there when a rendering context can be made.
  if (!GLLibraryLoad(nullptr)) return;
  bool usable = false;
  if (void* window = GLCreateWindow("", 64, 64, 1)) {
    if (void* context = GLCreateContext(window, nullptr)) {
      usable = true;
      GLDestroyContext(context);
      // Put back the context of a back end already running.
      if (GXGLState* s = GXGetGLState())
        if (s->renderContext) GLMakeCurrent(s->window, s->renderContext);
    }
    GLDestroyWindow(window);
  }
  GLLibraryUnload();
  if (!usable) return;
  GXDeviceInfo& d = table[*count];
  std::memset(&d, 0, sizeof d);
  d.api = GXApiOpenGL;
  d.index = 0;
  std::strcpy(d.name, "OpenGL");
  d.modeCount = 1;
  d.modes[0] = GXDisplayMode{640, 480, 16};
  *count += 1;
}

void GXProbeCapsGL() {
  GXC* c = GXCurrent;
  for (int flag : {capDeviceA, capAlphaKey, capAlphaBlend, capBlendRGB2, capKeyAlpha, capKeyPalettized, capKeyRGB})
    c->caps[flag] = 1;
  for (int flag : {capBlendAlpha, capKeyAlpha2, capFilterKey}) c->caps[flag] = 0;
  c->preferredMagFilter = 4;
  c->preferredMinFilter = 4;
}

int GXSuspendGL() {
  GXGLState* s = GXGetGLState();
  if (!s || s->suspended) return 1;
  GXFlushGL();
  // Every texture leaves texture memory, whatever its priority: the context
  // that holds the texture objects goes away.
  GXEvictTextures(1, 1e30f, 1e30f, 1e30f);
  CloseContext(s);
  s->suspended = 1;
  return 1;
}

int GXRestoreGL() {
  GXC* c = GXCurrent;
  GXGLState* s = GXGetGLState();
  if (!s || !s->suspended) return 1;
  const int w = c->screenWidth, h = c->screenHeight;
  if (!OpenContext(c, s, w, h)) return 0;
  s->compiledArrays = GLBindCompiledArrays();
  s->fogCoordinates = GLBindFogCoordinates();
  GXFixedStateGL(w, h);
  GXStreamStartGL(s);
  GXApplyStateGL(1);
  // The new context has no texture bound: the next draw binds (and uploads)
  // the current texture again.
  c->appliedTexture = &c->nullTexture;
  gl.Disable(GL_SCISSOR_TEST);
  const int previous = c->renderBuffer;
  GXSelectRenderBufferGL(0);
  GXClear(0, 3);
  GXSelectRenderBufferGL(1);
  GXClear(0, 3);
  GXSelectRenderBuffer(previous);
  // Back to the scene rectangle; before the first scene the whole screen.
  const float* v = c->viewport;
  if (v[2] > v[0] && v[3] > v[1]) GXScissorGL(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
  ReadRenderer(s);
  s->suspended = 0;
  return 1;
}

void GXShutdownGL() {
  GXC* c = GXCurrent;
  GXGLState* s = GXGetGLState();
  if (!s) return;
  GXFlushGL();
  CloseContext(s);
  CloseWindow(s);
  Unbind(c);
  c->drawStaticMesh = nullptr;
  c->samplesKnown = 0;
  c->free(s);
  DropLibrary();
}

int GXRegisterOpenGL() {
  GXBackEndDriver driver{GXApiOpenGL, "OpenGL", EnumerateDriver, StartDriver};
  return GXRegisterBackEnd(&driver);
}
