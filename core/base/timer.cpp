/*
 * Measures each frame and derives from it the simulation step, the running times, the mission
 * clock and the periodic flags. InitTimer must run first to read the counter frequency;
 * ResetFrameTimer restarts the measurement without it. MeasureFrameTime then sets FrameStep, which
 * UpdateIntervalTicks adds to its timers, so the two belong in that order, once per frame.
 */
#include "core/base/timer.h"

#include "core/base/error_exit.h"
#include "platform/win/clock.h"

float FrameTime = 0.0f;
float FrameStep = 0.0f;
float TimeFactor = 1.0f;
float GameTime = 0.0f;
float RealTime = 0.0f;
int32_t LastFrameMilliseconds = 0;
int64_t TimerStartCounter = 0;
uint32_t TimerStartTicks = 0;

MissionClockTime MissionClock = {0.0f, 0, 0, 0};
FrameClampFlags FrameClamp = {nullptr, nullptr};

int32_t IntervalTickFlags[kIntervalTickCount] = {};
float IntervalTickAccumulators[kIntervalTickCount] = {};
const float IntervalTickPeriods[kIntervalTickCount] = {
    1.0f / 12.0f, 1.0f / 10.0f, 1.0f / 8.0f, 1.0f / 7.0f, 1.0f / 4.0f, 1.0f / 2.0f, 1.0f,
    2.0f,         4.0f,         8.0f,        10.0f,       12.0f,       60.0f,       120.0f};

int32_t BlinkToggles[kBlinkToggleCount] = {0, 1, 0};
float BlinkTimers[kBlinkToggleCount] = {0.0f, 1.05f, 1.7f};

float ReviveCountdown = 0.0f;

namespace {

int64_t counterFrequency = 0;
float counterFrequencyF = 0.0f;
int64_t lastCounter = 0;
float fixedFrameTime = 0.0f;

constexpr float kSinglePlayerMaxStep = 0.2f;
constexpr float kNetworkMaxStep = 0.5f;
constexpr float kMinFrameTime = 0.005f;

// (counts x 1000 / frequency) without overflowing 64 bits on long runs.
int64_t CountsToMilliseconds(int64_t counts) {
  // Whole seconds and the remainder are converted apart: 25,000,000 counts at 10,000,000 per
  // second give 2000 + 500 = 2500 ms.
  if (counterFrequency <= 0) return 0;
  return counts / counterFrequency * 1000 + counts % counterFrequency * 1000 / counterFrequency;
}

}  // namespace

void InitTimer() {
  counterFrequency = QueryCounterFrequency();
  if (counterFrequency == 0)
    ErrorExit("This program requires the Windows \"QueryPerformanceFrequency\" function!\n");
  counterFrequencyF = static_cast<float>(counterFrequency);
  TimerStartCounter = QueryCounter();
  lastCounter = TimerStartCounter;
  GameTime = 0.0f;
  RealTime = 0.0f;
  TimerStartTicks = MillisecondTicks();
}

void ResetFrameTimer() {
  lastCounter = QueryCounter();
  GameTime = 0.0f;
  RealTime = 0.0f;
}

int64_t MeasureFrameTime() {
  int64_t now = QueryCounter();
  // Before InitTimer there is no frequency to divide by: the frame counts as 0.
  FrameTime = counterFrequency > 0 ? static_cast<float>(now - lastCounter) / counterFrequencyF : 0.0f;
  lastCounter = now;
  if (fixedFrameTime > 0.0f) FrameTime = fixedFrameTime;

  // Added before the limits below, so RealTime keeps the full length of a long frame while the
  // simulation does not.
  RealTime += FrameTime;
  GameTime += FrameStep;  // the previous frame's step

  // A long frame slows the simulation down instead of taking a large step.
  const bool networkGame = FrameClamp.networkGame && *FrameClamp.networkGame;
  const bool noMinFps = FrameClamp.noMinFps && *FrameClamp.noMinFps;
  if (!networkGame) {
    // The limit applies to the scaled step: 0.5 s at TimeFactor 2 is cut to 0.1 s, a FrameStep of
    // 0.2. A factor of 0 never passes the test, so it never divides.
    if (FrameTime * TimeFactor > kSinglePlayerMaxStep) FrameTime = kSinglePlayerMaxStep / TimeFactor;
  } else if (!noMinFps) {
    if (FrameTime * TimeFactor > kNetworkMaxStep) FrameTime = kNetworkMaxStep / TimeFactor;
  }
  // Applied last, so the minimum wins over the upper limits.
  if (FrameTime < kMinFrameTime) FrameTime = kMinFrameTime;

  FrameStep = FrameTime * TimeFactor;

  MissionClock.seconds += FrameStep;
  if (MissionClock.seconds >= 60.0f) {
    MissionClock.seconds -= 60.0f;
    ++MissionClock.minutes;
  }
  if (MissionClock.minutes >= 60) {
    MissionClock.minutes = 0;
    ++MissionClock.hours;
  }
  if (MissionClock.hours >= 24) {
    MissionClock.hours = 0;
    ++MissionClock.days;
  }

  // Taken from the counter itself, so a fixed frame time or a limited frame does not change it.
  int64_t ms = CountsToMilliseconds(now - TimerStartCounter);
  LastFrameMilliseconds = static_cast<int32_t>(ms);
  return ms;
}

// Zero or a negative value returns to measured time. A fixed time still passes through the frame
// limits.
void SetFixedFrameTime(float seconds) { fixedFrameTime = seconds > 0.0f ? seconds : 0.0f; }

int64_t TimerMilliseconds() { return CountsToMilliseconds(QueryCounter() - TimerStartCounter); }

void UpdateIntervalTicks() {
  for (int i = 0; i < kIntervalTickCount; ++i) {
    // Cleared on each call, so a flag stays up for one frame only.
    IntervalTickFlags[i] = 0;
    IntervalTickAccumulators[i] += FrameStep;
  }
  for (int i = 0; i < kBlinkToggleCount; ++i) BlinkTimers[i] += FrameStep;

  if (ReviveCountdown > 0.0f) ReviveCountdown -= FrameStep;

  // The remainder is dropped, so a long frame raises each flag only once.
  for (int i = 0; i < kIntervalTickCount; ++i) {
    // Flags can come later than their period: with steps of 0.2 s the quarter-second flag rises
    // every second frame, at 0.4 s.
    if (IntervalTickAccumulators[i] >= IntervalTickPeriods[i]) {
      IntervalTickAccumulators[i] = 0.0f;
      IntervalTickFlags[i] = 1;
    }
  }

  for (int i = 0; i < kBlinkToggleCount; ++i) {
    // The wait depends on the present state, so the on and off phases can differ in length.
    float threshold = BlinkToggles[i] ? kBlinkOnSeconds : kBlinkOffSeconds;
    if (BlinkTimers[i] >= threshold) {
      BlinkToggles[i] = !BlinkToggles[i];
      BlinkTimers[i] = 0.0f;
    }
  }
}
