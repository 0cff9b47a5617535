// The mission writer: file names, the header replacements, blocks, notes
// and summary lines, results mode, network clients, and the writer's
// output read back.
#include <cstdio>

#include "missions/files/mission_records.h"
#include "tests/missions/mission_file_fixture.h"

using namespace mission_test;

namespace {

// Builds small mission worlds from text snippets, writes them out with the mission writer and
// compares the text exactly, down to tabs and doubled blanks. The usual path is Read, then
// Written, then Has on the result; the round-trip tests go on to Read the saved text again, mostly
// after Renew, and check the rebuilt objects or a second save. Globals such as MissionResultsMode,
// NetworkGame and MissionFileHooks change what the writer puts out, so the order of setting them
// and writing matters. MissionResultsMode is put back to 0 right after each results write.
class MissionWriterTest : public MissionFileTest {};

// Looks for a raw substring, so a part that spans several lines also pins their order and the
// exact blanks between them.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(MissionWriterTest, FileNameRules) {
  // "x.mission" already holds ".mis" after its point and stays as it is, while "notes.txt" has
  // another extension and gets ".mis" added. "a.b\\c" shows that a point in the folder part does
  // not count as an extension.
  struct Case {
    const char* name;
    const char* written;
  } cases[] = {
      {"mission", "mission.mis"},     {"mission.mis", "mission.mis"}, {"MISSION.MIS", "MISSION.MIS"},
      {"notes.txt", "notes.txt.mis"}, {"a.b\\c", "a.b\\c.mis"},       {"x.mission", "x.mission"},
  };
  char out[260];
  for (const Case& c : cases) {
    MissionFileNameFor(c.name, out, sizeof out);
    EXPECT_STREQ(out, c.written) << c.name;
  }
  // A name without a point gets the extension on disk; in results mode the
  // name is used as it comes, appended to.
  std::string stem = UniqueTempPath("plain").string();
  // The two modes write to different paths, stem.mis and the bare stem, so both names are
  // recorded.
  files_.push_back(stem + ".mis");
  files_.push_back(stem);
  ASSERT_EQ(WriteMissionFile(stem.c_str()), 1);
  EXPECT_TRUE(std::filesystem::exists(stem + ".mis"));
  { std::ofstream(stem) << "results\n"; }
  // The file seeded with "results" has to exist before this write: its line surviving at the top
  // is what shows that results mode appends instead of replacing.
  MissionResultsMode = 1;
  ASSERT_EQ(WriteMissionFile(stem.c_str()), 1);
  MissionResultsMode = 0;
  std::string appended = Slurp(stem);
  // rfind with position 0 can only match at the very start, so a result of 0 means "begins with
  // this text".
  EXPECT_EQ(appended.rfind("results\n.Mission\t\t0.1\n", 0), 0u);
  // The folders x and y do not exist under that path, so the file cannot be opened and the writer
  // reports 0.
  EXPECT_EQ(WriteMissionFile((UniqueTempPath("nofolder").string() + "/x/y").c_str()), 0);
}

TEST_F(MissionWriterTest, HeaderReplacementsAreKept) {
  // Hour 30, minute 61 and visibility 7 are out of range and come out as 24, 59 and 1; CDay 5 and
  // Revives 3 pass unchanged.
  ASSERT_EQ(Read(Mission(".TimeNDate .Hour 30 .Minute 61 .Visibility 7 .CDay 5 .Revives 3\n")), 1);
  std::string text = Written();
  // The writer has its own key order: .Revives comes before .CDay although the input gives them
  // the other way round.
  EXPECT_EQ(text.rfind(".Mission\t\t0.1\n\n.TimeNDate\n.Hour\t24\n.Minute\t59\n\n\n.Visibility  1\n.Revives  3\n"
                       ".CDay  5\n\n\n",
                       0),
            0u);
  EXPECT_EQ(MissionSettings.startHour, 24);  // stored back
  EXPECT_EQ(MissionSettings.startMinute, 59);
  EXPECT_EQ(MissionHeader.visibility, 1);
  MissionHeader.visibility = 0;  // 0 stays 0
  EXPECT_TRUE(Has(Written(), ".Visibility  0\n"));
  // A negative value gets the same replacement as the 7 above: -2 becomes 1, not the nearer 0.
  MissionHeader.visibility = -2;
  EXPECT_TRUE(Has(Written(), ".Visibility  1\n"));
}

