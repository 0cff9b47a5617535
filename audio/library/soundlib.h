// The audio library: everything the game hears goes through these calls.
//
// Results are 0 on success unless a call says otherwise. Voice and stream
// handles are 16-bit, memory-buffer and network handles 32-bit. Sounds are
// named by a SoundLibResourceSpec: a member of a registered bank (container =
// the bank file's path, member = the name inside it) or a plain file
// (container = the file's path, member empty).
//
// Scales: mixer volumes are hundredths of a decibel, -10000 silent to 0 full;
// mixer pans run from -10000 (left) to +10000 (right); the MIDI scale is
// 0..127 for both (pan 64 centre).
//
// Threads: mixing runs on the output's thread; end callbacks run on the
// library's own thread, with the library mutex held. Game code that shares
// tables with a callback takes SNDLIB_GetMutex first (it is recursive).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kSoundLibVersion = 9604;
constexpr int kSoundLibPathSize = 260;

struct SoundLibResourceSpec {
  char container[kSoundLibPathSize];
  char member[kSoundLibPathSize];
};
static_assert(sizeof(SoundLibResourceSpec) == 520);

// The 96-byte voice parameter block of a start or a stream open.
struct SoundLibVoiceParams {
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
static_assert(sizeof(SoundLibVoiceParams) == 96);

// Filled by the stream opens.
struct SoundLibStreamInfo {
  int16_t voice;
  int16_t reserved;
  int32_t frames;    // length in frames at the mixer's rate
  int32_t rate;      // the mixer's rate
  int32_t channels;  // 1 or 2
};

// The list of a multi-sample stream: up to 20 samples, each after a pause.
constexpr int kSoundLibMultiStreamMax = 20;
struct SoundLibMultiStreamEntry {
  int32_t pauseMs;
  SoundLibResourceSpec resource;
};
struct SoundLibMultiStreamList {
  int32_t count;
  SoundLibMultiStreamEntry entries[kSoundLibMultiStreamMax];
};

using SoundLibAllocFunction = void* (*)(size_t size);
using SoundLibFreeFunction = void (*)(void* block);
using SoundLibVoiceCallback = void (*)(int32_t voice);

// Results.
enum SoundLibResult : int32_t {
  kSoundLibOk = 0,
  kSoundLibNotOpen = 1,
  kSoundLibNoDevice = 2,
  kSoundLibBadArgument = 3,
  kSoundLibMemberMissing = 100,   // the bank has no such member
  kSoundLibBankMissing = 101,     // the container is not a registered bank
  kSoundLibBankUnreadable = 200,  // a bank file that cannot be opened
  kSoundLibBankDamaged = 201,     // a bank file whose directory is not valid
  kSoundLibNoVoice = 307,         // every mixer voice is busy
  kSoundLibFileMissing = 308,     // a plain file that does not exist
  kSoundLibKnownBad = 309,        // a wave that failed before (reported once)
  kSoundLibWaveDamaged = 310,     // the wave is not a readable WAV file
  kSoundLibNoSuchVoice = 604,     // the handle names no live voice
  kSoundLibNoSuchBuffer = 700,
  kSoundLibNoSuchNetwork = 800,
};

// Voice status words.
enum SoundLibVoiceStatus : int32_t { kVoiceFree = 0, kVoicePaused = 2, kVoicePlaying = 3 };

// Preferences: 305 is the mixer voice count the game may use (read only
// once open); the others are kept and read back as set.
constexpr int32_t kSoundLibPrefVoiceCount = 305;
constexpr int kSoundLibMaxVoices = 48;  // physical voices; 305 at most this

int32_t SNDLIB_RegMEMUser(SoundLibAllocFunction alloc, SoundLibFreeFunction release);
int32_t SNDLIB_SetPref(int32_t id, int32_t value);
int32_t SNDLIB_GetPref(int32_t id, int32_t* value);
int32_t SNDLIB_Open(void* window, int32_t flags);
int32_t SNDLIB_Close(int32_t flags);
int32_t SNDLIB_GetVersion();
void SNDLIB_GetMutex();
void SNDLIB_ReleaseMutex();

int32_t SNDLIB_LoadLIBDirectory(const SoundLibResourceSpec* resource, int32_t a, int32_t b);
int32_t SNDLIB_SortLIBDirectory(const SoundLibResourceSpec* resource, int32_t a);

int32_t SNDLIB_LoadDOWave(const SoundLibResourceSpec* resource, int32_t mode, const int32_t* priorities);
int32_t SNDLIB_PlayDOWave(const SoundLibResourceSpec* resource, SoundLibVoiceParams* params, SoundLibVoiceCallback ended,
                          int32_t start, int32_t flags);
constexpr int32_t kSoundLibLoopFlags = 0x20001;

int32_t SNDLIB_OpenDOStream(const SoundLibResourceSpec* resource, SoundLibVoiceParams* params, SoundLibStreamInfo* info);
int32_t SNDLIB_OpenDOMultiStream(const SoundLibMultiStreamList* list, SoundLibVoiceParams* params,
                                 SoundLibStreamInfo* info);
int32_t SNDLIB_CloseDOStream(int32_t voice);

int32_t SNDLIB_StartDOVoice(int32_t voice, int32_t a);
int32_t SNDLIB_StopDOVoice(int32_t voice);  // pauses; StartDOVoice resumes
int32_t SNDLIB_CloseDOVoice(int32_t voice);
int32_t SNDLIB_FadeInDOVoice(int32_t voice, int32_t a, int32_t ms);
int32_t SNDLIB_FadeOutDOVoice(int32_t voice, int32_t ms);  // the voice ends after the fade
int32_t SNDLIB_GetDOVoiceStatus(int32_t voice, int32_t* status);
int32_t SNDLIB_SetDOVoiceVolume(int32_t voice, int32_t midiVolume);

int32_t SNDLIB_SetMIXCallback(int32_t voice, SoundLibVoiceCallback ended, int32_t a);
int32_t SNDLIB_SetMIXVoiceVolume(int32_t voice, int32_t volume);
int32_t SNDLIB_SetMIXVoicePan(int32_t voice, int32_t pan);
int32_t SNDLIB_GetMIXVoiceStatus(int32_t index, int32_t* status);

int32_t MIDIVolToMIXVol(int32_t midi);
int32_t MIXVolToMIDIVol(int32_t volume);
int32_t MIDIPanToMIXPan(int32_t midi);

int32_t SNDLIB_AllocMEMBuffer(const SoundLibResourceSpec* resource, int32_t kind, int32_t size, int32_t a, uint32_t* handle);
int32_t SNDLIB_LockMEMBuffer(int32_t a, uint32_t handle, int32_t mode, void** pointer);
int32_t SNDLIB_UnlockMEMBuffer(int32_t a, uint32_t handle, int32_t mode);
int32_t SNDLIB_FreeMEMBuffer(int32_t a, uint32_t handle);
int32_t SNDLIB_GetMEMHandle(const SoundLibResourceSpec* resource, uint32_t* handle);  // nonzero: not loaded
int32_t SNDLIB_LoadResource(const SoundLibResourceSpec* resource, int32_t mode, int32_t a, uint32_t* handle);

// Link networks: the engine and wind synthesis graphs. The game hands over
// a node buffer {i32 count; count x SoundLibLinkNode} and a link buffer
// {i32 count; count x SoundLibLinkRecord}; the library copies both, so the
// game may free them once the network is created. A resource node names a
// sample (".WAV"), an envelope (".ENV"), a table (".TBL") or a control
// structure (".WCS") by {name = container, detail = file}; a preset node a
// ".PRE" file the same way; a processing node has the name
// "SNDLIB_LNK_INTERNAL" and its kind as detail ("SNDLIB_DOLNK_PITCH"); an
// input node carries the input's name. A link joins an output port of one
// node to an input port of another.
//
// Functions: SendLNKNetFunc 102 switches a node on (*value 1), 108 writes
// the output voice of the DRIVE node into *value (a voice of the mixer,
// paused until started); SendLNKNetwork 6 sets a named input
// (SoundLibLinkInput, 16.16). A network handle is also a memory buffer
// whose bytes hold {u32 'LNKN'; u32 link count; u32 node count; u32 0}.
struct SoundLibLinkNode {
  int32_t kind;  // 0 resource, 1 processing, 2 named input, 3 preset
  char name[260];
  char detail[260];
};
static_assert(sizeof(SoundLibLinkNode) == 524);
struct SoundLibLinkRecord {
  int32_t fromNode, fromPort, toNode, toPort;
};
static_assert(sizeof(SoundLibLinkRecord) == 16);
struct SoundLibLinkInput {
  char name[260];
  int32_t value;  // 16.16
};
static_assert(sizeof(SoundLibLinkInput) == 264);
constexpr int32_t kSoundLibLinkSwitchOn = 102;
constexpr int32_t kSoundLibLinkOutputVoice = 108;
constexpr int32_t kSoundLibLinkSetInput = 6;
constexpr int kSoundLibLinkMaxNodes = 1024;
int32_t SNDLIB_CreateLNKNetwork(const void* nodes, const void* links, uint32_t* network);
int32_t SNDLIB_InitLNKNetwork(uint32_t network);
int32_t SNDLIB_SendLNKNetFunc(int32_t function, int32_t* value, uint32_t network, int32_t node);
int32_t SNDLIB_SendLNKNetwork(int32_t function, const void* input, uint32_t network);
int32_t SNDLIB_ShutDownLNKNetwork(uint32_t network);
int32_t SNDLIB_DestroyLNKNetwork(uint32_t network);
