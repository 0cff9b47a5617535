// Voices and the software mixer.
//
// Every voice plays one decoded wave at a 16.16 frame step (0x10000 is the
// recorded speed, others interpolate linearly) with a volume in hundredths
// of a decibel, a balance pan and a fade gain. Each voice is rendered at
// its own level first and then summed into a 32-bit accumulator with Q15
// gains that move towards the wanted ones over a few milliseconds (a
// pause ramps down before the voice falls silent, a resume ramps up). The
// sum passes a soft limiter on its way to 16 bits: linear up to a knee,
// then bending towards a ceiling below full scale, so a loud moment is
// squeezed rather than clipped. A voice that reaches its end (or the end
// of a fade-out) stops mixing at once and its end callback is queued for
// the library's thread.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/library/soundlib.h"
#include "audio/library/soundlib_internal.h"
#include "audio/library/soundlib_output.h"

namespace soundlib {

namespace {

constexpr int kIndexBits = 6;  // 48 voices fit; generations fill the rest of 15 bits
static_assert(kSoundLibMaxVoices <= (1 << kIndexBits));
constexpr int kGenerations = (1 << (15 - kIndexBits)) - 1;

// Q15 gains of a voice for this block.
void Gains(const Voice& v, int32_t* left, int32_t* right) {
  if (v.volume <= -10000 || v.fadeGain <= 0.0f) {
    *left = *right = 0;
    return;
  }
  double g = std::pow(10.0, v.volume / 2000.0) * v.fadeGain;
  double l = g, r = g;
  if (v.pan > 0) l *= 1.0 - v.pan / 10000.0;
  if (v.pan < 0) r *= 1.0 + v.pan / 10000.0;
  *left = static_cast<int32_t>(l * 32768.0 + 0.5);
  *right = static_cast<int32_t>(r * 32768.0 + 0.5);
}

// Frames a gain takes to swing from silence to full.
constexpr double kRampSeconds = 0.004;
// The limiter: untouched below the knee, never beyond the ceiling.
constexpr double kLimitKnee = 24000.0, kLimitCeiling = 32000.0;

int16_t SoftLimit(int32_t x) {
  const double a = std::abs(static_cast<double>(x));
  if (a <= kLimitKnee) return static_cast<int16_t>(x);
  const double room = kLimitCeiling - kLimitKnee;
  const double y = kLimitKnee + room * std::tanh((a - kLimitKnee) / room);
  return static_cast<int16_t>(x < 0 ? -y : y);
}

// Adds the voice's own frames (`raw`, stereo at full gain) into acc, its
// gains moving from where they were towards (gl, gr) by at most `slew` a
// frame.
void Accumulate(Voice& v, const int32_t* raw, int32_t* acc, int frames, int32_t gl, int32_t gr, int32_t slew) {
  if (v.mixedLeft < 0 || v.mixedRight < 0) {
    v.mixedLeft = gl;
    v.mixedRight = gr;
  }
  int32_t l = v.mixedLeft, r = v.mixedRight;
  for (int i = 0; i < frames; ++i) {
    if (l != gl) l += std::clamp(gl - l, -slew, slew);
    if (r != gr) r += std::clamp(gr - r, -slew, slew);
    acc[2 * i] += static_cast<int32_t>((static_cast<int64_t>(raw[2 * i]) * l) >> 15);
    acc[2 * i + 1] += static_cast<int32_t>((static_cast<int64_t>(raw[2 * i + 1]) * r) >> 15);
  }
  v.mixedLeft = l;
  v.mixedRight = r;
}

// Adds `frames` frames of v into acc; returns the frames it could give
// before its wave ended (all of them for a loop).
int MixVoice(Voice& v, int32_t* acc, int frames, int32_t gl, int32_t gr) {
  const Wave& w = *v.wave;
  const uint64_t end = static_cast<uint64_t>(w.frames) << 16;
  const int16_t* s = w.samples;
  int done = 0;
  while (done < frames) {
    if (v.position >= end) {
      if (!v.looping) break;
      v.position %= end;
    }
    if (v.step == 0x10000) {
      // The common case: whole frames, no interpolation.
      const int32_t start = static_cast<int32_t>(v.position >> 16);
      const int n = static_cast<int>(std::min<int64_t>(frames - done, w.frames - start));
      int32_t* a = acc + 2 * done;
      if (w.channels == 1) {
        const int16_t* m = s + start;
        for (int i = 0; i < n; ++i) {
          a[2 * i] += (m[i] * gl) >> 15;
          a[2 * i + 1] += (m[i] * gr) >> 15;
        }
      } else {
        const int16_t* st = s + 2 * start;
        for (int i = 0; i < n; ++i) {
          a[2 * i] += (st[2 * i] * gl) >> 15;
          a[2 * i + 1] += (st[2 * i + 1] * gr) >> 15;
        }
      }
      done += n;
      v.position += static_cast<uint64_t>(n) << 16;
    } else {
      const int32_t i0 = static_cast<int32_t>(v.position >> 16);
      const int32_t frac = static_cast<int32_t>(v.position & 0xffff);
      int32_t i1 = i0 + 1;
      if (i1 >= w.frames) i1 = v.looping ? 0 : i0;
      int32_t* a = acc + 2 * done;
      if (w.channels == 1) {
        int32_t x = s[i0] + (((s[i1] - s[i0]) * frac) >> 16);
        a[0] += (x * gl) >> 15;
        a[1] += (x * gr) >> 15;
      } else {
        int32_t x = s[2 * i0] + (((s[2 * i1] - s[2 * i0]) * frac) >> 16);
        int32_t y = s[2 * i0 + 1] + (((s[2 * i1 + 1] - s[2 * i0 + 1]) * frac) >> 16);
        a[0] += (x * gl) >> 15;
        a[1] += (y * gr) >> 15;
      }
      ++done;
      v.position += v.step;
    }
  }
  return done;
}

// Puts a network voice's players into raw (stereo): each loops its wave at
// its own step and gain, summed in mono.
void MixSynth(Voice& v, int32_t* raw, int frames) {
  std::vector<float>& mono = L().synthScratch;
  mono.assign(static_cast<size_t>(frames), 0.0f);
  for (LinkPlayer& p : v.synth->players) {
    if (!p.wave || p.wave->frames <= 0 || p.gain <= 0.0f) continue;
    const Wave& w = *p.wave;
    const uint64_t end = static_cast<uint64_t>(w.frames) << 16;
    for (int i = 0; i < frames; ++i) {
      p.position %= end;
      const int32_t i0 = static_cast<int32_t>(p.position >> 16);
      const int32_t i1 = i0 + 1 < w.frames ? i0 + 1 : 0;
      const float frac = static_cast<float>(p.position & 0xffff) / 65536.0f;
      float a, b;
      if (w.channels == 1) {
        a = w.samples[i0];
        b = w.samples[i1];
      } else {
        a = 0.5f * (w.samples[2 * i0] + w.samples[2 * i0 + 1]);
        b = 0.5f * (w.samples[2 * i1] + w.samples[2 * i1 + 1]);
      }
      mono[i] += p.gain * (a + frac * (b - a));
      p.position += p.step;
    }
  }
  // The players' sum may exceed 16 bits; it is kept whole here and the
  // voice's gains scale it before the limiter sees the mix (the bound only
  // keeps it finite).
  for (int i = 0; i < frames; ++i) {
    const int32_t x = static_cast<int32_t>(std::clamp(mono[i], -1048576.0f, 1048575.0f));
    raw[2 * i] = raw[2 * i + 1] = x;
  }
}

void QueueEnd(int index) {
  Library& lib = L();
  Voice& v = lib.voices[index];
  v.ended = true;
  std::lock_guard<std::mutex> q(lib.queueLock);
  lib.ended.emplace_back(index, v.generation);
  lib.queueSignal.notify_one();
}

}  // namespace

int32_t HandleOf(int index) { return (L().voices[index].generation << kIndexBits) | index; }

Voice* Find(int32_t handle, int* index) {
  if (handle < 0) return nullptr;
  const int i = handle & ((1 << kIndexBits) - 1);
  if (i >= kSoundLibMaxVoices) return nullptr;
  Voice& v = L().voices[i];
  if (!v.used || v.generation != (handle >> kIndexBits)) return nullptr;
  if (index) *index = i;
  return &v;
}

void FreeVoice(Voice& v) {
  const uint16_t generation = v.generation;
  v = Voice{};
  v.generation = generation;
}

int32_t StartWave(const WavePtr& wave, SoundLibVoiceParams* params, SoundLibVoiceCallback ended, bool loop,
                  bool paused) {
  Library& lib = L();
  int index = -1;
  for (int i = 0; i < kSoundLibMaxVoices; ++i)
    if (!lib.voices[i].used) {
      index = i;
      break;
    }
  if (index < 0) return kSoundLibNoVoice;
  Voice& v = lib.voices[index];
  const uint16_t generation = static_cast<uint16_t>(v.generation % kGenerations + 1);
  v = Voice{};
  v.generation = generation;
  v.used = true;
  v.wave = wave;
  v.looping = loop;
  v.paused = paused;
  v.callback = ended;
  if (params) {
    v.volume = std::clamp(params->volume, -10000, 0);
    v.pan = std::clamp(params->pan, -10000, 10000);
    v.priority = params->priority >> 16;
    v.step = params->rate > 0 ? static_cast<uint32_t>(params->rate) : 0x10000u;
    params->voice = static_cast<int16_t>(HandleOf(index));
  }
  return 0;
}

int32_t StartSynthVoice(const std::shared_ptr<LinkSynth>& synth, int32_t* handle) {
  Library& lib = L();
  for (int i = 0; i < kSoundLibMaxVoices; ++i) {
    Voice& v = lib.voices[i];
    if (v.used) continue;
    const uint16_t generation = static_cast<uint16_t>(v.generation % kGenerations + 1);
    v = Voice{};
    v.generation = generation;
    v.used = true;
    v.looping = true;
    v.paused = true;
    v.synth = synth;
    *handle = HandleOf(i);
    return 0;
  }
  return kSoundLibNoVoice;
}

void StopAllVoices() {
  for (Voice& v : L().voices) FreeVoice(v);
}

void Mix(int16_t* out, int frames) {
  Library& lib = L();
  std::lock_guard<std::mutex> g(lib.voiceLock);
  if (lib.mixBuffer.size() < static_cast<size_t>(2 * frames)) lib.mixBuffer.resize(2 * frames);
  int32_t* acc = lib.mixBuffer.data();
  std::memset(acc, 0, sizeof(int32_t) * 2 * static_cast<size_t>(frames));
  if (lib.voiceScratch.size() < static_cast<size_t>(2 * frames)) lib.voiceScratch.resize(2 * frames);
  int32_t* raw = lib.voiceScratch.data();
  const float blockSeconds = static_cast<float>(frames) / static_cast<float>(lib.rate);
  const int32_t slew = std::max<int32_t>(1, static_cast<int32_t>(32768.0 / (kRampSeconds * lib.rate)));
  for (int i = 0; i < kSoundLibMaxVoices; ++i) {
    Voice& v = lib.voices[i];
    if (!v.used || v.ended || (!v.wave && !v.synth)) continue;
    int32_t gl, gr;
    Gains(v, &gl, &gr);
    int n = frames;
    if (v.paused) {
      // A voice just paused plays on for its ramp down, then stays still.
      if (v.mixedLeft <= 0 && v.mixedRight <= 0) continue;
      gl = gr = 0;
      n = std::min(frames, static_cast<int>((std::max(v.mixedLeft, v.mixedRight) + slew - 1) / slew));
    }
    std::memset(raw, 0, sizeof(int32_t) * 2 * static_cast<size_t>(n));
    int done = n;
    if (v.synth) MixSynth(v, raw, n);
    else done = MixVoice(v, raw, n, 32768, 32768);
    Accumulate(v, raw, acc, done, gl, gr, slew);
    if (v.paused) {
      if (done < n) QueueEnd(i);
      continue;
    }
    if (v.fadeStep != 0.0f) {
      v.fadeGain += v.fadeStep * blockSeconds;
      if (v.fadeGain >= 1.0f) {
        v.fadeGain = 1.0f;
        v.fadeStep = 0.0f;
      }
    }
    if (done < frames || (v.endAfterFade && v.fadeGain <= 0.0f)) QueueEnd(i);
  }
  int64_t audible = 0;
  for (int i = 0; i < 2 * frames; i += 2) {
    out[i] = SoftLimit(acc[i]);
    out[i + 1] = SoftLimit(acc[i + 1]);
    audible += out[i] != 0 || out[i + 1] != 0;
  }
  lib.framesMixed += frames;
  lib.audibleFramesMixed += audible;
}

}  // namespace soundlib

