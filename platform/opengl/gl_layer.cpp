#include "platform/opengl/gl_layer.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <string>

// Asks for the back end's pixel format for the next window made with
// GLCreateWindow or by other code (before it creates its window, with the
// SDL_WINDOW_OPENGL flag): double-buffered RGBA, at least 16 colour bits
// (5 per channel) and 16 depth bits.
static void GLRequestPixelFormat();

// Clears the whole table (after the last unload).
static void GLClearFunctions();

// 1 when the current context's extension string holds `name` as a whole word.
static int GLHasExtension(const char* name);

GLFunctions gl;

namespace {

std::string libraryName = "libGL.so.1";
void* libraryHandle = nullptr;
int loadCount = 0;
bool startedVideo = false;
const char* missingFunction = "";

enum {
#define GL_LAYER_INDEX(result, name, params) Index##name,
  GL_LAYER_FUNCTIONS(GL_LAYER_INDEX) GL_LAYER_OPTIONAL_FUNCTIONS(GL_LAYER_INDEX) GL_LAYER_BUFFER_FUNCTIONS(GL_LAYER_INDEX)
      GL_LAYER_SHADER_FUNCTIONS(GL_LAYER_INDEX)
#undef GL_LAYER_INDEX
      FunctionCount
};

const char* const kNames[FunctionCount] = {
#define GL_LAYER_NAME(result, name, params) "gl" #name,
    GL_LAYER_FUNCTIONS(GL_LAYER_NAME) GL_LAYER_OPTIONAL_FUNCTIONS(GL_LAYER_NAME) GL_LAYER_BUFFER_FUNCTIONS(GL_LAYER_NAME)
        GL_LAYER_SHADER_FUNCTIONS(GL_LAYER_NAME)
#undef GL_LAYER_NAME
};

typedef void (*AnyFunction)();

void* Lookup(const char* name) {
  void* p = SDL_GL_GetProcAddress(name);
  if (!p && libraryHandle) p = dlsym(libraryHandle, name);
  return p;
}

// ---- tracing ----

void (*traceObserver)(const char* name) = nullptr;
AnyFunction traceSaved[FunctionCount];
bool tracing = false;

template <int I, typename F>
struct Trace;
template <int I, typename R, typename... A>
struct Trace<I, R(GLAPIENTRY*)(A...)> {
  static R GLAPIENTRY Call(A... a) {
    if (traceObserver) traceObserver(kNames[I]);
    return reinterpret_cast<R(GLAPIENTRY*)(A...)>(traceSaved[I])(a...);
  }
};

// Driver libraries are never unmapped once a context was made on them: GL
// drivers are not safe to unload while the process still runs their atexit
// handlers and thread data, and what they keep stays attributable to them.
int PinOne(struct dl_phdr_info* info, size_t, void*) {
  const char* name = info->dlpi_name;
  if (!name || !*name) return 0;
  static const char* const kParts[] = {"dri", "gallium", "libEGL", "libGL", "glapi", "LLVM"};
  for (const char* part : kParts) {
    if (std::strstr(name, part)) {
      // RTLD_NOLOAD takes a reference only to what is loaded already.
      dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
      break;
    }
  }
  return 0;
}

void PinDriverLibraries() { dl_iterate_phdr(PinOne, nullptr); }

}  // namespace

void GLSetLibraryName(const char* name) { libraryName = name && *name ? name : "libGL.so.1"; }

int GLLibraryLoad(const char* name) {
  if (loadCount > 0) {
    ++loadCount;
    return 1;
  }
  const std::string file = name && *name ? std::string(name) : libraryName;
  libraryHandle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!libraryHandle) return 0;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      dlclose(libraryHandle);
      libraryHandle = nullptr;
      return 0;
    }
    startedVideo = true;
  }
  // SDL picks the driver library that goes with its window system (GLX's
  // libGL on X11, EGL on the off-screen driver); null keeps its default.
  if (SDL_GL_LoadLibrary(nullptr) != 0) {
    if (startedVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    startedVideo = false;
    dlclose(libraryHandle);
    libraryHandle = nullptr;
    return 0;
  }
  loadCount = 1;
  return 1;
}

