// The phrase codes on a small world of the test's own, and the composers
// heard through the real radio (the messages queued, with their arguments).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ai/pilot/pilot_brain.h"
#include "scene/reports/radio_reports.h"
#include "core/base/random.h"
#include "core/world/entity.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "core/base/timer.h"
#include "core/text/settings.h"
#include "scene/views/views.h"
#include "core/base/memory_pools.h"
#include "tests/audio/radio/radio_fixture.h"

namespace {

using namespace radio_test;

EntityType Type(const char* name, int32_t category, int32_t subtype) {
  EntityType t{};
  std::snprintf(t.name, sizeof t.name, "%s", name);
  t.category = category;
  t.subtype = subtype;
  return t;
}

EntityType P51 = Type("P51", 0x1000, 0x1000), BF109 = Type("BF109", 0x1000, 0x1003), JU88 = Type("JU88", 0x1000, 0x1008),
           B17 = Type("B17", 0x1000, 0x1006), V1 = Type("V1", 0x1000, 0x100F), Odd = Type("XYZ", 0x1000, 0x100C),
           Panzer = Type("PANZER", 0x3000, 0x3001), Opel = Type("OPEL", 0x3000, 0x3010),
           Jeep = Type("JEEP", 0x3000, 0x3011), Bridge = Type("STONEBRIDGE", 0x2000, 0x2000),
           Fuel = Type("FUELDMP", 0x2000, 0x2010), House = Type("HOUSE", 0x2000, 0x2011);

class ReportsTest : public RadioTest {
 protected:
  void SetUp() override {
    RadioTest::SetUp();
    ASSERT_EQ(CreateEntityRegistry(), 1);
    player = Aircraft(&P51, 0, 1000, 0, 1);
    wingman = Aircraft(&P51, 50, 1000, 0, 1);
    flight = NewEntity<GroupEntity>();
    flight->side = 1;
    ASSERT_EQ(RegisterEntity(flight, 0, int32_t(NewEntityId())), 1);
    members[0] = player;
    members[1] = wingman;
    flight->members = members;
    flight->memberCount = 2;
    flight->groupInfo = info;
    player->owningGroup = wingman->owningGroup = flight;
    PlayerEntity = player;
    RadioHooks.playerPosition = [] { return PlayerFlightPosition(PlayerEntity, 0); };
    RadioHooks.playerFlightAircraft = [] { return CountFlightAircraft(PlayerEntity); };
    ResetRadioReports();
    SeedRandom(3);
  }
  void TearDown() override {
    PlayerEntity = nullptr;
    for (SimEntity* e : made) e->owningGroup = nullptr;
    flight->members = nullptr;
    flight->memberCount = 0;
    DestroyEntityRegistry();
    RadioTest::TearDown();
  }
  AircraftEntity* Aircraft(EntityType* type, float x, float y, float z, int side) {
    auto* a = NewEntity<AircraftEntity>();
    a->type = type;
    a->position[0] = x, a->position[1] = y, a->position[2] = z;
    a->side = side;
    EXPECT_EQ(RegisterEntity(a, 0, int32_t(NewEntityId())), 1);
    made.push_back(a);
    return a;
  }
  template <typename T>
  T* Thing(EntityType* type, float x, float z, int side) {
    T* e = NewEntity<T>();
    e->type = type;
    e->position[0] = x, e->position[2] = z;
    e->side = side;
    EXPECT_EQ(RegisterEntity(e, 0, int32_t(NewEntityId())), 1);
    made.push_back(e);
    return e;
  }
  // Every message said, current first: {kind, channel, arguments...}.
  static std::vector<std::vector<int32_t>> Said() {
    std::vector<std::vector<int32_t>> out;
    auto add = [&](RadioQueueEntry* e) {
      std::vector<int32_t> m = {e->kindRow->kind, e->channel};
      m.insert(m.end(), e->args, e->args + e->argCount);
      out.push_back(m);
    };
    if (Radio->current) add(Radio->current);
    for (RadioQueueEntry* e = Radio->queue; e; e = e->next) add(e);
    return out;
  }

