// A mission built from nothing on the editor's screen through the
// program's wiring (menus, map clicks, the notebook's pages, the trigger
// pages, the briefing and the file chooser, all with scripted input),
// saved, and then flown by the program itself: `varnhold -M` on a game
// installation of the test's own, headless, until the mission's own
// trigger ends the flight a minute in, with exit code 0 (under the
// sanitizers a leak or a bad access makes it non-zero); the results the
// flight's end writes show both triggers fired.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/world/entity_registry.h"
#include "editor/weather_time.h"

#include "core/world/entity.h"
#include "editor/mission_ops.h"
#include "gui/controls/text_edit.h"
#include "gui/dialogs/mission_file_dialog.h"
#include "missions/files/mission_records.h"
#include "missions/triggers/triggers.h"
#include "app/application_flight_modes.h"
#include "app/mode_stack.h"
#include "gui/missions/mission_screens.h"
#include "missions/campaign/mission_list.h"
#include "tests/editor/notebook_session.h"
#include "tests/gui/missions/screens_fixture.h"
#include "tests/support/game_install.h"
#include "tests/support/flight_shown.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_path.h"

namespace {

using namespace editortest;
namespace fs = std::filesystem;

constexpr int KeyEnter = 28, KeyW = 17, Ctrl = 0x400;

class BuiltMission : public NotebookSession {
 protected:
  void SetUp() override {
    NotebookSession::SetUp();
    start_ = fs::current_path();
    install_ = UniqueTempPath("vh_built_mission");
    MakeGameInstall(install_, VARNHOLD_GAME_DIR, VARNHOLD_PROGRAM);
  }
  void TearDown() override {
    std::error_code ec;
    fs::current_path(start_, ec);
    fs::remove_all(install_, ec);
    NotebookSession::TearDown();
  }
  static GUIWindow* Modal() { return GUIModalStack.empty() ? nullptr : GUIModalStack.back(); }
  static GUIWindow* Control(int32_t id) { return Modal() ? GUIFindWindow(Modal(), id) : nullptr; }
  // In the file chooser: the name typed over, then OK.
  static void ChooseName(const std::string& name) {
    Script.push_back([name] {
      GUIWindow* edit = Control(MissionDialogName);
      ASSERT_NE(edit, nullptr) << "the file chooser is open";
      edit->SetText(name.c_str());
    });
    Script.push_back([] {
      GUISendMessage(Modal(), GUIMSG_COMMAND, MissionDialogOk, reinterpret_cast<uintptr_t>(Control(MissionDialogOk)));
    });
  }
  // A new trigger whose condition is a time into the flight and whose
  // action is the row `action`, made on its pages as the designer does.
  Trigger* TimedTrigger(const char* seconds, const char* action) {
    Choose({MenuTrigger, ItemTriggerCreate});
    Trigger* t = NotebookState.trigger;
    if (!t) return nullptr;
    ClickTab(1);
    ChooseRow(96, "Time");
    Type(103, seconds);
    ClickTab(3);
    ChooseRow(112, action);
    return t;
  }
  // An Axis tent placed from the create menu, turned south-west and put at
  // x 150000 on its page.
  void PlaceTent(SimEntity** tent) {
    Choose({MenuCreate, MenuCreateStructures, 8485, 0x2054});
    ClickMap(380, 260);
    *tent = ObjectIconTable[ObjectIconCount - 1].object;
    ASSERT_EQ(NotebookState.selected, *tent);
    ChooseRow(149, "SW");
    Type(146, "150000");
  }
  static std::string Windows(const fs::path& p) {
    std::string s = "C:" + p.string();
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }
  // Answers the weather dialog with the visibility row `row`, then OK.
  static void ChooseVisibility(int row) {
    Script.push_back([row] { GUISendMessage(Control(VisibilityListId), GUIMSG_SETSEL, uintptr_t(row), 0); });
    Script.push_back([] {
      PushKey(KeyEnter, 0, true);
      PushKey(KeyEnter, 0, false);
    });
  }
  // Selects an object on the map as a click on its icon does.
  static void SelectOnMap(void* object, int kind) {
    GUISendMessage(GUIGetRootWindow(), EDMSG_SELECT, reinterpret_cast<uintptr_t>(object), uintptr_t(kind));
    Frame();
  }
  static std::vector<GroupEntity*> Groups(int32_t subtype, int32_t side) {
    std::vector<GroupEntity*> out;
    for (SimEntity* e = FirstGroup(); e; e = NextGroup())
      if (e->Subtype() == subtype && e->side == side) out.push_back(static_cast<GroupEntity*>(e));
    return out;
  }
  fs::path install_, start_;
  static constexpr const char* kListedName = "built_custom.mis";
};

TEST_F(BuiltMission, IsSavedFromTheScreenAndFliesAMinute) {
  OpenEditor();
  // The player's fighters and their route of two points.
  GroupEntity* fighters = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000}, 150, 150);
  ASSERT_NE(fighters, nullptr);
  ASSERT_EQ(MissionHasPlayer, 1);
  Choose({MenuCreate, MenuWaySet, ItemWaySetForFlight});
  ClickMap(220, 140);
  Key(KeyW, Ctrl);
  ASSERT_NE(FlightPoint(0, 1), nullptr) << "the second point of the route";
  ClickWindow(IconOf(fighters));
  ASSERT_EQ(NotebookState.selected, fighters);
  ChooseRow(25, "Set 1");
  EXPECT_EQ(static_cast<AircraftEntity*>(fighters->members[0])->waypointSet, 0);
  // The enemy and a division on the ground.
  ASSERT_NE(Place({MenuCreate, MenuCreateFlight, MenuFlightAxis, 0x1005}, 260, 150), nullptr);
  ASSERT_NE(Place({MenuCreate, MenuCreateDivision, MenuDivisionAllied}, 320, 240), nullptr);
  // A trigger: ten seconds in, a message.
  Trigger* t = TimedTrigger("10", "Display Text");
  ASSERT_NE(t, nullptr);
  ASSERT_FALSE(HasFatalFailure());
  Type(116, "Bandits at twelve");
  EXPECT_FLOAT_EQ(SlotReal(t->conditions[0]->slot[0]), 10.0f);
  // Another: a minute in, the end of the flight.
  Trigger* end = TimedTrigger("60", "End Sim");
  ASSERT_NE(end, nullptr);
  ASSERT_NE(end, t);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(end->actions[0]->kind, 9);
  // The briefing.
  Choose({MenuView, ItemViewBriefing});
  ASSERT_FALSE(GUIModalStack.empty());
  GUIWindow* edit = nullptr;
  for (GUIWindow* c : GUIModalStack.back()->children)
    if (GUITextEditState(c)) edit = c;
  ASSERT_NE(edit, nullptr);
  edit->SetText("Sweep the road ahead of the armour.");
  Key(KeyEnter);
  // Saved into the installation's missions folder through the chooser.
  std::snprintf(MissionsFolder, sizeof MissionsFolder, "%s", Windows(install_ / "data" / "missions").c_str());
  ChooseName("built.mis");
  Choose({MenuFile, ItemSaveMission});
  EXPECT_TRUE(Script.empty());
  const fs::path saved = install_ / "data" / "missions" / "built.mis";
  ASSERT_TRUE(fs::exists(saved));
  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  for (const char* part : {".Trigger", "Bandits at twelve", "Sweep the road ahead of the armour.", ".Type Division"})
    EXPECT_NE(text.find(part), std::string::npos) << part;

  // The program flies it; its "End Sim" trigger ends the flight a minute
  // in (the run limit stands far behind, only as a guard).
  RunResult run = RunCommand("cd '" + (install_ / "bin").string() +
                             "' && VARNHOLD_EXIT_AFTER_SECONDS=300 VARNHOLD_FIXED_STEP=0.05 VARNHOLD_TRACE=1 timeout 900 ./varnhold -Mbuilt");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("EnterFlightMode"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("built.mis:"), std::string::npos) << "the reader had nothing to say\n" << run.output;
  EXPECT_NE(run.output.find("LeaveFlightMode"), std::string::npos) << run.output;
  // What the minute showed, step by step (the fixed step gives a frame
  // each); the installation carries no sound banks, so no sound is checked.
  EXPECT_EQ(flighttest::LastFlightNotShown(run.output, flighttest::Sound::NotChecked), "") << run.output;
  // Both triggers fired: the results the flight's end wrote have them off.
  auto count = [](const std::string& in, const std::string& what) {
    int n = 0;
    for (size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(text, ".Trigger\n"), 2);
  std::ifstream r(install_ / "data" / "missions" / "results.txt");
  const std::string results((std::istreambuf_iterator<char>(r)), {});
  EXPECT_EQ(count(results, ".TRIGGEROFF"), 2) << results;
  EXPECT_EQ(count(results, ".TRIGGERON"), 0) << results;
}

