#include "platform/sound/sound_device.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

namespace {

struct DeviceUser {
  SoundFillFunction fill;
  void* user;
};

// One open device at a time is all the audio library needs; a second open
// gets its own record.
constexpr int kMaxDevices = 4;
DeviceUser gUsers[kMaxDevices];
SDL_AudioDeviceID gIds[kMaxDevices];
std::string gError;

void SDLCALL Trampoline(void* userdata, Uint8* stream, int len) {
  auto* u = static_cast<DeviceUser*>(userdata);
  u->fill(u->user, reinterpret_cast<int16_t*>(stream), len / 4);
}

}  // namespace

uint32_t SoundDeviceOpen(int rate, int blockFrames, SoundFillFunction fill, void* user, int* obtainedRate) {
  int slot = -1;
  for (int i = 0; i < kMaxDevices; ++i)
    if (!gIds[i]) {
      slot = i;
      break;
    }
  if (slot < 0 || !fill) {
    gError = "no device record free";
    return 0;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    gError = SDL_GetError();
    return 0;
  }
  gUsers[slot] = {fill, user};
  SDL_AudioSpec want{}, have{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(blockFrames);
  want.callback = Trampoline;
  want.userdata = &gUsers[slot];
  // Rate changes are allowed (the caller mixes at the obtained rate);
  // format and channel layout are not, so the fill function's buffer is
  // always S16 stereo.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!id) {
    gError = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
  }
  gIds[slot] = id;
  if (obtainedRate) *obtainedRate = have.freq;
  return static_cast<uint32_t>(slot + 1);
}

void SoundDevicePlay(uint32_t device) {
  if (device >= 1 && device <= kMaxDevices && gIds[device - 1]) SDL_PauseAudioDevice(gIds[device - 1], 0);
}

void SoundDeviceClose(uint32_t device) {
  if (device < 1 || device > kMaxDevices || !gIds[device - 1]) return;
  SDL_CloseAudioDevice(gIds[device - 1]);
  gIds[device - 1] = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const char* SoundDeviceError() { return gError.c_str(); }

namespace {

// Rates a sound file may have: below 4 kHz or above 192 kHz the resampler's
// output for even a short file runs to gigabytes, and no sound of the game
// is recorded so.
constexpr uint32_t kMinWavRate = 4000;
constexpr uint32_t kMaxWavRate = 192000;

// Silence pushed after a sound so the resampler gives up the frames it
// holds back; it is converted too, so it counts in the output bound.
constexpr uint64_t kPaddingFrames = 4096;

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Walks the RIFF chunks up to the first "data" chunk, as the loader does,
// and checks that each chunk's length fits in the file and that the format
// chunk comes first with a rate the game can play. Null when the file may
// be handed to the loader, else the reason.
const char* CheckRiffChunks(const uint8_t* p, size_t size) {
  if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return "not a WAV file";
  bool format = false;
  size_t at = 12;
  while (size - at >= 8) {
    const uint8_t* chunk = p + at;
    const uint32_t length = Le32(chunk + 4);
    if (length > size - at - 8) return "a WAV chunk runs past the end of the file";
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !format) {
      if (length < 16) return "damaged WAV header or sizes";
      const uint32_t rate = Le32(chunk + 12);
      if (rate < kMinWavRate || rate > kMaxWavRate) return "WAV sample rate outside 4-192 kHz";
      format = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      return format ? nullptr : "damaged WAV header or sizes";
    }
    // Chunks are padded to an even length; a file may end before the pad.
    at += 8 + static_cast<size_t>(length) + (length & 1);
    if (at > size) break;
  }
  return "damaged WAV header or sizes";
}

}  // namespace

