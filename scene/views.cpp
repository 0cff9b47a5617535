#include "scene/views.h"

#include "scene/effects/particles.h"
#include "scene/frame/scene_frame.h"
#include "scene/commands/radio_commands.h"
#include "scene/views/view_commands.h"

int32_t AutopilotOn = 0;
DisplayOptionRecord DisplayOptions = {};
FrameRateStatsRecord FrameRateStats = {};
void (*FlightSceneDraw)() = DrawFlightScene;

void ResetRenderState() {
  ++DisplayOptions.renderResets;
  InstallSceneServices();
  InstallViewCommands();
  InstallRadioCommands();
  InstallParticleEffects();
  ResetSceneRenderState();
}
void InitCamera() { InitCameraViews(); }
void ResetViews(int32_t width, int32_t height) { ResetViewsRecords(width, height); }
void ActivateView(int32_t index) { ActivateViewRecord(index); }

void SelectCloudTextures() {}
void SetCockpitView() { SetCockpitViewMode(); }

void DrawFlightFrame() {
  if (FlightSceneDraw) FlightSceneDraw();
}

void HandleScreenKey(int key, int shift, int ctrl, int alt) { HandleScreenCommand(key, shift, ctrl, alt); }

void DrawFrameStats(double seconds) {
  FrameRateStatsRecord& s = FrameRateStats;
  if (seconds <= 0.0) return;
  double fps = 1.0 / seconds;
  if (s.frames == 0 || fps < s.lowestFps) s.lowestFps = fps;
  if (s.frames == 0 || fps > s.highestFps) s.highestFps = fps;
  ++s.frames;
  s.realSeconds += seconds;
}
