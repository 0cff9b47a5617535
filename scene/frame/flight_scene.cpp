#include "core/input/key_commands.h"
#include "core/text/command_line.h"
#include "core/world/entity_registry.h"
#include "flight/model/controls.h"
#include "flight/weapons/guns.h"
#include "objects/aircraft/gun_flashes.h"
#include "objects/cockpit/cockpit.h"
#include "objects/cockpit/insets.h"
#include "objects/cockpit/sight.h"
#include "objects/render/render_services.h"
#include "objects/types/structures.h"
#include "scene/frame/scene_frame.h"
#include "scene/text/frame_stats.h"
#include "scene/views/target_window.h"
#include "scene/views/views.h"
#include "scene/world/day_colours.h"
#include "scene/world/sky.h"
#include "scene/world/terrain_draw.h"

namespace {

int MainMode() { return ViewRecords[0].mode; }
void Camera(float out[3]) { GetCameraPosition(out); }
float Yaw() { return HeadYaw; }
float Pitch() { return HeadPitch; }
float Emissive() { return EmissiveLevel; }
void Lights(SimEntity* v, Shape* s, const float p[3][3], int32_t node) { SetVehicleLights(v, s, p, node); }
SimEntity* Player() { return PlayerEntity; }
void ViewBox(float lo[3], float hi[3]) {
  for (int a = 0; a < 3; ++a) lo[a] = SceneBounds.min[a], hi[a] = SceneBounds.max[a];
}
// The key commands of the picture: screenshot, message recall, statistics.
void SceneKeys(int key, int shift, int ctrl, int alt) {
  HandleScreenCommand(key, shift, ctrl, alt);
  HandleFrameStatsKey(key, shift, ctrl, alt);
}
void WindowFrustum() { SetupFrustum(&SceneBounds); }
void WindowTerrain() {
  if (SceneHooks.drawTerrain) SceneHooks.drawTerrain();
}
void WindowFog(int32_t* mode, float* density) { *mode = SceneFogMode, *density = SceneFogDensityValue; }
int Cinema() { return SceneHooks.cinemaRunning && SceneHooks.cinemaRunning(); }
int PadlockOn() { return Padlock; }
// A round in flight is drawn as a tracer when it carries the mark.
int ShellTracer(SimEntity* e, float* travelled) {
  auto* shell = dynamic_cast<ShellEntity*>(e);
  if (!shell || !shell->tracer) return 0;
  *travelled = shell->travelled;
  return 1;
}
float PlayerBuffet() { return BuffetShake(PlayerEntity); }
float CameraDistanceOf(SimEntity* e) {
  float d = 0;
  GetCameraDistance(e, &d);
  return d;
}
int InNetworkGame() { return NetworkGame ? 1 : 0; }
float SunLightIntensity() { return SceneSunLight.intensity; }
SimEntity* Locked() { return LockedTarget; }

}  // namespace

void InstallSceneServices() {
  ObjectHooks.mainViewMode = MainMode;
  ObjectHooks.cameraPosition = Camera;
  ObjectHooks.headYaw = Yaw;
  ObjectHooks.headPitch = Pitch;
  ObjectHooks.emissiveLevel = Emissive;
  ObjectHooks.selectLod = SceneSelectLod;
  ObjectHooks.setVehicleLights = Lights;
  ObjectHooks.drawVehicleLightSpot = DrawVehicleLightSpot;
  ObjectHooks.restoreVehicleLights = RestoreVehicleLights;
  ObjectHooks.drawTankGunBlast = DrawTankGunBlast;
  CloudHooks.restoreFog = ApplySceneFog;
  if (!ObjectHooks.playerAircraft) ObjectHooks.playerAircraft = Player;
  SceneHooks.drawTerrain = TerrainDrawTiles;
  SceneHooks.shellTracer = ShellTracer;
  SceneHooks.buffetShake = PlayerBuffet;
  SceneHooks.cameraDistance = CameraDistanceOf;
  SceneHooks.networkGame = InNetworkGame;
  // Jet exhausts glow brighter as the sun light of the time of day fades.
  AircraftEffectHooks.sunIntensity = SunLightIntensity;
  WorldDrawHooks.mainViewMode = MainMode;
  WorldDrawHooks.viewBox = ViewBox;
  WorldDrawHooks.restoreFog = ApplySceneFog;
  TargetWindowHooks.drawSceneObjects = DrawSceneObjects;
  TargetWindowHooks.drawTerrain = WindowTerrain;
  TargetWindowHooks.setupFrustum = WindowFrustum;
  TargetWindowHooks.applyRenderOptions = ApplyRenderOptions;
  TargetWindowHooks.placeCamera = PlaceCamera;
  TargetWindowHooks.fogState = WindowFog;
  TargetWindowHooks.drawObjectLabel = DrawObjectLabel;
  // The sight, the pop-up inset and the target window drawn by the cockpit
  // pass, and what the sight and the arrow read of the views.
  InstallCockpitOverlays(DrawTargetWindow);
  InsetHooks.cinemaRunning = Cinema;
  SightHooks.padlock = PadlockOn;
  SightHooks.lockedTarget = Locked;
  SightHooks.drawGunsightNode = DrawGunsightNode;
  SightHooks.drawGunstaxisNode = DrawGunstaxisNode;
  AircraftEffectHooks.drawSightNode = DrawCockpitSightNode;
  // The camera's lock check closes the window when its subject goes.
  if (!ViewHooks.closeTargetWindow) ViewHooks.closeTargetWindow = HideTargetWindow;
  // The in-flight key events: the screen commands until the other command
  // handlers of the flight join this slot.
  if (!TheInputServices.handleCommandKey) TheInputServices.handleCommandKey = SceneKeys;
}

// The frame in its drawing order: the camera; the set-up with the terrain
// pass; the objects with the sky behind them and the sun over them; the
// labels, the target box and the cockpit.
void DrawFlightScene() {
  if (!GXCurrent) return;
  UpdateCamera();
  SetupSceneFrame();
  DrawSceneObjects();
  DrawObjectLabels();
  DrawTargetBox();
  GXEndScene();
  DrawCockpit();
}

// Over the finished picture and the texts: the padlock arrow, then the
// blackout or redout vignette and the sun's glare.
void DrawFlightOverlays() {
  if (!GXCurrent) return;
  DrawTargetArrow();
  if (SceneEffectHooks.drawOverlays) SceneEffectHooks.drawOverlays();
}
