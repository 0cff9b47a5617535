/*
 * Draws a second camera view of one object into a corner of the screen, prints the locked target's
 * details over it, and marks objects in the main view with a box and labels. A placement call
 * fills the viewport of view record 1, and InitTargetWindowView resets that record's mode and
 * orbit angles. In a frame, DrawTargetWindow begins the scene, has DrawTargetInfo move the camera
 * of record 1 and print the texts, then places that camera and draws terrain and objects, so the
 * camera has to be settled before it is placed. LockedTarget, TargetWindowSubject and PlayerEntity
 * are shared globals, and the texts appear only while the window's subject is the locked target.
 * Work done elsewhere is reached through TargetWindowHooks, whose slots may be empty.
 */
#include "scene/views/target_window.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/timer.h"
#include "core/base/vector_math.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "flight/ground/collision_tables.h"
#include "gx/GX.h"
#include "scene/text/text_layer.h"
#include "scene/views/views.h"
#include "scene/world/day_colours.h"
#include "scene/world/frame_camera.h"
#include "scene/world/terrain.h"

// The clock line of a code; `aircraft` 0 shows no band.
static void FormatClockPosition(int code, int aircraft, char* out, size_t size);

// The right margin of the info texts by the Width setting.
static int TargetInfoMargin(int32_t widthSetting);

// A name field of `capacity` bytes that may lack its terminator (missions,
// peers), copied with at most capacity - 1 characters.
static void CopyNameField(const char* field, size_t capacity, char* out, size_t size);

// Negative values look down on the subject from above. OrbitSubject changes this value itself when
// the camera comes too low, so it does not simply hold the last angle set from outside.
float TargetWindowPitch = -0.5f;
float TargetWindowYaw = 0;
int16_t TargetWindowPlacement = 0;
int16_t WeaponReadoutAtTop = 1;
TargetWindowServices TargetWindowHooks = {};

