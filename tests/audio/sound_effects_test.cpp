// Sound effects on the buffer output: starting, limits, stealing, retrigger,
// the 3D mix and its re-mix, stopping and the end of voices.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "tests/audio/audio_fixture.h"

using namespace audio_test;

namespace {

constexpr float kHalfPi = 3.14159f / 2.0f;

class EffectsTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    OpenWithBanks();
  }
  void TearDown() override {
    StopAllEffects();
    PlayerEntity = nullptr;
    AudioTest::TearDown();
  }
  // The MIDI volume of the live voice of an effect.
  static int32_t Midi(int32_t id) { return MIXVolToMIDIVol(VoiceOf(id).volume); }
  SimEntity a, b;
};

}  // namespace

TEST_F(EffectsTest, ASoundAtTheListenerPlaysAtFullVolumeInTheCentre) {
  float zero[3] = {0, 0, 0};
  ASSERT_EQ(PlayEffectAt(KEYPRESS, nullptr, 0, 0.0f), 1);
  SetClock(20);
  ASSERT_EQ(PlayEffectAt(0, zero, 0, 0.0f), 0);  // id 0 has no sample
  EXPECT_EQ(VoiceOf(KEYPRESS).volume, 0);
  EXPECT_EQ(VoiceOf(KEYPRESS).pan, 0);  // MIDI pan 64, the centre
  // Both channels carry the tone at its recorded level.
  std::vector<int16_t> out = MixFrames(4410);
  int peakL = 0, peakR = 0;
  for (size_t i = 0; i < out.size(); i += 2) {
    peakL = std::max(peakL, std::abs(out[i]));
    peakR = std::max(peakR, std::abs(out[i + 1]));
  }
  EXPECT_NEAR(peakL, 16000, 200);
  EXPECT_NEAR(peakR, 16000, 200);
}

TEST_F(EffectsTest, ThePlayersOwnSoundsInTheCockpitPanByTheirBearingOffset) {
  PlayerEntity = &a;
  a.position[0] = 500;  // far away, but the cockpit puts it at the listener
  TheListener.viewMode = 6;
  // An offset of a quarter turn is 0.85 x (pi / 2) x 127 / pi = 53.975
  // MIDI pan steps off the centre 64. To the left: trunc(64 - 53.975) = 10,
  // 54 of 64 steps off the right channel, which keeps 10 / 64 of the
  // tone's 16000: 2500. To the right: trunc(64 + 53.975) = 117, 53 steps
  // off the left, which keeps 11 / 64: 2750.
  struct Case {
    float offset;
    int32_t mixPan;  // (MIDI pan - 64) x 10000 / 64
    int peakL, peakR;
  };
  int64_t t = 0;
  for (Case c : {Case{kHalfPi, -8437, 16000, 2500}, Case{-kHalfPi, 8281, 2750, 16000}, Case{0.0f, 0, 16000, 16000}}) {
    StopAllEffects();
    SetClock(t += 100);
    ASSERT_EQ(PlayEffect(KEYPRESS, &a, 0, c.offset), 1) << c.offset;
    EXPECT_EQ(VoiceOf(KEYPRESS).pan, c.mixPan) << c.offset;
    EXPECT_EQ(VoiceOf(KEYPRESS).volume, 0) << c.offset;  // not damped
    std::vector<int16_t> out = MixFrames(4410);
    int peakL = 0, peakR = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
      peakL = std::max(peakL, std::abs(static_cast<int>(out[i])));
      peakR = std::max(peakR, std::abs(static_cast<int>(out[i + 1])));
    }
    EXPECT_NEAR(peakL, c.peakL, 200) << c.offset;
    EXPECT_NEAR(peakR, c.peakR, 200) << c.offset;
  }
  // Outside the cockpit the offset does nothing and the distance counts.
  TheListener.viewMode = 1;
  StopAllEffects();
  SetClock(t += 100);
  EXPECT_EQ(PlayEffect(KEYPRESS, &a, 0, kHalfPi), 0);  // 500 is beyond its range of 75
}

