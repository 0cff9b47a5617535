/*
 * Checks the life of a mission session: what set-up makes and clears, what tear-down frees, and
 * the order in which both run their steps. The steps are function pointers in the global
 * SessionSteps record, and the fixture puts the default record back around each case, so a case
 * may swap single steps. The order case wraps the step slots with recorders that note a name in
 * Calls and then run the step kept in Real. The other cases read the state left behind, with the
 * number of live pools compared to the count taken before the session.
 */
#include "missions/session/session.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/text/command_line.h"
#include "core/resources/resource_manager.h"
#include "core/base/timer.h"
#include "core/input/keyboard.h"
#include "platform/input/key_codes.h"
#include "scene/effects/blackout.h"
#include "scene/effects/particles.h"
#include "scene/views/views.h"
#include "missions/waypoints/waypoints.h"
#include "platform/pool/pool.h"
#include "tests/ai/world_fixture.h"
#include "tests/support/temp_path.h"

using namespace world_test;

namespace {

using Slot = void (*SessionStepsRecord::*)();

// Every slot, with the name the call log uses.
constexpr std::pair<Slot, const char*> Slots[] = {
    {&SessionStepsRecord::resetJoystickHistory, "JoystickHistory"},
    {&SessionStepsRecord::scaleCollisionTables, "ScaleCollisionTables"},
    {&SessionStepsRecord::resetFlakZones, "ResetFlakZones"},
    {&SessionStepsRecord::clearFlightCaches, "ClearAutopilotAndCaches"},
    {&SessionStepsRecord::createPools, "CreatePools"},
    {&SessionStepsRecord::setEntityIdBase, "EntityIdBase"},
    {&SessionStepsRecord::clearRevives, "RevivesUsed"},
    {&SessionStepsRecord::createEntityRegistry, "CreateEntityRegistry"},
    {&SessionStepsRecord::clearMissionState, "ClearMissionState"},
    {&SessionStepsRecord::createWorldEventQueues, "CreateWorldEventQueues"},
    {&SessionStepsRecord::resetTypeLoader, "TypeLoader"},
    {&SessionStepsRecord::armamentSyncCreate, "ArmamentSyncCreate"},
    {&SessionStepsRecord::resetEditSelection, "ResetEditSelection"},
    {&SessionStepsRecord::createTriggerList, "CreateTriggerList"},
    {&SessionStepsRecord::clearEditMultiSelection, "ClearEditMultiSelection"},
    {&SessionStepsRecord::soundMissionStart, "SoundMissionStart"},
    {&SessionStepsRecord::clearFlightNameReservations, "FlightNames"},
    {&SessionStepsRecord::resetMissionClock, "TimeFactorAndStartTime"},
    {&SessionStepsRecord::resetKeyboardState, "ResetKeyboardState"},
    {&SessionStepsRecord::loadBridges, "LoadBridges"},
    {&SessionStepsRecord::loadBuildings, "LoadBuildings"},
    {&SessionStepsRecord::loadAirbases, "LoadAirbases"},
    {&SessionStepsRecord::createDefaultWaypoint, "CreateDefaultWaypoint"},
    {&SessionStepsRecord::destroyWorldEventQueues, "DestroyWorldEventQueues"},
    {&SessionStepsRecord::resetKeyboardStateAtEnd, "ResetKeyboardState"},
    {&SessionStepsRecord::destroyEntityRegistry, "DestroyEntityRegistry"},
    {&SessionStepsRecord::armamentSyncFree, "ArmamentSyncFree"},
    {&SessionStepsRecord::destroyTriggerList, "DestroyTriggerList"},
    {&SessionStepsRecord::radioShutdown, "RadioShutdown"},
    {&SessionStepsRecord::freePools, "FreePools"},
    {&SessionStepsRecord::clearEditorMissionState, "EditorMissionState"},
    {&SessionStepsRecord::clearSceneMissionState, "SceneMissionState"},
    {&SessionStepsRecord::refreshEditorTriggerLists, "EditorTriggerLists"},
};
// Also the length of the index sequence that makes one recorder for each row, so a new slot needs
// only a new row in the table.
constexpr size_t SlotCount = sizeof Slots / sizeof Slots[0];
// Every step slot is in the table (the one query slot besides).
static_assert((SlotCount + 1) * sizeof(void (*)()) == sizeof(SessionStepsRecord), "every slot is in the table");

// The steps as they were before the recorders took their places; Recorded() calls through this
// copy.
SessionStepsRecord Real;
std::vector<std::string> Calls;

// A slot is a plain function pointer and cannot carry its own index, so the index is a template
// argument and each slot gets a function of its own.
template <size_t I>
void Recorded() {
  // The name is noted before the step runs, so a step that calls other slots stands ahead of them
  // in the log: ClearMissionState comes before EditorMissionState and SceneMissionState.
  Calls.push_back(Slots[I].second);
  // An empty slot is logged all the same, but there is nothing to call.
  if (Real.*(Slots[I].first)) (Real.*(Slots[I].first))();
}

template <size_t... I>
void RecordEverySlot(std::index_sequence<I...>) {
  // The copy must be taken before the slots are overwritten. Taken afterwards, or on a second call
  // without a reset of SessionSteps, Real would hold the recorders and each would call itself
  // without end.
  Real = SessionSteps;
  ((SessionSteps.*(Slots[I].first) = Recorded<I>), ...);
}

size_t LivePools() {
  size_t n = 0;
  for (MemoryPool* p = PoolFirst(); p; p = PoolNext(p)) ++n;
  return n;
}

// Looks at the pointers, while LivePools() counts the pools themselves: a pool that is freed but
// still pointed to fails here, and one that is forgotten but not freed fails in the count.
bool SessionPoolsNull() {
  return !Pools::SimNoFree && !Pools::SimShapeData && !Pools::SimShapeOther && !Pools::SimLiteUsage &&
         !Pools::SimHeavyUsage && !Pools::SimEntity && !Pools::SimSkipList;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    InstallTestWorld();
    InstallSessionServices();
    SessionSteps = DefaultSessionSteps();
    NetworkGame = 0;
    Calls.clear();
    // Counted after the test world and the services are in place, so whatever pools they made
    // belong to the baseline and only the session's own pools show as a difference.
    poolsBefore_ = LivePools();
  }
  void TearDown() override {
    // Runs after every case, also when the case has torn its session down already; a second
    // tear-down must do no harm. It goes before the test world and the pool system, which the
    // session was built on.
    TearDownSession();
    SessionSteps = DefaultSessionSteps();
    NetworkGame = 0;
    RemoveTestWorld();
    ShutdownMemoryPools();
  }
  size_t poolsBefore_ = 0;
};

