// The audio library on its buffer output: banks, waves, voices, the mix,
// the scales, and end callbacks on the library's thread under its mutex.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio/library/tovrak.h"
#include "audio/library/tovrak_bank.h"
#include "audio/library/tovrak_output.h"
#include "tests/support/temp_path.h"

namespace {

// One sample value throughout, one sample per frame, so a test can work out any mixed frame by
// arithmetic and a wrong gain, pan or end point shows at once.
std::vector<uint8_t> ConstantWav(size_t frames, int16_t value, int rate = 44100) {
  return TovrakEncodeWav(std::vector<int16_t>(frames, value), rate);
}

// Runs the library on its buffer output, so nothing is mixed until a test asks for it and the
// frame counts in the tests are exact.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings left by an earlier test are dropped and the output is picked before the open. A
    // failed ASSERT here keeps the test body from running, though TearDown still runs.
    TovrakResetTestSettings();
    TovrakUseBufferOutput(1);
    ASSERT_EQ(TOVRAK_Open(nullptr, 0xffff), 0);
    dir_ = UniqueTempPath("tovrak");
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The library closes before its bank files are deleted. The error_code overload keeps a failed
    // delete from throwing out of TearDown.
    TOVRAK_Close(0xffff);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir_ / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the library is given the path. Writing a name again replaces the old contents.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static TovrakResourceSpec Spec(const std::string& container, const char* member) {
    TovrakResourceSpec s{};
    std::snprintf(s.container, sizeof s.container, "%s", container.c_str());
    std::snprintf(s.member, sizeof s.member, "%s", member);
    return s;
  }
  // A registered bank with the members given.
  std::string Bank(const std::vector<TovrakBankInput>& members) {
    // The file name is fixed, so a second call within one test would overwrite the first bank. The
    // checks below are EXPECT because gtest's ASSERT cannot be used in a function that returns a
    // value.
    std::string path = Write("b.elb", TovrakEncodeBank(members));
    TovrakResourceSpec s = Spec(path, "JUNK");
    EXPECT_EQ(TOVRAK_LoadLIBDirectory(&s, 0, 0), 0);
    EXPECT_EQ(TOVRAK_SortLIBDirectory(&s, 0), 0);
    return path;
  }
  // Volume 0 is full level and pan 0 the centre, both in hundredths of a decibel with -10000 as
  // silence. The rate is 16.16 fixed point, so 0x10000 plays at normal speed.
  static TovrakVoiceParams Params(int32_t volume = 0, int32_t pan = 0) {
    TovrakVoiceParams p{};
    p.volume = volume;
    p.pan = pan;
    p.rate = 0x10000;
    p.priority = 320 << 16;
    return p;
  }
  // Mixes on the calling thread and returns interleaved stereo: frame n is at out[2 * n] on the
  // left and out[2 * n + 1] on the right. It then waits for end callbacks, so it must not be
  // called while holding the library's mutex.
  static std::vector<int16_t> Mix(int frames) {
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    TovrakMixBuffer(out.data(), frames);
    TovrakWaitForCallbacks();
    return out;
  }
  std::filesystem::path dir_;
};

}  // namespace

TEST(TovrakScales, MidiVolumesRoundTripAndTheSilentValuesAreSilent) {
  EXPECT_EQ(MIDIVolToMIXVol(0), -10000);
  // Values outside 0 to 127 are held to the nearest end: -3 gives the same as 0, and 200 the same
  // as 127.
  EXPECT_EQ(MIDIVolToMIXVol(-3), -10000);
  EXPECT_EQ(MIDIVolToMIXVol(127), 0);
  EXPECT_EQ(MIDIVolToMIXVol(200), 0);
  // A round trip for all 128 steps means no two may share a mixer value. The next loop adds that
  // the values rise with the step.
  for (int v = 0; v <= 127; ++v) EXPECT_EQ(MIXVolToMIDIVol(MIDIVolToMIXVol(v)), v) << v;
  for (int v = 1; v < 127; ++v) EXPECT_LT(MIDIVolToMIXVol(v), MIDIVolToMIXVol(v + 1)) << v;
  EXPECT_EQ(MIDIPanToMIXPan(0), -10000);
  EXPECT_EQ(MIDIPanToMIXPan(64), 0);
  EXPECT_GT(MIDIPanToMIXPan(117), 0);
  EXPECT_LT(MIDIPanToMIXPan(10), 0);
  EXPECT_EQ(TOVRAK_GetVersion(), 9604);
}

