/*
 * Drives the frame timer from an injected counter, so elapsed time is exact and no case has to
 * wait. MeasureFrameTime turns the counter into FrameTime and FrameStep and moves GameTime,
 * RealTime and the mission clock on. UpdateIntervalTicks then uses FrameStep for the interval
 * flags, the blink toggles and the countdown; several cases set FrameStep by hand to test that
 * half alone. All this state is global, so SetUp puts it back before each case.
 */
#include "core/base/timer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "platform/win/clock.h"

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;
constexpr int64_t kCountsPerMs = kNanosecondsPerSecond / 1000;

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter starts at 5 s, not 0, so a time counted from zero instead of from InitTimer
    // would show. The clock must be injected before InitTimer, which takes its starting point from
    // it.
    InjectClock(kNanosecondsPerSecond, 5 * kNanosecondsPerSecond);
    TimeFactor = 1.0f;
    NetworkGame = 0;
    Settings.NoMinFPS = 0;
    // Holds pointers, so a case can change NetworkGame or NoMinFPS later and the next measured
    // frame follows.
    FrameClamp = {&NetworkGame, &Settings.NoMinFPS};  // as the spine sets it
    FrameStep = 0.0f;
    FrameTime = 0.0f;
    MissionClock = {0.0f, 0, 12, 0};
    for (int i = 0; i < kIntervalTickCount; ++i) {
      IntervalTickFlags[i] = 0;
      IntervalTickAccumulators[i] = 0.0f;
    }
    ReviveCountdown = 0.0f;
    // The blink toggles run on from whatever an earlier case left: each case
    // starts them where the program does.
    const int32_t toggles[kBlinkToggleCount] = {0, 1, 0};
    const float timers[kBlinkToggleCount] = {0.0f, 1.05f, 1.7f};
    for (int i = 0; i < kBlinkToggleCount; ++i) {
      BlinkToggles[i] = toggles[i];
      BlinkTimers[i] = timers[i];
    }
    InitTimer();
  }
  void TearDown() override {
    ReleaseInjectedClock();
    FrameClamp = {nullptr, nullptr};
    NetworkGame = 0;
    Settings.NoMinFPS = 0;
    TimeFactor = 1.0f;
  }

  // Lets `ms` milliseconds pass and measures the frame.
  int64_t Frame(int64_t ms) {
    AdvanceInjectedCounter(ms * kCountsPerMs);
    return MeasureFrameTime();
  }
};

// frameTime and frameStep are the results expected, in seconds, from a frame lasting frameMs;
// frameStep is frameTime times timeFactor.
struct ClampCase {
  const char* name;
  int32_t network;
  int32_t noMinFps;
  float timeFactor;
  int64_t frameMs;
  float frameTime;
  float frameStep;
};

TEST_F(TimerTest, FrameTimeIsClampedByGameKindAndTimeFactor) {
  // The upper limit holds for the step: 0.2 s in single player, 0.5 s in a network game, none
  // there with NoMinFPS. FrameTime is cut to match. At factor 8, 50 ms would make a step of 0.4,
  // so the step becomes 0.2 and FrameTime 0.2 / 8 = 0.025.
  const ClampCase cases[] = {
      {"time factor 8, 50 ms", 0, 0, 8.0f, 50, 0.025f, 0.2f},
      {"network with NoMinFPS, 1 s", 1, 1, 1.0f, 1000, 1.0f, 1.0f},
      {"1 ms frame raised to the minimum", 0, 0, 1.0f, 1, 0.005f, 0.005f},
      {"ordinary frame untouched", 0, 0, 1.0f, 100, 0.1f, 0.1f},
      {"single player, 1 s", 0, 0, 1.0f, 1000, 0.2f, 0.2f},
      {"single player ignores NoMinFPS", 0, 1, 1.0f, 1000, 0.2f, 0.2f},
      {"network, 1 s", 1, 0, 1.0f, 1000, 0.5f, 0.5f},
      {"network, time factor 2", 1, 0, 2.0f, 400, 0.25f, 0.5f},
      {"paused: no clamp, no step", 0, 0, 0.0f, 1000, 1.0f, 0.0f},
  };
  for (const ClampCase& c : cases) {
    SCOPED_TRACE(c.name);
    NetworkGame = c.network;
    Settings.NoMinFPS = c.noMinFps;
    TimeFactor = c.timeFactor;
    Frame(c.frameMs);
    EXPECT_FLOAT_EQ(FrameTime, c.frameTime);
    EXPECT_FLOAT_EQ(FrameStep, c.frameStep);
  }
}

