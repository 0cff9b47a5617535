// Stepping through the notebook on the running editor screen: the next-page
// and next-item commands, the "[" and "]" keys along a way set, the lower
// rows of a waypoint's Target and Action pages laid out by what the point
// holds, a map pick that returns to its own page, and the flights an
// "Awaken Object" action can name.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/world/entity.h"
#include "missions/triggers/triggers.h"
#include "missions/waypoints/waypoints.h"
#include "tests/editor/notebook_session.h"

namespace {

using namespace editortest;

constexpr int KeyW = 17, KeyOpenBracket = 26, KeyCloseBracket = 27, Ctrl = 0x400;
constexpr int32_t NextPage = 8, NextItem = 9;

class NotebookSteps : public NotebookSession {
 protected:
  // The command a notebook control carries, as pressing it sends it.
  static void Command(int32_t id) {
    ASSERT_TRUE(GUIIsLive(EditorNotebook));
    GUISendMessage(EditorNotebook, GUIMSG_COMMAND, uintptr_t(id), 0);
    Frame();
  }
  // An Allied fighter flight (the player's, as the first one placed) with
  // a way set of three points that its planes fly.
  GroupEntity* FlightWithRoute() {
    GroupEntity* flight = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000}, 150, 150);
    if (!flight) return nullptr;
    Choose({MenuCreate, MenuWaySet, ItemWaySetForFlight});
    ClickMap(220, 140);
    Key(KeyW, Ctrl);
    Key(KeyW, Ctrl);
    ClickWindow(IconOf(flight));
    ChooseRow(25, "Set 1");
    return flight;
  }
  // The label the page made for a field: the visible window right of which
  // the control stands on the same row.
  static const GUIWindow* LabelOf(const GUIWindow* control) {
    for (const GUIWindow* w : control->parent->children)
      if (w != control && w->rect.top == control->rect.top && w->rect.right < control->rect.left && Visible(w) &&
          w->rect.left >= EditorNotebook->rect.left && w->rect.right >= control->rect.left - 2)
        return w;
    return nullptr;
  }
  // The field ids of the lower rows shown, top to bottom, after checking
  // each stands on its row: the control from x 649 (plus its shift) to 782,
  // its label from 582 to just left of it, rows from y 362, 22 apart.
  static std::vector<int32_t> LowerRows(const std::vector<int32_t>& candidates) {
    std::vector<std::pair<int32_t, int32_t>> shown;
    for (int32_t id : candidates) {
      const GUIWindow* c = NotebookFieldControl(id);
      if (!Visible(c)) continue;
      shown.push_back({c->rect.top, id});
    }
    std::sort(shown.begin(), shown.end());
    std::vector<int32_t> ids;
    for (size_t row = 0; row < shown.size(); ++row) {
      const int32_t id = shown[row].second;
      const GUIWindow* c = NotebookFieldControl(id);
      const int32_t shift = id == 53 ? 70 : id == 55 ? 30 : 0;
      EXPECT_EQ(c->rect.top, 362 + 22 * int32_t(row)) << id;
      EXPECT_EQ(c->rect.left, 649 + shift) << id;
      EXPECT_EQ(c->rect.right, 782) << id;
      const GUIWindow* label = LabelOf(c);
      EXPECT_NE(label, nullptr) << "label of " << id;
      if (label) {
        EXPECT_EQ(label->rect.left, 582) << id;
        EXPECT_EQ(label->rect.right, 648 + shift) << id;
      }
      ids.push_back(id);
    }
    return ids;
  }
};

TEST_F(NotebookSteps, TheNextPageCommandGoesRoundEachKindsPages) {
  OpenEditor();
  GroupEntity* flight = FlightWithRoute();
  ASSERT_NE(flight, nullptr);
  GroupEntity* division = Place({MenuCreate, MenuCreateDivision, MenuDivisionAllied}, 320, 220);
  ASSERT_NE(division, nullptr);
  FlightWaypoint* point = FlightPoint(0, 1);
  ASSERT_NE(point, nullptr);
  struct Step {
    int32_t page;
    int32_t field;  // a field only that page has
  };
  struct Case {
    const char* what;
    GUIWindow* icon;  // null: a new trigger
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"flight", IconOf(flight), {{1, 17}, {0, 1}, {1, 17}}},
      {"waypoint", IconOf(point), {{1, 36}, {0, 33}, {1, 36}}},
      {"division", IconOf(division), {{0, 57}, {0, 57}}},
      {"trigger", nullptr, {{1, 96}, {2, 112}, {0, 128}}},
  };
  for (const Case& c : cases) {
    if (c.icon)
      ClickWindow(c.icon);
    else
      Choose({MenuTrigger, ItemTriggerCreate});
    ASSERT_EQ(NotebookState.page, 0) << c.what;
    for (const Step& s : c.steps) {
      Command(NextPage);
      EXPECT_EQ(NotebookState.page, s.page) << c.what;
      EXPECT_NE(NotebookFieldControl(s.field), nullptr) << c.what << " page " << s.page;
    }
  }
  // Without a selection the command does nothing.
  GUISendMessage(GUIGetRootWindow(), EDMSG_SELECT, 0, 0);
  Frame();
  Command(NextPage);
  EXPECT_EQ(NotebookState.page, 0);
  EXPECT_EQ(NotebookState.currentKind, 0);
}

