// The radio's queue and playback on the buffer output of the audio library.
#include <gtest/gtest.h>

#include "tests/audio/radio/radio_fixture.h"

namespace {

using namespace radio_test;

TEST_F(RadioTest, AMessagePlaysItsSamplesAsOneStreamWithItsCaption) {
  SoundLibRecordCalls(1);
  ASSERT_EQ(Say(29, 7, 2), 1);
  ASSERT_EQ(CurrentKind(), 29);
  SoundLibVoiceState v{};
  ASSERT_EQ(SoundLibGetVoiceState(Radio->voice, &v), 1);
  EXPECT_EQ(v.status, kVoicePlaying);
  EXPECT_EQ(v.frames, kSoundLibMixRate);  // two half-second words
  EXPECT_EQ(MIXVolToMIDIVol(v.volume), 127);
  const std::vector<int16_t> mix = MixFrames(4410);
  int peak = 0;
  for (int16_t s : mix) peak = std::max(peak, std::abs(int(s)));
  EXPECT_GT(peak, 1000);
  EXPECT_EQ(Captions, (std::vector<Caption>{{"Control Tower: Bandits 2", kRadioOtherColour}}));
  PlayOut();
  EXPECT_EQ(CurrentKind(), 0);
  EXPECT_EQ(FreeEntries(), kRadioSlots);
  int opened = 0;
  for (const std::string& call : SoundLibTakeCallLog()) opened += call == "OpenDOMultiStream";
  EXPECT_EQ(opened, 1);
}

TEST_F(RadioTest, CaptionsNameTheSpeakerAndTheirSpacesAreTidied) {
  struct Case {
    int kind, channel;
    const char* want;
  } cases[] = {
      {33, 6, "Ground Control: at twelve 1"},  // two spaces become one
      {33, 8, "Bomber: at twelve 1"},
      {21, 5, ", Bandits 1"},  // no prefix on channels 5 and 9
      {40, 7, nullptr},        // kind 40 is kind 39 without its caption
  };
  int64_t at = 0;
  for (const Case& c : cases) {
    Captions.clear();
    RadioFlush();
    SetClock(at += 100000);
    ASSERT_EQ(Say(c.kind, c.channel), 1);
    if (c.want) EXPECT_EQ(Captions, (std::vector<Caption>{{c.want, kRadioOtherColour}}));
    else EXPECT_TRUE(Captions.empty());
  }
  // The player's own position is shown in his colour; with captions off nothing is shown.
  OwnPosition = 3;
  Captions.clear();
  RadioFlush();
  ASSERT_EQ(Say(22, 3), 1);
  ASSERT_EQ(Captions.size(), 1u);
  EXPECT_EQ(Captions[0].colour, kRadioOwnColour);
  Settings.Captions = 0;
  Captions.clear();
  ASSERT_EQ(Say(4, 7), 1);
  EXPECT_TRUE(Captions.empty());
}

TEST_F(RadioTest, AKindIsRefusedWithinItsIntervalAndARefusalReadsAsZero) {
  SetClock(5000);
  EXPECT_EQ(Say(21, 7), 1);
  SetClock(6999);
  EXPECT_EQ(Say(21, 7), 0);
  SetClock(7000);
  EXPECT_EQ(Say(21, 7), 1);
  // Outside the channels, before the buffers or with a cinema running: 0 too.
  EXPECT_EQ(Say(4, 0), 0);
  EXPECT_EQ(Say(4, 10), 0);
  RadioHooks.cinemaRunning = [] { return 1; };
  EXPECT_EQ(Say(4, 7), 0);
  RadioHooks.cinemaRunning = nullptr;
  EXPECT_EQ(Say(4, 7), 1);
}

TEST_F(RadioTest, WithEverySlotTakenOnlyAMoreUrgentKindPushesOutTheOldest) {
  const int kinds[kRadioSlots] = {4, 5, 7, 9, 10, 11, 12, 13, 14, 16};  // priority 2
  for (int k : kinds) ASSERT_EQ(Say(k, 7), 1) << k;
  EXPECT_EQ(CurrentKind(), 4);
  EXPECT_EQ(FreeEntries(), 0);
  // Priority 1 waits for nobody: refused, and a refused kind is not held back.
  EXPECT_EQ(Say(3, 7), 0);
  EXPECT_EQ(Queued(), (std::vector<int>{5, 7, 9, 10, 11, 12, 13, 14, 16}));
  // Priority 3 pushes out the oldest queued message.
  EXPECT_EQ(Say(8, 7), 1);
  EXPECT_EQ(Queued(), (std::vector<int>{7, 9, 10, 11, 12, 13, 14, 16, 8}));
  RadioFlush();
  EXPECT_EQ(FreeEntries(), kRadioSlots);
  EXPECT_EQ(Say(3, 7), 1);
}

TEST_F(RadioTest, AQueuedMessageExpiresUnheardButNotWhilePaused) {
  SoundLibRecordCalls(1);
  SetClock(1000);
  ASSERT_EQ(Say(29, 7), 1);
  ASSERT_EQ(Say(19, 7), 1);  // lives 9 s
  Tick(9999);
  EXPECT_EQ(Queued(), std::vector<int>{19});
  Tick(10000);
  EXPECT_TRUE(Queued().empty());
  PlayOut();
  EXPECT_EQ(CurrentKind(), 0);
  int opened = 0;
  for (const std::string& call : SoundLibTakeCallLog()) opened += call == "OpenDOMultiStream";
  EXPECT_EQ(opened, 1);

  // Ten seconds of pause hold the clock of the queue and of the current message.
  ASSERT_EQ(Say(30, 7), 1);
  ASSERT_EQ(Say(21, 7), 1);  // lives 8 s
  RadioPause();
  SoundLibVoiceState v{};
  SoundLibGetVoiceState(Radio->voice, &v);
  EXPECT_EQ(v.status, kVoicePaused);
  for (int64_t t = 11000; t <= 21000; t += 1000) Tick(t);
  RadioResume();
  EXPECT_EQ(Queued(), std::vector<int>{21});
  SoundLibGetVoiceState(Radio->voice, &v);
  EXPECT_EQ(v.status, kVoicePlaying);
  PlayOut();
  EXPECT_EQ(CurrentKind(), 21);
}

TEST_F(RadioTest, AMessageThatNeverEndsIsCutAfterThirtySeconds) {
  SetClock(1000);
  ASSERT_EQ(Say(35, 7), 1);
  Tick(31000);
  EXPECT_EQ(CurrentKind(), 35);
  Tick(31001);
  EXPECT_EQ(CurrentKind(), 0);
  EXPECT_EQ(FreeEntries(), kRadioSlots);
  ASSERT_EQ(Say(23, 6), 1);
  EXPECT_EQ(CurrentKind(), 23);
}

TEST_F(RadioTest, CancellingAChannelDropsItsMessagesOnly) {
  ASSERT_EQ(Say(4, 2), 1);
  ASSERT_EQ(Say(5, 2), 1);
  ASSERT_EQ(Say(7, 3), 1);
  RadioCancelChannel(2);
  EXPECT_EQ(CurrentKind(), 0);
  RadioTick();
  EXPECT_EQ(CurrentKind(), 7);
  EXPECT_TRUE(Queued().empty());
  // A pilot of no channel takes nothing with him, even when the player has none either.
  RadioCancelChannel(-1);
  EXPECT_EQ(CurrentKind(), 7);
  // The player's own position takes everything with it.
  OwnPosition = 1;
  ASSERT_EQ(Say(9, 3), 1);
  RadioCancelChannel(1);
  EXPECT_EQ(CurrentKind(), 0);
  EXPECT_EQ(FreeEntries(), kRadioSlots);
}

TEST_F(RadioTest, ThePlayerTalkingToHimselfIsOnlyCaptioned) {
  SoundLibRecordCalls(1);
  OwnPosition = 1;
  FlightSize = 1;
  ASSERT_EQ(Say(21, 1, 1, 0), 1);
  EXPECT_EQ(CurrentKind(), 0);
  EXPECT_EQ(Captions.size(), 1u);
  for (const std::string& call : SoundLibTakeCallLog()) EXPECT_NE(call, "OpenDOMultiStream");
  // Forced speech, a second living aircraft, or the setting make it heard.
  SetClock(10000);
  ASSERT_EQ(Say(22, 1, 1, 1), 1);
  EXPECT_EQ(CurrentKind(), 22);
  RadioFlush();
  Settings.TalkToSelf = 1;
  ASSERT_EQ(Say(4, 1, 1, 0), 1);
  EXPECT_EQ(CurrentKind(), 4);
}

TEST_F(RadioTest, APeersMessageWithAWrongKindChannelOrCountIsDropped) {
  const int32_t args[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(RadioSayFromEvent(13, 3, nullptr, 6, args), 0);
  EXPECT_EQ(RadioSayFromEvent(13, 3, nullptr, -1, args), 0);
  EXPECT_EQ(RadioSayFromEvent(41, 3, nullptr, 1, args), 0);
  EXPECT_EQ(RadioSayFromEvent(0, 3, nullptr, 1, args), 0);
  EXPECT_EQ(RadioSayFromEvent(13, 0, nullptr, 1, args), 0);
  EXPECT_EQ(RadioSayFromEvent(13, 10, nullptr, 1, args), 0);
  EXPECT_EQ(RadioSayFromEvent(13, 3, nullptr, 1, args), 1);
  EXPECT_EQ(Radio->current->silent, 0);  // a peer's message is always spoken
}

}  // namespace
