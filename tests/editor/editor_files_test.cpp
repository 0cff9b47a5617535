// The editor's world menu and its file commands, scripted through the
// modal loops of the weather and time dialog, the file chooser and the
// message boxes: the dialog's values, a save that keeps failing, and a
// load that reads the file chosen and no other of the same name, with
// nothing of the mission before it left to follow.
#include <fstream>
#include <sstream>

#include "core/base/timer.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "editor/map_views.h"
#include "editor/weather_time.h"
#include "gui/controls/drop_list.h"
#include "missions/campaign/campaign.h"
#include "gui/dialogs/mission_file_dialog.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_writer.h"
#include "missions/session/session.h"
#include "missions/triggers/trigger_actions.h"
#include "tests/editor/editor_fixture.h"

namespace {

using namespace editortest;
namespace fs = std::filesystem;

constexpr int KeyEnter = 28, KeyEscape = 1;

std::string Windows(const fs::path& p) {
  std::string s = "C:" + p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

class EditorFiles : public EditorScreen {
 protected:
  static GUIWindow* Modal() { return GUIModalStack.empty() ? nullptr : GUIModalStack.back(); }
  static GUIWindow* Control(int32_t id) { return Modal() ? GUIFindWindow(Modal(), id) : nullptr; }
  static int32_t Sel(int32_t id) { return Control(id) ? GUISendMessage(Control(id), GUIMSG_GETSEL, 0, 0) : -2; }
  static void Then(std::function<void()> step) { Script.push_back(std::move(step)); }
  static void Press(int key) {
    Then([key] {
      PushKey(key, 0, true);
      PushKey(key, 0, false);
    });
  }
  // In the file chooser: the name typed over, then OK.
  static void ChooseName(const std::string& name) {
    Then([name] {
      GUIWindow* edit = Control(MissionDialogName);
      ASSERT_NE(edit, nullptr) << "the file chooser is open";
      edit->SetText(name.c_str());
    });
    Then([] { GUISendMessage(Modal(), GUIMSG_COMMAND, MissionDialogOk, reinterpret_cast<uintptr_t>(Control(MissionDialogOk))); });
  }
  GroupEntity* PlaceFighter(int x = 200, int y = 150) {
    Choose({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000});
    ClickMap(x, y);
    return FlightIconCount ? FlightIconTable[FlightIconCount - 1].group : nullptr;
  }
};

TEST_F(EditorFiles, TheTimeDialogShowsTheHourAndTenMinuteStepAndOkStoresThem) {
  OpenEditor();
  MissionSettings.startHour = 14;
  MissionSettings.startMinute = 37;
  int32_t hour = -1, minutes = -1;
  Then([&] {
    hour = Sel(HourListId);
    minutes = Sel(MinutesListId);
  });
  Press(KeyEnter);
  Choose({MenuWorld, ItemTime});
  EXPECT_TRUE(Script.empty());
  EXPECT_EQ(hour, 14);
  EXPECT_EQ(minutes, 3);  // ":30"
  EXPECT_EQ(MissionSettings.startHour, 14);
  EXPECT_EQ(MissionSettings.startMinute, 30);
  // Another hour chosen, then CANCEL (Escape): nothing changes.
  Then([] { GUISendMessage(Control(HourListId), GUIMSG_SETSEL, 5, 0); });
  Press(KeyEscape);
  Choose({MenuWorld, ItemTime});
  EXPECT_EQ(MissionSettings.startHour, 14);
}

// The hour list opens with every hour on the screen; the last is chosen
// with the mouse.
TEST_F(EditorFiles, EveryHourOfTheTimeDialogIsReachedWithTheMouse) {
  OpenEditor();
  MissionSettings.startHour = 9;
  gdi::Rect popup{};
  auto at = [](int x, int y, int code) {
    MouseX = x, MouseY = y;
    PushMouse(9, x, y);
    if (code) PushMouse(code, x, y);
  };
  Then([&] {
    GUIWindow* hours = Control(HourListId);
    ASSERT_NE(hours, nullptr);
    at(hours->rect.right - 3, (hours->rect.top + hours->rect.bottom) / 2, 1);
  });
  Then([&] {
    GUIDropListState* st = GUIDropListStateOf(Control(HourListId));
    ASSERT_TRUE(st && GUIIsLive(st->popup)) << "the hour list is open";
    popup = st->popup->rect;
    // The row of the last hour, just above the list's foot.
    at(popup.left + popup.Width() / 2, popup.bottom - 12, 0);
  });
  Then([&] { at(MouseX, MouseY, 2); });
  Press(KeyEnter);
  Choose({MenuWorld, ItemTime});
  EXPECT_TRUE(Script.empty());
  EXPECT_GE(popup.top, 0);
  EXPECT_LE(popup.bottom, 600) << "the hours run off the screen";
  EXPECT_EQ(MissionSettings.startHour, 23);
}

TEST_F(EditorFiles, TheWeatherDialogStoresTheChosenVisibility) {
  OpenEditor();
  struct Case {
    int row;
    int32_t visibility;
  };
  for (const Case c : {Case{4, 4}, Case{0, 0}, Case{2, 2}}) {
    Then([c] { GUISendMessage(Control(VisibilityListId), GUIMSG_SETSEL, uintptr_t(c.row), 0); });
    Press(KeyEnter);
    Choose({MenuWorld, ItemWeather});
    EXPECT_EQ(MissionHeader.visibility, c.visibility) << VisibilityChoices[c.row].text;
  }
}

// The mission reader keeps a visibility as the file has it; the mission
// writer would put 1 for one beyond 0..4. The editor's save keeps the
// nearest allowed value instead, in the file and in the mission, and says so.
TEST_F(EditorFiles, AVisibilityBeyondTheFiveIsSavedAsTheNearestAllowedWithAMessage) {
  OpenEditor();
  ASSERT_NE(PlaceFighter(), nullptr);
  const fs::path folder = skins_ / "weather";
  fs::create_directories(folder);
  std::snprintf(MissionsFolder, sizeof MissionsFolder, "%s", Windows(folder).c_str());
  struct Case {
    int32_t visibility, saved;
    bool told;
  };
  for (const Case c : {Case{9, 4, true}, Case{-2, 0, true}, Case{3, 3, false}}) {
    MissionHeader.visibility = c.visibility;
    Boxes.clear();
    const std::string name = "weather" + std::to_string(c.visibility) + ".mis";
    ChooseName(name);
    Choose({MenuFile, ItemSaveMission});
    std::ifstream in(folder / name);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(".Visibility  " + std::to_string(c.saved) + "\n"), std::string::npos)
        << c.visibility << ":\n" << text.str();
    EXPECT_EQ(MissionHeader.visibility, c.saved) << c.visibility;
    ASSERT_EQ(Boxes.size(), c.told ? 1u : 0u) << c.visibility;
    if (c.told) EXPECT_NE(Boxes[0].find("visibility"), std::string::npos) << Boxes[0];
  }
}

TEST_F(EditorFiles, OutsideTheEditorTheDialogOnlyShowsTheValues) {
  GameType = 1;
  OpenEditor();
  MissionHeader.visibility = 3;
  int32_t shown = -1;
  Then([&] {
    shown = Sel(VisibilityListId);
    GUISendMessage(Control(VisibilityListId), GUIMSG_SETSEL, 4, 0);
  });
  Press(KeyEnter);
  Choose({MenuWorld, ItemWeather});
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(MissionHeader.visibility, 3);
}

TEST_F(EditorFiles, SavingWithoutAPlayerAircraftIsRefused) {
  OpenEditor();
  Choose({MenuFile, ItemSaveMission});
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "error: Create a player aircraft before saving!");
}

