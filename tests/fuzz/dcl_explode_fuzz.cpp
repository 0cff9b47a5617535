// Explode of untrusted streams (mission files from network peers): any
// input must end in a result code, never past the output limit.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/dcl/dcl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  unsigned r = dcl::ExplodeBuffer(data, size, out, 1u << 20);
  if (r != dcl::kOk && !out.empty()) std::abort();
  uint8_t dest[4096];
  size_t produced = 0;
  dcl::ExplodeInto(data, size, dest, sizeof dest, &produced);
  if (produced > sizeof dest) std::abort();
  // What explodes must implode and explode back to itself.
  if (r == dcl::kOk && size >= 2) {
    std::vector<uint8_t> packed, back;
    unsigned dict = 64u << (data[1] & 7);
    if (dcl::ImplodeBuffer(out.data(), out.size(), data[0], dict, packed) != dcl::kOk) std::abort();
    if (dcl::ExplodeBuffer(packed.data(), packed.size(), back) != dcl::kOk || back != out) std::abort();
  }
  return 0;
}
