// The scene and view services the application spine and the display
// start-up call: the display records, the start-up of the views and the
// scene, the frame of the flight picture and the frame statistics.
#pragma once

#include <cstdint>

#include "scene/text/frame_stats.h"
#include "scene/views/views.h"
#include "scene/world/day_colours.h"

// Display options of the flight picture; StartDisplay clears it and stores
// the display size before ResetRenderState.
struct DisplayOptionRecord {
  int32_t width, height;
  int32_t renderResets;
};
extern DisplayOptionRecord DisplayOptions;


void ResetRenderState();
void InitCamera();
void ResetViews(int32_t width, int32_t height);
void ActivateView(int32_t index);
void InitParticleEffects();
void FreeParticleEffects();
void SelectCloudTextures();
void SetCockpitView();
// The frame statistics of a frame of `seconds` real time: counted and drawn
// while the overlay is shown or in the gauge-test mode.
void DrawFrameStats(double seconds);

// The 3D picture of a flight frame: camera, set-up, objects. The slot holds
// the scene's frame; the spine calls it once per flight frame.
extern void (*FlightSceneDraw)();
void DrawFlightFrame();
// The padlock arrow, blackout and glare, drawn over the text layer.
void DrawFlightFrameOverlays();
