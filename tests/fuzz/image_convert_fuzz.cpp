// Fuzz entry of the image converter: the data is tried as each of the three
// formats and each output depth.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/image/image_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kFormats[] = {"jpg", "gif", "png"};
  static const int kDepths[] = {kImageBmpNative, kImageBmp8, kImageBmp24};
  std::vector<uint8_t> bmp;
  for (const char* format : kFormats)
    for (int depth : kDepths) {
      if (ImageConvertToBmp(data, size, format, bmp, depth) && (bmp.size() < 54 || bmp[0] != 'B')) __builtin_trap();
      if (bmp.empty() && depth == kImageBmpNative) break;  // the format did not take
    }
  return 0;
}
