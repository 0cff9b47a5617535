/*
 * Turns a SynthSound into 16-bit samples at kSynthRate. RenderSound gives each layer its own
 * random seed and lets AddLayer add that layer to a shared buffer of doubles; only the finished
 * sum is joined or faded, scaled and rounded. Within AddLayer the trigger times come first, then
 * one pass over the samples makes the raw signal, filters it and applies the envelope. Triggers
 * and signal draw from the same Noise object, so adding, removing or reordering a draw changes the
 * random values that follow.
 */
#include "tools/soundgen/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kTau = 6.283185307179586;

// The generator's own random numbers, the same on every machine.
struct Noise {
  uint32_t state;
  // A zero state would stay zero through every shift and xor, so seed 0 is replaced by a fixed
  // non-zero value.
  explicit Noise(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
  double Next() {  // -1..1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<double>(state) / 2147483648.0 - 1.0;
  }
};

// FNV-1a over the bytes of the text, with the seed mixed into the starting value.
uint32_t Hash(const std::string& text, uint32_t seed) {
  uint32_t h = 2166136261u ^ seed;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

// attack (linear), hold, then exponential decay (time constant); no decay
// sustains. `t` is the time since the envelope's trigger.
struct EnvelopeShape {
  double attack, hold, decay;
  explicit EnvelopeShape(const SynthLayer& l)
      : attack(l.Get("attack", 0.002)), hold(l.Get("hold", 0.0)), decay(l.Get("decay", 0.0)) {}
  // With attack 0.01, hold 0.02 and decay 0.1, the value at t = 0.13 is exp(-1), about 0.37. A
  // zero attack skips the division, because t < attack is then false.
  double At(double t) const {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    if (t < attack + hold || decay <= 0) return 1;
    return std::exp(-(t - attack - hold) / decay);
  }
};

// Trigger times of a layer within the sound.
std::vector<double> Triggers(const SynthLayer& l, double seconds, Noise& noise) {
  std::vector<double> out;
  const double start = l.Get("start", 0.0), repeat = l.Get("repeat", 0.0), jitter = l.Get("jitter", 0.0);
  if (repeat <= 0) {
    out.push_back(start);
    return out;
  }
  const double stop = std::min(seconds, l.Get("stop", seconds));
  // Jitter 1 with repeat 0.2 moves a trigger by at most 0.1 s either way. Up to that jitter the
  // times stay in rising order, which the forward walk in AddLayer relies on. A number is drawn
  // even when jitter is 0.
  for (double t = start; t < stop; t += repeat) out.push_back(t + jitter * repeat * 0.5 * noise.Next());
  return out;
}

enum WaveKind { Sine, Square, Saw, Triangle };
WaveKind WaveOf(const std::string& kind) {
  return kind == "square" ? Square : kind == "saw" ? Saw : kind == "triangle" ? Triangle : Sine;
}

double Wave(WaveKind kind, double phase) {
  const double p = phase - std::floor(phase);
  if (kind == Square) return p < 0.5 ? 1.0 : -1.0;
  if (kind == Saw) return 2.0 * p - 1.0;
  // Rises from -1 at p = 0 to 1 at p = 0.5 and falls back again.
  if (kind == Triangle) return 1.0 - 4.0 * std::fabs(p - 0.5);
  return std::sin(kTau * p);
}

// One-pole filters.
struct Filter {
  double low = 0, lowState = 0, highState = 0, highIn = 0, high = 0;
  Filter(double lowpass, double highpass) {
    // A coefficient left at 0 switches its stage off in Run.
    if (lowpass > 0) low = 1.0 - std::exp(-kTau * lowpass / kSynthRate);
    if (highpass > 0) high = std::exp(-kTau * highpass / kSynthRate);
  }
  double Run(double x) {
    if (low > 0) x = lowState += low * (x - lowState);
    if (high > 0) {
      // A steady input makes x - highIn zero, so the output dies away by the factor high each
      // sample.
      const double y = high * (highState + x - highIn);
      highIn = x;
      highState = y;
      x = y;
    }
    return x;
  }
};

// A tone's note list: semitones above its freq, one a trigger in turn,
// "-" a rest (held as NaN).
std::vector<double> Notes(const SynthLayer& l) {
  std::vector<double> out;
  const std::string text = l.Text("notes", "");
  size_t at = 0;
  while (at < text.size()) {
    size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    const std::string word = text.substr(at, comma - at);
    out.push_back(word == "-" ? std::nan("") : std::strtod(word.c_str(), nullptr));
    at = comma + 1;
  }
  return out;
}

// Adds to what out already holds. Its length includes a loop's extra tail, so repeats and sweeps
// run on into that tail.
void AddLayer(const SynthSound& s, const SynthLayer& l, std::vector<double>& out, uint32_t seed) {
  Noise noise(seed);
  const double seconds = static_cast<double>(out.size()) / kSynthRate;
  const std::vector<double> triggers = Triggers(l, seconds, noise);
  const std::vector<double> notes = Notes(l);
  const EnvelopeShape shape(l);
  const double gain = l.Get("gain", 1.0);
  Filter filter(l.Get("lowpass", 0.0) * s.pitch, l.Get("highpass", 0.0) * s.pitch);
  const double f0 = l.Get("freq", 440.0) * s.pitch, f1 = l.Get("to", l.Get("freq", 440.0)) * s.pitch;
  // Without its own value the glide lasts three decay times (decay 0.2 gives 0.6 s), or the whole
  // buffer for a layer that sustains.
  const double sweep = l.Get("sweep", l.Get("decay", 0.0) > 0 ? l.Get("decay", 0.0) * 3 : seconds);
  const WaveKind wave = WaveOf(l.Text("wave", "sine"));
  const double vibrato = l.Get("vibrato", 0.0), vibratoRate = l.Get("vibratorate", 5.0);
  const double rough = l.Get("rough", 0.0), density = l.Get("density", 30.0);
  double phase = 0, crackle = 0;
  size_t next = 0;  // the first trigger after t
  size_t noteOf = 0;  // the trigger whose note `transpose` holds
  double transpose = 1.0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kSynthRate;
    while (next < triggers.size() && triggers[next] <= t) ++next;
    // The latest trigger restarts the envelope, cutting off what remained of the previous one;
    // before the first trigger the layer is silent.
    double env = next == 0 ? 0.0 : shape.At(t - triggers[next - 1]);
    double x = 0;
    if (l.kind == "noise") {
      x = noise.Next();
    } else if (l.kind == "tone") {
      const double since = next == 0 ? 0 : t - triggers[next - 1];
      const double k = std::min(1.0, since / std::max(sweep, 1e-6));
      // The note is worked out once per trigger. next counts from 1, hence the - 1, and the list
      // wraps round when triggers outnumber notes.
      if (!notes.empty() && next > 0 && next != noteOf) {
        noteOf = next;
        const double semitones = notes[(next - 1) % notes.size()];
        transpose = std::isnan(semitones) ? 0.0 : std::pow(2.0, semitones / 12.0);
      }
      if (transpose == 0.0) env = 0;
      // The glide is even in pitch, not in hertz: from 200 to 800 it passes 400 at k = 0.5.
      double f = transpose * (f1 == f0 ? f0 : f0 * std::pow(f1 / f0, k));
      if (vibrato > 0) f *= 1.0 + vibrato * std::sin(kTau * vibratoRate * t);
      phase += f / kSynthRate;
      x = Wave(wave, phase);
    } else if (l.kind == "pulse") {
      // An engine: a narrow firing pulse per cycle, roughened by noise.
      phase += f0 / kSynthRate;
      const double p = phase - std::floor(phase);
      // Falls from 1.7 to -0.3 over the first 15% of the cycle and stays there for the rest.
      x = (p < 0.15 ? 1.0 - p / 0.15 : 0.0) * 2.0 - 0.3;
      x *= 1.0 + rough * noise.Next();
    } else if (l.kind == "crackle") {
      // Density is the average number of clicks a second: 30 gives a chance of 30 / 22050 per
      // sample. A second draw sets the click's height and sign.
      if ((noise.Next() + 1.0) * 0.5 < density / kSynthRate) crackle = noise.Next();
      crackle *= 0.995;
      x = crackle;
    }
    // The filter runs on through silent stretches, so its state is continuous when the next
    // trigger opens the envelope.
    out[i] += gain * env * filter.Run(x);
  }
}

}  // namespace

