// The mission reader: header keys and their clamps, entities, groups,
// waypoints, bounded fields, refused missions and the network variant.
#include <cmath>

#include "ai/brains/brains.h"
#include "core/world/armament.h"
#include "tests/missions/mission_file_fixture.h"

using namespace mission_test;

namespace {

// Adds nothing to the fixture. SetUp gives each test a new session, but several reads within one
// test share that session and the Messages list, so a later check can see what an earlier read
// left.
class MissionReaderTest : public MissionFileTest {};

// The block takes four lines when keys holds no line break, and the tests that expect a line
// number in a message count on that. The tag comes before the keys so that ByTag can find the
// object after the read.
std::string Entity(const std::string& type, int tag, const std::string& keys) {
  return ".Entity label " + type + "\n.TagIdentifier " + std::to_string(tag) + "\n" + keys + "\n.EndEntity\n";
}

// Looks for the part in the messages of the whole test, not just of the last read. A test that
// checks the same text for several inputs has to clear Messages before each one.
bool AnyMessage(const std::string& part) {
  for (const std::string& m : Messages)
    if (m.find(part) != std::string::npos) return true;
  return false;
}

TEST_F(MissionReaderTest, DefaultsWithoutHeaderKeys) {
  // A value other than the default, so the 1 expected below shows that the read resets the header
  // and does not just leave it alone.
  MissionHeader.visibility = 3;
  ASSERT_EQ(Read(Mission("")), 1);
  EXPECT_EQ(MissionSettings.startHour, 9);
  EXPECT_EQ(MissionSettings.startMinute, 0);
  EXPECT_EQ(MissionSettings.startSecond, 0.0f);
  EXPECT_EQ(MissionHeader.visibility, 1);
  EXPECT_EQ(MissionHeader.zoomPresent, 0);
  EXPECT_EQ(MissionSettings.reviveAllowance, 0);
  // Without a .Revives key the allowance depends on the kind of game: 0 in a single game, 9999 in
  // a network game.
  NetworkGame = 1;
  ASSERT_EQ(Read(Mission("")), 1);
  EXPECT_EQ(MissionSettings.reviveAllowance, 9999);
}

TEST_F(MissionReaderTest, HeaderValuesAndTheirClamps) {
  // The keys may share a line or stand on lines of their own, and their case does not matter:
  // .visibility here and .Visibility in other tests set the same field.
  ASSERT_EQ(Read(Mission(".TimeNDate .Hour 30 .Minute 75\n.visibility 7\n.Revives 20000\n.CDay -3\n"
                         ".ZoomInfo .Centerx 1.5 .Centery -2.25 .ZoomLevel 3\n.ForceUnlimitedGuns\n")),
            1);
  EXPECT_EQ(MissionSettings.startHour, 30);  // read as it stands
  EXPECT_EQ(MissionSettings.startMinute, 75);
  EXPECT_EQ(MissionHeader.visibility, 7);
  // 20000 is cut to the upper limit of 9999 and the day -3 is raised to 0, while the hour and the
  // visibility are stored unchecked.
  EXPECT_EQ(MissionSettings.reviveAllowance, 9999);
  EXPECT_EQ(MissionSettings.cinemaDay, 0);
  EXPECT_EQ(MissionHeader.zoomPresent, 1);
  EXPECT_FLOAT_EQ(MissionHeader.zoomCenterX, 1.5f);
  EXPECT_FLOAT_EQ(MissionHeader.zoomCenterY, -2.25f);
  EXPECT_EQ(MissionHeader.zoomLevel, 3);
  EXPECT_EQ(MissionHeader.forceUnlimitedGuns, 1);
  // The opposite ends of the same two ranges: day 31 comes down to 30 and -5 revives go up to 0.
  ASSERT_EQ(Read(Mission(".CDay 31\n.Revives -5\n")), 1);
  EXPECT_EQ(MissionSettings.cinemaDay, 30);
  EXPECT_EQ(MissionSettings.reviveAllowance, 0);
}

TEST_F(MissionReaderTest, IntroPlaysOnceAndOnlyBareNamesAreTaken) {
  ASSERT_EQ(Read(Mission(".CinemaIntro cinintro.mis .EndString\n")), 1);
  EXPECT_STREQ(MissionHeader.cinemaIntro, "cinintro.mis");
  // The read itself moves the state from 0 to 1 and marks the cinema as running; no other call is
  // needed in between.
  EXPECT_EQ(CinemaIntroState, 1);
  EXPECT_EQ(CinemaRunning, 1);
  CinemaIntroState = 2;  // the intro was played; the saved mission is read again
  ASSERT_EQ(Read(Mission(".CinemaIntro cinintro.mis .EndString\n")), 1);
  // From 2 the same key leads back to 0 instead of 1. Without that step the mission would ask for
  // its intro again after each showing.
  EXPECT_EQ(CinemaIntroState, 0);

  // Separators of both kinds, a drive letter and two dots in a row are each refused, the dots even
  // inside a name as in "a..b.mis". Only the key is dropped: the read still returns 1.
  for (const char* name : {"..\\..\\secret.mis", "C:\\x.mis", "/etc/passwd", "sub/x.mis", "a..b.mis"}) {
    // Started from 0 with an empty name, so the checks below show that the refused name neither
    // was stored nor moved the state to 1.
    CinemaIntroState = 0;
    MissionHeader.cinemaIntro[0] = 0;
    Messages.clear();
    ASSERT_EQ(Read(Mission(std::string(".CinemaIntro ") + name + " .EndString\n")), 1) << name;
    EXPECT_STREQ(MissionHeader.cinemaIntro, "") << name;
    EXPECT_EQ(CinemaIntroState, 0) << name;
    EXPECT_TRUE(AnyMessage("no bare mission name")) << name;
  }
}

// A mission read after another in the same session, as the network lobby
// starts a quick mission (the triggers freed, the objects purged, the file
// read), has only its own header: it reads and saves as it does alone.
TEST_F(MissionReaderTest, AMissionReadAfterAnotherReadsAndSavesAsItDoesAlone) {
  // Sets neither the guns flag nor an intro, so either one found after the later read can only be
  // left over from the mission before it.
  const std::string second = Mission(".Visibility 2\n");
  ASSERT_EQ(Read(second), 1);
  const std::string alone = Written();
  // An ASSERT inside Renew ends only Renew itself; the macro makes such a failure end this test
  // too, before it goes on without a session.
  ASSERT_NO_FATAL_FAILURE(Renew());
  ASSERT_EQ(Read(Mission(".ForceUnlimitedGuns\n.CinemaIntro cinintro.mis .EndString\n")), 1);
  // Shows that the first mission really set the flag; otherwise the 0 expected after the second
  // read would prove nothing.
  ASSERT_EQ(MissionHeader.forceUnlimitedGuns, 1);
  FreeAllTriggers(Triggers);
  PurgeEntities();
  ASSERT_EQ(Read(second), 1);
  EXPECT_EQ(MissionHeader.forceUnlimitedGuns, 0);
  EXPECT_STREQ(MissionHeader.cinemaIntro, "");
  // Comparing the saved texts also catches leftovers in fields that have no check of their own
  // here, as long as the writer saves them.
  EXPECT_EQ(Written(), alone);
}

TEST_F(MissionReaderTest, UnknownKeysArePassedOverWithFileAndLine) {
  std::string text = Mission(".Bogus 1 2\n.WAYPOINT\n.Set 2 .ID 1 .PosX 5 .Frobnicate\n.EndWaypoint\n");
  std::string path = File("unknown", text);
  ASSERT_EQ(ReadMissionFile(path.c_str()), 1);
  // The file counts sets and points from 1 and the tables from 0: .Set 2 .ID 1 is FlightPoint(1,
  // 0).
  ASSERT_NE(FlightPoint(1, 0), nullptr);  // ".WAYPOINT" in capitals is the same key
  EXPECT_FLOAT_EQ(FlightPoint(1, 0)->x, 5.0f);
  EXPECT_TRUE(AnyMessage(path + ":2: unknown key \".Bogus\""));
  EXPECT_TRUE(AnyMessage(path + ":4: unknown key \".Frobnicate\""));
}

TEST_F(MissionReaderTest, AnEntityStartsMovingTheWayItPoints) {
  // .Speed turns into a velocity along the heading known at that moment, so the order of the two
  // keys matters. The first two tanks have the same keys in opposite order and end up moving in
  // different directions.
  ASSERT_EQ(Read(Mission(Entity("KINGTIGER", 7, ".Speed 10 .Yaw 90") +
                         Entity("KINGTIGER", 8, ".Yaw 90 .Speed 10") + Entity("P51", 9, ".Yaw 0 .Speed 500"))),
            1);
  SimEntity* early = ByTag(7);  // speed before heading: along heading 0 (+z)
  ASSERT_NE(early, nullptr);
  EXPECT_NEAR(early->velocity[0], 0.0f, 1e-4);
  EXPECT_NEAR(early->velocity[2], 10.0f, 1e-4);
  SimEntity* east = ByTag(8);
  ASSERT_NE(east, nullptr);
  EXPECT_NEAR(east->velocity[0], 10.0f, 1e-3);  // heading 90: along +x, as the world turns
  EXPECT_NEAR(east->velocity[2], 0.0f, 1e-3);
  // The file gives degrees and the entity keeps radians: 90 becomes pi / 2.
  EXPECT_NEAR(east->yaw, M_PI / 2, 1e-4);
  EXPECT_FLOAT_EQ(east->speed, 10.0f);
  SimEntity* fast = ByTag(9);
  ASSERT_NE(fast, nullptr);
  // 500 is over the limit and is held at 205, and the velocity is built from the limited speed,
  // not from the number in the file.
  EXPECT_FLOAT_EQ(fast->speed, 205.0f);
  EXPECT_NEAR(fast->velocity[2], 205.0f, 1e-3);
}

TEST_F(MissionReaderTest, AircraftKeys) {
  std::string longName(100, 'W');
  // Three aircraft cover the ways the keys combine: a player with only .CallSign, a plane with
  // only .MPCallSign, and one with both names but no brain key.
  ASSERT_EQ(Read(Mission(Entity("P51", 1,
                                ".IsPlayer .PlaneWayPoints 3 .CallSign " + longName +
                                    " .FuelPercent 50 .NATION French .Side = allied .ICONHIDDEN .Group 4") +
                         Entity("BF109", 2, ".PlaneAI 0 .PlaneWayPoints 49 .NATION Polish .MPCallSign Hans .SIDE = Axis") +
                         Entity("P51", 3, ".PlaneWayPoints 0 .CallSign Red1 .MPCallSign Bob"))),
            1);
  auto* a = static_cast<AircraftEntity*>(ByTag(1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(PlayerEntity, a);
  EXPECT_EQ(a->flags & (EntityFlagPlayer | EntityFlagPlayerToo), EntityFlagPlayer | EntityFlagPlayerToo);
  ASSERT_NE(a->controller, nullptr);  // the player's aircraft carries a pilot brain too
  // Set 3 of the file is index 2. The numbers 49 and 0 on the other two aircraft lie outside 1..48
  // and give -1, no set at all.
  EXPECT_EQ(a->waypointSet, 2);
  EXPECT_EQ(a->currentWaypoint, 0);
  EXPECT_EQ(std::strlen(a->callSign), 29u);  // cut to its field
  // Without an .MPCallSign the network name is filled from .CallSign, after the cut to 29
  // characters.
  EXPECT_STREQ(a->callSign, a->mpCallSign);
  EXPECT_FLOAT_EQ(a->fuelFactor, 0.5f);
  EXPECT_STREQ(a->nationName, "French");
  EXPECT_EQ(a->nationCode, 4);
  // The "=" between key and value is passed over, and "allied" in small letters is known as well.
  EXPECT_EQ(a->side, 1);
  EXPECT_EQ(a->iconHidden, 1);
  EXPECT_EQ(a->groupNumber, 4);

  auto* b = static_cast<AircraftEntity*>(ByTag(2));
  ASSERT_NE(b, nullptr);
  // A nation word that is not in the table gives -1 and does not refuse the mission.
  EXPECT_EQ(b->nationCode, -1);
  EXPECT_EQ(b->waypointSet, -1);  // set 49 does not exist
  EXPECT_TRUE(AnyMessage(".PlaneWayPoints 49 outside 1..48"));
  // The names are filled in one direction only: a network name alone leaves the plain call sign
  // empty.
  EXPECT_STREQ(b->callSign, "");
  EXPECT_STREQ(b->mpCallSign, "Hans");
  EXPECT_EQ(b->side, 2);
  auto* c = static_cast<AircraftEntity*>(ByTag(3));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->waypointSet, -1);
  EXPECT_STREQ(c->callSign, "Red1");
  EXPECT_STREQ(c->mpCallSign, "Bob");
  EXPECT_EQ(c->controller, nullptr);  // no brain key: no brain
}

TEST_F(MissionReaderTest, OverlongTextsAreCutToTheirFields) {
  // One word of 200 letters for the fields that take a single word, and 20 words of 30 letters
  // with a blank each, 620 characters, for the texts that run to an end key. Both are longer than
  // the longest field checked below, 255.
  std::string word(200, 'N');
  std::string words;
  for (int i = 0; i < 20; ++i) words += word.substr(0, 30) + " ";
  ASSERT_EQ(Read(Mission(".CinemaIntro " + words + ".EndString\n" +
                         Entity("P51", 1, ".NATION " + word + " .TAG " + word + " .MPCallSign " + word) +
                         ".Aggregate label Flight .TagIdentifier 2 .Nation " + word + " .EndAggregate\n"
                         ".Aggregate label ArmyGroup .TagIdentifier 3 .Info .Name " + words + ".EndName .EndInfo "
                         ".EndAggregate\n.Waypoint .Set 1 .ID 1 .Notes " + words + ".EndNotes .EndWaypoint\n")),
            1);
  EXPECT_EQ(std::strlen(MissionHeader.cinemaIntro), 127u);
  auto* a = static_cast<AircraftEntity*>(ByTag(1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::strlen(a->nationName), 31u);
  EXPECT_EQ(std::strlen(a->mpCallSign), 29u);
  EXPECT_EQ(FindEntityTag(word.substr(0, 19).c_str()), a->id);  // the tag keeps its first 19 characters
  EXPECT_EQ(std::strlen(GroupNationText(ByTag(2))), 31u);
  auto* army = reinterpret_cast<ArmyGroupInfo*>(static_cast<GroupEntity*>(ByTag(3))->groupInfo);
  EXPECT_EQ(std::strlen(army->name), 39u);
  EXPECT_EQ(std::strlen(FlightPoint(0, 0)->notes), 255u);
}

TEST_F(MissionReaderTest, StructuresGetExtentsAndTiles) {
  // .TileXYAlt puts the object in the middle of its tile. Tile 3 gives x = 3 * 4004 - 2002 =
  // 10010, and back again 1 + 10010 / 4004 = 3.5, truncated to 3. The third number is the height.
  ASSERT_EQ(Read(Mission(Entity("CHATEAU", 5, ".TileXYAlt 3 4 25.5") + Entity("CHATEAU", 6, ".PositionX -1e30"))), 1);
  auto* s = static_cast<StructureEntity*>(ByTag(5));
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->position[0], 3 * 4004 - 2002);
  EXPECT_FLOAT_EQ(s->position[2], 4 * 4004 - 2002);
  EXPECT_FLOAT_EQ(s->position[1], 25.5f);
  EXPECT_EQ(s->tileX, 3);  // 1 + x / 4004, truncated
  EXPECT_EQ(s->tileZ, 4);
  EXPECT_FLOAT_EQ(s->extents[0], 30.0f);
  // Converting a float as large as -1e30 to an integer is undefined in C++, so the position has to
  // be checked against the range of tiles before the conversion.
  auto* far = static_cast<StructureEntity*>(ByTag(6));
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->tileX, 0);  // off every tile: no wrapped byte
}

TEST_F(MissionReaderTest, FlightMembersTakeTheFlightsSideAndOnlyFourFit) {
  std::string members;
  // Tags 10 to 14, all Allied, although the flight turns Axis further down. The flight's .Side
  // comes after its members, so it has to reach planes that were already read.
  for (int i = 0; i < 5; ++i) members += Entity("P51", 10 + i, ".PlaneAI 0 .Side = Allied");
  ASSERT_EQ(Read(Mission(".Aggregate label Flight .TagIdentifier 1\n" + members +
                         ".SquadNameIndex 3 .FlightNameIndex 2 .FlightNameIndex 9 .Side = Axis .Nation German\n"
                         ".BRAINOFF .AirbaseIndex 40\n.EndAggregate\n")),
            1);
  auto* g = static_cast<GroupEntity*>(ByTag(1));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->memberCount, 4);
  EXPECT_EQ(ByTag(14), nullptr);  // the fifth has no slot and is not in the world
  EXPECT_TRUE(AnyMessage("no member slot left"));
  // The members kept are the first four in file order. Each has taken the flight's side 2 in place
  // of its own 1.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g->members[i]->side, 2) << i;
    EXPECT_EQ(g->members[i]->owningGroup, g);
    EXPECT_GT(g->members[i]->id, g->id);  // the group's id is lower than its members'
  }
  auto* info = reinterpret_cast<FlightInfo*>(g->groupInfo);
  EXPECT_EQ(info->squadronIndex, 3);
  EXPECT_EQ(info->flightIndex, 2);  // 9 is outside the table: refused
  EXPECT_EQ(g->nation, 2);
  EXPECT_STREQ(GroupNationText(g), "German");
  // .BRAINOFF takes no value; the key by itself sets the switch to 0.
  EXPECT_EQ(g->brainSwitch, 0);
  EXPECT_EQ(g->reservedAirbase, -1);  // no airbase row 40
  // In a group of the other side the flight takes that side, and so do its
  // aircraft, as a read of the saved mission gives them.
  ASSERT_EQ(Read(Mission(".Aggregate label ArmyGroup .TagIdentifier 30 .Info Side = ALLIED .EndInfo\n"
                         ".Aggregate label Flight .TagIdentifier 31 .Side = Axis\n" +
                         Entity("P51", 32, ".PlaneAI 0 .Side = Axis") + ".EndAggregate\n.EndAggregate\n")),
            1);
  ASSERT_NE(ByTag(32), nullptr);
  // The army group's ALLIED beats the Axis written in both the flight and its plane: the side is
  // handed down from the outermost group, here through two levels.
  EXPECT_EQ(ByTag(31)->side, 1);
  EXPECT_EQ(ByTag(32)->side, 1);
}