TEST_F(MissionWriterTest, WaypointActionsRoundTrip) {
  // Only the first point carries action details, and of those only a target class and a radius, so
  // its time and altitude must come from defaults.
  ASSERT_EQ(Read(Mission(".Waypoint .Set 1 .ID 1 .Action Armed Recon .ActionInfo .TargetClass Allied AA .EndTargetClass"
                         " .Radius 10 .EndActionInfo .EndWaypoint\n"
                         ".Waypoint .Set 1 .ID 2 .Action Transit .EndWaypoint\n"
                         ".Waypoint .Set 1 .ID 3 .Action CAP .EndWaypoint\n")),
            1);
  std::string text = Written();
  // The input gives no time or altitude; the writer still puts both lines out, with 0 and 1000.
  EXPECT_TRUE(Has(text, ".Action \tArmed Recon\n.ActionInfo\n.Radius\t\t10\n.Time\t\t\t0\n.Altitude\t\t1000\n"
                        ".TargetClass\tAllied AA\t.EndTargetClass\n.EndActionInfo\n"));
  ASSERT_EQ(Read(text), 1);
  // The text counts sets and points from 1 and FlightPoint from 0, so .Set 1 .ID 3 is
  // FlightPoint(0, 2). The codes checked are 5 for Armed Recon, 0 for Transit, 1 for CAP and
  // target class 2 for Allied AA.
  EXPECT_EQ(FlightPoint(0, 0)->action, 5);
  EXPECT_EQ(FlightPoint(0, 0)->targetClass, 2);
  EXPECT_EQ(FlightPoint(0, 1)->action, 0);
  EXPECT_EQ(FlightPoint(0, 2)->action, 1);
}

TEST_F(MissionWriterTest, NotesBreakAfterABlankFromThe42ndCharacter) {
  // Three points take the notes set below; the fourth is left alone to show how empty notes are
  // written.
  ASSERT_EQ(Read(Mission(".Waypoint .Set 1 .ID 1 .EndWaypoint\n.Waypoint .Set 1 .ID 2 .EndWaypoint\n"
                         ".Waypoint .Set 1 .ID 3 .EndWaypoint\n.Waypoint .Set 1 .ID 4 .EndWaypoint\n")),
            1);
  std::string at41 = std::string(40, 'a') + " " + std::string(5, 'b');  // blank as the 41st character
  std::string at42 = std::string(41, 'a') + " " + "next words";         // blank as the 42nd
  std::string solid(100, 'c');
  // The notes are copied straight into the points' buffers without a length check; the longest,
  // solid, needs 101 bytes with its terminator.
  std::strcpy(FlightPoint(0, 0)->notes, at41.c_str());
  std::strcpy(FlightPoint(0, 1)->notes, at42.c_str());
  std::strcpy(FlightPoint(0, 2)->notes, solid.c_str());
  std::string text = Written();
  // The only blank comes one character too early to break at, so all 46 characters stay on one
  // line.
  EXPECT_TRUE(Has(text, ".Notes\n" + at41 + "\n.EndNotes\n"));
  // The break goes in after the blank, which stays at the end of the first line; dropping it would
  // change the note.
  EXPECT_TRUE(Has(text, ".Notes\n" + std::string(41, 'a') + " \nnext words\n.EndNotes\n"));
  // Without a blank there is nowhere to break, so even 100 characters stay whole instead of being
  // cut mid-word.
  EXPECT_TRUE(Has(text, ".Notes\n" + solid + "\n.EndNotes\n"));
  EXPECT_TRUE(Has(text, ".Notes\n\n.EndNotes\n"));  // empty notes: a lone line feed
}