// The order the session's design gives, step by step (the world's
// effects of the order are read in the cases below).
TEST_F(SessionTest, SetUpAndTearDownRunTheirStepsInOrder) {
  RecordEverySlot(std::make_index_sequence<SlotCount>());
  ASSERT_EQ(SetUpSession(), 1);
  // The 21 numbered steps give 25 names: step 9 logs itself and the two slots it calls, and step
  // 20 logs three loaders.
  const std::vector<std::string> setUp = {
      "JoystickHistory",          // 1. the stick's button history
      "ScaleCollisionTables",     // 2.
      "ResetFlakZones",           // 3.
      "ClearAutopilotAndCaches",  // 4. the autopilot, the cached shapes
      "CreatePools",              // 5. the five pools
      "EntityIdBase",             // 6. from the network's local player
      "RevivesUsed",              // 7.
      "CreateEntityRegistry",     // 8.
      "ClearMissionState",        // 9., which clears the editor's tables and
      "EditorMissionState",       //     the scene's craters and blackout
      "SceneMissionState",
      "CreateWorldEventQueues",   // 10.
      "TypeLoader",               // 11. its pending-event word
      "ArmamentSyncCreate",       // 12.
      "ResetEditSelection",       // 13.
      "CreateTriggerList",        // 14.
      "ClearEditMultiSelection",  // 15.
      "SoundMissionStart",        // 16.
      "FlightNames",              // 17. the editor's name reservations
      "TimeFactorAndStartTime",   // 18. time factor 1, 12:00:00
      "ResetKeyboardState",       // 19.
      "LoadBridges",              // 20. the fixed world, in this order
      "LoadBuildings",
      "LoadAirbases",
      "CreateDefaultWaypoint"};   // 21.
  EXPECT_EQ(Calls, setUp);
  // Set-up's names are dropped so that the next comparison sees only what tear-down calls.
  Calls.clear();
  TearDownSession();
  // The queues go first (their owner's part, done here for every caller),
  // then the keyboard, the registry with every entity, the sync list, the
  // triggers, the radio, and last the pools everything else lived in.
  const std::vector<std::string> tearDown = {"DestroyWorldEventQueues", "ResetKeyboardState",
                                             "DestroyEntityRegistry",   "ArmamentSyncFree",
                                             "DestroyTriggerList",      "RadioShutdown",
                                             "FreePools"};
  EXPECT_EQ(Calls, tearDown);
}

