// The debrief: its windows at their places, the first page by the
// mission's objectives, the pages drawn (reviewed pictures), lines that do
// not fit skipped, DONE saving a campaign's progress (or not) and REFLY
// flying the previous mission again through the program's own wiring.
#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "core/world/world_events.h"
#include "gui/toolkit/gui_fonts.h"
#include "missions/campaign/campaign.h"
#include "missions/session/results.h"
#include "missions/session/session.h"
#include "missions/triggers/triggers.h"
#include "tests/gui/missions/screens_fixture.h"

namespace {

using namespace screentest;

// Sets up the global results of a mission by hand, opens the debrief on them and checks the
// windows, the page chosen and what DONE and REFLY do. Tests of the screen alone call just Open.
// Those that need the real start of a flight or the campaign files call Program first, then
// FlewCampaignMission or a path for REFLY, and Open last, because the screen takes its state from
// those globals when it opens. TearDown ends any live session and clears the same globals, since
// they outlast the fixture.
class DebriefScreen : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    GameType = 1;
    ResetMissionStatistics();
    MissionHasObjectives = 1;
    MissionSucceeded = 0;
    PreviousMissionPath[0] = 0;
    CampaignStatus.index = -1;
  }
  void TearDown() override {
    if (SessionLive()) TearDownSession();
    TheModeStack.Init();
    PreviousMissionPath[0] = 0;
    MissionHasObjectives = MissionSucceeded = 0;
    ResetMissionStatistics();
    CampaignServices = {};
    ScreenTest::TearDown();
  }
  void Open() {
    // Start runs once per test: Program may already have called it, and this flag keeps Open from
    // doing so again.
    if (!started) Start();
    started = true;
    ASSERT_EQ(ShowDebriefScreen(), 1);
    Frame();
  }
  // The program's wiring of the screens, over a shell screen.
  void Program() {
    InstallFlightSessionServices();
    InstallProgramSlots();
    AnswerBoxes();
    // Replaces the movie hook after the install calls, so that no movie plays during a test.
    CampaignServices.playMovie = [](const char*) {};
    TheModeStack.Init();
    TheModeStack.Push(ModeIdShellScreens, nullptr, 0);
    Start();
    started = true;
  }
  std::string Status(const char* file) const {
    std::ifstream in(root_ / "data" / "campaigns" / file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // A campaign mission of the game folder's Allied campaign just flown.
  void FlewCampaignMission(bool won) {
    // Nothing is really flown. Starting campaign 0 fills in the campaign state, and the success
    // flag alone stands for the outcome. The path is required by the call but not used here.
    CopyCampaigns();
    ASSERT_EQ(LoadCampaignList(), 2);
    char path[512];
    ASSERT_EQ(StartCampaignMission(0, path, sizeof path), 1);
    MissionSucceeded = won ? 1 : 0;
  }
  bool started = false;
};

TEST_F(DebriefScreen, BuildsItsWindowsAndOpensOnTheSummaryOfAMissionWithObjectives) {
  AddObjectiveFailureText(1);
  AddObjectiveFailureText(2);
  // The values differ from one another, so a figure drawn in the wrong place shows in the picture.
  MissionKills.kills[0] = 3;
  MissionKills.killCredit[0] = 2.5f;
  MissionKills.losses[1] = 1;
  MissionStatistics.hotseats = 2;
  Open();
  // REFLY is disabled because SetUp left the previous mission's path empty.
  EXPECT_EQ(Dump(GUIGetRootWindow()),
            "-1 (0,0,800,40) HdrDebrief.bmp\n"
            "5 (80,60,720,580) DialogA.bmp\n"
            "  6 (8,8,469,443) DISLong.bmp\n"
            "  0 (469,343,559,393) \"DONE\" ButBlk.bmp\n"
            "  1 (469,273,559,323) \"REFLY\" ButBlk.bmp disabled\n"
            "  3 (469,83,559,133) \"STATS\" ButGrn.bmp\n"
            "  2 (469,13,559,63) \"SUMMARY\" ButGrn.bmp\n"
            "  4 (469,153,559,203) tog2pos.bmp hidden\n");
  // A page number is a request that drawing uses up. Opening with objectives asks for page 1, and
  // Open's frame has drawn it and put the number back to 0.
  EXPECT_EQ(DebriefPage, 0) << "the summary page was drawn";
  // The pictures, reviewed by eye: tests/data/gui/missions/debrief_summary.png and debrief_statistics.png.
  Shot("debrief_summary.png");
  ClickOn(Find(DebriefStatsId));
  // The click's request may already be used up by a frame, so the whole root is invalidated and
  // page 2 asked for again before the picture is taken.
  GUIInvalidateRect(GUIGetRootWindow(), nullptr);
  DebriefPage = 2;
  Shot("debrief_statistics.png");
}

TEST_F(DebriefScreen, TheFirstPageAndRefliesStateFollowTheMissionAndTheGame) {
  struct Case {
    int32_t objectives, gameType;
    const char* previous;
    uint8_t page;
    uint32_t reflyState;
  };
  // Objectives decide the page: 1 is the summary, 2 the statistics. An empty path disables REFLY,
  // while game types 4 and 8 hide it even though a previous mission exists.
  const Case cases[] = {
      {1, 1, "previous.mis", 1, 0},
      {0, 1, "previous.mis", 2, 0},
      {0, 2, "", 2, GUISTATE_DISABLED},
      {1, 4, "previous.mis", 1, GUISTATE_HIDDEN},
      {1, 8, "previous.mis", 1, GUISTATE_HIDDEN},
  };
  Start();
  // The cast makes the lambda return const char*; without it the array would decay to char*.
  MissionScreenShell.previousMissionPath = [] { return static_cast<const char*>(PreviousMissionPath); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gameType);
    MissionHasObjectives = c.objectives;
    GameType = c.gameType;
    std::snprintf(PreviousMissionPath, sizeof PreviousMissionPath, "%s", c.previous);
    ASSERT_EQ(ShowDebriefScreen(), 1);
    // Checked before any frame runs, since drawing would put the number back to 0.
    EXPECT_EQ(DebriefPage, c.page);
    // Both bits are compared together, so a hidden button must not be disabled as well.
    EXPECT_EQ(Find(DebriefReflyId)->state & (GUISTATE_HIDDEN | GUISTATE_DISABLED), c.reflyState);
    GUIClose();
  }
}