void GLLibraryUnload() {
  if (loadCount <= 0) return;
  if (--loadCount > 0) return;
  GLTraceStop();
  GLClearFunctions();
  SDL_GL_UnloadLibrary();
  if (startedVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  startedVideo = false;
  if (libraryHandle) dlclose(libraryHandle);
  libraryHandle = nullptr;
}

int GLLibraryLoaded() { return loadCount > 0 ? 1 : 0; }

int GLBindFunctions() {
  GLTraceStop();
  missingFunction = "";
#define GL_LAYER_BIND(result, name, params)                                        \
  gl.name = reinterpret_cast<decltype(gl.name)>(Lookup("gl" #name));              \
  if (!gl.name) {                                                                  \
    missingFunction = "gl" #name;                                                  \
    return 0;                                                                      \
  }
  GL_LAYER_FUNCTIONS(GL_LAYER_BIND)
#undef GL_LAYER_BIND
  return 1;
}

const char* GLMissingFunction() { return missingFunction; }

void* GLGetProcAddress(const char* name) { return loadCount > 0 && name ? Lookup(name) : nullptr; }

int GLHasExtension(const char* name) {
  if (!gl.GetString || !name || !*name) return 0;
  const char* all = reinterpret_cast<const char*>(gl.GetString(GL_EXTENSIONS));
  if (!all) return 0;
  const size_t n = std::strlen(name);
  for (const char* p = std::strstr(all, name); p; p = std::strstr(p + 1, name)) {
    bool starts = p == all || p[-1] == ' ';
    bool ends = p[n] == ' ' || p[n] == '\0';
    if (starts && ends) return 1;
  }
  return 0;
}

int GLBindCompiledArrays() {
  gl.LockArrays = nullptr;
  gl.UnlockArrays = nullptr;
  static const char* const kForms[][3] = {
      {"GL_SGI_compiled_vertex_array", "glLockArraysSGI", "glUnlockArraysSGI"},
      {"GL_EXT_compiled_vertex_array", "glLockArraysEXT", "glUnlockArraysEXT"},
  };
  for (const auto& form : kForms) {
    if (!GLHasExtension(form[0])) continue;
    auto lock = reinterpret_cast<decltype(gl.LockArrays)>(Lookup(form[1]));
    auto unlock = reinterpret_cast<decltype(gl.UnlockArrays)>(Lookup(form[2]));
    if (lock && unlock) {
      gl.LockArrays = lock;
      gl.UnlockArrays = unlock;
      return 1;
    }
  }
  return 0;
}

int GLBindFogCoordinates() {
  gl.FogCoordPointer = nullptr;
  gl.FogCoordf = nullptr;
  if (!gl.GetString) return 0;
  const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
  int major = 0, minor = 0;
  if (version) std::sscanf(version, "%d.%d", &major, &minor);
  const char* suffix = nullptr;
  if (major > 1 || (major == 1 && minor >= 4)) {
    suffix = "";
  } else if (GLHasExtension("GL_EXT_fog_coord")) {
    suffix = "EXT";
  } else {
    return 0;
  }
  auto pointer = reinterpret_cast<decltype(gl.FogCoordPointer)>(Lookup(("glFogCoordPointer" + std::string(suffix)).c_str()));
  auto single = reinterpret_cast<decltype(gl.FogCoordf)>(Lookup(("glFogCoordf" + std::string(suffix)).c_str()));
  if (!pointer || !single) return 0;
  gl.FogCoordPointer = pointer;
  gl.FogCoordf = single;
  return 1;
}

int GLBindBufferObjects() {
  gl.GenBuffers = nullptr;
  gl.DeleteBuffers = nullptr;
  gl.BindBuffer = nullptr;
  gl.BufferData = nullptr;
  gl.BufferSubData = nullptr;
  gl.DrawElements = reinterpret_cast<decltype(gl.DrawElements)>(Lookup("glDrawElements"));
  if (!gl.GetString || !gl.DrawElements) return 0;
  const char* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
  int major = 0, minor = 0;
  if (version) std::sscanf(version, "%d.%d", &major, &minor);
  const char* suffix = nullptr;
  if (major > 1 || (major == 1 && minor >= 5)) {
    suffix = "";
  } else if (GLHasExtension("GL_ARB_vertex_buffer_object")) {
    suffix = "ARB";
  } else {
    return 0;
  }
  auto find = [&](const char* name) { return Lookup((std::string(name) + suffix).c_str()); };
  auto generate = reinterpret_cast<decltype(gl.GenBuffers)>(find("glGenBuffers"));
  auto remove = reinterpret_cast<decltype(gl.DeleteBuffers)>(find("glDeleteBuffers"));
  auto bind = reinterpret_cast<decltype(gl.BindBuffer)>(find("glBindBuffer"));
  auto data = reinterpret_cast<decltype(gl.BufferData)>(find("glBufferData"));
  auto subData = reinterpret_cast<decltype(gl.BufferSubData)>(find("glBufferSubData"));
  if (!generate || !remove || !bind || !data || !subData) return 0;
  gl.GenBuffers = generate;
  gl.DeleteBuffers = remove;
  gl.BindBuffer = bind;
  gl.BufferData = data;
  gl.BufferSubData = subData;
  return 1;
}

int GLBindShaders(int glslMajor, int glslMinor) {
  GLTraceStop();
#define GL_LAYER_CLEAR(result, name, params) gl.name = nullptr;
  GL_LAYER_SHADER_FUNCTIONS(GL_LAYER_CLEAR)
#undef GL_LAYER_CLEAR
  if (!gl.GetString) return 0;
  int major = 0, minor = 0;
  if (const char* v = reinterpret_cast<const char*>(gl.GetString(GL_VERSION))) std::sscanf(v, "%d.%d", &major, &minor);
  if (major < 3 || (major == 3 && minor < 1)) return 0;
  int languageMajor = 0, languageMinor = 0;
  if (const char* v = reinterpret_cast<const char*>(gl.GetString(GL_SHADING_LANGUAGE_VERSION)))
    std::sscanf(v, "%d.%d", &languageMajor, &languageMinor);
  if (languageMajor < glslMajor || (languageMajor == glslMajor && languageMinor < glslMinor)) return 0;
  bool all = true;
#define GL_LAYER_BIND(result, name, params)                                  \
  gl.name = reinterpret_cast<decltype(gl.name)>(Lookup("gl" #name));         \
  all = all && gl.name;
  GL_LAYER_SHADER_FUNCTIONS(GL_LAYER_BIND)
#undef GL_LAYER_BIND
  if (!all) {
#define GL_LAYER_CLEAR(result, name, params) gl.name = nullptr;
    GL_LAYER_SHADER_FUNCTIONS(GL_LAYER_CLEAR)
#undef GL_LAYER_CLEAR
    return 0;
  }
  return 1;
}

GLStreamed GLStream(GLStreamBuffer* stream, const void* vertices, size_t vertexBytes, const void* indices,
                    size_t indexBytes) {
  if (!gl.BindBuffer || !stream)
    return {static_cast<const unsigned char*>(vertices), static_cast<const unsigned char*>(indices)};
  if (!stream->name) gl.GenBuffers(1, &stream->name);
  gl.BindBuffer(GL_ARRAY_BUFFER, stream->name);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream->name);
  const size_t indexAt = (vertexBytes + 3) & ~size_t(3);
  const size_t bytes = indexAt + indexBytes;
  if (bytes > stream->capacity) {
    size_t capacity = stream->capacity > (size_t(1) << 20) ? stream->capacity : size_t(1) << 20;
    while (capacity < bytes) capacity *= 2;
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity), nullptr, GL_STREAM_DRAW);
    stream->capacity = capacity;
    stream->used = 0;
  } else if (stream->used + bytes > stream->capacity) {
    stream->used = 0;
  }
  // Every upload starts 4-byte aligned, so its indices do too.
  const size_t at = stream->used;
  if (vertexBytes) gl.BufferSubData(GL_ARRAY_BUFFER, GLintptr(at), GLsizeiptr(vertexBytes), vertices);
  if (indexBytes) gl.BufferSubData(GL_ARRAY_BUFFER, GLintptr(at + indexAt), GLsizeiptr(indexBytes), indices);
  stream->used = (at + bytes + 3) & ~size_t(3);
  return {reinterpret_cast<const unsigned char*>(at), reinterpret_cast<const unsigned char*>(at + indexAt)};
}

const unsigned char* GLStreamVertices(GLStreamBuffer* stream, const void* data, size_t bytes) {
  return GLStream(stream, data, bytes, nullptr, 0).vertices;
}

void GLStreamDone() {
  if (!gl.BindBuffer) return;
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void GLClearFunctions() { std::memset(&gl, 0, sizeof gl); }

// ---- windows and contexts ----

void GLRequestPixelFormat() {
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 5);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
}

void* GLCreateWindow(const char* title, int width, int height, int hidden) {
  return GLCreateWindowWithFlags(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
}

void* GLCreateWindowWithFlags(const char* title, int x, int y, int width, int height, unsigned sdlFlags) {
  Uint32 flags = SDL_WINDOW_OPENGL | sdlFlags;
  const char* t = title ? title : "";
  GLRequestPixelFormat();
  SDL_Window* w = SDL_CreateWindow(t, x, y, width, height, flags);
  if (!w) {
    // The nearest the driver has: any colour depth, still with a depth buffer.
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 0);
    w = SDL_CreateWindow(t, x, y, width, height, flags);
  }
  if (!w) {
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 0);
    w = SDL_CreateWindow(t, x, y, width, height, flags);
  }
  PinDriverLibraries();
  return w;
}

int GLIsContextWindow(void* window) {
  if (!window || !SDL_WasInit(SDL_INIT_VIDEO)) return 0;
  // SDL checks the window's magic before reading anything else; an id of 0
  // means "not a window".
  SDL_Window* w = static_cast<SDL_Window*>(window);
  if (SDL_GetWindowID(w) == 0) return 0;
  return (SDL_GetWindowFlags(w) & SDL_WINDOW_OPENGL) ? 1 : 0;
}

// A window that covers the desktop is given the display mode itself: the
// screen switches to that mode where it has it exactly (as the program's
// display-mode change does); elsewhere it stays over the desktop and the
// picture is stretched over it. A window that does not cover the screen
// takes the mode's size.
namespace {

// The picture size each window was given: the display mode the back end
// draws at. When the window's drawable ends up another size (the window
// system kept its own size, or the player resized it), the picture is
// stretched over the whole drawable at every swap.
// It also keeps the window's own mode from before its first display-mode
// change (full screen on the desktop or a window of its size), which
// GLRestoreWindowSize puts back when the back end is done with it.
struct PictureSize {
  SDL_Window* window;
  int width, height;
  bool saved = false;
  Uint32 fullscreen = 0;
  int ownWidth = 0, ownHeight = 0;
};
PictureSize pictureSizes[8];

PictureSize* PictureOf(SDL_Window* w, bool create) {
  for (PictureSize& p : pictureSizes)
    if (p.window == w) return &p;
  if (!create) return nullptr;
  for (PictureSize& p : pictureSizes)
    if (!p.window || SDL_GetWindowFromID(SDL_GetWindowID(p.window)) != p.window) return &(p = PictureSize{w, 0, 0});
  return &(pictureSizes[0] = PictureSize{w, 0, 0});
}

// The entry points the stretch needs beyond the bound table, looked up once
// per context (a context may come from another driver library).
struct StretchFunctions {
  void* context;
  GLuint texture;
  int textureWidth, textureHeight;
  void(GLAPIENTRY* pushAttrib)(GLbitfield);
  void(GLAPIENTRY* popAttrib)();
  void(GLAPIENTRY* pushMatrix)();
  void(GLAPIENTRY* copyTexSubImage2D)(GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei);
};
StretchFunctions stretch;

}  // namespace

void GLSetPictureSize(void* window, int width, int height) {
  if (!window) return;
  PictureSize* p = PictureOf(static_cast<SDL_Window*>(window), true);
  p->width = width;
  p->height = height;
}

int GLStretchPicture(void* window) {
  if (!window || !gl.Begin) return 0;
  auto* w = static_cast<SDL_Window*>(window);
  const PictureSize* p = PictureOf(w, false);
  if (!p || p->width <= 0 || p->height <= 0) return 0;
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(w, &dw, &dh);
  if (dw <= 0 || dh <= 0 || (dw == p->width && dh == p->height)) return 0;
  void* context = SDL_GL_GetCurrentContext();
  if (!context) return 0;
  if (stretch.context != context) {
    stretch = StretchFunctions{};
    stretch.pushAttrib = reinterpret_cast<decltype(stretch.pushAttrib)>(SDL_GL_GetProcAddress("glPushAttrib"));
    stretch.popAttrib = reinterpret_cast<decltype(stretch.popAttrib)>(SDL_GL_GetProcAddress("glPopAttrib"));
    stretch.pushMatrix = reinterpret_cast<decltype(stretch.pushMatrix)>(SDL_GL_GetProcAddress("glPushMatrix"));
    stretch.copyTexSubImage2D =
        reinterpret_cast<decltype(stretch.copyTexSubImage2D)>(SDL_GL_GetProcAddress("glCopyTexSubImage2D"));
    if (!stretch.pushAttrib || !stretch.popAttrib || !stretch.pushMatrix || !stretch.copyTexSubImage2D) return 0;
    stretch.context = context;
  }
  // The picture stands at the lower left of the drawable (the origin of
  // the window system's pixels); it is copied into a texture of its size
  // and drawn back over the whole drawable, every state put back after.
  GLint boundTexture = 0;
  gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
  stretch.pushAttrib(GL_ALL_ATTRIB_BITS);
  const GLenum stacks[3] = {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW};
  for (GLenum stack : stacks) {
    gl.MatrixMode(stack);
    stretch.pushMatrix();
    gl.LoadIdentity();
  }
  if (!stretch.texture) gl.GenTextures(1, &stretch.texture);
  gl.BindTexture(GL_TEXTURE_2D, stretch.texture);
  if (stretch.textureWidth != p->width || stretch.textureHeight != p->height) {
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, p->width, p->height, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    stretch.textureWidth = p->width;
    stretch.textureHeight = p->height;
  }
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.ReadBuffer(GL_BACK);
  stretch.copyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, p->width, p->height);
  const GLenum off[] = {GL_DEPTH_TEST, GL_FOG,      GL_LIGHTING,   GL_BLEND,    GL_ALPHA_TEST,
                        GL_CULL_FACE,  GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_DITHER};
  for (GLenum cap : off) gl.Disable(cap);
  gl.Enable(GL_TEXTURE_2D);
  gl.TexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.DrawBuffer(GL_BACK);
  gl.Viewport(0, 0, dw, dh);
  gl.Ortho(0, 1, 0, 1, -1, 1);
  gl.Begin(GL_QUADS);
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : corners) {
    gl.TexCoord4f(c[0], c[1], 0, 1);
    gl.Vertex3f(c[0], c[1], 0);
  }
  gl.End();
  for (GLenum stack : stacks) {
    gl.MatrixMode(stack);
    gl.PopMatrix();
  }
  stretch.popAttrib();
  gl.BindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
  return 1;
}

