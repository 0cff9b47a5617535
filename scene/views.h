// The scene and view services the application spine and the display
// start-up call. Least form until the scene renderer arrives: the view and
// display records are kept, nothing is drawn, and the frame statistics
// count frames for the frame-rate log.
#pragma once

#include <cstdint>

#include "scene/world/day_colours.h"

// The player's autopilot flag.
extern int32_t AutopilotOn;

// Display options of the flight picture; StartDisplay clears it and stores
// the display size before ResetRenderState.
struct DisplayOptionRecord {
  int32_t width, height;
  int32_t renderResets;
};
extern DisplayOptionRecord DisplayOptions;

struct ViewRecordLeast {
  int32_t inUse;
  int32_t viewMode;
  int32_t x, y, width, height;
};
extern ViewRecordLeast ViewRecords[2];

// Frame-rate figures the overlay gathers and WriteFrameRateLog writes.
struct FrameRateStatsRecord {
  int32_t frames;      // frames counted
  double realSeconds;  // real time counted
  double lowestFps, highestFps;
};
extern FrameRateStatsRecord FrameRateStats;

void ResetRenderState();
void InitCamera();
void ResetViews(int32_t width, int32_t height);
void ActivateView(int32_t index);
void InitParticleEffects();
void FreeParticleEffects();
void SelectCloudTextures();
void SetCockpitView();
// Counts a drawn frame of `seconds` real time into FrameRateStats.
void DrawFrameStats(double seconds);