namespace {

constexpr uint32_t kFriend = 0xFF0000FF, kFoe = 0xFFFF0000;
// A name field of an aircraft or a structure, copied with its terminator.
constexpr size_t kNameBytes = 32;

// Falls back to the Width setting while there is no graphics context, so the window can be placed
// before one exists.
int ScreenWidth() { return GXCurrent ? GXCurrent->screenWidth : Settings.Width; }
int ScreenHeight() { return GXCurrent ? GXCurrent->screenHeight : Settings.Height; }

// The four numbers are corners (left, top, right, bottom), not a width and height. Placement and
// readout flag are written together with them so that the three do not disagree.
void Place(int x0, int y0, int x1, int y1, int16_t placement, int16_t readoutAtTop) {
  int16_t* v = ViewRecords[1].viewport;
  v[0] = int16_t(x0), v[1] = int16_t(y0), v[2] = int16_t(x1), v[3] = int16_t(y1);
  TargetWindowPlacement = placement;
  WeaponReadoutAtTop = readoutAtTop;
}

// Goes by the Width setting, while the placement functions take the edges from the real screen.
// The setting picks the size of the window and the screen picks its position.
int SmallScreen() { return Settings.Width < 1024; }

// With no player or no entity the answer is the foe colour. SideOf in targeting.cpp decides the
// other way and counts everything as friendly without a player.
uint32_t ColourOf(const SimEntity* e) {
  return PlayerEntity && e && e->side == PlayerEntity->side ? kFriend : kFoe;
}

// Clamps each channel to 0..1 and rounds it to a byte, giving 0xRRGGBB with a zero top byte. For
// example {1, 0.5, 0} becomes 255, 128 and 0, so 0xFF8000. Without the clamp a channel above 1
// would spill into its neighbour.
uint32_t Pack(const float c[3]) {
  auto ch = [](float v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
  return (ch(c[0]) << 16) | (ch(c[1]) << 8) | ch(c[2]);
}

// InfoTexts asks this of the player's aircraft, not of the target, to choose between metric and
// imperial distances. Null gives 0.
int IsGermanFighter(const SimEntity* e) {
  if (!e || e->Category() != CategoryAircraft) return 0;
  const int32_t s = e->Subtype();
  return s == 0x1003 || s == 0x1004 || s == 0x1005;
}

// The forward vector turned by the three angles.
Vector3 Turned(Vector3 d, float xAngle, float zAngle, float yAngle) {
  // The angles are passed in the order x, z, y, which for callers means pitch, roll, yaw.
  Matrix4 m = IdentityMatrix();
  RotateMatrixYXZ(&m, xAngle, zAngle, yAngle);
  TransformPoint(&d, m);
  return d;
}

// The first match wins, so a structure gets 361 before the flak tower and bomber hooks are asked.
// With both hooks empty, everything else is seen from 38. The entity must not be null.
float WindowDistance(SimEntity* s) {
  if (s->Category() == CategoryStructure) return 361.0f;
  if (ViewHooks.isFlakTower && ViewHooks.isFlakTower(s)) return 532.0f;
  if (ViewHooks.isBomber && ViewHooks.isBomber(s)) return 106.4f;
  return 38.0f;
}

// Steps back from the point against the view direction, so a camera facing along d has the point
// in its centre. d has to be of unit length for `distance` to be the true distance.
void PlaceAt(ViewRecord& v, const float from[3], float distance, const Vector3& d) {
  v.position[0] = from[0] - distance * d.x;
  v.position[1] = from[1] - distance * d.y;
  v.position[2] = from[2] - distance * d.z;
}

// Orbit of a subject other than the locked target.
void OrbitSubject(ViewRecord& v) {
  // The choice is stored in the global, so the first entity stays the subject in later frames too.
  // With an empty registry the record keeps its last camera.
  if (!TargetWindowSubject) TargetWindowSubject = FirstEntity();
  SimEntity* s = TargetWindowSubject;
  if (!s) return;
  // A camera below height 1 tilts the shared orbit pitch by 2 radians per second and tries once
  // more. At a frame time of 0.05 each try lowers the pitch by 0.1. The change is kept, so a
  // camera that is still too low goes on rising in the next frame.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Vector3 d{0, 0, 1};
    // In chase mode the subject's own attitude is applied before the orbit angles, so the camera
    // turns with the subject. In the other mode the orbit keeps to the world axes.
    if (v.mode == ViewChase) d = Turned(d, -s->pitch, s->roll, s->yaw);
    d = Turned(d, -TargetWindowPitch, 0, TargetWindowYaw);
    const float pitch = std::atan2(d.y, std::fmax(std::sqrt(d.x * d.x + d.z * d.z), 0.001f));
    float heading = std::atan2(d.x, d.z);
    // Close to the sideways direction the heading snaps to a fixed quarter turn: 4.71 for d.x at
    // or below zero, otherwise 1.57.
    if (std::fabs(d.z) < 0.001f) heading = d.x <= 0 ? 4.71f : 1.57f;
    PlaceAt(v, s->position, WindowDistance(s), d);
    v.heading = heading, v.pitch = pitch, v.roll = 0;
    if (v.position[1] >= 1.0f) break;
    TargetWindowPitch -= 2.0f * FrameTime;
  }
}

// The locked target along the player's line of sight, from a little above
// and clear of the ground.
void LookAlongSight(ViewRecord& v) {
  // LockedTarget must be set, and DrawTargetInfo calls this only then. Without a player the line
  // of sight has zero length: pitch becomes 0 through the `len == 0` test, which also avoids the
  // division, and yaw becomes kPi.
  SimEntity* t = LockedTarget;
  const float* from = PlayerEntity ? PlayerEntity->position : t->position;
  const float w[3] = {t->position[0] - from[0], t->position[1] - from[1], t->position[2] - from[2]};
  const float len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  float pitch = (w[1] == 0 || len == 0) ? 0.0f : std::asin(w[1] / len);
  float yaw;
  if (w[0] == 0)
    yaw = w[2] <= 0 ? kPi : 0.0f;
  else if (w[2] == 0)
    yaw = w[0] > 0 ? kHalfPi : -kHalfPi;
  else
    yaw = std::atan2(w[0], w[2]);
  // Together with the first step of the loop this puts the first try 0.13 radians below the line
  // of sight, and the twelfth 1.01 below it. For a level target at distance 38 the camera then
  // stands about 4.9 above the target at first and about 32 at the end. If no try clears the
  // ground, the last one is kept.
  pitch = WrapAngle(pitch - 0.05f);
  yaw = WrapAngle(yaw);
  const float distance = WindowDistance(t);
  for (int i = 0; i < 12; ++i) {
    pitch = WrapAngle(pitch - 0.08f);
    PlaceAt(v, t->position, distance, Turned({0, 0, 1}, -pitch, 0, yaw));
    v.heading = yaw, v.pitch = pitch, v.roll = 0;
    // The ground is measured under the camera, not under the target, because it is the camera that
    // could sink into a slope.
    if (v.position[1] >= TerrainGetHeight(v.position, nullptr, 0) + 2.2f) break;
  }
}

void Print(const char* text, int x, int y, uint32_t colour) { TextLayerPrintAt(GameTextLayer, text, x, y, colour, 1); }

// The objective, town or unit line; a target that is an objective of its
// own shows nothing more.
void ObjectiveLines(SimEntity* t, int y0, int x1, int y1, int m, uint32_t colour) {
  // A vehicle that belongs to a group is handled apart from the rest, since either the group or
  // the vehicle itself may be the objective.
  const bool vehicle = t->Category() == CategoryVehicle;
  if (TargetWindowHooks.hasTriggerList && TargetWindowHooks.hasTriggerList() && TargetWindowHooks.isObjectiveTarget) {
    if (vehicle && t->owningGroup) {
      // This text goes three quarters of the way down, at y 175 for a window from 10 to 230,
      // because the unit's name is still to be printed near the bottom. The other branch uses that
      // bottom place and therefore returns.
      if (TargetWindowHooks.isObjectiveTarget(t->owningGroup) || TargetWindowHooks.isObjectiveTarget(t))
        Print("objective\n", x1 - m - 25, (y0 + 3 * y1) / 4, colour);
    } else if (TargetWindowHooks.isObjectiveTarget(t)) {
      Print("objective\n", x1 - m, y1 - 22, colour);
      return;
    }
  }
  if (auto* s = dynamic_cast<StructureEntity*>(t)) {
    char town[kNameBytes];
    CopyNameField(s->cityName, sizeof s->cityName, town, sizeof town);
    if (!std::strstr(town, "No City")) Print(town, x1 - m - 22, y1 - 22, colour);
  } else if (vehicle && t->owningGroup) {
    // When the hook is filled its answer is final: null from it prints no unit line, and the
    // group's own display name is not tried.
    const char* name = TargetWindowHooks.groupDisplayName ? TargetWindowHooks.groupDisplayName(t->owningGroup)
                                                          : GetEntityDisplayName(t->owningGroup);
    if (name) Print(name, x1 - m - (Settings.Width < 800 ? 38 : 30), y1 - 22, colour);
  }
}

// Needs a locked target. All positions are offsets from the corners of record 1's viewport, so the
// texts follow the window to whichever corner it stands in.
void InfoTexts() {
  SimEntity* t = LockedTarget;
  const int16_t* r = ViewRecords[1].viewport;
  const int x0 = r[0], y0 = r[1], x1 = r[2], y1 = r[3];
  const int m = TargetInfoMargin(Settings.Width);
  const uint32_t colour = ColourOf(t);
  char line[96];
  const float* from = PlayerEntity ? PlayerEntity->position : t->position;
  // The distance is measured over the ground, so a difference in height does not count.
  FormatTargetDistance(DistanceXZ(from, t->position), IsGermanFighter(PlayerEntity), line, sizeof line);
  Print(line, x1 - m - 4, y0 + 24, colour);
  const char* type = GetEntityDisplayName(t);
  if (type) Print(type, x0 + 4, y1 - 22, colour);
  auto* aircraft = dynamic_cast<AircraftEntity*>(t);
  if (aircraft) {
    const bool net = ViewNetworkGame();
    // The call sign comes from a different field in a network game. Both go through CopyNameField,
    // which leaves room for the terminator.
    char name[kNameBytes];
    if (net)
      CopyNameField(aircraft->mpCallSign, sizeof aircraft->mpCallSign, name, sizeof name);
    else
      CopyNameField(aircraft->callSign, sizeof aircraft->callSign, name, sizeof name);
    std::snprintf(line, sizeof line, "%s\n", name);
    Print(line, x0 + 4, y1 - 4, colour);
  }
  // The hook is used only when there is a player. Otherwise ClockPositionCode gets a null observer
  // and returns 13, which prints as 1 o'clock with no band.
  const int code = TargetWindowHooks.clockPositionCode && PlayerEntity
                       ? TargetWindowHooks.clockPositionCode(PlayerEntity, t)
                       : ClockPositionCode(PlayerEntity, t);
  FormatClockPosition(code, aircraft != nullptr, line, sizeof line);
  Print(line, x0 + 4, y0 + 24, colour);
  ObjectiveLines(t, y0, x1, y1, m, colour);
}

}  // namespace

