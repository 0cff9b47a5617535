// A small effects bank for the link networks: the samples and curves of
// engine sets and of the wind, every sample a steady tone, every curve flat
// at 1 except the ones a case chooses.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "audio/library/soundlib_curves.h"
#include "audio/link_networks.h"
#include "tests/audio/audio_fixture.h"

namespace audio_test {

inline std::vector<uint8_t> Curve(int kind, std::vector<float> x, std::vector<float> y) {
  SoundLibCurve c;
  c.kind = kind;
  c.x = std::move(x);
  c.y = std::move(y);
  return SoundLibEncodeCurve(c);
}

// The members of the sets' resources: tones of `hz`, flat curves unless
// `curves` names them.
inline std::vector<SoundLibBankInput> LinkMembers(const std::vector<int>& sets, double hz,
                                                  const std::map<std::string, std::vector<uint8_t>>& curves = {}) {
  std::map<std::string, std::vector<uint8_t>> members;
  for (int set : sets) {
    const LinkResourceSet r = LinkResourcesOf(set);
    for (int i = 0; r.samples[i]; ++i) members[r.samples[i]] = ToneWav(1.0, 12000, hz);
    for (int i = 0; r.envelopes[i]; ++i) members[r.envelopes[i]] = Curve(kCurveEnvelope, {0, 1}, {1, 1});
    for (int i = 0; r.tables[i]; ++i) members[r.tables[i]] = Curve(kCurveTable, {0, 1}, {1, 1});
    for (int i = 0; r.presets[i]; ++i) members[r.presets[i]] = Curve(kCurvePreset, {0}, {1});
  }
  for (const auto& [name, bytes] : curves) members[name] = bytes;
  std::vector<SoundLibBankInput> out;
  for (auto& [name, bytes] : members) out.push_back({name, bytes});
  return out;
}

// Zero crossings per second of the left channel: twice the frequency of a
// steady tone.
inline double ToneFrequency(const std::vector<int16_t>& stereo, int rate) {
  int crossings = 0;
  for (size_t i = 2; i < stereo.size(); i += 2)
    if ((stereo[i - 2] < 0) != (stereo[i] < 0)) ++crossings;
  return crossings * 0.5 * rate / (static_cast<double>(stereo.size()) / 2.0);
}

inline double Rms(const std::vector<int16_t>& stereo) {
  double sum = 0;
  for (size_t i = 0; i < stereo.size(); i += 2) sum += static_cast<double>(stereo[i]) * stereo[i];
  return std::sqrt(sum / (static_cast<double>(stereo.size()) / 2.0));
}

}  // namespace audio_test