TEST_F(EditorFiles, AFailedSaveIsReportedOnceAndTheChooserOpensAgainUntilCancelled) {
  OpenEditor();
  ASSERT_NE(PlaceFighter(), nullptr);
  // A folder stands where the file would go: the write fails.
  fs::create_directories(skins_ / "blocked.mis");
  std::snprintf(MissionsFolder, sizeof MissionsFolder, "%s", Windows(skins_).c_str());
  ChooseName("blocked.mis");
  // The "Save Failed" box comes up and is answered; then:
  Then([] {
    // The chooser is open again: cancelled.
    ASSERT_NE(Control(MissionDialogName), nullptr);
    GUISendMessage(Modal(), GUIMSG_COMMAND, MissionDialogCancel, reinterpret_cast<uintptr_t>(Control(MissionDialogCancel)));
  });
  Choose({MenuFile, ItemSaveMission});
  EXPECT_TRUE(Script.empty());
  int failed = 0;
  for (const std::string& b : Boxes) failed += b == "save failed: Drive may be inaccessible or read-only.";
  EXPECT_EQ(failed, 1);
  EXPECT_TRUE(GUIModalStack.empty());
  EXPECT_TRUE(fs::is_directory(skins_ / "blocked.mis"));
}

TEST_F(EditorFiles, LoadingReadsTheFileChosenNotAMountedMissionOfTheSameName) {
  // A mounted mission "same.mis" without any flight.
  OpenEditor();
  ASSERT_NE(PlaceFighter(), nullptr);
  // Saved elsewhere under the same name: one flight.
  const fs::path elsewhere = skins_ / "elsewhere";
  fs::create_directories(elsewhere);
  std::snprintf(MissionsFolder, sizeof MissionsFolder, "%s", Windows(elsewhere).c_str());
  ChooseName("same.mis");
  Choose({MenuFile, ItemSaveMission});
  ASSERT_TRUE(fs::exists(elsewhere / "same.mis"));
  ASSERT_TRUE(ResourceExists("same.mis")) << "the mounted one";
  // A new mission, then the saved file loaded through the chooser.
  Answers = {KeyEnter};
  Choose({MenuFile, ItemNewMission});
  const int fixedIcons = FlightIconCount;  // the airbases stay
  for (int i = 0; i < FlightIconCount; ++i) EXPECT_EQ(FlightIconTable[i].group->Subtype(), GroupAirbase);
  // What the mission before asked for after it does not carry over.
  LoadNextMissionPending = 1;
  CopyField(NextMissionPath, NextMissionPathSize, "next.mis");
  CinemaRunning = 1;
  ChooseName("same.mis");
  Choose({MenuFile, ItemLoadMission});
  EXPECT_EQ(LoadNextMissionPending, 0);
  EXPECT_STREQ(NextMissionPath, "");
  EXPECT_EQ(CinemaRunning, 0) << "the mission read has no cinema";
  int flights = 0;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) flights += e->Subtype() == GroupFlight;
  EXPECT_EQ(flights, 1);
  EXPECT_EQ(FlightIconCount, fixedIcons + 1);
  EXPECT_EQ(MissionHasPlayer, 1);
}

