// An effects bank over arbitrary bytes: the directory reader accepts only
// members inside the file, and every member it accepts decodes or is
// refused without touching memory outside its bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/library/soundlib_bank.h"
#include "platform/sound/sound_device.h"

namespace {
void* Alloc(size_t n, void*) { return std::malloc(n); }
void Free(void* p, void*) { std::free(p); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<SoundLibBankMember> members;
  const char* why = nullptr;
  if (!SoundLibReadBankDirectory(data, size, size, &members, &why)) {
    if (!why || !members.empty()) std::abort();
    return 0;
  }
  for (const SoundLibBankMember& m : members) {
    if (static_cast<uint64_t>(m.offset) + m.storedSize > size) std::abort();
    std::vector<uint8_t> bytes;
    if (!SoundLibMemberBytes(m, data + m.offset, &bytes)) continue;
    if (bytes.size() != m.unpackedSize) std::abort();
    SoundPcm pcm;
    if (SoundDecodeWav(bytes.data(), bytes.size(), 44100, Alloc, Free, nullptr, &pcm, &why)) std::free(pcm.samples);
  }
  return 0;
}
