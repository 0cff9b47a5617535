// The library's life: preferences, open and close, the mutex, the scales,
// the library thread that runs end callbacks, and the settings for tests.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/library/soundlib.h"
#include "audio/library/soundlib_internal.h"
#include "audio/library/soundlib_output.h"
#include "platform/sound/sound_device.h"

namespace soundlib {

// Keeps the library's one shared state and takes it through opening and closing. Open resets the
// voices, starts the worker thread and then the sound device, which pulls frames from Mix; Close
// undoes this with the device first. Ended voices wait in a queue, from which the worker frees
// them and runs their callbacks. Locks are taken in the order library mutex, then voice lock, and
// the queue lock is let go before either. The remaining functions convert volume and pan scales or
// serve tests with a call log, planned failures and mixing into a buffer.
Library::~Library() {
  if (device) SoundDeviceClose(device);
  {
    std::lock_guard<std::mutex> q(queueLock);
    stopThread = true;
  }
  queueSignal.notify_all();
  if (worker.joinable()) worker.join();
}

Library& L() {
  static Library library;
  return library;
}

// Uses the registered allocator or else malloc; Release chooses in the same way, so the two
// functions must be registered as a pair.
void* Allocate(size_t bytes) { return L().alloc ? L().alloc(bytes) : std::malloc(bytes); }
void Release(void* block) {
  if (!block) return;
  if (L().release) L().release(block);
  else std::free(block);
}

Wave::~Wave() { Release(samples); }

namespace {

std::mutex gTestLock;  // the log and the test settings
bool gRecording = false;
std::vector<std::string> gLog;
std::map<std::string, int32_t> gFailures;
int32_t gVersion = 0;
bool gUseBuffer = false;

void FillFromDevice(void*, int16_t* out, int frames) { Mix(out, frames); }

void WorkerMain() {
  Library& lib = L();
  std::unique_lock<std::mutex> q(lib.queueLock);
  for (;;) {
    lib.queueSignal.wait(q, [&] { return lib.stopThread || !lib.ended.empty(); });
    // Entries still queued are delivered before the thread stops, unless StopWorker has cleared
    // them.
    if (lib.ended.empty() && lib.stopThread) break;
    auto [index, generation] = lib.ended.front();
    lib.ended.pop_front();
    // Counts the entry just taken off the queue, so that SoundLibWaitForCallbacks does not see an
    // empty queue as idle while its callback is still to run.
    ++lib.delivering;
    q.unlock();
    {
      // The callback runs with the library mutex held, so game code that
      // holds the mutex never sees a callback in the middle of its work.
      std::lock_guard<std::recursive_mutex> hold(lib.mutex);
      SoundLibVoiceCallback callback = nullptr;
      int32_t handle = 0;
      {
        std::lock_guard<std::mutex> v(lib.voiceLock);
        Voice& voice = lib.voices[index];
        // The voice may have been closed and used again since it was queued; its generation then
        // differs and the entry is ignored.
        if (voice.used && voice.ended && voice.generation == generation) {
          callback = voice.callback;
          handle = HandleOf(index);
          // Freed before the callback runs, so the callback can find this voice free. The callback
          // is called outside the voice lock, which it would need to take again to start a sound.
          FreeVoice(voice);
        }
      }
      if (callback) callback(handle);
    }
    q.lock();
    --lib.delivering;
    if (lib.ended.empty() && !lib.delivering) lib.idleSignal.notify_all();
  }
  lib.idleSignal.notify_all();
}

}  // namespace

void Record(const std::string& text) {
  std::lock_guard<std::mutex> g(gTestLock);
  if (gRecording) gLog.push_back(text);
}

// Returns a failure planned by SoundLibFailNextCall, or 0 to go on. The key with the argument is
// tried before the bare call name, and a match is erased, so it fails one call only.
int32_t Fail(const std::string& call, const std::string& withArgument) {
  std::lock_guard<std::mutex> g(gTestLock);
  for (const std::string* key : {&withArgument, &call}) {
    auto it = gFailures.find(*key);
    if (it != gFailures.end()) {
      int32_t r = it->second;
      gFailures.erase(it);
      return r;
    }
  }
  return 0;
}

std::string SpecText(const SoundLibResourceSpec* resource) {
  if (!resource) return "(null)";
  std::string s(resource->container, strnlen(resource->container, kSoundLibPathSize));
  size_t m = strnlen(resource->member, kSoundLibPathSize);
  if (m) s += "|" + std::string(resource->member, m);
  return s;
}

void StartWorker() {
  Library& lib = L();
  // Cleared before the thread starts; left set from an earlier close, it would end the new worker
  // at once.
  lib.stopThread = false;
  lib.worker = std::thread(WorkerMain);
}

// Drops the callbacks still queued and waits for one already running. The caller must not hold the
// library mutex: the worker may be waiting for it, and the join would never return.
void StopWorker() {
  Library& lib = L();
  {
    std::lock_guard<std::mutex> q(lib.queueLock);
    lib.stopThread = true;
    lib.ended.clear();
  }
  lib.queueSignal.notify_all();
  if (lib.worker.joinable()) lib.worker.join();
}

}  // namespace soundlib

