// The input as an archive file: it is mounted, and every item the index then
// holds (the archive itself and its members) is loaded both ways: by
// LoadResource and by a ResourceHandle, converted and as stored. Whatever
// loads lies inside its buffer; a handle's BMP bits lie inside its data.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "tests/fuzz/temp_folder.h"

namespace {

void Quiet(const char*) {}

uint32_t Touch(const void* data, int32_t size) {
  const auto* d = static_cast<const uint8_t*>(data);
  uint32_t sum = 0;
  if (size > 0) sum = d[0] + d[size - 1];
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = (InitMemoryPools(), SetResourceMessageHandler(Quiet), true);
  (void)started;
  if (size > (1 << 20)) return 0;
  auto folder = fuzzfiles::Fresh("resource_load");
  fuzzfiles::Write(folder / "input.sqs", data, size);
  MountResources((fuzzfiles::WinPath(folder) + "\\*.sqs").c_str());

  std::vector<std::string> names;
  ResourceQuery query{};
  std::strcpy(query.name, "*");
  for (ResourceItem* item = FindResourceItem(&query); item && names.size() < 64; item = FindResourceItem(&query))
    names.emplace_back(item->name);
  volatile uint32_t sink = 0;
  for (const std::string& name : names) {
    for (int convert = 0; convert < 2; ++convert) {
      int32_t loadedSize = -1;
      void* loaded = LoadResource(name.c_str(), &loadedSize, nullptr, convert);
      if (loaded) {
        sink = sink + Touch(loaded, loadedSize);
        FreeBlock(loaded);
      } else if (loadedSize != 0) {
        std::abort();
      }
      ResourceHandle handle;
      if (handle.Open(nullptr, name.c_str(), convert)) {
        if (!handle.data && handle.size) std::abort();
        sink = sink + Touch(handle.data, handle.size);
        const uint8_t* pixels = nullptr;
        int32_t pixelBytes = 0;
        if (handle.GetBmpBits(&pixels, &pixelBytes)) {
          const auto* begin = static_cast<const uint8_t*>(handle.data);
          if (pixels < begin || pixels + pixelBytes > begin + handle.size) std::abort();
          sink = sink + Touch(pixels, pixelBytes);
        }
      }
    }
  }
  UnmountAllResources();
  return 0;
}