TEST_F(EffectsTest, ASourceBehindIsSevenTenthsOfOneAtTheSideAndAheadIsNotDamped) {
  float factor = 1.0f;
  int32_t pan = 0;
  EXPECT_NEAR(PanFromAngle(3.14159f, &pan, &factor, 1.0f), 0.7f, 1e-5f);  // straight behind
  EXPECT_NEAR(factor, 0.7f, 1e-5f);
  EXPECT_EQ(pan, 0);  // the centre
  factor = 1.0f;
  PanFromAngle(2 * 3.14159f, &pan, &factor, 1.0f);  // straight ahead
  EXPECT_FLOAT_EQ(factor, 1.0f);
  factor = 1.0f;
  PanFromAngle(kHalfPi, &pan, &factor, 1.0f);  // at the side
  EXPECT_NEAR(factor, 1.0f, 1e-5f);

  // The same through the mix: 10 units behind and 10 to the right of a
  // listener facing +z (EXPLOSION_SM, range 1000: (1 - 0.01)^3 = 0.9703).
  float behind[3] = {0, 0, -10}, right[3] = {10, 0, 0};
  ASSERT_EQ(PlayEffectAt(EXPLOSION_SM, behind, 0, 0.0f), 1);
  EXPECT_EQ(Midi(EXPLOSION_SM), 86);  // trunc(127 x 0.9703 x 0.7)
  StopAllEffects();
  SetClock(50);
  ASSERT_EQ(PlayEffectAt(EXPLOSION_SM, right, 0, 0.0f), 1);
  EXPECT_EQ(Midi(EXPLOSION_SM), 123);  // trunc(127 x 0.9703)
  EXPECT_GT(VoiceOf(EXPLOSION_SM).pan, 0);  // to the right
}

TEST_F(EffectsTest, VolumeFallsWithTheCubeOfOneLessTheDistanceRatio) {
  struct Case {
    float distance;
    int32_t midi;
  };
  int64_t t = 0;
  for (Case c : {Case{250, 53}, Case{500, 15}, Case{750, 1}, Case{0.5f, 126}}) {
    StopAllEffects();
    SetClock(t += 100);
    float ahead[3] = {0, 0, c.distance};
    ASSERT_EQ(PlayEffectAt(EXPLOSION_SM, ahead, 0, 0.0f), 1) << c.distance;
    EXPECT_EQ(Midi(EXPLOSION_SM), c.midi) << c.distance;
    EXPECT_EQ(VoiceOf(EXPLOSION_SM).pan, 0);  // straight ahead: the centre
  }
  StopAllEffects();
  SetClock(t += 100);
  float atRange[3] = {0, 0, 1000};
  EXPECT_EQ(PlayEffectAt(EXPLOSION_SM, atRange, 0, 0.0f), 0);  // one-shots beyond range never start
}

TEST_F(EffectsTest, LoopsBeyondRangeStartSilentOrNotAtAllByTheirRow) {
  float far[3] = {0, 0, 300};
  ASSERT_EQ(PlayEffectAt(WIND, far, 1, 0.0f), 1);  // range 200
  EXPECT_EQ(VoiceOf(WIND).volume, -10000);  // silent
  EXPECT_EQ(VoiceOf(WIND).looping, 1);
  EXPECT_EQ(PlayEffectAt(HUMAN_WALK1, far, 1, 0.0f), 0);
  // The listener walks up to the wind: it comes back.
  TheListener.position[2] = 250;
  SoundTick();
  EXPECT_EQ(Midi(WIND), 53);  // 50 of 200: 127 x 0.75^3 = 127 x 0.421875 = 53.6
  // And a one-shot goes silent while its source is out of range.
  SetClock(50);
  float near[3] = {0, 0, 260};
  ASSERT_EQ(PlayEffectAt(EXPLOSION_SM, near, 0, 0.0f), 1);
  TheListener.position[2] = 5000;
  SoundTick();
  EXPECT_EQ(VoiceOf(EXPLOSION_SM).volume, -10000);
  EXPECT_EQ(SlotOf(EXPLOSION_SM)->lastVolume, -100000);
  EXPECT_EQ(VoiceOf(EXPLOSION_SM).pan, 0);
  TheListener.position[2] = 250;
  SoundTick();
  EXPECT_GT(VoiceOf(EXPLOSION_SM).volume, -10000);
}

