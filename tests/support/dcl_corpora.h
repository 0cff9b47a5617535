// What the codec tests and the codec benchmark share: the byte-string type
// their corpora are built in, the pseudo-random step the corpus generators
// draw from, the three kinds of data the benchmark measures, and the
// packaged implementation (libstorm, which ships no header) with the buffer
// its output callback fills.
#pragma once
#include <cstdint>
#include <string>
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

// Float records as in the model files: coordinates, constant normals,
// texture coordinates.
inline Bytes ModelLike(size_t n) {
  Bytes b;
  uint32_t s = 1;
  while (b.size() < n) {
    float v[10] = {static_cast<float>(Next(s) % 4000) * 0.01f, static_cast<float>(Next(s) % 900) * 0.1f,
                   static_cast<float>(Next(s) % 4000) * -0.01f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                   static_cast<float>(Next(s) % 256) / 256.0f, static_cast<float>(Next(s) % 256) / 256.0f};
    const uint8_t* p = reinterpret_cast<const uint8_t*>(v);
    b.insert(b.end(), p, p + sizeof v);
  }
  b.resize(n);
  return b;
}

// Mission-file text: a dozen keywords and values in random order.
inline Bytes TextLike(size_t n) {
  static const char* words[] = {".Entity ", "Flight ", "waypoint ", "1200.0 ", "altitude ", "// escort\n",
                                "Rhine ", "bridge ", "P-51 ", "Bf 109 ", "0.25 ", ".EndEntity\n"};
  std::string t;
  uint32_t s = 2;
  while (t.size() < n) t += words[Next(s) % 12];
  t.resize(n);
  return Bytes(t.begin(), t.end());
}

// Pixels in flat squares with sparse noise, rows of 256.
inline Bytes BitmapLike(size_t n) {
  Bytes b(n);
  uint32_t s = 3;
  for (size_t i = 0; i < n; ++i) {
    size_t x = i % 256, y = i / 256;
    b[i] = static_cast<uint8_t>((x / 16 + y / 16) % 7 * 30 + (Next(s) % 17 == 0 ? Next(s) % 4 : 0));
  }
  return b;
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
// The bytes are appended as bytes of the vector's own type: from a char
// range the insert copies them one at a time, which costs as much as a
// fast explode itself.
inline void WriteCb(char* buf, unsigned* size, void* param) {
  auto* p = static_cast<Pair*>(param);
  const auto* bytes = reinterpret_cast<const uint8_t*>(buf);
  p->out.insert(p->out.end(), bytes, bytes + *size);
}

}  // namespace dclcorpus
