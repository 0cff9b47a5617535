// The ceiling of a flight frame on this machine's OpenGL: what a minimal
// program draws a second when it puts the same work on the driver as one of
// our frames, with none of our own processor work around it.
//
// The work is counted from the real frame (SceneCounter wraps the back
// end's triangle slot): triangles, the pixels they cover before the depth
// test (fill), the textures they were drawn with (sizes and triangle
// shares) and the share drawn blended (a blend mode beyond the opaque ones,
// or a vertex alpha below 255). The ceiling (Ceiling) then draws that many
// triangles a frame, each of the frame's mean area, tiled over an 800 x 600
// window layer after layer, from one static vertex buffer, one draw for each
// texture's opaque and blended parts, textures of the counted sizes filtered
// linearly, depth tested and blended as our frames are, and cleared and
// swapped like them. Every fragment passes the depth test, so it shades at
// least what our frame shades.
#pragma once

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "gx/GXContext.h"
#include "platform/opengl/gl_layer.h"

namespace ceiling {

// What the counted frames handed the back end, summed over `frames`.
struct SceneCounts {
  uint64_t frames = 0, triangles = 0, blended = 0;
  double fill = 0;
  // Triangles drawn with each texture size (0 x 0: untextured).
  std::map<std::pair<int, int>, uint64_t> textures;
  void Clear() { *this = SceneCounts{}; }
  double PerFrame(double v) const { return frames ? v / double(frames) : 0.0; }
};

inline SceneCounts* counting = nullptr;
inline void (*countedSlot)(const GXVertex*, int, const int16_t*, int) = nullptr;

// Counts one draw of the back end's triangle slot into `counting`.
inline void Count(const GXVertex* v, int vertexCount, const int16_t* indices, int indexCount) {
  if (counting && v && indices && vertexCount > 0) {
    const GXC* c = GXCurrent;
    const GXTexture* t = c->currentTexture;
    const std::pair<int, int> size = t && t != &c->nullTexture ? std::make_pair(int(t->width), int(t->height))
                                                                 : std::make_pair(0, 0);
    // A translucent blend mode blends. A texture's alpha does not count:
    // every texture of the OpenGL back end has an alpha channel, opaque or not.
    const bool blendMode = ((c->state[1] >> 4) & 15) >= 2;
    uint64_t tris = 0;
    for (int i = 0; i + 2 < indexCount; i += 3) {
      const int a = indices[i], b = indices[i + 1], d = indices[i + 2];
      if (a < 0 || b < 0 || d < 0 || a >= vertexCount || b >= vertexCount || d >= vertexCount) continue;
      const double area = 0.5 * std::fabs(double(v[b].x - v[a].x) * double(v[d].y - v[a].y) -
                                           double(v[d].x - v[a].x) * double(v[b].y - v[a].y));
      counting->fill += area;
      ++tris;
      if (blendMode || (v[a].colour >> 24) < 255 || (v[b].colour >> 24) < 255 || (v[d].colour >> 24) < 255)
        ++counting->blended;
    }
    counting->triangles += tris;
    counting->textures[size] += tris;
  }
  countedSlot(v, vertexCount, indices, indexCount);
}

// Counts the frames between Start and Stop into `into`, on the current
// context's back end.
inline void Start(SceneCounts* into) {
  counting = into;
  countedSlot = GXCurrent->drawTriangles;
  GXCurrent->drawTriangles = Count;
}
inline void Stop() {
  if (countedSlot && GXCurrent) GXCurrent->drawTriangles = countedSlot;
  counting = nullptr;
}

struct CeilingVertex {
  float x, y, z;
  uint8_t rgba[4];
  float u, v;
};

// The counted work, one frame's worth, as the ceiling draws it.
struct Work {
  int triangles = 0, blended = 0;
  double fill = 0;
  std::vector<std::pair<std::pair<int, int>, int>> textures;  // size, triangles a frame
  // Drawn with the states the program's frames use beyond the minimal ones:
  // textures with mipmaps filtered trilinearly, linear fog and the alpha
  // test. Off, the ceiling filters linearly without fog or alpha test.
  bool programStates = false;
};

inline Work PerFrame(const SceneCounts& s) {
  Work w;
  w.triangles = int(std::lround(s.PerFrame(double(s.triangles))));
  w.blended = int(std::lround(s.PerFrame(double(s.blended))));
  w.fill = s.PerFrame(s.fill);
  for (const auto& [size, n] : s.textures) {
    const int perFrame = int(std::lround(s.PerFrame(double(n))));
    if (perFrame > 0) w.textures.push_back({size, perFrame});
  }
  return w;
}

inline void Print(const char* label, const Work& w) {
  std::printf("ceiling %-14s %d triangles, %.2f M pixels filled, %.0f %% blended, %zu texture sizes:", label,
              w.triangles, w.fill / 1e6, w.triangles ? 100.0 * w.blended / w.triangles : 0.0, w.textures.size());
  for (const auto& [size, n] : w.textures) std::printf(" %dx%d:%d", size.first, size.second, n);
  std::printf("\n");
}

// Frames a second of the ceiling drawing `w` for `frames` frames at
// `width` x `height`, in a window and context of its own; 0 when no context
// could be made. `afterFrame` (when given) runs after each measured frame's
// swap with the frame's number, before the first one with -1: a paced run
// waits there.
inline double Ceiling(const Work& w, int frames, int width = 800, int height = 600,
                      void (*afterFrame)(int frame) = nullptr) {
  if (w.triangles <= 0 || !GLLibraryLoad(nullptr)) return 0.0;
  double fps = 0.0;
  void* window = GLCreateWindow("ceiling", width, height, 0);
  void* context = window ? GLCreateContext(window, nullptr) : nullptr;
  if (context && GLMakeCurrent(window, context) && GLBindFunctions() && GLBindBufferObjects()) {
    // A fresh context's viewport is its drawing surface: said once, as a
    // check that the ceiling draws into a buffer of the picture's size.
    static bool surfaceShown = false;
    if (!surfaceShown) {
      GLint surface[4] = {};
      gl.GetIntegerv(GL_VIEWPORT, surface);
      std::printf("ceiling surface %d x %d for a %d x %d window\n", surface[2], surface[3], width, height);
      surfaceShown = true;
    }
    // The triangles: right-angled halves of squares whose area is the
    // frame's mean triangle area, row by row over the window and on over it
    // again in layers until every triangle is placed. Each texture's share
    // is one run of opaque triangles and one of blended ones.
    const double area = std::max(w.fill / double(w.triangles), 0.5);
    const float side = float(std::min(std::sqrt(2.0 * area), double(std::min(width, height))));
    const int across = std::max(1, int(float(width) / side)), down = std::max(1, int(float(height) / side));
    std::vector<CeilingVertex> vertices;
    vertices.reserve(size_t(w.triangles) * 3 + 6);
    struct Run {
      int texture, first, count, blended;
    };
    std::vector<Run> runs;
    int placed = 0, blendedLeft = w.blended, opaqueLeft = w.triangles - w.blended;
    auto put = [&](int n, uint8_t alpha) {
      for (int k = 0; k < n; ++k, ++placed) {
        const int cell = placed / 2, layer = cell / (across * down), at = cell % (across * down);
        const float x0 = float(at % across) * side, y0 = float(at / across) * side, x1 = x0 + side, y1 = y0 + side;
        const float z = 0.5f - 0.4f * float(layer % 64) / 64.0f;  // later layers nearer: each passes
        const uint8_t c[4] = {200, 180, 160, alpha};
        auto v = [&](float x, float y, float u, float t) {
          CeilingVertex e{x, y, z, {c[0], c[1], c[2], c[3]}, u, t};
          vertices.push_back(e);
        };
        if (placed % 2 == 0) {
          v(x0, y0, 0, 0), v(x1, y0, 1, 0), v(x0, y1, 0, 1);
        } else {
          v(x1, y0, 1, 0), v(x1, y1, 1, 1), v(x0, y1, 0, 1);
        }
      }
    };
    std::vector<GLuint> names(w.textures.size());
    if (!names.empty()) gl.GenTextures(GLsizei(names.size()), names.data());
    for (size_t t = 0; t < w.textures.size(); ++t) {
      const auto [size, share] = w.textures[t];
      // Blended and opaque triangles keep the frame's overall shares in each texture.
      int blended = w.triangles ? int(std::lround(double(share) * w.blended / w.triangles)) : 0;
      blended = std::min({blended, blendedLeft, share});
      const int opaque = std::min(share - blended, opaqueLeft);
      blendedLeft -= blended, opaqueLeft -= opaque;
      runs.push_back({int(t), placed * 3, opaque * 3, 0});
      put(opaque, 255);
      runs.push_back({int(t), placed * 3, blended * 3, 1});
      put(blended, 128);
      if (size.first > 0 && size.second > 0) {
        std::vector<uint32_t> texels(size_t(size.first) * size_t(size.second));
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xC0000000u | uint32_t(i * 2654435761u >> 8);
        gl.BindTexture(GL_TEXTURE_2D, names[t]);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, w.programStates ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.first, size.second, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      texels.data());
        // Each smaller level from the first texels: what they hold does not
        // change what the filter costs.
        for (int level = 1, lw = size.first / 2, lh = size.second / 2; w.programStates && (lw > 0 || lh > 0);
             ++level, lw /= 2, lh /= 2)
          gl.TexImage2D(GL_TEXTURE_2D, level, GL_RGBA, std::max(lw, 1), std::max(lh, 1), 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, texels.data());
      }
    }
    GLuint buffer = 0;
    gl.GenBuffers(1, &buffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(CeilingVertex)), vertices.data(),
                  GL_STATIC_DRAW);
    const GLsizei stride = sizeof(CeilingVertex);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_COLOR_ARRAY);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.VertexPointer(3, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(CeilingVertex, x)));
    gl.ColorPointer(4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<const void*>(offsetof(CeilingVertex, rgba)));
    gl.TexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(offsetof(CeilingVertex, u)));
    gl.Viewport(0, 0, width, height);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Ortho(0.0, double(width), double(height), 0.0, -1.0, 1.0);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(GL_LEQUAL);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.Disable(GL_CULL_FACE);
    gl.TexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (w.programStates) {
      gl.Enable(GL_FOG);
      gl.Fogi(GL_FOG_MODE, GL_LINEAR);
      gl.Fogf(GL_FOG_START, 0.0f);
      gl.Fogf(GL_FOG_END, 2.0f);
      gl.Enable(GL_ALPHA_TEST);
      gl.AlphaFunc(GL_GREATER, 0.0f);
    }
    auto frame = [&] {
      gl.ClearColor(0.3f, 0.4f, 0.6f, 0.0f);
      gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      for (const Run& r : runs) {
        if (!r.count) continue;
        const bool textured = w.textures[size_t(r.texture)].first.first > 0;
        if (textured) {
          gl.Enable(GL_TEXTURE_2D);
          gl.BindTexture(GL_TEXTURE_2D, names[size_t(r.texture)]);
        } else {
          gl.Disable(GL_TEXTURE_2D);
        }
        if (r.blended) {
          gl.Enable(GL_BLEND);
          gl.DepthMask(GL_FALSE);
        } else {
          gl.Disable(GL_BLEND);
          gl.DepthMask(GL_TRUE);
        }
        gl.DrawArrays(GL_TRIANGLES, r.first, r.count);
      }
      gl.DepthMask(GL_TRUE);
      GLSwapWindow(window, 0);
    };
    for (int f = 0; f < 5; ++f) frame();  // textures and buffer on the driver
    gl.Finish();
    if (afterFrame) afterFrame(-1);
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
      frame();
      if (afterFrame) afterFrame(f);
    }
    gl.Finish();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    fps = s > 0 ? double(frames) / s : 0.0;
    gl.DisableClientState(GL_VERTEX_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
    gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.DeleteBuffers(1, &buffer);
    if (!names.empty()) gl.DeleteTextures(GLsizei(names.size()), names.data());
  }
  if (context) GLDestroyContext(context);
  if (window) GLDestroyWindow(window);
  GLLibraryUnload();
  return fps;
}

}  // namespace ceiling
