// The quick mission screen: its windows with the ids and places of the
// choice lists, the defaults, the load-outs following the aircraft, the
// target switching the defense, the choices read for the generator, the
// accelerators, and the lobby variant's flights.
#include "core/base/random.h"
#include "missions/files/mission_tables.h"
#include "gui/missions/quick_screen.h"
#include "tests/gui/missions/screens_fixture.h"

namespace {

using namespace screentest;

// Builds the quick mission screen in its two forms and checks the lists, how one choice changes
// another and the record read from them for the generator. Open makes the ordinary screen with its
// own root, while OpenLobby opens a bare root first and builds the lobby form into it. Lists are
// reached by position: QuickFlightList takes side, flight and column (planes, skill, type,
// load-out), and QuickOptionList takes the row of the options panel. SetUp restores the default
// choices and the random seed, which the screen and its opening aircraft depend on.
class QuickScreen : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    GameType = 0;
    // The choices are global and ReadQuickMissionScreen writes them, so each test begins from the
    // defaults.
    QuickMissionChoices = DefaultQuickMissionChoices();
    // Aircraft types are drawn at random on opening; a fixed seed gives the same ones each time,
    // which the reviewed picture needs.
    RuntimeSrand(1944);
  }
  void TearDown() override {
    QuickLobbyProcs = {};
    ScreenTest::TearDown();
  }
  void Open() {
    Start();
    ASSERT_EQ(OpenQuickMissionScreen(), 1);
    Frame();
  }
  // A lobby screen built into the open root.
  void OpenLobby(const QuickLobbyRecord& lobby) {
    Start();
    ASSERT_EQ(GUIOpen(Root, 0), 1);
    ASSERT_EQ(ShowQuickMissionScreen(GUIGetRootWindow(), 1, &lobby), 1);
    Frame();
  }
  // Leaves every message to the window's standard handling, so the root adds nothing of its own to
  // the lobby tests.
  static int32_t Root(GUIWindow* w, uint32_t msg, uintptr_t a, uintptr_t b) { return w->HandleMessage(msg, a, b); }
  static bool Disabled(const GUIWindow* w) { return (w->state & GUISTATE_DISABLED) != 0; }
};

TEST_F(QuickScreen, BuildsItsPanelsListsAndLabelsWithTheirIdsAndPlaces) {
  Open();
  // The expected tree from the layout's tables.
  const int tops[8] = {56, 82, 110, 138, 182, 210, 238, 266}, bottoms[8] = {78, 106, 134, 162, 206, 234, 262, 290};
  // The columns of the flight table. Together with the row tops and bottoms above they give the
  // place of each of its 32 lists.
  const int lefts[4] = {90, 145, 240, 320}, rights[4] = {143, 238, 318, 448};
  char line[160];
  std::string flights;
  for (const char* head : {"-1 (15,56,60,78) \"FRIEND\"", "-1 (15,182,60,206) \"ENEMY\"", "-1 (40,26,88,48) \"FLIGHT\"",
                           "-1 (90,26,143,48) \"PLANES\"", "-1 (145,26,238,48) \"SKILL\"", "-1 (240,26,318,48) \"TYPE\"",
                           "-1 (320,26,448,48) \"LOADOUT\""})
    flights += std::string("    ") + head + "\n";
  // Eight rows, four to a side, each side numbered from 1: k = 5 is the enemy's second row and
  // shows "2".
  for (int k = 0; k < 8; ++k) {
    std::snprintf(line, sizeof line, "    -1 (55,%d,88,%d) \"%d\"\n", tops[k], bottoms[k], k % 4 + 1);
    flights += line;
  }
  for (int k = 1; k <= 8; ++k)
    for (int c = 0; c < 4; ++c) {
      // Ids go by tens for the row and ones for the column. Row k = 5 and column c = 2, the
      // enemy's first aircraft type, is 200 + 50 + 2 = 252 at (240,182,318,206).
      std::snprintf(line, sizeof line, "    %d (%d,%d,%d,%d) listbutton.BMP\n", 200 + 10 * k + c, lefts[c], tops[k - 1],
                    rights[c], bottoms[k - 1]);
      flights += line;
    }
  const char* labels[7] = {"ALTITUDE", "WEATHER", "TIME OF DAY", "SITUATION", "SEPARATION", "TARGET", "DEFENSE"};
  const int otops[7] = {26, 54, 82, 110, 138, 166, 194}, orights[7] = {90, 90, 90, 90, 90, 90, 90};
  std::string options;
  for (int o = 0; o < 7; ++o) {
    // Option ids run from 304 to 310. The last, the defense, is disabled because no target is
    // chosen yet.
    std::snprintf(line, sizeof line, "    -1 (10,%d,%d,%d) \"%s\"\n    %d (90,%d,190,%d) listbutton.BMP%s\n", otops[o],
                  orights[o], otops[o] + 24, labels[o], 304 + o, otops[o], otops[o] + 24, o == 6 ? " disabled" : "");
    options += line;
  }
  EXPECT_EQ(Dump(GUIGetRootWindow()), "-1 (0,0,800,40)\n"
                                      "-1 (0,560,800,600)\n"
                                      "95 (0,40,800,460) DialogA.bmp\n"
                                      "  101 (590,310,630,360) \"FLY\" ButBlk.bmp\n"
                                      // The mask button grows to hold its label.
                                      "  100 (670,310,718,360) \"CANCEL\" ButRed.bmp\n"
                                      "  -1 (40,50,520,380) DialogB.bmp\n" +
                                          flights + "  -1 (540,50,760,300) DialogB.bmp\n" + options);
  EXPECT_EQ(Find(QuickFlyId)->accelKey, 0x1C);
  EXPECT_EQ(Find(QuickCancelId)->accelKey, 0x01);
  EXPECT_EQ(Find(95)->userSlots[1], 0u) << "the variant";
  // The picture, reviewed by eye: tests/data/gui/missions/quick_mission.png.
  Shot("quick_mission.png");
}

