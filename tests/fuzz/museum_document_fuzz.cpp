// Feeds one input to the museum's document reader and lays out every page
// with a font of fixed-width characters.
#include <cstddef>
#include <cstdint>

#include "gui/rooms/museum_documents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const DocDocument d = ParseDocument(reinterpret_cast<const char*>(data), size);
  DocMeasure m;
  m.width = [](int32_t, const std::string& t) { return int32_t(t.size()) * 6; };
  m.advance = [](int32_t font) { return font == DocFontCaption ? 15 : 18; };
  for (size_t p = 0; p < d.pages.size(); ++p) {
    const DocPageRecord& r = d.pages[p];
    if (r.start > d.text.size() || r.start + size_t(r.length) > d.text.size()) __builtin_trap();
    for (const DocTextRun& run : DocLayoutPage(d, int32_t(p), m))
      if (run.font < 0 || run.font > DocFontCaption) __builtin_trap();
  }
  return 0;
}
