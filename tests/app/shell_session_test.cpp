// A scripted session in the panorama shell through the program's own
// wiring, in rooms of flat colours at the shipped sizes.
#include <fstream>

#include "audio/music.h"
#include "gui/missions/mission_screens.h"
#include "missions/session/session.h"
#include "tests/app/shell_session.h"

namespace {

using namespace shelltest;

// A mission the reader takes (an empty world) and one it refuses as damaged,
// written where the shell's flights look for them (the current folder).
constexpr const char* kGoodMission = ".Mission 0.1\n.EndMission\n";
constexpr const char* kDamagedMission = "\x8f\x03\xd1 ;\x7f z\x01\n\xee q w\n";

void WriteMission(const char* name, const char* text) {
  std::ofstream(fs::current_path() / name, std::ios::binary) << text;
}

TEST_F(ShellSession, TheFirstStartShowsTheInfoRoomWithTheCursorInTheMiddle) {
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellScreens);
  Pass();
  EXPECT_EQ(State(), ShellRoomInfo);
  int x = 0, y = 0, z = 0;
  GetMousePosition(&x, &y, &z);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
  ASSERT_FALSE(gCues.empty());
  EXPECT_EQ(gCues.back(), ShellRoomInfo);
  EXPECT_FALSE(ShellNavigation.firstStart);
}

// Clicks through the rooms: each state change comes with its scroll and its
// music cue, and Back or Escape leads to the parent room.
TEST_F(ShellSession, ClicksReachTheRoomsAndPagesWithTheirScrollAndCue) {
  Pass();
  struct Step {
    const char* what;
    int x, y;            // a click there, or Escape when x < 0
    int32_t state;
    int32_t scroll;
  };
  const Step steps[] = {
      {"info room text 1 to the info panorama, opened where the mouse was", 200, 200, 4, 212},
      {"Escape back to the info room", -1, 0, 5, 0},
      {"the hangar doorway of the info room", 30, 200, 6, 450},
      {"the P-47 in the hangar, its panorama in the middle", 700, 180, 7, 350},
      {"the P-47's engine page", 650, 100, 8, 0},
      {"Escape from the page to its panorama", -1, 0, 7, 350},
      {"the first text item of the P-47 leads to the armament page", 100, 250, 9, 0},
      {"the back button of the page", 60, 20, 7, 350},
      {"the back button of the aircraft panorama", 60, 20, 6, 450},
      {"Escape in the hangar: the info room", -1, 0, 5, 0},
      {"the war-room door of the info room", 760, 200, 3, 0},
      {"the desk's single-mission item: the panorama where the mouse points", 150, 220, 2, 346},
      {"Escape in the war-room panorama: the desk", -1, 0, 3, 0},
  };
  for (const Step& s : steps) {
    if (s.x < 0)
      Press(SDL_SCANCODE_ESCAPE);
    else
      Click(s.x, s.y);
    SCOPED_TRACE(s.what);
    EXPECT_EQ(State(), s.state);
    EXPECT_EQ(ShellState.scroll, s.scroll);
    EXPECT_EQ(gCues.back(), s.state);
  }
  // The pages' cues are the music's one-shot sounds.
  EXPECT_STREQ(MusicCueTable[8].sting, "p47_e.wav");
  EXPECT_STREQ(MusicCueTable[9].sting, "p47_w.wav");
}

TEST_F(ShellSession, EscapeInTheInfoRoomEndsTheProgramWithoutAsking) {
  Pass();
  Press(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(TheModeStack.Top(), ModeIdQuit);
}


TEST_F(ShellSession, TheInfoRoomsBackButtonAsksBeforeTheProgramEnds) {
  Pass();
  SetMousePosition(60, 20, 0);
  Button(true);
  Pass(AnswerNo);
  Button(false);
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellScreens);
  EXPECT_FALSE(GUIIsOpen);
  Pass();
  EXPECT_EQ(State(), ShellRoomInfo);
  Button(true);
  Pass(AnswerYes);
  EXPECT_EQ(TheModeStack.Top(), ModeIdQuit);
}

