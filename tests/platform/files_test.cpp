/*
 * Runs the Windows-style file functions against a real directory tree on a Linux host and checks
 * the effects through std::filesystem. Each test gets a fresh tree, names its entries with
 * backslashes, drive letters or the wrong case, and compares the host path or file contents that
 * come back. Disc roots and the current directory belong to the whole process, so teardown clears
 * the roots and the directory test puts back the folder it started in. The tests need a file
 * system that tells upper case from lower.
 */
#include "platform/win/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so comparing with expected contents also
// fails when the file is missing.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WinFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock count keeps the folder name distinct, so files left by an earlier run cannot
    // change directory listings or counts.
    root_ = fs::temp_directory_path() /
            ("vh_winfiles_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(root_ / "Data" / "Missions");
    std::ofstream(root_ / "Data" / "Missions" / "First.MIS") << "one";
    std::ofstream(root_ / "Data" / "readme.txt") << "two";
  }
  void TearDown() override {
    // The roots would outlive the fixture and point the next test at a deleted folder.
    for (int i = 1; i <= 4; ++i) WinSetCdRoot(i, nullptr);
    // With an error code remove_all reports failure instead of throwing out of the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Folds success and failure into one string, so a refused path can be compared like a resolved
  // one.
  std::string Host(const std::string& win) {
    char out[4096];
    if (!WinHostPath(win.c_str(), out, sizeof out)) return "<fail>";
    return out;
  }
  fs::path root_;
};

TEST_F(WinFiles, ComponentsResolveWithoutRegardToCase) {
  std::string r = root_.string();
  // "C:" is the host's root. The path mixes slashes and backslashes, and each component comes back
  // in its spelling on disk.
  EXPECT_EQ(Host("C:" + r + "\\DATA\\missions\\first.mis"), r + "/Data/Missions/First.MIS");
  EXPECT_EQ(Host(r + "/data/README.TXT"), r + "/Data/readme.txt");
  // Missing components are kept as given, so new files can be named.
  EXPECT_EQ(Host(r + "\\data\\New\\File.txt"), r + "/Data/New/File.txt");
  // An exact match wins over another spelling.
  fs::create_directories(root_ / "DATA");
  // Data and DATA now both exist. "data" equals neither, so name order decides: 'A' (0x41) sorts
  // before 'a' (0x61), which puts DATA first.
  EXPECT_EQ(Host(r + "\\DATA"), r + "/DATA");
  EXPECT_EQ(Host(r + "\\Data"), r + "/Data");
  EXPECT_EQ(Host(r + "\\data"), r + "/DATA");  // first in name order
}

TEST_F(WinFiles, ResolutionSeesFilesCreatedLater) {
  std::string r = root_.string();
  // This lookup misses on purpose. If the miss were remembered, the second lookup would still
  // answer LATER.TXT after later.txt exists.
  EXPECT_EQ(Host(r + "\\data\\LATER.TXT"), r + "/Data/LATER.TXT");
  std::ofstream(root_ / "Data" / "later.txt") << "x";
  EXPECT_EQ(Host(r + "\\data\\LATER.TXT"), r + "/Data/later.txt");
}

TEST_F(WinFiles, RootsAndDotDot) {
  std::string r = root_.string();
  // Slot 2 is the only one set here: slot 3 has no root to resolve to, and 5 is out of range and
  // refused.
  ASSERT_EQ(WinSetCdRoot(2, r.c_str()), 1);
  EXPECT_EQ(Host("<CD2>\\data\\readme.txt"), r + "/Data/readme.txt");
  EXPECT_EQ(Host("<CD3>\\data"), "<fail>");  // not configured
  EXPECT_EQ(WinSetCdRoot(5, r.c_str()), 0);
  EXPECT_EQ(Host("C:\\..\\..\\tmp"), "/tmp");  // never above the root
  EXPECT_EQ(Host(r + "\\Data\\Missions\\..\\readme.txt"), r + "/Data/readme.txt");
  EXPECT_EQ(Host("..\\x"), "../x");  // relative paths may climb
  EXPECT_EQ(Host("Q:\\x"), "<fail>");

  // <EXE> stands for the folder of the running program, which Linux names through this link.
  fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(Host("<EXE>\\" + exe.filename().string()), exe.string());

  // A configured disc is a CD-ROM drive in the drive list.
  char list[64];
  uint32_t n = WinGetLogicalDriveStrings(sizeof list, list);
  // Each entry such as "C:\" takes 3 characters and a null, so two drives give 4 + 4 = 8. The null
  // that ends the list is not counted here but is in the 9 asked for when the buffer is too small.
  ASSERT_EQ(n, 8u);
  EXPECT_STREQ(list, "C:\\");
  EXPECT_STREQ(list + 4, "E:\\");
  EXPECT_EQ(WinGetDriveType("E:\\"), WIN_DRIVE_CDROM);
  EXPECT_EQ(WinGetDriveType("C:\\"), WIN_DRIVE_FIXED);
  EXPECT_EQ(WinGetDriveType("F:\\"), WIN_DRIVE_NO_ROOT);
  EXPECT_EQ(Host("E:\\DATA\\README.TXT"), r + "/Data/readme.txt");
  EXPECT_EQ(WinGetLogicalDriveStrings(4, list), 9u);  // too small: the size needed
}

