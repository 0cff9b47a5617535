// Frames per second of whole flight frames, simulation and drawing timed
// apart: the sample dogfight and the generated 100-aircraft stress mission
// (data/missions/stress.mis of the game folder, see tools/gamefolder/
// stressgen.cpp), flown from the game folder with the program's own start of
// a flight, at 800 x 600 on each of the three back ends.
//
// Each mission runs twice from its start: once with the clock read only
// between frames, for the frame rates of the early frames, the late ones
// (formations close as the mission goes on) and the median frame; then with
// the simulation share (from the frame's start to the start of its drawing:
// motion, ground, thinking, hits, triggers, events) and the drawing share
// (scene, texts, present) timed apart. The stress mission runs once more
// with the camera pulled back until every aircraft is in the picture. The
// frames run at a fixed step of 1/30 s and unpaced.
//
// Each case runs in rounds, the back ends taking turns in an order that
// changes from round to round; the ratios of Direct3D and Glide to OpenGL
// (late and steady frame rates, the same frames on each) are the medians
// over the rounds with the lowest and highest beside them.
//
//   flight_frame_bench [frames [rounds]]    (default 300 frames a mission a back end, 3 rounds)
//
// Build it in the release preset; it runs headless (SDL_VIDEODRIVER=
// offscreen, software GL through llvmpipe) and needs the `game` target.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "bench/rounds.h"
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

// Per-frame figures of one run: the frame rate over the first and the last
// third of the frames (formations close as the mission goes on, and a
// closed formation costs far more to draw) and the median frame.
struct RunFigures {
  double early = 0, late = 0, steady = 0;
};

RunFigures Figures(const std::vector<double>& seconds) {
  RunFigures r;
  const size_t n = seconds.size(), third = std::max<size_t>(1, n / 3);
  auto rate = [&](size_t from, size_t to) {
    double t = 0;
    for (size_t i = from; i < to; ++i) t += seconds[i];
    return t > 0 ? static_cast<double>(to - from) / t : 0.0;
  };
  r.early = rate(0, third);
  r.late = rate(n - third, n);
  std::vector<double> sorted = seconds;
  std::sort(sorted.begin(), sorted.end());
  r.steady = sorted.empty() || sorted[n / 2] <= 0 ? 0.0 : 1.0 / sorted[n / 2];
  return r;
}

// Pulls the track camera back until every aircraft of the mission is in
// the picture: the distance that fits the sphere around them all in the
// view, with a margin.
void ViewEveryAircraft() {
  if (!PlayerEntity) return;
  float radius = 0;
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) {
    float d2 = 0;
    for (int k = 0; k < 3; ++k) d2 += (e->position[k] - PlayerEntity->position[k]) * (e->position[k] - PlayerEntity->position[k]);
    radius = std::max(radius, std::sqrt(d2));
  }
  CameraDistance = 1.3f * (radius / std::tan(0.5f * 0.8f) + radius);
}

// One mission on one back end: 0 when it could not be flown. With allInView
// the camera is pulled back to see every aircraft. The untimed figures go
// to `figures`.
int Measure(BackEnd b, const char* mission, int frames, bool allInView, RunFigures* figures) {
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
  if (allInView) ViewEveryAircraft();
  for (int f = 0; f < 10; ++f) FlightFrame();  // textures loaded, caches warm
  // The frames without a clock inside them: only between frames.
  std::vector<double> seconds;
  seconds.reserve(frames);
  int drawnMin = 1 << 30, drawnMax = 0;
  for (int f = 0; f < frames; ++f) {
    if (allInView) ViewEveryAircraft();
    const auto t0 = Clock::now();
    FlightFrame();
    seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    drawnMin = std::min(drawnMin, static_cast<int>(ObjectsDrawn));
    drawnMax = std::max(drawnMax, static_cast<int>(ObjectsDrawn));
  }
  const RunFigures untimed = Figures(seconds);
  *figures = untimed;
  // As many frames again with the simulation and drawing steps timed
  // apart (two clock reads inside each frame).
  FlightFrameSlots.step = HearStep;
  SimulationSeconds = DrawingSeconds = 0;
  for (int f = 0; f < frames; ++f) {
    if (allInView) ViewEveryAircraft();
    FlightFrame();
  }
  std::printf("%-9s %-14s %8d %8.1f %8.1f %8.1f %10.2f %10.2f %5d..%-5d\n", Name(b),
              allInView ? (std::string(mission) + " all").c_str() : mission, aircraft, untimed.early,
              untimed.late, untimed.steady, 1000 * SimulationSeconds / frames, 1000 * DrawingSeconds / frames,
              drawnMin, drawnMax);
  FlightFrameSlots = {};
  EndFlight();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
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
  std::printf("fps over the first third (early), the last third (late) and of the median frame (steady), with\n"
              "no clock inside a frame; sim and draw ms from as many frames again with the steps timed;\n"
              "drawn: the fewest and most objects a frame drew (\"all\": the camera sees every aircraft)\n");
  std::printf("%-9s %-14s %8s %8s %8s %8s %10s %10s %11s\n", "back end", "mission", "aircraft", "early", "late",
              "steady", "sim ms", "draw ms", "drawn");
  struct Case {
    const char* mission;
    bool allInView;
  } const cases[] = {{"dogfight.mis", false}, {"stress.mis", false}, {"stress.mis", true}};
  const BackEnd order[3] = {OpenGL, Direct3D, Glide};
  // figures[case][back end][round]
  std::vector<std::vector<std::vector<RunFigures>>> figures(3, std::vector<std::vector<RunFigures>>(3));
  for (int round = 0; round < rounds; ++round)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) {
        const BackEnd b = order[(k + round) % 3];
        RunFigures f;
        if (Measure(b, cases[c].mission, frames, cases[c].allInView, &f)) figures[size_t(c)][size_t(b)].push_back(f);
      }
  std::printf("ratios to OpenGL over %d rounds: median (lowest .. highest)\n", rounds);
  for (int c = 0; c < 3; ++c)
    for (BackEnd b : {Direct3D, Glide}) {
      const auto& mine = figures[size_t(c)][size_t(b)];
      const auto& gl = figures[size_t(c)][size_t(OpenGL)];
      if (mine.size() != gl.size() || mine.empty()) continue;
      for (bool late : {true, false}) {
        std::vector<double> ratios;
        for (size_t r = 0; r < mine.size(); ++r) {
          const double ours = late ? mine[r].late : mine[r].steady, theirs = late ? gl[r].late : gl[r].steady;
          ratios.push_back(theirs > 0 ? ours / theirs : 0.0);
        }
        std::printf("%-9s / OpenGL %-14s %-6s %6.3f  (%.3f .. %.3f)\n", Name(b),
                    cases[c].allInView ? (std::string(cases[c].mission) + " all").c_str() : cases[c].mission,
                    late ? "late" : "steady", bench_rounds::Median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
      }
    }
  // Each back end's steady rate with every aircraft in view against the
  // dogfight's four aircraft, round by round.
  for (BackEnd b : order) {
    const auto& dogfight = figures[0][size_t(b)];
    const auto& all = figures[2][size_t(b)];
    if (dogfight.size() != all.size() || all.empty()) continue;
    std::vector<double> ratios;
    for (size_t r = 0; r < all.size(); ++r)
      ratios.push_back(dogfight[r].steady > 0 ? all[r].steady / dogfight[r].steady : 0.0);
    std::printf("%-9s steady fps, every aircraft in view / dogfight: %.3f  (%.3f .. %.3f)\n", Name(b),
                bench_rounds::Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
  }
  UnmountAllResources();
  ShutdownMemoryPools();
  return 0;
}
