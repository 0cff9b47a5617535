// The radio sample index over arbitrary bytes: a phrase table that does not
// fit is refused whole, strings outside the pool or without their end read
// as none, and every name expands within a sample name's size.
#include <cstdint>
#include <cstdlib>

#include "audio/radio/voice_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto index = ParseSampleIndex(data, size);
  if (!index) return 0;
  if (index->phrases.size() * 20 > size) std::abort();
  for (const RadioPhrase& p : index->phrases) {
    if (p.caption.size() >= size) std::abort();
    for (int v = 0; v < 4; ++v)
      if (ExpandSampleName(p.sample[v], v, 4, 0).size() >= kSoundLibPathSize) std::abort();
  }
  return 0;
}
