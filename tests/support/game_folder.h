// The generated game folder in the picture tests: its archives' resource
// pattern, and a GX file loader that serves the test's own files first and
// then the mounted archives (textures and models).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "tests/support/gx_device_fixture.h"

namespace gametest {

inline void* LoadGameFile(int32_t* size, const char* name) {
  if (void* f = gxtest::LoadFile(size, name)) return f;
  int32_t n = 0;
  void* data = LoadResource(name, &n, nullptr, 0);
  if (!data) return nullptr;
  void* copy = std::malloc(size_t(n) + 1);
  std::memcpy(copy, data, size_t(n));
  FreeBlock(data);
  *size = n;
  return copy;
}

// "C:\folder\pattern" in the resource manager's form.
inline std::string GameFolderPattern(const char* folder, const char* pattern) {
  std::string s = std::string("C:") + folder + "/" + pattern;
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

}  // namespace gametest