TEST_F(NotebookSteps, TheNextItemCommandStepsRoundThePlanesAndThePointsOfTheSet) {
  OpenEditor();
  GroupEntity* flight = FlightWithRoute();
  ASSERT_NE(flight, nullptr);
  while (flight->memberCount < 3) {
    const int before = flight->memberCount;
    Choose({MenuObject, MenuAdd, ItemAddPlane});
    ASSERT_GT(flight->memberCount, before);
  }
  for (int i = 0; i < 3; ++i)
    std::snprintf(static_cast<AircraftEntity*>(flight->members[i])->callSign, 30, "Red_%d", i + 1);
  ClickTab(1);
  ASSERT_EQ(NotebookState.itemIndex, 0);
  for (int expected : {1, 2, 0}) {
    Command(NextItem);
    EXPECT_EQ(NotebookState.page, 1);
    EXPECT_EQ(NotebookState.itemIndex, expected);
    EXPECT_EQ(Shown(16), "Red_" + std::to_string(expected + 1));
  }

  // On the Target page of the first point: the next points, the page kept.
  ClickWindow(IconOf(FlightPoint(0, 0)));
  ClickTab(1);
  for (int slot : {1, 2, 0}) {
    Command(NextItem);
    EXPECT_EQ(NotebookState.page, 1);
    EXPECT_EQ(NotebookState.selected, FlightPoint(0, slot));
    EXPECT_NE(NotebookFieldControl(36), nullptr) << "the Target page of slot " << slot;
    // Only the point shown is marked on the map.
    for (int i = 0; i < WaypointIconCount; ++i) {
      const WaypointIconLink* link = WaypointLinkOf(i);
      ASSERT_NE(link, nullptr);
      EXPECT_EQ((link->skin & 1) != 0, WaypointIconTable[i].point == FlightPoint(0, slot)) << "icon " << i;
    }
  }
}

TEST_F(NotebookSteps, BracketKeysWalkFromAFlightAlongItsWaySet) {
  OpenEditor();
  GroupEntity* lone = Place({MenuCreate, MenuCreateFlight, MenuFlightAxis, 0x1005}, 300, 80);
  ASSERT_NE(lone, nullptr);
  ASSERT_EQ(static_cast<AircraftEntity*>(lone->members[0])->waypointSet, DefaultWaypointSet);
  Key(KeyCloseBracket);
  EXPECT_EQ(NotebookState.selected, lone) << "a flight on no way set has no point to go to";

  GroupEntity* flight = FlightWithRoute();
  ASSERT_NE(flight, nullptr);
  ASSERT_EQ(NotebookState.selected, flight);
  Key(KeyCloseBracket);
  EXPECT_EQ(NotebookState.selected, FlightPoint(0, 0));
  EXPECT_EQ(NotebookState.currentKind, 3);
  struct Press {
    int key;
    int slot;
  };
  for (const Press p : {Press{KeyCloseBracket, 1}, Press{KeyOpenBracket, 0}, Press{KeyOpenBracket, 2},
                        Press{KeyCloseBracket, 0}}) {
    Key(p.key);
    EXPECT_EQ(NotebookState.selected, FlightPoint(0, p.slot)) << "key " << p.key << " to slot " << p.slot;
  }
  EXPECT_EQ(NotebookState.page, 0) << "a point chosen by key shows its first page";

  // A bracket typed into the notes stays in the notes.
  GUIWindow* notes = NotebookFieldControl(35);
  ASSERT_NE(notes, nullptr);
  ClickWindow(notes);
  ASSERT_EQ(GUIFocusWindow, notes);
  Key(KeyCloseBracket);
  EXPECT_EQ(NotebookState.selected, FlightPoint(0, 0));

  // With the way points filtered off the map, "]" from the flight does nothing.
  ClickWindow(IconOf(flight));
  Choose({MenuView, ItemViewWaypoints});
  Key(KeyCloseBracket);
  EXPECT_EQ(NotebookState.selected, flight);
}