TEST_F(MissionWriterTest, SummaryLineEnds) {
  // Holds both kinds of line end: the CR LF pair is kept as a pair, while the lone CR before
  // "three" turns into a line feed.
  std::strcpy(MissionSummary, "one\r\ntwo\rthree");
  std::string text = Written();
  EXPECT_TRUE(Has(text, ".MissionSummary\none\r\ntwo\nthree\n\n.EndMissionSummary\n.EndMission\n"));
}

TEST_F(MissionWriterTest, SquadNamesAndTheirReadBack) {
  // The first flight is given its names as words, the second as table indices, so both ways into
  // the same fields are covered.
  ASSERT_EQ(Read(Mission(".Aggregate label Flight .TagIdentifier 1 .Side = Allied .Nation American\n"
                         ".Info .SquadName Highway .EndSquadName .FlightName Blue .EndFlightName .EndInfo .EndAggregate\n"
                         ".Aggregate label Flight .TagIdentifier 2 .Side = Axis .Nation German .SquadNameIndex 9 "
                         ".FlightNameIndex 1 .EndAggregate\n")),
            1);
  std::string text = Written();
  EXPECT_TRUE(Has(text, ".Info\n.SquadName Highway \n.EndSquadName \n.FlightName Blue \n.EndFlightName \n.EndInfo\n"));
  // Indices count from 0, so squadron 9 is the German name "10" and flight 1 is "Second". The end
  // keys here have no trailing blank, unlike those of the American flight above.
  EXPECT_TRUE(Has(text, ".Info\n.SquadName 10 \n.EndSquadName\n.FlightName Second \n.EndFlightName\n.EndInfo\n"));
  Renew();
  ASSERT_EQ(Read(text), 1);
  int flights = 0;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) {
    auto* g = static_cast<GroupEntity*>(e);
    // The cast reads nothing yet. The data may be used as FlightInfo only after the subtype test
    // on the next line has passed.
    auto* info = reinterpret_cast<FlightInfo*>(g->groupInfo);
    if (!info || g->Subtype() != 0x6000) continue;
    ++flights;
    // The names Highway and Blue both come back as index 3 of the Allied side's tables; the Axis
    // flight gets back the 9 and 1 it started with.
    EXPECT_EQ(info->squadronIndex, g->side == 1 ? 3 : 9);
    EXPECT_EQ(info->flightIndex, g->side == 1 ? 3 : 1);
  }
  // Guards the loop: without this count it would pass even if no flight had been read back.
  EXPECT_EQ(flights, 2);
}

// A group without a nation, saved and read back: no empty nation key is
// written, so the keys after it (the hidden flag, the names) stay theirs.
TEST_F(MissionWriterTest, AGroupWithoutANationKeepsTheKeysAfterIt) {
  // Used as a snprintf format with one %s for the nation, so a literal percent sign added here
  // must be doubled, and the filled text must fit the 512 bytes below or its end is cut off.
  const std::string flight =
      ".Aggregate label Flight .TagIdentifier 1 .Side = Allied%s .ICONHIDDEN\n"
      ".Info .SquadName Highway .EndSquadName .FlightName Blue .EndFlightName .EndInfo\n"
      ".Entity label P51 .TagIdentifier 2 .PlaneAI 0 .EndEntity\n.EndAggregate\n";
  auto with = [&](const char* nation) {
    char text[512];
    std::snprintf(text, sizeof text, flight.c_str(), nation);
    return Mission(text);
  };
  // An ASSERT inside the lambda leaves only the lambda, not the test; the text in what tells which
  // of the two reads failed.
  auto check = [](const char* what) {
    GroupEntity* g = nullptr;
    for (SimEntity* e = FirstGroup(); e; e = NextGroup())
      if (e->Subtype() == 0x6000) g = static_cast<GroupEntity*>(e);
    ASSERT_NE(g, nullptr) << what;
    EXPECT_STREQ(GroupNationText(g), "") << what;
    EXPECT_EQ(g->iconHidden, 1) << what;
    const auto* info = reinterpret_cast<const FlightInfo*>(g->groupInfo);
    ASSERT_NE(info, nullptr) << what;
    EXPECT_EQ(info->squadronIndex, 3) << what;
    EXPECT_EQ(info->flightIndex, 3) << what;
  };
  ASSERT_EQ(Read(with("")), 1);
  check("read");
  const std::string saved = Written();
  EXPECT_FALSE(Has(saved, ".Nation")) << saved;
  Renew();
  ASSERT_EQ(Read(saved), 1);
  check("saved and read back");
  // A group with a nation still writes it.
  Renew();
  // The leading blank is needed because the %s follows "Allied" directly.
  ASSERT_EQ(Read(with(" .Nation British")), 1);
  EXPECT_TRUE(Has(Written(), ".Nation\t British\n"));
}

