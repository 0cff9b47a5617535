/*
 * Computes where the camera of the main view stands and looks. UpdateCamera picks a routine by the
 * mode in ViewRecords[0]; the routine works from ViewSubject, or from PlayerEntity in the cockpit
 * modes, and writes position, heading, pitch and roll into the record. The setters start a mode by
 * clearing previousValid and preparing the shared distance, angles and timer, and several routines
 * later hand over to another mode themselves. CameraDistance, the yaw and pitch controls,
 * OrbitPitch, OrbitYaw and LookAtTarget are globals shared between modes, so a value left by one
 * mode is what the next one starts from. The rest of the program is reached through ViewHooks,
 * whose members are tested before use because they may be empty.
 */
#include "scene/views/views.h"

#include <cmath>
#include <cstring>

#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/input/keyboard.h"
#include "core/input/mouse.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/entity_types.h"
#include "platform/input/key_codes.h"
#include "scene/world/terrain.h"

// Model scale of the world: 1.65, or 1 with the RealSize setting on.
static float ViewModelScale();

int32_t AutopilotOn = 0;
ViewRecord ViewRecords[2] = {};
SimEntity* ViewSubject = nullptr;
SimEntity* LockedTarget = nullptr;
SimEntity* TargetWindowSubject = nullptr;
int32_t TargetWindowOn = 0;
int32_t ActiveViewIndex = 0;
float DefaultCameraDistance = 27.0f * 1.65f;
float CameraDistance = 27.0f * 1.65f;
float CameraPitchControl = -0.5f;
float CameraYawControl = 0;
// 999 means that no pitch has been filtered yet: the next chase frame of a subject other than an
// aircraft then takes its pitch directly instead of easing toward it.
float ChasePitchFilter = 999.0f;
bool LookAtTarget = false;
float OrbitPitch = 0, OrbitYaw = 0;
int32_t Cockpit3DOn = 1;
int32_t LabelsOn = 0;
// A bit mask read by Zoom: bit 1 moves the camera in, bit 2 moves it out.
int32_t CameraZoomHeld = 0;
ViewServices ViewHooks = {};