TEST_F(MissionReaderTest, FlightInfoNamesAndEmptyNation) {
  // .Nation has no word after it on its line. The reader goes by words and not by lines, so the
  // line break does not end the value. The names in .Info are followed by blanks and still match
  // their tables.
  ASSERT_EQ(Read(Mission(".Aggregate label Flight .TagIdentifier 1 .Nation\n.ICONHIDDEN\n.Info\n"
                         ".SquadName Steeple \n.EndSquadName \n.FlightName Third \n.EndFlightName\n"
                         ".Spread\tBox Formation \n.EndSpreadType\n.Name Anything at all .EndName\n.EndInfo\n"
                         ".EndAggregate\n")),
            1);
  auto* g = static_cast<GroupEntity*>(ByTag(1));
  ASSERT_NE(g, nullptr);
  // An empty nation takes the next keyword as its word.
  EXPECT_STREQ(GroupNationText(g), ".ICONHIDDEN");
  EXPECT_EQ(g->nation, -1);
  // The word was used up as the nation and so never acted as a key, which is why the icon stays
  // visible.
  EXPECT_EQ(g->iconHidden, 0);
  auto* info = reinterpret_cast<FlightInfo*>(g->groupInfo);
  EXPECT_EQ(info->squadronIndex, 8);
  EXPECT_EQ(info->flightIndex, 2);  // "Third": the Axis table's row 2
  EXPECT_EQ(info->formation, 2);
}

