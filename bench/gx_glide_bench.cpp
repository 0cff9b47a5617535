// Frames per second of one scene of 3,000 textured, lit triangles at
// 800 x 600, drawn through GX on the Glide back end and its board library
// (lighting, clipping and projection on the processor, board vertices to
// the library, which draws with OpenGL), the same scene on the OpenGL back
// end, and the ratio of the two. The back ends alternate in rounds, each
// started afresh; the ratio is the median with the spread of the rounds.
//
//   gx_glide_bench [frames [rounds]]    (default 300 frames a back end a round, 5 rounds)
//
// Runs headless with SDL_VIDEODRIVER=offscreen. The board library is taken
// from VARNHOLD_GLIDE_LIBRARY, else from the build's bin/ folder beside this
// program's folder.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/gx_scene.h"
#include "bench/rounds.h"
#include "gx/GX.h"
#include "gx/glide/GXGlide.h"
#include "gx/opengl/GXOpenGL.h"
#include "gx/null/GXNullBackEnd.h"
#include "platform/win/files.h"

namespace {

using namespace gx_scene;

// Share of the back buffer's pixels that are not black, read through the
// frame-buffer lock, as a check that the scene is really drawn.
double Covered(GXC* c) {
  GXFrameBufferLock lock{};
  GXPixelFormat format{};
  if (c->lockFrameBuffer(&lock, &format, 1, 0) != -1) return 0.0;
  const int bytes = lock.bytesPerPixel > 0 ? lock.bytesPerPixel : 2;
  std::vector<uint8_t> row(size_t(W) * size_t(bytes));
  size_t lit = 0;
  for (int y = 0; y < H; ++y) {
    c->readFrameBuffer(&lock, 0, y, W * bytes, row.data());
    for (int x = 0; x < W; ++x) {
      uint32_t p = 0;
      std::memcpy(&p, &row[size_t(x) * size_t(bytes)], size_t(bytes));
      lit += (GXPixelToColor(&format, p) & 0xFFFFFF) != 0;
    }
  }
  c->unlockFrameBuffer(&lock);
  return 100.0 * double(lit) / double(size_t(W) * H);
}

struct Run {
  double fps = 0.0, covered = 0.0;
  bool started = false;
};

// One round on one back end, started afresh.
Run DrawOn(int api, const Mesh& m, int frames) {
  Run r;
  static GXC gx;
  if (!GXInit(&gx, Allocate, Free, LoadFile, FreeFile, Reserved, nullptr, api, 0, W, H, 16, 16, nullptr)) return r;
  r.started = true;
  gx.vsync = 0;
  r.fps = DrawFrames(m, frames, GXFormatARGB8888, [&] { r.covered = Covered(&gx); }, [] {});
  GXShutdown(&gx);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  char folder[4096];
  if (!std::getenv("VARNHOLD_GLIDE_LIBRARY") && WinHostPath("<EXE>", folder, sizeof folder))
    GXSetGlideLibraryName((std::string(folder) + "/../bin/libvhglide2.so").c_str());
  if (!std::getenv("VARNHOLD_GLIDE_BOARDS")) setenv("VARNHOLD_GLIDE_BOARDS", "0:4:1:4", 1);
  files["k7font.bmp"] = GXNullFontBMP();
  files["checker.bmp"] = GXNullMakeBMP(64, 64, CheckerPixels(), {0x00F08020u, 0x002050E0u});
  GXRegisterGlide();
  GXRegisterOpenGL();
  const Mesh sheet = MakeSheet();
  // Warm-up: each back end started once, its texture made.
  Run glide = DrawOn(GXApiGlide, sheet, 10), opengl = DrawOn(GXApiOpenGL, sheet, 10);
  if (!glide.started) {
    std::fprintf(stderr, "gx_glide_bench: no Glide board (is libvhglide2.so built?)\n");
    return 1;
  }
  if (!opengl.started) {
    std::fprintf(stderr, "gx_glide_bench: the OpenGL back end could not start: no ratio\n");
    return 1;
  }
  std::printf("scene: %zu triangles, %zu vertices, %dx%d; %d rounds of %d frames a back end, alternating\n",
              sheet.indices.size() / 3, sheet.vertices.size(), W, H, rounds, frames);
  bench_rounds::Rounds r;
  r.Run(
      rounds,
      [&] {
        glide = DrawOn(GXApiGlide, sheet, frames);
        return glide.fps;
      },
      [&] {
        opengl = DrawOn(GXApiOpenGL, sheet, frames);
        return opengl.fps;
      });
  std::printf("through GX on Glide:  %8.1f frames/s median  (%.0f%% of the screen drawn)\n", bench_rounds::Median(r.a),
              glide.covered);
  std::printf("through GX on OpenGL: %8.1f frames/s median  (%.0f%% of the screen drawn)\n", bench_rounds::Median(r.b),
              opengl.covered);
  r.PrintRatio("Glide / OpenGL");
  return 0;
}
