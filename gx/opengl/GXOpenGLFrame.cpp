// OpenGL back end: frame slots, render state, fog, lines and points drawn at
// once, and row access to the frame buffer. Triangles wait in the stream
// (GXOpenGLStream.cpp): every slot here that changes what the driver draws
// with, or reads or writes the picture, draws them first.
#include <algorithm>
#include <cstring>

#include "gx/GXState.h"
#include "gx/GXStats.h"
#include "gx/opengl/GXOpenGL.h"

namespace {

enum { kLineSpecular = 300 };

GXGLState* State() { return GXGetGLState(); }

int Field(int32_t word, int shift, int bits) { return int((uint32_t(word) >> shift) & ((1u << bits) - 1u)); }

bool ValidIndex(int i, int vertexCount) { return i >= 0 && i < vertexCount; }

void SendPrimitive(GLenum mode, const GXVertex* vertices, const int16_t* indices, int first, int n, bool specular,
                   bool textured) {
  gl.Begin(mode);
  for (int k = 0; k < n; ++k) {
    const GXVertex& v = vertices[indices[first + k]];
    const uint32_t colour = specular ? v.specular : v.colour;
    gl.Color4ub(uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 255);
    if (textured) gl.TexCoord4f(v.u * v.w, v.v * v.w, 0.0f, v.w);
    if (gl.FogCoordf) gl.FogCoordf(v.w > 0.0f ? 1.0f / v.w : 0.0f);
    gl.Vertex3f(v.x, v.y, v.w);
  }
  gl.End();
}

// Lines (two indices each) and points (one): each drawn at once, those with a
// specular colour gathered and drawn again in it.
void DrawImmediate(GLenum mode, int per, bool textured, const GXVertex* vertices, int vertexCount,
                   const int16_t* indices, int indexCount) {
  GXFlushGL();
  GXC* c = GXCurrent;
  GXGLState* s = State();
  if (!vertices || !indices) return;
  static int16_t gathered[kLineSpecular];
  int gatheredCount = 0;
  auto drawSpecular = [&]() {
    if (gatheredCount == 0) return;
    if (s && s->opaqueBlend) {
      const bool keyed = Field(c->appliedState[1], 4, 4) == 1;
      if (keyed) {
        gl.BlendFunc(GL_ONE, GL_DST_COLOR);
        gl.ShadeModel(GL_SMOOTH);
        gl.Disable(GL_FOG);
        GXStatRingAdd(&c->statRings[GXRingStateChanges], 5);
      }
      for (int i = 0; i + per <= gatheredCount; i += per) {
        SendPrimitive(mode, vertices, gathered, i, per, true, textured);
      }
      if (keyed) {
        // Back to the factors of the applied blend mode.
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (c->fogMode != 0) gl.Enable(GL_FOG);
        GXStatRingAdd(&c->statRings[GXRingStateChanges], 5);
      }
    }
    gatheredCount = 0;
  };
  for (int i = 0; i + per <= indexCount; i += per) {
    bool valid = true, hasSpecular = false;
    for (int k = 0; k < per; ++k) {
      const int index = indices[i + k];
      valid = valid && ValidIndex(index, vertexCount);
      if (valid && (vertices[index].specular & 0x00FFFFFFu)) hasSpecular = true;
    }
    if (!valid) continue;
    SendPrimitive(mode, vertices, indices, i, per, false, textured);
    if (hasSpecular) {
      for (int k = 0; k < per; ++k) gathered[gatheredCount++] = indices[i + k];
      if (gatheredCount + per > kLineSpecular) drawSpecular();
    }
  }
  drawSpecular();
}

// Other OpenGL users of the thread (the window system library's hidden
// renderer of the front end's picture, a device probe) may have left their
// context current since the last frame: the frame's first calls make ours
// current again.
void UseRenderContext() {
  GXGLState* s = State();
  if (s && !s->suspended && s->renderContext) GLUseContext(s->window, s->renderContext);
}

}  // namespace

// ---- frame ------------------------------------------------------------------------

void GXPresentGL() {
  UseRenderContext();
  GXFlushGL();
  GXGLState* s = State();
  if (s && s->window) GLSwapWindow(s->window, GXCurrent->vsync);
}

void GXSelectRenderBufferGL(int buffer) {
  GXFlushGL();
  if (buffer == 0) gl.DrawBuffer(GL_FRONT);
  if (buffer == 1) gl.DrawBuffer(GL_BACK);
}

