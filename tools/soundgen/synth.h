// The synthesiser of the sample generator: a sound is a sum of layers
// (filtered noise, tones, engine pulse trains, crackle), each shaped by an
// envelope that may repeat, rendered at one rate and scaled to a peak level.
// A tone may play a list of notes, one per trigger in turn. Every sound
// comes out without a standing offset.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SynthLayer {
  std::string kind;                     // noise, tone, pulse, crackle
  std::map<std::string, std::string> values;
  double Get(const char* key, double fallback) const;
  std::string Text(const char* key, const char* fallback) const;
};

struct SynthSound {
  std::string name;
  double seconds = 1.0;
  bool loop = false;
  uint32_t seed = 1;
  double pitch = 1.0;   // scales every frequency
  double level = -3.0;  // peak, dB below full scale
  std::vector<SynthLayer> layers;
};

constexpr int kSynthRate = 22050;

// The sound's samples; a looping sound joins its end smoothly to its start.
std::vector<int16_t> RenderSound(const SynthSound& sound);
