// The quick mission generator on the sample map: with a fixed seed each
// target kind writes the reviewed QuickMission.mis of
// tests/data/missions/quick/<kind>.mis (VARNHOLD_WRITE_REFERENCES=1
// rewrites them; review the diff), which reads back into its flights, its
// division or flak rings and its objective; the refusals, the speed, heading
// and flak numbers, the bounded target search and the network builds.
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>

#include "ai/brains/brains.h"
#include "core/world/bridges.h"
#include "missions/files/mission_tables.h"
#include "platform/win/files.h"
#include "tests/missions/quick_mission_fixture.h"

using namespace quick_test;

namespace {

std::filesystem::path QuickData() { return TestData() / "missions" / "quick"; }

class QuickMissionFiles : public QuickMissionTest {
 protected:
  // Builds, compares the file with its golden and reads it back.
  void BuildAndCompare(const char* golden) {
    ASSERT_EQ(BuildQuickMission(0), 1) << (Boxes.empty() ? "" : Boxes.front());
    const std::string text = Slurp(WrittenPath());
    ASSERT_FALSE(text.empty());
    const std::filesystem::path reference = QuickData() / golden;
    if (std::getenv("VARNHOLD_WRITE_REFERENCES")) {
      std::filesystem::create_directories(QuickData());
      std::ofstream(reference, std::ios::binary) << text;
      std::printf("wrote %s: review its diff before keeping it\n", reference.string().c_str());
    } else {
      EXPECT_EQ(text, Slurp(reference.string())) << "against " << reference;
    }
    // The shell's fly path: the world cleared, the file read.
    Renew();
    Messages.clear();
    ASSERT_EQ(ReadMissionFile(WrittenPath().c_str()), 1);
    EXPECT_TRUE(Messages.empty()) << Messages.front();
  }
  static Trigger* OnlyObjective() {
    std::vector<Trigger*> all = Objectives();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? nullptr : all.front();
  }
  // The friends' and enemies' flights as read back: side, nation, members.
  static void ExpectTwoFlights() {
    std::vector<GroupEntity*> flights = Groups(GroupFlight);
    ASSERT_EQ(flights.size(), 2u);
    EXPECT_EQ(flights[0]->side, 1);
    EXPECT_STREQ(GroupNationText(flights[0]), "American");
    EXPECT_EQ(flights[1]->side, 2);
    EXPECT_STREQ(GroupNationText(flights[1]), "German");
    for (GroupEntity* g : flights) EXPECT_EQ(g->memberCount, 2);
    auto* player = AsAircraftEntity(PlayerEntity);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->owningGroup, flights[0]);
    EXPECT_STREQ(player->callSign, "Player");
    EXPECT_STREQ(AsAircraftEntity(flights[0]->members[1])->callSign, "Wing1");
    EXPECT_STREQ(AsAircraftEntity(flights[1]->members[0])->callSign, "Leader");
    // Ace 60 % fuel, Veteran 80 %; the skills kept in the file.
    EXPECT_FLOAT_EQ(player->fuelFactor, 0.6f);
    EXPECT_FLOAT_EQ(AsAircraftEntity(flights[1]->members[0])->fuelFactor, 0.8f);
    EXPECT_EQ(PilotBrainOf(flights[1]->members[0])->skill, 50);
  }
};

TEST_F(QuickMissionFiles, NoTargetMeetsOverATileWithTheSquadronObjective) {
  Choose("None");
  BuildAndCompare("none.mis");
  ExpectTwoFlights();
  Trigger* t = OnlyObjective();
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "Trigger 1");
  EXPECT_EQ(t->conditions[0]->kind, CondPlanesRemainingInSquad);
  EXPECT_EQ(t->conditions[0]->param2, 2);
  EXPECT_EQ(t->actions[0]->kind, ActDisplayText);
  EXPECT_STREQ(t->actions[0]->slot[0], "Mission Accomplished! Enemy Squadron destroyed.");
  EXPECT_STREQ(QuickMissionChoices.summary, "Destroy all enemy planes.");
}