int GLGetPictureSize(void* window, int* width, int* height) {
  const PictureSize* p = window ? PictureOf(static_cast<SDL_Window*>(window), false) : nullptr;
  if (!p || p->width <= 0 || p->height <= 0) return 0;
  if (width) *width = p->width;
  if (height) *height = p->height;
  return 1;
}

void GLKeepWindowMode(void* window) {
  if (!window) return;
  auto* w = static_cast<SDL_Window*>(window);
  PictureSize* p = PictureOf(w, true);
  if (p->saved) return;
  p->saved = true;
  p->fullscreen = SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_GetWindowSize(w, &p->ownWidth, &p->ownHeight);
}

void GLSetWindowSize(void* window, int width, int height) {
  if (!window) return;
  auto* w = static_cast<SDL_Window*>(window);
  GLKeepWindowMode(window);
  PictureSize* p = PictureOf(w, true);
  p->width = width;
  p->height = height;
  if (p->fullscreen) {
    SDL_DisplayMode want{}, got{};
    want.w = width;
    want.h = height;
    int display = SDL_GetWindowDisplayIndex(w);
    if (display >= 0 && SDL_GetClosestDisplayMode(display, &want, &got) && got.w == width && got.h == height &&
        SDL_SetWindowDisplayMode(w, &got) == 0 && SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) == 0)
      return;
    // Without that exact mode the window stays over the whole screen and the
    // picture is stretched over it, as a monitor shows a smaller mode: a
    // smaller window would leave the pointer free to wander off it.
    SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  SDL_SetWindowSize(w, width, height);
}

