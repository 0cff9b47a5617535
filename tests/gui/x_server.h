// An X server of our own (Xvfb) on a free display number for tests that
// show the front end in a real window, ended by its process id; and a
// helper that runs a command to its end.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace guitest {

class XServer {
 public:
  // The screen's size as Xvfb takes it ("800x600x24": a program window
  // over the whole screen is then the front end's size).
  bool Start(const char* screen = "1600x1200x24") {
    for (int attempt = 0; attempt < 20 && pid_ <= 0; ++attempt) {
      display_ = 100 + (getpid() + attempt * 7) % 800;
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display_);
      if (std::filesystem::exists(socket)) continue;
      const std::string name = ":" + std::to_string(display_);
      char* argv[] = {const_cast<char*>("Xvfb"), const_cast<char*>(name.c_str()), const_cast<char*>("-screen"),
                      const_cast<char*>("0"), const_cast<char*>(screen), const_cast<char*>("-nolisten"),
                      const_cast<char*>("tcp"), nullptr};
      if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv, environ) != 0) return false;
      // Ready when its socket appears; a generous deadline for a busy machine.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return pid_ > 0 && std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display_));
  }
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string Name() const { return ":" + std::to_string(display_); }

 private:
  pid_t pid_ = -1;
  int display_ = 0;
};

// Runs the program with its arguments (found on PATH) and waits for it to
// end; its exit status, or -1 when it could not be started.
inline int RunToEnd(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace guitest
