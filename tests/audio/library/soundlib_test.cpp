// The audio library on its buffer output: banks, waves, voices, the mix,
// the scales, and end callbacks on the library's thread under its mutex.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "audio/library/soundlib.h"
#include "audio/library/soundlib_bank.h"
#include "audio/library/soundlib_output.h"
#include "tests/support/temp_path.h"

namespace {

// A wave whose samples all share one value makes gain readable from a single output sample: 10000
// at half volume reads about 5000. It also leaves no waveform of its own to be mistaken for a ramp
// or a gap.
std::vector<uint8_t> ConstantWav(size_t frames, int16_t value, int rate = 44100) {
  return SoundLibEncodeWav(std::vector<int16_t>(frames, value), rate);
}

// Each test gets a freshly opened library on the buffer output and a directory of its own. Nothing
// is mixed until the test asks for frames, so positions, endings and levels can be checked to the
// exact frame.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SoundLibResetTestSettings();
    // The output is chosen before SNDLIB_Open, the same order the device test at the end uses for
    // the opposite choice.
    SoundLibUseBufferOutput(1);
    ASSERT_EQ(SNDLIB_Open(nullptr, 0xffff), 0);
    dir_ = UniqueTempPath("soundlib");
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    SNDLIB_Close(0xffff);
    // With an error_code the removal reports failure instead of throwing, so a file that will not
    // go cannot fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = (dir_ / name).string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is handed to the library.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static SoundLibResourceSpec Spec(const std::string& container, const char* member) {
    SoundLibResourceSpec s{};
    std::snprintf(s.container, sizeof s.container, "%s", container.c_str());
    std::snprintf(s.member, sizeof s.member, "%s", member);
    return s;
  }
  // A registered bank with the members given.
  std::string Bank(const std::vector<SoundLibBankInput>& members) {
    // The file name is fixed, so a second call in one test would overwrite the first bank. The
    // tests therefore put all their members into one call.
    std::string path = Write("b.elb", SoundLibEncodeBank(members));
    SoundLibResourceSpec s = Spec(path, "DIRECTORY");
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this helper
    // returns a string.
    EXPECT_EQ(SNDLIB_LoadLIBDirectory(&s, 0, 0), 0);
    EXPECT_EQ(SNDLIB_SortLIBDirectory(&s, 0), 0);
    return path;
  }
  static SoundLibVoiceParams Params(int32_t volume = 0, int32_t pan = 0) {
    SoundLibVoiceParams p{};
    p.volume = volume;
    p.pan = pan;
    // The rate is 16.16 fixed point: 0x10000 is 1.0, one wave frame for each output frame at equal
    // sample rates.
    p.rate = 0x10000;
    p.priority = 320 << 16;
    return p;
  }
  // Pulls the given number of stereo frames. Frame n lies at out[2 * n] on the left and out[2 * n
  // + 1] on the right. It returns only after pending end callbacks have run, so it must not be
  // called while holding the library's mutex.
  static std::vector<int16_t> Mix(int frames) {
    std::vector<int16_t> out(2 * static_cast<size_t>(frames));
    SoundLibMixBuffer(out.data(), frames);
    SoundLibWaitForCallbacks();
    return out;
  }
  std::filesystem::path dir_;
};

}  // namespace

TEST(SoundLibScales, MidiVolumesRoundTripAndTheSilentValuesAreSilent) {
  // Mixer volumes are hundredths of a decibel: 0 is full volume and -10000 is silence. MIDI values
  // outside 0 to 127 are clamped to the nearer end.
  EXPECT_EQ(MIDIVolToMIXVol(0), -10000);
  EXPECT_EQ(MIDIVolToMIXVol(-3), -10000);
  EXPECT_EQ(MIDIVolToMIXVol(127), 0);
  EXPECT_EQ(MIDIVolToMIXVol(200), 0);
  for (int v = 0; v <= 127; ++v) EXPECT_EQ(MIXVolToMIDIVol(MIDIVolToMIXVol(v)), v) << v;
  // Strictly rising steps mean no two MIDI volumes share a mixer value, without which the round
  // trip above could not hold.
  for (int v = 1; v < 127; ++v) EXPECT_LT(MIDIVolToMIXVol(v), MIDIVolToMIXVol(v + 1)) << v;
  EXPECT_EQ(MIDIPanToMIXPan(0), -10000);
  EXPECT_EQ(MIDIPanToMIXPan(64), 0);
  EXPECT_GT(MIDIPanToMIXPan(117), 0);
  EXPECT_LT(MIDIPanToMIXPan(10), 0);
  EXPECT_EQ(SNDLIB_GetVersion(), 9604);
}

