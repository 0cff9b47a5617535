// Music on the buffer output: playlists in order and shuffled, the cue
// table and stings, fades, the end of tracks, and the in-flight choice of
// calm, action and victory music.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "audio/music.h"
#include "core/base/random.h"
#include "tests/audio/audio_fixture.h"

using namespace audio_test;

namespace {

class MusicTest : public AudioTest {
 protected:
  // Every track a tone of this length, at the tone of its row.
  virtual double TrackSeconds() const { return 0.2; }
  virtual double RowHz(int) const { return 441.0; }
  void SetUp() override {
    AudioTest::SetUp();
    MusicReset();
    std::vector<SoundLibBankInput> museum;
    for (int row = 0; row < 3; ++row)
      for (const char* t : MusicPlaylists[row].tracks[0]) museum.push_back({t, ToneWav(TrackSeconds(), 16000, RowHz(row))});
    for (const MusicCueEntry& c : MusicCueTable)
      if (c.sting) museum.push_back({c.sting, ToneWav(0.1)});
    std::vector<SoundLibBankInput> music;
    for (auto& column : MusicPlaylists[3].tracks)
      for (const char* t : column)
        if (t) music.push_back({t, ToneWav(TrackSeconds(), 16000, RowHz(3))});
    // Bank members are unique names; the museum rows share tracks.
    std::sort(museum.begin(), museum.end(), [](auto& a, auto& b) { return a.name < b.name; });
    museum.erase(std::unique(museum.begin(), museum.end(), [](auto& a, auto& b) { return a.name == b.name; }),
                 museum.end());
    WriteBank("museum.elb", museum);
    WriteBank("music.elb", music);
    WriteBank("sim.elb", EffectSamples());
    Mount();
    ASSERT_EQ(AudioOpen(), 1);
    ASSERT_EQ(Audio.museumBankOpen, 1);
    ASSERT_EQ(Audio.musicBankOpen, 1);
    InstallMusic();
    SeedRandom(7);
  }
  void TearDown() override {
    MusicStop();
    MusicFlight = {};
    for (int& f : IntervalTickFlags) f = 0;
    MusicReset();
    AudioTest::TearDown();
  }
  static std::vector<std::string> Opens(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& line : log)
      if (line.rfind("OpenDOStream ", 0) == 0) out.push_back(FileOf(line.substr(line.find('|') + 1)));
    return out;
  }
  static int Count(const std::vector<std::string>& log, const std::string& call) {
    return static_cast<int>(std::count(log.begin(), log.end(), call));
  }
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  // Mixes until every queued end has run.
  void Play(double seconds) { MixFrames(static_cast<int>(seconds * 44100)); }
  void HalfSecondTick(int64_t ms) {
    SetClock(ms);
    IntervalTickFlags[kTickHalfSecond] = 1;
    MusicTick();
    IntervalTickFlags[kTickHalfSecond] = 0;
  }
};

}  // namespace

TEST_F(MusicTest, SequentialPlaylistsPlayInOrderAndShuffledOnesEachTrackOnce) {
  SoundLibRecordCalls(1);
  MusicPlayList(0, MusicSequential, 0, 100, 0);
  ASSERT_EQ(Music.musicPlaying, 1);
  EXPECT_EQ(Opens(SoundLibTakeCallLog()), std::vector<std::string>{"dolomite.wav"});
  // Each track ends into the next one, around the list.
  std::vector<std::string> heard;
  for (int i = 0; i < 6; ++i) {
    Play(0.25);
    for (const std::string& f : Opens(SoundLibTakeCallLog())) heard.push_back(f);
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"quorinstomp.wav", "tuxedo.wav", "atrain.wav", "opus.wav",
                                             "dolomite.wav", "quorinstomp.wav"}));
  std::set<std::vector<std::string>> orders;
  for (int i = 0; i < 30; ++i) {
    MusicStop();
    MusicPlayList(1, MusicShuffle, 0, 100, 0);
    std::vector<std::string> order(Music.trackList, Music.trackList + Music.trackCount);
    std::vector<std::string> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"BigBandBoogie.wav", "FlyingHigh.wav", "harlem.wav", "jersey.wav",
                                                "tuxedo.wav"}));
    orders.insert(order);
  }
  EXPECT_GT(orders.size(), 10u);
}

