// Shared set-up of the OpenGL back-end tests: a GX context started on the
// OpenGL back end (headless through SDL's off-screen driver in the test
// environment), files served from memory, frame read-back and comparison
// with stored reference images.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "gx/GXContext.h"
#include "gx/null/GXNullBackEnd.h"
#include "gx/opengl/GXOpenGL.h"
#include "platform/image/image_convert.h"
#include "tests/support/gx_device_fixture.h"

namespace gltest {

using gxtest::Allocate;
using gxtest::Files;
using gxtest::Free;
using gxtest::FreeFile;
using gxtest::LoadFile;
using gxtest::Reserved;

// 5 x 7 patterns of the characters the text test draws; rows top first,
// bit 4 the left column.
struct Pattern {
  char code;
  uint8_t rows[7];
};
inline const Pattern* Patterns(int* count) {
  static const Pattern kPatterns[] = {
      {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
      {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
      {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
  };
  *count = int(sizeof kPatterns / sizeof kPatterns[0]);
  return kPatterns;
}

// The system font "k7font": a 128 x 128 sheet of 16 x 8 cells, codes 0..127,
// each interior 6 wide and 8 high, framed by shared lines of index 1; glyph
// pixels index 2 (white), the rest index 0. Its alpha companion "k7fonta"
// is opaque on glyph pixels only.
inline void AddSystemFont() {
  const int size = 128, cw = 7, ch = 9;
  std::vector<uint8_t> px(size_t(size * size), 0), alpha(size_t(size * size), 0);
  for (int row = 0; row <= 8; ++row)
    for (int x = 1; x <= 1 + 16 * cw; ++x) px[size_t((1 + row * ch) * size + x)] = 1;
  for (int col = 0; col <= 16; ++col)
    for (int y = 1; y <= 1 + 8 * ch; ++y) px[size_t(y * size + 1 + col * cw)] = 1;
  int count = 0;
  const Pattern* patterns = Patterns(&count);
  for (int i = 0; i < count; ++i) {
    const int code = patterns[i].code, cx = 2 + (code % 16) * cw, cy = 2 + (code / 16) * ch;
    for (int r = 0; r < 7; ++r)
      for (int b = 0; b < 5; ++b)
        if (patterns[i].rows[r] & (0x10 >> b)) {
          size_t at = size_t((cy + r) * size + cx + b);
          px[at] = 2;
          alpha[at] = 1;
        }
  }
  Files()["k7font.bmp"] = GXNullMakeBMP(size, size, px, {0x00FF00FFu, 0x00FFFF00u, 0x00FFFFFFu});
  Files()["k7fonta.bmp"] = GXNullMakeBMP(size, size, alpha, {0x00000000u, 0x00FFFFFFu});
}

// Starts a context on the OpenGL back end at width x height.
inline int StartGL(GXC* context, int width = 640, int height = 480) {
  GXRegisterOpenGL();
  GXResetDeviceTable();
  if (Files().find("k7font.bmp") == Files().end()) AddSystemFont();
  return GXInit(context, Allocate, Free, LoadFile, FreeFile, Reserved, nullptr, GXApiOpenGL, 0, width, height,
                16, 16, nullptr);
}

// RGBA pixels of a buffer (1 back, 0 front), row 0 the top row.
inline std::vector<uint8_t> ReadFrame(GXC* c, int buffer = 1) {
  const int w = c->screenWidth, h = c->screenHeight;
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  GXFrameBufferLock lock{};
  GXPixelFormat format{};
  c->lockFrameBuffer(&lock, &format, buffer, 0);
  for (int y = 0; y < h; ++y) c->readFrameBuffer(&lock, 0, y, w * 4, &rgba[size_t(y) * size_t(w) * 4]);
  c->unlockFrameBuffer(&lock);
  return rgba;
}

inline uint32_t PixelAt(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

inline std::string DataPath(const std::string& name) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/gx_opengl/" + name;
}

// Compares red, green and blue of a frame with the reference image
// "<name>.png"; counts pixels whose channels differ by more than `tolerance`
// and fails when more than `allowed` do. With VARNHOLD_WRITE_REFERENCES set
// to a folder the frame is also written there as "<name>.ppm".
inline void ExpectMatchesReference(const std::string& name, const std::vector<uint8_t>& rgba, int w, int h,
                                   int tolerance = 6, int allowed = 40) {
  if (const char* out = std::getenv("VARNHOLD_WRITE_REFERENCES")) {
    std::ofstream f(std::string(out) + "/" + name + ".ppm", std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) f.write(reinterpret_cast<const char*>(&rgba[i * 4]), 3);
  }
  std::ifstream in(DataPath(name + ".png"), std::ios::binary);
  ASSERT_TRUE(in.good()) << "no reference image " << DataPath(name + ".png");
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> bmp;
  ASSERT_TRUE(ImageConvertToBmp(png.data(), png.size(), "png", bmp, kImageBmp24));
  int32_t bw, bh;
  uint32_t offset;
  std::memcpy(&offset, &bmp[10], 4);
  std::memcpy(&bw, &bmp[18], 4);
  std::memcpy(&bh, &bmp[22], 4);
  ASSERT_EQ(bw, w);
  ASSERT_EQ(bh < 0 ? -bh : bh, h);
  const size_t pitch = (size_t(w) * 3 + 3) & ~size_t(3);
  int differing = 0, worst = 0;
  for (int y = 0; y < h; ++y) {
    const int stored = bh > 0 ? h - 1 - y : y;
    const uint8_t* row = &bmp[offset + size_t(stored) * pitch];
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
      const uint8_t* r = &row[size_t(x) * 3];  // blue, green, red
      int d = std::max({std::abs(p[0] - r[2]), std::abs(p[1] - r[1]), std::abs(p[2] - r[0])});
      worst = std::max(worst, d);
      if (d > tolerance) ++differing;
    }
  }
  EXPECT_LE(differing, allowed) << name << ": " << differing << " pixels differ, by up to " << worst;
}

}  // namespace gltest
