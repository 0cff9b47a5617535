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
#include <map>
#include <string>
#include <vector>

#include "gx/GX.h"
#include "gx/glide/GXGlide.h"
#include "gx/null/GXNullBackEnd.h"
#include "platform/win/files.h"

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

// A rippled sheet 5 units in front of the eye, facing it (the scene of the
// OpenGL back end's benchmark).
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

std::vector<uint8_t> CheckerPixels() {
  std::vector<uint8_t> px(64 * 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) px[size_t(y * 64 + x)] = uint8_t(((x / 8) + (y / 8)) & 1);
  return px;
}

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

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double Draw(GXC* c, const Mesh& m, int frames, double* covered) {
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
    GXPushTextureByName("checker", GXFormatARGB8888, 0);
    GXDrawMesh(m.vertices.data(), int(m.vertices.size()), m.indices.data(), int(m.indices.size()), nullptr, 1);
    GXPopTexture();
    GXEndScene();
    if (f == frames - 1 && covered) *covered = Covered(c);
    GXEndFrame();
  }
  return frames / Seconds(start);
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
