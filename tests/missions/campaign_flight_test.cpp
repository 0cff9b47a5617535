// A whole campaign played headless on the game folder's ALLIED campaign:
// each mission is chosen by the campaign screen's LOAD, read and started by
// the program's own mission start, flown frame by frame through the mode
// stack, and ended by the program's own mission end (the mission's ENDSIM
// trigger after the objective was met, or the player leaving the flight
// before it); the debrief's DONE then saves the progress. The status file
// follows the branch the outcomes choose.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "missions/campaign/campaign.h"
#include "missions/campaign/mission_list.h"
#include "missions/session/results.h"
#include "missions/triggers/triggers.h"
#include "scene/commands/flight_commands.h"
#include "tests/missions/flight_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace flight_test;

class CampaignFlight : public FlightFrameTest {
 protected:
  void SetUp() override {
    FlightFrameTest::SetUp();
    root = UniqueTempPath("campaign_flight");
    fs::remove_all(root);
    fs::create_directories(root / "data" / "missions");
    fs::copy(fs::path(VARNHOLD_GAME_DIR) / "data" / "campaigns", root / "data" / "campaigns");
    fs::create_directory_symlink(root / "data" / "missions", root / "missions");
    fs::create_directory_symlink(root / "data" / "campaigns", root / "campaigns");
    before = fs::current_path();
    fs::current_path(root);
    // The program's start-up wiring, then the fixture's tables again.
    InstallProgramSlots();
    SetEntityDataOpener(OpenFlightTable);
    MissionFileHooks.initFlightModel = WorldEventHooks.initFlightModel;
    MissionFileHooks.motionAirborne = MotionAirborne;
    CampaignServices.playMovie = [](const char* name) { Movies.emplace_back(name); };
    Movies.clear();
    keptGameType = GameType;
  }
  void TearDown() override {
    TheModeStack.Init();
    FlightFrameSlots = {};
    CampaignServices = {};
    GameType = keptGameType;
    if (!SessionLive()) EXPECT_EQ(SetUpSession(), 1);
    FlightFrameTest::TearDown();
    fs::current_path(before);
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(root / "data" / "campaigns", ec))
      fs::permissions(f.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
  int32_t Allied() {
    EXPECT_EQ(LoadCampaignList(), 2);
    for (int32_t i = 0; i < CampaignCount; ++i) {
      char text[64];
      CampaignListText(i, text, sizeof text);
      if (std::string(text) == "ALLIED - ARDENNES") return i;
    }
    ADD_FAILURE() << "no ALLIED campaign";
    return 0;
  }
  // One campaign mission from LOAD to DONE: `win` lets it run to its own
  // end after the objective; otherwise the player leaves three seconds in.
  // Returns the frames flown.
  int Fly(bool win) {
    const int32_t campaign = Allied();
    char path[512];
    if (StartCampaignMission(campaign, path, sizeof path) != 1) {
      ADD_FAILURE() << "LOAD found nothing to fly";
      return 0;
    }
    EXPECT_EQ(GameType, 2);
    BeginAt(path, 7);
    TheModeStack.Init();
    TheModeStack.Push(ModeIdFlight, FlightModeHandler, 0);
    int frames = 0;
    // The mission ends itself 15 s in (300 frames); the bound only stops a
    // mission that would never end.
    while (TheModeStack.Top() == ModeIdFlight && frames < 1000) {
      if (!win && frames == 60) FlightCommandHooks.leaveFlight();  // the player's exit, confirmed
      TheModeStack.RunTop();
      ++frames;
    }
    // The mission end ran: the results were written, the outcome decided,
    // the session torn down and the shell comes back.
    if (TheModeStack.Top() == ModeIdMissionEnd) TheModeStack.RunTop();
    EXPECT_EQ(TheModeStack.Top(), ModeIdShellEnter);
    EXPECT_EQ(SessionLive(), 0);
    EXPECT_TRUE(fs::exists(root / "data" / "missions" / "results.txt"));
    EXPECT_EQ(MissionSucceeded, win ? 1 : 0) << path;
    // The flight's end recorded the player's side through the program's slot.
    EXPECT_EQ(MissionStatistics.playerSide, 1);
    // DONE, "Yes".
    EXPECT_EQ(SaveCampaignProgress(), 1);
    EXPECT_EQ(SetUpSession(), 1);
    return frames;
  }
  std::string Status() const {
    std::ifstream in(root / "data" / "campaigns" / "ALLIEDcmp.csd");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static inline std::vector<std::string> Movies;
  fs::path root, before;
  int32_t keptGameType = 0;
};

TEST_F(CampaignFlight, FiveMissionsInARowFollowTheBranchOfTheirOutcomes) {
  struct Step {
    bool win;
    const char* next;  // the next mission after this one
  };
  // One win of two in the first stage turns the first branch (the second
  // names); the third loss in all, past the limit of two, brings the special
  // mission, and winning it goes on with the list.
  const Step steps[] = {
      {true, "ca_sweep.mis"}, {false, "ca_defend.mis"}, {false, "ca_retreat.mis"},
      {false, "ca_special.mis"}, {true, "ca_lastline.mis"},
  };
  EXPECT_STREQ(CampaignRecords[Allied()].nextMission, "ca_patrol.mis");
  const std::vector<std::string> flown = {"CA_PATROL.MIS", "CA_SWEEP.MIS", "CA_DEFEND.MIS", "CA_RETREAT.MIS",
                                          "CA_SPECIAL.MIS"};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(flown[i]);
    const int frames = Fly(steps[i].win);
    if (steps[i].win)
      EXPECT_GT(frames, 200) << "a won mission runs to its own end";
    else
      EXPECT_LE(frames, 62);
    EXPECT_STREQ(CampaignRecords[Allied()].nextMission, steps[i].next);
    EXPECT_EQ(CampaignListSelection(), Allied()) << "the current campaign stays selected";
    if (i == 0) EXPECT_EQ(Movies, std::vector<std::string>{"AlliedIntro.wve"}) << "before the first mission only";
  }
  EXPECT_EQ(Status(),
            ".CampaignStatus\n.Callsign Player\n.Total 5\n.Completed 4\n.Branch1 1\n.Branch2 -1\n.Stage1Wins 1\n"
            ".Stage1Losses 1\n.Stage2Wins 0\n.Stage2Losses 0\n.Stage3Wins 0\n.Stage3Losses 2\n.SpecialBranch 1\n"
            ".EndCampaignStatus\n");
  EXPECT_EQ(CampaignPlayable(Allied()), 1);
  EXPECT_EQ(Movies.size(), 1u) << "neither won nor lost: no end movie";
}

}  // namespace
