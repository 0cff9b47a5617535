// The audio library: everything the game hears goes through these calls.
//
// Results are 0 on success unless a call says otherwise. Voice and stream
// handles are 16-bit, memory-buffer and network handles 32-bit. Sounds are
// named by a TovrakResourceSpec: a member of a registered bank (container =
// the bank file's path, member = the name inside it) or a plain file
// (container = the file's path, member empty).
//
// Scales: mixer volumes are hundredths of a decibel, -10000 silent to 0 full;
// mixer pans run from -10000 (left) to +10000 (right); the MIDI scale is
// 0..127 for both (pan 64 centre).
//
// Threads: mixing runs on the output's thread; end callbacks run on the
// library's own thread, with the library mutex held. Game code that shares
// tables with a callback takes TOVRAK_GetMutex first (it is recursive).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTovrakVersion = 9604;
constexpr int kTovrakPathSize = 260;

struct TovrakResourceSpec {
  char container[kTovrakPathSize];
  char member[kTovrakPathSize];
};
static_assert(sizeof(TovrakResourceSpec) == 520);

// The 96-byte voice parameter block of a start or a stream open.
struct TovrakVoiceParams {
  int16_t voice;         // 0: handle, written back by the library
  int16_t reserved2;
  int32_t reserved4;
  int32_t reserved8;
  int32_t loopList;      // 12: 1 loops a stream's track list
  int32_t bufferWord;    // 16
  int32_t word20;
  char group[32];        // 24
  int32_t priority;      // 56: 16.16, the voice's priority now
  int32_t priorityFloor; // 60: 16.16
  int32_t rate;          // 64: playback rate 16.16 (0x10000 as recorded)
  int32_t word68;
  int32_t volume;        // 72: mixer scale
  int32_t word76;
  int32_t pan;           // 80: mixer scale
  int16_t word84;        // 84
  int16_t reserved86;
  int32_t reserved88;
  int32_t reserved92;
};
static_assert(sizeof(TovrakVoiceParams) == 96);

// Filled by the stream opens.
struct TovrakStreamInfo {
  int16_t voice;
  int16_t reserved;
  int32_t frames;    // length in frames at the mixer's rate
  int32_t rate;      // the mixer's rate
  int32_t channels;  // 1 or 2
};

// The list of a multi-sample stream: up to 20 samples, each after a pause.
constexpr int kTovrakMultiStreamMax = 20;
struct TovrakMultiStreamEntry {
  int32_t pauseMs;
  TovrakResourceSpec spec;
};
struct TovrakMultiStreamList {
  int32_t count;
  TovrakMultiStreamEntry entries[kTovrakMultiStreamMax];
};

using TovrakAllocFunction = void* (*)(size_t size);
using TovrakFreeFunction = void (*)(void* block);
using TovrakVoiceCallback = void (*)(int32_t voice);

// Results.
enum TovrakResult : int32_t {
  kTovrakOk = 0,
  kTovrakNotOpen = 1,
  kTovrakNoDevice = 2,
  kTovrakBadArgument = 3,
  kTovrakMemberMissing = 100,   // the bank has no such member
  kTovrakBankMissing = 101,     // the container is not a registered bank
  kTovrakBankUnreadable = 200,  // a bank file that cannot be opened
  kTovrakBankDamaged = 201,     // a bank file whose directory is not valid
  kTovrakNoVoice = 307,         // every mixer voice is busy
  kTovrakFileMissing = 308,     // a plain file that does not exist
  kTovrakKnownBad = 309,        // a wave that failed before (reported once)
  kTovrakWaveDamaged = 310,     // the wave is not a readable WAV file
  kTovrakNoSuchVoice = 604,     // the handle names no live voice
  kTovrakNoSuchBuffer = 700,
  kTovrakNoSuchNetwork = 800,
};

// Voice status words.
enum TovrakVoiceStatus : int32_t { kVoiceFree = 0, kVoicePaused = 2, kVoicePlaying = 3 };

// Preferences: 305 is the mixer voice count the game may use (read only
// once open); the others are kept and read back as set.
constexpr int32_t kTovrakPrefVoiceCount = 305;
constexpr int kTovrakMaxVoices = 48;  // physical voices; 305 at most this

