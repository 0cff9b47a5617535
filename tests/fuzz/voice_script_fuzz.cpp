// A voice script over arbitrary bytes, run against a small sample index:
// every index it holds is checked, its nesting and its length are bounded,
// and the message it makes keeps within its 20 samples and 256-byte caption.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/radio/voice_script.h"

namespace {

RadioSampleIndex MakeIndex() {
  RadioSampleIndex index;
  const char* captions[] = {"", ", high", "Bandits", "twelve o'clock"};
  for (int i = 0; i < 4; ++i) {
    RadioPhrase p;
    for (auto& s : p.sample) s = "#Lw#P_" + std::to_string(i);
    p.caption = captions[i];
    index.phrases.push_back(p);
  }
  return index;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const RadioSampleIndex index = MakeIndex();
  auto script = ParseVoiceScript(data, size);
  if (!script) return 0;
  const int32_t args[3] = {1, 2, 3};
  for (int voice = 0; voice < 4; voice += 3) {
    RadioMessageText text{};
    std::strcpy(text.caption, "Baddog1:");
    RunVoiceScript(&text, *script, &index, {voice, 2, 1}, args, 3, voice == 3, nullptr);
    if (text.samples.count < 0 || text.samples.count > kRadioMaxSamples) std::abort();
    if (!std::memchr(text.caption, 0, sizeof text.caption)) std::abort();
  }
  return 0;
}