// What the steps leave, read from the state they change rather than from
// the calls: the last mission's leftovers are gone after set-up, and a key
// held in the flight is up after tear-down.
TEST_F(SessionTest, SetUpClearsTheLastMissionsStateAndTearDownReleasesTheKeys) {
  // Each value set here differs from the one expected after set-up, so a step that does nothing
  // cannot pass.
  AutopilotOn = 1;
  KeyState[KeyCode::Left] = 0x80;
  KeyModifiers = ModLeftShift;
  MissionSettings.revivesUsed = 3;
  std::snprintf(CurrentMissionFile, sizeof CurrentMissionFile, "%s", "last.mis");
  Blackout.blackout = 1;
  Blackout.k = 120;
  ASSERT_EQ(SetUpSession(), 1);
  EXPECT_EQ(AutopilotOn, 0);
  EXPECT_EQ(KeyState[KeyCode::Left], 0);
  EXPECT_EQ(KeyModifiers, 0);
  EXPECT_EQ(MissionSettings.revivesUsed, 0);
  EXPECT_STREQ(CurrentMissionFile, "");
  EXPECT_EQ(Blackout.blackout, 0);
  EXPECT_EQ(Blackout.k, 0.0f);
  EXPECT_EQ(LiveCraters, 0);
  // The fixed world is made after the registry and the id base (its ids
  // carry the base, 0 here) and before the default waypoint.
  ASSERT_NE(FirstStructure(), nullptr);
  // The top eight bits of an id hold the base and the lower 24 the number within it, so the shift
  // leaves the base alone.
  EXPECT_EQ(FirstStructure()->id >> 24, 0u);
  ASSERT_NE(DefaultWaypoint(), nullptr);

  // Set-up has just cleared the keys, so they are pressed again to show that tear-down releases
  // them by itself.
  KeyState[KeyCode::Up] = 0x80;
  KeyModifiers = ModLeftShift;
  TearDownSession();
  EXPECT_EQ(KeyState[KeyCode::Up], 0);
  EXPECT_EQ(KeyModifiers, 0);
}

