// Reader and writer of the envelope, table and preset files (layout in
// soundlib_curves.h).
#include "audio/library/soundlib_curves.h"

#include <cmath>
#include <cstring>

namespace {

// Indexed by SoundLibCurveKind when reading and writing, so the order must match the enum.
constexpr const char* kMagic[] = {"LENV", "LTBL", "LPRE"};

}  // namespace

float SoundLibCurve::At(float input) const {
  if (x.empty()) return 0.0f;
  if (input <= x.front()) return y.front();
  if (input >= x.back()) return y.back();
  // The end checks leave a finite input strictly between the outer points, so the scan stops at or
  // before the last one.
  size_t i = 1;
  while (x[i] < input) ++i;
  // Points (0, 1) and (4, 3) at input 1 give t = 0.25 and a result of 1.5.
  const float t = (input - x[i - 1]) / (x[i] - x[i - 1]);
  return y[i - 1] + t * (y[i] - y[i - 1]);
}

int SoundLibReadCurve(const uint8_t* data, size_t size, SoundLibCurve* out, const char** why) {
  *out = SoundLibCurve{};
  if (size < 8) {
    *why = "shorter than its header";
    return 0;
  }
  int kind = -1;
  for (int k = 0; k < 3; ++k)
    if (std::memcmp(data, kMagic[k], 4) == 0) kind = k;
  if (kind < 0) {
    *why = "not an envelope, table or preset";
    return 0;
  }
  uint32_t n = 0;
  std::memcpy(&n, data + 4, 4);
  if (n < 1 || n > kSoundLibCurveMaxPoints || (kind == kCurvePreset && n != 1)) {
    *why = "point count out of range";
    return 0;
  }
  // The match is exact, so trailing bytes fail too: two points need 24 bytes.
  if (size != 8 + 8ull * n) {
    *why = "size does not match the point count";
    return 0;
  }
  out->kind = kind;
  out->x.resize(n);
  out->y.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    std::memcpy(&out->x[i], data + 8 + 8 * i, 4);
    std::memcpy(&out->y[i], data + 12 + 8 * i, 4);
    // Equal x values are refused as well, since At divides by the gap between neighbours.
    if (!std::isfinite(out->x[i]) || !std::isfinite(out->y[i]) || (i > 0 && !(out->x[i] > out->x[i - 1]))) {
      *out = SoundLibCurve{};
      *why = "points not finite or not rising";
      return 0;
    }
  }
  return 1;
}

std::vector<uint8_t> SoundLibEncodeCurve(const SoundLibCurve& curve) {
  std::vector<uint8_t> out(8 + 8 * curve.x.size());
  // The caller must supply a kind from 0 to 2 and as many y values as x.
  std::memcpy(out.data(), kMagic[curve.kind], 4);
  const uint32_t n = static_cast<uint32_t>(curve.x.size());
  std::memcpy(out.data() + 4, &n, 4);
  for (uint32_t i = 0; i < n; ++i) {
    std::memcpy(out.data() + 8 + 8 * i, &curve.x[i], 4);
    std::memcpy(out.data() + 12 + 8 * i, &curve.y[i], 4);
  }
  return out;
}
