// One input through the model readers of one file type (1 .k7d, 2 .k7p,
// 3 .k7t): read as the binary form, and a model that reads is taken back
// through its own text form; then read as the text form.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "arkpress/K7.h"

inline int FuzzK7Readers(int type, const uint8_t* data, size_t size) {
  std::vector<uint8_t> binary(data, data + size), back;
  std::string text;
  arkpress::K7TextError error;
  if (arkpress::k7BinaryToText(type, binary, text)) {
    arkpress::k7TextToBinary(type, text, back, error);
  }
  arkpress::k7TextToBinary(type, std::string(reinterpret_cast<const char*>(data), size), back, error);
  return 0;
}
