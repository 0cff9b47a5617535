// Memory services a GX context is started with in the back-end tests: the
// allocator, and a file loader that serves the files a test puts in Files()
// by name (a missing name fails as a missing file would).
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace gxtest {

inline std::map<std::string, std::vector<uint8_t>>& Files() {
  static std::map<std::string, std::vector<uint8_t>> files;
  return files;
}

inline void* Allocate(uint32_t size) { return std::calloc(1, size ? size : 1); }
inline void Free(void* p) { std::free(p); }
inline void* LoadFile(int32_t* size, const char* name) {
  auto it = Files().find(name ? name : "");
  if (it == Files().end()) return nullptr;
  void* copy = std::malloc(it->second.size() + 1);
  if (!copy) return nullptr;
  if (!it->second.empty()) std::memcpy(copy, it->second.data(), it->second.size());
  *size = int32_t(it->second.size());
  return copy;
}
inline void FreeFile(void* p) { std::free(p); }
inline void Reserved() {}

}  // namespace gxtest