TEST_F(DebriefScreen, ALineThatDoesNotFitIsSkippedAndAShorterOneAfterItDrawn) {
  Open();
  GUIWindow* pane = Find(DebriefPaneId);
  gdi::DC* dc = GUIGetSurfaceDC();
  ASSERT_NE(dc, nullptr);
  const int32_t line = GUIGetFontHeight(pane->font);
  gdi::Rect r{100, 100, 300, 0};
  // With a line height of 16 the limit is 100 + 16 + 8 = 124: one line fills 100 to 116, and the 8
  // left over are too few for a second.
  const int32_t bottom = 100 + line + line / 2;  // room for one line
  // Eighty wide letters cannot fit on one line of a rectangle 200 wide, so this text needs more
  // height than there is.
  const std::string longText(80, 'w');
  EXPECT_EQ(DrawWrappedLine(dc, pane, &r, bottom, longText.c_str(), false), 0);
  // A skipped line must leave the top where it was, or the shorter line after it would lose its
  // room.
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(DrawWrappedLine(dc, pane, &r, bottom, "Short.", false), 1);
  EXPECT_EQ(r.top, 100 + line);
  EXPECT_EQ(DrawWrappedLine(dc, pane, &r, bottom, "Short.", false), 0) << "the space is used up";
  GUIReleaseWindowDC(dc);
}

