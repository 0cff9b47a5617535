// Audio start-up, shut-down and service: opens and closes the audio library
// and its four sample banks, keeps the module's flags and category volumes,
// names samples inside the banks, and offers the per-frame service, pause
// and resume, stop-all and the volume refresh.
//
// Every operation except AudioOpen and AudioBankPath does nothing while the
// library is closed; the game runs silently when it cannot be opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "audio/library/soundlib.h"

class SimEntity;

// The module's state, one for the program run.
struct AudioModuleState {
  int32_t audioOpen;
  int32_t musicBankOpen;    // "music.elb"
  int32_t museumBankOpen;   // "museum.elb"
  int32_t effectsBankOpen;  // "sim.elb"
  int32_t useVoiceLite;     // "voiceLite.elb" stands in for "voice.elb"
  int32_t radioReady;
  int32_t effectsMuted;
  int32_t mildLanguage;
  // Category volumes, 0..127.
  uint8_t effectVolume, engineVolume, voiceVolume, musicVolume, museumMusicVolume;
};
extern AudioModuleState Audio;

// The three locks of the module, created by the first AudioOpen of the run
// and kept for the whole run. The library mutex is always taken first.
std::recursive_mutex& MusicLock();
std::recursive_mutex& EffectsLock();
std::recursive_mutex& RadioLock();
// 1 once the first AudioOpen has created them.
int AudioLocksCreated();

// Bank kinds.
enum AudioBankKind : int { AudioBankPlain = 0, AudioBankMuseum = 1, AudioBankSim = 2, AudioBankVoice = 3,
                           AudioBankMusic = 4 };

// 1 when the library opened (the window is handed to it; it may be null).
int AudioOpen(void* window = nullptr);
void AudioClose();
void AudioStopAll();
void AudioApplyVolumes();
void AudioTick();
void AudioPause();
void AudioResume();
int AudioIsPaused();
int AudioIsOpen();
void SoundMissionStart();
void AudioBankPath(int kind, const char* name, SoundLibResourceSpec* out);
void* AudioMemAlloc(size_t size);
void AudioMemFree(void* block);

// What the module calls of the music, the radio and the ambient sound,
// which sit on top of it: each slot is filled by its owner, an empty slot
// does nothing.
struct AudioPeerServices {
  void (*musicStop)();
  void (*musicPause)();
  void (*musicResume)();
  void (*musicApplyVolume)();
  void (*musicTick)();
  void (*radioFlush)();
  void (*radioPause)();
  void (*radioResume)();
  void (*radioTick)();
  void (*radioInitBuffers)();
  void (*ambientMissionStart)();  // the ambient scan enters its start-up mode
  void (*ambientTick)();          // first thing of every SoundTick
  // The radio and its reports, for the ambient sound's damage calls and
  // its one-second report tick (filled by the radio reports).
  int (*radioSay)(int kind, int channel, int forceSpeech, int count, const int32_t* args);
  int (*playerFlightPosition)(SimEntity* entity, int bombersAllowed);
  void (*radioReportHit)(SimEntity* victim, int32_t shooterId);
  int (*radioReportDamage)();
  void (*radioTargetUpdate)();
};
extern AudioPeerServices AudioPeers;

// The module's debug log. The default writes to the error stream; tests
// catch the lines with a handler of their own (null restores the default).
using AudioLogHandler = void (*)(const char* line);
void SetAudioLogHandler(AudioLogHandler handler);
void AudioLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
