// A headless flight of a sample mission with a fixed seed and a fixed frame
// step: the frame runs its steps in order, the groups far from the camera
// sleep, the mission end writes the results, and the same flight twice
// ends with the same world.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/application.h"
#include "core/text/command_line.h"
#include "core/text/settings.h"
#include "flight/weapons/guns.h"
#include "missions/files/mission_records.h"
#include "missions/session/spawning.h"
#include "ai/brains/brains.h"
#include "ai/brains/group_members.h"
#include "flight/damage/damage_fire.h"
#include "flight/damage/flak.h"
#include "objects/render/render_services.h"
#include "scene/effects/particles.h"
#include "scene/frame/scene_frame.h"
#include "missions/waypoints/waypoints.h"
#include "core/world/world_events.h"
#include "app/application_flight_modes.h"
#include "core/base/net_interface.h"
#include "app/mode_stack.h"
#include "platform/pool/pool.h"
#include "flight/damage/hit_handlers.h"
#include "flight/ground/ground_services.h"
#include "flight/model/airborne.h"
#include "flight/model/flight_model.h"
#include "flight/weapons/armament_build.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "missions/session/results.h"
#include "scene/commands/flight_commands.h"
#include "scene/views/views.h"
#include "core/world/event_helpers.h"
#include "tests/missions/flight_fixture.h"

using namespace flight_test;

namespace {

// The steps of a running frame, as they must come; stress damage and the
// group activity appear only on the frames that roll or tick them.
const std::vector<std::string> kFrameOrder = {
    "MeasureFrameTime", "AdvanceWaypointIfReached", "UpdateAirfieldTraffic", "MoveAircraft",
    "UpdateEntities",   "UpdateFlak",               "Think",                 "UpdateProjectileHits",
    "UpdateTriggers",   "RunWorldEvents",           "DrawScene",             "DrawFrameStats",
    "EndFrame",         "AudioTick"};

TEST_F(FlightFrameTest, AFrameRunsItsStepsInOrderAndAPausedFrameOnlyDraws) {
  std::vector<std::string> steps;
  Fly("dogfight.mis", 1, &steps);
  // The stress roll may come between the hits and the triggers, nowhere else.
  auto stress = std::find(steps.begin(), steps.end(), "ApplyStressDamage");
  if (stress != steps.end()) {
    EXPECT_EQ(*(stress - 1), "UpdateProjectileHits");
    steps.erase(stress);
  }
  std::vector<std::string> expected = kFrameOrder;
  if (!PlayerEntity) expected.erase(expected.begin() + 1);
  EXPECT_EQ(steps, expected);

  // Twelve frames of 0.05 s: the half-second tick, set by the tenth frame's
  // drawing, runs the group activity once in the next frame, after the
  // simulation and before the drawing.
  steps.clear();
  Fly("dogfight.mis", 12, &steps);
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "UpdateGroupActivity"), 1);
  auto at = std::find(steps.begin(), steps.end(), "UpdateGroupActivity");
  ASSERT_NE(at, steps.end());
  EXPECT_EQ(*(at - 1), "RunWorldEvents");
  EXPECT_EQ(*(at + 1), "DrawScene");

  // Paused: no simulation step, no event dispatch; the drawing goes on.
  TimeFactor = 0.0f;
  FlightFrameSlots.measure = FixedStep;
  FlightFrameSlots.step = Record;
  steps.clear();
  Recorded = &steps;
  FlightFrame();
  Recorded = nullptr;
  FlightFrameSlots = {};
  EXPECT_EQ(steps, (std::vector<std::string>{"MeasureFrameTime", "DrawScene", "DrawFrameStats", "EndFrame",
                                              "AudioTick"}));
  TimeFactor = 1.0f;
}

