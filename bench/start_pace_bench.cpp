// The real program, started as a player starts it, on each of the three
// back ends at 800 x 600 with the sample dogfight named on the command line:
//
//  - start: the time from just before the process is made to the line
//    "varnhold: FirstFlightFrame" of its start-up trace (the flight's first
//    frame has been presented), several starts a back end, the back ends
//    taking turns; the median with the fastest and slowest start;
//  - paced: the same dogfight held to 60 frames a second for a stretch of
//    its flight (20 s by default): the frame rate it kept and the processor
//    time of the whole process (every thread, the driver's included, from
//    /proc) over that stretch, in cores, and the peak resident memory of
//    the process (VmHWM) from its start to the end of the stretch;
//  - the paced ceiling beside it: the minimal GL program of bench/ceiling.h
//    drawing the dogfight's frame (its triangles, fill, texture sizes and
//    blended share, counted from the program's own flight on OpenGL) in a
//    process of its own, held to 60 frames a second by the program's frame
//    pacer for as many frames, its processor time taken the same way; and
//    once more in the states the program draws in ("ceiling+": mipmaps
//    filtered trilinearly, fog, the alpha test), which shows how much of
//    the gap those states make. The rounds alternate the two ceilings and
//    the three back ends (the order turned round from round to round); each
//    back end's cores over each ceiling's of the same round are printed as
//    the median with the lowest and highest round.
//
//   start_pace_bench [starts [seconds [rounds]]]
//     (default 5 starts a back end, 20 s, 3 paced rounds)
//
// The work is counted by this program run as a child (--count) from the
// OpenGL installation's bin/ (a copy of it there, as the game keeps its
// settings beside its program): the game's own start and flight
// (VarnholdMain with the back ends main registers), its frames at a fixed 1/60 s step and unpaced,
// every triangle its back end draws after the first flight frame counted.
// The ceiling runs as a child as well (--ceiling).
//
// Each back end flies in a game installation of its own in the temporary
// folder (the program and the board library in bin/, the archives and the
// missions linked beside it), with a settings file that names the back end.
// Runs headless (SDL_VIDEODRIVER=offscreen unless the environment sets a
// driver); build it in a release tree with the `game` target.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/frame_pacer.h"
#include "bench/ceiling.h"
#include "bench/rounds.h"
#include "core/base/timer.h"
#include "gx/d3d/GXD3D.h"
#include "gx/glide/GXGlide.h"
#include "gx/opengl/GXOpenGL.h"
#include "tests/support/game_install.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct BackEnd {
  const char* name;
  int api;  // the settings file's .API
};
const BackEnd kBackEnds[] = {{"OpenGL", 2}, {"Direct3D", 0}, {"Glide", 1}};

// Processor seconds of a running process, all its threads (utime + stime of
// /proc/<pid>/stat); -1 when it cannot be read.
double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  // Fields from the state (3rd): utime and stime are the 14th and 15th.
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::strtod(field.c_str(), nullptr);
  return ticks / double(sysconf(_SC_CLK_TCK));
}

// The peak resident memory of a running process in megabytes (VmHWM of
// /proc/<pid>/status); -1 when it cannot be read.
double PeakResidentMegabytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return -1;
}

// One run of the program with its start-up trace read line by line.
class Run {
 public:
  Run(const fs::path& bin, const std::vector<std::string>& environment, const char* argument)
      : Run(bin, environment, "./varnhold", {"varnhold", argument}) {}
  // `program` with its arguments (the first its name), started in `folder`.
  Run(const fs::path& folder, const std::vector<std::string>& environment, const std::string& program,
      const std::vector<std::string>& arguments) {
    int fds[2];
    if (pipe(fds) != 0) return;
    start_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 2);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 1);
      close(fds[0]);
      close(fds[1]);
      if (chdir(folder.c_str()) != 0) _exit(127);
      for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> args;
      for (const std::string& a : arguments) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(program.c_str(), args.data());
      _exit(127);
    }
    close(fds[1]);
    fd_ = fds[0];
  }
  ~Run() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (fd_ >= 0) close(fd_);
  }
  pid_t Pid() const { return pid_; }
  Clock::time_point Start() const { return start_; }

  // Reads until a trace line that is exactly "varnhold: <step>" (true), the
  // end of the output or the deadline (false).
  bool WaitFor(const char* step, std::chrono::seconds deadline) {
    const std::string want = std::string("varnhold: ") + step;
    const auto until = Clock::now() + deadline;
    for (;;) {
      for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (line == want) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0 || fd_ < 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, int(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return false;
      pending_.append(buffer, size_t(n));
    }
  }
  // Asks the program to close as a player's quit would, and waits for it.
  int Stop() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    return Wait();
  }
  // Ends the process at once, and waits for it.
  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    Wait();
  }

 private:
  int Wait() {
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string pending_;
  Clock::time_point start_;
};