int32_t TOVRAK_RegMEMUser(TovrakAllocFunction alloc, TovrakFreeFunction release);
int32_t TOVRAK_SetPref(int32_t id, int32_t value);
int32_t TOVRAK_GetPref(int32_t id, int32_t* value);
int32_t TOVRAK_Open(void* window, int32_t flags);
int32_t TOVRAK_Close(int32_t flags);
int32_t TOVRAK_GetVersion();
void TOVRAK_GetMutex();
void TOVRAK_ReleaseMutex();

int32_t TOVRAK_LoadLIBDirectory(const TovrakResourceSpec* spec, int32_t a, int32_t b);
int32_t TOVRAK_SortLIBDirectory(const TovrakResourceSpec* spec, int32_t a);

int32_t TOVRAK_LoadDOWave(const TovrakResourceSpec* spec, int32_t mode, const int32_t* priorities);
int32_t TOVRAK_PlayDOWave(const TovrakResourceSpec* spec, TovrakVoiceParams* params, TovrakVoiceCallback ended,
                          int32_t start, int32_t flags);
constexpr int32_t kTovrakLoopFlags = 0x20001;

int32_t TOVRAK_OpenDOStream(const TovrakResourceSpec* spec, TovrakVoiceParams* params, TovrakStreamInfo* info);
int32_t TOVRAK_OpenDOMultiStream(const TovrakMultiStreamList* list, TovrakVoiceParams* params,
                                 TovrakStreamInfo* info);
int32_t TOVRAK_CloseDOStream(int32_t voice);

int32_t TOVRAK_StartDOVoice(int32_t voice, int32_t a);
int32_t TOVRAK_StopDOVoice(int32_t voice);  // pauses; StartDOVoice resumes
int32_t TOVRAK_CloseDOVoice(int32_t voice);
int32_t TOVRAK_FadeInDOVoice(int32_t voice, int32_t a, int32_t ms);
int32_t TOVRAK_FadeOutDOVoice(int32_t voice, int32_t ms);  // the voice ends after the fade
int32_t TOVRAK_GetDOVoiceStatus(int32_t voice, int32_t* status);
int32_t TOVRAK_SetDOVoiceVolume(int32_t voice, int32_t midiVolume);

int32_t TOVRAK_SetMIXCallback(int32_t voice, TovrakVoiceCallback ended, int32_t a);
int32_t TOVRAK_SetMIXVoiceVolume(int32_t voice, int32_t volume);
int32_t TOVRAK_SetMIXVoicePan(int32_t voice, int32_t pan);
int32_t TOVRAK_GetMIXVoiceStatus(int32_t index, int32_t* status);

int32_t MIDIVolToMIXVol(int32_t midi);
int32_t MIXVolToMIDIVol(int32_t volume);
int32_t MIDIPanToMIXPan(int32_t midi);

int32_t TOVRAK_AllocMEMBuffer(const TovrakResourceSpec* spec, int32_t kind, int32_t size, int32_t a, uint32_t* handle);
int32_t TOVRAK_LockMEMBuffer(int32_t a, uint32_t handle, int32_t mode, void** pointer);
int32_t TOVRAK_UnlockMEMBuffer(int32_t a, uint32_t handle, int32_t mode);
int32_t TOVRAK_FreeMEMBuffer(int32_t a, uint32_t handle);
int32_t TOVRAK_GetMEMHandle(const TovrakResourceSpec* spec, uint32_t* handle);  // nonzero: not loaded
int32_t TOVRAK_LoadResource(const TovrakResourceSpec* spec, int32_t mode, int32_t a, uint32_t* handle);

// Link networks: the engine and wind synthesis graphs. The library keeps a
// network's node and link buffers and its named inputs; the processing of
// the node kinds is added with the engine sound.
int32_t TOVRAK_CreateLNKNetwork(const void* nodes, const void* links, uint32_t* network);
int32_t TOVRAK_InitLNKNetwork(uint32_t network);
int32_t TOVRAK_SendLNKNetFunc(int32_t function, int32_t* value, uint32_t network, int32_t node);
int32_t TOVRAK_SendLNKNetwork(int32_t function, const void* input, uint32_t network);
int32_t TOVRAK_ShutDownLNKNetwork(uint32_t network);
int32_t TOVRAK_DestroyLNKNetwork(uint32_t network);
