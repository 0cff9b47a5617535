// The sample aircraft of the game folder under the commands: the P-51 flown
// from the runway by a script of key presses through the key map, the input
// dispatch and the flight frame (throttle up, take off, gear up, a turn, a
// burst of fire, pause and resume, time compression, the views cycle, with
// the state checked after each step), and the secondary trigger on real load-outs.
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "core/input/input_update.h"
#include "core/input/joystick.h"
#include "core/input/key_commands.h"
#include "core/input/key_map.h"
#include "core/input/keyboard.h"
#include "core/world/armament.h"
#include "flight/weapons/weapon_services.h"
#include "platform/input/key_codes.h"
#include "flight/weapons/armament_build.h"
#include "tests/flight/ground/ground_fixture.h"
#include "tests/support/input_script.h"
#include "scene/commands/flight_commands.h"
#include "scene/text/text_layer.h"
#include "scene/views.h"

namespace {

using ground_test::GroundTest;

constexpr float Step = 0.05f;
void FixedStep() {
  FrameTime = Step;
  FrameStep = FrameTime * TimeFactor;
  GameTime += FrameStep;
}

class ScriptedFlight : public GroundTest {
 protected:
  void SetUp() override {
    GroundTest::SetUp();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    ASSERT_EQ(CreateKeyboardDevice(), 1);
    SetDefaultKeyBindings();
    InstallWeaponServices();
    std::memset(&layer_, 0, sizeof layer_);
    layer_.log = log_;
    layer_.logLength = 16;
    GameTextLayer = &layer_;
    ClearStatusTexts();
    FlightCommandHooks = {};
    InstallFlightCommands();
    ResetFlightCommands();
    TheInputServices.currentMode = [] { return static_cast<int>(ModeFlight); };
    FlightFrameSlots = {};
    FlightFrameSlots.measure = FixedStep;
    GroundHooks.insideAnyAirfield = [](const float*) { return 1; };  // the runway
    GetJoystickState() = {};
    Joysticks.presentMask = 0;
    Joysticks.roleMask = 0;
    AssistedControlsOn = 0;
    AutopilotOn = 0;
    TimeFactor = 1;
    GameTime = 0;
    AppActive = 1;
    ViewRecords[0].mode = ViewCockpit;
    Cockpit3DOn = 1;
  }
  void TearDown() override {
    TheInputServices = {};
    FlightFrameSlots = {};
    FlightCommandHooks = {};
    WeaponHooks = {};
    GameTextLayer = nullptr;
    ClearStatusTexts();
    GetJoystickState() = {};
    PlayerEntity = nullptr;
    ViewSubject = nullptr;
    TimeFactor = 1;
    ReleaseKeyboardDevice();
    SDL_Quit();
    GroundTest::TearDown();
  }

  TextLayer layer_;
  TextLogLine log_[16];
};

// What the checks read of the flight at a frame.
struct Snapshot {
  float position[3];
  float speed, roll, yaw;
  int wheels, airborne, lever, view;
  int throttle;
  float timeFactor, ammo;
  std::string statusLine;
};

TEST_F(ScriptedFlight, TheSampleP51FromTheRunwayThroughTheKeyMap) {
  AircraftEntity* a = Make("P51");
  a->flags |= EntityFlagPlayer;
  PlayerEntity = ViewSubject = a;
  a->armament = BuildArmament(29, a->Subtype(), a);
  ASSERT_NE(a->armament, nullptr);
  a->armament->SumAmmo();
  StandOnWheels(a);
  const float ground = a->position[1];
  GetJoystickState().throttle = 256;  // idle

  InputScript script;
  std::string error;
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  ASSERT_TRUE(script.LoadFile(std::string(root ? root : "tests/data") + "/commands/p51_runway_flight.txt", &error))
      << error;
  std::map<long, Snapshot> at;
  for (long frame = 0; frame <= 1310; ++frame) {
    script.Apply(frame, frame * Step);
    UpdateInput();
    FlightFrame();
    const Armament& arms = *a->armament;
    at[frame] = {{a->position[0], a->position[1], a->position[2]},
                 a->speed, a->roll, a->yaw,
                 a->motionModel == MotionOnWheels, a->motionModel == MotionAirborne, a->gearLever, ViewRecords[0].mode,
                 GetJoystickState().throttle, TimeFactor,
                 arms.ammoGroup[0] + arms.ammoGroup[1] + arms.ammoGroup[2], layer_.statusLine};
  }
  ASSERT_TRUE(script.Done());
  auto moved = [&](long from, long to) {
    const float* p = at[from].position;
    const float* q = at[to].position;
    return std::sqrt((q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]));
  };

