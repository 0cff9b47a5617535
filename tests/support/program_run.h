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
