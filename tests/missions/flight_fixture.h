// The headless flight of the mission tests: a sample mission read into a
// live session over the test tables with the computed aerodynamic data, the
// flight's own rooms installed as the program installs them, a fixed seed
// and a fixed frame step of 0.05 s; the frame's steps can be recorded.
#pragma once

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/application_flight_modes.h"
#include "core/base/random.h"
#include "core/base/timer.h"
#include "core/world/world_events.h"
#include "flight/damage/hit_handlers.h"
#include "flight/ground/ground_contact.h"
#include "flight/ground/ground_services.h"
#include "flight/model/airborne.h"
#include "flight/model/flight_model.h"
#include "flight/weapons/armament_build.h"
#include "scene/text/text_layer.h"
#include "scene/views/views.h"
#include "tests/missions/mission_file_fixture.h"

#ifndef VARNHOLD_STAGE_TABLES
#error "VARNHOLD_STAGE_TABLES must name the staged tables of the game folder"
#endif

namespace flight_test {

using namespace mission_test;

inline std::vector<std::string>* Recorded = nullptr;
inline void Record(const char* name) {
  if (Recorded) Recorded->push_back(name);
}
// The tables of the sample data, with the computed aerodynamic data.
inline int OpenFlightTable(TextReader* reader, const char* name) {
  std::filesystem::path aero = std::filesystem::path(VARNHOLD_STAGE_TABLES) / name;
  if (std::filesystem::exists(aero)) return reader->Open(aero.string().c_str(), 1);
  return OpenTable(reader, name);
}

// The fixed clock: 0.05 s a frame, the game time summed.
inline void FixedStep() {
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
  void TearDown() override {
    TextLayerDestroy();
    MissionFileTest::TearDown();
  }
  // Reads the sample mission into a new session: seeded, the clocks and
  // ticks at their start, the fixed step measuring the frames and the
  // camera at the player.
  void Begin(const char* mission) { BeginAt((SourceData() / "missions" / mission).string(), 7); }
  // The same for a mission file anywhere, with a seed of the test's choice.
  void BeginAt(const std::string& path, int16_t seed) {
    TextLayerDestroy();  // it lives in the session's pool
    Renew();
    MissionHeader = {1, 0, 0, 0, 0, 0, {}, {0, 0}};
    EXPECT_EQ(ReadMissionFile(path.c_str()), 1) << path;
    SeedRandom(seed);
    RuntimeSrand(seed);
    for (auto& f : IntervalTickFlags) f = 0;
    for (auto& a : IntervalTickAccumulators) a = 0;
    GameTime = 0;
    TimeFactor = 1.0f;
    FlightFrameSlots = {};
    // The program's start of the flight: the groups started, the flights
    // placed.
    EXPECT_EQ(StartMissionFlight(), 1);
    FlightFrameSlots.measure = FixedStep;
    FlightFrameSlots.step = Record;
    if (PlayerEntity)
      for (int i = 0; i < 3; ++i) ViewRecords[0].position[i] = PlayerEntity->position[i];
  }
  // The type and position of every entity, one a line.
  static std::string Positions() {
    std::string out;
    char line[256];
    for (SimEntity* e = FirstEntity(); e; e = NextEntity()) {
      std::snprintf(line, sizeof line, "%s %.4f %.4f %.4f\n", e->type ? e->type->name : "?", e->position[0],
                    e->position[1], e->position[2]);
      out += line;
    }
    return out;
  }
  // Flies `frames` frames of the sample mission; the world's positions after.
  std::string Fly(const char* mission, int frames, std::vector<std::string>* steps) {
    Begin(mission);
    Recorded = steps;
    for (int i = 0; i < frames; ++i) FlightFrame();
    Recorded = nullptr;
    std::string out = Positions();
    FlightFrameSlots = {};
    return out;
  }
};

// The current folder moved to a folder of the case with a "missions"
// folder in it (where the resource manager finds the missions), and back.
class InMissionsFolder {
 public:
  InMissionsFolder() : root_(UniqueTempPath("flight_folder")), before_(std::filesystem::current_path()) {
    std::filesystem::create_directories(root_ / "missions");
    std::filesystem::current_path(root_);
  }
  ~InMissionsFolder() {
    std::filesystem::current_path(before_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path Missions() const { return root_ / "missions"; }

 private:
  std::filesystem::path root_, before_;
};

}  // namespace flight_test