TEST_F(EditorFiles, AFileTheEditorCannotReadKeepsTheOpenMissionAndSaysWhy) {
  OpenEditor();
  GroupEntity* fighters = PlaceFighter();
  ASSERT_NE(fighters, nullptr);
  const int icons = FlightIconCount;
  const fs::path folder = skins_ / "broken";
  fs::create_directories(folder);
  std::ofstream(folder / "broken.mis") << ".Mission 0.1\n.Aggregate label P51 .EndAggregate\n.EndMission\n";
  std::snprintf(MissionsFolder, sizeof MissionsFolder, "%s", Windows(folder).c_str());
  ChooseName("broken.mis");
  Choose({MenuFile, ItemLoadMission});
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_NE(Boxes[0].find("not loaded"), std::string::npos) << Boxes[0];
  EXPECT_NE(Boxes[0].find("broken.mis"), std::string::npos) << "the reason names the file: " << Boxes[0];
  // The mission on the screen is still there, flight, icon and player.
  int flights = 0;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) flights += e->Subtype() == GroupFlight;
  EXPECT_EQ(flights, 1);
  EXPECT_EQ(FlightIconCount, icons);
  EXPECT_EQ(MissionHasPlayer, 1);
  ASSERT_NE(PlayerEntity, nullptr);
  EXPECT_EQ(NotebookState.selected, PlayerEntity->owningGroup) << "the player's flight is shown";
}

TEST_F(EditorFiles, ValuesOutsideTheirRangeAreClampedWithAMessage) {
  OpenEditor();
  GroupEntity* fighters = PlaceFighter();
  ASSERT_NE(fighters, nullptr);
  fighters->position[0] = 300000;
  for (int i = 0; i < fighters->memberCount; ++i) fighters->members[i]->position[0] = 300000;
  MissionSettings.startHour = 30;
  const fs::path folder = skins_ / "odd";
  fs::create_directories(folder);
  std::snprintf(MissionsFolder, sizeof MissionsFolder, "%s", Windows(folder).c_str());
  // Written by the mission writer itself, as another tool may write a
  // mission (the editor's own save keeps the values in range), and a
  // visibility beyond the five the dialog offers.
  ASSERT_TRUE(WriteMissionFile(Windows(folder / "odd.mis").c_str()));
  ASSERT_TRUE(fs::exists(folder / "odd.mis"));
  {
    std::ifstream in(folder / "odd.mis");
    std::stringstream text;
    text << in.rdbuf();
    std::string t = text.str();
    const size_t at = t.find(".Visibility  ");
    ASSERT_NE(at, std::string::npos);
    t.replace(at, t.find('\n', at) - at, ".Visibility  9");
    std::ofstream(folder / "odd.mis") << t;
  }
  Boxes.clear();
  ChooseName("odd.mis");
  Choose({MenuFile, ItemLoadMission});
  ASSERT_EQ(Boxes.size(), 1u);
  for (const char* what : {"start time", "visibility", "positions"})
    EXPECT_NE(Boxes[0].find(what), std::string::npos) << what << " in " << Boxes[0];
  EXPECT_EQ(MissionSettings.startHour, 23);
  EXPECT_EQ(MissionHeader.visibility, 4);
  GroupEntity* loaded = nullptr;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup())
    if (e->Subtype() == GroupFlight) loaded = static_cast<GroupEntity*>(e);
  ASSERT_NE(loaded, nullptr);
  EXPECT_FLOAT_EQ(loaded->position[0], 236236.0f);
  EXPECT_LE(loaded->members[0]->position[0], 236236.0f);
}

