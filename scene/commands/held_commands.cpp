// The commands that act while their key is held, polled once a frame: the
// triggers, the keyboard stick, rudder and throttle, the virtual seat of
// the 3D cockpit and the camera zoom.
#include <algorithm>
#include <ctime>

#include "core/base/timer.h"
#include "core/input/joystick.h"
#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/text/settings.h"
#include "core/world/armament.h"
#include "flight/model/attitude.h"
#include "flight/weapons/weapon_services.h"
#include "scene/commands/command_helpers.h"
#include "scene/commands/flight_commands.h"
#include "scene/views/views.h"

static void MoveSeatDown();

static void MoveSeatUp();

using namespace commands;

namespace {

constexpr float SeatStep = 0.01f, SeatSideStep = 0.004f;
constexpr float ThrottleStep = 25.6f;
// The secondary trigger waits this long into the flight (simulated seconds).
constexpr float SecondaryTriggerDelay = 0.3f;

bool Held(int id) { return IsCommandHeld(id) != 0; }
bool InCockpit3D() { return ViewRecords[0].mode == ViewCockpit; }

// Moves one axis of the seat by `delta`, with the keypress sound.
void MoveSeat(int axis, float delta) {
  float* seat = SeatOffsets(PlayerEntity);
  if (!seat) return;
  Play(SoundKeypress);
  seat[axis] += delta;
  ClampSeatOffsets(seat);
}

void Triggers(Armament* arms) {
  if (Held(CmdFireMainGun)) {
    arms->DrawGunText();
    arms->gunTextUntil = WallSeconds() + 3;
    if (arms->gunMode)
      arms->TriggerAllGuns();
    else
      arms->TriggerPrimaryGuns();
    arms->FireGuns();
  }
  if (GameTime <= SecondaryTriggerDelay) return;
  if (!Held(CmdFireSecondaryWeapon)) {
    FlightCommands.secondaryLatch = 0;
    return;
  }
  // A gun group fires on every frame of the hold; rockets and bombs once
  // per press.
  if (arms->DrawWeaponText() == 1) {
    arms->weaponTextUntil = WallSeconds() + 3;
    arms->FireSelected();
  } else if (!FlightCommands.secondaryLatch) {
    FlightCommands.secondaryLatch = 1;
    arms->weaponTextUntil = WallSeconds() + 3;
    arms->FireSelected();
  }
}

void KeyboardStick() {
  JoystickStateRecord& js = GetJoystickState();
  // In this order: of two opposite keys held together the second wins.
  if (Held(CmdRudderLeft)) js.rudder = -256;
  if (Held(CmdRudderRight)) js.rudder = 256;
  if (Held(CmdRollRight)) js.x = 256;
  if (Held(CmdRollLeft)) js.x = -256;
  if (Held(CmdPullUp)) js.y = 256;
  if (Held(CmdPushDown)) js.y = -256;
  if (ThrottleAxisPresent()) return;
  // -256 is full power, +256 idle; one step a frame, truncated toward 0.
  if (Held(CmdIncreaseThrottle)) js.throttle = std::max(-256, static_cast<int>(js.throttle - ThrottleStep));
  if (Held(CmdDecreaseThrottle)) js.throttle = std::min(256, static_cast<int>(js.throttle + ThrottleStep));
}

}  // namespace

float* SeatOffsets(const SimEntity* aircraft) {
  if (!aircraft) return nullptr;
  switch (aircraft->Subtype()) {
    case SubtypeP38: return &Settings.P38SeatXOffset;
    case SubtypeP47: return &Settings.P47SeatXOffset;
    case SubtypeBF109: return &Settings.ME109SeatXOffset;
    case SubtypeME262: return &Settings.ME262SeatXOffset;
    case SubtypeFW190: return &Settings.FW190SeatXOffset;
    case SubtypeSPITFIRE: return &Settings.SpitfireSeatXOffset;
    default: return &Settings.P51SeatXOffset;
  }
}

void ClampSeatOffsets(float* seat) {
  const float limits[3] = {SeatLimitX, SeatLimitY, SeatLimitZ};
  for (int i = 0; i < 3; ++i) {
    // A value that is not a number (a damaged settings file) goes back to 0.
    if (!(seat[i] == seat[i])) seat[i] = 0;
    seat[i] = std::clamp(seat[i], -limits[i], limits[i]);
  }
}

void MoveSeatForward() {
  if (InCockpit3D()) MoveSeat(0, SeatStep);
}
void MoveSeatBack() {
  if (InCockpit3D()) MoveSeat(0, -SeatStep);
}
void MoveSeatUp() {
  if (InCockpit3D()) MoveSeat(1, SeatStep);
}
void MoveSeatDown() {
  if (InCockpit3D()) MoveSeat(1, -SeatStep);
}
void MoveSeatLeft() {
  if (InCockpit3D()) MoveSeat(2, -SeatSideStep);
}
void MoveSeatRight() {
  if (InCockpit3D()) MoveSeat(2, SeatSideStep);
}

void ResetSeatOffsets() {
  if (!InCockpit3D()) return;
  Play(SoundKeypress);
  HeadYaw = HeadPitch = 0;
  ResetAttitudeFromAngles(&HeadAttitude, 0, 0, 0);
  if (float* seat = SeatOffsets(PlayerEntity)) seat[0] = seat[1] = seat[2] = 0;
}

void HandleHeldFlightCommands() {
  if (ViewHooks.cinemaRunning && ViewHooks.cinemaRunning()) return;
  AircraftEntity* a = Player();
  if (a && PilotActive() && !AutopilotOn && TimeFactor != 0.0f) {
    if (a->armament) Triggers(a->armament);
    KeyboardStick();
  }
  if (InCockpit3D()) {
    if (Held(CmdShiftSeatUp)) MoveSeatUp();
    if (Held(CmdShiftSeatDown)) MoveSeatDown();
    if (Held(CmdShiftSeatForward)) MoveSeatForward();
    if (Held(CmdShiftSeatBack)) MoveSeatBack();
    if (Held(CmdShiftSeatLeft)) MoveSeatLeft();
    if (Held(CmdShiftSeatRight)) MoveSeatRight();
  }
  // The zoom holds work paused and on autopilot too; the camera update of
  // the outside views turns them into the camera distance at the rate of
  // real time, within its limits.
  CameraZoomHeld = (Held(CmdZoomIn) ? 1 : 0) | (Held(CmdZoomOut) ? 2 : 0);
}
