// Scripted sessions on the real program in a real window, as a player goes
// through the game: the shell, its screens, flights and back.
#include "tests/app/program_session.h"

namespace {

using namespace sessiontest;

// Start with the intro skipped, the war room, a quick mission built and
// flown for a minute, its debrief, back to the war room, the editor opening
// the sample dogfight, an option changed, and the quit: the option is kept
// in vrn.ini and the exit code is 0.
TEST(GameSession, FromTheIntroThroughAQuickMissionTheEditorAndTheOptionsToTheQuit) {
  Player p("whole");
  ASSERT_TRUE(p.Start()) << "Xvfb did not start";
  ASSERT_TRUE(p.WaitFor("Movie movies\\VRNINTRO.WVE")) << p.Output();
  ASSERT_TRUE(p.Key("space"));  // the movie player's skip key
  ASSERT_TRUE(p.WaitFor("Room 5")) << p.Output();
  ASSERT_TRUE(p.SyncPointer());
  p.ExpectScreen("info_room");

  // The info room's war-room doorway, the desk's quick mission, its kiosk
  // in the war room.
  ASSERT_TRUE(p.Click(760, 200));
  ASSERT_TRUE(p.WaitFor("Room 3")) << p.Output();
  p.ExpectScreen("war_room_desk");
  ASSERT_TRUE(p.Click(640, 235));
  ASSERT_TRUE(p.WaitFor("Room 2")) << p.Output();
  ASSERT_TRUE(p.Click(610, 480));
  ASSERT_TRUE(p.WaitFor("Screen WarRoom QuickMission")) << p.Output();
  p.ExpectScreen("quick_mission");

  // FLY with the screen's mission: a minute of flight, then Shift+Q and yes.
  ASSERT_TRUE(p.Click(605, 388));
  ASSERT_TRUE(p.WaitFor("EnterFlightMode")) << p.Output();
  ASSERT_TRUE(p.WaitFor("FlightTime 60", std::chrono::seconds(900))) << p.Output();
  // The minute showed the mission: its frames, the player's aircraft, the
  // others' aircraft and vehicles, and its sound.
  EXPECT_EQ(p.FlightNotShown(), "") << p.Output();
  ASSERT_TRUE(p.Key("shift+q"));
  ASSERT_TRUE(p.WaitFor("Screen ExitConfirm")) << p.Output();
  ASSERT_TRUE(p.Key("Return"));
  ASSERT_TRUE(p.WaitFor("LeaveFlightMode")) << p.Output();
  EXPECT_EQ(p.FlightNotShown(), "") << p.Output();
  ASSERT_TRUE(p.WaitFor("Screen Debrief")) << p.Output();
  // The front end puts its cursor in the middle again after a flight.
  ASSERT_TRUE(p.SyncPointer());
  p.ExpectScreen("quick_debrief");

  // DONE leads back to the quick mission's screen; CANCEL to the war room.
  ASSERT_TRUE(p.Click(600, 431));
  ASSERT_TRUE(p.WaitFor("Screen WarRoom QuickMission")) << p.Output();
  ASSERT_TRUE(p.Click(692, 388));
  ASSERT_TRUE(p.WaitFor("Screen none")) << p.Output();

  // The mission builder from the shortcut screen; its file menu's load
  // dialog opens the sample dogfight; the exit menu's previous screen,
  // without saving.
  ASSERT_TRUE(p.Click(20, 20));
  ASSERT_TRUE(p.WaitFor("Screen Shortcuts")) << p.Output();
  ASSERT_TRUE(p.Click(295, 287));
  ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();
  ASSERT_TRUE(p.EditorMenuItem(75, 77)) << p.Output();  // file, load mission
  ASSERT_TRUE(p.WaitFor("Screen Editor MissionFileDialog")) << p.Output();
  p.ExpectScreen("editor_load_dialog");
  ASSERT_TRUE(p.Click(470, 289));
  ASSERT_TRUE(p.Click(403, 338));
  ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();
  p.ExpectScreen("editor_dogfight");
  ASSERT_TRUE(p.LeaveTheEditor()) << p.Output();

  // The gameplay options: revive turned on, OK, BACK.
  ASSERT_TRUE(p.Click(20, 20));
  ASSERT_TRUE(p.WaitFor("Screen Shortcuts")) << p.Output();
  ASSERT_TRUE(p.Click(290, 416));
  ASSERT_TRUE(p.WaitFor("Screen Shortcuts Options")) << p.Output();
  ASSERT_TRUE(p.Click(150, 264));
  ASSERT_TRUE(p.WaitFor("Screen Shortcuts Options GameplayOptions")) << p.Output();
  ASSERT_TRUE(p.Click(397, 218));  // revive's lever at its upper position, ON
  p.ExpectScreen("gameplay_options");
  ASSERT_TRUE(p.Click(720, 534));
  ASSERT_TRUE(p.WaitFor("Screen Shortcuts Options")) << p.Output();
  ASSERT_TRUE(p.Click(334, 508));
  ASSERT_TRUE(p.WaitFor("Screen none")) << p.Output();

  // Exit Game, and yes.
  ASSERT_TRUE(p.Click(20, 20));
  ASSERT_TRUE(p.WaitFor("Screen Shortcuts")) << p.Output();
  ASSERT_TRUE(p.Click(290, 443));
  ASSERT_TRUE(p.WaitFor("Screen Shortcuts MessageBox")) << p.Output();
  p.ExpectScreen("exit_question");
  ASSERT_TRUE(p.Key("Return"));
  EXPECT_EQ(p.Wait(), 0) << p.Output();
  const std::string ini = Slurp(p.Root() / "bin" / "vrn.ini");
  EXPECT_NE(ini.find(".PlayerRevive            Yes\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find(".Width                   800\n"), std::string::npos) << ini;
}

// The first two missions of the Allied campaign in a row, from the campaign
// screen: each flown to the end its triggers give it, its progress saved
// from the debrief, and the status file advances by one mission each time.
// LOAD opens the mission's briefing map; its FLY button starts the flight.
TEST(GameSession, TheFirstTwoAlliedCampaignMissionsInARowAdvanceItsStatus) {
  Player p("campaign");
  ASSERT_TRUE(p.Start()) << "Xvfb did not start";
  ASSERT_TRUE(p.WaitFor("Room 5")) << p.Output();
  ASSERT_TRUE(p.SyncPointer());
  ASSERT_TRUE(p.Click(20, 20));
  ASSERT_TRUE(p.WaitFor("Screen Shortcuts")) << p.Output();
  ASSERT_TRUE(p.Click(280, 206));
  ASSERT_TRUE(p.WaitFor("Screen WarRoom Campaign")) << p.Output();
  p.ExpectScreen("campaign_start");
  const fs::path status = p.Root() / "data" / "campaigns" / "ALLIEDcmp.csd";
  EXPECT_NE(Slurp(status).find(".Completed  0\n"), std::string::npos) << Slurp(status);

  for (int mission = 1; mission <= 2; ++mission) {
    SCOPED_TRACE("mission " + std::to_string(mission));
    ASSERT_TRUE(p.Click(374, 364));  // LOAD: the campaign's next mission on its briefing map
    ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();
    ASSERT_TRUE(p.SyncPointer());  // the briefing map may move its cursor
    ASSERT_TRUE(p.Click(kBriefingFlyX, kBriefingFlyY));
    ASSERT_TRUE(p.WaitFor("EnterFlightMode")) << p.Output();
    ASSERT_TRUE(p.WaitFor("LeaveFlightMode", std::chrono::seconds(900))) << p.Output();
    EXPECT_EQ(p.FlightNotShown(), "") << p.Output();
    ASSERT_TRUE(p.WaitFor("Screen Debrief")) << p.Output();
    ASSERT_TRUE(p.SyncPointer());
    ASSERT_TRUE(p.Click(600, 431));  // DONE, and yes to saving the progress
    ASSERT_TRUE(p.WaitFor("Screen Debrief MessageBox")) << p.Output();
    ASSERT_TRUE(p.Key("Return"));
    ASSERT_TRUE(p.WaitFor("Screen WarRoom Campaign")) << p.Output();
    const std::string text = Slurp(status);
    EXPECT_NE(text.find(".Completed " + std::to_string(mission) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(".Stage1Wins " + std::to_string(mission) + "\n"), std::string::npos) << text;
  }
  p.ExpectScreen("campaign_third");

  // CANCEL, then Exit Game from the shortcut screen.
  ASSERT_TRUE(p.Click(454, 364));
  ASSERT_TRUE(p.WaitFor("Screen none")) << p.Output();
  ASSERT_TRUE(p.QuitFromTheShortcuts()) << p.Output();
  EXPECT_EQ(p.Wait(), 0) << p.Output();
}

}  // namespace

namespace {

using namespace sessiontest;

// Waits until the program's window has the size (a window-system request
// the program made is carried out a moment later).
bool WindowBecomes(Player& p, const std::string& size) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (p.WindowSize() != size) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// The flights at the default settings' resolution (640 x 480), each started
// by a click, each coming back to a front end of its own size: a museum test
// flight back at its kiosk, a single mission from the list, a campaign
// mission to its own end, and a second single mission after the first; the
// test flight and the single missions are left by Shift+Q. Each flight fills
// the screen (the picture stretched over it), and after each the window is
// the front end's 800 x 600 and its picture the reviewed one.
TEST(GameSession, EveryFlightAtTheSettingsResolutionComesBackToAFrontEndOfItsOwnSize) {
  Player p("sizes", false);
  ASSERT_TRUE(p.Start()) << "Xvfb did not start";
  ASSERT_TRUE(p.WaitFor("Room 5")) << p.Output();
  ASSERT_TRUE(WindowBecomes(p, "800x600")) << p.WindowSize();
  ASSERT_TRUE(p.SyncPointer());
  // The flight starts; its picture is over the whole screen, not in a
  // 640 x 480 window in its corner.
  auto flightStarts = [&] {
    ASSERT_TRUE(p.WaitFor("EnterFlightMode")) << p.Output();
    ASSERT_TRUE(p.WaitFor("FirstFlightFrame")) << p.Output();
    EXPECT_EQ(p.WindowSize(), "800x600");
  };
  auto flyFor10Seconds = [&] {
    ASSERT_NO_FATAL_FAILURE(flightStarts());
    ASSERT_TRUE(p.WaitFor("FlightTime 10")) << p.Output();
    EXPECT_EQ(p.FlightNotShown(), "") << p.Output();
  };
  // The screen named (none: the debrief, which LeaveTheFlight waited for).
  auto backAtTheFrontEnd = [&](const std::string& screen) {
    if (!screen.empty()) ASSERT_TRUE(p.WaitFor(screen)) << p.Output();
    ASSERT_TRUE(WindowBecomes(p, "800x600")) << p.WindowSize();
    ASSERT_TRUE(p.SyncPointer());
  };

  // First, the P-47's exhibit from the shortcut screen, its kiosk's Test
  // Flight, Shift+Q and yes.
  ASSERT_TRUE(p.Click(20, 20));
  ASSERT_TRUE(p.WaitFor("Screen Shortcuts")) << p.Output();
  ASSERT_TRUE(p.Click(88, 206));
  ASSERT_TRUE(p.WaitFor("Room 7")) << p.Output();
  ASSERT_TRUE(p.Click(50, 450));
  ASSERT_TRUE(p.WaitFor("Screen Kiosk")) << p.Output();
  ASSERT_TRUE(p.Click(402, 578));
  ASSERT_NO_FATAL_FAILURE(flyFor10Seconds());
  ASSERT_TRUE(p.Key("shift+q"));
  ASSERT_TRUE(p.WaitFor("Screen ExitConfirm")) << p.Output();
  ASSERT_TRUE(p.Key("Return"));
  ASSERT_TRUE(p.WaitFor("LeaveFlightMode")) << p.Output();
  EXPECT_EQ(p.FlightNotShown(), "") << p.Output();
  ASSERT_NO_FATAL_FAILURE(backAtTheFrontEnd("Screen Kiosk"));
  ASSERT_TRUE(p.Click(725, 578));  // Back
  ASSERT_TRUE(p.WaitFor("Room 7")) << p.Output();
  ASSERT_TRUE(p.MoveTo(700, 180));  // where the picture was taken on the way in
  p.ExpectScreen("museum_room");

  // Twice a single mission from the war room's list: LOAD, FLY on its
  // briefing map, the flight left by Shift+Q, DONE back at the list.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("single mission " + std::to_string(round));
    ASSERT_TRUE(p.Click(20, 20));
    ASSERT_TRUE(p.WaitFor("Screen Shortcuts")) << p.Output();
    ASSERT_TRUE(p.Click(290, 179));
    ASSERT_TRUE(p.WaitFor("Screen WarRoom MissionList")) << p.Output();
    ASSERT_TRUE(p.Click(459, 364));  // LOAD
    ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();
    ASSERT_TRUE(p.SyncPointer());
    ASSERT_TRUE(p.Click(kBriefingFlyX, kBriefingFlyY));
    ASSERT_NO_FATAL_FAILURE(flyFor10Seconds());
    std::string notShown;
    ASSERT_TRUE(p.LeaveTheFlight(&notShown)) << p.Output();
    EXPECT_EQ(notShown, "") << p.Output();
    ASSERT_NO_FATAL_FAILURE(backAtTheFrontEnd(""));
    ASSERT_TRUE(p.Click(600, 431));  // DONE
    ASSERT_TRUE(p.WaitFor("Screen WarRoom MissionList")) << p.Output();
    ASSERT_TRUE(p.SyncPointer());
    p.ExpectScreen("mission_list");
    ASSERT_TRUE(p.Click(541, 364));  // CANCEL
    ASSERT_TRUE(p.WaitFor("Screen none")) << p.Output();

    if (round == 2) break;
    // Between the two, the Allied campaign's next mission: LOAD, FLY, the
    // flight to the end its triggers give it, DONE and yes to keeping the
    // progress.
    ASSERT_TRUE(p.Click(20, 20));
    ASSERT_TRUE(p.WaitFor("Screen Shortcuts")) << p.Output();
    ASSERT_TRUE(p.Click(280, 206));
    ASSERT_TRUE(p.WaitFor("Screen WarRoom Campaign")) << p.Output();
    ASSERT_TRUE(p.Click(374, 364));
    ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();
    ASSERT_TRUE(p.SyncPointer());
    ASSERT_TRUE(p.Click(kBriefingFlyX, kBriefingFlyY));
    ASSERT_NO_FATAL_FAILURE(flightStarts());
    ASSERT_TRUE(p.WaitFor("LeaveFlightMode", std::chrono::seconds(900))) << p.Output();
    EXPECT_EQ(p.FlightNotShown(), "") << p.Output();
    ASSERT_NO_FATAL_FAILURE(backAtTheFrontEnd("Screen Debrief"));
    ASSERT_TRUE(p.Click(600, 431));  // DONE
    ASSERT_TRUE(p.WaitFor("Screen Debrief MessageBox")) << p.Output();
    ASSERT_TRUE(p.Key("Return"));
    ASSERT_TRUE(p.WaitFor("Screen WarRoom Campaign")) << p.Output();
    ASSERT_TRUE(p.Click(454, 364));  // CANCEL
    ASSERT_TRUE(p.WaitFor("Screen none")) << p.Output();
  }
  ASSERT_TRUE(p.QuitFromTheShortcuts()) << p.Output();
  EXPECT_EQ(p.Wait(), 0) << p.Output();
  // The settings' resolution is kept as it was.
  const std::string ini = Slurp(p.Root() / "bin" / "vrn.ini");
  EXPECT_NE(ini.find(".Width                   640\n"), std::string::npos) << ini;
}

}  // namespace
