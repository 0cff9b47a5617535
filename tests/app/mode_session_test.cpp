// Scripted sessions on the real program in a real window through the modes
// the whole-game session leaves out: a single mission from the war room's
// list, the museum's kiosk with a document, its movie and a test flight, the
// mission editor building, saving and flying a mission, and the editor's
// screen, menus and dialogs inside the window. Every flight comes back to
// the screen it was started from.
#include <sstream>

#include "tests/app/program_session.h"

namespace {

using namespace sessiontest;

// The NO button of the editor's "Save Mission?" box.
constexpr int kSaveQuestionNoX = 443, kSaveQuestionNoY = 334;

// The height the first flight of a mission file starts at (its first
// ".PositionY", metres), -1 without one.
double FirstFlightHeight(const std::string& mission) {
  const size_t at = mission.find(".PositionY");
  if (at == std::string::npos) return -1.0;
  std::istringstream in(mission.substr(at + 10));
  double y = -1.0;
  in >> y;
  return y;
}

// The single-mission screen lists the sample's Allied mission; LOAD opens
// its briefing map, FLY starts it. The flight is pictured in the window
// (the OpenGL display), left through the in-flight exit, and its debrief's
// DONE leads back to the mission list.
TEST(ModeSession, ASingleMissionFromTheListIsBriefedFlownDebriefedAndBackAtTheList) {
  Player p("single");
  ASSERT_TRUE(p.Start("", "", "", ".API 2\n")) << "Xvfb did not start";
  ASSERT_TRUE(p.WaitFor("Room 5")) << p.Output();
  ASSERT_TRUE(p.SyncPointer());
  ASSERT_TRUE(p.Click(20, 20));
  ASSERT_TRUE(p.WaitFor("Screen Shortcuts")) << p.Output();
  ASSERT_TRUE(p.Click(290, 179));
  ASSERT_TRUE(p.WaitFor("Screen WarRoom MissionList")) << p.Output();
  p.ExpectScreen("mission_list");

  ASSERT_TRUE(p.Click(459, 364));  // LOAD
  ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();
  ASSERT_TRUE(p.SyncPointer());  // the briefing map may move its cursor
  p.ExpectScreen("single_briefing");
  ASSERT_TRUE(p.Click(kBriefingFlyX, kBriefingFlyY));
  ASSERT_TRUE(p.WaitFor("EnterFlightMode")) << p.Output();
  ASSERT_TRUE(p.WaitFor("FlightTime 10")) << p.Output();
  EXPECT_EQ(p.FlightNotShown(), "") << p.Output();
  // Sky, horizon, gunsight and the cockpit's gauges. The flight goes on
  // while the picture is taken: two runs differ by a few hundred pixels at
  // the same time, so a twentieth of the screen leaves room for a late
  // picture on a loaded machine, while a window showing only its clear
  // colour differs in nearly every pixel and another mission's cockpit in
  // a third of them.
  // The textured ground moving at the picture's edges differs from run to
  // run (the flight's clock is the machine's); a blank window in nearly all.
  p.ExpectScreen("single_flight", kWidth * kHeight / 8, true);

  std::string notShown;
  ASSERT_TRUE(p.LeaveTheFlight(&notShown)) << p.Output();
  EXPECT_EQ(notShown, "") << p.Output();
  ASSERT_TRUE(p.SyncPointer());
  ASSERT_TRUE(p.Click(600, 431));  // DONE
  ASSERT_TRUE(p.WaitFor("Screen WarRoom MissionList")) << p.Output();
  ASSERT_TRUE(p.SyncPointer());
  p.ExpectScreen("mission_list");

  ASSERT_TRUE(p.Click(541, 364));  // CANCEL
  ASSERT_TRUE(p.WaitFor("Screen none")) << p.Output();
  ASSERT_TRUE(p.QuitFromTheShortcuts()) << p.Output();
  EXPECT_EQ(p.Wait(), 0) << p.Output();
}

// A flight started from the command line on the board and Direct3D back
// ends shows in the program's window: sky, horizon, gunsight and gauges, not
// only the back end's clear colour. The program ends the flight itself.
class FlightInTheWindow : public ::testing::TestWithParam<const char*> {};

TEST_P(FlightInTheWindow, ShowsTheSceneAndTheCockpit) {
  const std::string api = GetParam();
  Player p(("flight_" + api).c_str());
  ASSERT_TRUE(p.Start("-Mfreeflight", "VARNHOLD_EXIT_AFTER_FLIGHT_SECONDS=30", "",
                      std::string(".API ") + (api == "glide" ? "1" : "0") + "\n"))
      << "Xvfb did not start";
  ASSERT_TRUE(p.WaitFor("FirstFlightFrame")) << p.Output();
  ASSERT_TRUE(p.WaitFor("FlightTime 10")) << p.Output();
  EXPECT_EQ(p.FlightNotShown(), "") << p.Output();
  // As the single mission's flight: the textured ground moving at the
  // picture's edges differs in up to about a twentieth of the pixels from run
  // to run (the flight's clock is the machine's), a window of only the clear
  // colour in nearly all of them.
  p.ExpectScreen("flight_" + api, kWidth * kHeight / 8, true);
  EXPECT_EQ(p.Wait(), 0) << p.Output();
}

INSTANTIATE_TEST_SUITE_P(BackEnds, FlightInTheWindow, ::testing::Values("glide", "direct3d"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The hangar's P-47 and its kiosk: the first document, back to the
// contents, the aircraft's movie played to its end, then a test flight that
// comes back to the kiosk, whose Back leads to the P-47's room.
TEST(ModeSession, TheMuseumsKioskShowsADocumentPlaysItsMovieAndATestFlightComesBackToIt) {
  Player p("museum");
  ASSERT_TRUE(p.Start()) << "Xvfb did not start";
  ASSERT_TRUE(p.WaitFor("Room 5")) << p.Output();
  ASSERT_TRUE(p.SyncPointer());
  ASSERT_TRUE(p.Click(30, 200));  // the hangar's doorway
  ASSERT_TRUE(p.WaitFor("Room 6")) << p.Output();
  ASSERT_TRUE(p.Click(700, 180));  // the P-47
  ASSERT_TRUE(p.WaitFor("Room 7")) << p.Output();
  p.ExpectScreen("museum_room");
  ASSERT_TRUE(p.Click(50, 450));  // its kiosk
  ASSERT_TRUE(p.WaitFor("Screen Kiosk")) << p.Output();
  ASSERT_TRUE(p.Click(130, 208));  // "History and service"
  ASSERT_TRUE(p.WaitFor("Screen Kiosk Documents")) << p.Output();
  p.ExpectScreen("museum_document");
  ASSERT_TRUE(p.Click(720, 578));  // Contents
  ASSERT_TRUE(p.WaitFor("Screen Kiosk")) << p.Output();

  ASSERT_TRUE(p.Click(75, 578));  // Video
  ASSERT_TRUE(p.WaitFor("Movie movies\\P47.WVE")) << p.Output();
  ASSERT_TRUE(p.WaitFor("MovieEnd")) << p.Output();

  ASSERT_TRUE(p.Click(402, 578));  // Test Flight
  ASSERT_TRUE(p.WaitFor("EnterFlightMode")) << p.Output();
  ASSERT_TRUE(p.WaitFor("PlayerAircraft P47 00000030")) << p.Output();
  ASSERT_TRUE(p.WaitFor("FlightTime 10")) << p.Output();
  EXPECT_EQ(p.FlightNotShown(), "") << p.Output();
  ASSERT_TRUE(p.Key("shift+q"));
  ASSERT_TRUE(p.WaitFor("Screen ExitConfirm")) << p.Output();
  ASSERT_TRUE(p.Key("Return"));
  ASSERT_TRUE(p.WaitFor("LeaveFlightMode")) << p.Output();
  EXPECT_EQ(p.FlightNotShown(), "") << p.Output();
  // No debrief for a test flight: the kiosk it was started from.
  ASSERT_TRUE(p.WaitFor("Screen Kiosk")) << p.Output();
  EXPECT_EQ(p.Output().find("Screen Debrief"), std::string::npos);
  ASSERT_TRUE(p.SyncPointer());
  ASSERT_TRUE(p.Click(725, 578));  // Back
  ASSERT_TRUE(p.WaitFor("Room 7")) << p.Output();
  ASSERT_TRUE(p.QuitFromTheShortcuts()) << p.Output();
  EXPECT_EQ(p.Wait(), 0) << p.Output();
}

// The mission builder: the sample dogfight loaded, its first flight's
// altitude set to 20,000 ft, the mission saved under a new name (a mission
// file in the installation's missions folder), FLY without saving again, the
// flight, its debrief, and DONE back in the mission builder, where the saved
// file loads again.
TEST(ModeSession, TheMissionBuilderSavesAnEditedMissionUnderANewNameFliesItAndComesBack) {
  Player p("builder");
  ASSERT_TRUE(p.Start()) << "Xvfb did not start";
  ASSERT_TRUE(p.WaitFor("Room 5")) << p.Output();
  ASSERT_TRUE(p.SyncPointer());
  ASSERT_TRUE(p.Click(20, 20));
  ASSERT_TRUE(p.WaitFor("Screen Shortcuts")) << p.Output();
  ASSERT_TRUE(p.Click(295, 287));
  ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();
  // The mission builder moves its cursor itself (onto the icon a load
  // selects, say): the pointer and the cursor are put in step again before
  // each step that follows a change of the screen.
  auto fileMenu = [&](int item) {
    return p.SyncPointer() && p.EditorMenuItem(75, item) && p.WaitFor("Screen Editor MissionFileDialog");
  };
  ASSERT_TRUE(fileMenu(77)) << p.Output();  // load mission
  ASSERT_TRUE(p.Click(470, 289));              // dogfight.mis
  ASSERT_TRUE(p.Click(403, 338));              // LOAD
  ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();
  // Altitude: pressed on the drop list's arrow, its pop-up shown, released
  // on 20,000; the page shows the new altitude before the next step.
  ASSERT_TRUE(p.SyncPointer());
  ASSERT_TRUE(p.Press(770, 442));
  p.ExpectScreen("editor_altitude_list");
  ASSERT_TRUE(p.MoveTo(720, 480));
  ASSERT_TRUE(p.Release());
  ASSERT_TRUE(p.SyncPointer());
  p.ExpectScreen("editor_saved");

  ASSERT_TRUE(fileMenu(90)) << p.Output();  // save mission
  ASSERT_TRUE(p.Click(600, 440));           // the file name
  ASSERT_TRUE(p.Key("End"));
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(p.Key("BackSpace"));
  ASSERT_TRUE(p.Type("modetest.mis"));
  ASSERT_TRUE(p.Click(403, 338));  // SAVE
  ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();
  const std::string saved = Slurp(p.Root() / "data" / "missions" / "modetest.mis");
  EXPECT_EQ(saved.rfind(".Mission", 0), 0u) << saved;
  EXPECT_NE(saved.find(".EndMission"), std::string::npos) << saved;
  // 20,000 ft above the ground, which lies below 500 m here.
  EXPECT_GT(FirstFlightHeight(saved), 6096.0) << saved;
  EXPECT_LT(FirstFlightHeight(saved), 6096.0 + 500.0) << saved;
  ASSERT_TRUE(p.SyncPointer());
  p.ExpectScreen("editor_saved");

  ASSERT_TRUE(p.Click(kBriefingFlyX, kBriefingFlyY));
  ASSERT_TRUE(p.WaitFor("Screen Editor MessageBox")) << p.Output();  // "Save Mission?"
  ASSERT_TRUE(p.Key("Escape"));                                     // no: saved already
  ASSERT_TRUE(p.WaitFor("EnterFlightMode")) << p.Output();
  ASSERT_TRUE(p.WaitFor("FlightTime 10")) << p.Output();
  EXPECT_EQ(p.FlightNotShown(), "") << p.Output();
  std::string notShown;
  ASSERT_TRUE(p.LeaveTheFlight(&notShown)) << p.Output();
  EXPECT_EQ(notShown, "") << p.Output();
  ASSERT_TRUE(p.SyncPointer());
  ASSERT_TRUE(p.Click(600, 431));  // DONE
  ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();

  // The saved mission, listed in the load dialog after the samples (row 9,
  // between "groundbattle.mis" and "patrol.mis"), loads as it was saved.
  ASSERT_TRUE(p.SyncPointer());
  ASSERT_TRUE(fileMenu(77)) << p.Output();
  p.ExpectScreen("editor_load_saved");
  ASSERT_TRUE(p.Click(520, 391));
  ASSERT_TRUE(p.Click(403, 338));
  ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();
  ASSERT_TRUE(p.SyncPointer());
  p.ExpectScreen("editor_saved");

  // The exit menu's previous screen, without saving, and the quit.
  ASSERT_TRUE(p.LeaveTheEditor()) << p.Output();
  ASSERT_TRUE(p.QuitFromTheShortcuts()) << p.Output();
  EXPECT_EQ(p.Wait(), 0) << p.Output();
}

// The mission builder at 800 x 600 with everything on the screen (the
// notebook, the small map, the map buttons, FLY); its create menu with a
// cascade open beside its row and its view menu's ticked rows; the load
// dialog, whose CANCEL (clicked) lies between the lists; the sample
// dogfight loaded; then the exit menu's "Save Mission?" box, whose NO
// (clicked) lies inside it and leaves without writing a file.
TEST(ModeSession, TheMissionBuildersScreenMenusAndDialogsLieInsideTheWindowAndAnswerTheMouse) {
  Player p("builder_layout");
  ASSERT_TRUE(p.Start()) << "Xvfb did not start";
  ASSERT_TRUE(p.WaitFor("Room 5")) << p.Output();
  ASSERT_TRUE(p.SyncPointer());
  ASSERT_TRUE(p.Click(20, 20));
  ASSERT_TRUE(p.WaitFor("Screen Shortcuts")) << p.Output();
  ASSERT_TRUE(p.Click(295, 287));
  ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();
  ASSERT_TRUE(p.SyncPointer());
  ASSERT_TRUE(p.MoveTo(300, 400));
  p.ExpectScreen("editor_screen");

  // create: its first row, a cascade, opens its sub-menu beside it.
  ASSERT_TRUE(p.Click(118, 30));
  ASSERT_TRUE(p.WaitFor("Screen Editor Menu")) << p.Output();
  ASSERT_TRUE(p.MoveTo(118, 56));
  p.ExpectScreen("editor_create_menu");
  ASSERT_TRUE(p.Key("Escape"));
  ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();
  // view: four rows ticked, bridges not.
  ASSERT_TRUE(p.Click(240, 30));
  ASSERT_TRUE(p.WaitFor("Screen Editor Menu")) << p.Output();
  ASSERT_TRUE(p.MoveTo(240, 56));
  p.ExpectScreen("editor_view_menu");
  ASSERT_TRUE(p.Key("Escape"));
  ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();

  // file, load mission: the dialog. A click on the file list's row where
  // CANCEL used to lie over it chooses that file; CANCEL, between the
  // lists, closes the dialog.
  ASSERT_TRUE(p.SyncPointer());
  ASSERT_TRUE(p.EditorMenuItem(75, 77)) << p.Output();
  ASSERT_TRUE(p.WaitFor("Screen Editor MissionFileDialog")) << p.Output();
  ASSERT_TRUE(p.Click(450, 391));  // groundbattle.mis
  p.ExpectScreen("editor_file_dialog");
  ASSERT_TRUE(p.Click(403, 398));  // CANCEL
  ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();
  // Again, the dogfight, LOAD: the mission has a player, so leaving asks.
  ASSERT_TRUE(p.SyncPointer());
  ASSERT_TRUE(p.EditorMenuItem(75, 77)) << p.Output();
  ASSERT_TRUE(p.WaitFor("Screen Editor MissionFileDialog")) << p.Output();
  ASSERT_TRUE(p.Click(470, 289));  // dogfight.mis
  ASSERT_TRUE(p.Click(403, 338));  // LOAD
  ASSERT_TRUE(p.WaitFor("Screen Editor")) << p.Output();
  ASSERT_TRUE(p.SyncPointer());
  ASSERT_TRUE(p.EditorMenuItem(421, 56)) << p.Output();  // exit, previous screen
  ASSERT_TRUE(p.WaitFor("Screen Editor MessageBox")) << p.Output();
  p.ExpectScreen("editor_save_question");
  ASSERT_TRUE(p.Click(kSaveQuestionNoX, kSaveQuestionNoY));  // NO
  ASSERT_TRUE(p.WaitFor("Screen none")) << p.Output();
  EXPECT_EQ(p.Output().find("MissionFileDialog", p.Output().rfind("MessageBox")), std::string::npos)
      << "NO saves nothing: no save dialog";
  ASSERT_TRUE(p.QuitFromTheShortcuts()) << p.Output();
  EXPECT_EQ(p.Wait(), 0) << p.Output();
}

}  // namespace