TEST_F(SessionTest, ALiveSessionHoldsItsWorld) {
  // Player number 3 must come out as the id base 3 << 24, which is 0x03000000. A lambda that
  // captures nothing converts to the slot's plain function pointer.
  SessionSteps.localPlayerNumber = [] { return 3; };
  // Clock, time factor, revives and the loaded flag start from values a flown mission might leave,
  // so that the expected defaults below prove a reset.
  MissionClock = MissionClockTime{31.0f, 15, 9, 0};
  TimeFactor = 4.0f;
  MissionSettings.revivesUsed = 2;
  MissionLoaded = 1;
  ASSERT_EQ(SetUpSession(), 1);
  EXPECT_EQ(SessionLive(), 1);
  EXPECT_EQ(MissionClock.hours, 12);
  EXPECT_EQ(MissionClock.minutes, 0);
  EXPECT_EQ(MissionClock.seconds, 0.0f);
  EXPECT_EQ(MissionSettings.startHour, 12);
  EXPECT_EQ(TimeFactor, 1.0f);
  EXPECT_EQ(MissionSettings.revivesUsed, 0);
  EXPECT_EQ(MissionLoaded, 0);
  EXPECT_TRUE(Pools::SimNoFree && Pools::SimShapeData && Pools::SimShapeOther && Pools::SimLiteUsage &&
              Pools::SimHeavyUsage);
  EXPECT_EQ(EntityRegistryLive(), 1);
  EXPECT_NE(GetWorldEventQueue(0), nullptr);
  EXPECT_EQ(EntityIdBase(), 3u << 24);
  ASSERT_NE(DefaultWaypoint(), nullptr);
  EXPECT_FLOAT_EQ(DefaultWaypoint()->x, 100000.0f);
  // The fixed world is in the new registry: bridges, buildings, airbases.
  int structures = 0, airbases = 0;
  for (SimEntity* e = FirstStructure(); e; e = NextStructure()) ++structures;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup()) airbases += e->Subtype() == 0x6003;
  EXPECT_GT(structures, 0);
  EXPECT_EQ(airbases, 4);
  // An id made after the base was set carries the 3 in its top bits; loading the airbases before
  // that step would give ids without it.
  EXPECT_EQ(AirbaseTable[0].objectId >> 24, 3);
  // The brains come through the entity slot.
  EXPECT_EQ(EntityHooks.createBrain, CreateBrain);
  EXPECT_NE(dynamic_cast<GroundBrain*>(EntityHooks.createBrain(1)), nullptr);
}

TEST_F(SessionTest, TearDownTwiceLeavesNoPool) {
  ASSERT_EQ(SetUpSession(), 1);
  // Shows that the session really added pools; otherwise the return to the baseline below would
  // prove nothing.
  EXPECT_GT(LivePools(), poolsBefore_);
  TearDownSession();
  EXPECT_EQ(SessionLive(), 0);
  EXPECT_TRUE(SessionPoolsNull());
  EXPECT_EQ(LivePools(), poolsBefore_);
  EXPECT_EQ(EntityRegistryLive(), 0);
  EXPECT_EQ(GetWorldEventQueue(0), nullptr);
  EXPECT_EQ(DefaultWaypoint(), nullptr);  // it went with SimNoFree
  EXPECT_EQ(FirstLoadedEntityType(), nullptr);
  TearDownSession();
  EXPECT_TRUE(SessionPoolsNull());
  EXPECT_EQ(LivePools(), poolsBefore_);
  // And a second session after it.
  ASSERT_EQ(SetUpSession(), 1);
  TearDownSession();
  EXPECT_EQ(LivePools(), poolsBefore_);
}

TEST_F(SessionTest, TearDownAfterAFailedSetUpFreesEverything) {
  // Each row replaces one step by one that does not do its work, so set-up must notice the missing
  // result and return 0. The pools row makes a single pool and no others, which leaves a half-made
  // set to be freed.
  struct Case {
    const char* what;
    void (*step)();
    Slot slot;
  } cases[] = {
      {"registry", [] {}, &SessionStepsRecord::createEntityRegistry},
      {"pools", [] { Pools::SimNoFree = CreateMemoryPool(0); }, &SessionStepsRecord::createPools},
      {"queues", [] {}, &SessionStepsRecord::createWorldEventQueues},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Back to the default steps first, so that only the current row's step is broken.
    SessionSteps = DefaultSessionSteps();
    SessionSteps.*(c.slot) = c.step;
    EXPECT_EQ(SetUpSession(), 0);
    EXPECT_EQ(SessionLive(), 0);
    TearDownSession();
    EXPECT_TRUE(SessionPoolsNull());
    // Every row must return to the same baseline; a pool left over by one row would also fail the
    // rows after it.
    EXPECT_EQ(LivePools(), poolsBefore_);
  }
}

