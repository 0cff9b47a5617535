// Mission triggers: the blocks of every check and action kind read and
// written, the evaluation, the references, the objectives, the cinema and
// the events the actions post.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ai/brains/brains.h"
#include "core/base/timer.h"
#include "core/input/key_commands.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "core/world/bridges.h"
#include "core/world/entity_registry.h"
#include "core/world/world_events.h"
#include "missions/session/results.h"
#include "missions/session/session.h"
#include "missions/triggers/trigger_actions.h"
#include "tests/missions/mission_file_fixture.h"

using namespace mission_test;

namespace {

// The triggers' clock in seconds. Cases set it by hand and the fixture passes Clock to the
// triggers, so minutes of mission time pass without waiting.
float Now = 0;
float Clock() { return Now; }

// An event copied out of the queue: reading the next event reuses the same WorldEvent, so the
// payload needs storage of its own.
struct Posted {
  int32_t code;
  std::vector<uint8_t> payload;
};

class TriggersTest : public MissionFileTest {
 protected:
  void SetUp() override {
    // The base fixture goes first; the list that Triggers points to is expected to exist by the
    // end of this set-up.
    MissionFileTest::SetUp();
    Now = 0;
    SetTriggerClock(Clock);
    // Each case starts from a default record and fills in only the services it watches, so no
    // lambda of an earlier case is called again.
    TriggerServices = TriggerServicesRecord{};
    LoadNextMissionPending = 0;
    NextMissionPath[0] = 0;
    TriggerMessageHandler = Collect;
    ASSERT_NE(Triggers, nullptr);
  }
  void TearDown() override {
    // The clock, the services and the message handler are globals that point into this file's
    // code, so they are taken out again after each case.
    SetTriggerClock(nullptr);
    TriggerServices = TriggerServicesRecord{};
    TriggerMessageHandler = nullptr;
    MissionFileTest::TearDown();
  }
  // The local queue's events, drained.
  static std::vector<Posted> Events() {
    // Reading removes the events. Cases also call this and drop the result, to empty the queue
    // before the action they want to watch.
    std::vector<Posted> out;
    WorldEvent e;
    while (ReadWorldEvent(0, &e) == 1) out.push_back({e.code, std::vector<uint8_t>(e.payload, e.payload + e.length)});
    return out;
  }
  // The text of the triggers as the writer writes them.
  static std::string TriggerText() {
    // Reads back the file that WriteAll() wrote last and cuts it from the first trigger up to the
    // summary, so the header and the objects do not enter the comparisons. A mission without
    // triggers gives an empty text.
    std::string text = Slurp(WrittenPath());
    size_t from = text.find(".Trigger\n");
    size_t to = text.find(".MissionSummary");
    return from == std::string::npos ? "" : text.substr(from, to - from);
  }
  static std::string& WrittenPath() {
    // A static inside a function, so that the static TriggerText() and the cases share the path of
    // the last save.
    static std::string path;
    return path;
  }
  std::string WriteAll() {
    // Each call writes under the same name, so the file holds the latest save only; a case that
    // needs an older text keeps the returned string.
    WrittenPath() = OutPath("triggers");
    EXPECT_EQ(WriteMissionFile(WrittenPath().c_str()), 1);
    return TriggerText();
  }
  // New triggers go in at the head of the list, so this is the one added or read last. After
  // reading a file with two triggers it gives the second, and the first is next in the list.
  Trigger* First() { return Triggers->triggers ? Triggers->triggers->trigger : nullptr; }
  // A trigger of the list with a check and an action of the given kinds.
  Trigger* Add(int32_t check, int32_t action) {
    // Only the first check and the first action get a kind; the second places stay as a new
    // Trigger has them. The list holds the trigger from AddTrigger on, and the returned pointer is
    // for changing it further.
    auto* t = new Trigger;
    SetConditionKind(t->conditions[0], check);
    SetActionKind(t->actions[0], action);
    AddTrigger(Triggers, t);
    return t;
  }
};

// Spells the words low byte first, as event payloads are compared: 258 becomes 02 01 00 00. The
// cast to unsigned comes before the shift, so -1 gives four bytes of FF.
std::vector<uint8_t> Words(std::initializer_list<int32_t> words) {
  std::vector<uint8_t> out;
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
  return out;
}
// Copies the bits of the float into a word instead of converting the value, so 40.0 becomes 00 00
// 20 42 and not the integer 40.
std::vector<uint8_t> Real(float v) {
  int32_t w;
  std::memcpy(&w, &v, 4);
  return Words({w});
}
// The first list is taken by value, so the bytes are appended to a copy and calls can be nested.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every check kind as the writer writes it: reading the text and writing
// it again gives the same text, with the kind read from its keyword.
struct BlockCase {
  int32_t kind;
  // The body of the block exactly as the writer spells it, tabs and decimals included, because the
  // comparison is made byte for byte.
  const char* lines;
};
// The rows cover the kinds 0 to 30. A kind has several rows where its target can be named in more
// than one way: kind 9 takes a bridge name, a building or a tag, and each form must be written
// back as it was read.
const BlockCase CheckCases[] = {
    {0, "\t\t.TIME 30.500000\n"},
    {1, "\t\t.PLANEREACHED\n\t\t\t.TagIdentifier 41\n\t\t\t.Waypoint 3\n"},
    {2, "\t\t.FLIGHTREACHED\n\t\t\t.TagIdentifier 42\n\t\t\t.Waypoint 2\n"},
    {3, "\t\t.REACHEDMINALT\n\t\t\t.TagIdentifier 41\n\t\t\t.Altitude 300\n"},
    {4, "\t\t.REACHEDMAXALT\n\t\t\t.TagIdentifier 41\n\t\t\t.Altitude 6000\n"},
    {5, "\t\t.REACHEDMINSPEED\n\t\t\t.TagIdentifier 41\n\t\t\t.Speed 50\n"},
    {6, "\t\t.REACHEDMAXSPEED\n\t\t\t.TagIdentifier 41\n\t\t\t.Speed 180\n"},
    {7, "\t\t.PLANEDAMAGED\n\t\t\t.TagIdentifier 41\n\t\t\t.Amount 75.000000\n"},
    {8, "\t\t.TANKDAMAGED\n\t\t\t.Division Lehr PzD .EndString\n\t\t\t.Tank KINGTIGER .EndString\n\t\t\t.Amount 60\n"},
    {9, "\t\t.OBJECTDAMAGED\n\t\t\t.BridgeName Liege_1 .EndString\n\t\t\t.Amount 80.000000\n"},
    {9, "\t\t.OBJECTDAMAGED\n\t\t\t.BuildingAt Malmedy depot .EndString\n\t\t\t.Amount 50.000000\n"},
    {9, "\t\t.OBJECTDAMAGED\n\t\t\t.TagIdentifier 43\n\t\t\t.Amount 50.000000\n"},
    {10, "\t\t.OBJECTNOTDAMAGED\n\t\t\t.TagIdentifier 43\n\t\t\t.Amount 20.000000\n"},
    {11, "\t\t.PLANENOTDAMAGED\n\t\t\t.TagIdentifier 41\n\t\t\t.Amount 10.000000\n"},
    {12, "\t\t.TANKNOTDAMAGED\n\t\t\t.Division Lehr PzD .EndString\n\t\t\t.Tank PANTHER .EndString\n\t\t\t.Amount 20\n"},
    {13, "\t\t.PLANESREMAINING\n\t\t\t.Squad Darkfold .EndString\n\t\t\t.Flight Yellow .EndString\n\t\t\t.Amount 0\n"},
    {14, "\t\t.PLANESALIVEMO\n\t\t\t.Squad Darkfold .EndString\n\t\t\t.Flight Yellow .EndString\n\t\t\t.Amount 2\n"},
    {15, "\t\t.PLANESREMAININGINSQUAD\n\t\t\t.Squad Darkfold .EndString\n\t\t\t.Amount 1\n"},
    {16, "\t\t.PLANESALIVEINSQUADMO\n\t\t\t.Squad Darkfold .EndString\n\t\t\t.Amount 3\n"},
    {17, "\t\t.DIVISIONHEALTHGREATERTHAN\n\t\t\t.Division Lehr PzD .EndString\n\t\t\t.Amount 50.000000\n"},
    {18, "\t\t.DIVISIONHEALTHLESSTHAN\n\t\t\t.Division Lehr PzD .EndString\n\t\t\t.Amount 25.000000\n"},
    {19, "\t\t.ALLIEDVEHICLESDESTROYED\n\t\t\t.Type ARMOR .EndString\n\t\t\t.Number 4\n"},
    {20, "\t\t.AXISVEHICLESDESTROYED\n\t\t\t.Type FLAK .EndString\n\t\t\t.Number 2\n"},
    {21, "\t\t.DIVISIONVEHICLESDESTROYED\n\t\t\t.Division 2nd Armd Div .EndString\n\t\t\t.Type ARTILLERY .EndString\n"
         "\t\t\t.Number 3\n"},
    {22, "\t\t.ALLMOCOMPLETE\n"},
    {23, "\t\t.UNITSDESTROYED\n\t\t\t.UnitType BF109 .EndString\n\t\t\t.Number 5\n"},
    {24, "\t\t.FUELLEVEL\n\t\t\t.TagIdentifier 41\n\t\t\t.Amount 40\n"},
    {25, "\t\t.RANDOM 50\n"},
    {26, "\t\t.CLOSETOFLIGHT\n\t\t\t.TagIdentifier 41\n\t\t\t.TagIdentifier 42\n\t\t\t.Distance 1500\n"},
    {27, "\t\t.FLIGHTCLOSETOFLIGHT\n\t\t\t.Squad Darkfold .EndString\n\t\t\t.Flight Yellow .EndString\n"
         "\t\t\t.Squad Blackthorn .EndString\n\t\t\t.Flight Red .EndString\n\t\t\t.Distance 2000\n"},
    {28, "\t\t.CLOSETOTARGET\n\t\t\t.TagIdentifier 41\n\t\t\t.TagIdentifier 43\n\t\t\t.Distance 800.000000\n"},
    {28, "\t\t.CLOSETOTARGET\n\t\t\t.TagIdentifier 41\n\t\t\t.BridgeName Liege_1 .EndString\n"
         "\t\t\t.Distance 800.000000\n"},
    {29, "\t\t.FLIGHTCLOSETOTARGET\n\t\t\t.Squad Darkfold .EndString\n\t\t\t.Flight Yellow .EndString\n"
         "\t\t\t.TagIdentifier 43\n\t\t\t.Distance 3000.000000\n"},
    {30, "\t\t.FLIGHTCLOSETODIVISION\n\t\t\t.Squad Darkfold .EndString\n\t\t\t.Flight Yellow .EndString\n"
         "\t\t\t.TagIdentifier 44\n\t\t\t.Distance 4000.000000\n"},
};

// The rows run from 0 to 24 without a 22. Kind 21 has three rows, since its placement and then the
// orientation and height are optional and must not appear in the save when they were not read. The
// .Brain line of kind 24 stands without tabs, as the writer puts it.
const BlockCase ActionCases[] = {
    {0, "\t\t.CHANGEWAYPOINT\n\t\t\t.TagIdentifier 41\n\t\t\t.Waypoint 2\n"},
    {1, "\t\t.CHANGEFLIGHTWAYPOINT\n\t\t\t.Squad Darkfold .EndString\n\t\t\t.Flight Yellow .EndString\n"
        "\t\t\t.Waypoint 3\n"},
    {2, "\t\t.CHANGEWAYSET\n\t\t\t.TagIdentifier 42\n\t\t\t.Wayset 2\n"},
    {3, "\t\t.PLAYSOUND\n\t\t\t.SoundID 17\n"},
    {4, "\t\t.PLAYEFFECT\n\t\t\t.EffectID 2\n"},
    {5, "\t\t.DISPLAYTEXT\n\t\t\t.StartString The bridge is down. .EndString\n"},
    {6, "\t\t.DISPLAYSCROLLINGTEXT\n\t\t\t.TimeDuration 2.500000\n\t\t\t.RightCorner 1\n"},
    {7, "\t\t.DISPLAYFADINGTEXT\n\t\t\t.StartString Malmedy .EndString\n\t\t\t.XPos 0.250\n\t\t\t.YPos 0.750\n"},
    {8, "\t\t.DISPLAYLOGO\n"},
    {9, "\t\t.ENDSIM\n"},
    {10, "\t\t.DAMAGEOBJ\n\t\t\t.BridgeName Liege_1 .EndString\n\t\t\t.Amount 100.000000\n"},
    {10, "\t\t.DAMAGEOBJ\n\t\t\t.TagIdentifier 43\n\t\t\t.Amount 40.000000\n"},
    {11, "\t\t.CHANGECAM\n\t\t\t.CamType TRACKVIEW\n\t\t\t.TagIdentifier 41\n"},
    {12, "\t\t.ROTATECAMYAW\n\t\t\t.StartYaw 0.000000\n\t\t\t.EndYaw 1.500000\n\t\t\t.Time 4.000000\n"},
    {13, "\t\t.ROTATECAMPITCH\n\t\t\t.StartPitch -0.200000\n\t\t\t.EndPitch 0.200000\n\t\t\t.Time 2.000000\n"},
    {14, "\t\t.MOVECAMDIST\n\t\t\t.StartDist 50.000000\n\t\t\t.EndDist 20.000000\n\t\t\t.Time 3.000000\n"},
    {15, "\t\t.STARTCINEMA\n\t\t\t.CamType CHASEVIEW\n\t\t\t.TagIdentifier 41\n\t\t\tEXIT\n\t\t\t.Yaw 0.500000\n"
         "\t\t\t.Pitch 0.100000\n\t\t\t.Dist 30.000000\n"},
    {16, "\t\t.ENDCINEMA\n"},
    {17, "\t\t.LOADNEXTMISSION\n\t\t\t.MissionName escort .EndString\n"},
    {18, "\t\t.CHANGESIDE\n\t\t\t.TagIdentifier 43\n"},
    {19, "\t\t.PARACHUTEDROP\n\t\t\t.TagIdentifier 41\n\t\t\t.Number 0\n"},
    {20, "\t\t.TRIGGERATRIGGER\n\t\t\t.TriggerName Second wave .EndString\n"},
    {21, "\t\t.AWAKEOBJ\n\t\t\t.TagIdentifier 41\n"},
    {21, "\t\t.AWAKEOBJ\n\t\t\t.TagIdentifier 41\n\t\t\t.Placement\n\t\t\t\t.TagIdentifier 42\n\t\t\t\t.Angle 90\n"
         "\t\t\t\t.Distance 500\n"},
    {21, "\t\t.AWAKEOBJ\n\t\t\t.TagIdentifier 41\n\t\t\t.Placement\n\t\t\t\t.TagIdentifier 42\n\t\t\t\t.Angle 90\n"
         "\t\t\t\t.Distance 500\n\t\t\t\t.RelativeOrientation TOWARDS\n\t\t\t\t.HEIGHT 200\n"},
    {23, "\t\t.DAMAGEPLANE\n\t\t\t.TagIdentifier 41\n\t\t\t.Amount 30.000000\n"},
    {24, "\t\t.BRAINSET\n\t\t\t.TagIdentifier 42\n.Brain  OFF\n"},
};

TEST_F(TriggersTest, EveryCheckAndActionBlockReadsAndWritesBack) {
  // A fatal assertion inside the lambda leaves only the lambda, so one broken block does not keep
  // the later ones from being tried.
  auto roundTrip = [this](const std::string& block, bool check, int32_t kind) {
    SCOPED_TRACE(block);
    // The input is already in the writer's own form, so the save can be compared with the input
    // itself and no second expected text is needed.
    std::string trigger = ".Trigger\n\t.Name Case .EndString\n" + block + ".EndTrigger\n";
    ASSERT_EQ(Read(Mission(trigger)), 1);
    ASSERT_NE(First(), nullptr);
    EXPECT_EQ(check ? First()->conditions[0]->kind : First()->actions[0]->kind, kind);
    EXPECT_EQ(WriteAll(), trigger);
  };
  // The flag tells the lambda whether the kind is looked up in the first check or in the first
  // action.
  for (const BlockCase& c : CheckCases) roundTrip(std::string("\t.Check\n") + c.lines + "\t.EndCheck\n", true, c.kind);
  for (const BlockCase& c : ActionCases)
    roundTrip(std::string("\t.Action\n") + c.lines + "\t.EndAction\n", false, c.kind);
}

// A tag is a signed 32-bit number that the writer prints unsigned: a
// reference to an object that is gone is written 4294967295 and must read
// back as -1, so that a mission saved again writes the same line; -1 is no
// tag, so it never finds an object (the untagged ones carry it). Written
// "-1" by hand it is -1 too; past the 32 bits the number is clamped. Tags of
// objects read the same way.
TEST_F(TriggersTest, TagsReadBackAsTheSigned32BitNumbersTheWriterPrintsUnsigned) {
  struct Case {
    const char* text;
    int32_t tag;
    const char* written;  // the reference written again (it waits: nothing carries the tag)
  };
  // The last two rows lie outside 32 bits and stop at the nearest end: 99999999999 is stored as
  // 2147483647. A negative end prints through its unsigned bits, so INT32_MIN is written as
  // 2147483648.
  const Case cases[] = {
      {"4294967295", -1, "4294967295"},       {"-1", -1, "4294967295"},
      {"41", 41, "41"},                       {"2147483648", INT32_MIN, "2147483648"},
      {"99999999999", INT32_MAX, "2147483647"}, {"-99999999999", INT32_MIN, "2147483648"},
  };
  // Counts instead of looking for one group, because for -1 the untagged groups of the session
  // match as well.
  auto groupsTagged = [](int32_t tag) {
    int n = 0;
    for (SimEntity* g = FirstGroup(); g; g = NextGroup()) n += g->missionTag == tag;
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Renew() has assertions of its own; this wrapper ends the case if one of them fails, so the
    // rest does not run on half a session.
    ASSERT_NO_FATAL_FAILURE(Renew());
    ASSERT_EQ(Read(Mission(std::string(".Trigger .Check .PLANEDAMAGED .TagIdentifier ") + c.text +
                           " .Amount 50 .EndCheck .Action .CHANGESIDE label " + c.text + " .EndAction .EndTrigger\n")),
              1);
    ASSERT_NE(First(), nullptr);
    EXPECT_EQ(First()->conditions[0]->param1, c.tag);
    // Bit 1 says that the first reference has found no object yet, and param1 holds the bare tag
    // for as long as that lasts.
    EXPECT_EQ(First()->conditions[0]->waiting, 1);
    EXPECT_EQ(First()->actions[0]->param1, c.tag);
    // The same line is expected under the check and under the action, so both writers must treat
    // the sign alike.
    const std::string line = std::string("\t\t\t.TagIdentifier ") + c.written + "\n";
    const std::string text = WriteAll();
    EXPECT_NE(text.find("\t\t.PLANEDAMAGED\n" + line), std::string::npos) << text;
    EXPECT_NE(text.find("\t\t.CHANGESIDE\n" + line), std::string::npos) << text;
    // The save reads back as the same mission.
    ASSERT_EQ(ReadMissionFile(WrittenPath().c_str()), 1);
    EXPECT_EQ(First()->conditions[0]->param1, c.tag);
    // The second save must equal the first, so repeated saving does not let the tag drift.
    EXPECT_EQ(WriteAll(), text);
    // A group's own tag.
    const int tagged = groupsTagged(c.tag);
    ASSERT_EQ(Read(Mission(std::string(".Aggregate label Flight .TagIdentifier ") + c.text +
                           " .SIDE = Allied .Info .SquadName Darkfold .EndSquadName .FlightName Yellow "
                           ".EndFlightName .EndInfo\n.EndAggregate\n")),
              1);
    EXPECT_EQ(groupsTagged(c.tag), tagged + 1);
  }
}

TEST_F(TriggersTest, ValuesAreStoredAsTheChecksUseThem) {
  ASSERT_EQ(Read(Mission(".Trigger .Check .TIME 30.5 .EndCheck .Check .CLOSETOFLIGHT .TagIdentifier 41 "
                         ".TagIdentifier 42 .Distance 1500 .EndCheck AND .Action .PARACHUTEDROP .TagIdentifier 41 "
                         ".Number 12 .EndAction .EndTrigger\n")),
            1);
  Trigger* t = First();
  EXPECT_FLOAT_EQ(SlotReal(t->conditions[0]->slot[0]), 30.5f);
  // The distance is kept squared, 1500 * 1500 = 2250000, which spares the check a square root. The
  // save below must give 1500 again, so the writer undoes the squaring.
  EXPECT_EQ(SlotInt(t->conditions[1]->slot[5]), 1500 * 1500);
  // Nothing carries the tags yet: both wait, and so does the trigger.
  EXPECT_EQ(t->conditions[1]->waiting, 3);
  EXPECT_TRUE(t->flags & TriggerWaiting);
  // Logic 2 is AND; 1 is OR, and 0 looks at the first check alone.
  EXPECT_EQ(t->logic, 2);
  std::string text = WriteAll();
  EXPECT_NE(text.find("\t\t.TIME 30.500000\n"), std::string::npos);
  EXPECT_NE(text.find("\t\t\t.Distance 1500\n"), std::string::npos);
  EXPECT_NE(text.find("\t.EndCheck\n\tAND\n\t.Check\n"), std::string::npos);
  EXPECT_NE(text.find("\t\t\t.Number 0\n"), std::string::npos);  // the jumper count is not kept
  EXPECT_NE(text.find("\t.Name Trigger Unnamed .EndString\n"), std::string::npos);
}

TEST_F(TriggersTest, TriggerBlocksKeepTheirOrderNameAndMarks) {
  std::string longName(100, 'n');
  ASSERT_EQ(Read(Mission(".Trigger .Name first .EndString .MISSIONOBJECTIVE .Hidden .EndTrigger\n"
                         ".Trigger .Name " + longName + " .EndString\n .Check .RANDOM 5 .EndCheck OR .EndTrigger\n")),
            1);
  // The trigger read last is at the head of the list, so First() gives the second one of the file.
  Trigger* second = First();
  EXPECT_EQ(std::strlen(second->name), static_cast<size_t>(TriggerNameSize - 1));  // cut to its field
  EXPECT_EQ(second->logic, 1);
  std::string text = WriteAll();
  // A find result of 0 means that the text begins with this block. The trigger read first is
  // written first although it stands last in the list, so a save does not turn the order round.
  EXPECT_EQ(text.find(".Trigger\n\t.MISSIONOBJECTIVE\n\t.Name first .EndString\n.Hidden\n.EndTrigger\n"), 0u) << text;
  // An OR line follows the place of the first check even without one.
  EXPECT_NE(text.find("\t\t.RANDOM 5\n\t.EndCheck\n\tOR\n.EndTrigger\n"), std::string::npos) << text;
  // A name cut where a blank falls ends without it, as it reads back.
  ASSERT_EQ(Read(Mission(".Trigger .Name " + std::string(62, 'n') + " cut .EndString .EndTrigger\n")), 1);
  EXPECT_EQ(std::string(First()->name), std::string(62, 'n'));
  // A quoted text keeps its words as a read of the saved text gives them.
  ASSERT_EQ(Read(Mission(".Trigger .Action .DISPLAYTEXT .StartString \"The  bridge\tis down\" .EndString .EndAction "
                         ".EndTrigger\n")),
            1);
  // The double blank and the tab each come back as one blank, which is what reading the saved
  // words would give.
  EXPECT_STREQ(First()->actions[0]->slot[0], "The bridge is down");
}

// Words a read can take from a quoted token or a file cut short, that the
// writer could not write back as they stand: each is read as its save
// reads back, so the save of the save is the save.
TEST_F(TriggersTest, WordsTheWriterCannotWriteReadAsTheirSaveReadsBack) {
  struct Case {
    const char* action;  // the trigger's text after ".Action"
    // Which text slot to look at: for a cinema slot 0 holds the camera word and slot 1 the exit
    // word; for a displayed text slot 0 holds the text.
    int slot;
    const char* stored;
  };
  const Case cases[] = {
      // An empty exit word (quoted, or the file ends) writes no word: the
      // yaw's label follows the tag at once.
      {".STARTCINEMA .CamType CHASEVIEW .TagIdentifier 41 \"\" .Yaw 0.5 .Pitch 0 .Dist 30 .EndAction .EndTrigger", 1,
       ""},
      {".STARTCINEMA .CamType CHASEVIEW .TagIdentifier 41", 1, ""},
      {".STARTCINEMA .CamType \"\" .TagIdentifier 41 EXIT .Yaw 0.5 .Pitch 0 .Dist 30 .EndAction .EndTrigger", 0, ""},
      // A word holds no blank and starts no comment.
      {".STARTCINEMA .CamType \"CHASE VIEW\" .TagIdentifier 41 \"NO EXIT\" .Yaw 0.5 .Pitch 0 .Dist 30 .EndAction "
       ".EndTrigger",
       1, "NO"},
      {".STARTCINEMA .CamType \"//x\" .TagIdentifier 41 EXIT .Yaw 0.5 .Pitch 0 .Dist 30 .EndAction .EndTrigger", 0, ""},
      {".STARTCINEMA .CamType CHASEVIEW .TagIdentifier 41 \".Yaw\" .Yaw 0.5 .Pitch 0 .Dist 30 .EndAction .EndTrigger",
       1, ""},
      // A text keeps no word that ends it or starts a comment, and no
      // blank in front when its first token gives no word.
      {".DISPLAYTEXT .StartString \"The bridge .EndString is down\" .EndString .EndAction .EndTrigger", 0,
       "The bridge is down"},
      {".DISPLAYTEXT .StartString \"a //b\" c .EndString .EndAction .EndTrigger", 0, "a c"},
      {".DISPLAYTEXT .StartString \" \" down .EndString .EndAction .EndTrigger", 0, "down"},
      // An open quote makes the rest of its line one token: the text runs
      // on to the file's end.
      {".DISPLAYTEXT .StartString \"The bridge is down. .EndString\n.EndAction .EndTrigger", 0,
       "The bridge is down. .EndAction .EndTrigger"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    ASSERT_NO_FATAL_FAILURE(Renew());
    // The text goes to the reader without Mission() around it, so the file ends right after the
    // row. The row cut short and the one with the open quote depend on that end.
    ASSERT_EQ(Read(".Mission 0.1\n.Trigger .Action " + std::string(c.action) + "\n"), 1);
    ASSERT_NE(First(), nullptr);
    EXPECT_STREQ(First()->actions[0]->slot[c.slot], c.stored);
    const std::string text = WriteAll();
    // A new session before the save is read, so the stored word can only come from the file and
    // not from the trigger that is still in memory.
    ASSERT_NO_FATAL_FAILURE(Renew());
    ASSERT_EQ(ReadMissionFile(WrittenPath().c_str()), 1);
    EXPECT_STREQ(First()->actions[0]->slot[c.slot], c.stored);
    // The save of the save must be the same text; a word that changed once more on the second read
    // would show here.
    EXPECT_EQ(WriteAll(), text);
  }
}

TEST_F(TriggersTest, WaitingReferencesAreReleasedOnceTheirObjectExists) {
  // The trigger comes before the aircraft in the file: the tag is not
  // there yet when the block is read.
  ASSERT_EQ(Read(Mission(".Trigger .Check .PLANEDAMAGED .TagIdentifier 41 .Amount 50 .EndCheck .EndTrigger\n" +
                         std::string(".Entity label P51 .TagIdentifier 41 .EndEntity\n"))),
            1);
  Trigger* t = First();
  ASSERT_TRUE(t->flags & TriggerWaiting);
  // While it waits, param1 holds the tag, 41. After the release it holds the object's id, and the
  // two must not be mixed up when a waiting trigger is inspected.
  EXPECT_EQ(t->conditions[0]->param1, 41);
  // Reading alone does not connect the tag even though the aircraft is in the same file; this call
  // looks the waiting references up again.
  ReleaseWaitingTriggers(nullptr, Triggers);
  EXPECT_FALSE(t->flags & TriggerWaiting);
  EXPECT_EQ(t->conditions[0]->param1, static_cast<int32_t>(ByTag(41)->id));
  EXPECT_EQ(t->conditions[0]->waiting, 0);
}

TEST_F(TriggersTest, ReferencesByNameFindMembersFlightsAndDivisionVehicles) {
  // The check spells the flight and the call sign in other letter cases than the objects do, so
  // the lookups must compare names without regard to case.
  ASSERT_EQ(Read(Mission(".Aggregate label Flight .TagIdentifier 10 .SIDE = Allied .Info .SquadName Darkfold "
                         ".EndSquadName .FlightName Yellow .EndFlightName .EndInfo\n"
                         ".Entity label P51 .TagIdentifier 11 .CallSign Darkfold1 .EndEntity\n"
                         ".Entity label P51 .TagIdentifier 12 .CallSign Darkfold2 .EndEntity\n.EndAggregate\n"
                         ".Aggregate label Division .TagIdentifier 20 .SIDE = Axis .Info .Name Lehr PzD .EndName "
                         ".EndInfo\n.EndAggregate\n"
                         ".Entity label GMCTRUCK .TagIdentifier 21 .EndEntity\n"
                         ".Entity label KINGTIGER .TagIdentifier 22 .EndEntity\n"
                         ".Trigger .Check .PLANEDAMAGED .Squad Darkfold .EndString label yellow .EndString "
                         "label DARKFOLD2 .EndString .Amount 50 .EndCheck\n"
                         ".Check .TANKDAMAGED .Division Lehr PzD .EndString .Tank KINGTIGER .EndString .Amount 60 "
                         ".EndCheck .Action .CHANGEFLIGHTWAYPOINT .Squad Darkfold .EndString .Flight Yellow "
                         ".EndString .Waypoint 2 .EndAction .EndTrigger\n")),
            1);
  Trigger* t = First();
  // Squadron and flight lead to the group, and the call sign then picks the member with tag 12
  // rather than the first one, tag 11.
  EXPECT_EQ(t->conditions[0]->param1, static_cast<int32_t>(ByTag(12)->id));
  EXPECT_EQ(t->conditions[0]->waiting, 0);
  // The flight action keeps the id of the group, not of an aircraft; the members are looked up
  // when the action runs.
  EXPECT_EQ(t->actions[0]->param1, static_cast<int32_t>(ByTag(10)->id));
  // The tank checks watch the named vehicle of the division; the division's
  // members come later (the group code gives them), so the check waits.
  auto* division = static_cast<GroupEntity*>(ByTag(20));
  auto* tank = static_cast<VehicleEntity*>(ByTag(22));
  TriggerCondition* c = t->conditions[1];
  EXPECT_EQ(c->waiting, 1);
  // The truck stands in front of the tank, so the lookup has to pass a member of another type
  // before it finds the one the check names.
  SimEntity* members[2] = {ByTag(21), tank};
  division->members = members;
  division->memberCount = 2;
  // Returns 1 once nothing is left to find. The members are lent from an array on the stack, so
  // the group's pointer and count are cleared right after the call.
  EXPECT_EQ(ResolveConditionReferences(c), 1);
  division->members = nullptr;
  division->memberCount = 0;
  ASSERT_EQ(c->param1, static_cast<int32_t>(tank->id));
  // A check is called with its first slot, its two parameters and itself. With no damage it does
  // not hold.
  EXPECT_EQ(c->test(c->slot[0], c->param1, c->param2, c), 0);
  // The damage equals the amount in the file, so this is the edge: 60 against 60 already holds.
  tank->damage = 60;
  EXPECT_NE(c->test(c->slot[0], c->param1, c->param2, c), 0);
  // The flight's action reaches every member.
  Events();
  t->actions[0]->run(t->actions[0]->slot[0], t->actions[0]->param1, 0, t->actions[0]);
  std::vector<Posted> e = Events();
  ASSERT_EQ(e.size(), 2u);
  // Waypoint 2 of the file is index 1 in the event: files count from 1 and the event from 0.
  EXPECT_EQ(e[0].payload, Words({static_cast<int32_t>(ByTag(11)->id), 1}));
  EXPECT_EQ(e[1].payload, Words({static_cast<int32_t>(ByTag(12)->id), 1}));
}

TEST_F(TriggersTest, AReferenceToNothingDisarmsItsTriggerWithAMessage) {
  ASSERT_EQ(Read(Mission(".Trigger .Name lost .EndString .Check .PLANEDAMAGED .TagIdentifier 99 .Amount 1 .EndCheck "
                         ".Action .ENDSIM .EndAction .EndTrigger\n")),
            1);
  Messages.clear();
  // ResolveTriggers() is the last chance for a reference. Tag 99 belongs to nothing, so the
  // trigger is disarmed rather than left waiting, and its name goes into the message so the
  // mission's author can find it.
  ResolveTriggers(Triggers);
  EXPECT_FALSE(First()->flags & TriggerArmed);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("\"lost\""), std::string::npos);
}

// Checks that hold when the test says so.
int Held[2];
int HeldTest0(char*, int32_t, int32_t, TriggerCondition*) { return Held[0]; }
int HeldTest1(char*, int32_t, int32_t, TriggerCondition*) { return Held[1]; }
int Fired = 0;
// Takes the place of an action's run function and counts the calls; a case resets Fired before the
// passes it wants to count.
void CountFiring(char*, int32_t, int32_t, TriggerAction*) { ++Fired; }

TEST_F(TriggersTest, LogicModesCombineTheChecks) {
  struct Case {
    int logic;
    // Each pair is one call of UpdateTriggers(): the answers of the first and the second check in
    // that pass.
    std::vector<std::pair<int, int>> passes;  // what the two checks give on each pass
    int firedOnPass;                          // 0: never
  };
  const Case cases[] = {
      {0, {{0, 1}, {1, 0}}, 2},          // the first check only
      {1, {{0, 0}, {0, 1}}, 2},          // either
      {2, {{1, 0}, {0, 0}, {0, 1}}, 3},  // each has held once, not together
      {2, {{1, 0}, {1, 0}}, 0},
      {3, {{1, 1}}, 0},                  // no such logic
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logic);
    // The trigger of the row before goes first, so that only one trigger can raise the count.
    FreeAllTriggers(Triggers);
    // The kinds are only a start: setting a kind also sets the functions, so the tests and the run
    // function are replaced after the kinds, never before.
    Trigger* t = Add(CondTime, ActEndCinema);
    SetConditionKind(t->conditions[1], CondTime);
    t->conditions[0]->test = HeldTest0;
    t->conditions[1]->test = HeldTest1;
    t->actions[0]->run = CountFiring;
    // In the AND row that fires, the first check holds in pass 1, neither holds in pass 2 and the
    // second holds in pass 3. The trigger remembers each check, so it fires on pass 3 although the
    // two never held together.
    t->SetLogic(c.logic);
    Fired = 0;
    int firedOn = 0;
    for (size_t pass = 0; pass < c.passes.size(); ++pass) {
      Held[0] = c.passes[pass].first;
      Held[1] = c.passes[pass].second;
      UpdateTriggers(Triggers);
      // Keeps the first pass with a firing, counted from 1; 0 is left for a trigger that never
      // fired.
      if (Fired && !firedOn) firedOn = static_cast<int>(pass) + 1;
    }
    EXPECT_EQ(firedOn, c.firedOnPass);
    EXPECT_EQ(Fired, c.firedOnPass ? 1 : 0);  // a fired trigger is disarmed
  }
}