// Every destination of the shortcut screen, chosen from the info room.
TEST_F(ShellSession, TheShortcutScreenReachesEachDestination) {
  Pass();
  struct Case {
    int32_t id;
    int32_t state;      // the room the shell shows behind (or after) it
    int32_t kiosk;      // the museum kiosk opened, -1 none
    int32_t warRoom;    // the war-room mode opened, -1 none
    int32_t scroll;     // -1: not looked at
  };
  const Case cases[] = {
      {0, 23, -1, -1, -1}, {2, 7, -1, -1, -1},    {6, 19, -1, -1, -1},   {7, 4, 7, -1, 347},
      {8, 4, 8, -1, 869},  {9, 4, 9, -1, 1358},   {10, 5, 10, -1, -1},  {11, 3, 11, -1, 0},
      {12, 2, -1, 12, 479}, {13, 2, -1, 13, 1114}, {14, 2, -1, 14, 1535}, {15, 2, -1, 15, 2784},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("entry " + std::to_string(c.id));
    ShellRequestState(ShellRoomInfo);
    Pass();
    ASSERT_NO_FATAL_FAILURE(OpenShortcuts());
    WarRoomMode = 0;
    MuseumState.kiosk = -1;
    // The entry's click reaches the panel inside the screen's frame.
    GUIPostMessage(WindowWithProc(ShellShortcutPanelProc), GUIMSG_COMMAND, uintptr_t(c.id), 0, 0);
    Pass();
    if (c.kiosk >= 0 || c.warRoom >= 0) {
      // The chosen screen is open over the shell's mode.
      EXPECT_EQ(TheModeStack.Top(), ModeIdShellUi);
      EXPECT_EQ(TheModeStack.entries[TheModeStack.depth - 1].mode, ModeIdShellScreens);
      if (c.kiosk >= 0) EXPECT_EQ(MuseumState.kiosk, c.kiosk);
      if (c.warRoom >= 0) EXPECT_EQ(WarRoomMode, c.warRoom);
      if (c.kiosk >= 0) {
        Press(SDL_SCANCODE_ESCAPE);  // the kiosk's Back button
        EXPECT_FALSE(GUIIsOpen);
      } else {
        GUIClose();  // the war room's screens land with the missions subsystem
      }
    }
    Pass();  // the shell shows the room
    EXPECT_EQ(TheModeStack.Top(), ModeIdShellScreens);
    EXPECT_EQ(State(), c.state);
    if (c.scroll >= 0) EXPECT_EQ(ShellState.scroll, c.scroll);
  }
  // The mission builder: the editor's screen over a shell without surfaces.
  ShellRequestState(ShellRoomInfo);
  Pass();
  ASSERT_NO_FATAL_FAILURE(OpenShortcuts());
  GUISendMessage(WindowWithProc(ShellShortcutPanelProc), GUIMSG_COMMAND, 16, 0);
  EXPECT_EQ(GameType, 3);
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellUi);
  EXPECT_EQ(ShellSurfaces.warPanorama, nullptr);
  EXPECT_EQ(ShellState.scroll, 2400);
  GUIClose();
  ShellReload();
  Pass();
  EXPECT_EQ(State(), ShellRoomWarPanorama);
  EXPECT_EQ(ShellState.scroll, 2400);
}

TEST_F(ShellSession, TheShortcutScreensBackAndExitGame) {
  Pass();
  ASSERT_NO_FATAL_FAILURE(OpenShortcuts());
  gCues.clear();
  Press(SDL_SCANCODE_ESCAPE);  // its BACK button
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellScreens);
  ASSERT_FALSE(gCues.empty());
  EXPECT_EQ(gCues.front(), ShellRoomInfo);  // the room's music asked for again
  ASSERT_NO_FATAL_FAILURE(OpenShortcuts());
  UpdateInput();
  AnswerYes();
  GUISendMessage(WindowWithProc(ShellShortcutPanelProc), GUIMSG_COMMAND, 300, 0);
  EXPECT_EQ(TheModeStack.Top(), ModeIdQuit);
}

// A quick mission chosen on its war-room screen: the shell lets go of its
// surfaces and the mission start follows at full time.
TEST_F(ShellSession, AQuickMissionFromTheWarRoomStartsTheFlightAtFullTime) {
  Pass();
  ShellOpenDestination(ShellDestQuickMission);
  ASSERT_EQ(TheModeStack.Top(), ModeIdShellUi);
  EXPECT_EQ(GameType, 0);
  EXPECT_EQ(TimeFactor, 0.0f);
  WriteMission("quick.mis", kGoodMission);
  ShellLeaveToMission("quick.mis");
  EXPECT_EQ(TheModeStack.Top(), ModeIdMissionStart);
  EXPECT_EQ(TheModeStack.entries[TheModeStack.depth].handler, &EnterFlightMode);
  EXPECT_EQ(TimeFactor, 1.0f);
  EXPECT_TRUE(GUICloseRequested);
  EXPECT_EQ(ShellSurfaces.infoPanorama, nullptr);
}

