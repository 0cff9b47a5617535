// The stream reader and the playing loop: prefill and fill, the movie
// clock and the lag, the rings with their wrap and their guard against
// overwriting queued data, the audio thread's polls and its stop handshake,
// stopping, waiting and damaged files. Movies are written by our muxer into
// temporary files and played in memory-only mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/movie/movie_player.h"
#include "tests/audio/movie/movie_clock.h"
#include "tools/moviegen/moviegen.h"

namespace {

using Bytes = std::vector<uint8_t>;
using moviegen::MovieWriter;

// A flat 16 x 16 kind-3 frame of grey level g.
Bytes FlatFrame(int g) { return {16, 0, 16, 0, 100, 0, 0, 0, 3, uint8_t(g), 0, 0}; }
Bytes PcmChunk(size_t frames) {
  std::vector<int16_t> s(frames * 2, 100);
  return moviegen::EncodePcmChunk(s.data(), frames, 2);
}

std::FILE* TempMovie(const Bytes& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// Movie of `frames` flat frames; with sound, one PCM chunk of `chunk`
// frames before each picture.
Bytes TestMovie(int frames, bool sound, size_t chunk = 1470) {
  MovieWriter w;
  if (sound) w.AudioHeader({16, 2, 22050, MovieCodecPcm});
  for (int i = 0; i < frames; ++i) {
    if (sound) w.Chunk(MovieTag::AudioData, PcmChunk(chunk));
    w.Chunk(MovieTag::Video3, FlatFrame(i));
  }
  w.End();
  return w.Bytes();
}

struct MemoryPlay {
  MovieParams params{};
  std::vector<uint16_t> front = std::vector<uint16_t>(16 * 16), back = front;
  std::FILE* file = nullptr;
  explicit MemoryPlay(const Bytes& movie, uint32_t flags = 0) {
    file = TempMovie(movie);
    params.flags = MovieFileOpen | MovieMemoryOnly | flags;
    params.file = file;
    params.frontMemory = front.data();
    params.backMemory = back.data();
    params.memoryBytes = int32_t(front.size() * 2);
    const MoviePixelFormat f = MoviePixelFormat565();
    params.redBits = f.redBits;
    params.greenBits = f.greenBits;
    params.blueBits = f.blueBits;
    params.redShift = f.redShift;
    params.greenShift = f.greenShift;
    params.blueShift = f.blueShift;
    params.pixelDepth = f.pixelDepth;
  }
  ~MemoryPlay() { std::fclose(file); }
};

// What the per-frame callback saw.
struct Seen {
  MovieParams* params = nullptr;
  std::vector<int32_t> clockCounter, videoQueued, audioQueued;
  std::vector<uint32_t> times;
  int stopAt = -1, storeStopAt = -1;
};
Seen* TheSeen = nullptr;
int Record() {
  Seen& s = *TheSeen;
  MoviePlayer* p = s.params->player;
  s.clockCounter.push_back(p->clockCounter.load());
  s.videoQueued.push_back(p->videoQueued.load());
  s.audioQueued.push_back(p->audioQueued.load());
  s.times.push_back(MovieTicks());
  const int n = int(s.times.size());
  if (n == s.storeStopAt) MovieExchangeState(s.params, MovieStateStop);
  return n == s.stopAt ? 1 : 0;
}

struct Recorded : MemoryPlay {
  Seen seen;
  explicit Recorded(const Bytes& movie, uint32_t flags = 0) : MemoryPlay(movie, flags | MovieCallback) {
    params.callback = Record;
    seen.params = &params;
    TheSeen = &seen;
  }
  ~Recorded() { TheSeen = nullptr; }
};

TEST(MoviePlayer, WithoutSoundReadsTwentyAheadAndPlaysEveryFrame) {
  Recorded r(TestMovie(30, false));
  MovieVirtualClock clock(&r.params);
  EXPECT_EQ(MoviePlay(nullptr, nullptr, &r.params), 0);
  EXPECT_EQ(r.params.hasSound, 0);
  ASSERT_EQ(r.seen.clockCounter.size(), 30u);
  // 20 frames before the loop, then one chunk per pass.
  EXPECT_EQ(r.seen.clockCounter[0], 21);
  EXPECT_EQ(r.seen.clockCounter[1], 22);
  EXPECT_EQ(r.params.framesDecoded, 30);
  EXPECT_EQ(r.params.lag, 0);
  EXPECT_EQ(r.params.state, MovieStateClosed);
  EXPECT_EQ(r.params.player, nullptr);
  // The last frame (grey 29) is what the caller's memory shows: the buffers
  // were swapped after it, so it is in the back one now.
  EXPECT_NE(r.back[0], 0);
}

TEST(MoviePlayer, WithSoundPrefillsPairsAndPacesToTheClock) {
  Recorded r(TestMovie(40, true));
  MovieVirtualClock clock(&r.params);
  MoviePlay(nullptr, nullptr, &r.params);
  EXPECT_EQ(r.params.hasSound, 1);
  EXPECT_EQ(r.params.audioClocked, 0);
  ASSERT_EQ(r.seen.audioQueued.size(), 40u);
  // Pairs of chunks until 21 sound chunks wait; each later fill reads a
  // sound chunk and a frame.
  EXPECT_GE(r.seen.audioQueued[0], 21);
  EXPECT_EQ(r.seen.clockCounter[0], 22);
  // Without a device the picture follows the simulated sound: 882 bytes a
  // 15 ms poll, one 5880-byte chunk every 100 ms once the buffer has room.
  const uint32_t span = r.seen.times.back() - r.seen.times[10];
  EXPECT_GT(span, 29u * 80);
  EXPECT_LT(span, 29u * 130);
  EXPECT_EQ(r.params.framesDecoded, 40);
}

TEST(MoviePlayer, TwoFramesInARowEndTheSound) {
  MovieWriter w;
  w.AudioHeader({16, 2, 22050, MovieCodecPcm});
  for (int i = 0; i < 3; ++i) {
    w.Chunk(MovieTag::AudioData, PcmChunk(100));
    w.Chunk(MovieTag::Video3, FlatFrame(i));
  }
  for (int i = 0; i < 30; ++i) w.Chunk(MovieTag::Video3, FlatFrame(i));
  w.End();
  Recorded r(w.Bytes());
  MovieVirtualClock clock(&r.params);
  MoviePlay(nullptr, nullptr, &r.params);
  EXPECT_EQ(r.params.hasSound, 0);
  EXPECT_EQ(r.seen.times.size(), 33u);
}

TEST(MoviePlayer, StopsOnTheCallbackAndOnAStoredStop) {
  {
    Recorded r(TestMovie(30, false));
    r.seen.stopAt = 1;  // the first frame decoded, then stop
    MovieVirtualClock clock(&r.params);
    MoviePlay(nullptr, nullptr, &r.params);
    EXPECT_EQ(r.params.framesDecoded, 1);
    EXPECT_EQ(r.params.state, MovieStateClosed);
  }
  {
    Recorded r(TestMovie(30, false));
    r.seen.storeStopAt = 4;  // honoured at the next pass
    MovieVirtualClock clock(&r.params);
    MoviePlay(nullptr, nullptr, &r.params);
    EXPECT_EQ(r.params.framesDecoded, 4);
  }
}

int InactivePasses = 0;
int PumpInactive(int32_t* active) {
  *active = InactivePasses-- > 0 ? 0 : 1;
  return 1;
}

TEST(MoviePlayer, AnInactiveApplicationWaitsWithoutReading) {
  Recorded r(TestMovie(25, false));
  MovieVirtualClock clock(&r.params);
  InactivePasses = 10;
  TheMovieServices.pumpMessages = PumpInactive;
  const uint32_t start = clock.Now();
  MoviePlay(nullptr, nullptr, &r.params);
  TheMovieServices.pumpMessages = nullptr;
  // Ten passes of 20 ms before anything was read past the prefill.
  EXPECT_EQ(r.seen.clockCounter[0], 21);
  EXPECT_GE(r.seen.times[0] - start, 200u);
  EXPECT_EQ(r.params.framesDecoded, 25);
}

TEST(MoviePlayer, DamagedFramesEndTheMovie) {
  MovieWriter w;
  for (int i = 0; i < 5; ++i) w.Chunk(MovieTag::Video3, FlatFrame(i));
  w.Chunk(MovieTag::Video3, {16, 0, 16, 0, 100, 0, 0, 0, 200, 1, 2});  // a record longer than the body
  for (int i = 0; i < 5; ++i) w.Chunk(MovieTag::Video3, FlatFrame(i));
  w.End();
  Recorded r(w.Bytes());
  MovieVirtualClock clock(&r.params);
  MoviePlay(nullptr, nullptr, &r.params);
  EXPECT_EQ(r.params.damaged, 1);
  EXPECT_EQ(r.params.framesDecoded, 5);
  EXPECT_EQ(r.params.state, MovieStateClosed);
}

TEST(MoviePlayer, BodiesLargerThanTheirBuffersEndTheMovie) {
  for (MovieTag tag : {MovieTag::AudioData, MovieTag::AudioHeader}) {
    MovieWriter w;
    w.AudioHeader({16, 2, 22050, MovieCodecPcm});
    w.Chunk(tag, Bytes(40000, 0));
    for (int i = 0; i < 5; ++i) w.Chunk(MovieTag::Video3, FlatFrame(i));
    w.End();
    Recorded r(w.Bytes());
    MovieVirtualClock clock(&r.params);
    MoviePlay(nullptr, nullptr, &r.params);
    EXPECT_EQ(r.params.damaged, 1);
  }
  // An ignored chunk of any size is skipped in pieces.
  MovieWriter w;
  w.Chunk(MovieTag::Ignored, Bytes(100000, 7));
  for (int i = 0; i < 5; ++i) w.Chunk(MovieTag::Video3, FlatFrame(i));
  w.End();
  Recorded r(w.Bytes());
  MovieVirtualClock clock(&r.params);
  MoviePlay(nullptr, nullptr, &r.params);
  EXPECT_EQ(r.params.damaged, 0);
  EXPECT_EQ(r.params.framesDecoded, 5);
}

TEST(MoviePlayer, UnknownTagsAndStraySoundAreSkippedByHeader) {
  // Without sound an audio chunk is an error and its body is read as
  // chunks; an unknown tag likewise. Here both bodies hold one frame each.
  MovieWriter inner;
  inner.Chunk(MovieTag::Video3, FlatFrame(1));
  MovieWriter w;
  w.Chunk(MovieTag::Video3, FlatFrame(0));
  w.Chunk(MovieTag::AudioData, inner.Bytes());
  Bytes bytes = w.Bytes();
  const Bytes unknown = {'X', 'Y', 'Z', 'W', uint8_t(8 + inner.Bytes().size()), 0, 0, 0};
  bytes.insert(bytes.end(), unknown.begin(), unknown.end());
  bytes.insert(bytes.end(), inner.Bytes().begin(), inner.Bytes().end());
  Recorded r(bytes);
  MovieVirtualClock clock(&r.params);
  MoviePlay(nullptr, nullptr, &r.params);
  EXPECT_EQ(r.params.framesDecoded, 3);
}

// A player opened on a file, as MoviePlay opens it, for the reader alone.
struct OpenPlayer {
  MovieParams params{};
  MoviePlayer* p = new MoviePlayer{};
  std::FILE* file;
  explicit OpenPlayer(const Bytes& movie) : file(TempMovie(movie)) {
    params.flags = MovieFileOpen | MovieMemoryOnly;
    params.file = file;
    p->params = &params;
    p->pool = CreateMemoryPool(0);
  }
  ~OpenPlayer() {
    FreePool(p->pool);
    delete p;
    std::fclose(file);
  }
};

TEST(MovieReader, TheVideoRingWrapsAtItsExactEndAndNeverOverwritesQueuedFrames) {
  MovieWriter w;
  w.Chunk(MovieTag::Video4, Bytes(350000, 1));
  w.Chunk(MovieTag::Video4, Bytes(350000, 2));  // would end exactly at the ring's end
  w.Chunk(MovieTag::Video4, Bytes(100, 3));
  OpenPlayer o(w.Bytes());
  ASSERT_EQ(MovieOpen(nullptr, o.p), 0);
  // The second body belongs at the ring's start, where the first one still
  // waits: it stays in the file.
  EXPECT_EQ(o.p->videoQueued.load(), 1);
  EXPECT_EQ(o.p->videoSlots[0].body, o.p->videoRing);
  EXPECT_EQ(MovieReadChunk(o.p), MovieReadBusy);
  // Once the first frame is consumed it goes to the start.
  o.p->videoSlots[0].body = nullptr;
  ++o.p->videoReadIndex;
  --o.p->videoQueued;
  EXPECT_EQ(MovieReadChunk(o.p), MovieReadVideo);
  EXPECT_EQ(o.p->videoSlots[1].body, o.p->videoRing);
  EXPECT_EQ(o.p->videoSlots[1].body[0], 2);
  EXPECT_EQ(MovieReadChunk(o.p), MovieReadVideo);
  EXPECT_EQ(o.p->videoSlots[2].body, o.p->videoRing + 350000);
  EXPECT_EQ(MovieReadChunk(o.p), MovieReadEnd);
}

TEST(MovieReader, AudioChunksClockTheMovieAfterTwoInARow) {
  // A, V, then A, A: the second fill's second read was sound, so the sound
  // clocks the movie from the next chunk on.
  MovieWriter w;
  w.AudioHeader({16, 2, 22050, MovieCodecPcm});
  w.Chunk(MovieTag::AudioData, PcmChunk(10));
  w.Chunk(MovieTag::Video3, FlatFrame(0));
  for (int i = 0; i < 4; ++i) w.Chunk(MovieTag::AudioData, PcmChunk(10));
  w.End();
  OpenPlayer o(w.Bytes());
  o.params.hasSound = 1;
  // Read by hand instead of through the prefill.
  o.p->videoRing = static_cast<uint8_t*>(AllocBlock(o.p->pool, MovieVideoRingBytes, 0));
  o.p->audioRing = static_cast<uint8_t*>(AllocBlock(o.p->pool, MovieAudioRingBytes, 0));
  o.p->scratch = static_cast<uint8_t*>(AllocBlock(o.p->pool, MovieScratchBytes, 0));
  o.p->secondRead = MovieReadIgnored;
  EXPECT_EQ(MovieReadChunk(o.p), MovieReadHeader);
  EXPECT_EQ(MovieReadChunk(o.p), MovieReadIgnored);  // the muxer's note beside the header
  MovieStreamFill(o.p);  // A, V
  EXPECT_EQ(o.p->secondRead, MovieReadVideo);
  EXPECT_EQ(o.params.audioClocked, 0);
  EXPECT_EQ(o.p->clockCounter.load(), 1);
  MovieStreamFill(o.p);  // A, A
  EXPECT_EQ(o.p->secondRead, MovieReadAudio);
  EXPECT_EQ(o.params.audioClocked, 0);
  MovieStreamFill(o.p);  // A (clocked from here on), A
  EXPECT_EQ(o.params.audioClocked, 1);
  EXPECT_EQ(o.p->clockCounter.load(), 3);
  EXPECT_EQ(o.p->audioSlots[4].timestamp, 3);
}

// ---- The audio thread.

struct PollFixture {
  MovieParams params{};
  MoviePlayer p{};
  std::vector<uint8_t> ring = std::vector<uint8_t>(1 << 16);
  PollFixture() {
    p.params = &params;
    p.soundPlaying = 1;
    p.noSoundDevice = 1;
    p.soundBufferBytes = 32768;
  }
  void Queue(int32_t bytes, int32_t timestamp) {
    MovieAudioSlot& s = p.audioSlots[p.audioWriteIndex.load() % MovieSlotCount];
    s = {ring.data(), bytes, timestamp, 0};
    ++p.audioWriteIndex;
    ++p.audioQueued;
  }
};

TEST(MovieAudioThread, SimulatedTimingHandsOutAChunkWhenRoomHasFreed) {
  PollFixture f;
  f.Queue(1764, 7);
  f.Queue(1764, 8);
  MovieAudioPoll(&f.p);  // 882 bytes free: not enough
  EXPECT_EQ(f.p.audioQueued.load(), 2);
  MovieAudioPoll(&f.p);  // 1764 free: the first chunk
  EXPECT_EQ(f.p.audioQueued.load(), 1);
  EXPECT_EQ(f.p.audioClock.load(), 7);
  EXPECT_EQ(f.p.writeCursor, 1764);
  EXPECT_EQ(f.p.audioSlots[0].data, nullptr);
  MovieAudioPoll(&f.p);
  MovieAudioPoll(&f.p);
  EXPECT_EQ(f.p.audioClock.load(), 8);
  // Nothing queued: the free space is filled with silence and the clock
  // moves on by one per poll.
  MovieAudioPoll(&f.p);
  EXPECT_EQ(f.p.audioClock.load(), 9);
  EXPECT_EQ(f.p.writeCursor, 3528 + 882);
}

TEST(MovieAudioThread, AChunkLargerThanTheBufferGoesInPieces) {
  PollFixture f;
  f.Queue(40000, 5);
  int polls = 0;
  while (f.p.audioQueued.load() > 0 && polls < 1000) {
    MovieAudioPoll(&f.p);
    ++polls;
  }
  EXPECT_EQ(f.p.audioQueued.load(), 0);
  EXPECT_EQ(f.p.audioClock.load(), 5);
  EXPECT_EQ(polls, (40000 + 881) / 882);
  EXPECT_EQ(f.p.writeCursor, 40000 % 32768);
}

TEST(MovieAudioThread, WritesIntoALostBufferAfterRestoringIt) {
  ds::SetManualOutput(true);
  ds::Device* device = nullptr;
  ASSERT_EQ(ds::Device::Create(&device), ds::ResultOk);
  ds::Buffer* buffer = nullptr;
  ASSERT_EQ(device->CreateSoundBuffer({0, 8192, {2, 22050, 16, 4, 88200}}, &buffer), ds::ResultOk);
  buffer->Play(true);
  PollFixture f;
  f.params.soundBuffer = buffer;
  f.p.noSoundDevice = 0;
  f.p.soundBufferBytes = 8192;
  for (size_t i = 0; i < 4000; ++i) f.ring[i] = uint8_t(i);
  f.Queue(4000, 1);
  std::vector<uint8_t> out(4000);
  buffer->Consume(out.data(), out.size());  // the device has played 4000 bytes
  buffer->MarkLost();
  MovieAudioPoll(&f.p);
  EXPECT_EQ(f.p.audioClock.load(), 1);
  std::vector<uint8_t> rest(4192);
  buffer->Consume(rest.data(), rest.size());  // up to the buffer's end ...
  buffer->Consume(out.data(), 4000);          // ... and round to what was written
  for (size_t i = 0; i < 4000; ++i) ASSERT_EQ(out[i], uint8_t(i)) << i;
  buffer->Release();
  device->Release();
  ds::SetManualOutput(false);
}

TEST(MovieAudioThread, StopHandshakeWaitsForTheLastPass) {
  PollFixture f;
  f.p.soundPlaying = 0;
  EXPECT_EQ(MovieAudioStop(&f.p), 1);  // no thread
  ASSERT_EQ(MovieAudioStart(&f.p), 0);
  EXPECT_EQ(f.p.threadRun.load(), 1);
  EXPECT_EQ(MovieAudioStop(&f.p), 0);
  // The thread wrote 1 back as it left its loop; nothing polls any more.
  EXPECT_EQ(f.p.threadRun.load(), 1);
  EXPECT_EQ(f.p.thread, nullptr);
  f.p.soundPlaying = 1;
  const int32_t clock = f.p.audioClock.load();
  MovieSleep(40);
  EXPECT_EQ(f.p.audioClock.load(), clock);
}

}  // namespace