TEST_F(LibraryTest, DamagedBanksAreRefusedWhole) {
  std::vector<uint8_t> good = SoundLibEncodeBank({{"a.wav", ConstantWav(10, 1)}, {"b.wav", ConstantWav(10, 2)}});
  // The bytes are taken by value, so each case damages its own copy and the good bank stays whole
  // for the next.
  auto put32 = [](std::vector<uint8_t> b, size_t at, int32_t v) {
    std::memcpy(b.data() + at, &v, 4);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> cut = good;
  // The last member's ten samples take 20 bytes, so cutting 5 leaves the directory whole but makes
  // that member run past the end of the file.
  cut.resize(good.size() - 5);
  // The patched offsets follow the bank's layout: the member count is at 12 and the first
  // directory entry starts at 16, with a size at +0, the type at +8 and the data offset at +12. An
  // offset of 20 therefore points inside that first entry.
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
    SoundLibResourceSpec s = Spec(Write("bad.elb", c.bytes), "DIRECTORY");
    EXPECT_EQ(SNDLIB_LoadLIBDirectory(&s, 0, 0), kSoundLibBankDamaged) << c.what;
  }
  SoundLibResourceSpec missing = Spec((dir_ / "none.elb").string(), "DIRECTORY");
  EXPECT_EQ(SNDLIB_LoadLIBDirectory(&missing, 0, 0), kSoundLibBankUnreadable);
  SoundLibResourceSpec s = Spec(Write("good.elb", good), "DIRECTORY");
  // The unpatched bytes load, which shows that each refusal above came from its one change.
  EXPECT_EQ(SNDLIB_LoadLIBDirectory(&s, 0, 0), 0);
}

TEST_F(LibraryTest, MembersAreFoundWithoutRegardToCaseAndDamagedWavesAreRefusedQuietlyAfterOnce) {
  std::vector<uint8_t> broken = ConstantWav(100, 5);
  // In a plain WAV the fmt chunk's data starts at 12 + 8 = 20, and the tag is its first two bytes,
  // low byte first.
  std::memcpy(broken.data() + 20, "\x07\x00", 2);  // format tag 7: not PCM we know
  const std::string bank = Bank({{"Tone.wav", ConstantWav(100, 5)}, {"broken.wav", broken},
                                 {"junk.wav", std::vector<uint8_t>(64, 0x5a)}});
  SoundLibResourceSpec tone = Spec(bank, "TONE.WAV"), gone = Spec(bank, "none.wav");
  SoundLibResourceSpec bad = Spec(bank, "broken.wav"), junk = Spec(bank, "junk.wav");
  EXPECT_EQ(SNDLIB_LoadDOWave(&tone, 3, nullptr), 0);
  // A member missing from a known bank, a bank never registered and a plain file that does not
  // exist each give a different error.
  EXPECT_EQ(SNDLIB_LoadDOWave(&gone, 3, nullptr), kSoundLibMemberMissing);
  SoundLibResourceSpec unregistered = Spec((dir_ / "other.elb").string(), "Tone.wav");
  EXPECT_EQ(SNDLIB_LoadDOWave(&unregistered, 3, nullptr), kSoundLibBankMissing);
  for (SoundLibResourceSpec* s : {&bad, &junk}) {
    EXPECT_EQ(SNDLIB_LoadDOWave(s, 3, nullptr), kSoundLibWaveDamaged) << s->member;
    // The second load answers from memory that the wave is bad, which lets a caller report the
    // damage once and not on every attempt.
    EXPECT_EQ(SNDLIB_LoadDOWave(s, 3, nullptr), kSoundLibKnownBad) << s->member;
    SoundLibVoiceParams p = Params();
    EXPECT_NE(SNDLIB_PlayDOWave(s, &p, nullptr, 1, 0), 0);
  }
  // The refused plays above must not leave a voice taken.
  EXPECT_EQ(SoundLibBusyVoices(), 0);
  // A plain file is read as it stands.
  SoundLibResourceSpec plain = Spec(Write("plain.wav", ConstantWav(50, 3)), "");
  EXPECT_EQ(SNDLIB_LoadDOWave(&plain, 3, nullptr), 0);
  SoundLibResourceSpec noFile = Spec((dir_ / "nofile.wav").string(), "");
  EXPECT_EQ(SNDLIB_LoadDOWave(&noFile, 3, nullptr), kSoundLibFileMissing);
}