using namespace soundlib;

namespace {

// Runs f on the live voice of the handle under the voice lock.
// A voice that has ended but whose end callback has not run yet is gone
// for every call but the two that tidy up after it.
template <typename F>
int32_t WithVoice(int32_t handle, F f, bool evenEnded = false) {
  Library& lib = L();
  if (!lib.open) return kSoundLibNotOpen;
  std::lock_guard<std::mutex> g(lib.voiceLock);
  int index = 0;
  Voice* v = Find(handle, &index);
  if (!v || (v->ended && !evenEnded)) return kSoundLibNoSuchVoice;
  return f(*v, index);
}

}  // namespace

int32_t SNDLIB_PlayDOWave(const SoundLibResourceSpec* resource, SoundLibVoiceParams* params, SoundLibVoiceCallback ended,
                          int32_t, int32_t flags) {
  Record("PlayDOWave " + SpecText(resource));
  if (!L().open) return kSoundLibNotOpen;
  if (int32_t r = Fail("PlayDOWave", "PlayDOWave " + SpecText(resource))) return r;
  std::lock_guard<std::recursive_mutex> hold(L().mutex);
  WavePtr wave;
  if (int32_t r = GetWave(resource, &wave)) return r;
  std::lock_guard<std::mutex> g(L().voiceLock);
  return StartWave(wave, params, ended, (flags & kSoundLibLoopFlags) == kSoundLibLoopFlags, false);
}

