/*
 * Pins down the contract of the path and file helpers: wildcard matching, splitting, joining and
 * cleaning of backslash paths, then calls that touch the disk. The text helpers are driven by
 * tables of cases or small buffers and need no files. The disk tests share a fixture that builds a
 * fresh folder per test and hands the helpers its path in Windows form, while the results are
 * checked through the host's own path. In these tests 1 stands for success or yes and 0 for
 * failure or no.
 */
#include "core/text/file_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The match ignores letter case and must cover the whole name, so "DATA" does not match
// "DATA.SQS". A star never goes back to try a later stop: in "*A.SQS" against "BANANA.SQS" it
// takes "B", the A matches, and then the point meets "N" and fails.
TEST(MatchWildcard, Cases) {
  struct Case {
    const char* pattern;
    const char* name;
    int result;
  };
  const Case cases[] = {
      {"DATA.SQS", "data.sqs", 1},
      {"*.SQS", "DATA.SQS", 1},
      {"*.SQI", "X.SQS", 0},
      {"*", "ANYTHING.AT.ALL", 1},
      {"*", "", 1},
      {"*A.SQS", "BANANA.SQS", 0},  // the star stops at the first A
      {"*A.SQS", "A.SQS", 1},
      {"D?TA.*", "data.k7d", 1},
      {"DATA", "DATA.SQS", 0},
      {"DATA.SQS", "DATA", 0},
      {"*.SQS", "DATA.SQI", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.result) << c.pattern << " " << c.name;
  std::string longName(260, 'A');
  // Length is checked as well as the pattern: even a lone star refuses a name of 260 characters,
  // while 259 still match.
  EXPECT_EQ(MatchWildcard("*", longName.c_str()), 0);
  EXPECT_EQ(MatchWildcard("*", longName.substr(1).c_str()), 1);
  EXPECT_EQ(MatchWildcard(nullptr, "A"), 0);
}

TEST(FileNames, WildcardsAndValidity) {
  EXPECT_EQ(HasWildcard("A?B"), 1);
  EXPECT_EQ(HasWildcard("*.mis"), 1);
  EXPECT_EQ(HasWildcard("plain.mis"), 0);
  for (const char* bad : {"a/b", "a?", "a*", "<a", "a>", "a\"b"}) EXPECT_EQ(IsValidFileName(bad), 0) << bad;
  EXPECT_EQ(IsValidFileName("My Mission.mis"), 1);
}

TEST(SplitPath, Cases) {
  struct Case {
    const char* path;
    bool withDrive, withExtension;
    const char *drive, *folder, *name, *extension;
  };
  // Without an extension buffer the extension stays in the name, so "FILE.TXT" comes back whole.
  // The drive part may also be a label in angle brackets such as "<CD1>".
  const Case cases[] = {
      {"C:\\GAME\\DATA\\FILE.SQS", true, true, "C:", "\\GAME\\DATA\\", "FILE", ".SQS"},
      {"<CD1>\\DATA\\*.SQS", true, true, "<CD1>", "\\DATA\\", "*", ".SQS"},
      {"FILE", false, false, "", "", "FILE", ""},
      {"FILE.TXT", false, true, "", "", "FILE", ".TXT"},
      {"FILE.TXT", false, false, "", "", "FILE.TXT", ""},
      {"DATA\\FILE", true, false, "", "DATA\\", "FILE", ""},
      // The extension comes from the file name, not a folder's point.
      {"C:\\A.B\\FILE", true, true, "C:", "\\A.B\\", "FILE", ""},
      {"C:\\A.B\\FILE.X.Y", true, true, "C:", "\\A.B\\", "FILE.X", ".Y"},
      // One trailing backslash is removed before the name is taken.
      {"C:\\GAME\\DATA\\", true, true, "C:", "\\GAME\\", "DATA", ""},
  };
  for (const Case& c : cases) {
    // The "?" marks a buffer nobody wrote to. A part that is absent must be set to an empty
    // string, so a leftover "?" fails the comparison.
    char drive[FILE_PATH_MAX] = "?", folder[FILE_PATH_MAX] = "?", name[FILE_PATH_MAX] = "?",
         extension[FILE_PATH_MAX] = "?";
    ASSERT_EQ(SplitPath(c.path, c.withDrive ? drive : nullptr, folder, name, c.withExtension ? extension : nullptr),
              1)
        << c.path;
    if (c.withDrive) {
      EXPECT_STREQ(drive, c.drive) << c.path;
    }
    EXPECT_STREQ(folder, c.folder) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    if (c.withExtension) {
      EXPECT_STREQ(extension, c.extension) << c.path;
    }
  }
  // 260 characters are refused, the same limit as for wildcard names.
  std::string tooLong(260, 'a');
  char name[FILE_PATH_MAX];
  EXPECT_EQ(SplitPath(tooLong.c_str(), nullptr, nullptr, name, nullptr), 0);
  EXPECT_EQ(SplitPath(nullptr, nullptr, nullptr, name, nullptr), 0);
}

TEST(JoinPath, MakePathRule) {
  char out[FILE_PATH_MAX];
  // A missing backslash after the folder and a missing point before the extension are added; the
  // next case shows that ones already there are not doubled.
  ASSERT_EQ(JoinPath(out, sizeof out, nullptr, "DATA", "X", "TXT"), 1);
  EXPECT_STREQ(out, "DATA\\X.TXT");
  ASSERT_EQ(JoinPath(out, sizeof out, "C:", "\\GAME\\", "X", ".TXT"), 1);
  EXPECT_STREQ(out, "C:\\GAME\\X.TXT");
  // A bare drive letter gets its colon, while an empty folder and an empty extension add no
  // separator, which leaves "D:X".
  ASSERT_EQ(JoinPath(out, sizeof out, "D", "", "X", ""), 1);
  EXPECT_STREQ(out, "D:X");
  std::string folder(255, 'f');
  EXPECT_EQ(JoinPath(out, sizeof out, nullptr, folder.c_str(), "NAME", nullptr), 0);  // 260 characters
  EXPECT_EQ(JoinPath(out, sizeof out, nullptr, folder.c_str(), "NAM", nullptr), 1);   // 259
  // The size passed in is the limit, not the real array: "DATA\X" needs 7 bytes with its
  // terminator and only 4 are offered.
  EXPECT_EQ(JoinPath(out, 4, nullptr, "DATA", "X", nullptr), 0);
}

TEST(ReplaceSubstring, Cases) {
  // In memory this is A, two backslashes, B, two backslashes, C. One call must replace both pairs.
  char buf[FILE_PATH_MAX] = "A\\\\B\\\\C";
  EXPECT_EQ(ReplaceSubstring(buf, "\\\\", "\\"), 1);
  EXPECT_STREQ(buf, "A\\B\\C");
  // 0 also means that nothing was found, so a caller cannot tell it from a failure by the result
  // alone.
  EXPECT_EQ(ReplaceSubstring(buf, "XYZ", "Q"), 0);
  EXPECT_STREQ(buf, "A\\B\\C");
  // A null replacement deletes each match.
  EXPECT_EQ(ReplaceSubstring(buf, "\\", nullptr), 1);
  EXPECT_STREQ(buf, "ABC");
  EXPECT_EQ(ReplaceSubstring(nullptr, "A", "B"), 0);
  EXPECT_EQ(ReplaceSubstring(buf, nullptr, "B"), 0);
  // A result that would not fit leaves the buffer as it was.
  std::string many(200, 'a');
  std::strcpy(buf, many.c_str());
  // Doubling 200 letters would need 400 characters. The full comparison below would show a
  // replacement that stopped halfway.
  EXPECT_EQ(ReplaceSubstring(buf, "a", "bb"), 0);
  EXPECT_EQ(std::string(buf), many);
}

TEST(NormalizePath, Cases) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Each ".." removes the folder before it: in "C:\A\B\..\..\C" the first takes B, the second A.
  // With no folder left to remove, the ".." itself is dropped.
  const Case cases[] = {
      {"C:\\GAME\\BIN\\..\\DATA\\", "C:\\GAME\\DATA\\"},
      {"C:\\GAME\\\\DATA", "C:\\GAME\\DATA"},
      {"C:\\A\\B\\..\\..\\C", "C:\\C"},
      // Never above the root.
      {"C:\\GAME\\..\\..\\..\\DATA", "C:\\DATA"},
      {"<CD1>\\..\\MOVIES\\X", "<CD1>\\MOVIES\\X"},
      {"..\\..\\DATA\\X", "DATA\\X"},
      // A network path keeps its leading double backslash.
      {"\\\\SERVER\\SHARE\\\\X", "\\\\SERVER\\SHARE\\X"},
      {"C:\\A\\\\\\B", "C:\\A\\B"},
  };
  for (const Case& c : cases) {
    // The path is rewritten in place, so each literal is first copied to a writable buffer.
    char buf[FILE_PATH_MAX];
    std::strcpy(buf, c.in);
    EXPECT_EQ(NormalizePath(buf), 1) << c.in;
    EXPECT_STREQ(buf, c.out) << c.in;
  }
  EXPECT_EQ(NormalizePath(nullptr), 0);
}

