// Program clock: the millisecond timer, the per-frame measurement that turns
// real time into the clamped frame time and the time-compressed game step,
// the mission clock, the one-shot interval flags, the blink toggles and the
// revive countdown.
#pragma once

#include <cstdint>

// Real duration of the last frame after clamping (s).
extern float FrameTime;
// FrameTime x TimeFactor: the step every simulation update advances by (s).
extern float FrameStep;
// Time compression: 1 normal, 0 paused.
extern float TimeFactor;
// Sum of the frame steps before the current frame (s).
extern float GameTime;
// Sum of the unclamped frame durations (s).
extern float RealTime;
// Milliseconds since InitTimer at the last MeasureFrameTime.
extern int32_t LastFrameMilliseconds;
// Counter value stamped by InitTimer (its low bits seed the generators).
extern int64_t TimerStartCounter;
// MillisecondTicks at InitTimer.
extern uint32_t TimerStartTicks;

struct MissionClockTime {
  float seconds;    // 0 to under 60
  int32_t minutes;  // 0..59
  int32_t hours;    // 0..23
  int32_t days;
};
extern MissionClockTime MissionClock;

// Interval flags: each is 1 during exactly the frame in which its interval
// elapsed. Index with the names below.
enum IntervalTick {
  kTickTwelfthSecond = 0,  // 1/12 s
  kTickTenthSecond,        // 1/10 s
  kTickEighthSecond,       // 1/8 s
  kTickSeventhSecond,      // 1/7 s
  kTickQuarterSecond,      // 1/4 s
  kTickHalfSecond,         // 1/2 s
  kTickOneSecond,
  kTickTwoSeconds,
  kTickFourSeconds,
  kTickEightSeconds,
  kTickTenSeconds,
  kTickTwelveSeconds,
  kTickOneMinute,
  kTickTwoMinutes,
  kIntervalTickCount
};
extern int32_t IntervalTickFlags[kIntervalTickCount];
extern float IntervalTickAccumulators[kIntervalTickCount];
extern const float IntervalTickPeriods[kIntervalTickCount];

// Three blink toggles, out of step: on for 1.3 s, off for 2.1 s.
constexpr int kBlinkToggleCount = 3;
constexpr float kBlinkOnSeconds = 1.3f;
constexpr float kBlinkOffSeconds = 2.1f;
extern int32_t BlinkToggles[kBlinkToggleCount];
extern float BlinkTimers[kBlinkToggleCount];

// Counts down by FrameStep while positive (the revive grace period).
extern float ReviveCountdown;

// Reads the counter frequency and stamps the start; without a high-resolution
// counter the program ends through ErrorExit.
void InitTimer();

// Restarts the frame measurement and zeroes GameTime and RealTime.
void ResetFrameTimer();

// What the clamp of long frames depends on: whether this is a network game
// and the NoMinFPS setting. The timer sits below the command line and the
// settings, so the spine points these at NetworkGame and Settings.NoMinFPS
// before the first frame; a null pointer reads as 0 (single player).
struct FrameClampFlags {
  const int32_t* networkGame;
  const int32_t* noMinFps;
};
extern FrameClampFlags FrameClamp;

// Measures the frame that just ended: sets FrameTime and FrameStep, advances
// GameTime, RealTime and the mission clock. Returns milliseconds since
// InitTimer. Long frames are clamped to 0.2 s in single player and 0.5 s in
// network games, where the NoMinFPS setting turns the clamp off.
int64_t MeasureFrameTime();
// A fixed frame time in place of the measured one (seconds; 0 measures the
// real clock again): every frame then counts as that long, whatever it took,
// so a flight advances alike on any machine.
void SetFixedFrameTime(float seconds);

// Milliseconds since InitTimer.
int64_t TimerMilliseconds();

// Advances the interval flags, blink toggles and countdown by FrameStep.
void UpdateIntervalTicks();
