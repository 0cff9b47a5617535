// The notebook's tab rows and trigger pages on the running editor screen,
// through the program's wiring: each kind's pages reached by their tabs
// with the mouse, the trigger menu's commands and cascades, the Check and
// Action pages laid out by their kind and written into the trigger, and a
// "Select From Map" choice taken from a click on the map.
#include <cstring>

#include "core/world/entity.h"
#include "editor/notebook_tables.h"
#include "gui/controls/menus.h"
#include "missions/triggers/triggers.h"
#include "missions/waypoints/waypoints.h"
#include "tests/editor/notebook_session.h"

namespace {

using namespace editortest;

class NotebookTabs : public NotebookSession {
 protected:
  static bool Hidden(int tab) {
    GUIWindow* t = NotebookTab(tab);
    return !t || (t->state & GUISTATE_HIDDEN);
  }
  // The field ids the shown page has controls for.
  static std::vector<int32_t> ShownFields() {
    std::vector<int32_t> ids;
    const NotebookPageValues v = NotebookReadPage();
    for (int i = 0; i < v.count; ++i) ids.push_back(v.fields[i].fieldId);
    return ids;
  }
  static Trigger* Shown() { return NotebookState.trigger; }
  using NotebookSession::Shown;
};

TEST_F(NotebookTabs, AFlightShowsATabPerPlaneAndItsPlanePageByIt) {
  OpenEditor();
  GroupEntity* flight = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000}, 200, 150);
  ASSERT_NE(flight, nullptr);
  while (flight->memberCount < 2) {
    const int before = flight->memberCount;
    Choose({MenuObject, MenuAdd, ItemAddPlane});
    ASSERT_GT(flight->memberCount, before);
  }
  ASSERT_EQ(flight->memberCount, 2);
  ASSERT_EQ(NotebookState.selected, flight);
  for (int tab : {0, 1, 2}) EXPECT_FALSE(Hidden(tab)) << tab;
  for (int tab : {3, 4}) EXPECT_TRUE(Hidden(tab)) << tab;

  auto* second = static_cast<AircraftEntity*>(flight->members[1]);
  std::snprintf(second->callSign, sizeof second->callSign, "%s", "Blue_Two");
  ClickTab(2);
  EXPECT_EQ(NotebookState.page, 1);
  EXPECT_EQ(NotebookState.itemIndex, 1);
  EXPECT_EQ(Shown(16), "Blue_Two");
  ClickTab(0);
  EXPECT_EQ(NotebookState.page, 0);
  EXPECT_EQ(Shown(1), "Allied");

  // A network game offers a player only the first and third planes.
  GameType = 4;
  ClickTab(2);
  EXPECT_EQ(NotebookState.tab, 0);
  EXPECT_EQ(NotebookState.page, 0);
  ClickTab(1);
  EXPECT_EQ(NotebookState.tab, 1);
  EXPECT_EQ(NotebookState.page, 1);
  GameType = 3;
}

TEST_F(NotebookTabs, AWaypointsThreePagesAreReachedByTheirTabs) {
  OpenEditor();
  Choose({MenuCreate, MenuWaySet, ItemWaySetForFlight});
  ClickMap(200, 200);
  ASSERT_EQ(NotebookState.currentKind, 3);
  struct Case {
    int tab;
    int32_t field;  // a field only that page has
  };
  for (const Case c : {Case{1, 36}, Case{2, 49}, Case{0, 33}}) {
    ClickTab(c.tab);
    EXPECT_EQ(NotebookState.page, c.tab);
    EXPECT_NE(NotebookFieldControl(c.field), nullptr) << "tab " << c.tab;
  }
  EXPECT_TRUE(Hidden(3));
}