TEST_F(TriggersTest, ARandomCheckRollsOnce) {
  Trigger* never = Add(CondRandom, ActEndCinema);
  // Chances of 0 and 100 make the roll certain, so the case does not depend on the random numbers.
  SetSlotInt(never->conditions[0]->slot[0], 0);
  never->actions[0]->run = CountFiring;
  Trigger* always = Add(CondRandom, ActEndCinema);
  SetSlotInt(always->conditions[0]->slot[0], 100);
  always->actions[0]->run = CountFiring;
  // AND with a random check: the roll is made when the other check holds.
  Trigger* paired = Add(CondRandom, ActEndCinema);
  SetSlotInt(paired->conditions[0]->slot[0], 0);
  SetConditionKind(paired->conditions[1], CondTime);
  paired->conditions[1]->test = HeldTest1;
  paired->SetLogic(2);
  paired->actions[0]->run = CountFiring;
  Held[1] = 0;
  Fired = 0;
  UpdateTriggers(Triggers);
  EXPECT_EQ(Fired, 1);
  // The roll is final: the trigger is disarmed although it did not fire, otherwise a small chance
  // tried again in each pass would come true sooner or later.
  EXPECT_FALSE(never->flags & TriggerArmed);
  EXPECT_FALSE(always->flags & TriggerArmed);
  EXPECT_TRUE(paired->flags & TriggerArmed);  // not rolled yet
  // The other check holds now, so the roll is made. With a chance of 0 it fails, which disarms the
  // trigger and leaves Fired at 1.
  Held[1] = 1;
  UpdateTriggers(Triggers);
  EXPECT_FALSE(paired->flags & TriggerArmed);
  EXPECT_EQ(Fired, 1);
}

