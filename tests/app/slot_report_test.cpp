// The slots the program fills: after the spine's own start-up (not hooks a
// test fills), each subsystem's empty slots are exactly the ones still
// waiting for their owners. A slot the program stops filling, or one that
// was only ever filled by tests, shows up here.
#include "app/slot_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/application.h"
#include "ai/airfield/traffic.h"
#include "ai/pilot/pilot_brain.h"
#include "ai/pilot/wingman_orders.h"
#include "audio/audio_system.h"
#include "audio/radio/radio.h"
#include "core/world/world_event_hooks.h"
#include "editor/editor_screen.h"
#include "flight/damage/damage_services.h"
#include "flight/ground/ground_services.h"
#include "audio/ambient_sound.h"
#include "gui/rooms/shell_navigation.h"
#include "missions/quick/quick_mission.h"
#include "missions/triggers/trigger_actions.h"
#include "missions/waypoints/waypoints.h"
#include "core/world/entity.h"
#include "core/world/entity_types.h"
#include "missions/screens/mission_screens.h"
#include "missions/screens/quick_screen.h"
#include "missions/files/mission_records.h"
#include "flight/weapons/weapon_services.h"
#include "missions/session/session.h"
#include "multi/net/net_core.h"
#include "multi/screens/lobby_session.h"
#include "multi/screens/net_screens.h"
#include "objects/render/aircraft_model_state.h"
#include "objects/render/render_services.h"
#include "tests/support/game_install.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_path.h"

namespace {

// The slots the program still leaves empty, by subsystem: a slot whose
// owner lands and fills it goes from this table.
const std::map<std::string, std::vector<std::string>>& StillPending() {
  static const std::map<std::string, std::vector<std::string>> pending = {
      {"flight", {}},
      {"weapons", {}},
      {"world", {}},
      {"damage", {}},
      {"objects", {}},
      {"ai", {}},
      {"missions", {}},
      {"session", {}},
      {"sound", {}},
      {"radio", {}},
      {"gui", {}},
      // The screens of the missions subsystem, multiplayer, the mission
      // editor and the options menu land on their own branches.
      {"shell", {}},
      // The war room's destinations and its header, footer and labels.
      {"screens", {}},
      // The network screens, the quick-mission lobby and the briefing.
      {"network", {}},
  };
  return pending;
}

class ProgramSlots : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // Empty first, so only the program's start-up can fill them.
    WeaponHooks = {};
    AircraftMarkingSlots = {};
    MissionFlightSlots = {};
    MissionScreenShell = {};
    RadioHooks = {};
    AudioPeers.radioTick = AudioPeers.radioInitBuffers = nullptr;
    AudioPeers.radioReportDamage = nullptr;
    PilotHooks.reportContact = nullptr;
    PilotHooks.bailOutCall = PilotHooks.cancelRadioChannel = nullptr;
    PilotHooks.wingmanCall = nullptr;
    WingmanOrderHooks.radioSay = nullptr;
    WingmanOrderHooks.wingAttackArguments = nullptr;
    AirfieldTrafficHooks.radioSay = nullptr;
    AirfieldTrafficHooks.callsignCodes = nullptr;
    DamageHooks.radioDamageReport = nullptr;
    WorldEventHooks.radioSayFromEvent = nullptr;
    SessionSteps.radioShutdown = nullptr;
    TriggerServices.radioSay = nullptr;
    WaypointServices.radioReportWaypoint = nullptr;
    NetUiSlots = {};
    NetScreenSlots = {};
    MpScreenHooks = {};
    QuickLobbyProcs = {};
    EditorSlots.briefingReady = EditorSlots.briefingCancel = nullptr;
    MissionFileHooks.isHost = nullptr;
    WorldEventHooks.missionForceUnlimitedGuns = nullptr;
    WorldEventHooks.spawnImpactEffect = nullptr;
    WorldEventHooks.addCrater = nullptr;
    WorldEventHooks.forceFeedbackActive = nullptr;
    WorldEventHooks.stopForceSlot = nullptr;
    GroundHooks = {};
    ObjectHooks.partCodeToModelPart = nullptr;
    ObjectHooks.isOnWheels = nullptr;
    ObjectHooks.startForceSlot = nullptr;
    PilotHooks.fireGuns = nullptr;
    PilotHooks.hasRocket262 = PilotHooks.hasRockets = nullptr;
    PilotHooks.armRocketPair = PilotHooks.releaseStores = PilotHooks.jettisonStores = nullptr;
    PilotHooks.shapeRow = nullptr;
    QuickMissionSlots.stopMusic = nullptr;
    AmbientWorld.forceJolt = nullptr;
    ShellRoomSlots.forgetEditorMenu = nullptr;
    InstallProgramSlots();
  }
};

TEST_P(ProgramSlots, AreFilledByTheStartUpExceptThoseStillPending) {
  const auto& pending = StillPending();
  auto expected = pending.find(GetParam());
  ASSERT_NE(expected, pending.end()) << "a subsystem of the list without an entry here: " << GetParam();
  EXPECT_EQ(EmptySlots(GetParam().c_str()), expected->second);
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramSlots, ::testing::ValuesIn(SlotSubsystems()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(ProgramSlotsList, CoversEverySubsystemOfThePendingTable) {
  std::vector<std::string> listed = SlotSubsystems();
  std::vector<std::string> known;
  for (const auto& [name, slots] : StillPending()) known.push_back(name);
  EXPECT_THAT(listed, ::testing::UnorderedElementsAreArray(known));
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

// The real program at a flight's start names exactly the slots still
// pending: its own wiring, not this test's, fills the rest.
TEST(ProgramSlotsList, TheRunningProgramNamesOnlyThePendingSlotsAtTheFlightStart) {
  const std::filesystem::path root = UniqueTempPath("vh_slot_report");
  MakeGameInstall(root, VARNHOLD_GAME_DIR, VARNHOLD_PROGRAM);
  const RunResult run = RunCommand("cd '" + (root / "bin").string() +
                                   "' && VARNHOLD_TRACE=1 VARNHOLD_EXIT_AFTER_FRAMES=5 timeout 900 ./varnhold -Mfreeflight");
  EXPECT_EQ(run.status, 0) << run.output;
  ASSERT_NE(run.output.find("varnhold: EnterFlightMode"), std::string::npos) << run.output;
  std::vector<std::string> named, expected;
  const std::string prefix = "varnhold: EmptySlot ";
  for (size_t at = run.output.find(prefix); at != std::string::npos; at = run.output.find(prefix, at + 1)) {
    const size_t end = run.output.find('\n', at);
    named.push_back(run.output.substr(at + prefix.size(), end - at - prefix.size()));
  }
  for (const std::string& subsystem : SlotSubsystems())
    for (const std::string& slot : StillPending().at(subsystem)) expected.push_back(subsystem + ": " + slot);
  EXPECT_THAT(named, ::testing::UnorderedElementsAreArray(expected));
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

}  // namespace
