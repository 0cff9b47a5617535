// The notebook's trigger pages: the trigger menu commands and their names,
// the menus' ids, the argument slots the Check and Action pages write, and
// triggers built in the editor kept through the mission file.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "app/application.h"
#include "editor/trigger_pages.h"
#include "tests/editor/notebook_fixture.h"

namespace notebook_test {
namespace {

class TriggerPagesTest : public NotebookFixture {
 protected:
  Trigger* Create() {
    EXPECT_EQ(TriggerMenuCommand(sel_, TriggerCreate, 0), 1);
    return sel_.trigger;
  }
  // The menu row of a trigger name, null when it is not listed.
  static const TriggerMenuRow* Row(const char* name) {
    for (int i = 0; i < TriggerMenus.count; ++i)
      if (std::strcmp(TriggerMenus.rows[i].trigger->name, name) == 0) return &TriggerMenus.rows[i];
    return nullptr;
  }
  void ApplyCheck(Trigger* t, int check, const NotebookPageValues& page) {
    sel_.kind = NotebookTrigger;
    sel_.trigger = t;
    sel_.page = 1;
    sel_.tab = check;
    ASSERT_EQ(EditorApplyNotebook(page, sel_, nullptr), 1);
  }
  static NotebookPageValues Kind(int32_t kind) {
    NotebookPageValues page;
    for (int i = 0; i < OfferedCheckCount; ++i)
      if (OfferedChecks[i].value == kind) page.Set(96, i, OfferedChecks[i].text, kind);
    return page;
  }
  NotebookSelection sel_;
};

TEST_F(TriggerPagesTest, CreateNamesWithTheSmallestFreeNumberAndDeleteFreesIt) {
  ASSERT_EQ(Read(Mission("")), 1);
  Create();
  Create();
  Create();
  for (const char* name : {"Trigger 1", "Trigger 2", "Trigger 3"}) EXPECT_NE(Row(name), nullptr) << name;
  EXPECT_EQ(sel_.kind, NotebookTrigger);
  EXPECT_STREQ(sel_.trigger->name, "Trigger 3");
  EXPECT_EQ(sel_.trigger->conditions[0]->kind, CondNone);

  ASSERT_EQ(TriggerMenuCommand(sel_, TriggerDelete, Row("Trigger 2")->deleteId), 1);
  EXPECT_EQ(Row("Trigger 2"), nullptr);
  EXPECT_EQ(TriggerMenus.count, 2);
  EXPECT_NE(sel_.trigger, nullptr);  // the list's first trigger
  EXPECT_STREQ(Create()->name, "Trigger 2");

  // Edit selects by its menu item; an id of the other menu or of no
  // trigger changes nothing.
  const TriggerMenuRow* one = Row("Trigger 1");
  ASSERT_EQ(TriggerMenuCommand(sel_, TriggerEdit, one->editId), 1);
  EXPECT_STREQ(sel_.trigger->name, "Trigger 1");
  EXPECT_EQ(TriggerMenuCommand(sel_, TriggerEdit, one->deleteId), 0);
  EXPECT_EQ(TriggerMenuCommand(sel_, TriggerDelete, TriggerMenuId(TriggerDeleteMenuBase, 99)), 0);
  EXPECT_STREQ(sel_.trigger->name, "Trigger 1");

  // Deleting the last trigger leaves nothing selected.
  while (TriggerMenus.count) TriggerMenuCommand(sel_, TriggerDelete, TriggerMenus.rows[0].deleteId);
  EXPECT_EQ(Triggers->triggers, nullptr);
  EXPECT_EQ(sel_.kind, NotebookNothing);
}

TEST_F(TriggerPagesTest, TheThirtyThirdCreateIsRefused) {
  ASSERT_EQ(Read(Mission("")), 1);
  for (int i = 0; i < MaxEditorTriggers; ++i) Create();
  EXPECT_EQ(TriggerMenuCommand(sel_, TriggerCreate, 0), 0);
  EXPECT_EQ(TriggerMenus.count, MaxEditorTriggers);
}

// A loaded mission may hold far more triggers than the editor creates:
// every menu id stays its trigger's own.
TEST_F(TriggerPagesTest, MenuIdsStayUniqueBeyondSixtyFourTriggers) {
  std::string body;
  for (int i = 0; i < 70; ++i)
    body += ".Trigger .Name T" + std::to_string(i) + " .EndString .Check .TIME 5 .EndCheck .EndTrigger\n";
  // A check kind the editor does not offer keeps the trigger out of the menus.
  body += ".Trigger .Name Odd .EndString .Check .PLANEREACHED .TagIdentifier 1 .Waypoint 1 .EndCheck .EndTrigger\n";
  ASSERT_EQ(Read(Mission(body)), 1);
  EXPECT_EQ(TriggerMenus.count, 70);  // rebuilt by the reader
  EXPECT_EQ(Row("Odd"), nullptr);
  std::set<int32_t> ids;
  for (int i = 0; i < TriggerMenus.count; ++i) {
    const TriggerMenuRow& r = TriggerMenus.rows[i];
    ids.insert(r.editId);
    ids.insert(r.deleteId);
    EXPECT_EQ(TriggerByDisplayNumber(TriggerMenuNumber(TriggerEditMenuBase, r.editId)), r.trigger);
    EXPECT_EQ(TriggerByDisplayNumber(TriggerMenuNumber(TriggerDeleteMenuBase, r.deleteId)), r.trigger);
    EXPECT_EQ(TriggerMenuNumber(TriggerEditMenuBase, r.deleteId), 0);
  }
  EXPECT_EQ(ids.size(), 140u);
}

TEST_F(TriggerPagesTest, TimeIsCappedAndAnExistingTimeCheckKeepsItsKind) {
  ASSERT_EQ(Read(Mission(".Trigger .Name Clock .EndString .Check .TIME 30 .EndCheck .EndTrigger\n")), 1);
  Trigger* t = TriggerMenus.rows[0].trigger;
  ApplyCheck(t, 1, Kind(CondTime).Set(103, -1, "5000"));
  EXPECT_EQ(t->conditions[0]->kind, CondTime);
  EXPECT_FLOAT_EQ(SlotReal(t->conditions[0]->slot[0]), 3600.0f);
  EXPECT_EQ(t->conditions[0]->present[0], 103);
  ApplyCheck(t, 1, Kind(CondTime).Set(103, -1, "ten"));  // unreadable: the old value stays
  EXPECT_FLOAT_EQ(SlotReal(t->conditions[0]->slot[0]), 3600.0f);
  ApplyCheck(t, 1, Kind(CondTime).Set(103, -1, "45"));
  EXPECT_FLOAT_EQ(SlotReal(t->conditions[0]->slot[0]), 45.0f);
}

TEST_F(TriggerPagesTest, KindChangeEmptiesTheSlotsAndSetsTheFieldList) {
  ASSERT_EQ(Read(Mission(".Trigger .Name Clock .EndString .Check .TIME 30 .EndCheck .EndTrigger\n")), 1);
  Trigger* t = TriggerMenus.rows[0].trigger;
  ApplyCheck(t, 1, Kind(CondRandom));
  EXPECT_EQ(t->conditions[0]->kind, CondRandom);
  EXPECT_EQ(t->conditions[0]->present[0], -1);
  int32_t ids[8];
  ASSERT_EQ(DynamicFieldList(96, CondRandom, ids, 8), 2);
  EXPECT_EQ(ids[1], 107);  // Chance only
  ApplyCheck(t, 1, Kind(CondRandom).Set(107, 4, "50%"));
  EXPECT_EQ(SlotInt(t->conditions[0]->slot[0]), 50);
  EXPECT_EQ(DynamicFieldList(96, 1, ids, 8), 0);  // a kind the editor does not offer
}

// Distances are kept squared in the form each check reads, and far ones do
// not wrap around.
TEST_F(TriggerPagesTest, DistancesAreStoredSquaredWithoutOverflow) {
  TriggerCondition c;
  c.Clear();
  struct Case {
    int32_t kind, metres, shown;
  } cases[] = {
      {CondFlightCloseToFlight, 300, 300},
      {CondFlightCloseToFlight, 46340, 46340},
      {CondFlightCloseToFlight, 50000, 46341},  // the integer form's reach, not a negative square
      {CondFlightCloseToTarget, 300, 300},
      {CondFlightCloseToTarget, 50000, 50000},
      {CondFlightCloseToDivision, 120000, 120000},
  };
  for (const Case& k : cases) {
    c.kind = k.kind;
    StoreTriggerDistance(&c, 3, k.metres);
    EXPECT_EQ(ShownTriggerDistance(&c, 3), k.shown) << k.kind << " " << k.metres;
  }
  c.kind = CondFlightCloseToFlight;
  StoreTriggerDistance(&c, 4, 300);
  EXPECT_EQ(SlotInt(c.slot[4]), 90000);
  StoreTriggerDistance(&c, 4, 50000);
  EXPECT_EQ(SlotInt(c.slot[4]), INT32_MAX);
}

TEST_F(TriggerPagesTest, TriggerBuiltInTheEditorSurvivesTheMissionFile) {
  ASSERT_EQ(Read(Mission(Flight(1, "Allied", "P51", 1, "", ".Nation American .SquadNameIndex 1 .FlightNameIndex 1") +
                         Flight(3, "Axis", "BF109", 1, "", ".Nation German .SquadNameIndex 2 .FlightNameIndex 2"))),
            1);
  Trigger* t = Create();
  sel_.page = 0;
  ASSERT_EQ(EditorApplyNotebook(NotebookPageValues().Set(128, -1, "Bandits close").Set(133, 1, "OR").Set(135, 1, "Yes"), sel_, nullptr), 1);
  EXPECT_STREQ(t->name, "Bandits close");
  EXPECT_EQ(t->logic, 1);
  EXPECT_TRUE(t->flags & TriggerObjective);
  ApplyCheck(t, 1, Kind(CondFlightCloseToFlight));
  ApplyCheck(t, 1, Kind(CondFlightCloseToFlight)
                       .Set(97, 2, "Baddog Red", static_cast<int32_t>(Group(1)->id))
                       .Set(98, 2, "3 Third", static_cast<int32_t>(Group(3)->id))
                       .Set(108, -1, "300"));
  TriggerCondition* c = t->conditions[0];
  EXPECT_EQ(c->param1, static_cast<int32_t>(Group(1)->id));
  EXPECT_EQ(c->param2, static_cast<int32_t>(Group(3)->id));
  EXPECT_STREQ(c->slot[0], "Baddog");
  EXPECT_STREQ(c->slot[1], "Red");
  EXPECT_EQ(c->present[4], 108);
  EXPECT_EQ(SlotInt(c->slot[4]), 90000);
  ApplyCheck(t, 2, Kind(CondTime).Set(103, -1, "90"));  // the kind first, its fields with the next apply
  EXPECT_EQ(t->conditions[1]->present[0], -1);
  ApplyCheck(t, 2, Kind(CondTime).Set(103, -1, "90"));
  // The Action page: a text to show.
  sel_.page = 2;
  sel_.tab = 3;
  NotebookPageValues action;
  action.Set(112, 2, "Display Text", ActDisplayText);
  ASSERT_EQ(EditorApplyNotebook(action, sel_, nullptr), 1);
  ASSERT_EQ(EditorApplyNotebook(action.Set(116, -1, "Break right!"), sel_, nullptr), 1);
  EXPECT_EQ(t->actions[0]->kind, ActDisplayText);
  EXPECT_STREQ(t->actions[0]->slot[0], "Break right!");

  Reload();
  ASSERT_EQ(TriggerMenus.count, 1);
  Trigger* again = TriggerMenus.rows[0].trigger;
  EXPECT_STREQ(again->name, "Bandits close");
  EXPECT_EQ(again->logic, 1);
  EXPECT_TRUE(again->flags & TriggerObjective);
  EXPECT_EQ(again->conditions[0]->kind, CondFlightCloseToFlight);
  EXPECT_EQ(ShownTriggerDistance(again->conditions[0], 4), 300);
  EXPECT_EQ(again->conditions[1]->kind, CondTime);
  EXPECT_FLOAT_EQ(SlotReal(again->conditions[1]->slot[0]), 90.0f);
  EXPECT_EQ(again->actions[0]->kind, ActDisplayText);
  EXPECT_STREQ(again->actions[0]->slot[0], "Break right!");
}

// The program's start-up wires the editor's trigger menus into the reader.
TEST_F(TriggerPagesTest, TheStartUpWiresTheMenusIntoTheReader) {
  MissionFileHooks = {};
  InstallProgramSlots();
  EXPECT_EQ(MissionFileHooks.refreshTriggerLists, &EditorRefreshTriggerLists);
  ASSERT_EQ(Read(Mission(".Trigger .Name Wired .EndString .Check .TIME 5 .EndCheck .EndTrigger\n")), 1);
  ASSERT_EQ(TriggerMenus.count, 1);
  EXPECT_STREQ(TriggerMenus.rows[0].trigger->name, "Wired");
}

}  // namespace
}  // namespace notebook_test
