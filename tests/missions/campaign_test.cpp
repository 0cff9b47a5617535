// The mission list, campaign definitions with their next-mission choice and
// progress rules, and the campaign status files, on folders of the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "missions/campaign/campaign.h"
#include "missions/campaign/mission_list.h"
#include "missions/triggers/triggers.h"
#include "tests/missions/campaign_folder.h"

namespace {

using namespace campaign_test;

// Expected byte for byte after a reset, so the spacing counts: this form has two blanks before
// most numbers and a total of 1, while a saved progress or a changed callsign is written with
// single blanks and the campaign's real total.
const char ResetForm[] =
    ".CampaignStatus\n.Callsign Player\n.Total 1\n.Completed  0\n.Branch1  -1\n.Branch2  -1\n.Stage1Wins  0\n"
    ".Stage1Losses  0\n.Stage2Wins  0\n.Stage2Losses  0\n.Stage3Wins  0\n.Stage3Losses  0\n.SpecialBranch  -1\n"
    ".EndCampaignStatus\n";

// The index buffer has room for the whole list, so a type that held every entry would still fit.
// Names come back in the order MissionListOfType gives them.
std::vector<std::string> Names(int32_t type) {
  int32_t indexes[MissionListCapacity];
  std::vector<std::string> out;
  const int32_t n = MissionListOfType(type, indexes, MissionListCapacity);
  for (int32_t i = 0; i < n; ++i) out.emplace_back(MissionListEntries[indexes[i]].displayName);
  return out;
}

// Stage 2 and the stage 3 wins are fixed at 0, so the counts need not add up to `completed`. Mind
// the order of the trailing arguments, special branch, stage 3 losses, total: Status(7, -1, -1, 0,
// 0, -1, 7, 9) means seven of nine missions completed with seven losses in stage 3.
std::string Status(int completed, int branch1, int branch2, int wins1, int losses1, int special = -1,
                   int losses3 = 0, int total = 5) {
  char text[512];
  std::snprintf(text, sizeof text,
                ".CampaignStatus\n.Callsign Baddog\n.Total %d\n.Completed %d\n.Branch1 %d\n.Branch2 %d\n"
                ".Stage1Wins %d\n.Stage1Losses %d\n.Stage2Wins 0\n.Stage2Losses 0\n.Stage3Wins 0\n"
                ".Stage3Losses %d\n.SpecialBranch %d\n.EndCampaignStatus\n",
                total, completed, branch1, branch2, wins1, losses1, losses3, special);
  return text;
}

class MissionListTest : public CampaignFolder {};

// Twelve files are written and five may be listed. Comparing each type with a list of exactly one
// name also shows that none of the other seven slipped in under some type.
TEST_F(MissionListTest, SingleMissionsAreSortedByTheirPrefixAndCampaignFilesHidden) {
  struct File {
    const char* name;
    std::string text;
  };
  const File files[] = {
      {"sa_bridge.mis", Mission("1 May 1945", "Allied work.")},
      {"sx_convoy.mis", Mission("2 May 1945", "Axis work.")},
      {"ta_takeoff.mis", Mission("3 May 1945", "Training.")},
      {"tx_gunnery.mis", ".Mission 0.1\n.EndMission\n"},  // no summary
      {"raid.mis", Mission("4 May 1945", "Custom.")},
      {"ca_hidden.mis", Mission("5 May 1945", "Campaign.")},
      {"cx_hidden.mis", Mission("5 May 1945", "Campaign.")},
      {"cinintro.mis", Mission("5 May 1945", "Cinema.")},
      {"previous.mis", Mission("5 May 1945", "Last flight.")},
      {"quickmission.mis", Mission("5 May 1945", "Quick.")},
      {"sa_notamission.mis", ".MISSION 0.1\n"},  // the first word in another case
      {"sa_empty.mis", "no point at all"},
  };
  for (const File& f : files) Write(Missions() / f.name, f.text);
  GameType = 1;
  // The build depends on GameType, so the type is set first and the list is built again after each
  // change of it.
  BuildMissionList();
  EXPECT_EQ(Names(MissionTypeAllied), std::vector<std::string>{"SA_BRIDGE"});
  EXPECT_EQ(Names(MissionTypeAxis), std::vector<std::string>{"SX_CONVOY"});
  EXPECT_EQ(Names(MissionTypeAlliedTraining), std::vector<std::string>{"TA_TAKEOFF"});
  EXPECT_EQ(Names(MissionTypeAxisTraining), std::vector<std::string>{"TX_GUNNERY"});
  EXPECT_EQ(Names(MissionTypeCustom), std::vector<std::string>{"RAID"});
  // The file is written in lower case and its path is kept in upper case, yet a lower-case name
  // finds it: the lookup ignores case.
  const MissionListEntry* e = FindMissionListEntry("sa_bridge.mis");
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->path, "SA_BRIDGE.MIS");
  // The date line is part of the summary, and the line break in front of the end keyword stays.
  EXPECT_STREQ(e->summary, "Date: 1 May 1945\nAllied work.\n");
  EXPECT_STREQ(FindMissionListEntry("TX_GUNNERY.MIS")->summary, "(No mission summary available)");
  EXPECT_STREQ(MissionTypeLabel(MissionTypeAxisTraining), "Axis Training");

