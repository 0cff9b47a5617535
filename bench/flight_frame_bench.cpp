// Frames per second of whole flight frames, simulation and drawing timed
// apart: the sample dogfight and the generated 100-aircraft stress mission
// (data/missions/stress.mis of the game folder, see tools/gamefolder/
// stressgen.cpp), flown from the game folder with the program's own start of
// a flight, at 800 x 600 on each of the three back ends.
//
// The simulation share runs from the frame's start to the start of its
// drawing (motion, ground, thinking, hits, triggers, events); the drawing
// share from there to the end of the frame (scene, texts, present). The
// frames run at a fixed step of 1/30 s and unpaced.
//
//   flight_frame_bench [frames]    (default 300 frames a mission a back end)
//
// Build it in the release preset; it runs headless (SDL_VIDEODRIVER=
// offscreen, software GL through llvmpipe) and needs the `game` target.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/display.h"
#include "core/base/memory_pools.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/resources/resource_manager.h"
#include "core/text/settings.h"
#include "core/world/entity_registry.h"
#include "gx/GXContext.h"
#include "gx/d3d/GXD3D.h"
#include "gx/glide/GXGlide.h"
#include "gx/opengl/GXOpenGL.h"
#include "missions/mission_reader.h"
#include "missions/session/session.h"
#include "missions/triggers/triggers.h"
#include "objects/types/object_types.h"
#include "platform/ddraw/ddraw.h"
#include "scene/frame/scene_frame.h"
#include "scene/views.h"
#include "scene/views/views.h"
#include "scene/world/terrain.h"

using Clock = std::chrono::steady_clock;

namespace {

enum BackEnd { OpenGL, Direct3D, Glide };
const char* Name(BackEnd b) { return b == OpenGL ? "OpenGL" : b == Direct3D ? "Direct3D" : "Glide"; }
int Api(BackEnd b) { return b == OpenGL ? GXApiOpenGL : b == Direct3D ? GXApiDirect3D : GXApiGlide; }

// The frame's clock: the frame's start, the drawing's start, its end.
Clock::time_point FrameStart, DrawStart;
double SimulationSeconds = 0, DrawingSeconds = 0;

void HearStep(const char* name) {
  const auto now = Clock::now();
  if (!std::strcmp(name, "MeasureFrameTime")) FrameStart = now;
  if (!std::strcmp(name, "DrawScene")) {
    DrawStart = now;
    SimulationSeconds += std::chrono::duration<double>(now - FrameStart).count();
  }
  // The last step: the audio after the present.
  if (!std::strcmp(name, "AudioTick")) DrawingSeconds += std::chrono::duration<double>(now - DrawStart).count();
}

void FixedStep() {
  FrameTime = 1.0f / 30.0f;
  FrameStep = FrameTime * TimeFactor;
  GameTime += FrameStep;
}

std::string GamePath(const char* relative) {
  std::string s = std::string("C:") + VARNHOLD_GAME_DIR + "/" + relative;
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

void RegisterOnly(BackEnd b) {
  for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
  if (b == OpenGL) GXRegisterOpenGL();
  if (b == Direct3D) {
    dd::ResetDrivers();
    GXRegisterD3D();
  }
  if (b == Glide) {
    setenv("VARNHOLD_GLIDE_BOARDS", "0:4:1:2", 0);
    setenv("VARNHOLD_GLIDE_LIBRARY", VHGLIDE_LIBRARY_PATH, 0);
    GXGlideStartup();
    GXRegisterGlide();
  }
  GXResetDeviceTable();
}

// One mission on one back end: 0 when it could not be flown.
int Measure(BackEnd b, const char* mission, int frames) {
  SetSettingsDefaults();
  Settings.API = Api(b);
  Settings.Device = 0;
  Settings.Width = 800;
  Settings.Height = 600;
  Settings.ColorDepth = 16;
  Settings.ZBufferDepth = 16;
  Settings.ObjectDetail = Settings.TerrainDetail = Settings.EffectDetail = 4;
  RegisterOnly(b);
  if (!SetUpSession()) return 0;
  ResetMissionTables();
  const std::string path = std::string("data\\missions\\") + mission;
  if (!ReadMissionFile(path.c_str())) {
    std::printf("%-9s %-10s the mission cannot be read\n", Name(b), mission);
    TearDownSession();
    return 0;
  }
  int aircraft = 0;
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) ++aircraft;
  if (!StartDisplay()) {
    std::printf("%-9s %-10s no device\n", Name(b), mission);
    EndFlight();
    return 0;
  }
  SeedRandom(7);
  if (!StartMissionFlight()) {
    EndFlight();
    return 0;
  }
  // Watched from behind the player, so that the flights around it are in the picture.
  SetTrackView();
  AppActive = 1;
  TimeFactor = 1.0f;
  FlightFrameSlots = {};
  FlightFrameSlots.measure = FixedStep;
  FlightFrameSlots.step = HearStep;
  for (int f = 0; f < 10; ++f) FlightFrame();  // textures loaded, caches warm
  SimulationSeconds = DrawingSeconds = 0;
  const auto t0 = Clock::now();
  for (int f = 0; f < frames; ++f) FlightFrame();
  const double total = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("%-9s %-14s %8d %9.1f %10.2f %10.2f %8d\n", Name(b), mission, aircraft, frames / total,
              1000 * SimulationSeconds / frames, 1000 * DrawingSeconds / frames, ObjectsDrawn);
  FlightFrameSlots = {};
  EndFlight();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
  if (!InitMemoryPools()) return 1;
  InstallTerrainServices();
  InstallFlightServices();
  InstallSessionServices();
  InstallTriggerServices();
  InstallDisplayDeviceLister();
  InstallObjectTypes();
  // The missions are read from the game folder, as the program reads them.
  std::filesystem::current_path(VARNHOLD_GAME_DIR);
  if (MountResources(GamePath("*.sqi").c_str()) <= 0) {
    std::printf("the game folder %s is missing: build the `game` target\n", VARNHOLD_GAME_DIR);
    return 1;
  }
  std::printf("Flight frames at 800 x 600, %d frames a mission at a fixed 1/30 s step, unpaced\n", frames);
  std::printf("%-9s %-14s %8s %9s %10s %10s %8s\n", "back end", "mission", "aircraft", "fps", "sim ms", "draw ms",
              "drawn");
  for (BackEnd b : {OpenGL, Direct3D, Glide})
    for (const char* mission : {"dogfight.mis", "stress.mis"}) Measure(b, mission, frames);
  UnmountAllResources();
  ShutdownMemoryPools();
  return 0;
}