// Gains settle over a few milliseconds, so each check reads the last frame
// of a block long enough for that.
TEST_F(LibraryTest, TheMixSumsVoicesAtTheirVolumeAndPanAndLimitsTheSumBelowFullScale) {
  const std::string bank = Bank({{"a.wav", ConstantWav(4000, 10000)}, {"b.wav", ConstantWav(4000, 30000)}});
  SoundLibResourceSpec a = Spec(bank, "a.wav"), b = Spec(bank, "b.wav");
  SoundLibVoiceParams p = Params(0, -10000);  // full left
  ASSERT_EQ(SNDLIB_PlayDOWave(&a, &p, nullptr, 1, kSoundLibLoopFlags), 0);
  std::vector<int16_t> out = Mix(10);
  EXPECT_EQ(out[0], 10000);  // a voice starts at its gain
  EXPECT_EQ(out[1], 0);
  ASSERT_EQ(SNDLIB_SetMIXVoicePan(p.voice, 0), 0);
  ASSERT_EQ(SNDLIB_SetMIXVoiceVolume(p.voice, -600), 0);  // -6 dB
  out = Mix(400);
  // -600 is a factor of 10^(-6/20) = 0.5012, so 10000 becomes 5012. Both channels carry it, since
  // a centred pan takes nothing off either side.
  EXPECT_NEAR(out[2 * 399], 5012, 2);
  EXPECT_NEAR(out[2 * 399 + 1], 5012, 2);
  SoundLibVoiceParams q = Params();
  ASSERT_EQ(SNDLIB_PlayDOWave(&b, &q, nullptr, 1, kSoundLibLoopFlags), 0);
  out = Mix(400);
  // 5012 + 30000 is squeezed under full scale, still louder than either.
  EXPECT_GT(out[2 * 399], 30500);
  EXPECT_LT(out[2 * 399], 32000);
  // The pan scale's far left is -10000, the same number as silence on the volume scale, so this
  // mutes b.
  ASSERT_EQ(SNDLIB_SetMIXVoiceVolume(q.voice, MIDIPanToMIXPan(0)), 0);
  out = Mix(400);
  EXPECT_NEAR(out[2 * 399], 5012, 2);
}

// The limiter leaves quiet sums alone, keeps loud ones in order and never
// reaches full scale however many voices pile up.
TEST_F(LibraryTest, TheLimiterBendsLoudSumsWithoutReachingFullScale) {
  struct Case {
    int16_t level;
    int voices;
  };
  // The sums rise from case to case: 8000, 24000, 40000, 90000 and 393204. The comparison with the
  // previous output depends on this order.
  const Case cases[] = {{8000, 1}, {8000, 3}, {20000, 2}, {30000, 3}, {32767, 12}};
  std::vector<SoundLibBankInput> members;
  for (const Case& c : cases) members.push_back({"l" + std::to_string(c.level) + ".wav", ConstantWav(2000, c.level)});
  const std::string bank = Bank(members);
  int previous = 0;
  for (const Case& c : cases) {
    SoundLibResourceSpec s = Spec(bank, ("l" + std::to_string(c.level) + ".wav").c_str());
    std::vector<int16_t> handles;
    for (int i = 0; i < c.voices; ++i) {
      SoundLibVoiceParams p = Params();
      ASSERT_EQ(SNDLIB_PlayDOWave(&s, &p, nullptr, 1, 0), 0);
      handles.push_back(p.voice);
    }
    const std::vector<int16_t> out = Mix(10);
    const int sum = c.level * c.voices;
    SCOPED_TRACE(sum);
    // Up to 24000 the sum passes through unchanged. Only louder sums are bent.
    if (sum <= 24000) {
      EXPECT_EQ(out[0], sum);
    }
    // Strictly greater, so the curve may not flatten into a clip: even 393204 must come out above
    // 90000 and still within 32000.
    EXPECT_GT(out[0], previous);
    EXPECT_LE(out[0], 32000);
    EXPECT_EQ(out[1], out[0]);
    previous = out[0];
    // Closing the voices keeps them out of the next case's sum.
    for (int16_t h : handles) SNDLIB_CloseDOVoice(h);
  }
}