int SoundDecodeWav(const void* data, size_t size, int rate, SoundAllocFunction alloc, SoundFreeFunction release,
                   void* user, SoundPcm* out, const char** error) {
  const char* why = nullptr;
  *out = SoundPcm{};
  if (!data || size < 44 || size > 0x7fffffffu || rate <= 0) why = "not a WAV file";
  if (!why) why = CheckRiffChunks(static_cast<const uint8_t*>(data), size);
  if (why) {
    if (error) *error = why;
    return 0;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  SDL_AudioSpec source{};
  Uint8* pcm = nullptr;
  Uint32 bytes = 0;
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &source, &pcm, &bytes)) {
    if (error) *error = "damaged WAV header or sizes";
    return 0;
  }
  const int frameBytes = SDL_AUDIO_BITSIZE(source.format) / 8 * source.channels;
  if (source.channels < 1 || frameBytes <= 0 || bytes < static_cast<Uint32>(frameBytes) ||
      source.freq < static_cast<int>(kMinWavRate) || source.freq > static_cast<int>(kMaxWavRate)) {
    SDL_FreeWAV(pcm);
    if (error) *error = "empty or unplayable WAV data";
    return 0;
  }
  const uint64_t srcFrames = bytes / frameBytes;
  const uint64_t outFramesBound =
      (srcFrames + kPaddingFrames) * static_cast<uint64_t>(rate) / static_cast<uint64_t>(source.freq) + 64;
  if (outFramesBound > static_cast<uint64_t>(kSoundMaxFrames)) {
    SDL_FreeWAV(pcm);
    if (error) *error = "WAV sound too long";
    return 0;
  }
  const int channels = source.channels == 1 ? 1 : 2;
  SDL_AudioStream* stream = SDL_NewAudioStream(source.format, source.channels, source.freq, AUDIO_S16SYS, channels, rate);
  if (!stream) {
    SDL_FreeWAV(pcm);
    if (error) *error = "unsupported WAV format";
    return 0;
  }
  // The resampler holds back the last few hundred frames even when flushed:
  // silence after the sound pushes them out, and the result is cut to the
  // sound's own length.
  std::vector<Uint8> padding(static_cast<size_t>(frameBytes) * kPaddingFrames, source.silence);
  int ok = SDL_AudioStreamPut(stream, pcm, static_cast<int>(srcFrames * frameBytes)) == 0 &&
           SDL_AudioStreamPut(stream, padding.data(), static_cast<int>(padding.size())) == 0 &&
           SDL_AudioStreamFlush(stream) == 0;
  SDL_FreeWAV(pcm);
  const int outFrameBytes = 2 * channels;
  const int64_t length = static_cast<int64_t>((srcFrames * static_cast<uint64_t>(rate) +
                                               static_cast<uint64_t>(source.freq) / 2) / static_cast<uint64_t>(source.freq));
  const int available = ok ? SDL_AudioStreamAvailable(stream) : 0;
  const int frames = static_cast<int>(std::min<int64_t>(available / outFrameBytes, length));
  if (!ok || frames <= 0 || static_cast<uint64_t>(frames) > outFramesBound) {
    SDL_FreeAudioStream(stream);
    if (error) *error = "WAV data cannot be converted";
    return 0;
  }
  auto* samples = static_cast<int16_t*>(alloc(static_cast<size_t>(frames) * outFrameBytes, user));
  if (!samples) {
    SDL_FreeAudioStream(stream);
    if (error) *error = "out of memory";
    return 0;
  }
  const int got = SDL_AudioStreamGet(stream, samples, frames * outFrameBytes);
  SDL_FreeAudioStream(stream);
  if (got < outFrameBytes) {
    release(samples, user);
    if (error) *error = "WAV data cannot be converted";
    return 0;
  }
  out->samples = samples;
  out->frames = got / outFrameBytes;
  out->channels = channels;
  return 1;
}

void SoundMixWithSDL(int16_t* dst, const int16_t* src, uint32_t bytes, int volume) {
  SDL_MixAudioFormat(reinterpret_cast<Uint8*>(dst), reinterpret_cast<const Uint8*>(src), AUDIO_S16SYS, bytes,
                     volume);
}