TEST_F(TriggersTest, TimeCountsFromTheFirstEvaluationAndSleepersWaitToBeWoken) {
  // The waker names its target in other letter cases than the trigger does, so the search by name
  // must not depend on case.
  ASSERT_EQ(Read(Mission(".Trigger .Name Second wave .EndString .Check .TIME 10 .EndCheck .Action .ENDCINEMA .EndAction "
                         ".EndTrigger\n"
                         ".Trigger .Name waker .EndString .Check .TIME 100 .EndCheck .Action .TRIGGERATRIGGER "
                         ".TriggerName second WAVE .EndString .EndAction .EndTrigger\n")),
            1);
  ResolveTriggers(Triggers);
  Trigger* waker = First();
  Trigger* wave = Triggers->triggers->next->trigger;
  // Nothing in the file puts the wave to sleep. Resolving does it, because another trigger has an
  // action that wakes it.
  ASSERT_TRUE(wave->flags & TriggerSleeping);
  // The pass at 1.0 starts the waker's clock, so the passes at 50 and 101 come 49 and 100 seconds
  // after its start.
  for (float t : {1.0f, 50.0f, 101.0f}) {
    Now = t;
    UpdateTriggers(Triggers);
  }
  EXPECT_TRUE(waker->flags & TriggerArmed);  // exactly 100 s is not more than 100
  EXPECT_EQ(wave->startTime, 0.0f);         // not evaluated while it sleeps
  Now = 101.5f;
  UpdateTriggers(Triggers);
  EXPECT_FALSE(waker->flags & TriggerArmed);
  EXPECT_FALSE(wave->flags & TriggerSleeping);
  // Woken, it is evaluated from where it stands in the list: here later in
  // the same pass, which starts its clock.
  EXPECT_EQ(wave->startTime, 101.5f);
  // 111.5 - 101.5 is exactly 10 seconds, which is not more than the 10 in the file. The pass at
  // 112 makes it 10.5, and the wave fires.
  Now = 111.5f;
  UpdateTriggers(Triggers);
  EXPECT_TRUE(wave->flags & TriggerArmed);
  Now = 112;
  UpdateTriggers(Triggers);
  EXPECT_FALSE(wave->flags & TriggerArmed);
  EXPECT_EQ(TriggerCinema.fading, 1);
}