// An aircraft on no way set (48, as the editor leaves it) writes no route,
// which reads back without a message; one on a set keeps it.
TEST_F(MissionWriterTest, AnAircraftOnNoWaySetWritesNoRoute) {
  ASSERT_EQ(Read(Mission(".Waypoint .Set 3 .ID 1 .EndWaypoint\n"
                         ".Entity label P51 .TagIdentifier 1 .PlaneAI 0 .PlaneWayPoints 3 .EndEntity\n"
                         ".Entity label P51 .TagIdentifier 2 .PlaneAI 0 .EndEntity\n")),
            1);
  // Sets are stored counting from 0 and written counting from 1, so 48 would come out as 49 if it
  // were treated like a real set; the checks below expect 0 instead.
  static_cast<AircraftEntity*>(ByTag(2))->waypointSet = 48;
  const std::string saved = Written();
  EXPECT_TRUE(Has(saved, "\t.PlaneWayPoints\t3\n")) << saved;
  EXPECT_TRUE(Has(saved, "\t.PlaneWayPoints\t0\n")) << saved;
  EXPECT_FALSE(Has(saved, "\t.PlaneWayPoints\t49\n")) << saved;
  Renew();
  // Drops what the earlier steps may have reported, so the last check speaks for the second read
  // alone.
  Messages.clear();
  ASSERT_EQ(Read(saved), 1);
  EXPECT_TRUE(Messages.empty()) << Messages.front();
}

TEST_F(MissionWriterTest, ResultsModeLeavesOutEmptyFlights) {
  ASSERT_EQ(Read(Mission(".Aggregate label Flight .TagIdentifier 1\n.Entity label P51 .TagIdentifier 2 .PlaneAI 0"
                         " .Skill ACE .EndEntity\n.EndAggregate\n"
                         ".Aggregate label Flight .TagIdentifier 3 .EndAggregate\n")),
            1);
  // Static because a lambda without captures, as a plain function pointer needs, can still reach
  // it. Changing it later changes what the hook returns at the next write.
  static int32_t Skill = 80;
  MissionFileHooks.pilotSkill = [](const Brain*) { return Skill; };
  std::string normal = Written();
  size_t flights = 0;
  for (size_t at = normal.find(".Type Flight"); at != std::string::npos; at = normal.find(".Type Flight", at + 1))
    ++flights;
  EXPECT_EQ(flights, 2u);
  // The word comes from the number the hook returns: 80 is written as ACE and 60, below, as
  // Veteran.
  EXPECT_TRUE(Has(normal, "\t.Skill\tACE\n"));
  Skill = 60;
  EXPECT_TRUE(Has(Written(), "\t.Skill\tVeteran\n"));

  std::string path = OutPath("results");
  MissionResultsMode = 1;
  ASSERT_EQ(WriteMissionFile(path.c_str()), 1);
  MissionResultsMode = 0;
  std::string results = Slurp(path);
  EXPECT_EQ(results.find(".Type Flight"), results.rfind(".Type Flight"));  // one flight only
  // Results mode writes the kill mark even when it is 0, whereas an ordinary save, as the next
  // test shows, names it only for a counted aircraft.
  EXPECT_TRUE(Has(results, "\t.Damage 0.000000\n\t.KillCounted 0\n"));
  EXPECT_FALSE(Has(results, ".Skill"));
}