using namespace soundlib;

int32_t SNDLIB_RegMEMUser(SoundLibAllocFunction alloc, SoundLibFreeFunction release) {
  Record("RegMEMUser");
  if (L().open) return kSoundLibBadArgument;  // the allocator may change only while closed
  L().alloc = alloc;
  L().release = release;
  return 0;
}

int32_t SNDLIB_SetPref(int32_t id, int32_t value) {
  Record("SetPref " + std::to_string(id) + " " + std::to_string(value));
  if (int32_t r = Fail("SetPref", "SetPref " + std::to_string(id))) return r;
  if (id == kSoundLibPrefVoiceCount) {
    // The voice count is fixed while the library is open.
    if (L().open || value < 1 || value > kSoundLibMaxVoices) return kSoundLibBadArgument;
    L().voiceCount = value;
    return 0;
  }
  L().prefs[id] = value;
  return 0;
}

int32_t SNDLIB_GetPref(int32_t id, int32_t* value) {
  Record("GetPref " + std::to_string(id));
  if (!value) return kSoundLibBadArgument;
  if (id == kSoundLibPrefVoiceCount) {
    *value = L().voiceCount;
    return 0;
  }
  auto it = L().prefs.find(id);
  *value = it == L().prefs.end() ? 0 : it->second;
  return 0;
}

int32_t SNDLIB_Open(void*, int32_t) {
  Record("Open");
  if (int32_t r = Fail("Open", "Open")) return r;
  Library& lib = L();
  // Opening twice succeeds and leaves the running voices alone.
  if (lib.open) return 0;
  lib.bufferOutput = gUseBuffer;
  lib.rate = kSoundLibMixRate;
  for (Voice& v : lib.voices) {
    v = Voice{};
  }
  StartWorker();
  lib.open = true;
  if (!lib.bufferOutput) {
    int obtained = kSoundLibMixRate;
    lib.device = SoundDeviceOpen(kSoundLibMixRate, 1024, FillFromDevice, nullptr, &obtained);
    if (!lib.device) {
      // Undoes the steps above, so that a later Open starts from the beginning.
      lib.open = false;
      StopWorker();
      return kSoundLibNoDevice;
    }
    // The device may grant another rate than asked. Waves are decoded to lib.rate, so it has to be
    // settled before the first one loads.
    lib.rate = obtained;
    SoundDevicePlay(lib.device);
  }
  return 0;
}

int32_t SNDLIB_Close(int32_t) {
  Record("Close");
  Library& lib = L();
  if (!lib.open) return kSoundLibNotOpen;
  // The device first, so that no mix runs while the voices go.
  if (lib.device) SoundDeviceClose(lib.device);
  lib.device = 0;
  // Before the mutex is taken, because the worker may need it to finish its callback.
  StopWorker();
  {
    std::lock_guard<std::recursive_mutex> hold(lib.mutex);
    std::lock_guard<std::mutex> v(lib.voiceLock);
    StopAllVoices();
    lib.open = false;
  }
  lib.waves.clear();
  lib.badWaves.clear();
  // Buffers hold plain pointers, so their blocks are released by hand before the entries go.
  for (auto& [h, b] : lib.buffers) Release(b.data);
  lib.buffers.clear();
  lib.networks.clear();
  ForgetBanks();
  std::vector<int32_t>().swap(lib.mixBuffer);
  return 0;
}

