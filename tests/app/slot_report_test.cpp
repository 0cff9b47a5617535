// The slots the program fills: the list covers every slot record of the
// headers, and the real program at a flight's start names, by subsystem,
// exactly the slots still waiting for their owners. A slot the program stops
// filling, or one that was only ever filled by tests, shows up here.
#include "app/slot_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/application.h"
#include "core/world/entity.h"
#include "core/world/entity_types.h"
#include "missions/files/mission_records.h"
#include "objects/render/aircraft_model_state.h"
#include "tests/app/slot_scan.h"
#include "tests/support/game_install.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_path.h"

namespace {

// The slots the program still leaves empty, by subsystem: a slot whose
// owner lands and fills it goes from this table.
const std::map<std::string, std::vector<std::string>>& StillPending() {
  static const std::map<std::string, std::vector<std::string>> pending = {
      {"ai", {}},
      {"app", {}},
      {"audio", {}},
      {"core", {}},
      {"editor", {}},
      {"flight", {}},
      {"gui", {}},
      {"missions", {}},
      {"multi", {}},
      {"objects", {}},
      {"scene", {}},
  };
  return pending;
}

// The slots the real program names empty at a flight's start, by
// subsystem: its own wiring, not a test's, fills the rest. The program runs
// once for all the cases of a process.
const std::map<std::string, std::vector<std::string>>& EmptyAtTheFlightStart() {
  static const std::map<std::string, std::vector<std::string>> named = [] {
    std::map<std::string, std::vector<std::string>> out;
    const std::filesystem::path root = UniqueTempPath("vh_slot_report");
    MakeGameInstall(root, VARNHOLD_GAME_DIR, VARNHOLD_PROGRAM);
    const RunResult run = RunCommand("cd '" + (root / "bin").string() +
                                     "' && VARNHOLD_TRACE=1 VARNHOLD_EXIT_AFTER_FRAMES=5 timeout 900 ./varnhold -Mfreeflight");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("varnhold: EnterFlightMode"), std::string::npos) << run.output;
    const std::string prefix = "varnhold: EmptySlot ";
    for (size_t at = run.output.find(prefix); at != std::string::npos; at = run.output.find(prefix, at + 1)) {
      const size_t end = run.output.find('\n', at);
      const std::string line = run.output.substr(at + prefix.size(), end - at - prefix.size());
      const size_t colon = line.find(": ");
      out[line.substr(0, colon)].push_back(line.substr(colon + 2));
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return out;
  }();
  return named;
}

class ProgramSlots : public ::testing::TestWithParam<std::string> {};

TEST_P(ProgramSlots, AreFilledByTheRunningProgramExceptThoseStillPending) {
  const auto& pending = StillPending();
  auto expected = pending.find(GetParam());
  ASSERT_NE(expected, pending.end()) << "a subsystem of the list without an entry here: " << GetParam();
  const auto& named = EmptyAtTheFlightStart();
  auto found = named.find(GetParam());
  EXPECT_EQ(found == named.end() ? std::vector<std::string>{} : found->second, expected->second);
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramSlots, ::testing::ValuesIn(SlotSubsystems()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(ProgramSlotsList, CoversEverySubsystemOfThePendingTable) {
  std::vector<std::string> listed = SlotSubsystems();
  std::vector<std::string> known;
  for (const auto& [name, slots] : StillPending()) known.push_back(name);
  EXPECT_THAT(listed, ::testing::UnorderedElementsAreArray(known));
}

// Every field of every slot record in the program's headers is on the list,
// once: a new slot is listed (and so reported while empty) from the start.
// The function tables a library is loaded into are not slots.
TEST(ProgramSlotsList, NamesEveryFieldOfEverySlotRecordOnce) {
  const std::vector<std::string> found =
      slotscan::SlotsOfTree(VARNHOLD_SOURCE_DIR, {"GLFunctions", "GXGlideFunctions"});
  ASSERT_GT(found.size(), 500u) << "the headers' slot records were not found";
  std::vector<std::string> listed = ListedSlots();
  EXPECT_THAT(listed, ::testing::UnorderedElementsAreArray(found));
}

// The reader finds pointers and std::function members of a record declared
// extern, skips comments, nested bodies and records nobody declares.
TEST(ProgramSlotsList, TheHeaderReaderFindsTheFieldsOfDeclaredRecords) {
  const std::string text = R"(
struct Hooks {
  int (*count)(int a);  // void (*notThis)();
  std::function<void(int)> notify;
  struct Inner { void (*inner)(); } nested;
  /* void (*commented)(); */
  int plain;
  void Method() { void (*local)() = nullptr; (void)local; }
};
struct Unused { void (*gone)(); };
struct Data { int x; };
extern Hooks TheHooks;
extern Data TheData;
// extern Unused Commented;
)";
  const auto structs = slotscan::SlotStructs(text);
  ASSERT_EQ(structs.size(), 3u);  // Hooks, its Inner, Unused
  EXPECT_EQ(structs[0].first, "Hooks");
  EXPECT_THAT(structs[0].second, ::testing::ElementsAre("count", "notify"));
  EXPECT_THAT(slotscan::ExternObjects(text),
              ::testing::ElementsAre(std::pair<std::string, std::string>("Hooks", "TheHooks"),
                                     std::pair<std::string, std::string>("Data", "TheData")));
}

// The markings reach the model code through the program's wiring: the squad
// index of the aircraft's flight from the mission and the pilot's kill tally.
TEST(ProgramSlotsList, MarkingsComeFromTheMissionsSquadronAndTheKillTally) {
  AircraftMarkingSlots = {};
  InstallProgramSlots();
  static EntityType flightType{};
  flightType.subtype = GroupFlight;
  FlightInfo info{0, 3, 1, 0};
  GroupEntity flight;
  flight.type = &flightType;
  flight.groupInfo = reinterpret_cast<int32_t*>(&info);
  AircraftEntity a;
  a.id = 77;
  a.owningGroup = &flight;
  a.killCount = 5;
  ResetModelStates();
  AircraftModelState* s = ModelStateOf(&a);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->squadIndex, 3);
  EXPECT_EQ(s->killTally, 5);
  // No flight, a squadron row past the ten markings: no squadron marking.
  AircraftEntity alone;
  alone.id = 78;
  alone.killCount = 25;
  EXPECT_EQ(ModelStateOf(&alone)->squadIndex, -1);
  EXPECT_EQ(ModelStateOf(&alone)->killTally, 20);
  info.squadronIndex = 12;
  AircraftEntity far;
  far.id = 79;
  far.owningGroup = &flight;
  EXPECT_EQ(ModelStateOf(&far)->squadIndex, -1);
  ResetModelStates();
}

// The program names no empty slot under a subsystem the list does not have.
TEST(ProgramSlotsList, TheRunningProgramNamesOnlyListedSubsystems) {
  for (const auto& [subsystem, slots] : EmptyAtTheFlightStart())
    EXPECT_TRUE(StillPending().count(subsystem)) << subsystem << ": " << ::testing::PrintToString(slots);
}

}  // namespace