void GLRestoreWindowSize(void* window) {
  if (!window) return;
  auto* w = static_cast<SDL_Window*>(window);
  PictureSize* p = PictureOf(w, false);
  if (!p) return;
  if (p->saved) {
    if (p->fullscreen) {
      SDL_SetWindowFullscreen(w, p->fullscreen);
    } else {
      SDL_SetWindowFullscreen(w, 0);
      SDL_SetWindowSize(w, p->ownWidth, p->ownHeight);
    }
  }
  *p = PictureSize{w, 0, 0};
}

void GLDestroyWindow(void* window) {
  if (!window) return;
  // Its picture size goes with it: a later window may get the same address.
  if (PictureSize* p = PictureOf(static_cast<SDL_Window*>(window), false)) *p = PictureSize{};
  SDL_DestroyWindow(static_cast<SDL_Window*>(window));
}

namespace {
int lastInterval = -1;  // swap interval of the current context, -1 unknown
int requestedMajor = 0, requestedMinor = 0;
int defaultMajor = -1, defaultMinor = -1;
}  // namespace

void GLRequestContextVersion(int major, int minor) {
  requestedMajor = major > 0 ? major : 0;
  requestedMinor = major > 0 ? minor : 0;
}

namespace {

// Fences of the last frames shown: a swap waits until fewer than four
// frames before it are still being drawn before it hands over another. A
// driver that draws on threads of its own (the software rasterizer) would
// otherwise queue frame after frame, each holding its binned scene,
// whenever drawing lags behind the program, and its memory grows with the
// queue; a shorter queue leaves its threads idle while a busy machine is
// slow to wake the program. One record a context (a few may swap in turn:
// each keeps its own fences).
constexpr int kFramesInFlight = 4;
struct FrameFence {
  void* context = nullptr;
  GLsync (*fenceSync)(GLenum, GLbitfield) = nullptr;
  GLenum (*clientWaitSync)(GLsync, GLbitfield, GLuint64) = nullptr;
  void (*deleteSync)(GLsync) = nullptr;
  GLsync pending[kFramesInFlight] = {};
  int oldest = 0;  // the fence the next swap waits on
};
FrameFence frameFences[4];
int nextFrameFence = 0;  // the record a new context takes when all are used

// The record of the current context after waiting (a second at most) for
// its oldest fenced frame; null when there is no context or the driver has
// no fences.
FrameFence* WaitForLastFrame() {
  void* context = SDL_GL_GetCurrentContext();
  if (!context) return nullptr;
  FrameFence* f = nullptr;
  for (FrameFence& r : frameFences)
    if (r.context == context) f = &r;
  if (!f) {
    for (FrameFence& r : frameFences)
      if (!f && !r.context) f = &r;
    if (!f) {
      // A context long unseen gives its record up; its fence, if any, is
      // dropped with it (the driver frees it with its context).
      f = &frameFences[nextFrameFence];
      nextFrameFence = (nextFrameFence + 1) % 4;
    }
    *f = FrameFence{};
    f->fenceSync = reinterpret_cast<decltype(f->fenceSync)>(SDL_GL_GetProcAddress("glFenceSync"));
    f->clientWaitSync = reinterpret_cast<decltype(f->clientWaitSync)>(SDL_GL_GetProcAddress("glClientWaitSync"));
    f->deleteSync = reinterpret_cast<decltype(f->deleteSync)>(SDL_GL_GetProcAddress("glDeleteSync"));
    f->context = context;
  }
  if (!f->fenceSync || !f->clientWaitSync || !f->deleteSync) return nullptr;
  if (GLsync& oldest = f->pending[f->oldest]) {
    f->clientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
    f->deleteSync(oldest);
    oldest = nullptr;
  }
  return f;
}

}  // namespace