TEST_F(TriggersTest, ScheduledDamageFiresOnceAndLeavesTheList) {
  ASSERT_EQ(Read(Mission(".Entity label P51 .TagIdentifier 41 .EndEntity\n")), 1);
  int32_t target = static_cast<int32_t>(ByTag(41)->id);
  // Added before the damage is scheduled, so it ends up behind the new trigger in the list. It
  // shows whether the pass goes on correctly after an entry has been removed in the middle of it.
  Trigger* older = Add(CondTime, ActEndCinema);
  SetSlotReal(older->conditions[0]->slot[0], 2);
  older->actions[0]->run = CountFiring;
  Events();
  // The fields go into the event in this order: four whole numbers with the target second, the
  // damage, and four more words of zero.
  HitRecord hit{7, target, 2, 4, 12.5f, {0, 0, 0}, 0};
  ScheduleDamage(2.0f, hit);
  // The scheduled hit is a trigger like the others, made at the head of the list under this fixed
  // name.
  ASSERT_STREQ(First()->name, "DAMAGEME");
  // This pass starts both clocks. At 4 both have run 3 seconds, more than their 2, so both fire in
  // the same pass.
  Now = 1;
  UpdateTriggers(Triggers);
  Now = 4;
  Fired = 0;
  UpdateTriggers(Triggers);
  // Gone in the frame it fired; the trigger after it was still evaluated.
  EXPECT_EQ(First(), older);
  EXPECT_EQ(Fired, 1);
  std::vector<Posted> events = Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].code, EventEntityHit);
  // Four words, one real and four zero words make 36 bytes.
  EXPECT_EQ(events[0].payload, Cat(Cat(Words({7, target, 2, 4}), Real(12.5f)), Words({0, 0, 0, 0})));
}

// The dispatcher names the simulation clock's time at which an explosion's
// damage lands; late in a mission the damage still lands that soon after,
// not as late again as the mission has run.
TEST_F(TriggersTest, DamageTheDispatcherSchedulesLandsAtItsTime) {
  ASSERT_EQ(Read(Mission(".Entity label P51 .TagIdentifier 41 .EndEntity\n")), 1);
  // Fills the world events' hook too, so the damage goes the way the dispatcher sends it and not
  // through ScheduleDamage() directly.
  InstallTriggerServices();
  ASSERT_NE(WorldEventHooks.scheduleDamage, nullptr);
  const float saved = GameTime;
  GameTime = 80.0f;
  HitRecord hit{7, static_cast<int32_t>(ByTag(41)->id), 2, 7, 12.5f, {0, 0, 0}, 0};
  // The hook takes a point in time and the trigger's TIME check a delay, so the current time has
  // to be subtracted: 80.5 - 80 = 0.5.
  WorldEventHooks.scheduleDamage(&hit, 80.0f + 0.5f);
  ASSERT_STREQ(First()->name, "DAMAGEME");
  EXPECT_FLOAT_EQ(SlotReal(First()->conditions[0]->slot[0]), 0.5f);
  // A time already past lands at the next evaluation.
  WorldEventHooks.scheduleDamage(&hit, 79.0f);
  // 79 - 80 would be -1; the delay is held at 0. The newer trigger is at the head of the list, so
  // First() no longer means the earlier one.
  EXPECT_FLOAT_EQ(SlotReal(First()->conditions[0]->slot[0]), 0.0f);
  // GameTime is a global outside the fixture's care, so the case puts it back itself.
  GameTime = saved;
}

TEST_F(TriggersTest, ObjectivesCompletePostsOnceAndUnmetOnesFail) {
  Trigger* met = Add(CondTime, ActEndCinema);
  met->flags |= TriggerObjective;
  Trigger* sleeper = Add(CondTime, ActEndCinema);
  sleeper->flags |= TriggerObjective;
  // Resolving counts the objectives and sets the state to 1, so the objective flags have to be set
  // before this call.
  ResolveTriggers(Triggers);
  EXPECT_EQ(Triggers->objectiveState, 1);
  EXPECT_EQ(Triggers->unmetObjectives, 2);
  // Put to sleep only after the count was taken, so it is one of the two unmet objectives but is
  // not evaluated in the passes that follow.
  sleeper->flags |= TriggerSleeping;
  Events();
  for (Now = 1; Now <= 2; ++Now) UpdateTriggers(Triggers);  // TIME 0: more than 0 s after the first pass
  EXPECT_EQ(Triggers->unmetObjectives, 1);
  EXPECT_FALSE(CheckObjectives(Triggers));  // a sleeping objective is unmet
  sleeper->flags &= ~TriggerSleeping;
  // Awake, the second objective starts its clock at 3 and fires at 4. The pass at 5 is there to
  // show that the completion is not posted again.
  for (Now = 3; Now <= 5; ++Now) UpdateTriggers(Triggers);
  EXPECT_TRUE(CheckObjectives(Triggers));
  int completions = 0;
  for (const Posted& e : Events())
    if (e.code == EventObjectivesComplete) {
      ++completions;
      EXPECT_EQ(e.payload, Words({0}));
    }
  EXPECT_EQ(completions, 1);
  // State 2 stands for the objectives being complete; it followed the state 1 set by resolving.
  EXPECT_EQ(Triggers->objectiveState, 2);
}

