// Frames per second of the flight picture of the sample dogfight (four
// fighters) and of a 100-aircraft scene at 800 x 600, on each of the three
// back ends, and where each frame's time goes: in GX (projection, lighting,
// clipping, state), in the back end (the 29 operations of the back-end table,
// with the driver below them) and in the scene code above GX (camera, set-up,
// culling, level of detail, the model walk), with the share of the terrain
// pass (tiles, forest border, tree planting) across the three.
//
// The GX share is measured at GX's entry points, which the link wraps
// (-Wl,--wrap, see bench/CMakeLists.txt): the outermost GX call of a nest is
// timed, and the back end's time inside it is taken out again. Reading the
// clock in every call costs time of its own, so the frames are drawn twice:
// once with the timers off for the frame rate ("fps"), then with them on for
// the shares (and the frame rate they leave, "timed fps", beside it).
//
//   scene_frame_bench [frames [back ends]]
//     (default 300 frames a scene a back end; back ends: any of "opengl",
//     "direct3d", "glide" joined by commas, all three when not given)
//
// Each back end's line for the 100-aircraft scene ends with the ratio of
// its frame rate to the dogfight's (both untimed).
//
// Runs headless: SDL_VIDEODRIVER=offscreen, software GL (llvmpipe); the
// generated game folder must be built (target `game`).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gx/GX.h"
#include "gx/d3d/GXD3D.h"
#include "gx/glide/GXGlide.h"
#include "gx/null/GXNullBackEnd.h"
#include "gx/opengl/GXOpenGL.h"
#include "platform/ddraw/ddraw.h"
#include "tests/scene/sample_scene.h"

using Clock = std::chrono::steady_clock;

namespace {

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double BackEndSeconds = 0, GXSeconds = 0, TerrainSeconds = 0;
bool Timing = false;  // the wrapped calls read the clock only while set
void (*TerrainPass)() = nullptr;
// The frame set-up's terrain pass (tiles, forest border, planting), timed.
void TimedTerrainPass() {
  if (!Timing) return TerrainPass();
  const auto t0 = Clock::now();
  TerrainPass();
  TerrainSeconds += Since(t0);
}
int GXDepth = 0, BackEndDepth = 0;
GXBackEnd Original;

// One back-end operation, timed.
template <auto M>
struct Slot;
template <typename R, typename... A, R (*GXBackEnd::*M)(A...)>
struct Slot<M> {
  static R Call(A... a) {
    if (!Timing) return (Original.*M)(a...);
    struct Timer {
      Clock::time_point t0 = Clock::now();
      Timer() { ++BackEndDepth; }
      ~Timer() {
        if (--BackEndDepth == 0) BackEndSeconds += Since(t0);
      }
    } timer;
    return (Original.*M)(a...);
  }
};

void TimeBackEnd(GXC* c) {
  GXBackEnd& b = *c;
  Original = b;
#define SLOT(name) b.name = Slot<&GXBackEnd::name>::Call
  SLOT(applyState); SLOT(resolveTextureFormat); SLOT(present); SLOT(suspend); SLOT(restore); SLOT(clear);
  SLOT(beginScene); SLOT(endScene); SLOT(probeCaps); SLOT(selectRenderBuffer); SLOT(setFog); SLOT(setTexture);
  SLOT(lockTexture); SLOT(unlockTexture); SLOT(createTextureSurface); SLOT(loadTextureBMP);
  SLOT(updateTexturePalette); SLOT(setTextureColorKey); SLOT(loadVideoTexture); SLOT(unloadVideoTexture);
  SLOT(freeTexture); SLOT(drawTriangles); SLOT(drawPoints); SLOT(drawLines); SLOT(shutdown);
  SLOT(lockFrameBuffer); SLOT(unlockFrameBuffer); SLOT(writeFrameBuffer); SLOT(readFrameBuffer);
#undef SLOT
}

struct GXTimer {
  Clock::time_point t0 = Clock::now();
  GXTimer() { ++GXDepth; }
  ~GXTimer() {
    if (--GXDepth == 0) GXSeconds += Since(t0);
  }
};

enum BackEnd { OpenGL, Direct3D, Glide };
const char* Name(BackEnd b) { return b == OpenGL ? "OpenGL" : b == Direct3D ? "Direct3D" : "Glide"; }

int Start(GXC* c, BackEnd b, int w, int h) {
  for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
  if (gxtest::Files().find("k7font.bmp") == gxtest::Files().end()) gxtest::Files()["k7font.bmp"] = GXNullFontBMP();
  int api = GXApiOpenGL;
  if (b == OpenGL) GXRegisterOpenGL();
  if (b == Direct3D) {
    dd::ResetDrivers();
    GXRegisterD3D();
    api = GXApiDirect3D;
  }
  if (b == Glide) {
    setenv("VARNHOLD_GLIDE_BOARDS", "0:4:1:2", 0);
    setenv("VARNHOLD_GLIDE_LIBRARY", VHGLIDE_LIBRARY_PATH, 0);
    GXGlideStartup();
    GXRegisterGlide();
    api = GXApiGlide;
  }
  GXResetDeviceTable();
  return GXInit(c, gxtest::Allocate, gxtest::Free, samplescene::LoadGameFile, gxtest::FreeFile, gxtest::Reserved,
                nullptr, api, 0, w, h, 16, 16, nullptr);
}

}  // namespace

