/*
 * Holds a loop to a frame rate by sleeping until a deadline in counter ticks that moves on one
 * period per call; the cap is the override, else the display's rate.
 */
#include "app/frame_pacer.h"

#include "platform/win/clock.h"
#include "platform/win/window.h"

FramePacer FlightFramePacer;

namespace {
int32_t gCapOverride = -1;
}

void SetFlightFrameCap(int32_t framesPerSecond) { gCapOverride = framesPerSecond < 0 ? -1 : framesPerSecond; }

int32_t FramePacer::Pace(int32_t framesPerSecond) {
  const int64_t frequency = QueryCounterFrequency();
  if (framesPerSecond <= 0 || frequency <= 0) return 0;
  const int64_t period = frequency / framesPerSecond;
  const int64_t now = QueryCounter();
  if (deadline == 0 || now >= deadline) {
    // First frame, or one that ran late: the next period starts now.
    deadline = now + period;
    return 0;
  }
  const int64_t left = deadline - now;
  // Rounds down: at 1,000,000 ticks a second, 5,900 ticks left give a 5 ms sleep.
  const int64_t milliseconds = left * 1000 / frequency;
  if (milliseconds > 0) (sleep ? sleep : WinSleep)(static_cast<uint32_t>(milliseconds));
  // Counts from the old deadline, not from `now`, so rounding and sleep errors don't add up.
  deadline += period;
  return static_cast<int32_t>(milliseconds);
}

int32_t FlightFrameCap() {
  if (gCapOverride >= 0) return gCapOverride;
  const int rate = WinDisplayRefreshRate();
  return rate > 0 ? rate : 60;
}