TEST_F(EditorFiles, FlyDoesNothingWithoutAPlayerAndOtherwiseAsksToSaveThenStartsTheMission) {
  OpenEditor();
  const int32_t depth = TheModeStack.Top();
  GUISendMessage(EditorNotebook, GUIMSG_COMMAND, EditorFlyId, reinterpret_cast<uintptr_t>(EditorFlyButton));
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(GUIIsOpen);
  EXPECT_EQ(TheModeStack.Top(), depth);
  ASSERT_NE(PlaceFighter(), nullptr);
  Answers = {KeyEscape};  // "Save Mission?" No
  GUISendMessage(EditorNotebook, GUIMSG_COMMAND, EditorFlyId, reinterpret_cast<uintptr_t>(EditorFlyButton));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "warning: Save Mission?");
  // The spine's slot pushed the mission start; the screen closes at its frame.
  EXPECT_EQ(TheModeStack.Top(), ModeIdMissionStart);
  EXPECT_FLOAT_EQ(TimeFactor, 1.0f);
  EXPECT_TRUE(GUICloseRequested || !GUIIsOpen);
}

// A mission read onto the map shows its way sets and its own ground
// objects; the briefing of a single mission leaves out what the mission
// hides and opens on the player's flight.
TEST_F(EditorFiles, ALoadedMissionShowsItsRoutesAndObjectsAndTheBriefingOnlyWhatIsNotHidden) {
  OpenEditor();
  GroupEntity* fighters = PlaceFighter();
  ASSERT_NE(fighters, nullptr);
  Choose({MenuCreate, MenuWaySet, ItemWaySetForFlight});
  ClickMap(260, 120);
  Key(17, 0x400);  // Ctrl+W: the route's second point
  ASSERT_NE(FlightPoint(0, 1), nullptr);
  Choose({MenuObject, ItemHidden});  // the second point, selected as it was added
  ASSERT_EQ(FlightPoint(0, 1)->iconHidden, 1);
  Choose({MenuCreate, MenuCreateArmor, MenuArmorAxis, 0x3000});
  ClickMap(300, 220);
  Choose({MenuCreate, MenuCreateFlight, MenuFlightAxis, 0x1005});
  ClickMap(100, 60);
  Choose({MenuObject, ItemHidden});  // the enemy flight
  const int fixedObjects = ObjectIconCount - 1;
  const int groups = FlightIconCount;
  CopyField(MissionSummary, MissionSummarySize, "Sweep the road to Namur.");
  const fs::path folder = skins_ / "routes";
  fs::create_directories(folder);
  std::snprintf(MissionsFolder, sizeof MissionsFolder, "%s", Windows(folder).c_str());
  ChooseName("route.mis");
  Choose({MenuFile, ItemSaveMission});
  ASSERT_TRUE(fs::exists(folder / "route.mis"));

  struct Case {
    int32_t gameType;
    int waypoints, groups;
  };
  for (const Case c : {Case{3, 2, groups}, Case{1, 1, groups - 1}}) {
    GameType = c.gameType;
    ASSERT_EQ(EditorLoadMission(GUIGetRootWindow(), (folder / "route.mis").string().c_str()), 1);
    Frame();
    EXPECT_EQ(WaypointIconCount, c.waypoints) << "game type " << c.gameType;
    EXPECT_EQ(FlightIconCount, c.groups) << "game type " << c.gameType;
    EXPECT_EQ(ObjectIconCount, fixedObjects + 1) << "game type " << c.gameType;
    for (int i = 0; i < WaypointIconCount; ++i) EXPECT_TRUE(GUIIsLive(WaypointIconTable[i].window));
    ASSERT_NE(PlayerEntity, nullptr);
    EXPECT_EQ(NotebookState.selected, PlayerEntity->owningGroup) << "game type " << c.gameType;
  }
  // The briefing's "view" > "briefing" offers the text the mission has.
  GUIWindow* item = EditorMenuItem(MenuView, ItemViewBriefing);
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->state & GUISTATE_DISABLED);
  ASSERT_EQ(EditorLoadMission(GUIGetRootWindow(), (folder / "same.mis").string().c_str()), 0) << "no such file there";
  std::ofstream(folder / "plain.mis") << ".Mission\t\t0.1\n\n.Visibility  1\n.EndMission\n";
  ASSERT_EQ(EditorLoadMission(GUIGetRootWindow(), (folder / "plain.mis").string().c_str()), 1);
  EXPECT_TRUE(item->state & GUISTATE_DISABLED) << "a mission without a briefing text";
  GameType = 3;
}