std::vector<std::string> Environment(const std::vector<std::string>& more) {
  std::vector<std::string> e = {"VARNHOLD_TRACE=1"};
  if (!std::getenv("SDL_VIDEODRIVER")) e.push_back("SDL_VIDEODRIVER=offscreen");
  e.insert(e.end(), more.begin(), more.end());
  return e;
}

// Sets a key of the settings file (".Key<spaces>value" lines) to a value.
bool SetSetting(const fs::path& file, const std::string& key, const std::string& value) {
  std::ifstream in(file);
  std::string line, out;
  bool found = false;
  while (std::getline(in, line)) {
    if (line.rfind("." + key + " ", 0) == 0) {
      line = "." + key + std::string(std::max<size_t>(1, 25 - key.size() - 1), ' ') + value;
      found = true;
    }
    out += line + "\n";
  }
  in.close();
  std::ofstream(file) << out;
  return found;
}

// A game installation for one back end: 0 when the program could not write
// its settings.
bool Install(const fs::path& root, const BackEnd& b) {
  std::error_code ec;
  fs::remove_all(root, ec);
  MakeGameInstall(root, VARNHOLD_GAME_DIR, VARNHOLD_PROGRAM);
  fs::copy_file(VHGLIDE_LIBRARY_PATH, root / "bin" / fs::path(VHGLIDE_LIBRARY_PATH).filename());
  {
    // The first run writes the settings file with its defaults.
    Run first(root / "bin", Environment({"VARNHOLD_EXIT_AFTER_FRAMES=1"}), "-Mdogfight");
    first.WaitFor("End", std::chrono::seconds(120));
    first.Stop();
  }
  const fs::path settings = root / "bin" / "vrn.ini";
  return SetSetting(settings, "API", std::to_string(b.api)) && SetSetting(settings, "Width", "800") &&
         SetSetting(settings, "Height", "600") && SetSetting(settings, "Device", "0");
}

// Seconds to the first flight frame; -1 when it never came.
double StartSeconds(const fs::path& root) {
  Run run(root / "bin", Environment({}), "-Mdogfight");
  if (!run.WaitFor("FirstFlightFrame", std::chrono::seconds(120))) return -1;
  const double seconds = std::chrono::duration<double>(Clock::now() - run.Start()).count();
  run.Stop();
  return seconds;
}

struct Paced {
  double fps = -1, cores = -1, peakMegabytes = -1;
};

// The frame rate and processor time of `run` from its line `from` to its
// line `to`, `frames` frames apart, and its peak memory at `to`; then the
// process is asked to close (or, with kill, ended at once).
Paced MeasurePaced(Run& run, int frames, const char* from, const char* to, bool kill = false) {
  Paced p;
  if (!run.WaitFor(from, std::chrono::seconds(120))) return p;
  const auto t0 = Clock::now();
  const double cpu0 = ProcessCpuSeconds(run.Pid());
  if (!run.WaitFor(to, std::chrono::seconds(frames / 10 + 120))) return p;
  const double cpu1 = ProcessCpuSeconds(run.Pid());
  p.peakMegabytes = PeakResidentMegabytes(run.Pid());
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  if (kill)
    run.Kill();
  else
    run.Stop();
  if (cpu0 < 0 || cpu1 < 0 || wall <= 0) return p;
  p.fps = frames / wall;
  p.cores = (cpu1 - cpu0) / wall;
  return p;
}

