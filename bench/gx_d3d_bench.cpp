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
#include <map>
#include <string>
#include <vector>

#include "gx/GX.h"
#include "gx/d3d/GXD3D.h"
#include "gx/opengl/GXOpenGL.h"

namespace {

const int W = 800, H = 600;
const int kColumns = 50, kRows = 30;  // 50 x 30 quads: 3,000 triangles

std::map<std::string, std::vector<uint8_t>> files;

void* Allocate(uint32_t size) { return std::calloc(1, size ? size : 1); }
void Free(void* p) { std::free(p); }
void* LoadFile(int32_t* size, const char* name) {
  auto it = files.find(name);
  if (it == files.end()) return nullptr;
  void* copy = std::malloc(it->second.size());
  std::memcpy(copy, it->second.data(), it->second.size());
  *size = int32_t(it->second.size());
  return copy;
}
void FreeFile(void* p) { std::free(p); }
void Reserved() {}

struct Mesh {
  std::vector<K7DVertex> vertices;
  std::vector<int16_t> indices;
};

// A rippled sheet 5 units in front of the eye, facing it.
Mesh MakeSheet() {
  Mesh m;
  for (int r = 0; r <= kRows; ++r)
    for (int c = 0; c <= kColumns; ++c) {
      const float x = -3.0f + 6.0f * float(c) / kColumns, y = -2.0f + 4.0f * float(r) / kRows;
      const float z = 5.0f + 0.3f * std::sin(2.0f * x) * std::cos(2.0f * y);
      const float dzdx = 0.6f * std::cos(2.0f * x) * std::cos(2.0f * y);
      const float dzdy = -0.6f * std::sin(2.0f * x) * std::sin(2.0f * y);
      float n[3] = {-dzdx, -dzdy, -1.0f};
      const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      m.vertices.push_back(K7DVertex{x, y, z, 1.0f, n[0] / l, n[1] / l, n[2] / l, 0.0f, float(c) / 10.0f,
                                     float(r) / 10.0f});
    }
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      const int16_t a = int16_t(r * (kColumns + 1) + c), b = int16_t(a + 1), d = int16_t(a + kColumns + 1),
                    e = int16_t(d + 1);
      for (int16_t i : {a, d, b, b, d, e}) m.indices.push_back(i);
    }
  return m;
}

std::vector<uint8_t> CheckerBMP() {
  std::vector<uint8_t> px(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) px[size_t(y * 64 + x)] = uint8_t(((x / 8) + (y / 8)) & 1);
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

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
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
    GXPushTextureByName("checker", GXFormatRGB565, 0);
    GXDrawMesh(m.vertices.data(), int(m.vertices.size()), m.indices.data(), int(m.indices.size()), nullptr, 1);
    GXPopTexture();
    GXEndScene();
    if (f == frames - 1) result.covered = Covered();
    GXEndFrame();
  }
  result.fps = frames / Seconds(start);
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
