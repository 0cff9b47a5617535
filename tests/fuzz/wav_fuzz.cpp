// The WAV decoder over arbitrary bytes: it decodes or refuses with a
// reason, and what it decodes has the frames it says, within the limit.
// The seeds hold files of extreme rates and chunk lengths.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/sound/sound_device.h"

namespace {
size_t gAllocated = 0;
void* Alloc(size_t n, void*) {
  gAllocated = n;
  return std::malloc(n);
}
void Free(void* p, void*) { std::free(p); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int rate : {22050, 44100}) {
    SoundPcm pcm;
    const char* why = nullptr;
    if (!SoundDecodeWav(data, size, rate, Alloc, Free, nullptr, &pcm, &why)) {
      if (!why || pcm.samples) std::abort();
      continue;
    }
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.frames <= 0) std::abort();
    if (static_cast<size_t>(pcm.frames) * pcm.channels * 2 > gAllocated) std::abort();
    if (pcm.frames > kSoundMaxFrames) std::abort();
    volatile int16_t last = pcm.samples[static_cast<size_t>(pcm.frames) * pcm.channels - 1];
    (void)last;
    std::free(pcm.samples);
  }
  return 0;
}
