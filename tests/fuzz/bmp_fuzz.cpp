// BMP reader, the blit into a texture level and the font cell finder over
// arbitrary bytes: a file either is refused or reads as an image whose rows
// all lie inside the buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gx/GX.h"

static void Silent(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  static GXC* context = [] {
    GXC* c = static_cast<GXC*>(std::calloc(1, sizeof(GXC)));
    c->texelOffset = 0.5f;
    c->colourKey = 0x00FF00FF;
    return c;
  }();
  GXCurrent = context;
  GXSetReportHook(Silent);
  GXResetReportCount();

  GXImage image;
  if (GXReadBMP(&image, data, int32_t(size)) == GXBMPOk) {
    const uint8_t* end = data + size;
    if (image.width <= 0 || image.height <= 0 || image.pitch < image.width) std::abort();
    if (image.pixels < data || image.pixels + size_t(image.pitch) * size_t(image.height) > end) std::abort();
    // Every pixel is readable, and a blit into a 5-6-5 level stays inside it.
    uint32_t sum = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) sum += GXImageGetPixel(&image, x, y);
    std::vector<uint8_t> level(32 * 32 * 2);
    GXImage dest{};
    dest.pixels = level.data();
    dest.width = dest.height = 32;
    dest.pitch = 64;
    GXStandardFormat(&dest.format, GXFormatRGB565);
    std::vector<uint8_t> alpha(size_t(image.width) * size_t(image.height), uint8_t(sum));
    image.alpha = alpha.data();
    GXBlitImage(&dest, 0, 0, &image, 0, 0, 32, 32);
    GXAlphaPaletteToGrey(alpha.data(), int(alpha.size()), image.palette);
  }
  auto font = std::make_unique<GXFont>();
  std::memset(font.get(), 0, sizeof(GXFont));
  int result = GXReadFontCells(font.get(), data, int32_t(size));
  if (result != -1 && result != 1) std::abort();
  for (const GXGlyph& g : font->glyphs)
    if (g.width < 0 || g.x < 0 || g.y < 0) std::abort();
  GXSetReportHook(nullptr);
  GXCurrent = nullptr;
  return 0;
}
