// The .k7t readers, binary and text, over arbitrary bytes. A model that
// reads must survive its own text form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "arkpress/K7.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int type = 3;
  std::vector<uint8_t> binary(data, data + size), back;
  std::string text;
  arkpress::K7TextError error;
  if (arkpress::k7BinaryToText(type, binary, text)) {
    arkpress::k7TextToBinary(type, text, back, error);
  }
  arkpress::k7TextToBinary(type, std::string(reinterpret_cast<const char*>(data), size), back, error);
  return 0;
}