// Copying stops at the terminator, at capacity - 1 or at size - 1, whichever comes first. A
// 32-byte field filled to the end thus gives 31 characters. A null field gives an empty string,
// and an output of size 0 is left untouched.
void CopyNameField(const char* field, size_t capacity, char* out, size_t size) {
  if (!out || size == 0) return;
  size_t n = 0;
  if (field)
    while (n + 1 < capacity && n + 1 < size && field[n]) ++n;
  if (n) std::memcpy(out, field, n);
  out[n] = 0;
}

// The branches compare the unrounded value, so 999.7 metres still prints as "1000 meters", while
// 2500 prints as "2.50 Km".
void FormatTargetDistance(float metres, int germanFighter, char* out, size_t size) {
  if (germanFighter) {
    if (metres < 1000.0f)
      std::snprintf(out, size, "%4.0f meters\n", double(metres));
    else
      std::snprintf(out, size, "%3.2f Km\n", double(metres * 0.001f));
    return;
  }
  // The last factor below is 1/5280. For example 1000 metres gives 3275 ft, and 2000 metres gives
  // 6550 feet, printed as "1.2 miles".
  const float feet = metres * 3.275f;
  if (feet < 5280.0f)
    std::snprintf(out, size, "%5.0f ft\n", double(feet));
  else
    std::snprintf(out, size, "%2.1f miles\n", double(feet * 0.00018939393f));
}