TEST_F(MissionWriterTest, ACountedLossSurvivesSaveAndReload) {
  ASSERT_EQ(Read(Mission(".Entity label P51 .TagIdentifier 1 .PlaneAI 0 .EndEntity\n"
                         ".Entity label P51 .TagIdentifier 2 .PlaneAI 0 .EndEntity\n")),
            1);
  static_cast<AircraftEntity*>(ByTag(1))->killCounted = 1;
  std::string saved = Written();
  EXPECT_EQ(saved.find(".KillCounted"), saved.rfind(".KillCounted"));  // only the counted one
  Renew();
  ASSERT_EQ(Read(saved), 1);
  int counted = 0, aircraft = 0;  // the writer renumbers the tags: look at every aircraft
  // The loop step counts aircraft while the body adds up their marks, so a lost aircraft and a
  // lost mark show up separately.
  for (SimEntity* e = FirstAircraft(); e; e = NextAircraft(), ++aircraft)
    counted += static_cast<AircraftEntity*>(e)->killCounted;
  EXPECT_EQ(aircraft, 2);
  EXPECT_EQ(counted, 1);
}

TEST_F(MissionWriterTest, TriggersAreWrittenInFileOrderButNotByANetworkClient) {
  // The expected text differs from the input on purpose: the quotes around now and the // remark
  // are gone, the time has six decimals, and the trigger without a name is called "Trigger
  // Unnamed".
  std::string first = ".Trigger\n\t.Name Go now .EndString\n\t.Check\n\t\t.TIME 5.000000\n\t.EndCheck\n.EndTrigger\n";
  std::string second = ".Trigger\n\t.Name Trigger Unnamed .EndString\n.EndTrigger\n";
  ASSERT_EQ(Read(Mission(".Trigger .Name Go \"now\" .EndString .Check .TIME 5 // soon\n .EndCheck .EndTrigger\n"
                         ".Trigger .EndTrigger\n")),
            1);
  std::string text = Written();
  EXPECT_TRUE(Has(text, "\n\n" + first + second + ".MissionSummary\n")) << text;
  // Until the hook below answers 1, the writer takes this machine for a client and leaves the
  // triggers out.
  NetworkGame = 1;
  EXPECT_FALSE(Has(Written(), ".Trigger"));  // a client
  MissionFileHooks.isHost = [] { return 1; };
  EXPECT_TRUE(Has(Written(), first));
}

TEST_F(MissionWriterTest, EntityLinesAndTags) {
  ASSERT_EQ(Read(Mission(".Entity label P51 .TagIdentifier 40 .IsPlayer .PlaneWayPoints 2 .CallSign Red1 "
                         ".FuelPercent 75 .PositionX 1.234 .Yaw 90 .Speed 50 .ICONHIDDEN .EndEntity\n"
                         ".Entity label KINGTIGER .TagIdentifier 41 .VehicleAI 1 .VehicleWayPoints 3 .Side = Axis "
                         ".EndEntity\n")),
            1);
  SimEntity* p51 = ByTag(40);
  ASSERT_NE(p51, nullptr);
  std::string text = Written();
  char head[64];
  // Outside a network game the tag written is the entity's own id, not the 40 from the input, so
  // the expected text is built from the live object.
  std::snprintf(head, sizeof head, ".Entity\n\t.TypeName P51\n\t.TagIdentifier %u\n\t.IsPlayer\n", p51->id);
  EXPECT_TRUE(Has(text, head));
  // Only .CallSign was given, and the multiplayer call sign takes the same value. Positions are
  // rounded to two decimals, 1.234 to 1.23, and the expected text stops before the yaw's fifth
  // decimal, leaving that digit unchecked.
  EXPECT_TRUE(Has(text, "\t.PlaneWayPoints\t2\n\t.Callsign  Red1\n\t.MPCallsign  Red1\n\t.FuelPercent \t 75.000000\n"
                        "\t.PositionX 1.23\n\t.PositionY 0.00\n\t.PositionZ 0.00\n\t.Yaw 90.0000"));
  EXPECT_TRUE(Has(text, "\n\t.Pitch 0.00000\n\t.Roll 0.00000\n\t.Speed 50.000\n\t.Side = Allied\n\t.ICONHIDDEN\n\t.WeaponLoadOut  NONE\n"
                        ".EndEntity\n"));
  EXPECT_TRUE(Has(text, "\t.TypeName KINGTIGER\n"));
  EXPECT_TRUE(Has(text, "\t.VehicleAI  1\n\t.VehicleWayPoints\t3\n"));
  NetworkGame = 1;  // in a network game the mission tags are written
  EXPECT_TRUE(Has(Written(), "\t.TypeName P51\n\t.TagIdentifier 40\n"));
}