TEST_F(MissionReaderTest, DivisionMembersAreReadAndDropped) {
  // The fixed world already holds entities before the read, so the checks compare with this count
  // and not with zero.
  int before = CountEntities();
  ASSERT_EQ(Read(Mission(".Aggregate label Division .TagIdentifier 1 .Side = Axis\n" +
                         Entity("KINGTIGER", 2, ".VehicleAI 1") + Entity("KINGTIGER", 3, "") +
                         Entity("KINGTIGER", 4, "") +
                         ".Info .Name 6th Abn Div (B) .EndName .Stance 1 .TotalHealth 140 .TotalSize 7 "
                         "DOCUMENT 1 2 3 4 5 6 7 SUBTYPE a b UNIT 1 2 3 HEALTH 1 2 ENDSUBTYPE .EndInfo\n"
                         ".EndAggregate\n")),
            1);
  auto* g = static_cast<GroupEntity*>(ByTag(1));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->memberCount, 0);
  EXPECT_EQ(CountEntities(), before + 1);  // only the division itself
  for (int tag : {2, 3, 4}) EXPECT_EQ(ByTag(tag), nullptr);
  DivisionInfo* d = DivisionInfoOf(g);
  ASSERT_NE(d, nullptr);
  // The name is looked up in the table of division names and kept as its row, here 0; the text
  // itself is not stored in this field.
  EXPECT_EQ(d->nameIndex, 0);
  EXPECT_EQ(d->stance, 1);
  // 140 is cut to 100. The size of 7 has no such cut at this value, and the DOCUMENT and SUBTYPE
  // lists that follow change none of the fields checked here.
  EXPECT_FLOAT_EQ(d->health, 100.0f);
  EXPECT_EQ(d->size, 7);
  // The division gets its controller without a brain key in its own block, and the stance from
  // .Info is passed on to it.
  ASSERT_NE(g->controller, nullptr);
  EXPECT_EQ(g->controller->flags, 1u);  // stance 1
}