TEST_F(EffectsTest, TwoStartsWithin15MillisecondsAreOneWhileTheFirstPlays) {
  ASSERT_EQ(PlayEffectAt(KEYPRESS, nullptr, 0, 0.0f), 1);
  SetClock(14);
  EXPECT_EQ(PlayEffectAt(KEYPRESS, nullptr, 0, 0.0f), 0);
  SetClock(15);
  EXPECT_EQ(PlayEffectAt(KEYPRESS, nullptr, 0, 0.0f), 1);
  EXPECT_EQ(LiveSlots(KEYPRESS), 2);
}

TEST_F(EffectsTest, VoiceLimitsHoldAndTheOldestVoiceIsStolenOnceOldEnough) {
  // EXPLOSION_SM: 3 voices, a voice older than 700 ms may be stolen.
  for (int i = 0; i < 3; ++i) {
    SetClock(20 * i);
    ASSERT_EQ(PlayEffectAt(EXPLOSION_SM, nullptr, 0, 0.0f), 1);
  }
  SetClock(100);
  EXPECT_EQ(PlayEffectAt(EXPLOSION_SM, nullptr, 0, 0.0f), 0);
  EXPECT_EQ(LiveSlots(EXPLOSION_SM), 3);
  SetClock(721);
  ASSERT_EQ(PlayEffectAt(EXPLOSION_SM, nullptr, 0, 0.0f), 1);
  EXPECT_EQ(LiveSlots(EXPLOSION_SM), 3);
  std::set<uint32_t> starts;
  for (int i = 0; i < SoundVoiceSlotCount; ++i)
    if (SoundVoiceSlots[i].effectId == EXPLOSION_SM) starts.insert(SoundVoiceSlots[i].startMs);
  EXPECT_EQ(starts.count(1000 + 0), 0u);  // the oldest went
  EXPECT_EQ(starts.size(), 3u);

  // PARACHUTE_OPEN: one per entity, two in all, no stealing.
  SetClock(800);
  EXPECT_EQ(PlayEffect(PARACHUTE_OPEN, &a, 0, 0.0f), 1);
  SetClock(820);
  EXPECT_EQ(PlayEffect(PARACHUTE_OPEN, &a, 0, 0.0f), 0);
  EXPECT_EQ(PlayEffect(PARACHUTE_OPEN, &b, 0, 0.0f), 1);
  EXPECT_EQ(a.soundsAttached, 1);
  StopEntityEffects(&a);
  EXPECT_EQ(a.soundsAttached, 0);
  EXPECT_EQ(LiveSlots(PARACHUTE_OPEN), 1);
}

TEST_F(EffectsTest, ARetriggerIntervalRefusesEarlyStartsOfTheRow) {
  SetClock(10000);
  ASSERT_EQ(PlayEffectAt(RIVET_POP1, nullptr, 0, 0.0f), 1);
  StopAllEffects();  // the interval counts from the start, voice or not
  SetClock(10499);
  EXPECT_EQ(PlayEffectAt(RIVET_POP1, nullptr, 0, 0.0f), 0);
  SetClock(10500);
  EXPECT_EQ(PlayEffectAt(RIVET_POP1, nullptr, 0, 0.0f), 1);
}

TEST_F(EffectsTest, ACategoryAtZeroStartsNothingAndRaisingItRevivesNoOneShot) {
  Settings.SimEffectVolume = 0;
  AudioApplyVolumes();
  EXPECT_EQ(PlayEffectAt(KEYPRESS, nullptr, 0, 0.0f), 0);
  EXPECT_EQ(PlayEffectAt(ENGINE_TEST, nullptr, 1, 0.0f), 1);  // engines have their own volume
  Settings.SimEffectVolume = 100;
  AudioApplyVolumes();
  EXPECT_EQ(SlotOf(KEYPRESS), nullptr);
  EXPECT_EQ(Midi(ENGINE_TEST), 127);
}

