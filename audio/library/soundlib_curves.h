// The control files of the link networks: envelopes (".ENV"), tables
// (".TBL") and presets (".PRE"), members of the effects bank.
//
// Layout, little-endian:
//   0  char[4]  "LENV", "LTBL" or "LPRE"
//   4  u32      point count N, 1..256 (a preset has exactly 1)
//   8  N x {f32 x; f32 y}, x strictly rising
// A curve maps its input to the output by straight lines between the
// points, held flat before the first and after the last. A preset's single
// point gives its value as y (x is 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum SoundLibCurveKind : int { kCurveEnvelope = 0, kCurveTable = 1, kCurvePreset = 2 };
constexpr int kSoundLibCurveMaxPoints = 256;

struct SoundLibCurve {
  int kind = kCurveEnvelope;
  std::vector<float> x, y;
  float At(float input) const;
};

// 1 with the curve; 0 with the reason when the bytes are not a valid file.
int SoundLibReadCurve(const uint8_t* data, size_t size, SoundLibCurve* out, const char** why);
std::vector<uint8_t> SoundLibEncodeCurve(const SoundLibCurve& curve);
