// The movie stream reader and the playing loop.
//
// Reading: 8-byte chunk headers, bodies straight into the video ring (video
// frames) or through the 32768-byte scratch buffer (headers, ignored chunks,
// sound, which is decoded into the audio ring at once). A chunk that would
// overwrite queued data waits in the file (the header is put back) until
// the queue has drained; a body larger than its buffer or one that does not
// decode ends the movie.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "audio/movie/movie_player.h"
#include "platform/win/files.h"

namespace {
// Reads a movie chunk by chunk into two rings and runs the loop that decodes, shows and paces it.
// MoviePlay opens the file, which prefills the queues, then starts display and sound; each running
// pass tops up the queues, handles the oldest video slot and, with sound, waits for the audio
// clock. A non-null pointer marks a slot and its ring bytes as taken, so the reader stores it last
// and clearing it gives the room back. Damage found while reading or decoding ends the movie.
int DefaultPump(int32_t* active) {
  if (active) *active = 1;
  return 1;
}
uint32_t DefaultTicks() {
  using namespace std::chrono;
  // Cut to 32 bits, the count wraps after about 49.7 days; the unsigned subtraction in MovieClose
  // still gives the right span across one wrap.
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
void DefaultSleep(int32_t ms) {
  if (ms <= 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Slot pointers are plain fields, so the atomicity lies in the access: this load pairs with the
// atomic stores that publish a slot once its other fields are filled in.
template <typename T>
T* LoadSlot(T* const& pointer) {
  return std::atomic_ref<T* const>(pointer).load();
}

// The ranges are half-open, so 0..100 and 100..200 only touch and do not overlap.
bool Overlaps(size_t a, size_t aBytes, size_t b, size_t bBytes) { return a < b + bBytes && b < a + aBytes; }

// Puts an 8-byte chunk header back into the file.
void Unread(MoviePlayer* p) { std::fseek(p->params->file, -8, SEEK_CUR); }

// Reads a body into the scratch buffer; -1 at the end of the file.
int32_t ReadScratch(MoviePlayer* p, size_t bodySize) {
  // Callers keep bodySize within MovieScratchBytes; it is not checked here.
  if (bodySize == 0) return 0;
  const size_t n = std::fread(p->scratch, 1, bodySize, p->params->file);
  if (n < bodySize) {
    p->endOfFile = 1;
    return MovieReadEnd;
  }
  return 0;
}
}  // namespace

MovieServices TheMovieServices{};

namespace {
// Set once the movie is open and cleared as MoviePlay ends. It is atomic so that another thread
// can look up the block and store a stop.
std::atomic<MovieParams*> PlayingNow{nullptr};
}  // namespace

MovieParams* MoviePlaying() { return PlayingNow.load(); }

uint32_t MovieTicks() { return TheMovieServices.ticks ? TheMovieServices.ticks() : DefaultTicks(); }
void MovieSleep(int32_t ms) {
  if (TheMovieServices.sleep)
    TheMovieServices.sleep(ms);
  else
    DefaultSleep(ms);
}

int32_t MovieExchangeState(MovieParams* params, int32_t state) {
  return std::atomic_ref<int32_t>(params->state).exchange(state);
}

int32_t MovieQueueVideoChunk(MoviePlayer* p, size_t bodySize, int32_t kind) {
  if (bodySize > MovieVideoRingBytes) return MovieReadDamaged;
  // A body is never split across the end of the ring. With the write position at 650000, a body of
  // 60000 bytes would reach 710000, so it goes to offset 0.
  if (p->videoWrite + bodySize >= MovieVideoRingBytes) p->videoWrite = 0;
  MovieVideoSlot& slot = p->videoSlots[p->videoWriteIndex.load() % MovieSlotCount];
  bool room = LoadSlot(slot.body) == nullptr;
  // A free slot is not enough: the bytes must also be clear of every body still queued, which
  // matters after a wrap.
  for (const MovieVideoSlot& s : p->videoSlots)
    if (s.body && Overlaps(size_t(s.body - p->videoRing), size_t(s.bytes), p->videoWrite, bodySize)) room = false;
  if (!room) {
    // Just the header has been read so far, so stepping back 8 bytes lets a later call read the
    // whole chunk again.
    Unread(p);
    return MovieReadBusy;
  }
  uint8_t* body = p->videoRing + p->videoWrite;
  if (bodySize > 0 && std::fread(body, 1, bodySize, p->params->file) < bodySize) {
    p->endOfFile = 1;  // a frame cut short by the end of the file is dropped
    return MovieReadEnd;
  }
  slot.bytes = int32_t(bodySize);
  slot.kind = kind;
  // The frame takes the count before it is raised below, so the first queued frame is stamped 0.
  slot.timestamp = p->clockCounter.load();
  std::atomic_ref<uint8_t*>(slot.body).store(body);
  p->videoWrite += bodySize;
  ++p->videoWriteIndex;
  ++p->videoQueued;
  ++p->clockCounter;
  return MovieReadVideo;
}

int32_t MovieReadAudioHeader(MoviePlayer* p, size_t bodySize) {
  if (bodySize > MovieScratchBytes) return MovieReadDamaged;
  if (ReadScratch(p, bodySize) != 0) return MovieReadEnd;
  MovieAudioFormat format;
  if (!MovieParseAudioHeader(p->scratch, bodySize, &format)) return MovieReadDamaged;
  p->audio = format;
  return MovieReadHeader;
}

int32_t MovieDecodeAudioChunk(MoviePlayer* p, size_t bodySize) {
  if (bodySize > MovieScratchBytes) return MovieReadDamaged;
  // The most this body can decode to, to find room before reading it.
  const bool stereo = p->audio.channels == 2;
  size_t most = 0;
  switch (p->audio.codec) {
    // The output is 16-bit stereo whatever the input: mono PCM doubles and an IMA byte makes one
    // 4-byte frame. XA has 12 bytes in front, then 112 bytes per block, so a stereo body of 3012
    // bytes gives 100 blocks and 11200 bytes.
    case MovieCodecPcm: most = stereo ? bodySize : 2 * bodySize; break;
    case MovieCodecXa: most = bodySize >= 12 ? 112 * ((bodySize - 12) / (stereo ? 30 : 15)) : 0; break;
    case MovieCodecIma: most = 4 * bodySize; break;
    default: most = 0; break;
  }
  // A full scratch buffer of IMA makes 131072 bytes and passes the limit of 150000; the same size
  // of mono XA would make 244496 and is refused.
  if (most > MovieAudioRingBytes / 2) return MovieReadDamaged;
  // Kept in a local until the body has been read and measured, so a busy return leaves audioWrite
  // unchanged.
  size_t at = p->audioWrite + most >= MovieAudioRingBytes ? 0 : p->audioWrite;
  MovieAudioSlot& slot = p->audioSlots[p->audioWriteIndex.load() % MovieSlotCount];
  bool room = LoadSlot(slot.data) == nullptr;
  for (const MovieAudioSlot& s : p->audioSlots) {
    uint8_t* data = LoadSlot(s.data);
    if (data && Overlaps(size_t(data - p->audioRing), size_t(s.bytes), at, most)) room = false;
  }
  if (!room) {
    Unread(p);
    return MovieReadBusy;
  }
  if (ReadScratch(p, bodySize) != 0) return MovieReadEnd;
  const int64_t c = MovieAudioOutputBytes(p->audio, p->scratch, bodySize);
  // The exact size must stay within the room checked above, or decoding could run over queued
  // sound.
  if (c < 0 || size_t(c) > most) return MovieReadDamaged;
  p->audioWrite = at;  // wrapped when even the largest output would reach the end
  const int64_t made =
      MovieDecodeAudioBody(p->audio, &p->audioState, p->scratch, bodySize, p->audioRing + p->audioWrite, size_t(c));
  if (made < 0) return MovieReadDamaged;
  // During this call secondRead still holds an earlier result. Sound there switches the clock over
  // to sound, and from then on each sound chunk moves clockCounter too.
  if (p->secondRead == MovieReadAudio) p->params->audioClocked = 1;
  if (p->params->audioClocked) ++p->clockCounter;
  slot.bytes = int32_t(made);
  slot.timestamp = p->clockCounter.load();
  slot.sequence = p->audioSequence.load();
  // The pointer goes in last: the audio thread works on these slots and must not find one with the
  // old size or timestamp.
  std::atomic_ref<uint8_t*>(slot.data).store(p->audioRing + p->audioWrite);
  p->audioWrite += size_t(made);
  ++p->audioWriteIndex;
  ++p->audioQueued;
  ++p->audioSequence;
  return MovieReadAudio;
}

int32_t MovieReadChunk(MoviePlayer* p) {
  uint8_t header[8];
  const size_t n = std::fread(header, 1, 8, p->params->file);
  if (n == 0) {
    p->endOfFile = 1;
    return MovieReadEnd;
  }
  if (n < 8) return MovieReadError;
  const uint32_t size = MovieLe32(header + 4);
  // The size counts the header itself, so 8 means an empty body and anything less would wrap the
  // subtraction below.
  if (size < 8) return MovieReadError;
  const size_t body = size - 8;
  switch (MovieClassifyTag(header)) {
    case MovieTag::AudioHeaderFixed:
      if (body > MovieScratchBytes) return MovieReadDamaged;
      if (ReadScratch(p, body) != 0) return MovieReadEnd;
      p->audio = MovieFixedAudioFormat();
      return MovieReadHeader;
    case MovieTag::AudioHeader: return MovieReadAudioHeader(p, body);
    case MovieTag::AudioData:
      if (!p->params->hasSound) return MovieReadError;  // body left unread
      return MovieDecodeAudioChunk(p, body);
    case MovieTag::End: return MovieReadEnd;
    case MovieTag::Ignored:
      // Skipped in scratch-sized pieces, whatever its size.
      for (size_t left = body; left > 0;) {
        // Pieces of at most 32768 bytes let the scratch buffer take a chunk of any length: 70000
        // bytes go in three reads.
        const size_t piece = std::min(left, MovieScratchBytes);
        if (ReadScratch(p, piece) != 0) return MovieReadEnd;
        left -= piece;
      }
      return MovieReadIgnored;
    case MovieTag::Video1: return MovieQueueVideoChunk(p, body, 1);
    case MovieTag::Video2: return MovieQueueVideoChunk(p, body, 2);
    case MovieTag::Video3: return MovieQueueVideoChunk(p, body, 3);
    case MovieTag::Video4: return MovieQueueVideoChunk(p, body, 4);
    default: return MovieReadError;
  }
}

namespace {
// The damaged flag ends the playing loop, and MovieReadEnd in secondRead stops MovieStreamFill
// from reading on. Call it after storing a result in secondRead, since it has to overwrite that
// value.
void NoteDamage(MoviePlayer* p, int32_t r) {
  if (r == MovieReadDamaged) {
    p->params->damaged = 1;
    p->secondRead = MovieReadEnd;
  }
}
}  // namespace

void MovieStreamFill(MoviePlayer* p) {
  // One pass can add two chunks to a queue, so stopping at 22 keeps it within the 24 slots: 21
  // waiting become 23 at most.
  if (p->secondRead == MovieReadEnd || p->audioQueued.load() >= 22 || p->videoQueued.load() >= 22) return;
  const int32_t r = MovieReadChunk(p);
  p->lastRead = r;
  NoteDamage(p, r);
  if (r == MovieReadVideo && p->params->hasSound) {
    const int32_t s = MovieReadChunk(p);
    p->secondRead = s;
    NoteDamage(p, s);
    if (s == MovieReadVideo) p->params->hasSound = 0;  // two frames in a row: the sound has run out
  } else if (r == MovieReadAudio) {
    // The first read may have brought the sound queue to its limit, so it is tested again before
    // the second.
    if (p->params->audioClocked && p->audioQueued.load() >= 22) return;
    const int32_t s = MovieReadChunk(p);
    p->secondRead = s;
    NoteDamage(p, s);
  } else if (r == MovieReadEnd) {
    p->secondRead = MovieReadEnd;
  }
}

// Returns 0 when ready, 1 for a file that cannot be used and 2 when memory runs out. Blocks
// already taken are left to ReleasePlayer, which frees the whole pool.
int MovieOpen(const char* fileName, MoviePlayer* p) {
  MovieParams* params = p->params;
  p->endOfFile = 0;
  if (!(params->flags & MovieFileOpen)) {
    // The name is the game's own (separators of either kind, any letter
    // case), found on disk through the same rules as every other game file.
    errno = 0;
    params->file = fileName ? WinOpenFile(fileName, "rb") : nullptr;
    if (!params->file) {
      params->openError = errno ? errno : ENOENT;
      return 1;
    }
    // The C library wants the buffer set before the first read from the stream.
    if (std::setvbuf(params->file, nullptr, _IOFBF, 16384) != 0) {
      params->openError = errno ? errno : EIO;
      std::fclose(params->file);
      params->file = nullptr;
      return 1;
    }
  }
  if (!params->file) return 1;
  uint8_t first[4] = {};
  const size_t n = std::fread(first, 1, 4, params->file);
  // Steps back by what was really read, so the first MovieReadChunk sees a whole header even in a
  // file shorter than four bytes.
  if (n > 0) std::fseek(params->file, -long(n), SEEK_CUR);
  params->hasSound = n == 4 && MovieTagStartsSound(first) ? 1 : 0;
  std::memset(p->audioSlots, 0, sizeof p->audioSlots);
  std::memset(p->videoSlots, 0, sizeof p->videoSlots);
  p->videoRing = static_cast<uint8_t*>(AllocBlock(p->pool, MovieVideoRingBytes, POOL_ZERO_INIT));
  p->audioRing = static_cast<uint8_t*>(AllocBlock(p->pool, MovieAudioRingBytes, POOL_ZERO_INIT));
  p->scratch = static_cast<uint8_t*>(AllocBlock(p->pool, MovieScratchBytes, POOL_ZERO_INIT));
  if (!p->videoRing || !p->audioRing || !p->scratch) return 2;
  p->videoWrite = p->audioWrite = 0;
  p->clockCounter = 0;
  p->audioSequence = 0;
  p->videoReadIndex = p->videoWriteIndex = 0;
  p->audioReadIndex = p->audioWriteIndex = 0;
  p->videoQueued = p->audioQueued = 0;
  // A neutral start: MovieReadEnd would stop MovieStreamFill at once, and MovieReadAudio would
  // switch the clock to sound.
  p->secondRead = MovieReadIgnored;
  p->audio = {16, 1, 22050, MovieCodecPcm};
  // Prefill: with sound, pairs of chunks until 21 sound chunks wait; without,
  // up to 20 frames.
  auto stops = [p](int32_t r) {
    NoteDamage(p, r);
    return r == MovieReadEnd || r == MovieReadDamaged || r == MovieReadBusy;
  };
  if (params->hasSound) {
    while (p->audioQueued.load() < 21) {
      // A stop on the first read skips the second. Errors do not stop the prefill, so it goes on
      // to the next chunk.
      if (stops(MovieReadChunk(p)) || stops(MovieReadChunk(p))) break;
    }
  } else {
    while (p->videoQueued.load() < 20)
      if (stops(MovieReadChunk(p))) break;
  }
  // A count of 0 means the prefill queued no frame, so the sound chunks have to move the clock.
  params->audioClocked = p->clockCounter.load() == 0 ? 1 : 0;
  return 0;
}

namespace {
// The player lives inside the pool, so its destructor is called by hand and FreePool then takes
// the player, rings and scratch buffer together. The caller's own file stays open. p is invalid
// afterwards.
void ReleasePlayer(MoviePlayer* p, MemoryPool* pool) {
  MovieParams* params = p->params;
  if (params->file && !(params->flags & MovieFileOpen)) {
    std::fclose(params->file);
    params->file = nullptr;
  }
  p->~MoviePlayer();
  FreePool(pool);
  if (Pools::Video == pool) Pools::Video = nullptr;
}
}  // namespace

int MovieClose(MovieParams* params) {
  MoviePlayer* p = params->player;
  if (!p) return 0;
  params->elapsedMs = p->endTick - p->startTick;
  std::memset(p->videoSlots, 0, sizeof p->videoSlots);
  if (params->hasSound) std::memset(p->audioSlots, 0, sizeof p->audioSlots);
  MovieSoundClose(p);
  MovieCloseDisplay(p);
  MovieExchangeState(params, MovieStateClosed);
  // With this null, a second MovieClose returns at once instead of using the freed player.
  params->player = nullptr;
  ReleasePlayer(p, p->pool);
  return 0;
}

// Returns 0 on every path; openError and damaged in the block tell what went wrong.
int MoviePlay(const char* fileName, void* window, MovieParams* params) {
  MemoryPool* pool = CreateMemoryPool(0x8002);
  if (!pool) return 0;
  Pools::Video = pool;
  void* memory = AllocBlock(pool, sizeof(MoviePlayer), POOL_ZERO_INIT);
  if (!memory) {
    FreePool(pool);
    Pools::Video = nullptr;
    return 0;
  }
  MoviePlayer* p = new (memory) MoviePlayer{};
  p->pool = pool;
  p->params = params;
  params->window = window;
  params->frontFrame = params->backFrame = nullptr;
  params->framesShown = 0;
  params->framesDecoded = 0;
  params->damaged = 0;
  params->openError = 0;
  if (MovieOpen(fileName, p) != 0) {
    ReleasePlayer(p, pool);
    return 0;
  }
  params->player = p;
  PlayingNow.store(params);
  MovieSoundOpen(p);
  MovieInitDisplay(p);
  MovieExchangeState(params, MovieStateOpened);
  p->closeAtEnd = 1;
  const bool looping = MovieAudioStart(p) == 0;
  params->lag = 0;
  p->startTick = MovieTicks();
  MovieExchangeState(params, MovieStateStarting);
  while (looping && !params->damaged) {
    int32_t active = 1;
    const int pump = TheMovieServices.pumpMessages ? TheMovieServices.pumpMessages(&active) : DefaultPump(&active);
    const int32_t next = !pump ? MovieStateStop : active ? MovieStateRunning : MovieStateWaiting;
    // Each pass stores the state it wants and acts on the one it finds. The first finds Starting
    // and goes round again, the second finds Running and plays. A stop stored by another thread is
    // seen here although it is overwritten, and one from the message pump takes effect on the next
    // pass.
    const int32_t previous = MovieExchangeState(params, next);
    if (previous == MovieStateWaiting) {
      MovieSleep(20);
      continue;
    }
    if (previous == MovieStateStop) break;
    if (previous != MovieStateRunning) continue;
    MovieSleep(0);
    MovieStreamFill(p);
    if (params->hasSound && !p->soundPlaying) {
      MovieSoundStartBuffer(p);
      p->audioClock = 0;
    }
    MovieVideoSlot& slot = p->videoSlots[p->videoReadIndex.load() % MovieSlotCount];
    if (slot.body) {
      int32_t decoded = MovieDecodeFailed;  // dropped unless decoded below
      // At two or more frames behind, nothing is presented, which lets the picture catch up with
      // the sound.
      if (params->lag <= 1) {
        decoded = MovieDecodeFrame(p, slot);
        if (decoded == MovieDecodeDone) MoviePresentFrame(p);
      } else if (slot.kind == 1 || slot.kind == 2) {
        decoded = MovieDecodeFrame(p, slot);  // later frames build on these pictures
      }
      if (decoded == MovieDecodeDone) ++params->framesDecoded;
      if (decoded == MovieDecodeDamaged) {
        params->damaged = 1;
        break;
      }
      if ((params->flags & MovieCallback) && params->callback && params->callback() != 0) break;
      // Releases the slot and its ring bytes to MovieQueueVideoChunk, so the body must not be used
      // after this.
      std::atomic_ref<uint8_t*>(slot.body).store(nullptr);
      ++p->videoReadIndex;
      --p->videoQueued;
      MovieSwapFrames(p);
    }
    // Counts passes, including those whose frame was dropped, so that it can be held against the
    // audio clock.
    ++params->framesShown;
    if (p->videoQueued.load() == 0 && (!params->hasSound || p->audioQueued.load() == 0)) break;
    if (params->hasSound) {
      // The picture is held to the clock less 5. At clock 30 g is 25, so frame 27 waits until the
      // clock reaches 32, while a count of 22 gives a lag of 3. The 102 rounds of 3 ms keep a
      // stalled clock from holding the loop much beyond 306 ms.
      int32_t g = p->audioClock.load() - 5;
      for (int round = 0; round < 102 && params->framesShown - g >= 1; ++round) {
        MovieSleep(0);
        MovieSleep(3);
        g = p->audioClock.load() - 5;
      }
      params->lag = std::max(0, g - params->framesShown);
    }
  }
  p->endTick = MovieTicks();
  // The audio thread is stopped first, because the sound buffer and then the rings it works with
  // are released next.
  MovieAudioStop(p);
  MovieSoundReleaseBuffer(p);
  MovieExchangeState(params, MovieStateFinished);
  // Frees the player, so from here on just the caller's block may be used.
  if (p->closeAtEnd) MovieClose(params);
  PlayingNow.store(nullptr);
  return 0;
}
