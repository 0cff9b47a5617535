// Frames per second of whole flight frames, simulation and drawing timed
// apart: the sample dogfight and the generated 100-aircraft stress mission
// (data/missions/stress.mis of the game folder, see tools/gamefolder/
// stressgen.cpp), flown from the game folder with the program's own start of
// a flight, at 800 x 600 on each of the three back ends.
//
// Each mission runs from its start, its frames alternating: one with the
// clock read only between frames, for the frame rates of the early frames,
// the late ones (formations close as the mission goes on) and the median
// frame; then one with the simulation share (from the frame's start to the
// start of its drawing: motion, ground, thinking, hits, triggers, events)
// and the drawing share (scene, texts, present) timed apart, and the
// triangles the objects hand to the back end counted. The stress mission
// runs once more with the fixed-point view held above the aircraft so that
// every one of them is in the picture and near enough to be drawn: it flies
// on untimed until the two sides have closed to that, then its frames run
// through their merge ("drawn" then counts every aircraft, with the few
// ground objects in the picture). The frames run at a fixed step of 1/30 s
// and unpaced.
//
// Beside OpenGL runs the ceiling (bench/ceiling.h): a minimal GL program
// drawing the triangles, fill, texture sizes and blended share counted from
// OpenGL's timed frames of the case, just after OpenGL's run in even rounds
// and just before it in odd ones; OpenGL's mean frame rate over the
// ceiling's is printed per case as the median with the spread of the rounds.
//
// Each case runs in rounds, the back ends taking turns in an order that
// changes from round to round; the ratios of Direct3D and Glide to OpenGL
// (late and steady frame rates, the same frames on each) are the medians
// over the rounds with the lowest and highest beside them. OpenGL runs
// twice a round: as the program runs it, every mesh through GX's
// processor-side stages ("OpenGL"), and with static meshes drawn from copies
// on the device ("GL device", VARNHOLD_DEVICE_MESHES=1); the ratio of the two
// is printed the same way.
//
//   flight_frame_bench [frames [rounds [back ends [cases]]]]
//     (default 300 frames a mission a back end, 3 rounds; back ends: any of
//     "opengl", "direct3d", "glide", "gldevice" joined by commas, all four when
//     not given or "all"; OpenGL always runs, the ratios need it; cases: any
//     of "dogfight", "stress", "inview" joined by commas, all three when not
//     given)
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
#include "bench/ceiling.h"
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
#include "platform/d3d/screen_raster.h"
#include "platform/ddraw/ddraw.h"
#include "platform/win/library.h"
#include "scene/frame/scene_frame.h"
#include "scene/views.h"
#include "scene/views/views.h"
#include "scene/world/terrain.h"

using Clock = std::chrono::steady_clock;