// Only a setting of exactly 800 gives 70. Widths from 801 to 1023 get 60, the same as those below
// 800.
int TargetInfoMargin(int32_t widthSetting) {
  if (widthSetting == 800) return 70;
  if (widthSetting >= 1024) return 108;
  return 60;
}

// Null on either side gives 13, a code in the level band, so callers always have something to
// print.
int ClockPositionCode(const SimEntity* from, const SimEntity* to) {
  if (!from || !to) return 13;
  const float v[3] = {to->position[0] - from->position[0], to->position[1] - from->position[1],
                      to->position[2] - from->position[2]};
  const float horizontal = std::sqrt(v[0] * v[0] + v[2] * v[2]);
  const float bearing = (v[0] == 0 && v[2] == 0) ? 0.0f : std::atan2(v[0], v[2]);
  // Heading grows clockwise seen from above, so does the clock.
  const float relative = WrapAngle(bearing - from->yaw);
  // Adding a half before the floor centres each hour on its direction, 15 degrees to either side.
  // A relative bearing of 1.6 gives 3.06, so 3 o'clock. One of 6.2 gives 11.84, which rounds to
  // 12, becomes 0 by the remainder and is put back to 12.
  int hour = int(std::floor(relative / (kPi / 6.0f) + 0.5f)) % 12;
  if (hour == 0) hour = 12;
  const float elevation = std::atan2(v[1], horizontal);
  // High begins above 20 degrees and low at 10 degrees down or more. A level target at 3 o'clock
  // has code 1 * 12 + 3 = 15.
  const int band = elevation > 0.34907f ? 2 : elevation <= -0.174533f ? 0 : 1;
  return band * 12 + hour;
}

void FormatClockPosition(int code, int aircraft, char* out, size_t size) {
  // Undoes the packing of ClockPositionCode. Code 27 gives band 26 / 12 = 2 and hour 26 % 12 + 1 =
  // 3, so " 3 o'clock hi". The 1 is taken off first so that 12, 24 and 36 stay in their own band.
  // Codes below 1 are read as 1.
  if (code < 1) code = 1;
  int band = (code - 1) / 12;
  if (!aircraft) band = 1;
  std::snprintf(out, size, "%2d o'clock%s", (code - 1) % 12 + 1, band == 0 ? " lo" : band == 2 ? " hi" : "");
}

// The window is 200 by 150 on a small screen and 290 by 220 otherwise, 10 pixels from the edges.
// On a 1920 by 1080 screen it spans 1620..1910 and 850..1070.
void PlaceTargetWindowDefault() {
  const int W = ScreenWidth(), H = ScreenHeight();
  if (SmallScreen())
    Place(W - 210, H - 160, W - 10, H - 10, 0, 1);
  else
    Place(W - 300, H - 230, W - 10, H - 10, 0, 1);
}

void PlaceTargetWindowUpperRight() {
  const int W = ScreenWidth();
  if (SmallScreen())
    Place(W - 210, 10, W - 10, 160, 1, 0);
  else
    Place(W - 300, 10, W - 10, 230, 1, 0);
}

void PlaceTargetWindowUpperLeft() {
  if (SmallScreen())
    Place(10, 10, 210, 160, 2, 1);
  else
    Place(10, 10, 300, 230, 2, 1);
}

