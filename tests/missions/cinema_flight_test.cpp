// A mission's cinema flown through the program's own wiring: the start-up
// fills the triggers' camera, text, parachute and attitude services, and
// the flight frame runs the triggers. What the player sees is asserted on
// the views, the text layer and the world: the camera on the transport, the
// fading text and the logo, the mission summary scrolling in the right
// half, the jumpers leaving the transport, the fly-by the mission asks for,
// and the cockpit back when the player leaves the cinema.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "core/input/key_commands.h"
#include "core/world/entity_registry.h"
#include "missions/triggers/trigger_actions.h"
#include "flight/ground/callback_object.h"
#include "scene/text/text_layer.h"
#include "scene/views/views.h"
#include "tests/missions/flight_fixture.h"

namespace {

using namespace flight_test;

// The player's fighter and a transport ahead of it; a cinema on the
// transport from the start, its texts a little later, the drop a second
// in, a fly-by at two seconds.
const char* const CinemaMission =
    ".Mission 0.1\n"
    ".Entity\n .TypeName P51\n .TagIdentifier 41\n .IsPlayer\n .PositionX 86086 .PositionY 900 .PositionZ 62000\n"
    " .Speed 90 .Side = Allied\n .WeaponLoadOut P51_FIGHTER\n.EndEntity\n"
    ".Entity\n .TypeName C47\n .TagIdentifier 42\n .PositionX 86086 .PositionY 800 .PositionZ 62600\n"
    " .Speed 70 .Side = Allied\n.EndEntity\n"
    ".Trigger .Check .TIME 0 .EndCheck\n"
    " .Action .STARTCINEMA .CamType CHASEVIEW .TagIdentifier 42 EXIT .Yaw 0.5 .Pitch 0.25 .Dist 120 .EndAction\n"
    ".EndTrigger\n"
    ".Trigger .Check .TIME 0.1 .EndCheck\n"
    " .Action .DISPLAYFADINGTEXT .StartString Over the Ardennes .EndString .XPos 0.25 .YPos 0.75 .EndAction\n"
    " .Action .DISPLAYLOGO .EndAction\n"
    ".EndTrigger\n"
    ".Trigger .Check .TIME 1 .EndCheck\n"
    " .Action .PARACHUTEDROP .TagIdentifier 42 .Number 9 .EndAction\n"
    " .Action .DISPLAYSCROLLINGTEXT .TimeDuration 20.0 .RightCorner 1 .EndAction\n"
    ".EndTrigger\n"
    ".Trigger .Check .TIME 2 .EndCheck\n"
    " .Action .CHANGECAM .CamType DROPVIEWPERM .TagIdentifier 42 .EndAction\n"
    ".EndTrigger\n"
    ".MissionSummary\nThe airborne drop goes in at dawn.\n.EndMissionSummary\n"
    ".EndMission\n";

class CinemaFlight : public FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    // The program's start-up wiring, then the fixture's tables again.
    InstallProgramSlots();
    SetEntityDataOpener(OpenFlightTable);
    MissionFileHooks.initFlightModel = WorldEventHooks.initFlightModel;
    MissionFileHooks.motionAirborne = MotionAirborne;
    BeginAt(File("cinema", CinemaMission), 7);
  }
  void TearDown() override {
    TriggerCinema = CinemaStateOfTriggers{};
    CinemaRunning = 0;
    FlightFrameSlots = {};
    FlightFrameTest::TearDown();
  }
  // Flies until the mission clock passes `seconds`.
  static void FlyTo(float seconds) {
    for (int frame = 0; frame < 400 && GameTime < seconds; ++frame) FlightFrame();
  }
  static int Parachutes(uint32_t owner) {
    int n = 0;
    for (SimEntity* e = FirstEntity(); e; e = NextEntity())
      if (auto* o = dynamic_cast<CallbackObject*>(e);
          o && e->type && std::strcmp(e->type->name, "PARACHUTE") == 0 && o->ownerId == static_cast<int32_t>(owner))
        ++n;
    return n;
  }
};

TEST_F(CinemaFlight, ThePlayerSeesTheMissionsCameraTextsAndJumpers) {
  SimEntity* transport = ByTag(42);
  ASSERT_NE(transport, nullptr);
  ASSERT_NE(PlayerEntity, nullptr);
  ASSERT_NE(GameTextLayer, nullptr);

  // The flight's screen (the layout the display gives the layer).
  GameTextLayer->width = 800;
  GameTextLayer->height = 600;

  // The first frame starts the cinema: the chase camera on the transport,
  // turned and pulled back as the mission says.
  FlightFrame();
  EXPECT_EQ(TriggerCinema.running, 1);
  EXPECT_EQ(ViewRecords[0].mode, ViewChase);
  EXPECT_EQ(ViewSubject, transport);
  EXPECT_FLOAT_EQ(CameraYawControl, 0.5f);
  EXPECT_FLOAT_EQ(CameraPitchControl, 0.25f);
  EXPECT_FLOAT_EQ(CameraDistance, 120.0f);

  // The fading text where the mission put it, and the logo.
  FlyTo(0.5f);
  EXPECT_STREQ(GameTextLayer->fadingText, "Over the Ardennes");
  EXPECT_FLOAT_EQ(GameTextLayer->fadingX, 0.25f);
  EXPECT_FLOAT_EQ(GameTextLayer->fadingY, 0.75f);
  EXPECT_EQ(GameTextLayer->logoActive, 1);

  // A second in: the summary scrolls in the right half of the screen, and
  // the jumpers leave the transport one by one under their canopies.
  FlyTo(1.5f);
  EXPECT_EQ(GameTextLayer->scrollActive, 1);
  EXPECT_EQ(GameTextLayer->scrollX, 400);
  EXPECT_EQ(GameTextLayer->scrollTop, 72);
  EXPECT_EQ(std::string(GameTextLayer->scroll[0].text).rfind("The airborne drop", 0), 0u)
      << GameTextLayer->scroll[0].text;
  FlyTo(6.0f);
  const int jumpers = Parachutes(transport->id);
  EXPECT_GE(jumpers, 2);
  EXPECT_LE(jumpers, 24);
  // Past two seconds: a permanent fly-by of the transport.
  EXPECT_EQ(ViewRecords[0].mode, ViewFlyBy);
  EXPECT_EQ(ViewRecords[0].flyByKind, 2);
  EXPECT_EQ(ViewSubject, transport);

  // The player leaves the cinema with his key: the cockpit comes back and
  // the cinema's texts go.
  ASSERT_NE(TheInputServices.leaveCinema, nullptr);
  TheInputServices.leaveCinema();
  EXPECT_EQ(TriggerCinema.running, 0);
  EXPECT_TRUE(IsCockpitMode(ViewRecords[0].mode)) << ViewRecords[0].mode;
  EXPECT_EQ(ViewSubject, PlayerEntity);
  EXPECT_STREQ(GameTextLayer->fadingText, "");
  EXPECT_EQ(GameTextLayer->logoActive, 0);
}

}  // namespace