TEST_F(MissionReaderTest, ArmyGroupInfo) {
  // Inside an army group's .Info the lines have the form "key = value" without a leading dot. Only
  // the name uses a dotted key and an end key.
  ASSERT_EQ(Read(Mission(".Aggregate label ArmyGroup .TagIdentifier 1\n.Info\n.Name  Kampfgruppe Peiper .EndName\n"
                         "ID = 12\nWaypoint = 3\nNext Waypoint = 4\nOrders = HOLD POSITION\nSide = AXIS\n"
                         "World Position X = 1.0, y = 2.0\n.EndInfo\n.EndAggregate\n")),
            1);
  auto* g = static_cast<GroupEntity*>(ByTag(1));
  ASSERT_NE(g, nullptr);
  auto* info = reinterpret_cast<ArmyGroupInfo*>(g->groupInfo);
  // The text keeps a blank in front but loses the one before .EndName.
  EXPECT_STREQ(info->name, " Kampfgruppe Peiper");
  EXPECT_EQ(info->id, 12);
  EXPECT_EQ(info->waypoint, 4);  // the last waypoint line wins
  EXPECT_EQ(info->orders, 2);
  EXPECT_EQ(info->side, 2);
  // The side inside .Info is written to the group itself as well as to its record, so code that
  // reads only the entity's side agrees with the record.
  EXPECT_EQ(g->side, 2);
}