TEST_F(WinFiles, ModuleFileNameIsWindowsForm) {
  char name[4096];
  ASSERT_EQ(WinGetModuleFileName(name, sizeof name), 1);
  std::string expect = "C:" + fs::read_symlink("/proc/self/exe").string();
  for (char& c : expect)
    if (c == '/') c = '\\';
  EXPECT_EQ(std::string(name), expect);
  // Three bytes cannot hold the name, and the call reports failure rather than success with a cut
  // name.
  EXPECT_EQ(WinGetModuleFileName(name, 3), 0);
}

TEST_F(WinFiles, AttributesAndDelete) {
  std::string file = root_.string() + "\\DATA\\README.TXT";
  EXPECT_EQ(WinGetFileAttributes(file.c_str()), WIN_ATTR_NORMAL);
  EXPECT_EQ(WinGetFileAttributes((root_.string() + "\\data").c_str()), WIN_ATTR_DIRECTORY);
  EXPECT_EQ(WinGetFileAttributes((root_.string() + "\\none").c_str()), WIN_INVALID_ATTRIBUTES);
  ASSERT_EQ(WinSetFileAttributes(file.c_str(), WIN_ATTR_READONLY), 1);
  EXPECT_EQ(WinGetFileAttributes(file.c_str()), WIN_ATTR_READONLY);
  // Linux lets a read-only file be unlinked if its folder is writable, so the refusal has to come
  // from a check of the attribute.
  EXPECT_EQ(WinDeleteFile(file.c_str()), 0);  // read-only files stay, as on Windows
  ASSERT_EQ(WinSetFileAttributes(file.c_str(), 0), 1);
  EXPECT_EQ(WinDeleteFile(file.c_str()), 1);
  EXPECT_FALSE(fs::exists(root_ / "Data" / "readme.txt"));
  // A folder is not deleted by the file call, even when its name resolves.
  EXPECT_EQ(WinDeleteFile((root_.string() + "\\data").c_str()), 0);
}

TEST_F(WinFiles, FindWithWildcards) {
  std::ofstream(root_ / "Data" / "b.SQS") << "bb";
  std::ofstream(root_ / "Data" / "a.sqs") << "a";
  std::ofstream(root_ / "Data" / "c.sqi") << "c";
  // A set, because directory order is not fixed.
  std::set<std::string> found;
  WinFindData d;
  WinFindHandle* h = WinFindFirstFile((root_.string() + "\\DATA\\*.sqs").c_str(), &d);
  ASSERT_NE(h, nullptr);
  do {
    found.insert(d.name);
    if (std::string(d.name) == "b.SQS") {
      EXPECT_EQ(d.size, 2u);
    }
  } while (WinFindNextFile(h, &d));
  WinFindClose(h);
  EXPECT_EQ(found, (std::set<std::string>{"a.sqs", "b.SQS"}));

  // "?" takes exactly one character, here the "i" of Missions, and the rest matches without regard
  // to case.
  h = WinFindFirstFile((root_.string() + "\\data\\M?SSIONS").c_str(), &d);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(d.name, "Missions");
  EXPECT_EQ(d.attributes, WIN_ATTR_DIRECTORY);
  EXPECT_EQ(WinFindNextFile(h, &d), 0);
  WinFindClose(h);

  // "*" backtracks, as the system's search does.
  h = WinFindFirstFile((root_.string() + "\\data\\missions\\*s").c_str(), &d);
  // The first "s" of First.MIS is followed by "t.MIS", so a match that stopped there would fail;
  // "*" has to stretch to the final "S".
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(d.name, "First.MIS");
  WinFindClose(h);

  // No match and no such folder both give null, so there is no handle to close.
  EXPECT_EQ(WinFindFirstFile((root_.string() + "\\data\\*.xyz").c_str(), &d), nullptr);
  EXPECT_EQ(WinFindFirstFile((root_.string() + "\\nothing\\*").c_str(), &d), nullptr);
}