TEST_F(MissionWriterTest, AGroupInsideAnArmyGroupIsWrittenOnceInsideIt) {
  ASSERT_EQ(Read(Mission(".Aggregate label ArmyGroup .TagIdentifier 1 .Side = Axis .Nation German\n"
                         ".Aggregate label Flight .TagIdentifier 2 .Side = Axis .Nation German\n"
                         ".Entity label BF109 .TagIdentifier 3 .PlaneAI 0 .CallSign Hans .EndEntity\n.EndAggregate\n"
                         ".Info\n.Name  Kampfgruppe .EndName\nWaypoint = 6\nNext Waypoint = 2\nOrders = RETREAT\n"
                         "Side = AXIS\n.EndInfo\n.EndAggregate\n")),
            1);
  std::string text = Written();
  size_t army = text.find(".Type ArmyGroup");
  size_t flight = text.find(".Type Flight");
  ASSERT_NE(army, std::string::npos);
  ASSERT_NE(flight, std::string::npos);
  EXPECT_LT(army, flight);
  EXPECT_EQ(flight, text.rfind(".Type Flight"));  // not again as a group of its own
  // The input's "Waypoint = 6" is overridden by the "Next Waypoint = 2" after it, so 2 is the
  // value saved.
  EXPECT_TRUE(Has(text, "Waypoint = 2\nNext Waypoint = 0\nNext Waypoint = 2\n"));  // the last line read won
  EXPECT_TRUE(Has(text, "Orders = RETREAT\n"));
  Renew();
  ASSERT_EQ(Read(text), 1);
  int groups = 0;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) groups += e->Subtype() == 0x6000 || e->Subtype() == 0x6001;
  // One army group and one flight; a flight written both inside the army group and on its own
  // would make three.
  EXPECT_EQ(groups, 2);
  auto* g = static_cast<GroupEntity*>(FirstGroup());
  while (g && g->Subtype() != 0x6001) g = static_cast<GroupEntity*>(NextGroup());
  ASSERT_NE(g, nullptr);
  // The army group's only member is the flight itself; the aircraft belongs to the flight, one
  // level down.
  ASSERT_EQ(g->memberCount, 1);
  EXPECT_EQ(g->members[0]->Subtype(), 0x6000);
  auto* info = reinterpret_cast<ArmyGroupInfo*>(g->groupInfo);
  EXPECT_EQ(info->waypoint, 2);  // kept through the second line
  EXPECT_EQ(info->orders, 3);
  EXPECT_STREQ(info->name, "Kampfgruppe");
}

// An aircraft without a call sign is written with an empty value; reading the
// save back keeps the value empty and every key after it.
TEST_F(MissionWriterTest, AnEmptyCallSignReadsBackEmptyAndKeepsTheKeysAfterIt) {
  ASSERT_EQ(Read(Mission(".Entity label P51 .TagIdentifier 1 .PlaneAI 0 .FuelPercent 40 .EndEntity\n")), 1);
  const std::string saved = Written();
  // Nothing stands between the key and the line end. A reader that simply took the next word would
  // use .MPCallsign as the call sign and lose that key.
  ASSERT_TRUE(Has(saved, "\t.Callsign  \n\t.MPCallsign  \n\t.FuelPercent")) << saved;
  Renew();
  Messages.clear();
  ASSERT_EQ(Read(saved), 1);
  AircraftEntity* a = nullptr;
  for (SimEntity* e = FirstEntity(); e; e = NextEntity())
    if (e->Category() == CategoryAircraft) a = static_cast<AircraftEntity*>(e);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a->callSign, "");
  EXPECT_STREQ(a->mpCallSign, "");
  // The file holds a percentage and the aircraft a fraction, so 40 becomes 0.4; the right value
  // here also shows that the key after the empty ones was still read.
  EXPECT_NEAR(a->fuelFactor, 0.4f, 1e-5f);
  EXPECT_TRUE(Messages.empty()) << Messages.front();
}

