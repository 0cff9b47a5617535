// What the back ends' mesh tests draw: a wavy sheet, under a warm ambient
// light in slot 0 and, in slot 1, a white sun from above and to one side
// with a specular part, so that lighting, highlights and their packing all
// show in the picture.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "arkpress/K7.h"
#include "gx/GXLight.h"

namespace gxtest {

// A wavy sheet of n x n quads over [-1.5, 1.5]^2 with its normals and
// texture coordinates 0..1.
struct Sheet {
  std::vector<K7DVertex> vertices;
  std::vector<int16_t> indices;
  explicit Sheet(int n, float height = 0.25f) {
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const float x = -1.5f + 3.0f * float(i) / float(n), z = -1.5f + 3.0f * float(j) / float(n);
        const float y = height * std::sin(2.0f * x) * std::cos(2.0f * z);
        const float dx = 2.0f * height * std::cos(2.0f * x) * std::cos(2.0f * z);
        const float dz = -2.0f * height * std::sin(2.0f * x) * std::sin(2.0f * z);
        const float l = std::sqrt(dx * dx + 1.0f + dz * dz);
        vertices.push_back(K7DVertex{x, y, z, 1.0f, -dx / l, 1.0f / l, -dz / l, 0.0f, float(i) / float(n),
                                     float(j) / float(n)});
      }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const int16_t a = int16_t(j * (n + 1) + i), b = int16_t(a + 1), c = int16_t(a + n + 1), d = int16_t(c + 1);
        for (int16_t k : {a, c, b, b, c, d}) indices.push_back(k);
      }
  }
};

// The ambient light and the sun, in slots 0 and 1.
inline void SetAmbientAndSun() {
  GXLight ambient{};
  ambient.type = GXLightTypeAmbient;
  ambient.ambient[0] = 0.2f;
  ambient.ambient[1] = 0.15f;
  ambient.ambient[2] = 0.1f;
  ambient.intensity = 1.0f;
  GXSetLight(0, &ambient);
  GXLight sun{};
  sun.type = GXLightTypeDirectional;
  sun.ambient[0] = sun.ambient[1] = sun.ambient[2] = 0.05f;
  sun.diffuse[0] = sun.diffuse[1] = sun.diffuse[2] = 0.9f;
  sun.specular[0] = sun.specular[1] = sun.specular[2] = 0.7f;
  sun.direction[0] = 0.5f;
  sun.direction[1] = -0.7f;
  sun.direction[2] = 0.5f;
  sun.intensity = 1.0f;
  GXSetLight(1, &sun);
}

}  // namespace gxtest
