// The audio module's state and what its parts share of it: the flags and
// category volumes, the locks, the bank kinds and their sample paths, the
// slots of the music, radio and ambient sound, and the debug log. The sound
// effects, the engine and the ambient sound use these while the start-up and
// service call them, so they stand apart from the start-up's own header.
#pragma once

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

// The library's resource record of a sample named inside a bank of that kind.
void AudioBankPath(int kind, const char* name, SoundLibResourceSpec* out);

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
