// The held commands: the keyboard throttle and stick, the zoom holds and
// the virtual seat of the 3D cockpit with its limits.
#include <cmath>

#include "tests/scene/commands/commands_fixture.h"

using namespace commands_test;

namespace {

class HeldCommandsTest : public CommandsTest {};

TEST_F(HeldCommandsTest, TheHeldThrottleGoesFromIdleToFullInTwentyOneFrames) {
  MakePlayer();
  GetJoystickState().throttle = 256;
  Hold(CmdIncreaseThrottle);
  std::vector<int> seen;
  for (int frame = 0; frame < 23; ++frame) {
    HandleHeldFlightCommands();
    seen.push_back(GetJoystickState().throttle);
  }
  // Each frame takes 25.6 from the truncated value before: the fraction is
  // lost on every step, toward zero on both sides of it.
  const std::vector<int> expected = {230,  204,  178,  152,  126,  100,  74,   48,   22,   -3,   -28,  -53,
                                     -78,  -103, -128, -153, -178, -203, -228, -253, -256, -256, -256};
  EXPECT_EQ(seen, expected);
  Hold(CmdIncreaseThrottle, false);

  // With a throttle axis on the joystick the keys leave it alone.
  Joysticks.roleMask = RoleThrottle;
  Hold(CmdDecreaseThrottle);
  HandleHeldFlightCommands();
  EXPECT_EQ(GetJoystickState().throttle, -256);
  Joysticks.roleMask = 0;
  HandleHeldFlightCommands();
  EXPECT_EQ(GetJoystickState().throttle, -230);  // -230.4 toward zero
}

TEST_F(HeldCommandsTest, KeyboardStickTakesTheLaterOfTwoOppositeKeysAndNeedsAnActivePilot) {
  AircraftEntity* a = MakePlayer();
  for (int id : {CmdRudderLeft, CmdRudderRight, CmdRollRight, CmdRollLeft, CmdPullUp, CmdPushDown}) Hold(id);
  HandleHeldFlightCommands();
  const JoystickStateRecord& js = GetJoystickState();
  EXPECT_EQ(js.rudder, 256);
  EXPECT_EQ(js.x, -256);
  EXPECT_EQ(js.y, -256);

  struct Gate {
    const char* name;
    void (*set)(AircraftEntity*);
  } const gates[] = {
      {"paused", [](AircraftEntity*) { TimeFactor = 0; }},
      {"autopilot", [](AircraftEntity*) { AutopilotOn = 1; }},
      {"pilot gone", [](AircraftEntity* a) { PilotOfEntity(a)->pilotStatus = 0; }},
  };
  for (const Gate& g : gates) {
    GetJoystickState() = {};
    TimeFactor = 1;
    AutopilotOn = 0;
    PilotOfEntity(a)->pilotStatus = 3;
    g.set(a);
    HandleHeldFlightCommands();
    EXPECT_EQ(js.x, 0) << g.name;
    EXPECT_EQ(js.rudder, 0) << g.name;
  }
}

TEST_F(HeldCommandsTest, ZoomHoldsReachTheCameraInEveryState) {
  MakePlayer();
  TimeFactor = 0;
  AutopilotOn = 1;
  Hold(CmdZoomIn);
  HandleHeldFlightCommands();
  EXPECT_EQ(CameraZoomHeld, 1);
  Hold(CmdZoomIn, false);
  Hold(CmdZoomOut);
  HandleHeldFlightCommands();
  EXPECT_EQ(CameraZoomHeld, 2);
  Hold(CmdZoomOut, false);
  HandleHeldFlightCommands();
  EXPECT_EQ(CameraZoomHeld, 0);
}

TEST_F(HeldCommandsTest, TheSeatMovesOnlyInTheCockpitPerTypeAndWithinItsLimits) {
  Settings.P51SeatXOffset = Settings.P51SeatYOffset = Settings.P51SeatZOffset = 0;
  Settings.ME109SeatXOffset = 0.2f;
  MakePlayer(SubtypeP51);
  ViewRecords[0].mode = ViewChase;
  Hold(CmdShiftSeatForward);
  HandleHeldFlightCommands();
  MoveSeatLeft();
  EXPECT_FLOAT_EQ(Settings.P51SeatXOffset, 0.0f);
  EXPECT_FLOAT_EQ(Settings.P51SeatZOffset, 0.0f);
  EXPECT_TRUE(Log.sounds.empty());

  ViewRecords[0].mode = ViewCockpit;
  HandleHeldFlightCommands();
  HandleHeldFlightCommands();
  EXPECT_NEAR(Settings.P51SeatXOffset, 0.02f, 1e-6f);
  EXPECT_EQ(Log.sounds, (std::vector<int>{SoundKeypress, SoundKeypress}));
  Hold(CmdShiftSeatForward, false);
  Hold(CmdShiftSeatUp);
  Hold(CmdShiftSeatRight);
  HandleHeldFlightCommands();
  EXPECT_NEAR(Settings.P51SeatYOffset, 0.01f, 1e-6f);
  EXPECT_NEAR(Settings.P51SeatZOffset, 0.004f, 1e-6f);
  // Held long enough, each axis stops at its limit.
  for (int frame = 0; frame < 400; ++frame) HandleHeldFlightCommands();
  EXPECT_FLOAT_EQ(Settings.P51SeatYOffset, SeatLimitY);
  EXPECT_FLOAT_EQ(Settings.P51SeatZOffset, SeatLimitZ);
  Hold(CmdShiftSeatUp, false);
  Hold(CmdShiftSeatRight, false);

  // The BF109 has its own offsets; a reset clears only the flown type's.
  MakePlayer(SubtypeBF109);
  MoveSeatBack();
  EXPECT_NEAR(Settings.ME109SeatXOffset, 0.19f, 1e-6f);
  EXPECT_FLOAT_EQ(Settings.P51SeatYOffset, SeatLimitY);
  HeadYaw = 0.5f;
  ResetSeatOffsets();
  EXPECT_FLOAT_EQ(Settings.ME109SeatXOffset, 0.0f);
  EXPECT_FLOAT_EQ(HeadYaw, 0.0f);
  EXPECT_FLOAT_EQ(Settings.P51SeatYOffset, SeatLimitY);
  // Every type not listed sits in the P-51's seat.
  EXPECT_EQ(SeatOffsets(Make(SubtypeB17)), &Settings.P51SeatXOffset);

  // A settings file that holds offsets out of range or not a number.
  float seat[3] = {5.0f, -7.0f, std::nanf("")};
  ClampSeatOffsets(seat);
  EXPECT_FLOAT_EQ(seat[0], SeatLimitX);
  EXPECT_FLOAT_EQ(seat[1], -SeatLimitY);
  EXPECT_FLOAT_EQ(seat[2], 0.0f);
}

}  // namespace
