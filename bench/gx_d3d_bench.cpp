// Frames per second of one scene of 3,000 textured, lit triangles at
// 800 x 600 drawn through GX on the Direct3D back end (its device draws with
// OpenGL), the same scene on the OpenGL back end, and the ratio of the two.
//
// The Direct3D device clamps texture coordinates where OpenGL wraps them, so
// the sheet's coordinates stay within 0..1 and both draw the same picture;
// the last frames of the two are compared and the share of pixels showing a
// different part of it is printed. The back ends alternate in rounds; the ratio is the
// median with the spread of the rounds.
//
//   gx_d3d_bench [frames [rounds]]    (default 1000 frames a back end a round, 5 rounds)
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
#include "bench/rounds.h"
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

// The back buffer as 0x00RRGGBB pixels, through the back end's own
// frame-buffer lock.
std::vector<uint32_t> Picture() {
  GXC* c = GXCurrent;
  GXFrameBufferLock lock{};
  GXPixelFormat format{};
  std::vector<uint32_t> out;
  if (c->lockFrameBuffer(&lock, &format, 1, 0) != -1) return out;
  out.assign(size_t(W) * H, 0);
  std::vector<uint8_t> row(size_t(W) * 4);
  for (int y = 0; y < H; ++y) {
    if (!c->readFrameBuffer(&lock, 0, y, W * lock.bytesPerPixel, row.data())) continue;
    for (int x = 0; x < W; ++x) {
      uint32_t p = 0;
      std::memcpy(&p, &row[size_t(x) * lock.bytesPerPixel], size_t(lock.bytesPerPixel));
      out[size_t(y) * W + x] = GXPixelToColor(&format, p) & 0xFFFFFF;
    }
  }
  c->unlockFrameBuffer(&lock);
  return out;
}

// Share of the picture's pixels that are not black: a check that the scene
// is really drawn.
double Covered(const std::vector<uint32_t>& p) {
  if (p.empty()) return -1.0;
  return 100.0 * double(std::count_if(p.begin(), p.end(), [](uint32_t c) { return c != 0; })) / double(p.size());
}

// Share of pixels that show a different part of the picture: black (not
// drawn), an orange square or a blue one. The back ends shade the squares a
// little differently, so colours are compared by class, not by value.
double Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.empty() || a.size() != b.size()) return -1.0;
  auto kind = [](uint32_t c) { return c == 0 ? 0 : ((c >> 16) & 255) > (c & 255) ? 1 : 2; };
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += kind(a[i]) != kind(b[i]);
  return 100.0 * double(n) / double(a.size());
}

struct Run {
  double fps = 0.0;
  std::vector<uint32_t> picture;
  bool started = false;
};

Run DrawOn(int api, const Mesh& m, int frames) {
  Run result;
  static GXC context;
  if (!GXInit(&context, Allocate, Free, LoadFile, FreeFile, Reserved, nullptr, api, 0, W, H, 16, 16, nullptr))
    return result;
  result.started = true;
  context.vsync = 0;
  result.fps = DrawFrames(m, frames, GXFormatRGB565, [&] { result.picture = Picture(); }, [] {});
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
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  files["checker.bmp"] = CheckerBMP();
  ServeProbeTexture();
  GXRegisterD3D();
  GXRegisterOpenGL();
  // Texture coordinates within 0..1: clamping and wrapping agree.
  const Mesh sheet = MakeSheet(1.0f);
  Run d3d = DrawOn(GXApiDirect3D, sheet, 20), gl = DrawOn(GXApiOpenGL, sheet, 20);  // warm-up
  if (!d3d.started) {
    std::printf("Direct3D back end: could not start\n");
    return 1;
  }
  if (!gl.started) {
    std::printf("OpenGL back end: could not start, no ratio\n");
    return 1;
  }
  std::printf("3000-triangle scene, %d x %d, %d rounds of %d frames a back end, alternating\n", W, H, rounds, frames);
  bench_rounds::Rounds r;
  r.Run(
      rounds,
      [&] {
        d3d = DrawOn(GXApiDirect3D, sheet, frames);
        return d3d.fps;
      },
      [&] {
        gl = DrawOn(GXApiOpenGL, sheet, frames);
        return gl.fps;
      });
  std::printf("Direct3D back end: %8.1f frames/s median (%.1f%% of the screen drawn)\n", bench_rounds::Median(r.a),
              Covered(d3d.picture));
  std::printf("OpenGL back end:   %8.1f frames/s median (%.1f%% of the screen drawn)\n", bench_rounds::Median(r.b),
              Covered(gl.picture));
  std::printf("pictures differ in %.2f%% of the pixels\n", Differing(d3d.picture, gl.picture));
  r.PrintRatio("Direct3D / OpenGL");
  return 0;
}
