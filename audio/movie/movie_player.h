// The movie player: MoviePlay reads a movie file (movie_format.h) chunk by
// chunk into a video ring and an audio ring, decodes and presents one frame
// per pass on the calling thread, hands decoded sound to the one movie
// audio thread through 24 slots and interlocked counters, keeps the picture
// in step with the sound and returns when the movie is over.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "audio/movie/movie_audio.h"
#include "audio/movie/movie_colour.h"
#include "audio/movie/movie_format.h"
#include "audio/movie/vq_frames.h"
#include "core/base/memory_pools.h"
#include "platform/ddraw/ddraw.h"
#include "platform/dsound/dsound.h"

struct MoviePlayer;

// Option bits of MovieParams::flags.
enum : uint32_t {
  MovieAddOffsetX = 0x1,
  MovieAddOffsetY = 0x2,
  MovieCentreX = 0x4,
  MovieCentreY = 0x8,
  MovieLineDouble = 0x10,
  MovieLineSkip = 0x20,
  MovieDoubleWidth = 0x40,
  MovieStretchWidth = 0x80,
  MovieStretchHeight = 0x100,
  MovieMemoryOnly = 0x800,
  MovieSetPriority = 0x30000,
  MovieCallback = 0x40000,
  MovieFileOpen = 0x80000,
  MovieBrightnessGiven = 0x100000,
  MovieBufferLikePrimary = 0x400000,
  MovieSoundDevice = 0x800000,
  MoviePaletteGiven = 0x4000000,
};

// Player states.
enum : int32_t {
  MovieStateOpened = 0,
  MovieStateStarting = 1,
  MovieStateRunning = 2,
  MovieStateWaiting = 3,
  MovieStateStop = 4,
  MovieStateFinished = 5,
  MovieStateClosed = 6,
};

// The caller's block: zeroed, then filled in; the player writes back.
struct MovieParams {
  uint32_t flags;
  MoviePlayer* player;  // while a movie is open
  dd::Display* directDraw;
  dd::Surface* target;
  dd::Palette* palette;
  dd::PaletteEntry* paletteEntries;
  dd::Surface* frontFrame;
  dd::Surface* backFrame;
  int32_t redBits, greenBits, blueBits, redShift, greenShift, blueShift;
  int32_t pixelDepth;
  uint16_t* frontMemory;  // memory-only mode: the caller's two frame buffers
  uint16_t* backMemory;
  int32_t memoryBytes;    // ... and their size each (frames that do not fit are skipped)
  ds::Device* directSound;
  ds::Buffer* primarySoundBuffer;
  ds::Buffer* soundBuffer;
  int32_t height, width;
  int32_t offsetX, offsetY;
  int32_t destWidth, destHeight;
  int32_t brightness;
  int32_t hasSound;
  int32_t audioClocked;
  uint32_t elapsedMs;
  int32_t framesShown;
  int32_t lag;
  int32_t state;  // exchanged atomically (MovieExchangeState)
  void* window;
  std::FILE* file;
  int32_t priority;
  int (*callback)();
  int32_t damaged;        // 1 when the movie was ended for damaged data
  int32_t framesDecoded;  // frames decoded (presented or not)
  int32_t openError;      // errno of a file that could not be opened, else 0
};

// Another thread may stop a playing movie by storing MovieStateStop.
int32_t MovieExchangeState(MovieParams* params, int32_t state);
// The block of the movie that is playing now, or null.
MovieParams* MoviePlaying();

// What the player needs of the program around it: the window messages,
// the millisecond clock and sleeping. Null entries take the defaults
// (no messages, active; the steady clock; real sleeps). Tests put in a
// clock of their own.
struct MovieServices {
  int (*pumpMessages)(int32_t* active);  // 0 once the program is quitting
  uint32_t (*ticks)();
  void (*sleep)(int32_t milliseconds);  // 0 yields
};
extern MovieServices TheMovieServices;
uint32_t MovieTicks();
void MovieSleep(int32_t milliseconds);

struct MovieAudioSlot {
  uint8_t* data;
  int32_t bytes, timestamp, sequence;
};
struct MovieVideoSlot {
  uint8_t* body;
  int32_t bytes, timestamp, kind;
};

struct MoviePlayer {
  MovieParams* params;
  int32_t areaWidth, areaHeight;
  uint8_t* videoRing;
  uint8_t* audioRing;
  size_t videoWrite, audioWrite;  // offsets into the rings
  int32_t displayReady;
  int32_t studioRange, allCoded, quality;
  MovieAudioFormat audio;
  MovieAudioSlot audioSlots[MovieSlotCount];
  MovieVideoSlot videoSlots[MovieSlotCount];
  int32_t soundPlaying, soundBufferBytes, writeCursor;
  int32_t slotWritten;  // bytes of the current sound chunk already in the buffer
  std::atomic<int32_t> audioReadIndex, audioWriteIndex, videoReadIndex, videoWriteIndex;
  std::atomic<int32_t> videoQueued, audioQueued, clockCounter, audioSequence, audioClock;
  int32_t endOfFile, secondRead, lastRead;
  std::atomic<int32_t> threadRun;
  void* thread;  // the audio thread (std::thread)
  int32_t simulatedPosition, noSoundDevice, wantedBufferBytes, ownsDirectSound;
  int32_t closeAtEnd;
  MovieAudioState audioState;
  uint32_t startTick, endTick;
  MovieVqState vq;
  MoviePixelFormat pixelFormat;
  MovieColourTables colour;
  uint8_t* scratch;  // MovieScratchBytes
  MemoryPool* pool;
};

// Results of MovieReadChunk.
enum : int32_t {
  MovieReadHeader = 0,
  MovieReadVideo = 1,
  MovieReadAudio = 2,
  MovieReadBusy = 3,  // the ring has no room for the chunk yet: read again later
  MovieReadIgnored = 4,
  MovieReadEnd = -1,
  MovieReadError = -2,
  MovieReadDamaged = -3,  // a body too large for its buffer or undecodable: the movie ends
};

int MoviePlay(const char* fileName, void* window, MovieParams* params);
int MovieOpen(const char* fileName, MoviePlayer* player);
int MovieClose(MovieParams* params);
void MovieStreamFill(MoviePlayer* player);
int32_t MovieReadChunk(MoviePlayer* player);
int32_t MovieQueueVideoChunk(MoviePlayer* player, size_t bodySize, int32_t kind);
int32_t MovieDecodeAudioChunk(MoviePlayer* player, size_t bodySize);
int32_t MovieReadAudioHeader(MoviePlayer* player, size_t bodySize);

// Sound (movie_sound.cpp).
int MovieSoundOpen(MoviePlayer* player);
int MovieSoundStartBuffer(MoviePlayer* player);
int MovieSoundReleaseBuffer(MoviePlayer* player);
int MovieSoundClose(MoviePlayer* player);
int MovieAudioStart(MoviePlayer* player);
int MovieAudioStop(MoviePlayer* player);
// One pass of the audio thread's loop (after its 15 ms sleep).
void MovieAudioPoll(MoviePlayer* player);

// Display (movie_display.cpp).
void MovieInitDisplay(MoviePlayer* player);
void MovieCloseDisplay(MoviePlayer* player);
// MovieDecodeDone, MovieDecodeFailed (frame skipped) or MovieDecodeDamaged.
int32_t MovieDecodeFrame(MoviePlayer* player, const MovieVideoSlot& slot);
void MoviePresentFrame(MoviePlayer* player);
void MovieSwapFrames(MoviePlayer* player);
