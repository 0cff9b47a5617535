/*
 * Connects the display start-up and the frame loop to the scene modules. ResetRenderState drops
 * the terrain textures, installs the service and command hooks and resets the frame statistics and
 * render state. The view calls forward to the view records, and the flight picture is drawn
 * through the FlightSceneDraw slot.
 */
#include "scene/views.h"

#include "core/base/timer.h"
#include "core/text/command_line.h"
#include "scene/effects/particles.h"
#include "scene/frame/scene_frame.h"
#include "scene/commands/radio_commands.h"
#include "scene/views/view_commands.h"
#include "scene/world/terrain.h"
#include "scene/world/terrain_draw.h"

DisplayOptionRecord DisplayOptions = {};
void (*FlightSceneDraw)() = DrawFlightScene;

void ResetRenderState() {
  ++DisplayOptions.renderResets;
  TerrainForgetTextures();
  InstallSceneServices();
  InstallViewCommands();
  InstallRadioCommands();
  InstallParticleEffects();
  WorldDrawHooks.setGroundLight = [](uint32_t colour) { GroundLightColour = colour; };
  ResetFrameStats();
  ResetSceneRenderState();
}
void InitCamera() { InitCameraViews(); }
void ResetViews(int32_t width, int32_t height) { ResetViewsRecords(width, height); }
void ActivateView(int32_t index) { ActivateViewRecord(index); }

// The overcast texture of the mission's visibility, at every display start.
void SelectCloudTextures() { SelectCloudTextures(SceneVisibility()); }
void SetCockpitView() { SetCockpitViewMode(); }

void DrawFlightFrame() {
  if (FlightSceneDraw) FlightSceneDraw();
}
void DrawFlightFrameOverlays() {
  // The slot is only a switch here: null suppresses the overlays, but another function in it does
  // not replace them.
  if (FlightSceneDraw) DrawFlightOverlays();
}

void DrawFrameStats(double seconds) { DrawFrameStatsOverlay(seconds, GameTime, CommandLine.gaugeTest); }