void* GLCreateContext(void* window, GLSurfaceInfo* info) {
  if (!window) return nullptr;
  SDL_Window* w = static_cast<SDL_Window*>(window);
  if (defaultMajor < 0) {
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &defaultMajor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &defaultMinor);
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, requestedMajor ? requestedMajor : defaultMajor);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, requestedMajor ? requestedMinor : defaultMinor);
  SDL_GLContext context = SDL_GL_CreateContext(w);
  PinDriverLibraries();
  lastInterval = -1;
  if (!context) return nullptr;
  if (SDL_GL_MakeCurrent(w, context) != 0) {
    SDL_GL_DeleteContext(context);
    return nullptr;
  }
  // A new context may take a gone one's address: no fence of that one is
  // waited on in it.
  for (FrameFence& f : frameFences)
    if (f.context == context) f = FrameFence{};
  if (info) {
    *info = GLSurfaceInfo{};
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &info->redBits);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &info->greenBits);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &info->blueBits);
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &info->alphaBits);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &info->depthBits);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &info->doubleBuffered);
  }
  return context;
}

void GLDestroyContext(void* context) {
  if (!context) return;
  if (stretch.context == context) stretch = StretchFunctions{};  // its texture goes with it
  for (FrameFence& f : frameFences)
    if (f.context == context) f = FrameFence{};  // and its fence
  if (SDL_GL_GetCurrentContext() == context) SDL_GL_MakeCurrent(nullptr, nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

int GLMakeCurrent(void* window, void* context) {
  lastInterval = -1;
  return SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), static_cast<SDL_GLContext>(context)) == 0 ? 1 : 0;
}