TEST_F(DebriefScreen, DoneInACampaignSavesTheProgressOnYesAndLeavesItOnNo) {
  Program();
  FlewCampaignMission(true);
  // Taken after the mission has started, so that only what DONE does can make a difference.
  const std::string before = Status("ALLIEDcmp.csd");
  Open();
  Answers = {1};  // "No"
  ClickOn(Find(DebriefDoneId));
  EXPECT_EQ(Boxes, std::vector<std::string>{"Do you wish to save your progress?"});
  EXPECT_EQ(Status("ALLIEDcmp.csd"), before);
  // The debrief is gone: the shell shows the campaign's destination.
  EXPECT_TRUE(!GUIIsOpen || GUIGetRootWindow()->proc != DebriefScreenProc);
  // Back in the shell: its frame, or the screen of the campaign's destination.
  EXPECT_TRUE(TheModeStack.Top() == ModeIdShellScreens || TheModeStack.Top() == ModeIdShellUi) << TheModeStack.Top();

  // The first DONE closed the debrief, so the campaign mission is set up anew for the other
  // answer.
  FlewCampaignMission(true);
  ASSERT_EQ(ShowDebriefScreen(), 1);
  Frame();
  Answers = {28};  // "Yes"
  ClickOn(Find(DebriefDoneId));
  // One won mission counts twice: as completed and as a win of stage 1.
  EXPECT_NE(Status("ALLIEDcmp.csd").find(".Completed 1\n"), std::string::npos) << Status("ALLIEDcmp.csd");
  EXPECT_NE(Status("ALLIEDcmp.csd").find(".Stage1Wins 1\n"), std::string::npos);
  // The debrief is gone: the shell shows the campaign's destination.
  EXPECT_TRUE(!GUIIsOpen || GUIGetRootWindow()->proc != DebriefScreenProc);
}

TEST_F(DebriefScreen, AStatusFileThatCannotBeWrittenIsReported) {
  Program();
  FlewCampaignMission(true);
  // A directory under the status file's name makes opening it for writing fail, even for a user
  // whom read-only permissions would not stop.
  fs::create_directory(root_ / "data" / "campaigns" / "BROKEN.csd");
  // Done after FlewCampaignMission, because starting the mission sets up the campaign status that
  // is changed here.
  std::snprintf(CampaignStatus.statusFile, sizeof CampaignStatus.statusFile, "BROKEN.csd");
  Open();
  Answers = {28, 28};  // "Yes", then "OK"
  ClickOn(Find(DebriefDoneId));
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Do you wish to save your progress?", "Campaign could not be saved"}));
  // The debrief is gone: the shell shows the campaign's destination.
  EXPECT_TRUE(!GUIIsOpen || GUIGetRootWindow()->proc != DebriefScreenProc);
}

TEST_F(DebriefScreen, ReflyFliesThePreviousMissionAgainThroughTheProgram) {
  Program();
  WriteMission("previous.mis", "Once more.");
  std::snprintf(PreviousMissionPath, sizeof PreviousMissionPath, "%s",
                (root_ / "data" / "missions" / "previous.mis").c_str());
  // Not zero, so that the reset by REFLY can be seen.
  MissionStatistics.hotseats = 3;
  Open();
  // A disabled or hidden button would ignore the click, so the test stops here rather than fail on
  // the later checks.
  ASSERT_FALSE(Find(DebriefReflyId)->state & (GUISTATE_HIDDEN | GUISTATE_DISABLED));
  ClickOn(Find(DebriefReflyId));
  EXPECT_EQ(MissionStatistics.hotseats, 0) << "the statistics are reset";
  EXPECT_FALSE(GUIIsOpen);
  // REFLY goes straight to the mission start, without the briefing map that LOAD opens on the
  // mission screens.
  EXPECT_EQ(TheModeStack.Top(), ModeIdMissionStart);
  EXPECT_EQ(MissionLoaded, 1);
  EXPECT_EQ(SessionLive(), 1);
}

}  // namespace
