#include "scene/views.h"

#include <cstring>

int32_t AutopilotOn = 0;
DisplayOptionRecord DisplayOptions = {};
ViewRecordLeast ViewRecords[2] = {};
FrameRateStatsRecord FrameRateStats = {};

void ResetRenderState() { ++DisplayOptions.renderResets; }
void InitCamera() {}

void ResetViews(int32_t width, int32_t height) {
  std::memset(ViewRecords, 0, sizeof ViewRecords);
  ViewRecords[0] = ViewRecordLeast{0, 6, 0, 0, width, height};
  int w = width < 1024 ? 200 : 290, h = width < 1024 ? 150 : 220;
  ViewRecords[1] = ViewRecordLeast{0, 0, width - w - 10, height - h - 10, w, h};
}

void ActivateView(int32_t index) {
  if (index >= 0 && index < 2) ViewRecords[index].inUse = 1;
}

void InitParticleEffects() {}
void FreeParticleEffects() {}
void SelectCloudTextures() {}
void SetCockpitView() { ViewRecords[0].viewMode = 6; }

void DrawFrameStats(double seconds) {
  FrameRateStatsRecord& s = FrameRateStats;
  if (seconds <= 0.0) return;
  double fps = 1.0 / seconds;
  if (s.frames == 0 || fps < s.lowestFps) s.lowestFps = fps;
  if (s.frames == 0 || fps > s.highestFps) s.highestFps = fps;
  ++s.frames;
  s.realSeconds += seconds;
}