TEST_F(NotebookSteps, TargetAndActionPagesShowTheRowsOfWhatThePointHolds) {
  OpenEditor();
  Choose({MenuCreate, MenuWaySet, ItemWaySetForFlight});
  ClickMap(200, 200);
  auto* point = static_cast<FlightWaypoint*>(NotebookState.selected);
  ASSERT_EQ(NotebookState.currentKind, 3);
  ClickTab(1);
  const std::vector<int32_t> targetRows = {49, 39, 41, 40, 37, 38, 50};
  struct TargetCase {
    const char* type;
    std::vector<int32_t> rows;
  };
  for (const TargetCase& c : {TargetCase{"Runway", {49, 41, 40}}, TargetCase{"Flight", {39, 41}},
                              TargetCase{"Division", {39, 41}}, TargetCase{"Vehicle", {39, 41}},
                              TargetCase{"Structure", {41, 40, 50}}, TargetCase{"Location", {41, 40}}}) {
    ChooseRow(36, c.type);
    EXPECT_EQ(LowerRows(targetRows), c.rows) << c.type;
  }
  ASSERT_EQ(point->type, 0);

  // A Location point: its three actions; the patrol rows follow the action.
  ClickTab(2);
  std::vector<std::string> offered;
  GUIWindow* list = NotebookFieldControl(49);
  ASSERT_NE(list, nullptr);
  for (int32_t i = 0, n = GUISendMessage(list, GUIMSG_GETCOUNT, 0, 0); i < n; ++i) {
    GUIListItem item{};
    GUISendMessage(list, GUIMSG_GETITEM, uintptr_t(i), reinterpret_cast<uintptr_t>(&item));
    offered.push_back(item.text);
  }
  EXPECT_EQ(offered, (std::vector<std::string>{"Transit", "CAP", "Armed Recon"}));
  const std::vector<int32_t> actionRows = {52, 56, 53, 55};
  struct ActionCase {
    const char* action;
    int32_t value;
    std::vector<int32_t> rows;
  };
  for (const ActionCase& c : {ActionCase{"CAP", 1, {53}}, ActionCase{"Armed Recon", 5, {53, 55}},
                              ActionCase{"Transit", 0, {}}}) {
    ChooseRow(49, c.action);
    EXPECT_EQ(point->action, c.value);
    EXPECT_EQ(LowerRows(actionRows), c.rows) << c.action;
  }

  // A Flight target: only "Escort", which the point takes at the next look.
  ClickTab(1);
  ChooseRow(36, "Flight");
  EXPECT_EQ(point->action, 11);
  ClickTab(2);
  EXPECT_EQ(point->action, 2);
  EXPECT_EQ(Shown(49), "Escort");
  EXPECT_EQ(GUISendMessage(NotebookFieldControl(49), GUIMSG_GETCOUNT, 0, 0), 1);
}

TEST_F(NotebookSteps, AMapPickReturnsToItsPageAndWaitsThereForWhatItWants) {
  OpenEditor();
  RunwayPick pick;
  ASSERT_NO_FATAL_FAILURE(StartRunwayPick(&pick));
  auto [airbaseIcon, airbase, flight, point] = pick;

  Command(NextPage);
  ASSERT_EQ(NotebookState.page, 0) << "the next page while the pick waits";
  ClickWindow(IconOf(flight));
  EXPECT_EQ(NotebookState.page, 1) << "back on the Target page";
  EXPECT_EQ(NotebookState.tab, 1);
  EXPECT_NE(NotebookFieldControl(49), nullptr);
  EXPECT_EQ(PickFromMapState.active, 1) << "a flight is no runway";

  Command(NextPage);
  ClickWindow(airbaseIcon);
  EXPECT_EQ(NotebookState.page, 1);
  EXPECT_EQ(PickFromMapState.active, 0);
  EXPECT_EQ(point->target, int32_t(airbase->id));
}

TEST_F(NotebookSteps, AwakenObjectNamesNoFlightThatFliesAPlayersPlane) {
  OpenEditor();
  GroupEntity* players = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000}, 150, 100);
  GroupEntity* others = Place({MenuCreate, MenuCreateFlight, MenuFlightAxis, 0x1005}, 320, 220);
  ASSERT_NE(players, nullptr);
  ASSERT_NE(others, nullptr);
  ASSERT_TRUE(players->members[0]->flags & (EntityFlagPlayer | EntityFlagPlayerToo));
  Choose({MenuTrigger, ItemTriggerCreate});
  Trigger* t = NotebookState.trigger;
  ASSERT_NE(t, nullptr);
  ClickTab(3);
  ChooseRow(112, "Awaken Object");
  ChooseRow(118, "Select From Map");
  ASSERT_EQ(PickFromMapState.active, 1);
  ClickWindow(IconOf(players));
  EXPECT_EQ(PickFromMapState.active, 1) << "the player's flight is in the air from the start";
  EXPECT_EQ(t->actions[0]->param1, 0);
  ClickWindow(IconOf(others));
  EXPECT_EQ(PickFromMapState.active, 0);
  EXPECT_EQ(t->actions[0]->param1, int32_t(others->id));
}

}  // namespace