int32_t SNDLIB_GetVersion() {
  Record("GetVersion");
  std::lock_guard<std::mutex> g(gTestLock);
  return gVersion ? gVersion : kSoundLibVersion;
}

void SNDLIB_GetMutex() { L().mutex.lock(); }
void SNDLIB_ReleaseMutex() { L().mutex.unlock(); }

// MIDI volume v maps to 40 log10(v / 127) decibels (a square law, so that
// the MIDI scale feels even), in hundredths.
int32_t MIDIVolToMIXVol(int32_t midi) {
  if (midi <= 0) return -10000;
  if (midi >= 127) return 0;
  // 64 gives 4000 * log10(64 / 127), rounded to -1190; even 1 gives -8415, so only 0 and below
  // reach the silent -10000.
  double mix = std::round(4000.0 * std::log10(midi / 127.0));
  return mix < -10000 ? -10000 : static_cast<int32_t>(mix);
}

int32_t MIXVolToMIDIVol(int32_t volume) {
  if (volume <= -10000) return 0;
  if (volume >= 0) return 127;
  // The inverse, rounded: -1190 comes back as 64.
  return static_cast<int32_t>(std::lround(127.0 * std::pow(10.0, volume / 4000.0)));
}

// MIDI pan 0 is -10000 exactly, which also serves as a silent volume.
int32_t MIDIPanToMIXPan(int32_t midi) {
  // 64 gives 0 and 0 gives -10000, but 127 gives 9843; the full right of 10000 needs 128 or more.
  int32_t p = (midi - 64) * 10000 / 64;
  return p < -10000 ? -10000 : (p > 10000 ? 10000 : p);
}

// Read by SNDLIB_Open, so a change takes effect at the next opening.
void SoundLibUseBufferOutput(int on) { gUseBuffer = on != 0; }

void SoundLibMixBuffer(int16_t* out, int frames) {
  Library& lib = L();
  // Unless the library is open in buffer mode the caller gets silence, two samples to a frame.
  if (!lib.open || !lib.bufferOutput) {
    std::memset(out, 0, sizeof(int16_t) * 2 * static_cast<size_t>(frames));
    return;
  }
  Mix(out, frames);
}

void SoundLibWaitForCallbacks() {
  Library& lib = L();
  std::unique_lock<std::mutex> q(lib.queueLock);
  // Also returns once the worker is told to stop. Calling this from a callback, or with the
  // library mutex held while one is due, would wait for ever.
  lib.idleSignal.wait(q, [&] { return (lib.ended.empty() && !lib.delivering) || lib.stopThread; });
}

int SoundLibOutputRate() { return L().rate; }

SoundLibMixTotals SoundLibMixed() { return {L().framesMixed.load(), L().audibleFramesMixed.load()}; }

void SoundLibRecordCalls(int on) {
  std::lock_guard<std::mutex> g(gTestLock);
  gRecording = on != 0;
}

std::vector<std::string> SoundLibTakeCallLog() {
  std::lock_guard<std::mutex> g(gTestLock);
  std::vector<std::string> out;
  out.swap(gLog);
  return out;
}

void SoundLibFailNextCall(const char* what, int32_t result) {
  std::lock_guard<std::mutex> g(gTestLock);
  // Planning the same key twice keeps the later result.
  gFailures[what] = result;
}

void SoundLibReportVersion(int32_t version) {
  std::lock_guard<std::mutex> g(gTestLock);
  gVersion = version;
}

// Leaves the choice of buffer output as it is.
void SoundLibResetTestSettings() {
  std::lock_guard<std::mutex> g(gTestLock);
  gFailures.clear();
  gVersion = 0;
  gLog.clear();
  gRecording = false;
}