TEST_F(FlightFrameTest, GroupsSleepOutsideTheRadiusWhichShrinksOnSlowFrames) {
  Fly("groundattack.mis", 0, nullptr);
  GroupEntity* group = nullptr;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup())
    if (e->Subtype() != 0x6000) group = static_cast<GroupEntity*>(e);
  ASSERT_NE(group, nullptr) << "the ground attack has a ground group";
  GroupEntity* flight = nullptr;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup())
    if (e->Subtype() == 0x6000) flight = static_cast<GroupEntity*>(e);
  struct Case {
    float distance, step;
    int targetWindow;
    int active;
  } cases[] = {{7000, 0.05f, 0, 1}, {8000, 0.05f, 0, 0}, {5000, 0.05f, 0, 1}, {5000, 0.12f, 0, 1},
               {5000, 0.17f, 0, 0}, {4600, 0.17f, 0, 1}, {8000, 0.05f, 1, 1}};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) ViewRecords[0].position[i] = group->position[i];
    ViewRecords[0].position[0] += c.distance;
    for (int i = 0; i < 3; ++i) ViewRecords[1].position[i] = group->position[i];
    TargetWindowOn = c.targetWindow;
    FrameStep = c.step;
    UpdateGroupActivity();
    EXPECT_EQ(GroupActive(group), c.active) << c.distance << " m at step " << c.step;
    if (flight) {
      EXPECT_EQ(GroupActive(flight), 1);
    }
  }
  TargetWindowOn = 0;
}

TEST_F(FlightFrameTest, TheSameFlightTwiceEndsInTheSameWorld) {
  std::string start = Fly("groundattack.mis", 0, nullptr);
  auto* player = dynamic_cast<AircraftEntity*>(PlayerEntity);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->aeroModel, nullptr) << "the computed aerodynamic data is read";
  std::string first = Fly("groundattack.mis", 60, nullptr);
  EXPECT_NE(first, start) << "the world moves in three seconds";
  std::string second = Fly("groundattack.mis", 60, nullptr);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
}

TEST_F(FlightFrameTest, PreviousMissionIsKeptOnlyForTheTypesAPlayerComesBackTo) {
  Fly("dogfight.mis", 0, nullptr);
  InMissionsFolder folder;
  const int32_t saved = GameType;
  struct Case {
    int32_t type;
    bool kept;
  } const cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {5, true}, {7, false}, {8, false}};
  for (const Case& c : cases) {
    std::filesystem::remove(folder.Missions() / "previous.mis");
    GameType = c.type;
    KeepPreviousMission();
    EXPECT_EQ(std::filesystem::exists(folder.Missions() / "previous.mis"), c.kept) << "game type " << c.type;
    EXPECT_EQ(PreviousMissionPath[0] != 0, c.kept) << "game type " << c.type;
  }
  // The kept file is the live mission: it reads back with the same aircraft.
  GameType = 0;
  KeepPreviousMission();
  std::string kept = Slurp((folder.Missions() / "previous.mis").string());
  EXPECT_NE(kept.find("P51"), std::string::npos);
  EXPECT_EQ(kept, Written());
  GameType = saved;
  PreviousMissionPath[0] = 0;
}

TEST_F(FlightFrameTest, ACinemaKeepsTheMissionToComeBackTo) {
  Fly("dogfight.mis", 0, nullptr);
  InMissionsFolder folder;
  std::snprintf(CurrentMissionFile, sizeof CurrentMissionFile, "%s", "dogfight.mis");
  CinemaIntroState = 1;
  KeepCinemaMission();
  EXPECT_EQ(CinemaIntroState, 2);
  EXPECT_STREQ(RestartMissionPath, "dogfight.mis");
  EXPECT_EQ(Slurp((folder.Missions() / "cinemasave.mis").string()), Written());
  CinemaIntroState = 0;
  RestartMissionPath[0] = 0;
}