// A change of volume, a pause and a resume each reach the output as a ramp
// over a few milliseconds, never as a step.
TEST_F(LibraryTest, GainChangesPausesAndResumesRampInsteadOfStepping) {
  const std::string bank = Bank({{"a.wav", ConstantWav(4000, 20000)}});
  SoundLibResourceSpec a = Spec(bank, "a.wav");
  SoundLibVoiceParams p = Params();
  ASSERT_EQ(SNDLIB_PlayDOWave(&a, &p, nullptr, 1, kSoundLibLoopFlags), 0);
  std::vector<int16_t> heard = Mix(256);
  // Every block is appended to heard, so the scan below also sees the joins between blocks, where
  // a gain change takes effect.
  auto play = [&](int frames) {
    const std::vector<int16_t> out = Mix(frames);
    heard.insert(heard.end(), out.begin(), out.end());
    return out;
  };
  ASSERT_EQ(SNDLIB_SetMIXVoiceVolume(p.voice, -10000), 0);
  EXPECT_EQ(play(1024)[2 * 1023], 0);
  ASSERT_EQ(SNDLIB_SetMIXVoiceVolume(p.voice, 0), 0);
  EXPECT_EQ(play(1024)[2 * 1023], 20000);
  ASSERT_EQ(SNDLIB_StopDOVoice(p.voice), 0);
  EXPECT_EQ(play(1024)[2 * 1023], 0);
  ASSERT_EQ(SNDLIB_StartDOVoice(p.voice, 1), 0);
  const std::vector<int16_t> resumed = play(1024);
  // The first frame after the resume must still be near silence, which shows that the voice ramps
  // up from nothing instead of returning at 20000.
  EXPECT_LT(resumed[0], 2000);
  EXPECT_EQ(resumed[2 * 1023], 20000);
  // Four swings between silence and 20000, none faster than about 4 ms.
  int steepest = 0, rampFrames = 0;
  for (size_t i = 2; i < heard.size(); i += 2) {
    steepest = std::max(steepest, std::abs(heard[i] - heard[i - 2]));
    if (heard[i] > 0 && heard[i] < 20000) ++rampFrames;
  }
  // At 200 a frame at most, a full swing of 20000 takes at least 100 frames.
  EXPECT_LE(steepest, 200);
  // Counts the frames strictly between silence and full level. A plain step would add none, so the
  // four swings must average 150 frames each.
  EXPECT_GE(rampFrames, 4 * 150);
}

TEST_F(LibraryTest, TheMixCountsTheFramesItPutsOutAndThoseNotSilent) {
  // The counts are taken as differences from this reading, so anything mixed earlier does not
  // matter.
  const SoundLibMixTotals start = SoundLibMixed();
  Mix(1000);  // nothing playing: a thousand frames of silence
  SoundLibMixTotals now = SoundLibMixed();
  EXPECT_EQ(now.frames - start.frames, 1000);
  EXPECT_EQ(now.audibleFrames - start.audibleFrames, 0);
  // A one-shot of 500 frames in the next 1000: 500 of them sound.
  const std::string bank = Bank({{"a.wav", ConstantWav(500, 1000)}});
  SoundLibResourceSpec a = Spec(bank, "a.wav");
  SoundLibVoiceParams once = Params();
  ASSERT_EQ(SNDLIB_PlayDOWave(&a, &once, nullptr, 1, 0), 0);
  Mix(1000);
  now = SoundLibMixed();
  EXPECT_EQ(now.frames - start.frames, 2000);
  EXPECT_EQ(now.audibleFrames - start.audibleFrames, 500);
}

