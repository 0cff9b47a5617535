// The editor's whole-mission operations: the world clear before a mission
// is read, the packing of way sets, the hidden flag and the briefing text.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/airfield/airbases.h"
#include "core/base/timer.h"
#include "core/input/input_update.h"
#include "missions/triggers/trigger_actions.h"
#include "scene/views/views.h"
#include "editor/notebook_least.h"
#include "tests/editor/notebook_fixture.h"

namespace notebook_test {
namespace {

class MissionOpsTest : public NotebookFixture {};

TEST_F(MissionOpsTest, ClearMissionWorldKeepsOnlyTheFixedWorld) {
  const int fixed = CountEntities();
  ASSERT_EQ(Read(Mission(".TimeNDate .Hour 14 .Minute 37 .Visibility 3\n" +
                         Flight(1, "Allied", "P51", 2, "", ".SquadNameIndex 2 .FlightNameIndex 1") +
                         Entity("KINGTIGER", 10, "") + ".Waypoint .Set 1 .ID 1 .EndWaypoint\n"
                         ".WaypointVeh .Set 1 .ID 1 .PosX 1 .PosZ 1 .EndWaypoint\n"
                         ".Trigger .Name a .EndString .Check .TIME 5 .EndCheck .EndTrigger\n")),
            1);
  PlayerEntity = Aircraft(2);
  MissionHasPlayer = 1;
  ReserveFlightName(Group(1), 2, 1);
  ASSERT_EQ(FlightNameTaken(1, 9), 1);
  ASSERT_NE(FlightPoint(0, 0), nullptr);
  ASSERT_NE(Triggers->triggers, nullptr);
  // One object of the fixed world besides what the session brought.
  SimEntity* bridge = CreateMissionEntity(MakeMemberTemplate("KINGTIGER", 1));
  ASSERT_NE(bridge, nullptr);
  bridge->flags |= EntityFlagKeep;
  ASSERT_EQ(RegisterEntity(bridge, 0, 0), 1);
  AirbaseParkingLoad[3] = 8;
  MissionClock.minutes = 33;
  GameTime = 99;
  // The views, the cinema, the labels and the chat of the last flight.
  ViewSubject = Aircraft(2);
  TriggerCinema.skipCount = 2;
  TriggerCinema.fading = 1;
  LabelsOn = 1;
  ChatEntry.recipient = 3;
  MissionHeader.forceUnlimitedGuns = 1;
  PickFromMapState = {1, 6, 1, 1, 97};

  ClearMissionWorld();

  EXPECT_EQ(CountEntities(), fixed + 1);  // the kept object is all that stays of the mission
  EXPECT_EQ(FindEntity(bridge->id), bridge);
  EXPECT_EQ(ByTag(1), nullptr);
  EXPECT_EQ(ByTag(10), nullptr);
  EXPECT_EQ(FlightPoint(0, 0), nullptr);
  EXPECT_EQ(VehiclePoint(0, 0), nullptr);
  EXPECT_EQ(Triggers->triggers, nullptr);
  EXPECT_EQ(TriggerMenus.count, 0);
  EXPECT_EQ(FlightNameTaken(1, 9), 0);
  EXPECT_EQ(PlayerEntity, nullptr);
  EXPECT_EQ(MissionHasPlayer, 0);
  EXPECT_EQ(MissionSettings.startHour, 12);
  EXPECT_EQ(MissionSettings.startMinute, 0);
  EXPECT_EQ(MissionClock.hours, 12);
  EXPECT_EQ(MissionClock.minutes, 0);
  EXPECT_EQ(GameTime, 0.0f);
  EXPECT_EQ(MissionHeader.visibility, 1);
  EXPECT_EQ(AirbaseParkingLoad[3], 0);
  EXPECT_EQ(ViewSubject, nullptr);
  EXPECT_EQ(TriggerCinema.skipCount, 0);
  EXPECT_EQ(TriggerCinema.fading, 0);
  EXPECT_EQ(LabelsOn, 0);
  EXPECT_EQ(ChatEntry.recipient, ChatToAll);
  EXPECT_EQ(MissionHeader.forceUnlimitedGuns, 0);
  EXPECT_EQ(PickFromMapState.active, 0);
}

// Three way sets, the second emptied: the third moves into the second and
// its planes follow; planes of the emptied set and planes on no set get 48.
TEST_F(MissionOpsTest, CompactWaySetsPacksSetsAfterAHoleAndKeepsTheirPlanes) {
  ASSERT_EQ(Read(Mission(".Waypoint .Set 1 .ID 1 .EndWaypoint\n.Waypoint .Set 2 .ID 1 .EndWaypoint\n"
                         ".Waypoint .Set 3 .ID 1 .EndWaypoint\n.Waypoint .Set 3 .ID 2 .EndWaypoint\n"
                         ".Waypoint .Set 5 .ID 1 .EndWaypoint\n" +
                         Flight(1, "Allied", "P51", 1, ".PlaneWayPoints 1") +
                         Flight(3, "Allied", "P51", 1, ".PlaneWayPoints 2") +
                         Flight(5, "Allied", "P51", 1, ".PlaneWayPoints 3") +
                         Flight(7, "Allied", "P51", 1, ".PlaneWayPoints 5") +
                         Flight(9, "Allied", "P51", 1, "") )),
            1);
  ASSERT_EQ(Aircraft(6)->waypointSet, 2);
  FlightWaypoint* third0 = FlightPoint(2, 0);
  FlightWaypoint* third1 = FlightPoint(2, 1);
  FlightWaypoint* fifth = FlightPoint(4, 0);
  StoreFlightWaypoint(1, 0, nullptr);  // the second set deleted

  CompactWaySets();

  EXPECT_NE(FlightPoint(0, 0), nullptr);
  EXPECT_EQ(FlightPoint(1, 0), third0);
  EXPECT_EQ(FlightPoint(1, 1), third1);
  EXPECT_EQ(third1->set, 1);
  EXPECT_EQ(FlightPoint(2, 0), fifth);  // the set after the second hole too
  EXPECT_EQ(FlightPoint(2, 1), nullptr);
  EXPECT_EQ(FlightPoint(4, 0), nullptr);
  EXPECT_EQ(Aircraft(2)->waypointSet, 0);
  EXPECT_EQ(Aircraft(4)->waypointSet, DefaultWaypointSet);  // its set is gone
  EXPECT_EQ(Aircraft(6)->waypointSet, 1);
  EXPECT_EQ(Aircraft(8)->waypointSet, 2);
  EXPECT_EQ(Aircraft(10)->waypointSet, DefaultWaypointSet);
}

TEST_F(MissionOpsTest, HiddenFlagFlipsForObjectsAndPointsOnly) {
  ASSERT_EQ(Read(Mission(Flight(1, "Allied", "P51", 1, "", ".Nation American") + ".Waypoint .Set 1 .ID 1 .EndWaypoint\n")), 1);
  EXPECT_EQ(EditorToggleHidden(NotebookAlliedFlight, Group(1), nullptr), 1);
  EXPECT_EQ(Group(1)->iconHidden, 1);
  EXPECT_EQ(EditorToggleHidden(NotebookAlliedFlight, Group(1), nullptr), 0);
  EXPECT_EQ(EditorToggleHidden(NotebookWaypoint, nullptr, FlightPoint(0, 0)), 1);
  EXPECT_EQ(FlightPoint(0, 0)->iconHidden, 1);
  EXPECT_EQ(EditorToggleHidden(NotebookTrigger, Group(1), FlightPoint(0, 0)), -1);
  // The flag is what the mission file keeps.
  ASSERT_EQ(EditorToggleHidden(NotebookAlliedFlight, Group(1), nullptr), 1);
  Reload();
  ASSERT_NE(NthGroup(GroupFlight), nullptr);
  EXPECT_EQ(NthGroup(GroupFlight)->iconHidden, 1);
  EXPECT_EQ(FlightPoint(0, 0)->iconHidden, 1);
}

TEST_F(MissionOpsTest, BriefingTextIsStoredWithABlankForEmpty) {
  StoreBriefingText("");
  EXPECT_STREQ(MissionSummary, " ");
  std::string longText(9000, 'x');
  StoreBriefingText(longText.c_str());
  EXPECT_EQ(std::strlen(MissionSummary), sizeof MissionSummary - 1);
  StoreBriefingText("Strike the bridge at dawn.");
  EXPECT_STREQ(MissionSummary, "Strike the bridge at dawn.");
}

}  // namespace
}  // namespace notebook_test