// Each case spoils one thing in a bank that is otherwise good, so the refusal can be laid to that
// one change.
TEST_F(LibraryTest, DamagedBanksAreRefusedWhole) {
  std::vector<uint8_t> good = TovrakEncodeBank({{"a.wav", ConstantWav(10, 1)}, {"b.wav", ConstantWav(10, 2)}});
  // Takes the bytes by value, so the good bank stays as it was for the next case and for the final
  // load.
  auto put32 = [](std::vector<uint8_t> b, size_t at, int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> cut = good;
  cut.resize(good.size() - 5);
  // As the offsets here show, the member count is at byte 12 and the directory starts at 16, with
  // a size at +0, the type at +8 and the data offset at +12 of an entry. An offset of 20 therefore
  // points inside the first entry itself.
  const Case cases[] = {
      {"not an archive", std::vector<uint8_t>(200, 'x')},
      {"too short for a header", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
      {"no members", put32(good, 12, 0)},
      {"more members than the file holds", put32(good, 12, 1000000)},
      {"a member past the end", cut},
      {"a member offset into the directory", put32(good, 16 + 12, 20)},
      {"a stored member with two sizes", put32(good, 16, 9999)},
      {"an unknown member type", put32(good, 16 + 8, 7)},
  };
  for (const Case& c : cases) {
    TovrakResourceSpec s = Spec(Write("bad.elb", c.bytes), "JUNK");
    EXPECT_EQ(TOVRAK_LoadLIBDirectory(&s, 0, 0), kTovrakBankDamaged) << c.what;
  }
  TovrakResourceSpec missing = Spec((dir_ / "none.elb").string(), "JUNK");
  EXPECT_EQ(TOVRAK_LoadLIBDirectory(&missing, 0, 0), kTovrakBankUnreadable);
  // The unaltered bytes load, even after the refusals, which shows that the cases failed for their
  // damage and not for the way the bank was built.
  TovrakResourceSpec s = Spec(Write("good.elb", good), "JUNK");
  EXPECT_EQ(TOVRAK_LoadLIBDirectory(&s, 0, 0), 0);
}

TEST_F(LibraryTest, MembersAreFoundWithoutRegardToCaseAndDamagedWavesAreRefusedQuietlyAfterOnce) {
  std::vector<uint8_t> broken = ConstantWav(100, 5);
  // The RIFF header takes 12 bytes and the fmt chunk's own header 8, which puts the format tag at
  // byte 20, low byte first.
  std::memcpy(broken.data() + 20, "\x07\x00", 2);  // format tag 7: not PCM we know
  const std::string bank = Bank({{"Tone.wav", ConstantWav(100, 5)}, {"broken.wav", broken},
                                 {"junk.wav", std::vector<uint8_t>(64, 0x5a)}});
  TovrakResourceSpec tone = Spec(bank, "TONE.WAV"), gone = Spec(bank, "none.wav");
  TovrakResourceSpec bad = Spec(bank, "broken.wav"), junk = Spec(bank, "junk.wav");
  EXPECT_EQ(TOVRAK_LoadDOWave(&tone, 3, nullptr), 0);
  EXPECT_EQ(TOVRAK_LoadDOWave(&gone, 3, nullptr), kTovrakMemberMissing);
  // An unregistered bank has its own code, distinct from a registered bank that lacks the member.
  TovrakResourceSpec unregistered = Spec((dir_ / "other.elb").string(), "Tone.wav");
  EXPECT_EQ(TOVRAK_LoadDOWave(&unregistered, 3, nullptr), kTovrakBankMissing);
  // The first load finds the damage and the second reports it as already known, so the result is
  // remembered per member. Playing must fail too, and the count after the loop checks that no
  // voice stays taken.
  for (TovrakResourceSpec* s : {&bad, &junk}) {
    EXPECT_EQ(TOVRAK_LoadDOWave(s, 3, nullptr), kTovrakWaveDamaged) << s->member;
    EXPECT_EQ(TOVRAK_LoadDOWave(s, 3, nullptr), kTovrakKnownBad) << s->member;
    TovrakVoiceParams p = Params();
    EXPECT_NE(TOVRAK_PlayDOWave(s, &p, nullptr, 1, 0), 0);
  }
  EXPECT_EQ(TovrakBusyVoices(), 0);
  // A plain file is read as it stands.
  TovrakResourceSpec plain = Spec(Write("plain.wav", ConstantWav(50, 3)), "");
  EXPECT_EQ(TOVRAK_LoadDOWave(&plain, 3, nullptr), 0);
  TovrakResourceSpec noFile = Spec((dir_ / "nofile.wav").string(), "");
  EXPECT_EQ(TOVRAK_LoadDOWave(&noFile, 3, nullptr), kTovrakFileMissing);
}

TEST_F(LibraryTest, TheMixSumsVoicesAtTheirVolumeAndPanAndClipsOnce) {
  const std::string bank = Bank({{"a.wav", ConstantWav(1000, 10000)}, {"b.wav", ConstantWav(1000, 30000)}});
  TovrakResourceSpec a = Spec(bank, "a.wav"), b = Spec(bank, "b.wav");
  TovrakVoiceParams p = Params(0, -10000);  // full left
  ASSERT_EQ(TOVRAK_PlayDOWave(&a, &p, nullptr, 1, 0), 0);
  std::vector<int16_t> out = Mix(10);
  // Full left leaves the left channel at its whole level and silences the right.
  EXPECT_EQ(out[0], 10000);
  EXPECT_EQ(out[1], 0);
  ASSERT_EQ(TOVRAK_SetMIXVoicePan(p.voice, 0), 0);
  // The gain is 10^(-600 / 2000), about 0.5012, so 10000 becomes 5012 on both sides. The checks
  // allow 2 for rounding.
  ASSERT_EQ(TOVRAK_SetMIXVoiceVolume(p.voice, -600), 0);  // -6 dB
  out = Mix(10);
  EXPECT_NEAR(out[0], 5012, 2);
  EXPECT_NEAR(out[1], 5012, 2);
  TovrakVoiceParams q = Params();
  ASSERT_EQ(TOVRAK_PlayDOWave(&b, &q, nullptr, 1, 0), 0);
  out = Mix(10);
  EXPECT_EQ(out[0], 32767);  // 5012 + 30000, clipped
  // The value is -10000, used here as a volume: it silences b while b goes on playing. The sum
  // falls back to a's 5012, so the clipping left nothing behind.
  ASSERT_EQ(TOVRAK_SetMIXVoiceVolume(q.voice, MIDIPanToMIXPan(0)), 0);
  out = Mix(10);
  EXPECT_NEAR(out[0], 5012, 2);
}

TEST_F(LibraryTest, LoopsRepeatOneShotsEndAndStopPausesUntilStart) {
  const std::string bank = Bank({{"a.wav", ConstantWav(1000, 100)}});
  TovrakResourceSpec a = Spec(bank, "a.wav");
  TovrakVoiceParams loop = Params(), once = Params();
  ASSERT_EQ(TOVRAK_PlayDOWave(&a, &loop, nullptr, 1, kTovrakLoopFlags), 0);
  ASSERT_EQ(TOVRAK_PlayDOWave(&a, &once, nullptr, 1, 0), 0);
  EXPECT_NE(loop.voice, once.voice);
  std::vector<int16_t> out = Mix(1500);
  // Frame 999 is the last of the 1000-frame wave, where both voices still sound: 100 + 100.
  EXPECT_EQ(out[2 * 999], 200);
  EXPECT_EQ(out[2 * 1000], 100);  // the one-shot is over, the loop goes on
  EXPECT_EQ(out[2 * 1499], 100);
  int32_t status = -1;
  // Even with the error code the status is written, replacing the -1 set above.
  EXPECT_EQ(TOVRAK_GetDOVoiceStatus(once.voice, &status), kTovrakNoSuchVoice);
  EXPECT_EQ(status, kVoiceFree);
  EXPECT_EQ(TOVRAK_StopDOVoice(loop.voice), 0);
  EXPECT_EQ(TOVRAK_GetDOVoiceStatus(loop.voice, &status), 0);
  EXPECT_EQ(status, kVoicePaused);
  out = Mix(100);
  EXPECT_EQ(out[0], 0);
  TovrakVoiceState before{};
  // Read after the silent mix, so the comparison below covers only the frames mixed since the
  // restart. The modulo allows for the loop wrapping at 1000 frames.
  ASSERT_EQ(TovrakGetVoiceState(loop.voice, &before), 1);
  EXPECT_EQ(TOVRAK_StartDOVoice(loop.voice, 1), 0);
  Mix(100);
  TovrakVoiceState after{};
  ASSERT_EQ(TovrakGetVoiceState(loop.voice, &after), 1);
  EXPECT_EQ(after.position, (before.position + 100) % 1000);
  EXPECT_EQ(TOVRAK_CloseDOVoice(loop.voice), 0);
  EXPECT_EQ(TOVRAK_CloseDOVoice(loop.voice), kTovrakNoSuchVoice);
}

namespace {
// Atomic because Ended writes them on the library's thread while the test reads or sets them on
// its own.
std::atomic<int> gEnded{0};
std::atomic<int> gEndedVoice{-1};
std::atomic<bool> gTestHoldsMutex{false};
std::atomic<bool> gSeenWhileHeld{false};
// Not atomic: it is written before gEnded is raised, and the test reads it only after waiting for
// callbacks and loading gEnded.
std::thread::id gCallbackThread;

void Ended(int32_t voice) {
  if (gTestHoldsMutex) gSeenWhileHeld = true;
  gCallbackThread = std::this_thread::get_id();
  gEndedVoice = voice;
  // The count goes up last, so a thread that sees the new count also sees the voice and thread id
  // that belong to it.
  ++gEnded;
}
}  // namespace

TEST_F(LibraryTest, EndCallbacksRunOnTheLibrarysThreadAndWaitForTheMutex) {
  const std::string bank = Bank({{"a.wav", ConstantWav(500, 100)}});
  TovrakResourceSpec a = Spec(bank, "a.wav");
  gEnded = 0;
  TovrakVoiceParams p = Params();
  ASSERT_EQ(TOVRAK_PlayDOWave(&a, &p, Ended, 1, 0), 0);
  // The voice ends while this thread holds the mutex: its callback waits.
  TOVRAK_GetMutex();
  gTestHoldsMutex = true;
  std::vector<int16_t> out(2 * 1000);
  // Called directly and not through Mix, which would wait for a callback that cannot run until
  // this thread lets go of the mutex. The 1000 frames outlast the 500-frame wave, so the voice
  // ends in this call.
  TovrakMixBuffer(out.data(), 1000);
  for (int i = 0; i < 20; ++i) std::this_thread::yield();
  EXPECT_EQ(gEnded.load(), 0);
  // Cleared before the release, or a callback starting the moment the mutex is free would be
  // recorded as having run while it was held.
  gTestHoldsMutex = false;
  TOVRAK_ReleaseMutex();
  TovrakWaitForCallbacks();
  EXPECT_EQ(gEnded.load(), 1);
  EXPECT_FALSE(gSeenWhileHeld.load());
  EXPECT_EQ(gEndedVoice.load(), p.voice);
  EXPECT_NE(gCallbackThread, std::this_thread::get_id());
  EXPECT_EQ(TovrakBusyVoices(), 0);

  // A callback taken off before the end never runs; a fade-out ends the
  // voice and runs its callback.
  TovrakVoiceParams q = Params(), r = Params();
  ASSERT_EQ(TOVRAK_PlayDOWave(&a, &q, Ended, 1, 0), 0);
  ASSERT_EQ(TOVRAK_SetMIXCallback(q.voice, nullptr, 1), 0);
  // Looped, so only the fade can end this voice.
  ASSERT_EQ(TOVRAK_PlayDOWave(&a, &r, Ended, 1, kTovrakLoopFlags), 0);
  ASSERT_EQ(TOVRAK_FadeOutDOVoice(r.voice, 10), 0);
  Mix(44100 / 10);
  // One from the first voice and one from the fade. The voice q also ran out in this mix but had
  // no callback left to count.
  EXPECT_EQ(gEnded.load(), 2);
  EXPECT_EQ(gEndedVoice.load(), r.voice);
  EXPECT_EQ(TovrakBusyVoices(), 0);
}

TEST_F(LibraryTest, VoicesRunOutAndMultiStreamsJoinTheirSamplesAfterTheirPauses) {
  const std::string bank = Bank({{"a.wav", ConstantWav(441, 100)}});
  TovrakResourceSpec a = Spec(bank, "a.wav");
  std::vector<int16_t> handles;
  // Nothing is mixed between the plays, so no voice ends and frees its place. The play after the
  // loop finds them all taken.
  for (int i = 0; i < kTovrakMaxVoices; ++i) {
    TovrakVoiceParams p = Params();
    ASSERT_EQ(TOVRAK_PlayDOWave(&a, &p, nullptr, 1, 0), 0) << i;
    handles.push_back(p.voice);
  }
  TovrakVoiceParams full = Params();
  EXPECT_EQ(TOVRAK_PlayDOWave(&a, &full, nullptr, 1, 0), kTovrakNoVoice);
  // The stream opened below needs a voice of its own.
  for (int16_t h : handles) TOVRAK_CloseDOVoice(h);

  TovrakMultiStreamList list{};
  list.count = 3;
  list.entries[0] = {10, a};
  list.entries[1] = {0, Spec(bank, "missing.wav")};  // only its pause counts
  list.entries[2] = {20, a};
  TovrakVoiceParams p = Params();
  TovrakStreamInfo info{};
  ASSERT_EQ(TOVRAK_OpenDOMultiStream(&list, &p, &info), 0);
  // Pauses are in milliseconds: at 44100 Hz, 10 gives 441 frames and 20 gives 882. With two
  // 441-frame samples that makes 2205, and the missing member neither adds frames nor fails the
  // open.
  EXPECT_EQ(info.frames, 441 + 441 + 882 + 441);
  int32_t status = 0;
  TOVRAK_GetDOVoiceStatus(info.voice, &status);
  EXPECT_EQ(status, kVoicePaused);  // streams start when told
  ASSERT_EQ(TOVRAK_StartDOVoice(info.voice, 1), 0);
  std::vector<int16_t> out = Mix(info.frames);
  // The edges of the layout: frame 440 ends the first pause, 441 starts the first sample, 882
  // starts the second pause, and the last frame belongs to the second sample.
  EXPECT_EQ(out[2 * 440], 0);
  EXPECT_EQ(out[2 * 441], 100);
  EXPECT_EQ(out[2 * 882], 0);
  EXPECT_EQ(out[2 * (info.frames - 1)], 100);
}

TEST_F(LibraryTest, ThePlaybackRateStepsThroughTheWave) {
  const std::string bank = Bank({{"a.wav", ConstantWav(1000, 100)}});
  TovrakResourceSpec a = Spec(bank, "a.wav");
  TovrakVoiceParams p = Params();
  p.rate = 0x20000;  // twice as fast: over after 500 frames
  ASSERT_EQ(TOVRAK_PlayDOWave(&a, &p, nullptr, 1, 0), 0);
  std::vector<int16_t> out = Mix(600);
  // Output frame 499 reads near wave frame 998, the last step inside the 1000 frames; frame 500
  // would read at 1000, past the end.
  EXPECT_EQ(out[2 * 499], 100);
  EXPECT_EQ(out[2 * 500], 0);
}

TEST_F(LibraryTest, MemoryBuffersHoldResourcesByName) {
  const std::string bank = Bank({{"env.bin", std::vector<uint8_t>{1, 2, 3, 4}}});
  TovrakResourceSpec s = Spec(bank, "ENV.BIN");
  uint32_t h = 0;
  EXPECT_NE(TOVRAK_GetMEMHandle(&s, &h), 0);  // not loaded yet
  ASSERT_EQ(TOVRAK_LoadResource(&s, 3, 0, &h), 0);
  uint32_t again = 0;
  EXPECT_EQ(TOVRAK_GetMEMHandle(&s, &again), 0);
  // A lookup by name gives the handle of the buffer already loaded, not a new one.
  EXPECT_EQ(again, h);
  void* p = nullptr;
  // The pointer is used only between the lock and the unlock.
  ASSERT_EQ(TOVRAK_LockMEMBuffer(0, h, 0, &p), 0);
  EXPECT_EQ(std::memcmp(p, "\1\2\3\4", 4), 0);
  EXPECT_EQ(TOVRAK_UnlockMEMBuffer(0, h, 0), 0);
  EXPECT_EQ(TOVRAK_FreeMEMBuffer(0, h), 0);
  // Freeing the buffer takes its name away as well, so the lookup fails as it did before the load.
  EXPECT_NE(TOVRAK_GetMEMHandle(&s, &again), 0);
}

TEST(TovrakDevice, TheLibraryPlaysThroughTheSoundDevice) {
  // SDL's disk driver writes what the device plays, faster than real time.
  const std::filesystem::path dir = UniqueTempPath("tovrak_device");
  std::filesystem::create_directories(dir);
  const std::filesystem::path raw = dir / "out.raw";
  // SDL reads these when audio is started, so they must be set before TOVRAK_Open.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  TovrakResetTestSettings();
  TovrakUseBufferOutput(0);
  ASSERT_EQ(TOVRAK_Open(nullptr, 0xffff), 0);
  EXPECT_EQ(TovrakOutputRate(), 44100);
  const std::string bank = (dir / "b.elb").string();
  {
    const std::vector<uint8_t> bytes = TovrakEncodeBank({{"a.wav", ConstantWav(4410, 1234)}});
    std::ofstream(bank, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  TovrakResourceSpec s{};
  std::snprintf(s.container, sizeof s.container, "%s", bank.c_str());
  std::snprintf(s.member, sizeof s.member, "a.wav");
  ASSERT_EQ(TOVRAK_LoadLIBDirectory(&s, 0, 0), 0);
  // Zeroed volume and pan mean full level at the centre, so the samples should reach the file
  // unchanged as 1234.
  TovrakVoiceParams p{};
  p.rate = 0x10000;
  std::error_code ec;
  const uintmax_t before = std::filesystem::file_size(raw, ec);  // silence until now
  ASSERT_EQ(TOVRAK_PlayDOWave(&s, &p, nullptr, 1, kTovrakLoopFlags), 0);
  const uintmax_t want = 4 * 44100;  // a second of stereo frames
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // A stereo frame of 16-bit samples is 4 bytes, so a second is 176400. The extra 65536 bytes
  // leave room for silence written before the voice starts, and the deadline keeps a stalled
  // device from hanging the test.
  while (std::filesystem::file_size(raw, ec) < before + want + 65536 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Closed before the file is read back, so the device is no longer adding to it.
  EXPECT_EQ(TOVRAK_Close(0xffff), 0);
  // Puts back the buffer output, and a driver that writes no file, for whatever runs later in this
  // process.
  TovrakUseBufferOutput(1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::ifstream in(raw, std::ios::binary);
  std::vector<int16_t> got((std::filesystem::file_size(raw, ec)) / 2);
  in.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(2 * got.size()));
  // From the block the voice started in, the loop fills a whole second.
  size_t first = 0;
  while (first < got.size() && got[first] == 0) ++first;
  ASSERT_LE(first + want / 2, got.size());
  // want / 2 counts samples, 88200 for both channels. The 4410-frame wave passes its loop point
  // several times in that second, so a gap at a seam would show as a sample other than 1234.
  for (size_t i = first; i < first + want / 2; ++i) ASSERT_EQ(got[i], 1234) << i;
  std::filesystem::remove_all(dir, ec);
}