  // Throttle up: idle to full power in 21 frames, rolling on the wheels.
  EXPECT_EQ(at[0].throttle, 230);
  EXPECT_EQ(at[19].throttle, -253);
  EXPECT_EQ(at[20].throttle, -256);
  EXPECT_EQ(at[200].throttle, -256);  // the keyboard throttle stays where it was left
  EXPECT_TRUE(at[200].wheels);
  EXPECT_GT(at[200].speed, 20.0f);

  // Take off: off the wheels, climbing, gear still down.
  EXPECT_TRUE(at[760].airborne);
  EXPECT_GT(at[760].position[1] - ground, 30.0f);
  EXPECT_EQ(at[760].lever, 1);

  // Gear up: the lever moves on the press, with its status text.
  EXPECT_EQ(at[779].lever, 1);
  EXPECT_EQ(at[780].lever, 0);
  EXPECT_EQ(at[1300].lever, 0);

  // The turn: banked right and turning while the key is held and after,
  // wings level again after the left roll, still climbing away.
  // Wings within 3 degrees of level before the turn (the propeller's torque
  // leans the climbing fighter a little), then banked at least 7 degrees.
  EXPECT_NEAR(at[999].roll, 0.0f, 0.05f);
  EXPECT_GT(at[1020].roll, 0.12f);
  EXPECT_GT(at[1080].yaw - at[1000].yaw, 0.1f);
  // The left roll, held for a fixed time, takes some 7 degrees off the
  // right bank the pull in the turn left (about 16 degrees); the climbing
  // fighter's torque then leans it right again a little, so it stays within
  // about 14 degrees of level.
  EXPECT_LT(at[1120].roll, at[1100].roll - 0.08f);
  EXPECT_LT(std::fabs(at[1140].roll), 0.25f);
  EXPECT_TRUE(at[1140].airborne);
  EXPECT_GT(at[1140].position[1] - ground, 100.0f);

  // The burst: ammunition goes while the trigger is held, and only then.
  EXPECT_FLOAT_EQ(at[1149].ammo, at[0].ammo);
  EXPECT_LT(at[1160].ammo, at[1149].ammo);
  EXPECT_FLOAT_EQ(at[1190].ammo, at[1160].ammo);

  // Pause and resume: nothing moves while paused, and the flight goes on at
  // the same factor.
  EXPECT_FLOAT_EQ(at[1200].timeFactor, 0.0f);
  EXPECT_EQ(at[1200].statusLine, "Simulation Paused");
  EXPECT_FLOAT_EQ(moved(1200, 1239), 0.0f);
  EXPECT_FLOAT_EQ(at[1240].timeFactor, 1.0f);
  EXPECT_GT(moved(1240, 1250), 0.0f);

  // Time compression: twice the distance a frame at 2X; 4X, 8X, then 1X.
  EXPECT_FLOAT_EQ(at[1260].timeFactor, 2.0f);
  EXPECT_EQ(at[1260].statusLine, "Time Compression: 2X");
  EXPECT_NEAR(moved(1265, 1266) / at[1265].speed, 2 * Step, 0.01f);
  EXPECT_FLOAT_EQ(at[1280].timeFactor, 4.0f);
  EXPECT_FLOAT_EQ(at[1284].timeFactor, 8.0f);
  EXPECT_FLOAT_EQ(at[1288].timeFactor, 1.0f);
  EXPECT_EQ(at[1288].statusLine, "Time Compression: 1X");
  EXPECT_NEAR(moved(1295, 1296) / at[1295].speed, Step, 0.005f);

