// The audio library's mixer against SDL's own SDL_MixAudioFormat over the
// same 32 looping voices: 60 s of 44.1 kHz stereo in blocks of 1024 frames,
// each side on this one thread. Prints each side's time as a fraction of
// real time (the share of one core the mix takes) and the ratio
// ours / SDL's, median over interleaved rounds with the lowest and highest.
//
// Ours mixes mono waves with a volume and a pan per voice; SDL's side gets
// the same voices already spread to stereo (that work is not timed) and a
// volume per voice, which is all SDL's mixer offers.
//
//   audio_mixer_bench [rounds]    (default 7)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/library/soundlib.h"
#include "audio/library/soundlib_bank.h"
#include "audio/library/soundlib_output.h"
#include "bench/rounds.h"
#include "platform/sound/sound_device.h"

namespace {

constexpr int kVoices = 32;
constexpr int kRate = 44100;
constexpr int kSeconds = 60;
constexpr int kBlock = 1024;

volatile int gSink;

struct Voice {
  std::vector<int16_t> mono;
  std::vector<int16_t> stereo;
  int32_t volume;  // mixer scale
  int32_t pan;
};

std::vector<Voice> MakeVoices() {
  std::vector<Voice> v(kVoices);
  for (int i = 0; i < kVoices; ++i) {
    const int frames = kRate / 2 + 997 * i;  // lengths differ, so the loops wrap at different points
    v[i].mono.resize(frames);
    for (int f = 0; f < frames; ++f)
      v[i].mono[f] = static_cast<int16_t>(6000 * std::sin(0.01 * (i + 1) * f) + 500 * ((f * 7919 + i) % 13 - 6));
    v[i].volume = -100 * (i % 20);
    v[i].pan = -9000 + 600 * i;
    const double g = std::pow(10.0, v[i].volume / 2000.0);
    const double l = g * (v[i].pan > 0 ? 1.0 - v[i].pan / 10000.0 : 1.0);
    const double r = g * (v[i].pan < 0 ? 1.0 + v[i].pan / 10000.0 : 1.0);
    v[i].stereo.resize(2 * static_cast<size_t>(frames));
    for (int f = 0; f < frames; ++f) {
      v[i].stereo[2 * f] = static_cast<int16_t>(v[i].mono[f] * l);
      v[i].stereo[2 * f + 1] = static_cast<int16_t>(v[i].mono[f] * r);
    }
  }
  return v;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The library: 60 s of blocks through its mixer.
double MixOurs() {
  std::vector<int16_t> out(2 * kBlock);
  const auto t0 = std::chrono::steady_clock::now();
  for (int done = 0; done < kRate * kSeconds; done += kBlock) {
    SoundLibMixBuffer(out.data(), kBlock);
    gSink = gSink + out[done % (2 * kBlock)];
  }
  return Seconds(t0) / kSeconds;
}

// SDL: the same blocks, each voice mixed in by SDL_MixAudioFormat.
double MixSDL(const std::vector<Voice>& voices) {
  std::vector<int16_t> out(2 * kBlock);
  std::vector<size_t> position(voices.size(), 0);
  const auto t0 = std::chrono::steady_clock::now();
  for (int done = 0; done < kRate * kSeconds; done += kBlock) {
    std::fill(out.begin(), out.end(), 0);
    for (size_t i = 0; i < voices.size(); ++i) {
      const size_t frames = voices[i].mono.size();
      size_t at = position[i], filled = 0;
      while (filled < kBlock) {
        const size_t n = std::min<size_t>(kBlock - filled, frames - at);
        SoundMixWithSDL(out.data() + 2 * filled, voices[i].stereo.data() + 2 * at, static_cast<uint32_t>(4 * n), 128);
        filled += n;
        at = (at + n) % frames;
      }
      position[i] = at;
    }
    gSink = gSink + out[done % (2 * kBlock)];
  }
  return Seconds(t0) / kSeconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  const std::vector<Voice> voices = MakeVoices();
  std::vector<SoundLibBankInput> members;
  for (int i = 0; i < kVoices; ++i) members.push_back({"v" + std::to_string(i) + ".wav", SoundLibEncodeWav(voices[i].mono, kRate)});
  const std::filesystem::path bank = std::filesystem::temp_directory_path() / "audio_mixer_bench.elb";
  {
    const std::vector<uint8_t> bytes = SoundLibEncodeBank(members);
    std::ofstream(bank, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  SoundLibUseBufferOutput(1);
  if (SNDLIB_Open(nullptr, 0xffff) != 0) return 1;
  SoundLibResourceSpec spec{};
  std::snprintf(spec.container, sizeof spec.container, "%s", bank.c_str());
  std::snprintf(spec.member, sizeof spec.member, "DIRECTORY");
  if (SNDLIB_LoadLIBDirectory(&spec, 0, 0) || SNDLIB_SortLIBDirectory(&spec, 0)) return 1;
  for (int i = 0; i < kVoices; ++i) {
    std::snprintf(spec.member, sizeof spec.member, "v%d.wav", i);
    SoundLibVoiceParams p{};
    p.rate = 0x10000;
    p.volume = voices[i].volume;
    p.pan = voices[i].pan;
    if (SNDLIB_PlayDOWave(&spec, &p, nullptr, 1, kSoundLibLoopFlags) != 0) return 1;
  }
  bench_rounds::Rounds r;
  r.Run(rounds, MixOurs, [&] { return MixSDL(voices); });
  std::printf("%d voices, %d s of %d Hz stereo in blocks of %d frames, one core\n", kVoices, kSeconds, kRate, kBlock);
  std::printf("library mixer:      %.4f of real time (%.2f %% of a core)\n", bench_rounds::Median(r.a),
              100 * bench_rounds::Median(r.a));
  std::printf("SDL_MixAudioFormat: %.4f of real time (%.2f %% of a core)\n", bench_rounds::Median(r.b),
              100 * bench_rounds::Median(r.b));
  r.PrintRatio("library / SDL");
  SNDLIB_Close(0xffff);
  std::filesystem::remove(bank);
  return 0;
}
