#include "tools/soundgen/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kTau = 6.283185307179586;

// The generator's own random numbers, the same on every machine.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
  double Next() {  // -1..1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

uint32_t Hash(const std::string& text, uint32_t seed) {
  uint32_t h = 2166136261u ^ seed;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

// attack (linear), hold, then exponential decay (time constant); no decay
// sustains. `t` is the time since the envelope's trigger.
double Envelope(const SynthLayer& l, double t) {
  const double attack = l.Get("attack", 0.002), hold = l.Get("hold", 0.0), decay = l.Get("decay", 0.0);
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  if (t < attack + hold || decay <= 0) return 1;
  return std::exp(-(t - attack - hold) / decay);
}

// Trigger times of a layer within the sound.
std::vector<double> Triggers(const SynthLayer& l, double seconds, Noise& noise) {
  std::vector<double> out;
  const double start = l.Get("start", 0.0), repeat = l.Get("repeat", 0.0), jitter = l.Get("jitter", 0.0);
  if (repeat <= 0) {
    out.push_back(start);
    return out;
  }
  for (double t = start; t < seconds; t += repeat) out.push_back(t + jitter * repeat * 0.5 * noise.Next());
  return out;
}

// Envelope at t, from the latest trigger at or before it.
double Shape(const SynthLayer& l, const std::vector<double>& triggers, double t) {
  auto it = std::upper_bound(triggers.begin(), triggers.end(), t);
  if (it == triggers.begin()) return 0;
  return Envelope(l, t - *(it - 1));
}

double Wave(const std::string& kind, double phase) {
  const double p = phase - std::floor(phase);
  if (kind == "square") return p < 0.5 ? 1.0 : -1.0;
  if (kind == "saw") return 2.0 * p - 1.0;
  if (kind == "triangle") return 1.0 - 4.0 * std::fabs(p - 0.5);
  return std::sin(kTau * p);
}

// One-pole filters.
struct Filter {
  double low = 0, lowState = 0, highState = 0, highIn = 0, high = 0;
  Filter(double lowpass, double highpass) {
    if (lowpass > 0) low = 1.0 - std::exp(-kTau * lowpass / kSynthRate);
    if (highpass > 0) high = std::exp(-kTau * highpass / kSynthRate);
  }
  double Run(double x) {
    if (low > 0) x = lowState += low * (x - lowState);
    if (high > 0) {
      const double y = high * (highState + x - highIn);
      highIn = x;
      highState = y;
      x = y;
    }
    return x;
  }
};

void AddLayer(const SynthSound& s, const SynthLayer& l, std::vector<double>& out, uint32_t seed) {
  Noise noise(seed);
  const double seconds = static_cast<double>(out.size()) / kSynthRate;
  const std::vector<double> triggers = Triggers(l, seconds, noise);
  const double gain = l.Get("gain", 1.0);
  Filter filter(l.Get("lowpass", 0.0) * s.pitch, l.Get("highpass", 0.0) * s.pitch);
  const double f0 = l.Get("freq", 440.0) * s.pitch, f1 = l.Get("to", l.Get("freq", 440.0)) * s.pitch;
  const double sweep = l.Get("sweep", l.Get("decay", 0.0) > 0 ? l.Get("decay", 0.0) * 3 : seconds);
  const std::string wave = l.Text("wave", "sine");
  const double vibrato = l.Get("vibrato", 0.0), vibratoRate = l.Get("vibratorate", 5.0);
  const double rough = l.Get("rough", 0.0), density = l.Get("density", 30.0);
  double phase = 0, crackle = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSynthRate;
    const double env = Shape(l, triggers, t);
    double x = 0;
    if (l.kind == "noise") {
      x = noise.Next();
    } else if (l.kind == "tone") {
      auto it = std::upper_bound(triggers.begin(), triggers.end(), t);
      const double since = it == triggers.begin() ? 0 : t - *(it - 1);
      const double k = std::min(1.0, since / std::max(sweep, 1e-6));
      double f = f0 * std::pow(f1 / f0, k);
      if (vibrato > 0) f *= 1.0 + vibrato * std::sin(kTau * vibratoRate * t);
      phase += f / kSynthRate;
      x = Wave(wave, phase);
    } else if (l.kind == "pulse") {
      // An engine: a narrow firing pulse per cycle, roughened by noise.
      phase += f0 / kSynthRate;
      const double p = phase - std::floor(phase);
      x = (p < 0.15 ? 1.0 - p / 0.15 : 0.0) * 2.0 - 0.3;
      x *= 1.0 + rough * noise.Next();
    } else if (l.kind == "crackle") {
      if ((noise.Next() + 1.0) * 0.5 < density / kSynthRate) crackle = noise.Next();
      crackle *= 0.995;
      x = crackle;
    }
    out[i] += gain * env * filter.Run(x);
  }
}

}  // namespace

double SynthLayer::Get(const char* key, double fallback) const {
  auto it = values.find(key);
  return it == values.end() ? fallback : std::strtod(it->second.c_str(), nullptr);
}

std::string SynthLayer::Text(const char* key, const char* fallback) const {
  auto it = values.find(key);
  return it == values.end() ? fallback : it->second;
}

std::vector<int16_t> RenderSound(const SynthSound& s) {
  const size_t frames = static_cast<size_t>(s.seconds * kSynthRate);
  // A loop is rendered a little longer; its tail is laid over its start.
  const size_t overlap = s.loop ? std::min<size_t>(frames / 4, kSynthRate / 20) : 0;
  std::vector<double> mix(frames + overlap, 0.0);
  for (size_t i = 0; i < s.layers.size(); ++i)
    AddLayer(s, s.layers[i], mix, Hash(s.name, s.seed * 7919u + static_cast<uint32_t>(i)));
  for (size_t i = 0; i < overlap; ++i) {
    const double w = static_cast<double>(i) / overlap;
    mix[i] = mix[i] * w + mix[frames + i] * (1.0 - w);
  }
  mix.resize(frames);
  if (!s.loop) {
    const size_t ramp = std::min<size_t>(frames, kSynthRate / 200);
    for (size_t i = 0; i < ramp; ++i) mix[frames - 1 - i] *= static_cast<double>(i) / ramp;
  }
  double peak = 0;
  for (double x : mix) peak = std::max(peak, std::fabs(x));
  const double scale = peak > 0 ? std::pow(10.0, s.level / 20.0) / peak : 0.0;
  std::vector<int16_t> out(frames);
  for (size_t i = 0; i < frames; ++i)
    out[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i] * scale, -1.0, 1.0) * 32767.0));
  return out;
}