TEST_F(MissionReaderTest, FlightWaypointKeys) {
  // The aircraft comes before the waypoints, and both ways of naming a target are tried on it: its
  // number with .TargetID and its word with .TAG.
  ASSERT_EQ(Read(Mission(Entity("P51", 77, ".TAG Bandit") +
                         ".Waypoint .Set 2 .ID 3 .PosX 1 .PosY 2 .PosZ 3 .Type Structure .TargetSpeed 150.5\n"
                         ".BridgeName Remagen .EndString .Action Armed Recon .ActionInfo .Radius 500 .Time 60 "
                         ".Altitude 900 .TargetClass Axis Armor .EndTargetClass .EndActionInfo\n"
                         ".Notes first note .EndNotes .Condition None .ICONHIDDEN .EndWaypoint\n"
                         ".Waypoint .Set 2 .ID 1 .Action Intercept .TargetID 77 .EndWaypoint\n"
                         ".Waypoint .Set 2 .ID 2 .Action Takeoff .TAG Bandit .EndWaypoint\n"
                         ".Waypoint .Set 2 .ID 4 .Action Sideways .Type Nowhere .TargetID 555 .EndWaypoint\n")),
            1);
  // Point 3 of set 2 in the file, so both indices are one lower here; the point's own fields keep
  // the lowered numbers too.
  FlightWaypoint* p = FlightPoint(1, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pointNumber, 2);
  EXPECT_EQ(p->set, 1);
  EXPECT_EQ(p->type, 5);
  EXPECT_FLOAT_EQ(p->targetSpeed, 150.5f);
  EXPECT_EQ(p->target, FindBridgeByName("Remagen", 0));
  // Two failed lookups would also be equal, so this makes sure the bridge was found.
  EXPECT_NE(p->target, 0);
  EXPECT_EQ(p->action, 5);
  EXPECT_FLOAT_EQ(p->radius, 500.0f);
  EXPECT_FLOAT_EQ(p->time, 60.0f);
  EXPECT_FLOAT_EQ(p->altitude, 900.0f);
  EXPECT_EQ(p->targetClass, 5);
  EXPECT_STREQ(p->notes, " first note");
  EXPECT_EQ(p->iconHidden, 1);
  SimEntity* bandit = ByTag(77);
  ASSERT_NE(bandit, nullptr);
  EXPECT_EQ(FlightPoint(1, 0)->action, 4);
  // .TargetID holds the tag of the mission file, while the stored target is the id of the live
  // object. The read translates 77 into that id.
  EXPECT_EQ(FlightPoint(1, 0)->target, static_cast<int32_t>(bandit->id));  // the tag found its object
  // A .TAG names the target; the point stays where its .ID puts it.
  ASSERT_NE(FlightPoint(1, 1), nullptr);
  EXPECT_EQ(FlightPoint(1, 1)->target, static_cast<int32_t>(bandit->id));
  // Takeoff is row 0, the same number an unknown action leaves behind, so the number alone does
  // not tell the two apart.
  EXPECT_EQ(FlightPoint(1, 1)->action, 0);
  FlightWaypoint* odd = FlightPoint(1, 3);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->action, 0);    // unknown word: left at 0
  EXPECT_EQ(odd->type, 0);
  EXPECT_EQ(odd->target, 555);  // no object carries the tag: the tag stays
}

TEST_F(MissionReaderTest, WaypointsOutsideTheirSetsAreRefused) {
  // Tries both sides of each limit: sets run from 1 to 48, flight points from 1 to 20 and vehicle
  // points from 1 to 100. Points 20 and 100 are the last that fit and must be kept.
  ASSERT_EQ(Read(Mission(".Waypoint .Set 49 .ID 1 .EndWaypoint\n.Waypoint .Set 0 .ID 1 .EndWaypoint\n"
                         ".Waypoint .Set 1 .ID 21 .EndWaypoint\n.Waypoint .Set 1 .ID -4 .EndWaypoint\n"
                         ".Waypoint .Set 1 .ID 20 .EndWaypoint\n"
                         ".WaypointVeh .Set 1 .ID 101 .EndWaypoint\n.WaypointVeh .Set 60 .ID 1 .EndWaypoint\n"
                         ".WaypointVeh .Set 1 .ID 100 .PosX 10 .PosZ 20 .EndWaypoint\n")),
            1);
  // Looks through the whole table, because a number out of range could also have been written into
  // some other set or point instead of being refused.
  for (int s = 0; s < WaypointSetCount; ++s)
    for (int i = 0; i < FlightPointsPerSet; ++i)
      if (!(s == 0 && i == 19)) EXPECT_EQ(FlightPoint(s, i), nullptr) << s << " " << i;
  EXPECT_NE(FlightPoint(0, 19), nullptr);
  EXPECT_NE(DefaultWaypoint(), nullptr);  // the default is never a mission's slot
  ASSERT_NE(VehiclePoint(0, 99), nullptr);
  EXPECT_FLOAT_EQ(VehiclePoint(0, 99)->x, 10.0f);
  int refused = 0;
  for (const std::string& m : Messages) refused += m.find("left out") != std::string::npos;
  // Sets 49 and 0 and points 21 and -4 of the flights, point 101 and set 60 of the vehicles: six
  // points, each with a message of its own.
  EXPECT_EQ(refused, 6);
}