TEST_F(QuickMissionFiles, DivisionTargetIsAnAxisDivisionWithItsHealthObjective) {
  Choose("Division");
  BuildAndCompare("division.mis");
  ExpectTwoFlights();
  std::vector<GroupEntity*> divisions = Groups(GroupDivision);
  ASSERT_EQ(divisions.size(), 1u);
  EXPECT_EQ(divisions[0]->side, 2);
  Trigger* t = OnlyObjective();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->conditions[0]->kind, CondDivisionHealthLess);
  EXPECT_EQ(t->conditions[0]->param1, static_cast<int32_t>(divisions[0]->id)) << "the check finds the division again";
  EXPECT_FLOAT_EQ(SlotReal(t->conditions[0]->slot[1]), 50.0f);
  EXPECT_STREQ(QuickMissionChoices.summary, "Disable the enemy division.");
  // The friends fly armed reconnaissance over it.
  FlightWaypoint* p = FlightPoint(AsAircraftEntity(PlayerEntity)->waypointSet, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->action, 5);
  EXPECT_NEAR(p->x, divisions[0]->position[0], 1.0f);
}

TEST_F(QuickMissionFiles, CityTargetIsANewBuildingRingedByHeavyFlak) {
  Choose("City", "Heavy AA");
  BuildAndCompare("city.mis");
  ExpectTwoFlights();
  Trigger* t = OnlyObjective();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->conditions[0]->kind, CondObjectDamaged);
  SimEntity* target = FindEntity(static_cast<uint32_t>(t->conditions[0]->param1));
  ASSERT_NE(target, nullptr) << "the objective names the target written in the file";
  EXPECT_EQ(target->side, 2);
  EXPECT_EQ(target->flags & EntityFlagKeep, 0u);
  // The flak of an Allied player: 18 Axis heavy guns in three rings.
  EXPECT_EQ(Vehicles("AXISFLAKGUN").size(), 18u);
  // "Proceed to <Town> and destroy the <description>."
  EXPECT_EQ(std::string(QuickMissionChoices.summary).rfind("Proceed to ", 0), 0u) << QuickMissionChoices.summary;
}

TEST_F(QuickMissionFiles, AirbaseTargetDropsTheAfPrefixInItsSummary) {
  Choose("Airbase", "Light AA");
  BuildAndCompare("airbase.mis");
  ExpectTwoFlights();
  Trigger* t = OnlyObjective();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->conditions[0]->kind, CondObjectDamaged);
  auto* target = dynamic_cast<StructureEntity*>(FindEntity(static_cast<uint32_t>(t->conditions[0]->param1)));
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->side, 2);
  EXPECT_EQ(Vehicles("WHIRLWIND").size(), 18u);
  // The airfield "afENNA" reads "Enna Airbase"; the building's word follows.
  EXPECT_STREQ(QuickMissionChoices.summary, "Proceed to Enna Airbase and destroy the hangar.");
}

TEST_F(QuickMissionFiles, BridgeTargetIsTheEnemysBridgeNamedInTheObjective) {
  Choose("Bridge");
  BuildAndCompare("bridge.mis");
  ExpectTwoFlights();
  Trigger* t = OnlyObjective();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->conditions[0]->kind, CondObjectDamaged);
  const char* name = GetBridgeName(static_cast<uint32_t>(t->conditions[0]->param1));
  ASSERT_NE(name, nullptr) << "the objective watches a bridge";
  EXPECT_EQ(FindEntity(static_cast<uint32_t>(t->conditions[0]->param1))->side, 2);
  EXPECT_EQ(std::string(QuickMissionChoices.summary), std::string("Destroy the ") + name + " bridge.");
  // The friends strike it from 5000 m above.
  FlightWaypoint* p = FlightPoint(AsAircraftEntity(PlayerEntity)->waypointSet, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->action, 4);
  EXPECT_EQ(p->target, t->conditions[0]->param1);
}