  AircraftEntity *player = nullptr, *wingman = nullptr;
  GroupEntity* flight = nullptr;
  SimEntity* members[4] = {};
  int32_t info[4] = {0, 1, 2, 0};  // squadron row 1, flight-name row 2
  std::vector<SimEntity*> made;
};

TEST(PhraseCodes, DistancesClockPositionsSectorsAndSquares) {
  struct Distance {
    float metres;
    int metric, fine, value, unit;
  } distances[] = {
      {900, 1, 1, 9, 1},     // hundreds of metres
      {1500, 0, 1, 16, 1},   // 1500 x 1.0936 x 0.01 + 0.5 = 16.9: hundreds of yards
      {1000, 1, 1, 1, 2},    // a kilometre and over in kilometres
      {1610, 0, 1, 1, 2},    // a mile and over in miles
      {900, 1, 0, 1, 2},     // coarse: always the big unit
      {16093, 0, 0, 10, 2},
  };
  for (const Distance& d : distances) {
    int unit = 0;
    EXPECT_EQ(RadioDistanceValue(d.metres, &unit, d.metric, d.fine), d.value) << d.metres;
    EXPECT_EQ(unit, d.unit) << d.metres;
  }
  constexpr float kDegree = 3.14159265f / 180.0f;
  EXPECT_EQ(ClockCode(0, 0), 24);                       // dead ahead, level
  EXPECT_EQ(ClockCode(60 * kDegree, 30 * kDegree), 26);  // two o'clock high
  EXPECT_EQ(ClockCode(-90 * kDegree, -20 * kDegree), 9);  // nine o'clock low
  EXPECT_EQ(ClockCode(180 * kDegree, 0), 18);
  EXPECT_EQ(AngleToSector(0, 8), 8);
  EXPECT_EQ(AngleToSector(3.14159265f / 2, 4), 1);
  EXPECT_EQ(AngleToSector(3.14159265f, 4), 2);
  AircraftEntity a;
  a.position[0] = 30030;  // 1.5 squares east
  a.position[2] = 152152 - 10010;  // half a square south of the top
  int keypad = 0;
  EXPECT_EQ(MapGridSquare(&a, &keypad), 2);
  EXPECT_EQ(keypad, 5);
}

TEST_F(ReportsTest, CategoriesOfWhatIsSeen) {
  struct Case {
    SimEntity* e;
    int category, broad;
  } cases[] = {
      {player, 5, 1},
      {Aircraft(&BF109, 0, 0, 0, 2), 2, 1},
      {Aircraft(&JU88, 0, 0, 0, 2), 10, 9},
      {Aircraft(&V1, 0, 0, 0, 2), 17, 17},
      {Aircraft(&Odd, 0, 0, 0, 2), 16, 1},
      {Thing<VehicleEntity>(&Panzer, 0, 0, 2), 19, 19},
      {Thing<VehicleEntity>(&Opel, 0, 0, 2), 29, 29},
      {Thing<VehicleEntity>(&Jeep, 0, 0, 2), 21, 29},
      {Thing<StructureEntity>(&Bridge, 0, 0, 2), 25, 25},
      {Thing<StructureEntity>(&Fuel, 0, 0, 2), 34, 34},
      {Thing<StructureEntity>(&House, 0, 0, 2), 24, 24},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RadioEntityCategory(c.e), c.category) << c.e->type->name;
    EXPECT_EQ(RadioEntityBroadCategory(RadioEntityCategory(c.e)), c.broad) << c.e->type->name;
  }
  EXPECT_EQ(RadioEntityBroadCategory(36), 0);
  EXPECT_EQ(RadioEntityBroadCategory(27), 27);
  EXPECT_EQ(RadioNationCode(cases[1].e), 2);
  EXPECT_EQ(RadioNationCode(player), 1);
}