// Clearing previousValid makes DrawTargetInfo report zero velocity for the first frame, since the
// old camera position belongs to another view. At a pitch of -0.3 and distance 38 the camera
// stands about 11 above its subject.
void InitTargetWindowView() {
  ViewRecords[1].previousValid = 0;
  ViewRecords[1].mode = ViewTrack;
  TargetWindowYaw = 0;
  TargetWindowPitch = -0.3f;
}

void PlaceTargetWindow(int32_t placement) {
  if (placement == 1)
    PlaceTargetWindowUpperRight();
  else if (placement == 2)
    PlaceTargetWindowUpperLeft();
  else
    PlaceTargetWindowDefault();
}

void HideTargetWindow() { TargetWindowOn = 0; }

// The old position is saved before the camera moves, because the velocity below is the difference
// of the two. ActiveViewIndex stays 1 on return, and DrawTargetWindow sets it back to 0 when the
// scene is finished.
void DrawTargetInfo() {
  ViewRecord& v = ViewRecords[1];
  std::memcpy(v.previousPosition, v.position, sizeof v.position);
  ActiveViewIndex = 1;
  // In other modes the camera is not moved here and the record's position is used as it stands.
  if (v.mode == ViewChase || v.mode == ViewTrack) {
    if (!LockedTarget || TargetWindowSubject != LockedTarget)
      OrbitSubject(v);
    else
      LookAlongSight(v);
  }
  // The velocity needs a previous position of the same view and a step above zero. With a zero
  // step it is 0 and nothing is divided by zero.
  if (v.previousValid == 1 && FrameStep > 0) {
    for (int i = 0; i < 3; ++i) v.velocity[i] = (v.position[i] - v.previousPosition[i]) / FrameStep;
  } else {
    std::memset(v.velocity, 0, sizeof v.velocity);
  }
  v.previousValid = 1;
  if (LockedTarget && TargetWindowSubject == LockedTarget) InfoTexts();
}

void DrawTargetWindow() {
  // These exits come before any shared state is changed, so there is nothing to undo on them.
  if (!TargetWindowOn || !GXCurrent) return;
  if (TargetWindowHooks.applicationActive && !TargetWindowHooks.applicationActive()) return;
  // A reference, not a copy: DrawTargetInfo changes the record further down, and the camera call
  // then reads the new position and angles.
  const ViewRecord& v = ViewRecords[1];
  DrawingTargetWindow = 1;
  GXBeginScene(v.viewport[0], v.viewport[1], v.viewport[2], v.viewport[3]);
  GXSelectMatrixStack(GXStackProjection);
  // The field of view is held in degrees and converted here. The 4:3 aspect fits the 200 by 150
  // window exactly and the 290 by 220 one closely.
  GXPerspective(v.fov * 0.017453292f, 1.3333334f, 2.0f, 7507.2f);
  GXClear(Pack(SkyColour), 3);
  DrawTargetInfo();
  if (TargetWindowHooks.applyRenderOptions) TargetWindowHooks.applyRenderOptions();
  GXSetLight(0, &SceneSunLight);
  float fog[3], glow[3];
  // Fog and glow colours are shared with the main view, so they are copied before the window may
  // replace them with the sky colour, and put back after the scene ends.
  std::memcpy(fog, FogColour, sizeof fog);
  std::memcpy(glow, HorizonGlowColour, sizeof glow);
  const bool skyFog = IsDrawingTargetWindow() && SunVector[1] <= 3000.0f && !MoonUp;
  if (skyFog) {
    std::memcpy(FogColour, SkyColour, sizeof fog);
    std::memcpy(HorizonGlowColour, SkyColour, sizeof glow);
  }
  // These values stand when the fogState hook is empty. A density of 0 then reaches setFog.
  int32_t mode = 3;
  float density = 0;
  if (TargetWindowHooks.fogState) TargetWindowHooks.fogState(&mode, &density);
  if (GXCurrent->setFog) {
    const uint32_t c = Pack(FogColour);
    // Each byte of the packed colour is looked up in its own gamma table and scaled back to 0..1.
    GXCurrent->setFog(mode, GXCurrent->gammaRed[c >> 16 & 255] / 255.0f, GXCurrent->gammaGreen[c >> 8 & 255] / 255.0f,
                      GXCurrent->gammaBlue[c & 255] / 255.0f, 0, 0, 1.45f * density);
  }
  GXSetState(1, 1);
  GXSetState(0, 1);
  GXSelectMatrixStack(GXStackView);
  GXResetMatrixStack();
  if (TargetWindowHooks.placeCamera)
    TargetWindowHooks.placeCamera(v.position[0], v.position[1], v.position[2], v.roll, v.pitch, -v.heading);
  else
    GXSetCamera(v.position[0], v.position[1], v.position[2], v.roll, v.pitch, -v.heading);
  GXSelectMatrixStack(GXStackModel);
  GXResetMatrixStack();
  GXSetState(6, 0);
  if (TargetWindowHooks.setupFrustum) TargetWindowHooks.setupFrustum();
  // Terrain is left out once the camera is at 1600 or higher. State 6 is 0 only around this call
  // and is 1 again before the objects are drawn.
  if (v.position[1] < 1600.0f && TargetWindowHooks.drawTerrain) TargetWindowHooks.drawTerrain();
  GXSetState(6, 1);
  if (TargetWindowHooks.drawSceneObjects) TargetWindowHooks.drawSceneObjects();
  GXSetState(0, 0);
  GXSetState(1, 0);
  GXSetState(6, 1);
  GXSetState(9, 2);
  GXSetState(8, 2);
  // The scene's objects may leave their own material on top of the stack. A plain white one is put
  // back for whatever is drawn next.
  if (GXCurrent->materialTop)
    *GXCurrent->materialTop = GXMaterial{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, 5.0f};
  GXEndScene();
  if (skyFog) {
    std::memcpy(FogColour, fog, sizeof fog);
    std::memcpy(HorizonGlowColour, glow, sizeof glow);
  }
  // What is drawn after the window (text, the inset, next frame's effects)
  // measures from the main camera again.
  DrawingTargetWindow = 0;
  ActiveViewIndex = 0;
}