void* GLCurrentContext() { return SDL_GL_GetCurrentContext(); }

int GLUseContext(void* window, void* context) {
  if (!context) return 0;
  if (SDL_GL_GetCurrentContext() == context) return 1;
  return GLMakeCurrent(window, context);
}

void GLSwapWindow(void* window, int vsync) {
  if (!window) return;
  // Not every driver can change the interval (the off-screen one cannot);
  // the swap goes ahead either way.
  int interval = vsync ? 1 : 0;
  if (interval != lastInterval) {
    SDL_GL_SetSwapInterval(interval);
    lastInterval = interval;
  }
  GLStretchPicture(window);
  FrameFence* fence = WaitForLastFrame();
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(window));
  if (fence) {
    fence->pending[fence->oldest] = fence->fenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    fence->oldest = (fence->oldest + 1) % kFramesInFlight;
  }
}

const char* GLLastError() { return SDL_GetError(); }

// ---- tracing ----

void GLTraceStart(void (*observer)(const char* name)) {
  GLTraceStop();
  traceObserver = observer;
#define GL_LAYER_WRAP(result, name, params)                                    \
  traceSaved[Index##name] = reinterpret_cast<AnyFunction>(gl.name);            \
  if (gl.name) gl.name = &Trace<Index##name, decltype(gl.name)>::Call;
  GL_LAYER_FUNCTIONS(GL_LAYER_WRAP)
  GL_LAYER_OPTIONAL_FUNCTIONS(GL_LAYER_WRAP)
  GL_LAYER_BUFFER_FUNCTIONS(GL_LAYER_WRAP)
  GL_LAYER_SHADER_FUNCTIONS(GL_LAYER_WRAP)
#undef GL_LAYER_WRAP
  tracing = true;
}

void GLTraceStop() {
  if (!tracing) return;
#define GL_LAYER_UNWRAP(result, name, params) gl.name = reinterpret_cast<decltype(gl.name)>(traceSaved[Index##name]);
  GL_LAYER_FUNCTIONS(GL_LAYER_UNWRAP)
  GL_LAYER_OPTIONAL_FUNCTIONS(GL_LAYER_UNWRAP)
  GL_LAYER_BUFFER_FUNCTIONS(GL_LAYER_UNWRAP)
  GL_LAYER_SHADER_FUNCTIONS(GL_LAYER_UNWRAP)
#undef GL_LAYER_UNWRAP
  tracing = false;
  traceObserver = nullptr;
}
