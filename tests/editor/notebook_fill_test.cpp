// What the notebook's pages show of the selection.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/brains/brains.h"
#include "editor/notebook_fill.h"
#include "tests/editor/notebook_fixture.h"

namespace notebook_test {
namespace {

// The cases set up objects, fill a page from them and look fields up by id. The helpers answer
// with a marker when a field is absent, so a missing field fails a check instead of crashing it.
class NotebookFillTest : public NotebookFixture {
 protected:
  // The marker differs from an empty text, which a present field may well show, as the division's
  // health does below.
  static std::string Shown(const NotebookPageValues& v, int32_t id) {
    const NotebookFieldValue* f = v.Find(id);
    return f ? f->text : "<no field>";
  }
  // -99 means that the page has no such field; -1 is a real answer, a field with no row selected.
  static int Row(const NotebookPageValues& v, int32_t id) {
    const NotebookFieldValue* f = v.Find(id);
    return f ? f->selection : -99;
  }
};

TEST_F(NotebookFillTest, FlightPageShowsNamesNationalityHeightSpeedAndWaySet) {
  ASSERT_EQ(Read(Mission(".Waypoint .Set 1 .ID 1 .Posx 1000 .Posy 3000 .Posz 5000 .EndWaypoint\n"
                         ".Waypoint .Set 3 .ID 1 .Posx 9000 .Posy 3000 .Posz 1000 .EndWaypoint\n" +
                         Flight(1, "Allied", "SPITFIRE", 1, ".PlaneWayPoints 3",
                                ".Nation British .SquadNameIndex 1 .FlightNameIndex 1 .PositionX 1000 "
                                ".PositionY 1900 .PositionZ 1000") +
                         Flight(3, "Allied", "P51", 1, "", ".Nation American"))),
            1);
  GroupEntity* spit = Group(1);
  // The speed is written straight into the velocity, 240 mph along x, a value that is not among
  // the choices and has to be matched to the nearest one.
  spit->velocity[0] = 240 * 0.44722718f;
  NotebookPageValues v = FillFlightPage(spit);
  EXPECT_EQ(Shown(v, 1), "Allied");
  EXPECT_EQ(Shown(v, 2), "Baddog");
  EXPECT_EQ(Shown(v, 3), "Red");
  EXPECT_EQ(Shown(v, 4), "Spitfire IX");
  EXPECT_EQ(Shown(v, 8), "British");
  EXPECT_EQ(Shown(v, 20), "1000");
  EXPECT_EQ(Shown(v, 21), "5,000");    // 6222 ft is nearest to 5,000
  EXPECT_EQ(Shown(v, 23), "250 mph");  // 240 mph
  EXPECT_EQ(Shown(v, 22), "E");        // towards its first waypoint
  EXPECT_EQ(Shown(v, 25), "Set 2");    // the second set that has points
  // The row is one more than the set's place among the filled sets, because row 0 is "None".
  EXPECT_EQ(Row(v, 25), 2);

  NotebookPageValues p51 = FillFlightPage(Group(3));
  EXPECT_EQ(Shown(p51, 8), "American");
  EXPECT_EQ(Shown(p51, 25), "None");  // on no way set
  NotebookChoiceList sets;
  WaySetChoices(&sets);
  // "None" and the two sets that have points; the empty set 2 of the file gets no row.
  ASSERT_EQ(sets.count, 3);
  EXPECT_STREQ(sets.choices[2].text, "Set 2");
  EXPECT_EQ(sets.choices[0].value, 48);
}

TEST_F(NotebookFillTest, PlanePageShowsPilotRatingFuelAndLoadout) {
  ASSERT_EQ(Read(Mission(Flight(1, "Allied", "P51", 2, ".FuelPercent 70 .CallSign Red1", ".Nation American"))), 1);
  ASSERT_NE(SetPlayerPlane(Group(1), 0), nullptr);
  NotebookChoiceList loads;
  LoadoutChoices(Aircraft(2)->Subtype(), &loads);
  ASSERT_GT(loads.count, 1);
  // The load-out is taken from the list itself, so the case depends on there being a second row
  // and not on its name.
  GiveMissionArmament(Aircraft(2), loads.choices[1].value);
  NotebookPageValues lead = FillPlanePage(Group(1), 0);
  EXPECT_EQ(Shown(lead, 17), "Human");
  // 70 percent is shown as the nearest step, 3/4.
  EXPECT_EQ(Shown(lead, 8), "3/4");
  EXPECT_EQ(Shown(lead, 16), "Red1");
  EXPECT_EQ(Shown(lead, 18), "Veteran");  // a new pilot's skill 50
  EXPECT_EQ(Row(lead, 24), 1);
  EXPECT_EQ(Shown(lead, 24), loads.choices[1].text);
  NotebookPageValues wing = FillPlanePage(Group(1), 1);
  EXPECT_EQ(Shown(wing, 17), "AI");
  // Without armament no load-out is shown, the pilot still is.
  DropMissionArmament(Aircraft(3));
  wing = FillPlanePage(Group(1), 1);
  EXPECT_EQ(Row(wing, 24), -1);
  EXPECT_EQ(Shown(wing, 17), "AI");
  EXPECT_EQ(FillPlanePage(Group(1), 2).count, 0);  // no third plane
}

TEST_F(NotebookFillTest, DivisionAndUnitPages) {
  ASSERT_EQ(Read(Mission(".Aggregate label Division .TagIdentifier 1 .Side = Allied\n"
                         ".Info .Name 29th Armd Bde (B) .EndName .Stance 2 .EndInfo\n.EndAggregate\n" +
                         Entity("KINGTIGER", 5, ".Side = Axis"))),
            1);
  auto* info = reinterpret_cast<DivisionInfo*>(Group(1)->groupInfo);
  // The cases below overwrite nameIndex, so the index found by the reader is kept for them and put
  // back afterwards.
  const int32_t named = info->nameIndex;
  // The file gives no nation, so "British" has to follow from the division's name.
  EXPECT_EQ(Shown(FillDivisionPage(Group(1)), 64), "British");
  // A division with a template shows its template's mean strength (every
  // class full: 100) and takes it as its health; one whose index names no
  // template shows its own health in tens.
  struct Case {
    int32_t nameIndex;
    float health;
    const char* shown;
    float after;
  } cases[] = {{named, 73, "100%", 100}, {named, 20, "100%", 100}, {40, 73, "", 73},  // 70% is not a choice
               {40, 95, "90%", 95}};
  // Tens are rounded down: 95 reads 90%, and 73 would read 70%, which the list lacks, so the text
  // stays empty.
  for (const Case& c : cases) {
    info->nameIndex = c.nameIndex;
    info->health = c.health;
    NotebookPageValues v = FillDivisionPage(Group(1));
    EXPECT_EQ(Shown(v, 69), c.shown) << c.nameIndex << " " << c.health;
    // Filling the page is not a pure read: with a template it writes the division's health,
    // turning 73 or 20 into 100.
    EXPECT_FLOAT_EQ(info->health, c.after) << c.nameIndex << " " << c.health;
    EXPECT_EQ(Shown(v, 67), "Hold");
  }
  info->nameIndex = named;
  SimEntity* tank = ByTag(5);
  tank->yaw = 5 * 3.14159f / 4;
  // Checked before the apply, so that the "Advance" seen later must come from it.
  EXPECT_EQ(Shown(FillUnitPage(tank), 150), "Hold");
  NotebookSelection s;
  s.kind = NotebookUnit;
  s.object = tank;
  // The change note is optional: a null pointer is accepted and the apply still returns 1.
  ASSERT_EQ(EditorApplyNotebook(NotebookPageValues().Set(150, 0, "Advance"), s, nullptr), 1);
  NotebookPageValues v = FillUnitPage(tank);
  EXPECT_EQ(Shown(v, 150), "Advance");
  EXPECT_EQ(Shown(v, 149), "SW");
  EXPECT_EQ(Shown(v, 148), "AXIS");
}

TEST_F(NotebookFillTest, WaypointPageTitleDistanceAndEta) {
  ASSERT_EQ(Read(Mission(".Waypoint .Set 1 .ID 1 .EndWaypoint\n"
                         ".Waypoint .Set 2 .ID 1 .Posx 0 .Posy 3000 .Posz 0 .TargetSpeed 250 .EndWaypoint\n"
                         ".Waypoint .Set 2 .ID 2 .Posx 8047 .Posy 3000 .Posz 0 .TargetSpeed 250 .EndWaypoint\n"
                         ".Waypoint .Set 2 .ID 3 .Posx 8047 .Posy 3000 .Posz 8047 .TargetSpeed 250 .EndWaypoint\n")),
            1);
  // Set and point are zero-based, while the title counts the set from 1 and letters the points:
  // (1, 0) is 2A and (1, 2) is 2C.
  NotebookPageValues first = FillWaypointPage(1, 0, 0);
  EXPECT_EQ(Shown(first, 24), "WayPoint 2A");
  EXPECT_EQ(Shown(first, 34), "NA");
  // The distance is the leg to the next point: 8047 m is 5.0 miles.
  EXPECT_EQ(Shown(first, 33), "5.0 mi");
  NotebookPageValues third = FillWaypointPage(1, 2, 0);
  EXPECT_EQ(Shown(third, 24), "WayPoint 2C");
  EXPECT_EQ(Shown(third, 33), "0.0 mi");  // the next slot is empty
  // The time adds up the legs flown so far, 8047 m twice. At about 111.8 m/s that takes 144
  // seconds, or 2.4 minutes, shown as 2.
  EXPECT_EQ(Shown(third, 34), "2 min");   // 16094 m at 250 mph
}

}  // namespace
}  // namespace notebook_test
