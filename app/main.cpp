// varnhold: program entry point.
//
// Environment, for unattended runs and diagnostics (none of them is needed
// to play):
//   VARNHOLD_EXIT_AFTER_FRAMES=n   close the window after n main-loop passes
//   VARNHOLD_EXIT_AFTER_SECONDS=s  close the window after s seconds
//   VARNHOLD_EXIT_AFTER_FLIGHT_SECONDS=s  close the window once a flight has
//                                  run s seconds of game time
//   VARNHOLD_SEED=n                start the random numbers from n (0 to
//                                  65535) instead of the clock
//   VARNHOLD_TRACE=1               name each start-up and shut-down step on
//                                  the error stream
//   VARNHOLD_FRAME_CAP=n           hold flight frames to n a second instead
//                                  of the display's refresh; 0 runs unpaced
//   VARNHOLD_FIXED_STEP=s          every flight frame counts as s seconds of
//                                  game time and runs unpaced (unless
//                                  VARNHOLD_FRAME_CAP says otherwise): a
//                                  flight goes faster than real time
// A closed window ends the game through the normal shut-down, so the
// settings file and the key map are written as after a player's quit.
#include <cstdio>
#include <cstdlib>

#include "app/application.h"
#include "app/frame_pacer.h"
#include "core/base/timer.h"
#include "gx/d3d/GXD3D.h"
#include "gx/glide/GXGlide.h"
#include "gx/opengl/GXOpenGL.h"
#include "platform/win/window.h"

namespace {

int64_t ReadLimit(const char* name) {
  const char* text = std::getenv(name);
  if (!text || !text[0]) return 0;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text || *end != 0 || value <= 0) {
    std::fprintf(stderr, "varnhold: ignoring %s=\"%s\" (not a positive number)\n", name, text);
    return 0;
  }
  return static_cast<int64_t>(value);
}

void PrintStep(const char* step) { std::fprintf(stderr, "varnhold: %s\n", step); }

}  // namespace

int main(int argc, char** argv) {
  // First of all, so a signal during the device probes below already closes
  // the game through its shut-down rather than killing it.
  WinCatchTerminationSignals();
  int64_t frames = ReadLimit("VARNHOLD_EXIT_AFTER_FRAMES");
  const char* seconds = std::getenv("VARNHOLD_EXIT_AFTER_SECONDS");
  int64_t milliseconds = 0;
  if (seconds && seconds[0]) {
    char* end = nullptr;
    double value = std::strtod(seconds, &end);
    if (end != seconds && *end == 0 && value > 0)
      milliseconds = static_cast<int64_t>(value * 1000.0);
    else
      std::fprintf(stderr, "varnhold: ignoring VARNHOLD_EXIT_AFTER_SECONDS=\"%s\" (not a positive number)\n", seconds);
  }
  SetRunLimit(frames, milliseconds);
  if (const char* flight = std::getenv("VARNHOLD_EXIT_AFTER_FLIGHT_SECONDS"); flight && flight[0]) {
    char* end = nullptr;
    double value = std::strtod(flight, &end);
    if (end != flight && *end == 0 && value > 0)
      SetFlightTimeLimit(static_cast<float>(value));
    else
      std::fprintf(stderr, "varnhold: ignoring VARNHOLD_EXIT_AFTER_FLIGHT_SECONDS=\"%s\" (not a positive number)\n",
                   flight);
  }
  if (const char* seed = std::getenv("VARNHOLD_SEED"); seed && seed[0]) {
    char* end = nullptr;
    long value = std::strtol(seed, &end, 10);
    if (end != seed && *end == 0 && value >= 0 && value <= 0xFFFF)
      SetStartSeed(static_cast<int32_t>(value));
    else
      std::fprintf(stderr, "varnhold: ignoring VARNHOLD_SEED=\"%s\" (not a whole number from 0 to 65535)\n", seed);
  }
  if (const char* step = std::getenv("VARNHOLD_FIXED_STEP"); step && step[0]) {
    char* end = nullptr;
    double value = std::strtod(step, &end);
    if (end != step && *end == 0 && value > 0 && value <= 0.2) {
      SetFixedFrameTime(static_cast<float>(value));
      SetFlightFrameCap(0);
    } else {
      std::fprintf(stderr, "varnhold: ignoring VARNHOLD_FIXED_STEP=\"%s\" (not a number of seconds above 0, up to 0.2)\n", step);
    }
  }
  if (const char* cap = std::getenv("VARNHOLD_FRAME_CAP"); cap && cap[0]) {
    char* end = nullptr;
    long value = std::strtol(cap, &end, 10);
    if (end != cap && *end == 0 && value >= 0)
      SetFlightFrameCap(static_cast<int32_t>(value));
    else
      std::fprintf(stderr, "varnhold: ignoring VARNHOLD_FRAME_CAP=\"%s\" (not a whole number from 0)\n", cap);
  }
  const char* trace = std::getenv("VARNHOLD_TRACE");
  if (trace && trace[0] && trace[0] != '0') SetApplicationTraceHook(PrintStep);
  // The 3D back ends this program carries join the device list.
  GXRegisterOpenGL();
  GXRegisterGlide();  // boards of the board library beside the program, when it is there
  GXRegisterD3D();    // the display driver's 3D device
  return VarnholdMain(argc, argv);
}