TEST_F(ReportsTest, WhoMaySpeakAndUnderWhichCallSign) {
  EXPECT_EQ(PlayerFlightPosition(player, 0), 1);
  EXPECT_EQ(PlayerFlightPosition(wingman, 0), 2);
  int32_t squadron = 0, code = 0;
  FlightCallsignCodes(wingman, &squadron, &code, 1);
  EXPECT_EQ(squadron, 2);
  EXPECT_EQ(code, 2 * 5 + 1 + 2);
  FlightCallsignCodes(nullptr, &squadron, &code, 1);
  EXPECT_EQ(squadron, 1);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(FlightVoiceChannel(wingman), 3);
  EXPECT_EQ(CountFlightAircraft(player), 2);
  SimEntity* picked = nullptr;
  EXPECT_EQ(PickRandomWingman(0, &picked, 1), 2);
  EXPECT_EQ(picked, wingman);
  // A bomber speaks as 8 where bombers may; a stranger and a dead pilot not at all.
  AircraftEntity* bomber = Aircraft(&B17, 0, 1000, 100, 1);
  members[2] = bomber;
  flight->memberCount = 3;
  bomber->owningGroup = flight;
  EXPECT_EQ(PlayerFlightPosition(bomber, 1), 8);
  EXPECT_EQ(PlayerFlightPosition(bomber, 0), -1);
  EXPECT_EQ(PlayerFlightPosition(Aircraft(&P51, 0, 0, 0, 1), 0), -1);
  PilotBrain brain;
  wingman->controller = &brain;
  brain.pilotStatus = PilotDead;
  EXPECT_EQ(PlayerFlightPosition(wingman, 0), -1);
  EXPECT_EQ(PickRandomWingman(0, nullptr, 0), 3);  // only the bomber is left
  wingman->controller = nullptr;
}

TEST_F(ReportsTest, AContactIsReportedByDistanceAndNotAgainWithinTenSeconds) {
  // Straight ahead of the player and level: clock code 24.
  AircraftEntity* near = Aircraft(&BF109, 0, 1000, 1610, 2);
  SetClock(10000);
  RadioReportContact(wingman, near, 1, 0);
  ASSERT_EQ(Said().size(), 1u);
  const int kind = Said()[0][0];
  EXPECT_TRUE(kind == 5 || kind == 34) << kind;
  EXPECT_EQ(Said()[0][1], 2);
  // Within ten seconds another contact is kept quiet, unless forced by `always`.
  AircraftEntity* far = Aircraft(&JU88, 0, 1000, 1611, 2);
  SetClock(19999);
  RadioReportContact(wingman, far, 1, 0);
  EXPECT_EQ(Said().size(), 1u);
  RadioReportContact(wingman, far, 1, 1);
  ASSERT_EQ(Said().size(), 2u);
  // Beyond a mile: the pilot's report with call sign, count, category, clock,
  // heading sector and distance.
  EXPECT_EQ(Said()[1], (std::vector<int32_t>{14, 2, 2, 13, 0, 10, 24, 8, 1}));  // no flight: 0 aircraft
  // A friend, or a target on the reporter's own side, is no contact.
  SetClock(40000);
  RadioReportContact(wingman, Aircraft(&P51, 0, 1000, 3000, 1), 1, 1);
  EXPECT_EQ(Said().size(), 2u);
}

TEST_F(ReportsTest, DamageIsReportedOncePerNewPart) {
  wingman->lostPartMask = 0x04000000u | 0x00010000u;  // engine first, then the guns
  EXPECT_EQ(RadioReportDamage(), 1);
  ASSERT_EQ(Said().size(), 1u);
  EXPECT_EQ(Said()[0], (std::vector<int32_t>{12, 2, 12, Audio.mildLanguage}));
  EXPECT_EQ(wingman->radioReportedMask, wingman->lostPartMask);
  EXPECT_EQ(RadioReportDamage(), 0);
  wingman->lostPartMask |= 0x00200000u;  // one control surface: the whole group is reported
  EXPECT_EQ(RadioReportDamage(), 1);
  EXPECT_EQ(wingman->radioReportedMask & 0x03E00000u, 0x03E00000u);
}

