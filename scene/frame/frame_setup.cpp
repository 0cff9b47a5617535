/*
 * Prepares each frame for drawing and decides how much detail each object gets. SetupSceneFrame
 * takes the main view record, derives the far plane and fog from camera height, visibility and
 * terrain detail, places the camera, draws the terrain and leaves light 0 and the default material
 * ready for the objects drawn after it. SceneSelectLod measures an object's size on screen and
 * passes it to ChooseLodForSize, where a null result means the object is not drawn. The optional
 * services in SceneHooks are tested before use, so a frame can be built with some of them unset.
 * Screenshots and the screen key commands are handled here too.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "core/resources/shape_cache.h"
#include "scene/frame/scene_frame.h"
#include "scene/text/text_layer.h"
#include "scene/views/views.h"
#include "scene/world/day_colours.h"
#include "scene/world/frame_camera.h"
#include "scene/world/terrain.h"

SceneServices SceneHooks = {};
int32_t SceneFogMode = 3;
float SceneFogDensityValue = 0;
// Counts the full-viewport clears still owed when a cinema view starts; ResetSceneRenderState sets
// it to 3 and SetupSceneFrame uses it up.
int32_t CinemaClearFrames = 0;
int32_t CameraJitter = 0;
// A one-time request: the next SetupSceneFrame updates the day colours without waiting for the
// two-second tick, then clears it. It starts at 1 so the first frame has its colours.
int32_t ForceDayUpdate = 1;

namespace {

// In these four tables the factor and detail rows are indexed by terrain detail and the visibility
// rows by visibility, each 0 to 4. Rising visibility numbers mean poorer sight: the far plane
// comes closer and the fog gets denser.
constexpr float kFarFactor[5] = {0.63f, 0.70f, 0.75f, 0.82f, 0.87f};
constexpr float kFarVisibility[5] = {1700, 300, -100, -600, -1900};
constexpr float kFogDetail[5] = {0.00014f, 0.000133f, 0.000126f, 0.000117f, 0.000114f};
constexpr float kFogVisibility[5] = {0.88f, 0.96f, 1.0f, 1.5f, 3.8f};
const GXMaterial SceneObjectMaterial = {{0.6f, 0.6f, 0.6f, 1}, {0.64f, 0.64f, 0.64f, 1}, {0.77f, 0.77f, 0.77f, 1},
                                        {0, 0, 0, 0}, 35.5f};

int Clamp04(int v) { return v < 0 ? 0 : v > 4 ? 4 : v; }
// Without a visibility service the middle step 2 is used.
int Visibility() { return SceneHooks.visibility ? Clamp04(SceneHooks.visibility()) : 2; }
int Cinema() { return SceneHooks.cinemaRunning && SceneHooks.cinemaRunning(); }

// Clamps each channel to 0..1 and rounds it into 0xRRGGBB: {1, 0.5, 0} gives 0xFF8000.
uint32_t Pack(const float c[3]) {
  auto ch = [](float v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
  return (ch(c[0]) << 16) | (ch(c[1]) << 8) | ch(c[2]);
}

int IsViewed(const SimEntity* e) { return e == ViewSubject || e == LockedTarget || e == TargetWindowSubject; }

}  // namespace

int SceneVisibility() { return Visibility(); }

float SceneFarPlane(float cameraY, int visibility, int terrainDetail, int width) {
  // Height adds to the range only between 1700 and 12200. At 3700 with visibility 2, detail 2 and
  // a width other than 640, the sum is 2000 - 100 + 17900 = 19800, and 0.75 of that is 14850.
  float h = cameraY <= 1700.0f ? 0.0f : std::fmin(cameraY - 1700.0f, 10500.0f);
  h += kFarVisibility[Clamp04(visibility)];
  return kFarFactor[Clamp04(terrainDetail)] * (h + (width == 640 ? 16900.0f : 17900.0f));
}

float SceneFogDensity(float cameraY, int visibility, int terrainDetail) {
  // The fog thins as the camera climbs, by 0.1 of the base for every 4500 units: the first factor
  // is 1.1 at height 0 and 1.0 at 4500.
  return (1.1f - cameraY * 0.000022222222f) * kFogDetail[Clamp04(terrainDetail)] * kFogVisibility[Clamp04(visibility)];
}

void ApplySceneFog() {
  if (!GXCurrent || !GXCurrent->setFog) return;
  // The packed channels serve as indices into the gamma tables, so the fog colour gets the same
  // correction those tables hold for each channel.
  const float r = GXCurrent->gammaRed[Pack(FogColour) >> 16 & 255] / 255.0f;
  const float g = GXCurrent->gammaGreen[Pack(FogColour) >> 8 & 255] / 255.0f;
  const float b = GXCurrent->gammaBlue[Pack(FogColour) & 255] / 255.0f;
  GXCurrent->setFog(SceneFogMode, r, g, b, 0, 0, SceneFogDensityValue);
}

int SetLightAsAmbient(int slot, const GXLight* light) { return SetLightBlend(slot, light, 1.0f); }

int SetLightBlend(int slot, const GXLight* light, float t) {
  // Works on a copy, so the caller's light stays as it was. At t = 0.5, a diffuse of 0.8 and
  // specular of 0.2 add 0.35 to the ambient and drop to 0.4 and 0.1. At t = 1 no directional part
  // is left.
  GXLight l = *light;
  for (int c = 0; c < 3; ++c) {
    l.ambient[c] += t * 0.7f * (light->diffuse[c] + light->specular[c]);
    l.diffuse[c] *= 1.0f - t;
    l.specular[c] *= 1.0f - t;
  }
  l.diffuseAlpha *= 1.0f - t;
  l.specularAlpha *= 1.0f - t;
  return GXSetLight(slot, &l);
}

void ApplyRenderOptions() {
  GXSetState(7, 1);
  GXSetState(9, 2);
  GXSetState(8, 2);
}

void ResetSceneRenderState() {
  CinemaClearFrames = 3;
  for (GXLight* l : {&SceneStartLight, &SceneSunLight, &SceneFillLight}) {
    const float n = std::sqrt(l->direction[0] * l->direction[0] + l->direction[1] * l->direction[1] +
                              l->direction[2] * l->direction[2]);
    // A direction of zero length is left alone instead of being divided by zero.
    if (n > 0)
      for (int i = 0; i < 3; ++i) l->direction[i] /= n;
  }
  ForceDayUpdate = 1;
  if (!ViewSubject) ViewSubject = PlayerEntity;
}

void PlaceCamera(float x, float y, float z, float a, float b, float c) {
  const float p[3] = {x, y, z};
  // Keeps the camera at least 3 units above the terrain at its position.
  GXSetCamera(x, std::fmax(y, TerrainGetHeight(p, nullptr, 0) + 3.0f), z, a, b, c);
}

void SetupSceneFrame() {
  HandleSnapViewKeys();
  const ViewRecord& v = ViewRecords[0];
  int left = v.viewport[0], top = v.viewport[1], right = v.viewport[2], bottom = v.viewport[3];
  float aspect = 4.0f / 3.0f;
  if (Cinema()) {
    // The cinema picture covers only a band of the viewport, so the strips above and below it
    // would keep old pixels. These passes clear the whole area first, all within one call.
    while (CinemaClearFrames > 0) {
      GXBeginScene(left, top, right, bottom);
      GXSelectMatrixStack(GXStackProjection);
      GXPerspective(v.fov * 0.017453292f, aspect, 2, 15500);
      GXClear(0, 3);
      GXEndScene();
      --CinemaClearFrames;
    }
    // The top is worked out from the full bottom value, so it must come before bottom is reduced.
    // A viewport from 0 to 600 becomes 66 to 534.
    top = top + int(0.11f * float(bottom));
    bottom = int(0.89f * float(bottom));
    aspect = 16.0f / 9.0f;
  }
  GXBeginScene(left, top, right, bottom);
  const int visibility = Visibility();
  const float far = SceneFarPlane(v.position[1], visibility, Settings.TerrainDetail, Settings.Width);
  GXSelectMatrixStack(GXStackProjection);
  GXPerspective(v.fov * 0.017453292f, aspect, 2, far);
  GXClear(Pack(SkyColour), 3);
  GXSetLight(0, &SceneStartLight);
  SceneFogMode = 3;
  SceneFogDensityValue = SceneFogDensity(v.position[1], visibility, Settings.TerrainDetail);
  ApplySceneFog();
  GXSetState(6, 0);
  GXSetState(1, 1);
  GXSetState(0, 1);
  GXSelectMatrixStack(GXStackView);
  GXResetMatrixStack();

  const float s = SceneHooks.buffetShake ? SceneHooks.buffetShake() : 0.0f;
  Vector3 offset{0, 0, 0};
  int turn = 0;
  float ax = 0, az = 0;
  SimEntity* p = PlayerEntity;
  // Each case gives the eye's offset in the aircraft's own axes, and ax and az, the angles that
  // turn it into the world. The GXRotate calls act on the view stack selected above, before
  // GXSetCamera adds the camera itself. Modes that leave turn at 0 use the recorded position
  // unchanged.
  switch (v.mode) {
    case ViewFrontPanel: offset = {0, 0.52f, -0.63f}, turn = 1, ax = s - (p ? p->pitch : 0), az = s - (p ? p->roll : 0); break;
    case ViewLeftPanel: GXRotateY(1.41f); offset = {0, 0.46f, -0.53f}, turn = 1; break;
    case ViewRightPanel: GXRotateY(-1.41f); offset = {0, 0.56f, -0.63f}, turn = 1; break;
    case ViewBackPanel:
      GXRotateY(s - 3.141f);
      GXRotateX(s);
      offset = {0, 0.56f, -0.65f}, turn = 1, ax = -(p ? p->pitch : 0), az = (p ? p->roll : 0) + s;
      break;
    case ViewCockpit:
    case ViewForwardNoCockpit: {
      float eye[3] = {0, 0, 0};
      if (SceneHooks.cockpitEyePoint) SceneHooks.cockpitEyePoint(eye);
      offset = {eye[0], eye[1], eye[2]};
      turn = 1;
      ax = -(p ? p->pitch : 0), az = -(p ? p->roll : 0);
      GXRotateX(HeadPitch + s);
      GXRotateY(s - HeadYaw);
      break;
    }
    case ViewFlyIn: turn = 1, ax = -(p ? p->pitch : 0), az = -(p ? p->roll : 0); break;
    default: break;
  }
  // The two side panels set no angles in their cases and share this pair, with the roll sign
  // opposite to the front panel's.
  if (v.mode == ViewLeftPanel || v.mode == ViewRightPanel) ax = s - (p ? p->pitch : 0), az = s + (p ? p->roll : 0);
  if (turn && p) {
    Matrix4 m = IdentityMatrix();
    RotateMatrixYXZ(&m, ax, az, p->yaw);
    TransformPoint(&offset, m);
  }
  float jr = 0, jp = 0, jh = 0;
  // Each shake value is at least 0 and just under 0.01, drawn anew for roll, pitch and heading.
  if (CameraJitter) {
    jr = float(std::rand() % 8191) * 1.2208521e-6f;
    jp = float(std::rand() % 8191) * 1.2208521e-6f;
    jh = float(std::rand() % 8191) * 1.2208521e-6f;
  }
  float eye[3] = {v.position[0] + offset.x, std::fmax(v.position[1] + offset.y, 2.0f), v.position[2] + offset.z};
  // The ground is measured under the eye after the offset is added, so the turned offset cannot
  // put the eye below 3 units above the terrain.
  const float g = TerrainGetHeight(eye, nullptr, 0);
  if (g + 3.0f > eye[1]) eye[1] = g + 3.0f;
  GXSetCamera(eye[0], eye[1], eye[2], v.roll + jr, v.pitch + jp, jh - v.heading);
  // Records the eye and heading as used, after the ground limit and with the shake, not the values
  // in the view record.
  std::memcpy(FrameCamera.position, eye, sizeof eye);
  FrameCamera.heading = jh - v.heading;
  GXSelectMatrixStack(GXStackModel);
  GXResetMatrixStack();
  GXSetState(6, 0);
  // Needs the camera placed above, and must come before the terrain test below, which reads
  // SceneBounds.
  SetupFrustum(&SceneBounds);
  if (IntervalTickFlags[kTickTwoSeconds] || ForceDayUpdate) {
    ForceDayUpdate = 0;
    UpdateDayColours();
  }
  ApplyRenderOptions();
  if (visibility >= 3) {
    for (int c = 0; c < 3; ++c) SceneSunLight.specular[c] = 0.6f * SunColour[c];
    SceneSunLight.specularAlpha = 0.3f;
  }
  if (SceneEffectHooks.setupFlashLights) SceneEffectHooks.setupFlashLights();
  // Terrain is skipped when the lowest point of the view bounds is at 1600 or higher.
  if (SceneBounds.min[1] < 1600.0f) {
    const float y = v.position[1];
    // The sun turns from directional to ambient between heights 4000 and 5500: at 4750 the blend
    // is 0.5. It meets the plain cases at both ends, so there is no jump. Terrain detail 0 uses
    // the ambient form at any height.
    if (Settings.TerrainDetail == 0 || y >= 5500.0f)
      SetLightAsAmbient(0, &SceneSunLight);
    else if (y < 4000.0f)
      GXSetLight(0, &SceneSunLight);
    else
      SetLightBlend(0, &SceneSunLight, (y - 4000.0f) * 0.00066666666f);
    if (SceneHooks.drawTerrain) SceneHooks.drawTerrain();
  }
  // Replaces the light chosen for the terrain, because the objects depend on their own detail
  // setting and not on height.
  if (Settings.ObjectDetail)
    GXSetLight(0, &SceneSunLight);
  else
    SetLightAsAmbient(0, &SceneSunLight);
  GXSetState(6, 1);
  GXSetState(9, 2);
  GXSetState(8, 2);
  if (GXCurrent && GXCurrent->materialTop) *GXCurrent->materialTop = SceneObjectMaterial;
}

Shape* ChooseLodForSize(SimEntity* e, int pass, float size) {
  if (!e || !e->model) return nullptr;
  const bool structure = e->Category() == CategoryStructure;
  const bool viewed = IsViewed(e);
  auto* aircraft = dynamic_cast<AircraftEntity*>(e);
  if (aircraft && !viewed) {
    const float damage = aircraft->totalDamage;
    // Badly damaged aircraft that hardly move disappear sooner: below size 4 when damage is over
    // 150, below 3 when it is over 99, against 2 for others. A viewed one is exempt.
    if ((damage > 150 && e->speed < 5 && size < 4) || (damage > 99 && e->speed < 5 && size < 3)) return nullptr;
  }
  if (size < (structure ? 0.2f : 2.0f)) return nullptr;
  Shape* first = e->model;
  const int n = first->listLength > 0 ? first->listLength : 1;
  // These passes use the shape that follows the n detail levels in the list: with n = 3 the fourth
  // one, or null if the list ends before it.
  if (pass == 1 || pass == 3) {
    if (size < (structure ? 0.3f : 3.0f)) return nullptr;
    Shape* s = first;
    for (int i = 0; i < n && s; ++i) s = s->next;
    return s;
  }
  Shape* s = first;
  int i = 0;
  // Walks towards coarser levels until the size exceeds a threshold; running out of levels means
  // not drawn. Before the last level the size is cut, 10 becoming 8.8 or 8 for a vehicle, so the
  // object vanishes a little earlier unless it is the view subject or locked target.
  if (size <= s->threshold) {
    const bool keep = e == ViewSubject || e == LockedTarget;
    const float factor = e->Category() == CategoryVehicle ? 0.8f : 0.88f;
    for (;;) {
      if (i + 1 >= n || !s->next) return nullptr;
      if (i + 1 == n - 1 && !keep) size *= factor;
      s = s->next;
      ++i;
      if (size > s->threshold) break;
    }
  }
  // The finest of five levels needs ObjectDetail 2 for the view subject in view 0, and 4 for
  // anything else.
  if (n == 5 && i == 0) {
    const bool otherView = e != ViewSubject || ActiveViewIndex != 0;
    if ((otherView && Settings.ObjectDetail < 4) || Settings.ObjectDetail < 2) s = s->next ? s->next : s;
  }
  return s;
}

Shape* SceneSelectLod(SimEntity* e, int pass) {
  if (!e) return nullptr;
  // The radius is a nominal one, not the model's own; a larger value gives a finer level. A
  // grouped vehicle nobody views, seen outside the cockpit, gets 13 * 0.9 * 0.92, about 10.76.
  float r = ViewRecords[0].mode == ViewCockpit ? 11.31f : 13.0f;
  if (!IsViewed(e)) r *= 0.9f;
  if (e->Category() == CategoryVehicle && e->owningGroup) r *= 0.92f;
  if (e->Category() == CategoryAircraft) r *= 1.18f;
  float w = 0, h = 0;
  const GXVec3 c{e->position[0], e->position[1], e->position[2]};
  if (!GXSphereScreenExtent(&w, &h, &c, r)) return nullptr;
  return ChooseLodForSize(e, pass, w);
}

int TakeScreenshot(const char* folder, char* nameOut, int nameSize) {
  static int counter = 0;  // the next name to try, for the whole run
  for (; counter < 1000; ++counter) {
    // The path is 8 bytes longer than the base, which leaves room for the extension even when the
    // base is full.
    char base[512], path[520];
    std::snprintf(base, sizeof base, "%s%sscreen%.3d", folder && *folder ? folder : "", folder && *folder ? "/" : "",
                  counter);
    std::snprintf(path, sizeof path, "%s.bmp", base);
    // "x": created here or not at all, so no earlier picture is replaced.
    std::FILE* reserved = std::fopen(path, "wbx");
    if (!reserved) {
      // A name that is taken: try the next; any other failure (no folder,
      // no right to write) leaves the counter where it is.
      std::FILE* existing = std::fopen(path, "rb");
      if (!existing) return 0;
      std::fclose(existing);
      continue;
    }
    std::fclose(reserved);
    // Advanced before saving, so a number is used up even if the save fails.
    ++counter;
    const ViewRecord& v = ViewRecords[0];
    const int ok = GXSaveScreenBMP(base, 0, 0, v.viewport[2], v.viewport[3], 0);
    // Removes the file reserved above, so a failed save leaves no empty picture behind.
    if (!ok) std::remove(path);
    if (nameOut && nameSize > 0) std::snprintf(nameOut, size_t(nameSize), "%s", path);
    return ok;
  }
  return 0;
}

void HandleScreenCommand(int key, int shift, int ctrl, int alt) {
  if (MatchCommandKey(CmdScreenCapture, key, shift, ctrl, alt)) {
    TextLayer* layer = GameTextLayer;
    // Remembers whether the text was visible, so a layer that was already hidden is not shown
    // after the capture.
    const int shown = layer && !layer->hidden;
    if (shown) TextLayerHide(layer);
    TakeScreenshot("", nullptr, 0);
    if (shown) TextLayerShow(layer);
  }
  if (MatchCommandKey(CmdRecallMessages, key, shift, ctrl, alt)) TextLayerRecallMessages(GameTextLayer);
}