// After a flight the shell comes back to the screen of the activity.
TEST_F(ShellSession, AfterAFlightTheShellReturnsToTheActivity) {
  Pass();
  struct Case {
    int32_t gameType;
    int32_t warRoom;  // -1: the debrief opens (a campaign flight)
    int32_t scroll;
  };
  for (const Case& c : {Case{0, 15, 2784}, Case{1, 12, 479}, Case{2, -1, -1}, Case{4, 14, 1535}}) {
    SCOPED_TRACE("game type " + std::to_string(c.gameType));
    WarRoomMode = 0;
    ComeBackFromAFlight(c.gameType);
    EXPECT_EQ(ShellNavigation.requestedState, ShellRoomWarPanorama);
    if (c.warRoom >= 0) {
      EXPECT_EQ(TheModeStack.Top(), ModeIdShellUi);
      EXPECT_EQ(WarRoomMode, c.warRoom);
      EXPECT_EQ(ShellState.scroll, c.scroll);
      GUIClose();
      Pass();
      EXPECT_EQ(State(), ShellRoomWarPanorama);
      EXPECT_EQ(ShellState.scroll, c.scroll);
    } else {
      EXPECT_EQ(TheModeStack.Top(), ModeIdShellUi);
      EXPECT_NE(GUIGetRootWindow(), nullptr);
      if (GUIGetRootWindow()) EXPECT_EQ(GUIGetRootWindow()->proc, DebriefScreenProc);
      GUIClose();
      Pass();
    }
  }
}

// A test flight from the P-47's kiosk comes back to the P-47's panorama with
// its kiosk open.
TEST_F(ShellSession, ATestFlightReturnsToTheExhibitsKiosk) {
  WriteMission("tf_P47.tst", kGoodMission);
  Pass();
  ShellRequestState(7);
  Pass();
  ASSERT_EQ(State(), 7);
  Click(50, 450);  // the kiosk of the panorama
  ASSERT_EQ(TheModeStack.Top(), ModeIdShellUi);
  EXPECT_EQ(MuseumState.kiosk, 2);
  EXPECT_EQ(ShellNavigation.museumExhibit, 2);
  GUIWindow* bar = WindowWithProc(KioskBarProc);
  ASSERT_NE(bar, nullptr);
  GUISendMessage(bar, GUIMSG_COMMAND, 1, 0);  // Test Flight
  EXPECT_EQ(GameType, 6);
  EXPECT_TRUE(ShellNavigation.museumReturn);
  EXPECT_EQ(TheModeStack.Top(), ModeIdMissionStart);
  EXPECT_EQ(TimeFactor, 1.0f);
  ComeBackFromAFlight(6);
  EXPECT_EQ(ShellNavigation.requestedState, 7);
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellUi);
  EXPECT_EQ(MuseumState.kiosk, 2);
  EXPECT_FALSE(ShellNavigation.museumReturn);
}

// The info room's quick flight: the fly-now mission starts, and after it
// the shell comes back to the info room.
TEST_F(ShellSession, TheQuickFlightReturnsToTheInfoRoom) {
  WriteMission("Fly_Now.mis", kGoodMission);
  Pass();
  SetMousePosition(400, 50, 0);
  Button(true);
  Pass();  // the click; the mission start runs in the next pass
  EXPECT_EQ(GameType, 5);
  EXPECT_TRUE(ShellNavigation.flyNowReturn);
  EXPECT_EQ(TheModeStack.Top(), ModeIdMissionStart);
  EXPECT_EQ(TimeFactor, 1.0f);
  ComeBackFromAFlight(5);
  EXPECT_EQ(ShellNavigation.requestedState, ShellRoomInfo);
  EXPECT_FALSE(ShellNavigation.flyNowReturn);
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellScreens);
  // Its debrief's REFLY flies the same quick flight again: the shell comes
  // back to the info room after that one too, not to the war room.
  ComeBackFromAFlight(5);
  EXPECT_EQ(ShellNavigation.requestedState, ShellRoomInfo);
}

// A mission flown again from the shell that turns out damaged starts no
// flight: the player is told (in a box, here on the error stream) and the
// shell stays where it was.
TEST_F(ShellSession, ADamagedMissionFromTheShellIsRefusedWithAMessage) {
  Pass();
  const fs::path noise = fs::current_path() / "a_damaged_mission_of_this_test.mis";
  std::ofstream(noise, std::ios::binary) << "\x8f\x03\xd1 ;\x7f z\x01\n\xee q w\n";
  const int32_t top = TheModeStack.Top();
  ASSERT_NE(MissionScreenShell.reflyMission, nullptr);
  testing::internal::CaptureStderr();
  MissionScreenShell.reflyMission(noise.c_str());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("is damaged and cannot be read."), std::string::npos) << said;
  EXPECT_NE(said.find("Mission: No flight: the mission \"" + noise.string() + "\" could not be read."),
            std::string::npos)
      << said;
  EXPECT_EQ(TheModeStack.Top(), top) << "no flight starts";
  Pass();
  EXPECT_NE(TheModeStack.Top(), ModeIdMissionStart);
}

