// Frames per second of one scene of 3,000 textured, lit triangles at
// 800 x 600, drawn through GX on the Glide back end and its board library
// (lighting, clipping and projection on the processor, board vertices to
// the library, which draws with OpenGL).
//
//   gx_glide_bench [frames]    (default 300)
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
#include "gx/GX.h"
#include "gx/glide/GXGlide.h"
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
  std::vector<uint16_t> row(W);
  size_t lit = 0;
  for (int y = 0; y < H; ++y) {
    c->readFrameBuffer(&lock, 0, y, W * 2, row.data());
    for (uint16_t p : row) lit += p != 0;
  }
  c->unlockFrameBuffer(&lock);
  return 100.0 * double(lit) / double(size_t(W) * H);
}

double Draw(GXC* c, const Mesh& m, int frames, double* covered) {
  auto readCover = [&] {
    if (covered) *covered = Covered(c);
  };
  return DrawFrames(m, frames, GXFormatARGB8888, readCover, [] {});
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  char folder[4096];
  if (!std::getenv("VARNHOLD_GLIDE_LIBRARY") && WinHostPath("<EXE>", folder, sizeof folder))
    GXSetGlideLibraryName((std::string(folder) + "/../bin/libvhglide2.so").c_str());
  if (!std::getenv("VARNHOLD_GLIDE_BOARDS")) setenv("VARNHOLD_GLIDE_BOARDS", "0:4:1:4", 1);
  files["k7font.bmp"] = GXNullFontBMP();
  files["checker.bmp"] = GXNullMakeBMP(64, 64, CheckerPixels(), {0x00F08020u, 0x002050E0u});
  GXRegisterGlide();
  static GXC gx;
  if (!GXInit(&gx, Allocate, Free, LoadFile, FreeFile, Reserved, nullptr, GXApiGlide, 0, W, H, 16, 16, nullptr)) {
    std::fprintf(stderr, "gx_glide_bench: no Glide board (is libvhglide2.so built?)\n");
    return 1;
  }
  gx.vsync = 0;
  const Mesh sheet = MakeSheet();
  std::printf("scene: %zu triangles, %zu vertices, %dx%d, Glide back end on the board library\n",
              sheet.indices.size() / 3, sheet.vertices.size(), W, H);
  Draw(&gx, sheet, 10, nullptr);  // warm-up: texture resident
  double covered = 0.0;
  const double fps = Draw(&gx, sheet, frames, &covered);
  std::printf("through GX on Glide: %8.1f frames/s  (%.0f%% of the screen drawn)\n", fps, covered);
  GXShutdown(&gx);
  return 0;
}