TEST_F(TriggersTest, ActionsPostTheirEventsByteForByte) {
  ASSERT_EQ(Read(Mission(".Entity label P51 .TagIdentifier 41 .EndEntity\n"
                         ".Entity label KINGTIGER .TagIdentifier 43 .EndEntity\n")),
            1);
  int32_t plane = static_cast<int32_t>(ByTag(41)->id), tank = static_cast<int32_t>(ByTag(43)->id);
  Events();
  // Builds a trigger that is in no list and fires it directly, so checks, waiting references and
  // the armed flag play no part and only the action's event is seen. Each call ends with its own
  // trigger gone.
  auto run = [](int32_t kind, std::initializer_list<std::pair<int, float>> reals, int32_t p1, const char* text,
                std::initializer_list<std::pair<int, int32_t>> ints = {}) {
    Trigger t;
    TriggerAction* a = t.actions[0];
    SetActionKind(a, kind);
    for (auto [i, v] : reals) SetSlotReal(a->slot[i], v);
    for (auto [i, v] : ints) SetSlotInt(a->slot[i], v);
    if (text) SetSlotText(a->slot[0], text);
    a->param1 = p1;
    t.FireActions();
  };
  run(ActChangeWaypoint, {}, plane, nullptr, {{3, 1}});
  // No object has the id 12345. This action posts the hit without looking the object up, so the
  // event must still arrive.
  run(ActDamagePlane, {{3, 30.0f}}, 12345, nullptr);  // posted even for nothing
  // The same action on a tank and then on an aircraft: the expected hits differ in their third
  // word, 0 for the tank and 5 for the aircraft, so the action has to look at what it hits.
  run(ActDamageObj, {{1, 40.0f}}, tank, nullptr);
  run(ActDamageObj, {{1, 40.0f}}, plane, nullptr);
  run(ActDisplayText, {}, 0, "The bridge is down.");
  std::vector<Posted> e = Events();
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].code, EventSetWaypoint);
  EXPECT_EQ(e[0].payload, Words({plane, 0}));  // waypoint 1 is index 0
  EXPECT_EQ(e[1].code, EventEntityHit);
  EXPECT_EQ(e[1].payload, Cat(Cat(Words({-1, 12345, 5, 6}), Real(30.0f)), Words({0, 0, 0, 0})));
  EXPECT_EQ(e[2].payload, Cat(Cat(Words({-1, tank, 0, 6}), Real(40.0f)), Words({0, 0, 0, 0})));
  EXPECT_EQ(e[3].payload, Cat(Cat(Words({-1, plane, 5, 6}), Real(40.0f)), Words({0, 0, 0, 0})));
  EXPECT_EQ(e[4].code, EventChatLine);
  // The chat line is one word of -1 and 128 bytes of text. The text has 19 characters, and the
  // rest of the 132 bytes must be zero, because the whole payload is compared.
  std::vector<uint8_t> chat = Words({-1});
  chat.resize(132, 0);
  std::memcpy(chat.data() + 4, "The bridge is down.", 19);
  EXPECT_EQ(e[4].payload, chat);
}

TEST_F(TriggersTest, SidesFlipAndBrainsSwitch) {
  ASSERT_EQ(Read(Mission(".Entity label KINGTIGER .TagIdentifier 43 .SIDE = Axis .EndEntity\n")), 1);
  SimEntity* tank = ByTag(43);
  Trigger t;
  SetActionKind(t.actions[0], ActChangeSide);
  t.actions[0]->param1 = static_cast<int32_t>(tank->id);
  t.FireActions();
  // Axis is side 2 and Allied side 1. The action swaps the two rather than setting a fixed side,
  // so a second run brings the tank back to 2.
  EXPECT_EQ(tank->side, 1);
  t.FireActions();
  EXPECT_EQ(tank->side, 2);
  for (const char* word : {"on", "ON", "Off"}) {
    SCOPED_TRACE(word);
    ASSERT_EQ(Read(Mission(".Trigger .Action .BRAINSET .TagIdentifier 7 .Brain " + std::string(word) +
                           " .EndAction .EndTrigger\n")),
              1);
    // Only \"Off\" has a small f as its second letter, so this picks the one row that must give 0.
    // The words count in either case.
    EXPECT_EQ(SlotInt(First()->actions[0]->slot[0]), word[1] == 'f' ? 0 : 1);
  }
}

TEST_F(TriggersTest, CinemaEffectsSkipsAndTheNextMission) {
  // Static, so that the lambda can count without a capture; a capture would keep it from
  // converting to the service's function pointer.
  static int effects = 0;
  TriggerServices.playEffect = [](int32_t effect, SimEntity*) {
    EXPECT_GE(effect, 106);
    ++effects;
  };
  Trigger t;
  SetActionKind(t.actions[0], ActPlayEffect);
  effects = 0;
  for (int i = 0; i < 12; ++i) t.FireActions();
  EXPECT_EQ(effects, 12);  // no limit outside a cinema
  // Within a cinema the effects are limited to ten: the eleventh firing must not reach the
  // service.
  TriggerCinema.running = 1;
  effects = 0;
  for (int i = 0; i < 11; ++i) t.FireActions();
  EXPECT_EQ(effects, 10);

  SetActionKind(t.actions[0], ActEndCinema);
  // One cinema end is to be swallowed. The first firing uses that up, bringing the count to 0
  // without a fade, and the second starts the fade.
  TriggerCinema.skipCount = 1;
  t.FireActions();
  EXPECT_EQ(TriggerCinema.skipCount, 0);
  EXPECT_EQ(TriggerCinema.fading, 0);
  t.FireActions();
  EXPECT_EQ(TriggerCinema.fading, 1);

  // A next-mission trigger that never fired is not taken when the cinema ends.
  Add(CondNone, ActLoadNextMission);
  SetSlotText(First()->actions[0]->slot[0], "escort");
  LeaveCinema();
  EXPECT_EQ(TriggerCinema.running, 0);
  // The effects are counted anew for each cinema, so leaving one sets the count back to 0.
  EXPECT_EQ(TriggerCinema.effectCount, 0);
  EXPECT_EQ(LoadNextMissionPending, 0);
  // The name comes from the file: only a bare mission name is taken.
  for (const char* name : {"../secret", "C:\\autoexec", "/etc/passwd", "data/missions/escort"}) {
    SCOPED_TRACE(name);
    SetSlotText(First()->actions[0]->slot[0], name);
    First()->FireActions();
    EXPECT_EQ(LoadNextMissionPending, 0);
  }
  SetSlotText(First()->actions[0]->slot[0], "escort");
  First()->FireActions();
  EXPECT_EQ(LoadNextMissionPending, 1);
  // The name is kept as it was given, without folder or extension.
  EXPECT_STREQ(NextMissionPath, "escort");
}

TEST_F(TriggersTest, AWokenAircraftIsPlacedByItsReference) {
  ASSERT_EQ(Read(Mission(".Entity label P51 .TagIdentifier 41 .EndEntity\n"
                         ".Entity label P51 .TagIdentifier 42 .PositionX 1000 .PositionY 500 .PositionZ 2000 "
                         ".EndEntity\n")),
            1);
  SimEntity* plane = ByTag(41);
  SimEntity* reference = ByTag(42);
  reference->yaw = 0;
  // The same ground everywhere, 5 m under the reference at 500, so the height rule can be worked
  // out by hand.
  TriggerServices.groundHeight = [](float, float) { return 495.0f; };
  // Bearing 0 is straight ahead along the reference's heading (+z at
  // heading 0); below ground + 10 m the object is lifted to ground + 30 m.
  PlaceRelativeTo(plane, reference, 0, 300, 0, 0);
  EXPECT_NEAR(plane->position[0], 1000.0f, 0.1f);
  EXPECT_NEAR(plane->position[2], 2300.0f, 0.1f);
  // The aircraft would stand at the reference's height, 500. That is below 495 + 10 = 505, so it
  // is lifted to 495 + 30 = 525.
  EXPECT_FLOAT_EQ(plane->position[1], 525.0f);
  // Facing the reference, at a height above it.
  PlaceRelativeTo(plane, reference, 90, 300, 1, 200);
  EXPECT_NEAR(plane->position[0], 1300.0f, 0.5f);
  EXPECT_NEAR(plane->position[2], 2000.0f, 0.5f);
  // 500 + 200 = 700 is well above the ground limit, so nothing is lifted here.
  EXPECT_FLOAT_EQ(plane->position[1], 700.0f);
  // The aircraft lies at a bearing of 90 degrees, so looking back at the reference takes half a
  // turn more. The remainder removes whole turns, since a heading of 270 degrees may equally be
  // kept as -90.
  EXPECT_NEAR(std::remainder(plane->yaw - (1.5708f + 3.1416f), 6.2832f), 0.0f, 0.01f);
}

TEST_F(TriggersTest, ChecksReadTheWorld) {
  ASSERT_EQ(Read(Mission(".Entity label P51 .TagIdentifier 41 .PositionY 340 .EndEntity\n")), 1);
  auto* plane = static_cast<AircraftEntity*>(ByTag(41));
  // The aircraft is at 340 over ground at 40, so the altitude checks have to see 300, the height
  // above the ground.
  TriggerServices.groundHeight = [](float, float) { return 40.0f; };
  struct Case {
    int32_t kind;
    int32_t value;
    int held;
  };
  // The rows sit on both sides of each limit. At 300 m the minimum holds for 300 but not for 299,
  // and the maximum holds for 300 but not for 301. Fuel of 30 + 20 = 50 must be below the level,
  // so 50 fails and 51 holds.
  const Case cases[] = {
      {CondReachedMinAlt, 300, 1}, {CondReachedMaxAlt, 300, 1}, {CondReachedMinAlt, 299, 0},
      {CondReachedMaxAlt, 301, 0}, {CondFuelLevel, 50, 0}, {CondFuelLevel, 51, 1},
  };
  plane->fuelTank[0] = 30;
  plane->fuelTank[3] = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Trigger t;
    TriggerCondition* cond = t.conditions[0];
    SetConditionKind(cond, c.kind);
    SetSlotInt(cond->slot[3], c.value);
    cond->param1 = static_cast<int32_t>(plane->id);
    // A check may return some other value than 1 when it holds, so both sides are first reduced to
    // yes or no.
    EXPECT_EQ(cond->test(cond->slot[0], cond->param1, 0, cond) != 0, c.held != 0);
  }
  // A removed object fails; waypoint number 0 never holds.
  Trigger t;
  TriggerCondition* cond = t.conditions[0];
  SetConditionKind(cond, CondPlaneDamaged);
  cond->param1 = static_cast<int32_t>(plane->id);
  plane->totalDamage = 80;
  SetSlotReal(cond->slot[3], 75);
  EXPECT_NE(cond->test(cond->slot[0], cond->param1, 0, cond), 0);
  SetConditionKind(cond, CondPlaneReached);
  EXPECT_EQ(cond->test(cond->slot[0], cond->param1, 0, cond), 0);
  SetConditionKind(cond, CondPlaneDamaged);
  // An id that no object has. The damage and the limit are unchanged from the check that held
  // above, so only the missing object can make this one fail.
  cond->param1 = 0x7FFFFF;
  EXPECT_EQ(cond->test(cond->slot[0], cond->param1, 0, cond), 0);
}

