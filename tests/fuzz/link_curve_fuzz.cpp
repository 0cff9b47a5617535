// The reader of the link networks' envelopes, tables and presets over
// arbitrary bytes: it reads or refuses with a reason; what it reads has
// rising points of its kind's count, answers every input, and writes back
// to the same bytes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/library/soundlib_curves.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SoundLibCurve curve;
  const char* why = nullptr;
  if (!SoundLibReadCurve(data, size, &curve, &why)) {
    if (!why || !curve.x.empty()) std::abort();
    return 0;
  }
  const size_t n = curve.x.size();
  if (n < 1 || n > kSoundLibCurveMaxPoints || curve.y.size() != n) std::abort();
  if (curve.kind == kCurvePreset && n != 1) std::abort();
  for (size_t i = 1; i < n; ++i)
    if (!(curve.x[i] > curve.x[i - 1])) std::abort();
  // Any input gives an output (extreme points may overflow to infinity;
  // the library's mixer guards its rates and gains against that).
  for (float at : {curve.x.front() - 1.0f, curve.x.front(), 0.5f * (curve.x.front() + curve.x.back()), curve.x.back(),
                   curve.x.back() + 1.0f}) {
    volatile float v = curve.At(at);
    (void)v;
  }
  const std::vector<uint8_t> again = SoundLibEncodeCurve(curve);
  if (again.size() != size || std::memcmp(again.data(), data, size) != 0) std::abort();
  return 0;
}