void GXClearGL(uint32_t colour, int flags) {
  UseRenderContext();
  GXFlushGL();
  GXC* c = GXCurrent;
  gl.ClearColor(float((colour >> 16) & 255u) / 255.0f, float((colour >> 8) & 255u) / 255.0f,
                float(colour & 255u) / 255.0f, 0.0f);
  // The write masks decide what a clear touches, so they are set first.
  switch (flags) {
    case 1:
      gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
      gl.DepthMask(GL_FALSE);
      gl.Clear(GL_COLOR_BUFFER_BIT);
      break;
    case 2:
      gl.ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      gl.DepthMask(GL_TRUE);
      gl.Clear(GL_DEPTH_BUFFER_BIT);
      break;
    case 3:
      gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
      gl.DepthMask(GL_TRUE);
      gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    default:
      return;
  }
  // Both masks go back to what the current state words say.
  c->appliedState[0] = ~c->state[0];
  c->appliedState[1] = (c->appliedState[1] & ~(1 << 9)) | (~c->state[1] & (1 << 9));
  GXApplyStateGL(0);
}

void GXScissorGL(int x0, int y0, int x1, int y1) {
  const int w = GXCurrent->screenWidth, h = GXCurrent->screenHeight;
  // The scene rectangle is inclusive (x1, y1 are its last column and row),
  // cut to the screen; GL counts rows from the bottom.
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, w - 1), y1 = std::min(y1, h - 1);
  // A box over the whole buffer is no box: with the test off a clear is the
  // driver's fast whole-buffer clear, not a drawn quad.
  if (x0 == 0 && y0 == 0 && x1 == w - 1 && y1 == h - 1) {
    gl.Disable(GL_SCISSOR_TEST);
    return;
  }
  gl.Enable(GL_SCISSOR_TEST);
  gl.Scissor(x0, h - 1 - y1, std::max(x1 - x0 + 1, 0), std::max(y1 - y0 + 1, 0));
}

void GXBeginSceneGL(int x0, int y0, int x1, int y1) {
  UseRenderContext();
  GXFlushGL();
  GXScissorGL(x0, y0, x1, y1);
}

void GXEndSceneGL() {
  GXFlushGL();
  GXScissorGL(0, 0, GXCurrent->screenWidth - 1, GXCurrent->screenHeight - 1);
}

// ---- render state --------------------------------------------------------------------

