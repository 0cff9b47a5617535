// OpenGL stand-in layer: the OpenGL library loaded at run time by name, a
// table of the OpenGL 1.1 functions the graphics back end uses, windows that
// can carry a rendering context, the context itself and the buffer swap.
//
// Nothing links against libGL: GLLibraryLoad opens it with dlopen, so the
// program starts (and lists no OpenGL device) where there is none. Functions
// are bound through SDL's GL loader (which knows the driver behind the window
// system in use, GLX or EGL), falling back to the opened library's symbols.
//
// Tests can wrap every bound function with an observer (GLTraceStart) to see
// which calls a sequence of operations sends.
//
// This header is the one place besides the layer's source that includes the
// GL header: the back end takes its types and enums from here.
#pragma once
#include <GL/gl.h>

#include <cstddef>

// X(result, Name, (parameters)): every function bound by GLBindFunctions, in
// the order they are looked up. The table member is the name without "gl".
#define GL_LAYER_FUNCTIONS(X)                                                                        \
  X(const GLubyte*, GetString, (GLenum))                                                             \
  X(void, AlphaFunc, (GLenum, GLclampf))                                                             \
  X(void, ArrayElement, (GLint))                                                                     \
  X(void, Begin, (GLenum))                                                                           \
  X(void, BindTexture, (GLenum, GLuint))                                                             \
  X(void, BlendFunc, (GLenum, GLenum))                                                               \
  X(void, CallList, (GLuint))                                                                        \
  X(void, CallLists, (GLsizei, GLenum, const GLvoid*))                                               \
  X(void, Clear, (GLbitfield))                                                                       \
  X(void, Scissor, (GLint, GLint, GLsizei, GLsizei))                                                 \
  X(void, ClearColor, (GLclampf, GLclampf, GLclampf, GLclampf))                                      \
  X(void, ClearDepth, (GLclampd))                                                                    \
  X(void, Color4ub, (GLubyte, GLubyte, GLubyte, GLubyte))                                            \
  X(void, Color4ubv, (const GLubyte*))                                                               \
  X(void, Color3fv, (const GLfloat*))                                                                \
  X(void, Disable, (GLenum))                                                                         \
  X(void, DisableClientState, (GLenum))                                                              \
  X(void, DrawArrays, (GLenum, GLint, GLsizei))                                                      \
  X(void, DrawBuffer, (GLenum))                                                                      \
  X(void, DrawPixels, (GLsizei, GLsizei, GLenum, GLenum, const GLvoid*))                             \
  X(void, DepthMask, (GLboolean))                                                                    \
  X(void, DeleteTextures, (GLsizei, const GLuint*))                                                  \
  X(void, Enable, (GLenum))                                                                          \
  X(void, EnableClientState, (GLenum))                                                               \
  X(void, End, ())                                                                                   \
  X(void, Finish, ())                                                                                \
  X(void, FrontFace, (GLenum))                                                                       \
  X(void, Flush, ())                                                                                 \
  X(void, Fogf, (GLenum, GLfloat))                                                                   \
  X(void, Fogfv, (GLenum, const GLfloat*))                                                           \
  X(void, Fogi, (GLenum, GLint))                                                                     \
  X(void, Fogiv, (GLenum, const GLint*))                                                             \
  X(void, GenTextures, (GLsizei, GLuint*))                                                           \
  X(void, MatrixMode, (GLenum))                                                                      \
  X(void, LoadIdentity, ())                                                                          \
  X(GLenum, GetError, ())                                                                            \
  X(void, GetIntegerv, (GLenum, GLint*))                                                             \
  X(void, Hint, (GLenum, GLenum))                                                                    \
  X(void, PixelStoref, (GLenum, GLfloat))                                                            \
  X(void, PixelStorei, (GLenum, GLint))                                                              \
  X(void, PixelTransferf, (GLenum, GLfloat))                                                         \
  X(void, PixelTransferi, (GLenum, GLint))                                                           \
  X(void, PopMatrix, ())                                                                             \
  X(void, ReadBuffer, (GLenum))                                                                      \
  X(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, GLvoid*))                     \
  X(void, TexCoord4f, (GLfloat, GLfloat, GLfloat, GLfloat))                                          \
  X(void, TexCoord4fv, (const GLfloat*))                                                             \
  X(void, TexCoordPointer, (GLint, GLenum, GLsizei, const GLvoid*))                                  \
  X(void, TexEnvf, (GLenum, GLenum, GLfloat))                                                        \
  X(void, TexImage2D, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const GLvoid*)) \
  X(void, TexParameterf, (GLenum, GLenum, GLfloat))                                                  \
  X(void, Ortho, (GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble))                       \
  X(void, Vertex3f, (GLfloat, GLfloat, GLfloat))                                                     \
  X(void, Vertex3fv, (const GLfloat*))                                                               \
  X(void, Vertex4fv, (const GLfloat*))                                                               \
  X(void, Vertex4f, (GLfloat, GLfloat, GLfloat, GLfloat))                                            \
  X(void, VertexPointer, (GLint, GLenum, GLsizei, const GLvoid*))                                    \
  X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))                                                \
  X(void, TexParameteri, (GLenum, GLenum, GLint))                                                    \
  X(void, PolygonOffset, (GLfloat, GLfloat))                                                         \
  X(void, RasterPos2i, (GLint, GLint))                                                               \
  X(void, ColorMask, (GLboolean, GLboolean, GLboolean, GLboolean))                                   \
  X(void, ShadeModel, (GLenum))                                                                      \
  X(void, DepthFunc, (GLenum))                                                                       \
  X(void, ColorPointer, (GLint, GLenum, GLsizei, const GLvoid*))

