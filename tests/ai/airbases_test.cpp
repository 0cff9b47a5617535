/*
 * Checks the airbase table from loading to parking: reading records from a text file, finding rows
 * by name, testing whether a point lies on a runway area, picking the nearest row, and booking
 * parking load. AirbaseTable and AirbaseParkingLoad are shared globals, so the tests that depend
 * on distance first move all rows far away and then place the few they need. The loading tests set
 * AirbaseFile, call LoadAirbases, and compare its result with the table, the group entities and
 * the recorded Messages. The parking tests add flights of one aircraft, whose type name separates
 * fighters from bombers.
 */
#include "ai/airfield/airbases.h"

#include <cstring>
#include <deque>

#include "tests/ai/world_fixture.h"

using namespace world_test;

namespace {

class AirbasesTest : public WorldTest {};

// NextGroup takes no argument, so the place in the walk is kept outside this loop; code added to
// the body must not start another group walk.
std::vector<GroupEntity*> AirbaseEntities() {
  std::vector<GroupEntity*> out;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup())
    if (e->Subtype() == 0x6003) out.push_back(static_cast<GroupEntity*>(e));
  return out;
}

// The cast checks nothing, so pass only groups of the airbase subtype. A negative index marks an
// airbase whose name matched no table row.
int InfoIndex(const GroupEntity* g) { return reinterpret_cast<const AirbaseInfo*>(g->groupInfo)->airbaseIndex; }

