// Where the library's mix goes, and what tests see of it.
//
// By default TOVRAK_Open opens the sound device and mixes on its thread. The
// buffer output opens no device: the caller mixes blocks itself with
// TovrakMixBuffer, on any thread, and end callbacks still arrive on the
// library's thread. The call log and the failure and version settings serve
// tests of the code above the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kTovrakMixRate = 44100;

// Chooses the output of the next TOVRAK_Open: 1 the buffer, 0 the device.
void TovrakUseBufferOutput(int on);
// Mixes `frames` stereo frames into out (S16 interleaved); silence when the
// library is closed or the output is the device. The voices that end in the
// block have their callbacks queued for the library's thread.
void TovrakMixBuffer(int16_t* out, int frames);
// Blocks until every queued end callback has run.
void TovrakWaitForCallbacks();
// The output's rate (the device's obtained rate, or kTovrakMixRate).
int TovrakOutputRate();

// Every library call is appended to the log as text ("SetPref 102 4608000",
// "Open", "LoadLIBDirectory <container>", ...) while recording is on.
void TovrakRecordCalls(int on);
std::vector<std::string> TovrakTakeCallLog();
// The next call of that name (as in the log, e.g. "SetPref 306" matches the
// call with that first argument, "Open" every open) returns `result`.
void TovrakFailNextCall(const char* what, int32_t result);
// The version the library reports (kTovrakVersion when 0).
void TovrakReportVersion(int32_t version);
// Forgets the failure and version settings and the log.
void TovrakResetTestSettings();

// The live mixer state of a voice, for tests: 1 with the fields set when the
// handle names a live voice.
struct TovrakVoiceState {
  int32_t volume;
  int32_t pan;
  int32_t status;
  int32_t looping;
  int32_t frames;    // length of its wave
  int32_t position;  // frames played
};
int TovrakGetVoiceState(int32_t voice, TovrakVoiceState* out);
// Number of voices that are not free.
int TovrakBusyVoices();
