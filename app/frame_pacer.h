// Frame pacing: keeps the flight loop from presenting faster than a cap.
//
// Where the swap waits for the display's refresh the frames are paced by it
// and the pacer sleeps little or nothing; windows whose swap does not wait (an
// offscreen or composited window, a driver with vsync off) are held to the
// cap instead of presenting in a spin at full CPU. A frame that ran late
// starts a new period: there is no burst of short frames to catch up.
#pragma once

#include <cstdint>

struct FramePacer {
  int64_t deadline = 0;  // counter value the current frame should end at; 0 before the first
  void (*sleep)(uint32_t milliseconds) = nullptr;  // WinSleep when null

  // Waits until 1/framesPerSecond has passed since the previous call's
  // deadline; returns the milliseconds slept. A cap of 0 or less paces nothing.
  int32_t Pace(int32_t framesPerSecond);
  void Reset() { deadline = 0; }
};

// The flight loop's pacer, and the cap it uses: the display's refresh rate,
// or 60 frames a second where the rate is unknown. SetFlightFrameCap gives a
// cap of its own (0: unpaced, for unattended runs); below 0 goes back to the
// display's.
extern FramePacer FlightFramePacer;
int32_t FlightFrameCap();
void SetFlightFrameCap(int32_t framesPerSecond);
