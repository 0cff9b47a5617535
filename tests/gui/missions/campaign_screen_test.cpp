// The campaign screen on the game folder's campaigns: its windows at their
// places with the status and next mission of the selected campaign, LOAD
// flying the next mission (the intro movie first) through the program's
// own start of a flight, RESET and CALLSIGN writing the status file.
#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "missions/campaign/campaign.h"
#include "missions/session/session.h"
#include "tests/missions/mission_file_fixture.h"
#include "tests/gui/missions/screens_fixture.h"

namespace {

using namespace screentest;

// Drives the campaign screen with mouse and key input and checks both what its windows show and
// what ends up in the status files on disk. SetUp copies the campaigns into the test's folder, and
// Open then starts the display, opens the screen and runs one frame. WriteStatus replaces a status
// file behind the screen's back, and Status reads one back for comparison. Movies collects the
// names given to the playMovie hook. It is static because a lambda used as a plain function
// pointer cannot capture the fixture.
class CampaignScreen : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    CopyCampaigns();
    Movies.clear();
    CampaignServices.playMovie = [](const char* name) { Movies.emplace_back(name); };
    // The campaign state is global, so a selection left by an earlier test is undone here.
    CampaignStatus.index = -1;
  }
  void TearDown() override {
    // The session goes first, while the mode stack and services it was started with are still in
    // place.
    if (SessionLive()) TearDownSession();
    TheModeStack.Init();
    CampaignServices = {};
    ScreenTest::TearDown();
  }
  void Open() {
    Start();
    ASSERT_EQ(OpenCampaignScreen(), 1);
    Frame();
  }
  // Returns the whole file as text; a file that cannot be opened gives an empty string.
  std::string Status(const char* file) const {
    std::ifstream in(root_ / "data" / "campaigns" / file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void WriteStatus(const char* file, const std::string& text) {
    const fs::path p = root_ / "data" / "campaigns" / file;
    std::error_code ec;
    // A copied file may be read-only, in which case the stream below would fail without a word.
    // The error code keeps a missing file from throwing, and the stream then creates it.
    fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ec);
    std::ofstream(p) << text;
  }
  static inline std::vector<std::string> Movies;
};

// The exact text a reset leaves behind, compared byte for byte, so the double blanks after some
// keys matter.
const char* const kFresh =
    ".CampaignStatus\n.Callsign Player\n.Total 1\n.Completed  0\n.Branch1  -1\n.Branch2  -1\n.Stage1Wins  0\n"
    ".Stage1Losses  0\n.Stage2Wins  0\n.Stage2Losses  0\n.Stage3Wins  0\n.Stage3Losses  0\n.SpecialBranch  -1\n"
    ".EndCampaignStatus\n";

TEST_F(CampaignScreen, BuildsItsWindowsWithTheSelectedCampaignsStatusAndNextMission) {
  Open();
  // Children are indented under their parent and placed relative to it: box 7 at (30,30) lies
  // inside the panel at (245,55).
  EXPECT_EQ(Dump(GUIGetRootWindow()),
            "-1 (0,0,800,40)\n"
            "-1 (0,560,800,600)\n"
            "-1 (50,65,750,435) DialogA.bmp\n"
            "  -1 (50,40,225,61) \"CAMPAIGN\"\n"
            "  4 (50,57,225,195) listbox.BMP\n"
            "  101 (300,275,350,325) \"LOAD\" ButBlk.bmp\n"
            "  100 (380,275,430,325) \"CANCEL\" ButRed.bmp\n"
            "  102 (460,275,510,325) \"RESET\" ButGrn.bmp\n"
            // The mask button grows to hold its label.
            "  103 (540,275,600,325) \"CALLSIGN\" ButBlu.bmp\n"
            "  -1 (50,205,225,226) \"STATUS\"\n"
            "  6 (50,220,225,330) TextMultiLin.bmp\n"
            "  -1 (245,40,650,61) \"NEXT MISSION\"\n"
            "  -1 (245,55,650,270) DialogB.bmp\n"
            "    7 (30,30,375,190) TextMultiLin.bmp\n");
  EXPECT_EQ(Items(Find(CampaignListBoxId)), (std::vector<std::string>{"ALLIED - ARDENNES", "AXIS - ARDENNES"}));
  EXPECT_EQ(Selected(Find(CampaignListBoxId)), 0);
  EXPECT_EQ(TextOf(Find(CampaignStatusBoxId)), "16 December 1944\nCompleted:  0\nWins:  0\nLosses:  0");
  // rfind with position 0 can match only at the start, so this checks how the text begins and
  // leaves the rest open.
  EXPECT_EQ(TextOf(Find(CampaignNextMissionBoxId)).rfind("Date: 16 December 1944\nThe German offensive", 0), 0u);
  EXPECT_FALSE(Find(CampaignLoadId)->state & GUISTATE_DISABLED);
  // The picture, reviewed by eye: tests/data/gui/missions/campaign.png.
  Shot("campaign.png");
}