TEST_F(MissionReaderTest, AVehiclePathContinuesToItsLastPoint) {
  // The actions in the file are Stop, Stop, Continue and come out as Continue, Continue, Stop. The
  // place in the path decides, so a vehicle neither halts halfway nor runs on past the last point.
  ASSERT_EQ(Read(Mission(Entity("KINGTIGER", 1, ".VehicleAI 1 .VehicleWayPoints 2") +
                         ".WaypointVeh .TagIdentifier 31 .Set 2 .ID 1 .PosX 100 .PosY 999 .PosZ 200 .Action Stop .EndWaypoint\n"
                         ".WaypointVeh .Set 2 .ID 2 .PosX 150 .PosZ 250 .Action Stop .EndWaypoint\n"
                         ".WaypointVeh .Set 2 .ID 3 .PosX 180 .PosZ 300 .Action Continue .EndWaypoint\n")),
            1);
  auto* v = static_cast<VehicleEntity*>(ByTag(1));
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->waypointSet, 1);
  ASSERT_NE(VehiclePoint(1, 2), nullptr);
  EXPECT_EQ(VehiclePoint(1, 0)->action, ActionContinue);
  EXPECT_EQ(VehiclePoint(1, 1)->action, ActionContinue);
  EXPECT_EQ(VehiclePoint(1, 2)->action, ActionStop);
  EXPECT_FLOAT_EQ(VehiclePoint(1, 0)->y, 0.0f);  // on the ground, whatever the file says
  // A vehicle point has an object in the world, its marker, and it is the marker that carries the
  // point's tag.
  ASSERT_NE(VehiclePoint(1, 0)->marker, nullptr);
  EXPECT_EQ(VehiclePoint(1, 0)->marker->missionTag, 31);
}

TEST_F(MissionReaderTest, AnUnknownTypeRefusesTheWholeMission) {
  int before = CountEntities();
  std::string text = Mission(".Aggregate label Flight .TagIdentifier 1\n" + Entity("P51", 2, ".PlaneAI 0") +
                             ".EndAggregate\n" + Entity("KINGTIGER", 3, "") +
                             ".WaypointVeh .Set 1 .ID 1 .PosX 1 .PosZ 1 .EndWaypoint\n"
                             ".Waypoint .Set 1 .ID 1 .EndWaypoint\n.Trigger .Name x .EndString .EndTrigger\n"
                             ".MissionSummary words .EndMissionSummary\n.TimeNDate .Hour 14 .Minute 30\n"
                             ".Visibility 3 .CinemaIntro intro.mis .EndString\n" +
                             Entity("SOPWITHCAMEL", 4, ""));
  std::string path = File("refused", text);
  EXPECT_EQ(ReadMissionFile(path.c_str()), 0);
  EXPECT_EQ(CountEntities(), before);
  // The marker made for the vehicle point has to go along with the point.
  EXPECT_EQ(FirstMarkerEntity(), nullptr);
  EXPECT_EQ(PlayerEntity, nullptr);
  EXPECT_EQ(FlightPoint(0, 0), nullptr);
  EXPECT_EQ(VehiclePoint(0, 0), nullptr);
  EXPECT_EQ(Triggers->triggers, nullptr);
  EXPECT_STREQ(MissionSummary, "");
  EXPECT_TRUE(AnyMessage(path + ":18: unknown entity type \"SOPWITHCAMEL\""));
  // The header keys read before the refusal are taken back too.
  EXPECT_EQ(MissionSettings.startHour, 9);
  EXPECT_EQ(MissionHeader.visibility, 1);
  EXPECT_STREQ(MissionHeader.cinemaIntro, "");
  // The .CinemaIntro key had been read before the refusal; a state left at 1 would ask for the
  // intro of a mission that was never loaded.
  EXPECT_EQ(CinemaIntroState, 0);
  // A group type that is no group, and an effect as an entity.
  for (const std::string& bad : {std::string(".Aggregate label P51 .EndAggregate\n"), Entity("BOOM", 1, "")}) {
    // Cleared for each case, as the messages of the refusal above would otherwise satisfy the last
    // check.
    Messages.clear();
    EXPECT_EQ(Read(Mission(bad)), 0) << bad;
    EXPECT_EQ(CountEntities(), before);
    EXPECT_FALSE(Messages.empty());
  }
}

// A group inside a flight is refused at read with its file and line (the
// writer would save it as a member no read takes); groups still nest in an
// army group.
TEST_F(MissionReaderTest, AGroupInsideAFlightRefusesTheMission) {
  const int before = CountEntities();
  const std::string path = File("nested", Mission(".Aggregate label Flight .TagIdentifier 1\n" +
                                                  Entity("P51", 2, ".PlaneAI 0") +
                                                  ".Aggregate label Flight .TagIdentifier 3\n" +
                                                  Entity("P51", 4, ".PlaneAI 0") + ".EndAggregate\n.EndAggregate\n"));
  EXPECT_EQ(ReadMissionFile(path.c_str()), 0);
  EXPECT_EQ(CountEntities(), before);
  EXPECT_TRUE(AnyMessage(path + ":7: a group inside a flight is refused")) << (Messages.empty() ? "" : Messages[0]);
}