TEST_F(TriggersTest, TheResultsFileHasItsTwentySevenLines) {
  ResetMissionStatistics();
  ResetKillTables();
  // The second argument is the player's share in the kill: 1 for his own, 0 for none of it, and a
  // fraction for a shared one. The count goes up by one in each case.
  TallyKill(0x3009, 1.0f);  // an Allied flak gun by the player
  TallyKill(0x3000, 0.0f);  // an Axis armour kill by someone else
  TallyKill(0x1004, 1.0f);  // an aircraft type: not a ground line
  // Allied armour: one by the player, two shared with him half and half.
  // The armour lines count the player's vehicles, not the side's.
  TallyKill(0x3006, 1.0f);
  TallyKill(0x3007, 0.5f);
  TallyKill(0x3008, 0.5f);
  std::string path = OutPath("results");
  ASSERT_EQ(WriteResultsFile(path.c_str()), 1);
  std::string text = Slurp(path);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 27);
  // A search that may only start at place 0 is a test for the beginning of the text.
  EXPECT_EQ(text.rfind("Fighters: 0\nFightersByPlayer: 0.000000\n", 0), 0u);
  EXPECT_NE(text.find("\nAlliedFlak: 1\nAlliedFlakByPlayer: 1.000000\nAlliedOther: 0\n"), std::string::npos);
  // Three kills are counted, and the player's shares add up to 1 + 0.5 + 0.5 = 2. This line prints
  // a whole number, while the flak line above prints six decimals.
  EXPECT_NE(text.find("\nAlliedArmor: 3\nAlliedArmorByPlayer: 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nAxisArmor: 1\nAxisArmorByPlayer: 0\n"), std::string::npos);
  // The last line is 28 characters long with its line end, so the end of the text is compared
  // exactly.
  EXPECT_EQ(text.substr(text.size() - 28), "AxisOtherByPlayer: 0.000000\n");
  // Type 0x1004 is entry 4 of the aircraft table: the kill is kept there although it adds to no
  // ground line.
  EXPECT_EQ(AircraftTypeKills[4].count, 1);
}

TEST_F(TriggersTest, TheFlightFrameEvaluatesFourTimesASecondAndEveryFrameOfACinema) {
  // Through the flight frame's own slot, as the session installs it.
  InstallTriggerServices();
  ASSERT_NE(MissionFlightSlots.frame, nullptr);
  struct Case {
    const char* name;
    int32_t running, fading;
    // 40 frames of 0.05 s are two seconds, which at four evaluations a second gives 8. While a
    // cinema runs, fading or not, each frame counts and the result is 40.
    int expected;  // evaluations in 40 frames of 0.05 s
  };
  for (const Case& c : {Case{"flight", 0, 0, 8}, Case{"cinema", 1, 0, 40}, Case{"cinema fade", 1, 1, 40}}) {
    SCOPED_TRACE(c.name);
    FreeAllTriggers(Triggers);
    Trigger* t = Add(CondTime, ActEndCinema);
    static int evaluations = 0;
    // The static is initialised only the first time round the loop, so it is set back by hand for
    // each row.
    evaluations = 0;
    // The check never holds, so the trigger stays armed and each evaluation of the list adds
    // exactly one to the count.
    t->conditions[0]->test = [](char*, int32_t, int32_t, TriggerCondition*) {
      ++evaluations;
      return 0;
    };
    MissionFlightSlots.frame(0.0f);  // binds the triggers
    // The frame that binds the triggers may evaluate them as well, so the count starts only now.
    evaluations = 0;
    TriggerCinema.running = c.running;
    TriggerCinema.fading = c.fading;
    for (int frame = 0; frame < 40; ++frame) MissionFlightSlots.frame(0.05f);  // two seconds
    // The cinema state is a global that the next row would otherwise start from.
    TriggerCinema = CinemaStateOfTriggers{};
    EXPECT_EQ(evaluations, c.expected);
  }
  // The slots were filled by this case and are emptied again, so that no later flight frame runs
  // into them.
  MissionFlightSlots = MissionFlightSlotsRecord{};
}

TEST_F(TriggersTest, RadioLinesChooseTheirSpeaker) {
  struct Said {
    int32_t kind, channel, argument;
  };
  static std::vector<Said> said;
  said.clear();
  // The two middle numbers must be 1 in every call; the rest is recorded and compared below.
  TriggerServices.radioSay = [](int32_t kind, int32_t channel, int32_t a, int32_t b, int32_t argument) {
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    said.push_back({kind, channel, argument});
  };
  // The two services give different numbers, 2 and 3, so that a line given to the wrong speaker
  // cannot pass by chance.
  TriggerServices.playerFlightPosition = [] { return 2; };
  TriggerServices.randomWingman = [] { return 3; };
  Trigger t;
  SetActionKind(t.actions[0], ActPlaySound);
  for (int32_t line : {3, 9, 12, 17, 21, 27, 28, -1}) {
    SetSlotInt(t.actions[0]->slot[0], line);
    t.FireActions();
  }
  // Eight lines are fired and six reach the radio. The count is fatal, because the loop below
  // reads six entries.
  ASSERT_EQ(said.size(), 6u);  // no row for 28 or -1
  // For the first three lines the argument is the line's own number; for 17, 21 and 27 it is
  // another one taken from the line's row, 5, 4 and 11.
  const Said expected[6] = {{35, 8, 3}, {35, 6, 9}, {35, 3, 12}, {13, 2, 5}, {13, 2, 4}, {13, 2, 11}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(said[i].kind, expected[i].kind);
    EXPECT_EQ(said[i].channel, expected[i].channel);
    EXPECT_EQ(said[i].argument, expected[i].argument);
  }
}

TEST_F(TriggersTest, ACinemaAtTimeZeroStartsAtLoad) {
  ASSERT_EQ(Read(Mission(".Entity label P51 .TagIdentifier 41 .EndEntity\n"
                         ".Trigger .Check .TIME 0 .EndCheck .Action .STARTCINEMA .CamType CHASEVIEW .TagIdentifier 41 "
                         "NOEXIT .Yaw 0.5 .Pitch 0.25 .Dist 30 .EndAction .EndTrigger\n")),
            1);
  // Static, so that the service lambdas can write to them without a capture.
  static float angles[3];
  static SimEntity* subject;
  TriggerServices.setCameraAngles = [](int32_t which, float v) { angles[which] = v; };
  TriggerServices.setCameraSubject = [](SimEntity* e) { subject = e; };
  // Set to 1 beforehand, so the 0 below can only come from the NOEXIT word in the file.
  TriggerCinema.exitAllowed = 1;
  // No UpdateTriggers() follows: resolving itself runs a cinema whose time is 0, so the camera is
  // in place before the first frame is shown.
  ResolveTriggers(Triggers);
  EXPECT_EQ(TriggerCinema.running, 1);
  EXPECT_EQ(TriggerCinema.exitAllowed, 0);
  EXPECT_FALSE(First()->flags & TriggerArmed);  // it does not run again
  EXPECT_EQ(subject, ByTag(41));
  // The service gets an index with each value: 0 for yaw, 1 for pitch and 2 for distance.
  EXPECT_FLOAT_EQ(angles[0], 0.5f);
  EXPECT_FLOAT_EQ(angles[1], 0.25f);
  EXPECT_FLOAT_EQ(angles[2], 30.0f);
}

TEST_F(TriggersTest, TransportsDropTheirJumpersOneByOne) {
  // One trigger with two drops, the first by a transport and the second by a fighter. The 9 in
  // both is not used; the number of jumpers is drawn at random.
  ASSERT_EQ(Read(Mission(".Entity label C47 .TagIdentifier 41 .PositionY 800 .EndEntity\n"
                         ".Entity label P51 .TagIdentifier 42 .EndEntity\n"
                         ".Trigger .Check .TIME 0 .EndCheck .Action .PARACHUTEDROP .TagIdentifier 41 .Number 9 "
                         ".EndAction .Action .PARACHUTEDROP .TagIdentifier 42 .Number 9 .EndAction .EndTrigger\n")),
            1);
  static int jumpers = 0;
  static uint32_t owner = 0;
  jumpers = 0;
  // Called once for each jumper. The start must lie less than a metre above the aircraft's 800,
  // and the last id seen is kept to tell who dropped them.
  TriggerServices.spawnParachute = [](const float* p, const float*, float, float, float, float value, uint32_t id) {
    EXPECT_LT(p[1], 801.0f);
    EXPECT_FLOAT_EQ(value, 50.0f);
    owner = id;
    ++jumpers;
  };
  ResolveTriggers(Triggers);
  // Steps of a quarter second over more than three minutes, so that the largest possible number of
  // jumpers has time to leave one after another.
  for (Now = 1; Now < 200; Now += 0.25f) UpdateTriggers(Triggers);
  // 11 to 24 jumpers from the transport; the fighter counts but drops none.
  EXPECT_GE(jumpers, 11);
  EXPECT_LE(jumpers, 24);
  EXPECT_EQ(owner, ByTag(41)->id);
  EXPECT_EQ(Triggers->pendingDrops, 1);
}

