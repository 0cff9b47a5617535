// The factory of mission objects in a live session: objects from a type
// name with their load-outs, planes added to a flight, the player's plane,
// and the flight and division names, among them a taken name asked for by
// a flight that already holds one.
#include "ai/brains/brains.h"
#include "core/world/armament.h"
#include "missions/factory/mission_objects.h"
#include "missions/files/mission_tables.h"
#include "tests/missions/mission_file_fixture.h"

namespace {

using namespace mission_test;

class MissionObjects : public MissionFileTest {
 protected:
  void SetUp() override {
    MissionFileTest::SetUp();
    ClearMissionNames();
    PlayerEntity = nullptr;
  }
  // A registered group of the subtype and side with its records, empty.
  GroupEntity* Group(int32_t subtype, int32_t side) {
    auto* g = NewEntity<GroupEntity>();
    g->type = GetTypeByCode(CategoryGroup, subtype);
    g->side = side;
    EXPECT_EQ(NewGroupRecords(g), 1);
    EXPECT_EQ(RegisterEntity(g, 1, -1), 1);
    if (subtype == GroupFlight) {
      auto* info = reinterpret_cast<FlightInfo*>(g->groupInfo);
      info->squadronIndex = info->flightIndex = -1;
    } else if (subtype == GroupDivision) {
      InitDivisionInfo(reinterpret_cast<DivisionInfo*>(g->groupInfo));
    }
    return g;
  }
  static const FlightInfo* Info(const GroupEntity* g) { return reinterpret_cast<const FlightInfo*>(g->groupInfo); }
  static int32_t DivisionName(const GroupEntity* g) { return reinterpret_cast<const DivisionInfo*>(g->groupInfo)->nameIndex; }
};

TEST_F(MissionObjects, ObjectsComeWithTheirClassAndLoadOut) {
  SimEntity* plane = CreateMissionEntity(MakeMemberTemplate("P51", 1));
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->Category(), CategoryAircraft);
  EXPECT_EQ(plane->side, 1);
  EXPECT_STREQ(static_cast<AircraftEntity*>(plane)->callSign, "Leader");
  // The first load-out row of its type.
  int32_t first = -1;
  for (const LoadOutRow* r = LoadOutTable; r->keyword[0]; ++r)
    if (r->subtype == plane->Subtype()) {
      first = r->number;
      break;
    }
  ASSERT_NE(plane->GetArmament(), nullptr);
  EXPECT_EQ(plane->GetArmament()->loadOut, first);
  // A vehicle always gets the vehicle load-out.
  SimEntity* tank = CreateMissionEntity(MakeMemberTemplate("SHERMANM4", 2));
  ASSERT_NE(tank, nullptr);
  ASSERT_NE(tank->GetArmament(), nullptr);
  EXPECT_EQ(tank->GetArmament()->loadOut, LoadOutTank);
  // A group type or an unknown name makes nothing.
  EXPECT_EQ(CreateMissionEntity(MakeMemberTemplate("Flight", 1)), nullptr);
  EXPECT_EQ(CreateMissionEntity(MakeMemberTemplate("NOSUCHTYPE", 1)), nullptr);
  DestroyEntity(plane, 1);
  DestroyEntity(tank, 1);
}

TEST_F(MissionObjects, PlanesJoinAFlight50FurtherInXAndZUpToFour) {
  GroupEntity* flight = Group(GroupFlight, 1);
  ASSERT_EQ(SpawnFlightMembers(flight, MakeMemberTemplate("P51", 1), 1), 1);
  for (int n = 1; n < 4; ++n) {
    SimEntity* plane = AddPlaneToFlight(flight);
    ASSERT_NE(plane, nullptr);
    EXPECT_FLOAT_EQ(plane->position[0] - flight->members[0]->position[0], 50.0f * n);
    EXPECT_FLOAT_EQ(plane->position[2] - flight->members[0]->position[2], 50.0f * n);
    EXPECT_STREQ(static_cast<AircraftEntity*>(plane)->callSign, PositionNames[n]);
  }
  EXPECT_EQ(AddPlaneToFlight(flight), nullptr);  // a fifth
  EXPECT_EQ(flight->memberCount, 4);
}