TEST_F(SessionTest, MissionTablesBeforeARead) {
  ASSERT_EQ(SetUpSession(), 1);
  float p[3] = {0, 3000, 0};
  // The calls return the index of what they made: the new set is set 0, and the path point is
  // point 0 of set 4. The checks after the reset look in those places.
  ASSERT_EQ(CreateWaypointSet(p), 0);
  ASSERT_EQ(AddVehicleWaypoint(4, p, -1, -1), 0);
  MissionSettings.cinemaDay = 3;
  // The network game comes first, so the allowance has to change from 9999 back to 0 in the second
  // pass; the reverse order would not show that 0 is written over an old value.
  for (int network : {1, 0}) {
    NetworkGame = network;
    ResetMissionTables();
    EXPECT_EQ(MissionSettings.reviveAllowance, network ? 9999 : 0);
  }
  EXPECT_EQ(MissionSettings.cinemaDay, 0);
  EXPECT_EQ(FlightPoint(0, 0), nullptr);
  EXPECT_EQ(VehiclePoint(4, 0), nullptr);
  EXPECT_NE(DefaultWaypoint(), nullptr);

  // Clearing the mission world frees the flight points; the default stays.
  ASSERT_EQ(CreateWaypointSet(p), 0);
  // Appending returns the new point's index, 1, so set 0 now holds points 0 and 1 and both must be
  // gone below.
  ASSERT_EQ(AppendWaypoint(0, 0), 1);
  PlayerEntity = FirstGroup();
  std::snprintf(CurrentMissionFile, sizeof CurrentMissionFile, "%s", "a.mis");
  std::snprintf(MissionSummary, sizeof MissionSummary, "%s", "Date: 1 May 1945");
  // The pointer is kept to show that the default point is the same object afterwards and not one
  // made anew.
  FlightWaypoint* keep = DefaultWaypoint();
  FreeMissionWaypoints();
  EXPECT_EQ(FlightPoint(0, 0), nullptr);
  EXPECT_EQ(FlightPoint(0, 1), nullptr);
  EXPECT_EQ(DefaultWaypoint(), keep);
  EXPECT_EQ(FlightPoint(DefaultWaypointSet, 0), keep);
  EXPECT_EQ(PlayerEntity, nullptr);
  EXPECT_STREQ(CurrentMissionFile, "");
  EXPECT_STREQ(MissionSummary, "");
}

// Eight files are laid out and six must be registered; the text file and the bitmap other.bmp are
// the two that do not count.
TEST_F(SessionTest, MissionDataFoldersBecomeResources) {
  namespace fs = std::filesystem;
  fs::path root = UniqueTempPath("session_paths");
  for (const char* file : {"DATA/missions/sa01.mis", "DATA/campaigns/ca01.mis", "DATA/missions/net.mpm",
                           "UI/arial.TTF", "DATA/marking3.bmp", "DATA/sim.elb", "DATA/missions/notes.txt",
                           "DATA/other.bmp"}) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << "x";
  }
  fs::path before = fs::current_path();
  // The folders are found relative to the current directory, so it is moved for the registration
  // and put back before the temporary tree is removed.
  fs::current_path(root);
  MountResources("*.sqi");  // the index (no archives here)
  // Only the growth is compared, so items that mounting the index itself may bring do not matter.
  size_t itemsBefore = ResourceItemCount();
  RegisterMissionDataPaths();
  size_t added = ResourceItemCount() - itemsBefore;
  fs::current_path(before);
  UnmountAllResources();
  fs::remove_all(root);
  // The one check comes after the clean-up, so a failure cannot leave the process in another
  // directory or with the resources mounted.
  EXPECT_EQ(added, 6u);
}

}  // namespace
