// Feeds one input to the region-file reader of the skin bitmaps and looks
// up the frame and bar parts in what it read.
#include <cstddef>
#include <cstdint>

#include "gui/toolkit/gui_cdib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GUICdib skin;
  GUIParseRegions(data, size, &skin.regions);
  gdi::Rect r{};
  int found = 0;
  for (const auto& row : GUIFrameParts)
    for (const char* name : row) found += skin.FindRegion(name, &r);
  gdi::Rect inner{0, 0, 100, 100};
  skin.FrameInnerRect(&inner, 1);
  skin.BarInnerRect(&inner, 0);
  found += skin.SelectionRegion(0) != nullptr;
  return found < 0;
}
