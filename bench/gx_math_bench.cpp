// Figures of the per-vertex and per-object GX math paths: the fast square
// roots against the library ones, point projection through the cached
// product, sphere culling and the two inverse routines.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "gx/GX.h"
#include "gx/null/GXNullBackEnd.h"

namespace {

// The context and open scene that the projection and culling benchmarks run in. The font file is
// entered after the reset and before the context is initialised, and the destructor shuts the
// context down before freeing it.
struct Scene {
  GXC* ctx = new GXC;
  Scene() {
    GXNullReset();
    GXNullState().files["k7font.bmp"] = std::vector<uint8_t>(16, 0);
    GXNullInitContext(ctx);
    GXBeginScene(0, 0, 799, 599);
    GXPerspective(1.2f, 4.0f / 3, 1.0f, 5000.0f);
    GXSelectMatrixStack(GXStackView);
    GXSetCamera(10, 20, 30, 0.1f, 0.2f, 0.3f);
    GXSelectMatrixStack(GXStackModel);
  }
  ~Scene() {
    GXShutdown(ctx);
    delete ctx;
  }
};

// The fixed seed gives each benchmark and each run the same points: x and y in -1000..999, z in
// 1..4000 and so not zero. The 1000 comes off after the conversion to float, since an unsigned
// remainder below 1000 would wrap.
std::vector<GXVec3> Points(int n) {
  std::vector<GXVec3> v(n);
  unsigned s = 12345;
  for (auto& p : v) {
    s = s * 1103515245u + 12345u;
    p.x = float(s % 2000) - 1000;
    s = s * 1103515245u + 12345u;
    p.y = float(s % 2000) - 1000;
    s = s * 1103515245u + 12345u;
    p.z = float(s % 4000) + 1;
  }
  return v;
}

void BM_VecLength(benchmark::State& state) {
  auto pts = Points(1024);
  for (auto _ : state)
    for (const auto& p : pts) benchmark::DoNotOptimize(GXVecLength(&p));
  state.SetItemsProcessed(state.iterations() * pts.size());
}
BENCHMARK(BM_VecLength);

void BM_VecLengthFast(benchmark::State& state) {
  auto pts = Points(1024);
  for (auto _ : state)
    for (const auto& p : pts) benchmark::DoNotOptimize(GXVecLengthFast(&p));
  state.SetItemsProcessed(state.iterations() * pts.size());
}
BENCHMARK(BM_VecLengthFast);

void BM_ProjectPoint(benchmark::State& state) {
  Scene scene;
  auto pts = Points(1024);
  for (auto _ : state) {
    for (const auto& p : pts) {
      GXVec4 in{p.x, p.y, p.z, 1}, out;
      benchmark::DoNotOptimize(GXProjectPoint(&out, &in));
    }
  }
  state.SetItemsProcessed(state.iterations() * pts.size());
}
BENCHMARK(BM_ProjectPoint);

void BM_SphereInView(benchmark::State& state) {
  Scene scene;
  auto pts = Points(1024);
  for (auto _ : state)
    for (const auto& p : pts) benchmark::DoNotOptimize(GXSphereInView(&p, 5.0f));
  state.SetItemsProcessed(state.iterations() * pts.size());
}
BENCHMARK(BM_SphereInView);

void BM_Invert(benchmark::State& state) {
  // The first two rows are perpendicular and of unit length, z is scaled by 2 and the last row
  // translates. The determinant is 2 and the last column 0, 0, 0, 1, so the matrix suits both
  // routines.
  GXMatrix m = {{0.8, 0.6, 0, 0}, {-0.6, 0.8, 0, 0}, {0, 0, 2, 0}, {5, 6, 7, 1}}, d;
  // Chosen once, outside the timed loop, so both routines are called through a pointer.
  auto invert = state.range(0) ? GXInvertAffine : GXInvertGeneral;
  for (auto _ : state) {
    benchmark::DoNotOptimize(invert(d, m));
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) ? "affine" : "general");
}
BENCHMARK(BM_Invert)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