// The friends' first flight without planes: the box, result 0, no file.
TEST_F(QuickMissionTest, AnEmptyFirstFriendFlightIsRefused) {
  Choose("None");
  for (int f = 1; f < 4; ++f) SetFlight(0, f, 4, "P51", 25);
  QuickMissionChoices.flights[0][0].planes = 0;
  EXPECT_EQ(BuildQuickMission(0), 0);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Plane Required: First flight on Friend side must have at least one plane.");
  EXPECT_FALSE(std::filesystem::exists(WrittenPath()));
  EXPECT_FALSE(SessionLive()) << "no session is left set up";
}

// Without a missions folder nothing is written (not at the root either),
// and the screen's CANCEL deletes only the file this run wrote, never a
// read-only one.
TEST_F(QuickMissionTest, NoMissionsFolderWritesNothingAndCancelDeletesOnlyOurFile) {
  Choose("None");
  std::filesystem::remove_all(folder_->Missions());
  // Not here, nor beside the program.
  QuickMissionFolderResolver = [](const char*, char*, char*) { return 0; };
  EXPECT_EQ(BuildQuickMission(0), 0);
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_STREQ(QuickMissionChoices.path, "");
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::current_path()))
    ADD_FAILURE() << "written: " << entry.path();
  EXPECT_EQ(DeleteQuickMissionFile(), 0);

  QuickMissionFolderResolver = ResolveDataPath;
  std::filesystem::create_directories(folder_->Missions());
  // A file there that this run did not write stays.
  std::ofstream(WrittenPath()) << "someone else's";
  EXPECT_EQ(DeleteQuickMissionFile(), 0);
  EXPECT_TRUE(std::filesystem::exists(WrittenPath()));
  // Our own file, made read-only, stays as well and keeps its flag.
  ASSERT_EQ(BuildQuickMission(0), 1);
  ASSERT_EQ(WinSetFileAttributes(QuickMissionChoices.path, WIN_ATTR_READONLY), 1);
  EXPECT_EQ(DeleteQuickMissionFile(), 0);
  EXPECT_TRUE(std::filesystem::exists(WrittenPath()));
  EXPECT_NE(WinGetFileAttributes(QuickMissionChoices.path) & WIN_ATTR_READONLY, 0u);
  ASSERT_EQ(WinSetFileAttributes(QuickMissionChoices.path, WIN_ATTR_NORMAL), 1);
  EXPECT_EQ(DeleteQuickMissionFile(), 1);
  EXPECT_FALSE(std::filesystem::exists(WrittenPath()));
}

// The map without bridges and buildings: every target kind ends its search
// and the mission goes without a target.
TEST_F(QuickMissionTest, AMapWithoutTargetsEndsTheSearchWithNoTarget) {
  SessionSteps.loadBridges = nullptr;
  SessionSteps.loadBuildings = nullptr;
  for (const char* word : {"City", "Airbase", "Bridge"}) {
    SCOPED_TRACE(word);
    Choose(word, "Heavy AA");
    ASSERT_EQ(BuildQuickMission(0), 1);
    EXPECT_EQ(QuickMissionChoices.targetKind, QuickTargetNone);
    EXPECT_STREQ(QuickMissionChoices.summary, "Destroy all enemy planes.");
    ASSERT_EQ(Objectives().size(), 1u);
    EXPECT_EQ(Objectives()[0]->conditions[0]->kind, CondPlanesRemainingInSquad);
    EXPECT_TRUE(Vehicles("AXISFLAKGUN").empty()) << "no target, no flak";
  }
}

