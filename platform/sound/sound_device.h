// The sound output device and the wave decoder under the audio library.
//
// The device plays interleaved signed 16-bit stereo at the rate it was opened
// with; SDL calls the fill function on its own audio thread for every block.
// Headless runs pick SDL's "dummy" (real-time pace, output discarded) or
// "disk" driver (SDL_AUDIODRIVER); without any device the open fails and the
// caller runs silently.
//
// The decoder reads a RIFF/WAVE file from memory with SDL's reader and turns
// it into signed 16-bit samples at the caller's rate through an SDL audio
// stream, keeping mono as mono and mixing every other layout to stereo.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills `frames` stereo frames (2 x frames samples) at `out`.
using SoundFillFunction = void (*)(void* user, int16_t* out, int frames);

// Opens the default output device. Returns a device id above 0 and the rate
// the device really plays at in *obtainedRate; 0 when no device opens (the
// reason is in SoundDeviceError()). The device stays silent, and the fill
// function uncalled, until SoundDevicePlay.
uint32_t SoundDeviceOpen(int rate, int blockFrames, SoundFillFunction fill, void* user, int* obtainedRate);
void SoundDevicePlay(uint32_t device);
// Stops the device; when this returns the fill function is not running and
// will not be called again.
void SoundDeviceClose(uint32_t device);
const char* SoundDeviceError();

// A decoded wave: `frames` frames of `channels` (1 or 2) interleaved samples.
struct SoundPcm {
  int16_t* samples = nullptr;
  int32_t frames = 0;
  int32_t channels = 0;
};

// Buffer allocator of the decoder's output; the caller frees what it gave.
using SoundAllocFunction = void* (*)(size_t bytes, void* user);
using SoundFreeFunction = void (*)(void* block, void* user);

// Waves longer than this (decoded, at the caller's rate) are refused.
constexpr int32_t kSoundMaxFrames = 48000 * 600;

// Decodes a WAV file held in memory. 1 on success with *out filled from
// `alloc`; 0 for data that is not a readable WAV file (bad header, sizes
// beyond the data, unknown encoding, empty or over-long sound), with the
// reason in *error (static text) and nothing allocated.
int SoundDecodeWav(const void* data, size_t size, int rate, SoundAllocFunction alloc, SoundFreeFunction release,
                   void* user, SoundPcm* out, const char** error);

// SDL's own mixing of `bytes` of S16 samples from src into dst at SDL's
// volume scale (0..128), for comparison with the library's mixer.
void SoundMixWithSDL(int16_t* dst, const int16_t* src, uint32_t bytes, int volume);