// The network steps come at their places: the poll first, the motion pass
// after the thinking, the flush after the simulation. A paused network game
// says "Ready" at most every 10 s and dispatches it, without waiting.
TEST_F(FlightFrameTest, NetworkGamesPollMoveAndFlushAndAPausedOneAnnouncesReady) {
  Fly("dogfight.mis", 0, nullptr);
  static int flushes = 0;
  flushes = 0;
  NetInterface savedNet = TheNetInterface;
  TheNetInterface.flushAll = [] { ++flushes; };
  const SettingsBlock savedSettings = Settings;
  Settings.HiFiDR = 2;
  NetworkGame = 1;
  std::vector<std::string> steps;
  FlightFrameSlots.measure = FixedStep;
  FlightFrameSlots.step = Record;
  Recorded = &steps;
  FlightFrame();
  auto at = [&](const char* name) { return std::find(steps.begin(), steps.end(), name) - steps.begin(); };
  EXPECT_EQ(at("PollNetworkEvents"), 0);
  EXPECT_EQ(at("MeasureFrameTime"), 1);
  EXPECT_EQ(at("UpdateNetworkMotion"), at("Think") + 1);
  EXPECT_EQ(at("UpdateProjectileHits"), at("UpdateNetworkMotion") + 1);
  EXPECT_EQ(at("FlushNetwork"), at("RunWorldEvents") + 1);
  EXPECT_EQ(flushes, 1);

  // Paused: "Ready" at the first frame, not again within 10 s.
  TimeFactor = 0.0f;
  LastReadyAnnouncement = ReadyNeverAnnounced;
  int readies = 0;
  for (int frame = 0; frame < 5; ++frame) {
    steps.clear();
    FlightFrame();
    readies += static_cast<int>(std::count(steps.begin(), steps.end(), "AnnounceReady"));
    if (frame == 0) {
      EXPECT_EQ(at("RunWorldEvents"), at("AnnounceReady") + 1);
      EXPECT_EQ(at("UpdateFlak"), static_cast<long>(steps.size())) << "no simulation while paused";
    }
  }
  EXPECT_EQ(readies, 1);
  // Ten seconds on, the next paused frame says it again.
  LastReadyAnnouncement -= ReadyAnnouncementSpacing + 1;
  steps.clear();
  FlightFrame();
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "AnnounceReady"), 1);
  // A negative time factor says nothing.
  TimeFactor = -1.0f;
  LastReadyAnnouncement -= ReadyAnnouncementSpacing + 1;
  steps.clear();
  FlightFrame();
  EXPECT_EQ(std::count(steps.begin(), steps.end(), "AnnounceReady"), 0);
  Recorded = nullptr;
  FlightFrameSlots = {};
  TimeFactor = 1.0f;
  NetworkGame = 0;
  Settings = savedSettings;
  TheNetInterface = savedNet;
}

// Remote rounds fly on with drag and gravity and go when their time is up.
TEST_F(FlightFrameTest, RemoteRoundsFlyOnAndExpireInTheMotionPass) {
  Fly("dogfight.mis", 0, nullptr);
  auto* shell = NewEntity<ShellEntity>();
  ASSERT_NE(shell, nullptr);
  shell->type = GetEntityType("50CAL");
  ASSERT_NE(shell->type, nullptr);
  shell->flags |= EntityFlagRemote;
  ASSERT_EQ(RegisterRemoteEntity(shell), 1);
  const uint32_t id = shell->id;
  shell->lifetime = 0.15f;
  shell->position[1] = 1000;
  shell->velocity[0] = 100;
  FrameStep = 0.1f;
  UpdateNetworkMotion();
  EXPECT_FLOAT_EQ(shell->position[0], 10.0f);
  EXPECT_FLOAT_EQ(shell->velocity[0], 93.0f);
  EXPECT_FLOAT_EQ(shell->velocity[1], -0.98f);
  EXPECT_EQ(FindEntity(id), shell);
  UpdateNetworkMotion();
  EXPECT_EQ(FindEntity(id), nullptr) << "its lifetime ran out";
}

GroupEntity* FirstFlight() {
  for (SimEntity* e = FirstGroup(); e; e = NextGroup())
    if (e->Subtype() == 0x6000) return static_cast<GroupEntity*>(e);
  return nullptr;
}