TEST_F(TimerTest, GameTimeLagsOneStepAndRealTimeIsUnclamped) {
  Frame(100);
  // GameTime gains the step of the previous frame, so it reads 0, then 0.1, then 0.1 + 0.2 = 0.3.
  // RealTime takes each measured time at once.
  EXPECT_FLOAT_EQ(GameTime, 0.0f);
  EXPECT_FLOAT_EQ(RealTime, 0.1f);
  Frame(1000);  // clamped to 0.2
  EXPECT_FLOAT_EQ(GameTime, 0.1f);
  EXPECT_FLOAT_EQ(RealTime, 1.1f);
  Frame(50);
  EXPECT_FLOAT_EQ(GameTime, 0.3f);
  EXPECT_FLOAT_EQ(RealTime, 1.15f);
}

// A fixed frame time stands in for the measured one, however long the
// frame took; with time compression the step follows it, and 0 gives the
// real clock back.
TEST_F(TimerTest, AFixedFrameTimeCountsEveryFrameAlike) {
  SetFixedFrameTime(0.05f);
  Frame(400);
  EXPECT_FLOAT_EQ(FrameTime, 0.05f);
  EXPECT_FLOAT_EQ(FrameStep, 0.05f);
  Frame(1);
  // After two frames GameTime holds only the first step, while the mission clock already has both,
  // since it takes the current step.
  EXPECT_FLOAT_EQ(GameTime, 0.05f);
  EXPECT_FLOAT_EQ(MissionClock.seconds, 0.1f);
  TimeFactor = 2.0f;
  Frame(0);
  EXPECT_FLOAT_EQ(FrameStep, 0.1f);
  SetFixedFrameTime(0.0f);
  TimeFactor = 1.0f;
  Frame(30);
  EXPECT_FLOAT_EQ(FrameTime, 0.03f);
}

TEST_F(TimerTest, ResetFrameTimerRestartsTheMeasurement) {
  Frame(100);
  Frame(100);
  AdvanceInjectedCounter(3000 * kCountsPerMs);  // a pause between missions
  // Without a new starting point the next frame would measure 3040 ms instead of 40.
  ResetFrameTimer();
  EXPECT_FLOAT_EQ(GameTime, 0.0f);
  EXPECT_FLOAT_EQ(RealTime, 0.0f);
  Frame(40);
  EXPECT_FLOAT_EQ(FrameTime, 0.04f);
  EXPECT_FLOAT_EQ(RealTime, 0.04f);
}

TEST_F(TimerTest, MillisecondsCountFromInitTimer) {
  EXPECT_EQ(TimerMilliseconds(), 0);
  EXPECT_EQ(Frame(1234), 1234);
  EXPECT_EQ(LastFrameMilliseconds, 1234);
  AdvanceInjectedCounter(kCountsPerMs - 1);  // not yet a whole millisecond more
  EXPECT_EQ(TimerMilliseconds(), 1234);
  // 200 days of nanoseconds: x 1000 would overflow 64 bits if done naively.
  AdvanceInjectedCounter(int64_t{200} * 86400 * kNanosecondsPerSecond);
  // 200 days are 1.728e16 counts, and 1000 times that passes the signed 64-bit limit of about
  // 9.22e18. The unfinished millisecond from above is still dropped.
  EXPECT_EQ(TimerMilliseconds(), int64_t{200} * 86400 * 1000 + 1234);
}

