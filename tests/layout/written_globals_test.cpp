// Every global that a room declares for others to set is set by the program
// somewhere, not only by the tests: a flag that only a test raises proves a
// behaviour the program never has. Slot records are left to the program's
// own slot report, which checks them at start-up.
#include "tests/layout/written_globals.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using written_globals::WrittenIn;

namespace {

const std::vector<std::string> ProgramFolders = {"platform", "gx",    "arkpress", "core",  "audio", "flight", "objects",
                                                 "ai",       "scene", "missions", "multi", "gui",   "editor", "app"};

// Seams: globals the room itself sets to the program's own value at their
// definition, which tests replace to reach a folder or clock of their own.
const std::map<std::string, std::string> Seams = {
    {"QuickMissionFolderResolver", "starts as the program's data path resolver"},
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(WrittenGlobals, TheScanTellsAWriteFromARead) {
  const std::set<std::string> names = {"Flag", "Table", "Name", "Count"};
  struct Case {
    const char* what;
    const char* text;
    bool program;
    std::set<std::string> written;
  } cases[] = {
      {"a definition is no write", "int Flag = 0;\nint Table[4] = {};\nchar Name[8];\n", true, {}},
      {"reads", "void F() { if (Flag) G(Table[2]); EXPECT_EQ(Count, 1); }\n", false, {}},
      {"comparison and strings",
       "void F() { if (Flag == 1 && Count <= 2) Log(\"Flag = 1\"); } // Count = 3\n",
       true,
       {}},
      {"assignment in a one-line function", "void Set() { Flag = 1; }\n", true, {"Flag"}},
      {"element and member", "void F() {\n  Table[3].x = 2;\n  Count += 1;\n}\n", true, {"Table", "Count"}},
      {"increment and copy", "void F() { ++Count; std::snprintf(Name, 8, \"x\"); }\n", true, {"Count", "Name"}},
      {"reference and address", "void F() {\n  auto& t = Table;\n  int* p = &Flag;\n}\n", true, {"Table", "Flag"}},
      {"a call may fill it on the program's side", "void F() { Fill(Table, 4); }\n", true, {"Table"}},
      {"a test's check only reads it", "TEST(A, B) { Fill(Table, 4); EXPECT_EQ(Count, 2); }\n", false, {}},
      {"a test's own variable of the same name",
       "int Flag = 0;\nTEST(A, B) { Flag = 1; Count = 2; }\n",
       false,
       {"Count"}},
      {"a member or another scope's name", "void F() { s.Flag = 1; p->Count = 2; ns::Name[0] = 0; }\n", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WrittenIn(c.text, names, c.program), c.written);
  }
}

TEST(WrittenGlobals, NoGlobalIsWrittenByTheTestsAlone) {
  const fs::path root = VARNHOLD_SOURCE_DIR;
  const std::map<std::string, std::string> declared = written_globals::DeclaredGlobals(root, ProgramFolders);
  ASSERT_GT(declared.size(), 100u) << "the scan found too few globals to be reading the tree";
  std::set<std::string> names;
  for (const auto& [name, header] : declared) names.insert(name);
  const std::set<std::string> byProgram = written_globals::WrittenInFolders(root, ProgramFolders, names, true);
  const std::set<std::string> byTests = written_globals::WrittenInFolders(root, {"tests"}, names, false);
  const std::string slots = Slurp(root / "app" / "slot_report.cpp");
  std::string alone;
  for (const std::string& name : byTests) {
    if (byProgram.count(name) || Seams.count(name)) continue;
    // Slot records: the program's slot report names each one and checks it.
    if (slots.find(name + ",") != std::string::npos) continue;
    alone += name + " (" + declared.at(name) + ")\n";
  }
  EXPECT_TRUE(alone.empty()) << "globals only the tests write; the program never sets them:\n" << alone;
}

}  // namespace
