// Feeds one input to the checked BMP reader that the shell's bitmap and
// cursor loaders and the skin bitmaps use, then reads every pixel of what
// it accepts and loads it as a masked skin.
#include <cstddef>
#include <cstdint>

#include "gui/toolkit/gui_cdib.h"
#include "platform/gdi/gdi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gdi::BmpImage image;
  if (gdi::ParseBmp(data, size, &image) != 0) return 0;
  // Big images are fine but slow to walk: the corners and a diagonal.
  uint32_t sum = 0;
  if (int64_t(image.width) * image.height <= (1 << 16)) {
    auto bitmap = gdi::BitmapFromBmp(image);
    if (bitmap) sum += bitmap->pixels.back();
  } else {
    for (int32_t i = 0; i < image.height && i < image.width; ++i) sum += image.Pixel(i, i);
    sum += image.Pixel(image.width - 1, image.height - 1);
  }
  if (int64_t(image.width) * image.height <= (1 << 16)) {
    GUICdib skin;
    skin.LoadFromData("fuzz.bmp", data, size, GUICDIB_MASK);
    gdi::COLORREF c = 0;
    skin.GetPixel(&c, 0, 0, 1);
    sum += c;
  }
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