TEST_F(NotebookTabs, TriggerPagesAreLaidOutByKindAndWrittenIntoTheTrigger) {
  OpenEditor();
  Choose({MenuTrigger, ItemTriggerCreate});
  Trigger* t = Shown();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(NotebookState.currentKind, 6);
  EXPECT_EQ(Shown(128), "Trigger 1");
  // The Info page only shows the kinds of the checks and actions.
  ASSERT_NE(NotebookFieldControl(129), nullptr);
  EXPECT_TRUE(NotebookFieldControl(129)->state & GUISTATE_DISABLED);

  ClickTab(1);
  EXPECT_EQ(NotebookState.page, 1);
  EXPECT_EQ(ShownFields(), std::vector<int32_t>({96}));
  ChooseRow(96, "Time");
  EXPECT_EQ(t->conditions[0]->kind, 0);
  EXPECT_EQ(ShownFields(), std::vector<int32_t>({96, 103}));
  EXPECT_EQ(Shown(103), "30") << "a new Time check waits 30 s";
  Type(103, "5000");
  EXPECT_FLOAT_EQ(SlotReal(t->conditions[0]->slot[0]), 3600.0f);
  EXPECT_EQ(Shown(103), "3600");
  // The second check is the second tab's.
  ClickTab(2);
  ChooseRow(96, "Random");
  EXPECT_EQ(t->conditions[1]->kind, 25);
  EXPECT_EQ(ShownFields(), std::vector<int32_t>({96, 107}));
  EXPECT_EQ(Shown(107), "50%");
  EXPECT_EQ(t->conditions[0]->kind, 0);

  ClickTab(3);
  EXPECT_EQ(NotebookState.page, 2);
  ChooseRow(112, "Display Text");
  EXPECT_EQ(ShownFields(), std::vector<int32_t>({112, 116}));
  Type(116, "Cross the Rhine at dawn");
  EXPECT_STREQ(t->actions[0]->slot[0], "Cross the Rhine at dawn");

  ClickTab(0);
  EXPECT_EQ(Shown(129), "Time");
  EXPECT_EQ(Shown(130), "Random");
  EXPECT_EQ(Shown(131), "Display Text");
  Type(128, "Dawn message");
  EXPECT_STREQ(t->name, "Dawn message");

  // The menu's cascades list the triggers by name; "edit" brings one back.
  Choose({MenuTrigger, ItemTriggerCreate});
  EXPECT_EQ(Shown(128), "Trigger 1");
  GUIWindow* item = EditorMenuItem(MenuTriggerEdit, TriggerMenuId(TriggerEditMenuBase, 2));
  ASSERT_NE(item, nullptr) << "the older trigger is the second in the list";
  EXPECT_STREQ(item->text, "Dawn message");
  Choose({MenuTrigger, MenuTriggerEdit, TriggerMenuId(TriggerEditMenuBase, 2)});
  EXPECT_EQ(Shown(), t);
  EXPECT_EQ(Shown(128), "Dawn message");
}

TEST_F(NotebookTabs, SelectFromMapTakesOnlyWhatTheFieldWants) {
  OpenEditor();
  GroupEntity* flight = Place({MenuCreate, MenuCreateFlight, MenuFlightAllied, 0x1000}, 150, 100);
  GroupEntity* division = Place({MenuCreate, MenuCreateDivision, MenuDivisionAllied}, 320, 220);
  ASSERT_NE(flight, nullptr);
  ASSERT_NE(division, nullptr);
  Choose({MenuTrigger, ItemTriggerCreate});
  Trigger* t = Shown();
  ASSERT_NE(t, nullptr);
  ClickTab(1);
  ChooseRow(96, "Close To Flight");
  ChooseRow(97, "Select From Map");
  ASSERT_EQ(PickFromMapState.active, 1);

  ClickWindow(IconOf(division));
  EXPECT_EQ(PickFromMapState.active, 1) << "a division is no flight";
  EXPECT_EQ(NotebookState.currentKind, 6) << "the pick does not change the selection";
  EXPECT_EQ(t->conditions[0]->param1, 0);

  ClickWindow(IconOf(flight));
  EXPECT_EQ(PickFromMapState.active, 0);
  EXPECT_EQ(NotebookState.currentKind, 6);
  EXPECT_EQ(t->conditions[0]->param1, int32_t(flight->id));
  EXPECT_EQ(t->conditions[0]->present[0], 97);
  char name[64];
  FlightDisplayName(flight, name, sizeof name);
  EXPECT_EQ(Shown(97), name);

  // A tab click ends a pick that waits.
  ChooseRow(98, "Select From Map");
  ASSERT_EQ(PickFromMapState.active, 1);
  ClickTab(0);
  EXPECT_EQ(PickFromMapState.active, 0);
}

// A Runway target's "Select From Map" refuses a flight and takes an
// airbase, moving the point onto it.
TEST_F(NotebookTabs, ARunwayPickRefusesAFlightAndTakesAnAirbase) {
  OpenEditor();
  RunwayPick pick;
  ASSERT_NO_FATAL_FAILURE(StartRunwayPick(&pick));
  auto [airbaseIcon, airbase, flight, point] = pick;
  ClickWindow(IconOf(flight));
  EXPECT_EQ(PickFromMapState.active, 1) << "a flight is no runway";
  EXPECT_EQ(NotebookState.selected, point);
  ClickWindow(airbaseIcon);
  EXPECT_EQ(PickFromMapState.active, 0);
  EXPECT_EQ(point->target, int32_t(airbase->id));
  EXPECT_FLOAT_EQ(point->x, airbase->position[0]);
  EXPECT_FLOAT_EQ(point->z, airbase->position[2]);
  char name[64];
  GetAggregateDisplayName(name, sizeof name, airbase);
  EXPECT_EQ(Shown(49), name);
}

}  // namespace