// The flights start in the air, turned for their waypoint, paced for their
// height, the wingmen at their formation places; a flight on the ground is
// parked, except in a quick mission, which lifts it 100 m.
TEST_F(FlightFrameTest, FlightsStartInTheAirTurnedForTheirWaypointWithTheWingmenInPlace) {
  Fly("dogfight.mis", 0, nullptr);
  GroupEntity* flight = FirstFlight();
  ASSERT_NE(flight, nullptr);
  ASSERT_GE(flight->memberCount, 2);
  auto* leader = static_cast<AircraftEntity*>(flight->members[0]);
  auto* wingman = static_cast<AircraftEntity*>(flight->members[1]);
  float target[3], targetSpeed = 0;
  GetWaypointTarget(leader, target, &targetSpeed);
  const float bearing = std::atan2(target[0] - flight->position[0], target[2] - flight->position[2]);
  EXPECT_NEAR(leader->yaw, bearing, 1e-4f);
  EXPECT_EQ(leader->engines[0].running, 1);
  EXPECT_EQ(leader->onWheels, 0);
  // 11 degrees per unit of the altitude factor.
  const float c = 1.0f + 0.00002333341f * flight->position[1] * 3.28f;
  EXPECT_NEAR(leader->pitch, 11.0f * (c - 1.0f) * 0.017452007f, 1e-6f);
  EXPECT_FLOAT_EQ(wingman->pitch, leader->pitch);
  // The first wingman: 3.57 radii to the left, 1.78 behind.
  const float* row = FindAircraftShapeRow(wingman->Subtype());
  ASSERT_NE(row, nullptr);
  const float h = flight->yaw, r = row[0];
  EXPECT_NEAR(wingman->position[0], flight->position[0] + (std::sin(h) * -1.78f + -3.57f * std::cos(h)) * r, 1e-2f);
  EXPECT_NEAR(wingman->position[2], flight->position[2] + (std::cos(h) * -1.78f - std::sin(h) * -3.57f) * r, 1e-2f);

  // The speed is the flight's at that height, held to 78.3..167.7 m/s.
  struct Case {
    float flightSpeed, expected;
  } const cases[] = {{30, 78.3f}, {110, 110 * c}, {300, 167.7f}};
  for (const Case& k : cases) {
    flight->velocity[0] = 0, flight->velocity[1] = 0, flight->velocity[2] = k.flightSpeed;
    PlaceFlightAtStart(flight);
    EXPECT_NEAR(leader->speed, k.expected, 1e-3f) << k.flightSpeed;
    EXPECT_NEAR(wingman->speed, k.expected, 1e-3f) << k.flightSpeed;
    EXPECT_NEAR(leader->flightState->indicatedAirspeed, k.expected / c, 1e-3f) << k.flightSpeed;
  }

  // On the ground: parked through the airfield's slot, or lifted in a
  // quick mission.
  static GroupEntity* parked = nullptr;
  parked = nullptr;
  FlightStartSlots.placeOnAirbase = [](GroupEntity* g) { parked = g; };
  const int32_t savedType = GameType;
  const float ground = 0;  // the test world has no terrain tiles: flat at 0
  flight->position[1] = ground + 5;
  GameType = 1;
  PlaceFlightAtStart(flight);
  EXPECT_EQ(parked, flight);
  EXPECT_FLOAT_EQ(flight->position[1], ground + 5);
  parked = nullptr;
  GameType = 0;
  PlaceFlightAtStart(flight);
  EXPECT_EQ(parked, nullptr);
  EXPECT_FLOAT_EQ(flight->position[1], ground + 100);
  EXPECT_FLOAT_EQ(leader->position[1], ground + 100);
  GameType = savedType;
  FlightStartSlots = {};
}