// The planned speeds of the altitudes, and the speed and heading of each
// side's flight in each situation.
TEST_F(QuickMissionTest, FlightSpeedsAndHeadingsFollowAltitudeSideAndSituation) {
  EXPECT_NEAR(QuickFlightSpeedMph(0), 342.0f, 1e-3f);
  EXPECT_NEAR(QuickFlightSpeedMph(10000), 370.667f, 1e-2f);
  EXPECT_NEAR(QuickFlightSpeedMph(19999), 399.33f, 1e-2f);
  EXPECT_NEAR(QuickFlightSpeedMph(20000), 402.0f, 1e-3f);
  EXPECT_NEAR(QuickFlightSpeedMph(30000), 402.0f + 0.002f * 10000 * 0.0f, 1e-2f);
  EXPECT_NEAR(QuickFlightSpeedMph(40000), 402.0f + 0.002f * 20000 * 1.0f, 1e-1f);
  struct Case {
    const char* situation;
    float friendHeading, enemyHeading, friendLift, enemyLift;
  } cases[] = {
      {"None", 4.72f, 1.572f, 1.0f, 1.0f},
      {"Advantage", 4.72f, 4.72f, 1.1f, 1.0f},
      {"Disadvantage", 1.572f, 1.572f, 1.0f, 1.1f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.situation);
    EXPECT_FLOAT_EQ(QuickFlightHeading(0, k.situation), k.friendHeading);
    EXPECT_FLOAT_EQ(QuickFlightHeading(1, k.situation), k.enemyHeading);
  }
  // The flights themselves: a friend B17 at three quarters of the speed an
  // enemy B17 keeps; a Me262 100 m/s faster on either side.
  QuickMissionChoicesRecord& c = QuickMissionChoices;
  c.altitude = 10000;
  c.targetKind = QuickTargetNone;
  QuickTarget target{};
  target.x = 100000;
  target.z = 80000;
  const float ground = TerrainGetHeight(std::array<float, 3>{target.x, 0, target.z}.data(), nullptr, 0);
  const float v = QuickFlightSpeedMph((10000 * QuickFeetToMetres + ground) / QuickFeetToMetres) *
                  QuickMphToMetresPerSecond;
  auto flightZ = [&](int side, const char* type) {
    SetFlight(side, 0, 1, type, 25);
    c.pendingSquadronObjective = 0;
    const size_t before = Groups(GroupFlight).size();
    EXPECT_EQ(CreateQuickFlight(c, side, 0, 0, target), 0);
    std::vector<GroupEntity*> all = Groups(GroupFlight);
    return all.size() > before ? all.back()->velocity[2] : 0.0f;
  };
  EXPECT_NEAR(flightZ(0, "B17"), 0.75f * v, 1e-2f);
  EXPECT_NEAR(flightZ(1, "B17"), -v, 1e-2f);
  EXPECT_NEAR(flightZ(0, "Me262"), v + 100.0f, 1e-2f);
  EXPECT_NEAR(flightZ(1, "Me262"), -v - 100.0f, 1e-2f);
  // The friends stand the separation away towards +x, 1000 m apart per flight.
  c.separation = 3;
  SetFlight(0, 2, 1, "P51", 25);
  ASSERT_EQ(CreateQuickFlight(c, 0, 2, 0, target), 0);
  GroupEntity* third = Groups(GroupFlight).back();
  EXPECT_NEAR(third->position[0] - target.x, 3 * 5280 * QuickFeetToMetres, 1.0f);
  EXPECT_NEAR(third->position[2] - target.z, 2000.0f, 1.0f);
}