bool MessageHas(const char* text) {
  for (const std::string& m : Messages)
    if (m.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(AirbasesTest, TheFileGivesTheTablePositionsAndTheEntities) {
  // Plants a load left over from before, so that the zero checked at the end proves that loading
  // cleared it.
  AirbaseParkingLoad[4] = 16;
  // The result counts entities, not filled rows: rows 0, 2 and 3 are filled, and the fourth entity
  // is the one with the unknown name.
  EXPECT_EQ(LoadAirbases(), 4);

  const AirbaseRecord& florennes = AirbaseTable[0];
  EXPECT_FLOAT_EQ(florennes.x, 86086.0f);
  EXPECT_FLOAT_EQ(florennes.y, 40.0f);  // the ground under it
  EXPECT_FLOAT_EQ(florennes.z, 66066.5f);
  EXPECT_FLOAT_EQ(AirbaseTable[2].x, 1000.25f);  // "St. Truiden", quoted
  EXPECT_FLOAT_EQ(AirbaseTable[2].z, 2000.75f);
  EXPECT_FLOAT_EQ(AirbaseTable[3].x, 123456.5f);
  EXPECT_FLOAT_EQ(AirbaseTable[3].z, 500.0f);  // "0,500"
  // Named after the end: never read.
  EXPECT_EQ(AirbaseTable[1].objectId, 0);
  EXPECT_FLOAT_EQ(AirbaseTable[1].x, 0.0f);

  std::vector<GroupEntity*> bases = AirbaseEntities();
  ASSERT_EQ(bases.size(), 4u);
  int unknown = 0;
  // The list order is not assumed. Each entity leads to its row through its info index, and the
  // row must lead back through objectId; the entity without a row can only be checked by its
  // position.
  for (GroupEntity* g : bases) {
    EXPECT_TRUE(g->flags & EntityFlagKeep);
    EXPECT_FLOAT_EQ(g->position[1], 40.0f);
    int row = InfoIndex(g);
    if (row < 0) {
      ++unknown;
      EXPECT_FLOAT_EQ(g->position[0], 5000.0f);
      continue;
    }
    EXPECT_EQ(AirbaseTable[row].objectId, static_cast<int32_t>(g->id));
    EXPECT_FLOAT_EQ(AirbaseTable[row].x, g->position[0]);
    EXPECT_EQ(g->side, row == 3 ? 2 : 1) << row;  // "ALLIED" and "Allied" are side 1
  }
  EXPECT_EQ(unknown, 1);
  EXPECT_TRUE(MessageHas("\"Atlantis\" is not an airbase"));
  EXPECT_EQ(AirbaseParkingLoad[4], 0);  // the loads start empty
  // The built-in columns are untouched.
  EXPECT_STREQ(AirbaseTable[0].towerCallsign, "Faculty");
  // Headings are in radians: 4.71238898 is three quarters of a full turn.
  EXPECT_FLOAT_EQ(AirbaseTable[3].runwayHeading, 4.71238898f);
}

TEST_F(AirbasesTest, TheSampleTableHoldsTheSampleAirfield) {
  AirbaseFile = "../../../data/airbases.dat";  // the game's own table
  EXPECT_EQ(LoadAirbases(), 1);
  EXPECT_TRUE(Messages.empty());
  EXPECT_FLOAT_EQ(AirbaseTable[0].x, 86086.0f);  // the centre of tile (22, 17)
  EXPECT_FLOAT_EQ(AirbaseTable[0].z, 66066.0f);
  ASSERT_NE(FindEntity(static_cast<uint32_t>(AirbaseTable[0].objectId)), nullptr);
  EXPECT_EQ(FindEntity(static_cast<uint32_t>(AirbaseTable[0].objectId))->side, 1);
  float centre[3] = {86086.0f, 40.0f, 66066.0f};
  EXPECT_EQ(InsideAnyAirfield(centre), 1);
}

// A fault ends the reading but undoes nothing: records before it stay, while the faulty one and
// those after it create no entity. A row that the file does not mention keeps its coordinates but
// loses its objectId, which would otherwise name an entity of a destroyed registry.
TEST_F(AirbasesTest, MalformedFilesKeepWhatWasRead) {
  struct Case {
    const char* file;
    int created;
    const char* message;  // null: none
  } cases[] = {
      {"airbases_no_end.dat", 1, "airbases.dat, line 2: the file ends without \".endairbases\""},
      {"airbases_bad_x.dat", 1, "airbases.dat, line 3: the x coordinate of Gela is not a number"},
      {"airbases_cut.dat", 1, "airbases.dat, line 4: the file ends inside a record"},
      {"airbases_empty.dat", 0, nullptr},
      {"missing.dat", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // A new registry for each case keeps the airbases of the case before out of the entity count.
    DestroyEntityRegistry();
    ASSERT_EQ(CreateEntityRegistry(), 1);
    ResetAirbaseTable();
    AirbaseTable[4].x = 4444.0f;  // left by an earlier session
    AirbaseTable[4].objectId = 0x01000005;
    Messages.clear();
    AirbaseFile = c.file;
    EXPECT_EQ(LoadAirbases(), c.created);
    EXPECT_EQ(AirbaseEntities().size(), static_cast<size_t>(c.created));
    if (c.message) {
      ASSERT_EQ(Messages.size(), 1u);
      // Searching backwards from position 0 can match only at the start, so this is a prefix test
      // and the message may go on after the expected text.
      EXPECT_EQ(Messages[0].rfind(c.message, 0), 0u) << Messages[0];
    } else {
      EXPECT_TRUE(Messages.empty());
    }
    if (c.created) {
      EXPECT_FLOAT_EQ(AirbaseTable[1].x, 7000.0f);  // Takali, read before the fault
      EXPECT_FLOAT_EQ(AirbaseTable[1].z, 8000.0f);
    }
    EXPECT_EQ(AirbaseTable[3].objectId, 0);  // Gela: malformed, nothing made
    EXPECT_EQ(AirbaseTable[5].objectId, 0);  // Enna: after the fault
    EXPECT_FLOAT_EQ(AirbaseTable[4].x, 4444.0f);
    EXPECT_EQ(AirbaseTable[4].objectId, 0);  // that entity is gone with its session
  }
}

TEST_F(AirbasesTest, NamesMatchWithoutCase) {
  EXPECT_EQ(FindAirbaseByName("florennes"), 0);
  EXPECT_EQ(FindAirbaseByName("FLORENNES"), 0);
  EXPECT_EQ(FindAirbaseByName("st. truiden"), 2);
  // The name holds the umlaut as the single Latin-1 byte FC, not as UTF-8. The escape ends at the
  // "r" because that is no hex digit; a letter from a to f there would be taken into it.
  EXPECT_EQ(FindAirbaseByName("D\xFCren"), 8);
  EXPECT_EQ(FindAirbaseByName("Comiso"), 12);
  // The whole name must match: a name that is one letter short finds nothing, just like an empty
  // or null one.
  EXPECT_EQ(FindAirbaseByName("Florenne"), -1);
  EXPECT_EQ(FindAirbaseByName(""), -1);
  EXPECT_EQ(FindAirbaseByName(nullptr), -1);
  EXPECT_STREQ(AirbaseTable[6].towerCallsign, "");
}

TEST_F(AirbasesTest, RunwayAreaBoundsAreOpen) {
  // With all rows out of reach, only row 7 can contain a point. Its area reaches 600 to each side
  // in x and 35 in z, limits excluded: x 1599.9 is inside and 1600 is not. The points lie at
  // height 500 and still count.
  for (AirbaseRecord& r : AirbaseTable) r.x = r.z = -100000.0f;
  AirbaseTable[7].x = 1000.0f;
  AirbaseTable[7].z = 2000.0f;
  struct Case {
    float x, z;
    int inside;
  } cases[] = {
      {1000, 2000, 1},   {1599.9f, 2000, 1}, {1600, 2000, 0}, {400, 2000, 0},  {400.1f, 2034.9f, 1},
      {1000, 2035, 0},   {1000, 1965, 0},    {1000, 1965.1f, 1}, {1000, 2100, 0},
  };
  for (const Case& c : cases) {
    float p[3] = {c.x, 500.0f, c.z};
    EXPECT_EQ(InsideAnyAirfield(p), c.inside) << c.x << ", " << c.z;
  }
  // Rows that were never loaded lie at (0, 0) and count too.
  AirbaseTable[12].x = AirbaseTable[12].z = 0;
  float origin[3] = {10.0f, 0, -20.0f};
  EXPECT_EQ(InsideAnyAirfield(origin), 1);
}

TEST_F(AirbasesTest, NearestAirbaseTiesAndSides) {
  for (AirbaseRecord& r : AirbaseTable) r.x = r.z = 1.0e6f;
  // Only x changes here, so z stays at 1.0e6: rows 2 and 5 are both about 1.0e6 away and the other
  // rows about 1.41e6.
  AirbaseTable[5].x = 1000.0f;   // 1000 east
  AirbaseTable[2].x = -1000.0f;  // 1000 west: the same distance, lower row
  float here[3] = {0, 3000.0f, 0};
  EXPECT_EQ(NearestAirbase(nullptr, here, 0), 2);

  // Sides: row 2 is an Axis airbase, row 5 has no entity (a candidate).
  GroupEntity* axisBase = Spawn<GroupEntity>("Airbase", -1000.0f, 0, 2);
  AirbaseTable[2].objectId = static_cast<int32_t>(axisBase->id);
  VehicleEntity* allied = Spawn<VehicleEntity>("KINGTIGER", 0, 0, 1);
  // The last argument switches the side rule on. Row 2 belongs to side 2 and is skipped for an
  // entity of side 1, which leaves row 5; with 0 the tie goes to row 2 again.
  EXPECT_EQ(NearestAirbase(allied, here, 1), 5);
  EXPECT_EQ(NearestAirbase(allied, here, 0), 2);
  EXPECT_EQ(NearestAirbase(nullptr, here, 1), 2);  // no asking entity: no side rule

  // Every row skipped: 0.
  for (int row = 0; row < AirbaseCount; ++row) AirbaseTable[row].objectId = static_cast<int32_t>(axisBase->id);
  // "None" is 0 here, which is also the index of a row, unlike the -1 that FindAirbaseByName
  // returns.
  EXPECT_EQ(NearestAirbase(allied, here, 1), 0);
  // Farther than 3,000 km counts as none.
  for (AirbaseRecord& r : AirbaseTable) {
    r.objectId = 0;
    r.x = 4.0e6f;
  }
  // Row 9 is now the nearest, but it still lies past the limit, so the answer is 0 and not 9.
  AirbaseTable[9].x = 3.5e6f;
  EXPECT_EQ(NearestAirbase(nullptr, here, 0), 0);
}

// Places rows 4 and 9 near the origin and the rest 1.0e6 away, so bookings go to row 4 until it is
// full and then to row 9.
class ParkingTest : public AirbasesTest {
 protected:
  void SetUp() override {
    AirbasesTest::SetUp();
    for (AirbaseRecord& r : AirbaseTable) {
      r.x = 1.0e6f;
      r.z = 0;
      r.objectId = 0;
    }
    AirbaseTable[4].x = 100.0f;  // nearest
    AirbaseTable[9].x = 900.0f;  // next nearest
    std::strcpy(fighter_.name, "P51");
    std::strcpy(bomber_.name, "B17");
  }
  GroupEntity* Flight(EntityType* memberType) {
    auto* flight = NewEntity<GroupEntity>();
    flights_.push_back(flight);
    auto* member = NewEntity<AircraftEntity>();
    member->type = memberType;
    members_.push_back(member);
    // The flight points straight into members_. That must stay a deque: its push_back leaves
    // references to older elements valid, while a growing vector could move them and leave earlier
    // flights with dangling pointers.
    flight->members = &members_.back();
    flight->memberCount = 1;
    return flight;
  }
  void TearDown() override {
    for (GroupEntity* g : flights_) {
      // The member array belongs to the fixture, so it is detached before the group is destroyed.
      g->members = nullptr;
      DestroyEntity(g, 1);
    }
    for (SimEntity* m : members_) DestroyEntity(m, 1);
    AirbasesTest::TearDown();
  }
  EntityType fighter_{}, bomber_{};
  std::vector<GroupEntity*> flights_;
  std::deque<SimEntity*> members_;
  float at_[3] = {0, 0, 0};
};

TEST_F(ParkingTest, FighterFlightsFillAnAirbaseInSteps) {
  const float offsets[] = {-600, -400, -200, 0, 200, 400};
  // Each offset equals -600 plus 25 times the load before the booking: a load of 0 gives -600, 8
  // gives -400, and 40 gives 400. The sixth flight brings the load to 48, and 8 more no longer
  // fit.
  for (float expected : offsets) {
    GroupEntity* f = Flight(&fighter_);
    EXPECT_EQ(FlightParkingWeight(f), 8);
    float offset = 0;
    EXPECT_EQ(ReserveAirbaseParking(f, at_, 0, &offset), 4);
    EXPECT_FLOAT_EQ(offset, expected);
  }
  EXPECT_EQ(AirbaseParkingLoad[4], 48);
  float offset = 0;
  EXPECT_EQ(ReserveAirbaseParking(Flight(&fighter_), at_, 0, &offset), 9);  // the seventh
  EXPECT_FLOAT_EQ(offset, -600.0f);
  // The offset pointer may be null; the load is booked all the same, which makes 16 on row 9 after
  // two flights.
  EXPECT_EQ(ReserveAirbaseParking(Flight(&fighter_), at_, 0, nullptr), 9);
  EXPECT_EQ(AirbaseParkingLoad[9], 16);
}

TEST_F(ParkingTest, BomberFlightsWeighTwelve) {
  for (int i = 0; i < 4; ++i) {
    GroupEntity* f = Flight(&bomber_);
    EXPECT_EQ(FlightParkingWeight(f), 12);
    EXPECT_EQ(ReserveAirbaseParking(f, at_, 0, nullptr), 4);
  }
  EXPECT_EQ(AirbaseParkingLoad[4], 48);
  // No room anywhere: -1 and no load changes.
  for (int row = 0; row < AirbaseCount; ++row) AirbaseParkingLoad[row] = 40;
  float offset = 123.0f;
  EXPECT_EQ(ReserveAirbaseParking(Flight(&bomber_), at_, 0, &offset), -1);
  EXPECT_FLOAT_EQ(offset, 123.0f);
  for (int row = 0; row < AirbaseCount; ++row) EXPECT_EQ(AirbaseParkingLoad[row], 40);
}

TEST_F(ParkingTest, ReleaseAndAddFollowTheFlightsReservation) {
  GroupEntity* f = Flight(&bomber_);
  // The row is stored in the flight because releasing and adding find the airbase through
  // reservedAirbase.
  f->reservedAirbase = ReserveAirbaseParking(f, at_, 0, nullptr);
  ASSERT_EQ(f->reservedAirbase, 4);
  ReleaseAirbaseParking(f);
  EXPECT_EQ(f->reservedAirbase, -1);
  EXPECT_EQ(AirbaseParkingLoad[4], 0);
  ReleaseAirbaseParking(f);  // holds none: nothing to do
  EXPECT_EQ(AirbaseParkingLoad[4], 0);
  f->reservedAirbase = 9;  // as a mission file stores it
  // Adds the flight's weight to the row it already names, with no search for the nearest one.
  AddAirbaseParking(f);
  EXPECT_EQ(AirbaseParkingLoad[9], 12);
  ClearAirbaseParking();
  EXPECT_EQ(AirbaseParkingLoad[9], 0);
  // A flight without members weighs as a bomber flight.
  GroupEntity* empty = Flight(&fighter_);
  // The fighter is still in the array, but a count of 0 hides it, so the weight is 12 and not 8.
  empty->memberCount = 0;
  EXPECT_EQ(FlightParkingWeight(empty), 12);
}

}  // namespace