namespace {

// OpenGL: as the program draws by default, every mesh through GX's
// processor-side stages; OpenGLDevice: static meshes from copies on the device.
enum BackEnd { OpenGL, Direct3D, Glide, OpenGLDevice, BackEndCount };
const char* Name(BackEnd b) {
  return b == OpenGL ? "OpenGL" : b == Direct3D ? "Direct3D" : b == Glide ? "Glide" : "GL device";
}
int Api(BackEnd b) {
  return b == OpenGL || b == OpenGLDevice ? GXApiOpenGL : b == Direct3D ? GXApiDirect3D : GXApiGlide;
}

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

// Triangles handed to the back end outside the terrain pass (the objects,
// with the sky and the texts), counted in the timed frames only: what the
// "drawn" objects really put on the screen.
void (*BackEndTriangles)(const GXVertex*, int, const int16_t*, int) = nullptr;
void (*TerrainPass)() = nullptr;
bool InTerrainPass = false;
uint64_t ObjectTriangles = 0;

void CountTriangles(const GXVertex* vertices, int vertexCount, const int16_t* indices, int indexCount) {
  if (!InTerrainPass && indices) ObjectTriangles += uint64_t(std::max(indexCount, 0) / 3);
  BackEndTriangles(vertices, vertexCount, indices, indexCount);
}

void MarkedTerrainPass() {
  InTerrainPass = true;
  TerrainPass();
  InTerrainPass = false;
}

constexpr float kFrameStep = 1.0f / 30.0f;

void FixedStep() {
  FrameTime = kFrameStep;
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
  if (b == OpenGL || b == OpenGLDevice) GXRegisterOpenGL();
  GXSetDeviceMeshes(b == OpenGLDevice ? 1 : 0);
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
  double early = 0, late = 0, steady = 0, mean = 0;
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
  r.mean = rate(0, n);
  std::vector<double> sorted = seconds;
  std::sort(sorted.begin(), sorted.end());
  r.steady = sorted.empty() || sorted[n / 2] <= 0 ? 0.0 : 1.0 / sorted[n / 2];
  return r;
}

// How near every aircraft must be to the camera for the frames of the
// every-aircraft case. An aircraft's smallest model is drawn while the
// sphere around it (13.8 m for a fighter outside the cockpit) spans more
// than about 4.5 pixels either side of its centre, less than 2.3 km away at
// 800 x 600 whatever the field of view (scene/frame/frame_setup.cpp,
// SceneSelectLod and ChooseLodForSize); farther, it is counted as drawn but
// puts no triangle on the screen. So the picture holds every aircraft drawn
// only while they all fit in about 2.4 km across: in the stress mission,
// the seconds around the merge of the two sides.
constexpr float kAllInViewFrom = 2200.0f;

// Holds the fixed-point view (the camera the mission triggers set on a
// point of the world) still over the aircraft so that every one of them is
// in the picture, as near as the picture allows. Pulling the track camera
// back behind the player does not do that: the player leads a flight at the
// edge of the grid, and a camera far enough back to frame the grid from
// there leaves its far side beyond the 6 km within which aircraft are drawn.
// The fixed-point view looks at the centre of the box around the aircraft:
// for each of a few orientations its distance is the least that keeps every
// aircraft inside the view (with a margin), and the orientation whose
// farthest aircraft is nearest wins (from above, the grid's long side
// across the picture). The view turns and backs away a little each frame;
// the orbit state is set so that the frame's own step lands on the chosen
// camera. Nothing the program draws is changed. Returns the distance from
// the camera to the farthest aircraft.
float ViewEveryAircraft() {
  std::vector<Vector3> at;
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) at.push_back({e->position[0], e->position[1], e->position[2]});
  if (at.empty()) return 0;
  Vector3 lo = at[0], hi = at[0];
  for (const Vector3& a : at) {
    lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
    hi = {std::max(hi.x, a.x), std::max(hi.y, a.y), std::max(hi.z, a.z)};
  }
  const Vector3 centre{0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), 0.5f * (lo.z + hi.z)};
  ViewRecord& v = ViewRecords[0];
  // Half the view's height and width as tangents (vertical field of view,
  // 4:3 picture), a little inside the border.
  const float tanV = 0.97f * std::tan(0.5f * v.fov * 0.017453292f), tanH = tanV * 4.0f / 3.0f;
  struct Choice {
    float farthest = 1e30f, distance = 0, pitch = 0, yaw = 0;
  } best;
  for (float pitch : {-0.8f, -1.0f, -1.2f, -1.4f, -1.5f, -1.56f})
    for (int y = 0; y < 8; ++y) {
      const float yaw = float(y) * 0.78539816f;
      // The view's forward direction for these angles, as the fixed-point
      // view computes it, and the picture's right and up axes (no roll).
      Matrix4 m = IdentityMatrix();
      RotateMatrixYXZ(&m, -pitch, 0, yaw);
      Vector3 f{0, 0, 1};
      TransformPoint(&f, m);
      if (f.y > -0.3f) continue;  // looking down on the aircraft
      const float rn = std::sqrt(f.x * f.x + f.z * f.z);
      const Vector3 r{f.z / rn, 0, -f.x / rn};
      const Vector3 u{f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x};
      // Camera = centre - D f: an aircraft at p (from the centre) is in
      // view when |p.r| <= tanH (p.f + D) and |p.u| <= tanV (p.f + D).
      float distance = 50.0f;
      for (const Vector3& a : at) {
        const Vector3 p{a.x - centre.x, a.y - centre.y, a.z - centre.z};
        const float along = p.x * f.x + p.y * f.y + p.z * f.z;
        const float across = std::fabs(p.x * r.x + p.z * r.z), up = std::fabs(p.x * u.x + p.y * u.y + p.z * u.z);
        distance = std::max({distance, across / tanH - along, up / tanV - along});
      }
      const Vector3 camera{centre.x - distance * f.x, centre.y - distance * f.y, centre.z - distance * f.z};
      float farthest = 0;
      for (const Vector3& a : at) {
        const float dx = a.x - camera.x, dy = a.y - camera.y, dz = a.z - camera.z;
        farthest = std::max(farthest, std::sqrt(dx * dx + dy * dy + dz * dz));
      }
      if (farthest < best.farthest) best = {farthest, distance, pitch, yaw};
    }
  if (v.mode != ViewFixedPoint) {
    const float point[3] = {centre.x, centre.y, centre.z};
    SetFixedPointView(1e6f, point);
  }
  v.fixedPoint[0] = centre.x, v.fixedPoint[1] = centre.y, v.fixedPoint[2] = centre.z;
  v.timer = 1e6f;
  // The frame's step turns the view by 1.57 rad/s and backs it away by
  // 0.75 of its distance a second.
  OrbitPitch = best.pitch;
  OrbitYaw = WrapAngle(best.yaw + 1.57079f * kFrameStep);
  CameraDistance = best.distance / (0.75f * kFrameStep + 1.0f);
  return best.farthest;
}