TEST_F(QuickScreen, StartsFromItsDefaults) {
  Open();
  for (int s = 0; s < 2; ++s)
    for (int f = 0; f < 4; ++f) {
      SCOPED_TRACE(s * 4 + f);
      // Only the first flight of each side starts with a plane, though the other rows are filled
      // in too.
      EXPECT_EQ(Text(QuickFlightList(s, f, 0)), f == 0 ? "1" : "0");
      EXPECT_EQ(Text(QuickFlightList(s, f, 1)), "Ace");
      const std::string type = Text(QuickFlightList(s, f, 2));
      EXPECT_NE(type, "He111") << "the last type is never drawn";
      // The type is not known beforehand, so the expected load-out is looked up for whatever was
      // drawn. The limit of 1 asks for the first row alone.
      const LoadOutRow* first = nullptr;
      ASSERT_EQ(QuickLoadOutRows(type.c_str(), &first, 1), 1);
      EXPECT_EQ(Text(QuickFlightList(s, f, 3)), first->label) << type;
    }
  EXPECT_EQ(Items(QuickFlightList(0, 0, 2)).size(), 7u) << "the friends' first flight flies fighters";
  EXPECT_EQ(Items(QuickFlightList(1, 0, 2)).size(), 14u);
  const char* defaults[7] = {"5000", "Good", "Dawn", "None", "2", "None", "None"};
  for (int o = 0; o < 7; ++o) EXPECT_EQ(Text(QuickOptionList(o)), defaults[o]) << o;
  // With the target at "None" there is nothing to defend.
  EXPECT_TRUE(Disabled(QuickOptionList(6)));
}

TEST_F(QuickScreen, TheLoadOutsFollowTheAircraftAndTheTargetTheDefense) {
  Open();
  // Index 7 exists only in the long list of 14 types; the friends' first flight has 7 fighters,
  // indexes 0 to 6, so the enemy's flight is used.
  Choose(QuickFlightList(1, 0, 2), 7);  // B17
  EXPECT_EQ(Text(QuickFlightList(1, 0, 2)), "B17");
  EXPECT_EQ(Items(QuickFlightList(1, 0, 3)), (std::vector<std::string>{"Bombs", "Empty"}));
  // The number kept with each item is not its position: "Bombs" comes first but carries 51.
  EXPECT_EQ(Data(QuickFlightList(1, 0, 3)), (std::vector<int32_t>{51, 50}));
  EXPECT_EQ(Selected(QuickFlightList(1, 0, 3)), 0);

  GUIWindow* target = QuickOptionList(5);
  GUIWindow* defense = QuickOptionList(6);
  Choose(target, 2);  // City
  EXPECT_FALSE(Disabled(defense));
  Choose(defense, 2);  // Heavy AA
  EXPECT_EQ(Text(defense), "Heavy AA");
  Choose(target, 1);  // Division
  // The defense is put back to "None", not just greyed out.
  EXPECT_EQ(Text(defense), "None");
  EXPECT_TRUE(Disabled(defense));
  Choose(target, 2);  // City again
  EXPECT_FALSE(Disabled(defense));
  // The earlier "Heavy AA" must not return when the list is enabled again.
  EXPECT_EQ(Text(defense), "None");
}

