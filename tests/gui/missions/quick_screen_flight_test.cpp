// The quick mission screen through the program: choices made with the
// mouse, FLY (Enter) has the generator write the mission from them, and the
// program's own start of a flight reads it.
#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "missions/quick/quick_mission.h"
#include "gui/missions/quick_screen.h"
#include "tests/missions/quick_mission_fixture.h"
#include "tests/gui/missions/screens_fixture.h"

namespace {

using namespace screentest;

class QuickScreenFlight : public quick_test::QuickMissionTest {
 protected:
  void SetUp() override {
    QuickMissionTest::SetUp();
    // The program's start-up wiring, then the fixture's tables and box again.
    InstallFlightSessionServices();
    InstallProgramSlots();
    SetEntityDataOpener(flight_test::OpenFlightTable);
    MissionFileHooks.initFlightModel = WorldEventHooks.initFlightModel;
    MissionFileHooks.motionAirborne = MotionAirborne;
    QuickMissionSlots.messageBox = [](const char* title, const char* text) {
      quick_test::Boxes.push_back(std::string(title) + ": " + text);
    };
    // The front end's display, headless, with the screens' skins.
    skins = fs::current_path() / "skins";
    fs::create_directories(skins);
    WriteScreenSkins(skins);
    MountFolder(skins);
    ShellServices = {};
    ShellServices.appActive = [] { return 1; };
    GUIDriverServices = {};
    GUIDriverServices.appActive = [] { return 1; };
    GUIDriverServices.mousePosition = [](int* x, int* y) {
      *x = PointerX;
      *y = PointerY;
    };
    Now = 1000;
    GUIClock = [] { return Now; };
    ShellInitDirectDraw();
    GUIInit();
    TheModeStack.Init();
    TheModeStack.Push(ModeIdShellScreens, nullptr, 0);
  }
  void TearDown() override {
    if (GUIIsOpen) GUIClose();
    GUISkinCacheShutdown();
    ShellShutdown();
    GUIShutdown();
    GUIClock = kClock;
    TheModeStack.Init();
    MissionScreenShell = {};
    QuickMissionTest::TearDown();
  }
  fs::path skins;
  static inline uint32_t (*const kClock)() = GUIClock;
};

TEST_F(QuickScreenFlight, FlyBuildsTheChosenMissionAndTheProgramReadsIt) {
  ASSERT_EQ(OpenQuickMissionScreen(), 1);
  Frame();
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellUi);
  screentest::Choose(QuickFlightList(0, 0, 0), 2);  // two planes in the friends' first flight
  screentest::Choose(QuickFlightList(0, 0, 2), 6);  // Spitfire
  screentest::Choose(QuickFlightList(1, 0, 2), 0);  // Fw190
  screentest::Choose(QuickOptionList(5), 4);        // Bridge
  screentest::Choose(QuickOptionList(6), 2);        // Heavy AA
  Key(28);                              // FLY
  EXPECT_TRUE(quick_test::Boxes.empty()) << quick_test::Boxes.front();
  EXPECT_FALSE(GUIIsOpen);
  EXPECT_EQ(TheModeStack.Top(), ModeIdMissionStart) << "the program starts the mission";
  EXPECT_TRUE(fs::exists(WrittenPath()));
  EXPECT_EQ(QuickMissionChoices.targetKind, QuickTargetBridge);
  EXPECT_STREQ(QuickMissionChoices.flights[0][0].typeName, "Spitfire");
  // The mission read from the file: three aircraft (two Spitfires and an
  // Fw190) and the bridge's objective.
  int aircraft = 0;
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft()) ++aircraft;
  EXPECT_EQ(aircraft, 3);
  EXPECT_EQ(Objectives().size(), 1u);
  EXPECT_EQ(MissionLoaded, 1);
}

TEST_F(QuickScreenFlight, NoPlaneInTheFirstFlightRefusesAndTheScreenStays) {
  ASSERT_EQ(OpenQuickMissionScreen(), 1);
  Frame();
  screentest::Choose(QuickFlightList(0, 0, 0), 0);
  Key(28);
  ASSERT_EQ(quick_test::Boxes.size(), 1u);
  EXPECT_EQ(quick_test::Boxes[0].rfind("Plane Required", 0), 0u);
  EXPECT_TRUE(GUIIsOpen);
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellUi);
  EXPECT_FALSE(fs::exists(WrittenPath()));
}

}  // namespace
