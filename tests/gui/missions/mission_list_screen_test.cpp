// The single-mission screen: its windows at their places, the mission list
// by type with each mission's summary, and LOAD (Enter) flying the selected
// mission through the program's own start of a flight.
#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "missions/campaign/mission_list.h"
#include "missions/session/session.h"
#include "tests/gui/missions/screens_fixture.h"

namespace {

using namespace screentest;

// Fills the missions folder with small files and checks which of them the single-mission screen
// lists, what summary it shows and what LOAD and CANCEL do. SetUp writes the files before Open, so
// the list finds them when the screen is built. Choosing a type refills the list, selects its
// first mission and updates the summary. Flown records paths only in the test that puts a recorder
// in the shell's leaveToMission hook, while the last test goes through the program's own wiring
// instead.
class SingleMissionScreen : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    GameType = 1;
    // The start of the file name decides the type: sa_ is Allied, sx_ Axis, tx_ Axis Training, and
    // a name without a known prefix, such as meadow, is Custom.
    WriteMission("sa_bridge.mis", "Hold the bridge at Remagen until the armour is across.");
    WriteMission("sa_convoy.mis", "Cover the convoy.");
    WriteMission("sx_raid.mis", "Raid the depot.");
    WriteMission("tx_gunnery.mis", "Gunnery practice.");
    WriteMission("meadow.mis", "");
    WriteMission("ca_hidden.mis", "A campaign mission.");
    WriteMission("cin_intro.mis", "A cinema.");
    // Static, so it would otherwise keep the paths of an earlier test.
    Flown.clear();
  }
  void TearDown() override {
    if (SessionLive()) TearDownSession();
    TheModeStack.Init();
    ScreenTest::TearDown();
  }
  void Open() {
    Start();
    ASSERT_EQ(OpenSingleMissionScreen(), 1);
    Frame();
  }
  static inline std::vector<std::string> Flown;
};

TEST_F(SingleMissionScreen, BuildsItsWindowsAtTheirPlaces) {
  Open();
  EXPECT_EQ(Dump(GUIGetRootWindow()),
            "-1 (0,0,800,40)\n"
            "-1 (0,560,800,600)\n"
            "-1 (50,65,750,435) DialogA.bmp\n"
            "  -1 (50,50,225,71) \"MISSION\"\n"
            "  4 (50,65,225,270) listbox.BMP\n"
            "  -1 (50,280,225,301) \"TYPE\"\n"
            "  5 (55,300,220,322) listbutton.BMP\n"
            "  -1 (245,50,650,270) DialogB.bmp\n"
            "    6 (30,30,375,190) TextMultiLin.bmp\n"
            "  101 (387,275,427,325) \"LOAD\" ButBlk.bmp\n"
            "  100 (467,275,517,325) \"CANCEL\" ButRed.bmp\n");
  // Enter (28) works LOAD and Escape (1) works CANCEL; the later tests use these keys instead of
  // clicks.
  EXPECT_EQ(Find(MissionScreenLoadId)->accelKey, 28);
  EXPECT_EQ(Find(MissionScreenCancelId)->accelKey, 1);
  EXPECT_EQ(Items(Find(MissionTypeListId)),
            (std::vector<std::string>{"Allied", "Axis", "Allied Training", "Axis Training", "Custom"}));
  // The picture, reviewed by eye: tests/data/gui/missions/single_mission.png.
  Shot("single_mission.png");
}

TEST_F(SingleMissionScreen, ListsTheMissionsOfTheChosenTypeWithTheirSummaries) {
  Open();
  GUIWindow* list = Find(MissionListBoxId);
  GUIWindow* summary = Find(MissionSummaryViewId);
  // Names are shown in capitals without their extension.
  EXPECT_EQ(Items(list), (std::vector<std::string>{"SA_BRIDGE", "SA_CONVOY"}));
  EXPECT_EQ(Selected(list), 0);
  EXPECT_EQ(TextOf(summary), "Hold the bridge at Remagen until the armour is across.\n");
  // A click on the second mission shows its summary.
  ClickRow(list, 1);
  EXPECT_EQ(Selected(list), 1);
  EXPECT_EQ(TextOf(summary), "Cover the convoy.\n");

  struct Case {
    int type;
    std::vector<std::string> items;
    std::string summary;
  };
  // The rows run in order on one open screen, so each also checks that the previous type's
  // missions are gone. The empty summary of meadow.mis gives the placeholder text.
  const Case cases[] = {
      {1, {"SX_RAID"}, "Raid the depot.\n"},
      {3, {"TX_GUNNERY"}, "Gunnery practice.\n"},
      {4, {"MEADOW"}, "(No mission summary available)"},  // campaign and cinema missions are not listed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The list and summary pointers taken above stay good, since a new type refills these windows
    // rather than building others.
    Choose(Find(MissionTypeListId), c.type);
    EXPECT_EQ(Selected(Find(MissionTypeListId)), c.type);
    EXPECT_EQ(Items(list), c.items);
    EXPECT_EQ(TextOf(summary), c.summary);
  }
}

TEST_F(SingleMissionScreen, LoadWithoutAMissionOfTheTypeDoesNothing) {
  Open();
  // With the recorder in the hook, an empty Flown shows that LOAD never asked for a flight.
  MissionScreenShell.leaveToMission = [](const char* path) { Flown.emplace_back(path); };
  Choose(Find(MissionTypeListId), 2);  // Allied Training: none
  EXPECT_TRUE(Items(Find(MissionListBoxId)).empty());
  Key(28);
  EXPECT_TRUE(Flown.empty());
  EXPECT_TRUE(GUIIsOpen);
  Key(1);  // CANCEL
  EXPECT_FALSE(GUIIsOpen);
  EXPECT_TRUE(Flown.empty());
}

TEST_F(SingleMissionScreen, EnterOpensTheSelectedMissionsBriefingMap) {
  InstallFlightSessionServices();
  InstallProgramSlots();
  AnswerBoxes();
  TheModeStack.Init();
  TheModeStack.Push(ModeIdShellScreens, nullptr, 0);
  Open();
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellUi);
  // The second row is picked so that the mission is not merely the one selected on opening.
  ClickRow(Find(MissionListBoxId), 1);
  ASSERT_EQ(Selected(Find(MissionListBoxId)), 1);  // SA_CONVOY
  Key(28);
  // The wrapper ends the test if the helper fails fatally, which by itself would end only the
  // helper.
  ASSERT_NO_FATAL_FAILURE(ExpectBriefingMap());
  EXPECT_EQ(TheModeStack.Top(), ModeIdShellUi);
  EXPECT_EQ(SessionLive(), 1);
}

}  // namespace
