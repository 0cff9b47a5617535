// The library's state, shared by its source files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/library/soundlib.h"
#include "audio/library/soundlib_bank.h"
#include "audio/library/soundlib_curves.h"

namespace soundlib {

// A decoded wave at the mixer's rate, shared by the cache and the voices
// that play it; its samples come from the registered allocator.
struct Wave {
  int16_t* samples = nullptr;
  int32_t frames = 0;
  int32_t channels = 1;
  ~Wave();
};
using WavePtr = std::shared_ptr<const Wave>;

// What a link network's output voice plays: its sample players, each
// looping its wave at a rate and gain that the network's inputs set. The
// game thread writes rates and gains, the mixer the positions, both under
// voiceLock.
struct LinkPlayer {
  WavePtr wave;
  uint64_t position = 0;  // 16.16 frames
  uint32_t step = 0x10000;
  float gain = 0.0f;
};
struct LinkSynth {
  std::vector<LinkPlayer> players;
};

struct Voice {
  bool used = false;
  bool ended = false;   // finished; its end callback is queued
  bool paused = false;  // opened or stopped, not playing
  bool looping = false;
  uint16_t generation = 0;
  WavePtr wave;
  uint64_t position = 0;  // 16.16 frames
  uint32_t step = 0x10000;
  int32_t priority = 0;
  int32_t volume = 0;     // mixer scale
  int32_t pan = 0;
  float fadeGain = 1.0f;  // fades, stepped once per mixed block
  // Q15 gains the voice was last mixed at; they follow the wanted gains a
  // little each frame, so no change of volume, pan, fade or pause is a step.
  // Negative until the voice is first mixed (it starts at its gain).
  int32_t mixedLeft = -1, mixedRight = -1;
  float fadeStep = 0.0f;
  bool endAfterFade = false;
  SoundLibVoiceCallback callback = nullptr;
  std::shared_ptr<LinkSynth> synth;  // a network's output voice
};

struct Bank {
  std::string path;
  std::vector<SoundLibBankMember> members;
  bool sorted = false;
};

struct MemBuffer {
  void* data = nullptr;
  int32_t size = 0;
  std::string key;  // resource key, empty for anonymous buffers
};

struct Network {
  std::vector<SoundLibLinkNode> nodes;
  std::vector<SoundLibLinkRecord> links;
  bool initialised = false;
  int outputNode = -1;
  std::map<std::string, int32_t> inputs;  // named inputs, 16.16
  std::vector<uint8_t> switchedOn;        // per node
  std::vector<std::shared_ptr<const SoundLibCurve>> curves;  // per node, after init
  std::vector<WavePtr> waves;             // per node, after init
  std::vector<int> players;               // SINGLESERVE nodes with a sample, in node order
  std::shared_ptr<LinkSynth> synth;
  int32_t voice = -1;
};

struct Library {
  std::recursive_mutex mutex;  // SNDLIB_GetMutex; held while callbacks run
  std::mutex voiceLock;        // the voices, between the game and the mixer
  std::atomic<bool> open{false};
  bool bufferOutput = false;   // the output chosen at open
  uint32_t device = 0;
  int rate = 44100;
  int32_t voiceCount = 32;     // preference 305
  std::map<int32_t, int32_t> prefs;
  SoundLibAllocFunction alloc = nullptr;
  SoundLibFreeFunction release = nullptr;
  Voice voices[kSoundLibMaxVoices];
  std::vector<int32_t> mixBuffer;  // the mixer's accumulator
  std::vector<int32_t> voiceScratch;  // one voice's frames before its gains
  std::vector<float> synthScratch; // a network voice's players, summed
  // Stereo frames put out by the mix, and those of them not silent.
  std::atomic<int64_t> framesMixed{0};
  std::atomic<int64_t> audibleFramesMixed{0};

  std::map<std::string, Bank> banks;  // by container path
  std::map<std::string, WavePtr> waves;
  std::map<std::string, int> badWaves;  // keys that failed to decode
  std::map<uint32_t, MemBuffer> buffers;
  uint32_t nextBuffer = 1;
  std::map<uint32_t, Network> networks;
  uint32_t nextNetwork = 1;

  // End callbacks waiting for the library's thread: (index, generation).
  std::mutex queueLock;
  std::condition_variable queueSignal;
  std::condition_variable idleSignal;
  std::deque<std::pair<int, uint16_t>> ended;
  int delivering = 0;
  bool stopThread = false;
  std::thread worker;

  // A program that ends with the library still open (a fatal error during
  // start-up) stops the library's thread on the way out.
  ~Library();
};

Library& L();

void* Allocate(size_t bytes);
void Release(void* block);

// Call log and injected failures; Fail returns the injected result or 0.
void Record(const std::string& text);
int32_t Fail(const std::string& call, const std::string& withArgument);
std::string SpecText(const SoundLibResourceSpec* resource);

// Voices (under voiceLock).
int32_t HandleOf(int index);
Voice* Find(int32_t handle, int* index = nullptr);
void FreeVoice(Voice& v);
int32_t StartWave(const WavePtr& wave, SoundLibVoiceParams* params, SoundLibVoiceCallback ended, bool loop,
                  bool paused);
// A paused voice that plays a network's players.
int32_t StartSynthVoice(const std::shared_ptr<LinkSynth>& synth, int32_t* handle);
void StopAllVoices();
void Mix(int16_t* out, int frames);
void StartWorker();
void StopWorker();

// Waves and banks.
int32_t GetWave(const SoundLibResourceSpec* resource, WavePtr* out);
int32_t ReadResource(const SoundLibResourceSpec* resource, std::vector<uint8_t>* bytes);
std::string WaveKey(const SoundLibResourceSpec* resource);
void ForgetBanks();

}  // namespace soundlib