TEST_F(LibraryTest, LoopsRepeatOneShotsEndAndStopPausesUntilStart) {
  const std::string bank = Bank({{"a.wav", ConstantWav(1000, 100)}});
  SoundLibResourceSpec a = Spec(bank, "a.wav");
  SoundLibVoiceParams loop = Params(), once = Params();
  ASSERT_EQ(SNDLIB_PlayDOWave(&a, &loop, nullptr, 1, kSoundLibLoopFlags), 0);
  ASSERT_EQ(SNDLIB_PlayDOWave(&a, &once, nullptr, 1, 0), 0);
  EXPECT_NE(loop.voice, once.voice);
  std::vector<int16_t> out = Mix(1500);
  // Both voices sound through frame 999, 100 + 100. At frame 1000 the loop wraps to its start
  // while the one-shot has ended.
  EXPECT_EQ(out[2 * 999], 200);
  EXPECT_EQ(out[2 * 1000], 100);  // the one-shot is over, the loop goes on
  EXPECT_EQ(out[2 * 1499], 100);
  int32_t status = -1;
  EXPECT_EQ(SNDLIB_GetDOVoiceStatus(once.voice, &status), kSoundLibNoSuchVoice);
  // The status is filled in even when the call reports that there is no such voice.
  EXPECT_EQ(status, kVoiceFree);
  EXPECT_EQ(SNDLIB_StopDOVoice(loop.voice), 0);
  EXPECT_EQ(SNDLIB_GetDOVoiceStatus(loop.voice, &status), 0);
  EXPECT_EQ(status, kVoicePaused);
  out = Mix(400);  // the pause ramps down, then the voice stands still
  EXPECT_EQ(out[2 * 399], 0);
  SoundLibVoiceState before{};
  ASSERT_EQ(SoundLibGetVoiceState(loop.voice, &before), 1);
  Mix(100);
  SoundLibVoiceState still{};
  ASSERT_EQ(SoundLibGetVoiceState(loop.voice, &still), 1);
  EXPECT_EQ(still.position, before.position);
  EXPECT_EQ(SNDLIB_StartDOVoice(loop.voice, 1), 0);
  Mix(100);
  SoundLibVoiceState after{};
  ASSERT_EQ(SoundLibGetVoiceState(loop.voice, &after), 1);
  // The position moves on from the first frame after the start, fade-in included, and wraps at the
  // wave's 1000 frames.
  EXPECT_EQ(after.position, (before.position + 100) % 1000);
  EXPECT_EQ(SNDLIB_CloseDOVoice(loop.voice), 0);
  EXPECT_EQ(SNDLIB_CloseDOVoice(loop.voice), kSoundLibNoSuchVoice);
}

namespace {
std::atomic<int> gEnded{0};
std::atomic<int> gEndedVoice{-1};
std::atomic<bool> gTestHoldsMutex{false};
std::atomic<bool> gSeenWhileHeld{false};
// A thread id is not atomic like the values above, so the test reads it only after
// SoundLibWaitForCallbacks has returned.
std::thread::id gCallbackThread;

void Ended(int32_t voice) {
  if (gTestHoldsMutex) gSeenWhileHeld = true;
  gCallbackThread = std::this_thread::get_id();
  gEndedVoice = voice;
  ++gEnded;
}
}  // namespace

TEST_F(LibraryTest, EndCallbacksRunOnTheLibrarysThreadAndWaitForTheMutex) {
  const std::string bank = Bank({{"a.wav", ConstantWav(500, 100)}});
  SoundLibResourceSpec a = Spec(bank, "a.wav");
  gEnded = 0;
  SoundLibVoiceParams p = Params();
  ASSERT_EQ(SNDLIB_PlayDOWave(&a, &p, Ended, 1, 0), 0);
  // The voice ends while this thread holds the mutex: its callback waits.
  SNDLIB_GetMutex();
  gTestHoldsMutex = true;
  std::vector<int16_t> out(2 * 1000);
  // Mixes directly instead of through Mix, which would wait for a callback that cannot run while
  // this thread holds the mutex.
  SoundLibMixBuffer(out.data(), 1000);
  // Gives the library's thread a chance to run the callback too early, if it were going to.
  for (int i = 0; i < 20; ++i) std::this_thread::yield();
  EXPECT_EQ(gEnded.load(), 0);
  // Cleared before the release: the callback may run the moment the mutex is free and would
  // otherwise record that it ran while the mutex was held.
  gTestHoldsMutex = false;
  SNDLIB_ReleaseMutex();
  SoundLibWaitForCallbacks();
  EXPECT_EQ(gEnded.load(), 1);
  EXPECT_FALSE(gSeenWhileHeld.load());
  EXPECT_EQ(gEndedVoice.load(), p.voice);
  EXPECT_NE(gCallbackThread, std::this_thread::get_id());
  EXPECT_EQ(SoundLibBusyVoices(), 0);

  // A callback taken off before the end never runs; a fade-out ends the
  // voice and runs its callback.
  SoundLibVoiceParams q = Params(), r = Params();
  ASSERT_EQ(SNDLIB_PlayDOWave(&a, &q, Ended, 1, 0), 0);
  ASSERT_EQ(SNDLIB_SetMIXCallback(q.voice, nullptr, 1), 0);
  ASSERT_EQ(SNDLIB_PlayDOWave(&a, &r, Ended, 1, kSoundLibLoopFlags), 0);
  ASSERT_EQ(SNDLIB_FadeOutDOVoice(r.voice, 10), 0);
  Mix(44100 / 10);
  // One from the first voice and one from the faded loop. The voice whose callback was removed
  // also ended in these 4410 frames but added nothing.
  EXPECT_EQ(gEnded.load(), 2);
  EXPECT_EQ(gEndedVoice.load(), r.voice);
  EXPECT_EQ(SoundLibBusyVoices(), 0);
}

