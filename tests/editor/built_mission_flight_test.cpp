// A mission built from nothing on the editor's screen through the
// program's wiring (menus, map clicks, the notebook's pages, the trigger
// pages, the briefing and the file chooser, all with scripted input),
// saved, and then flown by the program itself: `varnhold -M` on a game
// installation of the test's own, headless, until the mission's own
// trigger ends the flight a minute in, with exit code 0 (under the
// sanitizers a leak or a bad access makes it non-zero); the results the
// flight's end writes show both triggers fired.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/world/entity.h"
#include "editor/mission_ops.h"
#include "gui/controls/text_edit.h"
#include "gui/dialogs/mission_file_dialog.h"
#include "missions/files/mission_records.h"
#include "missions/triggers/triggers.h"
#include "tests/editor/notebook_session.h"
#include "tests/support/game_install.h"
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
    install_ = UniqueTempPath("vh_built_mission");
    MakeGameInstall(install_, VARNHOLD_GAME_DIR, VARNHOLD_PROGRAM);
  }
  void TearDown() override {
    std::error_code ec;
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
  static std::string Windows(const fs::path& p) {
    std::string s = "C:" + p.string();
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }
  fs::path install_;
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
                             "' && VARNHOLD_EXIT_AFTER_SECONDS=300 VARNHOLD_TRACE=1 timeout 900 ./varnhold -Mbuilt");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("EnterFlightMode"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("built.mis:"), std::string::npos) << "the reader had nothing to say\n" << run.output;
  EXPECT_NE(run.output.find("LeaveFlightMode"), std::string::npos) << run.output;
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

}  // namespace