// A mission as a designer builds it: two flights a side, a division, a
// structure turned and put by its page on the other side's ground,
// waypoints with an action, the weather and a trigger with a message;
// saved, the editor emptied, loaded again: every value is in the file and
// on the notebook's pages, and the program flies it.
TEST_F(BuiltMission, EveryValueTheDesignerEnteredSurvivesSaveAndLoadAndTheMissionFlies) {
  OpenEditor();
  GroupEntity* fighters = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1002}, 150, 150);
  ASSERT_NE(fighters, nullptr);
  ASSERT_NE(Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x100b}, 170, 200), nullptr);
  ASSERT_NE(Place({MenuCreate, MenuCreateFlight, MenuFlightAxis, 0x1005}, 300, 150), nullptr);
  ASSERT_NE(Place({MenuCreate, MenuCreateFlight, MenuFlightAxis, 0x1008}, 320, 200), nullptr);
  EXPECT_EQ(Shown(4), "He 111h");
  // The fighters' route: two points, the second flies a patrol.
  Choose({MenuCreate, MenuWaySet, ItemWaySetForFlight});
  ClickMap(220, 140);
  Key(KeyW, Ctrl);
  FlightWaypoint* second = FlightPoint(0, 1);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(NotebookState.selected, second);
  ClickTab(2);
  ChooseRow(49, "CAP");
  EXPECT_EQ(second->action, 1);
  ClickWindow(IconOf(fighters));
  ASSERT_EQ(NotebookState.selected, fighters);
  ChooseRow(25, "Set 1");
  // A division holding its ground.
  GroupEntity* division = Place({MenuCreate, MenuCreateDivision, MenuDivisionAllied}, 320, 240);
  ASSERT_NE(division, nullptr);
  ChooseRow(57, "29th Armd Bde (B)");
  ChooseRow(67, "Hold");
  // An Axis tent, turned south-west and put at x 150000 on its page.
  SimEntity* tent = nullptr;
  ASSERT_NO_FATAL_FAILURE(PlaceTent(&tent));
  const float tentZ = tent->position[2];
  // Hazy weather.
  ChooseVisibility(2);
  Choose({MenuWorld, ItemWeather});
  EXPECT_EQ(MissionHeader.visibility, 2);
  // Ten seconds in, a message typed into its box; a minute in, the end.
  Trigger* t = TimedTrigger("10", "Display Text");
  ASSERT_NE(t, nullptr);
  ASSERT_FALSE(HasFatalFailure());
  GUIWindow* box = NotebookFieldControl(116);
  ASSERT_NE(box, nullptr);
  ClickWindow(box);
  box->SetText("Bandits at twelve");
  ASSERT_NE(TimedTrigger("60", "End Sim"), nullptr);
  ASSERT_FALSE(HasFatalFailure());

  std::snprintf(MissionsFolder, sizeof MissionsFolder, "%s", Windows(install_ / "data" / "missions").c_str());
  ChooseName("designed.mis");
  Choose({MenuFile, ItemSaveMission});
  const fs::path saved = install_ / "data" / "missions" / "designed.mis";
  ASSERT_TRUE(fs::exists(saved));
  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  for (const char* part : {"Bandits at twelve", ".Visibility  2", ".MPCallsign  Leader", ".Action \tCAP"})
    EXPECT_NE(text.find(part), std::string::npos) << part;

  // The editor emptied, then the file loaded through the chooser.
  Answers = {KeyEnter};
  Choose({MenuFile, ItemNewMission});
  ASSERT_TRUE(Groups(GroupFlight, 1).empty());
  ChooseName("designed.mis");
  Choose({MenuFile, ItemLoadMission});
  EXPECT_TRUE(Script.empty());
  EXPECT_TRUE(Boxes.empty() || Boxes.back().find("not loaded") == std::string::npos);
  EXPECT_EQ(Groups(GroupFlight, 1).size(), 2u);
  EXPECT_EQ(Groups(GroupFlight, 2).size(), 2u);
  EXPECT_EQ(MissionHeader.visibility, 2);
  ASSERT_NE(PlayerEntity, nullptr);
  GroupEntity* player = static_cast<GroupEntity*>(PlayerEntity->owningGroup);
  ASSERT_EQ(NotebookState.selected, player) << "the player's flight is shown after the load";
  EXPECT_EQ(Shown(4), "P-47D");
  EXPECT_EQ(Shown(25), "Set 1");
  ASSERT_NE(FlightPoint(0, 1), nullptr);
  EXPECT_EQ(FlightPoint(0, 1)->action, 1);
  const std::vector<GroupEntity*> divisions = Groups(GroupDivision, 1);
  ASSERT_EQ(divisions.size(), 1u);
  SelectOnMap(divisions[0], 2);
  EXPECT_EQ(Shown(57), "29th Armd Bde (B)");
  EXPECT_EQ(Shown(64), "British");
  EXPECT_EQ(Shown(67), "Hold");
  SimEntity* loadedTent = nullptr;
  for (SimEntity* e = FirstEntity(); e; e = NextEntity())
    if (e->Subtype() == 0x2054 && !(e->flags & EntityFlagKeep)) loadedTent = e;
  ASSERT_NE(loadedTent, nullptr);
  EXPECT_EQ(loadedTent->side, 2);
  EXPECT_FLOAT_EQ(loadedTent->position[0], 150000.0f);
  EXPECT_NEAR(loadedTent->position[2], tentZ, 1.0f);
  SelectOnMap(loadedTent, 4);
  EXPECT_EQ(Shown(145), "Tent 2");
  EXPECT_EQ(Shown(146), "150000");
  EXPECT_EQ(Shown(149), "SW");
  Trigger* message = nullptr;
  for (TriggerNode* n = Triggers ? Triggers->triggers : nullptr; n; n = n->next)
    if (n->trigger && n->trigger->actions[0] && n->trigger->actions[0]->kind == 5) message = n->trigger;
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->actions[0]->slot[0], "Bandits at twelve");

  // The program flies the file; its "End Sim" ends the flight a minute in.
  RunResult run = RunCommand("cd '" + (install_ / "bin").string() +
                             "' && VARNHOLD_EXIT_AFTER_SECONDS=300 VARNHOLD_FIXED_STEP=0.05 VARNHOLD_TRACE=1 timeout 900 ./varnhold -Mdesigned");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("EnterFlightMode"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("designed.mis:"), std::string::npos) << "the reader had nothing to say\n" << run.output;
  EXPECT_EQ(flighttest::LastFlightNotShown(run.output, flighttest::Sound::NotChecked), "") << run.output;
}