TEST_F(EffectsTest, AnEndedVoiceFreesItsSlotAndLoopsPlayOnUntilStopped) {
  ASSERT_EQ(PlayEffect(KEYPRESS, &a, 0, 0.0f), 1);  // a 2 s tone, at the listener's point
  ASSERT_EQ(PlayEffect(WIND, &a, 1, 0.0f), 1);
  EXPECT_EQ(a.soundsAttached, 2);
  MixFrames(44100);
  EXPECT_NE(SlotOf(KEYPRESS), nullptr);
  MixFrames(44100 + 100);
  EXPECT_EQ(SlotOf(KEYPRESS), nullptr);
  EXPECT_EQ(a.soundsAttached, 1);
  MixFrames(44100 * 2);
  ASSERT_NE(SlotOf(WIND), nullptr);
  StopEffect(WIND, &a);
  EXPECT_EQ(SlotOf(WIND), nullptr);
  EXPECT_EQ(a.soundsAttached, 0);
  EXPECT_EQ(SoundLibBusyVoices(), 0);
  EXPECT_TRUE(LogLines.empty());
}

TEST_F(EffectsTest, GunBurstsSoundForTheirShortestLengthAfterAStop) {
  struct Case {
    int32_t id;
    int64_t minimum;
  };
  int64_t t = 0;
  for (Case c : {Case{GUNS, 80}, Case{CANNON, 120}}) {
    SetClock(t += 1000);
    const int64_t start = t;
    ASSERT_EQ(PlayEffect(c.id, &a, 1, 0.0f), 1);
    SetClock(start + 10);
    StopEffect(c.id, &a);
    ASSERT_NE(SlotOf(c.id), nullptr) << c.id;
    EXPECT_EQ(SlotOf(c.id)->stopRequested, 1);
    SetClock(start + c.minimum - 1);
    SoundTick();
    EXPECT_NE(SlotOf(c.id), nullptr) << c.id;
    SetClock(start + c.minimum);
    SoundTick();
    EXPECT_EQ(SlotOf(c.id), nullptr) << c.id;
  }
}

TEST_F(EffectsTest, WeightedRicochetsAreSilentInAbout48PercentAndNeverHitWater) {
  std::map<int32_t, int> tags;
  int played = 0;
  const int calls = 2000;
  for (int i = 0; i < calls; ++i) {
    SetClock(1000 * (i + 1));
    StopAllEffects();
    if (!PlayEffectAt(RICOCHET, nullptr, 0, 0.0f)) continue;  // always handled
    if (SoundVoiceSlot* s = SlotOf(RICOCHET)) {
      ++played;
      ++tags[s->tag];
    }
  }
  EXPECT_NEAR(static_cast<double>(calls - played) / calls, 0.48, 0.04);
  EXPECT_EQ(tags.count(HIT_WATER), 0u);
  EXPECT_GT(tags[HIT_RICOCHET1], tags[HIT_RICOCHET3]);
}

TEST_F(EffectsTest, HitGunsSixVariantsReachIntoTheRowsAfterIt) {
  std::set<int32_t> tags;
  for (int i = 0; i < 300; ++i) {
    SetClock(1000 * (i + 1));
    StopAllEffects();
    ASSERT_EQ(PlayEffectAt(HIT_GUN, nullptr, 0, 0.0f), 1);
    if (SoundVoiceSlot* s = SlotOf(HIT_GUN)) tags.insert(s->tag);
  }
  EXPECT_EQ(tags, (std::set<int32_t>{HIT_GUN1, HIT_GUN2, HIT_GUN3, HIT_GUNB1, HIT_GUNB2}));
}

