/*
 * Checks how ResolveDataPath splits a Windows-style path into a folder and a name, and which of
 * several places it settles on. The tests lay out real files, resolve paths against them and check
 * the result code and the two output buffers: 0 means nothing was found, 3 a match under ordinary
 * folders, 5 a match on a CD-ROM drive. The disc test then mounts the same folder and loads the
 * file through the resource manager.
 */
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/text/file_helpers.h"
#include "core/resources/resource_manager.h"
#include "platform/win/files.h"
#include "tests/core/resources/resource_fixture.h"

namespace {

using namespace restest;
using ResourcePaths = ResourceTest;

// /proc/self/exe links to the running binary and canonical follows the link, so the result does
// not depend on the working directory.
std::filesystem::path ProgramFolder() { return std::filesystem::canonical("/proc/self/exe").parent_path(); }

TEST_F(ResourcePaths, ProgramRootedPathsAreTriedInTheirOrder) {
  // <EXE>..\data\X becomes data\X, tried under these folders in this order.
  std::string x = "vh_order_" + std::to_string(getpid()) + ".txt";
  std::filesystem::path program = ProgramFolder(), parent = program.parent_path();
  std::vector<std::filesystem::path> order = {program / "data" / "data" / x, program / "data" / x,
                                              parent / "data" / x, parent / "data" / "data" / x};
  std::string path = "<EXE>..\\data\\" + x;
  char folder[FILE_PATH_MAX], name[FILE_PATH_MAX];
  EXPECT_EQ(ResolveDataPath(path.c_str(), folder, name), 0);
  // Created from the last choice to the first, each new file is the one found.
  for (size_t i = order.size(); i-- > 0;) {
    // i runs 3, 2, 1, 0 and the earlier files stay in place, so each round shows the new file
    // winning over those later in the list.
    WriteFile(order[i], Bytes("x"));
    ASSERT_EQ(ResolveDataPath(path.c_str(), folder, name), 3) << i;
    EXPECT_STREQ(name, x.c_str());
    EXPECT_EQ(std::string(folder), WinPath(order[i].parent_path()) + "\\") << i;
  }
  for (const auto& p : order) std::filesystem::remove(p);
  // Inner folders come before the ones that hold them, since remove fails on a folder that still
  // has something in it.
  for (const auto& d : {program / "data" / "data", program / "data", parent / "data" / "data", parent / "data"}) {
    std::error_code ignored;
    std::filesystem::remove(d, ignored);  // only when empty: never someone else's data
  }
}

TEST_F(ResourcePaths, PlainPathsAndPatternsResolveWhereTheyAre) {
  WriteFile(root_ / "missions" / "one.mis", Bytes("1"));
  char folder[FILE_PATH_MAX], name[FILE_PATH_MAX];
  EXPECT_EQ(ResolveDataPath(Pattern("missions\\one.mis").c_str(), folder, name), 3);
  EXPECT_EQ(std::string(folder), WinPath(root_) + "\\missions\\");
  EXPECT_STREQ(name, "one.mis");
  // The folder buffer may be null. The upper-case pattern matches one.mis, yet name receives the
  // pattern as written, not the file it matched.
  EXPECT_EQ(ResolveDataPath(Pattern("MISSIONS\\*.MIS").c_str(), nullptr, name), 3);
  EXPECT_STREQ(name, "*.MIS");
  EXPECT_EQ(ResolveDataPath(Pattern("missions\\*.txt").c_str(), folder, name), 0);
  EXPECT_EQ(ResolveDataPath("<CD9>\\x", folder, name), 0);
}

TEST_F(ResourcePaths, DiscPathsAreFoundOnTheDriveThatHoldsThem) {
  WriteFile(root_ / "disc2" / "movies" / "x.wve", Bytes("movie"));
  std::filesystem::create_directories(root_ / "disc1");
  ASSERT_EQ(WinSetCdRoot(1, (root_ / "disc1").c_str()), 1);
  ASSERT_EQ(WinSetCdRoot(2, (root_ / "disc2").c_str()), 1);
  char folder[FILE_PATH_MAX], name[FILE_PATH_MAX];
  ASSERT_EQ(ResolveDataPath("<CD2>\\movies\\x.wve", folder, name), 5);
  EXPECT_STREQ(name, "x.wve");
  // The test does not assume a drive letter: it takes the letter, colon and backslash from the
  // result.
  std::string drive(folder, 3);
  EXPECT_EQ(WinGetDriveType(drive.c_str()), WIN_DRIVE_CDROM);
  EXPECT_EQ(std::string(folder).substr(2), "\\movies\\");

  // A mount keeps the disc root, so the member is found again on loading.
  MountResources("<CD2>\\movies\\*.wve");
  EXPECT_EQ(LoadText("X.WVE"), "movie");
  const ResourceItem* item = nullptr;
  ResourceQuery query{};
  std::strcpy(query.name, "X.WVE");
  item = FindResourceItem(&query);
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(item->ownerFolder, "<CD2>\\movies\\");
  char full[FILE_PATH_MAX];
  ASSERT_EQ(GetResourceItemPath(item, full, sizeof full), 1);
  EXPECT_EQ(std::string(full), drive + "movies\\X.WVE");
  // Any CD-ROM drive that holds the path serves; a path on none gives 0.
  EXPECT_EQ(ResolveDataPath("<CD1>\\movies\\x.wve", folder, name), 5);
  EXPECT_EQ(ResolveDataPath("<CD1>\\movies\\y.wve", folder, name), 0);
  WinSetCdRoot(1, nullptr);
  WinSetCdRoot(2, nullptr);
}

}  // namespace
