// Frames per second of one scene of 3,000 textured, lit triangles at
// 800 x 600 drawn through GX on the Direct3D back end (its device draws with
// OpenGL), the same scene on the OpenGL back end, and the ratio of the two.
//
//   gx_d3d_bench [frames]    (default 300 frames per back end)
//
// Runs headless with SDL_VIDEODRIVER=offscreen; presents do not wait for the
// retrace.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/gx_scene.h"
#include "gx/GX.h"
#include "gx/d3d/GXD3D.h"
#include "gx/opengl/GXOpenGL.h"

namespace {

using namespace gx_scene;

std::vector<uint8_t> CheckerBMP() {
  const std::vector<uint8_t> px = CheckerPixels();
  const uint32_t palette[2] = {0xF08020, 0x2050E0};
  std::vector<uint8_t> file(size_t(GXBMP8FileSize(64, 64, 2)));
  GXWriteBMP8(file.data(), int32_t(file.size()), px.data(), 64, 64, palette, 2);
  return file;
}

// Share of the back buffer's pixels that are not black, through the back
// end's own frame-buffer lock: a check that the scene is really drawn.
double Covered() {
  GXC* c = GXCurrent;
  GXFrameBufferLock lock{};
  GXPixelFormat format{};
  if (c->lockFrameBuffer(&lock, &format, 1, 0) != -1) return -1.0;
  size_t lit = 0;
  std::vector<uint8_t> row(size_t(W) * 4);
  for (int y = 0; y < H; ++y) {
    if (!c->readFrameBuffer(&lock, 0, y, W * lock.bytesPerPixel, row.data())) continue;
    for (int x = 0; x < W; ++x) {
      uint32_t p = 0;
      std::memcpy(&p, &row[size_t(x) * lock.bytesPerPixel], size_t(lock.bytesPerPixel));
      lit += (GXPixelToColor(&format, p) & 0xFFFFFF) != 0;
    }
  }
  c->unlockFrameBuffer(&lock);
  return 100.0 * double(lit) / double(size_t(W) * H);
}

struct Run {
  double fps = 0.0;
  double covered = 0.0;
  bool started = false;
};

Run DrawOn(int api, const Mesh& m, int frames) {
  Run result;
  static GXC context;
  if (!GXInit(&context, Allocate, Free, LoadFile, FreeFile, Reserved, nullptr, api, 0, W, H, 16, 16, nullptr))
    return result;
  result.started = true;
  context.vsync = 0;
  result.fps = DrawFrames(m, frames, GXFormatRGB565, [&] { result.covered = Covered(); }, [] {});
  GXShutdown(&context);
  return result;
}

// The self-test texture of the Direct3D probe, when the benchmark runs from
// the source tree (without it the probe reports a missing texture).
void ServeProbeTexture() {
  for (const char* name : {"tex1.bmp", "tex1a.bmp"}) {
    std::FILE* f = std::fopen((std::string("tests/data/gx_d3d/") + name).c_str(), "rb");
    if (!f) continue;
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    files[name] = bytes;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  files["checker.bmp"] = CheckerBMP();
  ServeProbeTexture();
  GXRegisterD3D();
  GXRegisterOpenGL();
  const Mesh sheet = MakeSheet();
  const Run d3d = DrawOn(GXApiDirect3D, sheet, frames);
  const Run gl = DrawOn(GXApiOpenGL, sheet, frames);
  if (!d3d.started) {
    std::printf("Direct3D back end: could not start\n");
    return 1;
  }
  std::printf("3000-triangle scene, %d x %d, %d frames\n", W, H, frames);
  std::printf("Direct3D back end: %8.1f frames/s (%.1f%% of the screen drawn)\n", d3d.fps, d3d.covered);
  if (gl.started) {
    std::printf("OpenGL back end:   %8.1f frames/s (%.1f%% of the screen drawn)\n", gl.fps, gl.covered);
    std::printf("ratio Direct3D / OpenGL: %.2f\n", gl.fps > 0 ? d3d.fps / gl.fps : 0.0);
  } else {
    std::printf("OpenGL back end: could not start, no ratio\n");
  }
  return 0;
}