class FileOps : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clock ticks plus the test name keep tests that run at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("vh_fileops_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_ / "Sub");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // test body starts.
    std::ofstream(dir_ / "File.txt") << "x";
  }
  void TearDown() override {
    std::error_code ec;
    // A test may leave the file read-only or already deleted. Passing the error code keeps either
    // case from throwing during cleanup.
    fs::permissions(dir_ / "File.txt", fs::perms::owner_write, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  // The test folder in Windows form ("C:\tmp\...\").
  std::string Win(const std::string& rest) {
    // "C:" stands for the root of the host's file system: "/tmp/x" with "File.txt" becomes
    // "C:\tmp\x\File.txt".
    std::string p = "C:" + dir_.string() + "\\" + rest;
    for (char& c : p)
      if (c == '/') c = '\\';
    return p;
  }
  fs::path dir_;
};

TEST_F(FileOps, ExistenceOfFilesAndFolders) {
  EXPECT_EQ(FileExists(Win("FILE.TXT").c_str()), 1);  // any letter case
  EXPECT_EQ(FileExists(Win("Sub").c_str()), 0);
  // A pattern is not a file, even though File.txt would match it.
  EXPECT_EQ(FileExists(Win("*.txt").c_str()), 0);
  EXPECT_EQ(FileExists(Win("missing.txt").c_str()), 0);
  EXPECT_EQ(PathExists(Win("sub").c_str()), 1);
  EXPECT_EQ(PathExists(Win("sub\\").c_str()), 1);
  EXPECT_EQ(PathExists(Win("file.txt").c_str()), 1);
  EXPECT_EQ(PathExists(Win("nothing").c_str()), 0);
}

TEST_F(FileOps, ReadOnlyAndForcedDelete) {
  std::string file = Win("file.txt");
  EXPECT_EQ(IsFileReadOnly(file.c_str()), 0);
  ASSERT_EQ(SetFileReadOnly(file.c_str(), 1), 1);
  EXPECT_NE(IsFileReadOnly(file.c_str()), 0);
  // A missing file counts as not read-only, yet trying to set its flag reports failure.
  EXPECT_EQ(IsFileReadOnly(Win("missing").c_str()), 0);
  EXPECT_EQ(SetFileReadOnly(Win("missing").c_str(), 1), 0);

  EXPECT_EQ(DeleteFileForced(file.c_str()), 1);  // read-only: cleared, then deleted
  EXPECT_FALSE(fs::exists(dir_ / "File.txt"));
  EXPECT_EQ(DeleteFileForced(file.c_str()), 1);  // nothing there: success
  // Success here does not mean something was deleted: a folder or a pattern also gives 1, and the
  // folder stays.
  EXPECT_EQ(DeleteFileForced(Win("Sub").c_str()), 1);
  EXPECT_TRUE(fs::exists(dir_ / "Sub"));
  EXPECT_EQ(DeleteFileForced(Win("*").c_str()), 1);
  EXPECT_TRUE(fs::exists(dir_ / "Sub"));
}

TEST(ProgramFolder, IsTheFolderOfThisProgram) {
  char folder[FILE_PATH_MAX];
  ASSERT_EQ(GetProgramFolder(folder, sizeof folder), 1);
  std::string f = folder;
  EXPECT_EQ(f.substr(0, 2), "C:");
  EXPECT_EQ(f.back(), '\\');
  // It names the folder that holds this test program.
  fs::path self = fs::read_symlink("/proc/self/exe");
  // parent_path() ends without a separator, so one is added to match the trailing backslash the
  // helper returns.
  std::string expect = "C:" + self.parent_path().string() + "/";
  for (char& c : expect)
    if (c == '/') c = '\\';
  EXPECT_EQ(f, expect);
  EXPECT_EQ(PathExists(folder), 1);
  char tiny[4];
  EXPECT_EQ(GetProgramFolder(tiny, sizeof tiny), 0);
}

TEST(DriveList, HoldsTheSystemDrive) {
  char buf[64];
  int n = GetDriveList(sizeof buf, buf);
  // Must hold before the reads at n and n - 1 below, which would otherwise index outside the text.
  ASSERT_GE(n, 3);
  EXPECT_STREQ(buf, "C:\\");
  // The list ends with two zeros, the last root's own terminator and one that closes the list.
  // With "C:\" alone, n is 4 and the zeros sit at 3 and 4.
  EXPECT_EQ(buf[n], 0);
  EXPECT_EQ(buf[n - 1], 0);
}

}  // namespace
