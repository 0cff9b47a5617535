// Fixture of the mission file tests: a live session over the test tables
// of tests/data/missions (falling back to the sample data set's tables in
// data/), the models archive of the game folder mounted (the stores of the
// load-outs load their shapes from it; entities bind none), messages
// collected, and helpers to write a mission text to a file of the test's
// own and read it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/airfield/airbases.h"
#include "core/base/memory_pools.h"
#include "core/resources/resource_manager.h"
#include "core/text/command_line.h"
#include "core/text/text_reader.h"
#include "core/world/bridges.h"
#include "core/world/entity.h"
#include "core/world/entity_data.h"
#include "core/world/entity_models.h"
#include "core/world/entity_registry.h"
#include "missions/triggers/triggers.h"
#include "missions/files/mission_reader.h"
#include "missions/files/mission_records.h"
#include "missions/files/mission_writer.h"
#include "missions/session/session.h"
#include "missions/waypoints/waypoints.h"
#include "tests/support/game_folder.h"
#include "tests/support/temp_path.h"

#ifndef VARNHOLD_GAME_DIR
#error "VARNHOLD_GAME_DIR must name the generated game folder"
#endif

namespace mission_test {

inline std::filesystem::path TestData() {
  const char* root = std::getenv("VARNHOLD_TEST_DATA");
  return std::filesystem::path(root ? root : "tests/data");
}
inline std::filesystem::path SourceData() { return TestData().parent_path().parent_path() / "data"; }

// The test tables first, then the sample data set's; every aircraft's
// aerodynamic table is the test one.
inline int OpenTable(TextReader* reader, const char* name) {
  std::string n = name;
  for (const std::filesystem::path& p :
       {TestData() / "missions" / n, SourceData() / n, SourceData() / "tables" / n})
    if (std::filesystem::exists(p)) return reader->Open(p.string().c_str(), 1);
  if (n.size() > 9 && n.substr(n.size() - 9) == "_aero.txt")
    return reader->Open((TestData() / "missions" / "P51_aero.txt").string().c_str(), 1);
  return 0;
}
inline Shape* NoShape(const char*, float) { return nullptr; }

inline std::vector<std::string> Messages;
inline void Collect(const char* text) { Messages.emplace_back(text); }
inline void Quiet(const char*) {}

class MissionFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitMemoryPools(), 1);
    ASSERT_EQ(MountResources(gametest::GameFolderPattern(VARNHOLD_GAME_DIR, "models.sqi").c_str()), 1);
    SetEntityDataOpener(OpenTable);
    SetEntityDataReporter(Quiet);
    SetStructureTableOpener(OpenTable);
    SetBindingShapeLoader(NoShape);
    SetAirbaseMessageHandler(Quiet);
    SetMissionMessageHandler(Collect);
    Messages.clear();
    EntityHooks = {};
    MissionFileHooks = {};
    InstallSessionServices();
    SessionSteps = DefaultSessionSteps();
    InstallTriggerServices();
    NetworkGame = 0;
    CinemaIntroState = 0;
    CinemaRunning = 0;
    MissionResultsMode = 0;
    MissionHeader = {1, 0, 0, 0, 0, 0, {}, {0, 0}};
    ResetAirbaseTable();
    ResetBridgeTable();
    ASSERT_EQ(SetUpSession(), 1);
  }
  void TearDown() override {
    FreeMissionTriggers();
    ForgetEntityTags();
    ForgetGroupNationTexts();
    TearDownSession();
    UnmountAllResources();
    ShutdownMemoryPools();
    SetEntityDataOpener(nullptr);
    SetEntityDataReporter(nullptr);
    SetStructureTableOpener(nullptr);
    SetBindingShapeLoader(nullptr);
    SetAirbaseMessageHandler(nullptr);
    SetMissionMessageHandler(nullptr);
    MissionFileHooks = {};
    EntityHooks = {};
    NetworkGame = 0;
    for (const auto& p : files_) std::filesystem::remove(p);
  }

  // A new session, as a new mission start makes one.
  void Renew() {
    FreeMissionTriggers();
    ForgetEntityTags();
    TearDownSession();
    ASSERT_EQ(SetUpSession(), 1);
  }
  // A file of this test holding `text`; its path.
  std::string File(const std::string& stem, const std::string& text) {
    std::filesystem::path p = UniqueTempPath(stem);
    std::ofstream(p, std::ios::binary) << text;
    files_.push_back(p);
    return p.string();
  }
  // A path for the writer (".mis" is part of it).
  std::string OutPath(const std::string& stem) {
    std::filesystem::path p = UniqueTempPath(stem);
    p += ".mis";
    files_.push_back(p);
    return p.string();
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Reads a mission text: ReadMissionFile's result.
  int Read(const std::string& text) { return ReadMissionFile(File("mission", text).c_str()); }
  // Writes the live mission and returns the text.
  std::string Written() {
    std::string path = OutPath("written");
    EXPECT_EQ(WriteMissionFile(path.c_str()), 1);
    return Slurp(path);
  }
  // The fixed world is in the registry before any mission.
  static int CountEntities() {
    int n = 0;
    for (SimEntity* e = FirstEntity(); e; e = NextEntity()) ++n;
    return n;
  }

  std::vector<std::filesystem::path> files_;
};

// The head of a mission file, then `body`.
inline std::string Mission(const std::string& body) { return ".Mission 0.1\n" + body + "\n.EndMission\n"; }

inline SimEntity* ByTag(int32_t tag) { return FindEntityByMissionTag(tag); }

}  // namespace mission_test