// The flight held to 60 frames a second for `frames` frames after the
// first: the program closes itself after them (its run limit); the frame
// rate and the processor time are taken from its first frame to the start
// of its shut-down.
Paced PacedFlight(const fs::path& root, int frames) {
  // Main-loop passes: the flight's start, its first frame, then `frames` more.
  Run run(root / "bin",
          Environment({"VARNHOLD_FRAME_CAP=60", "VARNHOLD_SEED=7",
                       "VARNHOLD_EXIT_AFTER_FRAMES=" + std::to_string(frames + 2)}),
          "-Mdogfight");
  return MeasurePaced(run, frames, "FirstFlightFrame", "SaveSettings");
}

std::string Self() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}

// The ceiling of the counted work held to 60 frames a second for `frames`
// frames, as a process of its own (this program with --ceiling); with
// programStates in the program's texture filtering, fog and alpha test.
Paced PacedCeiling(const fs::path& workFile, int frames, bool programStates) {
  std::vector<std::string> arguments = {"start_pace_bench", "--ceiling", workFile.string(), std::to_string(frames)};
  if (programStates) arguments.push_back("program-states");
  Run run(fs::temp_directory_path(), Environment({}), Self(), arguments);
  // The ceiling waits after its last frame to be ended (SDL catches SIGTERM).
  return MeasurePaced(run, frames, "FirstFlightFrame", "End", true);
}

std::string Load() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// ---- the counting child ----

ceiling::SceneCounts gCounts;
bool gCounting = false;
// The OpenGL calls of the counted frames by name: the calls that make the
// driver finish or split its frame (reads, flushes, uploads) show here.
std::map<std::string, uint64_t> gGLCalls;
void CountGLCall(const char* name) { ++gGLCalls[name]; }

void CountStep(const char* name) {
  if (gCounting && !std::strcmp(name, "EndFrame")) ++gCounts.frames;
}

// From the first flight frame on (after its present) every triangle the
// back end draws is counted, and every frame at its end step; the count
// stops when the flight is left.
void CountTrace(const char* step) {
  std::fprintf(stderr, "varnhold: %s\n", step);
  if (!std::strcmp(step, "FirstFlightFrame") && GXCurrent && !gCounting) {
    ceiling::Start(&gCounts);
    GLTraceStart(CountGLCall);
    FlightFrameSlots.step = CountStep;
    gCounting = true;
  } else if (!std::strcmp(step, "LeaveFlightMode") && gCounting) {
    GLTraceStop();
    ceiling::Stop();
    FlightFrameSlots.step = nullptr;
    gCounting = false;
  }
}

// The work file: "triangles blended fill", then "width height triangles"
// for each texture size.
bool WriteWork(const fs::path& file, const ceiling::Work& w) {
  std::ofstream out(file);
  out.precision(17);
  out << w.triangles << " " << w.blended << " " << w.fill << "\n";
  for (const auto& [size, n] : w.textures) out << size.first << " " << size.second << " " << n << "\n";
  return bool(out);
}

bool ReadWork(const fs::path& file, ceiling::Work* w) {
  std::ifstream in(file);
  if (!(in >> w->triangles >> w->blended >> w->fill)) return false;
  for (int width, height, n; in >> width >> height >> n;) w->textures.push_back({{width, height}, n});
  return w->triangles > 0;
}

// The dogfight flown by the program's own start and flight in `bin` (the
// OpenGL installation), `frames` frames after the first at 1/60 s each;
// the counted work a frame goes to `workFile`.
int CountMain(const char* bin, int frames, const char* workFile) {
  if (chdir(bin) != 0) return 1;
  SetRunLimit(frames + 2, 0);
  SetFixedFrameTime(1.0f / 60.0f);
  SetFlightFrameCap(0);
  SetStartSeed(7);
  SetApplicationTraceHook(CountTrace);
  GXRegisterOpenGL();
  GXRegisterGlide();
  GXRegisterD3D();
  char name[] = "varnhold", mission[] = "-Mdogfight";
  char* argv[] = {name, mission, nullptr};
  VarnholdMain(2, argv);
  if (gCounting) ceiling::Stop();
  if (gCounts.frames > 0) {
    std::ofstream calls(std::string(workFile) + ".calls");
    for (const auto& [name, n] : gGLCalls) calls << name << " " << double(n) / double(gCounts.frames) << "\n";
  }
  return gCounts.frames > 0 && WriteWork(workFile, ceiling::PerFrame(gCounts)) ? 0 : 1;
}