TEST_F(EffectsTest, ALoopWithACockpitSampleSwitchesSampleWithTheView) {
  ASSERT_EQ(PlayEffect(GUNS, &a, 1, 0.0f), 1);
  const int16_t outside = SlotOf(GUNS)->voice;
  EXPECT_EQ(SlotOf(GUNS)->cockpitVariant, 0);
  SetClock(500);
  TheListener.viewMode = 6;
  SoundTick();
  ASSERT_NE(SlotOf(GUNS), nullptr);
  EXPECT_EQ(SlotOf(GUNS)->cockpitVariant, 1);
  EXPECT_NE(SlotOf(GUNS)->voice, outside);
  EXPECT_EQ(LiveSlots(GUNS), 1);
  // The cockpit sample is the quieter recording.
  std::vector<int16_t> out = MixFrames(2205);
  int peak = 0;
  for (int16_t s : out) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_NEAR(peak, 8000, 200);
}

TEST_F(EffectsTest, APositionedSoundIsMixedFromWhereItStartedAsTheListenerMoves) {
  float point[3] = {0, 0, 100};
  ASSERT_EQ(PlayEffectAt(EXPLOSION_SM, point, 0, 0.0f), 1);
  const int32_t first = Midi(EXPLOSION_SM);
  TheListener.position[2] = 600;  // now 500 away, behind the listener
  SoundTick();
  EXPECT_EQ(Midi(EXPLOSION_SM), 11);  // 500 of 1000, behind: 127 x 0.5^3 x 0.7 = 127 x 0.0875 = 11.1
  EXPECT_LT(Midi(EXPLOSION_SM), first);
  TheListener.position[2] = 0;
  TheListener.heading = kHalfPi;  // turned: the point is now to one side
  SoundTick();
  EXPECT_NE(VoiceOf(EXPLOSION_SM).pan, 0);
  EXPECT_EQ(Midi(EXPLOSION_SM), first);
}

TEST_F(AudioTest, ADamagedSampleIsRefusedWithOneMessageAndAMissingOneQuietly) {
  std::vector<SoundLibBankInput> members = EffectSamples();
  for (SoundLibBankInput& m : members) {
    if (m.name == "explsml.wav") m.bytes.resize(30);  // a header cut short
    if (m.name == "PchtOpn.wav") {
      // Recorded below the 4 kHz the game plays.
      const uint32_t rate = 3999, byteRate = 2 * rate;
      std::memcpy(m.bytes.data() + 24, &rate, 4);
      std::memcpy(m.bytes.data() + 28, &byteRate, 4);
    }
  }
  members.erase(std::remove_if(members.begin(), members.end(),
                               [](const SoundLibBankInput& m) { return m.name == "knob01.wav"; }),
                members.end());
  WriteAllBanks();
  WriteBank("sim.elb", members);
  Mount();
  ASSERT_EQ(AudioOpen(), 1);
  ASSERT_EQ(Audio.effectsBankOpen, 1);
  for (int i = 0; i < 3; ++i) {
    SetClock(1000 * (i + 1));
    EXPECT_EQ(PlayEffectAt(EXPLOSION_SM, nullptr, 0, 0.0f), 0);
    EXPECT_EQ(PlayEffectAt(KEYPRESS, nullptr, 0, 0.0f), 0);
    EXPECT_EQ(PlayEffectAt(PARACHUTE_OPEN, nullptr, 0, 0.0f), 0);
  }
  EXPECT_EQ(LogLines, (std::vector<std::string>{"Effect 'explsml.wav' Failed to load.\n",
                                                "Effect 'PchtOpn.wav' Failed to load.\n"}));
  EXPECT_EQ(SoundLibBusyVoices(), 0);
  for (int i = 0; i < SoundVoiceSlotCount; ++i) EXPECT_EQ(SoundVoiceSlots[i].active, 0) << i;
  EXPECT_EQ(PlayEffectAt(CTRL_SWITCH, nullptr, 0, 0.0f), 1);  // the rest of the bank plays
}