void GXApplyStateGL(int force) {
  GXC* c = GXCurrent;
  GXGLState* s = State();
  int32_t* applied = c->appliedState;
  const int32_t* now = c->state;
  // Waiting triangles were gathered under the applied state.
  if (force || now[0] != applied[0] || now[1] != applied[1] || now[2] != applied[2]) GXFlushGL();
  if (force)
    for (int i = 0; i < 3; ++i) applied[i] = ~now[i];

  if (now[0] != applied[0]) {
    const GLboolean m = (now[0] & 0xFFFFFF) ? GL_TRUE : GL_FALSE;
    gl.ColorMask(m, m, m, GL_FALSE);
  }

  const int32_t w = now[1], a = applied[1];
  if (w != a) {
    auto differs = [&](int shift, int bits) { return Field(w, shift, bits) != Field(a, shift, bits); };
    if (differs(9, 1)) gl.DepthMask(Field(w, 9, 1) ? GL_TRUE : GL_FALSE);
    if (differs(10, 4)) {
      static const GLenum kCompare[9] = {0,         GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                         GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
      const int f = Field(w, 10, 4);
      if (f >= 1 && f <= 8) gl.DepthFunc(kCompare[f]);
    }
    if (differs(4, 4)) {
      const int mode = Field(w, 4, 4);
      if (mode <= 2) {
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.ShadeModel(GL_SMOOTH);
        if (mode == 1) {
          gl.AlphaFunc(GL_GREATER, 0.6f);
        } else {
          gl.AlphaFunc(GL_ALWAYS, 0.0f);
        }
        if (s) s->opaqueBlend = mode != 2;
      }
    }
    if (differs(14, 1)) {
      if (Field(w, 14, 1)) {
        gl.Enable(GL_DITHER);
      } else {
        gl.Disable(GL_DITHER);
      }
    }
    if (differs(15, 4) || differs(19, 4)) {
      const int minFilter = Field(w, 19, 4), magFilter = Field(w, 15, 4);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                       (minFilter == 1 || minFilter == 2) ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
      if (magFilter == 2 || magFilter == 3) {
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
      } else if (magFilter < 4 || magFilter > 6) {
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      }
    }
    if (differs(23, 4)) {
      const int b = Field(w, 23, 4);
      // The offset takes effect only while enabled; bias 0 needs none.
      if (b) {
        gl.Enable(GL_POLYGON_OFFSET_FILL);
      } else {
        gl.Disable(GL_POLYGON_OFFSET_FILL);
      }
      gl.PolygonOffset(float(b), 1.0f);
      gl.PixelTransferf(GL_DEPTH_BIAS, -float(b));
    }
  }
  std::memcpy(applied, now, sizeof(int32_t) * GXStateWords);
}

void GXSetFogGL(int mode, float red, float green, float blue, float start, float end, float density) {
  GXFlushGL();
  GXC* c = GXCurrent;
  if (mode == 0) {
    gl.Disable(GL_FOG);
  } else if (mode >= 1 && mode <= 3) {
    static const GLint kModes[4] = {0, GL_LINEAR, GL_EXP, GL_EXP2};
    gl.Enable(GL_FOG);
    gl.Fogi(GL_FOG_MODE, kModes[mode]);
    const GLfloat colour[4] = {red, green, blue, 1.0f};
    gl.Fogfv(GL_FOG_COLOR, colour);
    gl.Fogf(GL_FOG_DENSITY, density);
    if (mode == 1 || mode == 2) {
      gl.Fogf(GL_FOG_START, start);
      gl.Fogf(GL_FOG_END, end);
    }
  }
  c->fogMode = mode;
  c->fogRed = red;
  c->fogGreen = green;
  c->fogBlue = blue;
  c->fogDensity = density;
}

int GXResolveTextureFormatGL(int format, int colourKeyed) {
  GXC* c = GXCurrent;
  if (colourKeyed && (format == 6 || format == 7 || format == 17 || format == 18) && c->caps[capKeyRGB] == 0)
    format = GXFormatARGB8888;
  int slot = format >= 0 && format < 256 ? c->formatForClass[format] : -1;
  if (slot < 0 || slot >= c->deviceFormatCount) slot = 0;
  return c->deviceFormats[slot].id;
}

// ---- primitives ----------------------------------------------------------------------

void GXDrawLinesGL(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount) {
  DrawImmediate(GL_LINES, 2, false, vertices, vertexCount, indices, indexCount);
}

void GXDrawPointsGL(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount) {
  DrawImmediate(GL_POINTS, 1, true, vertices, vertexCount, indices, indexCount);
}

// ---- frame buffer --------------------------------------------------------------------
//
// Rows are counted from the top of the screen (OpenGL counts from the
// bottom); pixels are 4 bytes, red, green, blue, alpha.

int GXLockFrameBufferGL(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int mode) {
  GXFlushGL();
  GXC* c = GXCurrent;
  gl.Flush();
  const GLenum which = buffer == 0 ? GL_FRONT : GL_BACK;
  if (mode == 0) gl.ReadBuffer(which);
  if (mode == 1) {
    gl.DrawBuffer(which);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The plane mask goes back at the next state application.
    c->appliedState[0] = ~c->state[0];
    c->stateDirty = 1;
  }
  if (format) GXDeviceFormatGL(format);
  if (lock) {
    lock->buffer = buffer;
    lock->mode = mode;
    lock->pixels = nullptr;
    lock->pitch = c->screenWidth * 4;
    lock->bytesPerPixel = 4;
  }
  return -1;
}

int GXUnlockFrameBufferGL(GXFrameBufferLock* lock) {
  GXFlushGL();
  // A write lock may have moved drawing to another buffer: back to the one
  // selected for rendering.
  if (lock && lock->mode == 1) GXSelectRenderBufferGL(GXCurrent->renderBuffer);
  return 0;
}

int GXReadFrameBufferGL(GXFrameBufferLock*, int x, int y, int bytes, void* destination) {
  GXFlushGL();
  GXC* c = GXCurrent;
  if (!destination || bytes < 4 || y < 0 || y >= c->screenHeight) return 0;
  gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
  gl.ReadPixels(x, c->screenHeight - y - 1, bytes / 4, 1, GL_RGBA, GL_UNSIGNED_BYTE, destination);
  return -1;
}

int GXWriteFrameBufferGL(GXFrameBufferLock*, int x, int y, int bytes, const void* source) {
  GXFlushGL();
  GXC* c = GXCurrent;
  if (!source || bytes < 4 || y < 0 || y >= c->screenHeight) return 0;
  // The pixels go in as they are: no texture, fog, test or blending on them.
  gl.Disable(GL_TEXTURE_2D);
  gl.Disable(GL_FOG);
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_ALPHA_TEST);
  gl.Disable(GL_BLEND);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  gl.RasterPos2i(x, y + 1);
  gl.DrawPixels(bytes / 4, 1, GL_RGBA, GL_UNSIGNED_BYTE, source);
  gl.Enable(GL_TEXTURE_2D);
  if (c->fogMode != 0) gl.Enable(GL_FOG);
  gl.Enable(GL_DEPTH_TEST);
  gl.Enable(GL_ALPHA_TEST);
  gl.Enable(GL_BLEND);
  return -1;
}
