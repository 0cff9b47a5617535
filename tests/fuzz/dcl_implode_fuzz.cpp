// Implode of any input, in every mode and dictionary size picked by the first
// byte, must explode back to the same bytes; the encoder's match search must
// never read outside the input (the sanitizers watch it).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/dcl/dcl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned type = (data[0] & 1) ? dcl::kAscii : dcl::kBinary;
  const unsigned dictSize = 1024u << ((data[0] >> 1) % 3);
  std::vector<uint8_t> packed, back;
  if (dcl::ImplodeBuffer(data + 1, size - 1, type, dictSize, packed) != dcl::kOk) std::abort();
  if (dcl::ExplodeBuffer(packed.data(), packed.size(), back) != dcl::kOk) std::abort();
  if (back.size() != size - 1 || !std::equal(back.begin(), back.end(), data + 1)) std::abort();
  return 0;
}