TEST_F(CampaignScreen, AWonCampaignOffersNoLoad) {
  Open();
  // The file is changed while the screen is closed, so that opening it again reads the new
  // progress.
  GUIClose();
  WriteStatus("AXIScmp.csd", ".CampaignStatus\n.Callsign Hans\n.Total 5\n.Completed 5\n.EndCampaignStatus\n");
  ASSERT_EQ(OpenCampaignScreen(), 1);
  Frame();
  ClickRow(Find(CampaignListBoxId), 1);
  EXPECT_EQ(TextOf(Find(CampaignNextMissionBoxId)), "YOU WON !!!") << "a selection";
  EXPECT_TRUE(Find(CampaignLoadId)->state & GUISTATE_DISABLED);
  // LOAD must come back with a campaign that still has missions, so its state follows the
  // selection.
  ClickRow(Find(CampaignListBoxId), 0);
  EXPECT_FALSE(Find(CampaignLoadId)->state & GUISTATE_DISABLED);
}

TEST_F(CampaignScreen, LoadPlaysTheIntroAndBriefsTheNextMission) {
  InstallFlightSessionServices();
  InstallProgramSlots();
  AnswerBoxes();
  SetEntityDataOpener(mission_test::OpenTable);
  // Set after the install calls, so the recorder is in place whatever they put in this slot.
  CampaignServices.playMovie = [](const char* name) { Movies.emplace_back(name); };
  TheModeStack.Init();
  TheModeStack.Push(ModeIdShellScreens, nullptr, 0);
  // Starts at 1 so that the 2 expected below can only come from LOAD.
  GameType = 1;
  Open();
  ClickOn(Find(CampaignLoadId));
  EXPECT_EQ(Movies, std::vector<std::string>{"AlliedIntro.wve"});
  EXPECT_EQ(GameType, 2);
  // A fatal failure inside a helper ends only the helper; the wrapper ends the test as well.
  ASSERT_NO_FATAL_FAILURE(ExpectBriefingMap());
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellUi);
  EXPECT_STREQ(CampaignStatus.statusFile, CampaignRecords[0].statusFile);
}

TEST_F(CampaignScreen, ResetAndCallsignWriteTheStatusFileAndNoKeepsIt) {
  Open();
  ClickRow(Find(CampaignListBoxId), 1);
  GUIClose();
  WriteStatus("AXIScmp.csd",
              ".CampaignStatus\n.Callsign Hans\n.Total 5\n.Completed 2\n.Branch1 1\n.Stage1Wins 2\n.EndCampaignStatus\n");
  ASSERT_EQ(OpenCampaignScreen(), 1);
  Frame();
  ClickRow(Find(CampaignListBoxId), 1);
  const std::string before = Status("AXIScmp.csd");
  // Answers holds the scan codes given to the message boxes: 1 is Escape, 28 is Enter.
  Answers = {1};  // "No"
  ClickOn(Find(CampaignResetId));
  EXPECT_EQ(Status("AXIScmp.csd"), before);
  Answers = {28};  // "Yes"
  ClickOn(Find(CampaignResetId));
  EXPECT_EQ(Status("AXIScmp.csd"), kFresh);
  EXPECT_EQ(Selected(Find(CampaignListBoxId)), 1) << "selected again";
  // Both searches give the same offset when the first "Completed" is followed by ":  0". With
  // "Completed:  2" the longer text is not found and the left side becomes npos.
  EXPECT_EQ(TextOf(Find(CampaignStatusBoxId)).find("Completed:  0"), TextOf(Find(CampaignStatusBoxId)).find("Completed"));
  // The record in memory must follow the file, not just the text on the screen.
  EXPECT_STREQ(CampaignRecords[1].nextMission, "cx_patrol.mis");

  // CALLSIGN: "Player" cleared and "hawk" typed; two words become "Player".
  Answers = {211, 211, 211, 211, 211, 211};  // Delete
  // The six Deletes above remove the six letters of "Player"; the new name follows, and Enter
  // accepts it.
  for (int k : Typed("hawk")) Answers.push_back(k);
  Answers.push_back(28);
  ClickOn(Find(CampaignCallsignId));
  // More than the name differs from kFresh: Total is 5 and one blank follows .Completed, where
  // kFresh has 1 and two blanks.
  EXPECT_EQ(Status("AXIScmp.csd").rfind(".CampaignStatus\n.Callsign hawk\n.Total 5\n.Completed 0\n", 0), 0u)
      << Status("AXIScmp.csd");
  // Four Deletes now, for the four letters of "hawk".
  Answers = {211, 211, 211, 211};
  for (int k : Typed("red")) Answers.push_back(k);
  Answers.push_back(57);  // the blank between the words
  for (int k : Typed("two")) Answers.push_back(k);
  Answers.push_back(28);
  ClickOn(Find(CampaignCallsignId));
  EXPECT_NE(Status("AXIScmp.csd").find(".Callsign Player\n"), std::string::npos) << Status("AXIScmp.csd");
}

}  // namespace