// The fallback serves only for a missing key; a value that is not a number reads as 0.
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
  // The layer index enters the seed so that two identical noise layers do not produce the same
  // samples.
  for (size_t i = 0; i < s.layers.size(); ++i)
    AddLayer(s, s.layers[i], mix, Hash(s.name, s.seed * 7919u + static_cast<uint32_t>(i)));
  // Sample 0 becomes mix[frames], the natural successor of the last sample kept, so the wrap has
  // no jump.
  for (size_t i = 0; i < overlap; ++i) {
    const double w = static_cast<double>(i) / overlap;
    mix[i] = mix[i] * w + mix[frames + i] * (1.0 - w);
  }
  mix.resize(frames);
  // No standing offset: a loop loses its mean exactly (its join stays
  // smooth); a one-shot goes through a gentle high-pass at 12 Hz, then both
  // of its ends are faded over 5 ms so it starts and stops at zero.
  if (s.loop) {
    double mean = 0;
    for (double x : mix) mean += x;
    mean /= static_cast<double>(std::max<size_t>(frames, 1));
    for (double& x : mix) x -= mean;
  } else {
    const double a = std::exp(-kTau * 12.0 / kSynthRate);
    double in = 0, y = 0;
    for (double& x : mix) {
      y = a * (y + x - in);
      in = x;
      x = y;
    }
    // At most half the sound, so that the two fades never overlap in a very short one.
    const size_t ramp = std::min<size_t>(frames / 2, kSynthRate / 200);
    for (size_t i = 0; i < ramp; ++i) {
      const double w = static_cast<double>(i) / ramp;
      mix[i] *= w;
      mix[frames - 1 - i] *= w;
    }
  }
  double peak = 0;
  for (double x : mix) peak = std::max(peak, std::fabs(x));
  // Measured after the offset is removed, since that changes the peak. Level -6 puts the peak near
  // 0.5; a silent mix gets scale 0 instead of a division by zero.
  const double scale = peak > 0 ? std::pow(10.0, s.level / 20.0) / peak : 0.0;
  std::vector<int16_t> out(frames);
  for (size_t i = 0; i < frames; ++i)
    out[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i] * scale, -1.0, 1.0) * 32767.0));
  return out;
}
