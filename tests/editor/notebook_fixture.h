// Fixture of the editor tests: the mission file fixture in the mission
// editor's game type, with helpers that read a mission and find its
// objects.
#pragma once

#include <string>

#include "core/text/command_line.h"
#include "editor/editor_screen.h"
#include "editor/mission_ops.h"
#include "editor/notebook_apply.h"
#include "editor/notebook_tables.h"
#include "missions/factory/mission_objects.h"
#include "tests/missions/mission_file_fixture.h"

namespace notebook_test {

using mission_test::ByTag;
using mission_test::Mission;

inline std::string Entity(const std::string& type, int tag, const std::string& keys) {
  return ".Entity label " + type + "\n.TagIdentifier " + std::to_string(tag) + "\n" + keys + "\n.EndEntity\n";
}
// A flight of `planes` aircraft of a type, tags tag+1.., on a side.
inline std::string Flight(int tag, const std::string& side, const std::string& type, int planes,
                          const std::string& planeKeys = "", const std::string& groupKeys = "") {
  std::string s = ".Aggregate label Flight .TagIdentifier " + std::to_string(tag) + "\n";
  for (int i = 1; i <= planes; ++i) s += Entity(type, tag + i, ".PlaneAI 0 " + planeKeys);
  s += ".Side = " + side + " " + groupKeys + "\n.EndAggregate\n";
  return s;
}

class NotebookFixture : public mission_test::MissionFileTest {
 protected:
  void SetUp() override {
    MissionFileTest::SetUp();
    savedGameType_ = GameType;
    GameType = 3;
    InstallMissionEditor();
    ClearMissionNames();
  }
  void TearDown() override {
    GameType = savedGameType_;
    MissionFileTest::TearDown();
  }
  static GroupEntity* Group(int tag) { return static_cast<GroupEntity*>(ByTag(tag)); }
  static AircraftEntity* Aircraft(int tag) { return static_cast<AircraftEntity*>(ByTag(tag)); }
  // The n-th group of a subtype in registry order (tags are not kept by a
  // write and read).
  static GroupEntity* NthGroup(int32_t subtype, int n = 0) {
    for (SimEntity* g = FirstGroup(); g; g = NextGroup())
      if (g->Subtype() == subtype && n-- == 0) return static_cast<GroupEntity*>(g);
    return nullptr;
  }
  // A written mission read back into a cleared world.
  void Reload() {
    std::string text = Written();
    ClearMissionWorld();
    ASSERT_EQ(Read(text), 1);
  }

  int32_t savedGameType_ = 0;
};

}  // namespace notebook_test