// The debrief lines of unmet objectives: the call sign or the counts
// where the text names them, once per kind unless the text is per object.
TEST_F(TriggersTest, UnmetObjectivesGiveTheirFailureTexts) {
  ASSERT_EQ(Read(Mission(".Entity label P51 .TagIdentifier 41 .IsPlayer .CallSign Baddog1 .SIDE = Allied .EndEntity\n"
                         ".Entity label BF109 .TagIdentifier 42 .CallSign Erster2 .SIDE = Axis .EndEntity\n")),
            1);
  SimEntity* player = ByTag(41);
  auto* enemy = static_cast<AircraftEntity*>(ByTag(42));
  ASSERT_EQ(PlayerEntity, player);
  ResetMissionStatistics();
  ResetKillTables();
  TallyKill(0x3006, 1.0f);  // one Allied armour kill
  struct Case {
    int32_t kind;
    int32_t param1, param2;
    // The slot of the check that holds the wanted number, which the text may quote. The plane
    // damage check keeps a real number there and the others a whole one, hence the separate branch
    // below.
    int slot;        // the count's slot, -1 none
    float value;     // count or damage
    const char* line;  // null: no line
  };
  const int32_t p = static_cast<int32_t>(player->id), e = static_cast<int32_t>(enemy->id);
  // The order of the rows matters, because the texts already given are remembered from row to row:
  // the second \"plane reached\" row adds no line only because the first one did.
  const Case cases[] = {
      {CondPlaneReached, p, 0, -1, 0, "You failed to reach your destination."},
      {CondPlaneReached, e, 0, -1, 0, nullptr},  // the kind's text came already
      {CondFlightReached, e, 0, -1, 0, "Failed to reached destination."},
      {CondPlaneDamaged, e, 0, 3, 75, "You didn't shoot down Erster2."},
      {CondPlaneDamaged, e, 0, 3, 75, "You didn't shoot down Erster2."},  // each time
      {CondPlaneDamaged, 0x7FFFFF, 0, 3, 75, nullptr},  // gone: its "enough planes" text is a first-time text
      {CondAlliedVehiclesDestroyed, 0, 0, 1, 3,
       "Not enough Allied vehicles destroyed. You took out 1, but you need to destroy 3."},
      {CondAxisVehiclesDestroyed, 0, 0, 1, 0, nullptr},  // the count was reached
      {CondUnitsDestroyed, 0, 0, 1, 2, "Not enough units destroyed. You took out 0, but you need to destroy 2."},
      {CondPlanesRemainingInSquad, 0, 1, 1, 5, "Not enough planes on your side survived."},
      {CondCloseToTarget, p, e, -1, 0, "Did not get close enough to target."},
      {CondTime, 0, 0, -1, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Trigger t;
    TriggerCondition* cond = t.conditions[0];
    SetConditionKind(cond, c.kind);
    cond->param1 = c.param1;
    cond->param2 = c.param2;
    // For the vehicle checks slot 2 is the ground class, and 0 is the armour tallied above, which
    // is why the Allied text says 1 and not 0.
    if (c.kind == CondAlliedVehiclesDestroyed || c.kind == CondAxisVehiclesDestroyed) SetSlotInt(cond->slot[2], 0);
    if (c.kind == CondUnitsDestroyed) SetSlotInt(cond->slot[2], 0x1003);
    if (c.kind == CondPlaneDamaged)
      SetSlotReal(cond->slot[3], c.value);
    else if (c.slot >= 0)
      SetSlotInt(cond->slot[c.slot], static_cast<int32_t>(c.value));
    // The lines pile up over the rows, so each row looks at the growth and at the line in the next
    // free place.
    const int32_t before = ObjectiveLinesUsed;
    AddConditionFailureText(cond);
    if (!c.line) {
      EXPECT_EQ(ObjectiveLinesUsed, before);
      continue;
    }
    // Fatal, because the comparison after it would otherwise read a place that was never filled.
    ASSERT_EQ(ObjectiveLinesUsed, before + 1);
    EXPECT_STREQ(ObjectiveLines[before], c.line);
  }
  // The other side's squadron fails when enough of it survived.
  ResetMissionStatistics();
  Trigger t;
  SetConditionKind(t.conditions[0], CondPlanesRemainingInSquad);
  // The player is on side 1, so side 2 is the enemy's squadron. The same kind of check then means
  // too many survivors, and the text changes with it.
  t.conditions[0]->param2 = 2;
  SetSlotInt(t.conditions[0]->slot[1], 0);
  AddConditionFailureText(t.conditions[0]);
  // The reset emptied the lines and the memory of texts already given, so the new line is the
  // first.
  ASSERT_EQ(ObjectiveLinesUsed, 1);
  EXPECT_STREQ(ObjectiveLines[0], "You failed to destroy enough enemy planes.");
  // Through the objectives at mission end, and at most 16 lines.
  ResetMissionStatistics();
  // The \"shoot down\" text comes once for each object, so 20 unmet objectives ask for 20 lines.
  // Filling must stop at the size of the table.
  for (int i = 0; i < 20; ++i) {
    Trigger* o = Add(CondPlaneDamaged, ActEndSim);
    o->flags |= TriggerObjective;
    o->conditions[0]->param1 = e;
    SetSlotReal(o->conditions[0]->slot[3], 75);
  }
  EXPECT_FALSE(CheckObjectives(Triggers));
  EXPECT_EQ(ObjectiveLinesUsed, ObjectiveLineCount);
}

TEST_F(TriggersTest, ObjectiveTargetsOfTheVehicleChecks) {
  ASSERT_EQ(Read(Mission(".Aggregate label Division .TagIdentifier 20 .SIDE = Axis .Info .Name Lehr PzD .EndName "
                         ".EndInfo\n.EndAggregate\n"
                         ".Entity label KINGTIGER .TagIdentifier 21 .SIDE = Axis .EndEntity\n"
                         ".Entity label KINGTIGER .TagIdentifier 22 .SIDE = Axis .EndEntity\n"
                         ".Entity label SHERMANM4 .TagIdentifier 23 .SIDE = Axis .EndEntity\n"
                         ".Entity label AXISMOTO .TagIdentifier 24 .SIDE = Axis .EndEntity\n")),
            1);
  SimEntity* division = ByTag(20);
  SimEntity* member = ByTag(21);
  SimEntity* stray = ByTag(22);      // the same type, not in the division
  SimEntity* captured = ByTag(23);   // an Allied type on the Axis side
  SimEntity* moto = ByTag(24);
  // The membership is made by hand on the member's side: its owning group and, further down, the
  // flag on its brain. The second tank gets neither, which makes it the stray one.
  member->owningGroup = division;
  // The flag lives in the brain, so the tank needs one before it can count as a member.
  static_cast<VehicleEntity*>(member)->AttachBrain(1);
  GroundBrain* brain = GroundBrainOf(member);
  ASSERT_NE(brain, nullptr);
  brain->flags |= GroundFlagGroupMember;
  ResolveTriggers(Triggers);

  struct Case {
    int32_t kind;
    // The wanted side and ground class of the check; only the division check uses the side.
    int32_t side, groundClass;
    SimEntity* entity;
    bool target;
  };
  const Case cases[] = {
      {CondDivisionVehiclesDestroyed, 2, 0, member, true},
      {CondDivisionVehiclesDestroyed, 2, 0, stray, false},    // not a member of that division
      {CondDivisionVehiclesDestroyed, 1, 0, member, false},   // the other side
      {CondDivisionVehiclesDestroyed, 2, 3, member, false},   // another class
      {CondAxisVehiclesDestroyed, 0, 0, stray, true},
      {CondAxisVehiclesDestroyed, 0, 0, captured, false},     // armour, but an Allied type
      {CondAxisVehiclesDestroyed, 0, 3, moto, true},
      {CondAlliedVehiclesDestroyed, 0, 0, captured, false},   // an Allied type on the Axis side
  };
  for (const Case& c : cases) {
    // Several rows share a kind, so the type and the side are added to tell them apart in a
    // failure.
    SCOPED_TRACE(::testing::Message() << c.kind << " " << c.entity->type->name << " side " << c.side);
    FreeAllTriggers(Triggers);
    Trigger* t = Add(c.kind, ActEndSim);
    t->flags |= TriggerObjective;
    TriggerCondition* cond = t->conditions[0];
    if (c.kind == CondDivisionVehiclesDestroyed) {
      // The division check needs to know which division it means, or the stray tank could not be
      // told from the member.
      cond->param1 = static_cast<int32_t>(division->id);
      SetSlotInt(cond->slot[1], c.side);
    }
    SetSlotInt(cond->slot[2], c.groundClass);
    EXPECT_EQ(IsObjectiveTarget(Triggers, c.entity), c.target);
    // Disarming happens on the same trigger, so the flag is the only thing that changed between
    // the two answers. A met or failed objective no longer marks its targets.
    t->flags &= ~TriggerArmed;
    EXPECT_FALSE(IsObjectiveTarget(Triggers, c.entity)) << "only armed objectives";
  }
  // The hand-made link is undone before the session is torn down, since the division never listed
  // this tank as its member.
  member->owningGroup = nullptr;
}

TEST_F(TriggersTest, AQuickMissionsBridgeTargetIsTheEnemys) {
  ASSERT_GT(LoadBridges(), 0);
  // A bridge of the table that the structure list placed.
  const char* name = nullptr;
  // Stops at the first of up to 60 table places that has both a name and an object in the world;
  // the case would mean nothing with a bridge that cannot be found.
  for (int i = 0; i < 60 && !name; ++i)
    if (GetBridgeTableName(i) && FindBridgeByName(GetBridgeTableName(i), 0) != 0) name = GetBridgeTableName(i);
  ASSERT_NE(name, nullptr);
  const std::string check = std::string(".Trigger .Check .OBJECTDAMAGED .BridgeName ") + name +
                            " .EndString .Amount 0.5 .EndCheck .Action .ENDSIM .EndAction .EndTrigger\n";
  struct Case {
    int32_t gameType;
    const char* commandLineMission;
    int32_t side;
  };
  // Game type 0 alone is not enough: with a mission from the command line the bridge keeps its
  // side, and so it does with type 1. Only the first row turns it from 1 to 2.
  const Case cases[] = {{0, "", 2}, {1, "", 1}, {0, "escort.mis", 1}};
  const int32_t keptType = GameType;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gameType);
    // The row before may have changed the bridge's side, so each row has a new session and loads
    // the bridges again before it asks for the id.
    Renew();
    ASSERT_GT(LoadBridges(), 0);
    GameType = c.gameType;
    std::snprintf(CommandLine.missionPath, sizeof CommandLine.missionPath, "%s", c.commandLineMission);
    CommandLine.missionFromCommandLine = c.commandLineMission[0] != 0;
    const int32_t id = FindBridgeByName(name, 0);
    SimEntity* bridge = TriggerObjectOrInactive(id);
    ASSERT_NE(bridge, nullptr);
    // Set to the player's own side first, so that both a change and its absence can be seen.
    bridge->side = 1;
    ASSERT_EQ(Read(Mission(check)), 1);
    EXPECT_EQ(First()->conditions[0]->param1, id);
    EXPECT_EQ(bridge->side, c.side);
  }
  // The game type and the command line outlive the session, so they are put back for the cases
  // that follow.
  GameType = keptType;
  CommandLine.missionPath[0] = 0;
  CommandLine.missionFromCommandLine = 0;
}

