// The frame statistics: a frame-rate and display-device overlay in the top
// left corner of the screen, switched by the font-test key, and the
// frame-rate figures the gauge-test mode writes to its log at the end.
#pragma once

#include <cstdint>

struct GXFont;

// Frame-rate figures the overlay gathers and WriteFrameRateLog writes.
struct FrameRateStatsRecord {
  int32_t frames;      // frames counted
  double realSeconds;  // real time counted
  // Extremes of the running average: 0 until a frame is counted, so the
  // log of a run too short to count any says 0, not a placeholder.
  double lowestFps, highestFps;
  double averageFps;   // the running average
  int32_t overlay;     // the overlay is shown
};
extern FrameRateStatsRecord FrameRateStats;
// The font of the overlay; the first font of the game's text layer, then
// the system font, when not set.
extern GXFont* FrameStatsFont;

// Average 0, nothing counted; the overlay stays as it was.
void ResetFrameStats();
// Shows or hides the overlay.
void ToggleFrameStats();
// The running average after a frame of dt seconds: a new frame weighs 1/31,
// or one half in the gauge-test mode.
double FrameRateAverage(double average, double dt, int gaugeTest);
// Counts the frame and draws the overlay, when the overlay is shown or the
// program runs in the gauge-test mode. `gameTime` is the game clock: the
// first second is not counted.
void DrawFrameStatsOverlay(double dt, double gameTime, int gaugeTest);
// The four overlay lines (FPS line empty during the first second).
void FrameStatsLines(char lines[4][96], int showFps);
// The key handler of the overlay's command.
void HandleFrameStatsKey(int key, int shift, int ctrl, int alt);
