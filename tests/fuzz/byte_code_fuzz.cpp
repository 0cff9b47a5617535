// The byte-code expander over arbitrary streams into a destination of the
// size the first two bytes give: it never writes past it nor reads before
// its start or past the stream.
#include <cstdint>
#include <vector>

#include "audio/movie/byte_code.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 18) return 0;
  std::vector<uint8_t> stream(data + 2, data + size);
  std::vector<uint8_t> out(size_t(data[0] | data[1] << 8));
  ByteCodeExpand(stream.data(), stream.size(), out.data(), out.size(), 1);
  return 0;
}
