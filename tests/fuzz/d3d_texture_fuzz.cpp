// GX texture and font loading on the Direct3D back end (its BMP loader,
// system surfaces, mip chains, palettes and video copies).
#include "gx/d3d/GXD3D.h"
#include "platform/ddraw/ddraw.h"
#include "tests/fuzz/gx_texture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GXC* context = [] {
    GXSetReportHook(fuzzgx::Silent);
    dd::ResetDrivers();
    GXRegisterD3D();
    return fuzzgx::Start(GXApiDirect3D);
  }();
  fuzzgx::LoadTextureAndFont(context, data, size);
  return 0;
}
