// Shared set-up of the Glide back-end tests: the board library built with
// the program (its path comes from the build), boards configured through the
// environment, the library's call record, and a GX context started on the
// back end with files served from memory.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gx/GXContext.h"
#include "gx/glide/GXGlide.h"
#include "gx/null/GXNullBackEnd.h"
#include "tests/support/gx_device_fixture.h"

namespace glidetest {

using gxtest::Allocate;
using gxtest::Files;
using gxtest::Free;
using gxtest::FreeFile;
using gxtest::LoadFile;
using gxtest::Reserved;

// Loads the board library afresh with these boards ("type:fbMB:units:unitMB
// [:sli]", comma-separated) from `library` (the built one by default), and
// makes the back end GX's only registered driver.
inline void Boards(const char* boards, const char* library = VHGLIDE_LIBRARY_PATH) {
  setenv("VARNHOLD_GLIDE_BOARDS", boards, 1);
  setenv("VARNHOLD_GLIDE_LIBRARY", library, 1);
  for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
  GXGlideStartup();
  GXRegisterGlide();
  GXResetDeviceTable();
}

// The library's call record, reached through a handle of its own.
struct Trace {
  void* handle = dlopen(VHGLIDE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  void (*start)() = reinterpret_cast<void (*)()>(dlsym(handle, "vhGlideTraceStart"));
  void (*stop)() = reinterpret_cast<void (*)()>(dlsym(handle, "vhGlideTraceStop"));
  const char* (*text)() = reinterpret_cast<const char* (*)()>(dlsym(handle, "vhGlideTraceText"));
  ~Trace() {
    if (stop) stop();
    if (handle) dlclose(handle);
  }
  void Start() { start(); }
  // The calls since Start, one per entry.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    std::istringstream in(text());
    for (std::string line; std::getline(in, line);) calls.push_back(line);
    return calls;
  }
  // The calls whose names begin with `prefix`.
  std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : Calls())
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }
};

// Starts a context on the Glide device (board `device`) at width x height.
inline int StartGlide(GXC* c, int width = 640, int height = 480, int device = 0) {
  if (Files().find("k7font.bmp") == Files().end()) Files()["k7font.bmp"] = GXNullFontBMP();
  return GXInit(c, Allocate, Free, LoadFile, FreeFile, Reserved, nullptr, GXApiGlide, device, width, height, 16, 16,
                nullptr);
}

// A transformed vertex.
inline GXVertex V(float x, float y, uint32_t colour, float u = 0.0f, float v = 0.0f, float rhw = 0.5f,
                  uint32_t specular = 0) {
  return GXVertex{x, y, 0.5f, rhw, colour, specular, u, v};
}

}  // namespace glidetest