int32_t SNDLIB_CloseDOStream(int32_t voice) { return SNDLIB_CloseDOVoice(voice); }

int32_t SNDLIB_StartDOVoice(int32_t voice, int32_t) {
  Record("StartDOVoice");
  if (int32_t r = Fail("StartDOVoice", "StartDOVoice")) return r;
  return WithVoice(voice, [](Voice& v, int) {
    v.paused = false;
    return 0;
  });
}

int32_t SNDLIB_StopDOVoice(int32_t voice) {
  return WithVoice(voice, [](Voice& v, int) {
    v.paused = true;
    return 0;
  });
}

int32_t SNDLIB_CloseDOVoice(int32_t voice) {
  Record("CloseDOVoice");
  return WithVoice(
      voice,
      [](Voice& v, int) {
        FreeVoice(v);
        return 0;
      },
      true);
}

int32_t SNDLIB_FadeInDOVoice(int32_t voice, int32_t, int32_t ms) {
  return WithVoice(voice, [ms](Voice& v, int) {
    v.paused = false;
    v.endAfterFade = false;
    if (ms <= 0) {
      v.fadeGain = 1.0f;
      v.fadeStep = 0.0f;
    } else {
      v.fadeGain = 0.0f;
      v.fadeStep = 1000.0f / static_cast<float>(ms);
    }
    return 0;
  });
}