namespace {

int Cinema() { return ViewHooks.cinemaRunning && ViewHooks.cinemaRunning(); }
int EditMode() { return ViewHooks.editMode && ViewHooks.editMode(); }
// With no hook installed, a pilot counts as active as long as a player entity exists.
int PilotActive() { return ViewHooks.pilotActive ? ViewHooks.pilotActive() : PlayerEntity != nullptr; }
void Sound(const char* name) {
  if (ViewHooks.playSound) ViewHooks.playSound(name);
}
void Status(const char* text) {
  if (ViewHooks.statusLine) ViewHooks.statusLine(text);
}
// Tests the current mode and passes the current subject, so it has to run before either is
// overwritten; called after the mode change it would leave the sound playing.
void StopFlyBy() {
  if (ViewRecords[0].mode == ViewFlyBy && ViewHooks.stopFlyBySound) ViewHooks.stopFlyBySound(ViewSubject);
}
SimEntity* PlayerOrFirst() { return PlayerEntity ? PlayerEntity : FirstEntity(); }
// Unlike PlayerOrFirst this also stores its choice in ViewSubject, so the fallback sticks for
// later frames. The result may still be null, and the camera routines then return with the record
// unchanged.
SimEntity* SubjectOrFirst() {
  if (!ViewSubject) ViewSubject = FirstEntity();
  return ViewSubject;
}

float Ground(const float p[3]) { return TerrainGetHeight(p, nullptr, 0); }

// The unit forward vector turned by the three angles.
Vector3 Orbit(float xAngle, float zAngle, float yAngle) {
  // Callers pass the pitch negated, because in the records a positive pitch looks up while a
  // positive x angle here turns the vector down.
  Matrix4 m = IdentityMatrix();
  RotateMatrixYXZ(&m, xAngle, zAngle, yAngle);
  Vector3 d{0, 0, 1};
  TransformPoint(&d, m);
  return d;
}

void AnglesFrom(const Vector3& d, float* heading, float* pitch) {
  *pitch = std::atan2(d.y, std::fmax(std::sqrt(d.x * d.x + d.z * d.z), 0.00001f));
  // Looking almost along the x axis or straight up or down, the heading is fixed at a quarter or
  // three quarters of a turn. Heading is measured from +z toward +x, so (1, 0, 0) gives half pi
  // and (0, 1, 0) gives one and a half pi.
  if (std::fabs(d.z) < 0.00001f)
    *heading = d.x <= 0 ? 1.5f * kPi : 0.5f * kPi;
  else
    *heading = std::atan2(d.x, d.z);
}

// Pitch and yaw toward a vector, with the special cases of the axes.
void AimAngles(const float v[3], float* pitch, float* yaw) {
  // A zero vector is allowed and gives pitch 0 and yaw pi; a point straight above, such as (0, 5,
  // 0), gives pitch half pi and yaw pi.
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  *pitch = (v[1] == 0 || len == 0) ? 0.0f : std::asin(v[1] / len);
  if (v[0] == 0)
    *yaw = v[2] <= 0 ? kPi : 0.0f;
  else if (v[2] == 0)
    *yaw = v[0] > 0 ? kHalfPi : -kHalfPi;
  else
    *yaw = std::atan2(v[0], v[2]);
}

// Multiplies CameraDistance so that larger subjects are seen from further off: at a distance of
// 44.55 a bomber is viewed from about 107 and an ordinary subject from about 40. Structures are
// decided first, before the hooks are asked.
float DistanceFactor(SimEntity* s) {
  if (s->Category() == CategoryStructure) return 1.5f;
  if (ViewHooks.isBomber && ViewHooks.isBomber(s)) return 2.4f;
  if (ViewHooks.isFlakTower && ViewHooks.isFlakTower(s)) return 7.0f;
  return 0.9f;
}

int Shift() { return (KeyModifiers & ModShift) != 0; }
// An arrow from the hat counts without the Shift key; one from the keyboard needs it.
int ShiftArrow(int code) {
  if (ViewHooks.hatArrow && ViewHooks.hatArrow() == code) return 1;
  return Shift() && KeyDown(code);
}

void Zoom(float minimum) {
  if (EditMode() || Cinema()) return;
  // Scaling by a factor rather than a fixed step makes the zoom equally quick near and far. A
  // frame of 0.05 s gives k = 1.1, so a distance of 100 becomes 110 or about 91.
  const float k = 2.0f * FrameTime + 1.0f;
  if (CameraZoomHeld & 1) CameraDistance = std::fmax(CameraDistance / k, minimum);
  if (CameraZoomHeld & 2) CameraDistance = std::fmin(CameraDistance * k, 3000.0f);
}

void Orbits(int track) {
  if (Settings.ActiveMouse && !EditMode() && !Cinema()) {
    CameraPitchControl = WrapAngle(CameraPitchControl + float(Mouse.moveY) / 340.0f);
    CameraYawControl = WrapAngle(CameraYawControl + float(Mouse.moveX) / 340.0f);
  }
  // The edit mode blocks the mouse above but still lets the arrows turn the camera; a running
  // cinema blocks both.
  if (Cinema()) return;
  const float step = 1.4f * FrameTime;
  if (ShiftArrow(KeyCode::Left)) CameraYawControl = WrapAngle(CameraYawControl + step);
  if (ShiftArrow(KeyCode::Right)) CameraYawControl = WrapAngle(CameraYawControl - step);
  if (ShiftArrow(KeyCode::Up)) CameraPitchControl = WrapAngle(CameraPitchControl - step);
  if (ShiftArrow(KeyCode::Down)) CameraPitchControl = WrapAngle(CameraPitchControl + step);
  if (track) {
    const float p = CameraPitchControl;
    // The pitch is read here as an angle from 0 to two pi, where looking down lies above one and a
    // half pi. Both limits stop 0.005 short of the vertical, so a tracking camera cannot tip over
    // the top and turn the heading round.
    if (p > kHalfPi - 0.005f && p < kPi) CameraPitchControl = kHalfPi - 0.005f;
    if (p > kPi && p < 1.5f * kPi + 0.005f) CameraPitchControl = 1.5f * kPi + 0.005f;
  }
}

// The camera is set back from the point along d, so a camera that looks along d has the point in
// the middle of its picture.
void Place(ViewRecord& v, const float from[3], float distance, const Vector3& d) {
  v.position[0] = from[0] - distance * d.x;
  v.position[1] = from[1] - distance * d.y;
  v.position[2] = from[2] - distance * d.z;
}

// Keeps a camera below 1600 clear of the ground; 1 when it was raised.
int GroundClearance(ViewRecord& v, const float subject[3], float clearance, float* pitch) {
  if (v.position[1] >= 1600.0f) return 0;
  const float g = Ground(v.position);
  if (v.position[1] >= g + clearance) return 0;
  // Only the height changes, so the heading still holds and the pitch alone has to be aimed at the
  // subject again. A camera raised to 3 above the subject at 30 away gets a pitch of about -0.1.
  // The pitch is written only when 1 is returned.
  v.position[1] = g + clearance;
  *pitch = std::atan2(-(v.position[1] - subject[1]), std::fmax(DistanceXZ(v.position, subject), 0.001f));
  return 1;
}

void AtPlayer(ViewRecord& v) {
  if (!PlayerEntity) return;
  std::memcpy(v.position, PlayerEntity->position, sizeof v.position);
  v.heading = PlayerEntity->yaw;
  v.pitch = PlayerEntity->pitch;
  v.roll = PlayerEntity->roll;
}

// Eases the camera distance toward centre +- 5 at 7.5 m per second.
void EaseDistance(float centre) {
  const float step = 7.5f * FrameStep;
  if (CameraDistance > centre + 5.0f) CameraDistance -= step;
  if (CameraDistance < centre - 5.0f) CameraDistance += step;
}

float FoldPitch(float p) {
  // Mirrors the angle at the vertical, which keeps its sine and so the height of the camera: 2.0
  // becomes 1.14, and 6.0 becomes -2.86 and then -0.28. The count ends the loop for infinite or
  // huge values.
  for (int i = 0; i < 64 && (p > kHalfPi || p < -kHalfPi); ++i) p = p > kHalfPi ? kPi - p : -kPi - p;
  return p;
}

// Places the camera from the heading and pitch already in the record, so these must be updated
// first. DistanceFactor is not applied here.
void BehindAt(ViewRecord& v, const float from[3]) {
  const float ch = std::cos(v.pitch);
  v.position[0] = from[0] - CameraDistance * std::sin(v.heading) * ch;
  v.position[1] = from[1] - CameraDistance * std::sin(v.pitch);
  v.position[2] = from[2] - CameraDistance * std::cos(v.heading) * ch;
}

void ChaseOrTrack(ViewRecord& v) {
  SimEntity* s = SubjectOrFirst();
  if (!s) return;
  if (!LookAtTarget || !LockedTarget) {
    Zoom(15.0f);
    Orbits(v.mode == ViewTrack);
    // The look at a target is on but nothing is locked: the last computed direction is held,
    // overriding what Orbits has just done.
    if (LookAtTarget) {
      CameraPitchControl = OrbitPitch;
      CameraYawControl = OrbitYaw;
    }
    Matrix4 m = IdentityMatrix();
    // In chase mode the orbit starts from the subject's own attitude, so the camera banks round
    // with it. In track mode the matrix is still the identity, and the controls are angles in the
    // world.
    if (v.mode == ViewChase) {
      if (s->Category() == CategoryAircraft) {
        RotateMatrixYXZ(&m, 0.14f - s->pitch, s->roll, s->yaw);
      } else {
        const float target = 0.14f - s->pitch;
        // Each frame moves the filter one fifteenth of the way: from 0 with a target of 0.3 it
        // goes to 0.02. This smooths sudden pitch changes of the subject.
        ChasePitchFilter = ChasePitchFilter == 999.0f ? target : (14.0f * ChasePitchFilter + target) / 15.0f;
        RotateMatrixYXZ(&m, ChasePitchFilter, s->roll, s->yaw);
      }
    }
    RotateMatrixYXZ(&m, -CameraPitchControl, 0, CameraYawControl);
    Vector3 d{0, 0, 1};
    TransformPoint(&d, m);
    Place(v, s->position, DistanceFactor(s) * CameraDistance, d);
    AnglesFrom(d, &v.heading, &v.pitch);
    float pitch;
    if (GroundClearance(v, s->position, 1.6f, &pitch)) {
      v.pitch = pitch;
      // The corrected pitch goes back into the control, so the next turn by the player starts from
      // what is on the screen.
      CameraPitchControl = pitch;
    }
    v.roll = 0;
    return;
  }
  Zoom(17.0f);
  float d3[3] = {LockedTarget->position[0] - s->position[0], LockedTarget->position[1] - s->position[1],
                 LockedTarget->position[2] - s->position[2]};
  AimAngles(d3, &OrbitPitch, &OrbitYaw);
  // Tilting the view down by 0.15 lifts the camera above the line from target to subject. With a
  // level target and a distance of 40 it stands about 6 higher than the subject, which then does
  // not cover the target.
  OrbitPitch = WrapAngle(OrbitPitch - 0.15f);
  OrbitYaw = WrapAngle(OrbitYaw);
  Place(v, s->position, DistanceFactor(s) * CameraDistance, Orbit(-OrbitPitch, 0, OrbitYaw));
  // With a target high above, the camera swings down toward the ground. The look is then given up,
  // and from the next frame the free orbit with its own ground clearance takes over.
  if (v.position[1] < Ground(v.position) + 10.0f) LookAtTarget = false;
  v.heading = OrbitYaw;
  v.pitch = OrbitPitch;
  v.roll = 0;
}

void FlyBy(ViewRecord& v) {
  SimEntity* s = SubjectOrFirst();
  if (!s) return;
  const float dx = s->position[0] - v.position[0], dz = s->position[2] - v.position[2];
  v.pitch = std::atan2(s->position[1] - v.position[1], std::fmax(DistanceXZ(s->position, v.position), 0.001f));
  v.heading = std::fabs(dz) < 0.001f ? (dx <= 0 ? 4.71f : 1.57f) : std::atan2(dx, dz);
  v.roll = 0;
  // Kind 2 never advances the timer and so keeps its place until another view is chosen. Kind 1
  // starts again at a new point ahead of the subject after 4.6, and other kinds return to the
  // earlier view.
  if (v.flyByKind != 2) v.timer += FrameStep;
  if (v.timer <= 4.6f) return;
  if (v.flyByKind == 1) {
    SetFlyByView();
    return;
  }
  // A fly-by started from a fly-by has recorded itself as the previous mode; the track view is
  // used then, or the view would never end.
  const int32_t back = v.previousMode == ViewFlyBy ? ViewTrack : v.previousMode;
  SetViewMode(0, back);
  if (back == ViewTrack || back == ViewChase) {
    CameraYawControl = CameraPitchControl = 0;
    CameraDistance = DefaultCameraDistance;
    ViewSubject = PlayerOrFirst();
  } else if (back == ViewCockpit) {
    HeadPitch = HeadYaw = 0;
    Padlock = false;
    ResetAttitudeFromAngles(&HeadAttitude, 0, 0, 0);
  }
}

void FlyIn(ViewRecord& v) {
  SimEntity* s = SubjectOrFirst();
  if (!s) return;
  // The capped step limits how far a slow frame can move the camera. A frame of 0.02 s gives
  // 0.035, which divides the distance by 1.041, so coming in from 2800 to 15 takes about 130
  // frames.
  const float f = std::fmin(0.1f, (FrameTime + 0.05f) * 0.5f);
  CameraYawControl += 0.74f * f;
  CameraDistance /= 1.18f * f + 1.0f;
  // 5.75 is a little over half a radian short of a full turn, so the camera looks down at the
  // subject by about 30 degrees.
  CameraPitchControl = 5.75f;
  const Vector3 d = Orbit(-5.75f, 0, CameraYawControl);
  Place(v, s->position, CameraDistance, d);
  AnglesFrom(d, &v.heading, &v.pitch);
  float pitch;
  if (GroundClearance(v, s->position, 2.2f, &pitch)) v.pitch = pitch;
  v.timer -= FrameTime;
  v.roll = 0;
  // The distance, not the timer, ends the approach. The mode must be the cockpit before
  // UpdateCamera is called, since otherwise that call would come back here; it fills the record at
  // once, so no frame shows the zeroed angles.
  if (CameraDistance < 15.0f) {
    SetViewMode(0, ViewCockpit);
    v.heading = v.pitch = v.roll = 0;
    HeadPitch = HeadYaw = 0;
    TimeFactor = 1.0f;
    UpdateCamera();
  }
}

int AnyShiftArrow() {
  return ShiftArrow(KeyCode::Left) || ShiftArrow(KeyCode::Right) || ShiftArrow(KeyCode::Up) ||
         ShiftArrow(KeyCode::Down);
}

void WeaponCamera(ViewRecord& v) {
  // The player takes over: the present heading and pitch become the orbit controls, so the track
  // view continues from the direction shown.
  if (AnyShiftArrow()) {
    v.mode = ViewTrack;
    LookAtTarget = false;
    TargetWindowOn = 0;
    if (ViewSubject) BehindAt(v, ViewSubject->position);
    CameraYawControl = v.heading;
    CameraPitchControl = v.pitch;
    return;
  }
  SimEntity* s = SubjectOrFirst();
  if (!s) return;
  const uint32_t ownerId = ViewHooks.ownerId ? ViewHooks.ownerId(s) : 0;
  SimEntity* owner = ownerId ? FindEntity(ownerId) : nullptr;
  if (owner && owner->Category() != CategoryAircraft) owner = nullptr;
  // While the weapon is within 100 of the aircraft that released it, the camera stands on the far
  // side of the weapon and looks back past it at that aircraft, turned off the line by 10 degrees
  // down and 15 sideways.
  if (owner && Distance3D(owner->position, s->position) < 100.0f) {
    float d3[3] = {owner->position[0] - s->position[0], owner->position[1] - s->position[1],
                   owner->position[2] - s->position[2]};
    AimAngles(d3, &OrbitPitch, &OrbitYaw);
    OrbitPitch = WrapAngle(OrbitPitch - 0.17453292f);
    OrbitYaw = WrapAngle(OrbitYaw - 0.2618f);
    EaseDistance(0.5f * DefaultCameraDistance);
    Place(v, s->position, 1.25f * CameraDistance, Orbit(-OrbitPitch, 0, OrbitYaw));
    if (v.position[1] < Ground(v.position) + 40.0f) LookAtTarget = false;
    v.heading = OrbitYaw;
    v.pitch = OrbitPitch;
    v.roll = 0;
    return;
  }
  // Once clear of its owner, the camera turns at 30 degrees per second until its pitch lies
  // between -60 and -45 degrees and its heading is within 10 degrees of half a turn. From heading
  // 0 that takes about 5.7 seconds. When neither angle needs moving, the view becomes a track view
  // with the same angles.
  v.pitch = FoldPitch(v.pitch);
  v.heading = std::remainder(v.heading, kTwoPi);
  const float step = 0.5236f * FrameStep;
  int moved = 0;
  if (v.pitch < -1.04719755f) v.pitch += step, moved = 1;
  else if (v.pitch > -0.7854f) v.pitch -= step, moved = 1;
  if (v.heading >= 0 && v.heading < kPi - 0.174532925f) v.heading += step, moved = 1;
  else if (v.heading > 0.174532925f - kPi && v.heading <= 0) v.heading -= step, moved = 1;
  v.roll = 0;
  if (moved) {
    EaseDistance(0.5f * DefaultCameraDistance);
    BehindAt(v, s->position);
    return;
  }
  v.mode = ViewTrack;
  BehindAt(v, s->position);
  CameraPitchControl = v.pitch;
  CameraYawControl = v.heading;
}

void BailOutView(ViewRecord& v) {
  SimEntity* s = SubjectOrFirst();
  if (!s) return;
  SimEntity* chute = ViewHooks.findParachute ? ViewHooks.findParachute(s) : nullptr;
  float aim[3];
  // StartBailOut sets the timer to 10. Until it falls below 2.8 an open parachute only serves as
  // the point from which the subject is watched; after that the camera circles the parachute. It
  // becomes the subject as well, so the next call asks findParachute about the parachute itself.
  if (chute && v.timer < 2.8f) {
    v.timer -= FrameStep;
    v.heading -= 0.5236f * FrameStep;
    v.roll = 0;
    v.pitch = -0.5f;
    EaseDistance(DefaultCameraDistance);
    BehindAt(v, chute->position);
    ViewSubject = chute;
    return;
  }
  if (chute) {
    v.timer -= FrameStep;
    std::memcpy(aim, chute->position, sizeof aim);
  } else if (v.timer < 0) {
    ViewSubject = PlayerEntity;
    SetTrackView();
    return;
  } else {
    v.timer -= FrameStep;
    // If the head point is not available, the aim is the subject's own position and the vector
    // below is zero. AimAngles then gives yaw pi, so the camera still gets a defined direction.
    if (!ViewHooks.pilotHeadPoint || !ViewHooks.pilotHeadPoint(s, aim)) std::memcpy(aim, s->position, sizeof aim);
    EaseDistance(DefaultCameraDistance);
  }
  float d3[3] = {s->position[0] - aim[0], s->position[1] - aim[1], s->position[2] - aim[2]};
  AimAngles(d3, &OrbitPitch, &OrbitYaw);
  OrbitPitch = WrapAngle(OrbitPitch - 0.2618f);
  OrbitYaw = WrapAngle(OrbitYaw - 0.5236f);
  Place(v, aim, 1.05f * CameraDistance, Orbit(-OrbitPitch, 0, OrbitYaw));
  if (v.position[1] < Ground(v.position) + 40.0f) LookAtTarget = false;
  v.heading = OrbitYaw;
  v.pitch = OrbitPitch;
  v.roll = 0;
}

int IsWeaponStore(const SimEntity* e) {
  const int32_t t = e->Subtype();
  return e->Category() == CategoryStore && ((t >= 0x5000 && t <= 0x5004) || t == 0x5007 || t == 0x5008);
}

}  // namespace

