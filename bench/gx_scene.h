// The scene the GX back-end benchmarks draw: a rippled, lit, textured sheet of
// 3,000 triangles at 800 x 600, with the in-memory file loader GXInit is given
// (the benchmarks serve their textures from memory) and the frame loop that
// draws the sheet through GX and times it.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gx/GX.h"

namespace gx_scene {

inline constexpr int W = 800, H = 600;
inline constexpr int kColumns = 50, kRows = 30;  // 50 x 30 quads: 3,000 triangles

// Files GXInit's loader serves, by name.
inline std::map<std::string, std::vector<uint8_t>> files;

inline void* Allocate(uint32_t size) { return std::calloc(1, size ? size : 1); }
inline void Free(void* p) { std::free(p); }
inline void* LoadFile(int32_t* size, const char* name) {
  auto it = files.find(name);
  if (it == files.end()) return nullptr;
  void* copy = std::malloc(it->second.size());
  std::memcpy(copy, it->second.data(), it->second.size());
  *size = int32_t(it->second.size());
  return copy;
}
inline void FreeFile(void* p) { std::free(p); }
inline void Reserved() {}

struct Mesh {
  std::vector<K7DVertex> vertices;
  std::vector<int16_t> indices;
};

// A rippled sheet 5 units in front of the eye, facing it. The checker
// texture repeats `repeats` times across its width (0.6 times as often down
// its height); with 1 every texture coordinate lies within 0..1, so a device
// that clamps coordinates draws the same picture as one that wraps them.
inline Mesh MakeSheet(float repeats = 5.0f) {
  Mesh m;
  for (int r = 0; r <= kRows; ++r)
    for (int c = 0; c <= kColumns; ++c) {
      const float x = -3.0f + 6.0f * float(c) / kColumns, y = -2.0f + 4.0f * float(r) / kRows;
      const float z = 5.0f + 0.3f * std::sin(2.0f * x) * std::cos(2.0f * y);
      const float dzdx = 0.6f * std::cos(2.0f * x) * std::cos(2.0f * y);
      const float dzdy = -0.6f * std::sin(2.0f * x) * std::sin(2.0f * y);
      float n[3] = {-dzdx, -dzdy, -1.0f};
      const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      m.vertices.push_back(K7DVertex{x, y, z, 1.0f, n[0] / l, n[1] / l, n[2] / l, 0.0f, repeats * float(c) / kColumns,
                                     repeats * float(r) / kColumns});
    }
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const int16_t a = int16_t(r * (kColumns + 1) + c), b = int16_t(a + 1), d = int16_t(a + kColumns + 1),
                    e = int16_t(d + 1);
      for (int16_t i : {a, d, b, b, d, e}) m.indices.push_back(i);
    }
  return m;
}

// The 64 x 64 checker texture as palette indices 0 and 1, in squares of 8.
inline std::vector<uint8_t> CheckerPixels() {
  std::vector<uint8_t> px(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) px[size_t(y * 64 + x)] = uint8_t(((x / 8) + (y / 8)) & 1);
  return px;
}

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Draws the sheet `frames` times through GX, under an ambient light and one
// directional sun, textured with "checker" in `textureFormat`. `lastScene`
// runs after the last frame's scene is drawn and before it is presented (so
// it can read the back buffer); `finish` runs after the last frame, before
// the clock stops. Returns frames per second.
template <typename LastScene, typename Finish>
double DrawFrames(const Mesh& m, int frames, int textureFormat, LastScene lastScene, Finish finish) {
  GXLight ambient{}, sun{};
  ambient.type = GXLightTypeAmbient;
  ambient.ambient[0] = ambient.ambient[1] = ambient.ambient[2] = 0.2f;
  ambient.intensity = 1.0f;
  sun.type = GXLightTypeDirectional;
  sun.diffuse[0] = sun.diffuse[1] = sun.diffuse[2] = 1.0f;
  sun.direction[0] = 0.5f;
  sun.direction[1] = -0.5f;
  sun.direction[2] = 0.7f;
  sun.intensity = 1.0f;
  auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) {
    GXBeginScene(0, 0, W - 1, H - 1);
    GXClear(0xFF000000u, 3);
    GXSelectMatrixStack(GXStackProjection);
    GXPerspective(1.0f, float(W) / float(H), 1.0f, 100.0f);
    GXSelectMatrixStack(GXStackModel);
    GXSetLight(0, &ambient);
    GXSetLight(1, &sun);
    GXPushTextureByName("checker", textureFormat, 0);
    GXDrawMesh(m.vertices.data(), int(m.vertices.size()), m.indices.data(), int(m.indices.size()), nullptr, 1);
    GXPopTexture();
    GXEndScene();
    if (f == frames - 1) lastScene();
    GXEndFrame();
  }
  finish();
  return frames / Seconds(start);
}

}  // namespace gx_scene