// The wrapped GX entry points.
#define WRAP(R, name, params, args)        \
  extern "C" R __real_##name params;       \
  extern "C" R __wrap_##name params {      \
    if (!Timing) return __real_##name args; \
    GXTimer t;                             \
    return __real_##name args;             \
  }
WRAP(void, _Z10GXDrawMeshPK9K7DVertexiPKsiPKfi, (const K7DVertex* v, int n, const int16_t* i, int m, const float* p, int c), (v, n, i, m, p, c))
WRAP(void, _Z13GXDrawLitMeshPK8GXVertexiPKsiPKfi, (const GXVertex* v, int n, const int16_t* i, int m, const float* p, int c), (v, n, i, m, p, c))
WRAP(void, _Z11GXLightMeshP8GXVertexPK9K7DVertexiPKsi, (GXVertex* o, const K7DVertex* v, int n, const int16_t* i, int m), (o, v, n, i, m))
WRAP(void, _Z12GXBeginSceneiiii, (int a, int b, int c, int d), (a, b, c, d))
WRAP(void, _Z10GXEndScenev, (), ())
WRAP(void, _Z10GXEndFramev, (), ())
WRAP(void, _Z7GXClearji, (uint32_t a, int b), (a, b))
WRAP(void, _Z13GXPerspectiveffff, (float a, float b, float c, float d), (a, b, c, d))
WRAP(void, _Z11GXSetCameraffffff, (float a, float b, float c, float d, float e, float f), (a, b, c, d, e, f))
WRAP(int, _Z10GXSetLightiPK7GXLight, (int a, const GXLight* b), (a, b))
WRAP(GXTexture*, _Z19GXPushTextureByNamePKcii, (const char* a, int b, int c), (a, b, c))
WRAP(void, _Z12GXPopTexturev, (), ())
WRAP(void, _Z12GXPushMatrixv, (), ())
WRAP(void, _Z11GXPopMatrixv, (), ())
WRAP(void, _Z11GXTranslateddd, (double a, double b, double c), (a, b, c))
WRAP(void, _Z9GXRotateXf, (float a), (a))
WRAP(void, _Z9GXRotateYf, (float a), (a))
WRAP(void, _Z9GXRotateZf, (float a), (a))
WRAP(void, _Z7GXScalefff, (float a, float b, float c), (a, b, c))
WRAP(int, _Z14GXSphereInViewPK6GXVec3f, (const GXVec3* a, float b), (a, b))
WRAP(int, _Z20GXSphereScreenExtentPfS_PK6GXVec3f, (float* a, float* b, const GXVec3* c, float d), (a, b, c, d))
WRAP(void, _Z10GXSetStateii, (int a, int b), (a, b))
WRAP(void, _Z11GXPushStatev, (), ())
WRAP(void, _Z10GXPopStatev, (), ())
WRAP(int, _Z14GXPushMaterialPK10GXMaterial, (const GXMaterial* a), (a))
WRAP(int, _Z13GXPopMaterialv, (), ())
#undef WRAP

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const std::string chosen = argc > 2 ? argv[2] : "opengl,direct3d,glide";
  const int W = 800, H = 600;
  std::printf("Flight frames at %d x %d, %d frames a scene (scene code = camera, set-up, culling, LOD, model walk)\n",
              W, H, frames);
  std::printf("(terrain %% = the terrain pass with its GX calls, a part of the other three)\n");
  std::printf("%-9s %-10s %9s %9s %8s %8s %8s %9s %8s %8s\n", "back end", "scene", "fps", "timed fps", "GX %",
              "back %", "scene %", "terrain %", "drawn", "x 4");
  for (BackEnd b : {OpenGL, Direct3D, Glide}) {
    std::string name = Name(b);
    for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (chosen.find(name) == std::string::npos) continue;
    double dogfightFps = 0;
    for (int extra : {0, 96}) {
      samplescene::Scene scene;
      if (!scene.Start(VARNHOLD_GAME_DIR)) {
        std::printf("the game folder %s is missing: build the `game` target\n", VARNHOLD_GAME_DIR);
        return 1;
      }
      Settings.Width = W;
      GXC gx{};
      if (!Start(&gx, b, W, H)) {
        std::printf("%-9s no device\n", Name(b));
        scene.Stop();
        continue;
      }
      if (!scene.Build(extra)) {
        std::printf("the sample models did not load\n");
        return 1;
      }
      ResetViewsRecords(W, H);
      SetTrackView();
      CameraPitchControl = 0.12f;
      if (extra) CameraDistance = 160;
      TimeBackEnd(&gx);
      TerrainPass = SceneHooks.drawTerrain;
      if (TerrainPass) SceneHooks.drawTerrain = TimedTerrainPass;
      ResetSceneRenderState();
      for (int f = 0; f < 10; ++f) {  // textures loaded, caches warm
        DrawFlightScene();
        GXEndFrame();
      }
      // The same frames twice: the formation flies on and back, so both
      // passes draw the same pictures.
      auto run = [&](bool timing) {
        Timing = timing;
        BackEndSeconds = GXSeconds = TerrainSeconds = 0;
        const auto t0 = Clock::now();
        for (int f = 0; f < frames; ++f) {
          for (SimEntity* a : scene.aircraft) a->position[2] += 0.5f;
          DrawFlightScene();
          GXEndFrame();
        }
        const double seconds = Since(t0);
        Timing = false;
        for (SimEntity* a : scene.aircraft) a->position[2] -= 0.5f * frames;
        return seconds;
      };
      GXGLState* glState = b == OpenGL ? GXGetGLState() : nullptr;
      const uint64_t drawsBefore = glState ? glState->drawCalls : 0;
      const double untimed = run(false);
      const double drawsPerFrame = glState ? double(glState->drawCalls - drawsBefore) / frames : 0.0;
      const double total = run(true);
      const double gxOnly = GXSeconds - BackEndSeconds;
      const double fps = frames / untimed;
      if (!extra) dogfightFps = fps;
      std::printf("%-9s %-10s %9.1f %9.1f %8.1f %8.1f %8.1f %9.1f %8d", Name(b), extra ? "100 planes" : "dogfight", fps,
                  frames / total, 100 * gxOnly / total, 100 * BackEndSeconds / total, 100 * (total - GXSeconds) / total,
                  100 * TerrainSeconds / total, ObjectsDrawn);
      std::printf(" %8s", extra && dogfightFps > 0 ? std::to_string(fps / dogfightFps).substr(0, 5).c_str() : "");
      if (glState) std::printf("  (%.0f triangle draws a frame)", drawsPerFrame);
      std::printf("\n");
      GXShutdown(&gx);
      GXCurrent = nullptr;
      ForgetModelTextures();
      scene.Stop();
    }
  }
  return 0;
}