TEST_F(LibraryTest, VoicesRunOutAndMultiStreamsJoinTheirSamplesAfterTheirPauses) {
  const std::string bank = Bank({{"a.wav", ConstantWav(441, 100)}});
  SoundLibResourceSpec a = Spec(bank, "a.wav");
  std::vector<int16_t> handles;
  // Nothing is mixed while the voices start, so none of the one-shots can end and free its place.
  for (int i = 0; i < kSoundLibMaxVoices; ++i) {
    SoundLibVoiceParams p = Params();
    ASSERT_EQ(SNDLIB_PlayDOWave(&a, &p, nullptr, 1, 0), 0) << i;
    handles.push_back(p.voice);
  }
  SoundLibVoiceParams full = Params();
  EXPECT_EQ(SNDLIB_PlayDOWave(&a, &full, nullptr, 1, 0), kSoundLibNoVoice);
  for (int16_t h : handles) SNDLIB_CloseDOVoice(h);

  SoundLibMultiStreamList list{};
  list.count = 3;
  list.entries[0] = {10, a};
  list.entries[1] = {0, Spec(bank, "missing.wav")};  // only its pause counts
  list.entries[2] = {20, a};
  SoundLibVoiceParams p = Params();
  SoundLibStreamInfo info{};
  ASSERT_EQ(SNDLIB_OpenDOMultiStream(&list, &p, &info), 0);
  // Pauses are in milliseconds, so 10 is 441 frames at 44.1 kHz and 20 is 882. The missing wave
  // adds only its pause of 0. Sound therefore fills frames 441 to 881 and 1764 to 2204.
  EXPECT_EQ(info.frames, 441 + 441 + 882 + 441);
  int32_t status = 0;
  SNDLIB_GetDOVoiceStatus(info.voice, &status);
  EXPECT_EQ(status, kVoicePaused);  // streams start when told
  ASSERT_EQ(SNDLIB_StartDOVoice(info.voice, 1), 0);
  std::vector<int16_t> out = Mix(info.frames);
  EXPECT_EQ(out[2 * 440], 0);
  EXPECT_EQ(out[2 * 441], 100);
  EXPECT_EQ(out[2 * 882], 0);
  EXPECT_EQ(out[2 * (info.frames - 1)], 100);
}

TEST_F(LibraryTest, ThePlaybackRateStepsThroughTheWave) {
  const std::string bank = Bank({{"a.wav", ConstantWav(1000, 100)}});
  SoundLibResourceSpec a = Spec(bank, "a.wav");
  SoundLibVoiceParams p = Params();
  p.rate = 0x20000;  // twice as fast: over after 500 frames
  ASSERT_EQ(SNDLIB_PlayDOWave(&a, &p, nullptr, 1, 0), 0);
  std::vector<int16_t> out = Mix(600);
  // Output frame 499 reads wave position 998. Frame 500 would read 1000, just past the end.
  EXPECT_EQ(out[2 * 499], 100);
  EXPECT_EQ(out[2 * 500], 0);
}