TEST_F(TimerTest, MillisecondsWithAnOddFrequencyTruncate) {
  InjectClock(3, 0);
  // Needed again so that the timer takes up the new frequency and the start at 0. At 3 counts a
  // second, 2 counts are 666.67 ms and 7 counts are 2333.33 ms, both cut down.
  InitTimer();
  SetInjectedCounter(2);
  EXPECT_EQ(TimerMilliseconds(), 666);
  SetInjectedCounter(7);
  EXPECT_EQ(MeasureFrameTime(), 2333);
}

TEST_F(TimerTest, MissionClockRollsOverIntoTheNextDay) {
  // 59.9 + 0.2 s passes 60, and the carry runs through minutes and hours into the days.
  MissionClock = {59.9f, 59, 23, 4};
  Frame(200);
  EXPECT_NEAR(MissionClock.seconds, 0.1f, 1e-4f);
  EXPECT_EQ(MissionClock.minutes, 0);
  EXPECT_EQ(MissionClock.hours, 0);
  EXPECT_EQ(MissionClock.days, 5);

  MissionClock = {59.95f, 10, 7, 0};
  Frame(100);
  EXPECT_NEAR(MissionClock.seconds, 0.05f, 1e-4f);
  EXPECT_EQ(MissionClock.minutes, 11);
  EXPECT_EQ(MissionClock.hours, 7);
}

TEST_F(TimerTest, PauseStopsGameTimeClockAndTicksButNotRealTime) {
  Frame(100);
  UpdateIntervalTicks();
  TimeFactor = 0.0f;
  MissionClockTime before = MissionClock;
  // FrameStep becomes 0 in this frame, so GameTime stops from the next one on.
  Frame(100);
  float gameTime = GameTime;  // still takes the step of the frame before
  for (int i = 0; i < 20; ++i) {
    Frame(100);
    // A step of 0 adds nothing to the accumulators, but the update still has to run: it lowers any
    // flag raised before the pause.
    UpdateIntervalTicks();
    for (int f = 0; f < kIntervalTickCount; ++f) EXPECT_EQ(IntervalTickFlags[f], 0) << "flag " << f;
  }
  EXPECT_FLOAT_EQ(GameTime, gameTime);
  EXPECT_FLOAT_EQ(MissionClock.seconds, before.seconds + 0.0f);
  // 22 frames of 0.1 s have passed, paused or not.
  EXPECT_NEAR(RealTime, 2.2f, 1e-4f);
  EXPECT_EQ(TimerMilliseconds(), 2200);
}

TEST_F(TimerTest, NoCounterEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A frequency of 0 means that there is no usable counter; InitTimer then ends the program with
  // the message below.
  InjectClock(0, 0);
  EXPECT_EXIT(InitTimer(), ::testing::ExitedWithCode(255),
              ::testing::HasSubstr("This program requires the Windows \"QueryPerformanceFrequency\" function!"));
}

TEST_F(TimerTest, LongFrameRaisesEachShortFlagOnce) {
  // 0.3 s holds more than one of the shortest intervals, yet a flag rises just once and its
  // accumulator restarts at 0, without carrying the excess over.
  FrameStep = 0.3f;
  UpdateIntervalTicks();
  for (int f = kTickTwelfthSecond; f <= kTickQuarterSecond; ++f) {
    EXPECT_EQ(IntervalTickFlags[f], 1) << "flag " << f;
    EXPECT_EQ(IntervalTickAccumulators[f], 0.0f) << "flag " << f;
  }
  for (int f = kTickHalfSecond; f < kIntervalTickCount; ++f) {
    EXPECT_EQ(IntervalTickFlags[f], 0) << "flag " << f;
    EXPECT_FLOAT_EQ(IntervalTickAccumulators[f], 0.3f) << "flag " << f;
  }
  // Flags last for one update: this short step completes no interval, so those raised above must
  // drop.
  FrameStep = 0.005f;
  UpdateIntervalTicks();
  for (int f = 0; f < kIntervalTickCount; ++f) EXPECT_EQ(IntervalTickFlags[f], 0) << "flag " << f;
}

