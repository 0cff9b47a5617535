/*
 * Opens the sound library with its memory callbacks and preferences, loads the bank directories,
 * and afterwards passes the game's tick, pause, resume and stop calls on to the effects, the radio
 * and the music. The shared state is the Audio record, and its audioOpen flag, raised once the
 * banks have been tried, gates the service calls. Calls to the music, radio and ambient sound go
 * through AudioPeers, where an empty slot is skipped. AudioOpen has to come first, and AudioClose
 * undoes it by stopping the users before the library. A bank that fails to load only clears its
 * own flag, so the open still succeeds.
 */
#include "audio/audio_system.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/engine_sound.h"
#include "audio/sound_effects.h"
#include "core/base/error_exit.h"
#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "core/text/settings.h"

AudioModuleState Audio = {};
AudioPeerServices AudioPeers = {};

namespace {

// Made by AudioOpen and freed by AudioClose. An open that fails part way leaves it in place, and
// the next open takes it up again.
MemoryPool* gAudioPool = nullptr;
int gLocksCreated = 0;
AudioLogHandler gLogHandler = nullptr;

// The locks are made by the first open and live for the run.
std::recursive_mutex* gMusicLock = nullptr;
std::recursive_mutex* gEffectsLock = nullptr;
std::recursive_mutex* gRadioLock = nullptr;

// The lock getters call this too, so a lock asked for before the first AudioOpen is there all the
// same.
void CreateLocks() {
  if (gLocksCreated) return;
  static std::recursive_mutex music, effects, radio;
  gMusicLock = &music;
  gEffectsLock = &effects;
  gRadioLock = &radio;
  gLocksCreated = 1;
}

void Run(void (*slot)()) {
  if (slot) slot();
}

// The voice name depends on useVoiceLite at the moment of the call, so paths built after the
// fallback lead to the lite bank. Null tells AudioBankPath that the kind has no bank.
const char* BankFileName(int kind) {
  switch (kind) {
    case AudioBankMuseum: return "museum.elb";
    case AudioBankSim: return "sim.elb";
    case AudioBankVoice: return Audio.useVoiceLite ? "voiceLite.elb" : "voice.elb";
    case AudioBankMusic: return "music.elb";
    default: return nullptr;
  }
}

// The member named in a bank's directory calls: they read the whole bank,
// so the name only fills the field.
constexpr const char* kDirectoryMember = "DIRECTORY";

// Opens one bank: the directory is registered and sorted.
int OpenBank(int kind) {
  SoundLibResourceSpec resource;
  AudioBankPath(kind, kDirectoryMember, &resource);
  // The sort runs only after a load that returned 0, and the result is 1 only when both did.
  return SNDLIB_LoadLIBDirectory(&resource, 0, 0) == 0 && SNDLIB_SortLIBDirectory(&resource, 0) == 0;
}

void OpenSoundBanks() {
  int32_t n = 0;
  SNDLIB_GetPref(kSoundLibPrefVoiceCount, &n);
  // The slot count comes from the library's own voice preference, so this needs an open library; n
  // stays 0 if the query does not fill it.
  AllocVoiceSlots(n);
  Audio.musicBankOpen = OpenBank(AudioBankMusic);
  if (!Audio.musicBankOpen) AudioLog("WARNING: In-Sim music file has a problem.  Music disabled.\n");
  Audio.museumBankOpen = OpenBank(AudioBankMuseum);
  if (!Audio.museumBankOpen) AudioLog("WARNING: Museum audio file has a problem. Museum audio disabled.");
  Audio.effectsBankOpen = OpenBank(AudioBankSim);
  if (!Audio.effectsBankOpen) AudioLog("WARNING: Sound effects file has a problem.  Effects disabled.\n");

  SoundLibResourceSpec resource;
  AudioBankPath(AudioBankVoice, kDirectoryMember, &resource);
  // The voice bank is not opened through OpenBank because a failed load gets a second try under
  // the other file name.
  int loaded = SNDLIB_LoadLIBDirectory(&resource, 0, 0) == 0;
  if (!loaded) {
    Audio.useVoiceLite = 1;
    // The path must be built again here, since the flag set above changes the name BankFileName
    // returns.
    AudioBankPath(AudioBankVoice, kDirectoryMember, &resource);
    loaded = SNDLIB_LoadLIBDirectory(&resource, 0, 0) == 0;
    if (!loaded) {
      AudioLog("WARNING: Voice effects file has a problem.  Voice disabled.\n");
      Audio.radioReady = 0;
    } else {
      AudioLog("Using minimal install files\n");
    }
  }
  if (loaded) SNDLIB_SortLIBDirectory(&resource, 0);
  SNDLIB_SetPref(0, 0);
}

uint8_t ClampVolume(int32_t setting) {
  // One unsigned compare covers both ends: 200 gives 127, and so does -1, which turns into a huge
  // number, while 64 passes unchanged.
  return static_cast<uint32_t>(setting) > 127u ? 127 : static_cast<uint8_t>(setting);
}

}  // namespace

std::recursive_mutex& MusicLock() {
  CreateLocks();
  return *gMusicLock;
}
std::recursive_mutex& EffectsLock() {
  CreateLocks();
  return *gEffectsLock;
}
std::recursive_mutex& RadioLock() {
  CreateLocks();
  return *gRadioLock;
}
int AudioLocksCreated() { return gLocksCreated; }

void SetAudioLogHandler(AudioLogHandler handler) { gLogHandler = handler; }