// A division is filled at the flight's start from its side's template:
// int(factor x budget) vehicles an area, on the ground in its square, of its
// side, registered; the budget falls with the distance from the player; a
// division index without a template gives no vehicles.
TEST_F(FlightFrameTest, DivisionsGetTheirVehiclesAtTheFlightsStart) {
  Fly("groundattack.mis", 0, nullptr);
  GroupEntity* division = nullptr;
  for (SimEntity* e = FirstGroup(); e; e = NextGroup())
    if (e->Subtype() == 0x6002) division = static_cast<GroupEntity*>(e);
  ASSERT_NE(division, nullptr);
  const int budget = GroupMemberBudget(division);
  EXPECT_EQ(budget, 19) << "a few groups near the player";
  // The Lehr division's template has areas of 0.3, 0.2, 0.2, 0.15 and 0.15:
  // at 19, 5 + 3 + 3 + 2 + 2 vehicles.
  EXPECT_EQ(division->memberCount, 15);
  for (int i = 0; i < division->memberCount; ++i) {
    SimEntity* v = division->members[i];
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(FindEntity(v->id), v) << "registered";
    EXPECT_EQ(v->Category(), CategoryVehicle);
    EXPECT_EQ(v->side, division->side);
    EXPECT_EQ(v->owningGroup, division);
    // Inside the 3000 m square (with the jitter and the push apart).
    EXPECT_LT(std::fabs(v->position[0] - division->position[0]), 1500 + 400) << v->type->name;
    EXPECT_LT(std::fabs(v->position[2] - division->position[2]), 1500 + 400) << v->type->name;
  }

  // Far from the player the budget falls: 6 steps at 100 km, never below 10.
  for (int i = 0; i < 3; ++i) PlayerEntity->position[i] = division->position[i];
  PlayerEntity->position[0] += 100000;
  EXPECT_EQ(GroupMemberBudget(division), 13);
  SimEntity* player = PlayerEntity;
  PlayerEntity = nullptr;
  EXPECT_EQ(GroupMemberBudget(division), 19);
  PlayerEntity = player;

  // An Allied division's anti-aircraft area names the quad-gun half-track by
  // the name the player sees ("HMS", the catalog's M16): it is spawned.
  division->side = 1;
  reinterpret_cast<DivisionInfo*>(division->groupInfo)->nameIndex = 5;  // 0.8 of that area
  int halfTracks = 0;
  for (int round = 0; round < 4; ++round) {
    // Room for a new set (the earlier members stay registered).
    division->memberCount = 0;
    SpawnDivisionVehicles(division);
    for (int i = 0; i < division->memberCount; ++i)
      halfTracks += std::string(division->members[i]->type->name) == "M16";
  }
  EXPECT_GT(halfTracks, 0);

  // No template for an index outside 0..34.
  division->memberCount = 0;
  const int before = division->memberCount;
  reinterpret_cast<DivisionInfo*>(division->groupInfo)->nameIndex = 40;
  EXPECT_EQ(SpawnDivisionVehicles(division), 0);
  EXPECT_EQ(division->memberCount, before);
}

int FlakPuffs() {
  int n = 0;
  for (ParticleList* list : FlakSmokeLists)
    for (Particle* p = list ? list->head : nullptr; p; p = p->next) ++n;
  return n;
}

// The spine's wiring: a burning vehicle drawn burns on, a flak burst within
// the last frame's view leaves its puffs in the particle bands (one far off
// none), a heavy hit's smoke marks its object, and a destroyed ground
// object reaches the kill tables.
TEST_F(FlightFrameTest, TheSpineWiresFireFlakAndKillsToTheirOwners) {
  Fly("groundattack.mis", 0, nullptr);
  InstallFlightSessionServices();
  VehicleEntity* vehicle = nullptr;
  for (SimEntity* e = FirstVehicle(); e && !vehicle; e = NextVehicle()) vehicle = dynamic_cast<VehicleEntity*>(e);
  ASSERT_NE(vehicle, nullptr);
  ASSERT_NE(ObjectHooks.updateDamageEffects, nullptr);
  vehicle->damage = 60;
  FrameStep = 0.05f;
  ObjectHooks.updateDamageEffects(vehicle, 196, vehicle->damage, 60, 500);
  EXPECT_FLOAT_EQ(vehicle->damage, 60.1f);

  InitParticleEffects();
  SimEntity* target = PlayerEntity;
  ASSERT_NE(target, nullptr);
  const float* t = target->position;
  SceneBounds = {};
  FireGroundFlak(target);
  EXPECT_EQ(FlakPuffs(), 0) << "no frame was drawn yet: nothing is seen";
  SceneBounds.min[0] = t[0] - 5000, SceneBounds.min[2] = t[2] - 5000;
  SceneBounds.max[0] = t[0] + 5000, SceneBounds.max[2] = t[2] + 5000;
  FireGroundFlak(target);
  EXPECT_GE(FlakPuffs(), 1);
  const int seen = FlakPuffs();
  SceneBounds.min[0] += 40000, SceneBounds.max[0] += 40000;
  FireGroundFlak(target);
  EXPECT_EQ(FlakPuffs(), seen) << "a burst out of sight leaves no puffs";
  FreeParticleEffects();
  SceneBounds = {};
  ASSERT_NE(WorldEventHooks.emitDamageSmoke, nullptr);
  vehicle->hitMarker = 3.0f;
  WorldEventHooks.emitDamageSmoke(vehicle);
  EXPECT_FLOAT_EQ(vehicle->hitMarker, -1.0f);

  ResetKillTables();
  ASSERT_NE(WorldEventHooks.tallyKill, nullptr);
  WorldEventHooks.tallyKill(SubtypeAxisFlakGun, 1.0f);
  EXPECT_EQ(GroundKills[1][2].count, 1);
  EXPECT_FLOAT_EQ(GroundKills[1][2].credit, 1.0f);
  ResetKillTables();
  ObjectHooks = {};
  DamageFireHooks = {};
  FlakHooks = {};
  WorldEventHooks.tallyKill = nullptr;
  WorldEventHooks.emitDamageSmoke = nullptr;
}

