// tex1gen: the test texture of the Direct3D back end's capability self-tests,
// tex1.bmp, and its alpha plane tex1a.bmp, into the folder given.
//
// 64 x 64 texels, 8-bit palettised, in texture coordinates (u right, v down):
//   top half:    u < 0.5 the key colour (magenta, alpha 0), u >= 0.5 white
//   bottom half: u < 0.25 blue, 0.25 <= u < 0.45 the key colour, u >= 0.45 black
// Everything that is not the key colour is opaque. The self-tests read these
// regions back at fixed screen points, so a capable device passes them all.
#include <cstdio>
#include <string>

#include "tools/texgen/bmp8.h"

namespace {

constexpr int kSize = 64;
enum : uint8_t { kBlack, kWhite, kBlue, kKey };

uint8_t Texel(int x, int y) {
  const double u = (x + 0.5) / kSize;
  if (y < kSize / 2) return u < 0.5 ? kKey : kWhite;
  if (u < 0.25) return kBlue;
  if (u < 0.45) return kKey;
  return kBlack;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  gen::Image8 colour(kSize, kSize), alpha(kSize, kSize);
  colour.palette[kBlack] = 0x000000;
  colour.palette[kWhite] = 0xFFFFFF;
  colour.palette[kBlue] = 0x0000FF;
  colour.palette[kKey] = 0xFF00FF;
  for (int i = 0; i < 256; ++i) alpha.palette[size_t(i)] = uint32_t(i) * 0x010101u;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      colour.at(x, y) = Texel(x, y);
      alpha.at(x, y) = Texel(x, y) == kKey ? 0 : 255;
    }
  return gen::WriteBMP8(folder + "/tex1.bmp", colour) && gen::WriteBMP8(folder + "/tex1a.bmp", alpha) ? 0 : 1;
}