TEST_F(TriggersTest, AnOffsetAtABearingTurnsWithTheHeading) {
  ASSERT_EQ(Read(Mission(".Entity label P51 .TagIdentifier 41 .EndEntity\n")), 1);
  SimEntity* e = ByTag(41);
  struct Case {
    float yaw, bearing, x, z;
  };
  // Heading 0 is +z, heading 90 degrees +x.
  const Case cases[] = {{0, 0, 0, 100},          {0, 1.5708f, 100, 0},        {1.5708f, 0, 100, 0},
                        {1.5708f, 1.5708f, 0, -100}, {3.1416f, 0, 0, -100}, {0, -1.5708f, -100, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.yaw << " " << c.bearing);
    e->yaw = c.yaw;
    // Filled with 9, so that the 0 expected for the height shows that the function writes it and
    // does not leave it alone.
    float out[3] = {9, 9, 9};
    OffsetAtBearing(e, c.bearing, 100, out);
    // The angles are rounded to four decimals, so the sine and cosine are not exactly 0 or 1 and a
    // small tolerance is needed.
    EXPECT_NEAR(out[0], c.x, 0.1f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_NEAR(out[2], c.z, 0.1f);
  }
}

// The player leaves a cinema by key once it allows it and has run two
// seconds; the cinema's own end is then cancelled, and only a next mission
// whose trigger fired is loaded.
TEST_F(TriggersTest, ACinemaIsLeftByKeyAfterTwoSeconds) {
  InstallTriggerServices();
  Trigger start;
  SetActionKind(start.actions[0], ActStartCinema);
  // Slot 1 holds the exit word, as a mission file would give it; the word decides whether the key
  // may end the cinema.
  SetSlotText(start.actions[0]->slot[1], "NOEXIT");
  Now = 10;
  start.FireActions();
  ASSERT_EQ(TheInputServices.cinemaRunning(), 1);
  // Three seconds in, past the two-second limit, so the refusal below can only be due to NOEXIT.
  Now = 13;
  EXPECT_EQ(TheInputServices.cinemaSkippable(), 0);
  EXPECT_EQ(LeaveCinemaByKey(), 0) << "NOEXIT";
  Trigger again;
  SetActionKind(again.actions[0], ActStartCinema);
  SetSlotText(again.actions[0]->slot[1], "EXIT");
  // Starting again at 13 restarts the cinema's clock: at 14.5 it has run 1.5 seconds, and at 15
  // exactly 2, which is enough.
  again.FireActions();
  Now = 14.5f;
  EXPECT_FLOAT_EQ(TheInputServices.cinemaSeconds(), 1.5f);
  EXPECT_EQ(LeaveCinemaByKey(), 0) << "too early";
  Add(CondNone, ActLoadNextMission);
  SetSlotText(First()->actions[0]->slot[0], "escort");
  Now = 15;
  // Goes through the input service and not through LeaveCinemaByKey(), so the connection made by
  // InstallTriggerServices() is tried too.
  TheInputServices.leaveCinema();
  EXPECT_EQ(TriggerCinema.running, 0);
  // The end that the mission had planned is still to come; the count of 1 makes it have no effect
  // when it fires, and is then back at 0.
  EXPECT_EQ(TriggerCinema.skipCount, 1);
  EXPECT_EQ(LoadNextMissionPending, 0) << "the next-mission trigger never fired";
  Trigger end;
  SetActionKind(end.actions[0], ActEndCinema);
  end.FireActions();
  EXPECT_EQ(TriggerCinema.fading, 0) << "the cinema's end was cancelled by the key";
  EXPECT_EQ(TriggerCinema.skipCount, 0);
}

// The main loop takes a next mission only by a bare name among the game's
// missions.
TEST_F(TriggersTest, TheNextMissionIsTakenOnlyByABareNameOfAMission) {
  // Missions in the missions and campaigns folders of the game's folder.
  std::filesystem::path root = UniqueTempPath("next_mission");
  std::filesystem::create_directories(root / "missions");
  std::filesystem::create_directories(root / "campaigns");
  std::ofstream(root / "missions" / "second.mis") << Mission("");
  std::ofstream(root / "campaigns" / "third.mis") << Mission("");
  std::filesystem::path before = std::filesystem::current_path();
  // The folders are searched relative to the current directory. Between here and the line that
  // puts it back only non-fatal checks are used, so the directory is restored even when one fails.
  std::filesystem::current_path(root);
  struct Case {
    const char* name;
    int taken;
  };
  // The two names that are taken lie in different folders. The wildcard row would match second.mis
  // if the name were used as a search pattern, and the others carry a path, a drive or nothing at
  // all.
  const Case cases[] = {{"second.mis", 1},         {"third.mis", 1},          {"missing.mis", 0},
                        {"sec*.mis", 0},           {"..\\second.mis", 0},     {"missions\\second.mis", 0},
                        {"C:second.mis", 0},       {"", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Messages.clear();
    std::snprintf(NextMissionPath, sizeof NextMissionPath, "%s", c.name);
    LoadNextMissionPending = 1;
    // A refused request must leave the caller's buffer as it was, which a known text in it makes
    // visible.
    char path[260] = "unchanged";
    EXPECT_EQ(TakeNextMissionRequest(path, sizeof path), c.taken);
    EXPECT_EQ(LoadNextMissionPending, 0) << "the request is used up either way";
    if (c.taken) {
      // Reading the mission shows that the path given back leads to the file, whichever of the two
      // folders it is in.
      EXPECT_EQ(ReadMissionFile(path), 1) << path;
    } else {
      EXPECT_STREQ(path, "unchanged");
      EXPECT_EQ(Messages.size(), 1u);
    }
  }
  Messages.clear();
  char path[260] = "unchanged";
  // The flag was used up by the last row. Without a request the call returns 0 as for a refusal,
  // but it must not give a message.
  EXPECT_EQ(TakeNextMissionRequest(path, sizeof path), 0) << "no request";
  EXPECT_TRUE(Messages.empty());
  std::filesystem::current_path(before);
  std::filesystem::remove_all(root);
}

TEST_F(TriggersTest, TheDebriefTextsShowTheFlightsStatistics) {
  ResetMissionStatistics();
  // Entry 0 is the fighters, 1 the bombers and 2 the other aircraft, for the kills and for the
  // losses alike.
  MissionKills.kills[0] = 3;
  // Shown with one decimal at most: 2.05 comes out as 2, while the 2.5 of the bombers keeps its
  // half.
  MissionKills.killCredit[0] = 2.05f;  // a sliver of a shared kill is not shown
  MissionKills.kills[1] = 1;
  MissionKills.killCredit[1] = 2.5f;
  MissionKills.losses[2] = 2;
  MissionStatistics.hotseats = 4;
  SetStatisticsHeadings();
  BuildStatisticsTexts();
  EXPECT_STREQ(StatisticsHeadings[0], "MISSION STATISTICS");
  EXPECT_STREQ(StatisticsHeadings[3], "Total Kills");
  std::vector<std::string> rows;
  // The columns are joined with a bar, so an empty column still shows: the rows below the kills
  // have nothing in the player's column.
  for (int i = 0; i < StatisticsRowsUsed; ++i)
    rows.push_back(std::string(StatisticsRows[i].label) + "|" + StatisticsRows[i].total + "|" +
                   StatisticsRows[i].byPlayer);
  EXPECT_EQ(rows, (std::vector<std::string>{"Fighters|3|2", "Bombers|1|2.5", "Other Aircraft|0|0", "Losses||",
                                            "Fighters|0|", "Bombers|0|", "Other Aircraft|2|", "Revives|0|",
                                            "Hotseats|4|"}));

  struct Case {
    int32_t gameType;
    bool objectives, success;
    double seconds;
    std::vector<std::string> lines;
  };
  // 3725.9 seconds are 1 hour, 2 minutes and 5.9 seconds; the fraction is cut and not rounded,
  // which gives 01:02:05. A game type without a name of its own, here 7, is called Custom.
  const Case cases[] = {
      {0, true, true, 3725.9, {"Type: Quick Mission", "Outcome: Success", "Time: 01:02:05"}},
      {2, true, false, 59, {"Type: Campaign", "Outcome: Failure", "Time: 00:00:59"}},
      {1, false, false, 0, {"Type: Single Mission", "Time: 00:00:00"}},  // no objectives: no outcome line
      {7, false, true, 60, {"Type: Custom", "Time: 00:01:00"}},
  };
  const int32_t kept = GameType;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gameType);
    GameType = c.gameType;
    BuildMissionSummaryText(c.objectives, c.success, c.seconds);
    EXPECT_STREQ(SummaryHeading, "MISSION SUMMARY");
    std::vector<std::string> lines;
    // The texts end at the first empty line, or at the end of the table when all are in use.
    for (int i = 0; i < SummaryLineCount && SummaryLines[i][0]; ++i) lines.emplace_back(SummaryLines[i]);
    EXPECT_EQ(lines, c.lines);
  }
  GameType = kept;
}

TEST_F(TriggersTest, TheKillBoardIsOneRecordOfTheFlight) {
  ResetMissionStatistics();
  ResetKillTables();
  std::snprintf(MissionStatistics.callsign, sizeof MissionStatistics.callsign, "Baddog1");
  // 30 hits in 120 tests are 25 in a hundred, the 025 that has a line of its own in the expected
  // text.
  MissionStatistics.playerHits = 30;
  MissionStatistics.playerHitTests = 120;
  MissionStatistics.playerDestroyed = 1;
  // Side 2 turns the usual view round: the Allied vehicles tallied below are the enemy's, and the
  // Axis gun is one of his own.
  MissionStatistics.playerSide = 2;
  MissionKills.killCredit[0] = 2.7f;
  MissionKills.killCredit[1] = 1.5f;
  MissionKills.killCredit[2] = 1.0f;
  MissionKills.fighterCredit[0] = 1.9f;
  MissionKills.fighterCredit[1] = 0.8f;
  MissionKills.lossCredit[0] = 0.6f;
  MissionKills.lossCredit[1] = 0.6f;
  TallyKill(0x3009, 1.0f);  // Allied flak: the enemy's for a player of side 2
  TallyKill(0x3006, 1.0f);  // Allied armour
  TallyKill(0x3011, 1.0f);  // Allied artillery
  TallyKill(0x3001, 1.0f);  // Allied other
  TallyKill(0x301F, 1.0f);  // Axis flak: his own side's
  // The time is handed in instead of being read from the clock, so the expected text can be fixed.
  // Months count from 0 here, so 11 is printed as 12.
  std::tm utc{};
  utc.tm_year = 2026 - 1900;
  utc.tm_mon = 11;
  utc.tm_mday = 7;
  utc.tm_hour = 9;
  utc.tm_min = 5;
  utc.tm_sec = 3;
  const int32_t kept = GameType;
  struct Case {
    int32_t gameType;
    int outcome;
    const char* enemyLine;  // items 13 to 23
    const char* outcomeLine;
  };
  // The rows differ in the sixth number of the enemy line: 001 is the Allied flak gun alone, 002
  // counts the Axis one as well. The outcome is printed two characters wide, so 1 becomes 01 and
  // -1 fills the width by itself.
  const Case cases[] = {
      {1, -1, "002,001,000,000,000,001,001,000,000,002,001,\n", "-1,-1,\n"},
      {0, 1, "002,001,000,000,000,002,001,000,000,002,001,\n", "01,-1,\n"},  // a quick mission adds both sides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gameType);
    GameType = c.gameType;
    const std::string path = OutPath("killboard");
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(WriteKillBoard(f, utc, c.outcome), 1);
    // Closed before the comparison, because text still in the stream's buffer would be missing
    // from the file.
    std::fclose(f);
    const std::string expected = std::string("\"Baddog1\",\n12,07,2026,\n09,05,03,\n000,000,000,000,000,\n"
                                             "000,000,000,000,000,\n025,\n000,\n00000,00000,000,003,001,\n") +
                                 c.enemyLine + c.outcomeLine;
    EXPECT_EQ(Slurp(path), expected);
  }
  GameType = kept;
}

}  // namespace