  // The campaign screen takes its summaries from the same list: there the
  // campaign missions are listed too (all of one type).
  GameType = 2;
  BuildMissionList();
  ASSERT_NE(FindMissionListEntry("CA_HIDDEN.MIS"), nullptr);
  // The prefix of a campaign mission is none of the four that choose a type, so it falls to the
  // custom type like raid.mis does.
  EXPECT_EQ(FindMissionListEntry("CA_HIDDEN.MIS")->type, MissionTypeCustom);
  EXPECT_EQ(FindMissionListEntry("PREVIOUS.MIS"), nullptr) << "never listed";
}

TEST_F(MissionListTest, TheSummaryIsTheTextAfterTheLastSummaryKeyword) {
  struct Case {
    const char* what;
    std::string text;
    std::string summary;
  };
  // This has to be longer than the summary field, or the bounded case would cut nothing. The
  // expected result is one letter short of the field's size, which leaves the last byte for the
  // terminator.
  const std::string longText(9000, 'x');
  const Case cases[] = {
      {"plain", ".Mission\n.MissionSummary\n  Hold the line.\n.EndMissionSummary\n", "Hold the line.\n"},
      {"tabs and returns are blanks by then", ".Mission\n.MissionSummary\nA B\n.EndMissionSummary",
       "A B\n"},
      {"the first end ends it", ".Mission\n.MissionSummary\nOne.EndMissionSummary Two.EndMissionSummary\n",
       "One"},
      {"the last keyword wins", ".Mission\n.MissionSummary\nOld.\n.EndMissionSummary\n.MissionSummary\nNew.\n"
                                ".EndMissionSummary\n",
       "New.\n"},
      {"a longer word is no keyword", ".Mission\n.MissionSummaryX\nNo.\n.EndMissionSummary\n",
       "(No mission summary available)"},
      {"none", ".Mission\n.EndMission\n", "(No mission summary available)"},
      {"empty", ".Mission\n.MissionSummary\n.EndMissionSummary\n", "(No mission summary available)"},
      {"no end: the rest of the file", ".Mission\n.MissionSummary\nTo the end.", "To the end."},
      {"bounded", ".Mission\n.MissionSummary\n" + longText + "\n.EndMissionSummary\n",
       std::string(MissionListSummarySize - 1, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char out[MissionListSummarySize];
    // The text is passed with its length, so the extraction has to stop at the file's size even
    // where no end keyword follows. Blanks after the opening keyword are dropped, which turns "
    // Hold the line." into "Hold the line.".
    ExtractMissionSummary(c.text.data(), static_cast<int32_t>(c.text.size()), out, sizeof out);
    EXPECT_EQ(std::string(out), c.summary);
  }
}

// Puts every mission the definitions below name into the campaigns folder, not the missions
// folder, since a campaign's missions are started from there. All carry the same date, which the
// status text shows later.
class CampaignTest : public CampaignFolder {
 protected:
  // The base set-up comes first: it makes the folders these files are written to.
  void SetUp() override {
    CampaignFolder::SetUp();
    for (const char* m : {"m1.mis", "m2.mis", "m3a.mis", "m3b.mis", "m4a.mis", "m4b.mis", "m5a.mis", "m5b.mis",
                          "m5c.mis", "m5d.mis", "special.mis"})
      Write(Campaigns() / m, Mission("17 December 1944", std::string("Fly ") + m + "."));
  }
  // Reads the one campaign of the folder.
  const CampaignRecord& List() {
    // Reads definition and status files anew on each call. The reference returned points into the
    // global table, so a later call changes what an earlier reference shows; compare its fields
    // before listing again.
    EXPECT_EQ(LoadCampaignList(), 1);
    return CampaignRecords[0];
  }
  std::vector<std::string> movies;
};

// Record reaches a test's local vector through this pointer and does not check it. A test
// therefore points it at its vector before it installs Record as the movie player, and clears it
// at the end; TearDown then drops the player.
std::vector<std::string>* Played = nullptr;
void Record(const char* name) { Played->push_back(name); }

// Four missions with the branch after the second: from the third on, each line has two names, and
// branch 1 picks between them. Two keywords share a line here, so the reader has to go by words,
// not by lines.
const char OneBranch[] =
    "TEST Campaign\n.BranchPoint1 2 .Stage1Pass 2\n.MissionList\n.Mission m1.mis\n.Mission m2.mis\n"
    ".Mission m3a.mis m3b.mis\n.Mission m4a.mis m4b.mis\n.EndMissionList\n.EndCampaign\n";
// The last line has four names, chosen by both branches together, since the second branch point
// lies at three missions. The first keyword is in lower case to show that case does not matter.
const char TwoBranches[] =
    "TEST Campaign\n.branchpoint1 2\n.BranchPoint2 3\n.Stage1Pass 2\n.Stage2Pass 1\n.MissionList\n"
    ".Mission m1.mis\n.Mission m2.mis\n.Mission m3a.mis m3b.mis\n.Mission m5a.mis m5b.mis m5c.mis m5d.mis\n"
    ".EndMissionList\n.EndCampaign\n";

// Only the definition exists at first; reading the list has to create the status file. That file
// says a total of 1, while the record shows the four missions counted in the definition.
TEST_F(CampaignTest, AFreshCampaignGetsTheResetStatusAndItsFirstMission) {
  Write(Campaigns() / "test.cmp", OneBranch);
  const CampaignRecord& r = List();
  EXPECT_EQ(Slurp(Campaigns() / "TESTcmp.csd"), ResetForm);
  EXPECT_TRUE(ReadOnly(Campaigns() / "TESTcmp.csd"));
  EXPECT_STREQ(r.nextMission, "m1.mis");
  EXPECT_EQ(r.total, 4) << "the list's count, not the status file's";
  EXPECT_EQ(r.remaining, 4);
  // A mission with alternatives is kept in the record under its first name.
  EXPECT_STREQ(r.missions[3], "m4a.mis");
  EXPECT_STREQ(r.callsign, "Player");
  char text[64];
  CampaignListText(0, text, sizeof text);
  EXPECT_STREQ(text, "TEST");
  EXPECT_EQ(CampaignPlayable(0), 1);
}

// The completed count picks the line and the branches pick the name on it. Before the second
// branch point the place is branch1 alone; from there on it is 2 x branch1 + branch2, so 1 and 0
// give place 2, the third name m5c.mis. A place below zero falls back to the first name.
TEST_F(CampaignTest, TheBranchesChooseAmongTheAlternatives) {
  struct Case {
    const char* definition;
    int completed, branch1, branch2;
    const char* next;
  };
  const Case cases[] = {
      {OneBranch, 2, -1, -1, "m3a.mis"},  // undecided: the first name
      {OneBranch, 2, 0, -1, "m3a.mis"},  {OneBranch, 3, 1, -1, "m4b.mis"},
      {TwoBranches, 2, 1, -1, "m3b.mis"}, {TwoBranches, 3, 0, 0, "m5a.mis"},
      {TwoBranches, 3, 0, 1, "m5b.mis"},  {TwoBranches, 3, 1, 0, "m5c.mis"},
      {TwoBranches, 3, 1, 1, "m5d.mis"},  {TwoBranches, 3, -1, 1, "m5a.mis"},  // 1 + 2 x -1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.completed) + " " + std::to_string(c.branch1) + " " + std::to_string(c.branch2));
    Write(Campaigns() / "test.cmp", c.definition);
    // Removing needs write permission on the folder only, so it works on a read-only status file
    // too, where opening it for writing would fail.
    fs::remove(Campaigns() / "TESTcmp.csd");
    Write(Campaigns() / "TESTcmp.csd", Status(c.completed, c.branch1, c.branch2, 1, 1));
    EXPECT_STREQ(List().nextMission, c.next);
  }
}

// In both branches 0 means the stage was passed and 1 that it was not. With one win in stage 1 and
// two in stage 2, 1 is below 2 and gives branch1 1, while 2 is above 1 and gives branch2 0. The
// case of 2 and 1 sits on both limits, where the two rules differ: 0 and 1.
TEST_F(CampaignTest, TheFirstBranchTurnsBelowItsPassesTheSecondAtThemToo) {
  struct Case {
    int stage1Wins, stage2Wins;
    int branch1, branch2;
  };
  // Stage 1 passes with 2 wins (branch1 0); stage 2 needs more than 1 win.
  const Case cases[] = {{1, 2, 1, 0}, {2, 1, 0, 1}, {2, 2, 0, 0}, {0, 0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stage1Wins) + " " + std::to_string(c.stage2Wins));
    CampaignStatusRecord s{};
    s.branch1 = s.branch2 = s.specialBranch = -1;
    // The branch points count missions completed in the whole campaign, not in their stage: stage
    // 2 is the third and fourth mission.
    s.branchPoint1 = 2, s.branchPoint2 = 4, s.stage1Pass = 2, s.stage2Pass = 1;
    // Two stage-1 missions, then two of stage 2.
    ApplyCampaignProgress(s, c.stage1Wins >= 1);
    EXPECT_EQ(CampaignStage(s), 1);
    EXPECT_EQ(s.branch1, -1) << "not decided before the branch point";
    // The wanted number of wins is dealt out from the front: with stage1Wins 1 the first mission
    // is won (1 >= 1) and the second lost (1 < 2).
    ApplyCampaignProgress(s, c.stage1Wins >= 2);
    EXPECT_EQ(s.branch1, c.branch1);
    ApplyCampaignProgress(s, c.stage2Wins >= 1);
    EXPECT_EQ(CampaignStage(s), 2);
    ApplyCampaignProgress(s, c.stage2Wins >= 2);
    EXPECT_EQ(s.branch2, c.branch2);
    EXPECT_EQ(s.completed, 4);
    EXPECT_EQ(s.stageWins[0] + s.stageLosses[0], 2);
    EXPECT_EQ(s.stageWins[1] + s.stageLosses[1], 2);
    // A fifth mission lies past both branch points, so its win goes to stage 3 and leaves the
    // counts of the first two stages alone.
    ApplyCampaignProgress(s, true);
    EXPECT_EQ(CampaignStage(s), 3);
    EXPECT_EQ(s.stageWins[2], 1);
  }
}

// Losses past the limit offer the special mission once; its outcome goes
// into the special branch, and no mission is counted for it.
TEST_F(CampaignTest, TooManyLossesBringTheSpecialMissionWhoseLossLosesTheCampaign) {
  std::vector<std::string> played;
  Played = &played;
  CampaignServices.playMovie = Record;
  // No branch points are given, and the status below has its losses in stage 3. Seven losses
  // against a limit of six are one too many, which makes the special mission due.
  const char definition[] =
      "ALLIED Campaign\n.MaxLosses 6\n.Special special.mis\n.MissionList\n.Mission m1.mis\n.Mission m2.mis\n"
      ".Mission m3a.mis\n.Mission m4a.mis\n.Mission m5a.mis\n.Mission m5b.mis\n.Mission m5c.mis\n.Mission m5d.mis\n"
      ".Mission m4b.mis\n.EndMissionList\n.EndCampaign\n";
  Write(Campaigns() / "allied.cmp", definition);
  Write(Campaigns() / "alliedcmp.csd", Status(7, -1, -1, 0, 0, -1, 7, 9));
  const CampaignRecord& r = List();
  EXPECT_STREQ(r.nextMission, "special.mis");
  // This flag is already set when the special mission is chosen as the next one, before it has
  // been flown.
  EXPECT_EQ(r.specialFlown, 1);
  EXPECT_EQ(r.lost, 0);

  for (bool won : {true, false}) {
    SCOPED_TRACE(won);
    played.clear();
    // Saving progress leaves the file read-only, so the second pass could not overwrite it without
    // getting the write permission back.
    fs::permissions(Campaigns() / "alliedcmp.csd", fs::perms::owner_write, fs::perm_options::add);
    Write(Campaigns() / "alliedcmp.csd", Status(7, -1, -1, 0, 0, -1, 7, 9));
    List();
    char mission[512];
    ASSERT_EQ(StartCampaignMission(0, mission, sizeof mission), 1);
    EXPECT_EQ(GameType, 2);
    EXPECT_TRUE(played.empty()) << "no intro after the first mission";
    // Stands in for the flight: the save takes the outcome from this global, so it has to be set
    // between the start and the save.
    MissionSucceeded = won ? 1 : 0;
    ASSERT_EQ(SaveCampaignProgress(), 1);
    EXPECT_EQ(CampaignStatus.completed, 7) << "the special mission is not counted";
    // The sense is the reverse of the two stage branches: here 1 is the win and 0 the loss, and -1
    // means the special mission has not been decided.
    EXPECT_EQ(CampaignStatus.specialBranch, won ? 1 : 0);
    const CampaignRecord& after = List();
    if (won) {
      // With seven still completed, the next mission is the eighth of the list. The seven losses
      // remain past the limit, but the decided special branch keeps the special mission from
      // coming up again.
      EXPECT_STREQ(after.nextMission, "m5d.mis") << "the list goes on";
      EXPECT_EQ(CampaignPlayable(0), 1);
      EXPECT_TRUE(played.empty());
    } else {
      EXPECT_EQ(after.lost, 1);
      EXPECT_EQ(CampaignPlayable(0), 0);
      // Exactly one entry is expected: saving and then building the list again must not play the
      // movie twice.
      EXPECT_EQ(played, std::vector<std::string>{"AlliedLose.wve"}) << "the debrief's end movie";
      char text[64];
      // The text passed in is shown for a won campaign only; a lost one shows its own text
      // instead.
      CampaignNextMissionText(0, "YOU WON !!", text, sizeof text);
      EXPECT_STREQ(text, "YOU LOST !!!");
    }
  }
  Played = nullptr;
}

// Without a .Special line there is nothing to offer, so crossing the limit decides the campaign.
// Both sides of the limit are tried: 6 losses with a limit of 6 go on, 7 lose.
TEST_F(CampaignTest, WithoutASpecialMissionTheLossPastTheLimitLosesItAtOnce) {
  std::vector<std::string> played;
  Played = &played;
  CampaignServices.playMovie = Record;
  Write(Campaigns() / "axis.cmp", "AXIS Campaign\n.MaxLosses 6\n.MissionList\n.Mission m1.mis\n.Mission m2.mis\n"
                                  ".Mission m3a.mis\n.Mission m4a.mis\n.Mission m5a.mis\n.Mission m5b.mis\n"
                                  ".Mission m5c.mis\n.Mission m5d.mis\n.EndMissionList\n.EndCampaign\n");
  // Six losses are allowed, the seventh is one too many.
  Write(Campaigns() / "axiscmp.csd", Status(6, -1, -1, 0, 0, -1, 6, 8));
  EXPECT_EQ(List().lost, 0);
  EXPECT_TRUE(played.empty());
  fs::permissions(Campaigns() / "axiscmp.csd", fs::perms::owner_write, fs::perm_options::add);
  Write(Campaigns() / "axiscmp.csd", Status(7, -1, -1, 0, 0, -1, 7, 8));
  EXPECT_EQ(List().lost, 1);
  EXPECT_EQ(played, std::vector<std::string>{"AxisLose.wve"}) << "played when the list is built";
  Played = nullptr;
}

TEST_F(CampaignTest, ACompletedCampaignIsWonAndOffersNoMission) {
  Write(Campaigns() / "test.cmp", OneBranch);
  Write(Campaigns() / "TESTcmp.csd", Status(4, 0, -1, 2, 0, -1, 0, 4));
  const CampaignRecord& r = List();
  // Four missions completed of four is all it takes to win; the win does not depend on how many of
  // them succeeded beyond the limit on losses.
  EXPECT_EQ(r.won, 1);
  EXPECT_STREQ(r.nextMission, "");
  EXPECT_EQ(CampaignPlayable(0), 0);
  char text[64];
  CampaignNextMissionText(0, "YOU WON !!", text, sizeof text);
  EXPECT_STREQ(text, "YOU WON !!");
  // A second wording shows that the text comes from the caller and is not fixed in the campaign
  // code.
  CampaignNextMissionText(0, "YOU WON !!!", text, sizeof text);
  EXPECT_STREQ(text, "YOU WON !!!");
  char mission[256] = "unchanged";
  EXPECT_EQ(StartCampaignMission(0, mission, sizeof mission), 0);
}

// A next mission named by a definition is flown only by a bare name of a
// mission the game has.
TEST_F(CampaignTest, OnlyABareNameOfAMissionOfTheGameIsFlown) {
  // A real mission text outside the campaigns folder, for the names with "outside" in them to aim
  // at.
  Write(root / "outside.mis", Mission("1 May 1945", "Not a campaign mission."));
  struct Case {
    const char* name;
    int flown;
  };
  // M1.MIS finds the file m1.mis, so case is ignored. The name campaigns\m1.mis is refused
  // although that mission exists, because it carries a folder, and m*.mis because a pattern could
  // match several missions.
  const Case cases[] = {{"m1.mis", 1},          {"M1.MIS", 1},           {"missing.mis", 0},
                        {"../outside.mis", 0},  {"..\\outside.mis", 0},  {"/etc/passwd", 0},
                        {"C:outside.mis", 0},   {"campaigns\\m1.mis", 0}, {"m*.mis", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a status file each case starts at no missions completed, so the name under test is
    // the next mission. Removing a file that is not there is no error.
    fs::remove(Campaigns() / "TESTcmp.csd");
    Write(Campaigns() / "test.cmp", std::string("T C\n.MissionList\n.Mission ") + c.name +
                                        "\n.EndMissionList\n.EndCampaign\n");
    List();
    // The values set here show what the start did: it turns the type to 2 when a mission is found,
    // and a refused start leaves both the type and the path buffer as they were. A refused name
    // does not keep the campaign from being listed.
    GameType = 1;
    char mission[512] = "unchanged";
    EXPECT_EQ(StartCampaignMission(0, mission, sizeof mission), c.flown);
    if (c.flown) {
      EXPECT_EQ(GameType, 2);
      EXPECT_EQ(CampaignStatus.index, 0);
      EXPECT_STREQ(CampaignStatus.statusFile, "TESTcmp.csd");
    } else {
      EXPECT_STREQ(mission, "unchanged");
      EXPECT_EQ(GameType, 1);
    }
  }
}

// Names longer than their fields are cut, never written past them.
TEST_F(CampaignTest, LongNamesAreBoundedToTheirFields) {
  // 300 letters overrun the name and callsign fields, so each should come out one shorter than its
  // size, with the terminator in the last byte.
  const std::string longName(300, 'n');
  Write(Campaigns() / "test.cmp", "T C\n.Special " + longName + "\n.MissionList\n.Mission " + longName +
                                      "\n.EndMissionList\n.EndCampaign\n");
  Write(Campaigns() / "TESTcmp.csd",
        ".CampaignStatus\n.Callsign " + longName + "\n.Total 1\n.Completed 0\n.EndCampaignStatus\n");
  const CampaignRecord& r = List();
  EXPECT_EQ(std::string(r.missions[0]).size(), static_cast<size_t>(CampaignNameSize - 1));
  EXPECT_EQ(std::string(r.specialMission).size(), static_cast<size_t>(CampaignNameSize - 1));
  EXPECT_EQ(std::string(r.callsign).size(), static_cast<size_t>(CampaignCallsignSize - 1));
  // Only the bound is checked here: a terminator has to lie within the field.
  EXPECT_LT(std::string(r.nextMission).size(), sizeof r.nextMission);
}

class CampaignStatusTest : public CampaignTest {};

TEST_F(CampaignStatusTest, AMissionsProgressIsWrittenInTheNormalForm) {
  Write(Campaigns() / "test.cmp", OneBranch);
  // One mission flown and won. The loss that follows makes it two, which reaches the branch point;
  // one win is below the two needed, so branch 1 becomes 1 and the next mission is the second name
  // of the third line.
  Write(Campaigns() / "TESTcmp.csd", Status(1, -1, -1, 1, 0, -1, 0, 4));
  List();
  char mission[512];
  ASSERT_EQ(StartCampaignMission(0, mission, sizeof mission), 1);
  // The start makes this campaign the current one, and its callsign has to be there because the
  // save writes it back to the file.
  EXPECT_STREQ(CampaignStatus.callsign, "Baddog");
  MissionSucceeded = 0;
  ASSERT_EQ(SaveCampaignProgress(), 1);
  EXPECT_EQ(Slurp(Campaigns() / "TESTcmp.csd"),
            ".CampaignStatus\n.Callsign Baddog\n.Total 4\n.Completed 2\n.Branch1 1\n.Branch2 -1\n.Stage1Wins 1\n"
            ".Stage1Losses 1\n.Stage2Wins 0\n.Stage2Losses 0\n.Stage3Wins 0\n.Stage3Losses 0\n.SpecialBranch -1\n"
            ".EndCampaignStatus\n");
  EXPECT_TRUE(ReadOnly(Campaigns() / "TESTcmp.csd"));
  EXPECT_STREQ(List().nextMission, "m3b.mis") << "one win of two: the second names";
}

TEST_F(CampaignStatusTest, AReadOnlyStatusFileIsReplacedAndMadeReadOnlyAgain) {
  Write(Campaigns() / "test.cmp", OneBranch);
  List();
  ASSERT_TRUE(ReadOnly(Campaigns() / "TESTcmp.csd"));
  // No mission is needed for this change: the file is written at once, and the total of 1 from the
  // reset form becomes the definition's 4.
  ASSERT_EQ(ChangeCampaignCallsign(0, "Baddog"), 1);
  EXPECT_TRUE(ReadOnly(Campaigns() / "TESTcmp.csd"));
  EXPECT_EQ(Slurp(Campaigns() / "TESTcmp.csd"),
            ".CampaignStatus\n.Callsign Baddog\n.Total 4\n.Completed 0\n.Branch1 -1\n.Branch2 -1\n.Stage1Wins 0\n"
            ".Stage1Losses 0\n.Stage2Wins 0\n.Stage2Losses 0\n.Stage3Wins 0\n.Stage3Losses 0\n.SpecialBranch -1\n"
            ".EndCampaignStatus\n");
  // Without the campaigns folder nothing can be written (and nothing is
  // written anywhere else).
  fs::remove(root / "campaigns");
  // Only the link in the test's root is gone; the real folder under data is still there. The
  // writer goes by the link's path and reports 0 instead of looking for another place.
  EXPECT_EQ(WriteCampaignStatus("TESTcmp.csd", 0, true, false), 0);
  EXPECT_EQ(WriteCampaignStatus("..\\TESTcmp.csd", 0, true, false), 0);
  EXPECT_FALSE(fs::exists(root / "TESTcmp.csd"));
}

// A callsign that cannot stand as one word in the file is replaced, and the change still counts as
// done. The last name, 31 characters long, is replaced as well, whereas an overlong callsign read
// from a status file is cut.
TEST_F(CampaignStatusTest, ACallsignOfTwoWordsOrWithALineBreakBecomesPlayer) {
  Write(Campaigns() / "test.cmp", OneBranch);
  List();
  for (const char* name : {"Bad dog", "", "Bad\ndog", "Bad\"dog", "0123456789012345678901234567890"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(ChangeCampaignCallsign(0, name), 1);
    EXPECT_STREQ(CampaignRecords[0].callsign, "Player");
    // The search runs over two lines, so it also shows that the name left nothing behind in front
    // of the next keyword.
    EXPECT_NE(Slurp(Campaigns() / "TESTcmp.csd").find("\n.Callsign Player\n.Total 4\n"), std::string::npos);
  }
}

// The word after .CALLSIGN starts with a dot and is read as the next keyword, not as the name, so
// the callsign stays empty. Keywords are matched in any case, and .Mood is passed over together
// with its value.
TEST_F(CampaignStatusTest, TheReaderSkipsUnknownWordsAndTakesAnEmptyCallsign) {
  Write(Campaigns() / "test.cmp", OneBranch);
  Write(Campaigns() / "TESTcmp.csd",
        ".campaignstatus\n.CALLSIGN .Total 4\n.Mood grim\n.completed 2\n.Branch1 1\n.Stage1Wins 1\n"
        ".Stage1Losses 1\n.EndCampaignStatus\n.Completed 3\n");
  const CampaignRecord& r = List();
  EXPECT_STREQ(r.callsign, "");
  EXPECT_EQ(r.completed, 2) << "nothing after the end is read";
  EXPECT_EQ(r.branch1, 1);
  EXPECT_EQ(r.stageWins[0], 1);
  EXPECT_STREQ(r.nextMission, "m3b.mis");
  char text[128];
  // The date comes from the mission summaries written in SetUp, shown without its leading word.
  CampaignStatusText(0, text, sizeof text);
  EXPECT_STREQ(text, "17 December 1944\nCompleted:  2\nWins:  1\nLosses:  1");
}

TEST_F(CampaignStatusTest, ResetWritesTheResetFormAndStartsAgain) {
  std::vector<std::string> played;
  Played = &played;
  CampaignServices.playMovie = Record;
  Write(Campaigns() / "allied.cmp", OneBranch);
  Write(Campaigns() / "alliedcmp.csd", Status(3, 1, -1, 0, 3, -1, 0, 4));
  // Three missions are completed and branch 1 is 1, which is the second name of the fourth line.
  EXPECT_STREQ(List().nextMission, "m4b.mis");
  char text[64];
  // The definition's own title here is TEST, so the name shown follows the file name allied.cmp
  // and not the title inside it. The movie below follows the file name too.
  CampaignListText(0, text, sizeof text);
  EXPECT_STREQ(text, "ALLIED - ARDENNES");
  ASSERT_EQ(ResetCampaign(0), 1);
  // The file keeps the lower-case name it was found under; the reset replaces its contents.
  EXPECT_EQ(Slurp(Campaigns() / "alliedcmp.csd"), ResetForm);
  // The reset builds the list again itself, so the record below is read without another call of
  // List.
  EXPECT_EQ(CampaignCount, 1);
  EXPECT_STREQ(CampaignRecords[0].nextMission, "m1.mis");
  char mission[512];
  ASSERT_EQ(StartCampaignMission(0, mission, sizeof mission), 1);
  EXPECT_EQ(played, std::vector<std::string>{"AlliedIntro.wve"}) << "the first mission of a campaign";
  Played = nullptr;
}

// Hand-edited counts near the integer limit, negative or past the campaign's
// missions stay within the campaign: the sums shown and the progress of the
// next mission do not wrap, and a status past the last mission is complete.
TEST_F(CampaignStatusTest, CountsAreHeldToTheCampaignsOwnBounds) {
  // The largest 32-bit integer: adding one to it, or adding two such counts, would overflow. Each
  // count is held to the campaign's four missions first, so three huge counts show as 4 wins and 4
  // + 4 = 8 losses.
  const int32_t big = 2147483647;
  struct Case {
    const char* what;
    std::string status;
    int completed;
    bool won;
    const char* text;  // the status text after the date
  } const cases[] = {
      {"completed past the total", Status(big, 0, -1, 2, 0, -1, 0, 4), 4, true, "Completed:  4\nWins:  2\nLosses:  0"},
      {"completed past the definition's missions", Status(50, 0, -1, 2, 0, -1, 0, 99), 4, true,
       "Completed:  4\nWins:  2\nLosses:  0"},
      {"counts near the limit", Status(1, big, big, big, big, big, big, 4), 1, false,
       "Completed:  1\nWins:  4\nLosses:  8"},
      {"negative counts", Status(-7, -1, -1, -5, -5, -1, -9, 4), 0, false, "Completed:  0\nWins:  0\nLosses:  0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CampaignCount = 0;
    Write(Campaigns() / "test.cmp", OneBranch);
    std::error_code ec;  // the fresh status of the case before is read-only
    // In the first case there is no file yet; the error goes into ec instead of being thrown.
    fs::permissions(Campaigns() / "TESTcmp.csd", fs::perms::owner_write, fs::perm_options::add, ec);
    Write(Campaigns() / "TESTcmp.csd", c.status);
    const CampaignRecord& r = List();
    EXPECT_EQ(r.completed, c.completed);
    EXPECT_EQ(r.won, c.won ? 1 : 0);
    EXPECT_EQ(CampaignPlayable(0), c.won ? 0 : 1);
    char text[128];
    CampaignStatusText(0, text, sizeof text);
    const std::string shown = text;
    EXPECT_EQ(shown.substr(shown.find("Completed")), c.text);
    // A won campaign has no next mission to start, so the rest applies only to the two open cases.
    if (c.won) continue;
    // The next mission's progress is counted without a wrap.
    char mission[512];
    ASSERT_EQ(StartCampaignMission(0, mission, sizeof mission), 1);
    MissionSucceeded = 1;
    ASSERT_EQ(SaveCampaignProgress(), 1);
    EXPECT_EQ(CampaignStatus.completed, c.completed + 1);
    // In the case of the huge counts the held value 4 becomes 5.
    EXPECT_EQ(CampaignStatus.stageWins[0], r.stageWins[0] + 1);
  }
}

// A status file that is not one (no header, cut short, empty) is named as
// damaged, kept aside under a name of its own with its bytes, and the
// campaign starts afresh; a second damaged file does not take the first's
// place.
TEST_F(CampaignStatusTest, ADamagedStatusFileIsKeptAsideAndTheCampaignStartsAfresh) {
  // The first 60 bytes end inside the .Branch1 keyword, after a readable header and .Completed 3.
  // The missing end keyword is what marks the file as damaged, and none of the counts read before
  // the cut may be used.
  const std::string cut = Status(3, 1, -1, 0, 3, -1, 0, 4).substr(0, 60);
  struct Case {
    const char* what;
    std::string bytes;
    const char* kept;
  } const cases[] = {
      {"random bytes", "\x8f\x03 .Completed 3 \xd1\x7f\n", "TESTcmp.csd.damaged"},
      {"cut short", cut, "TESTcmp.csd.damaged2"},
      {"empty", "", "TESTcmp.csd.damaged3"},
  };
  // The cases depend on their order: the folder is not emptied between them, so each damaged file
  // finds the earlier names taken and gets the next number.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CampaignCount = 0;
    Write(Campaigns() / "test.cmp", OneBranch);
    std::error_code ec;  // the fresh status of the case before is read-only
    fs::permissions(Campaigns() / "TESTcmp.csd", fs::perms::owner_write, fs::perm_options::add, ec);
    Write(Campaigns() / "TESTcmp.csd", c.bytes);
    // The message is written while the list is read, so the capture has to surround that call.
    testing::internal::CaptureStderr();
    const CampaignRecord& r = List();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(std::string("The campaign status file TESTcmp.csd is damaged: it is kept as ") + c.kept +
                        " and the campaign starts afresh."),
              std::string::npos)
        << said;
    EXPECT_EQ(Slurp(Campaigns() / c.kept), c.bytes);
    // The kept copy and the fresh file are both checked: the damaged bytes must survive unchanged,
    // and the status file must be in the reset form.
    EXPECT_EQ(Slurp(Campaigns() / "TESTcmp.csd"), ResetForm);
    EXPECT_STREQ(r.nextMission, "m1.mis");
    EXPECT_EQ(r.completed, 0);
  }
  // The first file kept is still there, unchanged.
  EXPECT_EQ(Slurp(Campaigns() / "TESTcmp.csd.damaged"), cases[0].bytes);
}

// The number asks for the intro (0), the win (1) or the loss (2). The status file's name is
// matched in any case, and another campaign gives a null pointer that the caller has to expect.
TEST(CampaignMovies, OnlyTheTwoCampaignsHaveMovies) {
  EXPECT_STREQ(CampaignMovie("ALLIEDCMP.CSD", 0), "AlliedIntro.wve");
  EXPECT_STREQ(CampaignMovie("alliedcmp.csd", 1), "AlliedWin.wve");
  EXPECT_STREQ(CampaignMovie("AXIScmp.csd", 2), "AxisLose.wve");
  EXPECT_EQ(CampaignMovie("TESTcmp.csd", 0), nullptr);
}

}  // namespace
