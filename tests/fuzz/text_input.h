// The fuzz input served as a text resource: the readers of the entity data
// open every file through the text-resource source, which here hands out a
// NUL-terminated copy of the current input whatever the name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/text/text_reader.h"

namespace fuzztext {

inline const uint8_t* Input = nullptr;
inline size_t InputSize = 0;

inline char* LoadInput(const char*, int32_t* size) {
  char* copy = static_cast<char*>(std::malloc(InputSize + 1));
  if (!copy) return nullptr;
  if (InputSize) std::memcpy(copy, Input, InputSize);
  copy[InputSize] = 0;
  *size = static_cast<int32_t>(InputSize);
  return copy;
}
inline void FreeInput(char* data) { std::free(data); }

// Every name opens the input.
inline int OpenInput(TextReader* reader, const char* name) { return reader->Open(name, 0); }
inline void Quiet(const char*) {}

}  // namespace fuzztext
