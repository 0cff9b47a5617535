// A headless flight of a sample mission with a fixed seed and a fixed frame
// step: the frame runs its steps in order, the groups far from the camera
// sleep, the mission end writes the results, and the same flight twice
// ends with the same world.
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/app/application.h"
#include "core/world/world_events.h"
#include "core/app/application_flight_modes.h"
#include "core/app/mode_stack.h"
#include "platform/pool/pool.h"
#include "flight/damage/hit_handlers.h"
#include "flight/ground/ground_services.h"
#include "flight/model/airborne.h"
#include "flight/model/flight_model.h"
#include "flight/weapons/armament_build.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "missions/session/results.h"
#include "scene/views/views.h"
#include "tests/missions/mission_file_fixture.h"

using namespace mission_test;

namespace {

std::vector<std::string>* Recorded = nullptr;
void Record(const char* name) {
  if (Recorded) Recorded->push_back(name);
}
// The tables of the sample data, with the computed aerodynamic data.
int OpenFlightTable(TextReader* reader, const char* name) {
  std::filesystem::path aero = std::filesystem::path(VARNHOLD_STAGE_TABLES) / name;
  if (std::filesystem::exists(aero)) return reader->Open(aero.string().c_str(), 1);
  return OpenTable(reader, name);
}

// The fixed clock: 0.05 s a frame, the game time summed.
void FixedStep() {
  FrameTime = 0.05f;
  FrameStep = FrameTime * TimeFactor;
  GameTime += FrameStep;
}

class FlightFrameTest : public MissionFileTest {
 protected:
  void SetUp() override {
    MissionFileTest::SetUp();
    SetEntityDataOpener(OpenFlightTable);
    // The flight's own rooms, as the program installs them.
    InstallFlightModelServices();
    MissionFileHooks.initFlightModel = WorldEventHooks.initFlightModel;
    MissionFileHooks.motionAirborne = MotionAirborne;
    InstallGroundServices();
    InstallDamageModel();
    InstallWeaponServices();
    AppActive = 1;
  }
  // Flies `frames` frames of the sample mission; the world's positions after.
  std::string Fly(const char* mission, int frames, std::vector<std::string>* steps) {
    Renew();
    MissionHeader = {1, 0, 0, 0, 0, 0, {}, {0, 0}};
    EXPECT_EQ(ReadMissionFile((SourceData() / "missions" / mission).string().c_str()), 1);
    SeedRandom(7);
    RuntimeSrand(7);
    for (auto& f : IntervalTickFlags) f = 0;
    for (auto& a : IntervalTickAccumulators) a = 0;
    GameTime = 0;
    TimeFactor = 1.0f;
    FlightFrameSlots = {};
    FlightFrameSlots.measure = FixedStep;
    FlightFrameSlots.step = Record;
    // The camera rides with the player.
    if (PlayerEntity)
      for (int i = 0; i < 3; ++i) ViewRecords[0].position[i] = PlayerEntity->position[i];
    Recorded = steps;
    for (int i = 0; i < frames; ++i) FlightFrame();
    Recorded = nullptr;
    std::string out;
    char line[256];
    for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
      std::snprintf(line, sizeof line, "%s %.4f %.4f %.4f\n", e->type ? e->type->name : "?", e->position[0],
                    e->position[1], e->position[2]);
      out += line;
    }
    FlightFrameSlots = {};
    return out;
  }
};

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

size_t LivePools() {
  size_t n = 0;
  for (MemoryPool* p = PoolFirst(); p; p = PoolNext(p)) ++n;
  return n;
}

std::filesystem::path FindFile(const std::filesystem::path& root, const std::string& name) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.path().filename() == name) return entry.path();
  return {};
}

TEST_F(FlightFrameTest, TheFlightEndsWithTheResultsAndEveryPoolFreed) {
  // The results go under the game's folder: a folder of this case.
  std::filesystem::path root = UniqueTempPath("flight_end");
  std::filesystem::create_directories(root / "DATA" / "missions");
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
    std::filesystem::path file = FindFile(root, "results.txt");
    ASSERT_FALSE(file.empty());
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
