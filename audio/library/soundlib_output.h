// Where the library's mix goes, and what tests see of it.
//
// By default SNDLIB_Open opens the sound device and mixes on its thread. The
// buffer output opens no device: the caller mixes blocks itself with
// SoundLibMixBuffer, on any thread, and end callbacks still arrive on the
// library's thread. The call log and the failure and version settings serve
// tests of the code above the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kSoundLibMixRate = 44100;

// Chooses the output of the next SNDLIB_Open: 1 the buffer, 0 the device.
void SoundLibUseBufferOutput(int on);
// Mixes `frames` stereo frames into out (S16 interleaved); silence when the
// library is closed or the output is the device. The voices that end in the
// block have their callbacks queued for the library's thread.
void SoundLibMixBuffer(int16_t* out, int frames);
// Blocks until every queued end callback has run.
void SoundLibWaitForCallbacks();
// The output's rate (the device's obtained rate, or kSoundLibMixRate).
int SoundLibOutputRate();
// What the mix has put out since the program started: stereo frames mixed
// (to the device or the buffer), and those of them that are not silence.
struct SoundLibMixTotals {
  int64_t frames;
  int64_t audibleFrames;
};
SoundLibMixTotals SoundLibMixed();

// Every library call is appended to the log as text ("SetPref 102 4608000",
// "Open", "LoadLIBDirectory <container>", ...) while recording is on.
void SoundLibRecordCalls(int on);
std::vector<std::string> SoundLibTakeCallLog();
// The next call of that name (as in the log, e.g. "SetPref 306" matches the
// call with that first argument, "Open" every open) returns `result`.
void SoundLibFailNextCall(const char* what, int32_t result);
// The version the library reports (kSoundLibVersion when 0).
void SoundLibReportVersion(int32_t version);
// Forgets the failure and version settings and the log.
void SoundLibResetTestSettings();

// The live mixer state of a voice, for tests: 1 with the fields set when the
// handle names a live voice.
struct SoundLibVoiceState {
  int32_t volume;
  int32_t pan;
  int32_t status;
  int32_t looping;
  int32_t frames;    // length of its wave
  int32_t position;  // frames played
};
int SoundLibGetVoiceState(int32_t voice, SoundLibVoiceState* out);
// Number of voices that are not free.
int SoundLibBusyVoices();

// A link network's named input as last set (16.16): 1 when it was set.
int SoundLibNetworkInput(uint32_t network, const char* name, int32_t* value);
// Number of link networks that exist.
int SoundLibNetworkCount();
// Number of memory buffers that exist (network handles included).
int SoundLibMemBufferCount();
