// What the codec tests and the codec benchmark share: the byte-string type
// their corpora are built in, the pseudo-random step the corpus generators
// draw from, and the packaged implementation (libstorm, which ships no
// header) with the buffer its output callback fills.
#pragma once
#include <cstdint>
#include <vector>

extern "C" {
unsigned int implode(unsigned int (*read_buf)(char*, unsigned int*, void*),
                     void (*write_buf)(char*, unsigned int*, void*), char* work_buf, void* param,
                     unsigned int* type, unsigned int* dsize);
unsigned int explode(unsigned int (*read_buf)(char*, unsigned int*, void*),
                     void (*write_buf)(char*, unsigned int*, void*), char* work_buf, void* param);
}

namespace dclcorpus {

using Bytes = std::vector<uint8_t>;

// One xorshift step: the next value of the generator whose state is `s`.
inline uint32_t Next(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// The input a packaged-implementation call reads from (`in`, from `at` on)
// and the output it has written.
struct Pair {
  explicit Pair(const Bytes* data) : in(data) {}
  const Bytes* in;
  size_t at = 0;
  Bytes out;
};

// The packaged implementation's output callback: appends to the Pair's out.
inline void WriteCb(char* buf, unsigned* size, void* param) {
  auto* p = static_cast<Pair*>(param);
  p->out.insert(p->out.end(), buf, buf + *size);
}

}  // namespace dclcorpus
