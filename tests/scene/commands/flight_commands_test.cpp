// The key-event handlers: which commands act while paused, with the pilot
// gone, on autopilot and with a throttle axis; the take-over of another
// aircraft of the flight; the dialogs that pause the flight.
#include <ctime>
#include <functional>

#include "audio/ambient_sound.h"
#include "core/base/timer.h"
#include "flight/weapons/weapon_services.h"
#include "scene/text/text_layer.h"

#include "tests/scene/commands/commands_fixture.h"

using namespace commands_test;

namespace {

// Each command with the change it makes when it acts.
struct GatedCommand {
  const char* name;
  int id;
  int step;  // its place in the handler's order
  std::function<bool(AircraftEntity*)> acted;
};

class FlightCommandsTest : public CommandsTest {};

TEST_F(FlightCommandsTest, TheGatesStopTheLaterCommandsInOrder) {
  const GatedCommand commands[] = {
      {"Difficulty", CmdDifficulty, 9, [](AircraftEntity*) { return Settings.FlightModelLevel == 4; }},
      {"BugOut", CmdBugOut, 13, [](AircraftEntity*) { return Log.orders == std::vector<int>{5}; }},
      {"AutoPilotToggle", CmdAutoPilotToggle, 27, [](AircraftEntity*) { return AutopilotOn != 0; }},
      {"GearToggle", CmdGearToggle, 28, [](AircraftEntity* a) { return a->gearLever == 1; }},
      {"FlapExtend", CmdFlapExtend, 32, [](AircraftEntity* a) { return a->flapSetting == 7; }},
      {"FullThrottle", CmdFullThrottle, 38, [](AircraftEntity*) { return GetJoystickState().throttle == -256; }},
  };
  // The state and the last step that still acts in it.
  struct Gate {
    const char* name;
    std::function<void(CommandsTest*, AircraftEntity*)> set;
    int lastStep;
  } const gates[] = {
      {"running", [](CommandsTest*, AircraftEntity*) {}, 38},
      {"paused", [](CommandsTest*, AircraftEntity*) { TimeFactor = 0; }, 9},
      {"pilot dead", [](CommandsTest*, AircraftEntity* a) { PilotOfEntity(a)->pilotStatus = 2; }, 10},
      {"bailed out", [](CommandsTest*, AircraftEntity* a) { PilotOfEntity(a)->pilotStatus = 0; }, 10},
      {"autopilot", [](CommandsTest*, AircraftEntity*) { AutopilotOn = 1; }, 27},
      {"throttle axis", [](CommandsTest*, AircraftEntity*) { Joysticks.roleMask = RoleThrottle; }, 37},
  };
  for (const Gate& gate : gates) {
    for (const GatedCommand& c : commands) {
      TearDown();
      SetUp();
      AircraftEntity* a = MakePlayer();
      a->speed = 100;
      gate.set(this, a);
      const bool autopilotBefore = AutopilotOn != 0;
      Press(c.id);
      bool acted = c.acted(a);
      // The autopilot command itself flips the flag off when it was on.
      if (c.id == CmdAutoPilotToggle && autopilotBefore) acted = AutopilotOn == 0;
      EXPECT_EQ(acted, c.step <= gate.lastStep) << gate.name << ": " << c.name;
    }
  }
}

TEST_F(FlightCommandsTest, AHeldKeyFiresOnceUntilItIsReleased) {
  AircraftEntity* a = MakePlayer();
  const Keystroke& k = KeyBindings[CmdGearToggle].keys[0];
  Hold(CmdGearToggle);
  HandleCommandKey(k.key, k.shift, k.ctrl, k.alt);
  HandleCommandKey(k.key, k.shift, k.ctrl, k.alt);  // the key repeats
  EXPECT_EQ(a->gearLever, 1);
  HandleCommandKey(0, k.shift, k.ctrl, k.alt);  // released elsewhere: still down
  HandleCommandKey(k.key, k.shift, k.ctrl, k.alt);
  EXPECT_EQ(a->gearLever, 1);
  Hold(CmdGearToggle, false);
  HandleCommandKey(0, k.shift, k.ctrl, k.alt);
  HandleCommandKey(k.key, k.shift, k.ctrl, k.alt);
  EXPECT_EQ(a->gearLever, 0);
}

TEST_F(FlightCommandsTest, GunAndWeaponSwitchesNeedTheOwnViewAndNetworkPlayRefusesTheSystemCommands) {
  AircraftEntity* a = MakePlayer();
  Armament arms{a, 1, nullptr};
  a->armament = &arms;
  AircraftEntity* other = Make(SubtypeP51);
  ViewSubject = other;
  Press(CmdSwitchGuns);
  EXPECT_EQ(arms.gunMode, 3);
  EXPECT_EQ(arms.gunTextUntil, 0);
  ViewSubject = a;
  Press(CmdSwitchGuns);
  EXPECT_GT(arms.gunTextUntil, 0);
  a->armament = nullptr;

  NetworkGame = 1;
  Press(CmdStopTime);
  Press(CmdDifficulty);
  Press(CmdInFlightMenu);
  EXPECT_FLOAT_EQ(TimeFactor, 1.0f);
  EXPECT_EQ(Settings.FlightModelLevel, 3);
  TimeFactor = 4;
  Press(CmdTimeCompressionFast);  // forced back to 1
  EXPECT_FLOAT_EQ(TimeFactor, 1.0f);
  Press(CmdQuitFlight);  // ends at once in network play
  EXPECT_EQ(Log.calls, std::vector<std::string>{"leaveFlight"});
  EXPECT_EQ(FlightCommands.exitDialogOpen, 0);
}

// The ammunition lines show while their timers run, on the wall clock.
TEST_F(FlightCommandsTest, AmmunitionLinesShowUntilTheirTimersRunOut) {
  static std::vector<std::string> printed;
  static time_t now;
  printed.clear();
  now = 1000;
  WeaponHooks.printAt = [](const char* text, int, int) { printed.emplace_back(text); };
  WeaponHooks.wallClock = [] { return now; };
  WeaponHooks.screenWidth = [] { return 800; };
  WeaponHooks.screenHeight = [] { return 600; };
  AircraftEntity* a = MakePlayer();
  Armament arms{a, 29, nullptr};
  arms.ammoGroup[0] = 1840;
  a->armament = &arms;
  DrawPlayerAmmoTexts();
  EXPECT_TRUE(printed.empty());
  Press(CmdSwitchGuns);  // one group: its line for 3 s
  EXPECT_EQ(arms.gunTextUntil, 1003);
  DrawPlayerAmmoTexts();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_NE(printed[0].find("1840"), std::string::npos) << printed[0];
  now = 1004;
  DrawPlayerAmmoTexts();
  EXPECT_EQ(arms.gunTextUntil, 0);
  printed.clear();
  DrawPlayerAmmoTexts();
  EXPECT_TRUE(printed.empty());
  a->armament = nullptr;
  WeaponHooks = {};
}

TEST_F(FlightCommandsTest, QuitFlightPausesForTheDialogAndEndsPausedWhenAlreadyPaused) {
  MakePlayer();
  Press(CmdQuitFlight);
  EXPECT_EQ(FlightCommands.exitDialogOpen, 1);
  EXPECT_FLOAT_EQ(TimeFactor, 0.0f);
  EXPECT_EQ(StatusLine(), "Simulation Paused");
  Press(CmdQuitFlight);  // the dialog is open: nothing more
  EXPECT_EQ(Log.calls, std::vector<std::string>{"openExitConfirm"});
  AnswerExitConfirm(0);  // NO: the flight resumes
  EXPECT_EQ(FlightCommands.exitDialogOpen, 0);
  EXPECT_FLOAT_EQ(TimeFactor, 1.0f);

  TimeFactor = 2;
  Press(CmdStopTime);
  Press(CmdQuitFlight);
  EXPECT_FLOAT_EQ(TimeFactor, 0.0f);
  EXPECT_EQ(StatusLine(), "Simulation Paused");
  EXPECT_FLOAT_EQ(FlightCommands.savedTimeFactor, 2.0f);
  AnswerExitConfirm(1);  // YES
  EXPECT_EQ(Log.calls.back(), "leaveFlight");
}

TEST_F(FlightCommandsTest, EditModeNeedsCtrlAltYOutsideNetworkPlayAndStartsOnce) {
  static int windows;
  windows = 0;
  FlightCommandHooks.openEditModeWindow = [] { ++windows; };
  AircraftEntity* a = MakePlayer();
  KeyState[0x1D] = KeyState[0x38] = 0x80;  // Ctrl and Alt
  NetworkGame = 1;
  HandleMiscCommand(0x15, 0, 1, 1);
  EXPECT_EQ(FlightCommands.editMode, 0);
  NetworkGame = 0;
  HandleMiscCommand(0x15, 0, 1, 1);
  EXPECT_EQ(FlightCommands.editMode, 1);
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(FlightCommands.editModeSubject, a);
  EXPECT_FLOAT_EQ(TimeFactor, 0.0f);
  HandleMiscCommand(0x15, 0, 1, 1);  // already on
  EXPECT_EQ(windows, 1);
  EXPECT_FLOAT_EQ(TimeFactor, 0.0f);
}

TEST_F(FlightCommandsTest, TakeOverPicksOnlyAFlyableFighterOfTheFlight) {
  static const int32_t Bombers[] = {SubtypeB17, SubtypeB24};
  FlightCommandHooks.isBomberType = [](int32_t s) {
    for (int32_t b : Bombers)
      if (s == b) return 1;
    return 0;
  };
  static int cockpits;
  cockpits = 0;
  FlightCommandHooks.loadCockpitModels = [] { ++cockpits; };
  SimEntity* flight = MakeFlight();
  SimEntity* otherFlight = MakeFlight();
  AircraftEntity* player = MakePlayer();
  player->owningGroup = flight;
  // Every kind the take-over must pass over, then the one it takes.
  Make(SubtypeB17, 1, flight);
  Make(SubtypeV1, 1, flight);
  Make(SubtypeP51, 1, flight)->totalDamage = 100;
  Make(SubtypeP51, 1, otherFlight);
  Make(SubtypeP51, 2, flight);
  AircraftEntity* wingman = Make(SubtypeP47, 1, flight);

  Press(CmdDebugPlane);
  EXPECT_EQ(PlayerEntity, wingman);
  EXPECT_EQ(ViewSubject, wingman);
  EXPECT_TRUE(wingman->flags & EntityFlagPlayer);
  EXPECT_FALSE(player->flags & EntityFlagPlayer);
  EXPECT_EQ(AutopilotOn, 1);
  EXPECT_EQ(FlightCommands.hotSeatCount, 1);
  EXPECT_EQ(cockpits, 1);
  EXPECT_EQ(Messages().back(), "Switching Control To New User Plane\n");
  // The pilot brain flies it: the system commands stay inert until the
  // autopilot is switched off.
  Press(CmdGearToggle);
  EXPECT_EQ(wingman->gearLever, 0);
  Press(CmdAutoPilotToggle);
  Press(CmdGearToggle);
  EXPECT_EQ(wingman->gearLever, 1);

  // Back to the first one, which wraps round the list.
  Press(CmdDebugPlane);
  EXPECT_EQ(PlayerEntity, player);
  // With the first one wrecked too, nobody is left.
  wingman->totalDamage = 100;
  Press(CmdDebugPlane);
  EXPECT_EQ(PlayerEntity, player);
  EXPECT_EQ(Messages().back(), "No Valid Aircraft Available For Takeover\n");
  NetworkGame = 1;
  wingman->totalDamage = 0;
  Press(CmdDebugPlane);
  EXPECT_EQ(PlayerEntity, player);
  EXPECT_EQ(Messages().back(), "Function Not Available in Multi-Player\n");
}

// The handlers as the flight installs them: a take-over makes the sounds
// follow the new aircraft at once, the recall key brings the last messages
// back through the screen commands, and the pool command lists the pools.
TEST_F(FlightCommandsTest, TheInstalledHandlersRescanTheSoundsRecallMessagesAndReportThePools) {
  InstallFlightCommands();
  SimEntity* flight = MakeFlight();
  AircraftEntity* player = MakePlayer();
  player->owningGroup = flight;
  AircraftEntity* wingman = Make(SubtypeP51, 1, flight);
  AmbientScan.rescanRequested = 0;
  Press(CmdDebugPlane);
  ASSERT_EQ(PlayerEntity, wingman);
  EXPECT_EQ(AmbientScan.rescanRequested, 1);

  // The take-over's line has run out; the recall shows it again.
  ASSERT_GT(GameTextLayer->logNext, 0);
  TextLogLine& line = GameTextLayer->log[GameTextLayer->logNext - 1];
  RealTime = 100.0f;
  line.expiry = 50.0f;
  Press(CmdRecallMessages);
  EXPECT_FLOAT_EQ(line.expiry, RealTime + GameTextLayer->messageSeconds);

  ::testing::internal::CaptureStderr();
  Press(123);
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("Pool MemPoolVRNGeneral: "), std::string::npos) << report;
  EXPECT_NE(report.find(" pools: "), std::string::npos) << report;
  AmbientScan.rescanRequested = 0;
  RealTime = 0;
}

}  // namespace
