// Feeds one input to the museum's contents reader.
#include <cstddef>
#include <cstdint>

#include "gui/rooms/museum_documents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto entries = ParseToc(reinterpret_cast<const char*>(data), size);
  size_t items = 0;
  for (const TocEntry& e : entries) {
    if (!e.section && e.id != int32_t(items)) __builtin_trap();  // items are numbered in order
    if (!e.section) ++items;
  }
  return 0;
}