TEST_F(TimerTest, FlagsRiseOnlyInTheFrameTheirIntervalElapsed) {
  // Steps of 0.1 s: the quarter-second flag needs three frames (0.3 >= 0.25)
  // and starts again from 0; the one-second flag rises on the tenth frame
  // only.
  FrameStep = 0.1f;
  int quarterFrames[12] = {};
  int secondFrames[12] = {};
  for (int i = 0; i < 12; ++i) {
    UpdateIntervalTicks();
    quarterFrames[i] = IntervalTickFlags[kTickQuarterSecond];
    secondFrames[i] = IntervalTickFlags[kTickOneSecond];
  }
  const int quarterExpected[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(quarterFrames[i], quarterExpected[i]) << "frame " << i;
    // i counts from 0, so 9 is the tenth frame. Ten additions of 0.1f come to slightly more than
    // 1, so the flag is not a frame late.
    EXPECT_EQ(secondFrames[i], i == 9 ? 1 : 0) << "frame " << i;
  }
}

TEST_F(TimerTest, BlinkTogglesRunOutOfStep) {
  // Start: off (timer 0), on (1.05), off (1.7).
  FrameStep = 0.5f;
  UpdateIntervalTicks();
  EXPECT_EQ(BlinkToggles[0], 0);  // 0.5 of 2.1 s off
  EXPECT_EQ(BlinkToggles[1], 0);  // 1.55 >= 1.3 on: turns off
  EXPECT_EQ(BlinkToggles[2], 1);  // 2.2 >= 2.1 off: turns on
  EXPECT_EQ(BlinkTimers[1], 0.0f);
  EXPECT_EQ(BlinkTimers[2], 0.0f);

  // A toggle stays on for 1.3 s and off for 2.1 s, and its timer restarts at 0 when it changes.
  // Toggle 1 has just gone off, so the three steps below bring its timer to 1.0, 1.5 and 1.7 s,
  // short of the next change.
  FrameStep = 1.0f;
  UpdateIntervalTicks();
  EXPECT_EQ(BlinkToggles[2], 1);  // on for 1.0 s
  FrameStep = 0.5f;
  UpdateIntervalTicks();
  EXPECT_EQ(BlinkToggles[2], 0);  // on for 1.5 s: off again
  EXPECT_EQ(BlinkToggles[0], 0);  // off for 2.0 s
  FrameStep = 0.2f;
  UpdateIntervalTicks();
  EXPECT_EQ(BlinkToggles[0], 1);  // off for 2.2 s: on
  EXPECT_EQ(BlinkToggles[1], 0);  // off for 1.7 s
}

TEST_F(TimerTest, CountdownIsDecreasedOnceWhilePositive) {
  ReviveCountdown = 0.1f;
  FrameStep = 0.3f;
  UpdateIntervalTicks();
  // 0.1 - 0.3 is kept as -0.2, not raised to 0. Being no longer positive, it is left alone by the
  // next update.
  EXPECT_FLOAT_EQ(ReviveCountdown, -0.2f);
  UpdateIntervalTicks();
  EXPECT_FLOAT_EQ(ReviveCountdown, -0.2f);
}

TEST(TimerClockTest, RealCounterRunsForward) {
  // Uses no fixture, so it makes sure itself that the real clock is read.
  ReleaseInjectedClock();
  EXPECT_EQ(QueryCounterFrequency(), 1000000000);
  int64_t a = QueryCounter();
  int64_t b = QueryCounter();
  // Two reads may fall on the same count, so equal values are accepted.
  EXPECT_GE(b, a);
}

}  // namespace