TEST_F(MissionObjects, ThePlayersPlaneIsAFightersFirstFreePlane) {
  GroupEntity* bombers = Group(GroupFlight, 1);
  SpawnFlightMembers(bombers, MakeMemberTemplate("B17", 1), 2);
  EXPECT_EQ(SetPlayerPlane(bombers, -1), nullptr);
  GroupEntity* fighters = Group(GroupFlight, 1);
  SpawnFlightMembers(fighters, MakeMemberTemplate("P51", 1), 2);
  AircraftEntity* first = SetPlayerPlane(fighters, -1);
  ASSERT_EQ(first, fighters->members[0]);
  EXPECT_EQ(first->flags & 0x120u, 0x120u);
  AircraftEntity* second = SetPlayerPlane(fighters, -1);
  EXPECT_EQ(second, fighters->members[1]);
  EXPECT_EQ(SetPlayerPlane(fighters, -1), nullptr);  // all taken
  EXPECT_EQ(SetPlayerPlane(fighters, 1), nullptr);   // already a player's
  EXPECT_EQ(SetPlayerPlane(fighters, 2), nullptr);   // beyond the members
  EXPECT_EQ(PlayerEntity, second);
}

TEST_F(MissionObjects, FlightNamesGoInTurnAndATakenOneLeavesTheOldNameHeld) {
  std::vector<GroupEntity*> flights;
  for (int i = 0; i < 41; ++i) flights.push_back(Group(GroupFlight, 1));
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(ReserveFlightName(flights[i], -1, -1), i);
    EXPECT_EQ(Info(flights[i])->squadronIndex, i / 4);
    EXPECT_EQ(Info(flights[i])->flightIndex, i % 4);
  }
  EXPECT_EQ(ReserveFlightName(flights[40], -1, -1), -1);  // the 41st of a side
  // The other side has its own names.
  EXPECT_EQ(ReserveFlightName(Group(GroupFlight, 2), -1, -1), 0);
  // Flight 1 asks for flight 0's name: refused, and it keeps its own, still
  // held, so no third flight can be given it.
  EXPECT_EQ(ReserveFlightName(flights[1], 0, 0), -1);
  EXPECT_EQ(Info(flights[1])->flightIndex, 1);
  EXPECT_TRUE(FlightNameTaken(1, 1));
  // A free name is taken and the old one set free only then.
  ReleaseFlightName(flights[39]);
  EXPECT_EQ(ReserveFlightName(flights[1], 9, 3), 39);
  EXPECT_FALSE(FlightNameTaken(1, 1));
  EXPECT_TRUE(FlightNameTaken(1, 39));
}

TEST_F(MissionObjects, ATakenDivisionNameGivesTheNextFreeOneWrappingToTheFirst) {
  GroupEntity* a = Group(GroupDivision, 2);
  GroupEntity* b = Group(GroupDivision, 2);
  GroupEntity* c = Group(GroupDivision, 2);
  EXPECT_EQ(ReserveDivisionName(a, 27), 27);  // the last Axis name
  EXPECT_EQ(ReserveDivisionName(b, 27), 0);   // taken: on from 28 wraps to 0
  EXPECT_EQ(ReserveDivisionName(c, 0), 1);
  EXPECT_EQ(DivisionName(c), 1);
  // Every name taken: -1, and the division keeps the name it holds.
  for (int i = 2; i < 27; ++i) ReserveDivisionName(Group(GroupDivision, 2), i);
  EXPECT_EQ(ReserveDivisionName(Group(GroupDivision, 2), -1), -1);
  EXPECT_EQ(ReserveDivisionName(c, 5), 1);  // its own name counts as free for it
  EXPECT_TRUE(DivisionNameTaken(2, 1));
}

TEST_F(MissionObjects, ACopiedFlightIsNeverThePlayersAndHasANameOfItsOwn) {
  GroupEntity* flight = Group(GroupFlight, 1);
  ReserveFlightName(flight, -1, -1);
  SpawnFlightMembers(flight, MakeMemberTemplate("P51", 1), 3);
  SetPlayerPlane(flight, -1);
  auto* copy = NewEntity<GroupEntity>();
  copy->type = flight->type;
  ASSERT_EQ(CopyGroup(copy, flight), 1);
  ASSERT_EQ(copy->memberCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy->members[i]->flags & 0x120u, 0u);
    EXPECT_EQ(copy->members[i]->owningGroup, copy);
    EXPECT_EQ(copy->members[i]->Subtype(), flight->members[i]->Subtype());
  }
  EXPECT_EQ(Info(copy)->flightIndex, 1);
  EXPECT_EQ(RegisterEntity(copy, 1, -1), 1);  // the session frees it with its planes
}

}  // namespace