  // The views cycle: chase, track, and back to the 3D cockpit, the player's
  // aircraft the subject throughout.
  EXPECT_EQ(at[1291].view, ViewCockpit);
  EXPECT_EQ(at[1292].view, ViewChase);
  EXPECT_EQ(at[1296].view, ViewTrack);
  EXPECT_EQ(at[1300].view, ViewCockpit);
  EXPECT_EQ(ViewSubject, a);

  EXPECT_TRUE(at[1310].airborne);
  EXPECT_FLOAT_EQ(a->totalDamage, 0.0f);
}

float Rounds(const Armament* arms, int group) {
  float n = 0;
  for (GunNode* g = arms->guns; g; g = g->next)
    if (g->group == group) n += g->ammunition;
  return n;
}

// The secondary trigger: rockets once per press, a gun group on every frame
// of the hold, and neither in the first 0.3 s of the flight.
TEST_F(ScriptedFlight, TheSecondaryTriggerFiresStoresOncePerPressAndGunGroupsWhileHeld) {
  WeaponHooks.screenWidth = [] { return 800; };
  WeaponHooks.screenHeight = [] { return 600; };
  AircraftEntity* jet = Make("ME262", 0, 1000, 0);
  jet->flags |= EntityFlagPlayer;
  PlayerEntity = ViewSubject = jet;
  jet->armament = BuildArmament(13, jet->Subtype(), jet);  // single rockets selected
  ASSERT_NE(jet->armament, nullptr);
  const int rockets = jet->armament->rocketCount;
  ASSERT_GT(rockets, 0);
  auto frames = [](int n, bool held) {
    KeyState[KeyCode::Space] = held ? 0x80 : 0;
    for (int i = 0; i < n; ++i) {
      HandleHeldFlightCommands();
      GameTime += Step;
    }
  };
  GameTime = 0;
  frames(6, true);  // up to 0.3 s: nothing
  EXPECT_EQ(jet->armament->rocketCount, rockets);
  frames(5, true);
  EXPECT_EQ(jet->armament->rocketCount, rockets - 1);
  frames(1, false);
  frames(3, true);
  EXPECT_EQ(jet->armament->rocketCount, rockets - 2);
  EXPECT_GT(jet->armament->weaponTextUntil, 0);
  frames(1, false);

  AircraftEntity* p38 = Make("P38", 0, 1000, 500);
  p38->flags |= EntityFlagPlayer;
  PlayerEntity = ViewSubject = p38;
  p38->armament = BuildArmament(15, p38->Subtype(), p38);
  ASSERT_NE(p38->armament, nullptr);
  Armament* arms = p38->armament;
  auto selected = [arms] {
    WeaponChoice* c = arms->choices;
    while (c && !c->selected) c = c->next;
    return c;
  };
  for (int i = 0; i < 8 && selected() && selected()->kind != ChoiceGunGroup1; ++i) arms->SelectNextWeapon();
  ASSERT_NE(selected(), nullptr);
  ASSERT_EQ(selected()->kind, ChoiceGunGroup1);
  const float primary = Rounds(arms, 0);
  const float before = Rounds(arms, 1);
  ASSERT_GT(before, 0);
  float last = before;
  int firingFrames = 0;
  for (int i = 0; i < 10; ++i) {
    frames(1, true);
    firingFrames += Rounds(arms, 1) < last;
    last = Rounds(arms, 1);
  }
  EXPECT_GE(firingFrames, 5);  // the guns keep firing at their rate
  EXPECT_FLOAT_EQ(Rounds(arms, 0), primary);  // only the selected group
  KeyState[KeyCode::Space] = 0;
}

}  // namespace
