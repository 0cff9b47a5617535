// The notebook's pages applied to the mission: each case sets the page's
// fields as the designer would and checks the objects' fields, and a
// mission written and read back keeps what was applied.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "ai/airfield/airbases.h"
#include "ai/brains/brains.h"
#include "ai/pilot/pilot_brain.h"
#include "core/world/armament.h"
#include "tests/editor/notebook_fixture.h"

namespace notebook_test {
namespace {

// Velocity units per mile per hour, so 350 mph comes to about 156.5. Velocity is stored as
// components in these units while the page speaks in mph, hence the factor in the speed checks.
constexpr float Mph = 0.44722718f;

// The two apply helpers build a fresh selection, hand it to EditorApplyNotebook and leave its
// message in note_. A case can then check three things: the returned 1 or 0, the note, and the
// fields of the objects themselves. note_ lives through a whole case, so it shows the latest
// apply.
class NotebookApplyTest : public NotebookFixture {
 protected:
  // Every airbase out of reach, or one of them near (5000, 7000).
  static void Airbases(bool one) {
    // An x of 4.0e6 lies far beyond the world's clamp of 236236, so whatever the table held
    // before, entry 4 is the one base near the flight when `one` is set.
    for (AirbaseRecord& r : AirbaseTable) {
      r.x = 4.0e6f;
      r.z = 0;
      r.objectId = 0;
    }
    if (one) {
      AirbaseTable[4].x = 5000.0f;
      AirbaseTable[4].z = 7000.0f;
    }
    // A slot still taken from an earlier flight would push the next one further along the row, and
    // the ground case expects the first slot.
    ClearAirbaseParking();
  }
  // Side 1 selects the Allied entry and any other value the Axis one. The page number keeps its
  // default, which is the flight page.
  int ApplyFlight(GroupEntity* flight, const NotebookPageValues& page) {
    NotebookSelection s;
    s.kind = flight->side == 1 ? NotebookAlliedFlight : NotebookAxisFlight;
    s.object = flight;
    return EditorApplyNotebook(page, s, &note_);
  }
  // The selected object is still the flight; itemIndex picks the plane, counted from 0. In a
  // flight tagged 1, index 1 is the aircraft tagged 3. The kind is fixed to Allied, so pass Allied
  // flights here.
  int ApplyPlane(GroupEntity* flight, int index, const NotebookPageValues& page) {
    NotebookSelection s;
    s.kind = NotebookAlliedFlight;
    s.page = 1;
    s.itemIndex = index;
    s.object = flight;
    return EditorApplyNotebook(page, s, &note_);
  }
  EditorChangeNote note_{};
};

TEST_F(NotebookApplyTest, HumanFlightCannotBecomeBombers) {
  ASSERT_EQ(Read(Mission(Flight(1, "Allied", "P51", 2, "", ".Nation American"))), 1);
  GroupEntity* flight = Group(1);
  // One human in the first plane is enough to refuse the new type for the whole flight, so the
  // wing at tag 3 has to keep its P51 as well.
  ASSERT_NE(SetPlayerPlane(flight, 0), nullptr);
  EntityType* p51 = Aircraft(2)->type;
  EXPECT_EQ(ApplyFlight(flight, NotebookPageValues().Set(4, 2, "B-17E")), 0);
  EXPECT_EQ(Aircraft(2)->type, p51);
  EXPECT_EQ(Aircraft(3)->type, p51);
  EXPECT_EQ(note_.message, EditorNoChange);
  // No such aircraft: refused as well.
  EXPECT_EQ(ApplyFlight(flight, NotebookPageValues().Set(4, 0, "Sopwith")), 0);
  // Without a human aboard the whole flight changes type and load-out.
  Aircraft(2)->flags &= ~(EntityFlagPlayer | EntityFlagPlayerToo);
  EXPECT_EQ(ApplyFlight(flight, NotebookPageValues().Set(4, 2, "B-17E")), 1);
  // The name shown in the page and the type's own name differ: "B-17E" leads to the type called
  // "B17".
  EXPECT_STREQ(Aircraft(2)->type->name, "B17");
  EXPECT_STREQ(Aircraft(3)->type->name, "B17");
  EXPECT_EQ(note_.message, EditorGroupChanged);
  EXPECT_EQ(note_.object, flight);
}

TEST_F(NotebookApplyTest, GroundParksAtAFriendlyAirbaseOrHoversAtFiftyMetres) {
  Airbases(true);
  // The flight starts airborne, 200 east and 100 north of the base at (5000, 7000), so the
  // positions checked below can only come from parking it.
  ASSERT_EQ(Read(Mission(Flight(1, "Allied", "P51", 1, "", ".Nation American .PositionX 5200 .PositionY 600 .PositionZ 7100 .Speed 100"))), 1);
  GroupEntity* flight = Group(1);
  NotebookPageValues page;
  // Ground is set together with a speed and both coordinates to show that it wins over them. Taken
  // literally, the page would put the flight at (100, 200) doing 350 mph.
  page.Set(21, 8, "Ground").Set(23, 0, "350 mph").Set(20, -1, "100").Set(19, -1, "200");
  ASSERT_EQ(ApplyFlight(flight, page), 1);
  EXPECT_EQ(flight->reservedAirbase, 4);
  EXPECT_FLOAT_EQ(flight->position[0], 5000.0f);  // Meter X ignored
  EXPECT_FLOAT_EQ(flight->position[2], 7000.0f - 600.0f);  // first fighter slot of the row
  EXPECT_FLOAT_EQ(flight->velocity[0], 0.0f);
  EXPECT_FLOAT_EQ(flight->velocity[2], 0.0f);  // the speed is skipped too

  Airbases(false);
  // Entry 4 is still reserved from the first half. Resetting it by hand means that the -1 checked
  // below shows no new base was reserved.
  flight->reservedAirbase = -1;
  ASSERT_EQ(ApplyFlight(flight, NotebookPageValues().Set(21, 8, "Ground")), 1);
  EXPECT_EQ(flight->reservedAirbase, -1);
  EXPECT_FLOAT_EQ(flight->position[1], 50.0f);
}

TEST_F(NotebookApplyTest, SpeedHeadingAndCoordinates) {
  ASSERT_EQ(Read(Mission(Flight(1, "Allied", "P51", 1, "", ".Nation American .PositionX 10 .PositionY 3000 .PositionZ 10"))), 1);
  GroupEntity* flight = Group(1);
  // Speed is split into sin(yaw) along x and cos(yaw) along z. At a quarter turn all of it falls
  // on velocity[0] and velocity[2] is zero but for rounding, hence the tolerance.
  flight->yaw = 3.14159265f / 2;  // east
  // A flight in the air is not brought to a standstill: 0 mph ends up as 170 mph, about 76
  // velocity units.
  ASSERT_EQ(ApplyFlight(flight, NotebookPageValues().Set(23, 5, "0 mph")), 1);
  EXPECT_NEAR(flight->velocity[0], 170 * Mph, 1e-3);
  EXPECT_NEAR(flight->velocity[2], 0.0f, 1e-3);
  ASSERT_EQ(ApplyFlight(flight, NotebookPageValues().Set(23, 0, "350 mph")), 1);
  EXPECT_NEAR(flight->velocity[0], 350 * Mph, 1e-3);

  // The rows run in order on the same flight, so "unchanged" means the value left by the row
  // before. In the last row x becomes 1234.5 while the empty z text keeps 152152, although
  // IsNumericText accepts an empty text.
  struct Case {
    const char* x;
    const char* z;
    float wantX, wantZ;
  } cases[] = {
      {"300000", "200000", 236236, 152152},  // clamped to the world
      {"-5", "12a", 236236, 152152},         // not numbers: unchanged
      {"1234.5", "", 1234.5f, 152152},
  };
  for (const Case& c : cases) {
    // Field 20 is x and field 19 is z. Text that is not a number does not fail the apply: it still
    // returns 1 and leaves that coordinate alone.
    ASSERT_EQ(ApplyFlight(flight, NotebookPageValues().Set(20, -1, c.x).Set(19, -1, c.z)), 1);
    EXPECT_FLOAT_EQ(flight->position[0], c.wantX) << c.x;
    EXPECT_FLOAT_EQ(flight->position[2], c.wantZ) << c.z;
  }
  EXPECT_FLOAT_EQ(flight->position[1], 3000.0f);  // the height went relative and back
}

TEST_F(NotebookApplyTest, NamesNationalityAndWaySet) {
  ASSERT_EQ(Read(Mission(".Waypoint .Set 1 .ID 1 .EndWaypoint\n.Waypoint .Set 2 .ID 1 .EndWaypoint\n" +
                         Flight(1, "Allied", "P51", 2, ".PlaneWayPoints 1", ".Nation American"))),
            1);
  GroupEntity* flight = Group(1);
  NotebookPageValues page;
  // The last argument of Set is the value behind the row. "Set 2" stands in row 2, below "None",
  // but carries the zero-based set 1, and that is what both planes receive.
  page.Set(2, 1, "Baddog").Set(3, 1, "Red").Set(8, 1, "British").Set(25, 2, "Set 2", 1);
  ASSERT_EQ(ApplyFlight(flight, page), 1);
  char name[64];
  GetAggregateDisplayName(name, sizeof name, flight);
  EXPECT_STREQ(name, "Baddog Red");
  EXPECT_STREQ(GroupNationText(flight), "British");
  EXPECT_EQ(Aircraft(2)->waypointSet, 1);
  EXPECT_EQ(Aircraft(3)->waypointSet, 1);
  // "None" moves only the first plane off its route.
  ASSERT_EQ(ApplyFlight(flight, NotebookPageValues().Set(25, 0, "None", 48)), 1);
  // The row's value 48 does not go into the plane as a set number of its own choosing; the check
  // is against DefaultWaypointSet, the state of a plane without a route.
  EXPECT_EQ(Aircraft(2)->waypointSet, DefaultWaypointSet);
  EXPECT_EQ(Aircraft(3)->waypointSet, 1);
}

TEST_F(NotebookApplyTest, PlanePageWritesCallsignFuelPilotRatingAndLoadout) {
  ASSERT_EQ(Read(Mission(Flight(1, "Allied", "P51", 2, "", ".Nation American"))), 1);
  GroupEntity* flight = Group(1);
  ASSERT_NE(SetPlayerPlane(flight, 0), nullptr);
  NotebookPageValues page;
  // Field ids are only unique within a page: 8 is the nationality on the flight page and the fuel
  // here. The load-out's text is a dummy, because the value 3 behind it is what counts.
  page.Set(16, -1, "Red  Leader").Set(8, 2, "1/2").Set(18, 1, "Veteran").Set(17, 0, "Human").Set(24, 0, "x", 3);
  ASSERT_EQ(ApplyPlane(flight, 1, page), 1);
  AircraftEntity* wing = Aircraft(3);
  // Two spaces give two underscores: they are replaced one by one, not merged. Both callsigns get
  // the same text.
  EXPECT_STREQ(wing->callSign, "Red__Leader");
  EXPECT_STREQ(wing->mpCallSign, "Red__Leader");
  EXPECT_FLOAT_EQ(wing->fuelFactor, 0.5f);
  auto* pilot = dynamic_cast<PilotBrain*>(wing->controller);
  // The brain must still be a PilotBrain after the human has moved in; this stops the case before
  // a null pointer is read. Veteran stands for skill 50.
  ASSERT_NE(pilot, nullptr);
  EXPECT_EQ(pilot->skill, 50);
  // The human moves to this plane.
  EXPECT_EQ(PlayerEntity, wing);
  EXPECT_TRUE(wing->flags & EntityFlagPlayerToo);
  // Both flags have to leave the old plane, or the flight would have two planes marked as the
  // player's.
  EXPECT_FALSE(Aircraft(2)->flags & (EntityFlagPlayer | EntityFlagPlayerToo));
  ASSERT_NE(wing->armament, nullptr);
  EXPECT_EQ(wing->armament->owner, wing);

  // A long callsign keeps 28 characters.
  ASSERT_EQ(ApplyPlane(flight, 1, NotebookPageValues().Set(16, -1, std::string(40, 'c').c_str())), 1);
  EXPECT_EQ(std::strlen(wing->callSign), 28u);
  // A plane the flight does not have.
  EXPECT_EQ(ApplyPlane(flight, 2, page), 0);
}

TEST_F(NotebookApplyTest, GameTypeGatesTheApply) {
  ASSERT_EQ(Read(Mission(Flight(1, "Allied", "P51", 1, "", ".Nation American"))), 1);
  GroupEntity* flight = Group(1);
  // The fixture sets game type 3, where both pages apply. Types 1 and 2 refuse the plane page, and
  // type 4 takes it but refuses the flight page. TearDown restores the type.
  for (int32_t type : {1, 2}) {
    GameType = type;
    EXPECT_EQ(ApplyPlane(flight, 0, NotebookPageValues().Set(16, -1, "Blue")), 0);
  }
  EXPECT_STRNE(Aircraft(2)->callSign, "Blue");
  GameType = 4;
  EXPECT_EQ(ApplyFlight(flight, NotebookPageValues().Set(23, 0, "350 mph")), 0);  // only the plane page
  EXPECT_FLOAT_EQ(flight->velocity[0], 0.0f);
  EXPECT_EQ(ApplyPlane(flight, 0, NotebookPageValues().Set(8, 1, "3/4")), 1);
}

TEST_F(NotebookApplyTest, DivisionPage) {
  ASSERT_EQ(Read(Mission(".Aggregate label Division .TagIdentifier 1 .Side = Allied\n"
                         ".Info .Name 2nd Armd Div .EndName .Stance 1 .EndInfo\n.EndAggregate\n")),
            1);
  GroupEntity* division = Group(1);
  NotebookSelection s;
  s.kind = NotebookAlliedDivision;
  s.object = division;
  EditorChangeNote note{};
  NotebookPageValues page;
  // "x9" is no number, so it must not stop the other fields of the page from being applied.
  page.Set(57, 4, "29th Armd Bde (B)").Set(64, 1, "British").Set(66, -1, "5000").Set(65, -1, "x9")
      .Set(67, 1, "Hold").Set(71, 5, "SW");
  ASSERT_EQ(EditorApplyNotebook(page, s, &note), 1);
  // groupInfo is read as a DivisionInfo, which holds only for a group of the division subtype.
  auto* info = reinterpret_cast<DivisionInfo*>(division->groupInfo);
  EXPECT_EQ(info->nameIndex, 4);
  char name[64];
  GetAggregateDisplayName(name, sizeof name, division);
  EXPECT_STREQ(name, "29th Armd Bde (B)");
  EXPECT_STREQ(GroupNationText(division), "British");
  EXPECT_FLOAT_EQ(division->position[0], 5000.0f);
  // Stance is the row plus one: Hold in row 1 gives 2, and Advance in row 0 gives 1 further down.
  EXPECT_EQ(info->stance, 2);
  // A heading row is a step of 45 degrees, so row 5, SW, is 225 degrees or about 3.927 radians.
  EXPECT_NEAR(division->yaw, 5 * 3.14159f / 4, 1e-5);
  EXPECT_EQ(note.message, EditorGroupChanged);
  ASSERT_EQ(EditorApplyNotebook(NotebookPageValues().Set(67, 0, "Advance"), s, &note), 1);
  EXPECT_EQ(info->stance, 1);

  // Kept through the mission file.
  Reload();
  // Reload clears the world, so `division` and `info` must not be used after it. The group is
  // found again by subtype because its tag is not kept.
  GroupEntity* again = NthGroup(GroupDivision);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(reinterpret_cast<DivisionInfo*>(again->groupInfo)->nameIndex, 4);
  EXPECT_EQ(reinterpret_cast<DivisionInfo*>(again->groupInfo)->stance, 1);
  EXPECT_STREQ(GroupNationText(again), "British");
}

TEST_F(NotebookApplyTest, UnitPageStanceAndTheFixedWorld) {
  ASSERT_EQ(Read(Mission(Entity("KINGTIGER", 1, ".Side = Axis"))), 1);
  SimEntity* tank = ByTag(1);
  ASSERT_NE(tank, nullptr);
  NotebookSelection s;
  s.kind = NotebookUnit;
  s.object = tank;
  EditorChangeNote note{};
  ASSERT_EQ(EditorApplyNotebook(NotebookPageValues().Set(149, 5, "SW").Set(150, 0, "Advance").Set(146, -1, "12a"), s, &note), 1);
  const float yaw = 5 * 3.14159f / 4;
  // Advance gives a unit a speed of 2 along its new heading. At 225 degrees both components are
  // about -1.414.
  EXPECT_NEAR(tank->velocity[0], 2 * std::sin(yaw), 1e-4);
  EXPECT_NEAR(tank->velocity[2], 2 * std::cos(yaw), 1e-4);
  EXPECT_FLOAT_EQ(tank->position[0], 0.0f);  // "12a" is not a number
  EXPECT_EQ(note.message, EditorUnitChanged);
  // Objects of the fixed world take nothing.
  tank->flags |= EntityFlagKeep;
  // The note still says EditorUnitChanged from the first apply, so it is cleared before the
  // refused one.
  note = {};
  EditorApplyNotebook(NotebookPageValues().Set(150, 1, "Hold"), s, &note);
  EXPECT_NEAR(tank->velocity[0], 2 * std::sin(yaw), 1e-4);
  EXPECT_EQ(note.message, EditorNoChange);
}

TEST_F(NotebookApplyTest, WaypointPages) {
  ASSERT_EQ(Read(Mission(".Waypoint .Set 1 .ID 1 .EndWaypoint\n")), 1);
  // Sets and points count from 0 here and from 1 in the mission file: .Set 1 .ID 1 is
  // FlightPoint(0, 0). A waypoint is selected through `point`, not `object`.
  FlightWaypoint* p = FlightPoint(0, 0);
  NotebookSelection s;
  s.kind = NotebookWaypoint;
  s.point = p;
  EditorChangeNote note{};
  ASSERT_EQ(EditorApplyNotebook(NotebookPageValues().Set(25, -1, "300000").Set(32, -1, "-5").Set(35, -1, "Turn north"), s, &note), 1);
  EXPECT_FLOAT_EQ(p->x, 236236.0f);
  EXPECT_FLOAT_EQ(p->z, 100.0f);
  EXPECT_STREQ(p->notes, "Turn north");
  EXPECT_EQ(note.message, EditorWaypointChanged);
  // A new target type resets the target and ends the apply there.
  s.page = 1;
  // A nonzero target makes the reset to 0 visible. The speed set in the same page must not arrive,
  // since it comes after the type.
  p->target = 7;
  ASSERT_EQ(EditorApplyNotebook(NotebookPageValues().Set(36, 1, "Flight").Set(41, 0, "350 mph"), s, &note), 1);
  EXPECT_EQ(p->type, 1);
  EXPECT_EQ(p->action, 11);
  EXPECT_EQ(p->target, 0);
  EXPECT_NE(p->targetSpeed, 350.0f);
  // The Action page: CAP at 5,000 feet with its radius and time.
  s.page = 2;
  ASSERT_EQ(EditorApplyNotebook(NotebookPageValues().Set(49, 1, "CAP", 1).Set(52, 3, "5,000").Set(53, -1, "12").Set(56, -1, "20"), s, &note), 1);
  EXPECT_EQ(p->action, 1);
  // Feet become metres by 3.275, so 5,000 feet is stored as about 1526.7.
  EXPECT_NEAR(p->altitude, 5000 / 3.275f, 1e-2);
  EXPECT_FLOAT_EQ(p->radius, 12.0f);
  EXPECT_FLOAT_EQ(p->time, 20.0f);
}

TEST_F(NotebookApplyTest, AppliedFlightSurvivesTheMissionFile) {
  ASSERT_EQ(Read(Mission(Flight(1, "Allied", "P51", 2, "", ".Nation American .PositionY 3000"))), 1);
  GroupEntity* flight = Group(1);
  ASSERT_EQ(ApplyFlight(flight, NotebookPageValues().Set(2, 1, "Baddog").Set(3, 1, "Red").Set(8, 1, "British")), 1);
  ASSERT_EQ(ApplyPlane(flight, 1, NotebookPageValues().Set(16, -1, "Red  Two").Set(8, 1, "3/4")), 1);
  Reload();
  GroupEntity* again = NthGroup(GroupFlight);
  ASSERT_NE(again, nullptr);
  char name[64];
  GetAggregateDisplayName(name, sizeof name, again);
  EXPECT_STREQ(name, "Baddog Red");
  EXPECT_STREQ(GroupNationText(again), "British");
  ASSERT_EQ(again->memberCount, 2);
  // The members keep their order through the file, so the wing is still member 1.
  auto* wing = static_cast<AircraftEntity*>(again->members[1]);
  EXPECT_STREQ(wing->callSign, "Red__Two");
  EXPECT_FLOAT_EQ(wing->fuelFactor, 0.75f);
}

// Every page is found by its own id: the trigger Info and Action pages too.
TEST(NotebookHelpers, EveryPageHasAnIdOfItsOwn) {
  std::set<int32_t> ids;
  int pages = 0;
  // Seven kinds with three page numbers make 21 combinations; those without a page return nullptr
  // and are skipped. Ids are distinct exactly when the set ends up as large as the count.
  for (int32_t kind = 1; kind <= 7; ++kind)
    for (int32_t page = 0; page < 3; ++page)
      if (const NotebookPageSpec* p = NotebookPageOf(kind, page)) {
        ++pages;
        // The two flight entries share the plane page's fields, not its id.
        ids.insert(p->pageId);
      }
  EXPECT_EQ(pages, 13);
  EXPECT_EQ(ids.size(), 13u);
  EXPECT_NE(NotebookPageOf(NotebookTrigger, 0)->pageId, NotebookPageOf(NotebookTrigger, 2)->pageId);
  EXPECT_EQ(NotebookPageOf(NotebookAlliedDivision, 1), nullptr);
}

TEST(NotebookHelpers, NumericTextAndHeadingSectors) {
  EXPECT_TRUE(IsNumericText(""));
  EXPECT_TRUE(IsNumericText("12.5"));
  EXPECT_FALSE(IsNumericText("-5"));
  EXPECT_FALSE(IsNumericText("12a"));
  EXPECT_EQ(HeadingSector(0.0f), 0);
  EXPECT_EQ(HeadingSector(3.14159f), 4);
  // Sectors are 45 degrees wide and centred on their heading, so the first border lies at pi/8,
  // about 0.3927, between the 0.39 and 0.40 below. A negative yaw wraps: -0.5 is about 5.78, which
  // falls in sector 7.
  EXPECT_EQ(HeadingSector(-0.5f), 7);
  EXPECT_EQ(HeadingSector(0.39f), 0);
  EXPECT_EQ(HeadingSector(0.40f), 1);
  EXPECT_EQ(NearestOption(AltitudeOptions, AltitudeOptionCount, 7500), 2);  // a tie keeps the earlier
}

}  // namespace
}  // namespace notebook_test
