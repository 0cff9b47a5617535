// The byte-code expander over arbitrary streams into a destination of the
// size the first two bytes give: it never writes past it nor reads before
// its start or past the stream. As the key-frame decoder calls it: the
// destination is a picture of at least one pixel, rounded up to 16 bytes,
// and the stream lies in a frame's body (never a null pointer).
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/movie/byte_code.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1 << 18) return 0;
  const size_t pixels = size_t(data[0] | data[1] << 8);
  if (pixels == 0) return 0;
  // The body exactly as long as the stream, so a read past it is caught.
  std::unique_ptr<uint8_t[]> stream(new uint8_t[size - 2 ? size - 2 : 1]);
  std::memcpy(stream.get(), data + 2, size - 2);
  std::vector<uint8_t> picture((pixels + 15) & ~size_t(15));
  ByteCodeExpand(stream.get(), size - 2, picture.data(), pixels, 1);
  return 0;
}
