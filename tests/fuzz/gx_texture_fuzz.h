// One input through GX's texture and font loading on a started back end:
// byte 0 splits the rest into a colour file and its alpha companion, byte 1
// picks the format class and the load flags. The texture is loaded from
// the files (through the back end's BMP loader), every level it has is
// locked and written whole, it is made resident and bound; the colour file
// is also loaded as a font. Everything is freed again.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>


#include "gx/GX.h"
#include "tests/support/gx_device_fixture.h"

namespace fuzzgx {

inline void Silent(const char*) {}

// Files come from gxtest::Files(); unlike the test loader this one serves
// an empty file too (as one of no bytes), without copying from no data.
inline void* LoadFile(int32_t* size, const char* name) {
  auto it = gxtest::Files().find(name ? name : "");
  if (it == gxtest::Files().end()) return nullptr;
  void* copy = std::malloc(it->second.size() + 1);
  if (!it->second.empty()) std::memcpy(copy, it->second.data(), it->second.size());
  *size = int32_t(it->second.size());
  return copy;
}

// Starts a context on a registered back end.
inline GXC* Start(int api) {
  static GXC c{};
  if (GXInit(&c, gxtest::Allocate, gxtest::Free, LoadFile, gxtest::FreeFile, gxtest::Reserved, nullptr, api, 0, 640, 480, 16, 16, nullptr) != 1)
    std::abort();
  return &c;
}

inline void LoadTextureAndFont(GXC* context, const uint8_t* data, size_t size) {
  if (size < 2 || size > (1 << 20)) return;
  GXCurrent = context;
  GXSetReportHook(Silent);
  GXResetReportCount();
  const size_t rest = size - 2;
  const size_t split = data[0] == 0 ? rest : rest * data[0] / 256;
  static const int kClasses[] = {GXFormatRGB565, GXFormatPal8, GXFormatARGB4444, GXFormatARGB1555,
                                 GXFormatARGB8888, GXFormatRGB555, GXFormatARGB8332, GXFormatPal4};
  const int formatClass = kClasses[data[1] & 7];
  const int flags = (data[1] & 0x08 ? 0x100 : 0) | (data[1] & 0x10 ? 0x3 : 0);
  auto& files = gxtest::Files();
  files.clear();
  files["fuzz.bmp"].assign(data + 2, data + 2 + split);
  if (split < rest) files["fuzza.bmp"].assign(data + 2 + split, data + size);
  files["fuzzfont.bmp"].assign(data + 2, data + 2 + split);

  // A failed load gives the context's null texture.
  GXTexture* t = GXLoadTexture("fuzz", formatClass, flags);
  if (t && t != &context->nullTexture) {
    if (t->levels < 1 || t->levels > 12) std::abort();
    for (int level = t->levels; level >= 1; --level) {
      GXImage lock{};
      if (context->lockTexture(&lock, t, 1, level) == -1) {
        if (lock.pixels && lock.pitch > 0 && lock.height > 0)
          std::memset(lock.pixels, 0x5A, size_t(lock.pitch) * size_t(lock.height));
        context->unlockTexture(t, level);
      }
    }
    GXPushTexture(t);
    GXUpdateTextureResidency(1);
    GXPopTexture();
  }
  auto font = std::make_unique<GXFont>();
  std::memset(font.get(), 0, sizeof(GXFont));
  if (GXLoadFont(font.get(), "fuzzfont", 1.0f, 0.0f, formatClass, 0) == -1) {
    for (const GXGlyph& g : font->glyphs)
      if (g.width < 0 || g.x < 0 || g.y < 0) std::abort();
  }
  GXFreeAllTextures();
  files.clear();
  GXSetReportHook(nullptr);
}

}  // namespace fuzzgx