int32_t SNDLIB_FadeOutDOVoice(int32_t voice, int32_t ms) {
  return WithVoice(voice, [ms](Voice& v, int) {
    v.endAfterFade = true;
    v.fadeStep = ms <= 0 ? -1e9f : -1000.0f / static_cast<float>(ms);
    return 0;
  });
}

int32_t SNDLIB_GetDOVoiceStatus(int32_t voice, int32_t* status) {
  if (!status) return kSoundLibBadArgument;
  *status = kVoiceFree;
  return WithVoice(voice, [status](Voice& v, int) {
    *status = v.paused ? kVoicePaused : kVoicePlaying;
    return 0;
  });
}

int32_t SNDLIB_SetDOVoiceVolume(int32_t voice, int32_t midiVolume) {
  const int32_t volume = MIDIVolToMIXVol(std::clamp(midiVolume, 0, 127));
  return WithVoice(voice, [volume](Voice& v, int) {
    v.volume = volume;
    return 0;
  });
}

int32_t SNDLIB_SetMIXCallback(int32_t voice, SoundLibVoiceCallback ended, int32_t) {
  Record(ended ? "SetMIXCallback" : "SetMIXCallback null");
  return WithVoice(
      voice,
      [ended](Voice& v, int) {
        v.callback = ended;
        return 0;
      },
      true);
}

int32_t SNDLIB_SetMIXVoiceVolume(int32_t voice, int32_t volume) {
  return WithVoice(voice, [volume](Voice& v, int) {
    v.volume = std::clamp(volume, -10000, 0);
    return 0;
  });
}

int32_t SNDLIB_SetMIXVoicePan(int32_t voice, int32_t pan) {
  return WithVoice(voice, [pan](Voice& v, int) {
    v.pan = std::clamp(pan, -10000, 10000);
    return 0;
  });
}

int32_t SNDLIB_GetMIXVoiceStatus(int32_t index, int32_t* status) {
  if (!status) return kSoundLibBadArgument;
  *status = kVoiceFree;
  Library& lib = L();
  if (!lib.open) return kSoundLibNotOpen;
  if (index < 0 || index >= kSoundLibMaxVoices) return kSoundLibBadArgument;
  std::lock_guard<std::mutex> g(lib.voiceLock);
  const Voice& v = lib.voices[index];
  if (v.used && !v.ended) *status = v.paused ? kVoicePaused : kVoicePlaying;
  return 0;
}

int SoundLibGetVoiceState(int32_t voice, SoundLibVoiceState* out) {
  return WithVoice(voice, [out](Voice& v, int) {
           *out = {v.volume,
                   v.pan,
                   v.paused ? kVoicePaused : kVoicePlaying,
                   v.looping ? 1 : 0,
                   v.wave ? v.wave->frames : 0,
                   static_cast<int32_t>(v.position >> 16)};
           return 0;
         }) == 0;
}

int SoundLibBusyVoices() {
  Library& lib = L();
  std::lock_guard<std::mutex> g(lib.voiceLock);
  int n = 0;
  for (const Voice& v : lib.voices) n += v.used ? 1 : 0;
  return n;
}