// Bound only when the driver offers them: the compiled-vertex-array
// extension and fog coordinates (OpenGL 1.4 or its extension).
#define GL_LAYER_OPTIONAL_FUNCTIONS(X)                       \
  X(void, LockArrays, (GLint, GLsizei))                    \
  X(void, UnlockArrays, ())                                \
  X(void, FogCoordPointer, (GLenum, GLsizei, const GLvoid*)) \
  X(void, FogCoordf, (GLfloat))

// Buffer objects (OpenGL 1.5 or the vertex-buffer-object extension) and
// indexed drawing, bound by GLBindBufferObjects.
#define GL_LAYER_BUFFER_FUNCTIONS(X)                                 \
  X(void, DrawElements, (GLenum, GLsizei, GLenum, const GLvoid*))  \
  X(void, GenBuffers, (GLsizei, GLuint*))                          \
  X(void, DeleteBuffers, (GLsizei, const GLuint*))                 \
  X(void, BindBuffer, (GLenum, GLuint))                            \
  X(void, BufferData, (GLenum, GLsizeiptr, const GLvoid*, GLenum)) \
  X(void, BufferSubData, (GLenum, GLintptr, GLsizeiptr, const GLvoid*))

// Vertex programs (OpenGL 2.0) with uniform blocks (3.1), instanced
// attributes (3.3) and indirect multiple draws (4.3), bound by GLBindShaders,
// and the normal array of OpenGL 1.1 that the programs read model normals
// through.
#define GL_LAYER_SHADER_FUNCTIONS(X)                                                \
  X(GLuint, CreateShader, (GLenum))                                               \
  X(void, ShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*))    \
  X(void, CompileShader, (GLuint))                                                \
  X(void, GetShaderiv, (GLuint, GLenum, GLint*))                                  \
  X(void, GetShaderInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                 \
  X(void, DeleteShader, (GLuint))                                                 \
  X(GLuint, CreateProgram, ())                                                    \
  X(void, AttachShader, (GLuint, GLuint))                                         \
  X(void, LinkProgram, (GLuint))                                                  \
  X(void, GetProgramiv, (GLuint, GLenum, GLint*))                                 \
  X(void, GetProgramInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                \
  X(void, DeleteProgram, (GLuint))                                                \
  X(void, UseProgram, (GLuint))                                                   \
  X(GLint, GetUniformLocation, (GLuint, const GLchar*))                           \
  X(void, Uniform1i, (GLint, GLint))                                              \
  X(void, Uniform1f, (GLint, GLfloat))                                            \
  X(void, Uniform1iv, (GLint, GLsizei, const GLint*))                             \
  X(void, Uniform3fv, (GLint, GLsizei, const GLfloat*))                           \
  X(void, Uniform4fv, (GLint, GLsizei, const GLfloat*))                           \
  X(void, UniformMatrix4fv, (GLint, GLsizei, GLboolean, const GLfloat*))          \
  X(GLuint, GetUniformBlockIndex, (GLuint, const GLchar*))                        \
  X(void, UniformBlockBinding, (GLuint, GLuint, GLuint))                          \
  X(void, BindBufferBase, (GLenum, GLuint, GLuint))                               \
  X(void, VertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const GLvoid*)) \
  X(void, VertexAttribDivisor, (GLuint, GLuint))                                  \
  X(void, EnableVertexAttribArray, (GLuint))                                      \
  X(void, DisableVertexAttribArray, (GLuint))                                     \
  X(void, MultiDrawElementsIndirect, (GLenum, GLenum, const GLvoid*, GLsizei, GLsizei)) \
  X(void, NormalPointer, (GLenum, GLsizei, const GLvoid*))

struct GLFunctions {
#define GL_LAYER_MEMBER(result, name, params) result(GLAPIENTRY* name) params;
  GL_LAYER_FUNCTIONS(GL_LAYER_MEMBER)
  GL_LAYER_OPTIONAL_FUNCTIONS(GL_LAYER_MEMBER)
  GL_LAYER_BUFFER_FUNCTIONS(GL_LAYER_MEMBER)
  GL_LAYER_SHADER_FUNCTIONS(GL_LAYER_MEMBER)
#undef GL_LAYER_MEMBER
};

// The bound functions (all null until GLBindFunctions succeeds).
extern GLFunctions gl;

// ---- the library ---------------------------------------------------------------

// Opens the OpenGL library (null: "libGL.so.1", or the name set with
// GLSetLibraryName) and SDL's GL loader, starting SDL video when nobody has.
// Counted: each successful load needs one GLLibraryUnload. 1 or 0.
int GLLibraryLoad(const char* name);
void GLLibraryUnload();
int GLLibraryLoaded();
void GLSetLibraryName(const char* name);
// Binds every function of GL_LAYER_FUNCTIONS into `gl`; 0 at the first one
// missing, whose name GLMissingFunction then gives.
int GLBindFunctions();
const char* GLMissingFunction();
// Any other entry point by name (for tools and benchmarks that draw outside
// the back end), or null.
void* GLGetProcAddress(const char* name);
// Binds LockArrays and UnlockArrays when the current context's extension
// string names a compiled-vertex-array extension; 1 when bound.
int GLBindCompiledArrays();
// Binds FogCoordPointer and FogCoordf when the current context has OpenGL
// 1.4 or the fog-coordinate extension; 1 when bound.
int GLBindFogCoordinates();
// Binds DrawElements, and GenBuffers, DeleteBuffers, BindBuffer, BufferData
// and BufferSubData when the current context has OpenGL 1.5 or the
// vertex-buffer-object extension; 1 when the buffer functions are bound.
// DrawElements (OpenGL 1.1) is bound either way.
int GLBindBufferObjects();
// Binds the functions of GL_LAYER_SHADER_FUNCTIONS when the current context
// has OpenGL 3.1 and its shading language `glslMajor`.`glslMinor` or later;
// 1 when every one is bound, otherwise 0 with all of them null.
int GLBindShaders(int glslMajor, int glslMinor);
// A buffer object vertices (and their indices) are streamed through: each
// upload goes after the last one, and back at the front when it does not
// fit after it (a renderer that took the vertices at the draw call has
// nothing to wait for there; others wait for, or copy, what draws still
// read). Only an upload larger than the buffer gets it new storage: twice
// as large until it holds the upload, a megabyte at least. New storage is
// cleared by some drivers page by page, so it is not asked for each time
// the buffer fills. One per context.
struct GLStreamBuffer {
  GLuint name = 0;
  size_t capacity = 0, used = 0;
};
// Where the vertex and index pointers point after an upload.
struct GLStreamed {
  const unsigned char* vertices;
  const unsigned char* indices;
};
// Puts `vertexBytes` of vertices, then `indexBytes` of indices (4-byte
// aligned after them), into the stream buffer, which is the bound array and
// element buffer on return, and gives the addresses the pointers take: the
// offsets of the copies in the buffer, or the client memory itself (nothing
// bound) where the buffer functions are not bound. Call GLStreamDone after
// the draws.
GLStreamed GLStream(GLStreamBuffer* stream, const void* vertices, size_t vertexBytes, const void* indices,
                    size_t indexBytes);
// The same for vertices alone.
const unsigned char* GLStreamVertices(GLStreamBuffer* stream, const void* data, size_t bytes);
// Unbinds the array and element buffers again, so that other drawing reads
// client memory.
void GLStreamDone();

// ---- windows and contexts ------------------------------------------------------

// What the driver gave for the requested pixel format.
struct GLSurfaceInfo {
  int redBits, greenBits, blueBits, alphaBits, depthBits;
  int doubleBuffered;
};

// Creates a window that can carry a context, of width x height pixels,
// hidden when `hidden` is set. Asks for the pixel format first and, when no
// window of it can be made, takes the nearest the driver has (any colour
// depth with a depth buffer, then single-buffered). Null on failure.
void* GLCreateWindow(const char* title, int width, int height, int hidden);
// The same at (x, y) with further SDL window flags (`sdlFlags`), for windows
// made by others that a context may later use.
void* GLCreateWindowWithFlags(const char* title, int x, int y, int width, int height, unsigned sdlFlags);
void GLDestroyWindow(void* window);
// 1 when `window` is a live SDL window created for OpenGL.
int GLIsContextWindow(void* window);
// Gives the window the display mode's size (and records it as the size of
// the picture drawn into it, GLSetPictureSize).
void GLSetWindowSize(void* window, int width, int height);
// Keeps the window's own mode (full screen on the desktop, or its size) for
// GLRestoreWindowSize, unless one is kept already. GLSetWindowSize does this
// itself; a caller whose back end sets the mode through a copy of this layer
// of its own (the board library) keeps it here first.
void GLKeepWindowMode(void* window);
// Puts the window back in the mode it had before the first GLSetWindowSize
// (full screen on the desktop, or its own size) and forgets its picture
// size, as leaving a display mode gives the screen back.
void GLRestoreWindowSize(void* window);
// The size of the picture the back end draws into the window.
void GLSetPictureSize(void* window, int width, int height);
// 1 and the picture's size when the window has one, else 0 (the picture is
// the window's own size).
int GLGetPictureSize(void* window, int* width, int* height);
// When the window's drawable is not the picture's size, stretches the
// picture (drawn at the lower left) over the whole drawable: 1 when it did.
// GLSwapWindow does this before every swap.
int GLStretchPicture(void* window);
// Creates a rendering context on the window and makes it current; fills
// `info` when given. Null on failure.
void* GLCreateContext(void* window, GLSurfaceInfo* info);
void GLDestroyContext(void* context);
// The OpenGL version the next contexts ask for; 0, 0 (the start) leaves the
// driver's default. A version the driver lacks makes context creation fail.
void GLRequestContextVersion(int major, int minor);
int GLMakeCurrent(void* window, void* context);
// The context current on the calling thread (whoever made it), or null.
void* GLCurrentContext();
// Makes `context` current on `window` unless it is already: other OpenGL
// users of the thread (the window system library's own hidden renderer of
// a window's picture among them) may have left theirs current. 1 when it
// is current.
int GLUseContext(void* window, void* context);
// Shows the back buffer, the picture filling the window; waits for the vertical retrace when vsync is set
// (where the driver can).
void GLSwapWindow(void* window, int vsync);
// The last error of the window system, for reports.
const char* GLLastError();

// ---- tracing --------------------------------------------------------------------

// Replaces every bound function with a wrapper that calls `observer` with the
// function's name ("glEnable") before the real call. GLTraceStop puts the
// real functions back. Binding again while tracing stops the trace.
void GLTraceStart(void (*observer)(const char* name));
void GLTraceStop();