// Heavy AA around a target with an Allied player: 18 Axis heavy guns,
// three rings of six centred 3282 m out at 0, 2.094 and 4.188 radians, each
// gun 38.29 m from its ring's centre and turned back towards the target;
// a German player meets Allied guns, Light AA rings 1094 m out.
TEST_F(QuickMissionTest, FlakBatteriesStandInThreeRingsOfSix) {
  QuickTarget target{};
  target.x = 120000;
  target.z = 70000;
  struct Case {
    const char* player;
    const char* defense;
    const char* gun;
    float radius;
  } cases[] = {
      {"Spitfire", "Heavy AA", "AXISFLAKGUN", 3282.0f},
      {"Fw190", "Heavy AA", "ALLIEDFLAKGUN", 3282.0f},
      {"P47", "Light AA", "WHIRLWIND", 1094.0f},
      {"Bf109", "Light AA", "M16", 1094.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.player) + " " + k.defense);
    Renew();
    SetFlight(0, 0, 1, k.player, 75);
    CopyField(QuickMissionChoices.defense, sizeof QuickMissionChoices.defense, k.defense);
    EXPECT_EQ(PlaceTargetDefenses(QuickMissionChoices, target), 18);
    std::vector<SimEntity*> guns = Vehicles(k.gun);
    ASSERT_EQ(guns.size(), 18u);
    for (int i = 0; i < 3; ++i) {
      const float a = i * 2.094f;
      const float cx = target.x + k.radius * std::sin(a), cz = target.z + k.radius * std::cos(a);
      for (int j = 0; j < 6; ++j) {
        SimEntity* g = guns[static_cast<size_t>(i * 6 + j)];
        EXPECT_NEAR(std::hypot(g->position[0] - cx, g->position[2] - cz), 38.29f, 0.05f);
        EXPECT_NEAR(g->yaw, a + 3.1459f, 1e-4f);
        EXPECT_EQ(g->side, 2);
      }
    }
  }
  CopyField(QuickMissionChoices.defense, sizeof QuickMissionChoices.defense, "None");
  EXPECT_EQ(PlaceTargetDefenses(QuickMissionChoices, target), 0);
}

