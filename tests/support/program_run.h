// Runs a shell command line (the built program, as a player or a script
// would start it) and collects what it wrote to both streams.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct RunResult {
  int status = -1;  // exit code, -1 when the run did not end by itself
  std::string output;
};

inline RunResult RunCommand(const std::string& command) {
  RunResult run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A program started in the background with both streams going to a file:
// the test waits on what the program writes (its trace steps), never on a
// guessed time, and stops it with a signal.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

class BackgroundRun {
 public:
  // `command` runs under /bin/sh with its output going to `outputPath`; a
  // command that ends in "exec program" makes the pid the program's.
  BackgroundRun(const std::string& command, const std::string& outputPath) : output_(outputPath) {
    pid_ = fork();
    if (pid_ < 0) status_ = -1;
    if (pid_ == 0) {
      const std::string line = "exec >'" + outputPath + "' 2>&1; " + command;
      execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~BackgroundRun() {
    if (pid_ > 0 && status_ == kRunning) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  std::string Output() const {
    std::ifstream in(output_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // True once the output holds `text`; false when the program ended first or
  // the deadline passed.
  bool WaitForOutput(const std::string& text, std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
      if (Output().find(text) != std::string::npos) return true;
      if (Ended()) return Output().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void Signal(int number) {
    if (pid_ > 0 && status_ == kRunning) kill(pid_, number);
  }
  // The exit code once the program ended by itself within the deadline; -1
  // when it was killed by a signal or still ran (it is then killed).
  int Wait(std::chrono::seconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!Ended() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!Ended()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      status_ = -1;
    }
    return status_;
  }

 private:
  static constexpr int kRunning = -2;
  bool Ended() {
    if (pid_ <= 0) return true;
    if (status_ != kRunning) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }
  std::string output_;
  pid_t pid_ = -1;
  int status_ = kRunning;
};
