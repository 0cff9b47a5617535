// Reference pictures of the front-end tests: reviewed PNG files of our own
// under tests/data/gui, read as RGB triples, and the count of pixels that
// differ from them by more than a small tolerance.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image/image_convert.h"

namespace guitest {

inline std::string ReferencePicturePath(const std::string& file) {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/gui/" + file;
}

// The picture as RGB triples, rows top-down; empty when it cannot be read.
inline std::vector<uint8_t> ReadReferencePicture(const std::string& path, int* w, int* h) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> bmp, rgb;
  if (png.empty() || !ImageConvertToBmp(png.data(), png.size(), "png", bmp, kImageBmp24)) return rgb;
  uint32_t offset;
  int32_t bw, bh;
  std::memcpy(&offset, &bmp[10], 4);
  std::memcpy(&bw, &bmp[18], 4);
  std::memcpy(&bh, &bmp[22], 4);
  const int height = bh < 0 ? -bh : bh;
  const size_t pitch = (size_t(bw) * 3 + 3) & ~size_t(3);
  rgb.resize(size_t(bw) * height * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = &bmp[offset + size_t(bh > 0 ? height - 1 - y : y) * pitch];
    for (int x = 0; x < bw; ++x) {
      uint8_t* p = &rgb[(size_t(y) * bw + x) * 3];
      p[0] = row[x * 3 + 2];
      p[1] = row[x * 3 + 1];
      p[2] = row[x * 3];
    }
  }
  *w = bw;
  *h = height;
  return rgb;
}

// Pixels whose channels differ from the reference by more than 8.
inline int Differing(const std::vector<uint8_t>& rgb, const std::vector<uint8_t>& ref) {
  if (rgb.size() != ref.size()) return int(ref.size() / 3);
  int n = 0;
  for (size_t i = 0; i < rgb.size(); i += 3)
    for (int c = 0; c < 3; ++c)
      if (std::abs(int(rgb[i + c]) - int(ref[i + c])) > 8) {
        ++n;
        break;
      }
  return n;
}

}  // namespace guitest