// The lists the screen shows: ids, the load-outs of an aircraft, the words
// the generator reads.
TEST_F(QuickMissionTest, ChoiceListsGiveIdsLoadOutsAndTheGeneratorsNumbers) {
  EXPECT_EQ(ChoiceListId(QuickPlanesList, 1), 210);
  EXPECT_EQ(ChoiceListId(QuickLoadOutList, 8), 283);
  EXPECT_EQ(ChoiceListId(QuickAltitudeList, 0), 304);
  EXPECT_EQ(ChoiceListId(QuickDefenseList, 0), 310);
  const LoadOutRow* rows[16];
  ASSERT_EQ(QuickLoadOutRows("B17", rows, 16), 2);
  EXPECT_STREQ(rows[0]->label, "Bombs");
  EXPECT_EQ(rows[0]->number, 51);
  EXPECT_EQ(rows[1]->number, 50);
  EXPECT_EQ(QuickLoadOutRows("Fw190", rows, 16), 6);
  EXPECT_EQ(QuickLoadOutRows("Mustang", rows, 16), 0);
  EXPECT_EQ(QuickTypeCode("V-1"), 0x100F);
  EXPECT_EQ(QuickTypeCode("bf109"), -1) << "names compare exactly";
  EXPECT_STREQ(TypeNameForCode(0x3020), "WHIRLWIND");
  EXPECT_STREQ(TypeNameForCode(0x5000), "BOMB_250LBS");
  EXPECT_EQ(TypeNameForCode(0x7777), nullptr);
  const std::map<std::string, int32_t> visibility = {{"Clear", 0}, {"Good", 1}, {"Hazy", 2}, {"Poor", 3}, {"Blind", 4}};
  for (const auto& [word, code] : visibility) EXPECT_EQ(QuickVisibilityForWeather(word.c_str()), code) << word;
  const std::map<std::string, int32_t> hours = {{"Dawn", 7}, {"Noon", 12}, {"Dusk", 16}, {"Night", 23}};
  for (const auto& [word, hour] : hours) EXPECT_EQ(QuickHourForTimeOfDay(word.c_str()), hour) << word;
  constexpr int32_t skills[4] = {75, 50, 25, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(QuickSkillForIndex(i), skills[i]);
  EXPECT_EQ(QuickSkillForIndex(4), -1);
  // In a quick mission the separation reaches the flights' start.
  float out = -1;
  QuickMissionChoices.separation = 3;
  EXPECT_EQ(QuickMissionValue(&out), 1);
  EXPECT_FLOAT_EQ(out, 3.0f);
  GameType = 1;
  out = -1;
  EXPECT_EQ(QuickMissionValue(&out), 0);
  EXPECT_FLOAT_EQ(out, -1.0f);
}

// Two quick missions in a row: the second starts from a clean session.
TEST_F(QuickMissionTest, ASecondQuickMissionStartsFromACleanSession) {
  Choose("City", "Heavy AA");
  ASSERT_EQ(BuildQuickMission(0), 1);
  Choose("None");
  ASSERT_EQ(BuildQuickMission(0), 1);
  EXPECT_TRUE(Vehicles("AXISFLAKGUN").empty());
  EXPECT_EQ(Groups(GroupFlight).size(), 2u);
  EXPECT_EQ(Objectives().size(), 1u);
}

// The network variant: every machine builds its own flight; with the same
// shared seed the time, the target tile and the target agree, and only the
// host makes the division.
TEST_F(QuickMissionTest, NetworkBuildsWithTheSameSeedAgree) {
  static int host = 1;
  MissionFileHooks.isHost = [] { return host; };
  struct Build {
    int32_t hour, minute;
    float second;
    float waypoint[3];
    size_t flights, divisions;
    int32_t side;
  };
  auto build = [&](int side, int flight, int isHost) {
    host = isHost;
    Choose("Division");
    SetFlight(side, flight, 1, "P47", 50);
    // An enemy player's machine asks nothing of the friends' first flight.
    if (side != 0) QuickMissionChoices.flights[0][0].planes = 0;
    QuickMissionChoices.localSide = side;
    QuickMissionChoices.localFlight = flight;
    RuntimeSrand(77);
    EXPECT_EQ(BuildQuickMission(1), 1);
    Build b{MissionSettings.startHour, MissionSettings.startMinute, MissionSettings.startSecond, {}, 0, 0, 0};
    std::vector<GroupEntity*> flights = Groups(GroupFlight);
    b.flights = flights.size();
    b.divisions = Groups(GroupDivision).size();
    if (!flights.empty()) {
      b.side = flights[0]->side;
      auto* a = AsAircraftEntity(flights[0]->members[0]);
      if (FlightWaypoint* p = a ? FlightPoint(a->waypointSet, 0) : nullptr) {
        b.waypoint[0] = p->x;
        b.waypoint[1] = p->y;
        b.waypoint[2] = p->z;
      }
    }
    return b;
  };
  const Build hostFriend = build(0, 0, 1);
  const Build joinerEnemy = build(1, 2, 0);
  EXPECT_EQ(hostFriend.hour, joinerEnemy.hour);
  EXPECT_EQ(hostFriend.minute, joinerEnemy.minute);
  EXPECT_EQ(hostFriend.second, joinerEnemy.second);
  EXPECT_EQ(hostFriend.flights, 1u);
  EXPECT_EQ(joinerEnemy.flights, 1u);
  EXPECT_EQ(hostFriend.side, 1);
  EXPECT_EQ(joinerEnemy.side, 2);
  EXPECT_EQ(hostFriend.divisions, 1u);
  EXPECT_EQ(joinerEnemy.divisions, 0u) << "the division is the host's";
  // Both aim at the centre of tile column 29, row 18.
  for (const Build& b : {hostFriend, joinerEnemy}) {
    EXPECT_FLOAT_EQ(b.waypoint[0], 29 * 4004.0f - 2002.0f);
    EXPECT_FLOAT_EQ(b.waypoint[2], 18 * 4004.0f - 2002.0f);
  }
  MissionFileHooks.isHost = nullptr;
}

}  // namespace