TEST_F(MusicTest, TheSamePlaylistTwiceEndsAStingAndResumesWithoutReopening) {
  MusicCue(5, 0);
  ASSERT_EQ(Music.musicPlaying, 1);
  const int16_t voice = Music.musicVoice;
  MusicPlaySting("p47_e.wav");
  ASSERT_EQ(Music.stingPlaying, 1);
  SoundLibVoiceState state{};
  ASSERT_EQ(SoundLibGetVoiceState(voice, &state), 1);
  EXPECT_EQ(state.status, kVoicePaused);  // the sting stops the music
  SoundLibRecordCalls(1);
  MusicPlayList(0, MusicShuffle, 0, 100, 0);
  EXPECT_TRUE(Opens(SoundLibTakeCallLog()).empty());
  EXPECT_EQ(Music.stingPlaying, 0);
  EXPECT_EQ(Music.musicVoice, voice);
  ASSERT_EQ(SoundLibGetVoiceState(voice, &state), 1);
  EXPECT_EQ(state.status, kVoicePlaying);
  EXPECT_EQ(SoundLibBusyVoices(), 1);
}

TEST_F(MusicTest, CuesPlayTheirRowOrStingAndAnEndedStingTurnsTheNextCueIntoSix) {
  SoundLibRecordCalls(1);
  MusicCue(0, 0);  // no music
  EXPECT_EQ(Music.musicPlaying, 0);
  MusicCue(5, 0);  // row 0, shuffled
  ASSERT_EQ(Music.currentRow, 0);
  EXPECT_EQ(Music.flightMusic, 0);
  EXPECT_EQ(Music.currentMode, MusicShuffle);
  SoundLibTakeCallLog();
  // The same cue again does nothing while music plays, unless forced.
  MusicCue(5, 0);
  EXPECT_TRUE(Opens(SoundLibTakeCallLog()).empty());
  MusicCue(5, 1);  // forced: the same playlist only resumes
  EXPECT_TRUE(Opens(SoundLibTakeCallLog()).empty());
  MusicCue(33, 0);  // the FW190's engine page
  EXPECT_EQ(Opens(SoundLibTakeCallLog()), std::vector<std::string>{"190_e.wav"});
  ASSERT_EQ(Music.stingPlaying, 1);
  Play(0.2);  // the sting ends: the music goes on
  EXPECT_EQ(Music.stingPlaying, 0);
  EXPECT_EQ(Music.stingEnded, 1);
  SoundLibVoiceState state{};
  ASSERT_EQ(SoundLibGetVoiceState(Music.musicVoice, &state), 1);
  EXPECT_EQ(state.status, kVoicePlaying);
  SoundLibTakeCallLog();
  MusicCue(2, 0);  // asks for row 1 but gets cue 6: row 2
  EXPECT_EQ(Music.currentRow, 2);
  EXPECT_EQ(Music.currentCue, 2);
  EXPECT_EQ(Music.stingEnded, 0);
  // Negative cues only set the current cue; a paused music takes no cue.
  MusicCue(-1, 0);
  EXPECT_EQ(Music.currentCue, -1);
  MusicPause();
  MusicCue(4, 1);
  EXPECT_EQ(Music.currentCue, -1);
}

TEST_F(MusicTest, VolumeZeroStopsOnlyTheStingAndANewPlaylistFadesTheOldOut) {
  MusicCue(3, 0);
  const int16_t first = Music.musicVoice;
  MusicPlaySting("spit_w.wav");
  ASSERT_EQ(Music.stingPlaying, 1);
  MusicPlayList(2, MusicShuffle, 0, 0, 0);
  EXPECT_EQ(Music.stingPlaying, 0);
  EXPECT_EQ(Music.musicVoice, first);
  EXPECT_EQ(Music.currentRow, 1);
  // The sting had stopped the music; a new row starts and the old stream,
  // not playing, is closed rather than left behind.
  MusicPlayList(2, MusicShuffle, 0, 100, 1);
  EXPECT_EQ(Music.currentRow, 2);
  EXPECT_EQ(SoundLibBusyVoices(), 1);
  // A playing track fades out over a second while the new one fades in.
  const int16_t second = Music.musicVoice;
  MusicPlayList(0, MusicShuffle, 0, 100, 0);
  SoundLibVoiceState state{};
  EXPECT_EQ(SoundLibGetVoiceState(second, &state), 1);
  EXPECT_EQ(SoundLibBusyVoices(), 2);
  Play(0.1);
  MusicStop();
  Play(1.1);
  EXPECT_EQ(SoundLibBusyVoices(), 0);
  EXPECT_EQ(Music.musicPlaying, 0);
}

