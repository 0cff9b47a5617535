// The head look of the cockpit views: panning, the padlock on the locked
// target, the over-the-shoulder and panel glances, and the keypad snap views.
#include <algorithm>
#include <cmath>

#include "core/base/timer.h"
#include "core/input/keyboard.h"
#include "core/input/mouse.h"
#include "core/text/settings.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "platform/input/key_codes.h"
#include "scene/views/views.h"

// The yaw and pitch limits of the head, applied in place (wrapped angles).
static int ClampHeadPitch(float* pitch);

static int ClampHeadYaw(float* yaw);

// Pitch of the over-the-shoulder glance by aircraft subtype.
static float GlancePitch(int32_t subtype);

// Radians. HeadAttitude holds the same direction as a quaternion, so code that changes these
// angles must also call SetHead, or the next rotation starts from the old direction.
float HeadYaw = 0, HeadPitch = 0;
AttitudeRecord HeadAttitude = {{0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
bool Padlock = false;
AttitudeRecord PanelGlanceAttitude = {{0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};

namespace {

// About 160 degrees to either side, 87 up and 54 down.
constexpr float kYawLimit = 2.8f, kPitchUp = 1.51f, kPitchDown = 0.95f;

// setUp marks start and end as captured; progress runs from 0 to 1 between them, and angle sets
// how fast.
struct Glance {
  int32_t setUp;
  Quaternion start, end;
  float angle, progress;
};
Glance TheGlance = {};

// The masks are rebuilt on each call. active means a snap view was applied and is still to be
// undone, held that its key is down now, and savedPadlock that the padlock must come back
// afterwards.
struct SnapState {
  int32_t directionMask, verticalMask;
  int32_t active, held;
  int32_t savedPadlock;
};
SnapState Snap = {};

struct SnapRow {
  int32_t mask;
  float yaw;
};
// The masks are sums of the keypad bits in HandleSnapViewKeys. Two neighbouring keys give the
// direction between them: 384 is Numpad8 (128) plus Numpad9 (256), 22.5 degrees, halfway between 0
// and 45.
constexpr SnapRow SnapViewTable[] = {
    {128, 0.0f},    {384, 0.392f},   {256, 0.7854f},   {288, 1.178f},   {32, 1.57079f},  {36, 1.963f},
    {4, 2.35619f},  {6, 2.743f},     {2, 3.14158f},    {3, -2.743f},    {1, -2.35619f},  {9, -1.963f},
    {8, -1.57079f}, {72, -1.178f},   {64, -0.7854f},   {192, -0.392f},
};

Quaternion AsQuaternion(const float q[4]) { return Quaternion{q[0], q[1], q[2], q[3]}; }

void SetHead(float yaw, float pitch) { ResetAttitudeFromAngles(&HeadAttitude, yaw, pitch, 0); }

// The hat counts as held without Shift; the keyboard arrow needs it.
int HeldWithShift(int code) {
  if (ViewHooks.hatArrow && ViewHooks.hatArrow() == code) return 1;
  return (KeyModifiers & ModShift) && KeyDown(code);
}

// Yaw is measured from +z towards +x, so (1, 0, 1) gives 45 degrees. A zero vector gives pitch 0
// and yaw pi, which the padlock treats as out of range.
float PlayerYawToward(const float v[3], float* pitch) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  *pitch = (v[1] == 0 || len == 0) ? 0.0f : std::asin(v[1] / len);
  if (v[0] == 0) return v[2] <= 0 ? kPi : 0.0f;
  if (v[2] == 0) return v[0] > 0 ? kHalfPi : -kHalfPi;
  return std::atan2(v[0], v[2]);
}

void StartGlance(const Quaternion& end) {
  // Keeps a glance under way from restarting: without this, a held key would capture the moved
  // head on each frame and put progress back to 0.
  if (TheGlance.setUp) return;
  TheGlance.start = AsQuaternion(HeadAttitude.q);
  TheGlance.end = end;
  TheGlance.angle = QuaternionAngle(TheGlance.start, TheGlance.end);
  TheGlance.progress = 0;
  TheGlance.setUp = 1;
}

}  // namespace

// Rebuilding the record from yaw and pitch alone drops the roll, so repeated turns do not tilt the
// head.
void RotateHeadAttitude(float a, float b, float c, float* yaw, float* pitch) {
  float roll;
  RotateAttitudeRecord(&HeadAttitude, a, b, c, yaw, pitch, &roll);
  SetHead(*yaw, *pitch);
}

int ClampHeadYaw(float* yaw) {
  if (*yaw > kYawLimit && *yaw < kPi) *yaw = kYawLimit;
  else if (*yaw > kPi && *yaw < kTwoPi - kYawLimit) *yaw = kTwoPi - kYawLimit;
  else return 0;
  return 1;
}

int ClampHeadPitch(float* pitch) {
  if (*pitch > kPitchUp && *pitch < kPi) *pitch = kPitchUp;
  else if (*pitch > kPi && *pitch < kTwoPi - kPitchDown) *pitch = kTwoPi - kPitchDown;
  else return 0;
  return 1;
}

// Only an exact mask matches. Opposite keys such as 128 + 2, or no direction key at all, return
// yaw 0 with matched 0. matched may be null.
float SnapViewYaw(int32_t mask, int* matched) {
  for (const SnapRow& row : SnapViewTable)
    if (row.mask == mask) {
      if (matched) *matched = 1;
      return row.yaw;
    }
  if (matched) *matched = 0;
  return 0.0f;
}

float GlancePitch(int32_t subtype) {
  switch (subtype) {
    case 0x1000: case 0x1001: case 0x1002: case 0x1003: case 0x1005: case 0x100C: return 0.47f;
    case 0x1004: return 0.27f;
    default: return 0.0f;
  }
}

void ResetHeadLookState() {
  TheGlance = {};
  Snap = {};
}

void UpdateHeadLook() {
  float mx = 0, my = 0;
  if (Settings.ActiveMouse) {
    // 360 mouse counts make one radian, so 36 counts turn the head by 0.1. The cap of 0.2 keeps a
    // sudden jerk from swinging the view.
    mx = std::clamp(float(Mouse.moveX) / 360.0f, -0.2f, 0.2f);
    my = std::clamp(float(Mouse.moveY) / 360.0f, -0.2f, 0.2f);
  }
  float yaw = HeadYaw, pitch = HeadPitch;
  // The attitude is rebuilt only when the limit changed the angle; otherwise RotateHeadAttitude
  // has already stored it.
  auto limitYaw = [&] {
    yaw = WrapAngle(yaw);
    if (ClampHeadYaw(&yaw)) SetHead(yaw, pitch);
  };
  auto limitPitch = [&] {
    pitch = WrapAngle(pitch);
    if (ClampHeadPitch(&pitch)) SetHead(yaw, pitch);
  };
  int glancing = 0;
  // Mouse movement to the left comes through here too, as a negative mx. A moving mouse replaces
  // the arrow key's rate of one radian per second.
  if (!Padlock && (HeldWithShift(KeyCode::Right) || mx != 0)) {
    RotateHeadAttitude(0, 0, mx != 0 ? mx : FrameTime, &yaw, &pitch);
    limitYaw();
  }
  if (HeldWithShift(KeyCode::Left) && !Padlock) {
    RotateHeadAttitude(0, 0, -FrameTime, &yaw, &pitch);
    limitYaw();
  }
  if (!(KeyModifiers & ModAlt) && (HeldWithShift(KeyCode::Up) || my != 0)) {
    if (!Padlock) {
      RotateHeadAttitude(0, my != 0 ? -my : FrameTime, 0, &yaw, &pitch);
      limitPitch();
    } else {
      glancing = 1;
      float e[3];
      QuaternionToEuler(e, AsQuaternion(HeadAttitude.q));
      AttitudeRecord end;
      const int32_t type = PlayerEntity ? PlayerEntity->Subtype() : 0;
      ResetAttitudeFromAngles(&end, e[0] <= 0 ? -kYawLimit : kYawLimit, GlancePitch(type), 0);
      StartGlance(AsQuaternion(end.q));
    }
  }
  if (!HeldWithShift(KeyCode::Down)) {
    TheGlance.setUp = 0;
  } else if (!Padlock) {
    RotateHeadAttitude(0, -FrameTime, 0, &yaw, &pitch);
    limitPitch();
  } else {
    // Suspends the tracking of the target below, which would otherwise overwrite the glance.
    glancing = 1;
    StartGlance(AsQuaternion(PanelGlanceAttitude.q));
  }
  if (Padlock && LockedTarget && PlayerEntity && !glancing) {
    const float w[3] = {LockedTarget->position[0] - PlayerEntity->position[0],
                        LockedTarget->position[1] - PlayerEntity->position[1],
                        LockedTarget->position[2] - PlayerEntity->position[2]};
    Vector3 v;
    // Turns the world offset to the target into the player's own axes, so the angles are relative
    // to the aircraft's nose.
    RotateIntoFrame(Attitude{PlayerEntity->yaw, PlayerEntity->pitch, PlayerEntity->roll}, Vector3{w[0], w[1], w[2]},
                    &v);
    const float local[3] = {v.x, v.y, v.z};
    yaw = WrapAngle(PlayerYawToward(local, &pitch));
    pitch = WrapAngle(pitch);
    if (pitch > kPitchUp && pitch < 1.71f) pitch = kPitchUp;
    if (yaw > kYawLimit && yaw < kPi) yaw = kYawLimit;
    else if (yaw > kPi && yaw < kTwoPi - kYawLimit) yaw = kTwoPi - kYawLimit;
    // Straight behind (pi) is outside the limits too, though no clip applies.
    const bool pitchOut = pitch > kPitchUp && pitch < kTwoPi - kPitchDown;
    const bool yawOut = yaw > kYawLimit && yaw < kTwoPi - kYawLimit;
    // A target too far below makes the head look straight ahead instead of stopping at the limit.
    // One 60 degrees down has a wrapped pitch of 5.24, under the bound of 5.33, so both angles
    // become 0.
    if (pitchOut || yawOut) yaw = pitch = 0;
    SetHead(yaw, pitch);
  }
  if (Padlock && LockedTarget && glancing && TheGlance.setUp) {
    // Dividing by the angle keeps the turning speed constant: an angle of 3 takes two seconds. A
    // zero angle finishes at once and avoids the division.
    TheGlance.progress =
        TheGlance.angle == 0 ? 1.0f : std::fmin(1.0f, TheGlance.progress + 1.5f * FrameStep / TheGlance.angle);
    Quaternion q, end = TheGlance.end;
    QuaternionSlerp(&q, TheGlance.start, &end, TheGlance.progress);
    float e[3];
    QuaternionToEuler(e, q);
    yaw = e[0];
    pitch = e[1];
    SetHead(yaw, pitch);
  }
  HeadPitch = WrapAngle(pitch);
  HeadYaw = WrapAngle(yaw);
}

void HandleSnapViewKeys() {
  // Cleared before the early returns, so no key state survives from an earlier call.
  Snap.directionMask = Snap.verticalMask = 0;
  if ((ViewHooks.cinemaRunning && ViewHooks.cinemaRunning()) || (ViewHooks.editMode && ViewHooks.editMode())) return;
  if (ViewHooks.pilotActive ? !ViewHooks.pilotActive() : !PlayerEntity) return;
  if (!(KeyModifiers & (ModShift | ModCtrl | ModAlt))) {
    static constexpr struct {
      int key;
      int32_t bit;
    } keys[] = {{KeyCode::Numpad1, 1},  {KeyCode::Numpad2, 2},   {KeyCode::Numpad3, 4},  {KeyCode::Numpad4, 8},
                {KeyCode::Numpad6, 32}, {KeyCode::Numpad7, 64},  {KeyCode::Numpad8, 128}, {KeyCode::Numpad9, 256}};
    for (const auto& k : keys)
      if (KeyDown(k.key)) Snap.directionMask |= k.bit;
    if (KeyDown(KeyCode::Numpad5)) Snap.verticalMask |= 16;
    if (KeyDown(KeyCode::Numpad0)) Snap.verticalMask |= 512;
  }
  const int32_t type = PlayerEntity ? PlayerEntity->Subtype() : 0;
  if (Snap.directionMask || Snap.verticalMask) {
    // Must come before the mode and ViewSubject change, since it tests the old mode and passes the
    // old subject.
    if (ViewRecords[0].mode == ViewFlyBy && ViewHooks.stopFlyBySound) ViewHooks.stopFlyBySound(ViewSubject);
    ViewRecords[0].previousValid = 0;
    ViewRecords[0].mode = ViewCockpit;
    ViewSubject = PlayerEntity;
    if (ViewHooks.statusLine) ViewHooks.statusLine(" ");
    int matched = 0;
    // With only Numpad5 or Numpad0 held nothing matches and the yaw is 0, straight ahead.
    HeadYaw = SnapViewYaw(Snap.directionMask, &matched);
    if (matched) Snap.active = 1;
    HeadPitch = 0;
    if (Snap.verticalMask & 16) {
      // Numpad5 looks up 45 degrees with a direction key and about 85 degrees alone. It wins over
      // Numpad0, which looks down.
      HeadPitch = Snap.directionMask ? 0.7854f : 1.48f;
      Snap.active = 1;
    } else if (Snap.verticalMask & 512) {
      HeadPitch = -0.345576f * (type == 0x1001 ? 0.57f : type == 0x1003 ? 0.8f : 1.0f);
      Snap.active = 1;
    } else if (Snap.directionMask == 2) {
      HeadPitch = type == 0x1001 ? 0.0f : 0.5236f;
      Snap.active = 1;
    }
    SetHead(HeadYaw, HeadPitch);
    Snap.held = 1;
    if (Padlock) {
      // Saved only while the padlock is on. Later frames of the same key press find it off and
      // must not overwrite the saved state.
      Snap.savedPadlock = 1;
      Padlock = false;
    }
  } else {
    Snap.held = 0;
  }
  // Runs once after the keys are released. With sticky keys the snap view stays and active remains
  // set, so switching the setting off later still restores the padlock.
  if (Snap.active && !Snap.held && !Settings.UseStickyViewKeys) {
    SetCockpitViewMode();
    SetHead(HeadYaw, HeadPitch);
    Padlock = Snap.savedPadlock != 0;
    Snap.savedPadlock = 0;
    Snap.active = 0;
  }
}
