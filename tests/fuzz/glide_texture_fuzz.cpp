// GX texture and font loading on the Glide back end (its BMP loader, the
// board's texture formats and texture memory) through the board library.
#include <cstdlib>

#include "gx/glide/GXGlide.h"
#include "gx/null/GXNullBackEnd.h"
#include "tests/fuzz/gx_texture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GXC* context = [] {
    GXSetReportHook(fuzzgx::Silent);
    setenv("VARNHOLD_GLIDE_BOARDS", "0:4:1:2", 1);
    setenv("VARNHOLD_GLIDE_LIBRARY", VHGLIDE_LIBRARY_PATH, 1);
    for (int api = 0; api < 3; ++api) GXUnregisterBackEnd(api);
    GXGlideStartup();
    GXRegisterGlide();
    GXResetDeviceTable();
    gxtest::Files()["k7font.bmp"] = GXNullFontBMP();
    return fuzzgx::Start(GXApiGlide);
  }();
  fuzzgx::LoadTextureAndFont(context, data, size);
  return 0;
}