TEST_F(LibraryTest, MemoryBuffersHoldResourcesByName) {
  const std::string bank = Bank({{"env.bin", std::vector<uint8_t>{1, 2, 3, 4}}});
  SoundLibResourceSpec s = Spec(bank, "ENV.BIN");
  uint32_t h = 0;
  // Asking for a handle does not load the resource. It only finds one already in memory.
  EXPECT_NE(SNDLIB_GetMEMHandle(&s, &h), 0);  // not loaded yet
  ASSERT_EQ(SNDLIB_LoadResource(&s, 3, 0, &h), 0);
  uint32_t again = 0;
  EXPECT_EQ(SNDLIB_GetMEMHandle(&s, &again), 0);
  EXPECT_EQ(again, h);
  void* p = nullptr;
  ASSERT_EQ(SNDLIB_LockMEMBuffer(0, h, 0, &p), 0);
  EXPECT_EQ(std::memcmp(p, "\1\2\3\4", 4), 0);
  EXPECT_EQ(SNDLIB_UnlockMEMBuffer(0, h, 0), 0);
  EXPECT_EQ(SNDLIB_FreeMEMBuffer(0, h), 0);
  // Freeing the buffer also removes its name, so the lookup fails again as it did before the load.
  EXPECT_NE(SNDLIB_GetMEMHandle(&s, &again), 0);
}

TEST(SoundLibDevice, TheLibraryPlaysThroughTheSoundDevice) {
  // SDL's disk driver writes what the device plays, faster than real time.
  const std::filesystem::path dir = UniqueTempPath("soundlib_device");
  std::filesystem::create_directories(dir);
  const std::filesystem::path raw = dir / "out.raw";
  // The variables are set before the library opens, since SDL reads them when it starts its audio
  // driver.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  SoundLibResetTestSettings();
  SoundLibUseBufferOutput(0);
  ASSERT_EQ(SNDLIB_Open(nullptr, 0xffff), 0);
  EXPECT_EQ(SoundLibOutputRate(), 44100);
  const std::string bank = (dir / "b.elb").string();
  {
    // The wave lasts a tenth of a second, so the second checked below crosses the loop's seam
    // several times and would show a gap there.
    const std::vector<uint8_t> bytes = SoundLibEncodeBank({{"a.wav", ConstantWav(4410, 1234)}});
    std::ofstream(bank, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  SoundLibResourceSpec s{};
  std::snprintf(s.container, sizeof s.container, "%s", bank.c_str());
  std::snprintf(s.member, sizeof s.member, "a.wav");
  ASSERT_EQ(SNDLIB_LoadLIBDirectory(&s, 0, 0), 0);
  SoundLibVoiceParams p{};
  p.rate = 0x10000;
  std::error_code ec;
  ASSERT_EQ(SNDLIB_PlayDOWave(&s, &p, nullptr, 1, kSoundLibLoopFlags), 0);
  const size_t want = 2 * 44100;  // a second of stereo frames, in samples
  // The device writes silence until the voice starts, as fast as it likes:
  // wait until a whole second follows the first sound in the file.
  auto readAll = [&] {
    std::ifstream in(raw, std::ios::binary);
    std::vector<int16_t> got(std::filesystem::file_size(raw, ec) / 2);
    in.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(2 * got.size()));
    return got;
  };
  // Returns the index of the first sample that is not zero, or the size of the data when all of it
  // is silent.
  auto firstSound = [](const std::vector<int16_t>& got) {
    size_t first = 0;
    while (first < got.size() && got[first] == 0) ++first;
    return first;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    const std::vector<int16_t> got = readAll();
    const size_t first = firstSound(got);
    // Stops once a full second follows the first sound, or at the deadline, so a device that never
    // plays fails the check below instead of hanging the test.
    if ((first < got.size() && first + want <= got.size()) || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The library is closed before the final read, so the file is no longer growing when it is
  // checked.
  EXPECT_EQ(SNDLIB_Close(0xffff), 0);
  SoundLibUseBufferOutput(1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::vector<int16_t> got = readAll();
  // From the block the voice started in, the loop fills a whole second.
  const size_t first = firstSound(got);
  // If nothing sounded, first equals the size and this fails, which keeps the loop below from
  // reading past the end.
  ASSERT_LE(first + want, got.size());
  for (size_t i = first; i < first + want; ++i) ASSERT_EQ(got[i], 1234) << i;
  std::filesystem::remove_all(dir, ec);
}