// A designer's mission as a player meets it: built and saved on the editor's
// screen, then chosen on the single-mission screen (the "Custom" type, its
// row, LOAD) and flown from the briefing map's FLY; the flying world holds
// the structure where the designer put it and turned it, and the flights
// on their sides with their types.
TEST_F(BuiltMission, IsChosenInTheSingleMissionListAndFliesWithItsObjectsInPlace) {
  OpenEditor();
  GroupEntity* fighters = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1002}, 150, 150);
  ASSERT_NE(fighters, nullptr);
  ASSERT_NE(Place({MenuCreate, MenuCreateFlight, MenuFlightAxis, 0x1005}, 300, 150), nullptr);
  SimEntity* tent = nullptr;
  ASSERT_NO_FATAL_FAILURE(PlaceTent(&tent));
  ASSERT_FALSE(HasFatalFailure());
  const float tentX = tent->position[0], tentZ = tent->position[2], tentYaw = tent->yaw;
  EXPECT_FLOAT_EQ(tentX, 150000.0f);
  EXPECT_GT(std::fabs(tentYaw), 0.1f) << "turned away from north";
  std::snprintf(MissionsFolder, sizeof MissionsFolder, "%s", Windows(install_ / "data" / "missions").c_str());
  // A name the list takes as a designer's ("Custom"); kListedName names it.
  ChooseName(kListedName);
  Choose({MenuFile, ItemSaveMission});
  ASSERT_TRUE(fs::exists(install_ / "data" / "missions" / kListedName));
  GUIClose();
  TheModeStack.Init();

  // The single-mission screen over the installation's missions folder.
  screentest::WriteScreenSkins(skins_);
  ASSERT_GE(MountResourceFolder(gametest::GameFolderPattern(skins_.string().c_str(), "*.*").c_str()), 1);
  // The program runs in its bin folder; the tests' own tables stay found.
  setenv("VARNHOLD_TEST_DATA", fs::absolute(mission_test::TestData()).c_str(), 1);
  fs::current_path(install_ / "bin");
  GameType = GameSingleMission;
  // The rest of the program's start-up wiring: a flight's session.
  InstallFlightSessionServices();
  TheModeStack.Push(ModeIdShellScreens, nullptr, 0);
  ASSERT_EQ(OpenSingleMissionScreen(), 1);
  Frame();
  GUIWindow* types = GUIFindWindow(GUIGetRootWindow(), MissionTypeListId);
  GUIWindow* list = GUIFindWindow(GUIGetRootWindow(), MissionListBoxId);
  ASSERT_NE(types, nullptr);
  ASSERT_NE(list, nullptr);
  screentest::Choose(types, MissionTypeCustom);
  ASSERT_EQ(GUISendMessage(types, GUIMSG_GETSEL, 0, 0), MissionTypeCustom);
  // The row reads the file's name in capitals, without its extension.
  std::string shownName = kListedName;
  shownName = shownName.substr(0, shownName.find('.'));
  for (char& c : shownName) c = char(std::toupper(static_cast<unsigned char>(c)));
  int row = -1;
  const int32_t rows = GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0);
  for (int32_t i = 0; i < rows; ++i) {
    GUIListItem item{};
    GUISendMessage(list, GUIMSG_GETITEM, uintptr_t(i), reinterpret_cast<uintptr_t>(&item));
    if (item.text == shownName) row = i;
  }
  ASSERT_GE(row, 0) << "the list offers the saved mission";
  screentest::ClickRow(list, row);
  ASSERT_EQ(GUISendMessage(list, GUIMSG_GETSEL, 0, 0), row);
  GUIWindow* load = GUIFindWindow(GUIGetRootWindow(), MissionScreenLoadId);
  ASSERT_NE(load, nullptr);
  ClickWindow(load);
  Frame();
  // The briefing map with the mission read; its FLY starts the flight.
  ASSERT_TRUE(GUIIsOpen) << "the briefing map";
  ASSERT_EQ(GUIGetRootWindow()->proc, MissionEditorProc);
  EXPECT_TRUE(Boxes.empty()) << Boxes.front();
  ASSERT_NE(EditorFlyButton, nullptr);
  ClickWindow(EditorFlyButton);
  EXPECT_FALSE(GUIIsOpen);
  EXPECT_EQ(TheModeStack.Top(), ModeIdMissionStart) << "the program starts the flight";

  // The flying world: the tent where it was put and turned, on its side;
  // the player's P-47s on the Allied side, the enemy's flight on the Axis.
  SimEntity* flownTent = nullptr;
  for (SimEntity* e = FirstEntity(); e; e = NextEntity())
    if (e->Subtype() == 0x2054 && !(e->flags & EntityFlagKeep)) flownTent = e;
  ASSERT_NE(flownTent, nullptr);
  EXPECT_EQ(flownTent->side, 2);
  EXPECT_FLOAT_EQ(flownTent->position[0], tentX);
  EXPECT_NEAR(flownTent->position[2], tentZ, 1.0f);
  EXPECT_NEAR(flownTent->yaw, tentYaw, 1e-3f);
  EXPECT_EQ(Groups(GroupFlight, 1).size(), 1u);
  EXPECT_EQ(Groups(GroupFlight, 2).size(), 1u);
  ASSERT_NE(PlayerEntity, nullptr);
  EXPECT_EQ(PlayerEntity->side, 1);
  EXPECT_EQ(PlayerEntity->Subtype(), 0x1002);
  int axis = 0;
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft())
    if (e->side == 2) {
      ++axis;
      EXPECT_EQ(e->Subtype(), 0x1005);
    }
  EXPECT_GE(axis, 1);
}

}  // namespace
