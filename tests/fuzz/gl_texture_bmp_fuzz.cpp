// The OpenGL back end's BMP texture loader over arbitrary bytes: the first
// byte picks how the rest splits into a colour file and an alpha companion.
// A load either fails or gives a texture whose every level can be written
// whole through lockTexture (the address sanitizer checks the buffer).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gx/GX.h"
#include "gx/null/GXNullBackEnd.h"
#include "gx/opengl/GXOpenGL.h"

static void Silent(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 << 20) return 0;
  GXSetReportHook(Silent);
  static GXC* context = [] {
    GXC* c = static_cast<GXC*>(std::calloc(1, sizeof(GXC)));
    GXNullReset();
    GXNullInitContext(c);
    return c;
  }();
  GXCurrent = context;
  GXResetReportCount();

  const size_t rest = size - 1;
  const size_t split = data[0] == 0 ? rest : rest * data[0] / 256;
  const GXFileData colour{data + 1, int32_t(split)};
  const GXFileData alpha{split < rest ? data + 1 + split : nullptr, int32_t(rest - split)};
  GXImage image{};
  GXTexture* t = GXLoadTextureBMPGL("fuzz", &image, GXFormatARGB8888, 0, 2, colour, alpha);
  if (t) {
    if (t->levels < 1 || t->levels > 10) std::abort();
    for (int level = t->levels; level >= 1; --level) {
      GXImage lock{};
      const int result = GXLockTextureGL(&lock, t, 2, level);
      if (result == -1) {
        std::memset(lock.pixels, 0x5A, size_t(lock.pitch) * size_t(lock.height));
        GXUnlockTextureGL(t, level);
      } else if (t->mipmapped || level == t->levels) {
        std::abort();  // a level the texture has must lock
      }
    }
    if (image.alpha)
      for (size_t i = 0; i < size_t(image.width) * size_t(image.height); ++i) (void)image.alpha[i];
    GXFreeTextureGL(t);
    context->free(t);
  }
  GXSetReportHook(nullptr);
  return 0;
}