// A settings file kept elsewhere and linked into the game folder stays
// linked: the write goes to the file the link names, in its own folder.
TEST_F(WinFiles, AtomicWriteThroughASymbolicLinkReplacesItsTarget) {
  fs::create_directories(root_ / "keep" / "deep");
  fs::path real = root_ / "keep" / "deep" / "vrn.ini";
  { std::ofstream(real) << "old"; }
  fs::path link = root_ / "Data" / "vrn.ini";
  // Each relative link counts from the folder that holds it: Data/../keep/link2.ini first, then
  // deep/vrn.ini under keep. Resolving the second from Data would miss the file.
  fs::create_symlink("../keep/link2.ini", link);           // relative, through a second link
  fs::create_symlink("deep/vrn.ini", root_ / "keep" / "link2.ini");
  ASSERT_EQ(WinWriteFileAtomic((root_.string() + "\\Data\\vrn.ini").c_str(), "new", 3), 1);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(root_ / "keep" / "link2.ini"));
  EXPECT_EQ(Slurp(real), "new");
  int entries = 0;
  for (auto& e : fs::directory_iterator(root_ / "keep" / "deep")) entries += e.exists() ? 1 : 0;
  EXPECT_EQ(entries, 1);  // no temporary left beside the target

  // A link to a file not yet there creates it; a loop of links is refused.
  fs::create_symlink(root_ / "keep" / "fresh.ini", root_ / "Data" / "fresh.ini");
  ASSERT_EQ(WinWriteFileAtomic((root_ / "Data" / "fresh.ini").string().c_str(), "f", 1), 1);
  EXPECT_EQ(Slurp(root_ / "keep" / "fresh.ini"), "f");
  EXPECT_TRUE(fs::is_symlink(root_ / "Data" / "fresh.ini"));
  // The two links name each other, so following them has to end in failure instead of running on.
  fs::create_symlink("loop_b", root_ / "Data" / "loop_a");
  fs::create_symlink("loop_a", root_ / "Data" / "loop_b");
  EXPECT_EQ(WinWriteFileAtomic((root_ / "Data" / "loop_a").string().c_str(), "x", 1), 0);
}

TEST_F(WinFiles, AtomicWriteReplacesWholeAndKeepsNoTemporary) {
  fs::path target = root_ / "Data" / "VRN.INI";  // a new file keeps the name as given
  // DATA resolves to the existing Data, while VRN.INI matches nothing yet and is created in
  // capitals.
  std::string win = root_.string() + "\\DATA\\VRN.INI";
  ASSERT_EQ(WinWriteFileAtomic(win.c_str(), "first", 5), 1);
  EXPECT_EQ(Slurp(target), "first");
  // Another spelling replaces the same file.
  ASSERT_EQ(WinWriteFileAtomic((root_.string() + "/data/vrn.ini").c_str(), "second!", 7), 1);
  EXPECT_EQ(Slurp(target), "second!");
  int entries = 0;
  // The Missions folder is also listed here, so only regular files are counted.
  for (auto& e : fs::directory_iterator(root_ / "Data")) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 2);  // readme.txt and VRN.INI, no temporary left
  // A folder that does not exist: failure, nothing written.
  EXPECT_EQ(WinWriteFileAtomic((root_.string() + "\\none\\x.ini").c_str(), "x", 1), 0);

  FILE* f = WinOpenFile(win.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  // The read asks for 16 bytes and gets the 7 of "second!", the whole file.
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 7u);
  std::fclose(f);
}

TEST_F(WinFiles, CurrentDirectory) {
  // Saved for the end of the test, since teardown removes the folder that becomes current below.
  char before[4096];
  ASSERT_EQ(WinGetCurrentDirectory(before, sizeof before), 1);
  ASSERT_EQ(WinSetCurrentDirectory((root_.string() + "\\data").c_str()), 1);
  char now[4096];
  ASSERT_EQ(WinGetCurrentDirectory(now, sizeof now), 1);
  // The folder was entered as "data" but is reported in its spelling on disk.
  std::string expect = "C:" + (root_ / "Data").string();
  for (char& c : expect)
    if (c == '/') c = '\\';
  EXPECT_EQ(std::string(now), expect);
  // A relative path stays relative, yet its components are looked up in the current folder.
  EXPECT_EQ(Host("missions\\FIRST.mis"), "Missions/First.MIS");
  ASSERT_EQ(WinSetCurrentDirectory(before), 1);
}

}  // namespace