TEST_F(ReportsTest, HitsAreCalledByWhoWasHitAndWhoFired) {
  // A friend hit by a friend; a wingman hit by the enemy; a tank nearly done.
  AircraftEntity* enemy = Aircraft(&BF109, 0, 1000, 900, 2);
  SetClock(1000);
  RadioReportHit(wingman, int32_t(player->id));
  SetClock(20000);
  RadioReportHit(wingman, int32_t(enemy->id));
  auto* tank = Thing<VehicleEntity>(&Panzer, 0, 500, 2);
  tank->damage = 75;
  RadioReportHit(tank, int32_t(wingman->id));
  EXPECT_EQ(Said(), (std::vector<std::vector<int32_t>>{
                        {7, 2, 0, Audio.mildLanguage}, {10, 2, Audio.mildLanguage}, {38, 2, Audio.mildLanguage}}));
  // Without a shooter nothing is said.
  RadioFlush();
  RadioReportHit(wingman, -5);
  EXPECT_TRUE(Said().empty());
}

TEST_F(ReportsTest, TheLeaderCallsHisNextWaypoint) {
  GameTime = 2.0f;
  wingman->currentWaypoint = player->currentWaypoint = 2;
  // Ahead, level, ten miles: waypoint 3 at clock code 24.
  const float point[3] = {0, 1000, 16093};
  RadioReportWaypoint(wingman, point, 0);  // not the leader, not the player
  EXPECT_TRUE(Said().empty());
  RadioReportWaypoint(player, point, 0);
  EXPECT_EQ(Said(), (std::vector<std::vector<int32_t>>{{39, 1, 11, 3, 24, 10}}));
  // The quiet form has no caption; an aircraft on its wheels is quiet only.
  RadioFlush();
  SetClock(100000);
  player->onWheels = 1;
  RadioReportWaypoint(player, point, 0);
  EXPECT_TRUE(Said().empty());
  RadioReportWaypoint(player, point, 1);
  ASSERT_EQ(Said().size(), 1u);
  EXPECT_EQ(Said()[0][0], 40);
  GameTime = 0.5f;  // the first second of a flight says nothing
  RadioFlush();
  SetClock(200000);
  RadioReportWaypoint(player, point, 1);
  EXPECT_TRUE(Said().empty());
  GameTime = 0;
}

TEST_F(ReportsTest, AWingmanUpdatesThePlayersTarget) {
  Settings.TargetUpdateFreq = 100;
  AircraftEntity* bandit = Aircraft(&BF109, 0, 1000, 900, 2);
  LockedTarget = bandit;
  SetClock(10000);
  RadioTargetUpdate();
  // Fighter, twelve o'clock level, nine hundred yards... in hundreds: 10.
  EXPECT_EQ(Said(), (std::vector<std::vector<int32_t>>{{19, 2, 1, 24, 10, 1}}));
  // Not again within eight seconds; never for a friend.
  SetClock(17999);
  RadioTargetUpdate();
  EXPECT_EQ(Said().size(), 1u);
  LockedTarget = wingman;
  SetClock(40000);
  RadioTargetUpdate();
  EXPECT_EQ(Said().size(), 1u);
  LockedTarget = nullptr;
}

TEST_F(ReportsTest, TheNetworkFormPostsTheCheckedEvent) {
  Pools::SimNoFree = CreateMemoryPool(0);
  ASSERT_EQ(CreateWorldEventQueues(), 0);
  const int32_t args[6] = {5, 6, 7, 8, 9, 10};
  EXPECT_EQ(RadioBroadcast(13, 0, 1, args), 0);
  EXPECT_EQ(RadioBroadcast(13, 3, 6, args), 1);
  WorldEvent record{};
  ASSERT_EQ(ReadWorldEvent(0, &record), 1);
  EXPECT_EQ(record.code, EventRadioMessage);
  // {kind, channel, count, sender, args[5]}: the count cut to five.
  ASSERT_EQ(record.length, kRadioEventBytes);
  const std::vector<int32_t> words = {EventWord(record.payload, 0), EventWord(record.payload, 1),
                                      EventWord(record.payload, 2), EventWord(record.payload, 3),
                                      EventWord(record.payload, 8)};
  EXPECT_EQ(words, (std::vector<int32_t>{13, 3, 5, int32_t(player->id), 9}));
  DestroyWorldEventQueues();
  FreePool(Pools::SimNoFree);
  Pools::SimNoFree = nullptr;
}

}  // namespace
