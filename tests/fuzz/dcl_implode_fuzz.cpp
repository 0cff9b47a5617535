// Implode of any input, in every mode and dictionary size picked by the first
// byte, must explode back to the same bytes; the encoder's match search must
// never read outside the input (the sanitizers watch it). The callback form,
// fed in pieces of a size the first byte also picks, must give the same
// stream.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dcl/dcl.h"

namespace {

struct Feed {
  const uint8_t* data;
  size_t size, at, piece;
  std::vector<uint8_t> out;
};

unsigned Read(char* buf, unsigned* size, void* param) {
  auto* f = static_cast<Feed*>(param);
  const size_t n = std::min({static_cast<size_t>(*size), f->size - f->at, f->piece});
  std::memcpy(buf, f->data + f->at, n);
  f->at += n;
  return static_cast<unsigned>(n);
}

void Write(char* buf, unsigned* size, void* param) {
  auto* f = static_cast<Feed*>(param);
  f->out.insert(f->out.end(), buf, buf + *size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned type = (data[0] & 1) ? dcl::kAscii : dcl::kBinary;
  const unsigned dictSize = 1024u << ((data[0] >> 1) % 3);
  std::vector<uint8_t> packed, back;
  if (dcl::ImplodeBuffer(data + 1, size - 1, type, dictSize, packed) != dcl::kOk) std::abort();
  if (dcl::ExplodeBuffer(packed.data(), packed.size(), back) != dcl::kOk) std::abort();
  if (back.size() != size - 1 || !std::equal(back.begin(), back.end(), data + 1)) std::abort();
  Feed feed{data + 1, size - 1, 0, size_t{1} + (data[0] >> 3) * 37u, {}};
  unsigned t = type, d = dictSize;
  if (dcl::Implode(Read, Write, nullptr, &feed, &t, &d) != dcl::kOk || feed.out != packed) std::abort();
  return 0;
}