// ---- the ceiling child ----

int gCeilingFrames = 0;
FramePacer gCeilingPacer;

// After each frame's swap, as the flight frame does after its present: the
// pacer at the game's rate. The parent reads the lines as it reads the
// program's trace; after the last frame the process waits, idle, for the
// parent to take its figures and end it.
void PaceCeilingFrame(int frame) {
  if (frame < 0) std::fprintf(stderr, "varnhold: FirstFlightFrame\n");
  gCeilingPacer.Pace(60);
  if (frame == gCeilingFrames - 1) {
    std::fprintf(stderr, "varnhold: End\n");
    for (;;) pause();
  }
}

int CeilingMain(const char* workFile, int frames, bool programStates) {
  ceiling::Work w;
  if (!ReadWork(workFile, &w) || frames <= 0) return 1;
  w.programStates = programStates;
  gCeilingFrames = frames;
  return ceiling::Ceiling(w, frames, 800, 600, PaceCeilingFrame) > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && !std::strcmp(argv[1], "--count")) return CountMain(argv[2], std::atoi(argv[3]), argv[4]);
  if ((argc == 4 || argc == 5) && !std::strcmp(argv[1], "--ceiling"))
    return CeilingMain(argv[2], std::atoi(argv[3]), argc == 5 && !std::strcmp(argv[4], "program-states"));
  const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const int frames = 60 * seconds;
  signal(SIGPIPE, SIG_IGN);
  const fs::path base = fs::temp_directory_path() / ("varnhold_start_pace_" + std::to_string(getpid()));
  std::vector<fs::path> roots;
  for (const BackEnd& b : kBackEnds) {
    roots.push_back(base / b.name);
    if (!Install(roots.back(), b)) {
      std::printf("%s: the program wrote no settings file\n", b.name);
      return 1;
    }
  }
  std::printf("The program with -Mdogfight at 800 x 600; load average %s\n", Load().c_str());
  std::printf("start: process start to the first flight frame presented, %d starts a back end taking turns\n",
              starts);
  std::vector<std::vector<double>> times(std::size(kBackEnds));
  for (int round = 0; round < starts; ++round)
    for (size_t i = 0; i < std::size(kBackEnds); ++i) times[i].push_back(StartSeconds(roots[i]));
  for (size_t i = 0; i < std::size(kBackEnds); ++i) {
    const auto& t = times[i];
    if (*std::min_element(t.begin(), t.end()) < 0) {
      std::printf("  %-9s no first flight frame\n", kBackEnds[i].name);
      continue;
    }
    std::printf("  %-9s %6.3f s median  (%.3f .. %.3f)\n", kBackEnds[i].name, bench_rounds::Median(t),
                *std::min_element(t.begin(), t.end()), *std::max_element(t.begin(), t.end()));
  }
  // The ceiling's work: the program's own OpenGL frames of the dogfight.
  const fs::path workFile = base / "work.txt";
  {
    // The counting program stands beside the OpenGL installation's program:
    // the game reads and writes its settings in its own program's folder.
    const fs::path counter = roots[0] / "bin" / "start_pace_bench";
    std::error_code copied;
    fs::copy_file(Self(), counter, fs::copy_options::overwrite_existing, copied);
    Run count(roots[0] / "bin", Environment({}), counter.string(),
              {"start_pace_bench", "--count", (roots[0] / "bin").string(), std::to_string(frames), workFile.string()});
    const bool counted = count.WaitFor("End", std::chrono::seconds(frames / 10 + 120)) && count.Stop() == 0;
    ceiling::Work w;
    if (!counted || !ReadWork(workFile, &w)) {
      std::printf("the dogfight's frames could not be counted for the ceiling\n");
      return 1;
    }
    ceiling::Print("dogfight", w);
    // The driver calls a frame of the program, most first.
    std::ifstream in(workFile.string() + ".calls");
    std::vector<std::pair<double, std::string>> calls;
    std::string name;
    for (double n; in >> name >> n;) calls.push_back({n, name});
    std::sort(calls.rbegin(), calls.rend());
    std::printf("OpenGL calls a frame of the program:");
    for (const auto& [n, call] : calls) std::printf(" %s %.1f", call.c_str(), n);
    std::printf("\n");
  }
  std::printf("paced: held to 60 frames a second, %d s of flight after the first frame; processor time of the\n"
              "whole process over that stretch in cores (1.0: one core busy all the time), and the process's\n"
              "peak resident memory from its start to the end of the stretch; the ceiling paced alike, in\n"
              "%d rounds taking turns with the back ends\n",
              seconds, rounds);
  // sides: 0 the ceiling, 1 the ceiling in the program's states, 2.. the
  // back ends; paced[side][round]
  const size_t ceilings = 2, sides = std::size(kBackEnds) + ceilings;
  auto sideName = [&](size_t side) { return side == 0 ? "ceiling" : side == 1 ? "ceiling+" : kBackEnds[side - 2].name; };
  std::vector<std::vector<Paced>> paced(sides);
  for (int round = 0; round < rounds; ++round)
    for (size_t k = 0; k < sides; ++k) {
      const size_t side = round % 2 == 0 ? k : sides - 1 - k;
      const Paced p = side < ceilings ? PacedCeiling(workFile, frames, side == 1) : PacedFlight(roots[side - 2], frames);
      const char* name = sideName(side);
      if (p.fps < 0)
        std::printf("  %-9s round %d: the run did not reach its end\n", name, round + 1);
      else
        std::printf("  %-9s round %d: %6.1f frames/s  %5.2f cores  %6.0f MB peak\n", name, round + 1, p.fps,
                    p.cores, p.peakMegabytes);
      std::fflush(stdout);
      paced[side].push_back(p);
    }
  auto spread = [](const std::vector<double>& v) {
    char text[96];
    std::snprintf(text, sizeof text, "%6.2f  (%.2f .. %.2f)", bench_rounds::Median(v),
                  *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
    return std::string(text);
  };
  std::printf("over %d rounds: median (lowest .. highest); cores over the ceiling's of the same round, and\n"
              "over those of the ceiling in the program's states (ceiling+: mipmaps filtered trilinearly, fog,\n"
              "the alpha test)\n",
              rounds);
  for (size_t side = 0; side < sides; ++side) {
    std::vector<double> fps, cores, peak, ratio[ceilings];
    for (int r = 0; r < rounds; ++r) {
      const Paced& p = paced[side][size_t(r)];
      if (p.fps < 0) continue;
      fps.push_back(p.fps), cores.push_back(p.cores), peak.push_back(p.peakMegabytes);
      for (size_t c = 0; c < ceilings; ++c) {
        const Paced& q = paced[c][size_t(r)];
        if (q.fps >= 0 && q.cores > 0) ratio[c].push_back(p.cores / q.cores);
      }
    }
    if (fps.empty()) {
      std::printf("  %-9s no complete round\n", sideName(side));
      continue;
    }
    std::printf("  %-9s frames/s %s  cores %s  MB peak %s", sideName(side), spread(fps).c_str(),
                spread(cores).c_str(), spread(peak).c_str());
    if (side == 1 && !ratio[0].empty()) std::printf("  / ceiling %s", spread(ratio[0]).c_str());
    if (side >= ceilings) {
      if (!ratio[0].empty()) std::printf("  / ceiling %s", spread(ratio[0]).c_str());
      if (!ratio[1].empty()) std::printf("  / ceiling+ %s", spread(ratio[1]).c_str());
    }
    std::printf("\n");
  }
  std::printf("load average after: %s\n", Load().c_str());
  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