namespace {

// The summary of each kind, for the attacking and the defending player: a
// town stored in capitals shows only its first letter in upper case, an
// airfield loses its "af".
TEST_F(QuickMissionTest, SummariesNameTheTargetAsThePlayerReadsIt) {
  struct Case {
    int32_t kind;
    const char* name;
    const char* description;
    int32_t playerSide;
    const char* summary;
  } cases[] = {
      {QuickTargetNone, "", "", 1, "Destroy all enemy planes."},
      {QuickTargetDivision, "", "", 1, "Disable the enemy division."},
      {QuickTargetDivision, "", "", 2, "Protect the division."},
      {QuickTargetCity, "ZULPICH", "warehouse", 1, "Proceed to Zulpich and destroy the warehouse."},
      {QuickTargetCity, "ZULPICH", "warehouse", 2, "Protect the warehouse at Zulpich."},
      {QuickTargetAirbase, "afKOBLENZ", "control tower", 1, "Proceed to Koblenz Airbase and destroy the control tower."},
      {QuickTargetAirbase, "afKOBLENZ", "control tower", 2, "Protect the control tower at Koblenz Airbase."},
      {QuickTargetBridge, "Remagen", "", 1, "Destroy the Remagen bridge."},
      {QuickTargetBridge, "Remagen", "", 2, "Protect the Remagen bridge."},
  };
  auto* player = NewEntity<AircraftEntity>();
  ASSERT_NE(player, nullptr);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.summary);
    player->side = k.playerSide;
    PlayerEntity = player;
    QuickMissionChoices.targetKind = k.kind;
    CopyField(QuickMissionChoices.targetDescription, sizeof QuickMissionChoices.targetDescription, k.description);
    QuickTarget target{};
    CopyField(target.name, sizeof target.name, k.name);
    WriteQuickMissionSummary(target);
    EXPECT_STREQ(QuickMissionChoices.summary, k.summary);
    EXPECT_STREQ(MissionSummary, k.summary);
  }
  PlayerEntity = nullptr;
  DestroyEntity(player, 1);
}

// Four fighters of a quick mission 2 miles apart spread 7 times wider than
// the same flight of another mission; their call signs follow the leader.
TEST_F(QuickMissionTest, QuickFightersSpreadSevenTimesWiderAndNameTheirWingmen) {
  QuickMissionChoicesRecord& c = QuickMissionChoices;
  c.targetKind = QuickTargetNone;
  c.separation = 2;
  c.pendingSquadronObjective = 0;
  SetFlight(0, 0, 4, "Spitfire", 25);
  QuickTarget target{};
  target.x = 100000;
  target.z = 80000;
  ASSERT_EQ(CreateQuickFlight(c, 0, 0, 0, target), 0);
  GroupEntity* g = Groups(GroupFlight).back();
  ASSERT_EQ(g->memberCount, 4);
  const char* calls[4] = {"Player", "Wing1", "Wing2", "Wing3"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(AsAircraftEntity(g->members[i])->callSign, calls[i]);
  EXPECT_STREQ(AsAircraftEntity(g->members[1])->mpCallSign, "Wing1");
  // The lateral distance of the first wingman from its leader.
  auto across = [g] {
    const float h = g->yaw;
    const float dx = g->members[1]->position[0] - g->members[0]->position[0];
    const float dz = g->members[1]->position[2] - g->members[0]->position[2];
    return dx * std::cos(h) - dz * std::sin(h);
  };
  PlaceFlightAtStart(g);
  const float quick = across();
  GameType = 1;
  PlaceFlightAtStart(g);
  const float other = across();
  ASSERT_NE(other, 0.0f);
  EXPECT_NEAR(quick / other, 7.0f, 1e-3f);
  // 6 miles apart: the plain spacing.
  GameType = 0;
  c.separation = 6;
  PlaceFlightAtStart(g);
  EXPECT_NEAR(across(), other, 1e-3f);
  // A bomber flight keeps the plain spacing in a quick mission too.
  GameType = 0;
  SetFlight(0, 1, 2, "B17", 25);
  ASSERT_EQ(CreateQuickFlight(c, 0, 1, 0, target), 0);
  GroupEntity* bombers = Groups(GroupFlight).back();
  const float bq = bombers->members[1]->position[0] - bombers->members[0]->position[0];
  GameType = 1;
  PlaceFlightAtStart(bombers);
  EXPECT_NEAR(bombers->members[1]->position[0] - bombers->members[0]->position[0], bq, 1e-3f);
}

}  // namespace