TEST_F(QuickScreen, TheChoicesAreReadForTheGeneratorAndEscapeCancels) {
  Open();
  Choose(QuickFlightList(0, 1, 0), 3);  // three planes in the friends' second flight
  Choose(QuickFlightList(0, 1, 1), 1);  // Veteran
  // The second flight is used because index 8 lies beyond the 7 types of the first.
  Choose(QuickFlightList(0, 1, 2), 8);  // B24
  Choose(QuickFlightList(0, 1, 3), 1);
  Choose(QuickOptionList(0), 0);  // 30000
  Choose(QuickOptionList(1), 4);  // Blind
  Choose(QuickOptionList(2), 3);  // Night
  Choose(QuickOptionList(3), 1);  // Advantage
  Choose(QuickOptionList(4), 3);  // 5 miles
  Choose(QuickOptionList(5), 4);  // Bridge
  Choose(QuickOptionList(6), 1);  // Light AA
  // Reads the lists directly, without FLY, which would go on to write and start the mission.
  ReadQuickMissionScreen();
  const QuickMissionChoicesRecord& c = QuickMissionChoices;
  // A flight nobody touched is read with its default.
  EXPECT_EQ(c.flights[0][0].planes, 1);
  EXPECT_EQ(c.flights[0][1].planes, 3);
  // The skill is stored as a number: "Veteran" becomes 50.
  EXPECT_EQ(c.flights[0][1].skill, 50);
  EXPECT_STREQ(c.flights[0][1].typeName, "B24");
  const LoadOutRow* rows[4] = {};
  ASSERT_EQ(QuickLoadOutRows("B24", rows, 4), 2);
  // The record keeps the load-out's own number, not the list position 1 that was chosen.
  EXPECT_EQ(c.flights[0][1].loadOut, rows[1]->number);
  EXPECT_EQ(c.flights[1][1].planes, 0);
  EXPECT_EQ(c.altitude, 30000.0f);
  EXPECT_STREQ(c.weather, "Blind");
  EXPECT_STREQ(c.timeOfDay, "Night");
  EXPECT_STREQ(c.situation, "Advantage");
  EXPECT_EQ(c.separation, 5.0f);
  EXPECT_STREQ(c.target, "Bridge");
  EXPECT_STREQ(c.defense, "Light AA");
  Key(1);  // Escape: CANCEL
  EXPECT_FALSE(GUIIsOpen);
}

TEST_F(QuickScreen, TheLobbyGivesEachPlayerAFlightOfHisSideAndOnlyHisRow) {
  // Three friends and one enemy; this machine is the third friend, joining.
  const QuickLobbyRecord lobby{4, 3, {0, 1, 0, 0}, 0};
  // Flights are given out within each side in player order. With sides 0, 1, 0, 0, players 0, 2
  // and 3 get the friends' flights 0, 1 and 2, and player 1 the enemy's flight 0. This machine is
  // player 3, so its row is the friends' flight 2.
  OpenLobby(lobby);
  for (int s = 0; s < 2; ++s)
    for (int f = 0; f < 4; ++f) {
      SCOPED_TRACE(s * 4 + f);
      const bool flown = (s == 0 && f < 3) || (s == 1 && f == 0);
      EXPECT_EQ(QuickMissionChoice(s, f), flown ? 1 : 0);
      // All four columns of this machine's own row are open, and the rows of the other players and
      // the unused flights are closed.
      for (int c = 0; c < 4; ++c) EXPECT_EQ(Disabled(QuickFlightList(s, f, c)), !(s == 0 && f == 2));
      // In the lobby each flight has the short list of 7 types, where the ordinary screen gives
      // the enemy 14.
      EXPECT_EQ(Items(QuickFlightList(s, f, 2)).size(), 7u);
    }
  EXPECT_EQ(Text(QuickFlightList(0, 0, 2)), "Spitfire");
  EXPECT_EQ(Text(QuickFlightList(1, 1, 2)), "P51");
  for (int o = 0; o < 7; ++o) EXPECT_TRUE(Disabled(QuickOptionList(o))) << "a joining machine";
  // The target list is shorter here, so "Bridge" is at index 2 and not 4 as on the ordinary
  // screen.
  EXPECT_EQ(Items(QuickOptionList(5)), (std::vector<std::string>{"None", "Division", "Bridge"}));
  EXPECT_EQ(TextOf(Find(QuickFlyId)), "READY");
  EXPECT_EQ(Find(QuickFlyId)->accelKey, 0) << "only CANCEL has an accelerator in the lobby";
  EXPECT_EQ(Find(QuickCancelId)->accelKey, 1);
  EXPECT_EQ(Find(95)->userSlots[1], 1u);
  EnableQuickMissionControls(0);
  EXPECT_TRUE(Disabled(Find(QuickFlyId)));
  EnableQuickMissionControls(1);
  // Enabling the controls again opens only this machine's row; the other players' rows stay
  // closed.
  EXPECT_FALSE(Disabled(QuickFlightList(0, 2, 0)));
  EXPECT_TRUE(Disabled(QuickFlightList(0, 1, 0)));
  CloseQuickMissionScreen();
  // Closing the lobby form removes its panel but leaves the root open, so the search still has a
  // tree to look through.
  EXPECT_EQ(Find(95), nullptr);
}

TEST_F(QuickScreen, AWrongVariantIsRefused) {
  Start();
  // The screen is built into an existing window, so a root has to be open first.
  ASSERT_EQ(GUIOpen(Root, 0), 1);
  const QuickLobbyRecord lobby{1, 0, {0}, 1};
  // The variant and the lobby record must agree: variant 0 with a record is refused, and so is
  // variant 1 without one.
  EXPECT_EQ(ShowQuickMissionScreen(GUIGetRootWindow(), 0, &lobby), 0);
  EXPECT_EQ(ShowQuickMissionScreen(GUIGetRootWindow(), 1, nullptr), 0);
  // A refusal must come before anything is built, so that the root is left without children.
  EXPECT_TRUE(GUIGetRootWindow()->children.empty());
}

}  // namespace