// A mission read again shows the map as it was saved; the file chooser
// forgets the name of the mission before; a campaign's player takes the
// campaign's callsign; a mission that names no player gives the player one
// plane of the first fighter flight, and marks no plane of any other.
TEST_F(EditorFiles, ALoadedMissionKeepsItsMapViewAndGetsOnePlayerAndTheCampaignsCallsign) {
  OpenEditor();
  GroupEntity* first = PlaceFighter();
  GroupEntity* second = PlaceFighter(320, 260);
  ASSERT_TRUE(first && second && first != second);
  ASSERT_NE(PlayerEntity, nullptr);
  LargeMapView* large = EditorLargeMap;
  ASSERT_TRUE(GUIIsLive(large));
  large->SetZoom(4, 0);
  large->CenterOn(large->rect.left + large->rect.Width() / 3, large->rect.top + large->rect.Height() / 4);
  MapViewsSync(large);
  const int32_t zoom = large->zoom;
  const gdi::Rect saved = large->viewRect;
  const fs::path folder = skins_ / "views";
  fs::create_directories(folder);
  std::snprintf(MissionsFolder, sizeof MissionsFolder, "%s", Windows(folder).c_str());
  ChooseName("view.mis");
  Choose({MenuFile, ItemSaveMission});
  ASSERT_TRUE(fs::exists(folder / "view.mis"));
  EXPECT_STREQ(RememberedMissionFileName, "view.mis");
  // The same mission with no player named in it.
  std::ifstream in(folder / "view.mis");
  std::ostringstream playerless;
  for (std::string line; std::getline(in, line);)
    if (line.find(".IsPlayer") == std::string::npos) playerless << line << "\n";
  std::ofstream(folder / "noplayer.mis") << playerless.str();

  large->SetZoom(1, 0);
  MapViewsSync(large);
  ASSERT_NE(large->zoom, zoom);
  GameType = 2;
  std::snprintf(CampaignStatus.callsign, sizeof CampaignStatus.callsign, "%s", "Gremlin");
  ASSERT_EQ(EditorLoadMission(GUIGetRootWindow(), (folder / "view.mis").string().c_str()), 1);
  EXPECT_EQ(large->zoom, zoom);
  EXPECT_EQ(large->viewRect.left, saved.left);
  EXPECT_EQ(large->viewRect.top, saved.top);
  EXPECT_EQ(large->viewRect.right, saved.right);
  EXPECT_EQ(large->viewRect.bottom, saved.bottom);
  EXPECT_STREQ(RememberedMissionFileName, "");
  auto* player = dynamic_cast<AircraftEntity*>(PlayerEntity);
  ASSERT_NE(player, nullptr);
  EXPECT_STREQ(player->callSign, "Gremlin");
  CampaignStatus.callsign[0] = 0;

  GameType = 3;
  ASSERT_EQ(EditorLoadMission(GUIGetRootWindow(), (folder / "noplayer.mis").string().c_str()), 1);
  ASSERT_NE(PlayerEntity, nullptr) << "the player was given a plane";
  EXPECT_EQ(MissionHasPlayer, 1);
  int marked = 0;
  GroupEntity* playersFlight = nullptr;
  for (int i = 0; i < FlightIconCount; ++i) {
    GroupEntity* g = FlightIconTable[i].group;
    for (int m = 0; g && g->members && m < g->memberCount; ++m)
      if (g->members[m] && (g->members[m]->flags & EntityFlagPlayer)) {
        ++marked;
        playersFlight = g;
      }
  }
  EXPECT_EQ(marked, 1) << "one plane of one flight is the player's";
  EXPECT_EQ(playersFlight, PlayerEntity->owningGroup);
  int firstFighter = -1;
  for (int i = 0; i < FlightIconCount && firstFighter < 0; ++i)
    if (FlightIconTable[i].group && FlightIconTable[i].group->Subtype() == GroupFlight) firstFighter = i;
  ASSERT_GE(firstFighter, 0);
  EXPECT_EQ(playersFlight, FlightIconTable[firstFighter].group);
}

}  // namespace
