// Figures of the GX drawing pipeline: a 3,000-triangle model mesh transformed,
// lit (ambient, directional and point light), fogged, clipped against the
// near plane and the sides of the view and handed to the recording back end.
// The counter "tri/s" is input triangles per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "gx/GX.h"
#include "gx/null/GXNullBackEnd.h"

namespace {

struct Scene {
  GXC* ctx = new GXC;
  Scene() {
    GXNullReset();
    GXNullState().files["k7font.bmp"] = GXNullFontBMP();
    GXNullInitContext(ctx);
  }
  ~Scene() {
    GXShutdown(ctx);
    delete ctx;
  }
  // A fresh scene: camera at the origin looking along +z, three lights, fog.
  void Begin() {
    GXBeginScene(0, 0, 799, 599);
    GXPerspective(1.2f, 4.0f / 3, 1.0f, 5000.0f);
    GXSelectMatrixStack(GXStackModel);
    GXLight sun{};
    sun.type = GXLightTypeDirectional;
    sun.diffuse[0] = sun.diffuse[1] = sun.diffuse[2] = 0.7f;
    sun.specular[0] = sun.specular[1] = sun.specular[2] = 0.3f;
    sun.direction[0] = 0.3f;
    sun.direction[1] = -1.0f;
    sun.intensity = 1.0f;
    GXSetLight(1, &sun);
    GXLight lamp{};
    lamp.type = GXLightTypePoint;
    lamp.diffuse[0] = 1.0f;
    lamp.position[1] = 1.0f;
    lamp.position[2] = 10.0f;
    lamp.attenuation[0] = 1.0f;
    lamp.attenuation[1] = 0.1f;
    lamp.intensity = 1.0f;
    GXSetLight(2, &lamp);
    ctx->fogMode = 2;
    ctx->fogDensity = 0.01f;
  }
};

// A floor grid of 50 x 30 quads (3,000 triangles) at y = -2, facing up.
struct Grid {
  std::vector<K7DVertex> vertices;
  std::vector<int16_t> indices;
  Grid(float x0, float x1, float z0, float z1) {
    const int nx = 50, nz = 30;
    for (int j = 0; j <= nz; ++j)
      for (int i = 0; i <= nx; ++i) {
        K7DVertex v{};
        v.x = x0 + (x1 - x0) * float(i) / nx;
        v.y = -2.0f;
        v.z = z0 + (z1 - z0) * float(j) / nz;
        v.w = 1.0f;
        v.ny = 1.0f;
        v.u = float(i) / nx;
        v.v = float(j) / nz;
        vertices.push_back(v);
      }
    auto at = [&](int i, int j) { return int16_t(j * (nx + 1) + i); };
    for (int j = 0; j < nz; ++j)
      for (int i = 0; i < nx; ++i) {
        int16_t a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
        indices.insert(indices.end(), {a, c, b, a, d, c});
      }
  }
};

void Draw(benchmark::State& state, const Grid& grid, int clip) {
  Scene scene;
  int drawn = 0;
  for (auto _ : state) {
    scene.Begin();
    GXNullState().calls.clear();
    GXDrawMesh(grid.vertices.data(), int(grid.vertices.size()), grid.indices.data(), int(grid.indices.size()),
               nullptr, clip);
    drawn = 0;
    for (const GXNullCall& c : GXNullState().calls)
      if (c.slot == GXNullDrawTriangles) drawn += int(c.indices.size()) / 3;
    benchmark::DoNotOptimize(drawn);
    GXEndScene();
  }
  state.counters["tri/s"] = benchmark::Counter(3000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["handed over"] = drawn;
}

// Crossing the near plane and both sides of the view.
void BM_DrawMeshClipped(benchmark::State& state) { Draw(state, Grid(-40, 40, -5, 60), 1); }
// Wholly inside the view, clipping on.
void BM_DrawMeshInside(benchmark::State& state) { Draw(state, Grid(-4, 4, 5, 40), 1); }
// Wholly inside the view, clipping off.
void BM_DrawMeshUnclipped(benchmark::State& state) { Draw(state, Grid(-4, 4, 5, 40), 0); }

BENCHMARK(BM_DrawMeshClipped);
BENCHMARK(BM_DrawMeshInside);
BENCHMARK(BM_DrawMeshUnclipped);

}  // namespace

BENCHMARK_MAIN();