// One mission on one back end: 0 when it could not be flown. With allInView
// the camera sees every aircraft (ViewEveryAircraft). The untimed figures go
// to `figures`.
// `counts` (when given) gathers the work the timed frames hand the back
// end, for the ceiling.
int Measure(BackEnd b, const char* mission, int frames, bool allInView, RunFigures* figures,
            ceiling::SceneCounts* counts = nullptr) {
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
  // The buffer OpenGL really draws into, once: a drawable larger than the
  // picture costs a larger clear and a stretch at every swap.
  static bool sizeShown = false;
  if (GXGLState* s = Api(b) == GXApiOpenGL ? GXGetGLState() : nullptr; s && s->window && !sizeShown) {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(s->window), &ww, &wh);
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(s->window), &dw, &dh);
    std::printf("OpenGL window %d x %d, drawable %d x %d, picture %d x %d\n", ww, wh, dw, dh, GXCurrent->screenWidth,
                GXCurrent->screenHeight);
    sizeShown = true;
  }
  SeedRandom(7);
  if (!StartMissionFlight()) {
    EndFlight();
    return 0;
  }
  // Watched from behind the player, so that the flights around it are in
  // the picture; with allInView from above them all.
  SetTrackView();
  AppActive = 1;
  TimeFactor = 1.0f;
  FlightFrameSlots = {};
  FlightFrameSlots.measure = FixedStep;
  for (int f = 0; f < 10; ++f) {  // textures loaded, caches warm
    if (allInView) ViewEveryAircraft();
    FlightFrame();
  }
  // With every aircraft in view the mission first flies on, untimed, until
  // the two sides have closed so far that every aircraft stands within
  // kAllInViewFrom of the camera that frames them all; the measured frames
  // end where they have spread beyond it again, after the merge.
  if (allInView)
    for (int f = 0; f < 3600 && ViewEveryAircraft() > kAllInViewFrom; ++f) FlightFrame();
  // Untimed and timed frames alternate, so that both figures describe the
  // same stretch of the flight: the untimed ones have no clock inside them
  // (only between frames), the timed ones time the simulation and drawing
  // steps apart (two clock reads inside the frame) and count the objects'
  // triangles.
  std::vector<double> seconds;
  seconds.reserve(frames);
  // On OpenGL, the triangle draws sent to the driver in the untimed frames.
  GXGLState* glState = Api(b) == GXApiOpenGL ? GXGetGLState() : nullptr;
  // On Glide, the draws the board library sent to its driver.
  int (*glideDraws)() = Api(b) == GXApiGlide && GXGlide.handle
                            ? reinterpret_cast<int (*)()>(WinGetProcAddress(GXGlide.handle, "vhGlideDrawCount"))
                            : nullptr;
  uint64_t meshesOnDevice = 0, meshesDeclined = 0;
  GXMeshCountsGL(&meshesOnDevice, &meshesDeclined);
  uint64_t draws = 0;
  int drawnMin = 1 << 30, drawnMax = 0;
  float farthest = 0;
  SimulationSeconds = DrawingSeconds = 0;
  ObjectTriangles = 0;
  BackEndTriangles = GXCurrent ? GXCurrent->drawTriangles : nullptr;
  TerrainPass = SceneHooks.drawTerrain;
  int measured = 0;
  for (; measured < frames; ++measured) {
    if (allInView) {
      const float now = ViewEveryAircraft();
      if (now > kAllInViewFrom) break;
      farthest = std::max(farthest, now);
    }
    // Draws the back end made: OpenGL's stream, the Direct3D stand-in's, the
    // board library's.
    auto drawCount = [&] {
      return glState ? glState->drawCalls : glideDraws ? uint64_t(glideDraws()) : uint64_t(sr::DrawCalls());
    };
    const uint64_t drawsBefore = drawCount();
    const auto t0 = Clock::now();
    FlightFrame();
    seconds.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
    draws += drawCount() - drawsBefore;
    drawnMin = std::min(drawnMin, static_cast<int>(ObjectsDrawn));
    drawnMax = std::max(drawnMax, static_cast<int>(ObjectsDrawn));
    // The timed twin of this frame.
    if (allInView) farthest = std::max(farthest, ViewEveryAircraft());
    FlightFrameSlots.step = HearStep;
    if (BackEndTriangles) GXCurrent->drawTriangles = CountTriangles;
    if (TerrainPass) SceneHooks.drawTerrain = MarkedTerrainPass;
    if (counts && GXCurrent) ceiling::Start(counts);
    FlightFrame();
    if (counts) {
      ceiling::Stop();
      counts->frames += 1;
    }
    FlightFrameSlots.step = nullptr;
    if (BackEndTriangles && GXCurrent) GXCurrent->drawTriangles = BackEndTriangles;
    if (TerrainPass) SceneHooks.drawTerrain = TerrainPass;
  }
  if (seconds.empty()) {
    std::printf("%-9s %-14s the aircraft never came near enough together\n", Name(b), mission);
    FlightFrameSlots = {};
    EndFlight();
    return 0;
  }
  const RunFigures untimed = Figures(seconds);
  *figures = untimed;
  const double n = double(measured);
  std::printf("%-9s %-14s %8d %8.1f %8.1f %8.1f %10.2f %10.2f %5d..%-5d\n", Name(b),
              allInView ? (std::string(mission) + " all").c_str() : mission, aircraft, untimed.early,
              untimed.late, untimed.steady, 1000 * SimulationSeconds / n, 1000 * DrawingSeconds / n,
              drawnMin, drawnMax);
  // Static meshes drawn from the device never pass the back end's triangle
  // slot: there the figure counts the rest only.
  std::printf("%-9s %-14s %.0f object triangles a frame%s", "", "", double(ObjectTriangles) / n,
              b == OpenGLDevice ? " outside the static meshes" : "");
  if (b == Direct3D || b == Glide) std::printf(", %.0f triangle draws a frame in all", double(draws) / n);
  if (glState) {
    uint64_t onDevice = 0, declined = 0;
    GXMeshCountsGL(&onDevice, &declined);
    std::printf(", %.0f triangle draws a frame in all", double(draws) / n);
    if (b == OpenGLDevice)
      std::printf(", %.0f static meshes a frame from the device, %.0f left to GX", double(onDevice - meshesOnDevice) / (2 * n),
                  double(declined - meshesDeclined) / (2 * n));
  }
  if (allInView) std::printf("; %d frames, the farthest aircraft %.0f m from the camera", measured, farthest);
  std::printf("\n");
  FlightFrameSlots = {};
  EndFlight();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  bool wanted[BackEndCount] = {true, true, true, true};
  if (argc > 3 && std::string(argv[3]) != "all") {
    const std::string list = std::string(",") + argv[3] + ",";
    const char* keys[BackEndCount] = {",opengl,", ",direct3d,", ",glide,", ",gldevice,"};
    for (int b = 0; b < BackEndCount; ++b) wanted[b] = b == OpenGL || list.find(keys[b]) != std::string::npos;
  }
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
              "no clock inside a frame; sim and draw ms, and object triangles (outside the terrain pass), from\n"
              "as many frames between them with the steps timed; drawn: the fewest and most objects a frame\n"
              "drew (\"all\": from the fixed-point view over every aircraft, once the two sides have closed)\n");
  std::printf("%-9s %-14s %8s %8s %8s %8s %10s %10s %11s\n", "back end", "mission", "aircraft", "early", "late",
              "steady", "sim ms", "draw ms", "drawn");
  struct Case {
    const char* mission;
    bool allInView;
  } const cases[] = {{"dogfight.mis", false}, {"stress.mis", false}, {"stress.mis", true}};
  bool caseWanted[3] = {true, true, true};
  if (argc > 4) {
    const std::string list = std::string(",") + argv[4] + ",";
    const char* keys[3] = {",dogfight,", ",stress,", ",inview,"};
    for (int c = 0; c < 3; ++c) caseWanted[c] = list.find(keys[c]) != std::string::npos;
  }
  const BackEnd order[BackEndCount] = {OpenGL, Direct3D, Glide, OpenGLDevice};
  // figures[case][back end][round]
  std::vector<std::vector<std::vector<RunFigures>>> figures(3, std::vector<std::vector<RunFigures>>(BackEndCount));
  // The ceiling beside OpenGL, case by case: the work of the case's last
  // OpenGL run, drawn just after it in even rounds and just before the next
  // one in odd rounds. ceilingRatio[case]: OpenGL's mean frame rate over the
  // ceiling's, round by round.
  ceiling::Work work[3];
  std::vector<double> ceilingFps[3], ceilingRatio[3];
  const int ceilingFrames = std::max(frames, 100);
  for (int round = 0; round < rounds; ++round)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < BackEndCount && caseWanted[c]; ++k) {
        const BackEnd b = order[(k + round) % BackEndCount];
        if (!wanted[b]) continue;
        const char* label = cases[c].allInView ? "stress all" : cases[c].mission;
        double before = 0;
        if (b == OpenGL && round % 2 == 1 && work[c].triangles > 0) before = ceiling::Ceiling(work[c], ceilingFrames);
        RunFigures f;
        ceiling::SceneCounts counts;
        if (!Measure(b, cases[c].mission, frames, cases[c].allInView, &f, b == OpenGL ? &counts : nullptr)) continue;
        figures[size_t(c)][size_t(b)].push_back(f);
        if (b != OpenGL) continue;
        work[c] = ceiling::PerFrame(counts);
        ceiling::Print(label, work[c]);
        const double fps = round % 2 == 1 ? before : ceiling::Ceiling(work[c], ceilingFrames);
        std::printf("ceiling %-14s %.1f fps (OpenGL's mean %.1f)\n", label, fps, f.mean);
        if (fps > 0) {
          ceilingFps[c].push_back(fps);
          ceilingRatio[c].push_back(f.mean / fps);
        }
      }
  std::printf("OpenGL's mean frame rate over the ceiling's for the same work, over %d rounds: median (lowest .. "
              "highest), with the ceiling's frame rates\n",
              rounds);
  for (int c = 0; c < 3; ++c) {
    if (ceilingRatio[c].empty()) continue;
    const auto& r = ceilingRatio[c];
    const auto& fps = ceilingFps[c];
    std::printf("OpenGL / ceiling %-14s %6.3f  (%.3f .. %.3f); ceiling %.1f fps (%.1f .. %.1f)\n",
                cases[c].allInView ? "stress all" : cases[c].mission, bench_rounds::Median(r),
                *std::min_element(r.begin(), r.end()), *std::max_element(r.begin(), r.end()),
                bench_rounds::Median(fps), *std::min_element(fps.begin(), fps.end()),
                *std::max_element(fps.begin(), fps.end()));
  }
  std::printf("ratios to OpenGL over %d rounds: median (lowest .. highest)\n", rounds);
  for (int c = 0; c < 3; ++c)
    for (BackEnd b : {Direct3D, Glide, OpenGLDevice}) {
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