// A file in which no word is a record of a mission is damaged: nothing is
// read and it says so. An empty mission with its end is still a mission.
TEST_F(MissionReaderTest, AFileWithoutAMissionRecordIsRefusedAsDamaged) {
  const int before = CountEntities();
  // One case is raw noise, the other has words with a dot in front that look like keys. A dot is
  // not enough: at least one word has to be a known record, whereas unknown keys inside a real
  // mission are merely passed over.
  const std::string cases[] = {
      "\x8f\x03\xd1 ;\x7f z\x01\xee\n\x02\x10 q\xc3\xa9 w\n",
      "first second .Unknown 3 .Another word\n",
  };
  for (const std::string& text : cases) {
    Messages.clear();
    const std::string path = File("noise", text);
    EXPECT_EQ(ReadMissionFile(path.c_str()), 0);
    EXPECT_EQ(CountEntities(), before);
    EXPECT_TRUE(AnyMessage("The mission file \"" + path + "\" is damaged and cannot be read.")) << text;
  }
  EXPECT_EQ(Read(".Mission 0.1 .EndMission\n"), 1);
}

TEST_F(MissionReaderTest, MissingFileIsNotRead) {
  EXPECT_EQ(ReadMissionFile((UniqueTempPath("absent").string() + ".mis").c_str()), 0);
  EXPECT_TRUE(AnyMessage("Cannot find the mission file \""));
}

TEST_F(MissionReaderTest, ALongDiskPathIsReadWithoutAWordFromTheArchives) {
  // Static, because a lambda passed as a plain function pointer cannot capture, and cleared
  // because a static keeps its content when the test is run again in the same process.
  static std::vector<std::string> archive;
  archive.clear();
  SetResourceMessageHandler([](const char* text) { archive.emplace_back(text); });
  const std::string path = File("mission", Mission(".Visibility 3\n"));
  // The archives refuse names longer than 31 characters. With a shorter path the silence expected
  // below would prove nothing.
  ASSERT_GT(path.size(), 31u);
  EXPECT_EQ(ReadMissionFile(path.c_str()), 1);
  EXPECT_EQ(MissionHeader.visibility, 3);
  // The text after << is evaluated only when the check fails, so front() is not called on the
  // empty list.
  EXPECT_TRUE(archive.empty()) << archive.front();
  // A resource name really asked for is still refused with its message.
  EXPECT_EQ(ReadNetworkMissionFile(path.c_str(), 0), 0);
  // Taken out before the ASSERT below, which would leave the test at once and keep the handler
  // installed for the tests after it.
  SetResourceMessageHandler(nullptr);
  ASSERT_FALSE(archive.empty());
  EXPECT_NE(archive.front().find("Resource name longer than 31 characters refused"), std::string::npos);
}

TEST_F(MissionReaderTest, SummaryKeepsLinesAndQuotesAndIsBounded) {
  // The text is put together again from its words, each followed by one blank, which explains the
  // blank before the line feed and at the end. Quotes and the line ends inside the text stay.
  ASSERT_EQ(Read(Mission(".MissionSummary\n\nDate: 1 May 1945\nSay \"hello there\" now\n\n.EndMissionSummary\n")), 1);
  EXPECT_STREQ(MissionSummary, "Date: 1 May 1945 \nSay \"hello there\" now ");  // the framing line feeds go
  std::string words;
  // 15000 characters, more than the buffer takes; the summary is cut to the buffer's size less one
  // for the closing zero.
  for (int i = 0; i < 3000; ++i) words += "word ";
  ASSERT_EQ(Read(Mission(".MissionSummary\n" + words + "\n.EndMissionSummary\n")), 1);
  EXPECT_EQ(std::strlen(MissionSummary), static_cast<size_t>(MissionSummarySize - 1));
  // A quote left open ends at its line's end, which stays a line end, also
  // where the file ends without one: the save reads back as the same text.
  const std::pair<std::string, std::string> open[] = {
      {Mission(".MissionSummary\nSay \"hello  \nthere\n.EndMissionSummary\n"), "Say \"hello \nthere "},
      {".Mission 0.1\n.MissionSummary\nSay \"hello", "Say \"hello "},
      {".Mission 0.1\n.MissionSummary\nSay \"hello \t", "Say \"hello "},
  };
  // Each text is read, saved and read again. The second and third have no end key at all and are
  // still accepted, with the end of the file closing the summary.
  for (const auto& [text, summary] : open) {
    SCOPED_TRACE(text);
    ASSERT_EQ(Read(text), 1);
    EXPECT_EQ(std::string(MissionSummary), summary);
    const std::string saved = File("saved", Written());
    ASSERT_EQ(ReadMissionFile(saved.c_str()), 1);
    EXPECT_EQ(std::string(MissionSummary), summary);
  }
}

