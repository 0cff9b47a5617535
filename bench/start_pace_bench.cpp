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
//    the process (VmHWM) from its start to the end of the stretch.
//
//   start_pace_bench [starts [seconds [flights]]]
//       (default 5 starts a back end, 20 s, 1 paced flight a back end; with
//       more, the back ends take turns and each flight's figures are shown
//       with the median and the range of each back end's)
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
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/rounds.h"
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
  Run(const fs::path& bin, const std::vector<std::string>& environment, const char* argument) {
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
      if (chdir(bin.c_str()) != 0) _exit(127);
      for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
      execl("./varnhold", "varnhold", argument, static_cast<char*>(nullptr));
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

// The flight held to 60 frames a second for `frames` frames after the
// first: the program closes itself after them (its run limit); the frame
// rate and the processor time are taken from its first frame to the start
// of its shut-down.
Paced PacedFlight(const fs::path& root, int frames) {
  Paced p;
  // Main-loop passes: the flight's start, its first frame, then `frames` more.
  Run run(root / "bin",
          Environment({"VARNHOLD_FRAME_CAP=60", "VARNHOLD_EXIT_AFTER_FRAMES=" + std::to_string(frames + 2)}),
          "-Mdogfight");
  if (!run.WaitFor("FirstFlightFrame", std::chrono::seconds(120))) return p;
  const auto t0 = Clock::now();
  const double cpu0 = ProcessCpuSeconds(run.Pid());
  if (!run.WaitFor("SaveSettings", std::chrono::seconds(frames / 10 + 120))) return p;
  const double cpu1 = ProcessCpuSeconds(run.Pid());
  p.peakMegabytes = PeakResidentMegabytes(run.Pid());
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  run.Stop();
  if (cpu0 < 0 || cpu1 < 0 || wall <= 0) return p;
  p.fps = frames / wall;
  p.cores = (cpu1 - cpu0) / wall;
  return p;
}

std::string Load() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

}  // namespace

int main(int argc, char** argv) {
  const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  const int flights = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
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
  std::printf("paced: held to 60 frames a second, %d s of flight after the first frame; processor time of the\n"
              "whole process over that stretch in cores (1.0: one core busy all the time), and the process's\n"
              "peak resident memory from its start to the end of the stretch\n",
              seconds);
  std::vector<std::vector<Paced>> flown(std::size(kBackEnds));
  for (int round = 0; round < flights; ++round)
    for (size_t i = 0; i < std::size(kBackEnds); ++i) {
      const Paced p = PacedFlight(roots[i], 60 * seconds);
      flown[i].push_back(p);
      if (p.fps < 0) {
        std::printf("  %-9s the flight did not run to its end\n", kBackEnds[i].name);
        continue;
      }
      std::printf("  %-9s %6.1f frames/s  %5.2f cores  %6.0f MB peak\n", kBackEnds[i].name, p.fps, p.cores,
                  p.peakMegabytes);
    }
  if (flights > 1) {
    std::printf("each back end over its %d flights: median (lowest .. highest)\n", flights);
    for (size_t i = 0; i < std::size(kBackEnds); ++i) {
      std::vector<double> fps, cores, peak;
      for (const Paced& p : flown[i])
        if (p.fps >= 0) fps.push_back(p.fps), cores.push_back(p.cores), peak.push_back(p.peakMegabytes);
      if (fps.empty()) continue;
      auto line = [](const std::vector<double>& v, const char* format) {
        char text[64];
        std::snprintf(text, sizeof text, format, bench_rounds::Median(v), *std::min_element(v.begin(), v.end()),
                      *std::max_element(v.begin(), v.end()));
        return std::string(text);
      };
      std::printf("  %-9s %s  %s  %s\n", kBackEnds[i].name, line(fps, "%.1f (%.1f .. %.1f) frames/s").c_str(),
                  line(cores, "%.2f (%.2f .. %.2f) cores").c_str(), line(peak, "%.0f (%.0f .. %.0f) MB peak").c_str());
    }
  }
  std::printf("load average after: %s\n", Load().c_str());
  std::error_code ec;
  fs::remove_all(base, ec);
  return 0;
}