// A revive the player uses closes the UFO's gate for the rest of the
// mission, as the cheats do; the next mission's start opens it again.
TEST_F(FlightFrameTest, AUsedReviveClosesTheUfoGateUntilTheNextMission) {
  const SettingsBlock saved = Settings;
  Settings.UnlimitedGuns = Settings.Invulnerable = Settings.UnlimitedWeapons = 0;
  Settings.PlayerRevive = 1;  // revives without a count
  Begin("dogfight.mis");
  ASSERT_NE(PlayerEntity, nullptr);
  RollUfoChance();
  EXPECT_EQ(UfoAllowed, 1) << "nothing has closed the gate yet";
  RevivePlayer();
  EXPECT_EQ(MissionSettings.revivesUsed, 1);
  EXPECT_EQ(RollUfoChance(), 0);
  EXPECT_EQ(UfoAllowed, 0) << "the revive closed the gate";
  Begin("dogfight.mis");
  RollUfoChance();
  EXPECT_EQ(UfoAllowed, 1) << "a new mission opens it again";
  Settings = saved;
}

size_t LivePools() {
  size_t n = 0;
  for (MemoryPool* p = PoolFirst(); p; p = PoolNext(p)) ++n;
  return n;
}

TEST_F(FlightFrameTest, TheFlightEndsWithTheResultsAndEveryPoolFreed) {
  // The results go into the missions folder the resource manager finds:
  // here the one under the current folder, a folder of this case.
  std::filesystem::path root = UniqueTempPath("flight_end");
  std::filesystem::create_directories(root / "missions");
  std::filesystem::path before = std::filesystem::current_path();
  const char* given = std::getenv("VARNHOLD_TEST_DATA");
  std::string keep = given ? given : "";
  setenv("VARNHOLD_TEST_DATA", std::filesystem::absolute(TestData()).c_str(), 1);
  std::filesystem::current_path(root);
  TearDownSession();
  size_t pools = LivePools();
  ASSERT_EQ(SetUpSession(), 1);
  std::string results[2];
  for (std::string& text : results) {
    Fly("groundattack.mis", 40, nullptr);
    TheModeStack.Init();
    TheModeStack.Push(ModeIdFlight, FlightModeHandler, 0);
    TheModeStack.Push(ModeIdMissionEnd, LeaveFlightMode, 0);
    LeaveFlightMode(ModeIdMissionEnd, 0);
    EXPECT_EQ(SessionLive(), 0);
    EXPECT_EQ(EntityRegistryLive(), 0);
    EXPECT_EQ(Pools::SimNoFree, nullptr);
    EXPECT_EQ(LivePools(), pools);
    EXPECT_NE(TheModeStack.Top(), ModeIdFlight);
    std::filesystem::path file = root / "missions" / "results.txt";
    ASSERT_TRUE(std::filesystem::exists(file));
    std::ifstream in(file);
    std::string line;
    int lines = 0;
    // The 27 lines of the statistics come first; the mission's end state
    // follows them.
    while (lines < 27 && std::getline(in, line)) {
      EXPECT_NE(line.find(": "), std::string::npos) << line;
      text += line + "\n";
      ++lines;
    }
    EXPECT_EQ(lines, 27);
    EXPECT_EQ(text.substr(0, 11), "Fighters: 0");
    std::filesystem::remove(file);
    ASSERT_EQ(SetUpSession(), 1);
  }
  EXPECT_EQ(results[0], results[1]);
  TheModeStack.Init();
  std::filesystem::current_path(before);
  if (given)
    setenv("VARNHOLD_TEST_DATA", keep.c_str(), 1);
  else
    unsetenv("VARNHOLD_TEST_DATA");
  std::filesystem::remove_all(root);
}

}  // namespace