// Compares the numeric values, so renumbering the view modes changes which of them make
// SetViewMode return the subject to the player.
int IsCockpitMode(int32_t mode) { return (mode >= 2 && mode <= 6) || mode == 11; }

float Distance3D(const float p[3], const float q[3]) {
  const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
float DistanceXZ(const float p[3], const float q[3]) {
  const float dx = p[0] - q[0], dz = p[2] - q[2];
  return std::sqrt(dx * dx + dz * dz);
}
// A missing entity is out of range even in the edit mode, which lifts only the distance limit.
int InVisualRange(const SimEntity* a, const SimEntity* b) {
  if (!a || !b) return 0;
  if (EditMode()) return 1;
  return Distance3D(a->position, b->position) < 18400.0f;
}

float ViewModelScale() { return Settings.RealSize ? 1.0f : 1.65f; }

void ResetViewsRecords(int32_t width, int32_t height) {
  TargetWindowOn = 0;
  for (int i = 0; i < 2; ++i) {
    ViewRecord& v = ViewRecords[i];
    v.heading = v.pitch = v.roll = 0;
    std::memset(v.position, 0, sizeof v.position);
    std::memset(v.velocity, 0, sizeof v.velocity);
    std::memset(v.previousPosition, 0, sizeof v.previousPosition);
    v.inUse = 0;
    // A running cinema keeps its mode and subject through the reset; only position, angles and the
    // viewports are set afresh.
    if (!Cinema()) {
      if (i == 0) StopFlyBy();
      v.previousValid = 0;
      v.mode = ViewCockpit;
      if (i == 0) ViewSubject = PlayerEntity;
    }
  }
  ViewRecord& m = ViewRecords[0];
  m.viewport[0] = m.viewport[1] = 0;
  m.viewport[2] = int16_t(width);
  m.viewport[3] = int16_t(height);
  m.fov = 44.0f;
  ViewRecord& t = ViewRecords[1];
  const int small = Settings.Width == 640;
  // The viewport holds two corners, not a corner and a size. On a screen of 640 by 480 the window
  // runs from (430, 320) to (630, 470).
  t.viewport[0] = int16_t(width - (small ? 210 : 300));
  t.viewport[1] = int16_t(height - (small ? 160 : 230));
  t.viewport[2] = int16_t(width - 10);
  t.viewport[3] = int16_t(height - 10);
  t.fov = small ? 18.0f : 20.0f;
  HeadYaw = HeadPitch = 0;
  ResetAttitudeFromAngles(&HeadAttitude, 0, 0, 0);
  ResetAttitudeFromAngles(&PanelGlanceAttitude, 0, -0.37f, 0);
  ResetHeadLookState();
  if (!Cinema() && Settings.SpinInView && !ViewNetworkGame()) {
    StopFlyBy();
    m.previousValid = 0;
    m.mode = ViewFlyIn;
    m.timer = 2.5f;
    // The approach runs at a quarter of normal time; FlyIn sets the factor back to 1 when it
    // reaches the cockpit.
    TimeFactor = 0.25f;
    CameraDistance = 2800.0f;
    CameraPitchControl = 5.8f;
  }
}

void ActivateViewRecord(int32_t index) {
  if (index >= 0 && index < 2) ViewRecords[index].inUse = 1;
}

void InitCameraViews() {
  CameraZoomHeld = 0;
  if (!Cinema()) ViewSubject = PlayerEntity;
  UpdateCamera();
}

int GetCameraPosition(float out[3]) {
  std::memcpy(out, ViewRecords[ActiveViewIndex ? 1 : 0].position, 3 * sizeof(float));
  return 1;
}

void SetViewMode(int32_t index, int32_t mode) {
  if (index < 0 || index > 1) return;
  if (index == 0) StopFlyBy();
  // The camera is about to jump. Without this UpdateCamera would take the jump for movement and
  // report a huge velocity for one frame.
  ViewRecords[index].previousValid = 0;
  ViewRecords[index].mode = mode;
  if (index == 0 && IsCockpitMode(mode)) ViewSubject = PlayerEntity;
}

void SetTrackView() {
  StopFlyBy();
  ViewRecords[0].mode = ViewTrack;
  ViewRecords[0].previousValid = 0;
  CameraYawControl = CameraPitchControl = 0;
  CameraDistance = DefaultCameraDistance;
  ViewSubject = PlayerOrFirst();
  LookAtTarget = false;
}

void SetChaseView() {
  SetViewMode(0, ViewChase);
  CameraDistance = DefaultCameraDistance;
  CameraYawControl = CameraPitchControl = 0;
  ChasePitchFilter = 999.0f;
  // A subject already chosen is kept, unlike in SetTrackView, which goes back to the player.
  SubjectOrFirst();
}

void SelectTrackView() {
  // A track view that looks at a target is not left alone: choosing it again drops the look and
  // centres the orbit.
  if (ViewRecords[0].mode == ViewTrack && !LookAtTarget) return;
  Sound("CTRL_SWITCH");
  Status("Track View");
  SetTrackView();
}

void SetCockpitViewMode() {
  ViewRecord& v = ViewRecords[0];
  if (v.mode == ViewCockpit && Cockpit3DOn && HeadYaw == 0 && HeadPitch == 0) return;
  Sound("CTRL_SWITCH");
  if (Cockpit3DOn) {
    SetViewMode(0, ViewCockpit);
    Status("Cockpit");
  } else if (v.mode != ViewForwardNoCockpit) {
    SetViewMode(0, ViewForwardNoCockpit);
    Status("No Cockpit: Forward");
  }
  HeadPitch = HeadYaw = 0;
  ResetAttitudeFromAngles(&HeadAttitude, 0, 0, 0);
}

void SetFlyByView() {
  ViewRecord& v = ViewRecords[0];
  v.timer = 0;
  // The mode is saved before it is overwritten, for FlyBy to return to. The sound is stopped while
  // the old mode still stands, so only an earlier fly-by is silenced.
  v.previousMode = v.mode;
  StopFlyBy();
  v.previousValid = 0;
  v.mode = ViewFlyBy;
  SimEntity* s = SubjectOrFirst();
  if (!s) return;
  // The camera waits where the subject will be after 2.5 time units of straight flight, a little
  // to the side and above, so it passes close by about halfway through the 4.6 of the view.
  for (int i = 0; i < 3; ++i) v.position[i] = s->position[i] + 2.5f * s->velocity[i];
  v.position[0] -= 8.0f;
  v.position[1] += 8.0f;
}

void OrbitFixedPoint() {
  ViewRecord& v = ViewRecords[0];
  OrbitPitch = FoldPitch(OrbitPitch);
  // Turns a quarter of a circle per second while the distance grows by about three quarters of
  // itself per second.
  OrbitYaw = WrapAngle(OrbitYaw - 1.57079f * FrameStep);
  const Vector3 d = Orbit(-OrbitPitch, 0, OrbitYaw);
  CameraDistance *= 0.75f * FrameStep + 1.0f;
  Place(v, v.fixedPoint, CameraDistance, d);
  v.heading = OrbitYaw;
  v.pitch = OrbitPitch;
  v.roll = 0;
}

void SetFixedPointView(float seconds, const float point[3]) {
  ViewRecord& v = ViewRecords[0];
  StopFlyBy();
  v.previousValid = 0;
  v.mode = ViewFixedPoint;
  ViewSubject = nullptr;
  std::memcpy(v.fixedPoint, point, sizeof v.fixedPoint);
  // The orbit starts from the angles of the view being left, so the direction does not jump.
  OrbitPitch = v.pitch;
  OrbitYaw = v.heading;
  OrbitFixedPoint();
  v.timer = seconds;
}

int FindWeaponCameraSubject(int ownOnly) {
  const uint32_t playerId = PlayerEntity ? PlayerEntity->id : 0;
  auto candidate = [&](SimEntity* e) {
    if (!IsWeaponStore(e)) return false;
    return !ownOnly || (ViewHooks.ownerId && playerId != 0 && ViewHooks.ownerId(e) == playerId);
  };
  SimEntity* found = nullptr;
  // When a weapon is already shown, repeated calls step to the next one. NextEntity continues from
  // the registry's own position, so the list is first walked up to the current subject. Passing
  // the end goes on at the start, and meeting the subject again, or 7000 steps, ends the search.
  if (ViewSubject && IsWeaponStore(ViewSubject)) {
    // From the object after the current subject, round the whole list.
    SimEntity* e = FirstEntity();
    while (e && e != ViewSubject) e = NextEntity();
    for (int steps = 0; e && steps < 7000; ++steps) {
      e = NextEntity();
      if (!e) e = FirstEntity();
      if (!e || e == ViewSubject) break;
      if (candidate(e)) {
        found = e;
        break;
      }
    }
  }
  // The second search starts from the first store and may find the present subject again when it
  // is the only match. If nothing matches, 0 is returned and the view stays as it was.
  if (!found)
    for (SimEntity* e = FirstStore(); e; e = NextStore())
      if (candidate(e)) {
        found = e;
        break;
      }
  if (!found) return 0;
  StopFlyBy();
  ViewSubject = found;
  ViewRecord& v = ViewRecords[0];
  v.previousValid = 0;
  v.mode = ViewWeapon;
  CameraPitchControl = 0;
  v.timer = 5.0f;
  CameraYawControl = (PlayerEntity ? PlayerEntity->yaw : 0) + 0.174532925f;
  CameraDistance = 2.0f * ViewModelScale();
  return 1;
}

void StartBailOut() {
  if (!PilotActive() || !PlayerEntity) return;
  float damage = 0, cockpit = 0;
  if (auto* a = dynamic_cast<AircraftEntity*>(PlayerEntity)) {
    damage = a->totalDamage;
    // The first cockpit component: the front of the canopy and the seat.
    cockpit = a->componentDamage[DamageCanopyFront];
  }
  // Damage raises the threshold that the random draw has to reach. With a total damage of 90 and a
  // canopy damage of 10 it is 25 + 10 = 35, so a draw of 20 fails and the view stays unchanged.
  if (RandomFloat(75.0f) < damage * 0.2777778f + cockpit) {
    if (ViewHooks.bailOutFailed) ViewHooks.bailOutFailed();
    return;
  }
  if (ViewHooks.bailOut) ViewHooks.bailOut();
  StopFlyBy();
  ViewRecord& v = ViewRecords[0];
  v.previousValid = 0;
  v.mode = ViewBailOut;
  CameraPitchControl = 0;
  v.timer = 10.0f;
  ViewSubject = PlayerOrFirst();
  LookAtTarget = false;
  TargetWindowOn = 0;
  CameraYawControl = PlayerEntity->yaw + 0.174532925f;
  CameraDistance = 2.0f * ViewModelScale();
}

void UpdateCamera() {
  // Done before the pause test, so GetCameraPosition answers for the main view even while time
  // stands still.
  ActiveViewIndex = 0;
  if (ViewHooks.paused ? ViewHooks.paused() : TimeFactor == 0.0f) return;
  ViewRecord& v = ViewRecords[0];
  // This branch also runs when nothing is locked. If the window shows the locked target it closes
  // along with the lock; if it shows something else it closes only when that is out of range too.
  // The lock is cleared last because the comparison still needs it.
  if (!InVisualRange(LockedTarget, PlayerEntity)) {
    auto close = [] {
      if (TargetWindowOn && ViewHooks.closeTargetWindow) ViewHooks.closeTargetWindow();
    };
    if (!LockedTarget || LockedTarget != TargetWindowSubject) {
      if (!InVisualRange(TargetWindowSubject, PlayerEntity)) close();
    } else {
      close();
    }
    LockedTarget = nullptr;
  }
  if (v.mode == ViewCockpit || v.mode == ViewForwardNoCockpit) {
    if (!PilotActive()) {
      // The cockpit is left when there is no active pilot, or when an aircraft with total damage
      // of 80 or more is less than 8 above the ground.
      SetTrackView();
    } else if (auto* a = dynamic_cast<AircraftEntity*>(PlayerEntity); a && a->totalDamage >= 80.0f &&
               PlayerEntity->position[1] < Ground(PlayerEntity->position) + 8.0f) {
      SetTrackView();
    }
  }
  std::memcpy(v.previousPosition, v.position, sizeof v.position);
  switch (v.mode) {
    case ViewChase:
    case ViewTrack: ChaseOrTrack(v); break;
    case ViewFrontPanel:
    case ViewLeftPanel:
    case ViewRightPanel:
    case ViewBackPanel: AtPlayer(v); break;
    case ViewCockpit:
    case ViewForwardNoCockpit:
      UpdateHeadLook();
      AtPlayer(v);
      break;
    case ViewFlyBy: FlyBy(v); break;
    case ViewFlyIn: FlyIn(v); break;
    case ViewWeapon: WeaponCamera(v); break;
    case ViewBailOut: BailOutView(v); break;
    case ViewFixedPoint:
      v.timer -= FrameStep;
      OrbitFixedPoint();
      if (v.timer < 0) SetTrackView();
      break;
    default: break;
  }
  // A velocity needs two positions from the same run of a view. After a mode change the first
  // frame gives zero, and dividing is also avoided when no time has passed.
  if (v.previousValid == 1 && FrameStep > 0) {
    for (int i = 0; i < 3; ++i) v.velocity[i] = (v.position[i] - v.previousPosition[i]) / FrameStep;
  } else {
    std::memset(v.velocity, 0, sizeof v.velocity);
  }
  v.previousValid = 1;
}