TEST_F(MissionReaderTest, NetworkReaderChoosesTheSlaveBlockOfItsRank) {
  // The group key is a parameter, so the same flight can be written as a plain block or as one
  // meant for a slave. The plane's tag is the flight's plus 100.
  auto flight = [](const char* key, int tag) {
    return std::string(key) + " label Flight .TagIdentifier " + std::to_string(tag) + "\n" +
           Entity("P51", tag + 100, ".PlaneAI 0") + ".EndAggregate\n";
  };
  // A nested block that has to be skipped whole. Stopping at the first .EndAggregate, which
  // belongs to flight 51, would let plane 52 into the world.
  std::string army = ".Slave1Aggregate label ArmyGroup .TagIdentifier 50\n" + flight(".Aggregate", 51) +
                     Entity("P51", 52, "") + ".EndAggregate\n";
  // The network reader takes the date line by position: six pairs of a word and a number, of which
  // the last three are hour, minute and second. The words a to f are not looked at.
  std::string text = Mission(".TimeNDate a 1 b 2 c 3 d 14 e 25 f 30.5 .Revives 20000\n" + flight(".Aggregate", 1) +
                             Entity("KINGTIGER", 2, "") + army + flight(".Slave2Aggregate", 3) +
                             flight(".Slave0Aggregate", 4) + flight(".slave7aggregate", 5) +
                             ".MissionSummary Net \"quoted text\" words .EndMissionSummary\n");
  std::string path = File("network", text);
  // Players in slots 0, 2, 5 and 6. A slot's rank is the number of active slots below it, so slot
  // 5 has 0 and 2 before it and reads the .Slave2Aggregate blocks.
  uint32_t mask = (1u << 0) | (1u << 2) | (1u << 5) | (1u << 6);
  // Static, since the hook is a plain function pointer and its lambda can reach no local variable
  // of the test; Text below is static for the same reason.
  static uint32_t Mask;
  Mask = mask;
  MissionFileHooks.activePlayerMask = [] { return Mask; };
  // A resource item only: the reader gets the file through the resource source.
  static std::string Text;
  Text = text;
  SetTextResourceSource(
      [](const char*, int32_t* size) {
        // Each read gets a copy of its own, which is handed back to the second function to be
        // freed. The extra byte holds the closing zero and is not counted in the size.
        char* copy = static_cast<char*>(std::malloc(Text.size() + 1));
        std::memcpy(copy, Text.c_str(), Text.size() + 1);
        *size = static_cast<int32_t>(Text.size());
        return copy;
      },
      [](char* data) { std::free(data); });
  ASSERT_EQ(ReadNetworkMissionFile("net.mpm", 5), 1);
  EXPECT_NE(ByTag(3), nullptr);  // slot 5 has rank 2 among {0, 2, 5, 6}
  // A slave skips the plain blocks too, flight 1 and tank 2, and not only those of the other
  // ranks.
  for (int tag : {1, 2, 4, 5, 50, 51, 52, 151, 152}) EXPECT_EQ(ByTag(tag), nullptr) << tag;
  EXPECT_EQ(MissionSettings.startHour, 14);
  EXPECT_EQ(MissionSettings.startMinute, 25);
  EXPECT_FLOAT_EQ(MissionSettings.startSecond, 30.5f);
  EXPECT_EQ(MissionHeader.networkTimeWords[0], 1);
  EXPECT_EQ(MissionSettings.reviveAllowance, 20000);  // the network reader does not clamp
  EXPECT_STREQ(MissionSummary, " Net \"quoted text\" words");

  // The same text seen as 8, the highest view accepted: the plain blocks are read and the slave
  // blocks left out. 9 is refused.
  ASSERT_EQ(ReadNetworkMissionFile("net.mpm", 8), 1);  // the host view: the plain blocks
  EXPECT_NE(ByTag(1), nullptr);
  EXPECT_NE(ByTag(2), nullptr);
  EXPECT_EQ(ByTag(50), nullptr);
  EXPECT_EQ(ReadNetworkMissionFile("net.mpm", 9), 0);
  SetTextResourceSource(nullptr, nullptr);
  // The file does exist on disk, but this reader asks only the resources and does not fall back to
  // the disk.
  EXPECT_EQ(ReadNetworkMissionFile(path.c_str(), 8), 0);  // not a resource item: not read
}

TEST_F(MissionReaderTest, LoadOutsBuildRealArmaments) {
  // Without a builder of its own the reader has the weapons code build the load-out.
  ASSERT_EQ(Read(Mission(Entity("P51", 1, ".PlaneAI 0 .WeaponLoadOut P51_BOMBER_500LB"))), 1);
  Armament* real = ByTag(1)->GetArmament();
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(real->loadOut, 33);
  EXPECT_EQ(real->owner, ByTag(1));
  EXPECT_EQ(real->bombCount, 2);
  EXPECT_NE(real->guns, nullptr);

  // With a builder in the slot, the load-out number goes to it.
  static Armament Built;
  static int32_t AskedLoadOut, AskedSubtype;
  // The builder ignores the entity it is given and leaves the owner unset, so the owner checked
  // below can only have been filled in by the reader.
  MissionFileHooks.buildArmament = [](int32_t loadOut, int32_t subtype, SimEntity*) -> Armament* {
    AskedLoadOut = loadOut;
    AskedSubtype = subtype;
    Built = Armament{nullptr, loadOut, nullptr};
    return &Built;
  };
  // The keyword in small letters gives the same load-out 33 as the capitals above.
  ASSERT_EQ(Read(Mission(Entity("P51", 2, ".PlaneAI 0 .WeaponLoadOut p51_bomber_500lb"))), 1);
  EXPECT_EQ(AskedLoadOut, 33);
  EXPECT_EQ(AskedSubtype, 0x1000);
  EXPECT_EQ(ByTag(2)->GetArmament(), &Built);
  EXPECT_EQ(Built.owner, ByTag(2));
  // The statics hold only the last request, here the tank's 59. The fighter's request is
  // overwritten, so it is read again by itself below.
  ASSERT_EQ(Read(Mission(Entity("BF109", 3, ".WeaponLoadOut P51_FIGHTER") + Entity("KINGTIGER", 4, ".WeaponLoadOut TANK"))), 1);
  EXPECT_EQ(AskedLoadOut, 59);
  ASSERT_EQ(Read(Mission(Entity("BF109", 3, ".WeaponLoadOut P51_FIGHTER"))), 1);
  // The keyword exists but belongs to another type, so it does not count. The builder is still
  // called, with -1 as the number; the 59 from the read before would show if it were not.
  EXPECT_EQ(AskedLoadOut, -1);  // a keyword of another type
}

}  // namespace