// Tracks long enough for their fades, rows 1 and 2 at tones a mix tells
// apart: 400 and 600 Hz, whole cycles (40 and 60) in every 0.1 s.
class MusicFadeTest : public MusicTest {
 protected:
  double TrackSeconds() const override { return 4.0; }
  double RowHz(int row) const override { return row == 2 ? 600.0 : 400.0; }
  // The mix as the device takes it, in blocks of 10 ms.
  std::vector<int16_t> MixInBlocks(double seconds) {
    std::vector<int16_t> out;
    for (int i = 0; i < static_cast<int>(seconds * 100 + 0.5); ++i) {
      std::vector<int16_t> block = MixFrames(441);
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }
  // The amplitude of the tone of `hz` in the left channel over the 0.1 s
  // from `window` x 0.1 s on: 2 / N |sum x e^(-i w n)|.
  static double Level(const std::vector<int16_t>& mix, int window, double hz) {
    const int n = 4410;
    double re = 0, im = 0;
    for (int i = 0; i < n; ++i) {
      const double x = mix[2 * (static_cast<size_t>(window) * n + i)];
      re += x * std::cos(6.283185307179586 * hz * i / 44100.0);
      im -= x * std::sin(6.283185307179586 * hz * i / 44100.0);
    }
    return 2.0 / n * std::sqrt(re * re + im * im);
  }
};

TEST_F(MusicFadeTest, ANewPlaylistFadesInOverASecondAsThePlayingOneFadesOut) {
  // At MIDI volume 100 a track plays 4000 x log10(100 / 127) = -415
  // hundredths of a decibel down: 10^(-415 / 2000) = 0.6202 of its 16000,
  // 9923.
  const double full = 9923;
  MusicPlayList(1, MusicSequential, 0, 100, 0);
  ASSERT_EQ(Music.musicPlaying, 1);
  std::vector<int16_t> first = MixInBlocks(1.5);
  // Faded in over a second: a tenth more of the level each 0.1 s, the
  // window's middle at 0.05, 0.15, ... of it, then the whole of it.
  for (int w = 0; w < 10; ++w)
    EXPECT_NEAR(Level(first, w, 400) / full, 0.1 * w + 0.05, 0.02) << "window " << w;
  for (int w = 10; w < 15; ++w) EXPECT_NEAR(Level(first, w, 400) / full, 1.0, 0.01) << "window " << w;
  EXPECT_LT(Level(first, 12, 600), 0.005 * full);  // row 2 not yet heard

  // Row 2 takes over: it fades in as row 1 fades out, each over a second,
  // and row 1's voice ends with its fade.
  MusicPlayList(2, MusicSequential, 0, 100, 0);
  ASSERT_EQ(Music.currentRow, 2);
  EXPECT_EQ(SoundLibBusyVoices(), 2);
  std::vector<int16_t> change = MixInBlocks(1.5);
  for (int w = 0; w < 10; ++w) {
    EXPECT_NEAR(Level(change, w, 600) / full, 0.1 * w + 0.05, 0.02) << "window " << w;
    EXPECT_NEAR(Level(change, w, 400) / full, 0.95 - 0.1 * w, 0.02) << "window " << w;
  }
  for (int w = 10; w < 15; ++w) {
    EXPECT_NEAR(Level(change, w, 600) / full, 1.0, 0.01) << "window " << w;
    EXPECT_LT(Level(change, w, 400), 0.005 * full) << "window " << w;
  }
  EXPECT_EQ(SoundLibBusyVoices(), 1);

  // The quick start fades in over half a second: a fifth each 0.1 s.
  MusicPlayList(1, MusicSequential, 0, 100, 1);
  std::vector<int16_t> quick = MixInBlocks(1.5);
  for (int w = 0; w < 5; ++w) EXPECT_NEAR(Level(quick, w, 400) / full, 0.2 * w + 0.1, 0.03) << "window " << w;
  for (int w = 5; w < 15; ++w) EXPECT_NEAR(Level(quick, w, 400) / full, 1.0, 0.01) << "window " << w;
}

TEST_F(MusicTest, AStingThatCannotStartClosesItsStreamAndTheMusicItStopped) {
  MusicCue(4, 0);
  ASSERT_EQ(Music.musicPlaying, 1);
  ASSERT_EQ(SoundLibBusyVoices(), 1);
  SoundLibFailNextCall("StartDOVoice", kSoundLibNoSuchVoice);
  MusicPlaySting("262_c.wav");
  EXPECT_EQ(Music.stingPlaying, 0);
  EXPECT_EQ(Music.musicPlaying, 0);
  EXPECT_EQ(SoundLibBusyVoices(), 0);  // no stream left open
  // The next cue starts music again.
  MusicCue(5, 0);
  EXPECT_EQ(Music.musicPlaying, 1);
  EXPECT_EQ(SoundLibBusyVoices(), 1);
}

TEST_F(MusicTest, FlightMusicIsCalmUntilCombatThenActionThenVictoryOnHalfSecondTicks) {
  int state = 0;  // patrol
  int open = 1;
  static int* gState;
  static int* gOpen;
  gState = &state;
  gOpen = &open;
  MusicFlight.playerPilotState = [] { return *gState; };
  MusicFlight.objectivesOpen = [] { return *gOpen; };
  SetClock(10000);
  MusicStartFlight();
  EXPECT_EQ(Music.currentColumn, 2);
  EXPECT_EQ(Music.currentMode, MusicSequential);
  EXPECT_EQ(Music.flightMusic, 1);
  MusicRefreshFlightVariant();  // no tick: nothing chosen yet
  EXPECT_EQ(Music.currentColumn, 3);
  HalfSecondTick(10500);  // less than 4 s after the start
  EXPECT_EQ(Music.currentColumn, 3);
  HalfSecondTick(14000);
  EXPECT_EQ(Music.currentColumn, 1);  // calm
  EXPECT_EQ(Music.currentMode, MusicShuffle);
  // Combat resets the calm count at once; the change waits for a tick
  // 4 s after the last change, and ten calm frames after combat.
  state = 6;
  HalfSecondTick(14500);
  EXPECT_EQ(Music.calmCount, 0);
  for (int i = 0; i < 10; ++i) {
    state = i == 0 ? 6 : 3;
    SetClock(15000 + i);
    MusicTick();
  }
  EXPECT_EQ(Music.calmCount, 9);
  HalfSecondTick(17500);  // ten calm frames, but 3.5 s after the change: too early
  EXPECT_EQ(Music.calmCount, 10);
  EXPECT_EQ(Music.currentColumn, 1);
  HalfSecondTick(18000);  // 4 s on: action while the objectives are open
  EXPECT_EQ(Music.currentColumn, 0);
  open = 0;
  HalfSecondTick(22000);
  EXPECT_EQ(Music.currentColumn, 2);
  // The fly-in view chooses at once, without a tick.
  TheListener.viewMode = 12;
  state = 7;
  SetClock(22100);
  MusicTick();
  EXPECT_EQ(Music.currentColumn, 1);
}

TEST_F(MusicTest, AFlightTrackEndingIsOpenedByTheNextTickOnTheGameThread) {
  MusicStartFlight();
  ASSERT_EQ(Music.trackCount, 2);
  SoundLibRecordCalls(1);
  Play(0.25);  // the first track ends on the library's thread
  EXPECT_EQ(Music.nextTrackPending, 1);
  EXPECT_TRUE(Opens(SoundLibTakeCallLog()).empty());
  MusicTick();
  EXPECT_EQ(Music.nextTrackPending, 0);
  EXPECT_EQ(Opens(SoundLibTakeCallLog()), std::vector<std::string>{"vrn_win2.wav"});
  EXPECT_EQ(Music.trackPosition, 1);
  EXPECT_EQ(Music.musicPlaying, 1);
}