// A one-word value given as a quoted token (one left open runs to the end
// of its line, its line feed included) keeps the token's first word, as
// its save reads back; the save of the save is the save.
TEST_F(MissionWriterTest, QuotedOneWordValuesKeepTheirFirstWord) {
  // The nation and the first call sign open a quote that is never closed, while the second call
  // sign is properly quoted but holds two words.
  ASSERT_EQ(Read(Mission(".Aggregate label Flight .TagIdentifier 1\n.Nation \"American\n"
                         ".Info .SquadName Highway .EndSquadName .FlightName Blue .EndFlightName .EndInfo\n"
                         ".Entity label P51 .TagIdentifier 2 .PlaneAI 0\n.Callsign \"Quadrant1\n"
                         ".MPCallsign \"Red  Two\" .EndEntity\n.EndAggregate\n")),
            1);
  const std::string saved = Written();
  EXPECT_TRUE(Has(saved, ".Nation\t American\n.Info")) << saved;
  EXPECT_TRUE(Has(saved, "\t.Callsign  Quadrant1\n\t.MPCallsign  Red\n\t.FuelPercent")) << saved;
  Renew();
  ASSERT_EQ(Read(saved), 1);
  const std::string again = Written();
  // Compares from the first group to the end of the file; the header before it is not part of the
  // check.
  EXPECT_EQ(again.substr(again.find(".Aggregate")), saved.substr(saved.find(".Aggregate")));
}

// What a save holds reads back to the same save: a flight and a division
// of no side keep their names (written from the table of the side the save
// names), and vehicle points listed out of order keep their actions.
TEST_F(MissionWriterTest, GroupsOfNoSideAndPointsOutOfOrderSaveAsTheyReadBack) {
  ASSERT_EQ(Read(Mission(".Aggregate label Flight .TagIdentifier 1\n"
                         ".Info .SquadName Highway .EndSquadName .FlightName Blue .EndFlightName .EndInfo\n"
                         ".Entity label P51 .TagIdentifier 2 .PlaneAI 0 .EndEntity\n.EndAggregate\n"
                         ".Aggregate label Division .TagIdentifier 3\n.Info .Name 3rd Armd Div .EndName .EndInfo\n"
                         ".EndAggregate\n"
                         ".WaypointVeh .Set 1 .ID 2 .PosX 200 .PosZ 200 .EndWaypoint\n"
                         ".WaypointVeh .Set 1 .ID 1 .PosX 100 .PosZ 100 .EndWaypoint\n")),
            1);
  // Clears the side after reading, once the names have been resolved, so the writer has to find
  // them for groups that belong to no side.
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) e->side = 0;
  const std::string first = Written();
  Renew();
  ASSERT_EQ(Read(first), 1);
  const std::string second = Written();
  // (The object numbers are the ids of each read.)
  for (const std::string& saved : {first, second}) {
    EXPECT_TRUE(Has(saved, ".SquadName Highway \n.EndSquadName \n.FlightName Blue \n")) << saved;
    EXPECT_TRUE(Has(saved, ".Name 3rd Armd Div \n")) << saved;
    // The actions follow the point numbers, not the order in the input: point 1 leads on to
    // another and continues, while point 2, listed first but last in the route, stops.
    EXPECT_TRUE(Has(saved, "\t.ID  1\n\t.PosX  100\n\t.PosY  0\n\t.PosZ  100\n\t.Action \tContinue\n")) << saved;
    EXPECT_TRUE(Has(saved, "\t.ID  2\n\t.PosX  200\n\t.PosY  0\n\t.PosZ  200\n\t.Action \tStop\n")) << saved;
  }
}

}  // namespace