void DrawTargetBox() {
  SimEntity* t = LockedTarget;
  // No box is drawn round the object the main view itself follows.
  if (!t || t == ViewSubject || !Settings.TargetBoxDisplayed || !GXCurrent) return;
  const GXVec4 p{t->position[0], t->position[1], t->position[2], 1};
  GXVec4 s{};
  if (!GXProjectWorldPoint(&s, &p)) return;
  // Aircraft take their radius from the shape table by subtype, and all other targets share 9.
  float radius = 9.0f;
  if (t->Category() == CategoryAircraft) radius = AircraftShapeRowOf(t->Subtype())[ShapeRadius];
  float w = 0, h = 0;
  const GXVec3 c{t->position[0], t->position[1], t->position[2]};
  // A target whose two extents add up to less than half a pixel gets no box. Above that each is
  // raised to at least 1, so the smallest box is about two pixels across.
  if (!GXSphereScreenExtent(&w, &h, &c, radius) || w + h < 0.5f) return;
  w = std::fmax(w, 1.0f);
  h = std::fmax(h, 1.0f);
  const float* vp = GXCurrent->viewport;
  // Gives one bit for each side of the viewport on which a point lies outside.
  auto code = [&](float x, float y) {
    return (x < vp[0] ? 1 : 0) | (x > vp[2] ? 2 : 0) | (y < vp[1] ? 4 : 0) | (y > vp[3] ? 8 : 0);
  };
  // A bit set for both opposite corners means the whole box is off that side. With a left edge of
  // 0, corners at x -30 and -10 share bit 1 and the box is skipped, while -10 and 10 do not and it
  // is drawn.
  if (code(s.x - w, s.y - h) & code(s.x + w, s.y + h)) return;
  const uint32_t colour = ColourOf(t);
  const int l = int(s.x - w), r = int(s.x + w), top = int(s.y - h), bottom = int(s.y + h);
  GXDrawLine2D(colour, l, top, r, top);
  GXDrawLine2D(colour, r, top, r, bottom);
  GXDrawLine2D(colour, r, bottom, l, bottom);
  GXDrawLine2D(colour, l, bottom, l, top);
}

void DrawObjectLabels() {
  // Without the label hook there is nothing to do, so the render state below is not touched
  // either.
  if (!LabelsOn || !TargetWindowHooks.drawObjectLabel) return;
  if (GXCurrent) GXSetState(5, 8);
  // The empty callback the constructor leaves counts as none.
  const DrawModelFn none = NoOp;
  for (SimEntity* e = FirstVehicle(); e; e = NextVehicle())
    if (e->drawModel && e->drawModel != none) TargetWindowHooks.drawObjectLabel(e);
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft())
    if (e->drawModel && e->drawModel != none) TargetWindowHooks.drawObjectLabel(e);
}