void AudioLog(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  // Text beyond 511 characters is cut. No line end is added, so the format has to bring its own.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (gLogHandler) gLogHandler(line);
  else std::fputs(line, stderr);
}

int AudioOpen(void* window) {
  CreateLocks();
  Audio.mildLanguage = Settings.MildLanguage != 0;
  // The flags are cleared before anything can fail, so an early return of 0 leaves the module
  // marked closed.
  Audio.useVoiceLite = 0;
  Audio.audioOpen = 0;
  Audio.musicBankOpen = Audio.museumBankOpen = Audio.effectsBankOpen = 0;
  Audio.radioReady = 0;
  if (!gAudioPool) gAudioPool = CreateMemoryPool(2);
  // The pool must exist by now, because AudioMemAlloc returns null without one.
  SNDLIB_RegMEMUser(AudioMemAlloc, AudioMemFree);
  static const int32_t prefs[][2] = {{102, 4608000}, {101, 716800}, {306, 65536}, {307, 16384}, {308, 10}, {303, 16}};
  // Each row is a preference number and its value; the first one refused ends the open.
  for (const auto& p : prefs)
    if (SNDLIB_SetPref(p[0], p[1]) != 0) return 0;
  if (SNDLIB_Open(window, 0xffff) != 0) return 0;
  if (SNDLIB_GetVersion() != kSoundLibVersion) ErrorExit("SNDLIB.DLL is an old version.\n");
  OpenSoundBanks();
  // Must be raised before AudioApplyVolumes, which returns at once while the module is closed.
  Audio.audioOpen = 1;
  AudioApplyVolumes();
  return 1;
}

void AudioClose() {
  if (!Audio.audioOpen) return;
  Run(AudioPeers.musicStop);
  // Music and voices are let go while the library is still open.
  FreeVoiceSlots();
  Audio.audioOpen = 0;
  Audio.musicBankOpen = Audio.museumBankOpen = Audio.effectsBankOpen = 0;
  Audio.radioReady = 0;
  Audio.effectsMuted = 0;
  SNDLIB_Close(0xffff);
  // The library took the link networks with it.
  ForgetEngineNetworks();
  // The pool goes after SNDLIB_Close, since the library's blocks were handed out from it.
  if (gAudioPool) FreePool(gAudioPool);
  gAudioPool = nullptr;
}

void AudioStopAll() {
  if (!Audio.audioOpen) return;
  Run(AudioPeers.musicStop);
  StopAllEffects();
  Run(AudioPeers.radioFlush);
}

void AudioApplyVolumes() {
  if (!Audio.audioOpen) return;
  Audio.effectVolume = ClampVolume(Settings.SimEffectVolume);
  Audio.engineVolume = ClampVolume(Settings.SimEngineVolume);
  Audio.voiceVolume = ClampVolume(Settings.SimVoiceVolume);
  Audio.musicVolume = ClampVolume(Settings.SimMusicVolume);
  Audio.museumMusicVolume = ClampVolume(Settings.museumMusicVolume);
  // The cap is written back into the settings themselves, unlike the volumes, which are clamped
  // only in the module's copies.
  if (Settings.TargetUpdateFreq > 100) Settings.TargetUpdateFreq = 100;
  Run(AudioPeers.musicApplyVolume);
  RefreshEffectVolumes();
}

void AudioTick() {
  if (!Audio.audioOpen) return;
  SoundTick();
  Run(AudioPeers.radioTick);
  Run(AudioPeers.musicTick);
}

void AudioPause() {
  if (!Audio.audioOpen) return;
  MuteEffects();
  Run(AudioPeers.radioPause);
  Run(AudioPeers.musicPause);
}

void AudioResume() {
  if (!Audio.audioOpen) return;
  UnmuteEffects();
  Run(AudioPeers.radioResume);
  Run(AudioPeers.musicResume);
}

int AudioIsPaused() { return Audio.audioOpen ? Audio.effectsMuted : 0; }
int AudioIsOpen() { return Audio.audioOpen; }

void SoundMissionStart() {
  if (!Audio.audioOpen) return;
  Run(AudioPeers.ambientMissionStart);
  Run(AudioPeers.radioInitBuffers);
}

// A kind without a bank puts the name into container and leaves member empty. Otherwise the name
// becomes the member and container gets the bank's path, or stays empty when the resource is not
// found.
void AudioBankPath(int kind, const char* name, SoundLibResourceSpec* out) {
  std::memset(out, 0, sizeof *out);
  if (!name) name = "";
  const char* bank = BankFileName(kind);
  if (!bank) {
    std::snprintf(out->container, sizeof out->container, "%s", name);
    return;
  }
  std::snprintf(out->member, sizeof out->member, "%s", name);
  ResourceQuery query{};
  size_t i = 0;
  // The lookup name is upper case, "sim.elb" becoming "SIM.ELB", and is cut to leave room for the
  // terminator.
  for (; bank[i] && i < RESOURCE_NAME_SIZE - 1; ++i)
    query.name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(bank[i])));
  query.name[i] = 0;
  ResourceItem* item = FindResourceItem(&query);
  if (item && !GetResourceItemPath(item, out->container, sizeof out->container)) out->container[0] = 0;
}

void* AudioMemAlloc(size_t size) { return gAudioPool ? AllocBlock(gAudioPool, size, 0) : nullptr; }
void AudioMemFree(void* block) {
  if (block) FreeBlock(block);
}