// A flight from the shell whose mission cannot be read starts nothing, on
// each of the shell's paths that read their mission themselves: the player is
// told in a box (here on the error stream), the shell stays where it was with
// nothing of the refused flight set up, and the same path then flies a good
// mission and comes back to the same place.
TEST_F(ShellSession, EachFlightFromTheShellRefusesAnUnreadableMission) {
  struct Case {
    const char* what;
    const char* mission;             // the file the path reads
    void (*reach)(ShellSession& s);  // the shell brought to the place
    void (*fly)(const char* mission, ShellSession& s);  // the player's choice
    int32_t top;                     // the mode it stays in
    int32_t gameType;                // that of the good flight
    int32_t room;                    // where the shell stays and comes back
  };
  const Case cases[] = {
      {"the war room's quick mission", "a_damaged_quick.mis",
       [](ShellSession& s) {
         ShellRequestState(ShellRoomWarPanorama);
         s.Pass();
         ShellOpenDestination(ShellDestQuickMission);
       },
       [](const char* mission, ShellSession&) { ShellLeaveToMission(mission); },  // the screen's FLY
       ModeIdShellUi, GameQuickMission, ShellRoomWarPanorama},
      {"the P-47 kiosk's test flight", "tf_P47.tst",
       [](ShellSession& s) {
         ShellRequestState(7);
         s.Pass();
         s.Click(50, 450);  // the kiosk of the panorama
       },
       [](const char*, ShellSession&) {
         GUISendMessage(ShellSession::WindowWithProc(KioskBarProc), GUIMSG_COMMAND, 1, 0);  // Test Flight
       },
       ModeIdShellUi, GameTestFlight, 7},
      {"the info room's Fly Now", "Fly_Now.mis", [](ShellSession&) {},
       [](const char*, ShellSession& s) {
         SetMousePosition(400, 50, 0);
         ShellSession::Button(true);
         s.Pass();
         ShellSession::Button(false);
       },
       ModeIdShellScreens, GameFlyNow, ShellRoomInfo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShellRequestState(ShellRoomInfo);
    Pass();
    Pass();
    // The last flight's end took its session down.
    if (SessionLive()) TearDownSession();
    c.reach(*this);
    ASSERT_EQ(TheModeStack.Top(), c.top);
    const int32_t gameType = GameType, scroll = ShellState.scroll;
    const float timeFactor = TimeFactor;
    WriteMission(c.mission, kDamagedMission);
    testing::internal::CaptureStderr();
    c.fly(c.mission, *this);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("is damaged and cannot be read."), std::string::npos) << said;
    EXPECT_NE(said.find("Mission: No flight: the mission \"" + std::string(c.mission) + "\" could not be read."),
              std::string::npos)
        << said;
    EXPECT_EQ(TheModeStack.Top(), c.top) << "no flight starts";
    EXPECT_EQ(GUIIsOpen, c.top == ModeIdShellUi) << "a screen stays open";
    EXPECT_EQ(GameType, gameType);
    EXPECT_EQ(TimeFactor, timeFactor);
    EXPECT_FALSE(ShellNavigation.museumReturn);
    EXPECT_FALSE(ShellNavigation.flyNowReturn);
    EXPECT_FALSE(SessionLive()) << "no session is left set up";
    EXPECT_EQ(MissionLoaded, 0);
    EXPECT_NE(ShellSurfaces.infoPanorama, nullptr) << "the shell keeps its pictures";
    EXPECT_NE(ShellSurfaces.warPanorama, nullptr);
    // Out of the screen: the room as it was.
    if (GUIIsOpen) GUIClose();
    Pass();
    EXPECT_EQ(TheModeStack.Top(), ModeIdShellScreens);
    EXPECT_EQ(State(), c.room);
    EXPECT_EQ(ShellState.scroll, scroll);
    // The same choice with a good mission flies it.
    c.reach(*this);
    WriteMission(c.mission, kGoodMission);
    c.fly(c.mission, *this);
    EXPECT_EQ(TheModeStack.Top(), ModeIdMissionStart);
    EXPECT_EQ(GameType, c.gameType);
    EXPECT_EQ(TimeFactor, 1.0f);
    EXPECT_EQ(MissionLoaded, 1);
    ComeBackFromAFlight(c.gameType);
    EXPECT_EQ(ShellNavigation.requestedState, c.room);
    if (GUIIsOpen) GUIClose();
    Pass();
  }
}

}  // namespace
